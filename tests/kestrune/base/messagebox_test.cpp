// The message-box seam: a test reads caption and text; without a handler the
// command line gets the text and the cautious answer.
#include "kestrune/base/messagebox.h"

#include "message_capture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

using kestrune::MsgButtons;
using kestrune::MsgResult;

TEST(MessageBox, CaptureRecordsAndAnswers)
{
    testsupport::MessageCapture capture(MsgResult::Yes);
    EXPECT_EQ(kestrune::ShowMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete"), MsgButtons::YesNo),
              MsgResult::Yes);
    ASSERT_EQ(capture.boxes().size(), 1);
    EXPECT_EQ(capture.boxes()[0].caption, QStringLiteral("Delete"));
    EXPECT_EQ(capture.boxes()[0].text, QStringLiteral("Are you sure?"));
    EXPECT_EQ(capture.boxes()[0].buttons, MsgButtons::YesNo);
}

TEST(MessageBox, CapturesNestAndRestore)
{
    testsupport::MessageCapture outer;
    {
        testsupport::MessageCapture inner(MsgResult::No);
        EXPECT_EQ(kestrune::ShowMessageBox(QStringLiteral("one")), MsgResult::No);
        EXPECT_EQ(inner.boxes().size(), 1);
    }
    kestrune::ShowMessageBox(QStringLiteral("two"));
    ASSERT_EQ(outer.boxes().size(), 1);
    EXPECT_EQ(outer.boxes()[0].text, QStringLiteral("two"));
}

TEST(MessageBox, DefaultHandlerWritesToStandardErrorAndAnswersCautiously)
{
    const std::pair<MsgButtons, MsgResult> cases[] = {
        {MsgButtons::Ok, MsgResult::Ok},
        {MsgButtons::YesNo, MsgResult::No},
        {MsgButtons::OkCancel, MsgResult::Cancel},
        {MsgButtons::YesNoCancel, MsgResult::Cancel},
        {MsgButtons::RetryCancel, MsgResult::Cancel},
    };
    for (auto [buttons, answer] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(kestrune::ShowMessageBox(QStringLiteral("Can not open file!"), QStringLiteral("Wendlow"), buttons),
                  answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Wendlow: Can not open file!\n");
    }
}

// A box asked for on a worker is shown on the application's thread when that thread
// next serves its events, and the worker goes on at once with the cautious answer
// (nobody is there to answer it: the application's thread may be waiting for it).
TEST(MessageBox, AskedOnAWorkerItIsShownOnTheApplicationsThread)
{
    QThread* shownOn = nullptr;
    const kestrune::MessageBoxHandler previous = kestrune::SetMessageBoxHandler([&](const kestrune::MessageBoxRequest&) {
        shownOn = QThread::currentThread();
        return kestrune::MsgResult::Yes;
    });
    kestrune::MsgResult answer = kestrune::MsgResult::Yes;
    std::thread worker([&] {
        answer = kestrune::ShowMessageBox(QStringLiteral("Replace it?"), QStringLiteral("Worker"), kestrune::MsgButtons::YesNo);
    });
    worker.join();
    EXPECT_EQ(answer, kestrune::MsgResult::No);
    EXPECT_EQ(shownOn, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
    // On the application's thread the handler answers.
    EXPECT_EQ(kestrune::ShowMessageBox(QStringLiteral("Replace it?"), QString(), kestrune::MsgButtons::YesNo),
              kestrune::MsgResult::Yes);
    kestrune::SetMessageBoxHandler(previous);
}

} // namespace

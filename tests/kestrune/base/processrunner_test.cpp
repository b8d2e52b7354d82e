// The real process runner's detached start: the program outlives the call in a session
// of its own, with nothing of ours on its standard streams, and is no child of ours.
#include "base/processrunner.h"

#include "private_environment.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using kestrune::platform::QProcessRunner;

TEST(ProcessRunner, ADetachedProgramRunsOnItsOwn)
{
    testsupport::PrivateHome home;
    const QString report = home.home() + QStringLiteral("/report");
    // The program tells its /proc/self/stat line ("pid (name) state ppid pgrp session
    // ...") and where its standard streams lead; written aside, then moved in whole.
    const QString script = QStringLiteral(
        "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2); read -r line < /proc/$$/stat; "
        "printf '%s\\n' \"$line\" \"$a\" \"$b\" \"$c\" > \"$1.part\"; mv \"$1.part\" \"$1\"");
    QProcessRunner runner;
    ASSERT_TRUE(runner.StartDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), report}));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !QFile::exists(report)) QThread::msleep(20);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the detached program reported nothing";
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QList<QByteArray> fields = lines[0].mid(lines[0].lastIndexOf(')') + 2).split(' ');
    ASSERT_GE(fields.size(), 4);
    const pid_t parent = pid_t(fields[1].toLongLong());
    const pid_t session = pid_t(fields[3].toLongLong());
    EXPECT_NE(parent, ::getpid()) << "still our child";
    EXPECT_NE(session, ::getsid(0)) << "still in our session";
    for (int fd = 1; fd <= 3; ++fd) EXPECT_EQ(lines[fd], QByteArray("/dev/null")) << "stream " << fd - 1;
}

// A program that cannot be found, or found but not run, is reported as not started.
TEST(ProcessRunner, ADetachedStartThatCannotRunFails)
{
    testsupport::PrivateHome home;
    QProcessRunner runner;
    EXPECT_FALSE(runner.StartDetached(QStringLiteral("no-such-program-anywhere"), {}));
    const QString notAProgram = home.home() + QStringLiteral("/garbage");
    {
        QFile f(notAProgram);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, '\x7f'));
    }
    ASSERT_TRUE(QFile::setPermissions(notAProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(runner.StartDetached(notAProgram, {}));
}

} // namespace

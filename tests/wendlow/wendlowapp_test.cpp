// The program's whole life in one test: start, show the window, exit from the tray
// menu, and the settings are saved with the services gone.
#include "wendlowapp.h"
#include "wendlowdlg.h"

#include "fake_window_services.h"
#include "private_environment.h"

#include "kestrune/documents/phototemplate.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/base/utility.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtTest/QTest>
#include <QtWidgets/QSlider>

#include <csignal>

#include <gtest/gtest.h>

namespace {

CWendlowApp::Options TestRun(std::function<void(CWendlowDlg&)> onShown)
{
    CWendlowApp::Options options;
    options.instanceKey = QStringLiteral("WendlowAppTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    options.services = [] {
        static testsupport::FakeWindowServices::State ui;
        return std::make_unique<testsupport::FakeWindowServices>(&ui);
    };
    options.onShown = std::move(onShown);
    return options;
}

// Moves the frequency slider with the mouse (a click at the groove's right end).
void MoveSliderByMouse(CWendlowDlg& dlg)
{
    auto* slider = dlg.findChild<QSlider*>(QString::number(CWendlowDlg::IDC_FREQSLIDER));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
}

TEST(WendlowApp, RunsAndSavesTheSettingsAtExit)
{
    testsupport::PrivateHome home;
    QTemporaryDir program;
    kestrune::SetProgramFolder(program.path());
    bool shown = false;
    int freq = 0;
    const auto options = TestRun([&](CWendlowDlg& dlg) {
        shown = true;
        // Every service exists while the window runs.
        EXPECT_NE(RegConfig::m_pInstance, nullptr);
        EXPECT_NE(SlideShowManager::m_pInstance, nullptr);
        EXPECT_NE(WallPaperManager::m_pInstance, nullptr);
        EXPECT_EQ(PhotoTemplateProcessor::GetInstance()->GetPhotoTemplateCount(), 1);
        EXPECT_TRUE(dlg.IsPlaying());  // first run: auto-play is on
        MoveSliderByMouse(dlg);
        freq = RegConfig::GetInstance()->m_iSlideFreq;
        dlg.TrayMenu()->actions().last()->trigger();  // "E&xit Wendlow"
    });
    EXPECT_EQ(CWendlowApp::Run(options), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(RegConfig::m_pInstance, nullptr);
    EXPECT_EQ(SlideShowManager::m_pInstance, nullptr);
    EXPECT_EQ(WallPaperManager::m_pInstance, nullptr);
    EXPECT_EQ(PhotoTemplateProcessor::m_pInstance, nullptr);

    RegConfig saved;
    saved.ReadData();
    EXPECT_GT(freq, 10);
    EXPECT_EQ(saved.m_iSlideFreq, freq);
    kestrune::SetProgramFolder({});
}

TEST(WendlowApp, EndingSignalsSaveTheSettings)
{
    // Logout and shutdown end the program with SIGTERM; a terminal hangs up with SIGHUP.
    for (const int sig : {SIGTERM, SIGHUP}) {
        testsupport::PrivateHome home;
        QTemporaryDir program;
        kestrune::SetProgramFolder(program.path());
        const auto options = TestRun([sig](CWendlowDlg& dlg) {
            MoveSliderByMouse(dlg);
            dlg.findChild<QCheckBox*>(QString::number(CWendlowDlg::IDC_RANDOM))->click();
            std::raise(sig);
        });
        EXPECT_EQ(CWendlowApp::Run(options), 0) << sig;
        EXPECT_EQ(RegConfig::m_pInstance, nullptr);
        RegConfig saved;
        saved.ReadData();
        EXPECT_GT(saved.m_iSlideFreq, 10) << sig;
        EXPECT_EQ(saved.m_iRandomSlide, 1) << sig;
        kestrune::SetProgramFolder({});
    }
}

} // namespace

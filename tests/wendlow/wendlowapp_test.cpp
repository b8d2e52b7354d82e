// The program's whole life in one test: start, show the window, exit from the tray
// menu, and the settings are saved with the services gone.
#include "wendlowapp.h"
#include "wendlowdlg.h"

#include "private_environment.h"

#include "kestrune/documents/phototemplate.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/base/utility.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>

#include <gtest/gtest.h>

namespace {

TEST(WendlowApp, RunsAndSavesTheSettingsAtExit)
{
    testsupport::PrivateHome home;
    QTemporaryDir program;
    kestrune::SetProgramFolder(program.path());
    CWendlowApp::s_instanceKey = QStringLiteral("WendlowAppTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    bool shown = false;
    CWendlowApp::s_onShown = [&](CWendlowDlg& dlg) {
        shown = true;
        // Every service exists while the window runs.
        EXPECT_NE(RegConfig::m_pInstance, nullptr);
        EXPECT_NE(SlideShowManager::m_pInstance, nullptr);
        EXPECT_NE(WallPaperManager::m_pInstance, nullptr);
        EXPECT_EQ(PhotoTemplateProcessor::GetInstance()->GetPhotoTemplateCount(), 1);
        EXPECT_TRUE(dlg.IsPlaying());  // first run: auto-play is on
        auto* slider = dlg.findChild<QSlider*>(QString::number(CWendlowDlg::IDC_FREQSLIDER));
        slider->setValue(42);
        emit slider->sliderReleased();
        dlg.TrayMenu()->actions().last()->trigger();  // "E&xit Wendlow"
    };
    EXPECT_EQ(CWendlowApp::Run(), 0);
    CWendlowApp::s_onShown = nullptr;
    EXPECT_TRUE(shown);
    EXPECT_EQ(RegConfig::m_pInstance, nullptr);
    EXPECT_EQ(SlideShowManager::m_pInstance, nullptr);
    EXPECT_EQ(WallPaperManager::m_pInstance, nullptr);
    EXPECT_EQ(PhotoTemplateProcessor::m_pInstance, nullptr);

    RegConfig saved;
    saved.ReadData();
    EXPECT_EQ(saved.m_iSlideFreq, 42);
    kestrune::SetProgramFolder({});
}

} // namespace

// The slideshow's wallpaper change runs on a thread of its own: here it races with
// what the user-interface thread does meanwhile (Play and Stop, the slide list
// changing under a pass without repeats, the settings saved, a wallpaper set by the
// button), through the route that records the desktop settings in the settings file.
// The tsan preset runs these under the thread checker.
#include "kestrune/base/messagebox.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/settings/registry.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include "desktop_test_support.h"
#include "file_bytes.h"
#include "private_environment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using kestrune::desktop::CreateSettingsOnlyBackend;

// The route the engine takes without a display: the desktop settings written to the
// settings file, from the change's thread.
std::unique_ptr<kestrune::desktop::WallpaperBackend> SettingsRoute()
{
    return CreateSettingsOnlyBackend(
        [](const QString& name, const QString& value) { CRegistry::SetRegString(kRegKeyDesktop, name, value); });
}

QStringList Pictures(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(qRgb(i * 40, 80, 160));
        paths << desktoptest::WriteKitPicture(image, folder + QStringLiteral("/slide%1").arg(i));
    }
    return paths;
}

// Every box shown, with whether it came on the user-interface thread.
class ThreadAwareBoxes {
public:
    ThreadAwareBoxes()
    {
        m_previous = kestrune::SetMessageBoxHandler([this](const kestrune::MessageBoxRequest& request) {
            std::lock_guard lock(m_mutex);
            m_boxes.append(request);
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++m_offThread;
            return kestrune::MsgResult::Ok;
        });
    }
    ~ThreadAwareBoxes() { kestrune::SetMessageBoxHandler(std::move(m_previous)); }
    QList<kestrune::MessageBoxRequest> boxes()
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    int offThread()
    {
        std::lock_guard lock(m_mutex);
        return m_offThread;
    }

private:
    std::mutex m_mutex;
    QList<kestrune::MessageBoxRequest> m_boxes;
    int m_offThread = 0;
    kestrune::MessageBoxHandler m_previous;
};

class SlideShowThreadStress : public ::testing::Test {
protected:
    void TearDown() override
    {
        WallPaperManager::StaticDestroy();
        SlideShowManager::StaticDestroy();
        RegConfig::StaticDestroy();
    }
    testsupport::PrivateHome home;
};

// The first change is the first use of the settings file, as with a host's own route;
// while it runs, and at every step after, the window's side plays, stops, changes the
// list and saves. At the end the settings file holds what was saved last and the
// desktop settings name one of the pictures.
TEST_F(SlideShowThreadStress, TicksRaceWithPlayStopListChangesAndSaves)
{
    ASSERT_TRUE(home.isValid());
    ThreadAwareBoxes boxes;
    const QStringList slides = Pictures(home.home(), 5);
    WallPaperManager::StaticCreate(SettingsRoute());
    SlideShowManager* show = SlideShowManager::GetInstance();
    RegConfig* config = RegConfig::GetInstance();
    show->OnStartTimer(&slides, true, 2, true);
    show->OnChangeWallpaper();
    config->ReadData();
    for (int i = 0; i < 120; ++i) {
        switch (i % 6) {
        case 0:
            show->OnStartTimer(&slides, i % 4 == 0, i % 3, true);
            break;
        case 1: {
            QStringList changed = slides.mid(i % 5);
            changed << slides.first();
            show->UpdateFileList(&changed);
            break;
        }
        case 2:
            config->m_iSlideFreq = i;
            config->SaveData();
            break;
        case 3:
            show->OnEndTimer();
            break;
        case 4:
            if (i % 24 == 4) WallPaperManager::GetInstance()->SetWallPaper(slides.at(i % 5), 1);
            break;
        default:
            QCoreApplication::processEvents();
            break;
        }
        show->OnChangeWallpaper();
    }
    WallPaperManager::GetInstance()->WaitForChange();
    QCoreApplication::processEvents();
    config->ReadData();
    EXPECT_EQ(config->m_iSlideFreq, 116);
    const QString wallpaper = CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), QString());
    EXPECT_TRUE(slides.contains(wallpaper)) << wallpaper.toStdString();
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A change whose desktop settings cannot be written reports it, as every failed write
// to the settings does; the box is the window's, so it is shown on the window's thread
// (a widget made on another thread takes the program down) once that thread serves its
// events, and the change does not wait for the user's answer.
TEST_F(SlideShowThreadStress, AFailureOfTheChangeIsShownOnTheUserInterfaceThread)
{
    ASSERT_TRUE(home.isValid());
    // A file where the settings folder should be: no settings file can be made.
    ASSERT_TRUE(QDir().mkpath(home.configHome()));
    ASSERT_TRUE(testsupport::WriteAll(home.configHome() + QStringLiteral("/Wendlow"), "in the way"));
    ThreadAwareBoxes boxes;
    const QStringList slides = Pictures(home.home(), 2);
    WallPaperManager::StaticCreate(SettingsRoute());
    SlideShowManager* show = SlideShowManager::GetInstance();
    show->OnStartTimer(&slides, false, 0);
    for (int i = 0; i < 3; ++i) {
        show->OnChangeWallpaper();
        WallPaperManager::GetInstance()->WaitForChange();
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QList<kestrune::MessageBoxRequest> shown = boxes.boxes();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(boxes.offThread(), 0) << "of " << shown.size() << " boxes";
    EXPECT_TRUE(shown.first().caption.startsWith(QStringLiteral("Utility Class Error in SetRegString ("))) << shown.first().caption.toStdString();
}

} // namespace

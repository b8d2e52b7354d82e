// The slideshow left running: the sequencer and the wallpaper setter driven tick after
// tick (the tick called directly, no timer waited for) while the pictures under it are
// deleted, replaced, cut short, filled with rubbish and made unreadable, the list is
// played, stopped and changed, and the settings are saved. Over a desktop that now and
// then fails or hangs for a while, and over our X11 root-window route on an Xvfb of our
// own. Nothing may crash, no box may come up for a picture that went, the memory in use
// must stay flat once warmed up, the X server must hold no pixmap of ours but the
// root's, and the settings file must be whole at the end.
//
// A few hundred ticks here; WENDLOW_SOAK_TICKS raises the count (`make soak`: 10,000).
#include "kestrune/settings/regconfig.h"
#include "kestrune/settings/registry.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include "desktop_test_support.h"
#include "file_bytes.h"
#include "message_capture.h"
#include "private_environment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <cstdio>
#include <mutex>
#include <random>

#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes allocated and not freed (gcc installs no
// header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using kestrune::desktop::WallpaperBackend;
using kestrune::desktop::WallpaperStyle;

int SoakTicks()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("WENDLOW_SOAK_TICKS", &ok);
    return ok && n > 0 ? n : 300;
}

// The memory the process holds, in bytes: its resident set. Under AddressSanitizer the
// resident set grows with the quarantine of freed blocks, which says nothing about us,
// so there it is the allocator's count of the bytes in use.
qint64 MemoryInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
#endif
}

constexpr qint64 kAllowedGrowth = 2 * 1024 * 1024;

// A desktop that fails every seventh change and, when told to, hangs in the next one
// until released (or for ten seconds at most). What it sets it records in the desktop
// settings, as the settings route does, from the change's thread.
class FlakyDesktop final : public WallpaperBackend {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        int failed = 0;
        int hung = 0;
        int set = 0;
        bool hangNext = false;
        bool hanging = false;
        bool released = false;
    };
    explicit FlakyDesktop(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    QString Name() const override { return QStringLiteral("flaky"); }
    bool SetsPicture() const override { return true; }
    bool SetWallpaper(const QString& path, WallpaperStyle, QString& error) override
    {
        std::unique_lock lock(m_state->mutex);
        const int call = ++m_state->entered;
        if (m_state->hangNext) {
            m_state->hangNext = false;
            m_state->hanging = true;
            m_state->released = false;
            ++m_state->hung;
            m_state->changed.notify_all();
            m_state->changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_state->released; });
            m_state->hanging = false;
            error = QStringLiteral("the desktop did not answer");
            return false;
        }
        m_state->changed.notify_all();
        if (call % 7 == 0) {
            ++m_state->failed;
            error = QStringLiteral("the desktop refused");
            return false;
        }
        ++m_state->set;
        lock.unlock();
        CRegistry::SetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), path);
        return true;
    }

private:
    std::shared_ptr<State> m_state;
};

// Passes every change on to a real route, counting what it did.
class CountingRoute final : public WallpaperBackend {
public:
    CountingRoute(std::unique_ptr<WallpaperBackend> route, std::shared_ptr<std::atomic<int>> set,
                  std::shared_ptr<std::atomic<int>> failed)
        : m_route(std::move(route)), m_set(std::move(set)), m_failed(std::move(failed)) {}
    QString Name() const override { return m_route->Name(); }
    bool SetsPicture() const override { return m_route->SetsPicture(); }
    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        const bool ok = m_route->SetWallpaper(path, style, error);
        ++*(ok ? m_set : m_failed);
        return ok;
    }

private:
    std::unique_ptr<WallpaperBackend> m_route;
    std::shared_ptr<std::atomic<int>> m_set;
    std::shared_ptr<std::atomic<int>> m_failed;
};

// The pictures of the slide list and what happens to them between ticks.
class PictureFolder {
public:
    PictureFolder(const QString& folder, int count) : m_rng(20261213)
    {
        for (int i = 0; i < count; ++i) {
            m_paths << folder + QStringLiteral("/slide%1.png").arg(i);
            Write(i);
        }
    }
    const QStringList& paths() const { return m_paths; }

    // One change to one picture, now and then.
    void Disturb()
    {
        if (m_rng() % 3 != 0) return;
        const int i = int(m_rng() % quint32(m_paths.size()));
        const QString& path = m_paths.at(i);
        const QByteArray name = QFile::encodeName(path);
        switch (m_rng() % 7) {
        case 0:  // deleted
            QFile::remove(path);
            break;
        case 1:  // replaced by another picture under the same name, in one step
            Write(i, true);
            break;
        case 2: {  // cut short
            const QByteArray bytes = testsupport::ReadAll(path);
            testsupport::WriteAll(path, bytes.left(bytes.size() / 2));
            break;
        }
        case 3:  // unreadable (for anyone but root)
            ::chmod(name.constData(), 0);
            break;
        case 4:  // rubbish under a picture's name
            testsupport::WriteAll(path, QByteArray(300, '\x5a'));
            break;
        default:  // back to a good picture
            QFile::remove(path);
            Write(i);
            break;
        }
    }

private:
    void Write(int i, bool replace = false)
    {
        const int w = 40 + int(m_rng() % 40), h = 30 + int(m_rng() % 30);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(int(m_rng() % 256), i * 30, 90));
        const QString& path = m_paths.at(i);
        if (!replace) {
            image.save(path, "PNG");
            return;
        }
        const QString temporary = path + QStringLiteral(".new.png");
        image.save(temporary, "PNG");
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
    }

    QStringList m_paths;
    std::mt19937 m_rng;
};

class SlideShowSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        config = RegConfig::GetInstance();
        config->ReadData();
    }
    void TearDown() override
    {
        WallPaperManager::StaticDestroy();
        SlideShowManager::StaticDestroy();
        RegConfig::StaticDestroy();
        // Whatever a picture was left as, the temporary folder can go.
        QDir pictures(home.home() + QStringLiteral("/pictures"));
        for (const QString& name : pictures.entryList(QDir::Files)) ::chmod(QFile::encodeName(pictures.filePath(name)).constData(), 0644);
    }

    // One step of the window's side besides the tick: play and stop, a changed list, a save.
    void Steer(int i, const QStringList& slides)
    {
        SlideShowManager* show = SlideShowManager::GetInstance();
        if (i % 97 == 0) {
            show->OnEndTimer();
            QStringList order = slides;
            std::rotate(order.begin(), order.begin() + (i / 97) % order.size(), order.end());
            show->OnStartTimer(&order, (i / 97) % 3 != 0, (i / 97) % 5, (i / 97) % 2 == 0);
        } else if (i % 53 == 0) {
            QStringList fewer = slides.mid(1);
            fewer << slides.first();
            show->UpdateFileList(&fewer);
        } else if (i % 41 == 0) {
            config->m_iSlideFreq = i % 60 + 1;
            config->m_iRandomSlide = (i / 41) % 2;
            config->SaveData();
            lastFreq = config->m_iSlideFreq;
            lastRandom = config->m_iRandomSlide;
        }
    }

    // Plays a list of count pictures over the route for the soak's ticks, the pictures
    // disturbed and the window's side steering before each; settle(i) follows tick i and
    // sees its change to the end. Afterwards no box came up, the memory in use grew no
    // more than allowed since the warm-up, and the settings file is whole.
    void Soak(std::unique_ptr<WallpaperBackend> route, int count, int style, const std::function<void(int)>& beforeTick,
              const std::function<void(int)>& settle)
    {
        testsupport::MessageCapture boxes;
        ASSERT_TRUE(QDir().mkpath(home.home() + QStringLiteral("/pictures")));
        PictureFolder pictures(home.home() + QStringLiteral("/pictures"), count);
        WallPaperManager::StaticCreate(std::move(route));
        SlideShowManager::GetInstance()->OnStartTimer(&pictures.paths(), false, style);
        config->SaveData();

        const int ticks = SoakTicks();
        const int warmUp = std::max(50, ticks / 5);
        qint64 warm = -1;
        for (int i = 0; i < ticks; ++i) {
            if (i == warmUp) warm = MemoryInUse();
            pictures.Disturb();
            Steer(i, pictures.paths());
            beforeTick(i);
            SlideShowManager::GetInstance()->OnChangeWallpaper();
            settle(i);
            if (HasFatalFailure()) return;
            if (i % 16 == 0) QCoreApplication::processEvents();
        }
        WallPaperManager::GetInstance()->WaitForChange();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const qint64 end = MemoryInUse();

        for (const auto& box : boxes.boxes()) ADD_FAILURE() << "a box: " << box.caption.toStdString() << ": " << box.text.toStdString();
        ASSERT_GT(warm, 0);
        EXPECT_LE(end - warm, kAllowedGrowth) << "from " << warm << " to " << end << " bytes over " << ticks - warmUp << " ticks";
        ExpectSettingsWhole(pictures.paths());
    }

    // The settings file parses, holds what was saved last, and nothing was left beside it.
    void ExpectSettingsWhole(const QStringList& slides)
    {
        RegConfig reread;
        reread.ReadData();
        EXPECT_EQ(reread.m_iSlideFreq, lastFreq);
        EXPECT_EQ(reread.m_iRandomSlide, lastRandom);
        const QDir folder(home.configHome() + QStringLiteral("/Wendlow"));
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("registry.hive")});
        const QString wallpaper = CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), QString());
        if (!wallpaper.isEmpty()) {
            EXPECT_TRUE(slides.contains(wallpaper)) << wallpaper.toStdString();
        }
    }

    testsupport::PrivateHome home;
    RegConfig* config = nullptr;
    int lastFreq = 10;
    int lastRandom = 0;
};

TEST_F(SlideShowSoak, AFlakyDesktopWhileThePicturesChange)
{
    auto state = std::make_shared<FlakyDesktop::State>();
    int entered = 0;
    const auto beforeTick = [&](int i) {
        std::lock_guard lock(state->mutex);
        if (i % 29 == 5) state->hangNext = true;
        entered = state->entered;
    };
    const auto settle = [&](int) {
        WallPaperManager* manager = WallPaperManager::GetInstance();
        if (!manager->IsChanging()) return;  // the picture was unusable: nothing started
        std::unique_lock lock(state->mutex);
        ASSERT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->entered > entered; }));
        if (state->hanging) {
            // Ticks while the desktop hangs are skipped: nothing more reaches it.
            SlideShowManager* show = SlideShowManager::GetInstance();
            const int index = show->GetCurrentIndex();
            lock.unlock();
            for (int k = 0; k < 3; ++k) show->OnChangeWallpaper();
            EXPECT_EQ(show->GetCurrentIndex(), index);
            lock.lock();
            EXPECT_EQ(state->entered, entered + 1);
            state->released = true;
            state->changed.notify_all();
        }
        lock.unlock();
        manager->WaitForChange();
    };
    Soak(std::make_unique<FlakyDesktop>(state), 6, 2, beforeTick, settle);
    EXPECT_GT(state->set, 0);
    EXPECT_GT(state->failed, 0);
    EXPECT_GT(state->hung, 0);
}

TEST_F(SlideShowSoak, TheX11RouteWhileThePicturesChange)
{
    desktoptest::PrivateXServer server{160, 120, 24};
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    auto set = std::make_shared<std::atomic<int>>(0);
    auto failed = std::make_shared<std::atomic<int>>(0);
    const auto settle = [&](int i) {
        WallPaperManager::GetInstance()->WaitForChange();
        if (i % 100 != 99) return;
        const desktoptest::ServerPixmaps held = desktoptest::CountServerPixmaps(server.display());
        ASSERT_TRUE(held.ok) << "the server has no X-Resource extension";
        EXPECT_LE(held.pixmaps, 1) << "after tick " << i;
    };
    Soak(std::make_unique<CountingRoute>(kestrune::desktop::CreateX11RootBackend(server.display()), set, failed), 5, 0,
         [](int) {}, settle);

    const desktoptest::ServerPixmaps held = desktoptest::CountServerPixmaps(server.display());
    ASSERT_TRUE(held.ok);
    EXPECT_NE(held.rootPixmap, 0u) << "no tick ever set a picture";
    EXPECT_GT(set->load(), SoakTicks() / 4);
    EXPECT_EQ(held.pixmaps, 1) << "held by " << held.holders << " clients";
    EXPECT_TRUE(held.ownerHoldsRoot);
}

} // namespace

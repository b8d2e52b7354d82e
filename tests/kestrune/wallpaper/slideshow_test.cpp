// The slideshow sequencer over a recording wallpaper backend: order with
// wrap-around, restart at the first entry, random draws from an injected clock and
// generator, the snapshot, and entries whose file has gone.
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include "desktop_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// A tick, then the end of the change it started (it runs on a thread of its own).
void Tick(SlideShowManager& s)
{
    s.OnChangeWallpaper();
    WallPaperManager::GetInstance()->WaitForChange();
}

// Holds every change until released: a desktop whose tools hang.
class BlockingBackend final : public kestrune::desktop::WallpaperBackend {
public:
    explicit BlockingBackend(std::shared_future<void> release, std::shared_ptr<std::atomic<int>> calls)
        : m_release(std::move(release)), m_calls(std::move(calls)) {}
    QString Name() const override { return QStringLiteral("blocking"); }
    bool SetsPicture() const override { return true; }
    bool SetWallpaper(const QString&, kestrune::desktop::WallpaperStyle, QString&) override
    {
        ++*m_calls;
        m_release.wait();
        return true;
    }

private:
    std::shared_future<void> m_release;
    std::shared_ptr<std::atomic<int>> m_calls;
};


using desktoptest::RecordingBackend;
using kestrune::desktop::WallpaperStyle;

QStringList Names(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names) out << QString::fromLatin1(n);
    return out;
}

class SlideShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"A.jpg", "B.jpg", "C.jpg"}) {
            // Real pictures: a file that is none is refused before any desktop sees it.
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::green);
            ASSERT_TRUE(image.save(dir.filePath(QLatin1String(name)), "JPEG"));
            list << dir.filePath(QLatin1String(name));
        }
        WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(log));
    }
    void TearDown() override
    {
        WallPaperManager::StaticDestroy();
        SlideShowManager::StaticDestroy();
    }
    QStringList shown() const
    {
        QStringList names;
        for (const auto& r : *log) names << r.path.mid(r.path.lastIndexOf(u'/') + 1);
        return names;
    }
    void tick(SlideShowManager& s, int n)
    {
        for (int i = 0; i < n; ++i) Tick(s);
    }

    QTemporaryDir dir;
    QStringList list;
    std::shared_ptr<QList<RecordingBackend::Request>> log = std::make_shared<QList<RecordingBackend::Request>>();
};

TEST_F(SlideShowTest, SequentialWrapsAroundAndRestartsAtTheFirstEntry)
{
    SlideShowManager s;
    s.OnStartTimer(&list, false, 1);
    tick(s, 5);
    EXPECT_EQ(shown(), Names({"A.jpg", "B.jpg", "C.jpg", "A.jpg", "B.jpg"}));
    for (const auto& r : *log) EXPECT_EQ(r.style, WallpaperStyle::Tile);
    // Stop, then Play on the same list: from the start again, not from C.
    s.OnEndTimer();
    EXPECT_EQ(s.GetCurrentIndex(), 0);
    EXPECT_EQ(s.GetFileListCount(), 3);
    log->clear();
    s.OnStartTimer(&list, false, 1);
    tick(s, 2);
    EXPECT_EQ(shown(), Names({"A.jpg", "B.jpg"}));
}

TEST_F(SlideShowTest, TheFirstChangeComesWithTheFirstTickNotAtStart)
{
    SlideShowManager s;
    s.OnStartTimer(&list, false, 0);
    EXPECT_TRUE(log->isEmpty());
}

TEST_F(SlideShowTest, RandomDrawsFromTheReseededGenerator)
{
    SlideShowManager s;
    std::time_t now = 1000;
    QList<unsigned int> seeds;
    s.SetRandomSource([&] { return now; }, [&](unsigned int seed) { seeds << seed; },
                      [&] { return int(seeds.back() % 7); });  // the "generator": a function of its seed
    s.OnStartTimer(&list, true, 7);
    Tick(s);  // 1000 % 7 = 6 -> 6 % 3 = 0
    now = 1001;
    Tick(s);  // 1001 % 7 = 0 -> 0
    now = 1002;
    Tick(s);  // 1 -> 1
    Tick(s);  // same second: the same entry again
    EXPECT_EQ(seeds, (QList<unsigned int>{1000, 1001, 1002, 1002}));
    EXPECT_EQ(shown(), Names({"A.jpg", "A.jpg", "B.jpg", "B.jpg"}));
    // The index stays on the entry just shown; style 7 goes on as stretch.
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    for (const auto& r : *log) EXPECT_EQ(r.style, WallpaperStyle::Stretch);
}

TEST_F(SlideShowTest, RandomIndexIsTheDrawModuloTheCountOnUnsignedValues)
{
    SlideShowManager s;
    int draw = 0;
    s.SetRandomSource([] { return std::time_t(5); }, [](unsigned int) {}, [&] { return draw; });
    s.OnStartTimer(&list, true, 0);
    for (int value : {32767, 5, 3}) {
        draw = value;
        Tick(s);
        EXPECT_EQ(s.GetCurrentIndex(), int(unsigned(value) % 3u));
    }
}

TEST_F(SlideShowTest, RandomWithOneEntryAlwaysShowsIt)
{
    SlideShowManager s;
    const QStringList one{list[1]};
    s.OnStartTimer(&one, true, 2);
    tick(s, 4);  // the C library's own generator and clock
    EXPECT_EQ(shown(), Names({"B.jpg", "B.jpg", "B.jpg", "B.jpg"}));
}

TEST_F(SlideShowTest, RandomWithTheLibraryGeneratorStaysInRange)
{
    SlideShowManager s;
    s.OnStartTimer(&list, true, 2);
    tick(s, 10);
    EXPECT_EQ(log->size(), 10);
    for (const auto& r : *log) EXPECT_TRUE(list.contains(r.path));
}

TEST_F(SlideShowTest, FillFileListTakesACopy)
{
    SlideShowManager s;
    s.OnStartTimer(&list, false, 2);
    Tick(s);
    // A null list changes nothing at all.
    s.FillFileList(nullptr);
    EXPECT_EQ(s.GetFileListCount(), 3);
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    EXPECT_EQ(s.GetStyle(), 2);
    // Changes of the window's list after Play do not reach the running show.
    QStringList windowList = list;
    s.OnStartTimer(&windowList, false, 2);
    windowList.clear();
    windowList << QStringLiteral("/elsewhere.jpg");
    log->clear();
    tick(s, 2);
    EXPECT_EQ(shown(), Names({"A.jpg", "B.jpg"}));
    // An empty list empties the snapshot and zeroes index and style.
    const QStringList empty;
    s.FillFileList(&empty);
    EXPECT_EQ(s.GetFileListCount(), 0);
    EXPECT_EQ(s.GetCurrentIndex(), 0);
    EXPECT_EQ(s.GetStyle(), 0);
    EXPECT_TRUE(s.IsRandom() == false);
}

TEST_F(SlideShowTest, AnEmptySnapshotDoesNothing)
{
    SlideShowManager s;
    const QStringList empty;
    s.OnStartTimer(&empty, true, 0);
    tick(s, 3);
    s.OnStartTimer(&empty, false, 0);
    tick(s, 3);
    EXPECT_TRUE(log->isEmpty());
}

TEST_F(SlideShowTest, AVanishedFileUsesUpItsTick)
{
    SlideShowManager s;
    s.OnStartTimer(&list, false, 0);
    ASSERT_TRUE(QFile::remove(list[1]));
    tick(s, 3);
    EXPECT_EQ(shown(), Names({"A.jpg", "C.jpg"}));
    EXPECT_EQ(s.GetCurrentIndex(), 0);
}

TEST_F(SlideShowTest, CopiesCarryAllFourFields)
{
    SlideShowManager s;
    s.OnStartTimer(&list, true, 1);
    SlideShowManager copy(s);
    EXPECT_EQ(copy.GetFileList(), list);
    EXPECT_TRUE(copy.IsRandom());
    EXPECT_EQ(copy.GetStyle(), 1);
    SlideShowManager assigned;
    s.OnEndTimer();
    assigned = s;
    EXPECT_EQ(assigned.GetFileListCount(), 3);
    EXPECT_EQ(assigned.GetCurrentIndex(), 0);
}

TEST_F(SlideShowTest, SingletonPattern)
{
    EXPECT_EQ(SlideShowManager::m_pInstance, nullptr);
    SlideShowManager* s = SlideShowManager::GetInstance();
    SlideShowManager::StaticCreate();
    EXPECT_EQ(SlideShowManager::GetInstance(), s);
    EXPECT_EQ(s->GetFileListCount(), 0);
    EXPECT_FALSE(s->IsRandom());
    SlideShowManager::StaticDestroy();
    EXPECT_EQ(SlideShowManager::m_pInstance, nullptr);
}

} // namespace

namespace {

// A hung desktop tool does not hold up the tick: it returns at once, the ticks that
// come meanwhile are skipped without moving on, and the next entry follows once the
// change has ended.
TEST(SlideShowThreads, TicksWhileAChangeRunsAreSkipped)
{
    QTemporaryDir dir;
    QStringList slides;
    for (const char* name : {"A", "B"}) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        slides << desktoptest::WriteKitPicture(image, dir.filePath(QLatin1String(name)));
    }
    std::promise<void> release;
    auto calls = std::make_shared<std::atomic<int>>(0);
    WallPaperManager::StaticDestroy();
    WallPaperManager::StaticCreate(std::make_unique<BlockingBackend>(release.get_future().share(), calls));
    SlideShowManager s;
    s.OnStartTimer(&slides, false, 0);
    s.OnChangeWallpaper();
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    s.OnChangeWallpaper();
    s.OnChangeWallpaper();
    EXPECT_EQ(s.GetCurrentIndex(), 1);  // skipped: B is still next
    release.set_value();
    WallPaperManager::GetInstance()->WaitForChange();
    EXPECT_EQ(calls->load(), 1);
    s.OnChangeWallpaper();
    WallPaperManager::GetInstance()->WaitForChange();
    EXPECT_EQ(calls->load(), 2);
    EXPECT_EQ(s.GetCurrentIndex(), 0);
    WallPaperManager::StaticDestroy();
}

} // namespace

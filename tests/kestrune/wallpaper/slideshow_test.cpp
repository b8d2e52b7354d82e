// The slideshow sequencer over a recording wallpaper backend: order with
// wrap-around, restart at the first entry, random draws from an injected clock and
// generator, the snapshot, and entries whose file has gone.
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include "desktop_test_support.h"
#include "message_capture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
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
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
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

// Next and Previous step through what was shown like a browser's history: back
// over the shown pictures, then forward over them again (by Next or by the timer's
// tick) before the order goes on.
TEST_F(SlideShowTest, PreviousStepsBackAndNextRetracesBeforeGoingOn)
{
    SlideShowManager s;
    s.OnStartTimer(&list, false, 2);
    EXPECT_FALSE(s.HasPrevious());
    EXPECT_FALSE(s.OnPreviousWallpaper());  // nothing shown yet
    auto step = [&](char what) {
        const bool done = what == 'n' ? s.OnNextWallpaper() : what == 'p' ? s.OnPreviousWallpaper() : (s.OnChangeWallpaper(), true);
        WallPaperManager::GetInstance()->WaitForChange();
        return done;
    };
    // n: Next, p: Previous, t: the timer's tick.
    for (char c : QByteArray("nntpp")) EXPECT_TRUE(step(c)) << c;
    EXPECT_FALSE(s.HasPrevious());
    EXPECT_FALSE(step('p'));  // A is the oldest
    for (char c : QByteArray("ntnn")) EXPECT_TRUE(step(c)) << c;
    EXPECT_EQ(shown(), Names({"A.jpg", "B.jpg", "C.jpg", "B.jpg", "A.jpg", "B.jpg", "C.jpg", "A.jpg", "B.jpg"}));
    for (const auto& r : *log) EXPECT_EQ(r.style, WallpaperStyle::Stretch);
    EXPECT_EQ(s.GetHistory(), (QStringList{list[0], list[1], list[2], list[0], list[1]}));
}

TEST_F(SlideShowTest, PreviousPassesOverFilesGoneSinceAndHistoryIsBounded)
{
    SlideShowManager s;
    s.OnStartTimer(&list, false, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.OnNextWallpaper());
        WallPaperManager::GetInstance()->WaitForChange();
    }
    ASSERT_TRUE(QFile::remove(list[1]));
    log->clear();
    EXPECT_TRUE(s.OnPreviousWallpaper());  // B is gone: back to A
    WallPaperManager::GetInstance()->WaitForChange();
    EXPECT_EQ(shown(), Names({"A.jpg"}));
    EXPECT_FALSE(s.HasPrevious());

    // However long it runs, the history keeps the latest kHistory pictures.
    for (int i = 0; i < SlideShowManager::kHistory + 10; ++i) {
        s.OnChangeWallpaper();
        WallPaperManager::GetInstance()->WaitForChange();
    }
    EXPECT_EQ(s.GetHistory().size(), SlideShowManager::kHistory);
}

// Two slides and a setter whose desktop holds every change until released.
struct BlockedDesktop {
    BlockedDesktop()
    {
        for (const char* name : {"A", "B"}) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::blue);
            slides << desktoptest::WriteKitPicture(image, dir.filePath(QLatin1String(name)));
        }
        WallPaperManager::StaticDestroy();
        WallPaperManager::StaticCreate(std::make_unique<BlockingBackend>(release.get_future().share(), calls));
    }
    QTemporaryDir dir;
    QStringList slides;
    std::promise<void> release;
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
};

// A change that still runs holds Next and Previous back as it holds the tick.
TEST(SlideShowThreads, NextAndPreviousWaitForTheRunningChange)
{
    BlockedDesktop desktop;
    const QStringList& slides = desktop.slides;
    std::promise<void>& release = desktop.release;
    const auto& calls = desktop.calls;
    SlideShowManager s;
    s.OnStartTimer(&slides, false, 0);
    EXPECT_TRUE(s.OnNextWallpaper());
    EXPECT_FALSE(s.OnNextWallpaper());
    EXPECT_FALSE(s.OnPreviousWallpaper());
    EXPECT_EQ(s.GetHistory(), QStringList{slides[0]});
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    release.set_value();
    WallPaperManager::GetInstance()->WaitForChange();
    EXPECT_TRUE(s.OnNextWallpaper());
    WallPaperManager::GetInstance()->WaitForChange();
    EXPECT_EQ(calls->load(), 2);
    EXPECT_TRUE(s.HasPrevious());
    WallPaperManager::StaticDestroy();
}

// A composer that "makes" its wallpaper by copying the first picture to its output
// and records what it was given.
class CopyingComposer final : public WallpaperComposer {
public:
    CopyingComposer(QString folder, int pictures) : m_pictures(pictures), m_folder(std::move(folder)) {}
    std::optional<Job> NextJob() override
    {
        if (m_pictures < 0) return std::nullopt;
        Job job;
        job.pictures = m_pictures;
        job.output = m_folder + QStringLiteral("/made-%1.jpg").arg(++m_serial);
        job.make = [this, output = job.output](const QStringList& pictures, QString& why) {
            given << pictures;
            if (fail) {
                why = QStringLiteral("no room");
                return false;
            }
            return QFile::copy(pictures.first(), output);
        };
        return job;
    }
    QList<QStringList> given;
    bool fail = false;
    int m_pictures;

private:
    QString m_folder;
    int m_serial = 0;
};

// With a composer every change is one made wallpaper of the next pictures (each at
// most once per wallpaper), set stretched whatever the chosen style, and Previous
// goes back to the wallpaper made before. Without a job, one picture as always.
TEST_F(SlideShowTest, AComposerMakesEachWallpaperOfTheNextPictures)
{
    QTemporaryDir made;
    auto composer = std::make_shared<CopyingComposer>(made.path(), 2);
    SlideShowManager s;
    s.SetComposer(composer);
    s.OnStartTimer(&list, false, 1);
    tick(s, 2);
    EXPECT_EQ(composer->given, (QList<QStringList>{{list[0], list[1]}, {list[2], list[0]}}));
    ASSERT_EQ(log->size(), 2);
    EXPECT_EQ(log->at(1).path, made.filePath(QStringLiteral("made-2.jpg")));
    for (const auto& r : *log) EXPECT_EQ(r.style, WallpaperStyle::Stretch);
    EXPECT_TRUE(s.OnPreviousWallpaper());
    WallPaperManager::GetInstance()->WaitForChange();
    EXPECT_EQ(log->last().path, made.filePath(QStringLiteral("made-1.jpg")));
    EXPECT_EQ(log->last().style, WallpaperStyle::Stretch);

    // More slots than pictures: each picture once. Random draws reseed once per wallpaper.
    composer->m_pictures = 5;
    composer->given.clear();
    int draws = 0;
    s.SetRandomSource([] { return std::time_t(7); }, [](unsigned int) {}, [&draws] { return draws++; });
    s.OnStartTimer(&list, true, 1);
    Tick(s);
    ASSERT_EQ(composer->given.size(), 1);
    EXPECT_EQ(composer->given[0], (QStringList{list[0], list[1], list[2]}));

    // A failed make sets nothing; no job: one picture in the chosen style.
    composer->fail = true;
    log->clear();
    Tick(s);
    EXPECT_TRUE(log->isEmpty());
    composer->m_pictures = -1;
    s.OnStartTimer(&list, false, 1);
    Tick(s);
    ASSERT_EQ(log->size(), 1);
    EXPECT_EQ(log->at(0).path, list[0]);
    EXPECT_EQ(log->at(0).style, WallpaperStyle::Tile);
    s.SetComposer(nullptr);
}

// Records every change, one picture or one per monitor.
class MonitorsBackend final : public kestrune::desktop::WallpaperBackend {
public:
    explicit MonitorsBackend(bool perMonitor, QList<QStringList>* log) : m_perMonitor(perMonitor), m_log(log) {}
    QString Name() const override { return QStringLiteral("monitors"); }
    bool SetsPicture() const override { return true; }
    bool SetsPicturePerMonitor() const override { return m_perMonitor; }
    bool SetWallpaper(const QString& path, WallpaperStyle, QString&) override
    {
        m_log->append({path});
        return true;
    }
    bool SetWallpapers(const QStringList& paths, WallpaperStyle, QString&) override
    {
        m_log->append(paths);
        return true;
    }

private:
    bool m_perMonitor;
    QList<QStringList>* m_log;
};

QStringList BaseNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths) names << p.mid(p.lastIndexOf(u'/') + 1);
    return names;
}

// One picture per monitor: each change takes the next pictures for the monitors (each
// once where the list is long enough), Previous restores the whole change, and a route
// that holds one picture for all gets one picture per change as before.
TEST_F(SlideShowTest, EachChangeGivesEveryMonitorTheNextPicture)
{
    for (bool perMonitor : {true, false}) {
        QList<QStringList> changes;
        WallPaperManager::StaticDestroy();
        WallPaperManager::StaticCreate(std::make_unique<MonitorsBackend>(perMonitor, &changes));
        SlideShowManager s;
        s.SetPicturesPerChange(2);
        s.OnStartTimer(&list, false, 0);
        tick(s, 2);
        ASSERT_TRUE(s.OnPreviousWallpaper());
        WallPaperManager::GetInstance()->WaitForChange();
        QList<QStringList> names;
        for (const QStringList& c : changes) names << BaseNames(c);
        if (perMonitor) {
            EXPECT_EQ(names, (QList<QStringList>{Names({"A.jpg", "B.jpg"}), Names({"C.jpg", "A.jpg"}), Names({"A.jpg", "B.jpg"})}));
        } else {
            EXPECT_EQ(names, (QList<QStringList>{Names({"A.jpg"}), Names({"B.jpg"}), Names({"A.jpg"})}));
        }
    }
    // A list of one: the same picture on every monitor is the route's to spread.
    QList<QStringList> changes;
    WallPaperManager::StaticDestroy();
    WallPaperManager::StaticCreate(std::make_unique<MonitorsBackend>(true, &changes));
    SlideShowManager s;
    s.SetPicturesPerChange(3);
    const QStringList one{list[0]};
    s.OnStartTimer(&one, false, 0);
    Tick(s);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(BaseNames(changes[0]), QStringList{QStringLiteral("A.jpg")});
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

// A slide whose file has gone gives its tick to the next one, in every order, with
// no message; when every file has gone a tick looks at each entry once and returns.
TEST_F(SlideShowTest, AVanishedFileIsPassedOverWithoutAMessage)
{
    testsupport::MessageCapture capture;
    {
        SlideShowManager s;
        s.OnStartTimer(&list, false, 0);
        ASSERT_TRUE(QFile::remove(list[1]));
        tick(s, 3);
        EXPECT_EQ(shown(), Names({"A.jpg", "C.jpg", "A.jpg"}));
        EXPECT_EQ(s.GetCurrentIndex(), 1);
    }
    {
        log->clear();
        SlideShowManager s;
        s.SetRandomSource([] { return std::time_t(1); }, [](unsigned int) {}, [] { return 1; });  // draws B
        s.OnStartTimer(&list, true, 0);
        Tick(s);
        EXPECT_EQ(shown(), Names({"C.jpg"}));
        EXPECT_EQ(s.GetCurrentIndex(), 2);
    }
    {
        log->clear();
        SlideShowManager s;
        s.SetRandomSource([] { return std::time_t(1); }, [](unsigned int) {}, [] { return 0; });
        s.OnStartTimer(&list, true, 0, true);
        tick(s, 2);  // a pass of A and C: B is not waited for
        EXPECT_EQ(Sorted(shown()), Names({"A.jpg", "C.jpg"}));
        EXPECT_TRUE(s.GetPassRemaining().isEmpty());
    }
    EXPECT_TRUE(capture.boxes().isEmpty());
}

TEST_F(SlideShowTest, WhenEveryFileHasGoneATickReturnsHavingChangedNothing)
{
    testsupport::MessageCapture capture;
    for (const QString& path : list) ASSERT_TRUE(QFile::remove(path));
    SlideShowManager s;
    s.OnStartTimer(&list, false, 0);
    tick(s, 4);
    EXPECT_EQ(s.GetCurrentIndex(), 0);  // once round the list, back where it was
    s.OnStartTimer(&list, true, 0);
    tick(s, 4);
    s.OnStartTimer(&list, true, 0, true);
    Tick(s);
    EXPECT_TRUE(s.GetPassRemaining().isEmpty());  // each entry of the pass taken once
    EXPECT_TRUE(log->isEmpty());
    EXPECT_TRUE(capture.boxes().isEmpty());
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
    BlockedDesktop desktop;
    const QStringList& slides = desktop.slides;
    std::promise<void>& release = desktop.release;
    const auto& calls = desktop.calls;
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

// ---- random order without repeats ----

class NoRepeatsTest : public SlideShowTest {
protected:
    void SetUp() override
    {
        SlideShowTest::SetUp();
        for (const char* name : {"D.jpg", "E.jpg"}) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::blue);
            ASSERT_TRUE(image.save(dir.filePath(QLatin1String(name)), "JPEG"));
            five << dir.filePath(QLatin1String(name));
        }
        five = list + five;
    }
    // The injected generator: a seeded Mersenne twister, 15 bits a draw as the C library's.
    void UseGenerator(SlideShowManager& s, unsigned int seed)
    {
        auto engine = std::make_shared<std::mt19937>(seed);
        s.SetRandomSource([] { return std::time_t(42); }, [](unsigned int) {}, [engine] { return int((*engine)() & 0x7fff); });
    }
    static QString Name(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }
    QStringList NamesOf(const QStringList& paths) const
    {
        QStringList out;
        for (const QString& p : paths) out << Name(p);
        return out;
    }
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    QStringList five;
};

TEST_F(NoRepeatsTest, EachPassShowsEveryEntryOnceAndNeverTheLastOneTwiceInARow)
{
    // Many generators, so that some pass would open with the entry the one before
    // ended with if nothing prevented it (one in n for a plain shuffle).
    for (const QStringList* l : {&list, &five}) {
        const int n = int(l->size());
        for (unsigned int seed = 1; seed <= 60; ++seed) {
            log->clear();
            SlideShowManager s;
            UseGenerator(s, seed);
            s.OnStartTimer(l, true, 3, true);
            EXPECT_TRUE(s.IsNoRepeats());
            tick(s, 3 * n);
            const QStringList seen = shown();
            ASSERT_EQ(seen.size(), 3 * n);
            for (int pass = 0; pass < 3; ++pass) {
                EXPECT_EQ(Sorted(seen.mid(pass * n, n)), Sorted(NamesOf(*l))) << "seed " << seed << " pass " << pass;
            }
            for (int i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "seed " << seed << " tick " << i;
            for (const auto& r : *log) EXPECT_EQ(r.style, WallpaperStyle::Fill);
            // The index names the entry just shown, as in the documented random mode.
            EXPECT_EQ(Name(l->at(s.GetCurrentIndex())), seen.back());
        }
    }
}

TEST_F(NoRepeatsTest, TheShuffleUsesTheInjectedGeneratorSeededOncePerPass)
{
    SlideShowManager s;
    QList<unsigned int> seeds;
    int draws = 0;
    s.SetRandomSource([] { return std::time_t(77); }, [&](unsigned int seed) { seeds << seed; }, [&] {
        ++draws;
        return 0;
    });
    s.OnStartTimer(&five, true, 0, true);
    tick(s, 5);
    // Draws of 0 swap every place with the first: B C D E A.
    EXPECT_EQ(shown(), Names({"B.jpg", "C.jpg", "D.jpg", "E.jpg", "A.jpg"}));
    EXPECT_EQ(seeds, QList<unsigned int>{77});
    EXPECT_EQ(draws, 4);
}

TEST_F(NoRepeatsTest, OneEntryIsShownAtEveryTick)
{
    SlideShowManager s;
    UseGenerator(s, 3);
    const QStringList one{list[1]};
    s.OnStartTimer(&one, true, 0, true);
    tick(s, 3);
    EXPECT_EQ(shown(), Names({"B.jpg", "B.jpg", "B.jpg"}));
}

TEST_F(NoRepeatsTest, AddedEntriesComeLaterInThePassAndRemovedOnesNoMore)
{
    for (unsigned int seed = 1; seed <= 20; ++seed) {
        log->clear();
        SlideShowManager s;
        UseGenerator(s, seed);
        s.OnStartTimer(&list, true, 0, true);
        tick(s, 1);
        // Two added during the pass: they come before it ends, with the two left of it.
        QStringList grown = list;
        grown << five[3] << five[4];
        s.UpdateFileList(&grown);
        EXPECT_EQ(s.GetFileListCount(), 5);
        ASSERT_EQ(s.GetPassRemaining().size(), 4) << seed;
        tick(s, 4);
        EXPECT_EQ(Sorted(shown()), Sorted(NamesOf(five))) << seed;
        // A new pass over the five.
        tick(s, 1);
        const QString first = shown().back();
        // The one coming next and the one just shown leave the list: the pass goes on
        // over the other three, each once.
        const QString next = s.GetPassRemaining().first();
        QStringList shrunk = five;
        shrunk.removeAll(next);
        shrunk.removeAll(dir.filePath(first));
        s.UpdateFileList(&shrunk);
        ASSERT_EQ(s.GetPassRemaining().size(), 3) << seed;
        tick(s, 3);
        const QStringList rest = shown().mid(6);
        EXPECT_EQ(Sorted(rest), Sorted(NamesOf(shrunk))) << seed;
        EXPECT_FALSE(rest.contains(Name(next)));
    }
}

TEST_F(NoRepeatsTest, AnEntryMovedOrReAddedAfterItWasShownIsNotShownAgainInThePass)
{
    SlideShowManager s;
    UseGenerator(s, 5);
    s.OnStartTimer(&five, true, 0, true);
    tick(s, 2);
    const QStringList before = s.GetPassRemaining();
    // The list reordered: the pass stays as it was.
    QStringList reordered = five;
    std::reverse(reordered.begin(), reordered.end());
    s.UpdateFileList(&reordered);
    EXPECT_EQ(s.GetPassRemaining(), before);
    // A second copy of a shown entry is a new entry: it comes once more in this pass.
    const QString shownPath = dir.filePath(shown().first());
    QStringList twice = reordered;
    twice << shownPath;
    s.UpdateFileList(&twice);
    EXPECT_EQ(s.GetPassRemaining().size(), before.size() + 1);
    EXPECT_EQ(s.GetPassRemaining().count(shownPath), 1);
    // Emptied: nothing more to show; refilled: a new pass over the new list.
    const QStringList none;
    s.UpdateFileList(&none);
    EXPECT_TRUE(s.GetPassRemaining().isEmpty());
    log->clear();
    tick(s, 1);
    EXPECT_TRUE(log->isEmpty());
    s.UpdateFileList(&list);
    tick(s, 3);
    EXPECT_EQ(Sorted(shown()), Names({"A.jpg", "B.jpg", "C.jpg"}));
}

TEST_F(NoRepeatsTest, OptionOffKeepsTheDocumentedSequenceAndSnapshot)
{
    // Random without the option: reseeded at every tick, repeats allowed, as documented.
    SlideShowManager s;
    std::time_t now = 1000;
    QList<unsigned int> seeds;
    s.SetRandomSource([&] { return now; }, [&](unsigned int seed) { seeds << seed; }, [&] { return int(seeds.back() % 7); });
    s.OnStartTimer(&list, true, 7, false);
    EXPECT_FALSE(s.IsNoRepeats());
    Tick(s);
    now = 1001;
    Tick(s);
    EXPECT_EQ(shown(), Names({"A.jpg", "A.jpg"}));
    // The window's changes do not reach the snapshot.
    const QStringList other{five[4]};
    s.UpdateFileList(&other);
    EXPECT_EQ(s.GetFileList(), list);
    // The option without random order: plain order.
    log->clear();
    s.OnStartTimer(&list, false, 0, true);
    tick(s, 4);
    EXPECT_EQ(shown(), Names({"A.jpg", "B.jpg", "C.jpg", "A.jpg"}));
    // The documented three-argument start switches the option off.
    s.OnStartTimer(&list, true, 0, true);
    s.OnStartTimer(&list, true, 0);
    EXPECT_FALSE(s.IsNoRepeats());
}

} // namespace

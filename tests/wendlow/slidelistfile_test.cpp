// Slide list files: round trips, files from Windows, and damaged files.
#include "slidelistfile.h"

#include "file_size_limit.h"

#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using wendlow::ReadSlideListFile;
using wendlow::WriteSlideListFile;

QString WriteBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("list.lsl"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

TEST(SlideListFile, RoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.lsl"));
    const QStringList entries{QStringLiteral("/pics/beach.jpg"), QStringLiteral("/pics/Grüße 写真.png"),
                              QStringLiteral("/pics/") + QString(2000, u'x') + QStringLiteral(".jpg")};
    ASSERT_TRUE(WriteSlideListFile(path, entries));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("3\n/pics/beach.jpg\n"));
    QStringList back{QStringLiteral("old")};
    ASSERT_TRUE(ReadSlideListFile(path, back));
    EXPECT_EQ(back, entries);  // long lines are not split

    ASSERT_TRUE(WriteSlideListFile(path, {}));
    ASSERT_TRUE(ReadSlideListFile(path, back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(SlideListFile, ReadsWhatOtherWritersLeft)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList entries;
    };
    const Case cases[] = {
        {"Windows line ends", QByteArray("2\r\nC:\\a.jpg\r\nC:\\b.jpg\r\n"), {QStringLiteral("C:\\a.jpg"), QStringLiteral("C:\\b.jpg")}},
        {"Windows-1252 text", QByteArray("1\r\nC:\\Bilder\\Gr\xFC\xDF" "e \x80.jpg\r\n"), {QStringLiteral("C:\\Bilder\\Grüße €.jpg")}},
        {"more lines than the count", QByteArray("2\n/a\n/b\n/c\n"), {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"an empty line is an empty entry", QByteArray("3\n/a\n\n/c\n"), {QStringLiteral("/a"), QString(), QStringLiteral("/c")}},
        {"last line without a line feed keeps its text", QByteArray("2\n/a\n/b"), {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"shorter than its count", QByteArray("1000000000\n/a\n"), {QStringLiteral("/a")}},
        {"malformed count", QByteArray("two\n/a\n"), {}},
        {"negative count", QByteArray("-4\n/a\n"), {}},
        {"empty file", QByteArray(), {}},
        {"count with spaces and text", QByteArray("  1 entries\n/a\n"), {QStringLiteral("/a")}},
        // What follows the counted entries is never read: it decides nothing (here the
        // encoding: the bytes after the count are not UTF-8).
        {"stops after the counted entries", QByteArray("1\n/Gr\xC3\xBC\xC3\x9F" "e.jpg\n\xFF\xFE\x00 not a list\n"), {QStringLiteral("/Grüße.jpg")}},
        {"a line longer than any path ends the list",
         QByteArray("3\n/a\n") + QByteArray(wendlow::kMaxSlideListLine + 1, 'x') + QByteArray("\n/c\n"), {QStringLiteral("/a")}},
        {"a first line longer than any count", QByteArray(wendlow::kMaxSlideListLine + 1, '1') + QByteArray("\n/a\n"), {}},
        {"the longest line taken", QByteArray("1\n") + QByteArray(wendlow::kMaxSlideListLine, 'y') + QByteArray("\r\n"),
         {QString(wendlow::kMaxSlideListLine, u'y')}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QStringList got{QStringLiteral("stale")};
        ASSERT_TRUE(ReadSlideListFile(WriteBytes(dir, c.bytes), got)) << c.what;
        EXPECT_EQ(got, c.entries) << c.what;
    }
}

TEST(SlideListFile, FailuresLeaveEverythingAlone)
{
    QTemporaryDir dir;
    QStringList list{QStringLiteral("/keep.jpg")};
    EXPECT_FALSE(ReadSlideListFile(dir.filePath(QStringLiteral("missing.lsl")), list));
    EXPECT_FALSE(ReadSlideListFile(QString(), list));
    EXPECT_EQ(list, QStringList{QStringLiteral("/keep.jpg")});

    EXPECT_FALSE(WriteSlideListFile(QString(), list));
    // A folder that does not exist: the write fails and says so.
    EXPECT_FALSE(WriteSlideListFile(dir.filePath(QStringLiteral("Slidelist/tmp.lsl")), list));
    // Saving over an existing list replaces it whole.
    const QString path = WriteBytes(dir, QByteArray("2\n/a\n/b\n"));
    ASSERT_TRUE(WriteSlideListFile(path, list));
    QStringList back;
    ASSERT_TRUE(ReadSlideListFile(path, back));
    EXPECT_EQ(back, list);

    // A disk that fills while the list is written (a file size limit stands for it): the
    // write fails and the saved list stays whole, instead of a cut list replacing it.
    const QByteArray saved = [&] { QFile f(path); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
    const QStringList longer(40, QStringLiteral("/pictures/holiday/a-rather-long-name.jpg"));
    bool written = true;
    {
        testsupport::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        written = WriteSlideListFile(path, longer);
    }
    EXPECT_FALSE(written);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
}

TEST(SlideListFile, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    QStringList list{QStringLiteral("/keep.jpg")};
    // A FIFO would wait for a writer for ever; a folder is no list either.
    const QString fifo = dir.filePath(QStringLiteral("x.lsl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ReadSlideListFile(fifo, list));
    EXPECT_FALSE(ReadSlideListFile(dir.path(), list));
    EXPECT_EQ(list, QStringList{QStringLiteral("/keep.jpg")});
    // A link to a list is read.
    const QString real = WriteBytes(dir, QByteArray("1\n/a\n"));
    const QString link = dir.filePath(QStringLiteral("link.lsl"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(ReadSlideListFile(link, list));
    EXPECT_EQ(list, QStringList{QStringLiteral("/a")});
}

TEST(SlideListFile, PathsTheFormatCannotHold)
{
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("/p/a.jpg"), true},
        {QStringLiteral("/p/two\nlines.jpg"), false},
        {QStringLiteral("/p/ends in cr\r"), false},
        {QStringLiteral("/p/cr\rinside.jpg"), true},  // reads back as it was
    };
    QTemporaryDir dir;
    for (const auto& [path, storable] : cases) {
        EXPECT_EQ(wendlow::CanStoreInSlideList(path), storable) << path.toStdString();
        // Whatever the rule lets through reads back unchanged.
        if (!storable) continue;
        const QString file = dir.filePath(QStringLiteral("one.lsl"));
        ASSERT_TRUE(WriteSlideListFile(file, {path}));
        QStringList back;
        ASSERT_TRUE(ReadSlideListFile(file, back));
        EXPECT_EQ(back, QStringList{path});
    }
}

TEST(SlideListFile, WorkingListLivesInAWritableFolder)
{
    QTemporaryDir program;
    kestrune::SetProgramFolder(program.path());
    // No Slidelist folder in the program folder: the user's data folder holds it.
    const QString inData = wendlow::WorkingSlideListPath();
    EXPECT_TRUE(inData.startsWith(QDir::homePath())) << inData.toStdString();
    EXPECT_TRUE(inData.endsWith(QStringLiteral("/Wendlow/Slidelist/tmp.lsl")));
    EXPECT_TRUE(QFileInfo(inData).dir().exists());

    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("Slidelist")));
    EXPECT_EQ(wendlow::WorkingSlideListPath(), program.path() + QStringLiteral("/Slidelist/tmp.lsl"));
    kestrune::SetProgramFolder({});
}

} // namespace

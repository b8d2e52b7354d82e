// File, path and shell helpers, with the program folder moved to a known place.
#include "kestrune/base/utility.h"

#include "private_environment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProgramFolderScope {
public:
    explicit ProgramFolderScope(const QString& folder) { kestrune::SetProgramFolder(folder); }
    ~ProgramFolderScope() { kestrune::SetProgramFolder({}); }
};

TEST(Utility, ExtensionsAndTypes)
{
    EXPECT_EQ(FindExtension(QStringLiteral("/a/photo.tar.JPG")), QStringLiteral("JPG"));
    // The search does not stop at a separator.
    EXPECT_EQ(FindExtension(QStringLiteral("/dir.old/photo")), QStringLiteral("old/photo"));
    EXPECT_EQ(FindExtension(QStringLiteral("noext")), QString());
    EXPECT_EQ(ExtractExtension(QStringLiteral("frame.xml")), QStringLiteral("frame"));
    EXPECT_EQ(ExtractExtension(QStringLiteral("frame")), QString());
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("/a/b/photo.jpg")), QStringLiteral("photo.jpg"));
    EXPECT_EQ(ExtractFileTitle(QStringLiteral("photo.jpg")), QString());

    const std::pair<const char*, int> types[] = {
        {"bmp", 1}, {"gif", 2}, {"jpg", 3}, {"jpeg", 3}, {"png", 4}, {"tif", 6}, {"tiff", 6},
        {"tga", 7}, {"wmf", 10}, {"emf", 10}, {"JPG", 0}, {"ico", 0}, {"", 0}, {".jpg", 0},
    };
    for (auto [ext, type] : types) EXPECT_EQ(FindType(QString::fromLatin1(ext)), type) << ext;
    EXPECT_EQ(FindType(FindExtension(QStringLiteral("/a/photo.tar.JPG")).toLower()), 3);
}

TEST(Utility, PathsRelativeToTheProgramFolder)
{
    ProgramFolderScope scope(QStringLiteral("/opt/Prog/"));
    EXPECT_EQ(ModulePathStrcat(QStringLiteral("Wallpaper/")), QStringLiteral("/opt/Prog/Wallpaper/"));

    const std::pair<const char*, const char*> load[] = {
        {"data/x.png", "/opt/Prog/data/x.png"},
        {"data\\x.png", "/opt/Prog/data/x.png"},  // written on Windows
        {"/srv/x.png", "/srv/x.png"},              // absolute stays
        {"", ""},
    };
    for (auto [in, out] : load) EXPECT_EQ(CheckRelativePath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    const std::pair<const char*, const char*> save[] = {
        {"/opt/Prog/Data/X.png", "Data/X.png"},          // keeps its case: another case is another file
        {"/opt/PROG/Data/X.png", "/opt/PROG/Data/X.png"},  // case-sensitive match
        {"/srv/opt/Prog/x.png", "/srv/opt/Prog/x.png"},    // only a prefix counts
        {"/srv/X.png", "/srv/X.png"},
        {"", ""},
    };
    for (auto [in, out] : save) EXPECT_EQ(CheckSaveRelativePath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Utility, LongPathsAreNotCut)
{
    const QString deep = QStringLiteral("/") + QString(600, u'd') + u'/';
    ProgramFolderScope scope(deep);
    const QString first = ModulePathStrcat(QStringLiteral("a.png"));
    const QString second = ModulePathStrcat(QStringLiteral("b.png"));
    EXPECT_EQ(first, deep + QStringLiteral("a.png"));  // an earlier result is not overwritten
    EXPECT_EQ(second.size(), deep.size() + 5);
}

TEST(Utility, ProgramFolderIsTheExecutablesFolder)
{
    const QString folder = kestrune::ProgramFolder();
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_EQ(folder, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + u'/');
}

TEST(Utility, FileTestsUseTheExactPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pic 1.jpg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_TRUE(IsFileExist(file));
    EXPECT_TRUE(IsFileExist(dir.path()));
    EXPECT_FALSE(IsFileExist(dir.filePath(QStringLiteral("*.jpg"))));  // no wildcard expansion
    EXPECT_FALSE(IsFileExist(dir.filePath(QStringLiteral("pic ?.jpg"))));
    EXPECT_FALSE(IsFileExist(QString()));

    QString whole = QStringLiteral("stale");
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_TRUE(GetFileWholePath(QStringLiteral("pic 1.jpg"), whole));
    QDir::setCurrent(before);
    EXPECT_EQ(whole, QFileInfo(file).absoluteFilePath());
    EXPECT_FALSE(GetFileWholePath(dir.filePath(QStringLiteral("missing.jpg")), whole));
    EXPECT_TRUE(whole.isEmpty());
}

// The folder listing as documented, written out plainly: one pass over the folder per
// pattern, the wildcard's expression on every decoded name, a look at every match.
QStringList ListedPlainly(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    const QByteArray base = QFile::encodeName(folder + u'/');
    DIR* dir = ::opendir(base.constData());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || !match.match(QFile::decodeName(name)).hasMatch()) continue;
        struct stat st {};
        if (::stat((base + name).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out << kestrune::PathForNativeName(base + name);
    }
    ::closedir(dir);
    return out;
}

TEST(Utility, FolderListingInOnePassListsWhatEachPatternWould)
{
    testsupport::PrivateHome home;  // names that are not UTF-8 get links in the cache folder
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path() + u'/');
    const QList<QByteArray> files{"a.JPG", "b.jpg", "c.Jpeg", "d.jpg.txt", "e.\xc5\xbfvg" /* long s */, "f.svg", "g.\xe9.png",
                                  "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.PNG", "\xe5\x86\x99\xe7\x9c\x9f.webp", ".jpg", "photo.tif",
                                  "h.HEIC", "i.heif", "j.avif", "k.jxl", "l.dib", "m.gif", "n.BMP", "o.jpgx", "jpg"};
    for (const QByteArray& name : files) {
        const int fd = ::open((base + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    ASSERT_EQ(::symlink("a.JPG", (base + "p.jpg").constData()), 0);           // a link to a picture counts
    ASSERT_EQ(::symlink("nowhere.jpg", (base + "q.jpg").constData()), 0);     // a dead one does not
    ASSERT_EQ(::mkfifo((base + "r.png").constData(), 0600), 0);               // nor a FIFO
    ASSERT_EQ(::mkdir((base + "s.gif").constData(), 0700), 0);                // nor a folder
    const QStringList patterns{QStringLiteral("*.bmp"),  QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"), QStringLiteral("*.gif"),
                               QStringLiteral("*.dib"),  QStringLiteral("*.png"),  QStringLiteral("*.webp"), QStringLiteral("*.avif"),
                               QStringLiteral("*.heif"), QStringLiteral("*.heic"), QStringLiteral("*.jxl"),  QStringLiteral("*.svg"),
                               QStringLiteral("*photo*"), QStringLiteral("*.JPG")};
    QList<QStringList> expected;
    for (const QString& pattern : patterns) {
        expected << ListedPlainly(dir.path(), pattern);
        EXPECT_EQ(kestrune::ListFolderFiles(dir.path(), pattern), expected.last()) << pattern.toStdString();
    }
    EXPECT_EQ(expected[1].size(), 4);   // a.JPG, b.jpg, p.jpg and ".jpg": the star matches nothing too
    EXPECT_EQ(expected[11].size(), 2);  // f.svg, and the long s folds onto "s"

    QList<QStringList> got(patterns.size());
    int pieces = 0;
    EXPECT_TRUE(kestrune::ListFolderFilesInBatches(dir.path(), patterns, 2, [&](QList<QStringList>&& byPattern) {
        ++pieces;
        ASSERT_EQ(byPattern.size(), patterns.size());
        int count = 0;
        for (qsizetype i = 0; i < byPattern.size(); ++i) {
            got[i] += byPattern[i];
            count += int(byPattern[i].size());
        }
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 2);
    }));
    EXPECT_EQ(got, expected);
    EXPECT_GE(pieces, 8);

    // Stopped from the first piece: nothing more comes, and the listing says so.
    std::atomic<bool> stop{false};
    pieces = 0;
    EXPECT_FALSE(kestrune::ListFolderFilesInBatches(
        dir.path(), patterns, 2, [&](QList<QStringList>&&) { ++pieces, stop = true; }, &stop));
    EXPECT_EQ(pieces, 1);
    // A folder that cannot be read lists nothing and is no failure.
    EXPECT_TRUE(kestrune::ListFolderFilesInBatches(dir.filePath(QStringLiteral("missing")), patterns, 2,
                                                   [&](QList<QStringList>&&) { ADD_FAILURE(); }));
    ::unlink((base + "g.\xe9.png").constData());  // Qt's removal cannot name it
}

// A scan that replaces another may name the same file while the first still runs:
// each gets the link, never the decoded name that leads nowhere. (A race: without the
// second look at the link this fails in some runs, not in every one.)
TEST(Utility, ThreadsNamingTheSameFilesAllGetItsLink)
{
    testsupport::PrivateHome home;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path() + u'/');
    QList<QByteArray> natives;
    for (int i = 0; i < 1000; ++i) {
        natives << base + "\xe9-" + QByteArray::number(i) + ".jpg";
        const int fd = ::open(natives.last().constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    constexpr int kThreads = 4;
    QList<QStringList> named(kThreads);
    std::atomic<int> ready{0};
    const auto name = [&](int t) {
        ++ready;
        while (ready.load() < kThreads) {
        }
        for (const QByteArray& native : natives) named[t] << kestrune::PathForNativeName(native);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(name, t);
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(named[t].size(), natives.size());
        for (qsizetype i = 0; i < natives.size(); ++i) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(named[t][i]).constData(), target, sizeof target);
            ASSERT_EQ(QByteArray(target, int(std::max<ssize_t>(n, 0))), natives[i]) << t << " " << i;
        }
    }
    for (const QByteArray& native : natives) ::unlink(native.constData());
}

TEST(Utility, QuickSortStringByCodeUnits)
{
    QStringList list{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")};
    QString scratch;
    QuickSortString(list, 0, 2, scratch);
    EXPECT_EQ(list, (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));

    // Only the given range moves; indices outside the list are clipped.
    QStringList part{QStringLiteral("z"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
    QuickSortString(part, 1, 2, scratch);
    EXPECT_EQ(part, (QStringList{QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    QuickSortString(part, -5, 99, scratch);
    EXPECT_EQ(part, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("z")}));

    // Already sorted input of 200000 entries: no deep recursion.
    QStringList sorted;
    for (int i = 0; i < 200000; ++i) sorted.append(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
    QStringList copy = sorted;
    QuickSortString(copy, 0, int(copy.size()) - 1, scratch);
    EXPECT_EQ(copy, sorted);

    // Code units, not code points: U+FF5E sorts after a surrogate pair's high half.
    QStringList wide{QString(QChar(0xFF5E)), QString::fromUcs4(U"\U0001F600")};
    QuickSortString(wide, 0, 1, scratch);
    EXPECT_EQ(wide.first(), QString::fromUcs4(U"\U0001F600"));
}

TEST(Utility, FindsARunningProcessByName)
{
    // A program with a name no other process has: a copy of sleep.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("wendlow-probe-%1").arg(getpid());
    const QString exe = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    QProcess child;
    child.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    EXPECT_EQ(FindSpeicifiedProcess(name), quint32(child.processId()));
    EXPECT_EQ(FindSpeicifiedProcess(name.toUpper()), quint32(child.processId()));
    EXPECT_EQ(FindSpeicifiedProcess(QStringLiteral("wendlow-probe-none")), 0u);
    EXPECT_EQ(FindSpeicifiedProcess(QString()), 0u);
    child.kill();
    child.waitForFinished();
}

TEST(Utility, TrayRectangle)
{
    SRect out(1, 2, 3, 4);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    GetTrayWndRect(out);
    EXPECT_EQ(out, SRect(work.x() + work.width() - 150, work.y() + work.height() - 30, work.x() + work.width(),
                         work.y() + work.height()));

    kestrune::SetTrayRectProvider([] { return std::optional<SRect>(SRect(700, 570, 722, 592)); });
    GetTrayWndRect(out);
    EXPECT_EQ(out, SRect(700, 570, 722, 592));
    // A provider that knows nothing falls back to the work area.
    kestrune::SetTrayRectProvider([] { return std::optional<SRect>(); });
    GetTrayWndRect(out);
    EXPECT_EQ(out.Width(), 150);
    kestrune::SetTrayRectProvider({});
}

} // namespace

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

// The `kestrune` command-line tool, run as a separate process.
#include "kestrune/imagekit.h"
#include "kestrune/registry.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ToolRun {
    int code;
    QString out;
    QString err;
};

ToolRun Kestrune(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KESTRUNE_TOOL), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(KestruneTool, ConvertFitsWithDctScaling)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    QImage img(2400, 1600, QImage::Format_RGB32);
    img.fill(QColor(200, 100, 50));
    ASSERT_TRUE(kestrune::EncodeImageFile(img, big));

    const QString out = dir.filePath(QStringLiteral("out.jpg"));
    const ToolRun r = Kestrune({QStringLiteral("convert"), big, out, QStringLiteral("--fit"), QStringLiteral("480x270"),
                            QStringLiteral("--verbose")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 2400 x 1600 fitted into 480 x 270 is 405 x 270: an eighth (300 x 200) is too small, a quarter is enough.
    EXPECT_TRUE(r.err.contains(QStringLiteral("decoded at 1/4"))) << r.err.toStdString();
    kestrune::ImageInfo info;
    ASSERT_TRUE(kestrune::ReadImageInfo(out, info));
    EXPECT_EQ(info.size, QSize(405, 270));

    const ToolRun i = Kestrune({QStringLiteral("info"), out});
    EXPECT_EQ(i.code, 0);
    EXPECT_EQ(i.out, out + QStringLiteral(": JPEG, 405 x 270, 24 bits per pixel\n"));
}

TEST(KestruneTool, WallpaperStyleReachesTheSetter)
{
    // No display in tests: the settings-only route records the style.
    QTemporaryDir dir;
    const QString pic = dir.filePath(QStringLiteral("p.jpg"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    ASSERT_TRUE(kestrune::EncodeImageFile(img, pic));
    const std::pair<const char*, const char*> cases[] = {{"tile", "1"}, {"center", "0"}, {"stretch", "0"}};
    for (auto [style, tile] : cases) {
        const ToolRun r = Kestrune({QStringLiteral("wallpaper"), pic, QStringLiteral("--style"), QString::fromLatin1(style)});
        // Recorded but not shown: the command says so and answers 1.
        EXPECT_EQ(r.code, 1) << style << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("only recorded"))) << r.err.toStdString();
        EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("TileWallpaper"), QString()), QString::fromLatin1(tile)) << style;
        EXPECT_EQ(CRegistry::GetRegString(kRegKeyDesktop, QStringLiteral("WallpaperStyle"), QString()),
                  QString::fromLatin1(std::strcmp(style, "stretch") == 0 ? "2" : "1"))
            << style;
    }
}

TEST(KestruneTool, BadArgumentsAndFiles)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "usage: kestrune"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
        {{QStringLiteral("info"), text}, 1, "not a picture type"},
        {{QStringLiteral("convert"), text, dir.filePath(QStringLiteral("o.jpg"))}, 1, "not a picture type"},
        {{QStringLiteral("convert"), text, dir.filePath(QStringLiteral("o.xyz"))}, 2, "cannot write .xyz"},
        {{QStringLiteral("convert"), text, dir.filePath(QStringLiteral("o.jpg")), QStringLiteral("--fit"), QStringLiteral("0x5")}, 2, "--fit takes WxH"},
        {{QStringLiteral("convert"), text, dir.filePath(QStringLiteral("o.jpg")), QStringLiteral("--quality"), QStringLiteral("101")}, 2, "--quality"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Kestrune(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    }
    EXPECT_EQ(Kestrune({QStringLiteral("--help")}).code, 0);
}

} // namespace

// The `kestrune` command-line tool, run as a separate process.
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/settings/registry.h"

#include "file_bytes.h"
#include "file_size_limit.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The result of one run of the tool: its exit status and its decoded standard output and error.
struct ToolRun {
    int code;
    QString out;
    QString err;
};

// Waits up to 60 seconds. A timeout is recorded as a test failure, but whatever status and output
// exist are still returned, so callers carry on. Both streams are decoded with the local 8-bit
// encoding.
ToolRun RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

ToolRun Kestrune(const QStringList& args)
{
    // KESTRUNE_TOOL is a path fixed when the test is built.
    return RunTool(QStringLiteral(KESTRUNE_TOOL), args);
}

// The shared objects a run of the tool opened, by file name, from the loader's own
// account (LD_DEBUG=files); the tool's own output is left in run.
QStringList OpenedObjects(const QStringList& args, ToolRun& run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With LD_DEBUG=files the dynamic loader writes a line to standard error for each object it
    // opens, so the tool's own messages end up mixed with the loader's in run.err.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    run = RunTool(QStringLiteral(KESTRUNE_TOOL), args, env);
    QStringList names;
    // Matches only objects loaded into the base namespace [0], whether needed at link time or
    // loaded later. fileName drops the folder, so callers compare bare names.
    static const QRegularExpression opened(QStringLiteral("file=(\\S+) \\[0\\];\\s+(needed|dynamically loaded) by"));
    for (auto it = opened.globalMatch(run.err); it.hasNext();) names << QFileInfo(it.next().captured(1)).fileName();
    return names;
}

QString Fixture(const char* name)
{
    // WENDLOW_FIXTURES_DIR is a string literal fixed when the test is built, joined to "/" at
    // compile time.
    return QStringLiteral(WENDLOW_FIXTURES_DIR "/") + QLatin1String(name);
}

TEST(KestruneTool, PictureModulesOpenOnFirstUse)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("small.jpg"));
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(kestrune::EncodeImageFile(img, jpeg));

    ToolRun run;
    const QStringList forJpeg = OpenedObjects({QStringLiteral("info"), jpeg}, run);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // If the loader wrote no account, the list would be empty and every absence check below would
    // pass without proving anything. Finding the tool's own library shows the account was read.
    ASSERT_TRUE(forJpeg.contains(QStringLiteral("libKestrune.so.0"))) << "the loader's account was not read";
    // A JPEG needs no picture module, no large codec library and no widgets.
    for (const char* absent : {"libkestrune_", "libheif", "libjxl", "libtiff", "libopenjp2", "libwebp", "libQt6Svg",
                               "libQt6Widgets"}) {
        // The names are joined and searched by substring, so "libkestrune_" catches any picture
        // module, whatever its suffix.
        EXPECT_FALSE(forJpeg.join(u' ').contains(QLatin1String(absent))) << absent << " opened for a JPEG";
    }

    const QStringList forWebP = OpenedObjects({QStringLiteral("info"), Fixture("webp_lossless_rgb.webp")}, run);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(": WebP, "))) << run.out.toStdString();
    // The WebP file must pull in its module, and only that one: the HEIF module stays closed.
    EXPECT_TRUE(forWebP.contains(QStringLiteral("libkestrune_webp.so")));
    EXPECT_FALSE(forWebP.join(u' ').contains(QLatin1String("libkestrune_heif")));
}

TEST(KestruneTool, TextInAnSvgIsDrawnWhateverTheFileIsCalled)
{
    // Drawing text needs the GUI application the tool starts only for such pictures;
    // the name must not decide it.
    QTemporaryDir dir;
    // The file is named .jpg but holds SVG, so the tool must choose its route from the content
    // before deciding whether to start the GUI application.
    const QString svg = dir.filePath(QStringLiteral("label.jpg"));
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<svg xmlns='http://www.w3.org/2000/svg' width='60' height='20'>"
            "<rect width='60' height='20' fill='white'/><text x='2' y='15' font-size='14'>Hello</text></svg>");
    f.close();
    const QString png = dir.filePath(QStringLiteral("label.png"));
    const ToolRun r = Kestrune({QStringLiteral("convert"), svg, png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage drawn(png);
    ASSERT_EQ(drawn.size(), QSize(60, 20));
    // The background rectangle is white, so pixels with grey below 128 can only come from drawn
    // text. More than 10 of them means glyphs were rendered.
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 10) << "no text was drawn";
}

TEST(KestruneTool, AMissingModuleSaysSupportIsNotInstalled)
{
    // A program folder whose imageformats/ went missing: the tool and its library only.
    QTemporaryDir dir;
    // Only the tool and its library are copied into the temporary folder. The copy is given owner
    // read, write and execute rights so it can run.
    const QString tool = dir.filePath(QStringLiteral("kestrune"));
    const QString toolFolder = QFileInfo(QStringLiteral(KESTRUNE_TOOL)).absolutePath();
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRUNE_TOOL), tool));
    ASSERT_TRUE(QFile::copy(toolFolder + QStringLiteral("/libKestrune.so.0"), dir.filePath(QStringLiteral("libKestrune.so.0"))));
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    for (const char* name : {"webp_lossless_rgb.webp", "tif_rgb_lzw_strips.tif", "jp2_rgb_lossless.jp2"}) {
        const ToolRun r = RunTool(tool, {QStringLiteral("info"), Fixture(name)});
        // Status 1 is a failure with the file, not with the arguments. The message must name the
        // file and then say support is missing.
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_TRUE(r.err.contains(Fixture(name) + QStringLiteral(": ")) &&
                    r.err.contains(QStringLiteral(": support for this type is not installed")))
            << r.err.toStdString();
    }
    // Writing such a type says the same; the engine's own types still work.
    const QString jpeg = dir.filePath(QStringLiteral("p.jpg"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::gray);
    ASSERT_TRUE(kestrune::EncodeImageFile(img, jpeg));
    const ToolRun toTiff = RunTool(tool, {QStringLiteral("convert"), jpeg, dir.filePath(QStringLiteral("p.tif"))});
    // Any nonzero status is accepted here, but the message must be the same as when reading.
    EXPECT_NE(toTiff.code, 0);
    EXPECT_TRUE(toTiff.err.contains(QStringLiteral("support for this type is not installed"))) << toTiff.err.toStdString();
    // The same stripped copy still reads a JPEG, which needs no module.
    EXPECT_EQ(RunTool(tool, {QStringLiteral("info"), jpeg}).code, 0);
}

TEST(KestruneTool, ConvertFitsWithDctScaling)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    QImage img(2400, 1600, QImage::Format_RGB32);
    img.fill(QColor(200, 100, 50));
    ASSERT_TRUE(kestrune::EncodeImageFile(img, big));

    const QString out = dir.filePath(QStringLiteral("out.jpg"));
    // Fitting keeps the proportions: the smaller of 480 / 2400 and 270 / 1600 applies, so the
    // width is 2400 * 270 / 1600 = 405. --verbose prints the decode and output sizes on standard
    // error.
    const ToolRun r = Kestrune({QStringLiteral("convert"), big, out, QStringLiteral("--fit"), QStringLiteral("480x270"),
                            QStringLiteral("--verbose")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 2400 x 1600 fitted into 480 x 270 is 405 x 270: an eighth (300 x 200) is too small, a quarter
    // (2/8) is enough, and its rows are reduced to the size as they come.
    EXPECT_TRUE(r.err.contains(QStringLiteral("decoded at 600 x 400, written 405 x 270"))) << r.err.toStdString();
    kestrune::ImageInfo info;
    ASSERT_TRUE(kestrune::ReadImageInfo(out, info));
    EXPECT_EQ(info.size, QSize(405, 270));

    const ToolRun i = Kestrune({QStringLiteral("info"), out});
    EXPECT_EQ(i.code, 0);
    // The info line has a fixed form: path, type name, size and bits per pixel, ending in a
    // newline.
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
    // Each style name paired with the TileWallpaper value it must record. WallpaperStyle is
    // checked below: "2" for stretch, "1" for the others.
    const std::pair<const char*, const char*> cases[] = {{"tile", "1"}, {"center", "0"}, {"stretch", "0"}};
    for (auto [style, tile] : cases) {
        const ToolRun r = Kestrune({QStringLiteral("wallpaper"), pic, QStringLiteral("--style"), QString::fromLatin1(style)});
        // Recorded but not shown: the command says so and answers 1.
        EXPECT_EQ(r.code, 1) << style << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("only recorded"))) << r.err.toStdString();
        // The test reads the same settings store the tool wrote to, and each case overwrites the
        // values left by the one before.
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
    // Status 2 marks argument errors and 1 marks file errors. The .xyz, --fit and --quality cases
    // are given an unreadable input, yet still answer 2, so these arguments are judged before the
    // input is read.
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
    // Asking for help is not an error: status 0.
    EXPECT_EQ(Kestrune({QStringLiteral("--help")}).code, 0);
}

// The tool runs its own application offscreen, but the desktop tools it starts find
// the real display: pcmanfm-qt started offscreen would draw nowhere.
TEST(KestruneTool, DesktopToolsDoNotInheritTheOffscreenPlatform)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString seen = dir.filePath(QStringLiteral("seen"));
    const QString fake = dir.filePath(QStringLiteral("pcmanfm-qt"));
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // ${QT_QPA_PLATFORM-unset} expands to "unset" only when the variable is absent. An empty
        // value would give "platform=", so the check tells a removed variable from a blanked one.
        // The result goes to "seen" beside the script.
        script.write("#!/bin/sh\necho \"platform=${QT_QPA_PLATFORM-unset}\" > \"$(dirname \"$0\")/seen\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString picture = dir.filePath(QStringLiteral("blue.png"));
    ASSERT_TRUE(image.save(picture, "PNG"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed in the tool's own environment, so any value the fake sees can only have been set by
    // the tool. WENDLOW_DESKTOP picks the route that starts pcmanfm-qt. The temporary folder is
    // put first on PATH so the fake is found before any real one.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WENDLOW_DESKTOP"), QStringLiteral("lxqt"));
    env.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral(":") + env.value(QStringLiteral("PATH")));
    const ToolRun run = RunTool(QStringLiteral(KESTRUNE_TOOL), {QStringLiteral("wallpaper"), picture}, env);
    // Unlike the settings-only route, handing the picture to the desktop tool counts as success.
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    QFile result(seen);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll().trimmed(), QByteArray("platform=unset"));
}

} // namespace

TEST(KestruneTool, EffectWritesTheProcessedPicture)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.png"));
    QImage img(4, 2, QImage::Format_RGB32);
    // Each pixel differs from the others, so a mirror or a wrong channel shows up. For example,
    // (2, 0) is (120, 10, 20).
    for (int x = 0; x < 4; ++x) {
        img.setPixel(x, 0, qRgb(x * 60, 10, 20));
        img.setPixel(x, 1, qRgb(5, x * 60, 200));
    }
    ASSERT_TRUE(img.save(in, "PNG"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    struct Case {
        QStringList args;
        std::function<QRgb(int, int)> expected;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("mirror")}, [&](int x, int y) { return img.pixel(3 - x, y); }},
        {{QStringLiteral("invert"), QStringLiteral("--threads"), QStringLiteral("3")},
         [&](int x, int y) { return img.pixel(x, y) ^ 0x00FFFFFFu; }},
        {{QStringLiteral("brightness"), QStringLiteral("--percent"), QStringLiteral("50")},
         [&](int x, int y) {
             const QRgb p = img.pixel(x, y);
             // Halving uses integer division: (5, 60, 200) becomes (2, 30, 100).
             return qRgb(qRed(p) / 2, qGreen(p) / 2, qBlue(p) / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // The command line is "effect NAME IN OUT" followed by the case's options.
        QStringList args{QStringLiteral("effect"), c.args.first(), in, out};
        args << c.args.mid(1);
        const ToolRun run = Kestrune(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QImage result(out);
        ASSERT_EQ(result.size(), img.size());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(result.pixel(x, y) | 0xFF000000u, c.expected(x, y)) << x << "," << y;
    }
    // The drop shadow grows the picture by its margins on every side (an 80 x 40
    // picture casts from 40 x 20: 57 x 37, margins 17).
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage wide(80, 40, QImage::Format_RGB32);
    wide.fill(qRgb(250, 250, 250));
    ASSERT_TRUE(wide.save(photo, "PNG"));
    const ToolRun shadow = Kestrune({QStringLiteral("effect"), QStringLiteral("shadow"), photo, out});
    ASSERT_EQ(shadow.code, 0) << shadow.err.toStdString();
    const QImage cast(out);
    // Margins of 17 on each side add 34 to each dimension.
    EXPECT_EQ(cast.size(), QSize(80 + 34, 40 + 34));
    // (2, 2) lies in the top-left margin, away from the shadow, and stays fully transparent.
    EXPECT_EQ(qAlpha(cast.pixel(2, 2)), 0);
    EXPECT_GT(qAlpha(cast.pixel(80 + 17 + 8, 40 + 17 + 8)), 0);   // below right of the picture
    // (30, 30) lies inside the picture, which is placed at 17 to 96 across, and keeps its colour.
    EXPECT_EQ(cast.pixel(30, 30), qRgb(250, 250, 250));
}

TEST(KestruneTool, EffectArgumentsAndFailures)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.png"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(in, "PNG"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    const ToolRun help = Kestrune({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    // The help text must list the effect names, including those taking options and the drop
    // shadow.
    for (const char* name : {"mirror", "radial-blur", "saturation", "median", "shadow"}) EXPECT_TRUE(help.out.contains(QLatin1String(name))) << name;
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("sparkle"), in, out}, 2, "unknown effect sparkle"},
        {{QStringLiteral("mirror"), in}, 2, "give NAME IN OUT"},
        {{}, 2, "give NAME IN OUT"},
        {{QStringLiteral("mirror"), in, out, QStringLiteral("--radius"), QStringLiteral("3")}, 2, "mirror takes no option --radius"},
        {{QStringLiteral("blur"), in, out, QStringLiteral("--radius"), QStringLiteral("x")}, 2, "--radius takes a whole number"},
        {{QStringLiteral("blur"), in, out, QStringLiteral("--radius")}, 2, "--radius needs a value"},
        {{QStringLiteral("shadow"), in, out, QStringLiteral("--colour"), QStringLiteral("red")}, 2, "RRGGBB"},
        {{QStringLiteral("grey"), in, out, QStringLiteral("--threads"), QStringLiteral("-1")}, 2, "--threads takes 0 to 1024"},
        {{QStringLiteral("grey"), in, dir.filePath(QStringLiteral("out.xyz"))}, 2, "cannot write .xyz files"},
        {{QStringLiteral("grey"), dir.filePath(QStringLiteral("missing.png")), out}, 1, "missing.png"},
    };
    for (const Case& c : cases) {
        // Each case's arguments follow "effect". Only the missing input answers 1. Every other
        // case is an argument error, 2.
        const ToolRun run = Kestrune(QStringList{QStringLiteral("effect")} + c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    }
    // The output did not exist before, and no failing case may create it.
    EXPECT_FALSE(QFileInfo::exists(out));
}

namespace {

// A page of 320 x 240 in blue with a photo of four flat quadrants (red, green; blue,
// yellow) at (20, 20, 180, 140) and a text box; the photo's path is absolute.
QString WriteScene(const QTemporaryDir& dir, const QString& page = QStringLiteral("320.000000"),
                   const QString& name = QStringLiteral("scene.xml"))
{
    // Quadrants of 20 x 15: red and green on top, blue and yellow below. The box (20, 20, 180,
    // 140) is 160 x 120, four times the photo. Page (40, 40) therefore falls on photo (5, 5), red,
    // and (160, 120) on photo (35, 25), yellow.
    QImage quadrants(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            quadrants.setPixel(x, y, y < 15 ? (x < 20 ? qRgb(224, 32, 32) : qRgb(32, 192, 64))
                                            : (x < 20 ? qRgb(32, 64, 224) : qRgb(240, 224, 32)));
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    EXPECT_TRUE(quadrants.save(photo));
    const QString scene = dir.filePath(name);
    QFile file(scene);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // %1 is the page width, which callers vary. %2 is the absolute photo path. The fill colour
    // gives a blue page.
    file.write(QStringLiteral(
                   "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                   "<SceneGraph Type=\"0\" ImageType=\"0\" ColorFillType=\"0\" BackTextureBrushZoomFactor=\"1.000000\" "
                   "ImageSizeX=\"%1\" ImageSizeY=\"240.000000\" Landscape=\"1\" BackDPI=\"96\" BackUnitType=\"0\" "
                   "FillColorR=\"0\" FillColorG=\"0\" FillColorB=\"255\" FillColor2R=\"0\" FillColor2G=\"0\" FillColor2B=\"0\">\n"
                   "<SceneObject Version=\"1\" Type=\"0\" Image=\"%2\" Angle=\"0\" EnableMask=\"0\" MaskName=\"\" "
                   "EnableFrame=\"0\" FrameName=\"\" BoundingBoxLeft=\"20\" BoundingBoxTop=\"20\" BoundingBoxRight=\"180\" "
                   "BoundingBoxBottom=\"140\"/>\n"
                   "<SceneObject Version=\"1\" Type=\"1\" Angle=\"0\" BoundingBoxLeft=\"20\" BoundingBoxTop=\"180\" "
                   "BoundingBoxRight=\"0\" BoundingBoxBottom=\"0\" TextString=\"Hello\" lfFaceName=\"Tahoma\" lfCharSet=\"0\" "
                   "lfWeight=\"400\" lfItalic=\"0\" lfUnderline=\"0\" fcolor=\"16777215\" bcolor=\"0\" opacity=\"0.000000\" "
                   "r_radius=\"0\"/>\n"
                   "</SceneGraph>\n")
                   .arg(page, photo)
                   .toUtf8());
    return scene;
}

TEST(KestruneTool, RenderDrawsTheSceneFileIntoAPicture)
{
    QTemporaryDir dir;
    const QString scene = WriteScene(dir);
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const ToolRun r = Kestrune({QStringLiteral("render"), scene, out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage page(out);
    ASSERT_EQ(page.size(), QSize(320, 240));
    // (300, 10) lies outside both objects, so it shows the page fill.
    EXPECT_EQ(page.pixel(300, 10), qRgb(0, 0, 255));
    // The photo's quadrants where the box puts them.
    EXPECT_EQ(page.pixel(40, 40), qRgb(224, 32, 32));
    EXPECT_EQ(page.pixel(160, 120), qRgb(240, 224, 32));
    // White text on the blue page below the photo.
    int light = 0;
    // The page's red channel is 0, so pixels below the photo with red above 200 can only be the
    // white text.
    for (int y = 180; y < 230; ++y)
        for (int x = 20; x < 140; ++x) light += qRed(page.pixel(x, y)) > 200;
    EXPECT_GT(light, 20);

    // Fitted into a box, as a JPEG.
    const QString small = dir.filePath(QStringLiteral("small.jpg"));
    // Options may come before and after the file names. 320 x 240 fitted into 160 x 160 is limited
    // by the width, giving half, 160 x 120.
    const ToolRun fitted = Kestrune({QStringLiteral("render"), QStringLiteral("--size"), QStringLiteral("160x160"), scene,
                                     small, QStringLiteral("--quality"), QStringLiteral("95")});
    ASSERT_EQ(fitted.code, 0) << fitted.err.toStdString();
    kestrune::ImageInfo info;
    ASSERT_TRUE(kestrune::ReadImageInfo(small, info));
    EXPECT_EQ(info.type, kestrune::ImageType::Jpg);
    EXPECT_EQ(info.size, QSize(160, 120));
}

TEST(KestruneTool, RenderSaysWhatIsWrong)
{
    QTemporaryDir dir;
    const QString scene = WriteScene(dir);
    // The same scene with a page width of 0, and one so wide that the picture is refused as too
    // large unless --size is given.
    const QString emptyPage = WriteScene(dir, QStringLiteral("0.000000"), QStringLiteral("empty.xml"));
    const QString hugePage = WriteScene(dir, QStringLiteral("2000000.000000"), QStringLiteral("huge.xml"));
    const QString out = dir.filePath(QStringLiteral("o.png"));
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{QStringLiteral("render"), scene}, 2, "give SCENE and OUT"},
        {{QStringLiteral("render"), scene, dir.filePath(QStringLiteral("o.xyz"))}, 2, "cannot write .xyz"},
        {{QStringLiteral("render"), scene, out, QStringLiteral("--size"), QStringLiteral("0x10")}, 2, "--size takes WxH"},
        {{QStringLiteral("render"), scene, out, QStringLiteral("--size")}, 2, "--size takes WxH"},
        {{QStringLiteral("render"), scene, out, QStringLiteral("--quality"), QStringLiteral("0")}, 2, "--quality"},
        {{QStringLiteral("render"), scene, out, QStringLiteral("--bogus")}, 2, "unknown option --bogus"},
        {{QStringLiteral("render"), dir.filePath(QStringLiteral("none.xml")), out}, 1, "no such file"},
        {{QStringLiteral("render"), Fixture("scenefile/truncated.xml"), out}, 1, "not well-formed XML"},
        {{QStringLiteral("render"), Fixture("scenefile/missing_root.xml"), out}, 1, "no \"SceneGraph\" root"},
        {{QStringLiteral("render"), emptyPage, out}, 1, "nothing to draw"},
        {{QStringLiteral("render"), hugePage, out}, 1, "too large to make (use --size)"},
        {{QStringLiteral("render"), scene, dir.filePath(QStringLiteral("no/such/dir/o.png"))}, 1, "o.png"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Kestrune(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    }
    // o.png was used by every case, and every case failed, so it must not exist.
    EXPECT_FALSE(QFileInfo::exists(out));
    const ToolRun help = Kestrune({QStringLiteral("--help")});
    // The help text describes the render command and the exit statuses.
    EXPECT_TRUE(help.out.contains(QLatin1String("render SCENE OUT")));
    EXPECT_TRUE(help.out.contains(QLatin1String("exit status")));
}

} // namespace

namespace {

// Flat pictures of 60 x 40 in the temporary folder: A red, B blue.
QStringList WriteFlatPhotos(const QTemporaryDir& dir)
{
    QStringList paths;
    const QRgb colours[] = {qRgb(230, 20, 20), qRgb(20, 20, 230)};
    for (int i = 0; i < 2; ++i) {
        QImage flat(60, 40, QImage::Format_RGB32);
        flat.fill(colours[i]);
        // The files are named A.png and B.png, from 'A' + i.
        paths << dir.filePath(QStringLiteral("%1.png").arg(QChar(char16_t(u'A' + i))));
        EXPECT_TRUE(flat.save(paths.last()));
    }
    return paths;
}

TEST(KestruneTool, AlbumFillsTheTemplatesSlotsWithTheShuffledPhotos)
{
    QTemporaryDir dir;
    const QStringList photos = WriteFlatPhotos(dir);
    // A 400 x 100 page with slots at (0, 0) and (200, 0), each 200 x 100. (100, 50) and (300, 50)
    // are the slot centres.
    const QString layout = Fixture("template/two_slots.xml");
    const QString out = dir.filePath(QStringLiteral("page.png"));

    // A fresh process starts the generator at 29377: B goes first.
    const ToolRun fresh = Kestrune({QStringLiteral("album"), layout, photos[0], photos[1], QStringLiteral("-o"), out});
    ASSERT_EQ(fresh.code, 0) << fresh.err.toStdString();
    QImage page(out);
    ASSERT_EQ(page.size(), QSize(400, 100));
    EXPECT_EQ(page.pixel(100, 50), qRgb(20, 20, 230));
    EXPECT_EQ(page.pixel(300, 50), qRgb(230, 20, 20));

    // Seed 0 never moves: every swap is of position 0 with itself.
    const ToolRun zero = Kestrune({QStringLiteral("album"), layout, photos[0], photos[1], QStringLiteral("--seed"),
                                   QStringLiteral("0"), QStringLiteral("-o"), out});
    ASSERT_EQ(zero.code, 0) << zero.err.toStdString();
    page = QImage(out);
    EXPECT_EQ(page.pixel(100, 50), qRgb(230, 20, 20));
    EXPECT_EQ(page.pixel(300, 50), qRgb(20, 20, 230));

    // At the size asked for, whatever its proportions, in the type of the name.
    const QString jpeg = dir.filePath(QStringLiteral("page.jpg"));
    // The page is made exactly 160 x 90 although the template is 400 x 100, and a .jpg name gives
    // a JPEG.
    const ToolRun sized = Kestrune({QStringLiteral("album"), QStringLiteral("--size"), QStringLiteral("160x90"), layout,
                                    photos[0], QStringLiteral("-o"), jpeg});
    ASSERT_EQ(sized.code, 0) << sized.err.toStdString();
    kestrune::ImageInfo info;
    ASSERT_TRUE(kestrune::ReadImageInfo(jpeg, info));
    EXPECT_EQ(info.type, kestrune::ImageType::Jpg);
    EXPECT_EQ(info.size, QSize(160, 90));

    // A scene file is read with its photos as empty slots: the slot shows A, not the
    // scene's own picture, on the scene's blue page.
    const QString scene = WriteScene(dir);
    // The scene's photo box (20, 20, 180, 140) becomes the slot, so (100, 80) shows A. (300, 10)
    // is outside it and keeps the scene's blue.
    const ToolRun fromScene = Kestrune({QStringLiteral("album"), scene, photos[0], QStringLiteral("-o"), out});
    ASSERT_EQ(fromScene.code, 0) << fromScene.err.toStdString();
    page = QImage(out);
    ASSERT_EQ(page.size(), QSize(320, 240));
    EXPECT_EQ(page.pixel(100, 80), qRgb(230, 20, 20));
    EXPECT_EQ(page.pixel(300, 10), qRgb(0, 0, 255));
}

TEST(KestruneTool, AlbumSaysWhatIsWrong)
{
    QTemporaryDir dir;
    const QStringList photos = WriteFlatPhotos(dir);
    const QString layout = Fixture("template/two_slots.xml");
    const QString out = dir.filePath(QStringLiteral("o.png"));
    // Writes a file in the temporary folder and returns its path. The QFile is closed when the
    // lambda returns, before any case reads the file.
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString notXml = write("notes.xml", "just words");
    const QString frame = write("frame.xml", "<Frame/>");
    const QString noPage = write("nopage.xml", "<TemplateSceneGraph ImageSizeX=\"0\" ImageSizeY=\"0\" MatchDesktopSize=\"0\"/>");
    const QString o = QStringLiteral("-o");
    struct Case {
        QStringList args;
        int code;
        QString message;
    };
    // Each case's arguments follow "album". The seed range ends at 2147483646, so 2147483647 is
    // refused as well as -1. A text file given as a photo fails with its name.
    const Case cases[] = {
        {{layout, o, out}, 2, QStringLiteral("give TEMPLATE and at least one PHOTO")},
        {{layout, photos[0]}, 2, QStringLiteral("-o OUT")},
        {{layout, photos[0], o}, 2, QStringLiteral("-o needs a file name")},
        {{layout, photos[0], o, dir.filePath(QStringLiteral("o.xyz"))}, 2, QStringLiteral("cannot write .xyz")},
        {{layout, photos[0], o, out, QStringLiteral("--seed"), QStringLiteral("-1")}, 2, QStringLiteral("--seed takes 0 to 2147483646")},
        {{layout, photos[0], o, out, QStringLiteral("--seed"), QStringLiteral("2147483647")}, 2, QStringLiteral("--seed takes")},
        {{layout, photos[0], o, out, QStringLiteral("--size"), QStringLiteral("0x10")}, 2, QStringLiteral("--size takes WxH")},
        {{layout, photos[0], o, out, QStringLiteral("--fast")}, 2, QStringLiteral("unknown option --fast")},
        {{dir.filePath(QStringLiteral("none.xml")), photos[0], o, out}, 1, QStringLiteral("none.xml: no such file")},
        {{notXml, photos[0], o, out}, 1, QStringLiteral("notes.xml: not well-formed XML")},
        {{frame, photos[0], o, out}, 1, QStringLiteral("frame.xml: neither a scene file nor a template file")},
        {{noPage, photos[0], o, out}, 1, QStringLiteral("the page is 0 x 0 pixels: nothing to draw (use --size)")},
        {{layout, dir.filePath(QStringLiteral("missing.jpg")), o, out}, 1, QStringLiteral("missing.jpg")},
        {{layout, notXml, o, out}, 1, QStringLiteral("notes.xml")},
    };
    for (const Case& c : cases) {
        const ToolRun r = Kestrune(QStringList{QStringLiteral("album")} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // No case may leave o.png behind.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(Kestrune({QStringLiteral("--help")}).out.contains(QLatin1String("album TEMPLATE PHOTO... -o OUT")));
}

TEST(KestruneTool, TemplatesListsEachTemplateWithItsPhotoSlots)
{
    QTemporaryDir dir;
    // The scene is written into a separate temporary folder, so the photo it writes stays out of
    // the listed tree and only the three XML files sit there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("grid")));
    ASSERT_TRUE(QFile::copy(Fixture("template/two_slots.xml"), dir.filePath(QStringLiteral("grid/two.xml"))));
    QTemporaryDir photos;
    const QString scene = WriteScene(photos);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("frame")));
    ASSERT_TRUE(QFile::copy(scene, dir.filePath(QStringLiteral("frame/one.xml"))));
    QFile broken(dir.filePath(QStringLiteral("grid/broken.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<TemplateSceneGraph");
    broken.close();

    const ToolRun r = Kestrune({QStringLiteral("templates"), dir.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Entries are listed by their path relative to the folder without ".xml", "frame/one" before
    // "grid/two", each followed by its slots as x,y and size. The scene's photo box counts as one
    // 160 x 120 slot.
    EXPECT_EQ(r.out, QStringLiteral("frame/one: 320 x 240, 1 photo slot, scene file, %1/frame/one.xml\n"
                                    "  slot 1: 20,20 160 x 120\n"
                                    "grid/two: 400 x 100, 2 photo slots, template file, %1/grid/two.xml\n"
                                    "  slot 1: 0,0 200 x 100\n"
                                    "  slot 2: 200,0 200 x 100\n")
                         .arg(dir.path()));
    // A file that cannot be read is skipped with a message on standard error, and the listing
    // still answers 0.
    EXPECT_TRUE(r.err.contains(QStringLiteral("skipped %1/grid/broken.xml: not well-formed XML").arg(dir.path())))
        << r.err.toStdString();

    const ToolRun missing = Kestrune({QStringLiteral("templates"), dir.filePath(QStringLiteral("nowhere"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("nowhere: no such folder")));
    // More than one folder is an argument error, 2.
    EXPECT_EQ(Kestrune({QStringLiteral("templates"), dir.path(), dir.path()}).code, 2);
}

// A disk that fills while the tool writes its picture (a file size limit, which the tool
// inherits, stands for it): every command that writes one says so, ends with status 1
// and leaves the picture that was there as it was.
TEST(KestruneTool, AWriteThatFailsPartWayKeepsTheOldPictureAndSaysSo)
{
    QTemporaryDir dir;
    const QStringList photos = WriteFlatPhotos(dir);
    const QString scene = WriteScene(dir);
    struct Case {
        const char* what;
        QString out;
        QStringList args;
    };
    const QString converted = dir.filePath(QStringLiteral("converted.jpg"));
    const QString mirrored = dir.filePath(QStringLiteral("mirrored.png"));
    const QString rendered = dir.filePath(QStringLiteral("rendered.jpg"));
    const QString album = dir.filePath(QStringLiteral("album.png"));
    const Case cases[] = {
        {"convert", converted, {QStringLiteral("convert"), photos[0], converted}},
        {"effect", mirrored, {QStringLiteral("effect"), QStringLiteral("mirror"), photos[1], mirrored}},
        {"render", rendered, {QStringLiteral("render"), scene, rendered}},
        {"album", album, {QStringLiteral("album"), Fixture("template/two_slots.xml"), photos[0], photos[1], QStringLiteral("-o"), album}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first run must succeed and write a picture larger than 64 bytes, so the same write
        // under the limit has to fail part way.
        const ToolRun first = Kestrune(c.args);
        ASSERT_EQ(first.code, 0) << first.err.toStdString();
        const QByteArray before = testsupport::ReadAll(c.out);
        ASSERT_GT(before.size(), 64);
        ToolRun failed;
        {
            // The limit is held only within this block, so the later reads and the next case's
            // first run are not affected.
            testsupport::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.ok());
            failed = Kestrune(c.args);
        }
        EXPECT_EQ(failed.code, 1) << failed.err.toStdString();
        EXPECT_TRUE(failed.err.contains(QFileInfo(c.out).fileName())) << failed.err.toStdString();
        // The file must be byte for byte the earlier one, so the tool may not write straight over
        // the existing picture.
        EXPECT_EQ(testsupport::ReadAll(c.out), before);
    }
    // Nothing was left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("A.png"), QStringLiteral("B.png"), QStringLiteral("album.png"),
                           QStringLiteral("converted.jpg"), QStringLiteral("mirrored.png"), QStringLiteral("photo.png"),
                           QStringLiteral("rendered.jpg"), QStringLiteral("scene.xml")}));
}

} // namespace

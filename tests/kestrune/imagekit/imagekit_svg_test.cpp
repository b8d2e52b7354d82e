// SVG over Qt SVG: the default size, rendering at the wanted size with the aspect
// kept, regions, compressed SVG, the pixel limit, and pictures that name files.
#include "imagekit/codec.h"
#include "imagekit_modern_util.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using modern::Fixture;

// The quadrant fixture: red, green, blue, and half-transparent light grey.
QRgb SvgQuadrant(double fx, double fy)
{
    // Positions are fractions of the shown width and height, so one function serves any rendered
    // size; the top row is red then green, the bottom row blue then light grey at alpha 128.
    if (fy < 0.5) return fx < 0.5 ? qRgb(0xdc, 0x1e, 0x1e) : qRgb(0x1e, 0xc8, 0x28);
    return fx < 0.5 ? qRgb(0x28, 0x32, 0xd2) : qRgba(0xf0, 0xf0, 0xf0, 128);
}

// Quadrant centres of a picture showing the whole fixture.
void ExpectQuadrants(const QImage& image, const std::string& what)
{
    // Sampling at 0.25 and 0.75 of each side hits the quadrant centres at any size: a 200x100
    // rendering is read at (50,25), (150,25), (50,75) and (150,75).
    for (double fy : {0.25, 0.75})
        for (double fx : {0.25, 0.75}) {
            // int() truncates, so on odd sizes the sample point moves toward the top-left, still
            // far from any quadrant edge.
            const QPoint p(int(fx * image.width()), int(fy * image.height()));
            EXPECT_LE(modern::Difference(image.pixel(p), SvgQuadrant(fx, fy)), 2) << what << " at " << fx << "," << fy << ": "
                                                                                << modern::Hex(image.pixel(p));
        }
}

TEST(Svg, ReportsTheDefaultSize)
{
    struct Case {
        const char* file;
        QSize size;
    };
    // The .svgz fixture must report the same 40x20 as the plain one, so its size comes from the
    // inflated document.
    for (const Case& c : {Case{"svg_quadrants_viewbox_40x20.svg", {40, 20}}, Case{"svg_viewbox_only_30x15.svg", {30, 15}},
                          Case{"svg_quadrants_viewbox_40x20.svgz", {40, 20}}}) {
        ImageInfo info;
        QString error;
        ASSERT_TRUE(ReadImageInfo(modern::FixturePath(c.file), info, &error)) << c.file << ": " << error.toStdString();
        EXPECT_EQ(info.type, ImageType::Svg) << c.file;
        EXPECT_EQ(info.size, c.size) << c.file;
    }
    // Compressed SVG has only the gzip signature: the extension decides.
    const QByteArray svgz = Fixture("svg_quadrants_viewbox_40x20.svgz");
    EXPECT_EQ(DetectImageType(svgz, QStringLiteral("svgz")), ImageType::Svg);
    // Detection of compressed SVG rests on the name hint alone: the same bytes hinted "gz" stay
    // Unknown.
    EXPECT_EQ(DetectImageType(svgz, QStringLiteral("gz")), ImageType::Unknown);
    // Other XML, and HTML that merely contains an <svg>, is not SVG.
    EXPECT_EQ(DetectImageType(QByteArray("<?xml version='1.0'?><!-- a --><!DOCTYPE svg [<!ENTITY a 'b'>]>\n<svg width='2' height='2'/>")),
              ImageType::Svg);
    // A prolog, a comment and a DOCTYPE with an internal entity may come before <svg>, but the
    // root element decides: HTML around an <svg>, or a root whose name only begins with "svg", is
    // refused.
    EXPECT_EQ(DetectImageType(QByteArray("<html><body><svg width='2' height='2'/></body></html>")), ImageType::Unknown);
    EXPECT_EQ(DetectImageType(QByteArray("<svgfoo/>")), ImageType::Unknown);
}

TEST(Svg, RendersAtLeastTheWantedSizeWithTheAspectKept)
{
    const QByteArray data = Fixture("svg_quadrants_viewbox_40x20.svg");
    struct Case {
        QSize atLeast;
        QRect region;
        QSize rendered;
    };
    // Each rendering is the smallest 2:1 size covering atLeast: 100x100 needs height 100, so
    // 200x100; 100x10 needs width 100, so 100x50; 7x7 gives 14x7; an empty atLeast gives the
    // natural 40x20.
    const Case cases[] = {
        {{}, {}, {40, 20}},
        {{100, 100}, {}, {200, 100}},
        {{100, 10}, {}, {100, 50}},
        {{10, 3}, {}, {10, 5}},
        {{7, 7}, {}, {14, 7}},
    };
    for (const Case& c : cases) {
        DecodeRequest request;
        request.atLeast = c.atLeast;
        const DecodeResult r = DecodeImageData(data, request, QStringLiteral("q.svg"));
        const std::string what = "at least " + std::to_string(c.atLeast.width()) + "x" + std::to_string(c.atLeast.height());
        ASSERT_TRUE(r.ok()) << what << ": " << r.error.toStdString();
        // A vector rendering reports denominator 1 and keeps the document's size in info, whatever
        // size is drawn.
        EXPECT_EQ(r.scaleDenominator, 1) << what;
        EXPECT_EQ(r.image.size(), c.rendered) << what;
        EXPECT_EQ(r.info.size, QSize(40, 20)) << what;
        EXPECT_EQ(r.image.format(), QImage::Format_ARGB32) << what;
        ExpectQuadrants(r.image, what);
    }

    // A region is rendered alone, at the wanted size.
    DecodeRequest request;
    // In document units this region is the top-right quadrant, all green; with atLeast 40x40 the
    // 2:1 region becomes 80x40.
    request.region = QRect(20, 0, 20, 10);
    DecodeResult r = DecodeImageData(data, request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.region, request.region);
    modern::ExpectImage(r.image, QSize(20, 10), [](int, int) { return qRgb(0x1e, 0xc8, 0x28); }, 2, "green quadrant");
    request.atLeast = QSize(40, 40);
    r = DecodeImageData(data, request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    modern::ExpectImage(r.image, QSize(80, 40), [](int, int) { return qRgb(0x1e, 0xc8, 0x28); }, 2, "green quadrant, larger");

    // The fitted decode of previews ends at the box's size.
    const DecodeResult fitted = DecodeImageFitted(modern::FixturePath("svg_quadrants_viewbox_40x20.svgz"), QSize(80, 80));
    ASSERT_TRUE(fitted.ok()) << fitted.error.toStdString();
    EXPECT_EQ(fitted.image.size(), QSize(80, 40));
    ExpectQuadrants(fitted.image, "fitted");
}

TEST(Svg, RefusesRenderingsAboveThePixelLimit)
{
    const QByteArray data = Fixture("svg_quadrants_viewbox_40x20.svg");
    DecodeRequest request;
    // One pixel under 40*20 refuses even the natural-size rendering.
    request.maxPixels = 40 * 20 - 1;
    EXPECT_FALSE(DecodeImageData(data, request).ok());

    request = {};
    request.atLeast = QSize(100000, 100000);
    DecodeResult r = DecodeImageData(data, request);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("exceeds the limit"))) << r.error.toStdString();

    // A declared size of 100000x100000 is refused with no atLeast given, so the limit applies to
    // the document's own size too.
    r = DecodeImageData(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'/>"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("exceeds the limit"))) << r.error.toStdString();
}

TEST(Svg, CorruptInputsFail)
{
    const QByteArray svgz = Fixture("svg_quadrants_viewbox_40x20.svgz");
    // A small compressed document that inflates past the bound.
    QByteArray bomb;
    {
        QByteArray huge("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><!--");
        huge += QByteArray(80 * 1024 * 1024, ' ');
        huge += "--></svg>";
        QByteArray z = qCompress(huge, 9);  // zlib stream behind a 4-byte length
        // Wrap the raw deflate data of the zlib stream as a gzip member.
        bomb = QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03", 10) + z.mid(4 + 2, z.size() - 4 - 2 - 4);
        // qCompress output is a 4-byte length, a 2-byte zlib header, deflate data and a 4-byte
        // checksum; the middle part behind a 10-byte gzip header, plus a CRC written as 0 and the
        // true length, makes the gzip member.
        PutU32le(bomb, 0);
        PutU32le(bomb, std::uint32_t(huge.size()));
    }
    struct Case {
        const char* what;
        QByteArray data;
        const char* name;
        const char* error;
    };
    // An empty error text matches any message, so "no size at all" checks only that decoding fails
    // with the SVG prefix.
    const Case cases[] = {
        {"unfinished element", QByteArray("<svg width='10' height='10'><rect"), "x.svg", "not a valid SVG document"},
        {"no size at all", QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>"), "x.svg", ""},
        {"compressed and cut", svgz.left(svgz.size() / 2), "x.svgz", "truncated compressed document"},
        {"compressed and scrambled", svgz.left(10) + QByteArray(40, '\xEE'), "x.svgz", "corrupt compressed document"},
        {"compressed past the bound", bomb, "x.svgz", "expands beyond 64 MB"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.data, {}, QLatin1String(c.name));
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(QStringLiteral(": SVG: "))) << c.what << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.what << ": " << r.error.toStdString();
    }
}

TEST(Svg, ImagesFromOtherFilesAreNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("outside.png"));
    // The file is saved for real so that the path in the document points at an existing readable
    // picture.
    ASSERT_TRUE(red.save(path));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    // Left half: an embedded picture (drawn); right half: a file by its path (left out).
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='4'>"
                           "<image x='0' y='0' width='4' height='4' xlink:href='data:image/png;base64," +
                           png.toBase64() +
                           "'/>"
                           "<g><image x='4' y='0' width='4' height='4' xlink:href='" +
                           path.toUtf8() + "'/><image x='4' y='0' width='4' height='4' href='file://" + path.toUtf8() +
                           "'/></g></svg>";
    const DecodeResult r = DecodeImageData(svg);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(8, 4));
    // The data URI picture is drawn, so the left half is opaque red.
    EXPECT_EQ(r.image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(r.image.pixel(6, 1)), 0) << modern::Hex(r.image.pixel(6, 1));
}

} // namespace

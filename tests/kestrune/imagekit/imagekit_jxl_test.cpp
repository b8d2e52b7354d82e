// JPEG XL over libjxl: bare code streams and the container, colour, grey and alpha,
// the stored orientation handed to the kit, and broken or hostile files.
#include "imagekit/codec.h"
#include "imagekit_modern_util.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using modern::Fixture;

TEST(Jxl, DecodesEveryVariant)
{
    struct Case {
        const char* file;
        QSize size;
        int bitsPerPixel;
        std::function<QRgb(int, int)> expected;
        int tolerance;
    };
    const Case cases[] = {
        {"jxl_lossless_rgb.jxl", {12, 10}, 24, modern::Gradient, 0},
        {"jxl_container_lossless_rgb.jxl", {12, 10}, 24, modern::Gradient, 0},
        {"jxl_lossless_alpha.jxl", {12, 10}, 32,
         [](int x, int y) {
             const QRgb c = modern::Gradient(x, y);
             return qRgba(qRed(c), qGreen(c), qBlue(c), modern::GradientAlpha(x, y));
         },
         0},
        {"jxl_lossless_grey.jxl", {12, 10}, 8,
         [](int x, int y) {
             const int v = (x * 20 + y * 3) % 256;
             return qRgb(v, v, v);
         },
         0},
    };
    for (const Case& c : cases) {
        const QByteArray data = Fixture(c.file);
        EXPECT_EQ(DetectImageType(data), ImageType::Jxl) << c.file;
        const DecodeResult r = DecodeImageData(data, {}, QLatin1String(c.file));
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
        EXPECT_EQ(r.info.bitsPerPixel, c.bitsPerPixel) << c.file;
        EXPECT_EQ(r.image.format(), c.bitsPerPixel == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32) << c.file;
        modern::ExpectImage(r.image, c.size, c.expected, c.tolerance, c.file);
    }

    // Lossy (distance 1 on a tiny picture rings near the edges): the quadrants' inner pixels.
    const DecodeResult lossy = DecodeImageData(Fixture("jxl_lossy_quadrants_24x16.jxl"));
    ASSERT_TRUE(lossy.ok()) << lossy.error.toStdString();
    ASSERT_EQ(lossy.image.size(), QSize(24, 16));
    for (int y : {2, 5, 10, 13})
        for (int x : {2, 8, 14, 20})
            EXPECT_LE(modern::Difference(lossy.image.pixel(x, y), modern::Quadrant(x, y, 24, 16)), 32)
                << x << "," << y << ": " << modern::Hex(lossy.image.pixel(x, y));
}

TEST(Jxl, StoredOrientationIsTurnedUprightByTheKit)
{
    // Stored 6 x 4, pixel (x, y) = (40x, 60y, 7), orientation 6 (turn 90 degrees clockwise).
    const QByteArray data = Fixture("jxl_orientation6_6x4.jxl");
    ImageInfo stored;
    QString error;
    ASSERT_TRUE(CodecFor(ImageType::Jxl)->readInfo(data, stored, error)) << error.toStdString();
    EXPECT_EQ(stored.size, QSize(6, 4));
    EXPECT_EQ(stored.orientation, 6);

    const DecodeResult r = DecodeImageData(data);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.info.size, QSize(4, 6));
    // Shown (x, y) comes from stored (y, 3 - x).
    modern::ExpectImage(r.image, QSize(4, 6), [](int x, int y) { return qRgb(y * 40, (3 - x) * 60, 7); }, 0, "orientation 6");
}

// A bare code stream whose size header says n x n, with default metadata.
QByteArray SquareCodeStream(std::uint32_t n)
{
    QByteArray bytes("\xFF\x0A", 2);
    std::uint64_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint64_t value, int width) {
        bits |= value << count;
        count += width;
    };
    put(0, 1);       // not a multiple of 8
    put(2, 2);       // height in 18 bits
    put(n - 1, 18);
    put(1, 3);       // width = height
    put(1, 1);       // all metadata default
    for (int i = 0; i < count; i += 8) bytes += char((bits >> i) & 0xFF);
    return bytes + QByteArray(32, '\0');
}

TEST(Jxl, CorruptAndHostileInputsFail)
{
    const QByteArray rgb = Fixture("jxl_lossless_rgb.jxl");
    const QByteArray container = Fixture("jxl_container_lossless_rgb.jxl");
    QByteArray scrambled = rgb;
    for (qsizetype i = 12; i < scrambled.size(); ++i) scrambled[i] = char(0x5B ^ (i * 13));
    struct Case {
        const char* what;
        QByteArray data;
        const char* error;
    };
    const Case cases[] = {
        {"100000 x 100000", SquareCodeStream(100000), "exceeds the limit"},
        {"signature only", rgb.left(2), "truncated data"},
        {"container signature only", container.left(12), "truncated data"},
        {"cut in the picture", rgb.left(rgb.size() - 40), ""},
        {"scrambled", scrambled, ""},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.data, {}, QStringLiteral("bad.jxl"));
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("bad.jxl: JPEG XL: "))) << c.what << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.what << ": " << r.error.toStdString();
    }
    // The header alone is enough to know the size.
    ImageInfo info;
    QString error;
    ASSERT_TRUE(CodecFor(ImageType::Jxl)->readInfo(SquareCodeStream(300), info, error)) << error.toStdString();
    EXPECT_EQ(info.size, QSize(300, 300));
}

} // namespace

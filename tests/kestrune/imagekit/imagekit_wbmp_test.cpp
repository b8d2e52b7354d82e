// WBMP reader and writer: the two fixtures, detection only with the extension and a
// plausible header, the 50 % luma threshold when writing, and refused bad files.
#include "imagekit_smallformats_util.h"

#include "kestrune/imagekit/imagekit.h"

namespace {

using namespace kestrune;
using namespace smallformats;

constexpr QRgb W = 0xFFFFFFFFu;
constexpr QRgb B = 0xFF000000u;

QByteArray MultiByte(quint32 v)
{
    QByteArray out;
    out.prepend(char(v & 0x7F));
    for (v >>= 7; v != 0; v >>= 7) out.prepend(char(0x80 | (v & 0x7F)));
    return out;
}

QByteArray Header(quint32 w, quint32 h)
{
    return QByteArray(2, '\0') + MultiByte(w) + MultiByte(h);
}

TEST(Wbmp, ReadsFixtures)
{
    std::vector<QRgb> wide(130 * 2, W);
    wide[129] = B;
    for (int x = 0; x < 129; ++x) wide[size_t(130 + x)] = B;
    const FixtureCase cases[] = {
        // Padding bits of the first row are set and must be ignored.
        {"wbmp_basic_5x3.wbmp", 5, 3, 1, {W, B, W, W, B, B, W, B, B, W, W, W, W, W, W}},
        // 130 needs a two-byte integer.
        {"wbmp_multibyte_width_130x2.wbmp", 130, 2, 1, wide},
    };
    for (const FixtureCase& c : cases) CheckFixture(c, ImageType::Wbmp);
}

TEST(Wbmp, DetectedOnlyWithItsExtensionAndAPlausibleHeader)
{
    const QByteArray data = Fixture("wbmp_basic_5x3.wbmp");
    EXPECT_EQ(DetectImageType(data, QStringLiteral("wbmp")), ImageType::Wbmp);
    EXPECT_EQ(DetectImageType(data, QStringLiteral("WBMP")), ImageType::Wbmp);
    EXPECT_EQ(DetectImageType(data, QStringLiteral("bmp")), ImageType::Unknown);
    EXPECT_EQ(DetectImageType(data), ImageType::Unknown);
    EXPECT_FALSE(DecodeImageData(data).ok());

    // Wrong type, extension headers announced, zero size, an endless integer.
    const QByteArray implausible[] = {
        QByteArray("\x01\x00\x05\x03", 4) + data.mid(4),
        QByteArray("\x00\x80\x05\x03", 4) + data.mid(4),
        QByteArray("\x00\x00\x00\x03", 4) + data.mid(4),
        QByteArray("\x00\x00\x81\x81\x81\x81\x81\x01", 8),
    };
    for (const QByteArray& bytes : implausible) {
        EXPECT_EQ(DetectImageType(bytes, QStringLiteral("wbmp")), ImageType::Unknown) << bytes.toHex().toStdString();
    }
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("wbmp")), ImageType::Wbmp);
}

TEST(Wbmp, RoundTripThresholdsAtHalfLuma)
{
    // Column by column: luma 127 and 128 on either side of the threshold, then the
    // primaries (red 76, green 150, blue 29), yellow and black/white.
    const QRgb colours[] = {qRgb(127, 127, 127), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),
                            qRgb(0, 0, 255),     qRgb(255, 255, 0),   qRgb(0, 0, 0),   qRgb(255, 255, 255),
                            qRgb(200, 200, 200)};
    const QRgb expected[] = {B, W, B, W, B, W, B, W, W};
    QImage image(9, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) image.setPixel(x, y, colours[x]);

    QByteArray bytes;
    QString error;
    ASSERT_TRUE(EncodeImageData(image, ImageType::Wbmp, bytes, {}, &error)) << error.toStdString();
    EXPECT_EQ(bytes.left(4), QByteArray("\x00\x00\x09\x03", 4));
    EXPECT_EQ(bytes.size(), 4 + 2 * 3);
    const DecodeResult r = DecodeImageData(bytes, {}, QStringLiteral("out.wbmp"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    std::vector<QRgb> pixels;
    for (int y = 0; y < 3; ++y) pixels.insert(pixels.end(), std::begin(expected), std::end(expected));
    ExpectPixels(r.image, 9, 3, pixels, "threshold");

    // A wide bilevel picture survives exactly, with a multi-byte width.
    QImage bilevel(200, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 200; ++x) bilevel.setPixel(x, y, ((x * 7 + y * 3) % 5) < 2 ? W : B);
    ASSERT_TRUE(EncodeImageData(bilevel, ImageType::Wbmp, bytes, {}, &error)) << error.toStdString();
    EXPECT_EQ(bytes.left(5), QByteArray("\x00\x00\x81\x48\x07", 5));
    const DecodeResult back = DecodeImageData(bytes, {}, QStringLiteral("b.wbmp"));
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.image, bilevel.convertToFormat(back.image.format()));
}

TEST(Wbmp, BadFilesGiveErrors)
{
    const QByteArray good = Fixture("wbmp_basic_5x3.wbmp");
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"one pixel row missing", good.left(good.size() - 1), "truncated pixel data"},
        {"header only", good.left(4), "truncated pixel data"},
        {"width cut short", QByteArray("\x00\x00\x81", 3), ""},
        {"huge", Header(100000, 100000) + QByteArray(64, '\0'), "exceeds the limit"},
        // Just under the pixel limit: refused for want of data before anything is allocated.
        {"huge width, no rows", Header(0x0FFFFFFF, 1), "truncated pixel data"},
        {"over the limit", Header(0x0FFFFFFF, 2), "exceeds the limit"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("bad.wbmp"));
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.what << ": " << r.error.toStdString();
    }
}

} // namespace

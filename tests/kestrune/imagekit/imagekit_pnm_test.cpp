// PNM reader and writer: the plain and raw forms of all three kinds, maxvals other
// than 255 (16-bit samples above 255), comments, P5/P6 chosen by content on writing,
// and refused bad files.
#include "imagekit_smallformats_util.h"

#include "kestrune/imagekit/imagekit.h"

namespace {

using namespace kestrune;
using namespace smallformats;

constexpr QRgb W = 0xFFFFFFFFu;
constexpr QRgb B = 0xFF000000u;

QRgb G(int v)
{
    return qRgb(v, v, v);
}

TEST(Pnm, ReadsFixtures)
{
    const FixtureCase cases[] = {
        // P1: comments, digits with and without spaces, 1 is black.
        {"pbm_plain_comments.pbm", 5, 3, 1, {B, W, B, B, W, W, B, W, W, B, B, B, B, B, B}},
        // P4: ten pixels per row, padding bits of the first row set.
        {"pbm_raw_width10.pbm", 10, 2, 1, {B, W, W, W, W, W, W, W, W, B, W, B, B, B, B, B, B, B, B, B}},
        // P2 with maxval 15; the 20 beyond the maxval clamps to white.
        {"pgm_plain_maxval15_clamped.pgm", 3, 2, 8, {G(0), G(255), G(119), G(136), G(51), G(255)}},
        {"pgm_raw.pgm", 3, 1, 8, {G(0), G(128), G(255)}},
        // Maxval 1000: 16-bit big-endian samples; 65535 clamps.
        {"pgm_raw_16bit_maxval1000.pgm", 2, 2, 16, {G(0), G(255), G(128), G(255)}},
        {"ppm_plain_comments.ppm", 2, 2, 24, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)}},
        {"ppm_raw.ppm", 2, 1, 24, {qRgb(1, 2, 3), qRgb(250, 128, 0)}},
        // 0x8000 -> 128, 0x0101 -> 1, 0x1234 -> 18, 0xFF00 -> 254 (rounded v * 255 / 65535).
        {"ppm_raw_16bit.ppm", 2, 1, 48, {qRgb(255, 128, 0), qRgb(1, 18, 254)}},
    };
    for (const FixtureCase& c : cases) CheckFixture(c, ImageType::Pnm);
}

TEST(Pnm, CommentsAndSpacingInTheHeader)
{
    struct Case {
        QByteArray bytes;
        std::vector<QRgb> pixels;
    };
    const Case cases[] = {
        {QByteArray("P5#after the magic\n2#w\n1 #h\n#alone\n255\n") + QByteArray("\x0A\xF0", 2), {G(10), G(240)}},
        {QByteArray("P6\r\n2\t1\r\n255\r") + QByteArray("\x01\x02\x03\x04\x05\x06", 6), {qRgb(1, 2, 3), qRgb(4, 5, 6)}},
        // A raw sample that looks like white space right after the header is data.
        {QByteArray("P5 1 1 255\n\n"), {G(10)}},
        {QByteArray("P2 2 1 1 1 0"), {W, B}},
        {QByteArray("P1 3 1 1#x\n0 1"), {B, W, B}},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.bytes);
        ASSERT_TRUE(r.ok()) << c.bytes.toStdString() << ": " << r.error.toStdString();
        ExpectPixels(r.image, int(c.pixels.size()), 1, c.pixels, c.bytes.toStdString());
    }
}

TEST(Pnm, RoundTripChoosesP5ForGreyAndP6ForColour)
{
    QImage grey(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) grey.setPixel(x, y, G((x * 37 + y * 11) % 256));
    const QImage colour = Noise(7, 5, false, 3);
    // Alpha is not kept: the colour of each pixel is.
    QImage translucent = Noise(3, 2, true, 9);
    const QImage premultiplied = translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    struct Case {
        const char* what;
        QImage image;
        QByteArray header;
        QImage expected;
    };
    const Case cases[] = {
        {"grey", grey, "P5\n7 5\n255\n", grey},
        {"colour", colour, "P6\n7 5\n255\n", colour},
        {"one pixel", QImage(grey.copy(0, 0, 1, 1)), "P5\n1 1\n255\n", grey.copy(0, 0, 1, 1)},
        {"alpha dropped", translucent, "P6\n3 2\n255\n", translucent.convertToFormat(QImage::Format_RGB32)},
        // Read without a converted copy: each pixel straightened as the conversion does.
        {"premultiplied", premultiplied, "P6\n3 2\n255\n", premultiplied.convertToFormat(QImage::Format_RGB32)},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(c.image, ImageType::Pnm, bytes, {}, &error)) << c.what << error.toStdString();
        EXPECT_TRUE(bytes.startsWith(c.header)) << c.what << ": " << bytes.left(16).toStdString();
        const qsizetype channels = c.header.startsWith("P5") ? 1 : 3;
        EXPECT_EQ(bytes.size(), c.header.size() + c.image.width() * c.image.height() * channels) << c.what;
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.image.format(), QImage::Format_RGB32) << c.what;
        EXPECT_EQ(r.image, c.expected.convertToFormat(QImage::Format_RGB32)) << c.what;
    }
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("ppm")), ImageType::Pnm);
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("pgm")), ImageType::Pnm);
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("pnm")), ImageType::Pnm);
}

TEST(Pnm, BadFilesGiveErrors)
{
    struct Case {
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {QByteArray("P6\n2 2\n255\n") + QByteArray(11, '\x7F'), "truncated pixel data"},
        {QByteArray("P5\n2 2\n1000\n") + QByteArray(7, '\x01'), "truncated pixel data"},
        {QByteArray("P4\n9 2\n") + QByteArray(3, '\0'), "truncated pixel data"},
        {QByteArray("P3\n2 1\n255\n1 2 3 4 5"), "truncated pixel data"},
        {QByteArray("P3\n2 1\n255\n1 2 3 4 5                    "), "truncated pixel data"},
        {QByteArray("P2\n2 1\n255\n1 x"), "invalid character in pixel data"},
        {QByteArray("P2\n2 1\n255\n1 -2"), "invalid character in pixel data"},
        {QByteArray("P1\n2 1\n0 2"), "invalid character in pixel data"},
        {QByteArray("P1\n2 1\n1"), "truncated pixel data"},
        {QByteArray("P5\n2 2\n0\n1234"), "invalid maxval 0"},
        {QByteArray("P5\n2 2\n65536\n12345678"), "invalid maxval"},
        {QByteArray("P5\n0 2\n255\n1234"), "invalid size"},
        {QByteArray("P5\n2 2"), "truncated or invalid header"},
        {QByteArray("P5\n2 2\n255"), "truncated header"},
        {QByteArray("P6\n4294967296 1\n255\n123"), "invalid size"},
        {QByteArray("P6\n100000 100000\n255\n") + QByteArray(64, '\0'), "exceeds the limit"},
        {QByteArray("P1\n100000 100000\n0"), "exceeds the limit"},
        // Under the pixel limit but far more pixels than the file could hold.
        {QByteArray("P1\n10000 10000\n0 1 0"), "truncated pixel data"},
        {QByteArray("P7\nWIDTH 1\n"), "not a picture type"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.bytes);
        EXPECT_FALSE(r.ok()) << c.bytes.left(40).toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.bytes.left(40).toStdString() << " -> " << r.error.toStdString();
    }
}

} // namespace

// PGX reader and writer: depths 1 to 16, signed and unsigned, both byte orders, the
// sign written alone, next to the depth or not at all; 8-bit luma on writing.
#include "imagekit_smallformats_util.h"

#include "kestrune/imagekit/imagekit.h"

namespace {

using namespace kestrune;
using namespace smallformats;

// Expected pixels are opaque greys with all three channels equal to v.
QRgb G(int v)
{
    return qRgb(v, v, v);
}

TEST(Pgx, ReadsFixtures)
{
    // Each entry names a fixture, then the width, height and depth that go with its expected
    // pixels, which lie along one row.
    const FixtureCase cases[] = {
        {"pgx_8bit_unsigned_ml.pgx", 3, 1, 8, {G(0), G(128), G(255)}},
        // 4095 and 2048 of 12 bits, little endian.
        {"pgx_12bit_unsigned_lm.pgx", 2, 1, 12, {G(255), G(128)}},
        // -32768, 0 and 32767: the signed range shifted up by half.
        {"pgx_16bit_signed_ml.pgx", 3, 1, 16, {G(0), G(128), G(255)}},
        // -8 and 7 of 4 signed bits, each in a byte.
        {"pgx_4bit_signed_in_byte.pgx", 2, 1, 4, {G(0), G(255)}},
        {"pgx_1bit_no_sign.pgx", 2, 1, 1, {G(0), G(255)}},
    };
    for (const FixtureCase& c : cases) CheckFixture(c, ImageType::Pgx);
}

TEST(Pgx, HeaderForms)
{
    struct Case {
        QByteArray bytes;
        std::vector<QRgb> pixels;
    };
    // Lengths are given because the samples hold zero bytes; the first case is 13 header bytes
    // plus 2 samples. With a minus sign, 8-bit -128 becomes 0 and 127 becomes 255. At depth 2 the
    // value 2 gives 2 * 255 / 3 = 170; at depth 10 in ML order the pair 0x01 0x00 is 256, and 256
    // * 255 / 1023 rounds to 64.
    const Case cases[] = {
        {QByteArray("PG ML +8 2 1\n\x00\xFF", 15), {G(0), G(255)}},
        {QByteArray("PG  LM  -  8  2  1\r\n\x80\x7F", 22), {G(0), G(255)}},
        // Unsigned values beyond the depth clamp; the header may end in blanks.
        {QByteArray("PG ML + 2 2 1 \n\x02\xFF", 17), {G(170), G(255)}},
        {QByteArray("PG ML + 10 2 1\n\x01\x00\x03\xFF", 19), {G(64), G(255)}},
    };
    for (const Case& c : cases) {
        // No type is passed, so the PG magic alone has to pick the PGX reader.
        const DecodeResult r = DecodeImageData(c.bytes);
        ASSERT_TRUE(r.ok()) << c.bytes.toStdString() << ": " << r.error.toStdString();
        ExpectPixels(r.image, int(c.pixels.size()), 1, c.pixels, c.bytes.left(20).toStdString());
    }
}

TEST(Pgx, RoundTripWritesEightBitLuma)
{
    QImage grey(6, 4, QImage::Format_RGB32);
    // Values x * 50 + y reach at most 253, so every grey fits in 8 bits.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) grey.setPixel(x, y, G(x * 50 + y));
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(EncodeImageData(grey, ImageType::Pgx, bytes, {}, &error)) << error.toStdString();
    EXPECT_TRUE(bytes.startsWith("PG ML + 8 6 4\n")) << bytes.left(16).toStdString();
    // The 14-byte header is followed by one byte for each of the 24 pixels.
    EXPECT_EQ(bytes.size(), 14 + 24);
    DecodeResult r = DecodeImageData(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.info.bitsPerPixel, 8);
    // The match is exact because the luma of a grey is its own value.
    EXPECT_EQ(r.image, grey);

    // Colour becomes Rec. 601 luma: red 76, green 150, blue 29; alpha is ignored.
    QImage colour(4, 1, QImage::Format_ARGB32);
    colour.setPixel(0, 0, qRgb(255, 0, 0));
    colour.setPixel(1, 0, qRgb(0, 255, 0));
    colour.setPixel(2, 0, qRgb(0, 0, 255));
    colour.setPixel(3, 0, qRgba(255, 255, 255, 0));
    ASSERT_TRUE(EncodeImageData(colour, ImageType::Pgx, bytes, {}, &error)) << error.toStdString();
    r = DecodeImageData(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Luma of pure red is 0.299 * 255 = 76.2, rounded to 76; the fully transparent white still
    // gives 255.
    ExpectPixels(r.image, 4, 1, {G(76), G(150), G(29), G(255)}, "luma");
}

TEST(Pgx, BadFilesGiveErrors)
{
    struct Case {
        QByteArray bytes;
        const char* error;
    };
    // Byte counts fall short: 3 pixels of 8 bits need 3 bytes, 2 of 16 bits need 4. 99999999999 is
    // too large to be a size, while 100000 by 100000 is 10^10 pixels, over the limit.
    const Case cases[] = {
        {QByteArray("PG ML + 8 3 1\n\x01\x02", 16), "truncated pixel data"},
        {QByteArray("PG LM + 16 2 1\n\x01\x02\x03", 18), "truncated pixel data"},
        {QByteArray("PG ML + 20 1 1\n\x01\x02\x03\x04", 19), "unsupported depth 20"},
        {QByteArray("PG ML + 0 1 1\n\x01", 15), "unsupported depth 0"},
        {QByteArray("PG ML + 8 0 1\n\x01", 15), "invalid size"},
        {QByteArray("PG ML + 8 2 1"), "truncated or invalid header"},
        {QByteArray("PG ML + 8 2\n\x01\x02", 14), "truncated or invalid header"},
        {QByteArray("PG ML + 8 2 1 x\n\x01\x02", 18), "truncated or invalid header"},
        {QByteArray("PG ML + 8 99999999999 1\n\x01", 25), "invalid size"},
        {QByteArray("PG ML + 8 100000 100000\n\x01", 25), "exceeds the limit"},
        {QByteArray("PG XY + 8 1 1\n\x01", 15), "not a picture type"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.bytes);
        EXPECT_FALSE(r.ok()) << c.bytes.left(30).toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.bytes.left(30).toStdString() << " -> " << r.error.toStdString();
    }
}

} // namespace

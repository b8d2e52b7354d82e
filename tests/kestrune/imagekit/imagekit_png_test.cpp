// PNG through the kit: every colour type and depth (palette, grey, grey with alpha,
// 16-bit, tRNS keys, Adam7) against the pattern the fixture was written with, the
// early stop of region decoding, round trips, and damaged files.
#include "imagekit/codec.h"

#include "private_environment.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;

// The patterns the fixtures were generated from (x, y: stored pixel position).
int R(int x, int y) { return (x * 37 + y * 11) & 255; }
// Every pattern keeps only the low 8 bits, so each value is a valid 8-bit sample.
int G(int x, int y) { return (x * 5 + y * 53) & 255; }
int B(int x, int y) { return ((x * 13) ^ (y * 29)) & 255; }
int A(int x, int y) { return (x * 41 + y * 23) & 255; }
int V(int x, int y) { return (x * 29 + y * 7) & 255; }
// Precedence makes the red term (i * 19) & 255; for the indices used, 0 to 12, the green term
// stays between 51 and 255.
QRgb PaletteA(int i) { return qRgb(i * 19 & 255, (255 - i * 17) & 255, (i * i * 7) & 255); }

QByteArray Fixture(const QString& name)
{
    QFile f(testsupport::FixturePath(name));
    // A file that will not open records a failure but the test goes on; readAll then returns an
    // empty array, so the decode after it fails too.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Compares every pixel; where the expected alpha is 0 the colour does not matter.
::testing::AssertionResult SamePixels(const QImage& image, const std::function<QRgb(int, int)>& expected)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb e = expected(x, y);
            const QRgb a = image.pixel(x, y);
            // A transparent expected pixel only needs the actual alpha to be 0; every other pixel
            // must match in all four channels.
            if (qAlpha(e) == 0 ? qAlpha(a) != 0 : a != e) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << a
                                                     << ", expected " << e;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// One fixture: its size, the bits per pixel the decoder reports, whether the result must be ARGB32
// rather than RGB32, and the pattern it was written with.
struct Variant {
    const char* file;
    QSize size;
    int bitsPerPixel;
    bool alpha;
    std::function<QRgb(int, int)> expected;
};

TEST(PngCodec, DecodesEveryColourTypeAndDepth)
{
    const Variant variants[] = {
        // gAMA 1.0 in the file: gamma is ignored, the stored values come back.
        {"png_rgb8_gamma.png", {9, 7}, 24, false, [](int x, int y) { return qRgb(R(x, y), G(x, y), B(x, y)); }},
        {"png_rgba8.png", {9, 7}, 32, true, [](int x, int y) { return qRgba(R(x, y), G(x, y), B(x, y), A(x, y)); }},
        {"png_palette4.png", {9, 7}, 4, false, [](int x, int y) { return PaletteA((x + 2 * y) % 13); }},
        {"png_palette8_trns.png", {9, 7}, 8, true,
         [](int x, int y) {
             // Index i runs from 0 to 39; tRNS gives indices 0 to 4 alpha i * 60, so index 0 is
             // fully transparent and its colour is not compared.
             const int i = (x * 3 + y * 5) % 40;
             return qRgba(i * 6, i * 3 + 10, 200 - i * 4, i < 5 ? i * 60 : 255);
         }},
        {"png_grey1.png", {11, 5}, 1, false,
         [](int x, int y) { return (x + y * 3) % 3 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); }},
        {"png_grey2.png", {11, 5}, 2, false, [](int x, int y) { const int v = (x + y) % 4 * 85; return qRgb(v, v, v); }},
        {"png_grey8.png", {9, 7}, 8, false, [](int x, int y) { return qRgb(V(x, y), V(x, y), V(x, y)); }},
        {"png_grey_alpha8.png", {9, 7}, 16, true, [](int x, int y) { return qRgba(V(x, y), V(x, y), V(x, y), A(x, y)); }},
        // 16-bit samples are v * 257 +- 50: reduction to 8 bits must give v back.
        {"png_rgb16.png", {9, 7}, 48, false, [](int x, int y) { return qRgb(R(x, y), G(x, y), B(x, y)); }},
        {"png_grey_alpha16.png", {9, 7}, 32, true, [](int x, int y) { return qRgba(V(x, y), V(x, y), V(x, y), A(x, y)); }},
        // Key 0x1234 is transparent; 0x1235 shares its high byte and stays opaque.
        {"png_grey16_key.png", {9, 7}, 16, true,
         [](int x, int y) {
             if ((x + y) % 5 == 0) return qRgba(0, 0, 0, 0);
             // These pixels hold 0x1235, which is not the key, and 0x1235 / 257 = 18.1 reduces to
             // 0x12.
             if ((x + y) % 5 == 1) return qRgb(0x12, 0x12, 0x12);
             return qRgb(V(x, y), V(x, y), V(x, y));
         }},
        {"png_rgb8_key.png", {9, 7}, 24, true,
         [](int x, int y) { return (x * y) % 4 == 1 ? qRgba(0, 0, 0, 0) : qRgb(R(x, y), G(x, y), B(x, y)); }},
        {"png_interlaced_rgba.png", {13, 11}, 32, true, [](int x, int y) { return qRgba(R(x, y), G(x, y), B(x, y), A(x, y)); }},
        {"png_interlaced_palette2.png", {10, 9}, 2, false, [](int x, int y) { return PaletteA((x + 2 * y) % 4); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        // The name given as third argument is what error messages begin with.
        const DecodeResult r = DecodeImageData(Fixture(QString::fromLatin1(v.file)), {}, QString::fromLatin1(v.file));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.info.type, ImageType::Png);
        EXPECT_EQ(r.info.size, v.size);
        EXPECT_EQ(r.info.bitsPerPixel, v.bitsPerPixel);
        EXPECT_EQ(r.image.size(), v.size);
        // A tRNS key makes even an RGB or grey file decode to ARGB32.
        EXPECT_EQ(r.image.format(), v.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(r.image, v.expected));
    }
}

// ---- PNG files made in memory ----------------------------------------------------

std::uint32_t Crc32(QByteArrayView bytes)
{
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320, an all-ones start and a final
    // inversion, as PNG chunks use.
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= std::uint8_t(ch);
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    // The CRC covers type and data; the length in front counts the data alone.
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray out;
    PutU32be(out, std::uint32_t(data.size()));
    out += body;
    PutU32be(out, Crc32(body));
    return out;
}

QByteArray Ihdr(std::uint32_t w, std::uint32_t h, int depth, int colorType)
{
    QByteArray d;
    PutU32be(d, w);
    PutU32be(d, h);
    PutU8(d, unsigned(depth));
    PutU8(d, unsigned(colorType));
    // Compression, filter and interlace methods 0: every file made here is not interlaced.
    PutU8(d, 0);
    PutU8(d, 0);
    PutU8(d, 0);
    return Chunk("IHDR", d);
}

// A sample that does not compress: (x, y, channel) hashed.
int Noise(int x, int y, int c)
{
    // Neighbouring samples differ unpredictably, so deflate saves almost nothing and a byte offset
    // in IDAT follows the rows closely.
    std::uint32_t h = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u) ^ (std::uint32_t(c) * 83492791u);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return int(h & 255);
}
QRgb NoisePixel(int x, int y) { return qRgb(Noise(x, y, 0), Noise(x, y, 1), Noise(x, y, 2)); }

// An 8-bit RGB file of noise; each row is filter byte 0 then w pixels.
QByteArray RgbPng(int w, int h)
{
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        // Filter type 0 stores the row unchanged, so the decoder sees these bytes as they are.
        raw += char(0);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) raw += char(Noise(x, y, c));
        }
    }
    // qCompress gives a zlib stream behind a 4-byte length.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Ihdr(w, h, 8, 2) + Chunk("IDAT", qCompress(raw).mid(4)) +
           Chunk("IEND", {});
}

TEST(PngCodec, RegionOfAPlainFileStopsAfterItsLastRow)
{
    const ImageCodec* codec = CodecFor(ImageType::Png);
    ASSERT_NE(codec, nullptr);
    const QByteArray png = Fixture(QStringLiteral("png_rgb8_gamma.png"));
    CodecRequest request;
    request.region = QRect(2, 3, 4, 2);
    CodecResult result;
    QString error;
    ASSERT_TRUE(codec->decode(png, request, result, error)) << error.toStdString();
    // Only the region's rows, at full width.
    EXPECT_EQ(result.region, QRect(0, 3, 9, 2));
    ASSERT_EQ(result.image.size(), QSize(9, 2));
    // Row 0 of the result is file row 3, hence y + 3; x is the file column because the band has
    // full width.
    EXPECT_TRUE(SamePixels(result.image, [](int x, int y) { return qRgb(R(x, y + 3), G(x, y + 3), B(x, y + 3)); }));

    // Through the kit the region comes back exactly.
    DecodeRequest kitRequest;
    kitRequest.region = QRect(2, 3, 4, 2);
    const DecodeResult r = DecodeImageData(png, kitRequest);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The kit crops the codec's full-width band, so both offsets are added back.
    EXPECT_EQ(r.region, QRect(2, 3, 4, 2));
    EXPECT_TRUE(SamePixels(r.image, [](int x, int y) { return qRgb(R(x + 2, y + 3), G(x + 2, y + 3), B(x + 2, y + 3)); }));
}

TEST(PngCodec, RegionNeverReadsPastItsRows)
{
    // Rows below the region are cut off: the whole picture fails, the top band does
    // not. (libpng reads the data in pieces of 8 KiB; the cut is well past the first.)
    QByteArray png = RgbPng(100, 300);
    // Each row is 1 + 300 bytes, 90300 in all; keeping 40000 bytes after the IDAT type holds
    // roughly the first 132 rows, while rows 0 to 3 need only the first 1204. The chunk's CRC and
    // IEND are cut off too.
    const qsizetype idat = png.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    png.truncate(idat + 4 + 40000);
    // The full decode reaches the cut and fails.
    EXPECT_FALSE(DecodeImageData(png).ok());
    DecodeRequest request;
    request.region = QRect(5, 1, 10, 3);
    const DecodeResult r = DecodeImageData(png, request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(SamePixels(r.image, [](int x, int y) { return NoisePixel(x + 5, y + 1); }));
}

TEST(PngCodec, RegionOfAnInterlacedFileDecodesTheWholePicture)
{
    const ImageCodec* codec = CodecFor(ImageType::Png);
    ASSERT_NE(codec, nullptr);
    const QByteArray png = Fixture(QStringLiteral("png_interlaced_rgba.png"));
    CodecRequest request;
    request.region = QRect(1, 4, 5, 3);
    CodecResult result;
    QString error;
    ASSERT_TRUE(codec->decode(png, request, result, error)) << error.toStdString();
    // Adam7 stores the picture in seven passes, each running from top to bottom, so no early stop
    // is possible and the codec returns the whole 13 by 11 picture.
    EXPECT_EQ(result.region, QRect(0, 0, 13, 11));
    DecodeRequest kitRequest;
    kitRequest.region = QRect(1, 4, 5, 3);
    const DecodeResult r = DecodeImageData(png, kitRequest);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The kit then crops that picture to the asked region.
    EXPECT_TRUE(SamePixels(r.image, [](int x, int y) {
        return qRgba(R(x + 1, y + 4), G(x + 1, y + 4), B(x + 1, y + 4), A(x + 1, y + 4));
    }));
}

QImage Pattern(int w, int h, QImage::Format format, bool alpha)
{
    // Drawn in ARGB32 and then converted; with alpha false every pixel is opaque, so RGB32 and
    // RGB888 keep it exactly.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) p[x] = qRgba(R(x, y), G(x, y), B(x, y), alpha ? A(x, y) : 255);
    }
    return image.convertToFormat(format);
}

TEST(PngCodec, RoundTrips)
{
    struct Case {
        const char* what;
        QImage image;
        int colourType;  // IHDR byte 25 of what is written
        bool alpha;
    };
    // The opaque ARGB32 case expects colour type 2: an alpha format whose pixels are all opaque is
    // written as RGB.
    const Case cases[] = {
        {"opaque RGB32", Pattern(37, 21, QImage::Format_RGB32, false), 2, false},
        {"RGB888 input", Pattern(5, 3, QImage::Format_RGB888, false), 2, false},
        {"ARGB32 with alpha", Pattern(37, 21, QImage::Format_ARGB32, true), 6, true},
        {"ARGB32 opaque everywhere", Pattern(8, 8, QImage::Format_ARGB32, false), 2, false},
        {"one pixel", Pattern(1, 1, QImage::Format_RGB32, false), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(c.image, ImageType::Png, bytes, {}, &error)) << error.toStdString();
        ASSERT_GT(bytes.size(), 26);
        // 8 signature bytes, then IHDR's 4-byte length, type, width and height and its 1-byte
        // depth, put the colour type at byte 25.
        EXPECT_EQ(int(std::uint8_t(bytes[25])), c.colourType);
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.info.type, ImageType::Png);
        EXPECT_EQ(r.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // The source is brought to the decoded format before comparing, so RGB888 input compares
        // as RGB32.
        const QImage expected = c.image.convertToFormat(c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_EQ(r.image, expected);
    }
}

TEST(PngCodec, DamagedFilesGiveErrors)
{
    const QByteArray sig("\x89PNG\r\n\x1a\n", 8);
    const QByteArray good = RgbPng(16, 12);
    QByteArray badCrc = good;
    // 8 signature bytes, 4 of length, 4 of type and 13 of IHDR data put its CRC at bytes 29 to 32.
    badCrc[29] = char(badCrc[29] ^ 0x40);  // inside IHDR's CRC
    QByteArray badZlib = good;
    const qsizetype idat = good.indexOf("IDAT");
    // idat + 4 is the first byte of IDAT data; six bytes of 0x55 overwrite the zlib header and the
    // start of the deflate stream.
    badZlib.replace(idat + 4, 6, QByteArray(6, '\x55'));
    // A 2 by 2 8-bit grey file whose rows start with filter byte 7, above the highest defined
    // type, 4.
    QByteArray unknownFilter = QByteArray("\x89PNG\r\n\x1a\n", 8) + Ihdr(2, 2, 8, 0) +
                               Chunk("IDAT", qCompress(QByteArray("\x07\x01\x02\x07\x03\x04", 6)).mid(4)) +
                               Chunk("IEND", {});
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Colour type 5 is undefined, palettes allow at most 8 bits, and the cut at idat + 12 leaves
    // only 8 bytes of compressed data.
    const Case cases[] = {
        {"signature only", sig},
        {"cut inside IHDR", good.left(20)},
        {"IHDR but no image data", sig + Ihdr(16, 12, 8, 2) + Chunk("IEND", {})},
        {"100000 x 100000", sig + Ihdr(100000, 100000, 8, 2) + Chunk("IDAT", qCompress(QByteArray(100, 0)).mid(4))},
        {"width 0", sig + Ihdr(0, 10, 8, 2)},
        {"colour type 5", sig + Ihdr(4, 4, 8, 5)},
        {"palette of 16 bits", sig + Ihdr(4, 4, 16, 3)},
        {"palette without PLTE", sig + Ihdr(4, 4, 8, 3) + Chunk("IDAT", qCompress(QByteArray(20, 0)).mid(4))},
        {"IHDR CRC wrong", badCrc},
        {"cut inside the pixel data", good.left(idat + 12)},
        {"zlib stream broken", badZlib},
        {"unknown row filter", unknownFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("damaged.png"));
        EXPECT_FALSE(r.ok());
        // A failed decode must not hand back a partial image.
        EXPECT_TRUE(r.image.isNull());
        // Errors begin with the file name and then the codec name.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("damaged.png: PNG: "))) << r.error.toStdString();
    }
}

TEST(PngCodec, TheCodecRefusesAnOversizedHeaderByItself)
{
    // Without the kit's check in front: the codec reads IHDR and refuses before any row.
    const ImageCodec* codec = CodecFor(ImageType::Png);
    ASSERT_NE(codec, nullptr);
    // Colour type 6 is RGBA; the header asks for 10^10 pixels.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + Ihdr(100000, 100000, 8, 6) +
                           Chunk("IDAT", qCompress(QByteArray(100, 0)).mid(4)) + Chunk("IEND", {});
    CodecRequest request;
    CodecResult result;
    QString error;
    // A request left at its defaults still refuses the header.
    EXPECT_FALSE(codec->decode(png, request, result, error));
    EXPECT_TRUE(error.contains(QStringLiteral("exceeds the limit"))) << error.toStdString();
    request.maxPixels = 100;
    // 11 by 10 is 110 pixels, over the limit of 100 set just above.
    EXPECT_FALSE(codec->decode(RgbPng(11, 10), request, result, error));
    EXPECT_TRUE(error.contains(QStringLiteral("exceeds the limit"))) << error.toStdString();
}

} // namespace

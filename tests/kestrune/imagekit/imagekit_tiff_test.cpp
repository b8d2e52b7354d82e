// TIFF through the kit: strips and tiles, 1 to 16 bits, palette, grey both ways,
// RGB(A) with either alpha, CMYK, YCbCr JPEG, planar data, the first of several
// pages, orientation reported and applied by the kit, region decoding, round trips
// and damaged files.
#include "imagekit/codec.h"

#include "private_environment.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;

// The patterns the fixtures were generated from (x, y: stored pixel position).
int R(int x, int y) { return (x * 37 + y * 11) & 255; }
// Every channel is masked to 0..255, so any position yields a valid byte; for example, R(2, 1) =
// 74 + 11 = 85.
int G(int x, int y) { return (x * 5 + y * 53) & 255; }
int B(int x, int y) { return ((x * 13) ^ (y * 29)) & 255; }
int A(int x, int y) { return (x * 41 + y * 23) & 255; }
int V(int x, int y) { return (x * 29 + y * 7) & 255; }
// Colour of palette entry i, masked per channel; entry 0 is rgb(0, 255, 0).
QRgb PaletteA(int i) { return qRgb(i * 19 & 255, (255 - i * 17) & 255, (i * i * 7) & 255); }
QRgb Rgb(int x, int y) { return qRgb(R(x, y), G(x, y), B(x, y)); }
QRgb Grey(int v) { return qRgb(v, v, v); }

QByteArray Fixture(const QString& name)
{
    QFile f(testsupport::FixturePath(name));
    // A failed open is recorded but does not stop the test; readAll then returns an empty array,
    // and the decode fails too.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Every pixel within tolerance per channel (alpha included).
::testing::AssertionResult NearPixels(const QImage& image, const std::function<QRgb(int, int)>& expected, int tolerance = 0)
{
    // Stops at the first pixel whose largest channel difference exceeds the tolerance and reports
    // both colours in hex. A tolerance of 0 demands exact equality.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb e = expected(x, y);
            const QRgb a = image.pixel(x, y);
            // Only the worst of the four channel differences counts, so a single channel off by 2
            // fails a tolerance of 1.
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            if (d > tolerance) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << a
                                                     << ", expected " << e << std::dec << " within " << tolerance;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Rounds to nearest; for example, c = 200 and a = 128 give (25600 + 127) / 255 = 100.
int Premultiply(int c, int a) { return (c * a + 127) / 255; }

// libtiff's CMYK to RGB: each ink darkens by the black's complement.
QRgb FromCmyk(int c, int m, int y, int k)
{
    // kk is the complement of the black. For example, k = 255 gives black whatever the inks, and c
    // = 255 with k = 0 zeroes red alone.
    const int kk = 255 - k;
    return qRgb(kk * (255 - c) / 255, kk * (255 - m) / 255, kk * (255 - y) / 255);
}

// One TIFF fixture: the header facts the kit should report and the pixels it must return, compared
// within a tolerance.
struct Variant {
    const char* file;
    QSize size;
    // Samples times bits per sample, as the cases show: 48 for 16-bit RGB, 32 for CMYK.
    int bitsPerPixel;
    QImage::Format format;  // after the kit
    bool premultiplied;     // compare in premultiplied form
    int tolerance;
    std::function<QRgb(int, int)> expected;
};

TEST(TiffCodec, DecodesEveryLayout)
{
    // Every layout must match exactly except associated alpha and CMYK (tolerance 1, where the
    // expected value is rounded) and the JPEG case (tolerance 8). The two-bit grey levels step as
    // 0, 85, 170 and 255; the palette index is taken mod 13, which keeps it below 16 for 4 bits.
    const Variant variants[] = {
        {"tif_rgb_lzw_strips.tif", {9, 7}, 24, QImage::Format_RGB32, false, 0, Rgb},
        {"tif_rgba_unassoc.tif", {9, 7}, 32, QImage::Format_ARGB32, false, 0,
         [](int x, int y) { return qRgba(R(x, y), G(x, y), B(x, y), A(x, y)); }},
        {"tif_rgba_assoc.tif", {9, 7}, 32, QImage::Format_ARGB32, true, 1,
         [](int x, int y) {
             const int a = A(x, y);
             return qRgba(Premultiply(R(x, y), a), Premultiply(G(x, y), a), Premultiply(B(x, y), a), a);
         }},
        {"tif_grey8_miniswhite.tif", {9, 7}, 8, QImage::Format_RGB32, false, 0, [](int x, int y) { return Grey(255 - V(x, y)); }},
        {"tif_grey1_miniswhite_g4.tif", {11, 5}, 1, QImage::Format_RGB32, false, 0,
         [](int x, int y) { return Grey((x + y * 3) % 3 == 0 ? 0 : 255); }},
        {"tif_grey2.tif", {11, 5}, 2, QImage::Format_RGB32, false, 0, [](int x, int y) { return Grey((x + y) % 4 * 85); }},
        {"tif_grey16.tif", {9, 7}, 16, QImage::Format_RGB32, false, 0, [](int x, int y) { return Grey(V(x, y)); }},
        {"tif_rgb16_bigendian.tif", {9, 7}, 48, QImage::Format_RGB32, false, 0, Rgb},
        {"tif_palette4.tif", {9, 7}, 4, QImage::Format_RGB32, false, 0, [](int x, int y) { return PaletteA((x + 2 * y) % 13); }},
        {"tif_cmyk.tif", {9, 7}, 32, QImage::Format_RGB32, false, 1,
         [](int x, int y) { return FromCmyk(x * 29 & 255, y * 37 & 255, (x + y) * 17 & 255, x * y * 5 & 255); }},
        {"tif_tiles_rgb.tif", {20, 18}, 24, QImage::Format_RGB32, false, 0, Rgb},
        {"tif_rgb_planar.tif", {9, 7}, 24, QImage::Format_RGB32, false, 0, Rgb},
        // Page 2 is 12 x 10 and red.
        {"tif_multipage.tif", {9, 7}, 24, QImage::Format_RGB32, false, 0, Rgb},
        // JPEG is lossy: quality 95 over a smooth ramp.
        {"tif_ycbcr_jpeg.tif", {16, 16}, 24, QImage::Format_RGB32, false, 8,
         [](int x, int y) { return qRgb(x * 12 + 40, y * 10 + 50, 160); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        // The fixture name doubles as the name in any error message.
        const DecodeResult r = DecodeImageData(Fixture(QString::fromLatin1(v.file)), {}, QString::fromLatin1(v.file));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.info.type, ImageType::Tif);
        EXPECT_EQ(r.info.size, v.size);
        EXPECT_EQ(r.info.bitsPerPixel, v.bitsPerPixel);
        // None of these fixtures is turned, so stored and shown orientation agree.
        EXPECT_EQ(r.info.orientation, 1);
        EXPECT_EQ(r.image.format(), v.format);
        ASSERT_EQ(r.image.size(), v.size);
        // Associated-alpha files hold premultiplied colours, so converting to the premultiplied
        // format lets them be compared with premultiplied expectations.
        const QImage image = v.premultiplied ? r.image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : r.image;
        if (v.premultiplied) {
            // Compare raw premultiplied values: QImage::pixel would undo the premultiplication.
            QImage raw = image;
            raw.reinterpretAsFormat(QImage::Format_ARGB32);
            EXPECT_TRUE(NearPixels(raw, v.expected, v.tolerance));
        } else {
            EXPECT_TRUE(NearPixels(image, v.expected, v.tolerance));
        }
    }
}

TEST(TiffCodec, OrientationIsReportedAndTheKitTurnsThePicture)
{
    struct Case {
        const char* file;
        int orientation;
        QSize stored;
        std::function<QRgb(int, int)> storedPixel;
        std::function<QPoint(int, int)> storedOfShown;  // shown (x, y) -> stored position
    };
    // Worked mappings: for orientation 6 on stored 5 x 3, shown (0, 0) reads stored (0, 2), the
    // bottom-left. For orientation 8 on stored 6 x 4, shown (0, 0) reads stored (5, 0), the
    // top-right.
    const Case cases[] = {
        // Fast strip path: stored 5 x 3, orientation 6 (turn right).
        {"tif_orientation6.tif", 6, {5, 3}, Rgb, [](int x, int y) { return QPoint(y, 2 - x); }},
        // libtiff's RGBA path: palette, stored 6 x 4, orientation 8 (turn left).
        {"tif_palette8_orientation8.tif", 8, {6, 4}, [](int x, int y) { return PaletteA(y * 6 + x); },
         [](int x, int y) { return QPoint(5 - y, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = Fixture(QString::fromLatin1(c.file));
        // The codec itself keeps the stored order.
        const ImageCodec* codec = CodecFor(ImageType::Tif);
        ASSERT_NE(codec, nullptr);
        ImageInfo info;
        QString error;
        ASSERT_TRUE(codec->readInfo(bytes, info, error)) << error.toStdString();
        EXPECT_EQ(info.orientation, c.orientation);
        EXPECT_EQ(info.size, c.stored);
        CodecResult stored;
        ASSERT_TRUE(codec->decode(bytes, {}, stored, error)) << error.toStdString();
        EXPECT_TRUE(NearPixels(stored.image, c.storedPixel));

        ImageInfo shownInfo;
        ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QString::fromLatin1(c.file)), shownInfo, &error)) << error.toStdString();
        // ReadImageInfo reports the shown size, unlike the codec's readInfo; both orientations
        // here swap width and height.
        EXPECT_EQ(shownInfo.size, c.stored.transposed());
        EXPECT_EQ(shownInfo.orientation, c.orientation);
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_EQ(r.image.size(), c.stored.transposed());
        EXPECT_TRUE(NearPixels(r.image, [&](int x, int y) {
            const QPoint s = c.storedOfShown(x, y);
            return c.storedPixel(s.x(), s.y());
        }));

        // A region asked in shown pixels reaches the codec as stored rows and comes back turned.
        DecodeRequest request;
        request.region = QRect(1, 1, 2, 3);
        const DecodeResult part = DecodeImageData(bytes, request);
        ASSERT_TRUE(part.ok()) << part.error.toStdString();
        // A shown region must equal the same crop of the fully decoded upright picture, which
        // proves the kit maps the region to stored pixels and turns the result back.
        EXPECT_EQ(part.image, r.image.copy(request.region));
    }
}

TEST(TiffCodec, RegionReadsOnlyItsRows)
{
    struct Case {
        const char* file;
        QRect region;
        QRect decoded;  // what the codec reports it decoded
    };
    // The codec widens each region to whole rows. The strip case (2, 3, 4 x 2) becomes columns
    // 0..8 of rows 3..4 on the 9-wide picture, and the tiled case likewise spans all 20 columns.
    const Case cases[] = {
        {"tif_rgb_lzw_strips.tif", QRect(2, 3, 4, 2), QRect(0, 3, 9, 2)},
        {"tif_tiles_rgb.tif", QRect(3, 14, 15, 3), QRect(0, 14, 20, 3)},
    };
    const ImageCodec* codec = CodecFor(ImageType::Tif);
    ASSERT_NE(codec, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = Fixture(QString::fromLatin1(c.file));
        CodecRequest request;
        request.region = c.region;
        CodecResult result;
        QString error;
        // A CodecRequest goes straight to the codec, with no crop by the kit.
        ASSERT_TRUE(codec->decode(bytes, request, result, error)) << error.toStdString();
        EXPECT_EQ(result.region, c.decoded);
        EXPECT_EQ(result.image.size(), c.decoded.size());
        // The band starts at column 0, so only y is offset.
        EXPECT_TRUE(NearPixels(result.image, [&](int x, int y) { return Rgb(x, y + c.decoded.y()); }));

        DecodeRequest kitRequest;
        kitRequest.region = c.region;
        const DecodeResult r = DecodeImageData(bytes, kitRequest);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.region, c.region);
        // The kit crops the band back to the asked region, so both coordinates are offset here.
        EXPECT_TRUE(NearPixels(r.image, [&](int x, int y) { return Rgb(x + c.region.x(), y + c.region.y()); }));
    }
}

// ---- TIFF files read and made in memory (little-endian) --------------------------

// Tag -> first value of the first directory, for SHORT and LONG tags.
std::map<int, std::uint32_t> Tags(const QByteArray& tiff)
{
    std::map<int, std::uint32_t> tags;
    // The first directory's offset lies right after the 4-byte II*\0 signature.
    ByteReader r(tiff, 4);
    r.seek(qsizetype(r.u32le()));
    const int count = r.u16le();
    // A directory cut short sets failed() and ends the loop, and the tags read so far are
    // returned.
    for (int i = 0; i < count && !r.failed(); ++i) {
        const int tag = r.u16le();
        const int type = r.u16le();
        // Each 12-byte entry holds tag, type, a count (skipped here), then a 4-byte value field.
        r.skip(4);
        const std::uint32_t value = type == 3 ? r.u16le() : r.u32le();
        // A type 3 value fills the first two bytes of the field; skipping the other two keeps the
        // reader on entry boundaries.
        if (type == 3) r.skip(2);
        tags[tag] = value;
    }
    return tags;
}

// A one-strip (or, with TileWidth, one-tile) file: header, pixel data at offset 8,
// then the directory. LONG values.
QByteArray MakeTiff(std::map<int, std::uint32_t> tags, const QByteArray& pixels)
{
    // Tag 322, the tile width, switches the offset and byte-count tags to the tiled pair.
    const bool tiled = tags.count(322) != 0;
    // emplace keeps any value the caller already set, so a test can point the strip offset past
    // the end of the file.
    tags.emplace(tiled ? 324 : 273, 8);  // TileOffsets / StripOffsets
    tags.emplace(tiled ? 325 : 279, std::uint32_t(pixels.size()));
    QByteArray out("II*\0", 4);
    // The directory comes after the pixels, so its offset is 8 plus the pixel bytes.
    PutU32le(out, std::uint32_t(8 + pixels.size()));
    out += pixels;
    PutU16le(out, unsigned(tags.size()));
    // std::map yields ascending tag order, which is the order TIFF directories list entries in.
    // Every entry is type 4 with count 1.
    for (const auto& [tag, value] : tags) {
        PutU16le(out, unsigned(tag));
        PutU16le(out, 4);
        PutU32le(out, 1);
        PutU32le(out, value);
    }
    // A zero next-directory offset ends the chain after one page.
    PutU32le(out, 0);
    return out;
}

std::map<int, std::uint32_t> RgbTags(std::uint32_t w, std::uint32_t h)
{
    // Width, height, 8 bits per sample, compression 1, photometric 2, three samples, and rows per
    // strip equal to the height, so the whole picture is one strip.
    return {{256, w}, {257, h}, {258, 8}, {259, 1}, {262, 2}, {277, 3}, {278, h}};
}

QImage Pattern(int w, int h, bool alpha)
{
    // Opaque pictures get alpha 255, so a later conversion to RGB32 loses nothing.
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Both formats store one 32-bit QRgb per pixel, so the scan line is written directly.
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) p[x] = qRgba(R(x, y), G(x, y), B(x, y), alpha ? A(x, y) : 255);
    }
    return image;
}

TEST(TiffCodec, MadeInMemoryFileDecodes)
{
    // Proves the builder below makes files the codec accepts, so the damaged ones
    // fail for their damage alone.
    QByteArray pixels;
    // Pixel i is rgb(10i, 20i, 30i); pixel (1, 1) of a 2-wide picture is i = 3, hence rgb(30, 60,
    // 90).
    for (int i = 0; i < 2 * 2; ++i) {
        pixels += char(10 * i);
        pixels += char(20 * i);
        pixels += char(30 * i);
    }
    const DecodeResult r = DecodeImageData(MakeTiff(RgbTags(2, 2), pixels));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.pixel(1, 1), qRgb(30, 60, 90));
}

TEST(TiffCodec, RoundTrips)
{
    struct Case {
        const char* what;
        QImage image;
        int samples;
    };
    // RGB888 input checks that the encoder converts formats itself; the one-pixel case tests the
    // smallest picture.
    const Case cases[] = {
        {"RGB", Pattern(300, 200, false), 3},
        {"RGBA", Pattern(61, 47, true), 4},
        {"one pixel", Pattern(1, 1, false), 3},
        {"RGB888 input", Pattern(13, 9, false).convertToFormat(QImage::Format_RGB888), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(c.image, ImageType::Tif, bytes, {}, &error)) << error.toStdString();
        // Reads back the encoder's own directory; at() throws if a tag is missing, which fails the
        // test.
        const std::map<int, std::uint32_t> tags = Tags(bytes);
        EXPECT_EQ(tags.at(259), 8u);  // Deflate
        EXPECT_EQ(tags.at(277), std::uint32_t(c.samples));
        // About 64 KiB of pixels per strip (no more rows than the picture has).
        const std::uint32_t rowBytes = std::uint32_t(c.image.width() * c.samples);
        // Worked: 300 x 200 RGB has 900-byte rows, and 65536 / 900 = 72 rows per strip. 61 x 47
        // RGBA has 244-byte rows, and 268 is capped at 47. A single pixel gives 1.
        EXPECT_EQ(tags.at(278), std::min(std::uint32_t(c.image.height()), std::max(1u, 65536 / rowBytes)));
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.format(), c.samples == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // Exact equality: the written file loses nothing.
        EXPECT_EQ(r.image, c.image.convertToFormat(r.image.format()));
    }
}

TEST(TiffCodec, DamagedFilesGiveErrors)
{
    // 48 bytes are exactly 4 x 4 pixels of three samples, so the pixel data itself is valid.
    const QByteArray pixels(4 * 4 * 3, '\x40');
    // Overrides start from the valid 4 x 4 RGB tags, and an overridden 273 survives MakeTiff.
    auto with = [&](std::map<int, std::uint32_t> changes) {
        std::map<int, std::uint32_t> tags = RgbTags(4, 4);
        for (const auto& [tag, value] : changes) tags[tag] = value;
        return MakeTiff(tags, pixels);
    };
    const QByteArray lzw = Fixture(QStringLiteral("tif_rgb_lzw_strips.tif"));
    QByteArray lzwGarbage = lzw;
    // Keeps the header but overwrites the 40 bytes after it with 0xEE.
    lzwGarbage.replace(8, 40, QByteArray(40, '\xEE'));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Directory offset 0xF0 lies past the end of an 8-byte file.
    const Case cases[] = {
        {"signature only", QByteArray("II*\0", 4)},
        {"directory past the end", QByteArray("II*\0\xF0\0\0\0", 8)},
        {"100000 x 100000", with({{256, 100000}, {257, 100000}, {278, 1}})},
        {"width 0", with({{256, 0}})},
        {"strip past the end", with({{273, 4000}})},
        {"compression 12345", with({{259, 12345}})},
        {"64 bits per sample", with({{258, 64}})},
        {"photometric 99", with({{262, 99}})},
        {"directory cut off", lzw.left(lzw.size() - 30)},
        {"LZW data damaged", lzwGarbage},
        {"first half only", lzw.left(lzw.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("damaged.tif"));
        EXPECT_FALSE(r.ok());
        // Whatever the damage, the error starts with the file name and the TIFF codec's name.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("damaged.tif: TIFF: "))) << r.error.toStdString();
    }
}

TEST(TiffCodec, TileFarLargerThanThePictureIsRefused)
{
    // 10 x 10 in one Deflate tile of 16384 x 16384: libtiff would want 800 MB for it.
    std::map<int, std::uint32_t> tags = RgbTags(10, 10);
    // A tiled file has no rows per strip; compression 8 is Deflate, which matches the zlib data
    // below.
    tags.erase(278);
    tags[259] = 8;
    tags[322] = 16384;
    tags[323] = 16384;
    // qCompress puts a 4-byte length in front, and mid(4) leaves the zlib stream itself. A 16384 x
    // 16384 tile at three bytes a pixel comes to about 805 million bytes.
    const DecodeResult r = DecodeImageData(MakeTiff(tags, qCompress(QByteArray(10 * 10 * 3, 0)).mid(4)));
    EXPECT_TRUE(r.error.endsWith(QStringLiteral("tile size 16384 x 16384 does not fit a 10 x 10 picture"))) << r.error.toStdString();
    // A tile somewhat larger than the picture is ordinary.
    tags[322] = 16;
    tags[323] = 16;
    // A full 16 x 16 tile of 0x30, from which the kit keeps the 10 x 10 picture.
    const QByteArray tile = qCompress(QByteArray(16 * 16 * 3, '\x30')).mid(4);
    const DecodeResult ok = DecodeImageData(MakeTiff(tags, tile));
    ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
    EXPECT_EQ(ok.image.size(), QSize(10, 10));
    EXPECT_EQ(ok.image.pixel(9, 9), qRgb(0x30, 0x30, 0x30));
}

TEST(TiffCodec, UnsupportedCompressionIsNamed)
{
    std::map<int, std::uint32_t> tags = RgbTags(2, 2);
    tags[259] = 12345;
    // 12 bytes fill a 2 x 2 RGB strip, so the compression value is the only fault.
    const DecodeResult r = DecodeImageData(MakeTiff(tags, QByteArray(12, 0)));
    EXPECT_TRUE(r.error.endsWith(QStringLiteral("unsupported compression 12345"))) << r.error.toStdString();
}

} // namespace

// WebP over libwebp: lossless and lossy pictures with and without alpha, the first
// frame of animations, whole-factor scaling and cropping inside the decoder, and
// broken files.
#include "imagekit/codec.h"
#include "imagekit_modern_util.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using modern::Fixture;

// Each case is detected from its bytes alone, since no name is passed to DetectImageType, then
// decoded and checked for bits per pixel and Qt format. Lossless and animated fixtures are
// compared at every pixel through ExpectImage. Lossy ones are compared only at a grid of interior
// points, within their tolerance.
TEST(WebP, DecodesEveryVariant)
{
    // One fixture: expected gives the colour the picture was made with at each position, and
    // tolerance is the largest modern::Difference accepted per pixel (0 for the lossless and
    // animated files).
    struct Case {
        const char* file;
        QSize size;
        int bitsPerPixel;
        std::function<QRgb(int, int)> expected;
        int tolerance;
        bool interiorOnly;  // lossy: compare away from the colour edges
    };
    // Binds the 16 x 16 size so the lossy quadrant case fits the two-argument expected signature
    // shared by all cases.
    const auto quad = [](int x, int y) { return modern::Quadrant(x, y, 16, 16); };
    const Case cases[] = {
        {"webp_lossless_rgb.webp", {12, 10}, 24, modern::Gradient, 0, false},
        {"webp_lossless_alpha.webp", {12, 10}, 32,
         [](int x, int y) {
             // The gradient colour with the fixture's alpha, as non-premultiplied ARGB like the
             // Format_ARGB32 the decoder returns.
             const QRgb c = modern::Gradient(x, y);
             return qRgba(qRed(c), qGreen(c), qBlue(c), modern::GradientAlpha(x, y));
         },
         0, false},
        {"webp_lossy_quadrants.webp", {16, 16}, 24, quad, 16, true},
        {"webp_lossy_alpha_quadrants.webp", {16, 16}, 32,
         [](int x, int y) {
             const QRgb c = modern::Quadrant(x, y, 16, 16);
             return qRgba(qRed(c), qGreen(c), qBlue(c), modern::QuadrantAlpha(x, y, 16, 16));
         },
         24, true},
        // Animations show their first frame on a transparent canvas (their frames are opaque).
        {"webp_animated_red_then_blue.webp", {16, 16}, 24, [](int, int) { return qRgb(255, 0, 0); }, 0, false},
        {"webp_animated_offset_first_frame.webp", {16, 16}, 24,
         [](int x, int y) { return QRect(4, 2, 8, 6).contains(x, y) ? qRgb(255, 0, 0) : qRgba(0, 0, 0, 0); }, 0, false},
    };
    for (const Case& c : cases) {
        const QByteArray data = Fixture(c.file);
        EXPECT_EQ(DetectImageType(data), ImageType::WebP) << c.file;
        const DecodeResult r = DecodeImageData(data, {}, QLatin1String(c.file));
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
        EXPECT_EQ(r.info.bitsPerPixel, c.bitsPerPixel) << c.file;
        // Animated fixtures report 24 bits, yet they come back as ARGB32. The canvas around the
        // first frame is transparent: in the offset case everything outside (4, 2, 8, 6) has alpha
        // 0.
        const bool animated = QByteArrayView(c.file).contains("animated");
        EXPECT_EQ(r.image.format(), c.bitsPerPixel == 32 || animated ? QImage::Format_ARGB32 : QImage::Format_RGB32) << c.file;
        if (!c.interiorOnly) {
            modern::ExpectImage(r.image, c.size, c.expected, c.tolerance, c.file);
            continue;
        }
        // The size is asserted first so the sampled pixel() calls below stay inside the 16 x 16
        // picture.
        ASSERT_EQ(r.image.size(), c.size) << c.file;
        // Every sampled coordinate is at least two pixels from 0, 15 and the 7/8 middle of each
        // side. The samples therefore avoid the borders where lossy coding smears one quadrant's
        // colour into the next.
        for (int y : {2, 3, 4, 5, 10, 11, 12, 13})
            for (int x : {2, 3, 4, 5, 10, 11, 12, 13})
                EXPECT_LE(modern::Difference(r.image.pixel(x, y), c.expected(x, y)), c.tolerance)
                    << c.file << " at " << x << "," << y << ": " << modern::Hex(r.image.pixel(x, y));
    }
}

// atLeast is the smallest size wanted, and the codec picks the largest whole factor whose result
// still covers it. Examples: 16 gives 64/4 = 16. 20 gives 3, since 64/3 rounds up to 22 while 64/4
// = 16 is too small. 30 x 8 is governed by the width: 32 is enough, 22 is not. 200 stays at 1,
// because nothing is scaled up.
TEST(WebP, SmallRequestsScaleByWholeFactors)
{
    const QByteArray data = Fixture("webp_lossless_blocks64.webp");
    struct Case {
        QSize atLeast;
        int factor;
        QSize decoded;
    };
    const Case cases[] = {
        {{16, 16}, 4, {16, 16}},
        {{20, 20}, 3, {22, 22}},  // 64 / 3 rounded up
        {{30, 8}, 2, {32, 32}},
        {{40, 40}, 1, {64, 64}},
        {{200, 200}, 1, {64, 64}},
    };
    for (const Case& c : cases) {
        CodecRequest request;
        request.atLeast = c.atLeast;
        CodecResult out;
        QString error;
        ASSERT_TRUE(CodecFor(ImageType::WebP)->decode(data, request, out, error)) << error.toStdString();
        EXPECT_EQ(out.scaleDenominator, c.factor) << c.atLeast.width();
        EXPECT_EQ(out.image.size(), c.decoded) << c.atLeast.width();
        // The result is never narrower than requested, unless the request is wider than the
        // 64-pixel picture.
        EXPECT_GE(out.image.width(), std::min(64, c.atLeast.width()));
        // Block centres keep their colour.
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                // The centre of each 16-pixel block, mapped proportionally into the decoded size.
                // For the 22 x 22 case, block column 1 has its centre at 24, which becomes 24 * 22
                // / 64 = 8. The tolerance of 8 allows for averaging when the picture is scaled
                // down.
                const QPoint p((bx * 16 + 8) * c.decoded.width() / 64, (by * 16 + 8) * c.decoded.height() / 64);
                EXPECT_LE(modern::Difference(out.image.pixel(p), modern::Block(bx * 16, by * 16)), 8) << c.atLeast.width();
            }
    }
}

TEST(WebP, RegionsAreCroppedInTheDecoder)
{
    const QByteArray data = Fixture("webp_lossless_blocks64.webp");
    // Odd corners: the decoder starts at even coordinates and says so.
    CodecRequest request;
    // An odd start of (11, 7) is moved down to (10, 6). The size grows by one so the right and
    // bottom edges stay at 40 and 26 (11 + 30 - 1 = 10 + 31 - 1). out.region reports the area
    // actually decoded.
    request.region = QRect(11, 7, 30, 20);
    CodecResult out;
    QString error;
    ASSERT_TRUE(CodecFor(ImageType::WebP)->decode(data, request, out, error)) << error.toStdString();
    EXPECT_EQ(out.region, QRect(10, 6, 31, 21));
    EXPECT_EQ(out.image.size(), QSize(31, 21));

    // Through DecodeImageData the extra column and row are trimmed again, so the caller gets
    // exactly the region asked for, matching Block at the offset coordinates with no tolerance.
    DecodeRequest shown;
    shown.region = QRect(11, 7, 30, 20);
    const DecodeResult r = DecodeImageData(data, shown);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.region, shown.region);
    modern::ExpectImage(r.image, QSize(30, 20), [](int x, int y) { return modern::Block(11 + x, 7 + y); }, 0, "region");

    // Region and size together: 32 x 32 wanted at 8 x 8 is decoded at a quarter.
    request.region = QRect(16, 16, 32, 32);
    // The region is 32 x 32 and 8 x 8 is wanted, so a factor of 4 gives exactly 8 x 8. The region
    // is already on even coordinates and comes back unchanged.
    request.atLeast = QSize(8, 8);
    ASSERT_TRUE(CodecFor(ImageType::WebP)->decode(data, request, out, error)) << error.toStdString();
    EXPECT_EQ(out.scaleDenominator, 4);
    EXPECT_EQ(out.region, QRect(16, 16, 32, 32));
    ASSERT_EQ(out.image.size(), QSize(8, 8));
    // At a quarter, decoded (2, 2) covers source (24, 24), inside the block that starts at 16.
    // Decoded (6, 6) covers source (40, 40), inside the block at 32.
    EXPECT_LE(modern::Difference(out.image.pixel(2, 2), modern::Block(16, 16)), 8);
    EXPECT_LE(modern::Difference(out.image.pixel(6, 6), modern::Block(32, 32)), 8);
}

// A RIFF container with one chunk.
QByteArray Riff(const QByteArray& fourcc, const QByteArray& payload)
{
    // Chunk header: the four-character code, then the payload length as four bytes little-endian,
    // going by the helper's name.
    QByteArray chunk = fourcc;
    PutU32le(chunk, std::uint32_t(payload.size()));
    chunk += payload;
    // RIFF pads an odd-sized payload with one zero byte, which is not counted in the chunk's own
    // length.
    if (payload.size() % 2) chunk += '\0';
    QByteArray file("RIFF");
    // The outer RIFF length counts the "WEBP" tag (4 bytes) plus the whole padded chunk.
    PutU32le(file, std::uint32_t(4 + chunk.size()));
    return file + "WEBP" + chunk;
}

TEST(WebP, CorruptAndHostileInputsFail)
{
    const QByteArray lossless = Fixture("webp_lossless_rgb.webp");
    const QByteArray lossy = Fixture("webp_lossy_quadrants.webp");
    // Extended headers announcing an animation on a large canvas.
    const auto canvas = [](int side) {
        QByteArray vp8x;
        PutU32le(vp8x, 0x02);  // animation
        for (int i = 0; i < 2; ++i) {
            PutU8(vp8x, (side - 1) & 0xFF);
            PutU8(vp8x, ((side - 1) >> 8) & 0xFF);
            PutU8(vp8x, ((side - 1) >> 16) & 0xFF);
        }
        return Riff("VP8X", vp8x);
    };
    QByteArray corrupt = lossless;
    // The first 25 bytes, the container header among them, are kept. Every later byte is
    // overwritten with a pattern that depends on its position, so the data is scrambled while the
    // file still reads as WebP.
    for (qsizetype i = 25; i < corrupt.size(); ++i) corrupt[i] = char(0xA5 ^ i);
    struct Case {
        const char* what;
        QByteArray data;
        const char* error;
    };
    // An empty error text matches any message, so those cases check only that decoding fails and
    // what the message starts with. The two canvas cases tell apart libwebp refusing a size on its
    // own and the program's pixel limit refusing one that libwebp accepts.
    const Case cases[] = {
        {"100000 x 100000 canvas", canvas(100000), "corrupt data"},  // past libwebp's own bound
        {"30000 x 30000 canvas", canvas(30000), "exceeds the limit"},
        {"container only", lossless.left(12), "truncated data"},
        {"lossless cut short", lossless.left(lossless.size() - 20), ""},
        {"lossy cut short", lossy.left(lossy.size() / 2), ""},
        {"scrambled lossless data", corrupt, ""},
        {"unknown chunk", Riff("ABCD", QByteArray(16, 'x')), ""},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.data, {}, QStringLiteral("bad.webp"));
        EXPECT_FALSE(r.ok()) << c.what;
        // Every message starts with the name given to DecodeImageData, then the codec's name.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("bad.webp: WebP: "))) << c.what << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.what << ": " << r.error.toStdString();
    }
}

} // namespace

// JPEG 2000 (JP2 files and raw code streams) over OpenJPEG: every component layout
// of the fixtures, reduced-resolution and region decoding, round trips through the
// encoder, and hostile headers refused before OpenJPEG allocates.
#include "imagekit/codec.h"
#include "imagekit_modern_util.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using modern::Fixture;

// Opaque grey with v in all three channels.
QRgb Grey(int v)
{
    return qRgb(v, v, v);
}

// Each fixture must be detected as its container (Jp2) or bare code stream (Jpc), decode at full
// scale and report its stored precision in bits a pixel; the image is RGB32 unless 32 bits are
// reported, when it is ARGB32.
TEST(Jpeg2000, DecodesEveryComponentLayout)
{
    struct Case {
        const char* file;
        ImageType type;
        QSize size;
        int bitsPerPixel;
        std::function<QRgb(int, int)> expected;
        // Allowed difference handed to ExpectImage: 0 for the lossless fixtures, 2 for the two
        // with 4:2:0 chroma.
        int tolerance;
    };
    const auto quad16 = [](int x, int y) { return modern::Quadrant(x, y, 16, 16); };
    // In the 4-bit and 12-bit expectations a level from 0 to 15 is multiplied by 17, so 15 maps to
    // 255 and pixel (3, 0) to 51.
    const Case cases[] = {
        {"jp2_rgb_lossless.jp2", ImageType::Jp2, {12, 10}, 24, modern::Gradient, 0},
        {"jp2_rgba_lossless.jp2", ImageType::Jp2, {12, 10}, 32,
         [](int x, int y) {
             const QRgb c = modern::Gradient(x, y);
             return qRgba(qRed(c), qGreen(c), qBlue(c), modern::GradientAlpha(x, y));
         },
         0},
        {"j2k_grey_lossless.j2k", ImageType::Jpc, {12, 10}, 8, [](int x, int y) { return Grey((x * 20 + y * 3) % 256); }, 0},
        // Precisions other than 8 are scaled to the full 8-bit range.
        {"j2k_grey_12bit.j2k", ImageType::Jpc, {12, 10}, 12, [](int x, int y) { return Grey(((x + y * 12) % 16) * 17); }, 0},
        {"j2k_grey_4bit.j2k", ImageType::Jpc, {12, 10}, 4, [](int x, int y) { return Grey(((x + y * 12) % 16) * 17); }, 0},
        {"jp2_grey_16bit.jp2", ImageType::Jp2, {12, 10}, 16, [](int x, int y) { return Grey((x * 3 + y * 7) % 256); }, 0},
        // Signed samples are centred on the middle of the range.
        {"j2k_grey_signed_8bit.j2k", ImageType::Jpc, {12, 10}, 8, [](int x, int y) { return Grey((x * 20 + y * 3) % 256); }, 0},
        // sYCC with 4:2:0 chroma; a bare code stream with subsampled chroma is taken as YCC too.
        {"jp2_sycc_420.jp2", ImageType::Jp2, {16, 16}, 24, quad16, 2},
        {"j2k_ycc_420.j2k", ImageType::Jpc, {16, 16}, 24, quad16, 2},
        {"j2k_rgb_offset_origin.j2k", ImageType::Jpc, {12, 10}, 24, modern::Gradient, 0},
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {64, 64}, 24, modern::Block, 0},
        {"j2k_blocks64_tiled.j2k", ImageType::Jpc, {64, 64}, 24, modern::Block, 0},
    };
    for (const Case& c : cases) {
        const QByteArray data = Fixture(c.file);
        EXPECT_EQ(DetectImageType(data), c.type) << c.file;
        const DecodeResult r = DecodeImageData(data, {}, QLatin1String(c.file));
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
        EXPECT_EQ(r.info.type, c.type) << c.file;
        EXPECT_EQ(r.info.bitsPerPixel, c.bitsPerPixel) << c.file;
        // No atLeast is given, so no reduced resolution may be chosen.
        EXPECT_EQ(r.scaleDenominator, 1) << c.file;
        // The 16-bit grey fixture reports 16 bits yet decodes to RGB32, so alpha is judged from a
        // 32-bit report alone.
        const bool alpha = c.bitsPerPixel == 32;
        EXPECT_EQ(r.image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32) << c.file;
        modern::ExpectImage(r.image, c.size, c.expected, c.tolerance, c.file);
    }
}

TEST(Jpeg2000, ExtensionsNameTheTypes)
{
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("jp2")), ImageType::Jp2);
    for (const char* ext : {"j2k", "J2C", "jpc"}) EXPECT_EQ(ImageTypeFromExtension(QLatin1String(ext)), ImageType::Jpc) << ext;
    EXPECT_TRUE(CanWriteImageType(ImageType::Jp2));
    EXPECT_TRUE(CanWriteImageType(ImageType::Jpc));
}

// The codec itself, so that the test sees what OpenJPEG decoded before the kit crops.
CodecResult DecodeWithCodec(ImageType type, const QByteArray& data, QRect region, QSize atLeast)
{
    // CodecFor gives the registered codec for the type, whose result keeps the region and scale it
    // actually decoded before DecodeImageData would crop or fit them; a failed decode is recorded
    // and whatever the codec left in the result is returned.
    CodecRequest request;
    request.region = region;
    request.atLeast = atLeast;
    CodecResult out;
    QString error;
    EXPECT_TRUE(CodecFor(type)->decode(data, request, out, error)) << error.toStdString();
    return out;
}

// Each case expects the largest power-of-two reduction whose picture still covers atLeast: 16
// gives 4 since 64 / 4 = 16 while 64 / 8 = 8 is too small, 20 x 12 gives 2 because 64 / 4 = 16
// fails the 20, and 40 gives 1 because 64 / 2 = 32 fails; {2, 2} stops at 8, the last of three
// reductions, and the tiled file stops at 4.
TEST(Jpeg2000, SmallRequestsDecodeAReducedResolution)
{
    // 64 x 64 pictures: four levels untiled (three reductions possible), three levels in 24-pixel tiles.
    struct Case {
        const char* file;
        ImageType type;
        QSize atLeast;
        int denominator;
    };
    const Case cases[] = {
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {16, 16}, 4},
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {8, 8}, 8},
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {2, 2}, 8},   // no more levels than the file has
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {20, 12}, 2},
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {40, 40}, 1},
        {"j2k_blocks64_tiled.j2k", ImageType::Jpc, {16, 16}, 4},
        {"j2k_blocks64_tiled.j2k", ImageType::Jpc, {4, 4}, 4},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.file) + " at least " + std::to_string(c.atLeast.width());
        const CodecResult out = DecodeWithCodec(c.type, Fixture(c.file), {}, c.atLeast);
        EXPECT_EQ(out.scaleDenominator, c.denominator) << what;
        // The codec's own picture is exactly the full 64 x 64 divided by the denominator, e.g. 16
        // x 16 at a quarter.
        EXPECT_EQ(out.image.size(), QSize(64 / c.denominator, 64 / c.denominator)) << what;

        DecodeRequest request;
        request.atLeast = c.atLeast;
        const DecodeResult r = DecodeImageData(Fixture(c.file), request);
        ASSERT_TRUE(r.ok()) << what << ": " << r.error.toStdString();
        EXPECT_EQ(r.scaleDenominator, c.denominator) << what;
        // Through the kit the image must be at least atLeast on each side, capped at the full 64.
        EXPECT_GE(r.image.width(), std::min(64, c.atLeast.width())) << what;
        EXPECT_GE(r.image.height(), std::min(64, c.atLeast.height())) << what;
        // The middle of every 16-pixel block keeps its colour at the lower resolution
        // (at an eighth a block is two pixels wide, mixed with its neighbours).
        const int d = c.denominator;
        // At an eighth the block centres are too mixed to compare, so only the denominator and
        // sizes are checked there.
        if (d > 4) continue;
        // Block centre bx * 16 + 8 maps to (bx * 16 + 8) / d, e.g. bx 1 at a quarter is pixel 6,
        // compared with the block's colour at its top-left corner.
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx)
                EXPECT_LE(modern::Difference(r.image.pixel((bx * 16 + 8) / d, (by * 16 + 8) / d), modern::Block(bx * 16, by * 16)), 12)
                    << what << " block " << bx << "," << by;
    }
}

// The codec must hand back exactly the requested rectangle, and the kit's result must match the
// full pattern shifted by the region's origin with no difference allowed; the 1 x 64 case is the
// last column of the tiled file.
TEST(Jpeg2000, RegionsAreDecodedAlone)
{
    struct Case {
        const char* file;
        ImageType type;
        QRect region;
        std::function<QRgb(int, int)> pattern;
    };
    const Case cases[] = {
        {"jp2_blocks64_4levels.jp2", ImageType::Jp2, {10, 6, 30, 20}, modern::Block},
        {"j2k_blocks64_tiled.j2k", ImageType::Jpc, {10, 6, 30, 20}, modern::Block},  // across four tiles
        {"j2k_blocks64_tiled.j2k", ImageType::Jpc, {63, 0, 1, 64}, modern::Block},
        {"j2k_rgb_offset_origin.j2k", ImageType::Jpc, {3, 2, 5, 7}, modern::Gradient},
    };
    for (const Case& c : cases) {
        const CodecResult out = DecodeWithCodec(c.type, Fixture(c.file), c.region, {});
        EXPECT_EQ(out.region, c.region) << c.file;
        EXPECT_EQ(out.image.size(), c.region.size()) << c.file;

        DecodeRequest request;
        request.region = c.region;
        const DecodeResult r = DecodeImageData(Fixture(c.file), request);
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
        EXPECT_EQ(r.region, c.region) << c.file;
        modern::ExpectImage(r.image, c.region.size(), [&](int x, int y) { return c.pattern(c.region.x() + x, c.region.y() + y); },
                            0, c.file);
    }

    // A region at a reduced resolution: 32 x 32 pixels wanted at 8 x 8 are decoded at a quarter.
    const CodecResult out = DecodeWithCodec(ImageType::Jp2, Fixture("jp2_blocks64_4levels.jp2"), QRect(16, 16, 32, 32), QSize(8, 8));
    // 32 x 32 at a quarter is 8 x 8, the size wanted, while an eighth would give only 4 x 4;
    // output pixel (2, 2) stands for (24, 24) inside the block at (16, 16), and (6, 6) for (40,
    // 40) inside the block at (32, 32).
    EXPECT_EQ(out.scaleDenominator, 4);
    EXPECT_EQ(out.region, QRect(16, 16, 32, 32));
    ASSERT_EQ(out.image.size(), QSize(8, 8));
    EXPECT_LE(modern::Difference(out.image.pixel(2, 2), modern::Block(16, 16)), 12);
    EXPECT_LE(modern::Difference(out.image.pixel(6, 6), modern::Block(32, 32)), 12);
}

// Varied colours for the lossless round trip; a smooth ramp for the lossy one.
QImage TestPicture(int w, int h, bool alpha, bool smooth)
{
    // A fixed seed and a linear congruential step make every call give the same picture, with
    // noise the top 8 bits of the state; noisy alpha is 1 + noise % 255, from 1 to 255, so no
    // pixel is fully transparent, and the smooth channels stay in range for the 40 x 24 picture
    // used, e.g. red up to 39 x 6 = 234 and blue from 128 - 46 = 82 to 128 + 78 = 206.
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 24);
            const int a = alpha ? (smooth ? 80 + x * 4 : 1 + noise % 255) : 255;
            line[x] = smooth ? qRgba(x * 6, y * 10, 128 + (x - y) * 2, a) : qRgba(noise, (noise * 7 + x) & 255, (y * 31 + noise) & 255, a);
        }
    }
    return image;
}

TEST(Jpeg2000, RoundTripsEveryWritableVariant)
{
    for (ImageType type : {ImageType::Jp2, ImageType::Jpc}) {
        for (bool alpha : {false, true}) {
            const std::string what = std::string(type == ImageType::Jp2 ? "JP2" : "JPC") + (alpha ? " RGBA" : " RGB");
            // Lossless at quality 100: every pixel back, odd sizes included.
            for (QSize size : {QSize(37, 23), QSize(1, 1), QSize(3, 1)}) {
                const QImage source = TestPicture(size.width(), size.height(), alpha, false);
                QByteArray bytes;
                QString error;
                EncodeOptions lossless;
                lossless.quality = 100;
                ASSERT_TRUE(EncodeImageData(source, type, bytes, lossless, &error)) << what << ": " << error.toStdString();
                // The written bytes must be recognised as the type asked for, JP2 box file or bare
                // code stream.
                EXPECT_EQ(DetectImageType(bytes), type) << what;
                const DecodeResult r = DecodeImageData(bytes);
                ASSERT_TRUE(r.ok()) << what << ": " << r.error.toStdString();
                EXPECT_EQ(r.info.bitsPerPixel, alpha ? 32 : 24) << what;
                modern::ExpectImage(r.image, size, [&](int x, int y) { return source.pixel(x, y); }, 0, what + " lossless");
            }
            // Lossy: close to the source, and smaller the lower the quality.
            const QImage smooth = TestPicture(40, 24, alpha, true);
            QByteArray q90, q20;
            EncodeOptions options;
            options.quality = 90;
            ASSERT_TRUE(EncodeImageData(smooth, type, q90, options));
            options.quality = 20;
            ASSERT_TRUE(EncodeImageData(smooth, type, q20, options));
            EXPECT_LT(q20.size(), q90.size()) << what;
            const DecodeResult r = DecodeImageData(q90);
            ASSERT_TRUE(r.ok()) << what << ": " << r.error.toStdString();
            // Quality 90 may differ from the source by up to 12 in the measure of ExpectImage.
            modern::ExpectImage(r.image, smooth.size(), [&](int x, int y) { return smooth.pixel(x, y); }, 12, what + " quality 90");
        }
    }
}

// SOC and a SIZ segment with the given geometry.
QByteArray CodeStreamHeader(std::uint32_t w, std::uint32_t h, int components = 3, std::uint32_t tile = 0, int dx = 1)
{
    // Bytes follow the JPEG 2000 SIZ layout: Lsiz 38 + 3 x components (47 for three), Rsiz 0,
    // picture size, zero image offset, tile size (the whole picture when tile is 0), zero tile
    // offset, component count, then for each component Ssiz 7 for 8-bit unsigned samples and dx as
    // both subsampling factors.
    QByteArray b;
    PutU16be(b, 0xFF4F);
    PutU16be(b, 0xFF51);
    PutU16be(b, 38 + 3 * components);
    PutU16be(b, 0);
    PutU32be(b, w);
    PutU32be(b, h);
    PutU32be(b, 0);
    PutU32be(b, 0);
    PutU32be(b, tile ? tile : w);
    PutU32be(b, tile ? tile : h);
    PutU32be(b, 0);
    PutU32be(b, 0);
    PutU16be(b, components);
    for (int i = 0; i < components; ++i) {
        PutU8(b, 7);
        PutU8(b, dx);
        PutU8(b, dx);
    }
    return b;
}

TEST(Jpeg2000, CorruptAndHostileInputsFail)
{
    const QByteArray jp2 = Fixture("jp2_rgb_lossless.jp2");
    const QByteArray j2k = Fixture("j2k_grey_lossless.j2k");
    QByteArray hugeJp2 = jp2;
    // Counted from the SOC marker, the picture size starts 8 bytes in, after SOC, SIZ, Lsiz and
    // Rsiz, and the tile size 24 bytes in, after the image offset.
    const qsizetype siz = hugeJp2.indexOf(QByteArray("\xFF\x4F\xFF\x51", 4));
    ASSERT_GT(siz, 0);
    hugeJp2.replace(siz + 8, 8, QByteArray("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));   // 100000 x 100000
    hugeJp2.replace(siz + 24, 8, QByteArray("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));  // in one tile
    struct Case {
        const char* what;
        QByteArray data;
        const char* error;  // part of the message
    };
    // An empty expected message matches any error, so those cases only demand failure; the tile
    // case asks for 2-pixel tiles over 1000 x 1000, 500 x 500 = 250000 tiles.
    const Case cases[] = {
        {"code stream of 100000 x 100000", CodeStreamHeader(100000, 100000) + j2k.mid(j2k.indexOf("\xFF\x52")), "exceeds the limit"},
        {"JP2 of 100000 x 100000", hugeJp2, "exceeds the limit"},
        {"start of code stream only", QByteArray("\xFF\x4F\xFF\x51", 4), "truncated header"},
        {"SIZ cut short", CodeStreamHeader(64, 64).left(30), "truncated header"},
        {"more tiles than a code stream can address", CodeStreamHeader(1000, 1000, 3, 2), "tiles are too many"},
        {"zero subsampling", CodeStreamHeader(64, 64, 3, 0, 0), "corrupt SIZ marker"},
        {"300 full-size components", CodeStreamHeader(2000, 2000, 300), "components"},
        {"empty picture", CodeStreamHeader(0, 10), "invalid size"},
        {"JP2 without a code stream box", jp2.left(40), "no code stream"},
        {"main header cut", j2k.left(60), ""},
        {"header only, no tiles", j2k.left(j2k.indexOf("\xFF\x90")), ""},
        {"tile data cut short", j2k.left(j2k.size() - 20), "tile part length size inconsistent with stream length"},
        {"JP2 cut in its code stream", jp2.left(300), "tile part length size inconsistent with stream length"},
        {"noise after the SIZ segment", CodeStreamHeader(16, 16) + QByteArray(64, '\x5A'), ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const DecodeResult r = DecodeImageData(c.data, {}, QStringLiteral("bad.jp2"));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.what << ": " << r.error.toStdString();
        // OpenJPEG's own messages end up in the error, never on the console.
        EXPECT_EQ(printed, "") << c.what;
    }
}

} // namespace

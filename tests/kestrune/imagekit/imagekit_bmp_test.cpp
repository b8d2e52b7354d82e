// BMP/DIB codec: every header, depth and compression from small fixtures, round
// trips of both written forms, and damaged or hostile files.
#include "imagekit_smallformats_testutil.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

namespace {

using namespace kestrune;
using namespace smallformats;

// One fixture case: the file name, the expected image size, whether the decoded image must be
// ARGB32 rather than RGB32, and the expected colour of each pixel in image coordinates.
struct Variant {
    const char* file;
    QSize size;
    bool alpha;
    std::function<QRgb(int, int)> expected;
};

// Expected colour for the 5-5-5 fixture: each channel of Rgb(x, y) passed through Widen at 5 bits,
// the depth a 16-bit 5-5-5 pixel stores per channel.
QRgb Q555(int x, int y)
{
    const QRgb c = Rgb(x, y);
    return qRgb(Widen(qRed(c), 5), Widen(qGreen(c), 5), Widen(qBlue(c), 5));
}

TEST(BmpCodec, DecodesEveryVariant)
{
    // All fixtures are 5 x 3 except the run-length ones, which give their own sizes.
    const QSize s(5, 3);
    const Variant variants[] = {
        {"bmp_1bit.bmp", s, false, [](int x, int y) { return Pal(Idx(x, y, 2)); }},
        {"bmp_4bit_short_palette.bmp", s, false, [](int x, int y) { return Pal(Idx(x, y, 6)); }},
        // Indices past the seven palette entries are black.
        {"bmp_8bit_short_palette.bmp", s, false, [](int x, int y) { return Idx(x, y, 9) < 7 ? Pal(Idx(x, y, 9)) : kBlack; }},
        {"bmp_core_8bit.bmp", s, false, [](int x, int y) { return Pal(Idx(x, y, 9)); }},
        {"bmp_core_24bit.bmp", s, false, Rgb},
        {"bmp_24bit.bmp", s, false, Rgb},
        {"bmp_24bit_topdown.bmp", s, false, Rgb},
        {"bmp_bare_header.dib", s, false, Rgb},
        {"bmp_16bit_555.bmp", s, false, Q555},
        {"bmp_16bit_565_bitfields.bmp", s, false,
         [](int x, int y) {
             const QRgb c = Rgb(x, y);
             return qRgb(Widen(qRed(c), 5), Widen(qGreen(c), 6), Widen(qBlue(c), 5));
         }},
        {"bmp_16bit_argb4444_v4.bmp", s, true,
         [](int x, int y) {
             const QRgb c = Rgb(x, y);
             return qRgba(Widen(qRed(c), 4), Widen(qGreen(c), 4), Widen(qBlue(c), 4), Widen(Alpha(x, y), 4));
         }},
        // A fourth byte that is zero everywhere means opaque.
        {"bmp_32bit_zero_alpha.bmp", s, false, Rgb},
        {"bmp_32bit_rgb_alpha.bmp", s, true, [](int x, int y) { return WithAlpha(Rgb(x, y), Alpha(x, y)); }},
        {"bmp_32bit_v5_alpha_topdown.bmp", s, true, [](int x, int y) { return WithAlpha(Rgb(x, y), Alpha(x, y)); }},
        // Masks in R, G, B byte order, and junk in the byte no mask covers.
        {"bmp_32bit_bitfields_rgb_order.bmp", s, false, Rgb},
        // Run-length: runs, literals, a delta over a row, a clipped run, end markers.
        {"bmp_rle8.bmp", QSize(6, 4), false, Grid({"666666", "..5555", "......", "111234"})},
        {"bmp_rle8_topdown.bmp", QSize(6, 4), false, Grid({"111234", "......", "..5555", "666666"})},
        // Data that stops early keeps what was drawn.
        {"bmp_rle8_truncated.bmp", QSize(6, 4), false, Grid({"......", "..5555", "......", "111234"})},
        {"bmp_rle4.bmp", QSize(6, 2), false, Grid({"456789", "121213"})},
    };
    // Each fixture is decoded from disk; a failed decode stops that case and prints the codec's
    // error, and SCOPED_TRACE names the file in any failure.
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        const DecodeResult r = DecodeImageFile(testsupport::FixturePath(QString::fromLatin1(v.file)));
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.info.type, ImageType::Bmp);
        // Only variants marked alpha may come back as ARGB32; every other depth, including 32-bit
        // with an all-zero fourth byte, must decode to RGB32.
        EXPECT_EQ(r.image.format(), v.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(r.image, v.size, v.expected));
    }
}

// ReadImageInfo reports the depth stored in the header, not the decoded format: the RLE4 file
// gives 4 bits per pixel although its pixels decode to RGB32. The second call reuses info, so its
// size and depth must be overwritten.
TEST(BmpCodec, InfoIsReadFromTheHeader)
{
    ImageInfo info;
    QString error;
    ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QStringLiteral("bmp_rle4.bmp")), info, &error)) << qPrintable(error);
    EXPECT_EQ(info.type, ImageType::Bmp);
    EXPECT_EQ(info.size, QSize(6, 2));
    EXPECT_EQ(info.bitsPerPixel, 4);
    ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QStringLiteral("bmp_32bit_v5_alpha_topdown.bmp")), info, &error));
    EXPECT_EQ(info.size, QSize(5, 3));
    EXPECT_EQ(info.bitsPerPixel, 32);
}

TEST(BmpCodec, DetectsBareDibByContentOnly)
{
    const QByteArray dib = ReadFixture(QStringLiteral("bmp_bare_header.dib"));
    ASSERT_FALSE(dib.isEmpty());
    // The name "picture.dat" has no BMP suffix, so a match can only come from the bytes.
    EXPECT_EQ(DetectImageType(dib, QStringLiteral("picture.dat")), ImageType::Bmp);
    // The same bytes with an implausible plane count are not a DIB.
    QByteArray bad = dib;
    // A headerless DIB starts with the info header, so byte 12 follows the header size, width and
    // height and is the low byte of the plane count.
    bad[12] = 7;
    EXPECT_EQ(DetectImageType(bad), ImageType::Unknown);
    // "BM" alone is no signature: the header size must be one we know.
    QByteArray notBmp("BMxxxxxxxxxxxx\x63\0\0\0xxxxxxxxxxxxxxxxxxxxxx", 40);
    EXPECT_NE(DetectImageType(notBmp), ImageType::Bmp);
}

TEST(BmpCodec, RoundTripsOpaqueAs24Bit)
{
    // 13 x 7 has 39-byte rows padded to 40, 1 x 1 has 3 bytes padded to 4, and 6 x 4 starts with
    // an alpha channel.
    for (const QImage& src : {TestPicture(13, 7, false), TestPicture(1, 1, false), TestPicture(6, 4, true)}) {
        // An alpha channel with every pixel opaque is written as 24-bit too.
        QImage opaque = src;
        if (opaque.hasAlphaChannel()) {
            for (int y = 0; y < opaque.height(); ++y)
                for (int x = 0; x < opaque.width(); ++x) opaque.setPixel(x, y, opaque.pixel(x, y) | 0xFF000000u);
        }
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(opaque, ImageType::Bmp, bytes, {}, &error)) << qPrintable(error);
        ASSERT_GE(bytes.size(), 54);
        // Offset 28 is the bit count: 14 bytes of file header plus 14 into the 40-byte info
        // header; 54 is those two headers together.
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24);
        // Rows are padded to a multiple of 4 bytes: width 13 gives 39 bytes, (39 + 3) / 4 * 4 =
        // 40, and a file of 54 + 40 * 7 = 334 bytes.
        const int stride = ((opaque.width() * 3) + 3) / 4 * 4;
        EXPECT_EQ(bytes.size(), 54 + stride * opaque.height());
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
        const QImage expected = opaque.convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(r.image, expected.size(), [&](int x, int y) { return expected.pixel(x, y); }));
    }
}

TEST(BmpCodec, RoundTripsAlphaAs32BitBitFields)
{
    const QImage src = TestPicture(11, 6, true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alpha.bmp"));
    QString error;
    // ImageType::Unknown leaves the format to the path; the header checks below confirm a BMP was
    // written.
    ASSERT_TRUE(EncodeImageFile(src, path, ImageType::Unknown, {}, &error)) << qPrintable(error);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The checks read up to offset 66, inside a 108-byte V4 header after the 14-byte file header.
    ASSERT_GE(bytes.size(), 14 + 108);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 14), 108u);  // V4 header
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 32);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 30), 3u);  // bit fields
    // The masks start 40 bytes into the info header, at 54, 58, 62 and 66; the fourth, at 66, is
    // alpha.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 66), 0xFF000000u);  // alpha mask
    const DecodeResult r = DecodeImageFile(path);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(SamePixels(r.image, src.size(), [&](int x, int y) { return src.pixel(x, y); }));
}

// A valid 4 x 2 24-bit file to damage.
QByteArray Base()
{
    QByteArray bytes;
    // The picture is 4 pixels of 3 bytes, so each 12-byte row needs no padding and the file is 54
    // + 24 = 78 bytes.
    EXPECT_TRUE(EncodeImageData(TestPicture(4, 2, false), ImageType::Bmp, bytes));
    return bytes;
}

// Takes the array by value and writes v little-endian at byte offset at; the caller must leave 4
// bytes there, and With16 needs 2.
QByteArray With32(QByteArray b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
    return b;
}

QByteArray With16(QByteArray b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
    return b;
}

TEST(BmpCodec, RefusesDamagedFiles)
{
    const QByteArray base = Base();
    ASSERT_EQ(base.size(), 54 + 12 * 2);
    // An RLE8 file to damage: 8-bit, two palette entries.
    QByteArray rle = With16(With32(base, 30, 1), 28, 8);
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // Width is at offset 18 and height at 22; 0x80000000 read as signed is -2^31, and 0xFFFFFFFE
    // is -2. Each case passes if the error contains the listed text.
    const Case cases[] = {
        {"file header and header size only", base.left(18), "truncated header"},
        {"cut inside the info header", base.left(30), "truncated header"},
        {"unknown header size", With32(base, 14, 99), "not a picture type"},
        {"100000 x 100000 pixels", With32(With32(base, 18, 100000), 22, 100000), "exceeds the limit"},
        {"height of -2^31", With32(base, 22, 0x80000000u), "exceeds the limit"},
        {"zero width", With32(base, 18, 0), "invalid size"},
        {"negative width", With32(base, 18, 0xFFFFFFFEu), "invalid size"},
        {"seven bits per pixel", With16(base, 28, 7), "unsupported depth"},
        {"compression 7", With32(base, 30, 7), "unsupported compression 7"},
        {"embedded JPEG", With32(base, 30, 4), "unsupported compression 4"},
        {"RLE8 at 24 bits", With32(base, 30, 1), "compression 1 with 24"},
        {"bit fields at 24 bits", With32(base, 30, 3), "compression 3 with 24"},
        {"pixel data cut short", base.left(base.size() - 13), "truncated pixel data"},
        {"no pixel data", base.left(54), "truncated pixel data"},
        {"run-length data missing", rle.left(54), "truncated pixel data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeImageData(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << qPrintable(r.error);
    }
}

TEST(BmpCodec, RefusesBadBitMasks)
{
    // 16-bit bit fields from the 5-6-5 fixture, with each mask damaged in turn.
    const QByteArray good = ReadFixture(QStringLiteral("bmp_16bit_565_bitfields.bmp"));
    ASSERT_TRUE(DecodeImageData(good).ok());
    // The three masks follow the 40-byte info header at 54, 58 and 62; a zero mask or one with
    // gaps, 0x0505, must be refused.
    for (const auto& [at, mask] : {std::pair{54, 0u}, std::pair{58, 0x0505u}, std::pair{62, 0u}}) {
        const DecodeResult r = DecodeImageData(With32(good, at, mask));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QLatin1String("invalid bit masks"))) << qPrintable(r.error);
    }
    // 60 bytes keeps the first mask and stops inside the second.
    const DecodeResult cut = DecodeImageData(good.left(60));
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error.contains(QLatin1String("truncated bit masks"))) << qPrintable(cut.error);
}

TEST(BmpCodec, BadPixelOffsetFallsBackToTheHeader)
{
    // An offset past the end (or into the header) is ignored: pixels follow the header.
    const QByteArray base = Base();
    // The offset at byte 10 says where pixels start: 0 and 20 point into the headers, 0x7FFFFFF0
    // past the end, and each must still give the original pixels.
    for (quint32 off : {0u, 20u, 0x7FFFFFF0u}) {
        const DecodeResult r = DecodeImageData(With32(base, 10, off));
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        const QImage expected = TestPicture(4, 2, false);
        EXPECT_TRUE(SamePixels(r.image, expected.size(), [&](int x, int y) { return expected.pixel(x, y); }));
    }
}

} // namespace

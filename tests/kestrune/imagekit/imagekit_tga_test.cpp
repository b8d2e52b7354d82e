// TGA codec: every type, depth and origin from small fixtures, claiming files only
// by name or a fully plausible header, round trips, and damaged headers and data.
#include "imagekit_smallformats_testutil.h"

#include <QtCore/QtEndian>

namespace {

using namespace kestrune;
using namespace smallformats;

// Expected colour of a 15- or 16-bit pixel: each channel of the pattern is passed through Widen at
// 5 bits, with the alpha given by the caller.
QRgb Q555(int x, int y, int a)
{
    const QRgb c = Rgb(x, y);
    return qRgba(Widen(qRed(c), 5), Widen(qGreen(c), 5), Widen(qBlue(c), 5), a);
}

TEST(TgaCodec, DecodesEveryVariant)
{
    // One fixture, whether the kit should return it with alpha, and its expected colour at each
    // position; every fixture is 5 x 3.
    struct Variant {
        const char* file;
        bool alpha;
        std::function<QRgb(int, int)> expected;
    };
    // Worked notes: with one alpha bit, pattern alpha of 128 or more is opaque and anything less
    // is clear. In the rows-crossing file, pixel (4, 0) has index 4 and (0, 1) has index 5; both
    // fall in run 1 of four, so a decoder that restarted runs at each row would go wrong there. In
    // the truncated file, pixels 0..7 are all of row 0 plus (0..2, 1).
    const Variant variants[] = {
        // The colour map starts at entry 2.
        {"tga_mapped8_bottomleft.tga", false, [](int x, int y) { return Pal(Idx(x, y, 6)); }},
        {"tga_mapped8_rle_topleft.tga", false, [](int x, int y) { return Pal(Idx(x, y, 3)); }},
        {"tga_rgb16_alpha1_topleft.tga", true, [](int x, int y) { return Q555(x, y, Alpha(x, y) >= 128 ? 255 : 0); }},
        {"tga_rgb15_bottomleft.tga", false, [](int x, int y) { return Q555(x, y, 255); }},
        {"tga_rgb24_bottomleft.tga", false, Rgb},
        // Runs of four pixels that run on from one row into the next.
        {"tga_rgb24_rle_rows_crossing.tga", false, [](int x, int y) { return Rgb((y * 5 + x) / 4 % 5, 0); }},
        {"tga_rgb32_alpha_topleft.tga", true, [](int x, int y) { return WithAlpha(Rgb(x, y), Alpha(x, y)); }},
        {"tga_rgb32_rle_alpha_bottomleft.tga", true, [](int x, int y) { return WithAlpha(Rgb(x, y), Alpha(x, y)); }},
        {"tga_grey8.tga", false, [](int x, int y) { return Grey(qRed(Rgb(x, y))); }},
        {"tga_grey8_rle_topleft.tga", false, [](int x, int) { return Grey(qRed(Rgb(x / 2, 0))); }},
        {"tga_rgb24_right_to_left.tga", false, Rgb},
        // The 2.0 footer says the alpha bytes carry nothing.
        {"tga_rgb32_footer_alpha_unused.tga", false, Rgb},
        // Run-length data that ends after eight pixels: the rest stays black.
        {"tga_rle_truncated.tga", false, [](int x, int y) { return y * 5 + x < 8 ? Rgb(x, y) : kBlack; }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        // Each fixture is decoded from its path, the way callers open files.
        const DecodeResult r = DecodeImageFile(testsupport::FixturePath(QString::fromLatin1(v.file)));
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.info.type, ImageType::Tga);
        // ARGB32 only where alpha carries data; the footer case holds alpha bytes yet comes back
        // as RGB32.
        EXPECT_EQ(r.image.format(), v.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(r.image, QSize(5, 3), v.expected));
    }
}

TEST(TgaCodec, ClaimsFilesByNameOrFullyPlausibleHeader)
{
    const QByteArray tga = ReadFixture(QStringLiteral("tga_rgb24_bottomleft.tga"));
    // An empty read would make every check below meaningless, so the test stops here.
    ASSERT_FALSE(tga.isEmpty());
    EXPECT_EQ(DetectImageType(tga, QStringLiteral("tga")), ImageType::Tga);
    EXPECT_EQ(DetectImageType(tga, QStringLiteral("TGA")), ImageType::Tga);
    // Both spellings of the name are claimed, and with no name the header alone is enough.
    EXPECT_EQ(DetectImageType(tga), ImageType::Tga);
    // Named as another type without a signature of its own: not claimed.
    EXPECT_NE(DetectImageType(tga, QStringLiteral("wbmp")), ImageType::Tga);
    // Stray bits in the descriptor's top: claimed by name only.
    QByteArray odd = tga;
    // Offset 17 is the descriptor byte that Header writes; 0xC0 sets its two top bits.
    odd[17] = char(0xC0);
    EXPECT_EQ(DetectImageType(odd, QStringLiteral("tga")), ImageType::Tga);
    EXPECT_EQ(DetectImageType(odd), ImageType::Unknown);
    // Text is no TGA, whatever its name.
    EXPECT_EQ(DetectImageType(QByteArray("hello, this is a plain text file\n"), QStringLiteral("tga")), ImageType::Unknown);
    ImageInfo info;
    QString error;
    ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QStringLiteral("tga_mapped8_bottomleft.tga")), info, &error));
    EXPECT_EQ(info.size, QSize(5, 3));
    // For the colour-mapped file, the 8 bits per pixel are its index depth, not the depth of the
    // colours.
    EXPECT_EQ(info.bitsPerPixel, 8);
}

TEST(TgaCodec, RoundTripsRunLengthTopLeft)
{
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        // Wider than one packet's 128 pixels, with long flat runs and detail.
        QImage src = TestPicture(300, 9, alpha);
        for (int x = 0; x < 300; ++x) src.setPixel(x, 4, qRgba(9, 8, 7, 255));
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(src, ImageType::Tga, bytes, {}, &error)) << qPrintable(error);
        // At least the 18-byte header plus the 26-byte footer.
        ASSERT_GE(bytes.size(), 18 + 26);
        EXPECT_EQ(bytes[2], 10);                        // run-length true colour
        EXPECT_EQ(quint8(bytes[16]), alpha ? 32 : 24);  // depth
        // 0x20 is common to both cases and marks the top-left origin the test is named for; with
        // alpha, the low bits add 8 alpha bits.
        EXPECT_EQ(quint8(bytes[17]), alpha ? 0x28 : 0x20);
        EXPECT_TRUE(bytes.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18)));
        // Raw size would be 300 * 9 * 3 = 8100 bytes, or 10800 with alpha; run-length coding of
        // the flat stretches has to come in under that.
        EXPECT_LT(bytes.size(), 300 * 9 * (alpha ? 4 : 3));  // the flat stretches shrink
        const DecodeResult r = DecodeImageData(bytes, {}, QStringLiteral("out.tga"));
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // The decode must match the source pixel for pixel, alpha included.
        EXPECT_TRUE(SamePixels(r.image, src.size(), [&](int x, int y) { return src.pixel(x, y); }));
    }
}

// Builds an 18-byte header: colour map type at 1, image type at 2, map length at 5, entry size at
// 7, width at 12 and height at 14 (both little-endian), depth at 16 and descriptor at 17.
// Everything else, including the map start, stays zero.
QByteArray Header(int type, int w, int h, int depth, int desc, int cmType = 0, int cmLength = 0, int cmSize = 0)
{
    QByteArray b(18, '\0');
    b[1] = char(cmType);
    b[2] = char(type);
    qToLittleEndian<quint16>(quint16(cmLength), b.data() + 5);
    b[7] = char(cmSize);
    qToLittleEndian<quint16>(quint16(w), b.data() + 12);
    qToLittleEndian<quint16>(quint16(h), b.data() + 14);
    b[16] = char(depth);
    b[17] = char(desc);
    return b;
}

TEST(TgaCodec, RefusesDamagedFiles)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // Worked cases: 2 x 2 at 24 bits needs 12 pixel bytes and gets 11. Four 24-bit map entries
    // need 12 bytes and get 5. Packet 0x83 has its high bit set, so it is a run of 3 + 1 pixels,
    // and its one pixel needs three bytes but gets only one.
    const Case cases[] = {
        {"header cut short", Header(2, 2, 2, 24, 0).left(12), "not a picture type"},
        {"no image data", Header(0, 2, 2, 24, 0), "no image data"},
        {"type 5", Header(5, 2, 2, 24, 0), "unsupported image type 5"},
        {"colour map entries of 20 bits", Header(1, 2, 2, 8, 0, 1, 4, 20), "colour map entry size 20"},
        {"colour-mapped without a map", Header(1, 2, 2, 8, 0), "without a colour map"},
        {"index depth 16", Header(1, 2, 2, 16, 0, 1, 4, 24), "index depth 16"},
        {"true colour at 12 bits", Header(2, 2, 2, 12, 0), "unsupported depth 12"},
        {"grey at 24 bits", Header(3, 2, 2, 24, 0), "grey depth 24"},
        {"zero width", Header(2, 0, 2, 24, 0), "invalid size"},
        {"65535 x 65535 pixels", Header(2, 65535, 65535, 24, 0), "exceeds the limit"},
        {"pixels cut short", Header(2, 2, 2, 24, 0) + QByteArray(11, 'x'), "truncated pixel data"},
        {"colour map cut short", Header(1, 2, 2, 8, 0, 1, 4, 24) + QByteArray(5, 'x'), "truncated colour map"},
        {"no run-length data", Header(10, 2, 2, 24, 0), "truncated pixel data"},
        {"run packet without its pixel", Header(10, 2, 2, 24, 0) + QByteArray("\x83\x01", 2), "truncated pixel data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages are matched as substrings because the kit puts the path and codec name in front
        // of them.
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("bad.tga"));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << qPrintable(r.error);
    }
}

TEST(TgaCodec, RefusesPicturesTooLargeToWrite)
{
    // A width of 70000 cannot fit the header's 16-bit width field, so writing must fail.
    const QImage wide(70000, 1, QImage::Format_RGB32);
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(EncodeImageData(wide, ImageType::Tga, bytes, {}, &error));
    EXPECT_TRUE(error.contains(QLatin1String("too large"))) << qPrintable(error);
}

} // namespace

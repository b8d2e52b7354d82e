// ICO/CUR codec: the choice of image in the directory, the AND mask, PNG entries,
// the written icon's two payload forms, and damaged directories.
#include "imagekit_smallformats_testutil.h"

#include <QtCore/QtEndian>

namespace {

using namespace kestrune;
using namespace smallformats;

// Six of the 16 pixels of a 4 x 4 fixture are masked: those whose x + y is 0, 3 or 6, such as
// (0,0), (1,2) and (3,3).
bool Masked(int x, int y)
{
    return (x + y) % 3 == 0;  // the AND mask of the fixtures
}

// Each fixture is read through the file path of the kit and must come back as a 4 x 4 ARGB32 image
// of type Ico, the cursor included; masked pixels are expected as 0, fully transparent black.
TEST(IcoCodec, DecodesEveryVariant)
{
    struct Variant {
        const char* file;
        QSize size;
        std::function<QRgb(int, int)> expected;
    };
    const Variant variants[] = {
        // 4-bit paletted: the AND mask makes its pixels transparent.
        {"ico_4bit_and_mask.ico", QSize(4, 4), [](int x, int y) { return Masked(x, y) ? 0u : Pal(Idx(x, y, 16)); }},
        // Three entries: 3 x 3 24-bit, 4 x 4 4-bit, 4 x 4 32-bit; the last is largest and deepest.
        {"ico_pick_largest_deepest.ico", QSize(4, 4), [](int x, int y) { return WithAlpha(Rgb(x, y), Alpha(x, y)); }},
        // 32-bit whose alpha is all zero: the AND mask decides instead.
        {"ico_32bit_zero_alpha_and_mask.ico", QSize(4, 4), [](int x, int y) { return Masked(x, y) ? 0u : Rgb(x, y); }},
        {"cur_24bit_and_mask.cur", QSize(4, 4), [](int x, int y) { return Masked(x, y) ? 0u : Rgb(x, y); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        const DecodeResult r = DecodeImageFile(testsupport::FixturePath(QString::fromLatin1(v.file)));
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.info.type, ImageType::Ico);
        EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
        EXPECT_TRUE(SamePixels(r.image, v.size, v.expected));
    }
}

// Depends on the PNG codec: the largest entry (5 x 4) is a PNG.
TEST(IcoCodec, DecodesPngEntryThroughThePngCodec)
{
    ImageInfo info;
    QString error;
    const QString path = testsupport::FixturePath(QStringLiteral("ico_png_entry.ico"));
    // Information alone already reports the size and depth of the PNG entry, the largest in the
    // directory, while the decoded result below still reports the Ico type rather than PNG.
    ASSERT_TRUE(ReadImageInfo(path, info, &error)) << qPrintable(error);
    EXPECT_EQ(info.size, QSize(5, 4));
    EXPECT_EQ(info.bitsPerPixel, 32);
    const DecodeResult r = DecodeImageFile(path);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_EQ(r.info.type, ImageType::Ico);
    EXPECT_TRUE(SamePixels(r.image, QSize(5, 4), [](int x, int y) { return WithAlpha(Rgb(x, y), Alpha(x, y)); }));
}

// Information follows the same choice of entry as decoding and reports the stored depth, so the
// 4-bit fixture gives 4 bits a pixel although its decode is ARGB32.
TEST(IcoCodec, InfoDescribesTheChosenImage)
{
    ImageInfo info;
    QString error;
    ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QStringLiteral("ico_pick_largest_deepest.ico")), info, &error));
    EXPECT_EQ(info.size, QSize(4, 4));
    EXPECT_EQ(info.bitsPerPixel, 32);
    ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QStringLiteral("ico_4bit_and_mask.ico")), info, &error));
    EXPECT_EQ(info.bitsPerPixel, 4);
}

TEST(IcoCodec, SmallPicturesRoundTripAsDibWithMask)
{
    QImage src = TestPicture(16, 10, true);
    src.setPixel(3, 2, 0x00000000u);  // fully transparent pixels set the AND mask
    // A transparent pixel whose colour bits are not zero: its mask bit is set, and the decode
    // below must still return 0x00123456, so the colour survives beside the mask.
    src.setPixel(15, 9, 0x00123456u);
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(EncodeImageData(src, ImageType::Ico, bytes, {}, &error)) << qPrintable(error);
    ASSERT_GE(bytes.size(), 22 + 40);
    EXPECT_EQ(quint8(bytes[6]), 16);
    EXPECT_EQ(quint8(bytes[7]), 10);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 12), 32);  // bits
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 18), 22u);  // offset
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 22), 40u);  // DIB header
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 30), 20);    // XOR and AND rows
    // The mask follows the 40-byte header and 16 x 10 pixels of 4 bytes: 22 + 40 + 640 = 702.
    const qint64 maskStart = 22 + 40 + 16 * 10 * 4;
    // Each mask row is 16 bits, 2 bytes, padded to a multiple of 4, so the file ends at 702 + 4 x
    // 10 = 742.
    const qint64 maskStride = 4;
    EXPECT_EQ(bytes.size(), maskStart + maskStride * 10);
    // Row 2 from the top is stored row 7; pixel 3 is bit 4 of its first byte.
    EXPECT_EQ(quint8(bytes[maskStart + 7 * maskStride]) & 0x10, 0x10);
    // Pixel (15, 9) is on the bottom row, which is stored first, and is bit 0 of its second byte,
    // since bit 7 of a byte is its leftmost pixel.
    EXPECT_EQ(quint8(bytes[maskStart + 0 * maskStride + 1]) & 0x01, 0x01);  // (15, 9)
    const DecodeResult r = DecodeImageData(bytes);
    ASSERT_TRUE(r.ok()) << qPrintable(r.error);
    EXPECT_TRUE(SamePixels(r.image, src.size(), [&](int x, int y) { return src.pixel(x, y); }));
    // Opaque pictures come back opaque.
    const QImage opaque = TestPicture(5, 7, false);
    ASSERT_TRUE(EncodeImageData(opaque, ImageType::Ico, bytes, {}, &error)) << qPrintable(error);
    const DecodeResult o = DecodeImageData(bytes, {}, QStringLiteral("x.ico"));
    ASSERT_TRUE(o.ok()) << qPrintable(o.error);
    EXPECT_TRUE(SamePixels(o.image, opaque.size(), [&](int x, int y) { return opaque.pixel(x, y); }));
}

// Depends on the PNG codec for the payload.
TEST(IcoCodec, LargePicturesRoundTripAsPng)
{
    // A side of 256 or more switches the payload to PNG; the directory byte for such a side is 0,
    // as (300, 20) and (20, 256) each show on one side.
    for (const QSize size : {QSize(256, 256), QSize(300, 20), QSize(20, 256)}) {
        SCOPED_TRACE(size.width());
        const QImage src = TestPicture(size.width(), size.height(), true);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(src, ImageType::Ico, bytes, {}, &error)) << qPrintable(error);
        EXPECT_EQ(quint8(bytes[6]), size.width() >= 256 ? 0 : size.width());
        EXPECT_EQ(quint8(bytes[7]), size.height() >= 256 ? 0 : size.height());
        // The payload starts right after the 22-byte directory with the PNG signature.
        EXPECT_TRUE(bytes.mid(22, 8) == QByteArray("\x89PNG\r\n\x1A\n", 8));
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.info.type, ImageType::Ico);
        EXPECT_TRUE(SamePixels(r.image, src.size(), [&](int x, int y) { return src.pixel(x, y); }));
    }
}

// Taken by value, so each call returns a changed copy and leaves the caller's bytes alone, which
// lets the cases below nest calls on the same base.
QByteArray With32(QByteArray b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
    return b;
}

TEST(IcoCodec, RefusesDamagedFiles)
{
    QByteArray base;
    ASSERT_TRUE(EncodeImageData(TestPicture(4, 4, true), ImageType::Ico, base));
    ASSERT_TRUE(DecodeImageData(base).ok());
    QByteArray reserved = base;
    reserved[0] = 1;
    QByteArray kind = base;
    kind[2] = 3;
    QByteArray count = base;
    count[4] = 0;
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // Offsets of the single-entry icon: 0 reserved, 2 type, 4 count, 14 entry data size, 18 entry
    // data offset, then the DIB header at 22 with its size there, its width at 26 and its doubled
    // height at 30, so 200000 rows stand for a 100000-pixel picture; damage to the directory fails
    // as an unrecognised type.
    const Case cases[] = {
        {"reserved word set", reserved, "not a picture type"},
        {"type 3", kind, "not a picture type"},
        {"no entries", count, "not a picture type"},
        {"directory cut short", base.left(12), "not a picture type"},
        {"entry past the end", With32(base, 18, 0x10000), "no usable image"},
        {"100000 x 100000 DIB", With32(With32(base, 26, 100000), 30, 200000), "exceeds the limit"},
        {"unknown DIB header", With32(base, 22, 77), "not a picture type"},
        {"pixels cut short", base.left(22 + 40 + 20), "truncated pixel data"},
        {"zero-sized entry", With32(base, 14, 0), "no usable image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("x.ico"));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << qPrintable(r.error);
    }
}

// Built by hand: a directory of one entry with width and height bytes 0, 32 bits and data at
// offset 22, holding only a PNG signature, an IHDR of 100000 x 100000 RGBA at 8 bits and a zero
// CRC; the size alone must be refused.
TEST(IcoCodec, PngEntryClaiming100000PixelsASideIsRefused)
{
    QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(100000, ihdr.data());
    qToBigEndian<quint32>(100000, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 6;
    png += ihdr + QByteArray(4, '\0');
    QByteArray ico("\0\0\1\0\1\0", 6);
    ico += QByteArray("\0\0\0\0\1\0\x20\0", 8);
    QByteArray tail(8, '\0');
    qToLittleEndian<quint32>(quint32(png.size()), tail.data());
    qToLittleEndian<quint32>(22, tail.data() + 4);
    ico += tail + png;
    const DecodeResult r = DecodeImageData(ico, {}, QStringLiteral("big.ico"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QLatin1String("exceeds the limit"))) << qPrintable(r.error);
}

} // namespace

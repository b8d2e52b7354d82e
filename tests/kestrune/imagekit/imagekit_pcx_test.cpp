// PCX codec: mono, EGA planes, 256 colours, 24-bit planes with padded lines and runs
// that carry over, round trips of the written version 5 form, damaged headers.
#include "imagekit_smallformats_testutil.h"

#include <QtCore/QtEndian>

namespace {

using namespace kestrune;
using namespace smallformats;

// The standard EGA colours, used when a file carries no palette.
QRgb Ega(int i)
{
    // Channels that are on get 0xAA at normal intensity. With bit 8 set, they get 0xFF over a base
    // of 0x55. For example, 9 gives (0x55, 0x55, 0xFF) and 7 gives (0xAA, 0xAA, 0xAA). Index 6 is
    // the one exception, with green at 0x55.
    const int lo = 0xAA, hi = 0x55;
    if (i == 6) return qRgb(0xAA, 0x55, 0);
    const int base = i & 8 ? hi : 0;
    const int on = i & 8 ? 0xFF : lo;
    return qRgb(i & 4 ? on : base, i & 2 ? on : base, i & 1 ? on : base);
}

TEST(PcxCodec, DecodesEveryVariant)
{
    struct Variant {
        const char* file;
        std::function<QRgb(int, int)> expected;
    };
    // Every variant is a 5 x 3 picture, compared pixel by pixel with the pattern its file was made
    // from.
    const Variant variants[] = {
        {"pcx_1bit_mono.pcx", [](int x, int y) { return Idx(x, y, 2) ? 0xFFFFFFFFu : kBlack; }},
        {"pcx_4plane_ega_palette.pcx", [](int x, int y) { return Pal(Idx(x, y, 16)); }},
        {"pcx_4plane_v3_default_ega.pcx", [](int x, int y) { return Ega(Idx(x, y, 16)); }},
        {"pcx_8bit_palette.pcx", [](int x, int y) { return Pal(Idx(x, y, 9)); }},
        // Eight bytes per line for five pixels.
        {"pcx_24bit_padded_lines.pcx", Rgb},
        {"pcx_24bit_runs_across_lines.pcx", [](int, int) { return qRgb(0x33, 0x33, 0x33); }},
        // Cut after the first line and a bit: what is missing stays black.
        {"pcx_24bit_truncated.pcx", [](int x, int y) { return y == 0 ? Rgb(x, y) : kBlack; }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        // Decoding goes through the file path, so the PCX type has to be detected from the
        // content.
        const DecodeResult r = DecodeImageFile(testsupport::FixturePath(QString::fromLatin1(v.file)));
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_EQ(r.info.type, ImageType::Pcx);
        EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(r.image, QSize(5, 3), v.expected));
    }
    ImageInfo info;
    QString error;
    // From the header alone, the four-plane file is expected to report 4 bits per pixel.
    ASSERT_TRUE(ReadImageInfo(testsupport::FixturePath(QStringLiteral("pcx_4plane_ega_palette.pcx")), info, &error));
    EXPECT_EQ(info.bitsPerPixel, 4);
}

TEST(PcxCodec, RoundTripsAsVersion5ThreePlanes)
{
    // Width 7 is odd, so bytes per line must be padded to an even count; 200 is wide enough for
    // long runs; 1 x 1 is the smallest picture.
    for (const QSize size : {QSize(7, 3), QSize(200, 5), QSize(1, 1)}) {
        SCOPED_TRACE(size.width());
        QImage src = TestPicture(size.width(), size.height(), false);
        if (size.width() > 100) {
            // Bytes of 0xC0 and above are run markers in PCX, so 0xC5 can only be stored as a run.
            // A 200-pixel run is longer than the 63 that one count byte holds, so it has to be
            // split.
            for (int x = 0; x < size.width(); ++x) src.setPixel(x, 2, qRgb(0xC5, 0xC5, 0xC5));  // long runs of escape-range bytes
        }
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(src, ImageType::Pcx, bytes, {}, &error)) << qPrintable(error);
        ASSERT_GE(bytes.size(), 128);
        // The header is expected to show: manufacturer 0x0A, version 5, RLE encoding, 8 bits per
        // plane, 3 planes at offset 65, and little-endian bytes per line at offset 66.
        EXPECT_EQ(bytes[0], 0x0A);
        EXPECT_EQ(bytes[1], 5);
        EXPECT_EQ(bytes[2], 1);
        EXPECT_EQ(bytes[3], 8);
        EXPECT_EQ(bytes[65], 3);
        const int bpl = qFromLittleEndian<quint16>(bytes.constData() + 66);
        EXPECT_EQ(bpl % 2, 0);
        EXPECT_GE(bpl, size.width());
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << qPrintable(r.error);
        EXPECT_TRUE(SamePixels(r.image, src.size(), [&](int x, int y) { return src.pixel(x, y); }));
    }
}

QByteArray Header(int version, int bits, int planes, int w, int h, int bpl)
{
    // Only the fields the decoder checks are set; the palette and the rest stay zero.
    QByteArray b(128, '\0');
    b[0] = 0x0A;
    b[1] = char(version);
    b[2] = 1;
    b[3] = char(bits);
    // The size is stored as the largest coordinates, w - 1 and h - 1, with both minimums left at
    // 0.
    qToLittleEndian<quint16>(quint16(w - 1), b.data() + 8);
    qToLittleEndian<quint16>(quint16(h - 1), b.data() + 10);
    b[65] = char(planes);
    qToLittleEndian<quint16>(quint16(bpl), b.data() + 66);
    return b;
}

TEST(PcxCodec, RefusesDamagedFiles)
{
    QByteArray inverted = Header(5, 8, 3, 4, 4, 4);
    // xmin becomes 10 while xmax is 3.
    qToLittleEndian<quint16>(10, inverted.data() + 4);  // xmin past xmax
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // In the limit case, 65534 and 65535 still fit 16 bits, so the header is well formed and only
    // the pixel count is refused. "\xC5" is a run marker whose value byte never comes.
    const Case cases[] = {
        {"header cut short", Header(5, 8, 3, 4, 4, 4).left(100), "truncated header"},
        {"version 6", Header(6, 8, 3, 4, 4, 4) + "\x01", "not a picture type"},
        {"3 bits per pixel", Header(5, 3, 1, 4, 4, 4), "not a picture type"},
        {"8 bits in 2 planes", Header(5, 8, 2, 4, 4, 4), "unsupported layout: 8 bits in 2 planes"},
        {"xmin past xmax", inverted, "invalid size"},
        {"bytes per line too small", Header(5, 8, 3, 40, 4, 38), "bytes per line 38 too small"},
        {"65535 x 65536 pixels", Header(5, 8, 3, 65535, 65536, 65535), "exceeds the limit"},
        {"no pixel data", Header(5, 8, 3, 4, 4, 4), "truncated pixel data"},
        {"a run without its value", Header(5, 8, 3, 4, 4, 4) + "\xC5", "truncated pixel data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("bad.pcx"));
        EXPECT_FALSE(r.ok());
        // The expected error is matched as a substring, not as the whole message.
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << qPrintable(r.error);
    }
}

} // namespace

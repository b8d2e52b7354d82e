// Sun raster reader and writer: depths 1, 8 (colour map or grey), 24 (BGR and the
// RGB format type), 32 (alpha in the pad byte), the run-length type with its 0x80
// escape, 16-bit row padding, and refused bad files.
#include "imagekit_smallformats_util.h"

#include "imagekit/codec.h"

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using namespace smallformats;

constexpr QRgb W = 0xFFFFFFFFu;
constexpr QRgb B = 0xFF000000u;

QByteArray Header(quint32 w, quint32 h, quint32 depth, quint32 length, quint32 type, quint32 mapType = 0,
                  quint32 mapLength = 0)
{
    QByteArray out;
    for (quint32 v : {0x59A66A95u, w, h, depth, length, type, mapType, mapLength}) PutU32be(out, v);
    return out;
}

quint32 HeaderField(const QByteArray& bytes, int index)
{
    ByteReader r(bytes, index * 4);
    return r.u32be();
}

TEST(Ras, ReadsFixtures)
{
    const FixtureCase cases[] = {
        // No colour map: 1 is black. Rows of ten pixels take two bytes.
        {"ras_1bit_width10.ras", 10, 2, 1, {B, W, W, W, W, W, W, W, W, B, W, B, B, B, B, B, B, B, B, B}},
        // Four map entries; index 5 is beyond the map and shows black. Rows padded to 4 bytes.
        {"ras_8bit_colormap.ras", 3, 2, 8,
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30), B, qRgb(255, 0, 0)}},
        {"ras_8bit_grey.ras", 2, 1, 8, {qRgb(0, 0, 0), qRgb(200, 200, 200)}},
        {"ras_24bit_bgr_odd_width.ras", 3, 2, 24,
         {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(7, 8, 9)}},
        {"ras_24bit_rgb_format.ras", 1, 2, 24, {qRgb(1, 2, 3), qRgb(200, 100, 50)}},
        {"ras_32bit_alpha.ras", 2, 1, 32, {qRgba(1, 2, 3, 128), qRgba(10, 20, 30, 255)}},
        // Pad bytes all zero: an opaque picture, not an invisible one.
        {"ras_32bit_zero_pad_opaque.ras", 2, 1, 32, {qRgb(1, 2, 3), qRgb(10, 20, 30)}},
        // A run across the row boundary, escaped single 0x80 bytes, a run of 0xFF.
        {"ras_rle_24bit_escapes.ras", 4, 2, 24, {B, B, B, B, B, qRgb(2, 1, 0x80), W, qRgb(0x80, 0xFF, 0xFF)}},
    };
    for (const FixtureCase& c : cases) CheckFixture(c, ImageType::Ras);

    const DecodeResult opaque = DecodeImageData(Fixture("ras_32bit_zero_pad_opaque.ras"));
    EXPECT_EQ(opaque.image.format(), QImage::Format_RGB32);
    const DecodeResult alpha = DecodeImageData(Fixture("ras_32bit_alpha.ras"));
    EXPECT_EQ(alpha.image.format(), QImage::Format_ARGB32);
}

TEST(Ras, RunLengthEscapes)
{
    // 0x80 0 is one 0x80; 0x80 n v is n + 1 copies of v, up to 256.
    const QByteArray data = QByteArray("\x80\x00\x07\x80\x00" "\x80\x01\x80\x09" "\x80\xFF\x05\x80\x01\x05", 15);
    const DecodeResult r = DecodeImageData(Header(2, 44, 24, quint32(data.size()), 2) + data);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.pixel(0, 0), qRgb(0x80, 7, 0x80));
    EXPECT_EQ(r.image.pixel(1, 0), qRgb(9, 0x80, 0x80));
    for (int y = 1; y < 44; ++y)
        for (int x = 0; x < 2; ++x) ASSERT_EQ(r.image.pixel(x, y), qRgb(5, 5, 5)) << x << "," << y;
    // One byte short of the last run.
    const QByteArray cut = data.left(data.size() - 3);
    EXPECT_FALSE(DecodeImageData(Header(2, 44, 24, 0, 2) + cut).ok());
}

TEST(Ras, RoundTrips)
{
    QImage escapes(40, 3, QImage::Format_RGB32);
    escapes.fill(Qt::black);
    const QRgb tricky[] = {qRgb(0x80, 0x80, 1), qRgb(1, 0x80, 2), qRgb(0x80, 0x80, 0x80), qRgb(0x80, 1, 0x80)};
    for (int x = 0; x < 12; ++x) escapes.setPixel(28 + x, 1, tricky[x % 4]);
    QImage flatAlpha(9, 5, QImage::Format_ARGB32);
    flatAlpha.fill(qRgba(0x80, 0x80, 0x80, 0x80));
    QImage flat(33, 4, QImage::Format_RGB32);
    flat.fill(qRgb(90, 90, 90));  // runs of equal bytes: BGR of a grey

    struct Case {
        const char* what;
        QImage image;
        quint32 depth;
        quint32 type;  // 1 stored, 2 run-length
    };
    const Case cases[] = {
        {"noise, odd width", Noise(5, 3, false, 1), 24, 1},
        {"flat", flat, 24, 2},
        {"0x80 bytes", escapes, 24, 2},
        {"noise with alpha", Noise(3, 4, true, 2), 32, 1},
        {"flat with alpha", flatAlpha, 32, 2},
        {"one pixel", Noise(1, 1, false, 5), 24, 1},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(EncodeImageData(c.image, ImageType::Ras, bytes, {}, &error)) << c.what << error.toStdString();
        EXPECT_EQ(HeaderField(bytes, 3), c.depth) << c.what;
        EXPECT_EQ(HeaderField(bytes, 5), c.type) << c.what;
        EXPECT_EQ(HeaderField(bytes, 4), quint32(bytes.size() - 32)) << c.what;
        EXPECT_EQ(HeaderField(bytes, 6), 0u) << c.what;
        const qint64 rowBytes = (qint64(c.image.width()) * c.depth + 15) / 16 * 2;
        if (c.type == 1) {
            EXPECT_EQ(bytes.size(), 32 + rowBytes * c.image.height()) << c.what;
        } else {
            EXPECT_LT(bytes.size(), 32 + rowBytes * c.image.height()) << c.what;
        }
        const DecodeResult r = DecodeImageData(bytes);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.image, c.image.convertToFormat(r.image.format())) << c.what;
        EXPECT_EQ(r.image.hasAlphaChannel(), c.depth == 32) << c.what;
    }
}

TEST(Ras, BadFilesGiveErrors)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    const QByteArray pixels(8, '\x11');
    const Case cases[] = {
        {"header cut", Header(2, 2, 24, 16, 1).left(20), "truncated header"},
        {"depth 7", Header(2, 2, 7, 0, 1) + pixels, "unsupported depth 7"},
        {"type 4", Header(2, 2, 8, 0, 4) + pixels, "unsupported type 4"},
        {"map type 3", Header(2, 2, 8, 0, 1, 3, 0) + pixels, "unsupported colour map type 3"},
        {"map length without map", Header(2, 2, 8, 0, 1, 0, 6) + pixels, "colour map length"},
        {"map cut", Header(2, 2, 8, 0, 1, 1, 768) + pixels, "truncated colour map"},
        {"pixels cut", Header(3, 2, 24, 0, 1) + QByteArray(19, '\x11'), "truncated pixel data"},
        {"run without count", Header(2, 1, 8, 0, 2) + QByteArray("\x01\x80", 2), "truncated pixel data"},
        {"run without value", Header(2, 1, 8, 0, 2) + QByteArray("\x80\x05", 2), "truncated pixel data"},
        {"runs too short", Header(100, 100, 8, 0, 2) + QByteArray("\x80\xFF\x01\x80\xFF\x01", 6), "truncated pixel data"},
        // The length field of run-length data bounds what is read.
        {"length bounds runs", Header(2, 1, 8, 1, 2) + QByteArray("\x80\x01\x05", 3), "truncated pixel data"},
        {"zero width", Header(0, 2, 8, 0, 1) + pixels, "invalid size"},
        {"huge", Header(100000, 100000, 24, 0, 1) + pixels, "exceeds the limit"},
        {"huge run-length", Header(100000, 100000, 24, 0, 2) + pixels, "exceeds the limit"},
        {"big run-length from a tiny file", Header(10000, 10000, 32, 0, 2) + QByteArray("\x80\xFF\x00", 3), "truncated pixel data"},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(c.bytes);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << c.what << " -> " << r.error.toStdString();
    }
}

} // namespace

// The kit's decode pipeline, driven through a codec made for the test: regions and
// sizes asked in shown orientation reach the codec in stored orientation, and what
// comes back is cropped, converted and turned upright.
#include "imagekit/codec.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;

// Type value reported by the test's own codec; the detection and extension tests below expect to
// get it back from the kit.
constexpr auto kProbeType = static_cast<ImageType>(900);

// "PROBE" w h orientation (one byte each); pixel (x, y) of the stored picture is rgb(x, y, 7).
class ProbeCodec final : public ImageCodec {
public:
    ImageType type() const override { return kProbeType; }
    QString name() const override { return QStringLiteral("PROBE"); }
    QStringList extensions() const override { return {QStringLiteral("probe")}; }
    bool sniff(QByteArrayView head, const QString&) const override { return head.startsWith("PROBE"); }
    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        // Reading starts right after the five bytes of PROBE, so width, height and orientation sit
        // at offsets 5, 6 and 7.
        ByteReader r(data, 5);
        const int w = r.u8(), h = r.u8(), o = r.u8();
        // A header shorter than eight bytes leaves a field unread. The kit later puts the path and
        // codec name in front of this message.
        if (r.failed()) {
            error = QStringLiteral("truncated header");
            return false;
        }
        // A width or height byte of 255 stands for 100000, so a tiny file can claim a picture far
        // beyond any pixel limit; any other byte is the size itself.
        info.size = QSize(w == 255 ? 100000 : w, h == 255 ? 100000 : h);
        info.bitsPerPixel = 24;
        info.orientation = o;
        return true;
    }
    // Ignores request.region and always returns the whole stored picture, so every crop, format
    // change and turn seen in these tests is the kit's work. The request is kept so tests can
    // check what the kit asked for.
    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        lastRequest = request;
        ImageInfo info;
        if (!readInfo(data, info, error)) return false;
        // maxPixels from the request goes to AllocateImage, so an oversized header fails here with
        // a null image and the error filled in.
        QImage image = AllocateImage(info.size.width(), info.size.height(), QImage::Format_RGB888, request.maxPixels, error);
        if (image.isNull()) return false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, 7));
        out.image = image;
        return true;
    }
    // The last request any instance received, shared by all of them; tests read it right after a
    // decode.
    static inline CodecRequest lastRequest;
};
// Registration is what lets DetectImageType, ImageTypeFromExtension and DecodeImageData reach this
// codec.
KESTRUNE_REGISTER_CODEC(ProbeCodec)

QByteArray Probe(int w, int h, int orientation)
{
    // Each field is a single byte, so sizes above 255 cannot be written, and 255 itself means
    // 100000 to the codec.
    return QByteArray("PROBE") + char(w) + char(h) + char(orientation);
}

TEST(ImageKit, DetectsByContentNotByName)
{
    // The bytes start with PROBE, so the probe type wins over the .jpg name; the next line shows
    // that a .probe name alone is not enough.
    EXPECT_EQ(DetectImageType(Probe(2, 2, 1), QStringLiteral("photo.jpg")), kProbeType);
    EXPECT_EQ(DetectImageType(QByteArray("nothing we know"), QStringLiteral("x.probe")), ImageType::Unknown);
    // Extension lookup ignores case: PROBE matches the codec's lowercase probe.
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("PROBE")), kProbeType);
}

TEST(ImageKit, OrientationTurnsThePictureUpright)
{
    // Stored 4 x 2; every orientation's shown position of stored pixel (0, 0) and (3, 1).
    struct Case {
        int o;
        QSize shown;
        QPoint origin;  // where stored (0, 0) lands
        QPoint corner;  // where stored (3, 1) lands
    };
    // Worked case, orientation 6: the shown picture is 2 x 4; stored (0, 0) lands at (1, 0) and
    // stored (3, 1) lands at (0, 3). Orientations 5 to 8 swap width and height, and 1 to 4 keep
    // them.
    const Case cases[] = {
        {1, {4, 2}, {0, 0}, {3, 1}}, {2, {4, 2}, {3, 0}, {0, 1}}, {3, {4, 2}, {3, 1}, {0, 0}},
        {4, {4, 2}, {0, 1}, {3, 0}}, {5, {2, 4}, {0, 0}, {1, 3}}, {6, {2, 4}, {1, 0}, {0, 3}},
        {7, {2, 4}, {1, 3}, {0, 0}}, {8, {2, 4}, {0, 3}, {1, 0}},
    };
    for (const Case& c : cases) {
        const DecodeResult r = DecodeImageData(Probe(4, 2, c.o));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.shown) << c.o;
        // The reported size is the shown one as well, not the stored 4 x 2.
        EXPECT_EQ(r.info.size, c.shown) << c.o;
        // The codec hands back RGB888, and the kit returns it as RGB32.
        EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(r.image.pixel(c.origin), qRgb(0, 0, 7)) << c.o;
        EXPECT_EQ(r.image.pixel(c.corner), qRgb(3, 1, 7)) << c.o;
    }
}

TEST(ImageKit, RegionIsAskedInShownPixels)
{
    // Rotated 90 degrees clockwise (6): stored 10 x 6 is shown 6 x 10.
    DecodeRequest request;
    request.region = QRect(1, 2, 3, 4);  // shown
    const DecodeResult r = DecodeImageData(Probe(10, 6, 6), request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.region, request.region);
    // The kit crops the codec's full picture to 3 x 4. It asked for stored (2, 2, 4, 3): shown
    // columns 1..3 become stored rows 4..2 (6 - 1 - x), and shown rows 2..5 become stored columns
    // 2..5.
    EXPECT_EQ(r.image.size(), QSize(3, 4));
    // Shown (x, y) comes from stored (y, h - 1 - x) for orientation 6.
    EXPECT_EQ(ProbeCodec::lastRequest.region, QRect(2, 2, 4, 3));
    // Crop pixel (x, y) is shown (1 + x, 2 + y), which comes from stored (2 + y, 5 - (1 + x)); for
    // example, crop (0, 0) reads stored (2, 4).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(r.image.pixel(x, y), qRgb(2 + y, 6 - 1 - (1 + x), 7));

    // This region lies wholly outside the 10 x 6 picture, and the decode is refused.
    request.region = QRect(50, 50, 5, 5);
    EXPECT_FALSE(DecodeImageData(Probe(10, 6, 1), request).ok());
}

TEST(ImageKit, HugeHeadersAreRefusedBeforeAllocation)
{
    // Width and height bytes of 255 make 100000 x 100000 pixels. The error gives the path, then
    // the codec name, then the message.
    const DecodeResult r = DecodeImageData(Probe(255, 255, 1), {}, QStringLiteral("/pics/huge.probe"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("/pics/huge.probe: PROBE: "))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("exceeds the limit"))) << r.error.toStdString();

    DecodeRequest small;
    // 4 x 4 is 16 pixels: a limit of 15 refuses it and 16 allows it, so a picture exactly at the
    // limit passes.
    small.maxPixels = 15;
    EXPECT_FALSE(DecodeImageData(Probe(4, 4, 1), small).ok());
    small.maxPixels = 16;
    EXPECT_TRUE(DecodeImageData(Probe(4, 4, 1), small).ok());
}

TEST(ImageKit, WritersStoreAlphaOnlyWhereSomePixelIsNotOpaque)
{
    // One rule for every writer that can hold alpha: an alpha channel opaque everywhere
    // is dropped, any translucent pixel keeps it.
    QImage opaque(6, 4, QImage::Format_ARGB32);
    opaque.fill(qRgba(10, 120, 200, 255));
    // This copy shares data with opaque until setPixel detaches it, so opaque stays opaque
    // everywhere.
    QImage translucent = opaque;
    translucent.setPixel(2, 1, qRgba(10, 120, 200, 77));
    for (ImageType type : {ImageType::Bmp, ImageType::Tga, ImageType::Png, ImageType::Ras, ImageType::Tif, ImageType::Jp2}) {
        SCOPED_TRACE(ImageTypeName(type).toStdString());
        EncodeOptions lossless;
        // Quality 100 for every writer, and the test expects the alpha value 77 to come back
        // unchanged.
        lossless.quality = 100;
        QByteArray plain, withAlpha;
        ASSERT_TRUE(EncodeImageData(opaque, type, plain, lossless));
        ASSERT_TRUE(EncodeImageData(translucent, type, withAlpha, lossless));
        // Dropping the all-opaque channel makes the plain file smaller than the translucent one.
        EXPECT_LT(plain.size(), withAlpha.size());
        const DecodeResult a = DecodeImageData(plain);
        const DecodeResult b = DecodeImageData(withAlpha);
        ASSERT_TRUE(a.ok()) << qPrintable(a.error);
        ASSERT_TRUE(b.ok()) << qPrintable(b.error);
        EXPECT_EQ(a.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(b.image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(b.image.pixel(2, 1)), 77);
    }
    // An RGB32 image has no alpha channel and reports no transparency.
    EXPECT_FALSE(imagekit::HasTransparency(QImage(2, 2, QImage::Format_RGB32)));
    EXPECT_EQ(imagekit::Luma(qRgb(255, 255, 255)), 255);
    // Pure red weighs 76 of white's 255 in Luma.
    EXPECT_EQ(imagekit::Luma(qRgb(255, 0, 0)), 76);
}

TEST(ImageKit, ErrorsNameFileAndType)
{
    // Three header bytes are needed after PROBE and only one is given, so readInfo fails, and the
    // kit formats the error as path, codec name, message.
    const DecodeResult truncated = DecodeImageData(QByteArray("PROBE\x02"), {}, QStringLiteral("t.probe"));
    EXPECT_EQ(truncated.error, QStringLiteral("t.probe: PROBE: truncated header"));
    const DecodeResult missing = DecodeImageFile(QStringLiteral("/no/such/file.jpg"));
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("/no/such/file.jpg: "))) << missing.error.toStdString();
    // Empty data is refused.
    EXPECT_FALSE(DecodeImageData(QByteArrayView()).ok());

    QString error;
    // Unknown as the target type is refused with "not supported", whatever the path's extension.
    EXPECT_FALSE(EncodeImageFile(QImage(2, 2, QImage::Format_RGB32), QStringLiteral("/tmp/x.probe"), ImageType::Unknown, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not supported"))) << error.toStdString();
}

} // namespace

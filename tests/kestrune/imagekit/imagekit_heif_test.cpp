// HEIF (HEVC) and AVIF (AV1) over libheif: the primary image with and without
// alpha, recognition by brand, and broken or hostile files.
#include "imagekit/codec.h"
#include "imagekit_modern_util.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using modern::Fixture;

TEST(Heif, DecodesHeicAndAvif)
{
    struct Case {
        const char* file;
        bool alpha;
    };
    const Case cases[] = {
        {"heif_quadrants_24x16.heic", false},
        {"heif_quadrants_alpha_24x16.heic", true},
        {"avif_quadrants_24x16.avif", false},
        {"avif_quadrants_alpha_24x16.avif", true},
    };
    for (const Case& c : cases) {
        const QByteArray data = Fixture(c.file);
        EXPECT_EQ(DetectImageType(data), ImageType::Heif) << c.file;
        const DecodeResult r = DecodeImageData(data, {}, QLatin1String(c.file));
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
        EXPECT_EQ(r.info.size, QSize(24, 16)) << c.file;
        EXPECT_EQ(r.info.bitsPerPixel, c.alpha ? 32 : 24) << c.file;
        ASSERT_EQ(r.image.size(), QSize(24, 16)) << c.file;
        EXPECT_EQ(r.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32) << c.file;
        // Lossy with subsampled chroma: compare the quadrants' inner pixels.
        for (int y : {2, 4, 5, 10, 12, 13})
            for (int x : {2, 5, 8, 14, 17, 20}) {
                const QRgb colour = modern::Quadrant(x, y, 24, 16);
                const QRgb want = qRgba(qRed(colour), qGreen(colour), qBlue(colour), c.alpha ? modern::QuadrantAlpha(x, y, 24, 16) : 255);
                EXPECT_LE(modern::Difference(r.image.pixel(x, y), want), 24)
                    << c.file << " at " << x << "," << y << ": " << modern::Hex(r.image.pixel(x, y));
            }
    }
}

// An "ftyp" box with the given brands.
QByteArray Ftyp(const char* major, std::initializer_list<const char*> compatible)
{
    QByteArray box;
    PutU32be(box, std::uint32_t(16 + 4 * compatible.size()));
    box += "ftyp";
    box += major;
    PutU32be(box, 0);
    for (const char* b : compatible) box += b;
    return box;
}

TEST(Heif, RecognisedByBrand)
{
    EXPECT_EQ(DetectImageType(Ftyp("heic", {"mif1", "heic"})), ImageType::Heif);
    EXPECT_EQ(DetectImageType(Ftyp("mif1", {"mif1", "avif"})), ImageType::Heif);
    EXPECT_EQ(DetectImageType(Ftyp("avis", {})), ImageType::Heif);
    // Video files share the box format but not the brands.
    EXPECT_EQ(DetectImageType(Ftyp("isom", {"isom", "mp41"})), ImageType::Unknown);
    EXPECT_EQ(DetectImageType(QByteArray("\x00\x00\x00\x08" "ftyp", 8)), ImageType::Unknown);
    // Found by the fuzzer: a box that claims more than the file holds, cut before its brand.
    EXPECT_EQ(DetectImageType(QByteArray("\x00\x00\x00\x3B" "ftyp)", 9)), ImageType::Unknown);
    for (const char* ext : {"heic", "heif", "avif"}) EXPECT_EQ(ImageTypeFromExtension(QLatin1String(ext)), ImageType::Heif) << ext;
    EXPECT_TRUE(CanReadImageType(ImageType::Heif));
    EXPECT_FALSE(CanWriteImageType(ImageType::Heif));
}

// The fixture with the width and height of its "ispe" box replaced.
QByteArray WithImageSize(QByteArray data, std::uint32_t w, std::uint32_t h)
{
    const qsizetype at = data.indexOf("ispe");
    if (at < 0) return {};
    QByteArray size;
    PutU32be(size, w);
    PutU32be(size, h);
    data.replace(at + 8, 8, size);
    return data;
}

TEST(Heif, CorruptAndHostileInputsFail)
{
    const QByteArray heic = Fixture("heif_quadrants_24x16.heic");
    const QByteArray avif = Fixture("avif_quadrants_24x16.avif");
    QByteArray scrambled = heic;
    for (qsizetype i = 40; i < 240; ++i) scrambled[i] = char(0x3C ^ i);
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"HEIC of 100000 x 100000", WithImageSize(heic, 100000, 100000)},
        {"AVIF of 100000 x 100000", WithImageSize(avif, 100000, 100000)},
        {"brand box only", Ftyp("heic", {"mif1", "heic"})},
        {"HEIC cut in its boxes", heic.left(200)},
        {"HEIC cut in its coded data", heic.left(heic.size() - 100)},
        {"AVIF cut in its coded data", avif.left(avif.size() - 60)},
        {"HEIC with scrambled boxes", scrambled},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.data.isEmpty()) << c.what;
        const DecodeResult r = DecodeImageData(c.data, {}, QStringLiteral("bad.heic"));
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("bad.heic: HEIF: "))) << c.what << ": " << r.error.toStdString();
    }
    // Damaged coded data still gives a picture of the right size: the decoder conceals errors.
    QByteArray damaged = heic;
    for (qsizetype i = heic.size() - 200; i < heic.size(); ++i) damaged[i] = char(0x3C ^ i);
    const DecodeResult concealed = DecodeImageData(damaged);
    ASSERT_TRUE(concealed.ok()) << concealed.error.toStdString();
    EXPECT_EQ(concealed.image.size(), QSize(24, 16));
    // A size over the caller's budget is refused too.
    DecodeRequest small;
    small.maxPixels = 24 * 16 - 1;
    EXPECT_FALSE(DecodeImageData(heic, small).ok());
}

// Found by the fuzzer: coded data the AV1 decoder refuses outright. The decode fails
// with the reason, and everything of ours is released (the AV1 decoder's own leak of
// the refused data is the library's; tests/lsan.supp names that library).
TEST(Heif, AvifWhoseCodedDataTheDecoderRefusesFails)
{
    const QByteArray avif = Fixture("avif_av1_data_refused_by_decoder.avif");
    ASSERT_FALSE(avif.isEmpty());
    EXPECT_EQ(DetectImageType(avif), ImageType::Heif);
    const DecodeResult r = DecodeImageData(avif, {}, QStringLiteral("bad.avif"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("bad.avif: HEIF: "))) << r.error.toStdString();
}

} // namespace

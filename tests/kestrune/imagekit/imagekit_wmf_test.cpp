// Windows metafiles: recognised (placeable and plain WMF, EMF) and measured, then
// refused with one plain error, since nothing on this platform draws them well.
#include "imagekit/codec.h"
#include "imagekit_modern_util.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;
using modern::Fixture;

TEST(Wmf, RecognisedAndMeasuredButNotDecoded)
{
    struct Case {
        const char* file;
        QSize size;
    };
    const Case cases[] = {
        {"wmf_placeable_rect_40x20.wmf", {40, 20}},          // 40 x 20 units at 96 per inch
        {"wmf_standard_setwindowext_40x20.wmf", {40, 20}},   // from its window extent record
        {"emf_header_bounds_64x32.emf", {64, 32}},           // inclusive bounds 0..63, 0..31
    };
    for (const Case& c : cases) {
        const QByteArray data = Fixture(c.file);
        // The content decides, whatever the name says.
        EXPECT_EQ(DetectImageType(data, QStringLiteral("picture.jpg")), ImageType::Wmf) << c.file;
        ImageInfo info;
        QString error;
        ASSERT_TRUE(ReadImageInfo(modern::FixturePath(c.file), info, &error)) << c.file << ": " << error.toStdString();
        EXPECT_EQ(info.type, ImageType::Wmf) << c.file;
        EXPECT_EQ(info.size, c.size) << c.file;

        const DecodeResult r = DecodeImageData(data, {}, QStringLiteral("/pics/p.wmf"));
        EXPECT_FALSE(r.ok()) << c.file;
        EXPECT_EQ(r.error, QStringLiteral("/pics/p.wmf: WMF: WMF/EMF pictures cannot be decoded on this platform")) << c.file;
    }
    EXPECT_EQ(ImageTypeFromExtension(QStringLiteral("emf")), ImageType::Wmf);
    EXPECT_FALSE(CanWriteImageType(ImageType::Wmf));
}

TEST(Wmf, BrokenHeadersFail)
{
    QByteArray noInch = Fixture("wmf_placeable_rect_40x20.wmf");
    noInch[14] = 0;
    noInch[15] = 0;
    const QByteArray standard = Fixture("wmf_standard_setwindowext_40x20.wmf");
    // The plain header followed straight by the end record: no extent anywhere.
    const QByteArray noExtent = standard.left(18) + QByteArray("\x03\x00\x00\x00\x00\x00", 6);
    struct Case {
        const char* what;
        QByteArray data;
        ImageType detected;
        const char* error;
    };
    const Case cases[] = {
        {"placeable with zero units per inch", noInch, ImageType::Wmf, "corrupt header"},
        {"placeable cut in its header", noInch.left(10), ImageType::Wmf, "truncated header"},
        {"plain WMF without an extent", noExtent, ImageType::Wmf, "the metafile states no picture size"},
        {"plain WMF cut in a record", standard.left(30), ImageType::Wmf, "the metafile states no picture size"},
        {"EMF cut before its signature", Fixture("emf_header_bounds_64x32.emf").left(40), ImageType::Unknown,
         "not a picture type this program reads"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectImageType(c.data), c.detected) << c.what;
        const DecodeResult r = DecodeImageData(c.data);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.endsWith(QLatin1String(c.error))) << c.what << ": " << r.error.toStdString();
    }
}

} // namespace

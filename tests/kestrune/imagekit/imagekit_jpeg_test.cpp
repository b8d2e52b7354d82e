// JPEG through the kit: colour spaces, DCT-scaled and region decoding, EXIF
// orientation, and damaged files. JPEG is lossy: colours are compared within a
// stated tolerance, away from block edges between colours.
#include "kestrune/imagekit/imagekit.h"
#include "imagekit/jpegbands.h"
#include "imagekit_jpeg_util.h"

#include "private_environment.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

using namespace kestrune;
using kestrune::jpegtest::Encoded;
using kestrune::jpegtest::Quadrants;
using kestrune::jpegtest::WithOrientation;

// Near's default limit on the largest per-channel difference; calls that sample fixtures or
// reduced decodes pass 16, and the flat transparent picture passes 2.
constexpr int kTolerance = 10;  // per channel, quality 95, flat areas

::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance = kTolerance)
{
    // Only red, green and blue are compared, not alpha. For example, actual (250, 3, 0) against
    // red (255, 0, 0) gives d = 5, which is within the default of 10.
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                            std::abs(qBlue(actual) - qBlue(expected))});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    // The failure message prints both colours in hex and the tolerance in decimal, so the test
    // output shows how far the pixel drifted.
    return ::testing::AssertionFailure() << "colour " << std::hex << actual << " is not within " << std::dec << tolerance
                                         << " of " << std::hex << expected;
}

// Each fixture is checked for its kind, size, reported bits per pixel and one sample colour. Every
// case expects Format_RGB32, so CMYK and grey input are both expected to come out as 32-bit RGB.
TEST(ImageKitJpeg, ColourSpacesOfFixtures)
{
    struct Case {
        const char* file;
        QSize size;
        int bits;
        QPoint at;
        QRgb colour;
    };
    // The grey gradient is sampled at its top row (white) and bottom row (black). The reported
    // bits differ by source: 32 for CMYK, 8 for grey and 24 for the progressive colour file.
    const Case cases[] = {
        {"jpeg_cmyk_red_adobe.jpg", {16, 16}, 32, {8, 8}, qRgb(255, 0, 0)},  // inverted Adobe CMYK
        {"jpeg_grey_gradient.jpg", {16, 16}, 8, {8, 0}, qRgb(255, 255, 255)},
        {"jpeg_grey_gradient.jpg", {16, 16}, 8, {8, 15}, qRgb(0, 0, 0)},
        {"jpeg_progressive_blue.jpg", {32, 16}, 24, {20, 8}, qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        // ASSERT ends the test at the first fixture that fails to decode, because the later checks
        // would read an empty image.
        const DecodeResult r = DecodeImageFile(testsupport::FixturePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
        EXPECT_EQ(r.info.type, ImageType::Jpg);
        EXPECT_EQ(r.image.size(), c.size) << c.file;
        EXPECT_EQ(r.info.bitsPerPixel, c.bits) << c.file;
        EXPECT_EQ(r.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(Near(r.image.pixel(c.at), c.colour, 16)) << c.file;
    }
}

TEST(ImageKitJpeg, RoundTripKeepsColours)
{
    // Each sample point is near the middle of its 128 x 64 quadrant, away from the colour edges at
    // x 128 and y 64.
    const DecodeResult r = DecodeImageData(Encoded(Quadrants()));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(256, 128));
    // A default request decodes at full size, so the denominator is 1.
    EXPECT_EQ(r.scaleDenominator, 1);
    EXPECT_TRUE(Near(r.image.pixel(60, 30), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(r.image.pixel(200, 30), qRgb(0, 255, 0)));
    EXPECT_TRUE(Near(r.image.pixel(60, 100), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(r.image.pixel(200, 100), qRgb(255, 255, 255)));

    // Alpha is flattened onto white.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const DecodeResult w = DecodeImageData(Encoded(clear));
    ASSERT_TRUE(w.ok());
    // The tighter tolerance of 2 is used because the whole picture is one flat colour.
    EXPECT_TRUE(Near(w.image.pixel(8, 8), qRgb(255, 255, 255), 2));
}

TEST(ImageKitJpeg, ScaledDecodePicksTheLargestSufficientReduction)
{
    const QByteArray jpeg = Encoded(Quadrants());
    struct Case {
        QSize atLeast;
        int denom;
        QSize size;
    };
    // The expected denominator is the largest of 1, 2, 4 and 8 whose reduced picture still covers
    // atLeast in both directions. At 1/8, 256 x 128 becomes 32 x 16, which is enough for 32 x 16.
    // A width of 33 needs 1/4 (64 x 32), and 65 needs 1/2 (128 x 64). Sizes of 200 or 1000 fall
    // back to 1 instead of failing.
    const Case cases[] = {
        {{}, 1, {256, 128}},        {{32, 16}, 8, {32, 16}},  {{33, 16}, 4, {64, 32}},
        {{64, 32}, 4, {64, 32}},    {{65, 10}, 2, {128, 64}}, {{200, 10}, 1, {256, 128}},
        {{1000, 1000}, 1, {256, 128}},
    };
    for (const Case& c : cases) {
        DecodeRequest request;
        request.atLeast = c.atLeast;
        const DecodeResult r = DecodeImageData(jpeg, request);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.scaleDenominator, c.denom) << c.atLeast.width() << "x" << c.atLeast.height();
        EXPECT_EQ(r.image.size(), c.size) << c.atLeast.width() << "x" << c.atLeast.height();
        // The region is reported in source pixels, whatever the scale.
        EXPECT_EQ(r.region, QRect(0, 0, 256, 128));
    }
    DecodeRequest eighth;
    eighth.atLeast = QSize(32, 16);
    const DecodeResult r = DecodeImageData(jpeg, eighth);
    // At 1/8 each quadrant is 16 x 8, so (25, 4) lies in green and (4, 12) in blue.
    EXPECT_TRUE(Near(r.image.pixel(25, 4), qRgb(0, 255, 0), 16));
    EXPECT_TRUE(Near(r.image.pixel(4, 12), qRgb(0, 0, 255), 16));
}

TEST(ImageKitJpeg, RegionDecodesOnlyThatPart)
{
    const QByteArray jpeg = Encoded(Quadrants());
    DecodeRequest request;
    // With no atLeast, the decoded image has exactly the region's size in source pixels.
    request.region = QRect(136, 72, 100, 40);  // inside the white quadrant
    const DecodeResult r = DecodeImageData(jpeg, request);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.region, request.region);
    EXPECT_EQ(r.image.size(), QSize(100, 40));
    EXPECT_TRUE(Near(r.image.pixel(50, 20), qRgb(255, 255, 255)));

    // Region and scale together: the green quadrant at a quarter.
    request.region = QRect(128, 0, 128, 64);
    // The scale is judged against the region, not the whole picture: 128 x 64 at 1/4 is 32 x 16,
    // which meets atLeast, while 1/8 would give 16 x 8, which is too small.
    request.atLeast = QSize(32, 16);
    const DecodeResult q = DecodeImageData(jpeg, request);
    ASSERT_TRUE(q.ok()) << q.error.toStdString();
    EXPECT_EQ(q.scaleDenominator, 4);
    EXPECT_EQ(q.image.size(), QSize(32, 16));
    // The reported region stays in unscaled source coordinates.
    EXPECT_EQ(q.region, request.region);
    EXPECT_TRUE(Near(q.image.pixel(16, 8), qRgb(0, 255, 0), 16));
}

TEST(ImageKitJpeg, ExifOrientationStandsThePhotoUpright)
{
    const QByteArray jpeg = Encoded(Quadrants());
    // Where the red quadrant's centre (64, 32) lands, per orientation.
    const std::pair<int, QPoint> cases[] = {
        {1, {64, 32}}, {3, {191, 95}}, {6, {95, 64}}, {8, {32, 191}},
    };
    // The expected points are traced from (64, 32) in the 256 x 128 source. Orientation 3 is a
    // half turn: (255 - 64, 127 - 32) = (191, 95). Orientation 6 turns clockwise: (127 - 32, 64) =
    // (95, 64). Orientation 8 turns the other way: (32, 255 - 64) = (32, 191).
    for (auto [o, red] : cases) {
        const DecodeResult r = DecodeImageData(WithOrientation(jpeg, o));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.info.orientation, o);
        // Orientations 5 and above swap width and height.
        EXPECT_EQ(r.image.size(), (o >= 5 ? QSize(128, 256) : QSize(256, 128))) << o;
        EXPECT_TRUE(Near(r.image.pixel(red), qRgb(255, 0, 0))) << "orientation " << o;
    }
    // Info reports the upright size without decoding.
    QTemporaryDir dir;
    // ReadImageInfo takes a path, so the oriented bytes are first written to a temporary file.
    const QString path = dir.filePath(QStringLiteral("orient6.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WithOrientation(jpeg, 6));
    f.close();
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(path, info));
    // The reported size is already swapped for orientation 6, and the orientation value itself is
    // still reported.
    EXPECT_EQ(info.size, QSize(128, 256));
    EXPECT_EQ(info.orientation, 6);
}

TEST(ImageKitJpeg, DamagedFilesGiveErrors)
{
    const QByteArray jpeg = Encoded(Quadrants());
    QByteArray huge = jpeg;
    // SOF0 height and width: 100000 x 100000 does not fit 16 bits, so claim 65000 x 65000.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf returns -1 when the marker is absent, and the SOI marker fills offsets 0 and 1, so a
    // positive offset means a frame header was found.
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(0xFD);
    huge[sof + 6] = char(0xE8);
    huge[sof + 7] = char(0xFD);
    huge[sof + 8] = char(0xE8);
    QByteArray badMarker = jpeg;
    // Only the second marker byte changes, so the frame header's length and fields stay intact and
    // only the frame type is unexpected.
    badMarker[sof + 1] = char(0xC3);  // lossless: not supported with these tables
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated in the header", jpeg.left(40)},
        {"truncated in the scan", jpeg.left(jpeg.size() / 2)},
        {"only the signature", QByteArray("\xFF\xD8\xFF", 3)},
        {"over the pixel limit", huge},
        {"odd frame type", badMarker},
    };
    for (const auto& [what, data] : cases) {
        // The name given as the third argument is expected to start every error, followed by the
        // codec label.
        const DecodeResult r = DecodeImageData(data, {}, QStringLiteral("bad.jpg"));
        EXPECT_FALSE(r.ok()) << what;
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("bad.jpg: JPEG: "))) << what << ": " << r.error.toStdString();
    }
}

} // namespace

TEST(JpegBandWriter, WritesBandsAndPutsTheFileInPlaceOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bands.jpg"));
    QImage band(40, 16, QImage::Format_RGB32);
    band.fill(qRgb(200, 40, 20));
    struct Case {
        const char* what;
        int width;  // of the band handed over
        int bands;  // of 16 rows each, of a 40 x 40 picture
        bool written;
    };
    const Case cases[] = {
        {"every row", 40, 3, true},     // the last band gives 8 of its 16 rows
        {"rows missing", 40, 2, false},
        {"a band of another width", 41, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed first so that its existence reflects only the current case.
        QFile::remove(path);
        kestrune::imagekit::JpegBandWriter writer;
        QString error;
        ASSERT_TRUE(writer.Start(path, 40, 40, 90, &error)) << error.toStdString();
        // For the other width, the band is a fresh 41 x 16 image whose content does not matter; it
        // only has to differ from the width given to Start.
        const QImage handed = c.width == 40 ? band : QImage(c.width, 16, QImage::Format_RGB32);
        bool ok = true;
        // The row counts are min(16, 40 - 16i): 16, 16 and 8 for three bands, which makes 40 rows.
        // Two bands give only 32, so Finish has to fail. The loop stops at the first band that is
        // refused.
        for (int i = 0; ok && i < c.bands; ++i) ok = writer.WriteBand(handed, std::min(16, 40 - 16 * i), &error);
        ok = ok && writer.Finish(&error);
        EXPECT_EQ(ok, c.written) << error.toStdString();
        // A failed write is expected to leave no file at the target path.
        EXPECT_EQ(QFile::exists(path), c.written);
        if (c.written) {
            const DecodeResult decoded = DecodeImageFile(path);
            ASSERT_TRUE(decoded.ok());
            EXPECT_EQ(decoded.image.size(), QSize(40, 40));
            // Row 39 is the last row, written by the short final band.
            const QRgb p = decoded.image.pixel(20, 39);
            EXPECT_NEAR(qRed(p), 200, 3);
            EXPECT_NEAR(qGreen(p), 40, 3);
        } else {
            // Every failure is expected to explain itself in the error text.
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // A target folder that does not exist fails at the start.
    kestrune::imagekit::JpegBandWriter writer;
    QString error;
    // The same writer is used again after this failed Start; a width of 0 is refused as well.
    EXPECT_FALSE(writer.Start(dir.filePath(QStringLiteral("no/such/x.jpg")), 40, 40, 90, &error));
    EXPECT_FALSE(writer.Start(path, 0, 40, 90, &error));
}

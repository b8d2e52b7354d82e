// The texture and its kit image: loading with a size limit, the scaled-bitmap cache,
// crop, alpha masks, the static bitmap operations, pixels and cached rendering.
// Pictures made in memory are compared exactly where nothing scales them; where
// scaling or JPEG decides the pixels, within the tolerance stated at each check.
#include "kestrune/scene/textureobject.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/documents/preferences.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <gtest/gtest.h>

#include <thread>

namespace {

using kestrune::KImage;

// Largest difference in any channel allowed between a flat colour written by WriteJpeg and the
// colour read back; only JPEG files made by that helper are checked with it.
constexpr int kJpegTolerance = 8;   // flat areas, quality 95
constexpr int kScaleTolerance = 2;  // flat areas after smooth scaling

::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance)
{
    // Takes the largest absolute difference over red, green, blue and alpha, so one channel off
    // fails even when the rest match; qRgb(30, 158, 90) against qRgb(30, 160, 90) gives d = 2,
    // which passes kScaleTolerance and fails a tolerance of 1.
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                            std::abs(qBlue(actual) - qBlue(expected)), std::abs(qAlpha(actual) - qAlpha(expected))});
    // Success carries no message; the failure message prints both colours in hex and the tolerance
    // in decimal, switching the stream base between them.
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "colour 0x" << actual << " is not within " << std::dec
                                         << tolerance << " of 0x" << std::hex << expected;
}

// The straight colour of a pixel, whatever the format.
QRgb At(const QImage& image, int x, int y)
{
    // pixelColor gives an unpremultiplied QColor, unlike QImage::pixel, which returns the stored
    // value; the alpha tests below use pixel() where they mean the premultiplied bytes.
    return image.pixelColor(x, y).rgba();
}

// The default format is the premultiplied ARGB32 that loaded and assigned pictures are converted
// to; filling through QColor stores a translucent colour premultiplied.
QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage img(w, h, format);
    img.fill(QColor::fromRgba(colour));
    return img;
}

// Left half one colour, right half another.
QImage Halves(int w, int h, QRgb left, QRgb right)
{
    // The whole image takes the right colour first and then the left w / 2 columns are
    // overwritten, so with an odd width the middle column is the right colour; at w = 30 columns 0
    // to 14 are left and 15 to 29 right.
    QImage img = Filled(w, h, right);
    QPainter p(&img);
    // Source mode replaces pixels instead of blending, so a transparent left colour really leaves
    // the left half transparent rather than showing the right colour through it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 0, w / 2, h, QColor::fromRgba(left));
    return img;
}

// Each test writes its files into its own temporary directory, and the process-wide thumbnail
// preference that some cases change is put back after every test.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Read before any case changes the static preference, so TearDown can restore it and later
        // tests do not depend on the order they run in.
        m_savedAutoResize = Preferences::m_bAutoResizeLargeThumbnail;
    }
    void TearDown() override { Preferences::m_bAutoResizeLargeThumbnail = m_savedAutoResize; }

    // Converts to RGB32 before encoding because a JPEG holds no alpha; an encoder failure fails
    // the test with its error text, yet the path is still returned, so the following load fails
    // visibly.
    QString WriteJpeg(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        QString error;
        kestrune::EncodeOptions options;
        options.quality = 95;
        EXPECT_TRUE(kestrune::EncodeImageFile(image.convertToFormat(QImage::Format_RGB32), path, kestrune::ImageType::Jpg,
                                              options, &error))
            << error.toStdString();
        return path;
    }

    QTemporaryDir m_dir;
    bool m_savedAutoResize = true;
};

TEST_F(TextureTest, LoadShrinksToTheLimitRectangle)
{
    // One flat 400 x 300 file is loaded with each limit below; the centre sample then checks the
    // colour survived.
    const QString path = WriteJpeg(QStringLiteral("p400x300.jpg"), Filled(400, 300, qRgb(30, 160, 90)));
    struct Case {
        std::optional<SRect> limit;
        int w, h;
    };
    // The picture keeps its ratio and shrinks to fit the limit's size: 200 x 200 gives min(200 /
    // 400, 200 / 300) = 0.5, so 200 x 150; 100 x 300 gives 0.25, so 100 x 75; a larger limit never
    // enlarges.
    const Case cases[] = {
        {SRect(0, 0, 200, 200), 200, 150},
        {SRect(0, 0, 800, 800), 400, 300},
        {SRect(0, 0, 0, 0), 400, 300},        // empty: no limit
        {std::nullopt, 400, 300},
        {SRect(0, 0, 100, 300), 100, 75},     // width decides
        {SRect(50, 50, 450, 200), 200, 150},  // only the size of the limit counts
        {SRect(0, 0, 400, 300), 400, 300},    // fits exactly
    };
    for (const Case& c : cases) {
        TextureObject t;
        // Passes the address of the limit, or nullptr for the case without one.
        ASSERT_TRUE(t.LoadImageW(path, c.limit ? &*c.limit : nullptr));
        ASSERT_NE(t.GetRenderBitmap(), nullptr);
        // Bitmap width and GetWidth agree here because no crop is set; with a crop GetWidth
        // reports the crop's width instead.
        EXPECT_EQ(t.GetBitmapWidth(), c.w);
        EXPECT_EQ(t.GetBitmapHeight(), c.h);
        EXPECT_EQ(t.GetWidth(), c.w);
        EXPECT_EQ(t.GetRenderBitmap()->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(t.GetImagePath(), path);
        EXPECT_TRUE(Near(At(*t.GetRenderBitmap(), c.w / 2, c.h / 2), qRgb(30, 160, 90), kJpegTolerance));
        // The kit image is not filled by loading.
        EXPECT_FALSE(t.IsValid());
    }
}

TEST_F(TextureTest, LoadWithLimitOfALargePhotoKeepsItsPicture)
{
    // 3200 x 2400 in four flat quadrants, limited to 1024 x 1024: decoded at a reduced
    // scale and shrunk to exactly ResizeRect's size, 1023 x 767 (its ratio is the 32-bit
    // real 0.32, a little below 0.32).
    QImage big(3200, 2400, QImage::Format_RGB32);
    // Four flat quadrants, so samples at their centres are far from the borders where JPEG blocks
    // and scaling blend colours.
    QPainter p(&big);
    p.fillRect(0, 0, 1600, 1200, QColor(255, 0, 0));
    p.fillRect(1600, 0, 1600, 1200, QColor(0, 255, 0));
    p.fillRect(0, 1200, 1600, 1200, QColor(0, 0, 255));
    p.fillRect(1600, 1200, 1600, 1200, QColor(255, 255, 255));
    // Painting ends before the picture is handed to the encoder.
    p.end();
    const QString path = WriteJpeg(QStringLiteral("big.jpg"), big);
    TextureObject t;
    const SRect limit(0, 0, 1024, 1024);
    ASSERT_TRUE(t.LoadImageW(path, &limit));
    // Half of 1023 x 767 is about 511 x 383, so the samples at 256 / 768 across and 192 / 576 down
    // sit in the middle of each quadrant.
    EXPECT_EQ(t.GetBitmapWidth(), 1023);
    EXPECT_EQ(t.GetBitmapHeight(), 767);
    const QImage& img = *t.GetRenderBitmap();
    EXPECT_TRUE(Near(At(img, 256, 192), qRgb(255, 0, 0), kJpegTolerance));
    EXPECT_TRUE(Near(At(img, 768, 192), qRgb(0, 255, 0), kJpegTolerance));
    EXPECT_TRUE(Near(At(img, 256, 576), qRgb(0, 0, 255), kJpegTolerance));
    EXPECT_TRUE(Near(At(img, 768, 576), qRgb(255, 255, 255), kJpegTolerance));
}

TEST_F(TextureTest, AVeryThinPictureKeepsOnePixelAcross)
{
    // 800 x 2 at the 100 x 100 limit: the scale 100 / 800 = 0.125 leaves 2 x 0.125 = 0.25 of a
    // row, and the height is kept at one row instead of reaching zero.
    const QString path = WriteJpeg(QStringLiteral("thin.jpg"), Filled(800, 2, qRgb(200, 200, 200)));
    TextureObject t;
    const SRect limit(0, 0, 100, 100);
    ASSERT_TRUE(t.LoadImageW(path, &limit));
    EXPECT_EQ(t.GetBitmapWidth(), 100);
    EXPECT_EQ(t.GetBitmapHeight(), 1);
}

TEST_F(TextureTest, LoadFailureLeavesNoPicture)
{
    // Three bad sources follow: a path to no file, a file named .jpg holding text, and an empty
    // path.
    const QString good = WriteJpeg(QStringLiteral("good.jpg"), Filled(40, 30, qRgb(10, 20, 30)));
    QFile text(m_dir.filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture\n");
    text.close();
    // Each bad load comes after a good picture and a scaled bitmap, so the checks show a failed
    // load removes an earlier picture and its cache, not merely that a fresh texture is empty.
    for (const QString& bad : {m_dir.filePath(QStringLiteral("missing.jpg")), text.fileName(), QString()}) {
        TextureObject t;
        ASSERT_TRUE(t.LoadImageW(good));
        ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 20, 15)));
        EXPECT_FALSE(t.LoadImageW(bad)) << bad.toStdString();
        EXPECT_EQ(t.GetRenderBitmap(), nullptr);
        EXPECT_EQ(t.GetThumbnail(), nullptr);
        EXPECT_EQ(t.GetWidth(), 0);
        EXPECT_EQ(t.GetHeight(), 0);
        EXPECT_EQ(t.GetBitmapWidth(), 0);
        EXPECT_EQ(t.GetImagePath(), good);  // the path of the last picture loaded
    }
}

TEST_F(TextureTest, LoadWritesTheStatisticTraceLines)
{
    const QString path = WriteJpeg(QStringLiteral("t.jpg"), Filled(16, 16, qRgb(1, 2, 3)));
    // Static because the lambda below captures nothing and must convert to the plain function
    // pointer QtMessageHandler; cleared in case the test body runs more than once in a process.
    static QStringList lines;
    lines.clear();
    // Debug output of the trace category is switched on first, so every message written during the
    // load reaches the handler installed next.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.trace.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { lines.append(message); });
    TextureObject t;
    const bool loaded = t.LoadImageW(path);
    // The previous handler and the filter rules are restored before any assertion, because a
    // failing ASSERT returns at once and would leave the capture installed for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.trace.debug=false"));
    ASSERT_TRUE(loaded);
    // Exactly two lines: the load time, whose value varies and is matched by prefix only, and the
    // bitmap format written as its enum number.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("==>Statistic: Load Image delta time - "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("==>Statistic: Bitmap format = %1").arg(int(QImage::Format_ARGB32_Premultiplied)));
}

TEST_F(TextureTest, RefreshCacheRemakesOnlyWhenTheSizeChanges)
{
    // RefreshCache returns true when it tried to make a scaled bitmap for a new size and false
    // when the size matches the cached one or there is no picture.
    TextureObject t;
    // Without a picture nothing is made, whatever the size.
    EXPECT_FALSE(t.RefreshCache(nullptr, SRect(0, 0, 10, 10)));
    EXPECT_EQ(t.GetThumbnail(), nullptr);
    EXPECT_EQ(t.GetCacheSize(), SSize());

    // The 100 x 80 picture is scaled to exactly half, 50 x 40.
    t.SetRenderBitmap(Filled(100, 80, qRgb(50, 60, 70)));
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 50, 40)));
    ASSERT_NE(t.GetThumbnail(), nullptr);
    EXPECT_EQ(t.GetThumbnail()->size(), QSize(50, 40));
    EXPECT_EQ(t.GetThumbnail()->format(), QImage::Format_ARGB32_Premultiplied);
    // Moving without resizing never rescales.
    EXPECT_FALSE(t.RefreshCache(nullptr, SRect(300, 200, 350, 240)));
    EXPECT_FALSE(t.RefreshCache(nullptr, SRect(-10, -10, 40, 30)));
    // ForceUpdate marks the cache stale, so the unchanged 50 x 40 is made again.
    t.ForceUpdate();
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 50, 40)));
    // One pixel of width more is already a new size.
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 51, 40)));
    EXPECT_EQ(t.GetThumbnail()->size(), QSize(51, 40));
    // A flat colour scaled down stays exactly the same colour, hence tolerance 0.
    EXPECT_TRUE(Near(At(*t.GetThumbnail(), 25, 20), qRgb(50, 60, 70), 0));
}

TEST_F(TextureTest, ABitmapThatCannotBeMadeLeavesNoScaledBitmap)
{
    // Zero, negative and over-large sizes: the new size is recorded, nothing is drawn,
    // and the same size is not tried again.
    const SRect targets[] = {SRect(0, 0, 0, 40), SRect(0, 0, 40, 0), SRect(10, 10, 0, 40), SRect(0, 0, 100000, 100000)};
    for (const SRect& target : targets) {
        TextureObject t;
        t.SetRenderBitmap(Filled(20, 20, qRgb(255, 0, 0)));
        // True because the size differs from the empty cache size; the size is stored though no
        // bitmap results.
        EXPECT_TRUE(t.RefreshCache(nullptr, target));
        EXPECT_EQ(t.GetThumbnail(), nullptr);
        EXPECT_EQ(t.GetCacheSize(), target.Size());
        // The same failing size returns false, so a size that could not be made is not attempted
        // on every refresh.
        EXPECT_FALSE(t.RefreshCache(nullptr, target));
        QImage canvas = Filled(50, 50, qRgb(0, 0, 255));
        QPainter p(&canvas);
        // Without a scaled bitmap Draw leaves the canvas untouched, compared as a whole image.
        t.Draw(&p, target);
        p.end();
        EXPECT_EQ(canvas, Filled(50, 50, qRgb(0, 0, 255)));
    }
}

TEST_F(TextureTest, CropShowsOnlyItsPart)
{
    // 400 x 300: red, with the crop rectangle (100, 100, 300, 200) blue.
    QImage img = Filled(400, 300, qRgb(255, 0, 0));
    // The temporary painter ends at the end of the statement; fillRect takes x, y, width, height,
    // so 100 to 299 across and 100 to 199 down.
    QPainter(&img).fillRect(100, 100, 200, 100, QColor(0, 0, 255));
    TextureObject t;
    t.SetRenderBitmap(img);
    // SRect is left, top, right, bottom: the crop is 200 wide and 100 high.
    t.SetCropRect(SRect(100, 100, 300, 200));
    EXPECT_TRUE(t.IsCropSet());
    EXPECT_EQ(t.GetWidth(), 200);
    EXPECT_EQ(t.GetHeight(), 100);
    EXPECT_EQ(t.GetCropWidth(), 200);
    EXPECT_EQ(t.GetCropHeight(), 100);
    EXPECT_EQ(t.GetBitmapWidth(), 400);
    EXPECT_EQ(t.GetBitmapHeight(), 300);
    // The 200 x 100 crop is scaled to half in both directions.
    ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 100, 50)));
    const QImage& s = *t.GetThumbnail();
    ASSERT_EQ(s.size(), QSize(100, 50));
    // Every pixel, edges included: the crop is read without its neighbours.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) ASSERT_TRUE(Near(At(s, x, y), qRgb(0, 0, 255), 0)) << x << "," << y;

    // An empty rectangle is stored but keeps cropping as it was.
    t.SetCropRect(SRect(5, 5, 5, 50));
    // The earlier non-empty crop still applies, so the texture still reports a crop set.
    EXPECT_TRUE(t.IsCropSet());
    EXPECT_EQ(t.GetCropRect(), SRect(5, 5, 5, 50));
    TextureObject fresh;
    fresh.SetRenderBitmap(img);
    // On a texture without an earlier crop an empty rectangle does not switch cropping on;
    // GetWidth stays the full 400 while the crop width reads 0.
    fresh.SetCropRect(SRect(0, 0, 0, 0));
    EXPECT_FALSE(fresh.IsCropSet());
    EXPECT_EQ(fresh.GetWidth(), 400);
    EXPECT_EQ(fresh.GetCropWidth(), 0);
}

TEST_F(TextureTest, ACropReachingOutsideThePictureDrawsOnlyItsInside)
{
    // Crop 50 to 150 on a 100-pixel picture: half of each axis lies outside it.
    TextureObject t;
    t.SetRenderBitmap(Filled(100, 100, qRgb(0, 200, 0)));
    t.SetCropRect(SRect(50, 50, 150, 150));
    // Crop and target are both 100 x 100, a scale of 1: source 50 to 99 lands on 0 to 49, and
    // columns and rows from 50 on come from outside and stay transparent.
    ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 100, 100)));
    const QImage& s = *t.GetThumbnail();
    EXPECT_TRUE(Near(At(s, 10, 10), qRgb(0, 200, 0), 0));
    EXPECT_TRUE(Near(At(s, 49, 49), qRgb(0, 200, 0), 0));
    EXPECT_EQ(qAlpha(s.pixel(50, 10)), 0);
    EXPECT_EQ(qAlpha(s.pixel(10, 50)), 0);
    EXPECT_EQ(qAlpha(s.pixel(99, 99)), 0);
}

TEST_F(TextureTest, LargeThumbnailsAreLimitedToTheSourceSizeWhenCropped)
{
    struct Case {
        bool autoResize;
        bool crop;
        QSize expected;
    };
    // Only with the preference on and a crop set is the 400 x 200 request held to the
    // 100-pixel-wide source, keeping its 2 : 1 ratio, so 100 x 50; the crop here covers the whole
    // picture.
    const Case cases[] = {
        {true, true, QSize(100, 50)},
        {true, false, QSize(400, 200)},
        {false, true, QSize(400, 200)},
        {false, false, QSize(400, 200)},
    };
    for (const Case& c : cases) {
        // A static setting; TearDown restores it after the loop.
        Preferences::m_bAutoResizeLargeThumbnail = c.autoResize;
        TextureObject t;
        t.SetRenderBitmap(Filled(100, 100, qRgb(9, 9, 9)));
        if (c.crop) t.SetCropRect(SRect(0, 0, 100, 100));
        ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 400, 200)));
        ASSERT_NE(t.GetThumbnail(), nullptr);
        EXPECT_EQ(t.GetThumbnail()->size(), c.expected) << c.autoResize << c.crop;
        // Drawing stretches the smaller bitmap over the whole rectangle.
        QImage canvas = Filled(400, 200, qRgb(255, 255, 255));
        QPainter p(&canvas);
        t.Draw(&p, SRect(0, 0, 400, 200));
        p.end();
        // The last pixel of the 400 x 200 rectangle shows the picture both when the bitmap is 100
        // x 50 and when it is full size.
        EXPECT_TRUE(Near(At(canvas, 399, 199), qRgb(9, 9, 9), 0));
    }
}

TEST_F(TextureTest, AlphaMaskTakesTheRedChannel)
{
    TextureObject t;
    t.SetRenderBitmap(Filled(80, 40, qRgb(200, 100, 50)));
    // The mask works on the scaled bitmap, so one of 80 x 40 is made first.
    ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 80, 40)));
    // A mask of another size: left half black, right half white.
    t.SetAlphaFromBitmap(Halves(20, 10, qRgb(0, 0, 0), qRgb(255, 255, 255)));
    EXPECT_TRUE(t.HasMask());
    const QImage& s = *t.GetThumbnail();
    EXPECT_EQ(qAlpha(s.pixel(5, 20)), 0);
    EXPECT_EQ(qAlpha(s.pixel(75, 20)), 255);
    // Drawn over white: the left half shows the white, the right half the picture.
    QImage canvas = Filled(80, 40, qRgb(255, 255, 255));
    QPainter p(&canvas);
    t.Draw(&p, SRect(0, 0, 80, 40));
    p.end();
    EXPECT_TRUE(Near(At(canvas, 5, 20), qRgb(255, 255, 255), 0));
    // Where alpha is 255 the picture is drawn exactly over the white.
    EXPECT_TRUE(Near(At(canvas, 75, 20), qRgb(200, 100, 50), 0));
    // The mask's cache stays: the same size is not refreshed.
    EXPECT_FALSE(t.RefreshCache(nullptr, SRect(0, 0, 80, 40)));

    // Alpha returns to 255 at once, but the cache is marked stale, so the next refresh at the same
    // size returns true and remakes the bitmap from the picture.
    t.ClearAlpha();
    EXPECT_FALSE(t.HasMask());
    EXPECT_EQ(qAlpha(t.GetThumbnail()->pixel(5, 20)), 255);
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 80, 40)));  // forced
    EXPECT_TRUE(Near(At(*t.GetThumbnail(), 5, 20), qRgb(200, 100, 50), 0));
}

TEST_F(TextureTest, AlphaMaskPremultipliesTheColour)
{
    struct Case {
        QRgb mask;
        int alpha;
    };
    // Only red counts; a translucent mask pixel gives the red of its straight colour.
    const Case cases[] = {
        {qRgb(128, 0, 0), 128}, {qRgb(0, 255, 255), 0}, {qRgb(64, 200, 10), 64}, {qRgba(255, 0, 0, 128), 255},
    };
    for (const Case& c : cases) {
        TextureObject t;
        t.SetRenderBitmap(Filled(8, 8, qRgb(200, 100, 50)));
        ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 8, 8)));
        t.SetAlphaFromBitmap(Filled(8, 8, c.mask));
        // pixel() reads the stored premultiplied value; at alpha 128, qPremultiply turns red 200
        // into about 100, green 100 into 50 and blue 50 into 25.
        const QRgb raw = t.GetThumbnail()->pixel(3, 3);
        EXPECT_EQ(qAlpha(raw), c.alpha);
        EXPECT_TRUE(Near(raw, qPremultiply(qRgba(200, 100, 50, c.alpha)), 0)) << std::hex << c.mask;
        // At alpha 0 the straight colour cannot be recovered, so only the raw value is checked.
        if (c.alpha > 0) {
            // Premultiplying and then unpremultiplying loses up to a couple of units per channel.
            EXPECT_TRUE(Near(At(*t.GetThumbnail(), 3, 3), qRgba(200, 100, 50, c.alpha), 2));
        }
    }
}

TEST_F(TextureTest, AlphaMaskWithoutScaledBitmapDoesNothing)
{
    TextureObject t;
    t.SetRenderBitmap(Filled(8, 8, qRgb(1, 1, 1)));
    // A mask given before any scaled bitmap exists is ignored.
    t.SetAlphaFromBitmap(Filled(8, 8, qRgb(0, 0, 0)));
    EXPECT_FALSE(t.HasMask());
    ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 8, 8)));
    // A null mask is ignored too, with a scaled bitmap present.
    t.SetAlphaFromBitmap(QImage());  // a mask that isn't there
    EXPECT_FALSE(t.HasMask());
    t.ClearAlpha();  // no mask: nothing, the cache stays valid
    // ClearAlpha without a mask did not mark the cache stale, so the same size is not remade.
    EXPECT_FALSE(t.RefreshCache(nullptr, SRect(0, 0, 8, 8)));
}

TEST_F(TextureTest, ScaleBitmapFillsTheBackgroundFirst)
{
    // 100 x 50 red drawn into (0, 25, 100, 50) of a 100 x 100 blue bitmap.
    const QImage red = Filled(100, 50, qRgb(255, 0, 0));
    // A 100 x 100 blue bitmap with the red source drawn at (0, 25), 100 x 50, so rows 25 to 74 are
    // red; rows 10, 50 and 90 are sampled.
    const QImage out = TextureObject::ScaleBitmap(red, 100, 100, 0, 25, 100, 50, TextureObject::kFormat, qRgb(0, 0, 255));
    ASSERT_EQ(out.size(), QSize(100, 100));
    EXPECT_TRUE(Near(At(out, 50, 10), qRgb(0, 0, 255), 0));
    EXPECT_TRUE(Near(At(out, 50, 50), qRgb(255, 0, 0), 0));
    EXPECT_TRUE(Near(At(out, 50, 90), qRgb(0, 0, 255), 0));
    // Without a background the rest stays transparent.
    const QImage clear = TextureObject::ScaleBitmap(red, 100, 100, 0, 25, 100, 50);
    // With the default background the area outside the drawn rectangle keeps alpha 0.
    EXPECT_EQ(qAlpha(clear.pixel(50, 10)), 0);
    // Whole-bitmap form: a source of another aspect ratio with transparent parts shows
    // the background there.
    const QImage halfClear = Halves(30, 10, qRgba(0, 0, 0, 0), qRgb(0, 255, 0));
    // The 30 x 10 source has its left 15 columns transparent and the rest green; at row 30 the
    // yellow background shows on the left and the green on the right.
    const QImage over = TextureObject::ScaleBitmap(halfClear, 60, 60, TextureObject::kFormat, qRgb(255, 255, 0));
    ASSERT_EQ(over.size(), QSize(60, 60));
    EXPECT_TRUE(Near(At(over, 5, 30), qRgb(255, 255, 0), 0));
    EXPECT_TRUE(Near(At(over, 55, 30), qRgb(0, 255, 0), 0));
    // The requested format is honoured.
    EXPECT_EQ(TextureObject::ScaleBitmap(red, 10, 10, QImage::Format_ARGB32).format(), QImage::Format_ARGB32);
}

TEST_F(TextureTest, StaticOperationsReturnNullWhenTheBitmapCannotBeMade)
{
    // (A large crop request on a small source is limited to the source; that rule is off here.)
    Preferences::m_bAutoResizeLargeThumbnail = false;
    // Each size below must give a null image from both ScaleBitmap and CropBitmap.
    const QImage src = Filled(10, 10, qRgb(1, 2, 3));
    // Zero and negative widths and heights, ten billion pixels, and a width just past 2^30 with
    // one row.
    const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {100000, 100000}, {(1 << 30) + 1, 1}};
    for (auto [w, h] : sizes) {
        EXPECT_TRUE(TextureObject::ScaleBitmap(src, w, h).isNull()) << w << "x" << h;
        EXPECT_TRUE(TextureObject::CropBitmap(src, w, h, SRect(0, 0, 10, 10)).isNull()) << w << "x" << h;
    }
    // A null source gives a null result whatever the size.
    EXPECT_TRUE(TextureObject::ScaleBitmap(QImage(), 10, 10).isNull());
    EXPECT_TRUE(TextureObject::CropBitmap(QImage(), 10, 10, SRect(0, 0, 5, 5)).isNull());
    // A draw rectangle too large to scale into.
    EXPECT_TRUE(TextureObject::ScaleBitmap(src, 10, 10, 0, 0, 100000, 100000).isNull());
    // With the preference on, a 65536 x 65536 crop request on a 16 x 16 source is held to the
    // source size and succeeds instead of failing.
    Preferences::m_bAutoResizeLargeThumbnail = true;
    EXPECT_EQ(TextureObject::CropBitmap(Filled(16, 16, qRgb(1, 2, 3)), 65536, 65536, SRect(0, 0, 16, 16)).size(),
              QSize(16, 16));
}

TEST_F(TextureTest, ScalingIsSmoothWithinTolerance)
{
    // A 2 x 1 black-and-white source stretched to 100 x 1 goes through greys in order.
    QImage src(2, 1, QImage::Format_ARGB32_Premultiplied);
    // Black then white, so the red channel of the stretched row must climb from 0 to 255.
    src.setPixel(0, 0, qRgb(0, 0, 0));
    src.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage out = TextureObject::ScaleBitmap(src, 100, 1);
    EXPECT_TRUE(Near(At(out, 0, 0), qRgb(0, 0, 0), kScaleTolerance));
    EXPECT_TRUE(Near(At(out, 99, 0), qRgb(255, 255, 255), kScaleTolerance));
    // A middle near 128 within 10 shows the row is interpolated; taking the nearest source pixel
    // would give 0 or 255 there.
    EXPECT_TRUE(Near(At(out, 50, 0), qRgb(128, 128, 128), 10));
    for (int x = 1; x < 100; ++x) EXPECT_GE(qRed(out.pixel(x, 0)), qRed(out.pixel(x - 1, 0)));
    // Shrinking averages: a 1-pixel checkerboard becomes grey.
    QImage checker(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Each output pixel covers a 4 x 4 block of eight black and eight white pixels, averaging
    // 127.5.
    const QImage small = TextureObject::ScaleBitmap(checker, 16, 16);
    EXPECT_TRUE(Near(At(small, 8, 8), qRgb(128, 128, 128), 2));
}

TEST_F(TextureTest, PixelsWithoutAPictureOrOutsideItAreIgnored)
{
    TextureObject empty;
    // A sentinel that shows a failed GetPixel leaves its output untouched.
    QRgb c = 0x12345678;
    EXPECT_FALSE(empty.GetPixel(0, 0, c));
    EXPECT_EQ(c, 0x12345678u);
    EXPECT_FALSE(empty.SetPixel(0, 0, qRgb(1, 1, 1)));

    TextureObject t;
    t.SetRenderBitmap(Filled(10, 5, qRgb(9, 8, 7)));
    // One past each edge, the corner one past both, and the extreme int values.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {10, 0}, {0, 5}, {10, 5}, {INT_MIN, INT_MAX}};
    for (auto [x, y] : outside) {
        EXPECT_FALSE(t.GetPixel(x, y, c)) << x << "," << y;
        EXPECT_FALSE(t.SetPixel(x, y, qRgb(1, 1, 1))) << x << "," << y;
    }
    // After every failed read the sentinel is still there.
    EXPECT_EQ(c, 0x12345678u);
    ASSERT_TRUE(t.GetPixel(9, 4, c));
    EXPECT_EQ(c, qRgb(9, 8, 7));
    // Straight colours in and out; the bitmap holds them premultiplied.
    ASSERT_TRUE(t.SetPixel(2, 3, qRgba(200, 100, 50, 128)));
    // Rounding of the premultiplied store allows one unit per channel.
    EXPECT_TRUE(Near(t.GetRenderBitmap()->pixel(2, 3), qPremultiply(qRgba(200, 100, 50, 128)), 1));
    ASSERT_TRUE(t.GetPixel(2, 3, c));
    EXPECT_TRUE(Near(c, qRgba(200, 100, 50, 128), 1));
}

TEST_F(TextureTest, DrawCopiesTheScaledBitmapIntoTheRectangle)
{
    TextureObject t;
    QImage canvas = Filled(100, 100, qRgb(255, 255, 255));
    QPainter p(&canvas);
    // A texture without a picture draws nothing; the null painter below must also draw nothing.
    t.Draw(&p, SRect(10, 10, 60, 40));  // no picture: nothing
    EXPECT_EQ(canvas, Filled(100, 100, qRgb(255, 255, 255)));
    t.Draw(nullptr, SRect(10, 10, 60, 40));

    // A 200 x 100 picture, red left half and blue right half, drawn into 50 x 30 at (10, 10).
    t.SetRenderBitmap(Halves(200, 100, qRgb(255, 0, 0), qRgb(0, 0, 255)));
    t.Draw(&p, SRect(10, 10, 60, 40));
    p.end();
    // Drawing refreshed the cache to the rectangle's size.
    EXPECT_EQ(t.GetCacheSize(), SSize(50, 30));
    EXPECT_TRUE(Near(At(canvas, 10, 10), qRgb(255, 0, 0), kScaleTolerance));
    EXPECT_TRUE(Near(At(canvas, 59, 39), qRgb(0, 0, 255), kScaleTolerance));
    // Pixels just outside, at x = 9, x = 60 and y = 40, stay white: the right and bottom edges are
    // exclusive.
    EXPECT_TRUE(Near(At(canvas, 9, 10), qRgb(255, 255, 255), 0));
    EXPECT_TRUE(Near(At(canvas, 60, 39), qRgb(255, 255, 255), 0));
    EXPECT_TRUE(Near(At(canvas, 59, 40), qRgb(255, 255, 255), 0));

    // DrawPhoto draws without refreshing: the 50 x 30 bitmap is stretched.
    QImage big = Filled(200, 200, qRgb(255, 255, 255));
    QPainter q(&big);
    // The 100 x 60 rectangle is twice the 50 x 30 cache, which DrawPhoto stretches without
    // changing the cache size.
    t.DrawPhoto(nullptr, &q, SRect(0, 0, 100, 60), false);
    q.end();
    EXPECT_EQ(t.GetCacheSize(), SSize(50, 30));
    EXPECT_TRUE(Near(At(big, 99, 59), qRgb(0, 0, 255), kScaleTolerance));
    EXPECT_TRUE(Near(At(big, 100, 59), qRgb(255, 255, 255), 0));
}

TEST_F(TextureTest, CachedRenderingUsesAPixmapOnTheUserInterfaceThread)
{
    TextureObject t;
    // Cached rendering is off on a new texture.
    EXPECT_FALSE(t.CanRenderCached());
    t.SetRenderBitmap(Filled(40, 40, qRgb(0, 128, 0)));
    QImage canvas = Filled(100, 100, qRgb(255, 255, 255));
    QPainter p(&canvas);

    // Off unless switched on: no pixmap.
    ASSERT_TRUE(t.RefreshCache(&p, SRect(0, 0, 20, 20)));
    // Even with a painter, no pixmap is made while cached rendering is off.
    EXPECT_EQ(t.GetCachedBitmap(), nullptr);

    // With it on, a refresh that has a painter makes a pixmap of the new size.
    t.EnableCahcedRender(true);
    EXPECT_TRUE(t.CanRenderCached());
    ASSERT_TRUE(t.RefreshCache(&p, SRect(0, 0, 30, 30)));
    ASSERT_NE(t.GetCachedBitmap(), nullptr);
    EXPECT_EQ(t.GetCachedBitmap()->size(), QSize(30, 30));

    // Without a surface none is made; the old one is gone with its size.
    ASSERT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 25, 25)));
    EXPECT_EQ(t.GetCachedBitmap(), nullptr);
    // Drawing makes it and draws it at the rectangle's corner.
    t.Draw(&p, SRect(50, 50, 75, 75), true);
    ASSERT_NE(t.GetCachedBitmap(), nullptr);
    p.end();
    // The 25 x 25 pixmap covers 50 to 74 on both axes; 75 is outside.
    EXPECT_TRUE(Near(At(canvas, 50, 50), qRgb(0, 128, 0), 0));
    EXPECT_TRUE(Near(At(canvas, 74, 74), qRgb(0, 128, 0), 0));
    EXPECT_TRUE(Near(At(canvas, 75, 75), qRgb(255, 255, 255), 0));

    // A mask replaces the pixels: the pixmap is made again from the masked bitmap.
    t.SetAlphaFromBitmap(Filled(4, 4, qRgb(0, 0, 0)));
    // Setting a mask drops the pixmap; the black mask gives alpha 0, so the redraw shows the white
    // canvas.
    EXPECT_EQ(t.GetCachedBitmap(), nullptr);
    QImage after = Filled(100, 100, qRgb(255, 255, 255));
    QPainter a(&after);
    t.Draw(&a, SRect(50, 50, 75, 75), true);
    a.end();
    EXPECT_TRUE(Near(At(after, 60, 60), qRgb(255, 255, 255), 0));
}

TEST_F(TextureTest, NoPixmapIsMadeOffTheUserInterfaceThread)
{
    TextureObject t;
    t.SetRenderBitmap(Filled(40, 40, qRgb(0, 128, 0)));
    t.EnableCahcedRender(true);
    bool refreshed = false;
    // The worker captures the texture and the flag by reference; join comes before either is read.
    std::thread worker([&] {
        QImage canvas = Filled(50, 50, qRgb(255, 255, 255));
        QPainter p(&canvas);
        refreshed = t.RefreshCache(&p, SRect(0, 0, 20, 20));
        t.Draw(&p, SRect(0, 0, 20, 20), true);
    });
    worker.join();
    // The scaled bitmap is still made on the worker thread; only the pixmap, a GUI-thread object
    // in Qt, is not.
    EXPECT_TRUE(refreshed);
    EXPECT_NE(t.GetThumbnail(), nullptr);
    EXPECT_EQ(t.GetCachedBitmap(), nullptr);
}

TEST_F(TextureTest, AssignmentCopiesPictureCropAndPathAndLeavesTheCacheStale)
{
    // The source gets a loaded picture, a crop, cached rendering, a kit image, a scaled bitmap and
    // a mask before it is copied.
    const QString path = WriteJpeg(QStringLiteral("a.jpg"), Filled(64, 48, qRgb(0, 0, 200)));
    TextureObject source;
    ASSERT_TRUE(source.LoadImageW(path));
    source.SetCropRect(SRect(8, 8, 40, 24));
    source.EnableCahcedRender(true);
    source.SetQImage(Filled(4, 4, qRgb(1, 1, 1), QImage::Format_RGB32));
    ASSERT_TRUE(source.RefreshCache(nullptr, SRect(0, 0, 32, 16)));
    source.SetAlphaFromBitmap(Filled(4, 4, qRgb(255, 255, 255)));

    TextureObject target;
    // The target has its own picture and a 32 x 16 cache, so the checks show assignment replaces
    // both.
    target.SetRenderBitmap(Filled(10, 10, qRgb(255, 0, 0)));
    ASSERT_TRUE(target.RefreshCache(nullptr, SRect(0, 0, 32, 16)));
    target = source;
    EXPECT_EQ(target.GetImagePath(), path);
    EXPECT_EQ(target.GetCropRect(), SRect(8, 8, 40, 24));
    EXPECT_TRUE(target.IsCropSet());
    EXPECT_TRUE(target.CanRenderCached());
    EXPECT_TRUE(target.HasMask());
    EXPECT_EQ(target.GetQImage().size(), QSize(4, 4));
    ASSERT_NE(target.GetRenderBitmap(), nullptr);
    EXPECT_EQ(*target.GetRenderBitmap(), *source.GetRenderBitmap());
    // The scaled bitmap and cache size are not copied, so the target's next refresh at 32 x 16
    // returns true.
    EXPECT_EQ(target.GetThumbnail(), nullptr);
    EXPECT_EQ(target.GetCacheSize(), SSize());
    EXPECT_TRUE(target.RefreshCache(nullptr, SRect(0, 0, 32, 16)));
    // The copy is the target's own: writing to it leaves the source alone.
    ASSERT_TRUE(target.SetPixel(0, 0, qRgb(255, 255, 255)));
    QRgb c = 0;
    ASSERT_TRUE(source.GetPixel(0, 0, c));
    EXPECT_TRUE(Near(c, qRgb(0, 0, 200), kJpegTolerance));

    // From a texture without a picture, the target has none either.
    TextureObject none;
    none.SetCropRect(SRect(1, 1, 3, 3));
    // A source without a picture removes the target's picture and passes on its crop; the kit
    // image is left empty, so IsValid is false.
    target = none;
    EXPECT_EQ(target.GetRenderBitmap(), nullptr);
    EXPECT_EQ(target.GetWidth(), 0);
    EXPECT_EQ(target.GetCropRect(), SRect(1, 1, 3, 3));
    EXPECT_FALSE(target.IsValid());

    // The copy constructor carries the path and the full 64-pixel bitmap width.
    const TextureObject copy(source);
    EXPECT_EQ(copy.GetImagePath(), path);
    EXPECT_EQ(copy.GetBitmapWidth(), 64);
}

TEST_F(TextureTest, ReplacingThePicture)
{
    TextureObject t;
    // Crop and cached rendering are set before any picture, to show which replacements keep them.
    t.SetCropRect(SRect(1, 1, 5, 5));
    t.EnableCahcedRender(true);

    // An RGB888 picture is converted to premultiplied ARGB32 on assignment.
    QImage rgb = Filled(20, 10, qRgb(3, 4, 5), QImage::Format_RGB888);
    t.AssignRenderBitmap(rgb);
    ASSERT_NE(t.GetRenderBitmap(), nullptr);
    EXPECT_EQ(t.GetRenderBitmap()->format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(t.SetPixel(0, 0, qRgb(255, 255, 255)));
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(3, 4, 5));  // the caller's bitmap is its own
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 10, 5)));

    // SetRenderBitmap converts as well and drops the scaled bitmap, so the same 10 x 5 is remade.
    t.SetRenderBitmap(Filled(30, 30, qRgb(6, 7, 8), QImage::Format_RGB32));
    EXPECT_EQ(t.GetRenderBitmap()->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(t.GetThumbnail(), nullptr);
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 10, 5)));  // stale after a new picture

    // A new 12 x 7 bitmap is fully transparent and marks the cache stale.
    ASSERT_TRUE(t.AllocateBitmap(12, 7));
    EXPECT_EQ(t.GetBitmapWidth(), 12);
    EXPECT_EQ(qAlpha(t.GetRenderBitmap()->pixel(5, 5)), 0);
    EXPECT_TRUE(t.RefreshCache(nullptr, SRect(0, 0, 10, 5)));
    // A failed allocation removes the previous picture as well.
    EXPECT_FALSE(t.AllocateBitmap(0, 7));
    EXPECT_EQ(t.GetRenderBitmap(), nullptr);
    EXPECT_FALSE(t.AllocateBitmap(100000, 100000));

    // Clear drops the bitmaps only.
    t.SetRenderBitmap(Filled(4, 4, qRgb(1, 1, 1)));
    // Only bitmaps go; crop and the cached rendering switch stay.
    t.Clear();
    EXPECT_EQ(t.GetRenderBitmap(), nullptr);
    EXPECT_EQ(t.GetCropRect(), SRect(1, 1, 5, 5));
    EXPECT_TRUE(t.IsCropSet());
    EXPECT_TRUE(t.CanRenderCached());
}

TEST_F(TextureTest, AutoBMP8ToBMP24RaisesOnlyLowDepths)
{
    struct Case {
        QImage::Format format;
        int depthAfter;
    };
    // 1-bit and 8-bit pictures rise to 24 bits; 16- and 32-bit ones are left as they are.
    const Case cases[] = {
        {QImage::Format_Indexed8, 24}, {QImage::Format_Mono, 24}, {QImage::Format_Grayscale8, 24},
        {QImage::Format_RGB16, 16}, {QImage::Format_RGB32, 32},
    };
    for (const Case& c : cases) {
        TextureObject t;
        QImage img(6, 4, c.format);
        // Indexed formats need a colour table so that fill(1) selects a real entry, white here.
        if (img.colorCount() == 0 && (c.format == QImage::Format_Indexed8 || c.format == QImage::Format_Mono))
            img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // For indexed formats fill writes palette index 1; for the others the raw value 1.
        img.fill(1);
        t.SetQImage(img);
        t.AutoBMP8ToBMP24();
        EXPECT_EQ(t.GetBpp(), c.depthAfter) << int(c.format);
        EXPECT_EQ(t.GetQImage().size(), QSize(6, 4));
    }
    TextureObject empty;
    // A texture without a kit image is left empty.
    empty.AutoBMP8ToBMP24();
    EXPECT_FALSE(empty.IsValid());
}

TEST(KImage, NegativeLightAndDepth)
{
    KImage img(Filled(4, 4, qRgba(10, 100, 250, 200), QImage::Format_ARGB32));
    img.Negative();
    // Each colour channel becomes 255 minus itself and alpha stays: 10 to 245, 100 to 155, 250 to
    // 5; the format is kept.
    EXPECT_EQ(img.GetQImage().pixel(1, 1), qRgba(245, 155, 5, 200));
    EXPECT_EQ(img.GetQImage().format(), QImage::Format_ARGB32);

    // A palette picture turns its colours, not its indices.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 200, 200)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    KImage pal(indexed);
    pal.Negative();
    // 255 minus 10, 20, 30 gives 245, 235, 225, and 200 becomes 55.
    EXPECT_EQ(pal.GetQImage().pixel(0, 0), qRgb(245, 235, 225));
    EXPECT_EQ(pal.GetQImage().pixel(1, 0), qRgb(55, 55, 55));

    struct Case {
        int brightness, contrast, in, out;
    };
    // Brightness adds and clamps: 100 + 50 = 150, 230 + 50 held at 255, 30 - 50 held at 0, 400
    // lifts 0 to 255; contrast 100 turns 160 into 192 and -100 turns 20 into 128; zero for both
    // leaves 77.
    const Case cases[] = {{50, 0, 100, 150}, {50, 0, 230, 255}, {-50, 0, 30, 0}, {0, 100, 160, 192},
                          {0, -100, 20, 128}, {400, 0, 0, 255}, {0, 0, 77, 77}};
    for (const Case& c : cases) {
        KImage k(Filled(2, 2, qRgba(c.in, c.in, c.in, 90), QImage::Format_ARGB32));
        k.Light(c.brightness, c.contrast);
        EXPECT_EQ(k.GetQImage().pixel(0, 0), qRgba(c.out, c.out, c.out, 90)) << c.brightness << " " << c.contrast;
    }
    // Premultiplied pictures are lightened in their straight colours.
    KImage pre(Filled(2, 2, qRgba(100, 100, 100, 128)));
    // Straight 100 at alpha 128 becomes 150, with the premultiplied format kept.
    pre.Light(50);
    EXPECT_TRUE(Near(At(pre.GetQImage(), 0, 0), qRgba(150, 150, 150, 128), 2));
    EXPECT_EQ(pre.GetQImage().format(), QImage::Format_ARGB32_Premultiplied);

    KImage grey(Filled(3, 3, qRgb(7, 7, 7), QImage::Format_Grayscale8));
    EXPECT_EQ(grey.GetBpp(), 8);
    // 8-bit grey rises to 24 bits; asking for a lower depth, 16, is refused.
    EXPECT_TRUE(grey.IncreaseBpp(24));
    EXPECT_EQ(grey.GetBpp(), 24);
    EXPECT_FALSE(grey.IncreaseBpp(16));
    // An empty image reports depth 0 and cannot be raised; Negative, Light and Rotate leave it
    // empty.
    KImage none;
    EXPECT_FALSE(none.IncreaseBpp(24));
    EXPECT_EQ(none.GetBpp(), 0);
    none.Negative();
    none.Light(10);
    none.Rotate(30);
    EXPECT_FALSE(none.IsValid());
}

TEST(KImage, RotateKeepsTheSize)
{
    // 6 x 4 with one marked pixel at (1, 0).
    QImage src = Filled(6, 4, qRgb(0, 0, 0), QImage::Format_ARGB32_Premultiplied);
    // One red pixel at (1, 0) on black, to follow through each turn.
    src.setPixel(1, 0, qRgb(255, 0, 0));
    struct Case {
        float degrees;
        QPoint marked;
    };
    // Quarter turns are exact; the turned picture is centred in the unchanged size.
    const Case cases[] = {{180, QPoint(4, 3)}, {-180, QPoint(4, 3)}, {90, QPoint(4, 0)}, {450, QPoint(4, 0)},
                          {270, QPoint(1, 3)}, {-90, QPoint(1, 3)}, {0, QPoint(1, 0)}, {360, QPoint(1, 0)}};
    for (const Case& c : cases) {
        KImage k(src);
        k.Rotate(c.degrees);
        ASSERT_EQ(k.GetQImage().size(), QSize(6, 4)) << c.degrees;
        EXPECT_EQ(At(k.GetQImage(), c.marked.x(), c.marked.y()), qRgb(255, 0, 0)) << c.degrees;
    }
    // Any other angle: same size, corners from outside are transparent.
    KImage k(Filled(40, 40, qRgb(0, 0, 255)));
    // At 45 degrees the corner (0, 0) comes from outside the picture and stays transparent, while
    // the centre keeps the blue.
    k.Rotate(45);
    ASSERT_EQ(k.GetQImage().size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(k.GetQImage().pixel(0, 0)), 0);
    EXPECT_TRUE(Near(At(k.GetQImage(), 20, 20), qRgb(0, 0, 255), 0));
}

TEST(KImage, DrawSaveAndLoadThroughTheKit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KImage img(Filled(32, 16, qRgb(0, 180, 0), QImage::Format_RGB32));
    const QString path = dir.filePath(QStringLiteral("k.jpg"));
    // A round trip through a .jpg file, compared within the JPEG tolerance.
    ASSERT_TRUE(img.Save(path));
    KImage back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetQImage().size(), QSize(32, 16));
    EXPECT_TRUE(Near(At(back.GetQImage(), 10, 8), qRgb(0, 180, 0), kJpegTolerance));
    // A failed load leaves the image empty, and an empty image cannot be saved.
    EXPECT_FALSE(back.Load(dir.filePath(QStringLiteral("none.jpg"))));
    EXPECT_FALSE(back.IsValid());
    EXPECT_FALSE(back.Save(dir.filePath(QStringLiteral("empty.jpg"))));

    QImage canvas = Filled(64, 64, qRgb(255, 255, 255));
    QPainter p(&canvas);
    // The rectangle 10 to 20 is exclusive on the right and bottom; a null painter and an empty
    // rectangle draw nothing.
    img.Draw(&p, SRect(10, 10, 20, 20), false);
    img.Draw(nullptr, SRect(0, 0, 5, 5));
    img.Draw(&p, SRect(40, 40, 40, 50));  // empty rectangle
    p.end();
    EXPECT_EQ(At(canvas, 10, 10), qRgb(0, 180, 0));
    EXPECT_EQ(At(canvas, 19, 19), qRgb(0, 180, 0));
    EXPECT_EQ(At(canvas, 20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(At(canvas, 40, 45), qRgb(255, 255, 255));
}

TEST(KImage, ColourReferences)
{
    constexpr kestrune::ColorRef c = kestrune::MakeColorRef(0x12, 0x34, 0x56);
    // Red is the low byte and blue the high one.
    static_assert(c == 0x563412u);
    // Conversion to ARGB swaps the byte order and adds opaque alpha; the way back drops alpha,
    // here 0x10.
    static_assert(kestrune::ColorRefToArgb(c) == 0xFF123456u);
    static_assert(kestrune::ArgbToColorRef(qRgba(0x12, 0x34, 0x56, 0x10)) == c);
    // Each channel keeps only its low 8 bits: 300 becomes 0x2C, -1 becomes 0xFF and 256 becomes
    // 0x00.
    static_assert(kestrune::MakeColorRef(300, -1, 256) == 0x00FF2Cu);
    EXPECT_EQ(kestrune::ColorRefGreen(c), 0x34);
}

} // namespace

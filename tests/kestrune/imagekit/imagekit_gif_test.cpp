// GIF through the kit: the first frame on its logical screen (offsets, transparency,
// interlacing, local and missing colour maps), cut-off files that keep what arrived,
// round trips through the palette reduction, and damaged files.
#include "imagekit/codec.h"

#include "private_environment.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kestrune;
using namespace kestrune::imagekit;

// The global colour map the fixtures were written with.
QRgb PaletteG(int i) { return qRgb(i * 30 & 255, (255 - i * 30) & 255, i * i * 3 & 255); }
// Fully transparent; SamePixels treats any expected pixel with zero alpha as matching any clear
// pixel, whatever its colour bits.
const QRgb kClear = qRgba(0, 0, 0, 0);

// A file that does not open records a failure and yields an empty array, so the decode that
// follows fails too.
QByteArray Fixture(const QString& name)
{
    QFile f(testsupport::FixturePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

::testing::AssertionResult SamePixels(const QImage& image, const std::function<QRgb(int, int)>& expected)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb e = expected(x, y);
            const QRgb a = image.pixel(x, y);
            if (qAlpha(e) == 0 ? qAlpha(a) != 0 : a != e) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << a
                                                     << ", expected " << e;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct Variant {
    const char* file;
    QSize screen;
    bool alpha;
    // The screen is the logical screen size, which the decoded image must match even when the
    // frame is smaller or offset.
    std::function<QRgb(int, int)> expected;  // screen coordinates
};

TEST(GifCodec, DecodesTheFirstFrameOnItsScreen)
{
    const Variant variants[] = {
        {"gif_transparent.gif", {7, 5}, true,
         [](int x, int y) { const int i = (x + y * 2) % 8; return i == 3 ? kClear : PaletteG(i); }},
        {"gif_interlaced.gif", {9, 11}, false, [](int x, int y) { return PaletteG((y * 5 + x) % 16); }},
        // A 5 x 4 frame at (3, 2) with its own colour map; the rest of the screen is clear.
        {"gif_offset_frame.gif", {10, 8}, true,
         [](int x, int y) {
             // The frame covers x 3 to 7 and y 2 to 5.
             if (x < 3 || x >= 8 || y < 2 || y >= 6) return kClear;
             return qRgb(200, ((x - 3 + y - 2) % 4) * 60, 10);
         }},
        // An interlaced 5 x 4 frame at (4, 3) reaching past a 6 x 5 screen: clipped.
        {"gif_frame_past_screen.gif", {6, 5}, true,
         [](int x, int y) { return x < 4 || y < 3 ? kClear : PaletteG(((x - 4) * 3 + (y - 3)) % 8); }},
        // The second frame (all index 7) is not shown.
        {"gif_two_frames.gif", {6, 4}, false, [](int x, int y) { return PaletteG((x + y) % 8); }},
        // No colour map anywhere: a grey ramp over the 2-bit colour resolution.
        {"gif_no_colormap.gif", {6, 3}, false, [](int x, int y) { const int v = (x + y) % 4 * 85; return qRgb(v, v, v); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        // The file name is passed so errors carry it, as the damaged-file test relies on.
        const DecodeResult r = DecodeImageData(Fixture(QString::fromLatin1(v.file)), {}, QString::fromLatin1(v.file));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.info.type, ImageType::Gif);
        EXPECT_EQ(r.info.size, v.screen);
        EXPECT_EQ(r.image.size(), v.screen);
        // Any clear area, such as screen outside the frame, makes the result ARGB32.
        EXPECT_EQ(r.image.format(), v.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_TRUE(SamePixels(r.image, v.expected));
    }
}

TEST(GifCodec, CutOffFileKeepsTheRowsThatArrived)
{
    // 48 x 40 in several data blocks, cut a little past half its bytes.
    const DecodeResult r = DecodeImageData(Fixture(QStringLiteral("gif_truncated.gif")));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.image.size(), QSize(48, 40));
    EXPECT_EQ(r.image.format(), QImage::Format_ARGB32);
    // Counts rows from the top whose first pixel is not clear; the first clear one marks where the
    // data ran out, and the rows that arrived must be neither none nor all.
    int complete = 0;
    while (complete < 40 && qAlpha(r.image.pixel(0, complete)) != 0) ++complete;
    EXPECT_GT(complete, 0);
    EXPECT_LT(complete, 40);
    const QImage arrived = r.image.copy(0, 0, 48, complete);
    EXPECT_TRUE(SamePixels(arrived, [](int x, int y) { return PaletteG((x * y + x * 7 + y * 3) % 16); }));
    const QImage missing = r.image.copy(0, complete, 48, 40 - complete);
    EXPECT_TRUE(SamePixels(missing, [](int, int) { return kClear; }));
}

QImage FewColours(int w, int h, int colours, bool withHoles)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The blue channel 255 - i alone tells every index apart, so there are exactly as many
            // distinct opaque colours as requested.
            const int i = (x * 7 + y * 3) % colours;
            QRgb c = qRgb(i * 37 & 255, i * 11 & 255, 255 - i);
            // On every fifth diagonal a hole is placed: alpha 0 on odd x, 100 on even x, so (0, 0)
            // gets 100 and (1, 4) gets 0.
            if (withHoles && (x + y) % 5 == 0) c = qRgba(1, 2, 3, (x % 2) ? 0 : 100);
            image.setPixel(x, y, c);
        }
    }
    return image;
}

QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // w and h must be above 1, since each divides by one less than itself.
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 127 / (w + h)));
    }
    return image;
}

// Failures are recorded but the decoded image is still returned, so the caller's checks run on
// whatever came back.
QImage RoundTrip(const QImage& image)
{
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(EncodeImageData(image, ImageType::Gif, bytes, {}, &error)) << error.toStdString();
    const DecodeResult r = DecodeImageData(bytes);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), image.size());
    return r.image;
}

TEST(GifCodec, RoundTripKeepsUpTo256ColoursExactly)
{
    for (int colours : {2, 17, 256}) {
        SCOPED_TRACE(colours);
        const QImage image = FewColours(40, 30, colours, false).convertToFormat(QImage::Format_RGB32);
        const QImage back = RoundTrip(image);
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        // With no transparency and no more than 256 colours the palette holds each colour, so the
        // round trip must be exact.
        EXPECT_EQ(back, image);
    }
}

TEST(GifCodec, RoundTripMakesHalfTransparentPixelsClear)
{
    // 255 colours and holes (alpha 0 and 100): every opaque colour stays exact.
    const QImage image = FewColours(40, 30, 255, true);
    // 255 colours leave one palette entry free for the transparent index.
    const QImage back = RoundTrip(image);
    EXPECT_EQ(back.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(SamePixels(back, [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        // Alpha below 128 counts as clear, so the alpha-100 holes must come back transparent;
        // every other pixel keeps its exact colour.
        return qAlpha(c) < 128 ? kClear : c;
    }));
}

TEST(GifCodec, RoundTripReducesManyColoursClosely)
{
    // A smooth gradient of thousands of colours: median cut to 256 (or 255 beside
    // a transparent index) stays within a small error per channel.
    for (bool holes : {false, true}) {
        SCOPED_TRACE(holes);
        QImage image = Gradient(120, 90).convertToFormat(QImage::Format_ARGB32);
        if (holes) image.setPixel(3, 3, qRgba(0, 0, 0, 0));
        const QImage back = RoundTrip(image);
        int worst = 0;
        qint64 total = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (holes && x == 3 && y == 3) {
                    EXPECT_EQ(qAlpha(back.pixel(x, y)), 0);
                    continue;
                }
                const QRgb a = back.pixel(x, y), e = image.pixel(x, y);
                // d is the largest channel difference at one pixel; the limits below bound the
                // worst d at 24 and the mean d at 6.
                const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
                worst = std::max(worst, d);
                total += d;
                EXPECT_EQ(qAlpha(a), 255);
            }
        }
        EXPECT_LE(worst, 24);
        EXPECT_LE(total / (image.width() * image.height()), 6);
    }
}

TEST(GifCodec, RefusesToWriteWhatGifCannotHold)
{
    QByteArray bytes;
    QString error;
    // A GIF stores width and height in 16 bits, so 70000 cannot be written; the error text must be
    // filled in.
    EXPECT_FALSE(EncodeImageData(QImage(70000, 1, QImage::Format_RGB32), ImageType::Gif, bytes, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A GIF89a header with a 2-entry global map and the given screen size.
QByteArray Header(int w, int h)
{
    QByteArray d("GIF89a");
    PutU16le(d, unsigned(w));
    PutU16le(d, unsigned(h));
    // The packed byte sets the global map flag with a size field of 0, which means 2 entries,
    // followed by black and white.
    d += QByteArray("\x80\x00\x00", 3);  // global map of 2 colours
    d += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    return d;
}

QByteArray Descriptor(int left, int top, int w, int h)
{
    // ',' starts an image; after the 16-bit position and size, a zero packed byte means no local
    // map and no interlacing.
    QByteArray d(",");
    PutU16le(d, unsigned(left));
    PutU16le(d, unsigned(top));
    PutU16le(d, unsigned(w));
    PutU16le(d, unsigned(h));
    d += char(0);
    return d;
}

TEST(GifCodec, DamagedFilesGiveErrors)
{
    const QByteArray good = Fixture(QStringLiteral("gif_transparent.gif"));
    // The first ',' in the fixture is taken as the start of the image descriptor.
    const qsizetype image = good.indexOf(',');
    ASSERT_GT(image, 0);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // image + 10 ends right after the ten-byte descriptor and image + 12 keeps two bytes more; the
    // last case reuses the short data tail with its first byte, the LZW minimum code size, set to
    // 13.
    const Case cases[] = {
        {"signature only", QByteArray("GIF89a")},
        {"cut inside the screen descriptor", Header(4, 4).left(9)},
        {"65535 x 65535 screen", Header(65535, 65535) + Descriptor(0, 0, 1, 1) + QByteArray("\x02\x02\x44\x01\x00;", 6)},
        {"huge frame in a small screen", Header(4, 4) + Descriptor(0, 0, 65535, 65535) + QByteArray("\x02\x02\x44\x01\x00;", 6)},
        {"screen 0 x 0", Header(0, 0) + QByteArray(";")},
        {"no frame at all", Header(4, 4) + QByteArray(";")},
        {"nothing after the header", Header(4, 4)},
        {"unknown record", Header(4, 4) + QByteArray("\x42\x00", 2)},
        {"cut after the image descriptor", good.left(image + 10)},
        {"cut before any pixel row", good.left(image + 12)},
        {"LZW code size 13", Header(4, 4) + Descriptor(0, 0, 4, 4) + QByteArray("\x0d\x02\x44\x01\x00;", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = DecodeImageData(c.bytes, {}, QStringLiteral("damaged.gif"));
        EXPECT_FALSE(r.ok());
        // Every error starts with the name passed in and the codec name.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("damaged.gif: GIF: "))) << r.error.toStdString();
    }
}

} // namespace

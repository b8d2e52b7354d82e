// The photo effects on small pictures: exact pixels where the effect is exact, the
// identities bit for bit, the others against references within a stated tolerance,
// the argument clamping, and results that do not depend on how many threads ran them.
#include "kestrune/effects/effects.h"

#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace fx = kestrune::effects;

namespace {

// Every effect hands back this format, checked even for other input formats.
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// Writes QRgb values into a premultiplied buffer unchanged; for the opaque colours used here
// premultiplied and straight values agree. The width is taken from the first row, so all rows must
// be as long.
QImage FromRows(const std::vector<std::vector<QRgb>>& rows)
{
    QImage image(int(rows.front().size()), int(rows.size()), kFormat);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) reinterpret_cast<QRgb*>(image.scanLine(y))[x] = rows[std::size_t(y)][std::size_t(x)];
    return image;
}

QImage Grey(const std::vector<std::vector<int>>& rows)
{
    std::vector<std::vector<QRgb>> pixels;
    for (const auto& row : rows) {
        pixels.emplace_back();
        for (int v : row) pixels.back().push_back(qRgb(v, v, v));
    }
    return FromRows(pixels);
}

// Random premultiplied pixels (alpha included unless opaque).
QImage Noise(int width, int height, unsigned seed, bool opaque = false)
{
    // A fixed seed gives the same picture on every run, so exact comparisons repeat.
    std::mt19937 random(seed);
    QImage image(width, height, kFormat);
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = opaque ? 255 : int(random() % 256);
            // Colours are premultiplied by their alpha, so the buffer holds valid premultiplied
            // pixels.
            p[x] = qPremultiply(qRgba(int(random() % 256), int(random() % 256), int(random() % 256), a));
        }
    }
    return image;
}

// A smooth picture with edges: gradients and a bright disc, opaque.
QImage Scene(int width, int height)
{
    QImage image(width, height, kFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Inside the disc when the squared distance from the centre is under width x height /
            // 10: for 48 x 36 that is under 172, a radius of about 13.
            const bool disc = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < width * height / 10;
            // Outside the disc red rises left to right and green top to bottom, giving smooth
            // areas against the disc's sharp edge.
            image.setPixel(x, y, disc ? qRgb(240, 230, 40) : qRgb(x * 255 / width, y * 255 / height, 90));
        }
    return image;
}

// The largest difference of any of the four bytes, alpha included, over all pixels; different
// sizes record a failure and give 256, above any possible channel difference, so every bound the
// callers set fails.
int MaxDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return worst;
}

// An effect that gives no result fails the test and yields an empty picture.
QImage Must(const fx::Result& r)
{
    EXPECT_TRUE(r.has_value());
    return r ? *r : QImage();
}

class ThreadCount : public ::testing::Test {
protected:
    // The count goes back to 0 after each test, so one set inside a test does not carry into the
    // others.
    void TearDown() override { fx::SetThreadCount(0); }
};

// 3 x 2 opaque pixels with distinct colours.
const QRgb A = qRgb(10, 20, 30), B = qRgb(200, 100, 50), C = qRgb(0, 255, 128), D = qRgb(255, 255, 255),
           E = qRgb(1, 2, 3), F = qRgb(90, 180, 45);

struct ExactCase {
    const char* name;
    std::function<fx::Result(QImage)> effect;
    std::vector<std::vector<QRgb>> expected;
};

// Traced by hand: inverting A (10, 20, 30) gives (245, 235, 225); brightness 50 halves and
// truncates, E (1, 2, 3) becoming (0, 1, 1) and 255 becoming 127; light 10 adds 10 up to 255, so
// C's 255 green stays 255.
TEST(Effects, ExactPixels)
{
    const std::vector<std::vector<QRgb>> in{{A, B, C}, {D, E, F}};
    const auto g = [](int v) { return qRgb(v, v, v); };
    const std::vector<ExactCase> cases{
        {"mirror", fx::Mirror, {{C, B, A}, {F, E, D}}},
        {"flip", fx::Flip, {{D, E, F}, {A, B, C}}},
        {"rotate right", fx::RotateRight, {{D, A}, {E, B}, {F, C}}},
        {"rotate left", fx::RotateLeft, {{C, F}, {B, E}, {A, D}}},
        // The 2 x 3 turned picture on the 3 x 2 canvas, placed by whole pixels: its top
        // two rows, with the column it does not reach clear.
        {"rotate 90", [](QImage p) { return fx::Rotate(std::move(p), 90); }, {{D, A, 0}, {E, B, 0}}},
        {"rotate 180", [](QImage p) { return fx::Rotate(std::move(p), 180); }, {{F, E, D}, {C, B, A}}},
        {"rotate -360", [](QImage p) { return fx::Rotate(std::move(p), -360); }, in},
        {"invert",
         fx::Invert,
         {{qRgb(245, 235, 225), qRgb(55, 155, 205), qRgb(255, 0, 127)}, {qRgb(0, 0, 0), qRgb(254, 253, 252), qRgb(165, 75, 210)}}},
        {"grey", fx::GrayScale, {{g(18), g(124), g(164)}, {g(255), g(2), g(138)}}},
        {"brightness 50",
         [](QImage p) { return fx::Brightness(std::move(p), 50); },
         {{qRgb(5, 10, 15), qRgb(100, 50, 25), qRgb(0, 127, 64)}, {qRgb(127, 127, 127), qRgb(0, 1, 1), qRgb(45, 90, 22)}}},
        {"contrast 0", [](QImage p) { return fx::Contrast(std::move(p), 0); }, {{g(128), g(128), g(128)}, {g(128), g(128), g(128)}}},
        {"light 10",
         [](QImage p) { return fx::Light(std::move(p), 10); },
         {{qRgb(20, 30, 40), qRgb(210, 110, 60), qRgb(10, 255, 138)}, {D, qRgb(11, 12, 13), qRgb(100, 190, 55)}}},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = Must(c.effect(FromRows(in)));
        EXPECT_EQ(out.format(), kFormat);
        EXPECT_EQ(out, FromRows(c.expected));
    }
}

TEST(Effects, ExactNeighbourhoodFilters)
{
    // For the second pixel of the top row, 80: repeated edges give neighbours 5, 80, 20, 5, 20,
    // 60, 10, 90, summing 290; 16 x 80 - 290 = 990, / 8 = 123.
    const QImage in = Grey({{5, 80, 20, 200}, {60, 10, 90, 30}, {250, 40, 70, 15}});
    // 16 times the centre less the 8 around, / 8 truncated, clamped; edges repeat.
    EXPECT_EQ(Must(fx::Sharpen(in)), Grey({{0, 123, 0, 255}, {32, 0, 121, 0}, {255, 0, 101, 0}}));
    // The top-left 3 x 3 with repeated edges is 5, 5, 5, 5, 10, 60, 60, 80, 80 sorted, so its
    // median is 10.
    EXPECT_EQ(Must(fx::Median3x3(in)), Grey({{10, 20, 80, 90}, {60, 60, 40, 30}, {60, 70, 40, 30}}));
    // A lone bright pixel is scratched away; the flat ground is left alone.
    EXPECT_EQ(Must(fx::Median3x3(Grey({{10, 10, 10}, {10, 250, 10}, {10, 10, 10}}))),
              Grey({{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}));
    // A flat picture has no relief: the middle grey everywhere.
    EXPECT_EQ(Must(fx::Emboss(Grey({{77, 77}, {77, 77}}))), Grey({{128, 128}, {128, 128}}));
}

TEST(Effects, IdentitiesHoldBitForBit)
{
    const QImage in = Noise(37, 23, 7);
    EXPECT_EQ(Must(fx::Invert(Must(fx::Invert(in)))), in);
    EXPECT_EQ(Must(fx::Mirror(Must(fx::Mirror(in)))), in);
    EXPECT_EQ(Must(fx::Flip(Must(fx::Flip(in)))), in);
    QImage turned = in;
    for (int i = 0; i < 4; ++i) turned = Must(fx::RotateRight(turned));
    EXPECT_EQ(turned, in);
    EXPECT_EQ(Must(fx::RotateLeft(Must(fx::RotateRight(in)))), in);
    // A half turn equals mirror then flip, bit for bit.
    EXPECT_EQ(Must(fx::Rotate(in, 180)), Must(fx::Flip(Must(fx::Mirror(in)))));
    // Inverting a premultiplied pixel stays premultiplied: no colour above its alpha.
    const QImage inverted = Must(fx::Invert(in));
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const QRgb p = inverted.pixel(x, y);
            ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p));
        }
}

TEST(Effects, NeutralArgumentsAndClamping)
{
    const QImage in = Noise(19, 11, 3, true);
    // The neutral values leave the picture exactly as it was.
    EXPECT_EQ(Must(fx::Brightness(in, 100)), in);
    EXPECT_EQ(Must(fx::Contrast(in, 100)), in);
    EXPECT_EQ(Must(fx::HueSaturation(in, 100, 100)), in);
    EXPECT_EQ(Must(fx::ZoomBlur(in, -5)), in);
    EXPECT_EQ(Must(fx::RadialBlur(in, 360)), in);
    // Out-of-range arguments give the same result as the nearest end of the range: brightness 200,
    // contrast 0, hue 200 and saturation 0, blur 2.
    EXPECT_EQ(Must(fx::Brightness(in, 300)), Must(fx::Brightness(in, 200)));
    EXPECT_EQ(Must(fx::Contrast(in, -4)), Must(fx::Contrast(in, 0)));
    EXPECT_EQ(Must(fx::HueSaturation(in, 999, -3)), Must(fx::HueSaturation(in, 200, 0)));
    EXPECT_EQ(Must(fx::Blur(in, 0)), Must(fx::Blur(in, 2)));
    EXPECT_EQ(Must(fx::RadialBlur(in, -370)), Must(fx::RadialBlur(in, 10)));
    // A radial blur of 10 does change the picture, so the equality above is not between two
    // pictures that were left alone.
    EXPECT_NE(Must(fx::RadialBlur(in, 10)), in);
}

TEST(Effects, HueAndSaturationFollowHsl)
{
    // Against Qt's own HSL conversion, within 2 levels.
    const QImage in = Noise(16, 16, 11, true);
    for (const auto& [hue, sat] : std::vector<std::pair<int, int>>{{200, 100}, {150, 100}, {60, 140}, {100, 0}}) {
        SCOPED_TRACE(testing::Message() << hue << "," << sat);
        const QImage out = Must(fx::HueSaturation(in, hue, sat));
        QImage reference(in.size(), kFormat);
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                const QColor c = QColor::fromRgb(in.pixel(x, y)).toHsl();
                // The hue shift is (hue - 100) x 1.8 degrees, so 200 turns by +180 and 0 by -180;
                // adding 720 keeps fmod's result positive.
                double h = c.hslHueF() * 360.0 + (hue - 100) * 1.8;
                h = std::fmod(h + 720.0, 360.0);
                // Saturation scales by sat / 100 and is capped at 1; a pixel with no hue (-1)
                // stays without one.
                const double s = std::min(1.0, c.hslSaturationF() * sat / 100.0);
                QColor d = QColor::fromHslF(c.hslHueF() < 0 ? -1 : float(h / 360.0), float(s), c.lightnessF());
                reference.setPixel(x, y, d.rgb());
            }
        EXPECT_LE(MaxDifference(out, reference), 2);
    }
    // Red turned half a turn is cyan.
    EXPECT_EQ(Must(fx::HueSaturation(FromRows({{qRgb(255, 0, 0)}}), 200, 100)).pixel(0, 0),
              qRgb(0, 255, 255));
}

// The recursive filter approximates the kernel to about 2.5 per cent of an edge's
// height: 6 levels on the 200-level edge of the disc.
TEST(Effects, BlurMatchesAGaussianWithinSixLevels)
{
    const QImage in = Scene(48, 36);
    const int radius = 6;
    // The reference kernel has sigma = radius / 3 = 2 and reaches ceil(2 x 4) = 8 pixels each way,
    // 17 weights summing to 1.
    const double sigma = radius / 3.0;
    // The direct convolution, edges repeated.
    const int reach = int(std::ceil(sigma * 4));
    std::vector<double> kernel;
    double total = 0;
    for (int i = -reach; i <= reach; ++i) total += kernel.emplace_back(std::exp(-i * i / (2 * sigma * sigma)));
    for (double& k : kernel) k /= total;
    // One direction per pass, clamping at the edges; applying it across and then down gives the
    // two-dimensional blur.
    auto pass = [&](const QImage& src, bool across) {
        QImage out(src.size(), kFormat);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                double sum[4] = {0, 0, 0, 0};
                for (int i = -reach; i <= reach; ++i) {
                    const int sx = across ? std::clamp(x + i, 0, src.width() - 1) : x;
                    const int sy = across ? y : std::clamp(y + i, 0, src.height() - 1);
                    const QRgb p = src.pixel(sx, sy);
                    for (int c = 0; c < 4; ++c) sum[c] += kernel[std::size_t(i + reach)] * ((p >> (8 * c)) & 0xFF);
                }
                QRgb v = 0;
                // Each of the four bytes is rounded, clamped to 0..255 and put back at its own
                // shift.
                for (int c = 0; c < 4; ++c) v |= QRgb(std::clamp(int(std::lround(sum[c])), 0, 255)) << (8 * c);
                out.setPixel(x, y, v);
            }
        return out;
    };
    const QImage reference = pass(pass(in, true), false);
    const QImage out = Must(fx::Blur(in, radius));
    EXPECT_LE(MaxDifference(out, reference), 6);
    // More than 20 levels from the input shows the effect blurred and did not just return the
    // picture.
    EXPECT_GT(MaxDifference(out, in), 20);  // it did blur
}

TEST(Effects, AutomaticLevels)
{
    // Channels spanning 50..150, 20..220 and 100..101 are each stretched to 0..255.
    const QImage in = FromRows({{qRgb(50, 20, 100), qRgb(100, 120, 100)}, {qRgb(150, 220, 101), qRgb(75, 70, 101)}});
    const QImage levels = Must(fx::AutoColorLevel(in));
    EXPECT_EQ(levels.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(levels.pixel(0, 1), qRgb(255, 255, 255));
    // Red 100 in 50..150 gives 50 x 255 / 100 = 127.5, and green 120 in 20..220 gives 100 x 255 /
    // 200 = 127.5, both 128; blue 100 is the bottom of 100..101, so 0.
    EXPECT_EQ(levels.pixel(1, 0), qRgb(128, 128, 0));
    // One stretch for all three: the grey range 20%..80% of a two-tone picture opens up.
    const QImage contrast = Must(fx::AutoContrast(FromRows({{qRgb(51, 51, 51), qRgb(204, 204, 204)}})));
    EXPECT_EQ(contrast, FromRows({{qRgb(0, 0, 0), qRgb(255, 255, 255)}}));
    // A colour cast is balanced: a picture too blue comes out with closer channel means.
    QImage cast = Scene(32, 24);
    for (int y = 0; y < cast.height(); ++y)
        for (int x = 0; x < cast.width(); ++x) {
            const QRgb p = cast.pixel(x, y);
            // Halving red and green and adding 100 to blue makes the picture too blue.
            cast.setPixel(x, y, qRgb(qRed(p) / 2, qGreen(p) / 2, std::min(255, qBlue(p) + 100)));
        }
    auto spread = [](const QImage& image) {
        double m[3] = {0, 0, 0};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                m[0] += qRed(image.pixel(x, y));
                m[1] += qGreen(image.pixel(x, y));
                m[2] += qBlue(image.pixel(x, y));
            }
        // The gap between the largest and smallest channel mean, per pixel; balancing must cut it
        // below a third.
        return (std::max({m[0], m[1], m[2]}) - std::min({m[0], m[1], m[2]})) / (image.width() * image.height());
    };
    EXPECT_LT(spread(Must(fx::AutoColorEnhance(cast))), spread(cast) / 3);
}

TEST(Effects, FreeRotation)
{
    QImage square(40, 40, kFormat);
    square.fill(qRgb(200, 50, 50));
    const QImage turned = Must(fx::Rotate(square, 30));
    EXPECT_EQ(turned.size(), square.size());
    // The centre stays the square's colour while corners the turned square leaves go clear, and
    // the size is kept.
    EXPECT_EQ(turned.pixel(20, 20), qRgb(200, 50, 50));
    EXPECT_EQ(qAlpha(turned.pixel(0, 0)), 0);    // a corner the turned square leaves
    EXPECT_EQ(qAlpha(turned.pixel(39, 39)), 0);
    // Turned back it is the square again inside its inscribed circle, within 2 levels.
    const QImage noise = Noise(41, 41, 5, true);
    const QImage back = Must(fx::Rotate(Must(fx::Rotate(noise, 90)), -90));
    EXPECT_EQ(back, noise);
    // A quarter turn of a square is exactly the quarter turn.
    EXPECT_EQ(Must(fx::Rotate(noise, 90)), Must(fx::RotateRight(noise)));
    EXPECT_EQ(Must(fx::Rotate(noise, -90)), Must(fx::RotateLeft(noise)));
    // NaN and infinite angles give no result.
    EXPECT_FALSE(fx::Rotate(noise, std::nan("")).has_value());
    EXPECT_FALSE(fx::Rotate(noise, INFINITY).has_value());
}

TEST(Effects, NullPicturesGiveNothing)
{
    const std::vector<std::function<fx::Result(QImage)>> all{
        fx::Mirror, fx::Flip, fx::Invert, fx::GrayScale, fx::Emboss, fx::Sharpen, fx::Median3x3, fx::AutoColorLevel,
        fx::AutoContrast, fx::AutoColorEnhance, fx::RotateLeft, fx::RotateRight,
        [](QImage p) { return fx::Blur(std::move(p), 5); }, [](QImage p) { return fx::ZoomBlur(std::move(p), 5); },
        [](QImage p) { return fx::RadialBlur(std::move(p), 5); }, [](QImage p) { return fx::Rotate(std::move(p), 5); },
        [](QImage p) { return fx::HueSaturation(std::move(p), 150, 50); }};
    // An empty picture gives no result for any effect; the index names the one that failed.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_FALSE(all[i](QImage()).has_value()) << i;
    EXPECT_FALSE(fx::DropShadow(QImage(), {}).has_value());
}

TEST(Effects, OtherFormatsAreTakenAndTheCallersPictureIsKept)
{
    QImage rgb(5, 4, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    const QImage kept = rgb;
    const QImage out = Must(fx::Invert(rgb));
    EXPECT_EQ(out.format(), kFormat);
    // The RGB888 input is taken, its (10, 20, 30) inverted to (245, 235, 225), and the result
    // comes back in the effects' format.
    EXPECT_EQ(out.pixel(2, 2), qRgb(245, 235, 225));
    EXPECT_EQ(rgb, kept);  // the caller's copy is untouched
    // Handed over, a picture in the effects' format is worked on in its own buffer.
    QImage mine = Noise(8, 8, 1);
    const uchar* bits = mine.constBits();
    const QImage mirrored = Must(fx::Mirror(std::move(mine)));
    // The same buffer address shows the moved-in picture was mirrored in place, without a copy.
    EXPECT_EQ(mirrored.constBits(), bits);
}

TEST_F(ThreadCount, ResultsDoNotDependOnTheBands)
{
    const QImage in = Noise(61, 97, 13);
    const std::vector<std::pair<const char*, std::function<fx::Result(QImage)>>> effects{
        {"sharpen", fx::Sharpen}, {"median", fx::Median3x3}, {"emboss", fx::Emboss}, {"flip", fx::Flip},
        {"turn", fx::RotateRight}, {"auto", fx::AutoColorEnhance},
        {"blur", [](QImage p) { return fx::Blur(std::move(p), 9); }},
        {"zoom", [](QImage p) { return fx::ZoomBlur(std::move(p), 7); }},
        {"spin", [](QImage p) { return fx::RadialBlur(std::move(p), 25); }},
        {"rotate", [](QImage p) { return fx::Rotate(std::move(p), 17); }},
        {"hue", [](QImage p) { return fx::HueSaturation(std::move(p), 130, 160); }}};
    for (const auto& [name, effect] : effects) {
        SCOPED_TRACE(name);
        fx::SetThreadCount(1);
        const QImage one = Must(effect(in));
        fx::SetThreadCount(7);  // more bands than the machine has cores, some of 16 rows
        // One band and seven bands must give equal pictures bit for bit.
        EXPECT_EQ(Must(effect(in)), one);
    }
    // The count reads back as the last value set.
    EXPECT_EQ(fx::ThreadCount(), 7);
}

TEST(DropShadow, Geometry)
{
    QImage shape(100, 50, kFormat);
    shape.fill(Qt::white);
    // Starting at (-1, -1) shows the call did write the origin.
    QPoint origin(-1, -1);
    // Default settings: the union of (0, 0, 100, 50) and (7, 7, 117, 67).
    const QImage shadow = Must(fx::DropShadow(shape, {}, &origin));
    EXPECT_EQ(shadow.size(), QSize(117, 67));
    EXPECT_EQ(origin, QPoint(0, 0));
    // Inside, far from the edges: black at 37 per cent; the corner left of the offset is clear.
    EXPECT_EQ(shadow.pixel(60, 35), qRgba(0, 0, 0, 255 * 37 / 100));
    EXPECT_EQ(shadow.pixel(0, 0), 0u);
    // The blur ramps the edge over 2 x 5 + 1 pixels.
    EXPECT_GT(qAlpha(shadow.pixel(60, 7)), 0);
    EXPECT_LT(qAlpha(shadow.pixel(60, 12)), qAlpha(shadow.pixel(60, 35)));

    fx::ShadowSettings up;
    up.offsetX = -20;
    up.offsetY = 3;
    up.colour = qRgb(255, 0, 0);
    const QImage left = Must(fx::DropShadow(shape, up, &origin));
    // The origin is where the returned picture's top-left lies relative to the shape's; with the
    // shadow moved left it lies left of and above the shape.
    EXPECT_EQ(origin, QPoint(-25, -2));
    EXPECT_EQ(left.size(), QSize(125, 60));
    // Red at 37%, premultiplied: 94 red with alpha 94.
    EXPECT_EQ(left.pixel(50, 25), qRgba(94, 0, 0, 94));
}

TEST(DropShadow, SettingsAreClamped)
{
    QImage shape(30, 20, kFormat);
    shape.fill(Qt::white);
    auto with = [&](int alpha, int smooth) {
        fx::ShadowSettings s;
        s.alpha = alpha;
        s.smooth = smooth;
        return Must(fx::DropShadow(shape, s));
    };
    // Alpha is clamped to 1..100 and smoothness to at least 2, so these pairs give the same
    // shadow.
    EXPECT_EQ(with(0, 5), with(1, 5));
    EXPECT_EQ(with(150, 5), with(100, 5));
    EXPECT_EQ(with(37, 0), with(37, 2));
    EXPECT_EQ(with(37, -9), with(37, 2));
}

TEST(DropShadow, FarOffsetsAndSmoothnessGiveNoShadowSafely)
{
    QImage shape(30, 20, kFormat);
    shape.fill(Qt::white);
    // Offsets at the int limits, a smoothness of INT_MAX, or a 5000-pixel offset on a 30 x 20
    // shape must each give no result rather than a picture.
    for (const auto& [x, y, smooth] : std::vector<std::tuple<int, int, int>>{
             {INT_MAX, INT_MAX, 5}, {INT_MIN, 0, 5}, {0, INT_MIN, INT_MAX}, {12, 12, INT_MAX}, {5000, 5000, 5}}) {
        fx::ShadowSettings s;
        s.offsetX = x;
        s.offsetY = y;
        s.smooth = smooth;
        EXPECT_FALSE(fx::DropShadow(shape, s).has_value()) << x << "," << y << "," << smooth;
    }
}

} // namespace

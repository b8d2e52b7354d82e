// Draws the resource pack of the program folder: frames with their margin files and
// masks, a nine-piece frame, alpha masks, clipart, the blank photo, the mouse-over
// mask and the default background tile. Everything is drawn here, nothing copied.
//   make_resources PROGRAM_DIR [--stamp FILE] [--contact-sheet FILE.png]
// The stamp lists the files written, so a later run removes what it no longer makes.
#include "kestrune/decoration/boarder.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------
// Small maths

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalized(Vec3 v)
{
    const double l = std::sqrt(Dot(v, v));
    // A zero-length vector yields the straight-up normal (0, 0, 1) instead of dividing by zero, so
    // a flat or degenerate gradient shades as a level surface.
    return l > 0 ? v * (1.0 / l) : Vec3{0, 0, 1};
}
// Linear blend: t = 0 gives a, t = 1 gives b, t = 0.25 gives three quarters a and one quarter b; t
// is not clamped here, so callers clamp it themselves as WoodAlbedo does.
Vec3 Mix(Vec3 a, Vec3 b, double t) { return a * (1.0 - t) + b * t; }
Vec3 Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smoothstep(double e0, double e1, double x)
{
    // When e0 is greater than e1 the division changes sign, so the curve falls from 1 to 0 instead
    // of rising; Soft relies on this by passing (feather, -feather). Example: Smoothstep(0, 4, 2)
    // gives t = 0.5 and returns 0.5.
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// The cross-section of a half-round: 1 in the middle, 0 at u = -1 and 1.
double Bump(double u) { return std::sqrt(std::max(0.0, 1.0 - u * u)); }

// Deterministic value noise, so every build draws the same pack.
double Hash(int x, int y, int seed)
{
    // Mixes the lattice coordinates and seed with wrapping unsigned multiplies, so negative
    // coordinates hash as well as positive ones and the same inputs give the same value on every
    // run.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by 2^24, so the result lies in [0, 1) and never reaches 1.
    return double(h & 0xFFFFFFu) / double(0x1000000);
}
double Noise(double x, double y, int seed)
{
    // Value noise: the four hashed lattice corners around the point are blended bilinearly with
    // smoothstep weights, so the result stays in [0, 1) and equals the corner hash exactly at
    // integer coordinates.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
double Fbm(double x, double y, int seed, int octaves = 4)
{
    // Each octave doubles the frequency (by 2.03) and halves the amplitude, and its seed is
    // shifted by 17 so the layers differ. Dividing by the amplitude sum (0.9375 for four octaves)
    // keeps the result in [0, 1).
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise(x, y, seed + i * 17);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

// Signed distances in pixels, negative inside.
double SdEllipse(double px, double py, double a, double b)
{
    // A smooth first-order estimate; exact on the curve, good enough a few pixels off it.
    const double k0 = std::hypot(px / a, py / b);
    // a and b are the semi-axes. k1 is zero only at the centre, where -min(a, b) is returned
    // instead. Example: with a = 272 and b = 192, the point (272, 0) gives k0 = 1 and a distance
    // of 0, and the centre gives -192.
    const double k1 = std::hypot(px / (a * a), py / (b * b));
    return k1 > 0 ? k0 * (k0 - 1.0) / k1 : -std::min(a, b);
}
double SdRoundBox(double px, double py, double hw, double hh, double r)
{
    // hw and hh are half sizes and r is the corner radius. Example: with hw = 10, hh = 5 and r =
    // 0, the point (12, 0) gives qx = 2 and a distance of 2, and the centre gives qx = -10, qy =
    // -5 and a distance of -5.
    const double qx = std::abs(px) - hw + r, qy = std::abs(py) - hh + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}
// Heart of unit size: tip at the origin, lobes up to y = 1.1036 (y pointing up).
double SdHeartUnit(double x, double y)
{
    // The heart is symmetric, so only the right half is measured. Above the line x + y = 1 the
    // distance is to the lobe circle centred at (0.25, 0.75) with radius sqrt(2)/4.
    x = std::abs(x);
    if (y + x > 1.0) return std::hypot(x - 0.25, y - 0.75) - std::sqrt(2.0) / 4.0;
    // Below that line the shape is bounded by the diagonal y = x, and (m, m) is the foot of the
    // perpendicular from the point to it. The distance is the smaller of that and the distance to
    // the dip point (0, 1), negative where y is at least x. The tip (0, 0) gives 0.
    const double m = std::max(x + y, 0.0) * 0.5;
    const double d1 = x * x + (y - 1.0) * (y - 1.0);
    const double d2 = (x - m) * (x - m) + (y - m) * (y - m);
    return std::sqrt(std::min(d1, d2)) * (x - y > 0 ? 1.0 : -1.0);
}
// Topmost and widest extents of the unit heart: the lobe centre's y (0.75) and x (0.25), each plus
// the lobe radius. The frames and masks use them to place a heart of scale k inside a box.
constexpr double kHeartTop = 0.75 + 0.35355339;
constexpr double kHeartHalfWidth = 0.25 + 0.35355339;
// Five-pointed star, point up (y pointing up); r outer radius, rf the inner ratio.
double SdStar5(double x, double y, double r, double rf)
{
    // The point is folded across two mirror lines so that every part of the star maps onto one
    // point's edge. Its distance is then taken to the segment running from the tip at height r
    // toward the inner vertex, whose depth is set by rf.
    const double k1x = 0.809016994375, k1y = -0.587785252292;
    const double k2x = -k1x, k2y = k1y;
    x = std::abs(x);
    double d = std::max(k1x * x + k1y * y, 0.0);
    x -= 2 * d * k1x;
    y -= 2 * d * k1y;
    d = std::max(k2x * x + k2y * y, 0.0);
    x -= 2 * d * k2x;
    y -= 2 * d * k2y;
    x = std::abs(x);
    y -= r;
    const double bax = rf * -k1y, bay = rf * k1x - 1.0;
    // h is the projection onto that edge, clamped to [0, r] so that points beyond either end
    // measure to the end point.
    const double h = std::clamp((x * bax + y * bay) / (bax * bax + bay * bay), 0.0, r);
    // The sign comes from which side of the edge the folded point lies on, which makes the star's
    // interior negative like the other distance functions.
    return std::hypot(x - bax * h, y - bay * h) * ((y * bax - x * bay) > 0 ? 1.0 : -1.0);
}

// ---------------------------------------------------------------------------------
// Lit surfaces: a height field shaded by a light from the upper left

struct Material {
    // Coefficients for ShadeField's lighting: ambient and diffuse scale the albedo, while specular
    // and shininess give a highlight tinted by specColour.
    double ambient = 0.38;
    double diffuse = 0.9;
    double specular = 0.2;
    double shininess = 18;
    Vec3 specColour{1, 1, 1};
    // How much of the colour is a reflection of the room (bright above, dark below)
    // rather than diffuse light: what makes metal read as metal.
    double metal = 0;
};
// Fields in declaration order: ambient, diffuse, specular, shininess, specColour, metal. Only the
// two metals set metal, and every other material keeps 0, so their colour is purely diffuse plus
// highlight.
const Material kGold{0.30, 0.95, 0.70, 18, Rgb(255, 226, 160), 0.55};
const Material kSilver{0.30, 0.95, 0.80, 30, Rgb(255, 255, 255), 0.55};
const Material kWood{0.36, 0.92, 0.26, 26, Rgb(255, 244, 230)};
const Material kSatin{0.38, 0.90, 0.34, 30, Rgb(255, 255, 255)};
const Material kLacquer{0.44, 0.78, 0.42, 44, Rgb(255, 255, 255)};
const Material kCloth{0.44, 0.82, 0.04, 6, Rgb(255, 255, 255)};
const Material kVelvet{0.48, 0.72, 0.08, 4, Rgb(255, 255, 255)};
const Material kPaper{0.46, 0.80, 0.05, 8, Rgb(255, 255, 255)};

struct Surface {
    // ShadeField weights each subsample's colour by this value and averages it into the pixel's
    // alpha.
    double alpha = 0;      // coverage of the pixel; 0 leaves it transparent
    // Measured in pixels, the same unit as x and y, so a rise of 5 over 5 pixels tilts the normal
    // by 45 degrees. This is why the profiles choose heights of a few to twenty pixels.
    double height = 0;     // in pixels
    Vec3 albedo;
    // Points at one of the static materials above. It must never be null, because ShadeField
    // dereferences it for every covered sample.
    const Material* material = &kPaper;
    double occlusion = 1;  // shadow and ambient darkening
    bool fine = false;     // an edge runs through: supersample
};
using Field = std::function<Surface(double x, double y)>;

QRgb ToArgb(Vec3 c, double alpha)
{
    // Channels are clamped after rounding, so values above 1 produced by bright highlights
    // saturate at 255 rather than wrapping. Example: 1.2 gives 306, which clamps to 255.
    auto ch = [](double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); };
    return qRgba(ch(c.x), ch(c.y), ch(c.z), ch(alpha));
}

QImage ShadeField(int width, int height, const Field& field)
{
    // Pixels whose samples are all uncovered keep the transparent fill. The image is
    // non-premultiplied ARGB32, which is the form ToArgb produces.
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // The light comes from the upper left and toward the viewer; y grows downward, so a negative y
    // points up the image. half is the Blinn-Phong halfway vector between the light and a viewer
    // looking straight down.
    const Vec3 light = Normalized({-0.55, -0.75, 0.9});
    const Vec3 half = Normalized(light + Vec3{0, 0, 1});
    auto shade = [&](double x, double y, double& alpha) {
        const Surface s = field(x, y);
        alpha = Clamp01(s.alpha);
        if (alpha <= 0) return Vec3{};
        // Central differences one pixel apart: together with the centre evaluation, each shaded
        // sample calls the field five times, so the field must be cheap and deterministic.
        const double gx = field(x + 0.5, y).height - field(x - 0.5, y).height;
        const double gy = field(x, y + 0.5).height - field(x, y - 0.5).height;
        const Vec3 n = Normalized({-gx, -gy, 1.0});
        const Material& m = *s.material;
        const double diff = std::max(0.0, Dot(n, light));
        const double highlight = std::pow(std::max(0.0, Dot(n, half)), m.shininess);
        // The view looks straight down; its reflection tilts with the surface.
        const Vec3 r{2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1};
        // Room brightness runs from 0.35 to 1.45, higher when the reflected ray points up and to
        // the left. This makes slopes that face the light bright and slopes that face away dark on
        // metal.
        const double env = 0.35 + 1.1 * Smoothstep(-0.6, 0.6, -r.y * 0.8 - r.x * 0.45);
        const Vec3 diffuse = s.albedo * (m.ambient + m.diffuse * diff);
        // metal moves weight from diffuse lighting to the environment reflection. Occlusion
        // darkens the whole result, highlight included.
        return (diffuse * (1 - m.metal) + s.albedo * (env * m.metal) + m.specColour * (m.specular * highlight)) * s.occlusion;
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Surface centre = field(x + 0.5, y + 0.5);
            // Only pixels whose centre sample reports an edge get a 3 by 3 grid, nine samples at
            // sixths of a pixel. Every other pixel is shaded once at its centre.
            const int n = centre.fine ? 3 : 1;
            Vec3 sum;
            double sumAlpha = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    double a = 0;
                    const Vec3 c = shade(x + (i + 0.5) / n, y + (j + 0.5) / n, a);
                    sum = sum + c * a;
                    sumAlpha += a;
                }
            }
            // Colour is the coverage-weighted mean and alpha is the mean coverage. Example: if 4
            // of 9 samples are fully covered, the alpha is 4/9 and the colour is the mean of those
            // four.
            if (sumAlpha > 0) row[x] = ToArgb(sum * (1.0 / sumAlpha), sumAlpha / (n * n));
        }
    }
    return out;
}

// A rectangular moulding: which side a point lies on (mitred corners), how far in from
// the outer edge (d, t = d / width) and how far along the side (s).
struct Insets {
    // Band widths per side of a moulding, in pixels. They also serve as photo-window margins
    // (MarginFile, FramedSample).
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct RingPoint {
    // True only when the point lies in the band, that is when t is below 1 on its nearest side.
    bool inRing = false;
    bool inside = false;  // within the outer rectangle
    // d is the distance in from the outer edge on the chosen side, width is that side's band
    // width, t = d / width runs 0 at the outer edge to 1 at the sight edge, and s is the position
    // along the side.
    double d = 0, t = 0, s = 0, width = 1;
    double x = 0, y = 0;
    // Set within about 2 pixels of a mitre line. Profiles pass it on as Surface::fine so that
    // corner seams are supersampled.
    bool nearMitre = false;
};

RingPoint Ring(double x, double y, const QRectF& outer, const Insets& w)
{
    RingPoint p;
    p.x = x;
    p.y = y;
    // Distances to the top, bottom, left and right edges, paired by index with the widths below.
    // Indices 0 and 1 are the horizontal sides.
    const std::array<double, 4> d{y - outer.top(), outer.bottom() - y, x - outer.left(), outer.right() - x};
    const std::array<double, 4> widths{w.top, w.bottom, w.left, w.right};
    p.inside = d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0;
    // Points outside the outer rectangle keep the defaults, so inRing is false and a profile
    // leaves them transparent.
    if (!p.inside) return p;
    int side = 0;
    double best = 1e9, second = 1e9;
    // The side with the smallest depth relative to its own width wins, so the corner joins fall
    // where two sides tie; with unequal widths the mitre tilts accordingly. Example: with width
    // 84, the point (20, 30) gives top 30/84 = 0.357 and left 20/84 = 0.238, so the left side wins
    // with t = 0.238 and s = 30.
    for (int i = 0; i < 4; ++i) {
        const double n = d[size_t(i)] / widths[size_t(i)];
        if (n < best) {
            second = best;
            best = n;
            side = i;
        } else if (n < second) {
            second = n;
        }
    }
    p.width = widths[size_t(side)];
    p.d = d[size_t(side)];
    p.t = best;
    // Along the top and bottom s is measured from the left edge, and along the sides from the top
    // edge, so the pattern runs continuously from a side's start.
    p.s = side < 2 ? x - outer.left() : y - outer.top();
    p.inRing = best < 1.0;
    // The gap between the two nearest sides, converted back to pixels. Example: with width 84, the
    // point (20, 21) differs by 1/84, that is 1 pixel, so it is near the mitre.
    p.nearMitre = p.inRing && (second - best) * p.width < 2.0;
    return p;
}

// Distance from a point to the outside of an axis-aligned rectangle (0 inside).
double DistanceOutsideRect(double x, double y, const QRectF& r)
{
    // The per-axis overshoot is zero within the rectangle's span, so points inside get 0 and
    // points off a corner get their Euclidean distance to that corner.
    const double dx = std::max({r.left() - x, 0.0, x - r.right()});
    const double dy = std::max({r.top() - y, 0.0, y - r.bottom()});
    return std::hypot(dx, dy);
}

// ---------------------------------------------------------------------------------
// The pack's materials

Vec3 GoldAlbedo(double s, double d)
{
    // The base colour varies by a factor between 0.92 and 1.06. The noise is stretched along the
    // moulding (s / 40) and squeezed across it (d / 3), which gives streaks that follow the
    // length.
    return Rgb(204, 158, 70) * (0.92 + 0.14 * Fbm(s / 40.0, d / 3.0, 11));
}
Vec3 WoodAlbedo(double s, double d, Vec3 light, Vec3 dark, int seed)
{
    // figure varies slowly along the length and warps the sine of the growth lines across the
    // depth. The fourth power narrows the lines to dark streaks, and the fine pores add grain
    // before the result is clamped into the mix between light and dark.
    const double figure = Fbm(s / 230.0, d / 9.0, seed, 4);
    const double lines = 0.5 + 0.5 * std::sin(d * 0.9 + figure * 38.0);
    const double pores = Fbm(s / 3.0, d / 0.8, seed + 7, 2);
    return Mix(light, dark, Clamp01(0.55 * std::pow(lines, 4.0) + 0.35 * pores - 0.05));
}
Vec3 LinenAlbedo(double x, double y)
{
    // Two perpendicular sines make the weave pattern and a little noise breaks it up. The factor
    // stays within roughly 0.895 to 1.015 of the base linen colour.
    const double weave = 0.5 * std::sin(x * 2.3) + 0.5 * std::sin(y * 2.3);
    return Rgb(234, 225, 203) * (0.955 + 0.035 * weave + 0.05 * (Noise(x / 1.7, y / 1.7, 5) - 0.5));
}

// The moulding of the default frame: an outer bead, a toned cove, a beaded torus, a
// fillet, and a linen liner with a small bevel at the sight edge.
Surface ClassicGold(const RingPoint& p)
{
    // t picks the band of the profile. Gold bands fall through to the toning after the chain,
    // while the linen liner returns early and so keeps its height unscaled and its own occlusion.
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    const double t = p.t;
    s.material = &kGold;
    s.albedo = GoldAlbedo(p.s, p.d);
    double h;
    if (t < 0.10) {
        // Outer bead: a half-round over t in [0, 0.10] peaking at its middle. Example: t = 0.05
        // gives a height of 15, and the band edges give 10.
        h = 10 + 5 * Bump((t - 0.05) / 0.05);
    } else if (t < 0.40) {
        const double v = (t - 0.10) / 0.30;
        // The cove rises from 10 to 18 across its span and is hollowed by up to 5 in the middle.
        // Example: v = 0.5 gives 14 - 5 = 9.
        h = 10 + 8 * v - 5 * std::sin(kPi * v);
    } else if (t < 0.66) {
        // A row of pearls on a low rounded ground; their steep sides want supersampling.
        s.fine = true;
        // Pearls repeat every 15 pixels along the side. 1600 is added before the remainder, which
        // keeps the argument of fmod positive so that ds lies in [-7.5, 7.5), measured from the
        // nearest pearl centre.
        const double ds = std::fmod(p.s + 1600.0, 15.0) - 7.5;
        const double dd = p.d - 0.53 * p.width;
        // Each pearl has a 6.8-pixel radius, sits at 53 percent of the band depth and stands up to
        // 5 above a low rounded ground.
        h = 18 + 2 * Bump((t - 0.53) / 0.13) + 5 * Bump(std::hypot(ds, dd) / 6.8);
    } else if (t < 0.72) {
        h = 18 - 10 * Smoothstep(0.66, 0.72, t);
    } else if (t < 0.78) {
        h = 8 + 2.5 * Bump((t - 0.75) / 0.03);
    } else {
        s.material = &kCloth;
        s.albedo = LinenAlbedo(p.x, p.y);
        s.height = 4 - 2 * Smoothstep(0.93, 0.96, t);
        // Shadow cast onto the liner by the moulding: at the liner's outer edge (t = 0.78)
        // occlusion is 0.62, recovering by a factor of e every 4 pixels further in.
        s.occlusion = 1.0 - 0.38 * std::exp(-(t - 0.78) * p.width / 4.0);
        if (t > 0.96) {
            // A narrow gold lip at the sight edge.
            s.material = &kGold;
            s.albedo = GoldAlbedo(p.s, p.d);
            s.height = 2 + 2.2 * Bump((t - 0.98) / 0.02);
            s.occlusion = 1;
        }
        return s;
    }
    // Antique toning in the cove and the hollows.
    const double cove = Smoothstep(0.10, 0.15, t) * (1 - Smoothstep(0.35, 0.40, t));
    // Darkens the albedo by up to 22 percent across the cove, with 5-percent ramps at each end of
    // it.
    s.albedo = s.albedo * (1.0 - 0.22 * cove);
    s.occlusion = 0.78 + 0.22 * Clamp01(h / 20.0);
    // Heights are scaled by 1.4 after occlusion has been computed from the unscaled value, which
    // steepens the shading without changing the toning.
    s.height = h * 1.4;
    return s;
}

Surface Walnut(const RingPoint& p)
{
    // Profiles are rebuilt per sample, so the wood albedo must depend only on the point, which it
    // does through the fixed seed.
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    const double t = p.t;
    s.material = &kWood;
    s.albedo = WoodAlbedo(p.s, p.d, Rgb(134, 86, 54), Rgb(58, 34, 21), 21);
    double h;
    if (t < 0.14) {
        // Quarter-round at the outer edge: Bump is 0 at t = 0 and 1 at t = 0.14, so the height
        // climbs from 4 to 14.
        h = 4 + 10 * Bump((t - 0.14) / 0.14);
    } else if (t < 0.74) {
        h = 14 + 3 * std::sin((t - 0.14) / 0.60 * kPi / 2);
    } else if (t < 0.86) {
        h = 17 + 2 * Bump((t - 0.80) / 0.06);
    } else if (t < 0.88) {
        // A 9-pixel drop over a narrow step into the gold liner that takes the rest of the band.
        h = 17 - 9 * Smoothstep(0.86, 0.88, t);
    } else {
        s.material = &kGold;
        s.albedo = GoldAlbedo(p.s, p.d);
        h = 8 + 2.5 * Bump((t - 0.94) / 0.06);
    }
    s.height = h;
    return s;
}

Surface Silver(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    const double t = p.t;
    s.material = &kSilver;
    // Silver has no wood or gold streaks, only a faint noise tint that varies by a factor between
    // 0.95 and 1.03.
    s.albedo = Rgb(176, 180, 188) * (0.95 + 0.08 * Noise(p.s / 30.0, p.d * 2.0, 31));
    double h;
    if (t < 0.10) {
        h = 8 + 5 * Bump((t - 0.05) / 0.05);
    } else if (t < 0.62) {
        const double v = (t - 0.10) / 0.52;
        // Flutes: a cosine ripple with an 8-pixel period across the depth, starting at 10 percent
        // of the band, laid over a slope from 8 to 12.
        h = 8 + 4 * v + 1.1 * (0.5 - 0.5 * std::cos(2 * kPi * (p.d - 0.10 * p.width) / 8.0));
    } else if (t < 0.84) {
        h = 12 + 6 * Bump((t - 0.73) / 0.11);
    } else {
        h = 12 - 8 * Smoothstep(0.84, 1.0, t);
    }
    // Lower ground shades darker, from 0.85 at height 0 up to 1 at height 16 and above.
    s.occlusion = 0.85 + 0.15 * Clamp01(h / 16.0);
    s.height = h;
    return s;
}

Surface GalleryBlack(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    // Mitre supersampling is limited to the black rim; the flat mat needs none, apart from the cut
    // bevel below.
    s.fine = p.nearMitre && p.t < 0.2;
    if (!p.inRing) return s;
    const double t = p.t;
    // The last 5 pixels of the band are the bevelled cut. Example: width 120 gives bevel = 1 -
    // 5/120, about 0.958.
    const double bevel = 1.0 - 5.0 / p.width;
    if (t < 0.2) {
        s.material = &kSatin;
        s.albedo = Rgb(36, 36, 39) * (0.96 + 0.08 * Noise(p.s / 20.0, p.d, 41));
        s.height = 16 + 4 * Bump((t - 0.1) / 0.1);
    } else {
        s.material = &kPaper;
        s.albedo = Rgb(243, 240, 232) * (0.985 + 0.03 * Noise(p.x / 2.0, p.y / 2.0, 43));
        // Shadow from the black rim onto the mat, decaying over about 6 pixels from the rim.
        s.occlusion = 1.0 - 0.3 * std::exp(-(t - 0.2) * p.width / 6.0);
        s.height = 6;
        if (t > bevel) {
            // The cut of the mat shows its white core.
            s.albedo = Rgb(252, 251, 248);
            // The cut slopes from height 6 down to 1.5 across the bevel.
            s.height = 6 - 4.5 * (t - bevel) / (1.0 - bevel);
            s.fine = p.nearMitre;
        }
    }
    return s;
}

Surface Oak(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    const double t = p.t;
    s.material = &kWood;
    // Scaling d by 1.6 packs the growth lines closer across the oak than across the walnut.
    s.albedo = WoodAlbedo(p.s, p.d * 1.6, Rgb(214, 180, 132), Rgb(164, 120, 78), 51);
    if (t < 0.2) s.height = 4 + 6 * Bump((t - 0.2) / 0.2);
    else if (t < 0.8) s.height = 10 + 0.6 * std::sin(kPi * (t - 0.2) / 0.6);
    else s.height = 4 + 6 * Bump((t - 0.8) / 0.2);
    return s;
}

Surface Charcoal(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    s.material = &kSatin;
    s.albedo = Rgb(66, 68, 74);
    // A single half-round across the whole band: height 8 at mid-band (t = 0.5) and 3 at both
    // edges.
    s.height = 3 + 5 * Bump((p.t - 0.5) / 0.5);
    return s;
}

// A narrow gold moulding for the shaped frames.
Surface NarrowGold(const RingPoint& p)
{
    // Unlike the other profiles this one does not return early, so it can be called with points
    // outside the ring; there alpha is 0 and ShadeField discards the rest.
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    s.material = &kGold;
    s.albedo = GoldAlbedo(p.s, p.d);
    const double t = p.t;
    // Three bands: a bead over the first quarter, a rising cove, and a top that falls over the
    // last tenth toward the sight edge with a small bead at t = 0.82.
    if (t < 0.25) s.height = 8 + 5 * Bump((t - 0.125) / 0.125);
    else if (t < 0.7) s.height = 8 + 8 * ((t - 0.25) / 0.45) - 4 * std::sin(kPi * (t - 0.25) / 0.45);
    else s.height = 16 - 8 * Smoothstep(0.9, 1.0, t) + 3 * Bump((t - 0.82) / 0.1);
    s.occlusion = 0.82 + 0.18 * Clamp01(s.height / 18.0);
    return s;
}

// ---------------------------------------------------------------------------------
// Output bookkeeping

class Pack {
public:
    // Collects the paths written, relative to the root, so that the stamp can list them. The ok
    // flag stays false once any write has failed.
    explicit Pack(QString root) : m_root(std::move(root)) {}

    bool SaveImage(const QImage& image, const QString& relative, kestrune::ImageType type = kestrune::ImageType::Unknown,
                   int quality = 92)
    {
        // Prepare records the path before encoding, so a file that fails to write is still listed
        // and is not removed as stale.
        const QString path = Prepare(relative);
        kestrune::EncodeOptions options;
        options.quality = quality;
        QString error;
        // Errors are reported on standard error and processing goes on, so one bad file does not
        // stop the rest of the pack.
        if (!kestrune::EncodeImageFile(image, path, type, options, &error)) {
            std::fprintf(stderr, "make_resources: %s\n", qPrintable(error));
            m_ok = false;
        }
        // Returns the overall state, which is also false when an earlier, unrelated write failed.
        return m_ok;
    }
    bool SaveText(const QByteArray& text, const QString& relative)
    {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // or short write leaves the old file in place.
        QSaveFile file(Prepare(relative));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            std::fprintf(stderr, "make_resources: cannot write %s\n", qPrintable(file.fileName()));
            m_ok = false;
        }
        return m_ok;
    }
    // A file some other writer makes (the nine-piece description) still belongs to the pack.
    QString Claim(const QString& relative) { return Prepare(relative); }

    // Removes the files an earlier run wrote and this one did not.
    void RemoveStale(const QString& stampPath) const
    {
        QFile old(stampPath);
        if (!old.open(QIODevice::ReadOnly)) return;
        // Run after every write of this run, so that the set holds all that was produced. A stamp
        // that cannot be opened, such as on a first run, removes nothing.
        const QSet<QString> now(m_written.cbegin(), m_written.cend());
        while (!old.atEnd()) {
            const QString relative = QString::fromUtf8(old.readLine()).trimmed();
            // Blank lines, entries containing "..", and files this run wrote are skipped. A failed
            // removal is ignored.
            if (relative.isEmpty() || relative.contains(QStringLiteral("..")) || now.contains(relative)) continue;
            QFile::remove(m_root + u'/' + relative);
        }
    }
    bool WriteStamp(const QString& stampPath) const
    {
        QSaveFile file(stampPath);
        if (!file.open(QIODevice::WriteOnly)) return false;
        // One root-relative path per line, in UTF-8, in the order of first write. RemoveStale
        // reads the same form back.
        for (const QString& relative : m_written) file.write(relative.toUtf8() + '\n');
        return file.commit();
    }

    const QString& Root() const { return m_root; }
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }

private:
    QString Prepare(const QString& relative)
    {
        const QString path = m_root + u'/' + relative;
        // Creates the parent folders before any write; the result of mkpath is not checked here,
        // so a failure shows up as a failed write.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Repeated writes to one path are listed once.
        if (!m_written.contains(relative)) m_written.append(relative);
        return path;
    }

    QString m_root;
    QStringList m_written;
    bool m_ok = true;
};

// ---------------------------------------------------------------------------------
// Frames

constexpr int kFrameW = 800;
// Every frame picture is 800 by 600. The margins in a .frm file are in these pixels, and
// FramedSample scales them by the same ratio as the picture.
constexpr int kFrameH = 600;

struct FrameInfo {
    // Written as frame/<folder>/<name> with the suffixes .png, .frm and .jpg, or as frame/<name>
    // when folder is empty.
    QString folder;   // category folder under frame/ ("" for the frame folder itself)
    QString name;
    // When false no .frm is written, and the margins stay at zero, so the sample photo fills the
    // whole frame.
    bool hasMargins = true;
    Insets margins;
    // When true a JPEG mask the size of the photo window is saved beside the picture.
    bool hasMask = false;
};

QByteArray MarginFile(const Insets& m)
{
    // Margins are truncated to whole pixels, and the arguments fill %1 to %4 in the order left,
    // right, top, bottom. Example: Tucked(84) writes 82 on every side.
    return QStringLiteral("<?xml version=\"1.0\" ?>\n<ComplexBoarder MarginLeft=\"%1\" MarginRight=\"%2\" "
                          "MarginTop=\"%3\" MarginBottom=\"%4\" />\n")
        .arg(int(m.left))
        .arg(int(m.right))
        .arg(int(m.top))
        .arg(int(m.bottom))
        .toUtf8();
}

// A frame whose sides are all one moulding; the photo tucks 2 pixels under the sight edge.
QImage RingFrame(double width, const std::function<Surface(const RingPoint&)>& profile)
{
    // The band has the same width on all four sides, so the mitres run at 45 degrees from each
    // corner.
    const QRectF outer(0, 0, kFrameW, kFrameH);
    const Insets w{width, width, width, width};
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) { return profile(Ring(x, y, outer, w)); });
}

// The window margins are 2 pixels narrower than the band, so the photo reaches 2 pixels under the
// sight edge and no gap shows between them.
Insets Tucked(double width) { return {width - 2, width - 2, width - 2, width - 2}; }

// Mask for a shaped window: sd gives the signed distance in window pixels.
QImage WindowMask(int w, int h, const std::function<double(double, double)>& sd)
{
    // Grey level is 0.5 minus the signed distance, clamped: points half a pixel or more inside are
    // white, half a pixel or more outside are black, and the boundary is about mid-grey. This
    // gives a one-pixel antialiased edge.
    QImage mask(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = int(std::lround(255 * Clamp01(0.5 - sd(x + 0.5, y + 0.5))));
            row[x] = qRgb(v, v, v);
        }
    }
    return mask;
}

// A panel inside a narrow gold moulding with a shaped opening rimmed by a gold bead.
// panel gives the cloth of the panel at a point.
QImage CameoFrame(double ring, const std::function<double(double, double)>& openingSd,
                  const std::function<Vec3(double, double)>& panel)
{
    // inner is the panel area inside the ring, used to measure how far a panel point lies from the
    // moulding.
    const QRectF outer(0, 0, kFrameW, kFrameH);
    const Insets w{ring, ring, ring, ring};
    const QRectF inner = outer.adjusted(ring, ring, -ring, -ring);
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) {
        const RingPoint p = Ring(x, y, outer, w);
        // The ring and anything outside the picture use the narrow gold profile, whose alpha is 0
        // outside, so the frame's outer edge stays transparent.
        if (!p.inside || p.inRing) return NarrowGold(p);
        Surface s;
        const double sd = openingSd(x, y);
        // The opening, where sd is negative, is transparent, with a half-pixel ramp at its edge,
        // so the photo beneath shows through.
        s.alpha = Clamp01(sd + 0.5);
        s.fine = p.nearMitre;
        // The first 13 pixels around the opening form a gold bead peaking at sd = 6.5, where its
        // height is 11. Beyond that is velvet.
        if (sd < 13) {
            s.material = &kGold;
            s.albedo = GoldAlbedo(x + y, sd);
            s.height = 6 + 5 * Bump((sd - 6.5) / 6.5);
            s.occlusion = 0.85 + 0.15 * Clamp01((s.height - 6) / 5);
        } else {
            s.material = &kVelvet;
            s.albedo = panel(x, y);
            s.height = 5 + 0.4 * Noise(x / 1.3, y / 1.3, 61);
            const double fromRing = std::min({x - inner.left(), inner.right() - x, y - inner.top(), inner.bottom() - y});
            // Two shadows are multiplied: one from the outer moulding onto the panel and one from
            // the bead, each fading over a few pixels.
            s.occlusion = (1.0 - 0.35 * std::exp(-fromRing / 7.0)) * (1.0 - 0.3 * std::exp(-(sd - 13) / 4.0));
        }
        return s;
    });
}

QImage RoundedWhiteFrame(const QRectF& opening, double openingRadius)
{
    const double cx = kFrameW / 2.0, cy = kFrameH / 2.0;
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) {
        Surface s;
        // The outer shape is the whole picture with corners of radius 34. The opening is a second
        // rounded box around the opening's centre.
        const double sdOuter = SdRoundBox(x - cx, y - cy, kFrameW / 2.0, kFrameH / 2.0, 34);
        const double sdOpen = SdRoundBox(x - opening.center().x(), y - opening.center().y(), opening.width() / 2,
                                          opening.height() / 2, openingRadius);
        // Alpha is the product of being inside the outer shape and outside the opening, each with
        // a half-pixel antialiasing ramp.
        s.alpha = Clamp01(0.5 - sdOuter) * Clamp01(sdOpen + 0.5);
        s.material = &kLacquer;
        s.albedo = Rgb(246, 246, 243) * (0.99 + 0.02 * Noise(x / 3.0, y / 3.0, 71));
        const double e = -sdOuter;
        // A rolled outer edge over its first 9 pixels, and a slope rising from 3 at the opening to
        // 11 over 8 pixels. The lower of the two wins, so they meet in a flat top.
        const double hOuter = 4 + 7 * Bump(1 - std::min(std::max(e, 0.0), 9.0) / 9.0);
        const double hOpen = 3 + 8 * std::clamp(sdOpen, 0.0, 8.0) / 8.0;
        s.height = std::min(hOuter, hOpen);
        return s;
    });
}

QImage InstantFrame(const QRectF& window)
{
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) {
        Surface s;
        // Card-like paper with small corner radii. The window is a sharp rectangle, measured with
        // DistanceOutsideRect.
        const double sdOuter = SdRoundBox(x - kFrameW / 2.0, y - kFrameH / 2.0, kFrameW / 2.0, kFrameH / 2.0, 7);
        const double dw = DistanceOutsideRect(x, y, window);
        // Doubling dw makes the window edge ramp over half a pixel. Inside the window dw is 0, so
        // alpha is 0.
        s.alpha = Clamp01(0.5 - sdOuter) * Clamp01(dw * 2.0);
        s.material = &kPaper;
        s.albedo = Rgb(250, 249, 245) * (0.985 + 0.03 * Fbm(x / 3.0, y / 3.0, 81, 3));
        s.height = 0.35 * Fbm(x / 3.0, y / 3.0, 83, 2) + 3 * Bump(1 - std::min(std::max(-sdOuter, 0.0), 3.0) / 3.0);
        s.occlusion = 1.0 - 0.25 * std::exp(-dw / 3.0);
        // Supersamples only the 1.5-pixel strip around the window, which is the only place where
        // coverage changes fast.
        s.fine = dw > 0 && dw < 1.5;
        return s;
    });
}

// Multiplies a faint paper grain into the opaque parts.
void AddGrain(QImage& image, int seed, double amount)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The multiplier stays between 1 - amount/2 and 1 + amount/2 and alpha is left
            // unchanged. The image must be non-premultiplied, as StampFrame ensures by converting
            // first.
            const double k = 1.0 + amount * (Fbm(x / 2.5, y / 2.5, seed, 3) - 0.5);
            const QRgb c = row[x];
            auto ch = [k](int v) { return std::clamp(int(std::lround(v * k)), 0, 255); };
            row[x] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), qAlpha(c));
        }
    }
}

QImage FilmStripFrame(const QRectF& window)
{
    // Painted in premultiplied form, which QPainter draws into directly, and converted at the end
    // to the ARGB32 the other frames use.
    QImage image(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath film;
    film.addRoundedRect(QRectF(0, 0, kFrameW, kFrameH), 5, 5);
    QPainterPath holes;
    // Sixteen holes per row, one per 50-pixel pitch. Each is 24 wide and centred in its pitch,
    // hence the -12.
    const double pitch = kFrameW / 16.0;
    for (int i = 0; i < 16; ++i) {
        const double x = pitch * (i + 0.5) - 12;
        holes.addRoundedRect(QRectF(x, 26, 24, 34), 5, 5);
        holes.addRoundedRect(QRectF(x, kFrameH - 60, 24, 34), 5, 5);
    }
    QPainterPath windowPath;
    windowPath.addRoundedRect(window, 8, 8);
    // Holes and window are cut out of the film as paths, so they come out transparent rather than
    // painted over.
    const QPainterPath body = film.subtracted(holes).subtracted(windowPath);
    QLinearGradient base(0, 0, 0, kFrameH);
    base.setColorAt(0, QColor(38, 35, 32));
    base.setColorAt(0.5, QColor(20, 19, 18));
    base.setColorAt(1, QColor(30, 28, 26));
    p.fillPath(body, base);
    // A sheen across the film and light rims on the cut edges.
    QLinearGradient sheen(0, 0, kFrameW, kFrameH);
    sheen.setColorAt(0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 22));
    sheen.setColorAt(0.55, QColor(255, 255, 255, 0));
    p.fillPath(body, sheen);
    p.setPen(QPen(QColor(96, 90, 82), 1.4));
    p.drawPath(holes);
    p.setPen(QPen(QColor(70, 66, 60), 1.6));
    p.drawPath(windowPath);
    // Edge markings printed on the film.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 150, 52, 200));
    for (int i = 0; i < 16; ++i) {
        const double x = pitch * (i + 0.5);
        // Markings sit just below the top holes at every pitch, with an extra triangle on every
        // fourth pitch near the bottom edge.
        p.drawRect(QRectF(x - 1.5, 70, 3, 10));
        if (i % 4 == 1) {
            QPolygonF tri;
            tri << QPointF(x + 10, kFrameH - 80) << QPointF(x + 20, kFrameH - 75) << QPointF(x + 10, kFrameH - 70);
            p.drawPolygon(tri);
        }
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage StampFrame(double windowInset)
{
    QImage image(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath paper;
    paper.addRect(QRectF(0, 0, kFrameW, kFrameH));
    QPainterPath perforations;
    // across + 1 and down + 1 circles per edge, so the first and last fall on the corners. Circles
    // of radius 10 centred on the edge bite half a disc out of the paper.
    const int across = 27, down = 20;
    for (int i = 0; i <= across; ++i) {
        const double x = kFrameW * double(i) / across;
        perforations.addEllipse(QPointF(x, 0), 10, 10);
        perforations.addEllipse(QPointF(x, kFrameH), 10, 10);
    }
    for (int i = 0; i <= down; ++i) {
        const double y = kFrameH * double(i) / down;
        perforations.addEllipse(QPointF(0, y), 10, 10);
        perforations.addEllipse(QPointF(kFrameW, y), 10, 10);
    }
    QPainterPath window;
    window.addRect(QRectF(windowInset, windowInset, kFrameW - 2 * windowInset, kFrameH - 2 * windowInset));
    const QPainterPath body = paper.subtracted(perforations).subtracted(window);
    p.fillPath(body, QColor(250, 246, 236));
    // The printed border: a deep red band and a fine inner rule.
    const QColor ink(138, 38, 52);
    p.setPen(QPen(ink, 12, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(30, 30, kFrameW - 60, kFrameH - 60));
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The fine rule sits 8 pixels outside the window on every side.
    p.drawRect(QRectF(windowInset - 8, windowInset - 8, kFrameW - 2 * windowInset + 16, kFrameH - 2 * windowInset + 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 246, 236));
    for (QPointF c : {QPointF(30, 30), QPointF(kFrameW - 30, 30), QPointF(30, kFrameH - 30),
                      QPointF(kFrameW - 30, kFrameH - 30)}) {
        // Paper-coloured dots cover the corners of the 12-pixel band.
        p.drawEllipse(c, 4.5, 4.5);
    }
    p.end();
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Grain is added after conversion, because AddGrain scales the stored channel values directly.
    AddGrain(out, 91, 0.06);
    return out;
}

QImage PhotoCornersFrame()
{
    QImage image(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The right-angled pocket has legs of 104 pixels. The corner image is 20 pixels larger so the
    // shadow beyond the diagonal is not cut off.
    const double leg = 104;
    // Each corner drawn for the top-left and turned into place.
    QImage corner(int(leg) + 20, int(leg) + 20, QImage::Format_ARGB32_Premultiplied);
    corner.fill(Qt::transparent);
    {
        QPainter p(&corner);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pocket;
        pocket.moveTo(0, 0);
        pocket.lineTo(leg, 0);
        pocket.lineTo(0, leg);
        pocket.closeSubpath();
        // The soft shadow it casts on the photo, beyond the diagonal.
        for (int i = 8; i >= 1; --i) {
            QPainterPath grown;
            grown.moveTo(0, 0);
            grown.lineTo(leg + i * 1.2, 0);
            grown.lineTo(0, leg + i * 1.2);
            grown.closeSubpath();
            p.fillPath(grown, QColor(0, 0, 0, 9));
        }
        QLinearGradient g(0, 0, leg / 2, leg / 2);
        g.setColorAt(0, QColor(58, 52, 48));
        g.setColorAt(1, QColor(26, 24, 23));
        p.fillPath(pocket, g);
        p.setPen(QPen(QColor(120, 112, 104), 1.6));
        p.drawLine(QPointF(leg - 2, 1.5), QPointF(1.5, leg - 2));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
        p.drawLine(QPointF(leg * 0.62, 5), QPointF(5, leg * 0.62));
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, corner);
    // Mirroring rather than rotating keeps the light gradient and the diagonal highlight in the
    // same orientation relative to each corner.
    p.drawImage(kFrameW - corner.width(), 0, corner.mirrored(true, false));
    p.drawImage(0, kFrameH - corner.height(), corner.mirrored(false, true));
    p.drawImage(kFrameW - corner.width(), kFrameH - corner.height(), corner.mirrored(true, true));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::vector<FrameInfo> MakeFrames(Pack& pack)
{
    std::vector<FrameInfo> frames;
    // Writes frame/[folder/]name.png, then the .frm when hasMargins and the .jpg mask when
    // hasMask, and appends the info for the contact sheet. The mask argument is only read when
    // hasMask is set.
    auto save = [&](const FrameInfo& info, const QImage& picture, const QImage& mask = QImage()) {
        const QString base = QStringLiteral("frame/") + (info.folder.isEmpty() ? QString() : info.folder + u'/') + info.name;
        pack.SaveImage(picture, base + QStringLiteral(".png"));
        if (info.hasMargins) pack.SaveText(MarginFile(info.margins), base + QStringLiteral(".frm"));
        if (info.hasMask) pack.SaveImage(mask, base + QStringLiteral(".jpg"), kestrune::ImageType::Jpg, 95);
        frames.push_back(info);
    };
    const QString classic = QStringLiteral("Classic");
    const QString modern = QStringLiteral("Modern");
    const QString fun = QStringLiteral("Fun");

    // The frame every new photo wears.
    save({classic, QStringLiteral("SZ078_L"), true, Tucked(84), false}, RingFrame(84, ClassicGold));
    save({classic, QStringLiteral("Walnut"), true, Tucked(72), false}, RingFrame(72, Walnut));
    save({classic, QStringLiteral("Silver"), true, Tucked(64), false}, RingFrame(64, Silver));
    {
        // Margins come from the ellipse's extent plus 4 pixels: left and right are 400 - 272 - 4 =
        // 124, top and bottom are 300 - 192 - 4 = 104.
        const double a = 272, b = 192, cx = kFrameW / 2.0, cy = kFrameH / 2.0;
        const Insets m{cx - a - 4, cy - b - 4, cx - a - 4, cy - b - 4};
        const QImage picture = CameoFrame(
            40, [&](double x, double y) { return SdEllipse(x - cx, y - cy, a, b); },
            [](double x, double y) { return Rgb(40, 80, 64) * (0.9 + 0.15 * Noise(x / 1.2, y / 1.2, 63)); });
        // The window is 552 by 392. The mask ellipse uses semi-axes a + 4 and b + 4, that is 276
        // and 196, so it exactly touches the window edges and covers the photo 4 pixels under the
        // gold bead.
        const int ww = kFrameW - int(m.left + m.right), wh = kFrameH - int(m.top + m.bottom);
        const QImage mask = WindowMask(ww, wh, [&](double x, double y) { return SdEllipse(x - ww / 2.0, y - wh / 2.0, a + 4, b + 4); });
        save({classic, QStringLiteral("OvalCameo"), true, m, true}, picture, mask);
    }

    save({modern, QStringLiteral("GalleryBlack"), true, Tucked(120), false}, RingFrame(120, GalleryBlack));
    save({modern, QStringLiteral("Oak"), true, Tucked(40), false}, RingFrame(40, Oak));
    {
        // The opening sits 72 pixels in while the margins are 68, so the window is 664 by 464. The
        // mask's box of half size 328 + 4 by 228 + 4 fills it, with its radius grown by the same
        // 4.
        const QRectF opening(72, 72, kFrameW - 144, kFrameH - 144);
        const Insets m{68, 68, 68, 68};
        const int ww = kFrameW - 136, wh = kFrameH - 136;
        const QImage mask = WindowMask(ww, wh, [&](double x, double y) {
            return SdRoundBox(x - ww / 2.0, y - wh / 2.0, opening.width() / 2 + 4, opening.height() / 2 + 4, 32);
        });
        save({modern, QStringLiteral("RoundedWhite"), true, m, true}, RoundedWhiteFrame(opening, 28), mask);
    }

    {
        // The wide bottom border is an instant-print look. Margins of 34 and 118 against the
        // window at 36 and 480 tuck the photo 2 pixels under the paper on each side.
        const QRectF window(36, 36, kFrameW - 72, kFrameH - 36 - 120);
        save({fun, QStringLiteral("Instant"), true, {34, 34, 34, 118}, false}, InstantFrame(window));
    }
    {
        // Margins 38 and 94 against the window at 40 and 96 give the same 2-pixel tuck.
        const QRectF window(40, 96, kFrameW - 80, kFrameH - 192);
        save({fun, QStringLiteral("FilmStrip"), true, {38, 94, 38, 94}, false}, FilmStripFrame(window));
    }
    save({fun, QStringLiteral("Stamp"), true, Tucked(56), false}, StampFrame(56));
    // Photo corners cover only the corners: no margins file, the photo shows whole.
    save({fun, QStringLiteral("PhotoCorners"), false, {}, false}, PhotoCornersFrame());
    {
        // tip is the heart's lowest point, placed so that the heart of scale k is centred
        // vertically. Example: kHeartTop * 398 / 2 is about 220, so the tip is near y = 520.
        const double k = 398, cx = kFrameW / 2.0, tip = kFrameH / 2.0 + kHeartTop * k / 2;
        const double top = tip - kHeartTop * k;
        // The margins surround the heart's bounding box less 4 pixels. With k = 398 the half width
        // is about 240, so left and right are about 156 pixels.
        const Insets m{cx - kHeartHalfWidth * k - 4, top - 4, cx - kHeartHalfWidth * k - 4, kFrameH - tip - 4};
        const QImage picture = CameoFrame(
            22, [&](double x, double y) { return SdHeartUnit((x - cx) / k, (tip - y) / k) * k; },
            [](double x, double y) {
                // Dusty rose, with a faint diagonal quilting.
                const double q = std::min(std::abs(std::fmod(x + y + 4000.0, 60.0) - 30.0),
                                          std::abs(std::fmod(x - y + 4000.0, 60.0) - 30.0));
                // q is the distance to the nearer of two diagonal line sets 60 pixels apart. The
                // Gaussian darkens a narrow seam along each line to make the quilting.
                return Rgb(190, 104, 122) * (0.92 + 0.1 * Noise(x / 1.2, y / 1.2, 65) - 0.08 * std::exp(-q * q / 2.0));
            });
        const int ww = kFrameW - int(m.left + m.right), wh = kFrameH - int(m.top + m.bottom);
        const double mcx = ww / 2.0, mtip = tip - m.top;
        // The tip is moved into window coordinates and the distance is reduced by 4, which grows
        // the masked heart 4 pixels past the opening.
        const QImage mask = WindowMask(ww, wh, [&](double x, double y) { return SdHeartUnit((x - mcx) / k, (mtip - y) / k) * k - 4; });
        save({fun, QStringLiteral("Heart"), true, m, true}, picture, mask);
    }

    // Directly in the frame folder: the plain one.
    save({QString(), QStringLiteral("Simple"), true, Tucked(18), false}, RingFrame(18, Charcoal));
    return frames;
}

// The nine-piece sample: a narrow gold moulding with rosette corner blocks, and an
// inner shadow as its centre piece.
struct NinePiece {
    QString xmlRelative;
    std::array<QString, 9> pictures;
};

NinePiece MakeNinePiece(Pack& pack)
{
    // A 240-pixel square with a 40-pixel band. It is cut into three by three cells after shading.
    const int size = 240, band = 40;
    const QRectF outer(0, 0, size, size);
    const Insets w{band, band, band, band};
    const QImage full = ShadeField(size, size, [&](double x, double y) {
        const bool cornerX = x < band || x > size - band;
        const bool cornerY = y < band || y > size - band;
        if (!(cornerX && cornerY)) {
            RingPoint p = Ring(x, y, outer, w);
            // With s fixed and no mitre flag, every row of a horizontal edge and every column of a
            // vertical edge is identical, so a stretched edge piece shows no seam.
            p.s = 0;  // no ornament along the sides: the edges are stretched
            p.nearMitre = false;
            return NarrowGold(p);
        }
        Surface s;
        s.alpha = 1;
        s.material = &kGold;
        // lx and ly are coordinates within the corner block, from 0 to band.
        const double lx = x < band ? x : x - (size - band);
        const double ly = y < band ? y : y - (size - band);
        const double e = std::min({lx, band - lx, ly, band - ly});
        const double r = std::hypot(lx - band / 2.0, ly - band / 2.0);
        const double theta = std::atan2(ly - band / 2.0, lx - band / 2.0);
        s.albedo = GoldAlbedo(lx * 3, ly);
        // A raised block edge over its first 5 pixels, an eight-lobed rosette of radius 14 (the
        // cos of 8 theta), and a 4.5-pixel central boss.
        s.height = 8 + 7 * std::min(e, 5.0) / 5.0 + 5 * Bump(r / 14.0) * (0.55 + 0.45 * std::cos(8 * theta)) +
                   3 * Bump(r / 4.5);
        s.occlusion = 0.8 + 0.2 * Clamp01((s.height - 8) / 12.0);
        s.fine = e < 1.5;
        return s;
    });
    // Cells in row order, top-left to bottom-right. Index 4 is the centre and has no cell, because
    // its piece is drawn separately.
    const std::array<QRect, 9> cells{
        QRect(0, 0, band, band),         QRect(band, 0, size - 2 * band, band),         QRect(size - band, 0, band, band),
        QRect(0, band, band, size - 2 * band), QRect(),                                 QRect(size - band, band, band, size - 2 * band),
        QRect(0, size - band, band, band), QRect(band, size - band, size - 2 * band, band), QRect(size - band, size - band, band, band)};
    NinePiece nine;
    for (int i = 0; i < 9; ++i) {
        QImage piece;
        if (i == 4) {
            // The centre lies over the photo: only a soft inner shadow.
            piece = QImage(64, 64, QImage::Format_ARGB32);
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const double e = std::min({x + 0.5, 63.5 - x, y + 0.5, 63.5 - y});
                    // Alpha 70 at the edges falls to 0 by 4.5 pixels in. Example: the edge pixel
                    // has e = 0.5, so Smoothstep gives about 0.034 and the alpha is about 68.
                    piece.setPixel(x, y, qRgba(0, 0, 0, int(std::lround(70 * (1 - Smoothstep(0, 4.5, e))))));
                }
            }
        } else {
            piece = full.copy(cells[size_t(i)]);
        }
        // Pieces are saved as GoldCorner_0 to GoldCorner_8 in the same order as the cells, and
        // these names are what the XML records.
        nine.pictures[size_t(i)] = QStringLiteral("data/frameboarder/GoldCorner_%1.png").arg(i);
        pack.SaveImage(piece, nine.pictures[size_t(i)]);
    }
    nine.xmlRelative = QStringLiteral("data/frameboarder/GoldCorner.xml");
    SFrameBoarder boarder(QStringLiteral("GoldCorner"));
    for (int i = 0; i < 9; ++i) boarder.SetImageFileName(i, nine.pictures[size_t(i)]);
    // The four spaces are set to the band width of 40.
    boarder.Space0 = boarder.Space1 = boarder.Space2 = boarder.Space3 = band;
    // The XML is written by the kestrune library. Claim records it so that the stamp keeps it, and
    // a failed save fails the whole run.
    if (!kestrune::SaveFrameBoarder(&boarder, pack.Claim(nine.xmlRelative))) pack.Fail();
    return nine;
}

// ---------------------------------------------------------------------------------
// Masks: white shows the photo, black hides it

constexpr int kMaskW = 480;
// Every mask is 480 by 360, a 4:3 picture that Masked stretches to the photo's size.
constexpr int kMaskH = 360;

QImage MaskImage(const std::function<double(double, double)>& coverage)
{
    QImage mask(kMaskW, kMaskH, QImage::Format_RGB32);
    for (int y = 0; y < kMaskH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < kMaskW; ++x) {
            // coverage is sampled at pixel centres. 1 gives white, where the photo shows, and 0
            // gives black, where it is hidden.
            const int v = int(std::lround(255 * Clamp01(coverage(x + 0.5, y + 0.5))));
            row[x] = qRgb(v, v, v);
        }
    }
    return mask;
}
// Crisp shapes keep a slightly soft edge, which reads better when stretched.
std::function<double(double, double)> Soft(std::function<double(double, double)> sd, double feather = 1.2)
{
    // Turns a signed distance into coverage: 1 at least feather pixels inside, 0 at least feather
    // outside, 0.5 on the edge. Example: with feather 1.2, sd = -1.2 gives 1.
    return [sd = std::move(sd), feather](double x, double y) { return Smoothstep(feather, -feather, sd(x, y)); };
}

std::vector<QString> MakeMasks(Pack& pack)
{
    std::vector<QString> written;
    const double cx = kMaskW / 2.0, cy = kMaskH / 2.0;
    auto save = [&](const QString& relative, const QImage& mask) {
        // The file suffix picks the format. Masks named .jpg are written as JPEG at quality 95 and
        // the others as PNG.
        const bool jpeg = relative.endsWith(QStringLiteral(".jpg"));
        // Converting through 8-bit grey makes all three channels equal, so any channel of the file
        // can serve as the mask value.
        pack.SaveImage(mask.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32),
                       QStringLiteral("mask/") + relative, jpeg ? kestrune::ImageType::Jpg : kestrune::ImageType::Png, 95);
        // Root-relative paths are returned with the mask/ prefix. The contact sheet strips it with
        // mid(5) for its labels.
        written.push_back(QStringLiteral("mask/") + relative);
    };
    save(QStringLiteral("Oval.png"), MaskImage(Soft([&](double x, double y) { return SdEllipse(x - cx, y - cy, 222, 162); })));
    {
        const double k = 300;
        // Same placement as the Heart frame: the tip goes half the heart's height below the
        // centre, which centres the heart vertically.
        const double tip = cy + kHeartTop * k / 2;
        save(QStringLiteral("Shapes/Heart.png"),
             MaskImage(Soft([&](double x, double y) { return SdHeartUnit((x - cx) / k, (tip - y) / k) * k; })));
    }
    save(QStringLiteral("Shapes/Star.png"),
         MaskImage(Soft([&](double x, double y) { return SdStar5(x - cx, cy + 14 - y, 172, 0.46) - 5; })));
    save(QStringLiteral("Shapes/RoundRect.png"),
         MaskImage(Soft([&](double x, double y) { return SdRoundBox(x - cx, y - cy, cx - 14, cy - 14, 46); })));
    save(QStringLiteral("Shapes/Cloud.png"), MaskImage(Soft([&](double x, double y) {
             const std::array<std::array<double, 3>, 6> puffs{{{150, 210, 80}, {230, 150, 100}, {320, 180, 88},
                                                               {370, 230, 66}, {110, 250, 56}, {250, 240, 90}}};
             double d = 1e9;
             // The union of circles is the minimum of their distances.
             for (const auto& c : puffs) d = std::min(d, std::hypot(x - c[0], y - c[1]) - c[2]);
             // A flat base under the puffs.
             d = std::min(d, SdRoundBox(x - 240, y - 268, 160, 38, 38));
             return d;
         })));
    save(QStringLiteral("Edges/TornEdge.jpg"), MaskImage(Soft(
                                                  [&](double x, double y) {
                                                      // Two noise layers shift the edge by up to about 8
                                                      // and 3 pixels, so the straight rounded box turns
                                                      // into a torn line.
                                                      const double rough = 16 * (Fbm(x / 22.0, y / 22.0, 101) - 0.5) +
                                                                           6 * (Fbm(x / 4.0, y / 4.0, 103, 2) - 0.5);
                                                      return SdRoundBox(x - cx, y - cy, cx - 24, cy - 24, 2) + rough;
                                                  },
                                                  0.9)));
    save(QStringLiteral("Edges/Vignette.jpg"), MaskImage([&](double x, double y) {
             // r is 1 at the middle of each edge. The mask is fully white out to r = 0.45 and
             // black beyond r = 1.02, so the corners (r = sqrt 2) are fully hidden.
             const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
             return 1.0 - Smoothstep(0.45, 1.02, r);
         }));
    save(QStringLiteral("Edges/SoftEdge.jpg"), MaskImage(Soft(
                                                   [&](double x, double y) { return SdRoundBox(x - cx, y - cy, cx - 40, cy - 40, 30); },
                                                   26)));
    // Masks are listed in save order, the order the contact sheet follows.
    return written;
}

// ---------------------------------------------------------------------------------
// Clipart: stickers in one style (soft shadow, gradient fill, darker outline, gloss)

constexpr int kClipSize = 256;

void BlurAlpha(QImage& image, int radius)
{
    // Three box blurs of the alpha channel approach a Gaussian.
    const int w = image.width(), h = image.height();
    // Works on a float copy of the alpha channel. Colour is discarded, and every output pixel is
    // black with the blurred alpha.
    std::vector<double> a(size_t(w) * size_t(h)), tmp(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * size_t(w) + size_t(x)] = qAlpha(image.pixel(x, y));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                // Horizontal box of 2 * radius + 1 pixels, with indices clamped so that the edges
                // repeat their last pixel.
                for (int k = -radius; k <= radius; ++k) sum += a[size_t(y) * size_t(w) + size_t(std::clamp(x + k, 0, w - 1))];
                tmp[size_t(y) * size_t(w) + size_t(x)] = sum / (2 * radius + 1);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k) sum += tmp[size_t(std::clamp(y + k, 0, h - 1)) * size_t(w) + size_t(x)];
                a[size_t(y) * size_t(w) + size_t(x)] = sum / (2 * radius + 1);
            }
        }
    }
    // setPixel with qRgba assumes a non-premultiplied image. The shadow image given to it by
    // Sticker is plain ARGB32.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, std::clamp(int(std::lround(a[size_t(y) * size_t(w) + size_t(x)])), 0, 255)));
}

struct Part {
    // An outline filled with a vertical gradient of colour and stroked darker. When gloss is set,
    // a white highlight is clipped inside it.
    QPainterPath path;
    QColor colour;
    bool gloss = true;
};

QImage Sticker(const std::vector<Part>& parts, const std::function<void(QPainter&)>& details = {})
{
    QImage image(kClipSize, kClipSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath all;
    // The shadow follows the union of all parts, so overlapping parts cast one shadow, not several
    // stacked ones.
    for (const Part& part : parts) all = all.united(part.path);
    {
        QImage shadow(kClipSize, kClipSize, QImage::Format_ARGB32);
        shadow.fill(Qt::transparent);
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        // The shadow falls 5 pixels below the sticker and is blurred by radius 3.
        p.translate(0, 5);
        p.fillPath(all, QColor(0, 0, 0, 72));
        p.end();
        BlurAlpha(shadow, 3);
        QPainter q(&image);
        q.drawImage(0, 0, shadow);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Parts are drawn in order, so later ones lie on top; this is why the balloon string comes
    // before the body.
    for (const Part& part : parts) {
        const QRectF box = part.path.boundingRect();
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, part.colour.lighter(118));
        fill.setColorAt(1, part.colour.darker(104));
        // The 5-pixel outline is centred on the path, so half of it lies outside the shape and the
        // art needs a margin inside the 256-pixel canvas.
        p.setPen(QPen(part.colour.darker(150), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(part.path);
        if (part.gloss) {
            p.save();
            p.setClipPath(part.path);
            QRadialGradient gloss(box.left() + box.width() * 0.32, box.top() + box.height() * 0.22, box.width() * 0.55);
            gloss.setColorAt(0, QColor(255, 255, 255, 110));
            gloss.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(gloss);
            p.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.75, box.height() * 0.55));
            p.restore();
        }
    }
    // details runs after every part, on the same painter, for lines such as veins and dots that no
    // fill should cover.
    if (details) details(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QPainterPath StarPath(QPointF c, double outer, double inner, int points, double rotation = -90)
{
    QPainterPath path;
    // Vertices alternate between the outer and inner radius, 2 * points in all, 180/points degrees
    // apart. The default rotation of -90 puts the first point straight up, since y grows downward.
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = (rotation + i * 180.0 / points) * kPi / 180.0;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The heart of the masks and frames, as a path: lobes of radius 0.3536 about (+-0.25, 0.75).
QPainterPath HeartPath(QPointF tip, double k)
{
    // Maps unit heart coordinates, with y up, into image pixels with y down, scaled by k from the
    // tip. This keeps the clipart heart the same shape as the masks and frames.
    auto pt = [&](double x, double y) { return QPointF(tip.x() + x * k, tip.y() - y * k); };
    const double r = 0.35355339 * k;
    QPainterPath path;
    path.moveTo(pt(0, 0));
    path.lineTo(pt(-0.5, 0.5));
    // Left lobe from its tangent point over the top to the dip at (0, 1).
    path.arcTo(QRectF(pt(-0.25, 0.75) - QPointF(r, r), QSizeF(2 * r, 2 * r)), 225, -180);
    path.arcTo(QRectF(pt(0.25, 0.75) - QPointF(r, r), QSizeF(2 * r, 2 * r)), 135, -180);
    path.lineTo(pt(0, 0));
    path.closeSubpath();
    return path;
}

QPainterPath Stroke(const QPainterPath& centre, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified() merges the stroke's overlapping pieces into a single outline, so it fills
    // cleanly as a Part.
    return stroker.createStroke(centre).simplified();
}

void MakeClipart(Pack& pack, std::vector<QString>& written)
{
    auto save = [&](const QString& relative, const QImage& image) {
        pack.SaveImage(image, QStringLiteral("clipart/") + relative);
        // Records root-relative paths with the clipart/ prefix. The contact sheet strips it with
        // mid(8).
        written.push_back(QStringLiteral("clipart/") + relative);
    };
    // The shared centre sits 4 pixels above the middle, which leaves room for the downward shadow.
    const QPointF c(128, 124);

    save(QStringLiteral("Shapes/Star.png"), Sticker({{StarPath(c + QPointF(0, 8), 104, 44, 5), QColor(255, 192, 38)}}));
    save(QStringLiteral("Shapes/Heart.png"), Sticker({{HeartPath(QPointF(128, 222), 168), QColor(226, 62, 87)}}));
    {
        QPainterPath arrow;
        arrow.moveTo(26, 100);
        arrow.lineTo(136, 100);
        arrow.lineTo(136, 56);
        arrow.lineTo(232, 128);
        arrow.lineTo(136, 200);
        arrow.lineTo(136, 156);
        arrow.lineTo(26, 156);
        arrow.closeSubpath();
        save(QStringLiteral("Shapes/Arrow.png"), Sticker({{arrow, QColor(58, 134, 214)}}));
    }
    {
        QPainterPath sparkle;
        const QPointF s(128, 124);
        sparkle.moveTo(s + QPointF(0, -104));
        sparkle.quadTo(s + QPointF(14, -14), s + QPointF(104, 0));
        sparkle.quadTo(s + QPointF(14, 14), s + QPointF(0, 104));
        sparkle.quadTo(s + QPointF(-14, 14), s + QPointF(-104, 0));
        sparkle.quadTo(s + QPointF(-14, -14), s + QPointF(0, -104));
        sparkle.closeSubpath();
        save(QStringLiteral("Shapes/Sparkle.png"), Sticker({{sparkle, QColor(120, 200, 246)}}));
    }
    {
        QPainterPath rays;
        for (int i = 0; i < 12; ++i) {
            const double a = i * kPi / 6;
            const QPointF tipPt(c.x() + 110 * std::cos(a), c.y() + 110 * std::sin(a));
            const QPointF l(c.x() + 70 * std::cos(a - 0.2), c.y() + 70 * std::sin(a - 0.2));
            const QPointF r(c.x() + 70 * std::cos(a + 0.2), c.y() + 70 * std::sin(a + 0.2));
            QPainterPath ray;
            ray.moveTo(l);
            ray.lineTo(tipPt);
            ray.lineTo(r);
            ray.closeSubpath();
            rays = rays.united(ray);
        }
        QPainterPath disc;
        disc.addEllipse(c, 66, 66);
        // The rays are drawn first and without gloss, so the glossy disc sits on top of them.
        save(QStringLiteral("Nature/Sun.png"), Sticker({{rays, QColor(255, 170, 40), false}, {disc, QColor(255, 204, 56)}}));
    }
    {
        QPainterPath cloud;
        for (const QRectF& puff : {QRectF(42, 98, 100, 88), QRectF(78, 54, 124, 116), QRectF(146, 106, 88, 80)}) {
            QPainterPath p;
            p.addEllipse(puff);
            cloud = cloud.united(p);
        }
        QPainterPath base;
        base.addRoundedRect(QRectF(44, 140, 188, 52), 26, 26);
        save(QStringLiteral("Nature/Cloud.png"), Sticker({{cloud.united(base), QColor(232, 241, 251)}}));
    }
    {
        QPainterPath petals;
        for (int i = 0; i < 5; ++i) {
            const double a = -kPi / 2 + i * 2 * kPi / 5;
            QPainterPath petal;
            petal.addEllipse(QPointF(c.x() + 58 * std::cos(a), c.y() + 58 * std::sin(a)), 50, 50);
            petals = petals.united(petal);
        }
        QPainterPath centre;
        centre.addEllipse(c, 36, 36);
        save(QStringLiteral("Nature/Flower.png"), Sticker({{petals, QColor(244, 128, 170)}, {centre, QColor(252, 200, 58)}}));
    }
    {
        QPainterPath leaf;
        leaf.moveTo(44, 216);
        leaf.cubicTo(40, 110, 110, 36, 226, 30);
        leaf.cubicTo(224, 150, 150, 218, 44, 216);
        leaf.closeSubpath();
        save(QStringLiteral("Nature/Leaf.png"), Sticker({{leaf, QColor(104, 180, 74)}}, [](QPainter& p) {
                 QPainterPath vein;
                 vein.moveTo(36, 224);
                 vein.cubicTo(90, 170, 150, 100, 214, 44);
                 p.setPen(QPen(QColor(70, 130, 50), 5, Qt::SolidLine, Qt::RoundCap));
                 p.setBrush(Qt::NoBrush);
                 p.drawPath(vein);
                 p.setPen(QPen(QColor(70, 130, 50), 3, Qt::SolidLine, Qt::RoundCap));
                 for (double t : {0.35, 0.55, 0.75}) {
                     const QPointF a = vein.pointAtPercent(t);
                     p.drawLine(a, a + QPointF(-6, -34));
                     p.drawLine(a, a + QPointF(34, 6));
                 }
             }));
    }
    {
        QPainterPath body;
        body.addEllipse(QPointF(128, 96), 72, 84);
        QPainterPath knot;
        knot.moveTo(118, 186);
        knot.lineTo(138, 186);
        knot.lineTo(128, 174);
        knot.closeSubpath();
        QPainterPath string;
        string.moveTo(128, 186);
        string.cubicTo(112, 206, 146, 218, 126, 242);
        save(QStringLiteral("Party/Balloon.png"),
             Sticker({{Stroke(string, 2.5), QColor(150, 150, 156), false}, {body.united(knot), QColor(231, 76, 60)}}));
    }
    {
        QPainterPath left;
        left.moveTo(128, 112);
        left.cubicTo(90, 60, 30, 60, 34, 106);
        left.cubicTo(38, 150, 92, 140, 128, 112);
        QPainterPath right;
        right.moveTo(128, 112);
        right.cubicTo(166, 60, 226, 60, 222, 106);
        right.cubicTo(218, 150, 164, 140, 128, 112);
        QPainterPath tails;
        tails.moveTo(120, 120);
        tails.lineTo(78, 214);
        tails.lineTo(96, 204);
        tails.lineTo(104, 226);
        tails.lineTo(128, 128);
        tails.lineTo(152, 226);
        tails.lineTo(160, 204);
        tails.lineTo(178, 214);
        tails.lineTo(136, 120);
        tails.closeSubpath();
        QPainterPath knot;
        knot.addRoundedRect(QRectF(110, 96, 36, 34), 10, 10);
        const QColor plum(156, 92, 204);
        // Tails go under the loops, and the knot goes on top to hide where they meet.
        save(QStringLiteral("Party/Ribbon.png"), Sticker({{tails, plum.darker(112)}, {left.united(right), plum}, {knot, plum.lighter(108)}}));
    }
    {
        QPainterPath box;
        box.addRoundedRect(QRectF(46, 112, 164, 118), 8, 8);
        QPainterPath lid;
        lid.addRoundedRect(QRectF(36, 84, 184, 40), 8, 8);
        QPainterPath band;
        band.addRect(QRectF(116, 84, 24, 146));
        QPainterPath bow, loop;
        bow.addEllipse(QPointF(104, 70), 26, 18);
        loop.addEllipse(QPointF(152, 70), 26, 18);
        bow = bow.united(loop);
        const QColor teal(64, 168, 150);
        const QColor red(232, 80, 84);
        save(QStringLiteral("Party/Gift.png"),
             Sticker({{box, teal}, {lid, teal.lighter(108)}, {band, red, false}, {bow, red}}));
    }
    {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(24, 36, 208, 146), 40, 40);
        QPainterPath tail;
        tail.moveTo(70, 170);
        tail.lineTo(56, 232);
        tail.lineTo(116, 176);
        tail.closeSubpath();
        save(QStringLiteral("Talk/SpeechBubble.png"), Sticker({{bubble.united(tail), QColor(250, 252, 255)}}, [](QPainter& p) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(84, 132, 196));
                 for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(88 + i * 40, 110), 11, 11);
             }));
    }
    {
        QPainterPath thought;
        const std::array<std::array<double, 3>, 7> puffs{{{72, 104, 42}, {112, 72, 44}, {162, 74, 42}, {200, 108, 38},
                                                          {178, 146, 40}, {124, 154, 44}, {78, 142, 36}}};
        for (const auto& puff : puffs) {
            QPainterPath p;
            p.addEllipse(QPointF(puff[0], puff[1]), puff[2], puff[2]);
            thought = thought.united(p);
        }
        QPainterPath middle;
        middle.addEllipse(QPointF(134, 112), 64, 48);
        thought = thought.united(middle);
        QPainterPath dots;
        dots.addEllipse(QPointF(64, 204), 14, 14);
        dots.addEllipse(QPointF(38, 232), 9, 9);
        const QColor lilac(238, 230, 252);
        save(QStringLiteral("Talk/ThoughtBubble.png"), Sticker({{thought, lilac}, {dots, lilac}}));
    }
    {
        QPainterPath beam;
        beam.moveTo(106, 60);
        beam.lineTo(226, 36);
        beam.lineTo(226, 70);
        beam.lineTo(106, 94);
        beam.closeSubpath();
        // Each note head is rotated 22 degrees about its own centre: translate to the centre,
        // rotate, and translate back.
        QTransform tilt;
        tilt.translate(84, 196);
        tilt.rotate(-22);
        tilt.translate(-84, -196);
        QPainterPath heads;
        heads.addEllipse(QPointF(84, 196), 34, 24);
        QPainterPath head2;
        head2.addEllipse(QPointF(190, 174), 34, 24);
        QTransform tilt2;
        tilt2.translate(190, 174);
        tilt2.rotate(-22);
        tilt2.translate(-190, -174);
        QPainterPath shape = tilt.map(heads).united(tilt2.map(head2));
        QPainterPath stems;
        stems.addRect(QRectF(104, 64, 14, 134));
        stems.addRect(QRectF(210, 42, 14, 134));
        shape = shape.united(stems).united(beam);
        // simplified() merges the overlapping heads, stems and beam into one outline, so the
        // stroke does not draw the inner seams.
        save(QStringLiteral("MusicNote.png"), Sticker({{shape.simplified(), QColor(70, 84, 140)}}));
    }
}

// ---------------------------------------------------------------------------------
// Data: the blank photo, the mouse-over mask, the background tile

QImage BlankPhoto()
{
    // A 640 by 480 opaque picture with a pale gradient and a centred picture glyph.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 480);
    bg.setColorAt(0, QColor(240, 242, 246));
    bg.setColorAt(1, QColor(222, 227, 235));
    p.fillRect(image.rect(), bg);
    // A picture glyph: a card with hills and a sun.
    const QRectF card(220, 165, 200, 150);
    const QColor ink(176, 186, 202);
    p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(248, 249, 251));
    p.drawRoundedRect(card, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(372, 208), 15, 15);
    QPainterPath hills;
    hills.moveTo(238, 296);
    hills.lineTo(292, 232);
    hills.lineTo(332, 276);
    hills.lineTo(356, 252);
    hills.lineTo(402, 296);
    hills.closeSubpath();
    p.setBrush(QColor(196, 205, 219));
    p.drawPath(hills);
    p.end();
    return image;
}

QImage MouseOverMask()
{
    // An opaque blue radial gradient. The contact sheet shows it laid over a photo at about 40
    // percent opacity.
    QImage image(128, 128, QImage::Format_RGB32);
    QPainter p(&image);
    QRadialGradient g(64, 52, 96);
    g.setColorAt(0, QColor(168, 206, 255));
    g.setColorAt(1, QColor(96, 156, 246));
    p.fillRect(image.rect(), g);
    p.end();
    return image;
}

// A seamless tile: a soft trellis of curved diamonds on warm cream.
QImage BackgroundTile()
{
    // A 128-pixel tile. The pattern repeats every half tile, at n/2.
    const int n = 128;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(QColor(244, 237, 224));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn at the nine offsets, so what leaves one edge enters the other.
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            p.save();
            p.translate(ox * n, oy * n);
            p.setPen(QPen(QColor(228, 216, 194), 2.2));
            p.setBrush(Qt::NoBrush);
            for (int k = 0; k < 2; ++k) {
                // The second pass shifts the pair of curves by half a tile, so two diamonds fit
                // across the tile.
                const double o = k * n / 2.0;
                QPainterPath trellis;
                trellis.moveTo(o, 0);
                trellis.quadTo(o + n / 4.0 - 6, n / 4.0 + 6, o + n / 2.0, n / 2.0);
                trellis.quadTo(o + 3 * n / 4.0 + 6, 3 * n / 4.0 - 6, o + n, n);
                QPainterPath back;
                back.moveTo(o + n / 2.0, 0);
                back.quadTo(o + n / 4.0 + 6, n / 4.0 + 6, o, n / 2.0);
                back.quadTo(o - n / 4.0 - 6, 3 * n / 4.0 - 6, o - n / 2.0, n);
                p.drawPath(trellis);
                p.drawPath(back);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(216, 200, 172));
            // Large dots sit at the lattice crossings, and small dots at the midpoints of the
            // diamond edges.
            for (QPointF c : {QPointF(0, 0), QPointF(n / 2.0, n / 2.0)}) p.drawEllipse(c, 4.2, 4.2);
            p.setBrush(QColor(232, 222, 204));
            for (QPointF c : {QPointF(n / 2.0, 0), QPointF(0, n / 2.0)}) p.drawEllipse(c, 2.4, 2.4);
            p.restore();
        }
    }
    p.end();
    return image;
}

// ---------------------------------------------------------------------------------
// The contact sheet: every picture of the pack as it is used

QImage Checker(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (int y = 0; y < size.height(); y += 10)
        for (int x = 0; x < size.width(); x += 10)
            p.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(226, 226, 226) : QColor(246, 246, 246));
    return image;
}

// A made-up landscape that stands in for a photo.
QImage SamplePhoto(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(98, 150, 214));
    sky.setColorAt(0.62, QColor(246, 206, 160));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(w * 0.7, h * 0.46, h * 0.3);
    sun.setColorAt(0, QColor(255, 244, 214, 255));
    sun.setColorAt(0.2, QColor(255, 236, 190, 230));
    sun.setColorAt(1, QColor(255, 220, 170, 0));
    p.fillRect(image.rect(), sun);
    const std::array<QColor, 3> layers{QColor(134, 142, 176), QColor(92, 124, 110), QColor(58, 96, 66)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        hill.moveTo(0, h);
        // The hill outline is sampled every 4 pixels, and the last step reaches x = w, so the edge
        // of the fill meets the right border.
        for (int x = 0; x <= w; x += 4) {
            const double y = h * (0.58 + 0.1 * i) - h * 0.08 * std::sin(x * (0.011 + 0.004 * i) + i * 1.7) -
                             h * 0.03 * std::sin(x * 0.043 + i);
            hill.lineTo(x, y);
        }
        hill.lineTo(w, h);
        hill.closeSubpath();
        p.fillPath(hill, layers[size_t(i)]);
    }
    return image;
}

QImage Decode(const QString& path)
{
    const kestrune::DecodeResult r = kestrune::DecodeImageFile(path);
    // Failures are reported but not fatal here. Callers check isNull or draw nothing from the
    // result.
    if (!r.ok()) std::fprintf(stderr, "make_resources: %s\n", qPrintable(r.error));
    return r.image;
}

// The photo with a mask laid on: the mask's red becomes the alpha.
QImage Masked(const QImage& photo, const QImage& mask)
{
    // A null mask leaves the photo fully opaque.
    QImage out = photo.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull()) return out;
    // The mask is stretched to the photo's size regardless of aspect ratio, and its red channel
    // becomes the alpha. Masks are grey, so any channel would give the same result.
    const QImage m = mask.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qRed(mr[x]));
    }
    return out;
}

class ContactSheet {
public:
    // Five columns of 272 by 236 cells with a 24-pixel margin. The bottom 30 pixels of each cell
    // hold its label.
    static constexpr int kColumns = 5;
    static constexpr int kCellW = 272;
    static constexpr int kCellH = 236;
    static constexpr int kMargin = 24;

    void Section(const QString& title) { m_items.push_back({title, QImage(), true}); }
    void Add(const QString& label, const QImage& image) { m_items.push_back({label, image, false}); }

    QImage Render() const
    {
        // First pass: walks the items with the same rules as the drawing pass below, only to find
        // the sheet height. The two loops must stay in step.
        int height = kMargin;
        // col starts at kColumns, so the first item after the start begins a new row.
        int col = kColumns;
        for (const Item& item : m_items) {
            if (item.section) {
                // A section moves down past the current row only when col lies strictly between 0
                // and kColumns. It then adds 44 pixels for the title and rule, and starts a fresh
                // row.
                if (col != kColumns && col != 0) height += kCellH;
                height += 44;
                col = 0;
                continue;
            }
            // A full row is closed only when the next item arrives, so y always marks the top of
            // the row being filled.
            if (col == kColumns) {
                height += kCellH;
                col = 0;
            }
            ++col;
        }
        // The height of the last open row plus the bottom margin.
        height += kCellH + kMargin;

        QImage sheet(kMargin * 2 + kColumns * kCellW, height, QImage::Format_RGB32);
        sheet.fill(QColor(250, 250, 248));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont titleFont(QStringLiteral("DejaVu Sans"), 15, QFont::Bold);
        QFont labelFont(QStringLiteral("DejaVu Sans"), 9);
        int y = kMargin;
        col = kColumns;
        for (const Item& item : m_items) {
            if (item.section) {
                if (col != kColumns && col != 0) y += kCellH;
                p.setFont(titleFont);
                p.setPen(QColor(60, 60, 66));
                p.drawText(QRectF(kMargin, y, 1000, 36), Qt::AlignLeft | Qt::AlignVCenter, item.label);
                p.setPen(QPen(QColor(210, 210, 210), 1));
                p.drawLine(QPointF(kMargin, y + 38), QPointF(sheet.width() - kMargin, y + 38));
                y += 44;
                col = 0;
                continue;
            }
            if (col == kColumns) {
                y += kCellH;
                col = 0;
            }
            const QRectF cell(kMargin + col * kCellW, y, kCellW, kCellH);
            // Inset 8 pixels, with 30 more at the bottom for the label.
            const QRectF area = cell.adjusted(8, 8, -8, -30);
            if (!item.image.isNull()) {
                // The image is scaled to fit the area without distortion and centred in it.
                const QSizeF s = QSizeF(item.image.size()).scaled(area.size(), Qt::KeepAspectRatio);
                const QRectF target(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height());
                p.drawImage(target, item.image);
            }
            p.setFont(labelFont);
            p.setPen(QColor(80, 80, 86));
            p.drawText(QRectF(cell.left(), cell.bottom() - 28, cell.width(), 22), Qt::AlignCenter, item.label);
            ++col;
        }
        p.end();
        return sheet;
    }

private:
    struct Item {
        QString label;
        QImage image;
        bool section = false;
    };
    std::vector<Item> m_items;
};

// A frame as a photo wears it: the photo drawn into the window that the margins leave
// (masked when the frame has a mask), the frame picture stretched over the whole.
QImage FramedSample(const QString& root, const FrameInfo& info, QSize size)
{
    // The frame is read back from disk, so the sheet shows what was actually written.
    const QString base = root + QStringLiteral("/frame/") + (info.folder.isEmpty() ? QString() : info.folder + u'/') + info.name;
    const QImage frame = Decode(base + QStringLiteral(".png"));
    QImage out = Checker(size);
    if (frame.isNull()) return out;
    // Margins in frame pixels are scaled into the sample's size. Example: with an 800 by 600 frame
    // in a 256 by 192 cell, sx = 0.32, so margins of 82 become 26 and the window is 204 by 140.
    const double sx = double(size.width()) / frame.width(), sy = double(size.height()) / frame.height();
    const QRect window(int(info.margins.left * sx), int(info.margins.top * sy),
                       size.width() - int(info.margins.left * sx) - int(info.margins.right * sx),
                       size.height() - int(info.margins.top * sy) - int(info.margins.bottom * sy));
    const QImage mask = info.hasMask ? Decode(base + QStringLiteral(".jpg")) : QImage();
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The photo goes underneath, masked to the window when the frame has a mask, and the frame is
    // stretched over the whole cell. PhotoCorners has zero margins, so its photo fills the cell.
    p.drawImage(window, Masked(SamplePhoto(window.width(), window.height()), mask));
    p.drawImage(QRect(QPoint(0, 0), size), frame);
    p.end();
    return out;
}

QImage NinePieceSample(const QString& root, const NinePiece& nine, QSize size)
{
    SFrameBoarder boarder(QStringLiteral("sample"));
    QImage out = Checker(size);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The XML is loaded back from the pack. Its piece names are root-relative paths, and the
    // program folder is set to the root before LoadImages is called.
    if (kestrune::LoadFrameBoarder(&boarder, root + u'/' + nine.xmlRelative)) {
        kestrune::SetProgramFolder(root);
        boarder.LoadImages();
        p.drawImage(QRect(QPoint(0, 0), size), SamplePhoto(size.width(), size.height()));
        // The photo fills the cell and the nine pieces are drawn over it. If loading fails, only
        // the checkerboard remains.
        boarder.Render(&p, SRect(0, 0, size.width(), size.height()));
    }
    p.end();
    return out;
}

int Usage()
{
    std::fprintf(stderr, "usage: make_resources PROGRAM_DIR [--stamp FILE] [--contact-sheet FILE.png]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Unless a platform is already chosen, Qt's offscreen platform is used, so the tool can draw
    // without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString root, stamp, sheetPath;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        // --stamp and --contact-sheet each take the next argument. The first argument not starting
        // with '-' is the root. A flag with no value, a second root or an unknown flag prints the
        // usage and exits with status 2.
        if (args[i] == QStringLiteral("--stamp") && i + 1 < args.size()) stamp = args[++i];
        else if (args[i] == QStringLiteral("--contact-sheet") && i + 1 < args.size()) sheetPath = args[++i];
        else if (root.isEmpty() && !args[i].startsWith(u'-')) root = args[i];
        else return Usage();
    }
    if (root.isEmpty()) return Usage();
    // Made absolute, so that the stamp's relative paths and the sheet's read-backs both resolve
    // against the same folder.
    root = QDir(root).absolutePath();
    Pack pack(root);

    // Every picture is written before the contact sheet is made or the stamp is handled, because
    // both depend on the complete list of written files.
    const std::vector<FrameInfo> frames = MakeFrames(pack);
    const NinePiece nine = MakeNinePiece(pack);
    const std::vector<QString> masks = MakeMasks(pack);
    std::vector<QString> cliparts;
    MakeClipart(pack, cliparts);
    pack.SaveImage(BlankPhoto(), QStringLiteral("data/blankphoto.jpg"), kestrune::ImageType::Jpg, 92);
    pack.SaveImage(MouseOverMask(), QStringLiteral("data/mouseovermask.bmp"), kestrune::ImageType::Bmp);
    pack.SaveImage(BackgroundTile(), QStringLiteral("background/Tile_01.gif"), kestrune::ImageType::Gif);

    // The sheet is made only when every write has succeeded, since it decodes the files back from
    // disk.
    if (!sheetPath.isEmpty() && pack.Ok()) {
        ContactSheet sheet;
        const QSize cell(256, 192);
        sheet.Section(QStringLiteral("Frames (frame/), each over a sample photo"));
        for (const FrameInfo& f : frames) {
            QString label = (f.folder.isEmpty() ? QStringLiteral("other") : f.folder) + QStringLiteral(" / ") + f.name;
            if (f.hasMask) label += QStringLiteral(" (mask)");
            sheet.Add(label, FramedSample(root, f, cell));
        }
        sheet.Add(QStringLiteral("nine-piece GoldCorner"), NinePieceSample(root, nine, cell));
        sheet.Section(QStringLiteral("Masks (mask/), laid on the sample photo"));
        for (const QString& m : masks) {
            QImage out = Checker(cell);
            QPainter p(&out);
            p.drawImage(0, 0, Masked(SamplePhoto(cell.width(), cell.height()), Decode(root + u'/' + m)));
            p.end();
            // mid(5) strips the "mask/" prefix for the label.
            sheet.Add(m.mid(5), out);
        }
        // A second run over the masks shows each mask picture on its own, after the masked photos.
        for (const QString& m : masks) sheet.Add(m.mid(5) + QStringLiteral(" (picture)"), Decode(root + u'/' + m));
        sheet.Section(QStringLiteral("Clipart (clipart/)"));
        for (const QString& c : cliparts) {
            QImage out = Checker(QSize(256, 256));
            QPainter p(&out);
            p.drawImage(0, 0, Decode(root + u'/' + c));
            p.end();
            // mid(8) strips the "clipart/" prefix.
            sheet.Add(c.mid(8), out);
        }
        sheet.Section(QStringLiteral("Data and background"));
        sheet.Add(QStringLiteral("data/blankphoto.jpg"), Decode(root + QStringLiteral("/data/blankphoto.jpg")));
        {
            QImage photo = SamplePhoto(cell.width(), cell.height());
            QPainter p(&photo);
            // The mouse-over picture is laid at opacity 100/255 over a sample photo.
            p.setOpacity(100.0 / 255.0);
            p.drawImage(QRect(QPoint(0, 0), cell), Decode(root + QStringLiteral("/data/mouseovermask.bmp")));
            p.end();
            sheet.Add(QStringLiteral("data/mouseovermask.bmp (hover)"), photo);
        }
        {
            const QImage tile = Decode(root + QStringLiteral("/background/Tile_01.gif"));
            QImage tiled(tile.width() * 3, tile.height() * 2, QImage::Format_RGB32);
            QPainter p(&tiled);
            // The tile is used as a texture brush over a 3 by 2 area of tiles, which shows whether
            // the edges join.
            if (!tile.isNull()) p.fillRect(tiled.rect(), QBrush(tile));
            p.end();
            sheet.Add(QStringLiteral("background/Tile_01.gif (3 x 2)"), tiled);
        }
        const QImage rendered = sheet.Render();
        QDir().mkpath(QFileInfo(sheetPath).absolutePath());
        if (!rendered.save(sheetPath, "PNG")) {
            std::fprintf(stderr, "make_resources: cannot write %s\n", qPrintable(sheetPath));
            return 1;
        }
    }

    if (!stamp.isEmpty()) {
        // The old stamp is read before the new one replaces it. A file dropped from this run is
        // removed before the new list is written.
        pack.RemoveStale(stamp);
        // A failed pack leaves the old stamp in place, so the next run still knows what an earlier
        // run wrote.
        if (!pack.Ok() || !pack.WriteStamp(stamp)) return 1;
    }
    // Returns 0 only when every write has succeeded. The contact sheet's own failure has already
    // returned 1 above.
    return pack.Ok() ? 0 : 1;
}

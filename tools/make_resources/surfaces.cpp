// Lit surfaces: a height field shaded by a light from the upper left, the moulding
// geometry and the pack's materials.
#include "pack.h"

namespace makeres {

QRgb ToArgb(Vec3 c, double alpha)
{
    auto ch = [](double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); };
    return qRgba(ch(c.x), ch(c.y), ch(c.z), ch(alpha));
}

// Pixels start transparent and are written only when their samples gather some alpha, so areas
// outside the surface keep zero alpha.
QImage ShadeField(int width, int height, const Field& field)
{
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // In image coordinates y grows downwards and z faces the viewer, so negative x and y put the
    // light at the upper left; half is the Blinn half-vector between the light and the
    // straight-down view.
    const Vec3 light = Normalized({-0.55, -0.75, 0.9});
    const Vec3 half = Normalized(light + Vec3{0, 0, 1});
    auto shade = [&](double x, double y, double& alpha) {
        const Surface s = field(x, y);
        alpha = Clamp01(s.alpha);
        if (alpha <= 0) return Vec3{};
        // Central differences one pixel wide give the slope; a flat field yields the normal (0, 0,
        // 1) and full diffuse light of Dot(n, light).
        const double gx = field(x + 0.5, y).height - field(x - 0.5, y).height;
        const double gy = field(x, y + 0.5).height - field(x, y - 0.5).height;
        const Vec3 n = Normalized({-gx, -gy, 1.0});
        // The material is read only after the alpha test, so a sample with zero alpha may carry no
        // material.
        const Material& m = *s.material;
        const double diff = std::max(0.0, Dot(n, light));
        const double highlight = std::pow(std::max(0.0, Dot(n, half)), m.shininess);
        // The view looks straight down; its reflection tilts with the surface.
        const Vec3 r{2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1};
        // The reflected ray's tilt toward the upper left picks a brightness between 0.35 and 1.45
        // from an imagined environment; metals take their colour from it instead of from diffuse
        // light.
        const double env = 0.35 + 1.1 * Smoothstep(-0.6, 0.6, -r.y * 0.8 - r.x * 0.45);
        const Vec3 diffuse = s.albedo * (m.ambient + m.diffuse * diff);
        // A metal value of 1 drops the diffuse term entirely; the specular highlight is added, and
        // occlusion darkens the whole sum.
        return (diffuse * (1 - m.metal) + s.albedo * (env * m.metal) + m.specColour * (m.specular * highlight)) * s.occlusion;
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Surface centre = field(x + 0.5, y + 0.5);
            // The surface at the pixel centre decides supersampling: fine pixels take 3 x 3
            // samples at offsets 1/6, 1/2 and 5/6.
            const int n = centre.fine ? 3 : 1;
            Vec3 sum;
            double sumAlpha = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    double a = 0;
                    const Vec3 c = shade(x + (i + 0.5) / n, y + (j + 0.5) / n, a);
                    // Colour is weighted by alpha so transparent samples do not darken the edge;
                    // for example, 6 opaque samples out of 9 give an alpha of 6/9 and the mean
                    // colour of those 6.
                    sum = sum + c * a;
                    sumAlpha += a;
                }
            }
            if (sumAlpha > 0) row[x] = ToArgb(sum * (1.0 / sumAlpha), sumAlpha / (n * n));
        }
    }
    return out;
}

// Each distance to an edge is divided by that side's width, and the smallest ratio picks the side
// and gives t. With outer 0..100, widths of 10 and point (5, 50), the ratios are 5, 5, 0.5 and
// 9.5, so the side is left, t is 0.5 and s is 50.
RingPoint Ring(double x, double y, const QRectF& outer, const Insets& w)
{
    RingPoint p;
    p.x = x;
    p.y = y;
    const std::array<double, 4> d{y - outer.top(), outer.bottom() - y, x - outer.left(), outer.right() - x};
    const std::array<double, 4> widths{w.top, w.bottom, w.left, w.right};
    p.inside = d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0;
    if (!p.inside) return p;
    int side = 0;
    double best = 1e9, second = 1e9;
    for (int i = 0; i < 4; ++i) {
        const double n = d[size_t(i)] / widths[size_t(i)];
        // Strict comparison lets the earlier side win a tie, so on a mitre diagonal top beats left
        // and bottom beats right.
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
    // s runs along the chosen side, x on top and bottom and y on left and right, so grain and
    // pearls follow the moulding.
    p.s = side < 2 ? x - outer.left() : y - outer.top();
    p.inRing = best < 1.0;
    // The two nearest sides are within 2 pixels of each other only close to the diagonal join,
    // where the profile switches sides abruptly.
    p.nearMitre = p.inRing && (second - best) * p.width < 2.0;
    return p;
}

double DistanceOutsideRect(double x, double y, const QRectF& r)
{
    // Inside or on the rectangle both terms are zero; a point 3 right of and 4 below a corner is 5
    // away.
    const double dx = std::max({r.left() - x, 0.0, x - r.right()});
    const double dy = std::max({r.top() - y, 0.0, y - r.bottom()});
    return std::hypot(dx, dy);
}

Vec3 GoldAlbedo(double s, double d)
{
    return Rgb(204, 158, 70) * (0.92 + 0.14 * Fbm(s / 40.0, d / 3.0, 11));
}

Vec3 WoodAlbedo(double s, double d, Vec3 light, Vec3 dark, int seed)
{
    // The figure noise is stretched along s, and its value shifts the phase of the sine lines,
    // which bends the grain; raising lines to the 4th power keeps only narrow dark streaks.
    const double figure = Fbm(s / 230.0, d / 9.0, seed, 4);
    const double lines = 0.5 + 0.5 * std::sin(d * 0.9 + figure * 38.0);
    const double pores = Fbm(s / 3.0, d / 0.8, seed + 7, 2);
    return Mix(light, dark, Clamp01(0.55 * std::pow(lines, 4.0) + 0.35 * pores - 0.05));
}

Vec3 LinenAlbedo(double x, double y)
{
    // Sines of frequency 2.3 give a weave about 2.7 pixels apart in both directions.
    const double weave = 0.5 * std::sin(x * 2.3) + 0.5 * std::sin(y * 2.3);
    return Rgb(234, 225, 203) * (0.955 + 0.035 * weave + 0.05 * (Noise(x / 1.7, y / 1.7, 5) - 0.5));
}

Surface ClassicGold(const RingPoint& p)
{
    Surface s;
    // t runs from 0 at the outer edge to 1 at the sight edge, and each branch below is one band of
    // the profile.
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    const double t = p.t;
    s.material = &kGold;
    s.albedo = GoldAlbedo(p.s, p.d);
    double h;
    if (t < 0.10) {
        h = 10 + 5 * Bump((t - 0.05) / 0.05);
    } else if (t < 0.40) {
        const double v = (t - 0.10) / 0.30;
        h = 10 + 8 * v - 5 * std::sin(kPi * v);
    } else if (t < 0.66) {
        // A row of pearls on a low rounded ground; their steep sides want supersampling.
        s.fine = true;
        // Adding 1600 keeps fmod's argument positive for any s above -1600, so pearls repeat every
        // 15 pixels without a seam at s = 0; dd measures from the pearl row at 0.53 of the width.
        const double ds = std::fmod(p.s + 1600.0, 15.0) - 7.5;
        const double dd = p.d - 0.53 * p.width;
        h = 18 + 2 * Bump((t - 0.53) / 0.13) + 5 * Bump(std::hypot(ds, dd) / 6.8);
    } else if (t < 0.72) {
        h = 18 - 10 * Smoothstep(0.66, 0.72, t);
    } else if (t < 0.78) {
        h = 8 + 2.5 * Bump((t - 0.75) / 0.03);
    } else {
        // The linen liner returns early, so the cove toning and the 1.4 height scale apply only to
        // the gold bands.
        s.material = &kCloth;
        s.albedo = LinenAlbedo(p.x, p.y);
        s.height = 4 - 2 * Smoothstep(0.93, 0.96, t);
        // At t = 0.78 occlusion is 0.62; it recovers with an e-folding distance of 4 pixels away
        // from the moulding.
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
    s.albedo = s.albedo * (1.0 - 0.22 * cove);
    s.occlusion = 0.78 + 0.22 * Clamp01(h / 20.0);
    s.height = h * 1.4;
    return s;
}

Surface Walnut(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    if (!p.inRing) return s;
    const double t = p.t;
    s.material = &kWood;
    s.albedo = WoodAlbedo(p.s, p.d, Rgb(134, 86, 54), Rgb(58, 34, 21), 21);
    double h;
    if (t < 0.14) {
        h = 4 + 10 * Bump((t - 0.14) / 0.14);
    } else if (t < 0.74) {
        // The quarter sine climbs from 14 to exactly 17 at t = 0.74, where the next band starts at
        // 17.
        h = 14 + 3 * std::sin((t - 0.14) / 0.60 * kPi / 2);
    } else if (t < 0.86) {
        h = 17 + 2 * Bump((t - 0.80) / 0.06);
    } else if (t < 0.88) {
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
    s.albedo = Rgb(176, 180, 188) * (0.95 + 0.08 * Noise(p.s / 30.0, p.d * 2.0, 31));
    double h;
    if (t < 0.10) {
        h = 8 + 5 * Bump((t - 0.05) / 0.05);
    } else if (t < 0.62) {
        const double v = (t - 0.10) / 0.52;
        // The cosine adds flutes between 0 and 1.1 high, 8 pixels apart across the width, starting
        // at 0.10 of it.
        h = 8 + 4 * v + 1.1 * (0.5 - 0.5 * std::cos(2 * kPi * (p.d - 0.10 * p.width) / 8.0));
    } else if (t < 0.84) {
        h = 12 + 6 * Bump((t - 0.73) / 0.11);
    } else {
        h = 12 - 8 * Smoothstep(0.84, 1.0, t);
    }
    s.occlusion = 0.85 + 0.15 * Clamp01(h / 16.0);
    s.height = h;
    return s;
}

Surface GalleryBlack(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    // Supersampling is limited to the black frame band; the mat asks for it again only inside the
    // bevel.
    s.fine = p.nearMitre && p.t < 0.2;
    if (!p.inRing) return s;
    const double t = p.t;
    // The bevel begins 5 pixels before the sight edge; with a width of 50 it starts at t = 0.9,
    // and the mat falls from 6 to 1.5 across it.
    const double bevel = 1.0 - 5.0 / p.width;
    if (t < 0.2) {
        s.material = &kSatin;
        s.albedo = Rgb(36, 36, 39) * (0.96 + 0.08 * Noise(p.s / 20.0, p.d, 41));
        s.height = 16 + 4 * Bump((t - 0.1) / 0.1);
    } else {
        s.material = &kPaper;
        s.albedo = Rgb(243, 240, 232) * (0.985 + 0.03 * Noise(p.x / 2.0, p.y / 2.0, 43));
        s.occlusion = 1.0 - 0.3 * std::exp(-(t - 0.2) * p.width / 6.0);
        s.height = 6;
        if (t > bevel) {
            // The cut of the mat shows its white core.
            s.albedo = Rgb(252, 251, 248);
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
    // Scaling d by 1.6 packs the grain lines closer than in walnut.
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
    s.height = 3 + 5 * Bump((p.t - 0.5) / 0.5);
    return s;
}

Surface NarrowGold(const RingPoint& p)
{
    Surface s;
    s.alpha = p.inRing ? 1 : 0;
    s.fine = p.nearMitre;
    s.material = &kGold;
    s.albedo = GoldAlbedo(p.s, p.d);
    const double t = p.t;
    if (t < 0.25) s.height = 8 + 5 * Bump((t - 0.125) / 0.125);
    else if (t < 0.7) s.height = 8 + 8 * ((t - 0.25) / 0.45) - 4 * std::sin(kPi * (t - 0.25) / 0.45);
    else s.height = 16 - 8 * Smoothstep(0.9, 1.0, t) + 3 * Bump((t - 0.82) / 0.1);
    // Occlusion goes from 0.82 at height 0 to 1 at heights of 18 and above.
    s.occlusion = 0.82 + 0.18 * Clamp01(s.height / 18.0);
    return s;
}

} // namespace makeres

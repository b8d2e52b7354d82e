// The resource pack generator's shared kit: small maths, noise and signed distances,
// lit surfaces and the mouldings drawn with them, the output bookkeeping, and what
// each part of the pack offers the others.
#pragma once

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

namespace makeres {

inline constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------
// Small maths

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Normalized(Vec3 v)
{
    const double l = std::sqrt(Dot(v, v));
    return l > 0 ? v * (1.0 / l) : Vec3{0, 0, 1};
}
inline Vec3 Mix(Vec3 a, Vec3 b, double t) { return a * (1.0 - t) + b * t; }
inline Vec3 Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double Smoothstep(double e0, double e1, double x)
{
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// The cross-section of a half-round: 1 in the middle, 0 at u = -1 and 1.
inline double Bump(double u) { return std::sqrt(std::max(0.0, 1.0 - u * u)); }

// Deterministic value noise, so every build draws the same pack.
inline double Hash(int x, int y, int seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFFu) / double(0x1000000);
}
inline double Noise(double x, double y, int seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
inline double Fbm(double x, double y, int seed, int octaves = 4)
{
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
inline double SdEllipse(double px, double py, double a, double b)
{
    // A smooth first-order estimate; exact on the curve, good enough a few pixels off it.
    const double k0 = std::hypot(px / a, py / b);
    const double k1 = std::hypot(px / (a * a), py / (b * b));
    return k1 > 0 ? k0 * (k0 - 1.0) / k1 : -std::min(a, b);
}
inline double SdRoundBox(double px, double py, double hw, double hh, double r)
{
    const double qx = std::abs(px) - hw + r, qy = std::abs(py) - hh + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}
// Heart of unit size: tip at the origin, lobes up to y = 1.1036 (y pointing up).
inline double SdHeartUnit(double x, double y)
{
    x = std::abs(x);
    if (y + x > 1.0) return std::hypot(x - 0.25, y - 0.75) - std::sqrt(2.0) / 4.0;
    const double m = std::max(x + y, 0.0) * 0.5;
    const double d1 = x * x + (y - 1.0) * (y - 1.0);
    const double d2 = (x - m) * (x - m) + (y - m) * (y - m);
    return std::sqrt(std::min(d1, d2)) * (x - y > 0 ? 1.0 : -1.0);
}
inline constexpr double kHeartTop = 0.75 + 0.35355339;
inline constexpr double kHeartHalfWidth = 0.25 + 0.35355339;
// Five-pointed star, point up (y pointing up); r outer radius, rf the inner ratio.
inline double SdStar5(double x, double y, double r, double rf)
{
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
    const double h = std::clamp((x * bax + y * bay) / (bax * bax + bay * bay), 0.0, r);
    return std::hypot(x - bax * h, y - bay * h) * ((y * bax - x * bay) > 0 ? 1.0 : -1.0);
}


// ---------------------------------------------------------------------------------
// Lit surfaces: a height field shaded by a light from the upper left

struct Material {
    double ambient = 0.38;
    double diffuse = 0.9;
    double specular = 0.2;
    double shininess = 18;
    Vec3 specColour{1, 1, 1};
    // How much of the colour is a reflection of the room (bright above, dark below)
    // rather than diffuse light: what makes metal read as metal.
    double metal = 0;
};
inline const Material kGold{0.30, 0.95, 0.70, 18, Rgb(255, 226, 160), 0.55};
inline const Material kSilver{0.30, 0.95, 0.80, 30, Rgb(255, 255, 255), 0.55};
inline const Material kWood{0.36, 0.92, 0.26, 26, Rgb(255, 244, 230)};
inline const Material kSatin{0.38, 0.90, 0.34, 30, Rgb(255, 255, 255)};
inline const Material kLacquer{0.44, 0.78, 0.42, 44, Rgb(255, 255, 255)};
inline const Material kCloth{0.44, 0.82, 0.04, 6, Rgb(255, 255, 255)};
inline const Material kVelvet{0.48, 0.72, 0.08, 4, Rgb(255, 255, 255)};
inline const Material kPaper{0.46, 0.80, 0.05, 8, Rgb(255, 255, 255)};

struct Surface {
    double alpha = 0;      // coverage of the pixel; 0 leaves it transparent
    double height = 0;     // in pixels
    Vec3 albedo;
    const Material* material = &kPaper;
    double occlusion = 1;  // shadow and ambient darkening
    bool fine = false;     // an edge runs through: supersample
};
using Field = std::function<Surface(double x, double y)>;

QRgb ToArgb(Vec3 c, double alpha);

QImage ShadeField(int width, int height, const Field& field);

// A rectangular moulding: which side a point lies on (mitred corners), how far in from
// the outer edge (d, t = d / width) and how far along the side (s).
struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct RingPoint {
    bool inRing = false;
    bool inside = false;  // within the outer rectangle
    double d = 0, t = 0, s = 0, width = 1;
    double x = 0, y = 0;
    bool nearMitre = false;
};

RingPoint Ring(double x, double y, const QRectF& outer, const Insets& w);

// Distance from a point to the outside of an axis-aligned rectangle (0 inside).
double DistanceOutsideRect(double x, double y, const QRectF& r);

// ---------------------------------------------------------------------------------
// The pack's materials

Vec3 GoldAlbedo(double s, double d);
Vec3 WoodAlbedo(double s, double d, Vec3 light, Vec3 dark, int seed);
Vec3 LinenAlbedo(double x, double y);

// The moulding of the default frame: an outer bead, a toned cove, a beaded torus, a
// fillet, and a linen liner with a small bevel at the sight edge.
Surface ClassicGold(const RingPoint& p);

Surface Walnut(const RingPoint& p);

Surface Silver(const RingPoint& p);

Surface GalleryBlack(const RingPoint& p);

Surface Oak(const RingPoint& p);

Surface Charcoal(const RingPoint& p);

// A narrow gold moulding for the shaped frames.
Surface NarrowGold(const RingPoint& p);

// ---------------------------------------------------------------------------------
// Output bookkeeping

class Pack {
public:
    explicit Pack(QString root) : m_root(std::move(root)) {}

    bool SaveImage(const QImage& image, const QString& relative, kestrune::ImageType type = kestrune::ImageType::Unknown,
                   int quality = 92)
    {
        const QString path = Prepare(relative);
        kestrune::EncodeOptions options;
        options.quality = quality;
        QString error;
        if (!kestrune::EncodeImageFile(image, path, type, options, &error)) {
            std::fprintf(stderr, "make_resources: %s\n", qPrintable(error));
            m_ok = false;
        }
        return m_ok;
    }
    bool SaveText(const QByteArray& text, const QString& relative)
    {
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
        const QSet<QString> now(m_written.cbegin(), m_written.cend());
        while (!old.atEnd()) {
            const QString relative = QString::fromUtf8(old.readLine()).trimmed();
            if (relative.isEmpty() || relative.contains(QStringLiteral("..")) || now.contains(relative)) continue;
            QFile::remove(m_root + u'/' + relative);
        }
    }
    bool WriteStamp(const QString& stampPath) const
    {
        QSaveFile file(stampPath);
        if (!file.open(QIODevice::WriteOnly)) return false;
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
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!m_written.contains(relative)) m_written.append(relative);
        return path;
    }

    QString m_root;
    QStringList m_written;
    bool m_ok = true;
};

// ---------------------------------------------------------------------------------
// The parts of the pack, one source each

// frames.cpp
struct FrameInfo {
    QString folder;   // category folder under frame/ ("" for the frame folder itself)
    QString name;
    bool hasMargins = true;
    Insets margins;
    bool hasMask = false;
};

// The nine-piece sample: a narrow gold moulding with rosette corner blocks, and an
// inner shadow as its centre piece.
struct NinePiece {
    QString xmlRelative;
    std::array<QString, 9> pictures;
};

std::vector<FrameInfo> MakeFrames(Pack& pack);
NinePiece MakeNinePiece(Pack& pack);

// masks.cpp
std::vector<QString> MakeMasks(Pack& pack);

// clipart.cpp
void MakeClipart(Pack& pack, std::vector<QString>& written);

// templates.cpp: page templates (scene files with empty photo slots) under
// templates/<category>/; needs the rest of the pack written first.
std::vector<QString> MakeTemplates(Pack& pack);

// data.cpp
QImage BlankPhoto();
QImage MouseOverMask();
// A seamless tile: a soft trellis of curved diamonds on warm cream.
QImage BackgroundTile();

} // namespace makeres

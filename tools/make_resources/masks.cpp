// Alpha masks: white shows the photo, black hides it.
#include "pack.h"

namespace makeres {
namespace {

// The masks are 4:3, and Masked stretches them to whatever photo they are laid on.
constexpr int kMaskW = 480;
constexpr int kMaskH = 360;

QImage MaskImage(const std::function<double(double, double)>& coverage)
{
    QImage mask(kMaskW, kMaskH, QImage::Format_RGB32);
    for (int y = 0; y < kMaskH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < kMaskW; ++x) {
            // Each pixel is sampled at its centre (+0.5). The coverage is clamped to 0..1 and
            // stored as equal grey channels, so the red channel alone carries it.
            const int v = int(std::lround(255 * Clamp01(coverage(x + 0.5, y + 0.5))));
            row[x] = qRgb(v, v, v);
        }
    }
    return mask;
}
// Crisp shapes keep a slightly soft edge, which reads better when stretched.
std::function<double(double, double)> Soft(std::function<double(double, double)> sd, double feather = 1.2)
{
    // The edges are given in reverse, so a distance of -feather or less (inside) gives 1, +feather
    // or more gives 0, and a point on the curve gives 0.5, which is grey 128.
    return [sd = std::move(sd), feather](double x, double y) { return Smoothstep(feather, -feather, sd(x, y)); };
}

} // namespace

std::vector<QString> MakeMasks(Pack& pack)
{
    std::vector<QString> written;
    // The centre of every mask is (240, 180).
    const double cx = kMaskW / 2.0, cy = kMaskH / 2.0;
    auto save = [&](const QString& relative, const QImage& mask) {
        const bool jpeg = relative.endsWith(QStringLiteral(".jpg"));
        // Passing through Grayscale8 makes every stored pixel grey. The extension alone chooses
        // JPEG or PNG.
        pack.SaveImage(mask.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32),
                       QStringLiteral("mask/") + relative, jpeg ? kestrune::ImageType::Jpg : kestrune::ImageType::Png, 95);
        written.push_back(QStringLiteral("mask/") + relative);
    };
    // With half-axes of 222 and 162, the oval leaves 18 pixels on each side.
    save(QStringLiteral("Oval.png"), MaskImage(Soft([&](double x, double y) { return SdEllipse(x - cx, y - cy, 222, 162); })));
    {
        const double k = 300;
        // At k = 300 pixels per unit, the tip sits half the heart's height (about 1.104 × 150 =
        // 165.6) below the centre, at y ≈ 345.6, and the top lands near 14.4. (tip - y) flips y,
        // because the unit heart points up.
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
             // Taking the minimum of the distances joins the circles; 1e9 only starts the search.
             for (const auto& c : puffs) d = std::min(d, std::hypot(x - c[0], y - c[1]) - c[2]);
             // A flat base under the puffs.
             d = std::min(d, SdRoundBox(x - 240, y - 268, 160, 38, 38));
             return d;
         })));
    save(QStringLiteral("Edges/TornEdge.jpg"), MaskImage(Soft(
                                                  [&](double x, double y) {
                                                      // Two layers of noise push the edge by up to about
                                                      // ±8 and ±3 pixels. The narrower 0.9 feather keeps
                                                      // the torn edge sharp.
                                                      const double rough = 16 * (Fbm(x / 22.0, y / 22.0, 101) - 0.5) +
                                                                           6 * (Fbm(x / 4.0, y / 4.0, 103, 2) - 0.5);
                                                      return SdRoundBox(x - cx, y - cy, cx - 24, cy - 24, 2) + rough;
                                                  },
                                                  0.9)));
    // The coverage is set directly rather than through Soft. It stays 1 out to 0.45 of the
    // normalised radius and falls to 0 by 1.02, so the corners (r up to √2) are black.
    save(QStringLiteral("Edges/Vignette.jpg"), MaskImage([&](double x, double y) {
             const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
             return 1.0 - Smoothstep(0.45, 1.02, r);
         }));
    // A feather of 26 spreads the fade over about 52 pixels around a box inset 40 pixels.
    save(QStringLiteral("Edges/SoftEdge.jpg"), MaskImage(Soft(
                                                   [&](double x, double y) { return SdRoundBox(x - cx, y - cy, cx - 40, cy - 40, 30); },
                                                   26)));
    return written;
}

} // namespace makeres

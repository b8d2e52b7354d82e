// The drop-shadow filter: the shape's alpha, scaled by the opacity, placed at the
// offset on a canvas that also holds the shape's own rectangle, box-blurred, in one
// colour.
#include "kestrune/effects/effects.h"

#include "effects/parallel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrune::effects {
namespace {

// One pass of the box of radius r along n samples spaced `step` apart (zeros beyond the
// ends), from `in` into `out`, rounded.
void Box(const quint16* in, quint16* out, int n, std::ptrdiff_t step, int r)
{
    const std::int64_t d = 2 * std::int64_t(r) + 1;
    std::int64_t sum = 0;
    for (int i = 0; i <= std::min(r, n - 1); ++i) sum += in[i * step];
    for (int i = 0; i < n; ++i) {
        out[i * step] = quint16((sum + d / 2) / d);
        const std::int64_t enter = std::int64_t(i) + r + 1, leave = std::int64_t(i) - r;
        if (enter < n) sum += in[enter * step];
        if (leave >= 0) sum -= in[leave * step];
    }
}

} // namespace

Result DropShadow(const QImage& shape, const ShadowSettings& settings, QPoint* origin)
{
    if (shape.isNull()) return std::nullopt;
    const std::int64_t r = std::max(2, settings.smooth);
    const std::int64_t alpha = std::clamp(settings.alpha, 1, 100);
    const std::int64_t w = shape.width(), h = shape.height();
    const std::int64_t dx = settings.offsetX, dy = settings.offsetY;
    // The shape's rectangle united with the shadow's grown by r, in 64 bits.
    const std::int64_t left = std::min<std::int64_t>(0, dx - r), top = std::min<std::int64_t>(0, dy - r);
    const std::int64_t right = std::max(w, w + dx + r), bottom = std::max(h, h + dy + r);
    const std::int64_t outW = right - left, outH = bottom - top;
    if (outW <= 0 || outH <= 0 || outW > kMaxShadowPixels || outH > kMaxShadowPixels
        || outW * outH > kMaxShadowPixels)
        return std::nullopt;
    QImage out = NewPicture(int(outW), int(outH));
    if (out.isNull()) return std::nullopt;

    const QImage source = shape.format() == QImage::Format_ARGB32_Premultiplied || shape.format() == QImage::Format_ARGB32
                              ? shape
                              : shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return std::nullopt;
    // The alpha plane scaled by 256 so the blur keeps fractions; two planes to blur between.
    const std::size_t size = std::size_t(outW) * std::size_t(outH);
    std::vector<quint16> plane(size, 0), work(size, 0);
    const int ox = int(dx - left), oy = int(dy - top);
    for (int y = 0; y < int(h); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        quint16* o = plane.data() + std::size_t(y + oy) * std::size_t(outW) + std::size_t(ox);
        for (int x = 0; x < int(w); ++x) o[x] = quint16(((p[x] >> 24) * alpha / 100) << 8);
    }
    const int cols = int(outW), rows = int(outH);
    const int radius = int(std::min<std::int64_t>(r, kMaxShadowPixels));
    ParallelRows(rows, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            Box(plane.data() + std::size_t(y) * cols, work.data() + std::size_t(y) * cols, cols, 1, radius);
    });
    ParallelRows(cols, [&](int begin, int end) {
        for (int x = begin; x < end; ++x) Box(work.data() + x, plane.data() + x, rows, cols, radius);
    });
    const uint red = qRed(settings.colour), green = qGreen(settings.colour), blue = qBlue(settings.colour);
    for (int y = 0; y < rows; ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(out.bits() + qsizetype(y) * out.bytesPerLine());
        const quint16* a = plane.data() + std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x) o[x] = Premultiplied(red, green, blue, uint(a[x] + 128) >> 8);
    }
    if (origin) *origin = QPoint(int(left), int(top));
    return out;
}

} // namespace kestrune::effects

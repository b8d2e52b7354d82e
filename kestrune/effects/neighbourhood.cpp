// The 3 x 3 filters: sharpen, median and emboss. Each runs over the bytes of a row
// (the four channels alike, so the compiler vectorises the loops), then puts back what
// premultiplied pixels need: alpha as it was and no colour above it.
#include "kestrune/effects/effects.h"

#include "effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrune::effects {
namespace {

// Alpha back from the original row; colour never above it.
void KeepAlpha(uchar* out, const uchar* original, int width)
{
    for (int x = 0; x < width; ++x) {
        uchar* p = out + x * 4;
        const uchar a = original[x * 4 + 3];
        p[3] = a;
        p[0] = std::min(p[0], a);
        p[1] = std::min(p[1], a);
        p[2] = std::min(p[2], a);
    }
}

template <typename Kernel>
Result Run3x3(QImage image, Kernel kernel)
{
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    Filter3x3InPlace(image, [&](uchar* out, const uchar* above, const uchar* row, const uchar* below, int w) {
        thread_local std::vector<uchar> store;
        store.resize(std::size_t(w + 2) * 4 * 3);
        const std::size_t span = std::size_t(w + 2) * 4;
        auto pad = [&](const uchar* src, std::size_t slot) {
            uchar* d = store.data() + slot * span;
            std::memcpy(d, src, 4);
            std::memcpy(d + 4, src, std::size_t(w) * 4);
            std::memcpy(d + std::size_t(w + 1) * 4, src + std::size_t(w - 1) * 4, 4);
            return d + 4;
        };
        const uchar* u = pad(above, 0);
        const uchar* c = pad(row, 1);
        const uchar* d = pad(below, 2);
        kernel(out, u, c, d, w * 4);
        KeepAlpha(out, row, w);
    });
    return image;
}

inline void Sort2(uchar& a, uchar& b)
{
    const uchar lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}

} // namespace

Result Sharpen(QImage image)
{
    return Run3x3(std::move(image), [](uchar* out, const uchar* u, const uchar* c, const uchar* d, int n) {
        for (int i = 0; i < n; ++i) {
            const int around = u[i - 4] + u[i] + u[i + 4] + c[i - 4] + c[i + 4] + d[i - 4] + d[i] + d[i + 4];
            const int v = (16 * c[i] - around) / 8;
            out[i] = uchar(std::clamp(v, 0, 255));
        }
    });
}

Result Median3x3(QImage image)
{
    return Run3x3(std::move(image), [](uchar* out, const uchar* u, const uchar* c, const uchar* d, int n) {
        for (int i = 0; i < n; ++i) {
            // The median of nine in nineteen compare-exchanges.
            uchar p0 = u[i - 4], p1 = u[i], p2 = u[i + 4], p3 = c[i - 4], p4 = c[i], p5 = c[i + 4], p6 = d[i - 4],
                  p7 = d[i], p8 = d[i + 4];
            Sort2(p1, p2); Sort2(p4, p5); Sort2(p7, p8);
            Sort2(p0, p1); Sort2(p3, p4); Sort2(p6, p7);
            Sort2(p1, p2); Sort2(p4, p5); Sort2(p7, p8);
            Sort2(p0, p3); Sort2(p5, p8); Sort2(p4, p7);
            Sort2(p3, p6); Sort2(p1, p4); Sort2(p2, p5);
            Sort2(p4, p7); Sort2(p4, p2); Sort2(p6, p4);
            Sort2(p4, p2);
            out[i] = p4;
        }
    });
}

Result Emboss(QImage image)
{
    // Weights of the neighbours along the light's direction, in 1/1024.
    const double radians = 2.0 * M_PI / 180.0;
    const int wc = int(std::lround(std::cos(radians) * 1024.0));
    const int ws = int(std::lround(std::sin(radians) * 1024.0));
    return Run3x3(std::move(image), [wc, ws](uchar* out, const uchar* u, const uchar* c, const uchar* d, int n) {
        for (int i = 0; i < n; ++i) {
            // Neighbour (dx, dy) weighs dx * cos + dy * sin.
            const int sum = wc * ((u[i + 4] + c[i + 4] + d[i + 4]) - (u[i - 4] + c[i - 4] + d[i - 4]))
                            + ws * ((d[i - 4] + d[i] + d[i + 4]) - (u[i - 4] + u[i] + u[i + 4]));
            out[i] = uchar(std::clamp(128 + (sum >= 0 ? (sum + 512) >> 10 : -((-sum + 512) >> 10)), 0, 255));
        }
    });
}

} // namespace kestrune::effects

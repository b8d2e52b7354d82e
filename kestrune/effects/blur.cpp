// The blurs: Gaussian (a recursive filter whose cost does not depend on the radius),
// zoom and spin blurs.
#include "kestrune/effects/effects.h"

#include "effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune::effects {
namespace {

// Young and van Vliet's third-order recursive Gaussian: y[n] = B x[n] + (b1 y[n-1] +
// b2 y[n-2] + b3 y[n-3]) / b0, run forward and then backward.
struct Recursive {
    float b = 1, a1 = 0, a2 = 0, a3 = 0;  // B and b1..b3 / b0
    explicit Recursive(double sigma)
    {
        const double q = sigma >= 2.5 ? 0.98711 * sigma - 0.96330 : 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
        const double q2 = q * q, q3 = q2 * q;
        const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
        const double b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
        const double b2 = -(1.4281 * q2 + 1.26661 * q3);
        const double b3 = 0.422205 * q3;
        a1 = float(b1 / b0);
        a2 = float(b2 / b0);
        a3 = float(b3 / b0);
        b = float(1.0 - (b1 + b2 + b3) / b0);
    }
};

inline uchar ToByte(float v)
{
    return uchar(std::clamp(int(v + 0.5f), 0, 255));
}

// Runs the filter along n samples of `lanes` floats each (a row's pixels, or a strip's
// rows), in place; starts from the edge values as if they went on.
void Along(float* data, int n, int lanes, const Recursive& f)
{
    if (n < 2) return;
    const std::size_t m = std::size_t(lanes);
    std::vector<float> history(3 * m);
    float* __restrict p1 = history.data();
    float* __restrict p2 = p1 + m;
    float* __restrict p3 = p2 + m;
    const float b = f.b, a1 = f.a1, a2 = f.a2, a3 = f.a3;
    // One direction from the sample at `from`, its value taken as the history.
    auto run = [=](int from, int step) {
        const float* edge = data + std::size_t(from) * m;
        for (std::size_t k = 0; k < m; ++k) p1[k] = p2[k] = p3[k] = edge[k];
        for (int i = from; i >= 0 && i < n; i += step) {
            float* __restrict x = data + std::size_t(i) * m;
            for (std::size_t k = 0; k < m; ++k) {
                const float v = b * x[k] + a1 * p1[k] + a2 * p2[k] + a3 * p3[k];
                p3[k] = p2[k];
                p2[k] = p1[k];
                p1[k] = v;
                x[k] = v;
            }
        }
    };
    run(0, 1);
    run(n - 1, -1);
}

inline QRgb* Row(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.bits() + qsizetype(y) * image.bytesPerLine());
}

} // namespace

Result Blur(QImage image, int radius)
{
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    const Recursive filter(std::max(2, radius) / 3.0);
    const int width = image.width(), height = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The edges go on as their border pixels for as far as the filter reaches, so both
    // ends start from settled values.
    const int pad = int(std::ceil(std::max(2, radius) / 3.0 * 4.0)) + 3;
    // Along the rows: each row in floats, four lanes (the channels) per pixel.
    ParallelRows(height, [&](int begin, int end) {
        const int w = width;  // local: the loops below vectorise only on a local count
        std::vector<float> line(std::size_t(w + 2 * pad) * 4);
        for (int y = begin; y < end; ++y) {
            uchar* row = bits + y * stride;
            float* middle = line.data() + std::size_t(pad) * 4;
            for (int i = 0; i < w * 4; ++i) middle[i] = row[i];
            for (int i = 0; i < pad; ++i)
                for (int c = 0; c < 4; ++c) {
                    line[std::size_t(i) * 4 + std::size_t(c)] = row[c];
                    middle[(w + i) * 4 + c] = row[(w - 1) * 4 + c];
                }
            Along(line.data(), w + 2 * pad, 4, filter);
            for (int i = 0; i < w * 4; ++i) row[i] = ToByte(middle[i]);
        }
    });
    // Down the columns: strips of 64 pixels, every row of the strip one sample.
    constexpr int kStrip = 64;
    const int strips = (width + kStrip - 1) / kStrip;
    ParallelRows(strips, [&](int begin, int end) {
        std::vector<float> strip;
        for (int s = begin; s < end; ++s) {
            const int x0 = s * kStrip, lanes = std::min(kStrip, width - x0) * 4;
            strip.resize(std::size_t(height + 2 * pad) * std::size_t(lanes));
            for (int y = -pad; y < height + pad; ++y) {
                const uchar* row = bits + std::clamp(y, 0, height - 1) * stride + x0 * 4;
                float* o = strip.data() + std::size_t(y + pad) * std::size_t(lanes);
                for (int k = 0; k < lanes; ++k) o[k] = row[k];
            }
            Along(strip.data(), height + 2 * pad, lanes, filter);
            for (int y = 0; y < height; ++y) {
                uchar* row = bits + y * stride + x0 * 4;
                const float* v = strip.data() + std::size_t(y + pad) * std::size_t(lanes);
                for (int k = 0; k < lanes; ++k) row[k] = ToByte(v[k]);
            }
        }
    }, 4, 1);
    // Rounding may leave a colour a step above its alpha.
    ParallelRows(height, [&](int begin, int end) {
        const int w = width;
        for (int y = begin; y < end; ++y) {
            uchar* p = bits + y * stride;
            for (int x = 0; x < w; ++x, p += 4) {
                p[0] = std::min(p[0], p[3]);
                p[1] = std::min(p[1], p[3]);
                p[2] = std::min(p[2], p[3]);
            }
        }
    });
    return image;
}

Result ZoomBlur(QImage image, int length)
{
    const QImage in = Readable(std::move(image));
    if (in.isNull()) return std::nullopt;
    const int n = std::max(0, length);
    if (n == 0) return in;
    const int width = in.width(), height = in.height();
    QImage out = NewPicture(width, height);
    if (out.isNull()) return std::nullopt;
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    ParallelRows(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb* o = Row(out, y);
            for (int x = 0; x < width; ++x) {
                const double dx = cx - x, dy = cy - y;
                const double distance = std::sqrt(dx * dx + dy * dy);
                const int steps = std::min(n, int(distance));
                const double ux = steps > 0 ? dx / distance : 0.0, uy = steps > 0 ? dy / distance : 0.0;
                uint sum[4] = {0, 0, 0, 0};
                for (int k = 0; k <= steps; ++k) {
                    const int sx = std::clamp(int(std::lround(x + ux * k)), 0, width - 1);
                    const int sy = std::clamp(int(std::lround(y + uy * k)), 0, height - 1);
                    const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
                    sum[0] += p & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += (p >> 16) & 0xFF;
                    sum[3] += p >> 24;
                }
                const uint count = uint(steps) + 1, half = count / 2;
                o[x] = ((sum[3] + half) / count) << 24 | ((sum[2] + half) / count) << 16
                       | ((sum[1] + half) / count) << 8 | ((sum[0] + half) / count);
            }
        }
    }, 4);
    return out;
}

Result RadialBlur(QImage image, int degrees)
{
    const QImage in = Readable(std::move(image));
    if (in.isNull()) return std::nullopt;
    const int span = int(std::abs(qint64(degrees)) % 360);
    if (span == 0) return in;
    const int width = in.width(), height = in.height();
    QImage out = NewPicture(width, height);
    if (out.isNull()) return std::nullopt;
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double theta = span * M_PI / 180.0;
    // Enough samples that the farthest pixel's arc has no gap wider than about four
    // pixels, and never more than 64.
    const double reach = std::sqrt(cx * cx + cy * cy);
    const int samples = std::clamp(int(std::ceil(theta * reach / 4.0)) + 1, 2, 64);
    std::vector<double> cosines(static_cast<std::size_t>(samples)), sines(static_cast<std::size_t>(samples));
    for (int k = 0; k < samples; ++k) {
        const double a = -theta / 2 + theta * k / (samples - 1);
        cosines[std::size_t(k)] = std::cos(a);
        sines[std::size_t(k)] = std::sin(a);
    }
    ParallelRows(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb* o = Row(out, y);
            const double dy = y - cy;
            for (int x = 0; x < width; ++x) {
                const double dx = x - cx;
                uint sum[4] = {0, 0, 0, 0};
                uint count = 0;
                for (int k = 0; k < samples; ++k) {
                    const double c = cosines[std::size_t(k)], s = sines[std::size_t(k)];
                    const int sx = int(std::lround(cx + dx * c - dy * s));
                    const int sy = int(std::lround(cy + dx * s + dy * c));
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
                    sum[0] += p & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += (p >> 16) & 0xFF;
                    sum[3] += p >> 24;
                    ++count;
                }
                if (count == 0) {
                    o[x] = reinterpret_cast<const QRgb*>(in.constScanLine(y))[x];
                    continue;
                }
                const uint half = count / 2;
                o[x] = ((sum[3] + half) / count) << 24 | ((sum[2] + half) / count) << 16
                       | ((sum[1] + half) / count) << 8 | ((sum[0] + half) / count);
            }
        }
    }, 4);
    return out;
}

} // namespace kestrune::effects

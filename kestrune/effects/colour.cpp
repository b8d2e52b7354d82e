// Effects that change each pixel by itself: invert, grey, brightness, contrast, the
// additive light step, hue and saturation, and the automatic levels.
#include "kestrune/effects/effects.h"

#include "effects/parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace kestrune::effects {
namespace {

using Table = std::array<uchar, 256>;

inline QRgb* Row(QImage& image, int y)
{
    // The row address is computed from bytesPerLine, so padded scan lines are handled.
    return reinterpret_cast<QRgb*>(image.bits() + qsizetype(y) * image.bytesPerLine());
}

// Every pixel through f, row bands in parallel.
template <typename F>
Result EachPixel(QImage image, F f)
{
    image = Writable(std::move(image));
    // A null image after Writable makes the effect fail with nullopt.
    if (image.isNull()) return std::nullopt;
    const int width = image.width();
    ParallelRows(image.height(), [&](int begin, int end) {
        // A local count: through the captured one, every store might change it, and the
        // loop would not vectorise.
        const int n = width;
        for (int y = begin; y < end; ++y) {
            QRgb* p = Row(image, y);
            for (int x = 0; x < n; ++x) p[x] = f(p[x]);
        }
    });
    return image;
}

// Each straight colour value through its channel's table; opaque pixels (a photo's
// all) take the table directly.
Result MapChannels(QImage image, const Table& red, const Table& green, const Table& blue)
{
    return EachPixel(std::move(image), [&](QRgb v) -> QRgb {
        const uint a = v >> 24;
        // Opaque pixels skip the unpremultiply step, since their stored colour is already the
        // straight one.
        if (a == 255)
            return 0xFF000000u | (uint(red[(v >> 16) & 0xFF]) << 16) | (uint(green[(v >> 8) & 0xFF]) << 8)
                   | blue[v & 0xFF];
        // Fully transparent pixels are returned unchanged, as there is no alpha to unpremultiply
        // by.
        if (a == 0) return v;
        uint r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        Unpremultiply(r, g, b, a);
        return Premultiplied(red[r], green[g], blue[b], a);
    });
}

Result MapAll(QImage image, const Table& table)
{
    return MapChannels(std::move(image), table, table, table);
}

template <typename F>
Table MakeTable(F f)
{
    Table t{};
    // Results are clamped before narrowing, so a formula may overshoot freely; Light with +200
    // maps 100 to 255.
    for (int v = 0; v < 256; ++v) t[std::size_t(v)] = uchar(std::clamp(f(v), 0, 255));
    return t;
}

// Per-channel histograms of the straight colour (fully transparent pixels left out).
struct Histograms {
    std::array<std::array<qint64, 256>, 4> counts{};  // red, green, blue, grey
    // The count of non-transparent pixels, used to size the clip in the automatic effects.
    qint64 pixels = 0;
};

Histograms Histogram(const QImage& image)
{
    Histograms total;
    // Each band fills its own histogram, and only the merge takes the lock, so the lock is taken
    // once per band rather than once per pixel.
    std::mutex lock;
    const int width = image.width();
    ParallelRows(image.height(), [&](int begin, int end) {
        Histograms h;
        for (int y = begin; y < end; ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const uint a = p[x] >> 24;
                if (a == 0) continue;
                uint r = (p[x] >> 16) & 0xFF, g = (p[x] >> 8) & 0xFF, b = p[x] & 0xFF;
                Unpremultiply(r, g, b, a);
                ++h.counts[0][r];
                ++h.counts[1][g];
                ++h.counts[2][b];
                // Grey uses the same weights as GrayScale, summing to 65536, so the index stays
                // within 0..255.
                ++h.counts[3][(r * 19595 + g * 38470 + b * 7471 + 32768) >> 16];
                ++h.pixels;
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t v = 0; v < 256; ++v) total.counts[c][v] += h.counts[c][v];
        total.pixels += h.pixels;
    });
    return total;
}

// The lowest and highest values with more than clip of the pixels beyond them.
std::pair<int, int> Range(const std::array<qint64, 256>& counts, qint64 clip)
{
    // Walks in from each end, adding counts, and stops at the first value where the running total
    // exceeds clip. For example, with clip 0, counts[0] = 0 and counts[1] = 3, low ends at 1.
    int low = 0, high = 255;
    qint64 sum = 0;
    while (low < 255 && (sum += counts[std::size_t(low)]) <= clip) ++low;
    sum = 0;
    while (high > 0 && (sum += counts[std::size_t(high)]) <= clip) --high;
    // An empty histogram gives low 255 and high 0, which Stretch turns into the identity.
    return {low, high};
}

Table Stretch(int low, int high)
{
    // A collapsed or inverted range leaves values unchanged rather than dividing by zero or
    // flipping them.
    if (high <= low) return MakeTable([](int v) { return v; });
    // For example, low 20 and high 220 map 20 to 0, 120 to 128 (127.5 rounds away from zero) and
    // 220 to 255; values outside the range clamp.
    return MakeTable([&](int v) { return int(std::lround((v - low) * 255.0 / (high - low))); });
}

} // namespace

Result Invert(QImage image)
{
    // Premultiplied, 255 - v is a - v: exact, so inverting twice gives the pixel back.
    return EachPixel(std::move(image), [](QRgb v) {
        return (v & 0xFF000000u) | ((v >> 24) * 0x010101u - (v & 0x00FFFFFFu));
    });
}

Result GrayScale(QImage image)
{
    // The weights sum to 65536: a linear mix, so premultiplied pixels mix as they are.
    return EachPixel(std::move(image), [](QRgb v) {
        const uint grey = (((v >> 16) & 0xFF) * 19595u + ((v >> 8) & 0xFF) * 38470u + (v & 0xFF) * 7471u + 32768u) >> 16;
        return (v & 0xFF000000u) | (grey * 0x010101u);
    });
}

Result Brightness(QImage image, int percent)
{
    // Percent is clamped to 0..200; at 100 the image is returned without a table pass.
    const int p = std::clamp(percent, 0, 200);
    if (p == 100) {
        QImage same = Writable(std::move(image));
        if (same.isNull()) return std::nullopt;
        return same;
    }
    // Integer scaling truncates: at 50%, 255 becomes 127.
    return MapAll(std::move(image), MakeTable([p](int v) { return v * p / 100; }));
}

Result Contrast(QImage image, int percent)
{
    const int p = std::clamp(percent, 0, 200);
    return MapAll(std::move(image), MakeTable([p](int v) {
        // The distance from 128 is scaled and rounded half away from zero on both sides, so the
        // curve is symmetric about 128. At 150%, 200 gives 128 + 108 = 236.
        const int d = (v - 128) * p;
        return 128 + (d >= 0 ? (d + 50) / 100 : -((-d + 50) / 100));
    }));
}

Result Light(QImage image, int delta)
{
    const int d = std::clamp(delta, -255, 255);
    // At +255 every value becomes 255, and at -255 every value becomes 0.
    return MapAll(std::move(image), MakeTable([d](int v) { return v + d; }));
}

Result HueSaturation(QImage image, int hue, int saturation)
{
    // Hue 100 means no shift; each step is 1.8 degrees, so 0 and 200 turn the hue by 180 degrees,
    // which is ±3 sixths.
    const float shift = float(std::clamp(hue, 0, 200) - 100) * 1.8f / 60.0f;  // in sixths of a turn
    const float gain = float(std::clamp(saturation, 0, 200)) / 100.0f;
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    // Neutral settings return before the per-pixel pass.
    if (shift == 0.0f && gain == 1.0f) return image;
    const int width = image.width();
    ParallelRows(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb* p = Row(image, y);
            for (int x = 0; x < width; ++x) {
                const uint a = p[x] >> 24;
                if (a == 0) continue;
                uint ur = (p[x] >> 16) & 0xFF, ug = (p[x] >> 8) & 0xFF, ub = p[x] & 0xFF;
                Unpremultiply(ur, ug, ub, a);
                const float r = float(ur) / 255.0f, g = float(ug) / 255.0f, b = float(ub) / 255.0f;
                const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
                const float l = (hi + lo) * 0.5f, chroma = hi - lo;
                if (chroma <= 0.0f) continue;  // a grey has no hue and no saturation to change
                float h;  // in sixths of a turn, 0..6
                if (hi == r) h = (g - b) / chroma + (g < b ? 6.0f : 0.0f);
                else if (hi == g) h = (b - r) / chroma + 2.0f;
                else h = (r - g) / chroma + 4.0f;
                // A positive chroma puts l strictly between 0 and 1, so the divisor here is
                // positive.
                float s = chroma / (1.0f - std::fabs(2.0f * l - 1.0f));
                // Saturation is capped at one, so a high gain cannot push a colour past full
                // saturation.
                s = std::min(1.0f, s * gain);
                h += shift;
                // One wrap each way is enough: h starts in 0..6 and the shift is at most ±3.
                if (h < 0.0f) h += 6.0f;
                if (h >= 6.0f) h -= 6.0f;
                // Back from hue, saturation and lightness.
                const float c = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
                const float xh = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
                const float m = l - c * 0.5f;
                float rr, gg, bb;
                // int(h) picks the sixth of the turn; since h is below 6 here, the default case
                // covers only 5.
                switch (int(h)) {
                case 0: rr = c, gg = xh, bb = 0; break;
                case 1: rr = xh, gg = c, bb = 0; break;
                case 2: rr = 0, gg = c, bb = xh; break;
                case 3: rr = 0, gg = xh, bb = c; break;
                case 4: rr = xh, gg = 0, bb = c; break;
                default: rr = c, gg = 0, bb = xh; break;
                }
                auto byte = [](float v) { return uint(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
                p[x] = Premultiplied(byte(rr + m), byte(gg + m), byte(bb + m), a);
            }
        }
    });
    return image;
}

Result AutoColorLevel(QImage image)
{
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    const Histograms h = Histogram(image);
    // With clip 0, each channel is stretched separately from its darkest to its brightest value
    // actually present, which can shift the colour balance.
    const auto [rl, rh] = Range(h.counts[0], 0);
    const auto [gl, gh] = Range(h.counts[1], 0);
    const auto [bl, bh] = Range(h.counts[2], 0);
    return MapChannels(std::move(image), Stretch(rl, rh), Stretch(gl, gh), Stretch(bl, bh));
}

Result AutoContrast(QImage image)
{
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    const Histograms h = Histogram(image);
    // Half a percent of the pixels at each end of the grey histogram is ignored, and one table
    // serves all three channels, so their balance is kept.
    const auto [low, high] = Range(h.counts[3], h.pixels / 200);
    return MapAll(std::move(image), Stretch(low, high));
}

Result AutoColorEnhance(QImage image)
{
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    const Histograms h = Histogram(image);
    // An image with no non-transparent pixels is returned as it is, which also avoids dividing by
    // zero below.
    if (h.pixels == 0) return image;
    std::array<Table, 3> stretched;
    std::array<double, 3> means{};
    for (std::size_t c = 0; c < 3; ++c) {
        const auto [low, high] = Range(h.counts[c], h.pixels / 200);
        stretched[c] = Stretch(low, high);
        double sum = 0;
        // The channel's mean after stretching, taken from the histogram through the table rather
        // than from the pixels, as a fraction of 255.
        for (std::size_t v = 0; v < 256; ++v) sum += double(h.counts[c][v]) * stretched[c][v];
        means[c] = sum / double(h.pixels) / 255.0;
    }
    const double target = (means[0] + means[1] + means[2]) / 3.0;
    std::array<Table, 3> tables;
    for (std::size_t c = 0; c < 3; ++c) {
        // The gamma that takes this channel's mean to the common one (none for a channel
        // that is all black or all white).
        const double m = means[c];
        // For example, mean 0.25 and target 0.5 give log 0.5 / log 0.25 = 0.5, and 0.25 to the
        // power 0.5 is 0.5; the clamp to 0.25..4 limits how far one channel is bent.
        const double gamma = (m > 0.0 && m < 1.0 && target > 0.0 && target < 1.0)
                                 ? std::clamp(std::log(target) / std::log(m), 0.25, 4.0)
                                 : 1.0;
        tables[c] = MakeTable([&](int v) {
            // Each table applies the stretch and then the gamma, so a single pass over the pixels
            // does both.
            return int(std::lround(255.0 * std::pow(stretched[c][std::size_t(v)] / 255.0, gamma)));
        });
    }
    return MapChannels(std::move(image), tables[0], tables[1], tables[2]);
}

} // namespace kestrune::effects

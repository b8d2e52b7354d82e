// Effects that move pixels: mirror, flip, quarter turns and the free rotation.
#include "kestrune/effects/effects.h"

#include "effects/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kestrune::effects {
namespace {

// One row of a picture read as 32-bit pixels; every picture passed here comes from Readable or
// NewPicture, so it has four bytes per pixel.
inline const QRgb* Row(const QImage& image, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}
inline QRgb* Row(QImage& image, int y)
{
    // Detached by Writable or made by NewPicture: scanLine does not copy here.
    return reinterpret_cast<QRgb*>(image.bits() + qsizetype(y) * image.bytesPerLine());
}

// out(x, y) = in(source(x, y)) for a quarter turn, in tiles so that both pictures are
// read and written a cache line at a time.
template <typename Source>
Result Turn(const QImage& in, int outWidth, int outHeight, Source source)
{
    // out(x, y) takes the pixel at source(x, y) of the input, so the caller chooses the output
    // size and the mapping; a null canvas (bad size or over the pixel limit) gives no result.
    QImage out = NewPicture(outWidth, outHeight);
    if (out.isNull()) return std::nullopt;
    constexpr int kTile = 64;
    const int tileRows = (outHeight + kTile - 1) / kTile;
    // Each task takes whole rows of 64 x 64 tiles: up to four bands per thread, with a minimum of
    // one tile row per band.
    ParallelRows(tileRows, [&](int begin, int end) {
        // begin and end count tile rows, so they are scaled by kTile to pixel rows and cut at
        // outHeight for the last, partial tile row.
        for (int ty = begin * kTile; ty < std::min(outHeight, end * kTile); ty += kTile) {
            const int yEnd = std::min(outHeight, ty + kTile);
            for (int tx = 0; tx < outWidth; tx += kTile) {
                const int xEnd = std::min(outWidth, tx + kTile);
                for (int y = ty; y < yEnd; ++y) {
                    QRgb* o = Row(out, y);
                    for (int x = tx; x < xEnd; ++x) {
                        const auto [sx, sy] = source(x, y);
                        o[x] = Row(in, sy)[sx];
                    }
                }
            }
        }
    }, 4, 1);
    return out;
}

} // namespace

Result Mirror(QImage image)
{
    // Writable detaches the picture before the bands start, so the threads reversing their rows in
    // place never share a copy-on-write buffer.
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    const int width = image.width();
    ParallelRows(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) std::reverse(Row(image, y), Row(image, y) + width);
    });
    return image;
}

Result Flip(QImage image)
{
    image = Writable(std::move(image));
    if (image.isNull()) return std::nullopt;
    const int height = image.height();
    // Only width * 4 bytes of pixels are swapped per row; any padding at the end of a scan line is
    // left alone.
    const std::size_t bytes = std::size_t(image.width()) * 4;
    // Row pairs from the two ends swapped through a buffer.
    ParallelRows(height / 2, [&](int begin, int end) {
        // One buffer per band, so bands never share scratch memory; with an odd height the middle
        // row is never touched.
        std::vector<uchar> buffer(bytes);
        for (int y = begin; y < end; ++y) {
            uchar* a = reinterpret_cast<uchar*>(Row(image, y));
            uchar* b = reinterpret_cast<uchar*>(Row(image, height - 1 - y));
            std::memcpy(buffer.data(), a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, buffer.data(), bytes);
        }
    });
    return image;
}

Result RotateRight(QImage image)
{
    const QImage in = Readable(std::move(image));
    if (in.isNull()) return std::nullopt;
    const int h = in.height();
    // The output is h wide and w tall, and out(x, y) = in(y, h - 1 - x); for an input 3 wide and 2
    // tall, out(0, 0) is in(0, 1), so the bottom-left pixel becomes the top-left one.
    return Turn(in, h, in.width(), [h](int x, int y) { return std::pair<int, int>(y, h - 1 - x); });
}

Result RotateLeft(QImage image)
{
    const QImage in = Readable(std::move(image));
    if (in.isNull()) return std::nullopt;
    const int w = in.width();
    // out(x, y) = in(w - 1 - y, x); for an input 3 wide, out(0, 0) is in(2, 0), so the top-right
    // pixel becomes the top-left one.
    return Turn(in, in.height(), w, [w](int x, int y) { return std::pair<int, int>(w - 1 - y, x); });
}

namespace {

// Four premultiplied pixels mixed by weights of 0..256 across and down, two channels
// at a time in the halves of 32-bit words.
inline QRgb Bilinear(QRgb tl, QRgb tr, QRgb bl, QRgb br, uint fx, uint fy)
{
    // The weights g and f add up to 256; red and blue sit 16 bits apart and each product stays
    // below 2^16, so neither carries into the other, and alpha and green, shifted down by 8, come
    // out already in their top bytes.
    auto mix = [](QRgb a, QRgb b, uint f) {
        const uint g = 256 - f;
        const uint rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
        const uint ag = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f)) & 0xFF00FF00;
        return rb | ag;
    };
    // Both rows are mixed across by fx first, then the two results are mixed down by fy.
    return mix(mix(tl, tr, fx), mix(bl, br, fx), fy);
}

// A turn by a multiple of 90 degrees onto a canvas of the same size, centred with whole
// pixel offsets.
Result RightAngle(QImage image, int quarter)
{
    // A turn of zero only puts the picture in the effects' format.
    if (quarter == 0) {
        QImage same = Readable(std::move(image));
        if (same.isNull()) return std::nullopt;
        return same;
    }
    // A half turn is a mirror followed by a flip, both done in place.
    if (quarter == 2) {
        Result mirrored = Mirror(std::move(image));
        if (!mirrored) return std::nullopt;
        return Flip(std::move(*mirrored));
    }
    const int width = image.width(), height = image.height();
    Result turned = quarter == 1 ? RotateRight(std::move(image)) : RotateLeft(std::move(image));
    if (!turned) return std::nullopt;
    // For a square picture the turned picture already fills the canvas.
    if (width == height) return turned;
    QImage out = NewPicture(width, height);
    if (out.isNull()) return std::nullopt;
    // Columns the turned picture does not cover stay transparent.
    out.fill(Qt::transparent);
    // With width 6 and height 4, the turned picture is 4 wide and 6 tall, so dx = 1 and dy = -1:
    // canvas rows 0..3 take turned rows 1..4 at columns 1..4, and the turned picture's top and
    // bottom rows are dropped.
    const int dx = (width - height) / 2, dy = (height - width) / 2;
    const QImage& t = *turned;
    ParallelRows(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const int sy = y - dy;
            if (sy < 0 || sy >= t.height()) continue;
            const int x0 = std::max(0, dx), x1 = std::min(width, dx + t.width());
            if (x0 < x1) std::memcpy(Row(out, y) + x0, Row(t, sy) + (x0 - dx), std::size_t(x1 - x0) * 4);
        }
    });
    return out;
}

} // namespace

Result Rotate(QImage image, double degrees)
{
    // A NaN or infinite angle, or a null picture, gives no result.
    if (!std::isfinite(degrees) || image.isNull()) return std::nullopt;
    // fmod keeps the sign of degrees, so -90 becomes 270 (quarter 3, RotateLeft) and 450 becomes
    // 90 (quarter 1); only exact multiples of 90 take the pixel-copying path.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    if (std::fmod(turn, 90.0) == 0.0) return RightAngle(std::move(image), int(turn / 90.0) % 4);

    const QImage in = Readable(std::move(image));
    if (in.isNull()) return std::nullopt;
    const int width = in.width(), height = in.height();
    QImage out = NewPicture(width, height);
    if (out.isNull()) return std::nullopt;
    const double radians = turn * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = width / 2.0, cy = height / 2.0;
    ParallelRows(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            QRgb* o = Row(out, y);
            // The source of the pixel centre (x + 0.5, y + 0.5): turned back by the angle.
            const double py = y + 0.5 - cy;
            // Source coordinates are in pixel-index units, where n is the centre of pixel n, which
            // is why 0.5 is taken off; moving one pixel across adds c to sx and takes s from sy.
            double sx = (0.5 - cx) * c + py * s + cx - 0.5;
            double sy = -(0.5 - cx) * s + py * c + cy - 0.5;
            for (int x = 0; x < width; ++x, sx += c, sy -= s) {
                const double fx = std::floor(sx), fy = std::floor(sy);
                // From -1 up to one less than the size, at least one of the four taps still lies
                // inside the picture; further out the pixel is fully transparent.
                if (fx < -1 || fy < -1 || fx >= width || fy >= height) {
                    o[x] = 0;
                    continue;
                }
                const int ix = int(fx), iy = int(fy);
                // The fractions become weights of 0..256; a fraction that rounds up to 256 gives
                // all the weight to the right or lower pixel, which mix handles exactly.
                const uint wx = uint((sx - fx) * 256.0 + 0.5), wy = uint((sy - fy) * 256.0 + 0.5);
                // Taps that fall outside the picture read as transparent, so the turned edges fade
                // out.
                auto at = [&](int px, int py2) -> QRgb {
                    return (px < 0 || py2 < 0 || px >= width || py2 >= height) ? 0 : Row(in, py2)[px];
                };
                o[x] = Bilinear(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), wx, wy);
            }
        }
    });
    return out;
}

} // namespace kestrune::effects

// What the BMP, ICO, TGA and PCX fixtures hold, and pixel comparison for their tests.
// The fixtures were written from these same formulas: palette entry i, colour index
// and true colour of pixel (x, y) (y = 0 is the top row as shown), and its alpha.
#pragma once

#include "imagekit/codec.h"
#include "private_environment.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <functional>

namespace smallformats {

inline QRgb Pal(int i)
{
    return qRgb((i * 37 + 5) & 255, (i * 73 + 11) & 255, (i * 151 + 17) & 255);
}
inline int Idx(int x, int y, int n)
{
    return (x + 2 * y) % n;
}
inline QRgb Rgb(int x, int y)
{
    return qRgb(40 * x + 10, 60 * y + 20, 250 - 30 * x - 20 * y);
}
inline int Alpha(int x, int y)
{
    static const int levels[] = {0, 64, 128, 192, 255};
    return levels[(x + y) % 5];
}
inline QRgb WithAlpha(QRgb c, int a)
{
    return qRgba(qRed(c), qGreen(c), qBlue(c), a);
}
// A channel cut to n bits and widened back the way the decoders widen it.
inline int Widen(int v, int bits)
{
    const int q = v >> (8 - bits);
    const int max = (1 << bits) - 1;
    return (q * 255 + max / 2) / max;
}
inline QRgb Grey(int v)
{
    return qRgb(v, v, v);
}
constexpr QRgb kBlack = 0xFF000000u;

inline QByteArray ReadFixture(const QString& name)
{
    QFile f(testsupport::FixturePath(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Every pixel equal to the expected one (within tolerance per channel, alpha included).
inline ::testing::AssertionResult SamePixels(const QImage& got, QSize size, const std::function<QRgb(int, int)>& expected,
                                             int tolerance = 0)
{
    if (got.size() != size) {
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << ", expected "
                                             << size.width() << "x" << size.height();
    }
    const QImage img = got.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = img.pixel(x, y), b = expected(x, y);
            const bool close = std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
                               std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
            if (!close) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << qPrintable(QString::number(a, 16)) << ", expected "
                                                     << qPrintable(QString::number(b, 16));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A picture from a grid of palette digits, one string per row from the top; '.' is black.
inline std::function<QRgb(int, int)> Grid(std::vector<const char*> rows)
{
    return [rows](int x, int y) {
        const char c = rows[std::size_t(y)][x];
        return c == '.' ? kBlack : Pal(c - '0');
    };
}

// A picture with detail and flat stretches, for round trips; alpha varies when asked.
inline QImage TestPicture(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const bool flat = (x / 7 + y / 3) % 2 == 0;
            const int r = flat ? 200 : (x * 13 + y * 7) & 255;
            const int g = flat ? 0xC0 : (x * 5 + y * 29) & 255;
            const int b = flat ? 17 : (x * y + 3) & 255;
            d[x] = qRgba(r, g, b, alpha ? (flat ? 255 : (x * 31 + y * 11) & 255) : 255);
        }
    }
    return img;
}

} // namespace smallformats

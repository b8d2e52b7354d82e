// Helpers of the library-backed codec tests: fixture bytes, the patterns the
// fixtures were made from, and picture comparisons with a tolerance.
#pragma once

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace modern {

// On an unreadable file, this records a non-fatal gtest failure and returns an empty array, so the
// calling test carries on and its later checks fail on empty data.
inline QByteArray Fixture(const char* name)
{
    // WENDLOW_FIXTURES_DIR has to be a string literal, because it is joined to "/" by literal
    // concatenation.
    QFile file(QStringLiteral(WENDLOW_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

inline QString FixturePath(const char* name)
{
    return QStringLiteral(WENDLOW_FIXTURES_DIR "/") + QLatin1String(name);
}

// The patterns of the fixtures (12 x 10 gradient, quadrants, 16-pixel blocks).
inline QRgb Gradient(int x, int y)
{
    // Each channel wraps modulo 256. For example, (11, 9) gives red 187, green 261 % 256 = 5 and
    // blue 733 % 256 = 221.
    return qRgb((x * 17) % 256, (y * 29) % 256, (x * y * 7 + 40) % 256);
}

inline int GradientAlpha(int x, int y)
{
    // Alpha stays in the range 64 to 255, because the modulo term is 0 to 191.
    return 64 + ((x + y) * 9) % 192;
}

inline QRgb Quadrant(int x, int y, int w, int h)
{
    static const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 50, 210), qRgb(240, 240, 240)};
    // The right half adds 1 and the bottom half adds 2, giving the order top-left, top-right,
    // bottom-left, bottom-right. With a width of 24, the split falls at x 12.
    return colours[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}

// Alpha of the quadrant fixtures with transparency.
inline int QuadrantAlpha(int x, int y, int w, int h)
{
    static const int alphas[4] = {255, 160, 90, 30};
    return alphas[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}

inline QRgb Block(int x, int y)
{
    static const QRgb colours[16] = {
        qRgb(255, 0, 0),   qRgb(0, 255, 0),    qRgb(0, 0, 255),    qRgb(255, 255, 0),
        qRgb(0, 255, 255), qRgb(255, 0, 255),  qRgb(128, 128, 128), qRgb(255, 255, 255),
        qRgb(0, 0, 0),     qRgb(200, 100, 50), qRgb(50, 100, 200), qRgb(100, 200, 50),
        qRgb(30, 60, 90),  qRgb(90, 60, 30),   qRgb(160, 0, 80),   qRgb(0, 160, 80)};
    // The 4 x 4 table of 16-pixel blocks repeats every 64 pixels in each direction.
    return colours[(x / 16) % 4 + 4 * ((y / 16) % 4)];
}

inline int Difference(QRgb a, QRgb b)
{
    // Alpha is compared too, so a colour that is right but has the wrong transparency still counts
    // as a difference.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

inline std::string Hex(QRgb v)
{
    char text[16];
    // "%08x" writes eight hex digits plus the terminator, which fits in the 16-byte buffer.
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// Every pixel of the image against the expectation, within the tolerance per channel.
inline void ExpectImage(const QImage& image, QSize size, const std::function<QRgb(int, int)>& expected, int tolerance,
                        const std::string& what)
{
    // On a size mismatch, ASSERT_EQ returns from this void function before any pixel is read.
    ASSERT_EQ(image.size(), size) << what;
    int failures = 0;
    // The scan stops after five failing pixels so that one bad picture does not flood the output.
    for (int y = 0; y < size.height() && failures < 5; ++y) {
        for (int x = 0; x < size.width() && failures < 5; ++x) {
            const QRgb got = image.pixel(x, y), want = expected(x, y);
            if (Difference(got, want) > tolerance) {
                ADD_FAILURE() << what << " at " << x << "," << y << ": got " << Hex(got) << " want " << Hex(want);
                ++failures;
            }
        }
    }
}

} // namespace modern

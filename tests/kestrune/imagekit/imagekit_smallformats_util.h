// Helpers of the small-format codec tests: fixture bytes, and a picture compared
// pixel by pixel with a row-major list of expected colours.
#pragma once

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace smallformats {

inline QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(WENDLOW_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

struct FixtureCase {
    const char* file;
    int width;
    int height;
    int bitsPerPixel;
    std::vector<QRgb> pixels;  // row-major, width * height
};

inline void ExpectPixels(const QImage& image, int width, int height, const std::vector<QRgb>& pixels, const std::string& what)
{
    ASSERT_EQ(image.size(), QSize(width, height)) << what;
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height)) << what;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(image.pixel(x, y), pixels[size_t(y) * size_t(width) + size_t(x)])
                << what << " at " << x << "," << y << " got " << std::hex << image.pixel(x, y);
        }
    }
}

// Decodes the fixture and checks type, size, stored depth and every pixel.
inline void CheckFixture(const FixtureCase& c, kestrune::ImageType type)
{
    const QString hint = QLatin1String(c.file);
    const kestrune::DecodeResult r = kestrune::DecodeImageData(Fixture(c.file), {}, hint);
    ASSERT_TRUE(r.ok()) << c.file << ": " << r.error.toStdString();
    EXPECT_EQ(r.info.type, type) << c.file;
    EXPECT_EQ(r.info.bitsPerPixel, c.bitsPerPixel) << c.file;
    ExpectPixels(r.image, c.width, c.height, c.pixels, c.file);
}

// A reproducible picture of varied colours (and alpha when asked).
inline QImage Noise(int width, int height, bool alpha, unsigned seed)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    unsigned s = seed;
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            const QRgb c = s >> 1;
            p[x] = alpha ? c : (c | 0xFF000000u);
        }
    }
    return image;
}

} // namespace smallformats

// JPEG pictures for the tests of scaled and oriented decoding: flat quadrants, encoded,
// and given an EXIF orientation.
#pragma once

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QByteArray>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace kestrune::jpegtest {

// 256 x 128: four flat quadrants, red, green, blue, white.
inline QImage Quadrants()
{
    QImage img(256, 128, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 128, 64, QColor(255, 0, 0));
    p.fillRect(128, 0, 128, 64, QColor(0, 255, 0));
    p.fillRect(0, 64, 128, 64, QColor(0, 0, 255));
    p.fillRect(128, 64, 128, 64, QColor(255, 255, 255));
    return img;
}

inline QByteArray Encoded(const QImage& img, int quality = 95)
{
    QByteArray out;
    QString error;
    EXPECT_TRUE(EncodeImageData(img, ImageType::Jpg, out, {quality}, &error)) << error.toStdString();
    return out;
}

// The same JPEG with an EXIF APP1 segment (little-endian TIFF, one IFD entry) after SOI.
inline QByteArray WithOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                         // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);       // 0x0112 SHORT count 1
    tiff += char(orientation);
    tiff += QByteArray("\0\0\0", 3);
    tiff += QByteArray("\0\0\0\0", 4);                       // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char((payload.size() + 2) >> 8);
    app1 += char((payload.size() + 2) & 0xFF);
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

} // namespace kestrune::jpegtest

// A JPEG given an EXIF orientation, for the tests of scaled and oriented decoding.
#pragma once

#include <QtCore/QByteArray>

namespace kestrune::jpegtest {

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

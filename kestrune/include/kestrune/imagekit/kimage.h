// The image kit's picture object: a QImage with the few operations the scene model's
// users need (load with type detection, depth, draw, negative, rotate, brightness,
// save). The texture of every drawable thing derives from it.
#pragma once

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/kestrune_global.h"
#include "kestrune/base/rect.h"

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QRgb>

class QPainter;

namespace kestrune {

// A colour reference as stored in files and records: red in bits 0 to 7, green 8 to 15,
// blue 16 to 23, top byte zero.
using ColorRef = quint32;

constexpr ColorRef MakeColorRef(int r, int g, int b)
{
    return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}
constexpr int ColorRefRed(ColorRef c) { return int(c & 0xFF); }
constexpr int ColorRefGreen(ColorRef c) { return int((c >> 8) & 0xFF); }
constexpr int ColorRefBlue(ColorRef c) { return int((c >> 16) & 0xFF); }
// The opaque ARGB colour of a colour reference, and back (alpha dropped).
constexpr QRgb ColorRefToArgb(ColorRef c) { return qRgb(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c)); }
constexpr ColorRef ArgbToColorRef(QRgb c) { return MakeColorRef(qRed(c), qGreen(c), qBlue(c)); }

class KESTRUNE_EXPORT KImage {
public:
    KImage() = default;
    explicit KImage(QImage image) : m_image(std::move(image)) {}
    virtual ~KImage();
    KImage(const KImage&) = default;
    KImage& operator=(const KImage&) = default;

    // Decodes a file through the kit (its type found from the content); false, and
    // the image left empty, when it cannot be read.
    bool Load(const QString& path);
    // Writes through the kit; the type comes from the path's extension when Unknown.
    bool Save(const QString& path, ImageType type = ImageType::Unknown, int quality = 90) const;

    bool IsValid() const { return !m_image.isNull(); }
    void Destroy() { m_image = QImage(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // Bits per pixel of the held picture; 0 when empty.
    int GetBpp() const { return m_image.isNull() ? 0 : m_image.depth(); }
    // Raises the depth to 24 bits per pixel (RGB, alpha dropped) when it is lower;
    // other depths are left as they are. False when empty or bits is not 24.
    bool IncreaseBpp(int bits);

    // Draws the picture into rect with alpha blending; smooth filtering, or the nearest
    // pixel for the fast path. A null painter or an empty rect draws nothing.
    void Draw(QPainter* painter, const SRect& rect, bool smooth = true) const;
    // Inverts red, green and blue (a palette picture's colour table); alpha stays.
    void Negative();
    // Rotates about the centre by degrees (clockwise on screen) with bilinear filtering;
    // the size stays, corners that come from outside the picture are transparent, and
    // multiples of 90 degrees are exact.
    void Rotate(float degrees);
    // Adds brightness (-255..255) to each colour channel, after a contrast change of
    // contrast per cent (0 keeps it) around the middle grey; alpha stays.
    void Light(int brightness, int contrast = 0);

    const QImage& GetQImage() const { return m_image; }
    void SetQImage(QImage image) { m_image = std::move(image); }

protected:
    QImage m_image;
};

} // namespace kestrune

// The kit's picture object. Pixel work runs on whole rows of 32-bit pixels; other
// formats are converted for the operation and back, so the held format stays.
#include "kestrune/imagekit/kimage.h"

#include "kestrune/base/numeric.h"

#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrune {

namespace {

// KImage holds one QImage and edits it in place. Loading and saving go through DecodeImageFile and
// EncodeImageFile, and drawing scales the picture into a rectangle, restoring the painter's state
// afterwards. Indexed pictures (mono or 8-bit palette) are edited through their colour table, so
// both the indices and the format stay. Other formats go through QImage's own operations or
// through ForEachStraightRow on 32-bit rows. Rotation keeps the width and height and leaves
// uncovered corners transparent.
bool IsIndexed(QImage::Format f)
{
    return f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Indexed8;
}

// Runs fn(row, width) over straight (not premultiplied) 32-bit rows, keeping the
// picture's own format.
template <typename Fn>
void ForEachStraightRow(QImage& image, Fn fn)
{
    const QImage::Format original = image.format();
    // Pictures with alpha work in straight ARGB32, so fn sees colour channels that are not scaled
    // by alpha. Each pixel's alpha survives the round trip.
    const QImage::Format work = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // When the format already matches, the pixels are moved out and moved back, with no conversion
    // either way.
    QImage pixels = original == work ? std::move(image) : image.convertToFormat(work);
    for (int y = 0; y < pixels.height(); ++y) fn(reinterpret_cast<QRgb*>(pixels.scanLine(y)), pixels.width());
    image = original == work ? std::move(pixels) : std::move(pixels).convertToFormat(original);
}

} // namespace

KImage::~KImage() = default;

bool KImage::Load(const QString& path)
{
    DecodeResult r = DecodeImageFile(path);
    // A failed decode leaves a null image, so the earlier picture is dropped and false is
    // returned.
    m_image = r.ok() ? std::move(r.image) : QImage();
    return !m_image.isNull();
}

bool KImage::Save(const QString& path, ImageType type, int quality) const
{
    EncodeOptions options;
    options.quality = quality;
    return EncodeImageFile(m_image, path, type, options);
}

bool KImage::IncreaseBpp(int bits)
{
    // Only 24 is accepted. Pictures already 24 bits or deeper stay unchanged and still return
    // true; an 8-bit indexed one becomes RGB888.
    if (m_image.isNull() || bits != 24) return false;
    if (m_image.depth() < 24) m_image = m_image.convertToFormat(QImage::Format_RGB888);
    return true;
}

void KImage::Draw(QPainter* painter, const SRect& rect, bool smooth) const
{
    if (!painter || m_image.isNull() || rect.IsRectEmpty()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter->drawImage(rect.ToQRect(), m_image);
    painter->restore();
}

void KImage::Negative()
{
    if (m_image.isNull()) return;
    if (IsIndexed(m_image.format())) {
        // Inverting indices would only reorder the palette; the colours are what turn.
        QList<QRgb> table = m_image.colorTable();
        for (QRgb& c : table) c = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
        m_image.setColorTable(table);
        return;
    }
    // InvertRgb leaves alpha untouched.
    m_image.invertPixels(QImage::InvertRgb);
}

void KImage::Rotate(float degrees)
{
    if (m_image.isNull() || !std::isfinite(degrees)) return;
    double a = std::fmod(double(degrees), 360.0);
    // fmod keeps the sign, so -90 becomes -90 here and then 270.
    if (a < 0) a += 360.0;
    if (a == 0.0) return;
    const int w = m_image.width(), h = m_image.height();
    // A half turn is an exact mirror on both axes, which keeps the size and the format.
    if (a == 180.0) {
        m_image = m_image.mirrored(true, true);
        return;
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return;
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (a == 90.0 || a == 270.0) {
        // Exact quarter turn, then centred in the unchanged size (integer halves).
        const QImage turned = m_image.transformed(QTransform().rotate(a));
        // For a 400 x 300 picture the turned image is 300 x 400 and is drawn at (50, -50), so its
        // top and bottom 50 rows are cut off.
        p.drawImage(QPoint((w - turned.width()) / 2, (h - turned.height()) / 2), turned);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Rotates about the picture's centre rather than its top-left corner.
        p.translate(w / 2.0, h / 2.0);
        p.rotate(a);
        p.translate(-w / 2.0, -h / 2.0);
        p.drawImage(QPoint(0, 0), m_image);
    }
    p.end();
    m_image = std::move(out);
}

void KImage::Light(int brightness, int contrast)
{
    if (m_image.isNull()) return;
    brightness = std::clamp(brightness, -255, 255);
    contrast = std::clamp(contrast, -100, 100);
    std::array<uchar, 256> lut{};
    const double factor = (100.0 + contrast) / 100.0;
    for (int v = 0; v < 256; ++v) {
        // With contrast 50 the factor is 1.5, so v = 200 and brightness 10 give 72 * 1.5 + 128 +
        // 10 = 246.
        const double c = (v - 128) * factor + 128.0 + brightness;
        lut[size_t(v)] = uchar(std::clamp(ToInt(std::round(c)), 0, 255));
    }
    if (IsIndexed(m_image.format())) {
        QList<QRgb> table = m_image.colorTable();
        for (QRgb& c : table) c = qRgba(lut[size_t(qRed(c))], lut[size_t(qGreen(c))], lut[size_t(qBlue(c))], qAlpha(c));
        m_image.setColorTable(table);
        return;
    }
    ForEachStraightRow(m_image, [&lut](QRgb* row, int width) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = row[x];
            row[x] = qRgba(lut[size_t(qRed(c))], lut[size_t(qGreen(c))], lut[size_t(qBlue(c))], qAlpha(c));
        }
    });
}

} // namespace kestrune

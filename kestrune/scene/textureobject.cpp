// The texture: render bitmap, scaled bitmap for the size last drawn, device pixmap.
// Scaling is Qt's smooth transformation; a crop is read through a view on the
// source's rows, so a crop of a large photo is never copied before it is scaled.
#include "kestrune/scene/textureobject.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/numeric.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/base/trace.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <cmath>

namespace {

constexpr QImage::Format kFormat = TextureObject::kFormat;

// A bitmap that can be made: positive sides within the kit's pixel limit.
bool CanMake(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= (1 << 30) && height <= (1 << 30) && width * height <= kestrune::PixelLimit();
}

QImage Blank(int width, int height, std::optional<QRgb> background)
{
    if (!CanMake(width, height)) return {};
    QImage out(width, height, kFormat);
    if (out.isNull()) return {};
    out.fill(background ? QColor::fromRgba(*background) : QColor(Qt::transparent));
    return out;
}

// Formats Qt's smooth scaler reads without converting.
QImage ScalerInput(const QImage& source)
{
    const QImage::Format f = source.format();
    if (f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32) return source;
    return source.convertToFormat(source.hasAlphaChannel() ? kFormat : QImage::Format_RGB32);
}

QImage Smooth(const QImage& source, int width, int height)
{
    if (!CanMake(width, height)) return {};
    QImage input = ScalerInput(source);
    if (input.isNull()) return {};
    QImage scaled = input.size() == QSize(width, height)
                        ? std::move(input)
                        : input.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return {};
    return scaled.format() == kFormat ? scaled : std::move(scaled).convertToFormat(kFormat);
}

QImage ToFormat(QImage image, QImage::Format format)
{
    if (image.isNull() || format == QImage::Format_Invalid || image.format() == format) return image;
    return std::move(image).convertToFormat(format);
}

bool OnUserInterfaceThread()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The red of a premultiplied mask pixel, as the straight picture shows it.
inline uint MaskRed(QRgb p)
{
    const uint a = qAlpha(p);
    if (a == 255) return uint(qRed(p));
    if (a == 0) return 0;
    return uint(qRed(qUnpremultiply(p)));
}

// A premultiplied pixel given a new alpha: the straight colour times the new alpha.
inline QRgb WithAlpha(QRgb p, uint alpha)
{
    const uint a = qAlpha(p);
    if (a == 0) return 0;  // no colour left to show
    const QRgb straight = a == 255 ? p : qUnpremultiply(p);
    return qPremultiply(qRgba(qRed(straight), qGreen(straight), qBlue(straight), int(alpha)));
}

} // namespace

TextureObject::TextureObject() = default;

TextureObject::~TextureObject()
{
    Clear();
}

TextureObject::TextureObject(const TextureObject& other) : KImage()
{
    *this = other;
}

TextureObject& TextureObject::operator=(const TextureObject& other)
{
    if (this == &other) return *this;
    KImage::operator=(other);
    // Implicit sharing gives a full copy that is taken apart only on the first write.
    m_renderBitmap = ToFormat(other.m_renderBitmap, kFormat);
    m_scaledBitmap = QImage();
    m_cachedBitmap.reset();
    m_cacheSize = SSize();
    m_strImagePath = other.m_strImagePath;
    m_bHasMask = other.m_bHasMask;
    m_bCachedRender = other.m_bCachedRender;
    m_rectCrop = other.m_rectCrop;
    m_bCropSet = other.m_bCropSet;
    return *this;
}

bool TextureObject::LoadImageW(const QString& path, const SRect* limit)
{
    QElapsedTimer timer;
    timer.start();
    Clear();

    if (path.isEmpty()) return false;
    kestrune::ImageInfo info;
    QString why;
    if (!kestrune::ReadImageInfo(path, info, &why)) {
        KTRACE() << "==>LoadImageW: " << why;
        return false;
    }
    int w = info.size.width(), h = info.size.height();
    if (limit && !limit->IsRectEmpty() && (w > limit->Width() || h > limit->Height())) {
        const SRect fitted = ResizeRect(SRect(0, 0, w, h), *limit);
        // A very thin picture keeps at least one pixel across.
        w = std::max(1, fitted.Width());
        h = std::max(1, fitted.Height());
    }
    // A reduced picture has its rows reduced as they are decoded, never held at full size.
    kestrune::DecodeResult decoded;
    if (QSize(w, h) != info.size) {
        kestrune::ScaleRequest request;
        request.size = QSize(w, h);
        decoded = kestrune::DecodeImageScaled(path, request);
    } else {
        decoded = kestrune::DecodeImageFile(path);
    }
    if (!decoded.ok()) {
        KTRACE() << "==>LoadImageW: " << decoded.error;
        return false;
    }
    m_renderBitmap = ToFormat(std::move(decoded.image), kFormat);
    if (m_renderBitmap.isNull()) return false;
    m_cacheSize = SSize();
    m_strImagePath = path;
    KTRACE() << "==>Statistic: Load Image delta time - " << timer.elapsed();
    KTRACE() << "==>Statistic: Bitmap format = " << int(m_renderBitmap.format());
    return true;
}

void TextureObject::SetRenderBitmap(QImage bitmap)
{
    Clear();
    m_renderBitmap = ToFormat(std::move(bitmap), kFormat);
    ForceUpdate();
}

void TextureObject::AssignRenderBitmap(const QImage& bitmap, QImage::Format format)
{
    Clear();
    m_renderBitmap = bitmap.copy();
    m_renderBitmap = ToFormat(std::move(m_renderBitmap), format);
    ForceUpdate();
}

bool TextureObject::AllocateBitmap(int width, int height, QImage::Format format)
{
    Clear();
    m_renderBitmap = ToFormat(Blank(width, height, std::nullopt), format);
    ForceUpdate();
    return !m_renderBitmap.isNull();
}

void TextureObject::Clear()
{
    m_renderBitmap = QImage();
    m_scaledBitmap = QImage();
    m_cachedBitmap.reset();
    m_cacheSize = SSize();
}

void TextureObject::AutoBMP8ToBMP24()
{
    if (IsValid() && GetBpp() <= 8) IncreaseBpp(24);
}

void TextureObject::SetCropRect(const SRect& rect)
{
    m_rectCrop = rect;
    if (!rect.IsRectEmpty()) m_bCropSet = true;
}

bool TextureObject::RefreshCache(QPainter* surface, const SRect& target)
{
    if (m_renderBitmap.isNull()) return false;
    const SSize size = target.Size();
    if (size == m_cacheSize) return false;
    // The old pixmap belongs to the old size: it goes whether or not a new one is made.
    m_cachedBitmap.reset();
    m_scaledBitmap = QImage();
    m_scaledBitmap = m_bCropSet ? CropBitmap(m_renderBitmap, size.cx, size.cy, m_rectCrop)
                                : ScaleBitmap(m_renderBitmap, size.cx, size.cy);
    if (m_bCachedRender && surface) MakeCachedBitmap();
    m_cacheSize = size;
    return true;
}

void TextureObject::MakeCachedBitmap()
{
    // Pixmaps live on the user-interface thread only (a loader thread never makes one).
    if (m_scaledBitmap.isNull() || !OnUserInterfaceThread()) return;
    m_cachedBitmap = std::make_unique<QPixmap>(QPixmap::fromImage(m_scaledBitmap));
    if (m_cachedBitmap->isNull()) m_cachedBitmap.reset();
}

void TextureObject::Draw(QPainter* surface, const SRect& target, bool skipRefresh)
{
    if (!surface || m_renderBitmap.isNull()) return;
    if (!skipRefresh) RefreshCache(surface, target);
    if (m_bCachedRender) {
        // Made here when the last refresh had no surface, or a mask replaced the pixels.
        if (!m_cachedBitmap) MakeCachedBitmap();
        if (m_cachedBitmap) {
            surface->drawPixmap(target.left, target.top, *m_cachedBitmap);
            return;
        }
    }
    if (!m_scaledBitmap.isNull() && !target.IsRectEmpty()) surface->drawImage(target.ToQRect(), m_scaledBitmap);
}

void TextureObject::DrawPhoto(SPhotoObject* /*photo*/, QPainter* surface, const SRect& target, bool /*resized*/)
{
    Draw(surface, target, true);
}

bool TextureObject::GetPixel(int x, int y, QRgb& colour) const
{
    if (m_renderBitmap.isNull() || !m_renderBitmap.valid(x, y)) return false;
    colour = m_renderBitmap.pixelColor(x, y).rgba();
    return true;
}

bool TextureObject::SetPixel(int x, int y, QRgb colour)
{
    if (m_renderBitmap.isNull() || !m_renderBitmap.valid(x, y)) return false;
    m_renderBitmap.setPixelColor(x, y, QColor::fromRgba(colour));
    return true;
}

void TextureObject::SetAlphaFromBitmap(const QImage& mask)
{
    if (m_scaledBitmap.isNull()) return;
    if (m_scaledBitmap.format() != kFormat) m_scaledBitmap = std::move(m_scaledBitmap).convertToFormat(kFormat);
    const QImage scaledMask = ScaleBitmap(mask, m_scaledBitmap.width(), m_scaledBitmap.height());
    if (scaledMask.isNull()) return;
    const int w = m_scaledBitmap.width();
    for (int y = 0; y < m_scaledBitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_scaledBitmap.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(scaledMask.constScanLine(y));
        for (int x = 0; x < w; ++x) row[x] = WithAlpha(row[x], MaskRed(m[x]));
    }
    m_bHasMask = true;
    m_cachedBitmap.reset();
}

void TextureObject::ClearAlpha()
{
    if (m_scaledBitmap.isNull() || !m_bHasMask) return;
    if (m_scaledBitmap.format() != kFormat) m_scaledBitmap = std::move(m_scaledBitmap).convertToFormat(kFormat);
    const int w = m_scaledBitmap.width();
    for (int y = 0; y < m_scaledBitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_scaledBitmap.scanLine(y));
        // Straight colour made opaque; a fully transparent pixel has none left (black) until
        // the refresh that ForceUpdate asks for rebuilds it from the render bitmap.
        for (int x = 0; x < w; ++x) row[x] = qUnpremultiply(row[x]) | 0xFF000000u;
    }
    ForceUpdate();
    m_bHasMask = false;
    m_cachedBitmap.reset();
}

int TextureObject::GetWidth() const
{
    if (m_renderBitmap.isNull()) return 0;
    return m_bCropSet ? m_rectCrop.Width() : m_renderBitmap.width();
}

int TextureObject::GetHeight() const
{
    if (m_renderBitmap.isNull()) return 0;
    return m_bCropSet ? m_rectCrop.Height() : m_renderBitmap.height();
}

int TextureObject::GetCropWidth() const
{
    return m_renderBitmap.isNull() ? 0 : m_rectCrop.Width();
}

int TextureObject::GetCropHeight() const
{
    return m_renderBitmap.isNull() ? 0 : m_rectCrop.Height();
}

QImage TextureObject::ScaleBitmap(const QImage& source, int width, int height, QImage::Format format,
                                  std::optional<QRgb> background)
{
    return ScaleBitmap(source, width, height, 0, 0, width, height, format, background);
}

QImage TextureObject::ScaleBitmap(const QImage& source, int width, int height, int x, int y, int drawWidth,
                                  int drawHeight, QImage::Format format, std::optional<QRgb> background)
{
    if (source.isNull() || !CanMake(width, height)) return {};
    // The whole bitmap drawn over transparency is the scaled source itself.
    if (!background && x == 0 && y == 0 && drawWidth == width && drawHeight == height)
        return ToFormat(Smooth(source, width, height), format);
    QImage out = Blank(width, height, background);
    if (out.isNull()) return {};
    if (drawWidth > 0 && drawHeight > 0) {
        const QImage scaled = Smooth(source, drawWidth, drawHeight);
        if (scaled.isNull()) return {};
        QPainter p(&out);
        p.drawImage(QPoint(x, y), scaled);
    }
    return ToFormat(std::move(out), format);
}

QImage TextureObject::CropBitmap(const QImage& source, int width, int height, const SRect& crop, QImage::Format format)
{
    if (source.isNull()) return {};
    if (Preferences::m_bAutoResizeLargeThumbnail && (source.width() < width || source.height() < height)) {
        // Zooming in past the source's own pixels stores at most the source's size;
        // drawing stretches it.
        const SRect r = ResizeRect(SRect(0, 0, width, height), SRect(0, 0, source.width(), source.height()));
        width = r.Width();
        height = r.Height();
    }
    QImage out = Blank(width, height, std::nullopt);
    if (out.isNull()) return {};
    const QImage src = ScalerInput(source);
    SRect visible;
    if (crop.IsRectEmpty() || !visible.IntersectRect(crop, SRect(0, 0, src.width(), src.height())))
        return ToFormat(std::move(out), format);
    // A view on the visible rows: nothing is copied before the scaler reads it.
    const QImage view(src.constScanLine(visible.top) + qsizetype(visible.left) * 4, visible.Width(), visible.Height(),
                      src.bytesPerLine(), src.format());
    if (visible == crop) {
        // At its own size the view would still point into src: it is copied out.
        if (view.size() == QSize(width, height)) return ToFormat(view.convertToFormat(kFormat).copy(), format);
        return ToFormat(Smooth(view, width, height), format);
    }
    // A crop reaching outside the picture: only its inside is drawn, the rest stays clear.
    const double sx = double(width) / crop.Width(), sy = double(height) / crop.Height();
    const int dx = kestrune::ToInt(std::round((visible.left - crop.left) * sx));
    const int dy = kestrune::ToInt(std::round((visible.top - crop.top) * sy));
    const int dw = kestrune::ToInt(std::round((visible.right - crop.left) * sx)) - dx;
    const int dh = kestrune::ToInt(std::round((visible.bottom - crop.top) * sy)) - dy;
    if (dw > 0 && dh > 0) {
        const QImage scaled = Smooth(view, dw, dh);
        if (scaled.isNull()) return {};
        QPainter p(&out);
        p.drawImage(QPoint(dx, dy), scaled);
    }
    return ToFormat(std::move(out), format);
}

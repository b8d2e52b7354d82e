// The picture of one drawable thing (a scene object, the page background) and the
// cache that makes drawing it at any size cheap: the full-size render bitmap, the
// scaled bitmap made for the size last drawn, and an optional device pixmap.
//
// Pixel format: every bitmap the texture makes is QImage::Format_ARGB32_Premultiplied,
// the format QPainter composes without a conversion. Colours going in and out one at
// a time (GetPixel, SetPixel, background colours) are straight ARGB; alpha masks are
// laid on with the colour premultiplied by the new alpha.
//
// Scaling: Qt's smooth transformation (area averaging when shrinking, bilinear when
// enlarging) stands for the high-quality bicubic interpolation of the original design.
#pragma once

#include "kestrune/kestrune_global.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/base/rect.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>
#include <optional>

class QPainter;
class QPixmap;
class SPhotoObject;

class KESTRUNE_EXPORT TextureObject : public kestrune::KImage {
public:
    static constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

    TextureObject();
    ~TextureObject() override;
    // Same as a default texture assigned from other.
    TextureObject(const TextureObject& other);
    // Copies the kit image, the render bitmap (a texture without a picture makes the
    // target one without a picture too), path, crop, mask flag and cached-rendering
    // switch; the target's cache is stale, so an alpha mask must be laid on again.
    TextureObject& operator=(const TextureObject& other);

    // Loads a picture file into the render bitmap. With a non-empty limit that the
    // picture does not fit, the picture is decoded straight to ResizeRect's size (its
    // rows area-averaged as they are decoded), so it is never held at full size.
    bool LoadImageW(const QString& path, const SRect* limit = nullptr);
    // The texture takes the bitmap as its picture (converted to kFormat when needed).
    void SetRenderBitmap(QImage bitmap);
    // The picture becomes a copy of bitmap in the given format.
    void AssignRenderBitmap(const QImage& bitmap, QImage::Format format = kFormat);
    // A blank (transparent) picture; false, and no picture, when it can't be made.
    bool AllocateBitmap(int width, int height, QImage::Format format = kFormat);
    // Releases the render, scaled and cached bitmaps; path, crop and switches stay.
    void Clear();
    // Raises the kit image to 24 bits per pixel when it holds 8 or fewer.
    void AutoBMP8ToBMP24();

    // A non-empty rectangle also switches cropping on; an empty one is only stored.
    void SetCropRect(const SRect& rect);
    const SRect& GetCropRect() const { return m_rectCrop; }
    bool IsCropSet() const { return m_bCropSet; }

    void ForceUpdate() { m_cacheSize = SSize(); }
    // Remakes the scaled bitmap for target's size when it differs from the cache size;
    // true when it did. Without a picture it makes nothing and returns false.
    bool RefreshCache(QPainter* surface, const SRect& target);
    void Draw(QPainter* surface, const SRect& target, bool skipRefresh = false);
    // Draw without refreshing; the photo's renderer refreshes first itself.
    void DrawPhoto(SPhotoObject* photo, QPainter* surface, const SRect& target, bool resized);
    void EnableCahcedRender(bool enable) { m_bCachedRender = enable; }
    bool CanRenderCached() const { return m_bCachedRender; }

    // One pixel of the render bitmap as straight ARGB; false (nothing read or written)
    // without a picture or outside it.
    bool GetPixel(int x, int y, QRgb& colour) const;
    bool SetPixel(int x, int y, QRgb colour);
    // The mask, scaled to the scaled bitmap, gives every pixel its alpha from its red.
    void SetAlphaFromBitmap(const QImage& mask);
    void ClearAlpha();
    bool HasMask() const { return m_bHasMask; }

    QImage* GetRenderBitmap() { return m_renderBitmap.isNull() ? nullptr : &m_renderBitmap; }
    const QImage* GetRenderBitmap() const { return m_renderBitmap.isNull() ? nullptr : &m_renderBitmap; }
    QImage* GetThumbnail() { return m_scaledBitmap.isNull() ? nullptr : &m_scaledBitmap; }
    const QImage* GetThumbnail() const { return m_scaledBitmap.isNull() ? nullptr : &m_scaledBitmap; }
    const QPixmap* GetCachedBitmap() const { return m_cachedBitmap.get(); }
    kestrune::KImage* GetImage() { return this; }
    const QString& GetImagePath() const { return m_strImagePath; }
    SSize GetCacheSize() const { return m_cacheSize; }

    // What is shown: the crop's size when cropping, else the bitmap's; 0 without a picture.
    int GetWidth() const;
    int GetHeight() const;
    int GetBitmapWidth() const { return m_renderBitmap.width(); }
    int GetBitmapHeight() const { return m_renderBitmap.height(); }
    int GetCropWidth() const;
    int GetCropHeight() const;

    // A new width x height bitmap with the whole source drawn over it (over the
    // background colour when one is given, else over transparency). Null when the
    // bitmap can't be made (a side of 0 or less, over the pixel limit, no memory).
    static QImage ScaleBitmap(const QImage& source, int width, int height, QImage::Format format = kFormat,
                              std::optional<QRgb> background = std::nullopt);
    // The same, the source drawn into (x, y, drawWidth, drawHeight) of the new bitmap.
    static QImage ScaleBitmap(const QImage& source, int width, int height, int x, int y, int drawWidth,
                              int drawHeight, QImage::Format format = kFormat,
                              std::optional<QRgb> background = std::nullopt);
    // The crop rectangle of the source drawn into a new width x height bitmap; with
    // the preference to limit large thumbnails, never larger than the source.
    static QImage CropBitmap(const QImage& source, int width, int height, const SRect& crop,
                             QImage::Format format = kFormat);

private:
    void MakeCachedBitmap();

    QString m_strImagePath;
    QImage m_renderBitmap;
    QImage m_scaledBitmap;
    std::unique_ptr<QPixmap> m_cachedBitmap;  // only ever made on the user-interface thread
    SSize m_cacheSize;
    bool m_bHasMask = false;
    bool m_bCropSet = false;
    SRect m_rectCrop;
    bool m_bCachedRender = false;
};

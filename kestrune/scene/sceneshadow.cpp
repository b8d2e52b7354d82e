// The drop shadow of every object kind: a small picture of what the object draws (its
// scaled bitmap, and its frame), made into a blurred, tinted, displaced silhouette that
// the object's renderer stretches under it.
#include "kestrune/scene/sceneobject.h"

#include "kestrune/base/numeric.h"
#include "kestrune/base/trace.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/effects/effects.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// trunc(v) for the shadow's geometry, saturated: the rectangles come from files.
int Trunc(double v)
{
    if (!(v == v)) return 0;
    return kestrune::detail::SaturateToInt(std::int64_t(std::clamp(v, -9.0e18, 9.0e18)));
}

} // namespace

void SSceneObject::PrepareShadow(const SRect& rectPhoto, const SRect& rectBoarder)
{
    QElapsedTimer timer;
    timer.start();
    if (!m_bEnableShadow) {
        m_pShadowBitmap.reset();
        return;
    }
    const QImage* thumbnail = m_Texture.GetThumbnail();
    if (!thumbnail) return;  // the old shadow stays until there is a picture to cast one
    // Widths in 64 bits: a rectangle from a file may span more than an int.
    const double frameW = double(std::int64_t(rectBoarder.right) - rectBoarder.left);
    const double frameH = double(std::int64_t(rectBoarder.bottom) - rectBoarder.top);
    if (frameW <= 0 || frameH <= 0) {
        m_pShadowBitmap.reset();
        return;
    }
    // A precision below 1 casts as 1 would; the setting is kept as it is.
    float s = 1.0f / float(std::max(1, m_iShadowPrecision));
    if (frameW * s > 128 || frameH * s > 128) s = float(std::min(128.0 / frameW, 128.0 / frameH));
    const SRect rectFrame(0, 0, Trunc(frameW * s), Trunc(frameH * s));
    SRect rectImage(0, 0, Trunc((double(rectPhoto.right) - rectPhoto.left) * s),
                    Trunc((double(rectPhoto.bottom) - rectPhoto.top) * s));
    rectImage.OffsetRect(-Trunc((double(rectBoarder.left) - rectPhoto.left) * s),
                         -Trunc((double(rectBoarder.top) - rectPhoto.top) * s));
    if (rectFrame.IsRectEmpty()) {
        m_pShadowBitmap.reset();
        return;
    }

    QImage shape(rectFrame.Width(), rectFrame.Height(), QImage::Format_ARGB32_Premultiplied);
    if (shape.isNull()) {
        m_pShadowBitmap.reset();
        return;
    }
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // What the renderer draws casts the shadow: a frame switched on whose name the
        // library does not know leaves the picture unframed there too.
        if (!rectImage.IsRectEmpty()) painter.drawImage(rectImage.ToQRect(), *thumbnail);
        if (BoarderEnabled()) {
            if (SBoarder* frame = GetComplexBoarderByName()) frame->RenderGdiPlus(&painter, rectFrame);
        }
    }
    KTRACE() << "==>Statistic: Prepare shadow delta time - " << timer.elapsed();

    kestrune::effects::ShadowSettings settings;
    settings.smooth = m_iShadowSmooth;
    settings.colour = qRgb(int(m_ShadowColor & 0xFF), int((m_ShadowColor >> 8) & 0xFF), int((m_ShadowColor >> 16) & 0xFF));
    settings.alpha = m_iShadowAlpha;
    settings.offsetX = m_iShadowOffsetX;
    settings.offsetY = m_iShadowOffsetY;
    std::optional<QImage> shadow = kestrune::effects::DropShadow(shape, settings);
    KTRACE() << "==>Statistic: Shadow process delta time - " << timer.elapsed();
    m_pShadowBitmap.reset();
    if (!shadow) return;  // a shadow that can't be made is no shadow
    m_szShadowMargin = SSize(Trunc((shadow->width() - rectFrame.Width()) * 0.5 / s),
                             Trunc((shadow->height() - rectFrame.Height()) * 0.5 / s));
    m_pShadowBitmap = std::make_unique<QImage>(std::move(*shadow));
    KTRACE() << "==>Statistic: Drop shadow delta time - " << timer.elapsed();
}

void SSceneObject::DrawShadow(QPainter* surface, const SRect& rectPhoto, const SRect& rectBoarder, bool rebuilt)
{
    if (rebuilt || IsShadowDirty()) {
        PrepareShadow(rectPhoto, rectBoarder);
        SetShadowDirty(false);
    }
    if (!IsShadowEnabled() || !GetShadowBitmap()) return;
    SRect shadow = rectBoarder;
    shadow.InflateRect(GetShadowMargin().cx, GetShadowMargin().cy);
    if (!shadow.IsRectEmpty()) surface->drawImage(shadow.ToQRect(), *GetShadowBitmap());
}

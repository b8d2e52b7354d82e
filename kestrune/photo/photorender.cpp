// Drawing a photo: the rotated frame of every object kind with the photo's crop, mask
// or frame and its drop shadow; the plain path of the previews; the empty slot's text;
// and the export of one photo as a picture file.
#include "kestrune/photo/photoobject.h"

#include "kestrune/base/numeric.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/scene/scenegraph.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QFont>
#include <QtGui/QPainter>

#include <algorithm>
#include <array>
#include <cstdint>

using kestrune::ToInt;

void SPhotoObject::RenderGdiPlus(QPainter* g, const SRect& rect)
{
    if (!g) return;
    if (m_bAutoCropPending) {
        AutoCropRect();
        m_bAutoCropPending = false;
    }
    const QTransform saved = BeginObjectDrawing(g, rect);

    SRect rectPhoto = rect;
    SRect rectBoarder = rect;
    SBoarder* frame = BoarderEnabled() ? GetComplexBoarderByName() : nullptr;
    if (frame) {
        rectPhoto = FrameWindow(rectBoarder);
        CheckSize(rectPhoto);
        CheckSize(rectBoarder);
    }

    TextureObject& texture = GetTexture();
    bool maskChanged = false, frameChanged = false, rebuilt = false;
    if (!IsResized() && texture.RefreshCache(g, rectPhoto)) {
        maskChanged = m_bEnableMask;
        frameChanged = m_bEnableFrame;
        rebuilt = true;
    }
    if (m_bMaskUpdatePending || maskChanged) {
        UpdateAlphaMask();
        m_bMaskUpdatePending = false;
        rebuilt = true;
    }
    if (frameChanged) {
        UpdateBoarder();
        rebuilt = true;
    }
    DrawShadow(g, rectPhoto, rectBoarder, rebuilt);

    // A frame switched on whose name the library does not know draws the photo
    // unframed: a scene from another frame set, or a missing default frame, must not
    // leave its photos invisible.
    texture.DrawPhoto(this, g, rectPhoto, IsResized());
    if (frame) frame->RenderGdiPlus(g, rectBoarder);

    RenderSelection(g);
    if (!m_bEnableFrame && !m_bEnableMask && IsNullPhoto()) {
        g->save();
        g->setPen(QPen(QColor(0, 0, 0), 1.0));
        g->setBrush(Qt::NoBrush);
        g->drawRect(QRect(rectPhoto.left, rectPhoto.top, rectPhoto.Width(), rectPhoto.Height()));
        g->restore();
    }
    EndObjectDrawing(g, saved);

    SceneGraph* owner = GetSceneGraph();
    if (owner && owner->IsEditMode()) {
        if (IsNullPhoto()) RenderNullPhotoText(g, rect);
        RenderPositionText(g, rect);
    }
}

void SPhotoObject::Render(QPainter* dc, const SRect& rect)
{
    if (!dc) return;
    if (IsUpdateThreadRunning()) {
        RenderDefaultImage(dc, rect);
        return;
    }
    SRect rectPhoto = rect;
    if (!m_bEnableMask) {
        // Only a colour border of the frame's name has a band to leave room for.
        if (SBoarder* border = GetBoarderByName()) {
            const SceneGraph* owner = GetSceneGraph();
            const double zoom = owner ? double(owner->GetZoomRatio()) : 1.0;
            const int band = kestrune::detail::SaturateToInt(std::int64_t(ToInt(border->GetWidth() * zoom)) + 1);
            rectPhoto.DeflateRect(band, band);
            border->Render(dc, rect);
        }
    }
    if (rectPhoto.IsRectEmpty()) return;
    TextureObject& texture = GetTexture();
    // The picture drawn here is the texture's own: the previews show what the scene shows.
    const bool rebuilt = texture.RefreshCache(dc, rectPhoto);
    if (m_bEnableMask && (rebuilt || m_bMaskUpdatePending)) {
        UpdateAlphaMask();
        m_bMaskUpdatePending = false;
    }
    dc->save();
    const SceneGraph* owner = GetSceneGraph();
    const bool smooth = (owner && owner->IsSmoothMode()) || m_bEnableMask;
    dc->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    texture.Draw(dc, rectPhoto, true);
    dc->restore();
}

int SPhotoObject::NullPhotoTextPointSize(float zoom)
{
    static constexpr std::array<int, 9> kSizes{6, 8, 10, 10, 12, 12, 14, 14, 16};
    // The zoom and the step are single-precision values, the arithmetic is wider: at zoom
    // 1 the quotient is 3.99999... and gives 3 (in single precision it would round to 4).
    const double step = double(0.2f);
    const int index = ToInt((double(zoom) - step) / step);
    return kSizes[std::size_t(std::clamp(index, 0, int(kSizes.size()) - 1))];
}

void SPhotoObject::RenderNullPhotoText(QPainter* g, const SRect& rect)
{
    if (!g) return;
    const SceneGraph* owner = GetSceneGraph();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(NullPhotoTextPointSize(owner ? owner->GetZoomRatio() : 1.0f));
    g->save();
    g->setFont(font);
    g->setPen(QColor(0, 0, 0));
    const QRectF layout(rect.left, double(rect.top) + rect.Height() / 2 - 10, rect.Width(), rect.Height());
    g->drawText(layout, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Drop Photo Here"));
    g->restore();
}

bool SPhotoObject::FastSaveToPicture(QPainter* /*surface*/, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    if (path.isEmpty()) return false;
    const int type = FindType(FindExtension(path).toLower());
    if (type == 0) return false;
    const qint64 width = GetImageWidth(), height = GetImageHeight();
    if (width <= 0 || height <= 0 || width * height > kestrune::PixelLimit()) return false;
    QImage bitmap(int(width), int(height), TextureObject::kFormat);
    if (bitmap.isNull()) return false;
    bitmap.fill(Qt::transparent);
    // Drawing here must not move the photo's hit-test outline off the screen.
    const QTransform onScreen = GetTransform();
    {
        QPainter painter(&bitmap);
        RenderGdiPlus(&painter, SRect(0, 0, int(width), int(height)));
    }
    SetTransform(onScreen);
    QString error;
    const bool written = kestrune::EncodeImageFile(bitmap, path, kestrune::ImageType(type), {}, &error);
    if (!written) KTRACE() << "==>FastSaveToPicture: " << error;
    KTRACE() << "==>Statistic: FastSaveToJPG delta time - " << timer.elapsed();
    return written;
}

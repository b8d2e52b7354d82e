// Drawing a page: the layout on the view, background, objects bottom to top in their
// rotated frames, the editing decorations (page shadow, outline, handles, position
// texts), the plain path of the previews, and the export at the page's actual size.
#include "kestrune/scene/scenegraph.h"

#include "imagekit/jpegbands.h"
#include "scene/softshadow.h"

#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/scene/clipartobject.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

#include <algorithm>

namespace kestrune {

void DrawSoftShadow(QPainter* g, const SRect& rect, int depth, const QColor& edge)
{
    if (!g || rect.IsRectEmpty() || depth <= 0) return;
    const QColor clear(edge.red(), edge.green(), edge.blue(), 0);
    g->save();
    g->setPen(Qt::NoPen);
    const qreal l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    QLinearGradient right(r, 0, r + depth, 0);
    right.setColorAt(0, edge);
    right.setColorAt(1, clear);
    g->fillRect(QRectF(r, t + depth, depth, b - t - depth), right);
    QLinearGradient bottom(0, b, 0, b + depth);
    bottom.setColorAt(0, edge);
    bottom.setColorAt(1, clear);
    g->fillRect(QRectF(l + depth, b, r - l - depth, depth), bottom);
    QRadialGradient corner(r, b, depth);
    corner.setColorAt(0, edge);
    corner.setColorAt(1, clear);
    g->fillRect(QRectF(r, b, depth, depth), corner);
    g->restore();
}

} // namespace kestrune

// ---- the drawing frame of the object kinds ----

QTransform SSceneObject::BeginObjectDrawing(QPainter* g, const SRect& rect)
{
    const QTransform saved = g->worldTransform();
    const qreal cx = double(rect.left) + rect.Width() / 2;
    const qreal cy = double(rect.top) + rect.Height() / 2;
    // Each step is applied before the transform already in force.
    g->translate(cx, cy);
    g->rotate(GetAngle());
    g->translate(-cx, -cy);
    SetTransform(g->worldTransform());
    return saved;
}

void SSceneObject::EndObjectDrawing(QPainter* g, const QTransform& saved)
{
    g->setWorldTransform(saved);
}

void SClipartObject::RenderGdiPlus(QPainter* g, const SRect& rect)
{
    if (!g) return;
    const QTransform saved = BeginObjectDrawing(g, rect);
    GetTexture().Draw(g, rect);
    RenderSelection(g);
    EndObjectDrawing(g, saved);
    if (GetSceneGraph() && GetSceneGraph()->IsEditMode()) RenderPositionText(g, rect);
}

// ---- the page ----

void SceneGraph::RenderGdiPlus(QPainter* g, const SRect& view, const SRect& /*second*/, float zoom, bool bestFit)
{
    if (!g) return;
    SRect v = view;
    if (IsEditMode()) v.DeflateRect(10, 10);
    if (bestFit) CalculateBestFitZoomRatio(v);
    else CalculateDrawRect(v, zoom);
    const SRect d = m_rcBackgroundDraw;

    g->setRenderHint(QPainter::Antialiasing, IsSmoothMode());
    g->setRenderHint(QPainter::TextAntialiasing, IsSmoothMode());
    // The page lifted off a white ground, 8 pixels deep.
    if (IsEditMode()) kestrune::DrawSoftShadow(g, d, 8, QColor(0, 0, 0, 110));

    g->save();
    g->setClipRect(d.ToQRect(), Qt::ReplaceClip);
    m_Background.Render(g, d, m_fZoomRatio);
    if (d != m_rcLastDraw) {
        // The page moved on the view: every object follows it.
        m_rcLastDraw = d;
        for (const auto& object : m_SceneObjectList) object->ForceUpdateRenderRect();
    }
    for (const auto& object : m_SceneObjectList) {
        object->CheckUpdateRenderRect(m_fZoomRatio);
        object->RenderGdiPlus(g, object->GetRenderRect());
    }
    g->restore();
    g->resetTransform();

    if (IsEditMode() && !d.IsRectEmpty()) {
        g->save();
        g->setRenderHint(QPainter::Antialiasing, false);
        g->setPen(QPen(QColor(0, 0, 0), 1.0));
        g->setBrush(Qt::NoBrush);
        g->drawRect(QRect(d.left, d.top, d.Width(), d.Height()));
        g->restore();
    }
}

void SceneGraph::Render(QPainter* dc, const SRect& view, float zoom, bool bestFit)
{
    if (!dc) return;
    if (bestFit) CalculateBestFitZoomRatio(view);
    else CalculateDrawRect(view, zoom);
    for (int i = 0; i < GetSceneObjectCount(); ++i) {
        const SRect r = GetPhotoDrawRect(i);
        SSceneObject* object = GetSceneObject(i);
        object->Render(dc, r);
        if (object->IsMouseOver() && m_MouseOverMask.IsValid() && !r.IsRectEmpty()) {
            dc->save();
            dc->setRenderHint(QPainter::SmoothPixmapTransform);
            dc->drawImage(r.ToQRect(), m_MouseOverMask.GetQImage());
            dc->restore();
        }
    }
}

QImage SceneGraph::PreparePrintImage(QPainter* /*surface*/)
{
    return DrawPageAtActualSize(TextureObject::kFormat);
}

namespace {

// The page's size in pixels when a bitmap of it can be made, else an empty size.
QSize DrawablePageSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > (1 << 30) || height > (1 << 30) || width * height > kestrune::PixelLimit())
        return {};
    return {int(width), int(height)};
}

// Rows drawn at a time by the JPEG export: a 300-dpi A4 page then needs a band of
// 2.5 MB instead of a 35 MB page.
constexpr int kExportBandRows = 256;

} // namespace

QImage SceneGraph::DrawPageAtActualSize(QImage::Format format)
{
    const QSize size = DrawablePageSize(GetSceneGraphWidth(), GetSceneGraphHeight());
    // A bitmap that can't be made: no picture, and the mode is left as it was.
    if (size.isEmpty()) return {};
    QImage bitmap(size, format);
    if (bitmap.isNull()) return {};
    // An opaque page stands on white, as a JPEG flattens one that is not.
    bitmap.fill(bitmap.hasAlphaChannel() ? QColor(Qt::transparent) : QColor(Qt::white));
    SetRenderMode(RenderRelease);
    const SRect page(0, 0, size.width(), size.height());
    QPainter painter(&bitmap);
    RenderGdiPlus(&painter, page, page, 1.0f, false);
    painter.end();
    return bitmap;
}

bool SceneGraph::FastSaveToJPG(QPainter* /*surface*/, const QString& path)
{
    if (path.isEmpty()) return false;
    if (FindType(FindExtension(path).toLower()) == 0) return false;
    kestrune::ImageType type = kestrune::ImageType::Unknown;
    if (GetEncoderClsid(QStringLiteral("image/jpeg"), type) < 0) return false;
    QElapsedTimer timer;
    timer.start();
    const QSize size = DrawablePageSize(GetSceneGraphWidth(), GetSceneGraphHeight());
    if (size.isEmpty()) return false;
    // The page is drawn opaque (on white) a band at a time, each band going to the
    // encoder before the next is drawn; the file is replaced only when all went well.
    QImage band(size.width(), std::min(kExportBandRows, size.height()), QImage::Format_RGB32);
    if (band.isNull()) return false;
    kestrune::imagekit::JpegBandWriter writer;
    QString error;
    bool written = writer.Start(path, size.width(), size.height(), 100, &error);
    if (written) SetRenderMode(RenderRelease);
    const SRect page(0, 0, size.width(), size.height());
    for (int top = 0; written && top < size.height(); top += band.height()) {
        const int rows = std::min(band.height(), size.height() - top);
        band.fill(Qt::white);
        QPainter painter(&band);
        painter.translate(0, -top);
        painter.setClipRect(0, top, size.width(), rows);
        RenderGdiPlus(&painter, page, page, 1.0f, false);
        painter.end();
        written = writer.WriteBand(band, rows, &error);
    }
    written = written && writer.Finish(&error);
    if (!written) KTRACE() << "==>FastSaveToJPG: " << path << ": " << error;
    KTRACE() << "==>Statistic: FastSaveToJPG delta time - " << timer.elapsed();
    return written;
}

bool SceneGraph::SaveToJPG(const QString& /*path*/)
{
    return false;
}

void SceneGraph::MergePhotoToImage(SSceneObject* /*object*/, kestrune::KImage* /*image*/) {}

void SceneGraph::RequestRepaint()
{
    if (m_repaint) m_repaint();
    else m_bUpdatePending = true;
}

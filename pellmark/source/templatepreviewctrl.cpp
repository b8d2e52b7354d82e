// The template preview: the page drawn in preview mode into a transparent picture of the
// control's size, laid over the button-shadow grey, so the grey shows only where the
// page leaves the picture clear.
#include "pellmark/templatepreviewctrl.h"

#include <QtGui/QPainter>

CTemplatePreviewCtrl::CTemplatePreviewCtrl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTemplatePreviewCtrl::~CTemplatePreviewCtrl() = default;

bool CTemplatePreviewCtrl::UpdateSceneGraph(const QString& path)
{
    if (path.isEmpty()) return false;
    // Every picture loads before the call returns: a preview has no later moment to
    // show a picture that arrives.
    m_SceneGraph.SetLazyLoad(false);
    const bool loaded = m_SceneGraph.SerializeAsTemplate(false, path);
    m_SceneGraph.SetLazyLoad(true);
    if (!loaded) {
        // The reader keeps the scene it had; a preview of the layout that was asked
        // for and is not there shows nothing rather than the previous one.
        m_SceneGraph.ClearAllPhotos();
        m_SceneGraph.GetBackground() = Background();
    }
    update();
    return loaded;
}

void CTemplatePreviewCtrl::DrawPreview(QPainter& painter)
{
    const QRect client = rect();
    painter.fillRect(client, palette().color(QPalette::Dark));
    if (client.isEmpty()) return;
    if (m_SceneGraph.GetSceneGraphWidth() <= 0 || m_SceneGraph.GetSceneGraphHeight() <= 0) return;

    QImage page(client.size(), QImage::Format_ARGB32_Premultiplied);
    if (page.isNull()) return;
    page.fill(Qt::transparent);
    {
        QPainter surface(&page);
        m_SceneGraph.SetRenderMode(SceneGraph::RenderPreview);
        const SRect view(0, 0, client.width(), client.height());
        m_SceneGraph.RenderGdiPlus(&surface, view, view, 1.0f, true);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(client.topLeft(), page);
    painter.restore();
}

void CTemplatePreviewCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawPreview(painter);
}

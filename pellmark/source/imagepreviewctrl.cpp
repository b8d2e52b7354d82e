// The picture preview control.
#include "pellmark/imagepreviewctrl.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/base/trace.h"
#include "kestrune/base/utility.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>

namespace {
SRect ClientArea(const QWidget* w)
{
    return {0, 0, w->width(), w->height()};
}
} // namespace

CImagePreviewCtrl::CImagePreviewCtrl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CImagePreviewCtrl::~CImagePreviewCtrl() = default;

SRect CImagePreviewCtrl::PlacementRect() const
{
    if (m_display.isNull() || m_pictureSize.isEmpty()) return {};
    SRect target = ClientArea(this);
    target.DeflateRect(kMargin, kMargin);
    return ResizeRect(SRect(0, 0, m_pictureSize.width(), m_pictureSize.height()), target);
}

SRect CImagePreviewCtrl::PictureRect() const
{
    SRect r = PlacementRect();
    if (m_bFrame && !r.IsRectEmpty()) r.DeflateRect(kMargin, kMargin);
    return r;
}

bool CImagePreviewCtrl::LoadFile(const QString& path)
{
    // ".dib" files are not shown; every other type the kit reads is.
    if (FindExtension(path).compare(QLatin1String("dib"), Qt::CaseInsensitive) == 0) return false;

    // One pass over the file: the picture comes fitted into the placement area (so at
    // least as large as the picture drawn inside it), its rows reduced as they are
    // decoded, never larger than it is.
    SRect target = ClientArea(this);
    target.DeflateRect(kMargin, kMargin);
    QElapsedTimer clock;
    clock.start();
    kestrune::DecodeResult r;
    if (target.IsRectEmpty()) {
        r = kestrune::DecodeImageFile(path);
    } else {
        kestrune::ScaleRequest request;
        request.size = QSize(target.Width(), target.Height());
        request.mode = Qt::KeepAspectRatio;
        request.enlarge = false;
        r = kestrune::DecodeImageScaled(path, request);
    }
    if (!r.ok()) return false;
    KTRACE() << "==>Preview: " << path << " decoded at " << r.image.width() << " x " << r.image.height() << " in "
             << clock.elapsed() << " ms";
    m_display = r.image;
    m_pictureSize = r.info.size;
    m_path = path;
    return true;
}

void CImagePreviewCtrl::UpdateImage(const QString& path)
{
    if (path.isEmpty() || !LoadFile(path)) return;
    update();
}

void CImagePreviewCtrl::UpdateImage(const QImage& image)
{
    m_display = image;
    m_pictureSize = image.size();
    m_path.clear();
}

void CImagePreviewCtrl::UpdateSourceImage(const QImage& image)
{
    m_source = image;
    const SRect box = ZoomRect(SRect(0, 0, image.width(), image.height()), SRect(0, 0, 256, 256));
    if (box.IsRectEmpty()) return;
    UpdateImage(m_source.scaled(box.Width(), box.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void CImagePreviewCtrl::DrawPreview(QPainter& painter)
{
    const QRect client = rect();
    painter.fillRect(client, palette().color(QPalette::Dark));
    if (m_display.isNull()) return;
    const SRect placement = PlacementRect();
    if (placement.IsRectEmpty()) return;
    if (m_bFrame) {
        // A soft shadow right of and below the mat: five bands fading outwards, each
        // an L whose corner pixel belongs to its right arm alone, so no pixel is
        // darkened twice.
        const QRect mat = placement.ToQRect();
        for (int i = kShadowDepth; i >= 1; --i) {
            const QColor shade(0, 0, 0, 20 + (kShadowDepth - i) * 18);
            const int x = mat.right() + i;
            const int y = mat.bottom() + i;
            const int top = mat.top() + kShadowDepth - 1 + i;
            const int left = mat.left() + kShadowDepth - 1 + i;
            painter.fillRect(QRect(QPoint(x, top), QPoint(x, y)), shade);
            painter.fillRect(QRect(QPoint(left, y), QPoint(x - 1, y)), shade);
        }
        painter.fillRect(mat, Qt::white);
    }
    // Plain stretching: fast, and what a preview of a few hundred pixels needs.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(PictureRect().ToQRect(), m_display);
}

void CImagePreviewCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawPreview(painter);
}

void CImagePreviewCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A reduced decode that is now too small for the control is decoded again.
    const SRect pic = PictureRect();
    const bool reduced = m_display.width() < m_pictureSize.width() || m_display.height() < m_pictureSize.height();
    if (!m_path.isEmpty() && reduced && (pic.Width() > m_display.width() || pic.Height() > m_display.height()))
        LoadFile(m_path);
}

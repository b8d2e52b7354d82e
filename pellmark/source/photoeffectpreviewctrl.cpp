// The photo effect preview: the background in the button-shadow colour and the preview
// photo fitted into it, drawn by the photo's plain drawing path.
#include "pellmark/photoeffectpreviewctrl.h"

#include "kestrune/base/rectfitting.h"

#include <QtGui/QPainter>

CPhotoEffectPreviewCtrl::CPhotoEffectPreviewCtrl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPhotoEffectPreviewCtrl::~CPhotoEffectPreviewCtrl() = default;

void CPhotoEffectPreviewCtrl::UpdatePreviewPhoto(const SPhotoObject& photo)
{
    m_Photo = photo;
}

void CPhotoEffectPreviewCtrl::UpdateMaskEffect(const QString& maskName)
{
    m_Photo.EnalbeAlphaMask(true, maskName);
    update();
}

SRect CPhotoEffectPreviewCtrl::PhotoRect() const
{
    // The picture drawn is the render bitmap: the kit image of the original design is
    // never filled, so a preview of it would always be empty.
    const int width = m_Photo.GetImageWidth(), height = m_Photo.GetImageHeight();
    if (width <= 0 || height <= 0) return {};
    SRect client(0, 0, this->width(), this->height());
    client.DeflateRect(kMargin, kMargin);
    if (client.IsRectEmpty()) return {};
    return ResizeRect(SRect(0, 0, width, height), client);
}

void CPhotoEffectPreviewCtrl::DrawPreview(QPainter& painter)
{
    // The button-shadow colour, evenly.
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const SRect target = PhotoRect();
    if (target.IsRectEmpty()) return;
    m_Photo.Render(&painter, target);
}

void CPhotoEffectPreviewCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawPreview(painter);
}

#include "pellmark/photofullscreenpreviewdlg.h"

#include "kestrune/ui/widgets.h"

CPhotoFullScreenPreviewDlg::CPhotoFullScreenPreviewDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_PHOTOFULLSCREENPREVIEW"));
    setWindowTitle(QStringLiteral("Dialog"));
    const QRect px = kestrune::DialogUnitsToPixels(QRect(0, 0, kWidthDlu, kHeightDlu),
                                                   kestrune::DialogBaseUnitsOf(font()));
    resize(px.size());
}

CPhotoFullScreenPreviewDlg::~CPhotoFullScreenPreviewDlg() = default;

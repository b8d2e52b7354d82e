#include "pellmark/photofullscreenpreviewdlg.h"

#include "kestrune/ui/widgets.h"

#include <QtGui/QFont>

CPhotoFullScreenPreviewDlg::CPhotoFullScreenPreviewDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_PHOTOFULLSCREENPREVIEW"));
    setWindowTitle(QStringLiteral("Dialog"));
    // The layout is drawn for the 8-point dialog font every window of the system uses.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8.0);
    setFont(dialogFont);
    const QRect px = kestrune::DialogUnitsToPixels(QRect(0, 0, kWidthDlu, kHeightDlu),
                                                   kestrune::DialogBaseUnitsOf(font()));
    resize(px.size());
}

CPhotoFullScreenPreviewDlg::~CPhotoFullScreenPreviewDlg() = default;

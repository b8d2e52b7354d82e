#include "wendlowdlg.h"

#include "kestrune/widgets.h"

CWendlowDlg::CWendlowDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_WENDLOW_DIALOG"));
    setWindowTitle(QStringLiteral("Wendlow"));
    // A tool window: narrow caption, no system menu, no taskbar button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QRect px = kestrune::DialogUnitsToPixels(QRect(0, 0, 515, 307), kestrune::DialogBaseUnitsOf(font()));
    resize(px.size());
}

CWendlowDlg::~CWendlowDlg() = default;

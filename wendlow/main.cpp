// Wendlow: the tray wallpaper slideshow.
#include "wendlowdlg.h"

#include "kestrune/widgets.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    kestrune::InstallWidgetMessageBoxHandler();
    CWendlowDlg dlg;
    dlg.exec();
    return 0;
}

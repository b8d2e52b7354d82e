// Wendlow: the tray wallpaper slideshow.
#include "wendlowapp.h"

#include "kestrune/ui/widgets.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    // The window hides into the tray; only the tray's exit or Enter end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    kestrune::InstallWidgetMessageBoxHandler();
    return CWendlowApp::Run();
}

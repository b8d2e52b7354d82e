// Wendlow: the tray wallpaper slideshow.
#include "wendlowapp.h"

#include "kestrune/ui/widgets.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    CWendlowApp::Options options;
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        // `--next` and `--previous` step the running copy's slideshow (for desktop
        // shortcuts): no window, so no display is needed for them.
        options.request = CWendlowApp::RequestFromArguments(arguments);
    }
    if (!options.request.isEmpty()) {
        QCoreApplication app(argc, argv);
        return CWendlowApp::Run(options);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    // The window hides into the tray; only the tray's exit or Enter end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    kestrune::InstallWidgetMessageBoxHandler();
    return CWendlowApp::Run(options);
}

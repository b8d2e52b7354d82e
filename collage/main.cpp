// Wendlow Collage: makes a collage page from a template and photos with the mouse and
// sets it as the wallpaper.
#include "collagewindow.h"

#include "kestrune/ui/widgets.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QCommandLineParser>
#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendlow Collage"));
    QApplication::setApplicationVersion(QStringLiteral(WENDLOW_VERSION));
    kestrune::InstallWidgetMessageBoxHandler();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a collage wallpaper from a template and photos."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption exportOption(QStringLiteral("export"),
                                          QStringLiteral("Export JPEG (Ctrl+E) writes <file> at the page's size without asking."),
                                          QStringLiteral("file"));
    parser.addOption(exportOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("A page or template to open and pictures to add."),
                                 QStringLiteral("[FILE...]"));
    // process() ends the program by itself for --help, --version, an unknown option or a missing
    // --export value.
    parser.process(app);

    int status = 0;
    {
        wendlow::collage::DesktopCollageServices services;
        wendlow::collage::CollageWindow window(&services);
        // The value is only stored here; it changes what the Export action does later.
        if (parser.isSet(exportOption)) window.SetExportTarget(parser.value(exportOption));
        window.show();
        // Scene and template files open before any pictures are added, so the pictures fill the
        // slots of the page that was opened last.
        window.OpenArguments(parser.positionalArguments());
        status = QApplication::exec();
    }
    // The manager is torn down only if an instance was created during the run.
    if (WallPaperManager::m_pInstance) WallPaperManager::StaticDestroy();
    return status;
}

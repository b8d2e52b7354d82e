// One collage wallpaper as the slideshow makes it at a tick: the program's composer
// picks the template from a library folder, fills its slots with the pictures and
// draws the page at the desktop's size into the cache folder (setting it on the
// desktop is the ordinary wallpaper path, measured by compare-wallpaper.sh).
//   collage_tick LIBRARY KEY WxH CACHE PHOTO...
#include "collage.h"

#include <QtCore/QStringList>
#include <QtGui/QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The page's text needs the fonts of a Gui application, as in the program.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: collage_tick LIBRARY KEY WxH CACHE PHOTO...\n");
        return 2;
    }
    const QStringList size = args[3].split(u'x');
    wendlow::CollageComposer::Options options;
    options.library = args[1];
    options.cacheFolder = args[4];
    options.desktop = [w = size.value(0).toInt(), h = size.value(1).toInt()] { return QSize(w, h); };
    wendlow::CollageComposer composer(options);
    composer.SetTemplate(args[2]);
    const std::optional<WallpaperComposer::Job> job = composer.NextJob();
    if (!job) {
        std::fprintf(stderr, "collage_tick: no template with photo slots in %s\n", qPrintable(args[1]));
        return 1;
    }
    QString why;
    if (!job->make(args.mid(5, job->pictures), why)) {
        std::fprintf(stderr, "collage_tick: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%s\n", qPrintable(job->output));
    return 0;
}

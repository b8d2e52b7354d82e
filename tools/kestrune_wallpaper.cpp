// "kestrune wallpaper FILE [--style center|tile|stretch|fill|fit]", like the peers' --bg-*
// options: scripts can set a picture on whatever desktop runs.
#include "kestrune_wallpaper.h"

#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QByteArray>

#include <cstdio>

namespace {

// Printed to standard output for --help with status 0, and to standard error with status 2 after
// an argument error.
const char* const kWallpaperUsage =
    "usage: kestrune wallpaper FILE [--style center|tile|stretch|fill|fit]\n"
    "\n"
    "Sets FILE as the desktop wallpaper through the running desktop (GNOME, KDE Plasma,\n"
    "XFCE, Cinnamon, MATE, LXQt, LXDE, sway, Hyprland) or, on a plain X display, on the\n"
    "root window.\n"
    "  --style center   the picture at its own size in the middle (the default)\n"
    "  --style tile     the picture repeated from the top-left corner\n"
    "  --style stretch  the picture stretched over the whole screen\n"
    "  --style fill     scaled to cover the screen, the middle kept\n"
    "  --style fit      scaled to fit the screen, the background colour around\n"
    "  --               ends the options (for a FILE that starts with '-')\n"
    "A misdetected desktop can be named in WENDLOW_DESKTOP (gnome, kde, xfce, x11, ...).\n"
    "Exit status: 0 set, 1 not set, 2 wrong arguments.\n";

void Error(const QString& text)
{
    // Converted with toLocal8Bit so the text reaches the terminal in the locale's encoding.
    std::fprintf(stderr, "kestrune wallpaper: %s\n", text.toLocal8Bit().constData());
}

// Maps a style name to the code passed to ApplyWallPaper: center or centre 0, tile 1, stretch 2,
// fill 3, fit 4. Anything else, an empty name included, gives -1.
int StyleCode(const QString& name)
{
    if (name == QLatin1String("center") || name == QLatin1String("centre")) return 0;
    if (name == QLatin1String("tile")) return 1;
    if (name == QLatin1String("stretch")) return 2;
    if (name == QLatin1String("fill")) return 3;
    if (name == QLatin1String("fit")) return 4;
    return -1;
}

} // namespace

int KestruneWallpaperCommand(const QStringList& args)
{
    QStringList files;
    int style = 0;
    // Cleared by "--". After that every word, even "--help", is taken as a file.
    bool options = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (options && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            std::fputs(kWallpaperUsage, stdout);
            return 0;
        }
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && (a == QLatin1String("--style") || a.startsWith(QLatin1String("--style=")))) {
            QString value;
            if (a == QLatin1String("--style")) {
                if (i + 1 >= args.size()) {
                    Error(QStringLiteral("--style needs center, tile, stretch, fill or fit"));
                    return 2;
                }
                value = args[++i];
            } else {
                // For "--style=fill" this drops the eight characters of "--style=" and leaves
                // "fill". "--style=" alone gives an empty value, which StyleCode refuses.
                value = a.mid(int(qstrlen("--style=")));
            }
            style = StyleCode(value);
            if (style < 0) {
                Error(QStringLiteral("unknown style \"%1\": use center, tile, stretch, fill or fit").arg(value));
                return 2;
            }
        } else if (options && a.startsWith(u'-') && a.size() > 1) {
            Error(QStringLiteral("unknown option %1").arg(a));
            std::fputs(kWallpaperUsage, stderr);
            return 2;
        } else {
            files << a;
        }
    }
    // Exactly one file is accepted; none or several print the usage and return 2.
    if (files.size() != 1) {
        Error(files.isEmpty() ? QStringLiteral("no picture file given") : QStringLiteral("give one picture file"));
        std::fputs(kWallpaperUsage, stderr);
        return 2;
    }
    // The manager exists only between StaticCreate and StaticDestroy, so both results are read
    // before it is destroyed.
    WallPaperManager::StaticCreate();
    WallPaperManager* manager = WallPaperManager::GetInstance();
    QString error;
    const bool set = manager->ApplyWallPaper(files.first(), style, &error);
    const bool drawn = manager->SupportActiveDesktop();
    WallPaperManager::StaticDestroy();
    if (!set) {
        Error(error);
        return 1;
    }
    // A wallpaper that was recorded but not drawn on any desktop still returns status 1.
    if (!drawn) {
        Error(QStringLiteral("no desktop or X display found: the picture is only recorded in the desktop settings"));
        return 1;
    }
    return 0;
}

// A route that sets the desktop wallpaper. The engine picks the running desktop's own
// route; a host that knows better (or draws its own wallpapers) hands WallPaperManager
// a route of its own.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kestrune::desktop {

// Stored style codes: 0 centre, 1 tile, 2 stretch, 3 fill (scaled to cover the screen,
// the middle kept), 4 fit (scaled to fit, the desktop's background colour around).
enum class WallpaperStyle { Center = 0, Tile = 1, Stretch = 2, Fill = 3, Fit = 4 };
// 0 centre, 1 tile, 3 fill, 4 fit, any other code stretch.
KESTRUNE_EXPORT WallpaperStyle StyleFromCode(int code);

class KESTRUNE_EXPORT WallpaperBackend {
public:
    virtual ~WallpaperBackend();
    // "gnome", "kde", "x11", "none", ...
    virtual QString Name() const = 0;
    // True when the backend sets the picture itself (the desktop's service or our
    // root-window setter); false for the settings-only route.
    virtual bool SetsPicture() const = 0;
    // Sets an existing picture file (absolute path). False with a reason on failure.
    virtual bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) = 0;
    // True when the route can give each monitor a picture of its own.
    virtual bool SetsPicturePerMonitor() const { return false; }
    // One picture per monitor: the monitors in reading order (left to right, then top
    // to bottom) take the paths in turn, starting over when there are more monitors
    // than paths. Routes that hold one picture for all set the first.
    virtual bool SetWallpapers(const QStringList& paths, WallpaperStyle style, QString& error);
};

} // namespace kestrune::desktop

// "kestrune wallpaper": sets a picture as the desktop wallpaper from the command
// line, through the same WallPaperManager the program uses.
#pragma once

#include <QtCore/QStringList>

// args: the words after "wallpaper" (FILE [--style center|tile|stretch]). Returns the
// exit status: 0 set, 1 not set, 2 wrong arguments. Messages go to standard error.
int KestruneWallpaperCommand(const QStringList& args);

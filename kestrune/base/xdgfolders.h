// The folders of the XDG base directory rules, read from the environment at the
// time of the call: relative or empty values count as unset, as the rules say.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kestrune::platform {

// $XDG_CONFIG_HOME, else $HOME/.config.
QString XdgConfigHome();
// $XDG_CACHE_HOME, else $HOME/.cache.
QString XdgCacheHome();
// $XDG_RUNTIME_DIR, else empty (the rules give no fallback).
QString XdgRuntimeDir();
// The absolute entries of $XDG_CONFIG_DIRS in order of preference, else /etc/xdg.
QStringList XdgConfigDirs();
// The folder where files for every user are written: the least preferred entry of
// $XDG_CONFIG_DIRS. Sessions put their own folders first (/etc/xdg/xdg-<session>)
// and keep the common one last, so what one session writes, every session reads.
QString XdgSystemConfigDir();

} // namespace kestrune::platform

// The wallpaper backends behind WallPaperManager: one per desktop, chosen once from
// the environment (with the WENDLOW_DESKTOP override), each given the process runner
// it starts its tools with.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::platform {
class ProcessRunner;
}

namespace kestrune::desktop {

enum class WallpaperStyle { Center = 0, Tile = 1, Stretch = 2 };
// 0 centre, 1 tile, any other code stretch.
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
};

enum class DesktopKind { None, X11Root, Gnome, Unity, Budgie, Cinnamon, Mate, Kde, Xfce, Lxqt, Lxde, Sway, Hyprland, Windows };

KESTRUNE_EXPORT QString DesktopKindName(DesktopKind kind);
// The kind a name stands for ("gnome", "kde", "x11", ...; any case); nullopt if none.
KESTRUNE_EXPORT std::optional<DesktopKind> DesktopKindFromName(const QString& name);

// What detection looks at, read from the process environment by FromProcess().
struct KESTRUNE_EXPORT DesktopEnvironment {
    QByteArray override;           // WENDLOW_DESKTOP
    QString settingOverride;       // the "WallpaperDesktop" setting
    QByteArray currentDesktop;     // XDG_CURRENT_DESKTOP
    QByteArray desktopSession;     // DESKTOP_SESSION
    QByteArray swaySocket;         // SWAYSOCK
    QByteArray hyprlandSignature;  // HYPRLAND_INSTANCE_SIGNATURE
    QByteArray display;            // DISPLAY
    QByteArray sessionBus;         // DBUS_SESSION_BUS_ADDRESS
    static DesktopEnvironment FromProcess();
};

// The desktop to use: the override when it names one, else the first desktop the
// environment names whose tool is present, else the X11 root window when there is a
// display, else none.
KESTRUNE_EXPORT DesktopKind DetectDesktop(const DesktopEnvironment& env,
                                          const std::function<bool(const QString&)>& hasProgram);
// The tool a desktop's backend runs (empty for those that need none).
KESTRUNE_EXPORT QString DesktopTool(DesktopKind kind);

KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateBackend(DesktopKind kind,
                                                                std::shared_ptr<platform::ProcessRunner> runner);
// Detection from the process environment and the settings, then the backend.
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateDefaultBackend();

// ---- the backends, for tests and hosts that choose ----

// GNOME, Unity and Budgie (org.gnome.desktop.background), Cinnamon and MATE, over gsettings.
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateGSettingsBackend(DesktopKind kind,
                                                                         std::shared_ptr<platform::ProcessRunner> runner);
// XFCE over xfconf-query. The monitor name used when no property exists yet.
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateXfceBackend(std::shared_ptr<platform::ProcessRunner> runner,
                                                                    QString primaryMonitor = {});
// LXQt, LXDE, sway and Hyprland: one tool each.
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateToolBackend(DesktopKind kind,
                                                                    std::shared_ptr<platform::ProcessRunner> runner);
// KDE Plasma 5 and 6 over D-Bus; the bus connection by name (empty: the session bus).
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateKdeBackend(QString connectionName = {});
// Our own X11 root-window setter; display empty: $DISPLAY.
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateX11RootBackend(QByteArray display = {});
#ifdef Q_OS_WIN
// The shell's Active Desktop object when it works, else the system-parameters call.
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateWindowsBackend();
#endif
// No display: only "TileWallpaper", "WallpaperStyle" and "Wallpaper" in "Control Panel\Desktop".
KESTRUNE_EXPORT std::unique_ptr<WallpaperBackend> CreateSettingsOnlyBackend();

// ---- quoting for the desktops' languages ----

// A GVariant text string literal (what gsettings parses): single quotes, with '\',
// "'" and control characters escaped.
KESTRUNE_EXPORT QString GVariantStringLiteral(const QString& text);
// A JavaScript string literal in pure ASCII: double quotes, with '\', '"' and every
// character outside printable ASCII written as \uXXXX.
KESTRUNE_EXPORT QString JavaScriptStringLiteral(const QString& text);
// The file URI of an absolute path, percent-encoded.
KESTRUNE_EXPORT QString FileUri(const QString& path);
// A path that tools which re-parse their arguments (sway, Hyprland) read as one
// word: the path itself when it holds only safe characters, otherwise a symbolic
// link with a plain name in our runtime folder pointing at it. Empty on failure.
KESTRUNE_EXPORT QString PlainPathFor(const QString& path, QString& error);

} // namespace kestrune::desktop

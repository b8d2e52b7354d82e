// The wallpaper backends behind WallPaperManager: one per desktop, chosen once from
// the environment (with the WENDLOW_DESKTOP override), each given the process runner
// it starts its tools with.
#pragma once

#include "kestrune/wallpaper/wallpaperbackend.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::platform {
class ProcessRunner;
}

namespace kestrune::desktop {

enum class DesktopKind { None, X11Root, Gnome, Unity, Budgie, Cinnamon, Mate, Kde, Xfce, Lxqt, Lxde, Sway, Hyprland, Windows };

QString DesktopKindName(DesktopKind kind);
// The kind a name stands for ("gnome", "kde", "x11", ...; any case); nullopt if none.
std::optional<DesktopKind> DesktopKindFromName(const QString& name);

// What the routes need of their host, handed down by WallPaperManager: the routes
// never read the settings store or ask the application object themselves.
struct DesktopContext {
    QString settingOverride;  // the "WallpaperDesktop" setting
    QString primaryMonitor;   // the X11 name of the primary monitor, when known
    // Writes one value of the desktop settings ("TileWallpaper", "WallpaperStyle",
    // "Wallpaper"); the routes that only record the choice use it.
    std::function<void(const QString& name, const QString& value)> writeDesktopSetting;
};

// What detection looks at, read from the process environment by FromProcess() (the
// setting's override comes from the host's context).
struct DesktopEnvironment {
    QByteArray override;           // WENDLOW_DESKTOP
    QString settingOverride;       // the "WallpaperDesktop" setting
    QByteArray currentDesktop;     // XDG_CURRENT_DESKTOP
    QByteArray desktopSession;     // DESKTOP_SESSION
    QByteArray swaySocket;         // SWAYSOCK
    QByteArray hyprlandSignature;  // HYPRLAND_INSTANCE_SIGNATURE
    QByteArray display;            // DISPLAY
    QByteArray sessionBus;         // DBUS_SESSION_BUS_ADDRESS
    static DesktopEnvironment FromProcess(const DesktopContext& context);
};

// The desktop to use: the override when it names one, else the first desktop the
// environment names whose tool is present, else the X11 root window when there is a
// display, else none.
DesktopKind DetectDesktop(const DesktopEnvironment& env,
                                          const std::function<bool(const QString&)>& hasProgram);
// The tool a desktop's backend runs (empty for those that need none).
QString DesktopTool(DesktopKind kind);

std::unique_ptr<WallpaperBackend> CreateBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner,
                                                const DesktopContext& context = {});
// Detection from the process environment and the settings, then the backend.
std::unique_ptr<WallpaperBackend> CreateDefaultBackend(const DesktopContext& context);

// ---- the backends, for tests and hosts that choose ----

// GNOME, Unity and Budgie (org.gnome.desktop.background), Cinnamon and MATE, over gsettings.
std::unique_ptr<WallpaperBackend> CreateGSettingsBackend(DesktopKind kind,
                                                                         std::shared_ptr<platform::ProcessRunner> runner);
// XFCE over xfconf-query. The monitor name used when no property exists yet.
std::unique_ptr<WallpaperBackend> CreateXfceBackend(std::shared_ptr<platform::ProcessRunner> runner,
                                                                    QString primaryMonitor = {});
// LXQt, LXDE, sway and Hyprland: one tool each.
std::unique_ptr<WallpaperBackend> CreateToolBackend(DesktopKind kind,
                                                                    std::shared_ptr<platform::ProcessRunner> runner);
// KDE Plasma 5 and 6 over D-Bus; the bus connection by name (empty: the session bus).
std::unique_ptr<WallpaperBackend> CreateKdeBackend(QString connectionName = {});
// Our own X11 root-window setter; display empty: $DISPLAY.
std::unique_ptr<WallpaperBackend> CreateX11RootBackend(QByteArray display = {});
#ifdef Q_OS_WIN
// The shell's Active Desktop object when it works, else the system-parameters call.
std::unique_ptr<WallpaperBackend> CreateWindowsBackend(const DesktopContext& context);
#endif
// No display: only "TileWallpaper", "WallpaperStyle" and "Wallpaper" in "Control Panel\Desktop".
std::unique_ptr<WallpaperBackend> CreateSettingsOnlyBackend(
    std::function<void(const QString& name, const QString& value)> writeDesktopSetting);

// ---- quoting for the desktops' languages ----

// A GVariant text string literal (what gsettings parses): single quotes, with '\',
// "'" and control characters escaped.
QString GVariantStringLiteral(const QString& text);
// A JavaScript string literal in pure ASCII: double quotes, with '\', '"' and every
// character outside printable ASCII written as \uXXXX.
QString JavaScriptStringLiteral(const QString& text);
// The file URI of an absolute path, percent-encoded.
QString FileUri(const QString& path);
// A path that tools which re-parse their arguments (sway, Hyprland) read as one
// word: the path itself when it holds only safe characters, otherwise a symbolic
// link with a plain name in our runtime folder pointing at it. Empty on failure.
QString PlainPathFor(const QString& path, QString& error);

} // namespace kestrune::desktop

// The wallpaper backends behind WallPaperManager: one per desktop, chosen once from
// the environment (with the WENDLOW_DESKTOP override), each given the process runner
// it starts its tools with.
#pragma once

#include "kestrune/wallpaper/wallpaperbackend.h"
#include "wallpaper/desktop/xdisplay.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::platform {
class ProcessRunner;
}

namespace kestrune::desktop {

enum class DesktopKind { None, Unsupported, X11Root, Gnome, Unity, Budgie, Cinnamon, Mate, Kde, Xfce, Lxqt, Lxde, Sway, Hyprland, Windows };

QString DesktopKindName(DesktopKind kind);
// The kind a name stands for ("gnome", "kde", "x11", ...; any case); nullopt if none.
std::optional<DesktopKind> DesktopKindFromName(const QString& name);

// What the routes need of their host, handed down by WallPaperManager: the routes
// never read the settings store or ask the application object themselves.
struct DesktopContext {
    QString settingOverride;  // the "WallpaperDesktop" setting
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
    QByteArray waylandDisplay;     // WAYLAND_DISPLAY
    bool runtimeBus = false;       // $XDG_RUNTIME_DIR/bus exists (the systemd user bus)
    static DesktopEnvironment FromProcess(const DesktopContext& context);
};

// Whether the desktop's drawing component runs (XFCE, LXQt, LXDE, MATE: the file
// manager or xfdesktop that draws the wallpaper); the other desktops draw it always.
using ComponentProbe = std::function<bool(DesktopKind)>;
// The probe over the X display's desktop windows.
bool DrawingComponentRuns(DesktopKind kind);

// The desktop to use: the override when it names one, else the first desktop the
// environment names whose tool is present and whose drawing component runs, else the
// X11 root window when there is an X display and no Wayland one, else Unsupported on
// a Wayland compositor we have no route for, else none.
DesktopKind DetectDesktop(const DesktopEnvironment& env, const std::function<bool(const QString&)>& hasProgram,
                          const ComponentProbe& componentRuns = {});
// The tool a desktop's backend runs (empty for those that need none).
QString DesktopTool(DesktopKind kind);

std::unique_ptr<WallpaperBackend> CreateBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner,
                                                const DesktopContext& context = {});
// Detection from the process environment and the settings, then the backend.
std::unique_ptr<WallpaperBackend> CreateDefaultBackend(const DesktopContext& context);

// Runs a desktop's tool; false with the runner's account of the failure.
bool RunDesktopTool(platform::ProcessRunner& runner, const QString& program, const QStringList& args, QString& error,
                    QByteArray* output = nullptr);

// ---- the backends, for tests and hosts that choose ----

// GNOME, Unity and Budgie (org.gnome.desktop.background), Cinnamon and MATE, over gsettings.
std::unique_ptr<WallpaperBackend> CreateGSettingsBackend(DesktopKind kind,
                                                                         std::shared_ptr<platform::ProcessRunner> runner);
// XFCE over xfconf-query; the monitors and workspaces from the facts (default: the
// X display's).
using DisplayFactsSource = std::function<std::optional<DisplayFacts>()>;
std::unique_ptr<WallpaperBackend> CreateXfceBackend(std::shared_ptr<platform::ProcessRunner> runner,
                                                    DisplayFactsSource facts = {});
// LXQt and LXDE: the file managers that draw their desktops.
std::unique_ptr<WallpaperBackend> CreateFileManagerBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner);
// sway and Hyprland: their own tools.
std::unique_ptr<WallpaperBackend> CreateCompositorBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner);
// A Wayland compositor we have no route for: every change fails with a reason that
// says how to choose a route.
std::unique_ptr<WallpaperBackend> CreateUnsupportedBackend(QString compositor);
// KDE Plasma 5 and 6 over D-Bus; the bus connection by name (empty: the session bus,
// or $XDG_RUNTIME_DIR/bus when no session bus address is set).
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
// ---- links with plain names (linkedpath.cpp) ----

// A path that tools which re-parse their arguments (sway, Hyprland) read as one
// word: the path itself when it holds only safe characters, otherwise a symbolic
// link with a plain name in our runtime folder pointing at it. Empty on failure.
QString PlainPathFor(const QString& path, QString& error);

} // namespace kestrune::desktop

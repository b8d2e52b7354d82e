// Which desktop we run on, and the backend for it. The environment names the
// desktop; the backend's tool must be present; WENDLOW_DESKTOP or the setting
// overrides a misdetection.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"
#include "base/xdgfolders.h"

#include "kestrune/base/trace.h"

#include <QtCore/QFileInfo>

namespace kestrune::desktop {

WallpaperBackend::~WallpaperBackend() = default;

// The default for backends that cannot set a picture per monitor: only the first path is used, on
// every monitor, and the others are ignored.
bool WallpaperBackend::SetWallpapers(const QStringList& paths, WallpaperStyle style, QString& error)
{
    if (paths.isEmpty()) {
        error = QStringLiteral("no picture to set");
        return false;
    }
    return SetWallpaper(paths.first(), style, error);
}

// Codes 0, 1, 3 and 4 have their own style. Every other code, 2 and negatives included, falls back
// to Stretch.
WallpaperStyle StyleFromCode(int code)
{
    switch (code) {
    case 0: return WallpaperStyle::Center;
    case 1: return WallpaperStyle::Tile;
    case 3: return WallpaperStyle::Fill;
    case 4: return WallpaperStyle::Fit;
    default: return WallpaperStyle::Stretch;
    }
}

namespace {

struct KindName {
    DesktopKind kind;
    const char* name;
};

// One lowercase name per kind, used both to name a kind and to look one up by name.
const KindName kNames[] = {
    {DesktopKind::None, "none"},     {DesktopKind::Unsupported, "unsupported"}, {DesktopKind::X11Root, "x11"},   {DesktopKind::Gnome, "gnome"},
    {DesktopKind::Unity, "unity"},   {DesktopKind::Budgie, "budgie"}, {DesktopKind::Cinnamon, "cinnamon"},
    {DesktopKind::Mate, "mate"},     {DesktopKind::Kde, "kde"},       {DesktopKind::Xfce, "xfce"},
    {DesktopKind::Lxqt, "lxqt"},     {DesktopKind::Lxde, "lxde"},     {DesktopKind::Sway, "sway"},
    {DesktopKind::Hyprland, "hyprland"}, {DesktopKind::Windows, "windows"},
};

// A desktop name as XDG_CURRENT_DESKTOP or DESKTOP_SESSION spell it.
std::optional<DesktopKind> KindFromSessionWord(QByteArray word)
{
    // DESKTOP_SESSION may hold a session file path. Only the part after the last slash counts, so
    // "/usr/share/xsessions/Plasma" becomes "plasma" and then Kde.
    word = word.trimmed().toLower();
    const qsizetype slash = word.lastIndexOf('/');
    if (slash >= 0) word = word.mid(slash + 1);
    // Only exact matches count: "xfce4" is recognised but any other spelling gives nullopt.
    static const std::pair<const char*, DesktopKind> words[] = {
        {"gnome", DesktopKind::Gnome},          {"gnome-classic", DesktopKind::Gnome},
        {"gnome-flashback", DesktopKind::Gnome}, {"gnome-xorg", DesktopKind::Gnome},
        {"ubuntu", DesktopKind::Gnome},          {"ubuntu-xorg", DesktopKind::Gnome},
        {"pantheon", DesktopKind::Gnome},        {"unity", DesktopKind::Unity},
        {"unity7", DesktopKind::Unity},          {"budgie", DesktopKind::Budgie},
        {"budgie-desktop", DesktopKind::Budgie}, {"x-cinnamon", DesktopKind::Cinnamon},
        {"cinnamon", DesktopKind::Cinnamon},     {"cinnamon2d", DesktopKind::Cinnamon},
        {"mate", DesktopKind::Mate},             {"kde", DesktopKind::Kde},
        {"plasma", DesktopKind::Kde},            {"plasmawayland", DesktopKind::Kde},
        {"plasmax11", DesktopKind::Kde},         {"kde-plasma", DesktopKind::Kde},
        {"xfce", DesktopKind::Xfce},             {"xfce4", DesktopKind::Xfce},
        {"xubuntu", DesktopKind::Xfce},          {"lxqt", DesktopKind::Lxqt},
        {"lxde", DesktopKind::Lxde},             {"sway", DesktopKind::Sway},
        {"hyprland", DesktopKind::Hyprland},
    };
    for (const auto& [w, kind] : words) {
        if (word == w) return kind;
    }
    return std::nullopt;
}

bool Usable(DesktopKind kind, const DesktopEnvironment& env, const std::function<bool(const QString&)>& hasProgram,
            const ComponentProbe& componentRuns)
{
    // KDE is reached over D-Bus rather than through a tool, so any session bus address or the
    // runtime bus socket makes it usable.
    if (kind == DesktopKind::Kde) return !env.sessionBus.isEmpty() || env.runtimeBus;
    const QString tool = DesktopTool(kind);
    if (!tool.isEmpty() && !hasProgram(tool)) {
        KTRACE() << "desktop" << DesktopKindName(kind) << "named, but its tool is missing";
        return false;
    }
    // The probe is optional: an empty one skips this check, so only the tool's presence decides.
    if (componentRuns && !componentRuns(kind)) {
        KTRACE() << "desktop" << DesktopKindName(kind) << "named, but its drawing component does not run";
        return false;
    }
    return true;
}

} // namespace

// The output is written only on success and the error only on failure, so a caller's buffers keep
// their old contents on the other path.
bool RunDesktopTool(platform::ProcessRunner& runner, const QString& program, const QStringList& args, QString& error,
                    QByteArray* output)
{
    const platform::ProcessOutcome r = runner.Run(program, args);
    if (!r.ok()) {
        error = r.describe(program);
        return false;
    }
    if (output) *output = r.standardOutput;
    return true;
}

QString DesktopKindName(DesktopKind kind)
{
    for (const KindName& n : kNames) {
        if (n.kind == kind) return QString::fromLatin1(n.name);
    }
    return {};
}

// "unsupported" cannot be chosen by name, so an override can force "none" but never the
// always-failing backend.
std::optional<DesktopKind> DesktopKindFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    for (const KindName& k : kNames) {
        if (k.kind != DesktopKind::Unsupported && n == QLatin1String(k.name)) return k.kind;
    }
    return std::nullopt;
}

// KDE talks D-Bus and the X11 root route sets the picture itself, so neither needs an external
// tool.
QString DesktopTool(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Gnome:
    case DesktopKind::Unity:
    case DesktopKind::Budgie:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
        return QStringLiteral("gsettings");
    case DesktopKind::Xfce: return QStringLiteral("xfconf-query");
    case DesktopKind::Lxqt: return QStringLiteral("pcmanfm-qt");
    case DesktopKind::Lxde: return QStringLiteral("pcmanfm");
    case DesktopKind::Sway: return QStringLiteral("swaymsg");
    case DesktopKind::Hyprland: return QStringLiteral("hyprctl");
    case DesktopKind::None:
    case DesktopKind::Unsupported:
    case DesktopKind::X11Root:
    case DesktopKind::Kde:
    case DesktopKind::Windows:
        break;
    }
    return {};
}

// An unset variable reads as empty. runtimeBus is true only when the runtime folder is known and
// holds a "bus" entry.
DesktopEnvironment DesktopEnvironment::FromProcess(const DesktopContext& context)
{
    DesktopEnvironment env;
    env.override = qgetenv("WENDLOW_DESKTOP");
    env.settingOverride = context.settingOverride;
    env.currentDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    env.desktopSession = qgetenv("DESKTOP_SESSION");
    env.swaySocket = qgetenv("SWAYSOCK");
    env.hyprlandSignature = qgetenv("HYPRLAND_INSTANCE_SIGNATURE");
    env.display = qgetenv("DISPLAY");
    env.sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    env.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    const QString runtime = platform::XdgRuntimeDir();
    env.runtimeBus = !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    return env;
}

// Only the four desktops that draw through a separate program are checked. Every other kind, and
// every kind on Windows, counts as drawing.
bool DrawingComponentRuns(DesktopKind kind)
{
#ifdef Q_OS_WIN
    Q_UNUSED(kind);
    return true;
#else
    // The class names their desktop windows carry.
    QByteArray cls;
    switch (kind) {
    case DesktopKind::Xfce: cls = "Xfdesktop"; break;
    case DesktopKind::Lxde: cls = "Pcmanfm"; break;
    case DesktopKind::Lxqt: cls = "pcmanfm-qt"; break;
    case DesktopKind::Mate: cls = "Caja"; break;
    default: return true;
    }
    // A desktop window with the expected class must be present on the X display, for example
    // "Caja" for MATE.
    return DesktopWindowClasses().contains(cls);
#endif
}

DesktopKind DetectDesktop(const DesktopEnvironment& env, const std::function<bool(const QString&)>& hasProgram,
                          const ComponentProbe& componentRuns)
{
    // WENDLOW_DESKTOP is read before the setting. A name that is blank or unknown (unknown ones
    // are traced) falls through to the next source and then to detection. A known name is returned
    // without the Usable checks: "KDE " gives Kde even when no bus exists.
    for (const QString& forced : {QString::fromLocal8Bit(env.override), env.settingOverride}) {
        if (forced.trimmed().isEmpty()) continue;
        if (const auto kind = DesktopKindFromName(forced)) return *kind;
        KTRACE() << "unknown desktop name ignored:" << forced;
    }
    QList<DesktopKind> candidates;
    // Candidates are checked in this order: the Hyprland and sway sockets, then each
    // colon-separated word of XDG_CURRENT_DESKTOP, then DESKTOP_SESSION. For "ubuntu:GNOME" both
    // words give Gnome, and the repeat is simply checked again.
    if (!env.hyprlandSignature.isEmpty()) candidates << DesktopKind::Hyprland;
    if (!env.swaySocket.isEmpty()) candidates << DesktopKind::Sway;
    for (const QByteArray& word : env.currentDesktop.split(':')) {
        if (const auto kind = KindFromSessionWord(word)) candidates << *kind;
    }
    if (const auto kind = KindFromSessionWord(env.desktopSession)) candidates << *kind;
    // The first candidate that passes wins; if none passes, the display variables decide.
    for (DesktopKind kind : candidates) {
        if (Usable(kind, env, hasProgram, componentRuns)) return kind;
    }
    // Through XWayland the root window is drawn by nobody: a change would "succeed"
    // and show nothing.
    if (!env.waylandDisplay.isEmpty()) return DesktopKind::Unsupported;
    // With no Wayland display, an X display gives the root-window setter and no display at all
    // gives None.
    return env.display.isEmpty() ? DesktopKind::None : DesktopKind::X11Root;
}

std::unique_ptr<WallpaperBackend> CreateBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner,
                                                const DesktopContext& context)
{
#ifdef Q_OS_WIN
    Q_UNUSED(runner);
    // On Windows every detected kind except None gets the Windows backend, and the runner is not
    // used.
    return kind == DesktopKind::None ? CreateSettingsOnlyBackend(context.writeDesktopSetting)
                                     : CreateWindowsBackend(context);
#else
    switch (kind) {
    case DesktopKind::Gnome:
    case DesktopKind::Unity:
    case DesktopKind::Budgie:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
        return CreateGSettingsBackend(kind, std::move(runner));
    case DesktopKind::Xfce:
        return CreateXfceBackend(std::move(runner));
    case DesktopKind::Lxqt:
    case DesktopKind::Lxde:
        return CreateFileManagerBackend(kind, std::move(runner));
    case DesktopKind::Sway:
    case DesktopKind::Hyprland:
        return CreateCompositorBackend(kind, std::move(runner));
    case DesktopKind::Unsupported:
        // The compositor's name comes from XDG_CURRENT_DESKTOP, read again here, and appears only
        // in the failure message.
        return CreateUnsupportedBackend(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")));
    case DesktopKind::Kde:
        return CreateKdeBackend();
    case DesktopKind::X11Root:
        return CreateX11RootBackend();
    case DesktopKind::Windows:
    case DesktopKind::None:
        break;
    }
    // Windows (off Windows) and None only record the choice through the host's setting writer.
    return CreateSettingsOnlyBackend(context.writeDesktopSetting);
#endif
}

std::unique_ptr<WallpaperBackend> CreateDefaultBackend(const DesktopContext& context)
{
#ifdef Q_OS_WIN
    return CreateWindowsBackend(context);
#else
    // One runner serves both the tool probe during detection and the chosen backend afterwards.
    auto runner = std::make_shared<platform::QProcessRunner>();
    const DesktopKind kind = DetectDesktop(DesktopEnvironment::FromProcess(context),
                                           [&](const QString& tool) { return runner->HasProgram(tool); },
                                           DrawingComponentRuns);
    KTRACE() << "wallpaper route:" << DesktopKindName(kind);
    return CreateBackend(kind, std::move(runner), context);
#endif
}

} // namespace kestrune::desktop

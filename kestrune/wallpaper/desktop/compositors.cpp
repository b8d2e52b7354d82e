// sway and Hyprland set wallpapers through their own tools. Both join their
// arguments into a command line and parse it again, so they get a path without
// special characters (a link with a plain name when needed).
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

namespace kestrune::desktop {
namespace {

class CompositorBackend final : public WallpaperBackend {
public:
    CompositorBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner) : m_kind(kind), m_runner(std::move(runner)) {}

    QString Name() const override { return DesktopKindName(m_kind); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        if (m_kind == DesktopKind::Hyprland) return Hyprpaper(path, style, error);
        const QString mode = style == WallpaperStyle::Center ? QStringLiteral("center")
                           : style == WallpaperStyle::Tile   ? QStringLiteral("tile")
                           : style == WallpaperStyle::Fill   ? QStringLiteral("fill")
                           : style == WallpaperStyle::Fit    ? QStringLiteral("fit")
                                                             : QStringLiteral("stretch");
        const QString plain = PlainPathFor(path, error);
        if (plain.isEmpty()) return false;
        return Run(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), plain, mode},
                   error);
    }

private:
    bool Run(const QString& program, const QStringList& args, QString& error, QByteArray* output = nullptr)
    {
        return RunDesktopTool(*m_runner, program, args, error, output);
    }

    // hyprpaper has no plain centre: "contain" shows the whole picture, which is the
    // closest; tile and cover (its default, used for stretch) it has. Fill is its cover,
    // fit its contain.
    bool Hyprpaper(const QString& path, WallpaperStyle style, QString& error)
    {
        const QString plain = PlainPathFor(path, error);
        if (plain.isEmpty()) return false;
        const QString prefix = style == WallpaperStyle::Center || style == WallpaperStyle::Fit ? QStringLiteral("contain:")
                             : style == WallpaperStyle::Tile                                  ? QStringLiteral("tile:")
                                                               : QString();
        const QList<QStringList> steps = {
            {QStringLiteral("hyprpaper"), QStringLiteral("preload"), plain},
            {QStringLiteral("hyprpaper"), QStringLiteral("wallpaper"), QStringLiteral(",") + prefix + plain},
        };
        for (const QStringList& step : steps) {
            QByteArray reply;
            if (!Run(QStringLiteral("hyprctl"), step, error, &reply)) return false;
            // hyprctl ends well even when hyprpaper refuses; the reply tells.
            if (reply.trimmed() != "ok") {
                error = QStringLiteral("hyprpaper: ") + QString::fromUtf8(reply).trimmed();
                return false;
            }
        }
        // Frees the pictures no monitor shows any more; its answer changes nothing.
        m_runner->Run(QStringLiteral("hyprctl"), {QStringLiteral("hyprpaper"), QStringLiteral("unload"), QStringLiteral("unused")});
        return true;
    }

    DesktopKind m_kind;
    std::shared_ptr<platform::ProcessRunner> m_runner;
};

// A Wayland compositor we have no route for: XWayland's root window is drawn by
// nobody, so saying "set" would be a lie.
class UnsupportedBackend final : public WallpaperBackend {
public:
    explicit UnsupportedBackend(QString compositor) : m_compositor(std::move(compositor)) {}
    QString Name() const override { return QStringLiteral("unsupported"); }
    bool SetsPicture() const override { return true; }
    bool SetWallpaper(const QString&, WallpaperStyle, QString& error) override
    {
        const QString which = m_compositor.isEmpty() ? QStringLiteral("this Wayland desktop")
                                                     : QStringLiteral("the Wayland desktop \"%1\"").arg(m_compositor);
        error = QStringLiteral("setting the wallpaper on %1 is not supported; if it is one of gnome, kde, xfce, "
                               "cinnamon, mate, lxqt, lxde, sway or hyprland (or draws the X11 root window: x11), "
                               "name it in WENDLOW_DESKTOP")
                    .arg(which);
        return false;
    }

private:
    QString m_compositor;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateCompositorBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner)
{
    return std::make_unique<CompositorBackend>(kind, std::move(runner));
}

std::unique_ptr<WallpaperBackend> CreateUnsupportedBackend(QString compositor)
{
    return std::make_unique<UnsupportedBackend>(std::move(compositor));
}

} // namespace kestrune::desktop

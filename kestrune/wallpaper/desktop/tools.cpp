// Desktops set through one tool each: LXQt and LXDE (their file managers draw the
// desktop), sway and Hyprland. sway and hyprctl join their arguments into a command
// line and parse it again, so they get a path without special characters.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

namespace kestrune::desktop {
namespace {

class ToolBackend final : public WallpaperBackend {
public:
    ToolBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner) : m_kind(kind), m_runner(std::move(runner)) {}

    QString Name() const override { return DesktopKindName(m_kind); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        const QString mode = style == WallpaperStyle::Center ? QStringLiteral("center")
                           : style == WallpaperStyle::Tile   ? QStringLiteral("tile")
                                                             : QStringLiteral("stretch");
        switch (m_kind) {
        case DesktopKind::Lxqt:
            return Run(QStringLiteral("pcmanfm-qt"),
                       {QStringLiteral("--set-wallpaper"), path, QStringLiteral("--wallpaper-mode"), mode}, error);
        case DesktopKind::Lxde:
            return Run(QStringLiteral("pcmanfm"),
                       {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=") + mode}, error);
        case DesktopKind::Sway: {
            const QString plain = PlainPathFor(path, error);
            if (plain.isEmpty()) return false;
            return Run(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), plain, mode},
                       error);
        }
        case DesktopKind::Hyprland:
            return Hyprpaper(path, style, error);
        default:
            error = QStringLiteral("no tool for this desktop");
            return false;
        }
    }

private:
    bool Run(const QString& program, const QStringList& args, QString& error, QByteArray* output = nullptr)
    {
        const platform::ProcessOutcome r = m_runner->Run(program, args);
        if (!r.ok()) {
            error = r.describe(program);
            return false;
        }
        if (output) *output = r.standardOutput;
        return true;
    }

    // hyprpaper has no plain centre: "contain" shows the whole picture, which is the
    // closest; tile and cover (its default, used for stretch) it has.
    bool Hyprpaper(const QString& path, WallpaperStyle style, QString& error)
    {
        const QString plain = PlainPathFor(path, error);
        if (plain.isEmpty()) return false;
        const QString prefix = style == WallpaperStyle::Center ? QStringLiteral("contain:")
                             : style == WallpaperStyle::Tile   ? QStringLiteral("tile:")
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

} // namespace

std::unique_ptr<WallpaperBackend> CreateToolBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner)
{
    return std::make_unique<ToolBackend>(kind, std::move(runner));
}

} // namespace kestrune::desktop

// sway and Hyprland set wallpapers through their own tools. Both join their
// arguments into a command line and parse it again, so they get a path without
// special characters (a link with a plain name when needed).
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace kestrune::desktop {
namespace {

class CompositorBackend final : public WallpaperBackend {
public:
    CompositorBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner) : m_kind(kind), m_runner(std::move(runner)) {}

    QString Name() const override { return DesktopKindName(m_kind); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        if (m_kind == DesktopKind::Hyprland) return Hyprpaper({{QString(), path}}, style, error);
        return SwayBackground({{QStringLiteral("*"), path}}, style, error);
    }

    bool SetsPicturePerMonitor() const override { return true; }

    bool SetWallpapers(const QStringList& paths, WallpaperStyle style, QString& error) override
    {
        if (paths.isEmpty()) {
            error = QStringLiteral("no picture to set");
            return false;
        }
        const QStringList outputs = Outputs(error);
        if (outputs.isEmpty()) return false;
        QList<std::pair<QString, QString>> pictures;
        for (int k = 0; k < outputs.size(); ++k) pictures.append({outputs.at(k), paths.at(k % paths.size())});
        return m_kind == DesktopKind::Hyprland ? Hyprpaper(pictures, style, error) : SwayBackground(pictures, style, error);
    }

private:
    // The compositor's outputs in reading order (left to right, then top to bottom).
    // Their names go into a command line the tool parses again: only plain ones.
    QStringList Outputs(QString& error)
    {
        const bool hyprland = m_kind == DesktopKind::Hyprland;
        QByteArray reply;
        if (hyprland ? !Run(QStringLiteral("hyprctl"), {QStringLiteral("monitors"), QStringLiteral("-j")}, error, &reply)
                     : !Run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")}, error, &reply))
            return {};
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
        struct Output {
            QString name;
            int x, y;
        };
        QList<Output> outputs;
        for (const QJsonValue& v : QJsonDocument::fromJson(reply).array()) {
            const QJsonObject o = v.toObject();
            if (!hyprland && !o.value(QStringLiteral("active")).toBool()) continue;
            const QString name = o.value(QStringLiteral("name")).toString();
            if (!plain.match(name).hasMatch()) continue;
            const QJsonObject rect = hyprland ? o : o.value(QStringLiteral("rect")).toObject();
            outputs.append({name, rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt()});
        }
        std::stable_sort(outputs.begin(), outputs.end(), [](const Output& a, const Output& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        QStringList names;
        for (const Output& o : outputs) names << o.name;
        if (names.isEmpty()) error = QStringLiteral("%1: no output to set the pictures of").arg(DesktopKindName(m_kind));
        return names;
    }

    // (output, picture) pairs; the output "*" is every output.
    bool SwayBackground(const QList<std::pair<QString, QString>>& pictures, WallpaperStyle style, QString& error)
    {
        const QString mode = style == WallpaperStyle::Center ? QStringLiteral("center")
                           : style == WallpaperStyle::Tile   ? QStringLiteral("tile")
                           : style == WallpaperStyle::Fill   ? QStringLiteral("fill")
                           : style == WallpaperStyle::Fit    ? QStringLiteral("fit")
                                                             : QStringLiteral("stretch");
        for (const auto& [output, path] : pictures) {
            const QString plain = PlainPathFor(path, error);
            if (plain.isEmpty()) return false;
            if (!Run(QStringLiteral("swaymsg"), {QStringLiteral("output"), output, QStringLiteral("bg"), plain, mode}, error))
                return false;
        }
        return true;
    }

    bool Run(const QString& program, const QStringList& args, QString& error, QByteArray* output = nullptr)
    {
        return RunDesktopTool(*m_runner, program, args, error, output);
    }

    // hyprpaper has no plain centre: "contain" shows the whole picture, which is the
    // closest; tile and cover (its default, used for stretch) it has. Fill is its cover,
    // fit its contain.
    // (monitor, picture) pairs; the monitor "" is every monitor.
    bool Hyprpaper(const QList<std::pair<QString, QString>>& pictures, WallpaperStyle style, QString& error)
    {
        const QString prefix = style == WallpaperStyle::Center || style == WallpaperStyle::Fit ? QStringLiteral("contain:")
                             : style == WallpaperStyle::Tile                                  ? QStringLiteral("tile:")
                                                               : QString();
        QList<QStringList> steps;
        QStringList preloaded;
        for (const auto& [monitor, path] : pictures) {
            const QString plain = PlainPathFor(path, error);
            if (plain.isEmpty()) return false;
            if (!preloaded.contains(plain)) {
                preloaded << plain;
                steps.append({QStringLiteral("hyprpaper"), QStringLiteral("preload"), plain});
            }
            steps.append({QStringLiteral("hyprpaper"), QStringLiteral("wallpaper"), monitor + u',' + prefix + plain});
        }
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

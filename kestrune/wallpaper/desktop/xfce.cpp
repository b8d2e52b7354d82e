// XFCE keeps one picture per monitor and workspace in the xfce4-desktop channel of
// xfconf, under the monitor's RandR name. We set every picture property that exists
// and those of every monitor and workspace the display has, so a fresh account, a
// new monitor and an account with only the legacy "monitor0" properties all show it.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace kestrune::desktop {
namespace {

const QString kChannel = QStringLiteral("xfce4-desktop");

class XfceBackend final : public WallpaperBackend {
public:
    XfceBackend(std::shared_ptr<platform::ProcessRunner> runner, DisplayFactsSource facts)
        : m_runner(std::move(runner)), m_facts(std::move(facts))
    {
    }

    QString Name() const override { return QStringLiteral("xfce"); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        return SetWallpapers({path}, style, error);
    }

    bool SetsPicturePerMonitor() const override { return true; }

    // Each monitor the display has takes its picture in reading order; properties of
    // monitors it does not have (the legacy "monitor0", one unplugged) take the first.
    bool SetWallpapers(const QStringList& paths, WallpaperStyle style, QString& error) override
    {
        if (paths.isEmpty()) {
            error = QStringLiteral("no picture to set");
            return false;
        }
        // xfdesktop's image styles: 1 centred, 2 tiled, 3 stretched, 4 scaled (fit), 5 zoomed (fill).
        const QString imageStyle = style == WallpaperStyle::Center ? QStringLiteral("1")
                                 : style == WallpaperStyle::Tile   ? QStringLiteral("2")
                                 : style == WallpaperStyle::Fit    ? QStringLiteral("4")
                                 : style == WallpaperStyle::Fill   ? QStringLiteral("5")
                                                                   : QStringLiteral("3");
        static const QRegularExpression lastImage(
            QStringLiteral("^/backdrop/screen[0-9]+/monitor[^/]+/workspace[0-9]+/last-image$"));
        QStringList properties;
        QHash<QString, QString> pictureOf;
        const platform::ProcessOutcome list = m_runner->Run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), kChannel, QStringLiteral("-l")});
        if (list.ok()) {
            for (const QString& line : QString::fromUtf8(list.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
                if (lastImage.match(line.trimmed()).hasMatch()) properties << line.trimmed();
            }
        }
        // Monitor names go into a property path: only a plain name will do.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
        const std::optional<DisplayFacts> facts = m_facts ? m_facts() : std::nullopt;
        if (facts) {
            QList<MonitorArea> monitors = facts->monitors;
            std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorArea& a, const MonitorArea& b) {
                return a.rect.left() != b.rect.left() ? a.rect.left() < b.rect.left() : a.rect.top() < b.rect.top();
            });
            int k = 0;
            for (const MonitorArea& monitor : monitors) {
                if (!plain.match(monitor.name).hasMatch()) continue;
                const QString& picture = paths.at(k++ % paths.size());
                for (int w = 0; w < facts->workspaces; ++w) {
                    const QString p = QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/last-image").arg(monitor.name).arg(w);
                    if (!properties.contains(p)) properties << p;
                    pictureOf.insert(p, picture);
                }
            }
        }
        if (properties.isEmpty()) {
            error = QStringLiteral("XFCE: no monitor to set the picture of (the X display tells none)");
            return false;
        }
        for (const QString& property : properties) {
            const QString styleProperty = property.left(property.size() - int(qstrlen("last-image"))) + QStringLiteral("image-style");
            if (!Set(property, QStringLiteral("string"), pictureOf.value(property, paths.first()), error)) return false;
            if (!Set(styleProperty, QStringLiteral("int"), imageStyle, error)) return false;
        }
        return true;
    }

private:
    bool Set(const QString& property, const QString& type, const QString& value, QString& error)
    {
        const platform::ProcessOutcome r = m_runner->Run(
            QStringLiteral("xfconf-query"),
            {QStringLiteral("-c"), kChannel, QStringLiteral("-p"), property, QStringLiteral("-n"), QStringLiteral("-t"), type,
             QStringLiteral("-s"), value});
        if (r.ok()) return true;
        error = r.describe(QStringLiteral("xfconf-query"));
        return false;
    }

    std::shared_ptr<platform::ProcessRunner> m_runner;
    DisplayFactsSource m_facts;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateXfceBackend(std::shared_ptr<platform::ProcessRunner> runner, DisplayFactsSource facts)
{
    if (!facts) facts = [] { return ReadDisplayFacts(); };
    return std::make_unique<XfceBackend>(std::move(runner), std::move(facts));
}

} // namespace kestrune::desktop

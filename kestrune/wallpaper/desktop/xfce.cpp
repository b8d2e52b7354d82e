// XFCE keeps one picture per monitor and workspace in the xfce4-desktop channel of
// xfconf; we set every existing one, or create the primary monitor's first.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

#include <QtCore/QRegularExpression>

namespace kestrune::desktop {
namespace {

const QString kChannel = QStringLiteral("xfce4-desktop");

class XfceBackend final : public WallpaperBackend {
public:
    XfceBackend(std::shared_ptr<platform::ProcessRunner> runner, QString primaryMonitor)
        : m_runner(std::move(runner)), m_primaryMonitor(std::move(primaryMonitor))
    {
        // Monitor names go into a property path: only a plain name will do.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
        if (!plain.match(m_primaryMonitor).hasMatch()) m_primaryMonitor = QStringLiteral("0");
    }

    QString Name() const override { return QStringLiteral("xfce"); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        // xfdesktop's image styles: 1 centred, 2 tiled, 3 stretched.
        const QString imageStyle = style == WallpaperStyle::Center ? QStringLiteral("1")
                                 : style == WallpaperStyle::Tile   ? QStringLiteral("2")
                                                                   : QStringLiteral("3");
        static const QRegularExpression lastImage(
            QStringLiteral("^/backdrop/screen[0-9]+/monitor[^/]+/workspace[0-9]+/last-image$"));
        QStringList properties;
        const platform::ProcessOutcome list = m_runner->Run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), kChannel, QStringLiteral("-l")});
        if (list.ok()) {
            for (const QString& line : QString::fromUtf8(list.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
                if (lastImage.match(line.trimmed()).hasMatch()) properties << line.trimmed();
            }
        }
        if (properties.isEmpty()) {
            properties << QStringLiteral("/backdrop/screen0/monitor%1/workspace0/last-image").arg(m_primaryMonitor);
        }
        for (const QString& property : properties) {
            const QString styleProperty = property.left(property.size() - int(qstrlen("last-image"))) + QStringLiteral("image-style");
            if (!Set(property, QStringLiteral("string"), path, error)) return false;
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
    QString m_primaryMonitor;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateXfceBackend(std::shared_ptr<platform::ProcessRunner> runner, QString primaryMonitor)
{
    return std::make_unique<XfceBackend>(std::move(runner), std::move(primaryMonitor));
}

} // namespace kestrune::desktop

// GNOME, Unity, Budgie, Cinnamon and MATE keep the wallpaper in GSettings; we set
// the keys with the gsettings tool, each value written as a quoted GVariant string.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

namespace kestrune::desktop {
namespace {

// Holds the schema chosen for the desktop kind and a key list read lazily from gsettings, so a
// backend object serves one desktop kind.
class GSettingsBackend final : public WallpaperBackend {
public:
    GSettingsBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner)
        : m_kind(kind), m_runner(std::move(runner))
    {
        // Cinnamon and MATE have their own schemas; every other kind, including GNOME, Unity and
        // Budgie, falls back to the GNOME schema.
        switch (kind) {
        case DesktopKind::Cinnamon:
            m_schema = QStringLiteral("org.cinnamon.desktop.background");
            break;
        case DesktopKind::Mate:
            m_schema = QStringLiteral("org.mate.background");
            break;
        default:
            m_schema = QStringLiteral("org.gnome.desktop.background");
            break;
        }
    }

    QString Name() const override { return DesktopKindName(m_kind); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        // The three desktops share the option names.
        const QString options = style == WallpaperStyle::Center ? QStringLiteral("centered")
                              : style == WallpaperStyle::Tile   ? QStringLiteral("wallpaper")
                              : style == WallpaperStyle::Fill   ? QStringLiteral("zoom")
                              : style == WallpaperStyle::Fit    ? QStringLiteral("scaled")
                                                                : QStringLiteral("stretched");
        // The options are written before the picture; if a later key fails, the new option stays
        // set and the error comes from that later key.
        if (!Set(QStringLiteral("picture-options"), GVariantStringLiteral(options), error)) return false;
        // MATE's schema takes a plain file path under picture-filename rather than a URI, so it
        // stops here after one more write.
        if (m_kind == DesktopKind::Mate) return Set(QStringLiteral("picture-filename"), GVariantStringLiteral(path), error);
        // Built once so the same quoted URI goes to both the light and dark keys.
        const QString uri = GVariantStringLiteral(FileUri(path));
        if (!Set(QStringLiteral("picture-uri"), uri, error)) return false;
        // The dark-style picture exists from GNOME 42 on; older schemas lack the key.
        if (m_kind != DesktopKind::Cinnamon && HasKey(QStringLiteral("picture-uri-dark"))) {
            return Set(QStringLiteral("picture-uri-dark"), uri, error);
        }
        return true;
    }

private:
    bool Set(const QString& key, const QString& value, QString& error)
    {
        // Runs "gsettings set <schema> <key> <value>" with the value already quoted, so gsettings
        // parses it as a string.
        const platform::ProcessOutcome r =
            m_runner->Run(QStringLiteral("gsettings"), {QStringLiteral("set"), m_schema, key, value});
        if (r.ok()) return true;
        error = r.describe(QStringLiteral("gsettings"));
        return false;
    }

    bool HasKey(const QString& key)
    {
        // The key list is fetched once per object; a failed list-keys still sets the flag and
        // leaves the list empty, so every later HasKey answers false without retrying.
        if (!m_keysRead) {
            const platform::ProcessOutcome r = m_runner->Run(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), m_schema});
            // One key name per output line, blank lines dropped.
            if (r.ok()) m_keys = QString::fromUtf8(r.standardOutput).split(u'\n', Qt::SkipEmptyParts);
            m_keysRead = true;
        }
        return m_keys.contains(key);
    }

    DesktopKind m_kind;
    std::shared_ptr<platform::ProcessRunner> m_runner;
    QString m_schema;
    bool m_keysRead = false;
    QStringList m_keys;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateGSettingsBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner)
{
    return std::make_unique<GSettingsBackend>(kind, std::move(runner));
}

} // namespace kestrune::desktop

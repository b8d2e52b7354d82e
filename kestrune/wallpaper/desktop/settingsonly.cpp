// Without any display there is nothing to draw on: the style and the picture are
// recorded in the desktop settings, as the system route does, and nothing else.
#include "wallpaper/desktop/backend.h"

#include <utility>

namespace kestrune::desktop {
namespace {

class SettingsOnlyBackend final : public WallpaperBackend {
public:
    explicit SettingsOnlyBackend(std::function<void(const QString&, const QString&)> write) : m_write(std::move(write))
    {
    }

    QString Name() const override { return QStringLiteral("none"); }
    bool SetsPicture() const override { return false; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString&) override
    {
        // Centre writes "1" as its style as well: tiling is what tells it from stretch.
        // Fill and fit are the system's own "10" and "6".
        const char* tile = style == WallpaperStyle::Tile ? "1" : "0";
        const char* wallpaperStyle = style == WallpaperStyle::Stretch ? "2"
                                   : style == WallpaperStyle::Fill    ? "10"
                                   : style == WallpaperStyle::Fit     ? "6"
                                                                      : "1";
        if (m_write) {
            m_write(QStringLiteral("TileWallpaper"), QString::fromLatin1(tile));
            m_write(QStringLiteral("WallpaperStyle"), QString::fromLatin1(wallpaperStyle));
            m_write(QStringLiteral("Wallpaper"), path);
        }
        return true;
    }

private:
    std::function<void(const QString&, const QString&)> m_write;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateSettingsOnlyBackend(
    std::function<void(const QString& name, const QString& value)> writeDesktopSetting)
{
    return std::make_unique<SettingsOnlyBackend>(std::move(writeDesktopSetting));
}

} // namespace kestrune::desktop

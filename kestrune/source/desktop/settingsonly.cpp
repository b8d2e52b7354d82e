// Without any display there is nothing to draw on: the style and the picture are
// recorded in the desktop settings, as the system route does, and nothing else.
#include "backend.h"

#include "kestrune/registry.h"

namespace kestrune::desktop {
namespace {

class SettingsOnlyBackend final : public WallpaperBackend {
public:
    QString Name() const override { return QStringLiteral("none"); }
    bool SetsPicture() const override { return false; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString&) override
    {
        // Centre writes "1" as its style as well: tiling is what tells it from stretch.
        const char* tile = style == WallpaperStyle::Tile ? "1" : "0";
        const char* wallpaperStyle = style == WallpaperStyle::Stretch ? "2" : "1";
        CRegistry::SetRegString(kRegKeyDesktop, QStringLiteral("TileWallpaper"), QString::fromLatin1(tile));
        CRegistry::SetRegString(kRegKeyDesktop, QStringLiteral("WallpaperStyle"), QString::fromLatin1(wallpaperStyle));
        CRegistry::SetRegString(kRegKeyDesktop, QStringLiteral("Wallpaper"), path);
        return true;
    }
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateSettingsOnlyBackend()
{
    return std::make_unique<SettingsOnlyBackend>();
}

} // namespace kestrune::desktop

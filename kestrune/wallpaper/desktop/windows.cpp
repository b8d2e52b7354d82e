// Windows: the shell's Active Desktop object when it can be created and really
// answers (some shells say "not implemented" to everything), else the desktop
// settings strings and the system-parameters call.
#include "wallpaper/desktop/backend.h"

#ifdef Q_OS_WIN


#include <QtCore/QDir>

#include <windows.h>
#include <wininet.h>
#include <shlobj.h>

namespace kestrune::desktop {
namespace {

class WindowsBackend final : public WallpaperBackend {
public:
    WindowsBackend()
    {
        IActiveDesktop* desktop = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                                       reinterpret_cast<void**>(&desktop))) && desktop) {
            WALLPAPEROPT probe{sizeof(WALLPAPEROPT), 0};
            if (desktop->GetWallpaperOptions(&probe, 0) == E_NOTIMPL) {
                desktop->Release();
                desktop = nullptr;
            }
        }
        m_pActiveDesktop = desktop;
    }
    ~WindowsBackend() override
    {
        if (m_pActiveDesktop) m_pActiveDesktop->Release();
    }

    QString Name() const override { return QStringLiteral("windows"); }
    bool SetsPicture() const override { return m_pActiveDesktop != nullptr; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString&) override
    {
        const QString native = QDir::toNativeSeparators(path);
        const auto* wide = reinterpret_cast<const wchar_t*>(native.utf16());
        if (m_pActiveDesktop) {
            COMPONENTSOPT components{sizeof(COMPONENTSOPT), TRUE, TRUE};
            m_pActiveDesktop->SetDesktopItemOptions(&components, 0);
            const DWORD wpStyle = style == WallpaperStyle::Center ? WPSTYLE_CENTER
                                : style == WallpaperStyle::Tile   ? WPSTYLE_TILE
                                                                  : WPSTYLE_STRETCH;
            WALLPAPEROPT options{sizeof(WALLPAPEROPT), wpStyle};
            m_pActiveDesktop->SetWallpaperOptions(&options, 0);
            m_pActiveDesktop->SetWallpaper(wide, 0);
            m_pActiveDesktop->ApplyChanges(AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH);
            return true;
        }
        if (m_write) {
            m_write(QStringLiteral("TileWallpaper"),
                    style == WallpaperStyle::Tile ? QStringLiteral("1") : QStringLiteral("0"));
            m_write(QStringLiteral("WallpaperStyle"),
                    style == WallpaperStyle::Stretch ? QStringLiteral("2") : QStringLiteral("1"));
        }
        SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(wide), SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE);
        return true;
    }

private:
    IActiveDesktop* m_pActiveDesktop = nullptr;

public:
    std::function<void(const QString&, const QString&)> m_write;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateWindowsBackend(const DesktopContext& context)
{
    auto backend = std::make_unique<WindowsBackend>();
    backend->m_write = context.writeDesktopSetting;
    return backend;
}

} // namespace kestrune::desktop

#endif // Q_OS_WIN

// Windows: the Windows layer's route, chosen once: the shell's Active Desktop object
// when it can be created and really answers (some shells say "not implemented" to
// everything), else the desktop's style values and the system-parameters call.
#include "wallpaper/desktop/backend.h"

#ifdef Q_OS_WIN

#include "kestrune/base/systemerror.h"
#include "winlayer/desktop.h"

#include <QtCore/QDir>

namespace kestrune::desktop {
namespace {

class WindowsBackend final : public WallpaperBackend {
public:
    QString Name() const override { return QStringLiteral("windows"); }
    bool SetsPicture() const override { return m_wallpaper.UsesActiveDesktop(); }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString&) override
    {
        const win::DesktopWallpaper::Result r =
            m_wallpaper.Set(QDir::toNativeSeparators(path).toStdWString(), int(style));
        // As the desktop settings' other writers: the box, and the picture is set anyway.
        if (r.styleWrite != 0)
            platform::ReportRegistryError(QStringLiteral("SetRegString"), platform::SystemError::FromWindows(r.styleWrite));
        return true;
    }

private:
    win::DesktopWallpaper m_wallpaper;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateWindowsBackend(const DesktopContext&)
{
    return std::make_unique<WindowsBackend>();
}

} // namespace kestrune::desktop

#endif // Q_OS_WIN

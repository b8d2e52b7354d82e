// WallPaperManager: checks the picture and hands it to the backend chosen at
// construction. The route never changes during the singleton's life.
#include "kestrune/wallpaper/wallpapermanager.h"

#include "wallpaper/desktop/backend.h"

#include "kestrune/base/trace.h"
#include "kestrune/settings/registry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using kestrune::desktop::WallpaperBackend;

WallPaperManager* WallPaperManager::m_pInstance = nullptr;

void WallPaperManager::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new WallPaperManager();
}

void WallPaperManager::StaticCreate(std::unique_ptr<WallpaperBackend> backend)
{
    if (!m_pInstance) m_pInstance = new WallPaperManager(std::move(backend));
}

void WallPaperManager::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

WallPaperManager* WallPaperManager::GetInstance()
{
    StaticCreate();
    return m_pInstance;
}

namespace {

void WriteDesktopSetting(const QString& name, const QString& value)
{
    CRegistry::SetRegString(kRegKeyDesktop, name, value);
}

// What the routes need of the host: the route setting, the primary monitor's name,
// and where the desktop settings are recorded.
kestrune::desktop::DesktopContext HostContext()
{
    kestrune::desktop::DesktopContext context;
    context.settingOverride =
        CRegistry::GetRegString(kRegKeySettings, QStringLiteral("WallpaperDesktop"), QString(), RegRoot::CurrentUser);
    // Only an X11 screen's name is the monitor name xfdesktop uses.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen()) {
        context.primaryMonitor = QGuiApplication::primaryScreen()->name();
    }
    context.writeDesktopSetting = WriteDesktopSetting;
    return context;
}

} // namespace

WallPaperManager::WallPaperManager()
    : WallPaperManager(kestrune::desktop::CreateDefaultBackend(HostContext()))
{
}

WallPaperManager::WallPaperManager(std::unique_ptr<WallpaperBackend> backend)
    : m_pBackend(backend ? std::move(backend) : kestrune::desktop::CreateSettingsOnlyBackend(WriteDesktopSetting))
{
}

WallPaperManager::~WallPaperManager() = default;

namespace {

// The exact path (no pattern is expanded) must name a regular file, links followed.
bool IsRegularFile(const QString& path)
{
    if (path.isEmpty()) return false;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    return info.exists() && info.isFile();
#else
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

} // namespace

void WallPaperManager::SetWallPaper(const QString& path, int style)
{
    QString error;
    if (!ApplyWallPaper(path, style, &error)) KTRACE() << "SetWallPaper:" << error;
}

bool WallPaperManager::ApplyWallPaper(const QString& path, int style, QString* error)
{
    if (!IsRegularFile(path)) {
        if (error) *error = QStringLiteral("%1: no such picture file").arg(path);
        return false;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString why;
    if (!m_pBackend->SetWallpaper(absolute, kestrune::desktop::StyleFromCode(style), why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

bool WallPaperManager::SupportActiveDesktop() const
{
    return m_pBackend->SetsPicture();
}

QString WallPaperManager::GetBackendName() const
{
    return m_pBackend->Name();
}

void WallPaperManager::SetDesktopCaps(int width, int height, int colorDepth)
{
    m_iDesktopWidth = width;
    m_iDesktopHeight = height;
    m_iDesktopColorDepth = colorDepth;
}

// WallPaperManager: checks the picture and hands it to the backend chosen at
// construction. The route never changes during the singleton's life.
#include "kestrune/wallpapermanager.h"

#include "desktop/backend.h"

#include "kestrune/trace.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using kestrune::desktop::WallpaperBackend;

WallPaperManager* WallPaperManager::m_pInstance = nullptr;

void WallPaperManager::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new WallPaperManager();
}

// Ignored when an instance already exists, so it must run before any GetInstance for the given
// backend to be used.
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

WallPaperManager::WallPaperManager()
    : WallPaperManager(kestrune::desktop::CreateDefaultBackend())
{
}

// A null backend falls back to the settings-only one, so m_pBackend is never null and the members
// below use it without a check.
WallPaperManager::WallPaperManager(std::unique_ptr<WallpaperBackend> backend)
    : m_pBackend(backend ? std::move(backend) : kestrune::desktop::CreateSettingsOnlyBackend())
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
    // stat follows links, so a link to a regular file passes, while a directory, a broken link or
    // a missing file fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

} // namespace

void WallPaperManager::SetWallPaper(const QString& path, int style)
{
    QString error;
    // Failures here are only traced; callers that need the reason use ApplyWallPaper.
    if (!ApplyWallPaper(path, style, &error)) KTRACE() << "SetWallPaper:" << error;
}

// error may be null. The backend gets an absolute, cleaned path, e.g. "pics/../a.jpg" with the
// working folder "/home/u" becomes "/home/u/a.jpg". The style code maps through StyleFromCode,
// where any code other than 0 or 1 means stretch.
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

// False for the settings-only backend, which only records the picture in the settings.
bool WallPaperManager::SupportActiveDesktop() const
{
    return m_pBackend->SetsPicture();
}

QString WallPaperManager::GetBackendName() const
{
    return m_pBackend->Name();
}

// The values are only stored here; nothing in this code reads them.
void WallPaperManager::SetDesktopCaps(int width, int height, int colorDepth)
{
    m_iDesktopWidth = width;
    m_iDesktopHeight = height;
    m_iDesktopColorDepth = colorDepth;
}

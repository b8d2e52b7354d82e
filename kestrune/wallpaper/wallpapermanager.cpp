// WallPaperManager: checks the picture and hands it to the backend chosen at
// construction. The route never changes during the singleton's life.
#include "kestrune/wallpaper/wallpapermanager.h"

#include "wallpaper/desktop/backend.h"

#include "kestrune/base/mdump.h"
#include "kestrune/base/utility.h"
#include "kestrune/base/trace.h"
#include "kestrune/settings/registry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include "kestrune/imagekit/imagekit.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using kestrune::desktop::WallpaperBackend;

// Created on first GetInstance and cleared by StaticDestroy.
WallPaperManager* WallPaperManager::m_pInstance = nullptr;

void WallPaperManager::StaticCreate()
{
    if (!m_pInstance) m_pInstance = new WallPaperManager();
}

void WallPaperManager::StaticCreate(std::unique_ptr<WallpaperBackend> backend)
{
    // When an instance already exists, the passed backend is dropped and destroyed here, so an
    // injected backend takes effect only before the first GetInstance.
    if (!m_pInstance) m_pInstance = new WallPaperManager(std::move(backend));
}

void WallPaperManager::StaticDestroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

WallPaperManager* WallPaperManager::GetInstance()
{
    // Makes the default-route instance if none exists, so GetInstance never returns null.
    StaticCreate();
    return m_pInstance;
}

namespace {

void WriteDesktopSetting(const QString& name, const QString& value)
{
    CRegistry::SetRegString(kRegKeyDesktop, name, value);
}

// What the routes need of the host: the route setting and where the desktop settings are recorded.
kestrune::desktop::DesktopContext HostContext()
{
    kestrune::desktop::DesktopContext context;
    // An empty QString when the setting is absent lets the default route choose.
    context.settingOverride =
        CRegistry::GetRegString(kRegKeySettings, QStringLiteral("WallpaperDesktop"), QString(), RegRoot::CurrentUser);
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

WallPaperManager::~WallPaperManager()
{
    // Joins a running change first; destroying a still-joinable std::thread would call
    // std::terminate.
    WaitForChange();
}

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
    // stat follows symbolic links, so a link to a regular file passes, while a directory or device
    // fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

// The picture's type from its first bytes, without decoding: a desktop handed a
// file it cannot read shows a plain colour and says nothing.
bool IsReadablePicture(const QString& path, QString& error)
{
    QFile file;
    if (!kestrune::OpenRegularFileForReading(file, path)) {
        // The fallback text covers an open failure that leaves no error string.
        error = QStringLiteral("%1: %2").arg(path, file.errorString().isEmpty() ? QStringLiteral("cannot be read") : file.errorString());
        return false;
    }
    // Only the first 4096 bytes are read; the type comes from those bytes together with the
    // suffix.
    const QByteArray head = file.read(4096);
    const kestrune::ImageType type = kestrune::DetectImageType(head, QFileInfo(path).suffix());
    if (type == kestrune::ImageType::Unknown || !kestrune::CanReadImageType(type)) {
        // The words of the image kit's own refusal, which our root-window route gives.
        error = QStringLiteral("%1: unknown type: %2")
                    .arg(path, head.isEmpty() ? QStringLiteral("empty file") : QStringLiteral("not a picture type this program reads"));
        return false;
    }
    return true;
}

} // namespace

bool WallPaperManager::Prepare(const QString& path, QString& absolute, QString& error)
{
    if (!IsRegularFile(path)) {
        error = QStringLiteral("%1: no such picture file").arg(path);
        return false;
    }
    // absolute is set before the content check, so it holds a value even when the picture is
    // refused.
    absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return IsReadablePicture(absolute, error);
}

void WallPaperManager::SetWallPaper(const QString& path, int style)
{
    QString error;
    if (!ApplyWallPaper(path, style, &error)) KTRACE() << "SetWallPaper:" << error;
}

bool WallPaperManager::ApplyWallPaper(const QString& path, int style, QString* error)
{
    // Synchronous: any worker still running is joined first so two changes never reach the backend
    // together.
    WaitForChange();
    QString absolute;
    QString why;
    if (!Prepare(path, absolute, why) || !m_pBackend->SetWallpaper(absolute, kestrune::desktop::StyleFromCode(style), why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

bool WallPaperManager::StartWallPaperChange(const QString& path, int style)
{
    if (IsChanging()) return false;
    // m_changing drops before the worker's thread returns, so the thread may still need joining
    // even though no change runs.
    WaitForChange();  // the last one has ended: only its thread is left to join
    QString absolute;
    QString error;
    if (!Prepare(path, absolute, error)) {
        KTRACE() << "SetWallPaper:" << error;
        // Only a running change returns false; a picture refused by Prepare is traced, and the
        // call still reports true.
        return true;
    }
    StartWorker([this, absolute, style] {
        QString why;
        if (!m_pBackend->SetWallpaper(absolute, kestrune::desktop::StyleFromCode(style), why)) {
            KTRACE() << "SetWallPaper:" << why;
        }
    });
    return true;
}

bool WallPaperManager::StartComposedChange(std::function<bool(QString& why)> make, const QString& path, int style)
{
    if (IsChanging()) return false;
    WaitForChange();
    // make runs on the worker, before Prepare, because the composed file exists only after make
    // has written it.
    StartWorker([this, make = std::move(make), path, style] {
        QString why;
        QString absolute;
        if (!make(why) || !Prepare(path, absolute, why) ||
            !m_pBackend->SetWallpaper(absolute, kestrune::desktop::StyleFromCode(style), why)) {
            KTRACE() << "SetWallPaper:" << why;
        }
    });
    return true;
}

bool WallPaperManager::StartMonitorsChange(const QStringList& paths, int style)
{
    if (IsChanging()) return false;
    WaitForChange();
    QStringList usable;
    for (const QString& path : paths) {
        QString absolute;
        QString error;
        if (Prepare(path, absolute, error)) {
            usable << absolute;
        } else {
            KTRACE() << "SetWallPaper:" << error;
        }
    }
    // True with nothing started when every path failed its checks.
    if (usable.isEmpty()) return true;
    StartWorker([this, usable, style] {
        QString why;
        if (!m_pBackend->SetWallpapers(usable, kestrune::desktop::StyleFromCode(style), why)) KTRACE() << "SetWallPaper:" << why;
    });
    return true;
}

bool WallPaperManager::SupportsPerMonitor() const
{
    return m_pBackend->SetsPicturePerMonitor();
}

void WallPaperManager::StartWorker(std::function<void()> work)
{
    // Set before the thread starts, so IsChanging is already true when StartWorker returns; the
    // worker clears it after work.
    m_changing.store(true);
    // The desktop's tools may take their whole time limit (a hung desktop service):
    // never on the user-interface thread.
    m_worker = std::thread([this, work = std::move(work)] {
        CMiniDumper::EnableForThread();  // a crash here still writes the dump
        work();
        m_changing.store(false);
    });
}

// Checks only that a regular file exists; the content is tested later by Prepare.
bool WallPaperManager::HasPictureFile(const QString& path)
{
    return IsRegularFile(path);
}

bool WallPaperManager::IsChanging() const
{
    return m_changing.load();
}

void WallPaperManager::WaitForChange()
{
    if (m_worker.joinable()) m_worker.join();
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
    // Only stored here.
    m_iDesktopWidth = width;
    m_iDesktopHeight = height;
    m_iDesktopColorDepth = colorDepth;
}

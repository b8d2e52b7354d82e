// File, path and shell helpers. Every function returns owned strings: results of
// one call never change under the caller's feet, and any path length works.
#include "kestrune/base/utility.h"

#include "base/fileops.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include "winlayer/desktop.h"
#include "winlayer/system.h"

#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune {
namespace {

// Empty means no override. SetProgramFolder stores the override here, and ProgramFolder checks it
// first on every call.
QString& ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

// A default-constructed provider is empty, so GetTrayWndRect uses the platform lookup until
// SetTrayRectProvider installs one.
TrayRectProvider& TrayProvider()
{
    static TrayRectProvider provider;
    return provider;
}

QString DetectProgramFolder()
{
#ifdef Q_OS_WIN
    std::wstring buf(512, L'\0');
    // The buffer starts at 512 characters and doubles while the returned length fills it, since a
    // full buffer means the name was cut. For example, a 600-character path fails at 512 and
    // succeeds at 1024.
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    QString path = QString::fromStdWString(buf);
    // Keeps the trailing backslash. With no backslash, lastIndexOf gives -1 and the result is
    // empty.
    return path.left(path.lastIndexOf(u'\\') + 1);
#else
    // The executable, not the library: /proc/self/exe names the running program.
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Falls back to Qt's application path only when an application object exists, and to the
    // current folder as a last resort.
    if (exe.isEmpty() && QCoreApplication::instance()) exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty()) return QStringLiteral("./");
    return QFileInfo(exe).absolutePath() + u'/';
#endif
}

// Orders by raw UTF-16 code units, with no locale rules or case folding, so "B" sorts before "a".
bool CodeUnitLess(const QString& a, const QString& b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

} // namespace

QString ProgramFolder()
{
    // An override wins on every call. Otherwise detection runs once and its result is reused.
    if (!ProgramFolderOverride().isEmpty()) return ProgramFolderOverride();
    static const QString detected = DetectProgramFolder();
    return detected;
}

void SetProgramFolder(const QString& folder)
{
    QString f = folder;
    // Appends a separator so that ProgramFolder() + relative joins directly: "/opt/app" becomes
    // "/opt/app/". An empty folder clears the override.
    if (!f.isEmpty() && !f.endsWith(NativeSeparator()) && !f.endsWith(u'/')) f += NativeSeparator();
    ProgramFolderOverride() = f;
}

QChar NativeSeparator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

bool IsAbsolutePath(const QString& path)
{
#ifdef Q_OS_WIN
    // Drive paths and UNC shares; "\x" without a drive stays relative, as stored files expect.
    if (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) return true;
    // Two leading separators of either kind mark a UNC share path.
    return path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//"));
#else
    return path.startsWith(u'/');
#endif
}

bool OpenRegularFileForReading(QFile& file, const QString& path)
{
    // Any file already open is closed first, so a failed call always leaves the file closed.
    if (file.isOpen()) file.close();
    if (path.isEmpty()) return false;
#ifdef Q_OS_WIN
    if (!QFileInfo(path).isFile()) return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#else
    int why = 0;
    // The descriptor comes from OpenRegularFile. After a successful open the QFile owns and closes
    // it; after a failed open it is closed here.
    const int fd = kestrune::platform::OpenRegularFile(path, why);
    if (fd < 0) return false;
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

void SetTrayRectProvider(TrayRectProvider provider)
{
    TrayProvider() = std::move(provider);
}

} // namespace kestrune

// The match is exact and case-sensitive, without the dot: "JPG" or ".jpg" returns 0, like any
// unknown extension.
int FindType(const QString& extension)
{
    struct Entry {
        const char16_t* ext;
        int type;
    };
    static constexpr Entry kTable[] = {
        {u"bmp", 1}, {u"gif", 2}, {u"jpg", 3}, {u"jpeg", 3}, {u"png", 4},
        {u"tif", 6}, {u"tiff", 6}, {u"tga", 7}, {u"wmf", 10}, {u"emf", 10},
    };
    for (const Entry& e : kTable) {
        if (extension == QStringView(e.ext)) return e.type;
    }
    return 0;
}

QString FindExtension(const QString& path)
{
    // The last dot is searched over the whole path, so "dir.v2/file" gives "v2/file".
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString ExtractExtension(const QString& path)
{
    // Returns the path before the last dot: "a/b.png" gives "a/b". With no dot, the result is
    // empty.
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.left(dot);
}

QString ExtractFileTitle(const QString& path)
{
    // Only the native separator counts, so a path without one gives an empty result.
    const qsizetype sep = path.lastIndexOf(kestrune::NativeSeparator());
    return sep < 0 ? QString() : path.mid(sep + 1);
}

bool GetFileWholePath(const QString& name, QString& out)
{
    // out is cleared first, so it is empty whenever false is returned.
    out.clear();
    if (name.isEmpty()) return false;
    // Asked of the file's entry rather than by opening it: opening a FIFO waits for a writer.
    const QFileInfo info(name);
    if (!info.isFile() || !info.isReadable()) return false;
    out = QDir::toNativeSeparators(info.absoluteFilePath());
    return true;
}

bool IsFileExist(const QString& path)
{
    if (path.isEmpty()) return false;
    // The exact path: no wildcard expansion. A dangling link is still an entry.
    const QFileInfo info(path);
    // exists() follows links, so isSymLink() is needed to count a link whose target is gone.
    return info.exists() || info.isSymLink();
}

QString ModulePathStrcat(const QString& relative)
{
    return kestrune::ProgramFolder() + relative;
}

QString CheckRelativePath(const QString& path)
{
    // Empty and absolute paths pass through unchanged; others are taken relative to the program
    // folder.
    if (path.isEmpty() || kestrune::IsAbsolutePath(path)) return path;
#ifdef Q_OS_WIN
    return ModulePathStrcat(path);
#else
    // Stored files written on Windows say "data\x.png".
    QString relative = path;
    relative.replace(u'\\', u'/');
    return ModulePathStrcat(relative);
#endif
}

QString CheckSaveRelativePath(const QString& path)
{
    if (path.isEmpty()) return path;
    const QString folder = kestrune::ProgramFolder();
#ifdef Q_OS_WIN
    // Windows paths are case-insensitive; the stored relative path is lower case.
    if (!path.startsWith(folder, Qt::CaseInsensitive)) return path;
    return path.mid(folder.size()).toLower();
#else
    // Only paths inside the program folder are made relative. With folder "/opt/app/",
    // "/opt/app/data/x.png" gives "data/x.png", and any other path returns unchanged.
    if (!path.startsWith(folder)) return path;
    return path.mid(folder.size());
#endif
}

void GetTrayWndRect(SRect& out)
{
    // If the provider returns nothing or an empty rectangle, it is ignored and the platform result
    // is used.
    if (const kestrune::TrayRectProvider& provider = kestrune::TrayProvider()) {
        if (const std::optional<SRect> r = provider(); r && !r->IsRectEmpty()) {
            out = *r;
            return;
        }
    }
#ifdef Q_OS_WIN
    const kestrune::win::Rect r = kestrune::win::GetTrayWndRect();
    out = SRect(r.left, r.top, r.right, r.bottom);
#else
    // Without a GUI application or a screen, out is left as the caller passed it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // No tray to ask: a 150 x 30 rectangle in the work area's bottom-right corner.
    out = SRect::FromQRect(screen->availableGeometry());
    // For example, a work area from 0,0 to 1920,1040 gives 1770,1010 to 1920,1040.
    out.left = out.right - 150;
    out.top = out.bottom - 30;
#endif
}

quint32 FindSpeicifiedProcess(const QString& executableName)
{
    if (executableName.isEmpty()) return 0;
#ifdef Q_OS_WIN
    return quint32(kestrune::win::FindProcess(executableName.toStdWString()));
#else
    QList<quint32> pids;
    // Each numeric entry of /proc is taken as a process ID. The IDs are scanned in ascending
    // order, so the lowest matching ID is returned.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const quint32 pid = entry.toUInt(&ok);
        if (ok) pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (quint32 pid : pids) {
        const QString dir = QStringLiteral("/proc/%1/").arg(pid);
        // The executable's file; another user's process hides it, so fall back to
        // the program named on its command line, then to the kernel's short name.
        QString exe = QFile::symLinkTarget(dir + QStringLiteral("exe"));
        // The suffix " (deleted)" is ten characters long and is removed before the name is
        // compared.
        if (exe.endsWith(QStringLiteral(" (deleted)"))) exe.chop(10);
        if (exe.isEmpty()) {
            QFile cmdline(dir + QStringLiteral("cmdline"));
            // The first NUL-separated field of the command line, read from its first 4096 bytes,
            // is the program as it was invoked.
            if (cmdline.open(QIODevice::ReadOnly)) exe = QString::fromLocal8Bit(cmdline.read(4096).split('\0').value(0));
        }
        if (exe.isEmpty()) {
            QFile comm(dir + QStringLiteral("comm"));
            if (comm.open(QIODevice::ReadOnly)) exe = QString::fromLocal8Bit(comm.readAll().trimmed());
        }
        const QString name = exe.mid(exe.lastIndexOf(u'/') + 1);
        // Only the last path part is compared, ignoring case. A result of 0 means no match was
        // found.
        if (!name.isEmpty() && name.compare(executableName, Qt::CaseInsensitive) == 0) return pid;
    }
    return 0;
#endif
}

void QuickSortString(QStringList& list, int first, int last, QString& /*scratch: exchanges need none*/)
{
    // The range is clamped to the list and is inclusive at both ends. A range of fewer than two
    // items is left alone.
    first = std::max(first, 0);
    last = std::min<qsizetype>(last, list.size() - 1);
    if (first >= last) return;
    // Equal strings keep their relative order because the sort is stable.
    std::stable_sort(list.begin() + first, list.begin() + last + 1, kestrune::CodeUnitLess);
}

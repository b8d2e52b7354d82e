// POSIX file operations with exact error codes (the registry error box shows them).
#include "base/fileops.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <algorithm>
#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune::platform {

#ifndef Q_OS_WIN

namespace {

int LastErrnoOr(int fallback)
{
    // A zero errno means the failing call set no code; the fallback keeps the result an error
    // either way.
    return errno != 0 ? errno : fallback;
}

} // namespace

// Builds the path one component at a time and stats each prefix: "/a/b" splits into "", "a", "b"
// and checks "/a", then "/a/b", creating only what is missing with mode 0700 or 0755.
SystemError MakePath(const QString& folder, bool privateFolder)
{
    const QString clean = QDir::cleanPath(folder);
    // cleanPath leaves nothing only for an empty folder name, which is reported as not found.
    if (clean.isEmpty()) return SystemError::FromErrno(ENOENT);
    QString path;
    const QStringList parts = clean.split(u'/');
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) path += u'/';
        path += parts[i];
        // After cleanPath only a leading slash leaves an empty part, so the first prefix becomes
        // "/".
        if (parts[i].isEmpty()) continue;  // the root
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return SystemError::FromErrno(ENOTDIR);
            continue;
        }
        // Errors other than "not there", such as EACCES, stop the walk and are not retried as
        // mkdir.
        if (errno != ENOENT) return SystemError::FromErrno(LastErrnoOr(EIO));
        // EEXIST counts as success because the name can appear between stat and mkdir.
        if (::mkdir(native.constData(), privateFolder ? 0700 : 0755) != 0 && errno != EEXIST) {
            return SystemError::FromErrno(LastErrnoOr(EIO));
        }
    }
    return {};
}

int OpenRegularFile(const QString& path, int& error)
{
    // Reset first, so a returned descriptor always comes with a zero error.
    error = 0;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is
    // checked on what was opened, not on the name, which may change meanwhile.
    int fd;
    // Retried only when a signal interrupts open; any other failure is returned.
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = LastErrnoOr(EIO);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = LastErrnoOr(EIO);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        // Anything neither regular nor a folder (FIFO, socket, device) is reported as ENODEV.
        error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return -1;
    }
    // Reads from here on block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

namespace {

// A file that grows while it is read is still bounded: at most maxBytes + 1 bytes are
// read, and the caller decides what one byte too many means.
ReadOutcome ReadRegular(const QString& path, qint64 maxBytes, QByteArray& out, SystemError& error, bool* whole)
{
    // With whole null the bound is strict and a longer file fails with EFBIG; with whole set the
    // read stops after maxBytes and *whole says whether that was all.
    out.clear();
    error = {};
    int why = 0;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) {
        if (why == ENOENT) return ReadOutcome::Missing;
        error = SystemError::FromErrno(why);
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = SystemError::FromErrno(LastErrnoOr(EIO));
        ::close(fd);
        return ReadOutcome::Failed;
    }
    // In strict mode a file already known to be too large is refused before any byte is read.
    if (!whole && st.st_size > maxBytes) {
        ::close(fd);
        error = SystemError::FromErrno(EFBIG);
        return ReadOutcome::Failed;
    }
    QByteArray data;
    // One byte beyond the expected size, so an unchanged file ends with read returning 0 while
    // room is left: with st_size 10 and maxBytes 100 the buffer holds 11 bytes.
    data.resize(qsizetype(std::min<qint64>(st.st_size, maxBytes)) + 1);
    qsizetype total = 0;
    for (;;) {
        if (total == data.size()) {
            // total can pass maxBytes only once the buffer is maxBytes + 1 and full, which proves
            // the file is longer than the bound.
            if (total > maxBytes) break;
            // Growth for a file that grew: total 11 with maxBytes 100 gives min(101, 4118) = 101.
            data.resize(std::min<qsizetype>(qsizetype(maxBytes) + 1, total * 2 + 4096));
        }
        const ssize_t n = ::read(fd, data.data() + total, size_t(data.size() - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = SystemError::FromErrno(LastErrnoOr(EIO));
            ::close(fd);
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        total += n;
    }
    ::close(fd);
    if (total > maxBytes) {
        if (!whole) {
            error = SystemError::FromErrno(EFBIG);
            return ReadOutcome::Failed;
        }
        // The extra byte only signalled the excess and is dropped.
        total = qsizetype(maxBytes);
        *whole = false;
    } else if (whole) {
        *whole = true;
    }
    data.truncate(total);
    out = std::move(data);
    return ReadOutcome::Read;
}

} // namespace

SystemError ReplaceFileAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    // errno is cleared before each step so that a code left by an earlier call is not reported for
    // this one.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) return SystemError::FromErrno(LastErrnoOr(EACCES));
    errno = 0;
    if (file.write(data) != data.size()) {
        const int e = LastErrnoOr(EIO);
        // Discards the temporary copy, so the existing file is left untouched.
        file.cancelWriting();
        return SystemError::FromErrno(e);
    }
    errno = 0;
    // commit() does not check the flush of what is still buffered: a short write there
    // would replace the old file with a part of the new one, so the flush is asked first.
    if (!file.flush() || !file.commit()) return SystemError::FromErrno(LastErrnoOr(EIO));
    return {};
}

SystemError RemoveFileIfPresent(const QString& path, bool* removed)
{
    if (removed) *removed = false;
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) == 0) {
        if (removed) *removed = true;
        return {};
    }
    // Both mean nothing is at the path, which this function treats as done.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return SystemError::FromErrno(LastErrnoOr(EIO));
}

SystemError KeepFileAside(const QString& path, QString& keptAs)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Tries the bare stamped name first, then "-1" up to "-999" appended to it.
    for (int n = 0; n < 1000; ++n) {
        QString target = path + QStringLiteral(".damaged-") + stamp;
        if (n > 0) target += u'-' + QString::number(n);
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(target);
        // link + unlink never replaces an existing file, unlike rename.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            keptAs = target;
            return {};
        }
        if (errno == EEXIST) continue;
        // These codes mean the file system refuses hard links or the link count is at its limit,
        // so a rename is tried instead.
        if (errno == EPERM || errno == EXDEV || errno == ENOSYS || errno == EMLINK) {
            // File systems without hard links: the name was free a moment ago.
            struct stat st {};
            if (::lstat(to.constData(), &st) == 0) continue;
            if (::rename(from.constData(), to.constData()) == 0) {
                keptAs = target;
                return {};
            }
        }
        // Any other failure ends the attempts with that code.
        return SystemError::FromErrno(LastErrnoOr(EIO));
    }
    // All 1000 names were taken.
    return SystemError::FromErrno(EEXIST);
}

#else // Q_OS_WIN

namespace {

ReadOutcome ReadRegular(const QString& path, qint64 maxBytes, QByteArray& out, SystemError& error, bool* whole)
{
    out.clear();
    error = {};
    const QFileInfo info(path);
    if (!info.exists()) return ReadOutcome::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        // QFileInfo supplies the code: EISDIR for a folder, EACCES for a file that would not open,
        // ENODEV for anything else.
        error = SystemError::FromErrno(info.isDir() ? EISDIR : info.isFile() ? EACCES : ENODEV);
        return ReadOutcome::Failed;
    }
    // Asking for one byte more shows whether the file is longer than the bound.
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes) {
        if (!whole) {
            error = SystemError::FromErrno(EFBIG);
            return ReadOutcome::Failed;
        }
        data.truncate(qsizetype(maxBytes));
        *whole = false;
    } else if (whole) {
        *whole = true;
    }
    out = std::move(data);
    return ReadOutcome::Read;
}

} // namespace

#endif // !Q_OS_WIN

ReadOutcome ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& out, SystemError& error)
{
    // A null whole selects the strict mode, in which a longer file is an error.
    return ReadRegular(path, maxBytes, out, error, nullptr);
}

ReadOutcome ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& out, SystemError& error, bool* whole)
{
    bool dummy = false;
    // The local flag keeps this call in truncating mode even when the caller passes no whole.
    return ReadRegular(path, maxBytes, out, error, whole ? whole : &dummy);
}

} // namespace kestrune::platform

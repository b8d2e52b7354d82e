#include "kestrune/base/utility.h"

#include "base/fileops.h"
#include "base/xdgfolders.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune {
namespace {

QString NamesFolder()
{
    return platform::XdgCacheHome() + QStringLiteral("/wendlow/names");
}

} // namespace

QString PathForNativeName(const QByteArray& native)
{
    const QString decoded = QFile::decodeName(native);
#ifdef Q_OS_WIN
    return decoded;
#else
    if (QFile::encodeName(decoded) == native) return decoded;
    const QByteArray target = native.startsWith('/') ? native : QFile::encodeName(QDir::currentPath()) + '/' + native;
    if (::access(target.constData(), F_OK) != 0) return decoded;  // no file: nothing to name
    // The suffix stays: desktops and our sniffer use it for types without a signature.
    QString suffix;
    const qsizetype dot = native.lastIndexOf('.');
    if (dot > native.lastIndexOf('/')) {
        for (char c : native.mid(dot + 1).left(8)) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) suffix += QLatin1Char(c);
        }
    }
    const QString folder = NamesFolder();
    if (platform::MakePath(folder, true).failed()) return decoded;
    const QString link = folder + u'/' +
                         QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32)) +
                         (suffix.isEmpty() ? QString() : u'.' + suffix);
    const QByteArray linkName = QFile::encodeName(link);
    char current[4096];
    const ssize_t n = ::readlink(linkName.constData(), current, sizeof current);
    if (n >= 0 && QByteArray(current, int(n)) == target) return link;
    ::unlink(linkName.constData());
    return ::symlink(target.constData(), linkName.constData()) == 0 ? link : decoded;
#endif
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern)
{
    QStringList paths;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    const QString prefix = folder.endsWith(u'/') || folder.endsWith(NativeSeparator()) ? folder : folder + NativeSeparator();
#ifdef Q_OS_WIN
    const QDir dir(folder);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Unsorted)) paths << prefix + name;
#else
    // Qt's listing decodes every name, and a name that is not valid UTF-8 loses its
    // bytes on the way: the names are read as bytes here.
    const QByteArray base = QFile::encodeName(prefix);
    DIR* dir = ::opendir(base.constData());
    if (!dir) return paths;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!match.match(QFile::decodeName(name)).hasMatch()) continue;
        const QByteArray native = base + name;
        struct stat st {};
        // Regular files, links followed: a FIFO would hang whoever opens it.
        if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        paths << PathForNativeName(native);
    }
    ::closedir(dir);
#endif
    return paths;
}

bool RemoveNamedFile(const QString& path)
{
#ifndef Q_OS_WIN
    // A link of ours stands for a file whose name has no Unicode form: that file goes,
    // and the link with it.
    if (QFileInfo(path).absolutePath() == QFileInfo(NamesFolder()).absoluteFilePath()) {
        const QByteArray link = QFile::encodeName(path);
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && size_t(n) < sizeof target) {
            if (::unlink(QByteArray(target, int(n)).constData()) != 0) return false;
            ::unlink(link.constData());
            return true;
        }
    }
#endif
    return QFile::remove(path);
}

} // namespace kestrune

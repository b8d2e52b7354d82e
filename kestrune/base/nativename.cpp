#include "kestrune/base/utility.h"

#include "base/fileops.h"
#include "base/xdgfolders.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace kestrune {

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
    const QString folder = platform::XdgCacheHome() + QStringLiteral("/wendlow/names");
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

} // namespace kestrune

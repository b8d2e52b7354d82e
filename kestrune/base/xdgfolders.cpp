/*
 * Resolves the XDG base folders from the environment on each call. A variable counts only when it
 * decodes to an absolute path, which is then cleaned. The home-based folders fall back to $HOME
 * plus a fixed suffix. Config dirs are split on colons, keeping only absolute entries and
 * defaulting to /etc/xdg, so XdgSystemConfigDir always has a last entry to return.
 */
#include "base/xdgfolders.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>

namespace kestrune::platform {
namespace {

QString AbsoluteVariable(const char* name)
{
    const QString value = QFile::decodeName(qgetenv(name));
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString HomeBased(const char* name, const char* below)
{
    const QString value = AbsoluteVariable(name);
    // An unset HOME gives a bare suffix such as "/.config".
    return value.isEmpty() ? QFile::decodeName(qgetenv("HOME")) + QLatin1String(below) : value;
}

} // namespace

QString XdgConfigHome()
{
    return HomeBased("XDG_CONFIG_HOME", "/.config");
}

QString XdgCacheHome()
{
    return HomeBased("XDG_CACHE_HOME", "/.cache");
}

QString XdgRuntimeDir()
{
    return AbsoluteVariable("XDG_RUNTIME_DIR");
}

QStringList XdgConfigDirs()
{
    QStringList dirs;
    for (const QByteArray& part : qgetenv("XDG_CONFIG_DIRS").split(':')) {
        const QString p = QFile::decodeName(part);
        if (!p.isEmpty() && QDir::isAbsolutePath(p)) dirs << QDir::cleanPath(p);
    }
    if (dirs.isEmpty()) dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

QString XdgSystemConfigDir()
{
    return XdgConfigDirs().constLast();
}

} // namespace kestrune::platform

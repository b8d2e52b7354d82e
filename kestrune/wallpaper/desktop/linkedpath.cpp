// A plain stand-in path for tools that split their arguments again: a symbolic link
// with a plain name in our runtime folder.
#include "wallpaper/desktop/backend.h"

#include "base/xdgfolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace kestrune::desktop {

#ifndef Q_OS_WIN

namespace {

bool IsPlain(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'-')) return false;
    for (QChar c : path) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/' ||
                        u == u'.' || u == u'_' || u == u'-' || u == u'+';
        if (!ok) return false;
    }
    return true;
}

QString LinkFolder()
{
    const QString runtime = platform::XdgRuntimeDir();
    return (runtime.isEmpty() ? platform::XdgCacheHome() : runtime) + QStringLiteral("/wendlow");
}

} // namespace

QString PlainPathFor(const QString& path, QString& error)
{
    if (IsPlain(path)) return path;
    const QString folder = LinkFolder();
    if (!IsPlain(folder)) {
        error = QStringLiteral("no plain folder for a link to the picture (%1)").arg(folder);
        return {};
    }
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return {};
    }
    QString suffix;
    for (QChar c : QFileInfo(path).suffix().toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) suffix += c;
    }
    suffix.truncate(8);
    if (!suffix.isEmpty()) suffix.prepend(u'.');
    // Two names in turn, so the link of the picture shown until now is never the one
    // rewritten; links of earlier pictures go once the new one exists.
    const QDir dir(folder);
    const QFileInfoList earlier = dir.entryInfoList({QStringLiteral("wallpaper-*")}, QDir::System | QDir::Files);
    bool zeroInUse = false;
    for (const QFileInfo& old : earlier) zeroInUse = zeroInUse || old.fileName().startsWith(QLatin1String("wallpaper-0"));
    const QString link = folder + (zeroInUse ? QStringLiteral("/wallpaper-1") : QStringLiteral("/wallpaper-0")) + suffix;
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray native = QFile::encodeName(link);
    ::unlink(native.constData());
    if (::symlink(target.constData(), native.constData()) != 0) {
        error = QStringLiteral("cannot link %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    for (const QFileInfo& old : earlier) {
        if (old.isSymLink() && old.absoluteFilePath() != link) QFile::remove(old.absoluteFilePath());
    }
    return link;
}

#endif

} // namespace kestrune::desktop

// Quoting a path for the languages the desktops read (GVariant text, JavaScript,
// URIs), and a plain stand-in path for tools that split their arguments again.
#include "wallpaper/desktop/backend.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace kestrune::desktop {

QString GVariantStringLiteral(const QString& text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'\'') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'\'';
    return out;
}

QString JavaScriptStringLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'"') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            // Line breaks (also U+2028, U+2029) and all non-ASCII as escapes: the script
            // stays ASCII whatever encoding the receiver assumes.
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

QString FileUri(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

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
    for (const char* var : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString base = QFile::decodeName(qgetenv(var));
        if (QDir::isAbsolutePath(base)) return QDir::cleanPath(base) + QStringLiteral("/wendlow");
    }
    return QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/.cache/wendlow");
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

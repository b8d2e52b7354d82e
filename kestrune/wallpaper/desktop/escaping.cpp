// Quoting a path for the languages the desktops read (GVariant text, JavaScript,
// URIs): pure functions of their text.
#include "wallpaper/desktop/backend.h"

#include <QtCore/QUrl>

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

} // namespace kestrune::desktop

// Slide list files.
#include "slidelistfile.h"

#include "kestrune/base/numeric.h"
#include "kestrune/base/stringconversion.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>

namespace wendlow {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unused codes keep
// their C1 control value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString FromCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return out;
}

} // namespace

QString DecodeSlideListText(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    return kestrune::FromAnsi(bytes);
#else
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return FromCp1252(bytes);
#endif
}

bool ReadSlideListFile(const QString& path, QStringList& entries)
{
    QFile file;
    if (!kestrune::OpenRegularFileForReading(file, path)) return false;
    // One line, without its LF or CR LF; false at the end of the file or when the
    // line is longer than any path.
    const auto readLine = [&file](QByteArray& line) {
        line = file.readLine(kMaxSlideListLine + 2);
        if (line.isEmpty()) return false;
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        return line.size() <= kMaxSlideListLine;
    };
    QByteArray line;
    QList<QByteArray> raw;
    if (readLine(line)) {
        const int count = kestrune::ParseInt(QString::fromLatin1(line));
        while (raw.size() < count && readLine(line)) raw.append(line);
    }
    // The encoding is decided for the list as a whole, as a Windows list is one
    // code page throughout.
    QString text = DecodeSlideListText(raw.join('\n'));
    entries = raw.isEmpty() ? QStringList() : text.split(u'\n');
    return true;
}

bool CanStoreInSlideList(const QString& path)
{
    return !path.contains(u'\n') && !path.endsWith(u'\r');
}

bool WriteSlideListFile(const QString& path, const QStringList& entries)
{
    if (path.isEmpty()) return false;
#ifdef Q_OS_WIN
    const QByteArray eol("\r\n");
#else
    const QByteArray eol("\n");
#endif
    QByteArray bytes = kestrune::FormatInt(entries.size()).toLatin1() + eol;
    for (const QString& entry : entries) bytes += kestrune::ToAnsi(entry) + eol;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.flush() && file.commit();
}

QString WorkingSlideListPath()
{
    const QString portable = ModulePathStrcat(QStringLiteral("Slidelist"));
    const QFileInfo folder(portable);
    if (folder.isDir() && folder.isWritable()) return portable + QStringLiteral("/tmp.lsl");
    // Installed for all users: the program folder is read-only.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Wendlow/Slidelist");
    QDir().mkpath(data);
    return data + QStringLiteral("/tmp.lsl");
}

} // namespace wendlow

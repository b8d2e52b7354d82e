// The INI reader and writer. Lines are kept as the raw bytes read, so whatever this
// class does not touch (other sections, comments, other keys, unusual bytes) is
// written back unchanged; only the lines it writes are made anew, in UTF-8 with
// the file's own line ending.
#include "kestrune/base/ini.h"

#include "base/fileops.h"
#include "kestrune/base/numeric.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

QByteArray DefaultEol()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

bool HasEol(const QByteArray& line)
{
    return line.endsWith('\n');
}

// The line's text without its ending (and without a byte-order mark on the first line).
QString LineText(const QByteArray& raw, bool first)
{
    QByteArrayView v(raw);
    if (first && v.startsWith(kBom)) v = v.sliced(3);
    if (v.endsWith('\n')) v.chop(1);
    if (v.endsWith('\r')) v.chop(1);
    return QString::fromUtf8(v);
}

enum class LineKind { Other, Section, Key };

LineKind Parse(const QString& text, QString& name, QString& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
        return LineKind::Section;
    }
    if (trimmed.isEmpty() || trimmed.startsWith(u';')) return LineKind::Other;
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) return LineKind::Other;
    // Blanks around the key and the value are not part of them, as the platform's own
    // profile reader has it: "Name = value" reads "value".
    name = text.left(eq).trimmed();
    value = text.mid(eq + 1).trimmed();
    return LineKind::Key;
}

} // namespace

CIni::CIni(const QString& path, const QString& section) : m_strPath(path), m_strSection(section), m_eol(DefaultEol())
{
    if (path.isEmpty()) return;
    QByteArray data;
    kestrune::platform::SystemError error;
    // Only a regular file is read: a FIFO named like a profile never blocks the reader.
    switch (kestrune::platform::ReadWholeFile(path, kMaxFileSize, data, error)) {
    case kestrune::platform::ReadOutcome::Missing: return;
    case kestrune::platform::ReadOutcome::Failed: m_bReadable = false; return;
    case kestrune::platform::ReadOutcome::Read: break;
    }
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        const qsizetype end = nl < 0 ? data.size() : nl + 1;
        m_lines.append(data.mid(start, end - start));
        start = end;
    }
    const qsizetype firstNl = data.indexOf('\n');
    if (firstNl >= 0) m_eol = (firstNl > 0 && data[firstNl - 1] == '\r') ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

CIni::Found CIni::Find(const QString& key) const
{
    Found found;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        QString name, value;
        const QString text = LineText(m_lines[i], i == 0);
        const LineKind kind = Parse(text, name, value);
        if (kind == LineKind::Section) {
            // Only the first section of that name counts, as lookups stop there.
            if (inSection) break;
            if (found.sectionHeader < 0 && name.compare(m_strSection, Qt::CaseInsensitive) == 0) {
                inSection = true;
                found.sectionHeader = i;
                found.insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        if (!text.trimmed().isEmpty()) found.insertAt = i + 1;
        if (kind == LineKind::Key && found.line < 0 && name.compare(key, Qt::CaseInsensitive) == 0) found.line = i;
    }
    return found;
}

QString CIni::GetString(const QString& key, const QString& defaultValue) const
{
    const Found f = Find(key);
    QString value = defaultValue;
    if (f.line >= 0) {
        QString name;
        Parse(LineText(m_lines[f.line], f.line == 0), name, value);
    }
    return value.left(kMaxValueLength);
}

int CIni::GetInt(const QString& key, int defaultValue) const
{
    return kestrune::ParseInt(GetString(key, kestrune::FormatInt(defaultValue)));
}

bool CIni::GetBool(const QString& key, bool defaultValue) const
{
    return kestrune::ParseInt(GetString(key, kestrune::FormatInt(defaultValue ? 1 : 0))) != 0;
}

double CIni::GetFloat(const QString& key, double defaultValue) const
{
    return kestrune::ParseDouble(GetString(key, kestrune::FormatGeneral(defaultValue)));
}

bool CIni::WriteString(const QString& key, const QString& value)
{
    return Write(key, value);
}

bool CIni::WriteInt(const QString& key, int value)
{
    return Write(key, kestrune::FormatInt(value));
}

bool CIni::WriteBool(const QString& key, bool value)
{
    return Write(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool CIni::WriteFloat(const QString& key, double value)
{
    return Write(key, kestrune::FormatGeneral(value));
}

bool CIni::Write(const QString& key, const QString& value)
{
    const QString k = key.trimmed();
    // A line break would end the line early and could plant other keys in the file.
    const auto breaks = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') || breaks(k) || breaks(value))
        return false;
    if (!m_bReadable) return false;

    const Found f = Find(k);
    const QByteArray text = (k + u'=' + value).toUtf8();
    if (f.line >= 0) {
        const QByteArray& old = m_lines[f.line];
        QByteArray eol;
        if (old.endsWith("\r\n")) eol = QByteArrayLiteral("\r\n");
        else if (old.endsWith('\n')) eol = QByteArrayLiteral("\n");
        const QByteArray bom = (f.line == 0 && old.startsWith(kBom)) ? QByteArray(kBom) : QByteArray();
        m_lines[f.line] = bom + text + eol;
    } else {
        qsizetype at = f.sectionHeader >= 0 ? f.insertAt : m_lines.size();
        if (at > 0 && !HasEol(m_lines[at - 1])) m_lines[at - 1] += m_eol;
        if (f.sectionHeader < 0) {
            m_lines.append(QByteArray("[") + m_strSection.toUtf8() + QByteArray("]") + m_eol);
            at = m_lines.size();
        }
        m_lines.insert(at, text + m_eol);
    }
    m_bDirty = true;
    return m_bAutoFlush ? Flush() : true;
}

bool CIni::Flush()
{
    if (!m_bDirty) return true;
    if (m_strPath.isEmpty() || !m_bReadable) return false;
    QSaveFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QByteArray& line : m_lines) {
        if (file.write(line) != line.size()) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.flush() || !file.commit()) return false;
    m_bDirty = false;
    return true;
}

// Text hive files: parsing, writing, and the read-modify-write under a lock file.
#include "settings/hivestore.h"

#include "base/fileops.h"
#include "base/xdgfolders.h"

#include "kestrune/base/messagebox.h"
#include "kestrune/base/trace.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QStringDecoder>

#include <cerrno>
#include <functional>

namespace kestrune::platform {
namespace {

// Serialize starts every file with this line. Because it begins with ';', Parse skips it as a
// comment.
const QLatin1String kHeader("; Wendlow settings. Written by the program: edit only while it is not running.\n");

// C0 controls (below 0x20) and DEL (0x7f).
bool IsControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

// Key paths and value names are compared case-insensitively here, while the stored spelling is
// kept.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Gives the value of one hex digit in either case, for example 'B' gives 11, and -1 for any other
// character.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Parses a quoted string starting at pos (on the opening quote); pos ends after the
// closing quote.
bool ParseQuoted(const QString& line, qsizetype& pos, QString& out, QString& why)
{
    out.clear();
    if (pos >= line.size() || line[pos] != u'"') {
        why = QStringLiteral("a quoted string was expected");
        return false;
    }
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == u'"') return true;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (pos >= line.size()) break;
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case u'\\': out += u'\\'; break;
        case u'"': out += u'"'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'u': {
            if (pos + 4 > line.size()) {
                why = QStringLiteral("a cut \\u escape");
                return false;
            }
            int v = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = HexDigit(line[pos + i]);
                if (d < 0) {
                    why = QStringLiteral("a bad \\u escape");
                    return false;
                }
                v = v * 16 + d;
            }
            pos += 4;
            out += QChar(char16_t(v));
            break;
        }
        default:
            why = QStringLiteral("an unknown escape \\%1").arg(e);
            return false;
        }
    }
    why = QStringLiteral("a string without its closing quote");
    return false;
}

// The word must start with a lowercase letter and may then hold lowercase letters, digits and
// parentheses, so "hex(7)" passes. A line with no colon gives an empty view, which fails.
bool IsTypeWord(QStringView word)
{
    if (word.isEmpty() || !(word[0] >= u'a' && word[0] <= u'z')) return false;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'(' || u == u')')) return false;
    }
    return true;
}

// Key paths are written inside the brackets without escaping, so a control character such as a
// line feed would split the key line. Such paths are refused.
bool ValidKeyPath(const QString& key)
{
    for (QChar c : key) {
        if (IsControl(c.unicode())) return false;
    }
    return true;
}

} // namespace

// ---- Hive ----

QString Hive::NormalizeKey(const QString& key)
{
    // Drops empty components, so "\Software\\A\" becomes "Software\A". An empty or all-backslash
    // path becomes empty.
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

QString Hive::Escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'"') {
            out += QLatin1String("\\\"");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (IsControl(c)) {
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (QChar::isSurrogate(c)) {
            // A lone half of a pair has no UTF-8 form: keep it as an escape.
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else {
            out += text[i];
        }
    }
    return out;
}

// Lines are split on '\n'. A trailing '\r' is stripped with other trailing blanks, so CRLF files
// parse too. Leading blanks are dropped, and ';' starts a comment only as a line's first character
// after them. A failure returns false with "line N: " in front of the reason, and out keeps the
// keys read until then.
bool Hive::Parse(QByteArrayView text, Hive& out, QString& why)
{
    out.m_keys.clear();
    // The decoder is stateless, so any invalid or cut UTF-8 sequence sets hasError instead of
    // being carried over.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder(text);
    if (decoder.hasError()) {
        why = QStringLiteral("the text is not UTF-8");
        return false;
    }
    if (all.contains(QChar(0))) {
        why = QStringLiteral("the text holds a null character");
        return false;
    }
    const QStringList lines = all.split(u'\n');
    Key* current = nullptr;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        while (!line.isEmpty() && (line.back() == u'\r' || line.back() == u' ' || line.back() == u'\t')) line.chop(1);
        qsizetype start = 0;
        while (start < line.size() && (line[start] == u' ' || line[start] == u'\t')) ++start;
        line = line.mid(start);
        // Line numbers in reasons count from 1.
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                why = where + QStringLiteral("a key without its closing bracket");
                return false;
            }
            // The path between the brackets is normalised. A key that appears again, in any case,
            // is merged into the existing key rather than added twice.
            const QString path = NormalizeKey(line.mid(1, line.size() - 2));
            current = out.FindKey(path);
            if (!current) {
                out.m_keys.append(Key{path, {}});
                current = &out.m_keys.back();
            }
            continue;
        }
        if (!line.startsWith(u'"')) {
            why = where + QStringLiteral("neither a key nor a value");
            return false;
        }
        if (!current) {
            why = where + QStringLiteral("a value before any key");
            return false;
        }
        qsizetype pos = 0;
        QString name;
        if (!ParseQuoted(line, pos, name, why)) {
            why.prepend(where);
            return false;
        }
        // No blanks are allowed between the name, '=' and the value.
        if (pos >= line.size() || line[pos] != u'=') {
            why = where + QStringLiteral("'=' was expected after the value name");
            return false;
        }
        ++pos;
        RegValue value;
        if (pos < line.size() && line[pos] == u'"') {
            QString s;
            if (!ParseQuoted(line, pos, s, why)) {
                why.prepend(where);
                return false;
            }
            // A string value must end at its closing quote.
            if (pos != line.size()) {
                why = where + QStringLiteral("text after the string");
                return false;
            }
            value = RegValue::String(s);
        } else {
            // The word before the first colon names the type. A bad dword fails instead of falling
            // through to Other.
            const QString rest = line.mid(pos);
            const qsizetype colon = rest.indexOf(u':');
            const QStringView type = colon < 0 ? QStringView() : QStringView(rest).left(colon);
            if (!IsTypeWord(type)) {
                why = where + QStringLiteral("a value of unknown form");
                return false;
            }
            if (type == QLatin1String("dword")) {
                const QStringView digits = QStringView(rest).mid(colon + 1);
                // At most 8 digits, so v always fits in quint32: FFFFFFFF is the largest.
                if (digits.isEmpty() || digits.size() > 8) {
                    why = where + QStringLiteral("a DWORD needs 1 to 8 hex digits");
                    return false;
                }
                quint32 v = 0;
                for (QChar c : digits) {
                    const int d = HexDigit(c);
                    if (d < 0) {
                        why = where + QStringLiteral("a DWORD needs 1 to 8 hex digits");
                        return false;
                    }
                    v = v * 16 + quint32(d);
                }
                value = RegValue::Dword(v);
            } else {
                // The whole rest, type word included, is kept as text. For example, hex(7):00 is
                // stored as "hex(7):00", and Serialize writes it back unchanged.
                value.type = RegValue::Type::Other;
                value.text = rest;
            }
        }
        // A repeated name: the later line wins, as it would when applied in order.
        bool replaced = false;
        for (Value& v : current->values) {
            if (SameName(v.name, name)) {
                v.value = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) current->values.append(Value{name, value});
    }
    return true;
}

// Each key is preceded by a blank line, and its path is written as stored. A DWORD is written as 8
// lowercase zero-padded hex digits, so 1 becomes dword:00000001, which Parse reads back.
QByteArray Hive::Serialize() const
{
    QString text = kHeader;
    for (const Key& key : m_keys) {
        text += u'\n';
        text += u'[' + key.path + QLatin1String("]\n");
        for (const Value& v : key.values) {
            text += u'"' + Escape(v.name) + QLatin1String("\"=");
            switch (v.value.type) {
            case RegValue::Type::Dword:
                text += QStringLiteral("dword:%1").arg(v.value.dword, 8, 16, QLatin1Char('0'));
                break;
            case RegValue::Type::String:
                text += u'"' + Escape(v.value.text) + u'"';
                break;
            case RegValue::Type::Other:
                text += v.value.text;
                break;
            }
            text += u'\n';
        }
    }
    return text.toUtf8();
}

// A linear search by case-insensitive path; the path is expected already normalised.
Hive::Key* Hive::FindKey(const QString& path)
{
    for (Key& k : m_keys) {
        if (SameName(k.path, path)) return &k;
    }
    return nullptr;
}

const Hive::Key* Hive::FindKey(const QString& path) const
{
    for (const Key& k : m_keys) {
        if (SameName(k.path, path)) return &k;
    }
    return nullptr;
}

// The key is normalised here, so "A\\B\" finds the key stored as "A\B".
const RegValue* Hive::Find(const QString& key, const QString& name) const
{
    const Key* k = FindKey(NormalizeKey(key));
    if (!k) return nullptr;
    for (const Value& v : k->values) {
        if (SameName(v.name, name)) return &v.value;
    }
    return nullptr;
}

// A new key or value is appended at the end, so the file keeps the order in which things were
// first set.
void Hive::Set(const QString& key, const QString& name, const RegValue& value)
{
    const QString path = NormalizeKey(key);
    Key* k = FindKey(path);
    if (!k) {
        m_keys.append(Key{path, {}});
        k = &m_keys.back();
    }
    for (Value& v : k->values) {
        if (SameName(v.name, name)) {
            v.value = value;
            return;
        }
    }
    k->values.append(Value{name, value});
}

// The key stays in the hive even when its last value is removed.
bool Hive::RemoveValue(const QString& key, const QString& name)
{
    Key* k = FindKey(NormalizeKey(key));
    if (!k) return false;
    return k->values.removeIf([&](const Value& v) { return SameName(v.name, name); }) > 0;
}

// Removes the key and every key below it. The trailing backslash keeps "A\B" from also taking
// "A\BC". An empty path removes nothing.
bool Hive::RemoveKey(const QString& key)
{
    const QString path = NormalizeKey(key);
    if (path.isEmpty()) return false;
    const QString below = path + u'\\';
    return m_keys.removeIf([&](const Key& k) {
        return SameName(k.path, path) || k.path.startsWith(below, Qt::CaseInsensitive);
    }) > 0;
}

// ---- HiveFileStore ----

#ifndef Q_OS_WIN

namespace {

enum class LoadOutcome { Loaded, Missing, Damaged, Failed };

// A missing file yields an empty hive. An EFBIG failure of the size-limited read becomes Damaged
// with the error cleared, so it is kept aside like a file that does not parse.
LoadOutcome LoadHive(const QString& path, Hive& hive, SystemError& error, QString& why)
{
    QByteArray data;
    switch (ReadWholeFile(path, HiveFileStore::kMaxHiveBytes, data, error)) {
    case ReadOutcome::Missing:
        hive = Hive();
        return LoadOutcome::Missing;
    case ReadOutcome::Failed:
        if (error.code == EFBIG) {
            why = QStringLiteral("the file is larger than any settings file can be");
            error = {};
            return LoadOutcome::Damaged;
        }
        return LoadOutcome::Failed;
    case ReadOutcome::Read:
        break;
    }
    return Hive::Parse(data, hive, why) ? LoadOutcome::Loaded : LoadOutcome::Damaged;
}

// Called once per damaged file: the file is gone from its place afterwards, so the
// next read finds none (or a good one) and says nothing.
void WarnKeptAside(const QString& path, const QString& keptAs, const QString& why)
{
    kestrune::ShowMessageBox(QStringLiteral("The settings file %1 was damaged (%2). It is kept as %3, and the "
                                            "settings start again from their defaults.")
                                 .arg(QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(keptAs)),
                             QStringLiteral("Wendlow"), kestrune::MsgButtons::Ok, kestrune::MsgIcon::Warning);
}

// Holds the hive's lock file for a read-modify-write.
class HiveLock {
public:
    // The lock file sits next to the hive, with ".lock" appended. The QLockFile member releases
    // the lock when the HiveLock is destroyed.
    explicit HiveLock(const QString& hivePath) : m_lock(hivePath + QStringLiteral(".lock")) {}
    SystemError Acquire()
    {
        // errno is cleared so that a value left by an earlier call is not reported as this lock's
        // failure.
        errno = 0;
        // Waits up to 10000 ms for another process to release the lock.
        if (m_lock.tryLock(10000)) return {};
        const int saved = errno;
        switch (m_lock.error()) {
        case QLockFile::LockFailedError:
            return SystemError::FromErrno(EWOULDBLOCK);  // another process holds it too long
        case QLockFile::PermissionError:
            return SystemError::FromErrno(saved != 0 ? saved : EACCES);
        default:
            return SystemError::FromErrno(saved != 0 ? saved : EIO);
        }
    }

private:
    QLockFile m_lock;
};

using Change = std::function<bool(Hive&)>;  // true when the hive changed

// The steps run in order: make the folder, take the lock, load, and set a damaged file aside to
// start empty. Then the change runs, and the file is written only when the change reports true and
// the text fits kMaxHiveBytes. The lock is held until the function returns, so another process's
// write cannot fall between this load and this write.
SystemError ModifyHive(RegRoot root, const Change& change)
{
    const QString path = HiveFileStore::HivePath(root);
    if (SystemError e = MakePath(QFileInfo(path).path(), root == RegRoot::CurrentUser); e.failed()) return e;
    HiveLock lock(path);
    if (SystemError e = lock.Acquire(); e.failed()) return e;
    Hive hive;
    SystemError error;
    QString why;
    switch (LoadHive(path, hive, error, why)) {
    case LoadOutcome::Failed:
        return error;
    case LoadOutcome::Damaged: {
        // Never write over a damaged file: it may be all the user has.
        QString keptAs;
        if (SystemError e = KeepFileAside(path, keptAs); e.failed()) return e;
        WarnKeptAside(path, keptAs, why);
        hive = Hive();
        break;
    }
    case LoadOutcome::Loaded:
    case LoadOutcome::Missing:
        break;
    }
    // An unchanged hive is not rewritten.
    if (!change(hive)) return {};
    const QByteArray text = hive.Serialize();
    // A file the next read would refuse as damaged would cost every other setting.
    if (text.size() > HiveFileStore::kMaxHiveBytes) return SystemError::FromErrno(EFBIG);
    return ReplaceFileAtomically(path, text);
}

// Reads without the lock: the file is only ever replaced whole.
std::optional<Hive> ReadHive(RegRoot root, SystemError& error)
{
    // Missing and Failed both give no hive. The caller tells them apart by error, which only
    // Failed sets.
    const QString path = HiveFileStore::HivePath(root);
    Hive hive;
    QString why;
    switch (LoadHive(path, hive, error, why)) {
    case LoadOutcome::Loaded:
        return hive;
    case LoadOutcome::Missing:
    case LoadOutcome::Failed:
        return std::nullopt;
    case LoadOutcome::Damaged:
        break;
    }
    // Keep the damaged file aside now, under the lock and only if it is still damaged;
    // when that is not possible (a machine file we may not change) the defaults apply.
    HiveLock lock(path);
    // The file is loaded again under the lock, because another process may have replaced it since
    // the first read.
    if (!lock.Acquire().failed()) {
        SystemError again;
        if (LoadHive(path, hive, again, why) == LoadOutcome::Damaged) {
            QString keptAs;
            if (!KeepFileAside(path, keptAs).failed()) WarnKeptAside(path, keptAs, why);
        }
    } else {
        KTRACE() << "settings file damaged and locked:" << path << why;
    }
    return std::nullopt;
}

} // namespace

// Both roots use the same relative path, under the user's or the system configuration folder.
QString HiveFileStore::HivePath(RegRoot root)
{
    const QString folder = root == RegRoot::CurrentUser ? XdgConfigHome() : XdgSystemConfigDir();
    return folder + QStringLiteral("/Wendlow/registry.hive");
}

// Returns no value both when the value is absent and when the read failed. Only a set error tells
// the two apart.
std::optional<RegValue> HiveFileStore::Read(RegRoot root, const QString& key, const QString& name, SystemError& error)
{
    error = {};
    const std::optional<Hive> hive = ReadHive(root, error);
    if (!hive) return std::nullopt;
    const RegValue* v = hive->Find(key, name);
    return v ? std::optional<RegValue>(*v) : std::nullopt;
}

// The change reports false when the stored value already equals the new one, so ModifyHive then
// writes nothing.
SystemError HiveFileStore::Write(RegRoot root, const QString& key, const QString& name, const RegValue& value)
{
    if (!ValidKeyPath(key)) return SystemError::FromErrno(EINVAL);
    return ModifyHive(root, [&](Hive& hive) {
        const RegValue* existing = hive.Find(key, name);
        if (existing && *existing == value) return false;
        hive.Set(key, name, value);
        return true;
    });
}

// Checks first without the lock, so nothing is locked or written when the value is absent.
// ModifyHive then loads again under the lock, and RemoveValue reports whether anything was still
// there to remove.
SystemError HiveFileStore::DeleteValue(RegRoot root, const QString& key, const QString& name)
{
    SystemError error;
    const std::optional<Hive> hive = ReadHive(root, error);
    // No folder where the hive would be: there is nothing to delete either.
    if (error.failed() && error.code != ENOTDIR) return error;
    if (!hive || !hive->Find(key, name)) return {};  // nothing to delete: already as wanted
    return ModifyHive(root, [&](Hive& h) { return h.RemoveValue(key, name); });
}

SystemError HiveFileStore::DeleteKey(RegRoot root, const QString& key)
{
    SystemError error;
    std::optional<Hive> hive = ReadHive(root, error);
    if (error.failed() && error.code != ENOTDIR) return error;
    // The trial RemoveKey runs on a copy only to see whether anything matches. The real removal
    // happens on the hive that ModifyHive loads under the lock.
    if (!hive || !Hive(*hive).RemoveKey(key)) return {};
    return ModifyHive(root, [&](Hive& h) { return h.RemoveKey(key); });
}

std::unique_ptr<SettingsStore> CreatePlatformSettingsStore()
{
    return std::make_unique<HiveFileStore>();
}

#endif // !Q_OS_WIN

} // namespace kestrune::platform

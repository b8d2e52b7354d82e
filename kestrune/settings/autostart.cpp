// The logon entry: XDG autostart files on Linux, the Run key on Windows.
#include "settings/autostart.h"

#include "base/fileops.h"
#include "base/xdgfolders.h"
#include "settings/settingsstore.h"

#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include "winlayer/registry.h"
#endif

namespace kestrune::platform {

LogonEntry::~LogonEntry() = default;

// Wraps the whole argument in double quotes, puts a backslash before each '"', '`', '$' and '\',
// and doubles each '%'; every other character is copied as it is. For example, /opt/a$b%c becomes
// "/opt/a\$b%%c".
QString QuoteExecArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        switch (c.unicode()) {
        case u'"':
        case u'`':
        case u'$':
        case u'\\':
            out += u'\\';
            out += c;
            break;
        case u'%':
            out += QLatin1String("%%");
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

// A space becomes "\s" only at index 0, and later spaces stay literal, so " a b" gives "\sa b".
// Backslashes are doubled, so the backslashes QuoteExecArgument adds reach the file as pairs:
// "a\$" is written "a\\$".
QString EscapeDesktopString(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u' ':
            out += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool ParseDesktopExec(const QString& value, QStringList& arguments, QString& why)
{
    arguments.clear();
    // 1. The string value's escapes.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            text += value[i];
            continue;
        }
        // A lone backslash as the last character has nothing to escape.
        if (++i >= value.size()) {
            why = QStringLiteral("a backslash at the end of the value");
            return false;
        }
        switch (value[i].unicode()) {
        case u's': text += u' '; break;
        case u'n': text += u'\n'; break;
        case u't': text += u'\t'; break;
        case u'r': text += u'\r'; break;
        case u'\\': text += u'\\'; break;
        // The pair is kept whole, so "\\$" from the file arrives here as "\$", which the quote
        // rules below then read.
        default:
            // Not a string escape: it belongs to the quoting below.
            text += u'\\';
            text += value[i];
        }
    }
    // 2. Quoting and field codes.
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            // Consecutive separators are skipped: only a started argument is flushed.
            if (inArgument) arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        // This is set before the quote is read, so an empty "" still yields one empty argument.
        inArgument = true;
        if (c == u'"') {
            // The loop starts past the opening quote and breaks on the closing one. The outer ++i
            // then steps past it, so text touching the quotes joins the same argument: a"b"c gives
            // abc.
            for (++i;; ++i) {
                if (i >= text.size()) {
                    why = QStringLiteral("a quoted argument without its closing quote");
                    return false;
                }
                const QChar q = text[i];
                if (q == u'"') break;
                if (q == u'\\') {
                    if (i + 1 >= text.size()) {
                        why = QStringLiteral("a backslash at the end of a quoted argument");
                        return false;
                    }
                    const QChar e = text[++i];
                    if (e != u'"' && e != u'`' && e != u'$' && e != u'\\') {
                        why = QStringLiteral("\\%1 is not an escape inside quotes").arg(e);
                        return false;
                    }
                    current += e;
                } else if (q == u'%') {
                    // Inside quotes, only "%%" is allowed, and it stands for one '%'.
                    if (i + 1 >= text.size() || text[i + 1] != u'%') {
                        why = QStringLiteral("a field code inside a quoted argument");
                        return false;
                    }
                    current += u'%';
                    ++i;
                } else if (q == u'`' || q == u'$') {
                    why = QStringLiteral("an unescaped %1 inside quotes").arg(q);
                    return false;
                } else {
                    current += q;
                }
            }
            continue;
        }
        // Outside quotes, "%%" is a literal '%'. Any other '%' starts a field code such as %f,
        // which this parser refuses.
        if (c == u'%') {
            if (i + 1 < text.size() && text[i + 1] == u'%') {
                current += u'%';
                ++i;
                continue;
            }
            why = QStringLiteral("a field code");
            return false;
        }
        // The set includes the backslash, so after the first pass any backslash left outside
        // quotes fails here.
        static const QString reserved = QStringLiteral("'\\><~|&;$*?#`");
        if (reserved.contains(c)) {
            why = QStringLiteral("the reserved character %1 outside quotes").arg(c);
            return false;
        }
        current += c;
    }
    if (inArgument) arguments << current;
    // An empty value, or one of only separators, names no program.
    if (arguments.isEmpty()) {
        why = QStringLiteral("no program");
        return false;
    }
    return true;
}

#ifndef Q_OS_WIN

QString LogonProgramPath()
{
    return kestrune::ProgramFolder() + QStringLiteral("Wendlow");
}

namespace {

// Appended to a configuration folder, so it begins with '/'.
const QString kEntryName = QStringLiteral("/autostart/Wendlow.desktop");

// A system entry this user may not remove: the rules' way to switch it off for one user.
const QByteArray kHiddenEntry = "[Desktop Entry]\nType=Application\nName=Wendlow\nHidden=true\n";

// These three codes count as a refusal to remove a system entry. Remove then hides the entry for
// this user instead of failing.
bool IsPermissionError(const SystemError& e)
{
    return e.code == EACCES || e.code == EPERM || e.code == EROFS;
}

// The system entries that exist, in every folder of $XDG_CONFIG_DIRS (a session may
// have put one in a folder of its own).
QStringList SystemEntries()
{
    QStringList found;
    // QFileInfo::exists follows symbolic links, so a link whose target is gone is caught by the
    // isSymLink test.
    for (const QString& dir : XdgConfigDirs()) {
        const QString path = dir + kEntryName;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) found << path;
    }
    return found;
}

// Creates the user's autostart folder first, then replaces the whole file with text.
SystemError WriteUserFile(const QByteArray& text)
{
    const QString path = XdgAutostartEntry::FilePath(LogonScope::ThisUser);
    if (SystemError e = MakePath(QFileInfo(path).path(), true); e.failed()) return e;
    return ReplaceFileAtomically(path, text);
}

} // namespace

QString XdgAutostartEntry::FilePath(LogonScope scope)
{
    return (scope == LogonScope::ThisUser ? XdgConfigHome() : XdgSystemConfigDir()) + kEntryName;
}

QByteArray XdgAutostartEntry::DesktopFileText(const QString& programPath)
{
    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Wendlow\n"
        "Comment=Changes the desktop wallpaper from a slide list\n");
    // GLib looks for the program under its name before "%%" becomes "%", and so finds
    // no program whose path holds a '%': such a path is handed to env instead.
    QString exec = QuoteExecArgument(programPath);
    // The prefix goes outside the quotes, so Exec runs env with the quoted path as its argument.
    // For a path like /home/u/50%/Wendlow, the value becomes /usr/bin/env "/home/u/50%%/Wendlow".
    if (programPath.contains(u'%')) exec.prepend(QStringLiteral("/usr/bin/env "));
    // The quoting backslashes are escaped again here, for the string-value layer that
    // ParseDesktopExec's first pass removes.
    text += QStringLiteral("Exec=") + EscapeDesktopString(exec) + u'\n';
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QByteArray XdgAutostartEntry::HiddenEntryText()
{
    return kHiddenEntry;
}

// For this user, when any system entry exists, the user's file must hold the hidden entry.
// Otherwise the user's file is simply deleted. For all users, each system entry is removed:
// permission refusals are collected, any other failure returns at once, and any refusal ends with
// the hidden entry written for this user.
SystemError XdgAutostartEntry::Remove(LogonScope scope)
{
    if (scope == LogonScope::ThisUser) {
        // While a system entry is left, the user's file is what keeps it hidden.
        QByteArray current;
        SystemError ignored;
        if (!SystemEntries().isEmpty()) {
            // Up to 4096 bytes are read. A file already equal byte for byte to the hidden entry is
            // left unwritten; anything else is replaced.
            if (ReadWholeFile(FilePath(scope), 4096, current, ignored) == ReadOutcome::Read && current == kHiddenEntry) return {};
            return WriteUserFile(kHiddenEntry);
        }
        return RemoveFileIfPresent(FilePath(scope));
    }
    bool refused = false;
    // Every folder of XdgConfigDirs is tried, not only the one FilePath writes to.
    for (const QString& path : SystemEntries()) {
        const SystemError e = RemoveFileIfPresent(path);
        if (IsPermissionError(e)) {
            refused = true;
        } else if (e.failed()) {
            return e;
        }
    }
    return refused ? WriteUserFile(kHiddenEntry) : SystemError{};
}

SystemError XdgAutostartEntry::Write(LogonScope scope, const QString& programPath)
{
    const QString path = FilePath(scope);
    // The folder is made first, because the file is replaced whole in it.
    if (SystemError e = MakePath(QFileInfo(path).path(), scope == LogonScope::ThisUser); e.failed()) return e;
    return ReplaceFileAtomically(path, DesktopFileText(programPath));
}

std::unique_ptr<LogonEntry> CreatePlatformLogonEntry()
{
    return std::make_unique<XdgAutostartEntry>();
}

#else // Q_OS_WIN

QString LogonProgramPath()
{
    return kestrune::ProgramFolder() + QStringLiteral("Wendlow.exe");
}

namespace {

// The value "Wendlow" of the Run key: the quoted program path.
class RunKeyEntry final : public LogonEntry {
public:
    // The registry call's code is turned into a SystemError; the scope selects the hive.
    SystemError Remove(LogonScope scope) override { return FromCode(win::RemoveLogonEntry(ToHive(scope))); }
    SystemError Write(LogonScope scope, const QString& programPath) override
    {
        return FromCode(win::WriteLogonEntry(ToHive(scope), programPath.toStdWString()));
    }

private:
    static win::Hive ToHive(LogonScope scope)
    {
        return scope == LogonScope::ThisUser ? win::Hive::CurrentUser : win::Hive::LocalMachine;
    }
    // Code 0 means success; any other code is wrapped as a Windows error.
    static SystemError FromCode(unsigned long code)
    {
        return code == 0 ? SystemError() : SystemError::FromWindows(code);
    }
};

} // namespace

std::unique_ptr<LogonEntry> CreatePlatformLogonEntry()
{
    return std::make_unique<RunKeyEntry>();
}

#endif

} // namespace kestrune::platform

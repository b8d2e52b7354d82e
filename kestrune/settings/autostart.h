// The logon entry that starts the program when the user logs on. Linux: the XDG
// autostart file "Wendlow.desktop" of this user ($XDG_CONFIG_HOME/autostart) or of
// all users (the common folder of $XDG_CONFIG_DIRS + /autostart; every folder of it
// when removing, and a Hidden=true entry of the user's own for a system entry the
// user may not remove). Windows: the value
// "Wendlow" of the Run key. The program's path is quoted so that no character in it
// can change the command.
#pragma once

#include "kestrune/settings/logonentry.h"

#include <QtCore/QStringList>

#include <memory>

namespace kestrune::platform {

// The platform's entry (XDG autostart file or Run key).
std::unique_ptr<LogonEntry> CreatePlatformLogonEntry();
// The program file the entry starts: the program folder plus the program's name.
QString LogonProgramPath();

#ifndef Q_OS_WIN
class XdgAutostartEntry final : public LogonEntry {
public:
    static QString FilePath(LogonScope scope);
    // The whole desktop entry for the program.
    static QByteArray DesktopFileText(const QString& programPath);
    // The user's entry that hides a system entry of the same name.
    static QByteArray HiddenEntryText();

    SystemError Remove(LogonScope scope) override;
    SystemError Write(LogonScope scope, const QString& programPath) override;
};
#endif

// One argument quoted by the Desktop Entry rules for Exec: inside double quotes,
// with '"', '`', '$' and '\' escaped by a backslash and '%' written as "%%".
QString QuoteExecArgument(const QString& argument);
// A value of type string: '\' as "\\", and line feed, tab and carriage return as
// "\n", "\t", "\r"; a leading space as "\s".
QString EscapeDesktopString(const QString& text);
// The inverse of both, as a launcher reads an Exec value: the arguments, or false
// with a reason when the value is malformed.
bool ParseDesktopExec(const QString& value, QStringList& arguments, QString& why);

} // namespace kestrune::platform

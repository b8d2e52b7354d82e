// The settings store as the program sees it: single typed values under named keys
// of two roots (this user, the machine). On Linux the store is one text hive file
// per root; on Windows it is the registry. Failures that the user must see come up
// as the "Utility Class Error" box; a missing key or value is normal and silent.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QLatin1String>
#include <QtCore/QString>

// Root of a settings path: the current user's settings or the machine's.
enum class RegRoot { CurrentUser, LocalMachine };

// The keys the program uses, with their documented names.
inline constexpr QLatin1String kRegKeySettings{"Software\\CorvalleSoft\\Mosgrave"};
inline constexpr QLatin1String kRegKeyDesktop{"Control Panel\\Desktop"};
inline constexpr QLatin1String kRegKeyRun{"Software\\Microsoft\\Windows\\CurrentVersion\\Run"};

class KESTRUNE_EXPORT CRegistry {
public:
    // The DWORD value's data, or the default when the key or value is missing or is
    // not a DWORD. Only a real failure (permission, I/O) shows the error box.
    static quint32 GetRegDWORD(QString key, QString name, quint32 defaultValue, RegRoot root = RegRoot::CurrentUser);
    // Writes a DWORD value, creating the key if needed.
    static void SetRegDWORD(QString key, QString name, quint32 data, RegRoot root = RegRoot::CurrentUser);
    // The string value's text (any length), or the default when missing or not a string.
    static QString GetRegString(QString key, QString name, QString defaultValue, RegRoot root = RegRoot::CurrentUser);
    // Writes a string value, creating the key if needed.
    static void SetRegString(QString key, QString name, QString data, RegRoot root = RegRoot::CurrentUser);
    // Deletes the named value, or, when the name is empty, the named subkey with all
    // below it. 1 when it is gone afterwards (also when it never existed), 0 when the
    // deletion failed or both names are empty.
    static int RegDelete(QString key, QString name, QString subkey, RegRoot root = RegRoot::CurrentUser);

private:
    CRegistry() = delete;
};

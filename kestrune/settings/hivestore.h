// The Linux settings store: one text hive file per root, the user's in
// $XDG_CONFIG_HOME/Wendlow/registry.hive, the machine's in the common (last) folder
// of $XDG_CONFIG_DIRS (/etc/xdg), the same whatever session wrote it. Files are replaced atomically under a lock file, so
// two processes never lose each other's writes; a damaged file is kept aside.
//
// File format (UTF-8, one item a line, ';' starts a comment):
//   [Software\CorvalleSoft\Mosgrave]        a key, its path as stored
//   "Startup"=dword:00000001                 a DWORD value, 8 hex digits
//   "Name"="text"                            a string value; \\ \" \n \r \t \uXXXX escapes
//   "Other"=type:anything                    a value of another type, kept unchanged
#pragma once

#include "settings/settingsstore.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace kestrune::platform {

// The contents of one hive. Key paths and value names compare without regard to
// case, as the registry's do; the stored spelling is kept.
class Hive {
public:
    struct Value {
        QString name;
        RegValue value;
    };
    struct Key {
        QString path;
        QList<Value> values;
    };

    // False (with a reason) when the text is not a well-formed hive.
    static bool Parse(QByteArrayView text, Hive& out, QString& why);
    QByteArray Serialize() const;

    const RegValue* Find(const QString& key, const QString& name) const;
    void Set(const QString& key, const QString& name, const RegValue& value);
    // True when something was removed.
    bool RemoveValue(const QString& key, const QString& name);
    bool RemoveKey(const QString& key);
    const QList<Key>& Keys() const { return m_keys; }

    // The canonical form of a key path: components without empty ones, joined with '\'.
    static QString NormalizeKey(const QString& key);
    // Escaped string as written inside the file's double quotes (and its inverse).
    static QString Escape(const QString& text);

private:
    Key* FindKey(const QString& path);
    const Key* FindKey(const QString& path) const;
    QList<Key> m_keys;
};

class HiveFileStore final : public SettingsStore {
public:
    // The file of a root, from the environment at the time of the call.
    static QString HivePath(RegRoot root);
    // Largest hive file read; anything larger counts as damaged.
    static constexpr qint64 kMaxHiveBytes = 8 * 1024 * 1024;

    std::optional<RegValue> Read(RegRoot root, const QString& key, const QString& name, SystemError& error) override;
    SystemError Write(RegRoot root, const QString& key, const QString& name, const RegValue& value) override;
    SystemError DeleteValue(RegRoot root, const QString& key, const QString& name) override;
    SystemError DeleteKey(RegRoot root, const QString& key) override;
};

} // namespace kestrune::platform

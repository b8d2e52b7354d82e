// The seam under CRegistry: typed values under backslash-separated key paths of two
// roots. Linux keeps them in text hive files (hivestore.h), Windows in the registry;
// tests may install a store of their own.
#pragma once

#include "kestrune/base/systemerror.h"

#include "kestrune/settings/registry.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace kestrune::platform {

struct RegValue {
    enum class Type { Dword, String, Other };
    Type type = Type::String;
    quint32 dword = 0;
    QString text;      // String: the text; Other: the stored form, kept as it is
    static RegValue Dword(quint32 v) { RegValue r; r.type = Type::Dword; r.dword = v; return r; }
    static RegValue String(QString s) { RegValue r; r.type = Type::String; r.text = std::move(s); return r; }
    bool operator==(const RegValue&) const = default;
};

class SettingsStore {
public:
    virtual ~SettingsStore();
    // The value, or nullopt without an error when the key or value does not exist.
    virtual std::optional<RegValue> Read(RegRoot root, const QString& key, const QString& name, SystemError& error) = 0;
    // Writes the value, creating the key (and the store) as needed.
    virtual SystemError Write(RegRoot root, const QString& key, const QString& name, const RegValue& value) = 0;
    // Removes the value; success when it did not exist.
    virtual SystemError DeleteValue(RegRoot root, const QString& key, const QString& name) = 0;
    // Removes the key with everything below it; success when it did not exist.
    virtual SystemError DeleteKey(RegRoot root, const QString& key) = 0;
};

// The store CRegistry uses: the platform's unless one was installed.
SettingsStore& CurrentSettingsStore();
// Installs a store (null: the platform's again) and returns the previous one.
std::unique_ptr<SettingsStore> InstallSettingsStore(std::unique_ptr<SettingsStore> store);
std::unique_ptr<SettingsStore> CreatePlatformSettingsStore();

} // namespace kestrune::platform

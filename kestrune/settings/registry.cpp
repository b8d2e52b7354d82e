// CRegistry: single values of the settings store, with the registry error box for
// real failures. A missing key or value is every first run and stays silent.
#include "kestrune/settings/registry.h"

#include "settings/settingsstore.h"

#include "kestrune/base/trace.h"

using kestrune::platform::CurrentSettingsStore;
using kestrune::platform::RegValue;
using kestrune::platform::ReportRegistryError;
using kestrune::platform::SystemError;

// Three fallbacks to defaultValue: a read error shows the error box, a missing value is silent,
// and a value of another type is only traced. For example, a string "5" stored under a DWORD name
// yields defaultValue, not 5.
quint32 CRegistry::GetRegDWORD(QString key, QString name, quint32 defaultValue, RegRoot root)
{
    SystemError error;
    const std::optional<RegValue> v = CurrentSettingsStore().Read(root, key, name, error);
    if (error.failed()) {
        ReportRegistryError(QStringLiteral("GetRegDWORD"), error);
        return defaultValue;
    }
    if (!v) return defaultValue;
    if (v->type != RegValue::Type::Dword) {
        KTRACE() << "GetRegDWORD:" << key << name << "is not a DWORD; the default is used";
        return defaultValue;
    }
    return v->dword;
}

// Failures go to the error box; the caller gets no result.
void CRegistry::SetRegDWORD(QString key, QString name, quint32 data, RegRoot root)
{
    ReportRegistryError(QStringLiteral("SetRegDWORD"), CurrentSettingsStore().Write(root, key, name, RegValue::Dword(data)));
}

// Same order of checks as GetRegDWORD, with a string as the expected type.
QString CRegistry::GetRegString(QString key, QString name, QString defaultValue, RegRoot root)
{
    SystemError error;
    const std::optional<RegValue> v = CurrentSettingsStore().Read(root, key, name, error);
    if (error.failed()) {
        ReportRegistryError(QStringLiteral("GetRegString"), error);
        return defaultValue;
    }
    if (!v) return defaultValue;
    if (v->type != RegValue::Type::String) {
        KTRACE() << "GetRegString:" << key << name << "is not a string; the default is used";
        return defaultValue;
    }
    return v->text;
}

void CRegistry::SetRegString(QString key, QString name, QString data, RegRoot root)
{
    ReportRegistryError(QStringLiteral("SetRegString"),
                        CurrentSettingsStore().Write(root, key, name, RegValue::String(std::move(data))));
}

// A non-empty name wins: with both name and subkey given, only the value is deleted. The key path
// is joined with a backslash, e.g. key "A", subkey "B" deletes "A\B". Returns 1 on success, which
// by the store's contract includes an item that did not exist, and 0 otherwise.
int CRegistry::RegDelete(QString key, QString name, QString subkey, RegRoot root)
{
    SystemError error;
    if (!name.isEmpty()) {
        error = CurrentSettingsStore().DeleteValue(root, key, name);
    } else if (!subkey.isEmpty()) {
        error = CurrentSettingsStore().DeleteKey(root, key + u'\\' + subkey);
    } else {
        return 0;  // nothing named: nothing deleted
    }
    if (error.failed()) {
        ReportRegistryError(QStringLiteral("RegDelete"), error);
        return 0;
    }
    return 1;
}

// The Windows settings store: the registry itself, through the Windows layer. A missing
// key or value is the normal first run; every other failure carries the registry's own
// error code.
#include "settings/settingsstore.h"

#ifdef Q_OS_WIN

#include "winlayer/registry.h"

namespace kestrune::platform {
namespace {

// Every root other than LocalMachine maps to the current user's hive.
win::Hive ToHive(RegRoot root)
{
    return root == RegRoot::LocalMachine ? win::Hive::LocalMachine : win::Hive::CurrentUser;
}

std::wstring Wide(const QString& s)
{
    return s.toStdWString();
}

// Code 0 means success; any other code is kept as a Windows error.
SystemError FromCode(unsigned long code)
{
    return code == 0 ? SystemError() : SystemError::FromWindows(code);
}

class WindowsRegistryStore final : public SettingsStore {
public:
    // error is set from the code whether or not data came back, so callers check the error before
    // the value.
    std::optional<RegValue> Read(RegRoot root, const QString& key, const QString& name, SystemError& error) override
    {
        unsigned long code = 0;
        const std::optional<win::RegData> data = win::ReadValue(ToHive(root), Wide(key), Wide(name), code);
        error = FromCode(code);
        if (!data) return std::nullopt;
        switch (data->type) {
        case win::RegData::Type::Dword: return RegValue::Dword(quint32(data->dword));
        case win::RegData::Type::String: return RegValue::String(QString::fromStdWString(data->text));
        case win::RegData::Type::Other: break;
        }
        // Values of other registry types come back with type Other and no data, so GetRegDWORD and
        // GetRegString fall back to their defaults for them.
        RegValue other;
        other.type = RegValue::Type::Other;
        return other;
    }

    SystemError Write(RegRoot root, const QString& key, const QString& name, const RegValue& value) override
    {
        // Any type other than Dword, Other included, is written as a string from its text.
        return FromCode(value.type == RegValue::Type::Dword
                            ? win::WriteDword(ToHive(root), Wide(key), Wide(name), value.dword)
                            : win::WriteString(ToHive(root), Wide(key), Wide(name), Wide(value.text)));
    }

    SystemError DeleteValue(RegRoot root, const QString& key, const QString& name) override
    {
        return FromCode(win::DeleteValue(ToHive(root), Wide(key), Wide(name)));
    }

    SystemError DeleteKey(RegRoot root, const QString& key) override
    {
        return FromCode(win::DeleteKey(ToHive(root), Wide(key)));
    }
};

} // namespace

// Makes a new store on each call; CurrentSettingsStore keeps the one it creates.
std::unique_ptr<SettingsStore> CreatePlatformSettingsStore()
{
    return std::make_unique<WindowsRegistryStore>();
}

} // namespace kestrune::platform

#endif // Q_OS_WIN

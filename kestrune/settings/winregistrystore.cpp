// The Windows settings store: the registry itself. A missing key or value is the
// normal first run; every other failure carries the registry's own error code.
#include "settings/settingsstore.h"

#ifdef Q_OS_WIN

#include <windows.h>

#include <vector>

namespace kestrune::platform {
namespace {

HKEY RootKey(RegRoot root)
{
    return root == RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const wchar_t* Wide(const QString& s)
{
    return reinterpret_cast<const wchar_t*>(s.utf16());
}

bool IsMissing(LSTATUS status)
{
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

class WindowsRegistryStore final : public SettingsStore {
public:
    std::optional<RegValue> Read(RegRoot root, const QString& key, const QString& name, SystemError& error) override
    {
        error = {};
        HKEY h = nullptr;
        LSTATUS s = RegOpenKeyExW(RootKey(root), Wide(key), 0, KEY_QUERY_VALUE, &h);
        if (s != ERROR_SUCCESS) {
            if (!IsMissing(s)) error = SystemError::FromWindows(DWORD(s));
            return std::nullopt;
        }
        DWORD type = 0;
        DWORD size = 0;
        s = RegQueryValueExW(h, Wide(name), nullptr, &type, nullptr, &size);
        std::optional<RegValue> result;
        if (s == ERROR_SUCCESS) {
            // The value may grow between the two calls: retry with the new size.
            std::vector<BYTE> data;
            do {
                data.resize(size + sizeof(wchar_t));
                size = DWORD(data.size());
                s = RegQueryValueExW(h, Wide(name), nullptr, &type, data.data(), &size);
            } while (s == ERROR_MORE_DATA);
            if (s == ERROR_SUCCESS) {
                if (type == REG_DWORD && size == sizeof(DWORD)) {
                    DWORD v = 0;
                    memcpy(&v, data.data(), sizeof v);
                    result = RegValue::Dword(quint32(v));
                } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
                    QString text = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(data.data()),
                                                           int(size / sizeof(wchar_t)));
                    const qsizetype nul = text.indexOf(QChar(0));
                    if (nul >= 0) text.truncate(nul);
                    result = RegValue::String(text);
                } else {
                    RegValue other;
                    other.type = RegValue::Type::Other;
                    result = other;
                }
            }
        }
        RegCloseKey(h);
        if (s != ERROR_SUCCESS && !IsMissing(s)) error = SystemError::FromWindows(DWORD(s));
        return result;
    }

    SystemError Write(RegRoot root, const QString& key, const QString& name, const RegValue& value) override
    {
        HKEY h = nullptr;
        LSTATUS s = RegCreateKeyExW(RootKey(root), Wide(key), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                    nullptr, &h, nullptr);
        if (s != ERROR_SUCCESS) return SystemError::FromWindows(DWORD(s));
        if (value.type == RegValue::Type::Dword) {
            const DWORD v = value.dword;
            s = RegSetValueExW(h, Wide(name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        } else {
            // With the terminating null, as readers of REG_SZ expect.
            const DWORD bytes = DWORD((value.text.size() + 1) * sizeof(wchar_t));
            s = RegSetValueExW(h, Wide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.utf16()), bytes);
        }
        RegCloseKey(h);
        return s == ERROR_SUCCESS ? SystemError() : SystemError::FromWindows(DWORD(s));
    }

    SystemError DeleteValue(RegRoot root, const QString& key, const QString& name) override
    {
        HKEY h = nullptr;
        LSTATUS s = RegOpenKeyExW(RootKey(root), Wide(key), 0, KEY_SET_VALUE, &h);
        if (s == ERROR_SUCCESS) {
            s = RegDeleteValueW(h, Wide(name));
            RegCloseKey(h);
        }
        return (s == ERROR_SUCCESS || IsMissing(s)) ? SystemError() : SystemError::FromWindows(DWORD(s));
    }

    SystemError DeleteKey(RegRoot root, const QString& key) override
    {
        const LSTATUS s = RegDeleteTreeW(RootKey(root), Wide(key));
        if (s == ERROR_SUCCESS || IsMissing(s)) {
            RegDeleteKeyW(RootKey(root), Wide(key));
            return {};
        }
        return SystemError::FromWindows(DWORD(s));
    }
};

} // namespace

std::unique_ptr<SettingsStore> CreatePlatformSettingsStore()
{
    return std::make_unique<WindowsRegistryStore>();
}

} // namespace kestrune::platform

#endif // Q_OS_WIN

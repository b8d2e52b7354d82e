/*
 * Wraps the Windows registry calls the program needs. Each function opens HKEY_CURRENT_USER or
 * HKEY_LOCAL_MACHINE through Root, does one read, write or delete, closes its handle and returns a
 * Windows error code. Reads turn the raw bytes into a RegData holding a DWORD or a string, and an
 * absent key or value counts as no error rather than a failure. Writes create the key first, and
 * deletes treat an absent value or key as done. The logon helpers build on these to keep a quoted
 * program path in the Run key's Wendlow value, and ApplyStartup clears both hives before writing
 * to one.
 */
#include "winlayer/registry.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace kestrune::win {
namespace {

// Any hive other than LocalMachine maps to the current user's root.
HKEY Root(Hive hive)
{
    return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Values larger than this are not ours: nothing we write comes near it.
constexpr DWORD kMaxValueBytes = 64 * 1024;

} // namespace

const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const kLogonValueName = L"Wendlow";

// Both codes count as absence: readers leave code at 0 for them and deleters report success.
bool IsMissing(unsigned long code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

std::optional<RegData> ReadValue(Hive hive, const std::wstring& key, const std::wstring& name, unsigned long& code)
{
    // Stays 0 unless a real failure is found below; the nullopt returns for an absent key or value
    // leave it that way.
    code = ERROR_SUCCESS;
    HKEY h = nullptr;
    LSTATUS s = RegOpenKeyExW(Root(hive), key.c_str(), 0, KEY_QUERY_VALUE, &h);
    if (s != ERROR_SUCCESS) {
        if (!IsMissing(DWORD(s))) code = DWORD(s);
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    // This first query passes no buffer and only learns the value's type and size in bytes. A
    // missing value skips the loop, and its code stays in s.
    s = RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the calls: ask again with the size it has now.
    while (s == ERROR_SUCCESS || s == ERROR_MORE_DATA) {
        // A value over 64 KiB is given up on and reported as ERROR_MORE_DATA, which also ends the
        // loop if the value keeps growing.
        if (size > kMaxValueBytes) {
            s = ERROR_MORE_DATA;
            break;
        }
        // Room for a null the writer may have left out.
        data.assign(size + sizeof(wchar_t), 0);
        DWORD got = size;
        s = RegQueryValueExW(h, name.c_str(), nullptr, &type, data.data(), &got);
        if (s == ERROR_SUCCESS) {
            size = got;
            break;
        }
        // On ERROR_MORE_DATA, got holds the size now needed, so the next pass allocates that much.
        if (s == ERROR_MORE_DATA) size = got;
    }
    RegCloseKey(h);
    if (s != ERROR_SUCCESS) {
        if (!IsMissing(DWORD(s))) code = DWORD(s);
        return std::nullopt;
    }
    RegData out;
    // A REG_DWORD of any other length, and every other type, stays Type::Other and is still
    // returned as a value.
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        out.type = RegData::Type::Dword;
        std::memcpy(&out.dword, data.data(), sizeof(DWORD));
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        out.type = RegData::Type::String;
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        // The scan is bounded by the reported size. E.g. L"ab" stored with its null is 6 bytes,
        // giving 3 units and a stop at 2; stored without the null it stops at the end.
        const size_t units = size / sizeof(wchar_t);
        size_t n = 0;
        while (n < units && text[n] != L'\0') ++n;
        out.text.assign(text, n);
    }
    return out;
}

std::uint32_t ReadDword(Hive hive, const std::wstring& key, const std::wstring& name, std::uint32_t fallback,
                        unsigned long& code)
{
    const std::optional<RegData> v = ReadValue(hive, key, name, code);
    // A present value of the wrong type also yields fallback, with code still 0.
    return v && v->type == RegData::Type::Dword ? v->dword : fallback;
}

std::wstring ReadString(Hive hive, const std::wstring& key, const std::wstring& name, const std::wstring& fallback,
                        unsigned long& code)
{
    const std::optional<RegData> v = ReadValue(hive, key, name, code);
    return v && v->type == RegData::Type::String ? v->text : fallback;
}

namespace {

unsigned long Write(Hive hive, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
                    DWORD bytes)
{
    HKEY h = nullptr;
    // KEY_SET_VALUE is all the handle needs; an existing key is opened, not replaced.
    LSTATUS s = RegCreateKeyExW(Root(hive), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                &h, nullptr);
    if (s != ERROR_SUCCESS) return DWORD(s);
    s = RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(h);
    return DWORD(s);
}

} // namespace

unsigned long WriteDword(Hive hive, const std::wstring& key, const std::wstring& name, std::uint32_t value)
{
    const DWORD v = value;
    return Write(hive, key, name, REG_DWORD, &v, sizeof v);
}

unsigned long WriteString(Hive hive, const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    // The longest string accepted is 32767 units. With its null that is (32767 + 1) * 2 = 65536
    // bytes, exactly kMaxValueBytes, so ReadValue can still read it back.
    if (value.size() >= kMaxValueBytes / sizeof(wchar_t)) return ERROR_INVALID_PARAMETER;
    return Write(hive, key, name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

unsigned long DeleteValue(Hive hive, const std::wstring& key, const std::wstring& name)
{
    HKEY h = nullptr;
    LSTATUS s = RegOpenKeyExW(Root(hive), key.c_str(), 0, KEY_SET_VALUE, &h);
    if (s == ERROR_SUCCESS) {
        s = RegDeleteValueW(h, name.c_str());
        RegCloseKey(h);
    }
    // A key that cannot be opened because it is absent also counts as success.
    return s == ERROR_SUCCESS || IsMissing(DWORD(s)) ? ERROR_SUCCESS : DWORD(s);
}

unsigned long DeleteKey(Hive hive, const std::wstring& key)
{
    // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
    LSTATUS s = RegDeleteTreeW(Root(hive), key.c_str());
    // The key itself is removed only after its contents are gone. If emptying fails, that code is
    // returned and the key stays.
    if (s == ERROR_SUCCESS) s = RegDeleteKeyW(Root(hive), key.c_str());
    return s == ERROR_SUCCESS || IsMissing(DWORD(s)) ? ERROR_SUCCESS : DWORD(s);
}

std::wstring LogonCommand(const std::wstring& programPath)
{
    // Quoting keeps a path with spaces as one token when the command line is split.
    return L"\"" + programPath + L"\"";
}

unsigned long WriteLogonEntry(Hive hive, const std::wstring& programPath)
{
    return WriteString(hive, kRunKey, kLogonValueName, LogonCommand(programPath));
}

unsigned long RemoveLogonEntry(Hive hive)
{
    return DeleteValue(hive, kRunKey, kLogonValueName);
}

StartupResult ApplyStartup(int startup, int thisUser, const std::wstring& programPath)
{
    StartupResult r;
    // Both hives are cleared first, so switching between them leaves no stale entry. Each step
    // keeps its own code, and a failure in one does not stop the others.
    r.removeMachine = RemoveLogonEntry(Hive::LocalMachine);
    r.removeUser = RemoveLogonEntry(Hive::CurrentUser);
    if (startup == 1) r.write = WriteLogonEntry(thisUser == 1 ? Hive::CurrentUser : Hive::LocalMachine, programPath);
    return r;
}

} // namespace kestrune::win

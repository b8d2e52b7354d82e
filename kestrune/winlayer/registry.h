// The registry, without Qt: wide strings in, values and Windows error codes out
// (0 is success). A key or value that does not exist is told apart from a real
// failure: IsMissing(code).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune::win {

enum class Hive { CurrentUser, LocalMachine };

struct RegData {
    enum class Type { Dword, String, Other };
    Type type = Type::Other;
    std::uint32_t dword = 0;
    std::wstring text;  // REG_SZ and REG_EXPAND_SZ, up to the first null
};

// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND: the normal first run, not a failure.
bool IsMissing(unsigned long code);

// The value, or nullopt: then code holds 0 when the key or value does not exist, else
// the failure.
std::optional<RegData> ReadValue(Hive hive, const std::wstring& key, const std::wstring& name, unsigned long& code);
// The stored number; fallback when it is missing, unreadable or not a REG_DWORD of 4
// bytes. code holds a real failure only.
std::uint32_t ReadDword(Hive hive, const std::wstring& key, const std::wstring& name, std::uint32_t fallback,
                        unsigned long& code);
// The stored text; fallback when it is missing, unreadable or not a string.
std::wstring ReadString(Hive hive, const std::wstring& key, const std::wstring& name, const std::wstring& fallback,
                        unsigned long& code);

// Both create the key when it is missing. A REG_SZ is stored with its terminating
// null, as the registry's readers expect.
unsigned long WriteDword(Hive hive, const std::wstring& key, const std::wstring& name, std::uint32_t value);
unsigned long WriteString(Hive hive, const std::wstring& key, const std::wstring& name, const std::wstring& value);

// Success also when the value or key was not there.
unsigned long DeleteValue(Hive hive, const std::wstring& key, const std::wstring& name);
unsigned long DeleteKey(Hive hive, const std::wstring& key);

// ---- the logon entry: the value "Wendlow" of the Run key ----

extern const wchar_t* const kRunKey;        // Software\Microsoft\Windows\CurrentVersion\Run
extern const wchar_t* const kLogonValueName; // Wendlow

// The entry's data: the program file in double quotes.
std::wstring LogonCommand(const std::wstring& programPath);
unsigned long WriteLogonEntry(Hive hive, const std::wstring& programPath);
// Success also when there was no entry.
unsigned long RemoveLogonEntry(Hive hive);

struct StartupResult {
    unsigned long removeMachine = 0;
    unsigned long removeUser = 0;
    unsigned long write = 0;  // 0 too when nothing was to be written
};
// The entry leaves both hives, then, when startup is 1, is written to the user's hive
// (thisUser 1) or the machine's (anything else).
StartupResult ApplyStartup(int startup, int thisUser, const std::wstring& programPath);

} // namespace kestrune::win

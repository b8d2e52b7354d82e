/*
 * Helpers for the tests: a temporary folder that each object creates and empties again, the
 * running program's path, whole-file reads and writes through the Win32 file calls, and a raw
 * registry read. The registry read goes straight to the API, not through the layer under test, so
 * a test can compare what that layer stored byte for byte with what it meant to store. None of the
 * helpers depend on each other except ProgramFolder, which cuts ProgramPath at its last backslash.
 */
#include "testsupport.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace winlayer_test {

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // The process id plus this counter keeps folder names apart, both between objects in one run
    // and between runs at the same time; GetTempPathW returns a path ending in a backslash, so the
    // name is appended straight after it.
    static int counter = 0;
    m_path = std::wstring(base, n) + L"winlayer test " + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++counter);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    // Only files are made in these folders.
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Directory entries are skipped, including "." and "..", so RemoveDirectoryW below
            // succeeds only if no subfolder was left behind.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((m_path + L"\\" + entry.cFileName).c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(m_path.c_str());
}

std::wstring ProgramPath()
{
    // 32768 wide characters is the longest path Windows accepts, so the module path is not cut
    // short.
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    return std::wstring(buf.data(), n);
}

std::wstring ProgramFolder()
{
    const std::wstring path = ProgramPath();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::string ReadFileBytes(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(f);
    return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure just like a failed call.
    const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(f);
    return ok;
}

bool RawValue(bool machine, const std::wstring& key, const std::wstring& name, unsigned long& type, std::string& bytes)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    DWORD t = 0;
    DWORD size = 0;
    // Two queries: the first, with no buffer, only yields the size; the second fills a buffer of
    // that size, and the resize keeps the byte count that was actually returned; type is set only
    // when the value exists.
    bool ok = RegQueryValueExW(h, name.c_str(), nullptr, &t, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
        bytes.assign(size, '\0');
        ok = RegQueryValueExW(h, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS;
        bytes.resize(size);
        type = t;
    }
    RegCloseKey(h);
    return ok;
}

} // namespace winlayer_test

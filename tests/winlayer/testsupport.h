// Helpers of the Windows layer's tests.
#pragma once

#include <string>

namespace winlayer_test {

// A new empty folder under the temporary folder, its name with a space in it;
// removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return m_path; }  // ends without a backslash

private:
    std::wstring m_path;
};

// The running program's full path and its folder (with the trailing backslash).
std::wstring ProgramPath();
std::wstring ProgramFolder();

// The whole file (empty when it cannot be read).
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// The raw registry value: type and bytes as stored, false when it is not there.
bool RawValue(bool machine, const std::wstring& key, const std::wstring& name, unsigned long& type, std::string& bytes);

} // namespace winlayer_test

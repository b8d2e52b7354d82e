/*
 * Finds a running process by executable name and converts text between UTF-16 and an 8-bit code
 * page. FindProcess walks a Toolhelp process snapshot. The conversion pair make two calls each,
 * one to measure the output and one to fill it. The prefix versions build on the whole conversions
 * and trim only when the result is too long, cutting only between whole UTF-16 characters.
 */
#include "winlayer/system.h"

#include <windows.h>
#include <tlhelp32.h>

#include <climits>
#include <vector>

namespace kestrune::win {

unsigned long FindProcess(const std::wstring& name)
{
    // An empty name matches nothing; 0 is also returned when the snapshot can't be taken.
    if (name.empty()) return 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    unsigned long found = 0;
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
        // The same comparison as the file system's: ordinal, case ignored.
        if (CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), int(name.size()), TRUE) == CSTR_EQUAL) {
            found = entry.th32ProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return found;
}

std::string ToCodePage(std::wstring_view text, unsigned codePage)
{
    // The Win32 calls take int lengths, so longer input yields an empty string, as do empty input
    // and a failed conversion. The result carries no terminating null in its length.
    if (text.empty() || text.size() > size_t(INT_MAX)) return {};
    const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromCodePage(std::string_view text, unsigned codePage)
{
    if (text.empty() || text.size() > size_t(INT_MAX)) return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

namespace {

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

std::string ToCodePagePrefix(std::wstring_view text, unsigned codePage, size_t maxBytes)
{
    std::string whole = ToCodePage(text, codePage);
    if (whole.size() <= maxBytes) return whole;
    // Where the text may be cut (never inside a surrogate pair); the 8-bit length grows
    // with the cut, so a binary search finds the last cut that fits.
    std::vector<size_t> cuts;
    // Every index is a cut except one just after a high surrogate, including the end of text when
    // the text ends in one.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == 0 || !IsHighSurrogate(text[i - 1])) cuts.push_back(i);
    }
    size_t low = 0;  // cuts[0] == 0 always fits
    size_t high = cuts.size() - 1;
    while (low < high) {
        // Rounding mid up keeps low moving when low + 1 == high. E.g. L"abc" in a one-byte page
        // with maxBytes 2: cuts are {0,1,2,3}; mid 2 fits, so low becomes 2; mid 3 needs 3 bytes,
        // so high becomes 2, giving "ab".
        const size_t mid = low + (high - low + 1) / 2;
        if (ToCodePage(text.substr(0, cuts[mid]), codePage).size() <= maxBytes)
            low = mid;
        else
            high = mid - 1;
    }
    return ToCodePage(text.substr(0, cuts[low]), codePage);
}

std::wstring FromCodePagePrefix(std::string_view text, unsigned codePage, size_t maxUnits)
{
    std::wstring whole = FromCodePage(text, codePage);
    if (whole.size() <= maxUnits) return whole;
    size_t n = maxUnits;
    // E.g. maxUnits 3 with a high surrogate at index 2 keeps 2 units, dropping the pair's first
    // half.
    if (n > 0 && IsHighSurrogate(whole[n - 1])) --n;
    whole.resize(n);
    return whole;
}

} // namespace kestrune::win

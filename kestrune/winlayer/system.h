// Processes and 8-bit code pages, without Qt.
#pragma once

#include <string>
#include <string_view>

namespace kestrune::win {

// The first running process whose executable file name equals name, case ignored; 0
// when there is none (or name is empty).
unsigned long FindProcess(const std::wstring& name);

// The code pages the conversions take: the system's ANSI and OEM ones, or any number.
constexpr unsigned kAnsiCodePage = 0;  // CP_ACP
constexpr unsigned kOemCodePage = 1;   // CP_OEMCP

// Characters the code page lacks become its replacement character.
std::string ToCodePage(std::wstring_view text, unsigned codePage);
std::wstring FromCodePage(std::string_view text, unsigned codePage);
// The longest prefix of text whose 8-bit form fits in maxBytes, converted: never half a
// double-byte character or half a surrogate pair.
std::string ToCodePagePrefix(std::wstring_view text, unsigned codePage, size_t maxBytes);
// The longest prefix of the converted text that fits in maxUnits, never half a pair.
std::wstring FromCodePagePrefix(std::string_view text, unsigned codePage, size_t maxUnits);

} // namespace kestrune::win

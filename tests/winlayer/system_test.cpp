// The process search and the 8-bit code page conversions.
#include "testsupport.h"

#include "winlayer/system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>

using namespace kestrune::win;

namespace {

TEST(FindProcess, FindsThisProgramByItsFileNameInAnyCase)
{
    // The name after the last backslash is upper-cased, so a match shows that FindProcess ignores
    // case. An empty name, an unknown name, and the name minus its last four characters must all
    // give 0.
    const std::wstring path = winlayer_test::ProgramPath();
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    for (wchar_t& c : name) c = wchar_t(std::towupper(c));
    EXPECT_EQ(FindProcess(name), GetCurrentProcessId());
    EXPECT_EQ(FindProcess(L"no-such-program-here.exe"), 0u);
    EXPECT_EQ(FindProcess(L""), 0u);
    // The whole file name, not a part of it.
    EXPECT_EQ(FindProcess(name.substr(0, name.size() - 4)), 0u);
}

constexpr unsigned kWestern = 1252;
constexpr unsigned kJapanese = 932;
constexpr unsigned kUtf8 = CP_UTF8;

TEST(CodePage, ConvertsBothWaysAndReplacesWhatTheCodePageLacks)
{
    EXPECT_EQ(ToCodePage(L"caf\x00e9 \x20ac", kWestern), "caf\xe9 \x80");
    EXPECT_EQ(FromCodePage("caf\xe9 \x80", kWestern), L"caf\x00e9 \x20ac");
    // A character missing from the code page becomes '?', as "a?b" shows.
    EXPECT_EQ(ToCodePage(L"a\x4e2d" L"b", kWestern), "a?b");
    EXPECT_EQ(ToCodePage(L"", kWestern), "");
    EXPECT_EQ(FromCodePage("", kWestern), L"");
    // The Japanese checks need that code page present, so its absence stops the test rather than
    // failing each check.
    ASSERT_TRUE(IsValidCodePage(kJapanese));
    EXPECT_EQ(ToCodePage(L"\x65e5\x672c", kJapanese), "\x93\xfa\x96\x7b");
    EXPECT_EQ(FromCodePage("\x93\xfa\x96\x7b", kJapanese), L"\x65e5\x672c");
}

TEST(CodePage, TheSystemsCodePagesAreTheOnesAskedFor)
{
    const std::wstring text = L"\x00e9\x00fc";
    // The named constants must convert exactly as the numbers from GetACP and GetOEMCP do.
    EXPECT_EQ(ToCodePage(text, kAnsiCodePage), ToCodePage(text, GetACP()));
    EXPECT_EQ(ToCodePage(text, kOemCodePage), ToCodePage(text, GetOEMCP()));
}

TEST(CodePage, APrefixNeverEndsInsideACharacter)
{
    // Two double-byte characters: three bytes hold only the first.
    EXPECT_EQ(ToCodePagePrefix(L"\x65e5\x672c", kJapanese, 3), "\x93\xfa");
    EXPECT_EQ(ToCodePagePrefix(L"\x65e5\x672c", kJapanese, 1), "");
    EXPECT_EQ(ToCodePagePrefix(L"\x65e5\x672c", kJapanese, 4), "\x93\xfa\x96\x7b");
    // A character outside the basic plane: four bytes, two UTF-16 units, kept whole.
    const std::wstring smile = L"a\xd83d\xde00" L"b";
    EXPECT_EQ(ToCodePagePrefix(smile, kUtf8, 4), "a");
    EXPECT_EQ(ToCodePagePrefix(smile, kUtf8, 5), "a\xf0\x9f\x98\x80");
    // Here the limit counts UTF-16 units of output: 2 units hold "a" but not the three needed for
    // "a" plus the pair; 3 hold both, and 0 gives empty.
    EXPECT_EQ(FromCodePagePrefix("a\xf0\x9f\x98\x80" "b", kUtf8, 2), L"a");
    EXPECT_EQ(FromCodePagePrefix("a\xf0\x9f\x98\x80" "b", kUtf8, 3), L"a\xd83d\xde00");
    EXPECT_EQ(FromCodePagePrefix("abc", kWestern, 0), L"");
}

} // namespace

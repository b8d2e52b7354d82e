// The registry store, the slideshow's settings as stored, and the logon entry. The tests
// run in Wine's private prefix of the build; every key they use is cleared first.
#include "testsupport.h"

#include "winlayer/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace kestrune::win;
using winlayer_test::RawValue;

namespace {

// Key for the settings tests; each fixture deletes it before and after every test, so a test
// starts with no values under it.
const std::wstring kSettingsKey = L"Software\\CorvalleSoft\\Mosgrave";
// Key for the string, size and deletion tests, cleared the same way.
const std::wstring kScratchKey = L"Software\\CorvalleSoft\\WinlayerTest";

// A setting's value name and the fallback handed to ReadDword; the tests expect the fallback
// whenever the value is absent or unusable.
struct Setting {
    const wchar_t* name;
    std::uint32_t fallback;
};
// The slideshow's settings with their defaults.
constexpr Setting kSettings[] = {
    {L"Startup", 1},   {L"FirstUse", 1},  {L"NoSaveLayoutState", 0}, {L"AutoSlide", 1},
    {L"ThisUser", 1},  {L"SlideFreq", 10}, {L"RandomSlide", 0},      {L"SetWallpaperType", 0},
};

// Writes any type and byte count directly through the Win32 API, bypassing WriteDword and
// WriteString, so a test can store forms those writers never produce. A failed ASSERT here returns
// only from this helper; the test is still marked failed but carries on.
void SetRaw(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD bytes)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    RegCloseKey(h);
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // DeleteKey on a key that is not there gives 0 (checked below), so a nonzero code here
        // means stale values could not be removed, and the test stops before using them.
        ASSERT_EQ(DeleteKey(Hive::CurrentUser, kSettingsKey), 0u);
        ASSERT_EQ(DeleteKey(Hive::CurrentUser, kScratchKey), 0u);
    }
    void TearDown() override
    {
        // Codes are not checked here; the next test's SetUp checks them.
        DeleteKey(Hive::CurrentUser, kSettingsKey);
        DeleteKey(Hive::CurrentUser, kScratchKey);
    }
};

TEST_F(RegistryTest, FirstRunReadsEverySettingsDefaultWithoutAnError)
{
    for (const Setting& s : kSettings) {
        // Starting at 12345 means a 0 afterwards shows that ReadDword set the code, and that a
        // missing value is no error.
        unsigned long code = 12345;
        EXPECT_EQ(ReadDword(Hive::CurrentUser, kSettingsKey, s.name, s.fallback, code), s.fallback) << s.name;
        EXPECT_EQ(code, 0u) << s.name;
    }
}

TEST_F(RegistryTest, SettingsAreStoredAsDwordsAndReadBackUnchanged)
{
    // Distinct values, a slide period of 0 and of 100 included: nothing is clamped.
    for (std::uint32_t period : {0u, 100u}) {
        // ++v gives 1001, 1002, ... in turn, so no two settings share a value and a write under
        // the wrong name would show; SlideFreq instead gets period, 0 on the first pass and 100 on
        // the second.
        std::uint32_t v = 1000;
        for (const Setting& s : kSettings) {
            const std::uint32_t value = std::wstring(s.name) == L"SlideFreq" ? period : ++v;
            ASSERT_EQ(WriteDword(Hive::CurrentUser, kSettingsKey, s.name, value), 0u) << s.name;
            unsigned long type = 0;
            std::string bytes;
            ASSERT_TRUE(RawValue(false, kSettingsKey, s.name, type, bytes)) << s.name;
            EXPECT_EQ(type, unsigned(REG_DWORD)) << s.name;
            ASSERT_EQ(bytes.size(), 4u) << s.name;
            std::uint32_t stored = 0;
            // The four stored bytes are copied into a uint32_t in host order, the order REG_DWORD
            // uses on Windows.
            std::memcpy(&stored, bytes.data(), 4);
            EXPECT_EQ(stored, value) << s.name;
            // Starts at 1 so the 0 expected afterwards proves the read reported success.
            unsigned long code = 1;
            EXPECT_EQ(ReadDword(Hive::CurrentUser, kSettingsKey, s.name, s.fallback, code), value) << s.name;
            EXPECT_EQ(code, 0u);
        }
    }
}

TEST_F(RegistryTest, ASettingOfAnotherTypeGivesItsDefault)
{
    const wchar_t text[] = L"5";
    const std::uint64_t qword = 5;
    const std::uint32_t dword = 5;
    for (const Setting& s : kSettings) {
        struct {
            DWORD type;
            const void* data;
            DWORD bytes;
        } const kinds[] = {
            {REG_SZ, text, sizeof text},
            {REG_QWORD, &qword, sizeof qword},
            {REG_BINARY, &dword, sizeof dword},  // four bytes, but not a number
            {REG_DWORD, &dword, 2},              // a number cut short
        };
        for (const auto& k : kinds) {
            // Every kind is written over the same value name in turn, so each read sees only the
            // latest; a wrong type or a two-byte DWORD is expected to read as the fallback with
            // code 0, like an absent value.
            SetRaw(kSettingsKey, s.name, k.type, k.data, k.bytes);
            unsigned long code = 1;
            EXPECT_EQ(ReadDword(Hive::CurrentUser, kSettingsKey, s.name, s.fallback, code), s.fallback)
                << s.name << " stored as type " << k.type;
            EXPECT_EQ(code, 0u);
        }
    }
}

TEST_F(RegistryTest, AStringIsStoredWithItsTerminatingNull)
{
    for (const std::wstring text : {L"", L"1", L"\"C:\\Program Files\\Wendlow\\Wendlow.exe\""}) {
        ASSERT_EQ(WriteString(Hive::CurrentUser, kScratchKey, L"Text", text), 0u);
        unsigned long type = 0;
        std::string bytes;
        ASSERT_TRUE(RawValue(false, kScratchKey, L"Text", type, bytes));
        EXPECT_EQ(type, unsigned(REG_SZ));
        // For "1" that is 4 bytes, for the empty string 2 bytes, the null alone.
        ASSERT_EQ(bytes.size(), (text.size() + 1) * sizeof(wchar_t));
        // size() + 1 characters are compared so that the stored null is checked too.
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), text.size() + 1), text + L'\0');
        unsigned long code = 1;
        EXPECT_EQ(ReadString(Hive::CurrentUser, kScratchKey, L"Text", L"fallback", code), text);
        EXPECT_EQ(code, 0u);
    }
}

TEST_F(RegistryTest, AStringStoredWithoutItsNullOrWithTrailingNullsReadsAsItsText)
{
    const wchar_t noNull[] = {L'a', L'b', L'c'};
    SetRaw(kScratchKey, L"Text", REG_SZ, noNull, sizeof noNull);
    unsigned long code = 1;
    EXPECT_EQ(ReadString(Hive::CurrentUser, kScratchKey, L"Text", L"", code), L"abc");
    // sizeof covers all eight characters plus the literal's own null, 18 bytes; reading stops at
    // the first null, giving "ab".
    const wchar_t padded[] = L"ab\0\0junk";
    SetRaw(kScratchKey, L"Text", REG_SZ, padded, sizeof padded);
    EXPECT_EQ(ReadString(Hive::CurrentUser, kScratchKey, L"Text", L"", code), L"ab");
    // An odd byte count leaves half a character, which is dropped.
    SetRaw(kScratchKey, L"Text", REG_SZ, noNull, 5);
    // 5 bytes hold 'a', 'b' and half of 'c'. The code is checked only after the last of the three
    // reads.
    EXPECT_EQ(ReadString(Hive::CurrentUser, kScratchKey, L"Text", L"", code), L"ab");
    EXPECT_EQ(code, 0u);
}

TEST_F(RegistryTest, AStringReadOfANumberGivesTheFallback)
{
    ASSERT_EQ(WriteDword(Hive::CurrentUser, kScratchKey, L"Text", 7), 0u);
    unsigned long code = 1;
    // A REG_DWORD under the name is treated like an absent string: fallback and code 0.
    EXPECT_EQ(ReadString(Hive::CurrentUser, kScratchKey, L"Text", L"fallback", code), L"fallback");
    EXPECT_EQ(code, 0u);
}

TEST_F(RegistryTest, AValueTooLargeForUsIsAFailureNotAMissingValue)
{
    const std::string big(256 * 1024, 'x');
    // 256 KiB of binary data; the test expects ReadValue to fail with a nonzero code that
    // IsMissing does not count as missing, and ReadDword to give its fallback 9. The write below
    // of 200 * 1024 wide characters, 400 KiB, is expected to be refused.
    SetRaw(kScratchKey, L"Big", REG_BINARY, big.data(), DWORD(big.size()));
    unsigned long code = 0;
    EXPECT_FALSE(ReadValue(Hive::CurrentUser, kScratchKey, L"Big", code).has_value());
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(IsMissing(code));
    EXPECT_EQ(ReadDword(Hive::CurrentUser, kScratchKey, L"Big", 9, code), 9u);
    EXPECT_NE(code, 0u);
    // And the other way: a string the registry would keep but we never write.
    EXPECT_NE(WriteString(Hive::CurrentUser, kScratchKey, L"Big", std::wstring(200 * 1024, L'x')), 0u);
}

TEST_F(RegistryTest, DeletingWhatIsNotThereSucceeds)
{
    // Called before the key exists at all.
    EXPECT_EQ(DeleteValue(Hive::CurrentUser, kScratchKey, L"None"), 0u);  // no key
    // A subkey two levels down, so the DeleteKey below must remove a tree that is not empty.
    ASSERT_EQ(WriteDword(Hive::CurrentUser, kScratchKey + L"\\Sub\\Deeper", L"V", 1), 0u);
    ASSERT_EQ(WriteDword(Hive::CurrentUser, kScratchKey, L"V", 1), 0u);
    EXPECT_EQ(DeleteValue(Hive::CurrentUser, kScratchKey, L"None"), 0u);  // no value
    EXPECT_EQ(DeleteValue(Hive::CurrentUser, kScratchKey, L"V"), 0u);
    unsigned long code = 1;
    // After deletion the value reads like one never written: none, code 0.
    EXPECT_FALSE(ReadValue(Hive::CurrentUser, kScratchKey, L"V", code).has_value());
    EXPECT_EQ(code, 0u);
    // The key goes with everything below it.
    EXPECT_EQ(DeleteKey(Hive::CurrentUser, kScratchKey), 0u);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kScratchKey.c_str(), 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // Deleting the key a second time, once it is gone, also gives 0.
    EXPECT_EQ(DeleteKey(Hive::CurrentUser, kScratchKey), 0u);
}

// ---- the logon entry ----

const std::wstring kProgram = L"C:\\Program Files\\Wendlow\\Wendlow.exe";

class LogonEntryTest : public testing::Test {
protected:
    // The entry is cleared in both hives, plus the unrelated "Other" value, before and after each
    // test; the case loop below clears again per run.
    void SetUp() override { ClearBoth(); }
    void TearDown() override { ClearBoth(); }
    static void ClearBoth()
    {
        DeleteValue(Hive::CurrentUser, kRunKey, kLogonValueName);
        DeleteValue(Hive::LocalMachine, kRunKey, kLogonValueName);
        DeleteValue(Hive::CurrentUser, kRunKey, L"Other");
    }
    // The entry's data in a hive, or "-" when it is not there.
    static std::wstring Entry(bool machine)
    {
        unsigned long type = 0;
        std::string bytes;
        if (!RawValue(machine, kRunKey, kLogonValueName, type, bytes)) return L"-";
        EXPECT_EQ(type, unsigned(REG_SZ));
        // WriteString stores the terminating null, so the bytes read as a null-terminated string
        // stop at the stored text.
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()));
    }
};

TEST_F(LogonEntryTest, ApplyStartupLeavesAtMostOneEntryInTheChosenHive)
{
    const std::wstring quoted = L"\"" + kProgram + L"\"";
    struct Case {
        int startup;
        int thisUser;
        std::wstring user;
        std::wstring machine;
    } const cases[] = {
        {1, 1, quoted, L"-"},
        {1, 0, L"-", quoted},
        {0, 1, L"-", L"-"},
        {0, 0, L"-", L"-"},
        // Only exactly 1 counts.
        {1, 2, L"-", quoted},
        {2, 1, L"-", L"-"},
    };
    // Each case runs twice, clean and with stale entries in both hives, so ApplyStartup must
    // remove the entry from the hive not chosen and rewrite the chosen one with the quoted path.
    // With {1, 2}, thisUser is not exactly 1, so the machine hive is chosen; with {2, 1}, startup
    // is not 1, so neither hive keeps an entry.
    for (const Case& c : cases) {
        for (bool before : {false, true}) {
            ClearBoth();
            if (before) {
                // Entries of an earlier choice, in both hives, with other data.
                ASSERT_EQ(WriteString(Hive::CurrentUser, kRunKey, kLogonValueName, L"\"C:\\Old\\Wendlow.exe\""), 0u);
                ASSERT_EQ(WriteString(Hive::LocalMachine, kRunKey, kLogonValueName, L"\"C:\\Old\\Wendlow.exe\""), 0u);
            }
            // Read back after the call, this shows that ApplyStartup changes only its own value in
            // the Run key.
            ASSERT_EQ(WriteString(Hive::CurrentUser, kRunKey, L"Other", L"other.exe"), 0u);
            // Wine lets any user write the machine's hive; on Windows that needs an
            // administrator and the write's code comes back here.
            const StartupResult r = ApplyStartup(c.startup, c.thisUser, kProgram);
            const std::string what = "startup " + std::to_string(c.startup) + ", this user " + std::to_string(c.thisUser) +
                                     (before ? ", entries before" : ", none before");
            // All three result codes are expected to be 0, whichever hive was written and whether
            // there was anything to remove.
            EXPECT_EQ(r.removeMachine, 0u) << what;
            EXPECT_EQ(r.removeUser, 0u) << what;
            EXPECT_EQ(r.write, 0u) << what;
            EXPECT_EQ(Entry(false), c.user) << what;
            EXPECT_EQ(Entry(true), c.machine) << what;
            unsigned long code = 1;
            EXPECT_EQ(ReadString(Hive::CurrentUser, kRunKey, L"Other", L"", code), L"other.exe") << what;
        }
    }
}

} // namespace

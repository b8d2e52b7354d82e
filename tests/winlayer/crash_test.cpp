// The crash handler, in a child process (this program with --crash-child) that crashes
// itself.
#include "testsupport.h"

#include "winlayer/crash.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

using namespace kestrune::win;
using winlayer_test::TempFolder;

namespace {

// Each argument read back by the system's own parser.
TEST(QuoteArgument, TheSystemsParserReadsBackTheArgument)
{
    const std::wstring cases[] = {
        L"",
        L"C:\\Program Files\\Wendlow\\Wendlow 1-0.dmp",
        L"C:\\folder with space\\",  // a backslash before the closing quote
        L"say \"hi\"",
        L"a\\\\\"b",                  // backslashes before a quote
        L"tab\there",
    };
    for (const std::wstring& arg : cases) {
        const std::wstring line = L"prog.exe " + QuoteArgument(arg) + L" next";
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        EXPECT_EQ(argc, 3);
        if (argc == 3) {
            EXPECT_EQ(std::wstring(argv[1]), arg);
            EXPECT_EQ(std::wstring(argv[2]), L"next");
        }
        LocalFree(argv);
    }
}

std::string WaitForFile(const std::wstring& path)
{
    // The reporter runs on its own after the crash; it gets a minute.
    for (int i = 0; i < 1200; ++i) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return winlayer_test::ReadFileBytes(path);
        Sleep(50);
    }
    return {};
}

TEST(CrashHandler, ACrashWritesAMinidumpAndStartsTheReporterOnIt)
{
    TempFolder folder;
    const std::wstring dump = folder.path() + L"\\Wendlow_1-0.dmp";
    const std::wstring reporter = winlayer_test::ProgramFolder() + L"winlayer_reporter.exe";
    ASSERT_NE(GetFileAttributesW(reporter.c_str()), INVALID_FILE_ATTRIBUTES) << "the reporter is built beside the tests";
    std::wstring command = QuoteArgument(winlayer_test::ProgramPath()) + L" --crash-child " + QuoteArgument(dump) + L" " +
                           QuoteArgument(reporter);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(winlayer_test::ProgramPath().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
    CloseHandle(child.hThread);
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);
    // The handler took the exception: the process ends with its code, without the
    // system's dialog (Wine's debugger would have printed a backtrace instead).
    EXPECT_EQ(exitCode, DWORD(EXCEPTION_ACCESS_VIOLATION));

    const std::string bytes = winlayer_test::ReadFileBytes(dump);
    ASSERT_GE(bytes.size(), 32u);
    EXPECT_EQ(bytes.substr(0, 4), "MDMP");

    // One argument, the dump's path, though it holds spaces.
    const std::string record = WaitForFile(dump + L".reported");
    const int n = MultiByteToWideChar(CP_UTF8, 0, record.data(), int(record.size()), nullptr, 0);
    std::wstring text(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, record.data(), int(record.size()), text.data(), n);
    EXPECT_EQ(text, L"1\n" + dump + L"\n");
}

} // namespace

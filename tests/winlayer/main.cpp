// The Windows layer's tests. With "--crash-child DUMP REPORTER" the program is instead
// the crash test's child: it installs the crash handler and crashes.
#include "winlayer/crash.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

namespace {

int CrashChild(const wchar_t* dump, const wchar_t* reporter)
{
    if (kestrune::win::EnableCrashHandler(dump, reporter) != kestrune::win::CrashSetup::Installed) return 2;
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 3;
}

} // namespace

int main(int argc, char** argv)
{
    int wargc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (wargv && wargc == 4 && std::wstring(wargv[1]) == L"--crash-child") return CrashChild(wargv[2], wargv[3]);
    LocalFree(wargv);
    // The wallpaper route needs COM on the thread, as the program has it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    CoUninitialize();
    return rc;
}

// The crash handler, without Qt: after an unhandled exception it writes a minidump and
// starts the crash reporter on it.
#pragma once

#include <string>

namespace kestrune::win {

enum class CrashSetup {
    Installed,
    DebugHelpMissing,  // no dbghelp.dll in the system folder
    DebugHelpTooOld,   // it has no MiniDumpWriteDump
    PathTooLong,
};

// Loads dbghelp.dll from the system folder only (a copy beside the program or in the
// working folder is never taken) and installs the process's unhandled-exception filter.
// Everything the filter needs is prepared here: it allocates nothing and loads nothing,
// since the crash may have happened inside the allocator or with the loader's lock held.
// The filter writes a normal minidump to dumpPath and starts reporterPath (a full path:
// no search) with the dump path as its one argument; then the process ends without the
// system's error dialog. If the dump or the reporter fails, the next handler runs.
CrashSetup EnableCrashHandler(const std::wstring& dumpPath, const std::wstring& reporterPath);

// Keeps enough stack for the filter on the calling thread, so a stack overflow there
// still writes the dump. Every thread the engine starts calls it first.
void PrepareThreadForCrash();

// One argument of a command line as the C run-time's parser (CommandLineToArgvW) reads it
// back: in double quotes, with the backslashes before a quote doubled.
std::wstring QuoteArgument(const std::wstring& argument);

} // namespace kestrune::win

/*
 * Writes a minidump and starts a crash reporter when the process meets an unhandled exception.
 * EnableCrashHandler does all the work that can fail ahead of time: it copies both paths and the
 * quoted command line into fixed static buffers, loads dbghelp.dll from the system folder, and
 * resolves MiniDumpWriteDump. Only after all of that does it install TopLevelFilter. The filter
 * then reads nothing but those globals. PrepareThreadForCrash is called on the installing thread
 * and on each thread that must survive a stack overflow long enough to write the dump.
 */
#include "winlayer/crash.h"

#include <windows.h>
#include <dbghelp.h>

#include <cstring>
#include <iterator>

namespace kestrune::win {
namespace {

using WriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                        PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// Prepared by EnableCrashHandler: the filter touches nothing else.
constexpr size_t kMaxPath = 32768;
wchar_t g_dumpPath[kMaxPath];
wchar_t g_reporterPath[kMaxPath];
wchar_t g_commandLine[2 * kMaxPath + 8];  // CreateProcessW may write into it
WriteDumpFunction g_writeDump = nullptr;

constexpr ULONG kFilterStack = 64 * 1024;

// Fails when the text plus its terminator does not fit (capacity 32768 holds at most 32767
// characters) or when an embedded NUL would cut the C string short.
bool CopyInto(wchar_t* dest, size_t capacity, const std::wstring& text)
{
    if (text.size() >= capacity || text.find(L'\0') != std::wstring::npos) return false;
    std::memcpy(dest, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return true;
}

LONG WINAPI TopLevelFilter(EXCEPTION_POINTERS* exception)
{
    // CREATE_ALWAYS replaces a dump left by an earlier crash instead of appending to it.
    HANDLE file = CreateFileW(g_dumpPath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return EXCEPTION_CONTINUE_SEARCH;
    MINIDUMP_EXCEPTION_INFORMATION info{};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    const BOOL written =
        g_writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
    // Closed before the reporter starts, so that it reads the whole dump.
    CloseHandle(file);
    // Returning EXCEPTION_CONTINUE_SEARCH lets the next handler, or the system's dialog, take over
    // when no dump exists.
    if (!written) return EXCEPTION_CONTINUE_SEARCH;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(g_reporterPath, g_commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // EXECUTE_HANDLER ends the process here, so the system's error dialog never appears.
    return EXCEPTION_EXECUTE_HANDLER;
}

HMODULE LoadSystemDebugHelp()
{
    wchar_t folder[MAX_PATH];
    // The call returns the length without the terminator, or the size needed when the buffer is
    // too small, so n >= MAX_PATH means the folder did not fit.
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, n) + L"\\dbghelp.dll";
    // Its own dependencies from the system folder too, where the loader allows asking.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Older loaders reject LOAD_LIBRARY_SEARCH_SYSTEM32 with ERROR_INVALID_PARAMETER. The altered
    // search path then resolves the DLL's own dependencies from its folder, which is the system
    // folder.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

} // namespace

std::wstring QuoteArgument(const std::wstring& argument)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they
        // stand for themselves.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');  // before the closing quote
    out += L'"';
    return out;
}

CrashSetup EnableCrashHandler(const std::wstring& dumpPath, const std::wstring& reporterPath)
{
    // The reporter's path is quoted as the first argument too, so a path with spaces stays one
    // argv entry.
    const std::wstring commandLine = QuoteArgument(reporterPath) + L' ' + QuoteArgument(dumpPath);
    if (!CopyInto(g_dumpPath, kMaxPath, dumpPath) || !CopyInto(g_reporterPath, kMaxPath, reporterPath) ||
        !CopyInto(g_commandLine, std::size(g_commandLine), commandLine)) {
        return CrashSetup::PathTooLong;
    }
    // Kept loaded for the life of the process: the filter cannot load it.
    HMODULE debugHelp = LoadSystemDebugHelp();
    if (!debugHelp) return CrashSetup::DebugHelpMissing;
    FARPROC proc = GetProcAddress(debugHelp, "MiniDumpWriteDump");
    if (!proc) {
        // Released only on this failure; on success the module stays loaded.
        FreeLibrary(debugHelp);
        return CrashSetup::DebugHelpTooOld;
    }
    // Cast through a plain function pointer so FARPROC converts to the typed signature without a
    // direct cast between unrelated function types.
    g_writeDump = reinterpret_cast<WriteDumpFunction>(reinterpret_cast<void (*)()>(proc));
    PrepareThreadForCrash();
    SetUnhandledExceptionFilter(TopLevelFilter);
    return CrashSetup::Installed;
}

void PrepareThreadForCrash()
{
    ULONG size = kFilterStack;
    // Reserves 64 KiB of stack for exception handling after an overflow on this thread; the size
    // is passed in and out.
    SetThreadStackGuarantee(&size);
}

} // namespace kestrune::win

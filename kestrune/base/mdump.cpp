// The crash handler. On Windows: the Windows layer's unhandled-exception filter (a
// minidump, then the reporter). On Linux: an alternate signal stack and handlers for SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT. The dump is a text record (signal, fault
// address, backtrace, memory map); the reporter is started by its full path with
// the dump path as its only argument, never through a shell or a search path; then
// the signal takes its default action.
// The handler may run after a crash inside the allocator or any other lock holder,
// so it takes no locks: the reporter is started with _Fork, which unlike fork runs
// no fork handlers (glibc's take the allocator's locks).
#include "kestrune/base/mdump.h"

#include "base/mdump_paths.h"

#include "kestrune/base/messagebox.h"
#include "kestrune/base/utility.h"

#include <QtCore/QFile>

#ifdef Q_OS_WIN
#include "winlayer/crash.h"
#else
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

extern char** environ;
#endif

QString CMiniDumper::m_szAppName;

namespace {
bool g_called = false;   // Enable ran (a second call does nothing)
bool g_enabled = false;  // a handler is installed

QString DumpFileName(const QString& appName)
{
    QString name = appName;
    name.replace(u'.', u'-');
    name.replace(u' ', u'_');
    return name + QStringLiteral(".dmp");
}

#ifndef Q_OS_WIN
// Prepared by Enable: the handler touches nothing but these.
char g_dumpPath[4096];
char g_reporterPath[4096];
char g_signalStack[64 * 1024];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= size_t(w);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

void WriteNumber(int fd, unsigned long long v, int base)
{
    char buf[32];
    int i = sizeof buf;
    do {
        buf[--i] = "0123456789abcdef"[v % unsigned(base)];
        v /= unsigned(base);
    } while (v && i > 0);
    WriteAll(fd, buf + i, sizeof buf - size_t(i));
}

pid_t ForkWithoutLocks()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return _Fork();
#else
    // The child only calls execve or _exit, which is all vfork allows.
    return vfork();
#endif
}

// The alternate signal stack of a thread: the main thread's is static, every other
// thread maps its own and unmaps it when the thread ends.
constexpr size_t kSignalStackSize = 64 * 1024;

class ThreadSignalStack {
public:
    ThreadSignalStack()
    {
        void* p = mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (p == MAP_FAILED) return;
        stack_t stack{};
        stack.ss_sp = p;
        stack.ss_size = kSignalStackSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(p, kSignalStackSize);
            return;
        }
        m_stack = p;
    }
    ~ThreadSignalStack()
    {
        if (!m_stack) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(m_stack, kSignalStackSize);
    }
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;
    bool Installed() const { return m_stack != nullptr; }

private:
    void* m_stack = nullptr;
};

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    const int fd = open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteText(fd, "Wendlow crash dump\nsignal ");
        WriteNumber(fd, unsigned(sig), 10);
        WriteText(fd, "\nfault address 0x");
        WriteNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
        WriteText(fd, "\nprocess ");
        WriteNumber(fd, unsigned(getpid()), 10);
        WriteText(fd, "\n\nbacktrace:\n");
        void* frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, fd);
        WriteText(fd, "\nmemory map:\n");
        const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char buf[4096];
            ssize_t r;
            while ((r = read(maps, buf, sizeof buf)) > 0) WriteAll(fd, buf, size_t(r));
            close(maps);
        }
        close(fd);
        // The reporter, by its full path; the dump path is its one argument.
        const pid_t child = ForkWithoutLocks();
        if (child == 0) {
            char* const argv[] = {g_reporterPath, g_dumpPath, nullptr};
            execve(g_reporterPath, argv, environ);
            _exit(127);
        }
    }
    // SA_RESETHAND restored the default action: take it.
    raise(sig);
}

bool CopyPath(char* dest, size_t size, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) >= size) return false;
    std::memcpy(dest, bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}
#endif
} // namespace

QString kestrune::crash::DumpPath()
{
    return kestrune::ProgramFolder() + DumpFileName(CMiniDumper::m_szAppName);
}

QString kestrune::crash::ReporterPath()
{
#ifdef Q_OS_WIN
    return kestrune::ProgramFolder() + QStringLiteral("Harnstep.exe");
#else
    return kestrune::ProgramFolder() + QStringLiteral("Harnstep");
#endif
}

bool CMiniDumper::IsEnabled()
{
    return g_enabled;
}

void CMiniDumper::EnableForThread()
{
    if (!g_enabled) return;
#ifdef Q_OS_WIN
    kestrune::win::PrepareThreadForCrash();
#else
    thread_local ThreadSignalStack stack;
    (void)stack.Installed();
#endif
}

void CMiniDumper::Enable(const QString& appName, bool showErrors)
{
    if (g_called) return;
    g_called = true;
    m_szAppName = appName;
#ifdef Q_OS_WIN
    const QString* problem = nullptr;
    static const QString kMissing = QStringLiteral("DBGHELP.DLL not found. Please install a DBGHELP.DLL.");
    static const QString kTooOld =
        QStringLiteral("DBGHELP.DLL found is too old. Please upgrade to a newer version of DBGHELP.DLL.");
    static const QString kTooLong = QStringLiteral("The program folder's path is too long for crash dumps.");
    switch (kestrune::win::EnableCrashHandler(kestrune::crash::DumpPath().toStdWString(),
                                              kestrune::crash::ReporterPath().toStdWString())) {
    case kestrune::win::CrashSetup::Installed: g_enabled = true; return;
    case kestrune::win::CrashSetup::DebugHelpMissing: problem = &kMissing; break;
    case kestrune::win::CrashSetup::DebugHelpTooOld: problem = &kTooOld; break;
    case kestrune::win::CrashSetup::PathTooLong: problem = &kTooLong; break;
    }
    if (showErrors && problem)
        kestrune::ShowMessageBox(*problem, appName, kestrune::MsgButtons::Ok, kestrune::MsgIcon::Error);
#else
    if (!CopyPath(g_dumpPath, sizeof g_dumpPath, kestrune::crash::DumpPath()) ||
        !CopyPath(g_reporterPath, sizeof g_reporterPath, kestrune::crash::ReporterPath())) {
        if (showErrors)
            kestrune::ShowMessageBox(QStringLiteral("The program folder's path is too long for crash dumps."), appName,
                                     kestrune::MsgButtons::Ok, kestrune::MsgIcon::Error);
        return;
    }
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* warm[1];
    backtrace(warm, 1);
    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
    g_enabled = true;
#endif
}

// QProcess with argument lists; output is collected for error messages.
#include "base/processrunner.h"

#include "kestrune/base/trace.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kestrune::platform {

ProcessRunner::~ProcessRunner() = default;

// The reason is chosen in order: not started, then not finished, then the exit code with the
// program's own text. Standard error is preferred, and standard output is used when error is
// empty. For example, exit 2 with standard error "no such file\n" gives "prog failed (exit 2): no
// such file".
QString ProcessOutcome::describe(const QString& program) const
{
    if (!started) return program + QStringLiteral(" could not be started");
    if (!finished) return program + QStringLiteral(" did not finish in time");
    const QString text = QString::fromLocal8Bit(standardError.isEmpty() ? standardOutput : standardError).trimmed();
    return program + QStringLiteral(" failed (exit %1)").arg(exitCode) + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
}

namespace {
// A name containing a slash is taken as a path, which must itself be executable; a bare name is
// searched on PATH. An empty result means not found, and every caller here treats that as failure.
QString Resolve(const QString& program)
{
    if (program.contains(u'/')) return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}
} // namespace

ProcessOutcome QProcessRunner::Run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // The defaults (not started, not finished, exit -1) are what every early return hands back.
    ProcessOutcome outcome;
    const QString path = Resolve(program);
    KTRACE() << "run" << program << arguments;
    if (path.isEmpty()) return outcome;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // The time limit is applied twice: once to starting, and once again in full to finishing.
    if (!process.waitForStarted(timeoutMs)) return outcome;
    outcome.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        // On timeout the process is killed and given up to two more seconds to end; its output is
        // dropped and finished stays false.
        process.kill();
        process.waitForFinished(2000);
        return outcome;
    }
    // A crash counts as not finished, so ok() is false even when the reported exit code is 0.
    outcome.finished = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.standardOutput = process.readAllStandardOutput();
    outcome.standardError = process.readAllStandardError();
    return outcome;
}

bool QProcessRunner::StartDetached(const QString& program, const QStringList& arguments)
{
    const QString path = Resolve(program);
    KTRACE() << "start detached" << program << arguments;
    if (path.isEmpty()) return false;
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
#else
    // Everything the children use is made before the fork: after it, in a process
    // with threads, only async-signal-safe calls are allowed.
    std::vector<QByteArray> storage;
    // Room for the path plus each argument, so the vector is not reallocated while it is filled
    // before argv takes pointers into it.
    storage.reserve(size_t(arguments.size()) + 1);
    // argv[0] is the resolved path in file-name encoding, and execv also uses it as the file to
    // run.
    storage.push_back(QFile::encodeName(path));
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The grandchild reports a failed exec through this pipe; a successful one closes it.
    int report[2];
    // O_CLOEXEC makes a successful execv close the write end, so the parent's read then sees
    // end-of-file.
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The grandchild's parent ends at once: init adopts it and reaps it.
        const pid_t grandchild = ::fork();
        // The intermediate child exits 0 when the second fork worked and 1 when it failed; the
        // parent reads this through waitpid.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        // The signal mask and an ignored SIGPIPE are inherited across exec, so both are reset to
        // their defaults for the new program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &dflt, nullptr);
        // Standard input, output and error all go to the null device; if the open fails, the
        // inherited descriptors stay.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2) ::close(null);
        }
        ::execv(argv[0], argv.data());
        // Reached only when execv failed: errno is sent to the parent, and the grandchild exits
        // with 127.
        const int why = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &why, sizeof why);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps the intermediate child, retrying whenever a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int why = 0;
    ssize_t n;
    // Blocks until the grandchild either writes an errno or closes the pipe by exec or exit; n ==
    // 0 means the exec succeeded.
    while ((n = ::read(report[0], &why, sizeof why)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    // Started only when the intermediate child exited 0 and nothing was written to the pipe.
    const bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
    if (!started) KTRACE() << "could not start" << program << (n > 0 ? why : 0);
    return started;
#endif
}

// Uses the same lookup as Run and StartDetached, so true here means they will find the program
// too.
bool QProcessRunner::HasProgram(const QString& program) const
{
    return !Resolve(program).isEmpty();
}

} // namespace kestrune::platform

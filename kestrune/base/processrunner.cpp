// QProcess with argument lists; output is collected for error messages.
#include "base/processrunner.h"

#include "kestrune/base/trace.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace kestrune::platform {

ProcessRunner::~ProcessRunner() = default;

QString ProcessOutcome::describe(const QString& program) const
{
    if (!started) return program + QStringLiteral(" could not be started");
    if (!finished) return program + QStringLiteral(" did not finish in time");
    const QString text = QString::fromLocal8Bit(standardError.isEmpty() ? standardOutput : standardError).trimmed();
    return program + QStringLiteral(" failed (exit %1)").arg(exitCode) + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
}

namespace {
QString Resolve(const QString& program)
{
    if (program.contains(u'/')) return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}
} // namespace

ProcessOutcome QProcessRunner::Run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ProcessOutcome outcome;
    const QString path = Resolve(program);
    KTRACE() << "run" << program << arguments;
    if (path.isEmpty()) return outcome;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) return outcome;
    outcome.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return outcome;
    }
    outcome.finished = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.standardOutput = process.readAllStandardOutput();
    outcome.standardError = process.readAllStandardError();
    return outcome;
}

bool QProcessRunner::HasProgram(const QString& program) const
{
    return !Resolve(program).isEmpty();
}

} // namespace kestrune::platform

// Starts external programs, always with an argument list and never through a
// shell. The wallpaper backends take a runner, so tests can record the argument
// lists instead of starting anything.
#pragma once

#include "kestrune/kestrune_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

namespace kestrune::platform {

struct ProcessOutcome {
    bool started = false;    // false: not found or could not start
    bool finished = false;   // false: killed after the time limit
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    bool ok() const { return started && finished && exitCode == 0; }
    // A short account for messages: the program's error text, or why it did not run.
    QString describe(const QString& program) const;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner();
    // Runs the program (a name found on PATH, or a full path) to its end.
    virtual ProcessOutcome Run(const QString& program, const QStringList& arguments, int timeoutMs = 15000) = 0;
    // Starts the program and leaves it to run on its own: a session of its own, standard
    // input and output on the null device, and never a child of ours (nothing to reap).
    // False when it could not be found or started.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
    // True when the program can be found.
    virtual bool HasProgram(const QString& program) const = 0;
};

// The real runner: QProcess, with the process's own environment.
class QProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome Run(const QString& program, const QStringList& arguments, int timeoutMs = 15000) override;
    bool StartDetached(const QString& program, const QStringList& arguments) override;
    bool HasProgram(const QString& program) const override;
};

} // namespace kestrune::platform

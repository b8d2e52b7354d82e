// The crash handler, in a child process that crashes itself: the dump lands beside
// the program under the cleaned-up name and the reporter is started on it.
#include "kestrune/base/mdump.h"

#include "base/mdump_paths.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(CrashHandler, DumpBesideTheProgramAndReporterStarted)
{
    // A crash while a lock is held (a fork handler that never returns) and a stack
    // overflow in an engine thread still write the dump and start the reporter.
    for (const auto& [mode, signal] : {std::pair{"segv", SIGSEGV}, std::pair{"abort", SIGABRT}, std::pair{"locked-fork", SIGSEGV},
                                       std::pair{"thread-overflow", SIGSEGV}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString probe = dir.filePath(QStringLiteral("crash_probe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CRASH_PROBE), probe));
        // A stand-in reporter that records its arguments.
        const QString reporter = dir.filePath(QStringLiteral("Harnstep"));
        QFile script(reporter);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/reported.txt\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The sanitizers' own signal handlers step aside for the one under test.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(probe, {QString::fromLatin1(mode)});
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << mode;

        const QString dump = dir.filePath(QStringLiteral("Crash_Probe_1-0.dmp"));
        QFile dumpFile(dump);
        ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly)) << mode;
        const QByteArray text = dumpFile.readAll();
        EXPECT_TRUE(text.contains("signal " + QByteArray::number(signal))) << text.left(200).constData();
        EXPECT_TRUE(text.contains("backtrace:"));
        EXPECT_TRUE(text.contains("memory map:"));

        QFile reported(dir.filePath(QStringLiteral("reported.txt")));
        QElapsedTimer clock;
        clock.start();
        while (!reported.exists() && clock.elapsed() < 10000) QThread::msleep(20);
        QThread::msleep(50);
        ASSERT_TRUE(reported.open(QIODevice::ReadOnly)) << mode;
        EXPECT_EQ(QString::fromLocal8Bit(reported.readAll()), dump + u'|');
    }
}

TEST(CrashHandler, DumpNameOfAVersionedName)
{
    CMiniDumper::Enable(QStringLiteral("My App 2.1.3"), false);
    EXPECT_TRUE(CMiniDumper::IsEnabled());
    EXPECT_TRUE(kestrune::crash::DumpPath().endsWith(QStringLiteral("/My_App_2-1-3.dmp")));
    EXPECT_TRUE(kestrune::crash::ReporterPath().endsWith(QStringLiteral("/Harnstep")));
    // Only the first call counts.
    CMiniDumper::Enable(QStringLiteral("Other"), false);
    EXPECT_EQ(CMiniDumper::m_szAppName, QStringLiteral("My App 2.1.3"));
}

} // namespace

// Single instance with real processes: a second start calls the first forward and
// ends; a first copy that crashed does not block the next start.
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString UniqueKey()
{
    return QStringLiteral("WendlowTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

bool WaitForLine(QProcess& p, const QByteArray& line, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < ms) {
        if (p.canReadLine()) {
            seen = p.readLine();
            if (seen == line) return true;
            continue;
        }
        p.waitForReadyRead(100);
    }
    return false;
}

QByteArray RunSecond(const QString& key)
{
    QProcess second;
    second.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key});
    EXPECT_TRUE(second.waitForFinished(15000));
    return second.readAllStandardOutput();
}

TEST(SingleInstance, SecondStartCallsTheFirstForward)
{
    const QString key = UniqueKey();
    QProcess first;
    first.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key, QStringLiteral("2")});
    ASSERT_TRUE(WaitForLine(first, "primary\n"));

    EXPECT_EQ(RunSecond(key), QByteArray("secondary answered\n"));
    EXPECT_TRUE(WaitForLine(first, "activated\n"));
    EXPECT_EQ(RunSecond(key), QByteArray("secondary answered\n"));
    EXPECT_TRUE(WaitForLine(first, "activated\n"));
    EXPECT_TRUE(first.waitForFinished(10000));  // quit after two activations
    EXPECT_EQ(first.exitCode(), 0);
}

// Requests beyond activation reach the running copy's handler, which answers for
// each; one it does not carry out, or one it does not know, is refused.
TEST(SingleInstance, RequestsAreAnsweredByTheRunningCopy)
{
    const QString key = UniqueKey();
    auto send = [&key](const char* request) {
        QProcess second;
        second.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key, QStringLiteral("0"), QString::fromLatin1(request)});
        EXPECT_TRUE(second.waitForFinished(15000));
        return second.readAllStandardOutput();
    };
    EXPECT_EQ(send("next"), QByteArray("no answer\n"));  // no copy runs
    QProcess first;
    first.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key, QStringLiteral("3")});
    ASSERT_TRUE(WaitForLine(first, "primary\n"));
    EXPECT_EQ(send("next"), QByteArray("answer 1\n"));
    EXPECT_TRUE(WaitForLine(first, "request next\n"));
    EXPECT_EQ(send("previous"), QByteArray("answer 0\n"));
    EXPECT_TRUE(WaitForLine(first, "request previous\n"));
    EXPECT_EQ(send("format-disk"), QByteArray("answer 0\n"));
    EXPECT_TRUE(first.waitForFinished(10000));
}

TEST(SingleInstance, ACrashedFirstCopyDoesNotBlock)
{
    const QString key = UniqueKey();
    QProcess first;
    first.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key});
    ASSERT_TRUE(WaitForLine(first, "primary\n"));
    // Killed without cleaning up: its lock file and socket stay behind.
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(5000);

    QProcess next;
    next.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {key, QStringLiteral("1")});
    ASSERT_TRUE(WaitForLine(next, "primary\n"));
    EXPECT_EQ(RunSecond(key), QByteArray("secondary answered\n"));
    EXPECT_TRUE(next.waitForFinished(10000));
}

TEST(SingleInstance, OtherUsersKeysDoNotInterfere)
{
    QProcess a, b;
    a.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {UniqueKey(), QStringLiteral("1")});
    b.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {UniqueKey(), QStringLiteral("1")});
    EXPECT_TRUE(WaitForLine(a, "primary\n"));
    EXPECT_TRUE(WaitForLine(b, "primary\n"));
    a.kill();
    b.kill();
    a.waitForFinished();
    b.waitForFinished();
}

} // namespace

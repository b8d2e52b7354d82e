// The logon entry's command: the program path quoted by the Desktop Entry rules,
// read back by our parser and launched by GLib's own launcher from a folder whose
// name holds every character that could change a command.
#include "settings/autostart.h"

#include "kestrune/base/utility.h"

#include "file_bytes.h"
#include "file_size_limit.h"
#include "private_environment.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace kestrune::platform;

// The Exec value inside a desktop file's text.
QString ExecValue(const QByteArray& desktopFile)
{
    for (const QByteArray& line : desktopFile.split('\n')) {
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    }
    return {};
}

const QString kHardPaths[] = {
    QStringLiteral("/opt/Wendlow/Wendlow"),
    QStringLiteral("/home/a b/c  d/Wendlow"),
    QStringLiteral("/x/\"quoted\"/'single'/Wendlow"),
    QStringLiteral("/x/$HOME/${PATH}/$(id)/Wendlow"),
    QStringLiteral("/x/`id`/Wendlow"),
    QStringLiteral("/x/back\\slash\\\\double\\\"/Wendlow"),
    QStringLiteral("/x/100%/%f %u %%/Wendlow"),
    QStringLiteral("/x/Grüße/東京/Wendlow"),
    QStringLiteral("/x/new\nline/tab\there/cr\rhere/Wendlow"),
    QStringLiteral("/x/; rm -rf ~ & | > < * ? # ~/Wendlow"),
    QStringLiteral(" leading space/Wendlow"),
};

TEST(AutostartExec, EveryPathParsesBackToItself)
{
    for (const QString& path : kHardPaths) {
        const QString exec = ExecValue(XdgAutostartEntry::DesktopFileText(path));
        ASSERT_FALSE(exec.isEmpty());
        EXPECT_FALSE(exec.contains(u'\n')) << path.toStdString();
        QStringList argv;
        QString why;
        ASSERT_TRUE(ParseDesktopExec(exec, argv, why)) << path.toStdString() << ": " << why.toStdString();
        // A path with '%' starts through env (GLib would not find the program itself).
        const QStringList expected = path.contains(u'%') ? QStringList{QStringLiteral("/usr/bin/env"), path} : QStringList{path};
        EXPECT_EQ(argv, expected) << exec.toStdString();
    }
}

TEST(AutostartExec, QuotingIsPinned)
{
    EXPECT_EQ(QuoteExecArgument(QStringLiteral("/a b/\"$`\\%/W")), QStringLiteral("\"/a b/\\\"\\$\\`\\\\%%/W\""));
    // The string value's own escapes come on top: every backslash doubled again.
    EXPECT_EQ(EscapeDesktopString(QuoteExecArgument(QStringLiteral("/a\\b\n"))), QStringLiteral("\"/a\\\\\\\\b\\n\""));
    EXPECT_EQ(EscapeDesktopString(QStringLiteral(" x y")), QStringLiteral("\\sx y"));
}

TEST(AutostartExec, TheParserRefusesWhatALauncherWouldReadOtherwise)
{
    const char* const bad[] = {
        "/usr/bin/a;b",              // reserved character outside quotes
        "/usr/bin/$HOME",
        "\"/usr/bin/open",           // no closing quote
        "\"/a/%f\"",                 // field code inside quotes
        "\"/a/\\q\"",                // not an escape inside quotes
        "\"/a/`id`\"",               // unescaped backtick inside quotes
        "",                          // no program
    };
    for (const char* value : bad) {
        QStringList argv;
        QString why;
        EXPECT_FALSE(ParseDesktopExec(QString::fromUtf8(value), argv, why)) << value;
    }
    QStringList argv;
    QString why;
    ASSERT_TRUE(ParseDesktopExec(QStringLiteral("/usr/bin/prog --x \"a b\" %%"), argv, why)) << why.toStdString();
    EXPECT_EQ(argv, (QStringList{QStringLiteral("/usr/bin/prog"), QStringLiteral("--x"), QStringLiteral("a b"), QStringLiteral("%")}));
}

TEST(AutostartFile, LivesInTheXdgAutostartFolders)
{
    testsupport::PrivateHome home;
    EXPECT_EQ(XdgAutostartEntry::FilePath(LogonScope::ThisUser), home.configHome() + QStringLiteral("/autostart/Wendlow.desktop"));
    EXPECT_EQ(XdgAutostartEntry::FilePath(LogonScope::AllUsers), home.home() + QStringLiteral("/etc/xdg/autostart/Wendlow.desktop"));
    {
        // A session's own folder comes first; the common one, last, is where entries
        // for every session go.
        testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS", QByteArray("relative/ignored:/etc/xdg/xdg-session:/second/:rel"));
        EXPECT_EQ(XdgAutostartEntry::FilePath(LogonScope::AllUsers), QStringLiteral("/second/autostart/Wendlow.desktop"));
    }
    {
        testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS", std::nullopt);
        EXPECT_EQ(XdgAutostartEntry::FilePath(LogonScope::AllUsers), QStringLiteral("/etc/xdg/autostart/Wendlow.desktop"));
    }
    XdgAutostartEntry entry;
    ASSERT_FALSE(entry.Write(LogonScope::ThisUser, QStringLiteral("/opt/w/Wendlow")).failed());
    QFile f(XdgAutostartEntry::FilePath(LogonScope::ThisUser));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Wendlow\n"
                                      "Comment=Changes the desktop wallpaper from a slide list\n"
                                      "Exec=\"/opt/w/Wendlow\"\n"
                                      "Terminal=false\n"
                                      "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_FALSE(entry.Remove(LogonScope::ThisUser).failed());
    EXPECT_FALSE(QFile::exists(f.fileName()));
    EXPECT_FALSE(entry.Remove(LogonScope::ThisUser).failed());  // already gone: still success
}

namespace {

bool WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes a folder's entries impossible to remove for this process: no write
// permission, or (for root, whom permissions do not stop) the immutable attribute.
class LockedFolder {
public:
    explicit LockedFolder(QString path) : m_path(std::move(path))
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        if (!Writable()) return;
        QProcess p;
        p.start(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path});
        m_immutable = p.waitForFinished(10000) && p.exitCode() == 0;
    }
    ~LockedFolder()
    {
        if (m_immutable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // False when nothing could stop this process from changing the folder.
    bool Locked() const { return !Writable(); }

private:
    bool Writable() const
    {
        QFile probe(m_path + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly)) return false;
        probe.remove();
        return true;
    }
    QString m_path;
    bool m_immutable = false;
};

} // namespace

// An entry written from a session whose own folder came first is still found and
// removed from another session; a system entry the user cannot remove is hidden for
// this user with the rules' Hidden=true entry, and no error is reported.
TEST(AutostartFile, RemovingLooksInEverySystemFolderAndHidesWhatStays)
{
    testsupport::PrivateHome home;
    const QString common = home.home() + QStringLiteral("/etc/xdg");
    const QString session = home.home() + QStringLiteral("/etc/xdg/xdg-session");
    testsupport::ScopedEnv dirs("XDG_CONFIG_DIRS", QFile::encodeName(session + u':' + common));
    const QString sessionEntry = session + QStringLiteral("/autostart/Wendlow.desktop");
    const QString commonEntry = common + QStringLiteral("/autostart/Wendlow.desktop");
    const QString userEntry = XdgAutostartEntry::FilePath(LogonScope::ThisUser);
    XdgAutostartEntry entry;
    ASSERT_EQ(XdgAutostartEntry::FilePath(LogonScope::AllUsers), commonEntry);

    ASSERT_TRUE(WriteFile(sessionEntry, XdgAutostartEntry::DesktopFileText(QStringLiteral("/opt/w/Wendlow"))));
    ASSERT_FALSE(entry.Write(LogonScope::AllUsers, QStringLiteral("/opt/w/Wendlow")).failed());
    ASSERT_FALSE(entry.Remove(LogonScope::AllUsers).failed());
    EXPECT_FALSE(QFile::exists(sessionEntry));
    EXPECT_FALSE(QFile::exists(commonEntry));
    ASSERT_FALSE(entry.Remove(LogonScope::ThisUser).failed());
    EXPECT_FALSE(QFile::exists(userEntry));  // nothing left to hide

    ASSERT_FALSE(entry.Write(LogonScope::AllUsers, QStringLiteral("/opt/w/Wendlow")).failed());
    {
        LockedFolder locked(QFileInfo(commonEntry).path());
        if (!locked.Locked()) GTEST_SKIP() << "nothing here stops this process from removing a file";
        EXPECT_FALSE(entry.Remove(LogonScope::AllUsers).failed());
        EXPECT_TRUE(QFile::exists(commonEntry));
        EXPECT_EQ(ReadFile(userEntry), XdgAutostartEntry::HiddenEntryText());
        // Removing this user's entry (as ApplyStartup does next) keeps the hiding one.
        EXPECT_FALSE(entry.Remove(LogonScope::ThisUser).failed());
        EXPECT_EQ(ReadFile(userEntry), XdgAutostartEntry::HiddenEntryText());
    }
    EXPECT_TRUE(XdgAutostartEntry::HiddenEntryText().contains("\nHidden=true\n"));
    // Choosing the start for this user replaces the hiding entry with a real one.
    ASSERT_FALSE(entry.Write(LogonScope::ThisUser, QStringLiteral("/opt/w/Wendlow")).failed());
    EXPECT_EQ(ReadFile(userEntry), XdgAutostartEntry::DesktopFileText(QStringLiteral("/opt/w/Wendlow")));
}

// GLib's launcher (what GNOME and others use to start autostart entries) runs the
// program from a folder whose name would break any naive quoting.
TEST(AutostartFile, GLibLaunchesTheProgramFromAHostileFolder)
{
    testsupport::PrivateHome home;
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed";
    const QString folder = home.home() + QStringLiteral("/we ird \"q\" 'a' $HOME ${X} `id` \\ \\\\ 100% %f é 東\nline\ttab;&|");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = home.home() + QStringLiteral("/marker");
    const QString program = folder + QStringLiteral("/Wendlow");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        const QByteArray m = QFile::encodeName(marker);
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > '" + m + ".part' && mv '" + m + ".part' '" + m + "'\n");
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    kestrune::SetProgramFolder(folder);
    const QString logonProgram = LogonProgramPath();
    kestrune::SetProgramFolder({});
    EXPECT_EQ(logonProgram, program);
    XdgAutostartEntry entry;
    ASSERT_FALSE(entry.Write(LogonScope::ThisUser, logonProgram).failed());

    QProcess launch;
    launch.start(gio, {QStringLiteral("launch"), XdgAutostartEntry::FilePath(LogonScope::ThisUser)});
    ASSERT_TRUE(launch.waitForFinished(30000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The program runs detached from gio: wait for its mark.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(marker) && !deadline.hasExpired()) QThread::msleep(20);
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFile::decodeName(f.readAll()), program);
}

// A disk that fills while the logon entry is rewritten (a file size limit stands for it):
// the entry that was there stays whole, and the failure comes back to the caller.
TEST(AutostartFile, ARewriteThatFailsPartWayKeepsTheOldEntry)
{
    testsupport::PrivateHome home;
    XdgAutostartEntry entry;
    ASSERT_FALSE(entry.Write(LogonScope::ThisUser, QStringLiteral("/opt/w/Wendlow")).failed());
    const QString path = XdgAutostartEntry::FilePath(LogonScope::ThisUser);
    const QByteArray before = testsupport::ReadAll(path);
    ASSERT_GT(before.size(), 64);
    SystemError error;
    {
        testsupport::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        error = entry.Write(LogonScope::ThisUser, QStringLiteral("/opt/elsewhere/Wendlow"));
    }
    EXPECT_TRUE(error.failed());
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_EQ(testsupport::ReadAll(path), before);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Wendlow.desktop")});
}

} // namespace

// LXQt and LXDE: their file managers draw the desktop, and each takes the picture
// and the placement on its command line.
#include "wallpaper/desktop/backend.h"

#include "base/fileops.h"
#include "base/processrunner.h"
#include "base/xdgfolders.h"

#include "kestrune/base/trace.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QSettings>
#include <QtCore/QThread>

namespace kestrune::desktop {
namespace {

class FileManagerBackend final : public WallpaperBackend {
public:
    FileManagerBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner) : m_kind(kind), m_runner(std::move(runner)) {}

    QString Name() const override { return DesktopKindName(m_kind); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        // The two file managers name fill differently: pcmanfm "crop", pcmanfm-qt "zoom".
        const QString mode = style == WallpaperStyle::Center ? QStringLiteral("center")
                           : style == WallpaperStyle::Tile   ? QStringLiteral("tile")
                           : style == WallpaperStyle::Fit    ? QStringLiteral("fit")
                           : style == WallpaperStyle::Fill   ? (m_kind == DesktopKind::Lxqt ? QStringLiteral("zoom") : QStringLiteral("crop"))
                                                             : QStringLiteral("stretch");
        if (m_kind == DesktopKind::Lxqt) return SetLxqtWallpaper(path, mode, error);
        return Run(QStringLiteral("pcmanfm"),
                   {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=") + mode}, error);
    }

private:
    // pcmanfm-qt before 1.4 never takes a new mode into its settings: it saves, and
    // compares every later mode with, the mode it started with. A mode that differs
    // shows but reads back (and starts the next login) as the old one; the start-up
    // mode chosen again after another one is not shown at all. The profile gets the
    // mode in pcmanfm-qt's own settings format, and where the screen may not show it
    // the desktop is restarted to read it.
    bool SetLxqtWallpaper(const QString& path, const QString& mode, QString& error)
    {
        const bool old = LxqtNeedsHelp();
        const QMap<QString, QString> before = old ? LxqtProfileModes() : QMap<QString, QString>();
        if (!Run(QStringLiteral("pcmanfm-qt"), {QStringLiteral("--set-wallpaper"), path, QStringLiteral("--wallpaper-mode"), mode},
                 error)) {
            return false;
        }
        if (!old) return true;
        QStringList took;  // the profiles that took our picture
        bool reload = false;
        for (const QString& file : LxqtProfileFiles()) {
            QSettings settings(file, QSettings::IniFormat);
            if (settings.value(QStringLiteral("Desktop/Wallpaper")).toString() != path) continue;
            took << file;
            const QString was = before.value(file);
            const QString now = settings.value(QStringLiteral("Desktop/WallpaperMode")).toString();
            // A mode it just saved that is neither ours nor the last one is its start-up
            // mode, which differs from ours: then it has shown ours. Otherwise it may
            // have compared ours with an equal start-up mode and left the screen alone.
            if (was != mode && (now == mode || now == was)) reload = true;
        }
        if (!reload) {
            WriteLxqtMode(took, mode);
            return true;
        }
        return RestartLxqtDesktop(took, mode, error);
    }

    // pcmanfm-qt's version, asked once; one that cannot be read gets the help.
    bool LxqtNeedsHelp()
    {
        if (!m_lxqtNeedsHelp) {
            QByteArray out;
            QString ignored;
            bool old = true;
            if (Run(QStringLiteral("pcmanfm-qt"), {QStringLiteral("--version")}, ignored, &out)) {
                // "pcmanfm-qt 1.2.1"
                const QList<QByteArray> parts = out.trimmed().split(' ').value(1).split('.');
                bool okMajor = false;
                bool okMinor = false;
                const int major = parts.value(0).toInt(&okMajor);
                const int minor = parts.value(1).toInt(&okMinor);
                if (okMajor && okMinor) old = major < 1 || (major == 1 && minor < 4);
            }
            m_lxqtNeedsHelp = old;
            KTRACE() << "pcmanfm-qt" << out.trimmed() << (old ? "needs its mode restarted in" : "keeps its mode");
        }
        return *m_lxqtNeedsHelp;
    }

    static QStringList LxqtProfileFiles()
    {
        QStringList files;
        const QDir profiles(platform::XdgConfigHome() + QStringLiteral("/pcmanfm-qt"));
        for (const QString& profile : profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file = profiles.filePath(profile + QStringLiteral("/settings.conf"));
            if (QFileInfo(file).isFile()) files << file;
        }
        return files;
    }

    static QMap<QString, QString> LxqtProfileModes()
    {
        QMap<QString, QString> modes;
        for (const QString& file : LxqtProfileFiles()) {
            modes[file] = QSettings(file, QSettings::IniFormat).value(QStringLiteral("Desktop/WallpaperMode")).toString();
        }
        return modes;
    }

    static void WriteLxqtMode(const QStringList& files, const QString& mode)
    {
        for (const QString& file : files) {
            QSettings settings(file, QSettings::IniFormat);
            if (settings.value(QStringLiteral("Desktop/WallpaperMode")).toString() == mode) continue;
            settings.setValue(QStringLiteral("Desktop/WallpaperMode"), mode);
            settings.sync();
            if (settings.status() != QSettings::NoError) KTRACE() << "pcmanfm-qt profile not written:" << file;
        }
    }

    // The profile a running pcmanfm-qt was started with ("default" when none is named).
    static QString LxqtProfileOf(quint32 pid)
    {
        QByteArray cmdline;
        platform::SystemError ignored;
        platform::ReadWholeFile(QStringLiteral("/proc/%1/cmdline").arg(pid), 64 * 1024, cmdline, ignored);
        const QList<QByteArray> args = cmdline.split('\0');
        QString profile;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i].startsWith("--profile=")) {
                profile = QString::fromLocal8Bit(args[i].mid(10));
            } else if ((args[i] == "--profile" || args[i] == "-p") && i + 1 < args.size()) {
                profile = QString::fromLocal8Bit(args[++i]);
            }
        }
        if (profile.isEmpty() || profile.contains(u'/') || profile == QLatin1String(".") || profile == QLatin1String("..")) {
            profile = QStringLiteral("default");
        }
        return profile;
    }

    // Ends the running desktop, writes the mode once it has saved its own settings on
    // the way out, and starts it again on the same profile, detached: it outlives us.
    bool RestartLxqtDesktop(const QStringList& files, const QString& mode, QString& error)
    {
        quint32 pid = 0;
        for (const DesktopWindow& w : DesktopWindows()) {
            if (w.cls == "pcmanfm-qt" && w.pid != 0) pid = w.pid;
        }
        if (pid == 0) {
            // Nothing we can restart: the profile is right for its next start.
            KTRACE() << "pcmanfm-qt's desktop window names no process; not restarted";
            WriteLxqtMode(files, mode);
            return true;
        }
        const QString profile = QStringLiteral("--profile=") + LxqtProfileOf(pid);
        if (!Run(QStringLiteral("pcmanfm-qt"), {profile, QStringLiteral("--quit")}, error)) return false;
        QDeadlineTimer gone(10000);
        while (!gone.hasExpired() && ProcessRuns(pid)) QThread::msleep(50);
        if (ProcessRuns(pid)) {
            error = QStringLiteral("pcmanfm-qt did not quit to take the wallpaper mode");
            return false;
        }
        WriteLxqtMode(files, mode);
        if (!m_runner->StartDetached(QStringLiteral("pcmanfm-qt"), {profile, QStringLiteral("--desktop")})) {
            error = QStringLiteral("pcmanfm-qt could not be started again");
            return false;
        }
        QDeadlineTimer back(15000);
        while (!back.hasExpired()) {
            if (DesktopWindowClasses().contains("pcmanfm-qt")) return true;
            QThread::msleep(100);
        }
        error = QStringLiteral("pcmanfm-qt's desktop did not come back in time");
        return false;
    }

    // A process that has ended but waits for its parent to collect it is gone too.
    static bool ProcessRuns(quint32 pid)
    {
        QByteArray stat;
        platform::SystemError why;
        if (platform::ReadWholeFile(QStringLiteral("/proc/%1/stat").arg(pid), 4096, stat, why) != platform::ReadOutcome::Read) {
            return false;
        }
        // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
        const qsizetype close = stat.lastIndexOf(')');
        return close < 0 || stat.mid(close + 2, 1) != "Z";
    }

    bool Run(const QString& program, const QStringList& args, QString& error, QByteArray* output = nullptr)
    {
        return RunDesktopTool(*m_runner, program, args, error, output);
    }

    DesktopKind m_kind;
    std::shared_ptr<platform::ProcessRunner> m_runner;
    std::optional<bool> m_lxqtNeedsHelp;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateFileManagerBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner)
{
    return std::make_unique<FileManagerBackend>(kind, std::move(runner));
}

} // namespace kestrune::desktop

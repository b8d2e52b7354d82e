// LXQt and LXDE: their file managers draw the desktop, and each takes the picture
// and the placement on its command line.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"
#include "base/xdgfolders.h"

#include "kestrune/base/trace.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

namespace kestrune::desktop {
namespace {

class FileManagerBackend final : public WallpaperBackend {
public:
    FileManagerBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner) : m_kind(kind), m_runner(std::move(runner)) {}

    QString Name() const override { return DesktopKindName(m_kind); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        const QString mode = style == WallpaperStyle::Center ? QStringLiteral("center")
                           : style == WallpaperStyle::Tile   ? QStringLiteral("tile")
                                                             : QStringLiteral("stretch");
        if (m_kind == DesktopKind::Lxqt) {
            if (!Run(QStringLiteral("pcmanfm-qt"),
                     {QStringLiteral("--set-wallpaper"), path, QStringLiteral("--wallpaper-mode"), mode}, error)) {
                return false;
            }
            RecordLxqtMode(path, mode);
            return true;
        }
        return Run(QStringLiteral("pcmanfm"),
                   {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=") + mode}, error);
    }

private:
    // pcmanfm-qt before 1.4 shows a new mode but never saves it (it saves the mode it
    // started with), so the desktop reads back, and starts at the next login, with the
    // old one. The profile that just took our picture gets the mode written in
    // pcmanfm-qt's own settings format; where the program saved it, this changes nothing.
    static void RecordLxqtMode(const QString& path, const QString& mode)
    {
        const QDir profiles(platform::XdgConfigHome() + QStringLiteral("/pcmanfm-qt"));
        for (const QString& profile : profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file = profiles.filePath(profile + QStringLiteral("/settings.conf"));
            if (!QFileInfo(file).isFile()) continue;
            QSettings settings(file, QSettings::IniFormat);
            if (settings.value(QStringLiteral("Desktop/Wallpaper")).toString() != path) continue;
            if (settings.value(QStringLiteral("Desktop/WallpaperMode")).toString() == mode) continue;
            settings.setValue(QStringLiteral("Desktop/WallpaperMode"), mode);
            settings.sync();
            if (settings.status() != QSettings::NoError) KTRACE() << "pcmanfm-qt profile not written:" << file;
        }
    }

    bool Run(const QString& program, const QStringList& args, QString& error, QByteArray* output = nullptr)
    {
        return RunDesktopTool(*m_runner, program, args, error, output);
    }

    DesktopKind m_kind;
    std::shared_ptr<platform::ProcessRunner> m_runner;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateFileManagerBackend(DesktopKind kind, std::shared_ptr<platform::ProcessRunner> runner)
{
    return std::make_unique<FileManagerBackend>(kind, std::move(runner));
}

} // namespace kestrune::desktop

// LXQt and LXDE: their file managers draw the desktop, and each takes the picture
// and the placement on its command line.
#include "wallpaper/desktop/backend.h"

#include "base/processrunner.h"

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
            return Run(QStringLiteral("pcmanfm-qt"),
                       {QStringLiteral("--set-wallpaper"), path, QStringLiteral("--wallpaper-mode"), mode}, error);
        }
        return Run(QStringLiteral("pcmanfm"),
                   {QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=") + mode}, error);
    }

private:
    bool Run(const QString& program, const QStringList& args, QString& error, QByteArray* output = nullptr)
    {
        const platform::ProcessOutcome r = m_runner->Run(program, args);
        if (!r.ok()) {
            error = r.describe(program);
            return false;
        }
        if (output) *output = r.standardOutput;
        return true;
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

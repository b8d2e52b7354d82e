// Times the main window over a picture folder: from the window's construction to its
// first paint, and to the moment the file list holds every entry of the folder.
// Usage: folder_scan FOLDER   (prints "first-paint-ms list-ms entries" on one line)
// The folder is reached through a link named "Wallpaper" in a program folder of its
// own; settings go to the private home the caller sets up.
#include "wendlowdlg.h"

#include "kestrune/base/utility.h"
#include "kestrune/settings/regconfig.h"
#include "kestrune/wallpaper/slideshowmanager.h"
#include "kestrune/wallpaper/wallpaperbackend.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <cstdio>

namespace {

// Takes every picture and sets none: the scan lists all its patterns.
class NullBackend final : public kestrune::desktop::WallpaperBackend {
public:
    QString Name() const override { return QStringLiteral("null"); }
    bool SetsPicture() const override { return true; }
    bool SetWallpaper(const QString&, kestrune::desktop::WallpaperStyle, QString&) override { return true; }
};

class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 ms = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ms < 0) ms = m_clock.elapsed();
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: folder_scan FOLDER\n");
        return 2;
    }
    QTemporaryDir program;
    if (!program.isValid() ||
        !QFile::link(QDir(QString::fromLocal8Bit(argv[1])).absolutePath(), program.filePath(QStringLiteral("Wallpaper"))))
        return 1;
    QDir(program.path()).mkpath(QStringLiteral("Slidelist"));
    kestrune::SetProgramFolder(program.path());
    RegConfig::StaticCreate();
    RegConfig::GetInstance()->ReadData();
    RegConfig::GetInstance()->m_iAutoSlide = 0;
    SlideShowManager::StaticCreate();
    WallPaperManager::StaticCreate(std::make_unique<NullBackend>());

    QElapsedTimer clock;
    FirstPaint paint(clock);
    qint64 listMs = -1;
    int entries = 0;
    clock.start();
    {
        CWendlowDlg dlg;
        QObject::connect(&dlg, &CWendlowDlg::scanFinished, &app, [&] {
            if (listMs >= 0) return;
            listMs = clock.elapsed();
            entries = dlg.findChild<QListWidget*>(QString::number(CWendlowDlg::IDC_FILELIST))->count();
        });
        dlg.installEventFilter(&paint);
        dlg.show();
        QTimer::singleShot(120000, &app, &QCoreApplication::quit);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &app, [&] {
            if (listMs >= 0 && paint.ms >= 0) app.quit();
        });
        check.start(1);
        app.exec();
    }
    std::printf("%lld %lld %d\n", static_cast<long long>(paint.ms), static_cast<long long>(listMs), entries);
    WallPaperManager::StaticDestroy();
    SlideShowManager::StaticDestroy();
    RegConfig::StaticDestroy();
    return listMs >= 0 ? 0 : 1;
}

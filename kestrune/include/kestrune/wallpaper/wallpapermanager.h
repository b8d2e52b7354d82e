// The one place that changes the desktop wallpaper. The route is chosen once, at
// construction: the running desktop's own service, our X11 root-window setter, or
// (without any display) only the desktop settings in the settings store.
#pragma once

#include "kestrune/wallpaper/wallpaperbackend.h"

#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class KESTRUNE_EXPORT WallPaperManager {
public:
    static WallPaperManager* m_pInstance;
    static void StaticCreate();
    // Creates the singleton over a route the host chose;
    // does nothing when it exists already.
    static void StaticCreate(std::unique_ptr<kestrune::desktop::WallpaperBackend> backend);
    static void StaticDestroy();
    static WallPaperManager* GetInstance();

    WallPaperManager();
    explicit WallPaperManager(std::unique_ptr<kestrune::desktop::WallpaperBackend> backend);
    ~WallPaperManager();
    WallPaperManager(const WallPaperManager&) = delete;
    WallPaperManager& operator=(const WallPaperManager&) = delete;

    // Sets the picture at this exact path (an existing regular file holding a picture;
    // otherwise nothing happens) as the wallpaper, waiting for any change still running. Style: 0 centre, 1 tile, anything else stretch.
    void SetWallPaper(const QString& path, int style);
    // The same, with the outcome: false and a reason when the file is unusable or the
    // desktop refused (the command line reports it).
    bool ApplyWallPaper(const QString& path, int style, QString* error = nullptr);
    // Starts the change on a thread of its own and returns at once; the desktop's
    // tools may take long (a hung desktop service). False, and nothing happens, while
    // the previous change still runs. A file that is no usable picture is skipped
    // here (true: nothing is left running).
    bool StartWallPaperChange(const QString& path, int style);
    // The same for a picture that is made first (a collage): make runs on the change's
    // thread, then the picture at path is checked and set. False, and nothing happens,
    // while the previous change still runs.
    bool StartComposedChange(std::function<bool(QString& why)> make, const QString& path, int style);
    // One picture per monitor (see WallpaperBackend::SetWallpapers), started the same
    // way; files that are no usable picture are left out, and with none left nothing
    // runs (true). False while the previous change still runs.
    bool StartMonitorsChange(const QStringList& paths, int style);
    // True when the route can give each monitor a picture of its own.
    bool SupportsPerMonitor() const;
    // True while a change started by StartWallPaperChange runs.
    bool IsChanging() const;
    // True when the exact path names a regular file (links followed): a slide whose
    // file has gone is not worth a change.
    static bool HasPictureFile(const QString& path);
    // Waits until the running change (if any) has ended.
    void WaitForChange();
    // True when a desktop service or our root-window setter sets the picture itself.
    bool SupportActiveDesktop() const;
    // Short name of the route in use: "gnome", "kde", "x11", "none", ...
    QString GetBackendName() const;

    void SetDesktopCaps(int width, int height, int colorDepth);
    int GetDesktopWidth() const { return m_iDesktopWidth; }
    int GetDesktopHeight() const { return m_iDesktopHeight; }
    int GetDesktopColorDepth() const { return m_iDesktopColorDepth; }

private:
    // An existing regular file holding a picture type we read; its absolute path.
    static bool Prepare(const QString& path, QString& absolute, QString& error);
    // Runs work on the change's thread, the change marked running until it ends.
    void StartWorker(std::function<void()> work);

    std::unique_ptr<kestrune::desktop::WallpaperBackend> m_pBackend;
    std::atomic<bool> m_changing{false};
    std::thread m_worker;
    int m_iDesktopWidth = 1024;
    int m_iDesktopHeight = 768;
    int m_iDesktopColorDepth = 32;
};

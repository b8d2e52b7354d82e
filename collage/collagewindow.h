// The collage editor's window: a page (from a template, a scene file or nothing) edited
// with the mouse in a SceneView, the pictures a person adds put into its photo slots,
// and the page saved, exported as a JPEG picture or set as the desktop's wallpaper.
#pragma once

#include "collageservices.h"

#include "kestrune/documents/templatelibrary.h"
#include "pellmark/sceneview.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QProgressDialog;
class QThread;

namespace wendlow::collage {

class CollageWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit CollageWindow(CollageServices* services, QWidget* parent = nullptr);
    ~CollageWindow() override;

    SceneView& View() { return *m_view; }
    const kestrune::TemplateLibrary& Library() const { return m_library; }
    // An action by its object name ("undo", "export", "shuffle", ...); null when unknown.
    QAction* Action(const QString& name) const { return m_actions.value(name); }

    // The files of a command line: scene and template files are opened (the last one
    // wins), then every picture is added.
    void OpenArguments(const QStringList& files);
    // A scene file as the document, or a template (a file of the template library or a
    // template file) as a new untitled page; false with a message box when unreadable.
    bool OpenFile(const QString& path);
    bool NewFromTemplate(const QString& path);
    // Pictures added as if dropped one by one: each on the next empty photo slot, or,
    // with none left, at the middle of the page. They are also the photos Shuffle deals.
    // The number taken.
    int AddPictures(const QStringList& files);
    bool SaveTo(const QString& path);
    // The page written as a JPEG picture of size (invalid: the page's own) by a worker;
    // done (if any) is called on this thread when it ended. False (a message box) when
    // nothing was started.
    bool StartExport(const QString& path, QSize size, std::function<void(bool ok, const QString& error)> done = {});
    bool IsExporting() const { return m_worker != nullptr; }
    // Waits for a running export (or wallpaper) to end, serving events.
    void WaitForWorker();
    // Exports at the desktop's size into WallpaperFolder() and sets the picture.
    bool SetAsWallpaper();
    // Deals the page's photos (those added, dropped or already on it) into its photo
    // slots again, in a new order (album wizard).
    bool Shuffle();
    QStringList ShufflePhotos();
    bool AddText(const QString& text);
    bool AddClipart(const QString& path);
    bool ApplyFrame(const QString& name);
    bool ApplyMask(const QString& name);
    bool ApplyEffect(int index);

    // `--export OUT`: the Export action writes OUT at the page's size without asking.
    void SetExportTarget(const QString& path) { m_exportTarget = path; }
    QString DocumentPath() const { return m_documentPath; }
    bool IsModified() const { return m_modified; }
    QStringList RecentFiles() const;
    QSize PageSize();
    const QStringList& AddedPhotos() const { return m_addedPhotos; }

    static QString WallpaperFolder();
    static constexpr int kMaxRecentFiles = 8;
    static constexpr int kWallpapersKept = 2;

signals:
    void exportFinished(bool ok, const QString& path, const QString& error);
    void wallpaperFinished(bool ok, const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* MakeAction(QMenu* menu, const QString& name, const QString& text, std::function<void()> slot,
                        const QList<QKeySequence>& keys = {});
    void BuildMenus();
    void FillRecentMenu();
    void AddRecent(const QString& path);
    bool LoadDocument(const QString& path, bool asTemplate);
    // False when the person cancelled; saves first when asked to.
    bool MaybeKeepChanges();
    bool Save();
    bool SaveAs();
    void ExportInteractive();
    void SetModified(bool modified);
    void UpdateTitle();
    void UpdateActions();
    void SceneReplaced();
    SPhotoObject* SelectedPhoto();
    // A frame or mask change of the selected photo as one undo step.
    bool ChangeDecoration(const std::function<void(SPhotoObject&)>& change);
    // Starts the worker over a copy of the page scaled to size; then runs on the worker
    // after the picture was written.
    bool StartWorker(const QString& path, QSize size, std::function<bool(QString& why)> then,
                     std::function<void(bool, const QString&)> done);
    void FinishWorker(bool ok, const QString& path, const QString& error);

    CollageServices* m_services;
    SceneView* m_view;
    kestrune::TemplateLibrary m_library;
    QHash<QString, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    QString m_documentPath;
    QString m_documentName;
    bool m_modified = false;
    QStringList m_addedPhotos;
    QString m_exportTarget;

    QThread* m_worker = nullptr;
    std::unique_ptr<SceneGraph> m_workerScene;
    std::function<void(bool, const QString&)> m_workerDone;
    QProgressDialog* m_progress = nullptr;
};

} // namespace wendlow::collage

/*
 * Main window of the collage editor: its File, Edit, Effects and View menus act on the SceneGraph
 * held by the SceneView, and every dialog or message goes through the injected CollageServices.
 * Documents reach the page through OpenFile or NewFromTemplate into LoadDocument, after which
 * SceneReplaced clears the undo history and redraws. SaveTo writes the page and records it in a
 * recent-files list kept in QSettings. JPEG export and wallpaper both go through StartWorker,
 * which renders a copy of the scene on a single QThread and hands the result back to FinishWorker
 * on the GUI thread. m_modified drives the title's marker and the unsaved-changes prompt, and
 * UpdateActions reruns after each change to enable actions from the page, the selection and the
 * worker state.
 */
#include "collagewindow.h"

#include "photoeffects.h"

#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/decoration/clipartmanager.h"
#include "kestrune/documents/albumpage.h"
#include "kestrune/documents/albumwizard.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/background.h"
#include "kestrune/scene/textobject.h"
#include "kestrune/wallpaper/wallpapermanager.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QActionGroup>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProgressDialog>

namespace wendlow::collage {
namespace {

const QString kProgramName = QStringLiteral("Wendlow Collage");
const QString kRecentKey = QStringLiteral("RecentFiles");
const QString kSizeKey = QStringLiteral("Window/Size");
constexpr QSize kDefaultSize(1000, 720);

// Each call builds a fresh QSettings on the same organisation and application names, so values
// written through one call are read back through the next.
QSettings Settings()
{
    return QSettings(QStringLiteral("wendlow"), QStringLiteral("collage-editor"));
}

// The undo manager belongs to the EditProfile singleton, not to the window, so its history has to
// be cleared explicitly when the page is replaced.
UndoRedoManager* Undo()
{
    return EditProfile::GetInstance()->GetUndoManager();
}

// Canonical paths resolve symlinks and "..", and they are empty for paths that do not exist, so a
// missing file or folder answers false. The appended "/" stops "/a/templates2/x" from matching the
// folder "/a/templates", and the folder itself does not count as under itself.
bool IsUnder(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(root + u'/');
}

// Keeps the newest `keep` pictures in folder that we made.
void PruneWallpapers(const QString& folder, int keep)
{
    // QDir::Time sorts newest first, so the indices from keep onward are the oldest files. For
    // example, with keep 3 and five matching files, the two oldest are removed. Files not matching
    // wallpaper-*.jpg are never touched.
    const QFileInfoList made = QDir(folder).entryInfoList({QStringLiteral("wallpaper-*.jpg")}, QDir::Files, QDir::Time);
    for (qsizetype i = keep; i < made.size(); ++i) QFile::remove(made.at(i).filePath());
}

} // namespace

// m_view is parented to the window, so Qt deletes it along with the window.
CollageWindow::CollageWindow(CollageServices* services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_view(new SceneView(this))
{
    m_library.Load();
    setCentralWidget(m_view);
    m_view->setObjectName(QStringLiteral("page"));
    BuildMenus();
    // Any edit made in the view marks the document modified and refreshes which actions are
    // enabled.
    connect(m_view, &SceneView::sceneChanged, this, [this] {
        SetModified(true);
        UpdateActions();
    });
    connect(m_view, &SceneView::selectionChanged, this, [this] { UpdateActions(); });
    m_documentName = QStringLiteral("Untitled");
    const QSize size = Settings().value(kSizeKey).toSize();
    // A stored size is used only if it is valid and at least 200×150; otherwise the window opens
    // at 1000×720.
    resize(size.isValid() && size.width() >= 200 && size.height() >= 150 ? size : kDefaultSize);
    UpdateTitle();
    UpdateActions();
}

CollageWindow::~CollageWindow()
{
    // Blocks until a running render thread returns, because the thread's lambda holds this and
    // posts back to it.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

// Each action is stored in m_actions under its object name, so UpdateActions can enable it by that
// name. An empty key list leaves the action without shortcuts.
QAction* CollageWindow::MakeAction(QMenu* menu, const QString& name, const QString& text, std::function<void()> slot,
                                   const QList<QKeySequence>& keys)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!keys.isEmpty()) action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    m_actions.insert(name, action);
    return action;
}

void CollageWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    MakeAction(file, QStringLiteral("new"), QStringLiteral("&New from Template..."), [this] {
        // New and Open both ask about unsaved changes first. A Cancel, or a save that fails, stops
        // before any picker is shown.
        if (!MaybeKeepChanges()) return;
        const QString path = m_services->PickTemplate(this, m_library);
        if (!path.isEmpty()) NewFromTemplate(path);
    }, {QKeySequence::New});
    MakeAction(file, QStringLiteral("open"), QStringLiteral("&Open..."), [this] {
        if (!MaybeKeepChanges()) return;
        // The open picker starts in the folder of the current document.
        const QString path = m_services->PickOpenFile(this, QFileInfo(m_documentPath).path());
        if (!path.isEmpty()) OpenFile(path);
    }, {QKeySequence::Open});
    m_recentMenu = file->addMenu(QStringLiteral("Recent &Files"));
    // The recent menu is rebuilt each time it is about to show, so files that disappeared since
    // the last build are dropped. The first fill sets its enabled state.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CollageWindow::FillRecentMenu);
    FillRecentMenu();
    file->addSeparator();
    MakeAction(file, QStringLiteral("save"), QStringLiteral("&Save"), [this] { Save(); }, {QKeySequence::Save});
    MakeAction(file, QStringLiteral("saveAs"), QStringLiteral("Save &As..."), [this] { SaveAs(); },
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    MakeAction(file, QStringLiteral("export"), QStringLiteral("&Export JPEG..."), [this] { ExportInteractive(); },
               {QKeySequence(Qt::CTRL | Qt::Key_E)});
    MakeAction(file, QStringLiteral("wallpaper"), QStringLiteral("Set as &Wallpaper"), [this] { SetAsWallpaper(); },
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});
    file->addSeparator();
    MakeAction(file, QStringLiteral("quit"), QStringLiteral("&Quit"), [this] { close(); }, {QKeySequence::Quit});

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    MakeAction(edit, QStringLiteral("undo"), QStringLiteral("&Undo"), [this] { m_view->Undo(); UpdateActions(); },
               {QKeySequence::Undo});
    MakeAction(edit, QStringLiteral("redo"), QStringLiteral("&Redo"), [this] { m_view->Redo(); UpdateActions(); },
               {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    MakeAction(edit, QStringLiteral("cut"), QStringLiteral("Cu&t"), [this] {
        // The selection is deleted only when the copy succeeded, so a failed cut never loses the
        // object.
        if (m_view->CopySelected()) m_view->DeleteSelected();
        UpdateActions();
    }, {QKeySequence::Cut});
    MakeAction(edit, QStringLiteral("copy"), QStringLiteral("&Copy"), [this] { m_view->CopySelected(); UpdateActions(); },
               {QKeySequence::Copy});
    MakeAction(edit, QStringLiteral("paste"), QStringLiteral("&Paste"), [this] { m_view->Paste(); UpdateActions(); },
               {QKeySequence::Paste});
    MakeAction(edit, QStringLiteral("delete"), QStringLiteral("&Delete"), [this] { m_view->DeleteSelected(); UpdateActions(); },
               {QKeySequence::Delete});
    edit->addSeparator();
    MakeAction(edit, QStringLiteral("addPhotos"), QStringLiteral("Add &Photos..."), [this] {
        const QStringList files = m_services->PickPictures(this);
        if (!files.isEmpty()) AddPictures(files);
    }, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)});
    MakeAction(edit, QStringLiteral("shuffle"), QStringLiteral("S&huffle Photos"), [this] { Shuffle(); },
               {QKeySequence(Qt::CTRL | Qt::Key_R)});
    MakeAction(edit, QStringLiteral("addText"), QStringLiteral("Add Te&xt..."), [this] {
        const QString text = m_services->AskText(this);
        if (!text.isEmpty()) AddText(text);
    }, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    MakeAction(edit, QStringLiteral("addClipart"), QStringLiteral("Add C&lipart..."), [this] {
        ClipartManager* library = ClipartManager::GetInstance();
        const QString all = QStringLiteral("all");
        QStringList names;
        // Clipart is listed by name from the "all" category, and the chosen name is looked up
        // again to get its path. If the lookup fails, nothing is added.
        for (int i = 0; i < library->GetCateoryClipartCount(all); ++i) names << library->GetClipartByCategory(all, i)->m_strName;
        const QString chosen = m_services->PickResource(this, QStringLiteral("Add Clipart"), names);
        if (const SClipartResource* clipart = chosen.isEmpty() ? nullptr : library->GetClipart(chosen)) AddClipart(clipart->m_strPath);
    });
    MakeAction(edit, QStringLiteral("frame"), QStringLiteral("&Frame..."), [this] {
        BoarderManager* library = BoarderManager::GetInstance();
        const QString all = QStringLiteral("all");
        QStringList names;
        for (int i = 0; i < library->GetCateoryBoarderCount(all); ++i) names << library->GetBoarderByCategory(all, i)->GetName();
        const QString chosen = m_services->PickResource(this, QStringLiteral("Frame"), names);
        if (!chosen.isEmpty()) ApplyFrame(chosen);
    });
    MakeAction(edit, QStringLiteral("mask"), QStringLiteral("&Mask..."), [this] {
        AlphaMaskManager* library = AlphaMaskManager::GetInstance();
        const QString all = QStringLiteral("all");
        QStringList names;
        for (int i = 0; i < library->GetCateoryMaskCount(all); ++i) names << library->GetMaskByCategory(all, i)->GetName();
        const QString chosen = m_services->PickResource(this, QStringLiteral("Mask"), names);
        if (!chosen.isEmpty()) ApplyMask(chosen);
    });

    QMenu* effects = menuBar()->addMenu(QStringLiteral("Effe&cts"));
    MakeAction(effects, QStringLiteral("effects"), QStringLiteral("&Preview Effects..."), [this] {
        SPhotoObject* photo = SelectedPhoto();
        if (!photo) return;
        const int chosen = m_services->PickEffect(this, *photo);
        if (chosen >= 0) ApplyEffect(chosen);
    }, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)});
    effects->addSeparator();
    // Adds one action per PhotoEffects entry, named effect0, effect1 and so on. The index is
    // captured by value, so each action applies its own effect. UpdateActions enables these
    // actions by the same names.
    for (int i = 0; i < PhotoEffects().size(); ++i)
        MakeAction(effects, QStringLiteral("effect%1").arg(i), PhotoEffects().at(i).title, [this, i] { ApplyEffect(i); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* fit = MakeAction(view, QStringLiteral("zoomFit"), QStringLiteral("Zoom to &Fit"),
                              [this] { m_view->SetZoomMode(SceneView::ZoomMode::Fit); }, {QKeySequence(Qt::CTRL | Qt::Key_0)});
    QAction* actual = MakeAction(view, QStringLiteral("zoomActual"), QStringLiteral("&100 %"),
                                 [this] { m_view->SetZoomMode(SceneView::ZoomMode::Actual); }, {QKeySequence(Qt::CTRL | Qt::Key_1)});
    fit->setCheckable(true);
    actual->setCheckable(true);
    // The group makes the two zoom actions mutually exclusive, with Fit checked at start.
    auto* zoom = new QActionGroup(this);
    zoom->addAction(fit);
    zoom->addAction(actual);
    fit->setChecked(true);
}

void CollageWindow::FillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = RecentFiles();
    for (const QString& path : recent) {
        QAction* action = m_recentMenu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        // path is captured by value, so each entry opens its own file, and only after the
        // unsaved-changes question is answered.
        connect(action, &QAction::triggered, this, [this, path] {
            if (MaybeKeepChanges()) OpenFile(path);
        });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
}

QStringList CollageWindow::RecentFiles() const
{
    QStringList recent;
    // The stored list is filtered to files that still exist, without duplicates, and then capped
    // at kMaxRecentFiles.
    for (const QString& path : Settings().value(kRecentKey).toStringList()) {
        if (QFileInfo(path).isFile() && !recent.contains(path)) recent << path;
    }
    return recent.mid(0, kMaxRecentFiles);
}

void CollageWindow::AddRecent(const QString& path)
{
    // The path is made absolute so the same file reached through different relative names appears
    // only once. It moves to the front, and the list is trimmed before being stored. The menu is
    // refilled only once it exists.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = RecentFiles();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    Settings().setValue(kRecentKey, recent.mid(0, kMaxRecentFiles));
    if (m_recentMenu) FillRecentMenu();
}

void CollageWindow::OpenArguments(const QStringList& files)
{
    QStringList pictures;
    for (const QString& file : files) {
        // Scene and template files each go through OpenFile, one after another, on the same page.
        // All other files are gathered and added as pictures in one pass. An error is shown when
        // fewer pictures were taken than were named.
        const XMLLoader::FileKind kind = XMLLoader::ProbeFile(file);
        if (kind == XMLLoader::FileKind::Scene || kind == XMLLoader::FileKind::Template) OpenFile(file);
        else pictures << file;
    }
    if (!pictures.isEmpty() && AddPictures(pictures) < pictures.size())
        m_services->ShowError(this, QStringLiteral("Some of the files named are no pictures this program reads."));
}

bool CollageWindow::OpenFile(const QString& path)
{
    QString why;
    const XMLLoader::FileKind kind = XMLLoader::ProbeFile(path, &why);
    // Files that are unreadable or of another kind are refused with the prober's reason, or with a
    // generic one when the prober gave none.
    if (kind == XMLLoader::FileKind::Unreadable || kind == XMLLoader::FileKind::Other) {
        m_services->ShowError(this, QStringLiteral("%1 cannot be opened: %2").arg(path, why.isEmpty() ? QStringLiteral("neither a collage page nor a template") : why));
        return false;
    }
    // A template of the library is a starting point: editing it must not overwrite it.
    const bool asTemplate = kind == XMLLoader::FileKind::Template || IsUnder(path, kestrune::TemplateLibrary::DefaultFolder());
    return LoadDocument(path, asTemplate);
}

bool CollageWindow::NewFromTemplate(const QString& path)
{
    return LoadDocument(path, true);
}

bool CollageWindow::LoadDocument(const QString& path, bool asTemplate)
{
    // A running render is waited for first, because its copy of the page shares the pictures with
    // this scene.
    if (m_worker) WaitForWorker();
    SceneGraph& scene = m_view->Scene();
    QString why;
    bool loaded = false;
    // The file is probed again here because NewFromTemplate reaches this point without OpenFile's
    // probe.
    if (XMLLoader::ProbeFile(path) == XMLLoader::FileKind::Template) {
        loaded = XMLLoader::LoadTemplate(&scene, path, &why);
        // A template file keeps its page's pixel size as the wallpaper size only.
        if (loaded) {
            const SSize size = scene.GetWallPaperSize();
            scene.GetPageObject()->SetWallpaperSize(size.cx, size.cy);
        }
    } else {
        loaded = XMLLoader::LoadScene(&scene, path, asTemplate, &why);
    }
    if (!loaded) {
        m_services->ShowError(this, QStringLiteral("%1 cannot be opened: %2").arg(path, why));
        // SceneReplaced runs even after a failed load, clearing the history and selection and
        // redrawing whatever the scene holds. The path, name and modified flag keep their previous
        // values.
        SceneReplaced();
        return false;
    }
    // A template leaves the path empty, so the first Save goes to SaveAs and cannot write over the
    // template. A template is also never added to the recent list.
    m_documentPath = asTemplate ? QString() : QFileInfo(path).absoluteFilePath();
    m_documentName = asTemplate ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
    // m_addedPhotos belonged to the previous document, and Shuffle reads it, so it starts empty.
    m_addedPhotos.clear();
    if (!asTemplate) AddRecent(path);
    SceneReplaced();
    SetModified(false);
    return true;
}

void CollageWindow::SceneReplaced()
{
    SceneGraph& scene = m_view->Scene();
    // The history names objects of the page that was there before.
    Undo()->ClearSceneGraphUndoInst(&scene);
    // The selection is dropped and the layout recomputed before each object's render rectangle is
    // refreshed.
    scene.InvalidateCurSelect();
    m_view->UpdateLayout();
    for (int i = 0; i < scene.GetSceneObjectCount(); ++i) scene.GetSceneObject(i)->ForceUpdateRenderRect();
    m_view->update();
    UpdateTitle();
    UpdateActions();
}

int CollageWindow::AddPictures(const QStringList& files)
{
    if (m_worker) WaitForWorker();
    SceneGraph& scene = m_view->Scene();
    std::unique_ptr<QProgressDialog> progress;
    // A progress dialog appears only for more than one file and only when the window is visible.
    // It shows after 300 ms, so short runs show nothing. Pressing Stop breaks the loop, and the
    // files added before that remain on the page.
    if (files.size() > 1 && isVisible()) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Adding photos..."), QStringLiteral("Stop"), 0, int(files.size()), this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    int taken = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (progress) {
            progress->setValue(int(i));
            if (progress->wasCanceled()) break;
        }
        // The layout is refreshed on each pass because each picture dropped changes which slots
        // are still empty.
        m_view->UpdateLayout();
        // The next empty slot in drawing order, else the page's middle.
        QPoint at;
        bool slot = false;
        // Stops at the first empty photo slot whose centre hit-tests to that slot itself, and
        // drops there.
        for (int k = 0; k < scene.GetSceneObjectCount() && !slot; ++k) {
            SPhotoObject* photo = scene.GetSceneObject(k)->CheckPhotoType();
            if (!photo || !photo->IsNullPhoto()) continue;
            const SRect r = scene.GetPhotoDrawRect(photo);
            const SPoint c = r.CenterPoint();
            // Only where the slot itself answers the hit test (no object over it).
            if (scene.GetPtInPhoto(c) != photo) continue;
            at = QPoint(c.x, c.y);
            slot = true;
        }
        // Without a free slot, the point is chosen so a new photo is centred on the page. For
        // example, with a page centre of (500,400), a new photo size of 300×200 and zoom 0.5, the
        // point is (425,350).
        if (!slot) {
            const SRect page = scene.GetBackGroundDrawRect();
            const SSize size = scene.CalcNewPhotoObjectSize();
            const float zoom = scene.GetZoomRatio();
            at = QPoint(page.CenterPoint().x - int(size.cx * zoom / 2), page.CenterPoint().y - int(size.cy * zoom / 2));
            // Not onto a photo that is there already, which would take the picture.
            if (scene.GetPtInPhoto({at.x(), at.y()})) at = QPoint(page.left + 1, page.top + 1);
        }
        // Each file goes through the same drop path as a drag, as an absolute file URL. It counts
        // as taken only when the drop reports at least one picture, and only then is it remembered
        // for Shuffle.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QFileInfo(files.at(i)).absoluteFilePath())});
        if (m_view->DropPictures(data, at) > 0) {
            ++taken;
            m_addedPhotos << QFileInfo(files.at(i)).absoluteFilePath();
        }
    }
    UpdateActions();
    return taken;
}

bool CollageWindow::MaybeKeepChanges()
{
    // An unmodified document proceeds without asking. A Save answer proceeds only if the save
    // succeeds, and a cancelled SaveAs counts as a failure.
    if (!m_modified) return true;
    switch (m_services->AskUnsaved(this, m_documentName)) {
    case CollageServices::Unsaved::Save: return Save();
    case CollageServices::Unsaved::Discard: return true;
    case CollageServices::Unsaved::Cancel: break;
    }
    return false;
}

bool CollageWindow::Save()
{
    // A new or template-based page has no path, so it goes to SaveAs.
    if (m_documentPath.isEmpty()) return SaveAs();
    return SaveTo(m_documentPath);
}

bool CollageWindow::SaveAs()
{
    // The save picker suggests the current path, or collage.xml in the home folder.
    const QString path = m_services->PickSaveFile(this, m_documentPath.isEmpty() ? QDir::homePath() + QStringLiteral("/collage.xml") : m_documentPath);
    return !path.isEmpty() && SaveTo(path);
}

bool CollageWindow::SaveTo(const QString& path)
{
    // Pictures still loading are written with their final state.
    SceneGraph& scene = m_view->Scene();
    for (int i = 0; i < scene.GetSceneObjectCount(); ++i)
        if (SPhotoObject* photo = scene.GetSceneObject(i)->CheckPhotoType()) photo->TerminateThread();
    QString why;
    // On failure the path, name and modified flag are left unchanged.
    if (!XMLLoader::SaveScene(&scene, path, false, &why)) {
        m_services->ShowError(this, QStringLiteral("%1 cannot be saved: %2").arg(path, why));
        return false;
    }
    m_documentPath = QFileInfo(path).absoluteFilePath();
    m_documentName = QFileInfo(path).fileName();
    AddRecent(m_documentPath);
    SetModified(false);
    return true;
}

QSize CollageWindow::PageSize()
{
    SceneGraph& scene = m_view->Scene();
    // The page size is empty when no page is loaded. Most actions are enabled only while it is
    // not.
    return {scene.GetSceneGraphWidth(), scene.GetSceneGraphHeight()};
}

void CollageWindow::ExportInteractive()
{
    // With m_exportTarget set, both dialogs are skipped. The page is rendered at its own size,
    // since StartWorker turns the empty size into the page size.
    if (!m_exportTarget.isEmpty()) {
        StartExport(m_exportTarget, QSize());
        return;
    }
    const std::optional<QSize> size = m_services->PickExportSize(this, PageSize(), m_services->DesktopSize());
    if (!size) return;
    // The suggested name keeps the document's folder and complete base name. For example,
    // /p/a.b.xml becomes /p/a.b.jpg.
    const QString suggestion = m_documentPath.isEmpty() ? QDir::homePath() + QStringLiteral("/collage.jpg")
                                                        : QFileInfo(m_documentPath).path() + u'/' + QFileInfo(m_documentPath).completeBaseName() + QStringLiteral(".jpg");
    const QString path = m_services->PickExportFile(this, suggestion);
    if (!path.isEmpty()) StartExport(path, *size);
}

bool CollageWindow::StartExport(const QString& path, QSize size, std::function<void(bool, const QString&)> done)
{
    // A failure is reported through ShowError first, and then the caller's optional done runs.
    // Export has no step after the render.
    return StartWorker(path, size, {}, [this, done = std::move(done)](bool ok, const QString& error) {
        if (!ok) m_services->ShowError(this, QStringLiteral("The picture could not be made: %1").arg(error));
        if (done) done(ok, error);
    });
}

QString CollageWindow::WallpaperFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/wendlow/collage-editor");
}

bool CollageWindow::SetAsWallpaper()
{
    const QString folder = WallpaperFolder();
    if (!QDir().mkpath(folder)) {
        m_services->ShowError(this, QStringLiteral("The folder %1 cannot be made.").arg(folder));
        return false;
    }
    // A new name each time: some desktops keep showing a picture they cached by name.
    const QString path = folder + QStringLiteral("/wallpaper-%1.jpg").arg(QDateTime::currentMSecsSinceEpoch());
    WallPaperManager* manager = WallPaperManager::GetInstance();  // made here, used on the worker
    return StartWorker(path, m_services->DesktopSize(),
                       [manager, path, folder](QString& why) {
                           // This runs on the worker only after a successful render. Pruning runs
                           // whether or not the wallpaper was applied.
                           const bool set = manager->ApplyWallPaper(path, 2, &why);
                           PruneWallpapers(folder, kWallpapersKept);
                           return set;
                       },
                       [this](bool ok, const QString& error) {
                           if (!ok) m_services->ShowError(this, QStringLiteral("The wallpaper could not be set: %1").arg(error));
                           emit wallpaperFinished(ok, error);
                       });
}

bool CollageWindow::StartWorker(const QString& path, QSize size, std::function<bool(QString&)> then,
                                std::function<void(bool, const QString&)> done)
{
    // Only one worker runs at a time; a second request is refused with a message and answers
    // false.
    if (m_worker) {
        m_services->ShowError(this, QStringLiteral("A picture is being made; try again when it is done."));
        return false;
    }
    SceneGraph& scene = m_view->Scene();
    // Photos still loading have their threads stopped, so the copy draws each picture in its final
    // state.
    for (int i = 0; i < scene.GetSceneObjectCount(); ++i)
        if (SPhotoObject* photo = scene.GetSceneObject(i)->CheckPhotoType()) photo->TerminateThread();
    const QSize page = PageSize();
    if (page.isEmpty()) {
        m_services->ShowError(this, QStringLiteral("The page is empty: open a template or a page first."));
        return false;
    }
    // An invalid or empty size, such as one from a missing primary screen, falls back to the page
    // size.
    if (!size.isValid() || size.isEmpty()) size = page;
    // The worker draws a copy, so the page stays editable meanwhile; the copy shares
    // the pictures and is made and destroyed here, where the undo history lives.
    m_workerScene = std::make_unique<SceneGraph>();
    SceneGraph& copy = *m_workerScene;
    copy = scene;
    copy.SetRenderMode(SceneGraph::RenderRelease);
    if (size != page) {
        // Everything is scaled with the page, so the slots keep their places on it.
        if (copy.GetPageObject()->m_iDPI <= 0) copy.GetPageObject()->m_iDPI = 96;
        copy.ZoomTemplateFitCurPage(size.width(), size.height(), SCollagePageSize::Pixel);
    }
    // The width and height are read after the zoom, so they are the export's own size.
    const int width = copy.GetSceneGraphWidth(), height = copy.GetSceneGraphHeight();
    // The libraries the drawing may look masks and frames up in exist before it starts.
    AlphaMaskManager::GetInstance();
    BoarderManager::GetInstance();
    // done waits in m_workerDone until FinishWorker runs on the GUI thread.
    m_workerDone = std::move(done);
    SceneGraph* drawn = m_workerScene.get();
    // The worker renders at scale 1.0 as a JPEG of quality 92. then runs only if the render
    // succeeded, and it may replace the error text. The result is posted as a queued call, so
    // FinishWorker runs on the window's thread.
    m_worker = QThread::create([this, drawn, path, width, height, then = std::move(then)] {
        QString error;
        bool ok = kestrune::RenderSceneToImageFile(*drawn, 1.0f, width, height, path, kestrune::ImageType::Jpg, 92, &error);
        if (ok && then) ok = then(error);
        QMetaObject::invokeMethod(this, [this, ok, path, error] { FinishWorker(ok, path, error); }, Qt::QueuedConnection);
    });
    m_worker->start();
    // A null cancel text gives no cancel button, and a 0..0 range shows a busy indicator. The
    // dialog is non-modal, so editing goes on, and it appears only after 500 ms.
    m_progress = new QProgressDialog(QStringLiteral("Making the picture..."), QString(), 0, 0, this);
    m_progress->setMinimumDuration(500);
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setValue(0);
    UpdateActions();
    return true;
}

void CollageWindow::FinishWorker(bool ok, const QString& path, const QString& error)
{
    // Returns at once if no worker is running. Otherwise it waits for the thread to return before
    // deleting it, because the queued call can arrive before the lambda has ended.
    if (!m_worker) return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_workerScene.reset();
    delete m_progress;
    m_progress = nullptr;
    UpdateActions();
    // exportFinished is emitted for wallpapers as well as exports. done is taken out with exchange
    // before it is called, so a worker started from inside done keeps its own callback.
    if (ok) emit exportFinished(true, path, {});
    else emit exportFinished(false, path, error);
    if (auto done = std::exchange(m_workerDone, {})) done(ok, error);
}

void CollageWindow::WaitForWorker()
{
    if (!m_worker) return;
    // Spins a nested event loop until exportFinished. That signal is emitted by FinishWorker after
    // m_worker is cleared, and the loop lets its queued call through.
    QEventLoop loop;
    connect(this, &CollageWindow::exportFinished, &loop, &QEventLoop::quit);
    if (m_worker) loop.exec();
}

QStringList CollageWindow::ShufflePhotos()
{
    // The photos added, and those a file manager dropped or a saved page brought.
    QStringList photos = m_addedPhotos;
    SceneGraph& scene = m_view->Scene();
    // The added photos come first, then every other loaded photo on the page, without duplicates.
    for (int i = 0; i < scene.GetSceneObjectCount(); ++i) {
        const SPhotoObject* photo = scene.GetSceneObject(i)->CheckPhotoType();
        if (photo && !photo->IsNullPhoto() && !photos.contains(photo->GetImagePath())) photos << photo->GetImagePath();
    }
    return photos;
}

bool CollageWindow::Shuffle()
{
    const QStringList photos = ShufflePhotos();
    if (photos.isEmpty()) {
        m_services->ShowError(this, QStringLiteral("Add photos first: Shuffle deals the page's photos into its photo slots."));
        return false;
    }
    SceneGraph& scene = m_view->Scene();
    AlbumWizard wizard;
    // Every path is handed to the wizard before Regenerate deals them into the page's slots.
    for (const QString& photo : photos) wizard.AddPhotoList(photo);
    // The slots' pictures load on workers and each repaints the page when it is in.
    wizard.Regenerate(scene);
    m_view->update();
    SetModified(true);
    UpdateActions();
    return true;
}

bool CollageWindow::AddText(const QString& text)
{
    SceneGraph& scene = m_view->Scene();
    // Text needs a loaded page and non-empty text. The new object is submitted as ObjectAdded, so
    // Undo removes it.
    if (PageSize().isEmpty() || text.isEmpty()) return false;
    SRect rect = scene.CalcNewPhotoObjectRect();
    SSceneObject* object = scene.CreateSceneObject(QStringLiteral("text"), rect, 1);
    STextObject* textObject = object ? object->CheckTextType() : nullptr;
    if (!textObject) return false;
    textObject->SetText(text);
    Undo()->SubmitUndo(&scene, SUndoInfo::ObjectAdded, object);
    m_view->update();
    SetModified(true);
    UpdateActions();
    return true;
}

bool CollageWindow::AddClipart(const QString& path)
{
    SceneGraph& scene = m_view->Scene();
    // The clipart object is created at the rectangle the scene computes for new clipart, and the
    // add is recorded for undo.
    if (PageSize().isEmpty()) return false;
    SRect rect = scene.CalcNewClipartObjectRect();
    SSceneObject* object = scene.CreateSceneObject(path, rect, 2);
    if (!object) return false;
    Undo()->SubmitUndo(&scene, SUndoInfo::ObjectAdded, object);
    m_view->update();
    SetModified(true);
    UpdateActions();
    return true;
}

SPhotoObject* CollageWindow::SelectedPhoto()
{
    return m_view->Scene().GetSelectedPhotoObj();
}

bool CollageWindow::ApplyFrame(const QString& name)
{
    // The lambda runs inside ChangeDecoration, before name goes out of scope.
    return ChangeDecoration([&name](SPhotoObject& photo) { photo.ApplyBoarder(name); });
}

bool CollageWindow::ApplyMask(const QString& name)
{
    return ChangeDecoration([&name](SPhotoObject& photo) { photo.EnalbeAlphaMask(true, name); });
}

bool CollageWindow::ChangeDecoration(const std::function<void(SPhotoObject&)>& change)
{
    SPhotoObject* photo = SelectedPhoto();
    if (!photo) return false;
    // The mask and frame state is captured before the change, so a single undo entry holds both
    // the before and after states.
    const QString oldMask = photo->GetMaskName(), oldFrame = photo->GetFrameName();
    const bool oldMaskOn = photo->AlphaMaskEnabled(), oldFrameOn = photo->BoarderEnabled();
    change(*photo);
    Undo()->SubmitUndo_Mask(&m_view->Scene(), photo, oldMask, photo->GetMaskName(), oldMaskOn, photo->AlphaMaskEnabled(),
                            oldFrame, photo->GetFrameName(), oldFrameOn, photo->BoarderEnabled());
    // The EditProfile's modify flag is set as well as the window's own flag.
    EditProfile::GetInstance()->SetModifyFlag(true);
    m_view->update();
    SetModified(true);
    UpdateActions();
    return true;
}

bool CollageWindow::ApplyEffect(int index)
{
    SPhotoObject* photo = SelectedPhoto();
    // Refuses when there is no selected photo, when the index is out of range, or when the slot
    // holds no picture.
    if (!photo || index < 0 || index >= PhotoEffects().size() || photo->IsNullPhoto()) return false;
    PhotoEffects().at(index).apply(*photo);
    m_view->update();
    SetModified(true);
    UpdateActions();
    return true;
}

void CollageWindow::SetModified(bool modified)
{
    m_modified = modified;
    UpdateTitle();
}

void CollageWindow::UpdateTitle()
{
    // Qt shows the "[*]" placeholder only while windowModified is true, for example "trip.xml* -
    // Wendlow Collage".
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(m_documentName, kProgramName));
    setWindowModified(m_modified);
}

void CollageWindow::UpdateActions()
{
    const bool page = !PageSize().isEmpty();
    SSceneObject* selected = m_view->Scene().GetSelectedSceneObj();
    SPhotoObject* photo = SelectedPhoto();
    const bool picture = photo && !photo->IsNullPhoto();
    // Names missing from m_actions give nullptr and are skipped.
    auto enable = [this](const char* name, bool on) {
        if (QAction* action = m_actions.value(QString::fromLatin1(name))) action->setEnabled(on);
    };
    enable("undo", Undo()->CanUndo());
    enable("redo", Undo()->CanRedo());
    enable("cut", selected != nullptr);
    enable("copy", selected != nullptr);
    // Paste needs a page and a copied object that is both valid and present.
    enable("paste", page && EditProfile::GetInstance()->IsCopyObjectValid() && EditProfile::GetInstance()->GetCopyObject());
    enable("delete", selected != nullptr);
    enable("save", page);
    enable("saveAs", page);
    enable("export", page && !m_worker);
    enable("wallpaper", page && !m_worker);
    enable("addPhotos", page);
    enable("shuffle", page && !ShufflePhotos().isEmpty());
    enable("addText", page);
    enable("addClipart", page);
    enable("frame", photo != nullptr);
    enable("mask", photo != nullptr);
    enable("effects", picture);
    for (int i = 0; i < PhotoEffects().size(); ++i) enable(qPrintable(QStringLiteral("effect%1").arg(i)), picture);
}

void CollageWindow::closeEvent(QCloseEvent* event)
{
    // A Cancel keeps the window open. Otherwise it waits for any render to end, stores the size
    // for the next start, and accepts the close.
    if (!MaybeKeepChanges()) {
        event->ignore();
        return;
    }
    WaitForWorker();
    Settings().setValue(kSizeKey, size());
    event->accept();
}

} // namespace wendlow::collage

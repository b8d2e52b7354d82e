// The collage editor's window driven as a person would: a template from the library,
// pictures added as drops, a photo dragged with the mouse and the drag undone, the page
// exported, saved and opened again, set as the wallpaper, and effects tried and applied.
#include "collagedialogs.h"
#include "collagewindow.h"
#include "fake_collage_services.h"
#include "photoeffects.h"
#include "private_environment.h"

#include "kestrune/base/utility.h"
#include "kestrune/decoration/alphamask.h"
#include "kestrune/decoration/boarder.h"
#include "kestrune/decoration/clipartmanager.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/textobject.h"
#include "kestrune/wallpaper/wallpaperbackend.h"
#include "kestrune/wallpaper/wallpapermanager.h"
#include "pellmark/photoeffectpreviewctrl.h"
#include "pellmark/templatepreviewctrl.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtGui/QImageReader>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

using wendlow::collage::CollageWindow;

namespace {

// Flat colours for the two test pictures. They lie 190 apart in red and 170 apart in green, far
// beyond kTolerance, so Near never mistakes one for the other. Inverting kRed gives (35, 225,
// 225), which the effects test looks for.
const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 40);
// JPEG and scaling move a flat colour by a few steps; a slot's middle stays within this.
constexpr int kTolerance = 30;

// Compares each of red, green and blue on its own, inclusive, and ignores alpha. Against kRed
// (220, 30, 30), a pixel (195, 50, 10) differs by 25, 20 and 20 and passes; (185, 30, 30) differs
// by 35 in red and fails.
bool Near(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) <= kTolerance && std::abs(qGreen(pixel) - colour.green()) <= kTolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= kTolerance;
}

// Gives a pixel as "(r, g, b)" text for failure messages; alpha is left out, matching what Near
// compares.
std::string Describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel)).toStdString();
}

// A wallpaper backend that writes every path it is asked to set into the caller's list, then
// succeeds or fails by the flag it was built with. On failure it fills the error with a fixed
// sentence, which the wallpaper test later finds among the window's reported errors.
class RecordingBackend final : public kestrune::desktop::WallpaperBackend {
public:
    RecordingBackend(QStringList* log, bool accept) : m_log(log), m_accept(accept) {}
    QString Name() const override { return QStringLiteral("recording"); }
    bool SetsPicture() const override { return true; }
    // The path is logged before the answer is decided, so refused requests are counted too; the
    // style is ignored.
    bool SetWallpaper(const QString& path, kestrune::desktop::WallpaperStyle, QString& error) override
    {
        m_log->append(path);
        if (!m_accept) error = QStringLiteral("the desktop said no");
        return m_accept;
    }

private:
    // Not owned: the list belongs to the test and must still exist whenever the backend is called.
    QStringList* m_log;
    bool m_accept;
};

// Each test gets a private home, a temporary folder holding a red and a green 600 x 400 picture, a
// shown window, and the "GapGrid" template from the "wallpaper" category.
class CollageWindowTest : public ::testing::Test {
protected:
    // The program folder is set before the window is built, because the window's template library
    // is read from it. The window is shown and exposed so that grabs and mouse events reach a
    // painted view.
    void SetUp() override
    {
        // The build's program folder: its templates, frames, masks and clipart.
        kestrune::SetProgramFolder(QStringLiteral(WENDLOW_PROGRAM_DIR));
        // An ASSERT in SetUp stops the test before its body runs, so no picture is written into a
        // folder that does not exist.
        ASSERT_TRUE(m_dir.isValid());
        m_red = Picture(QStringLiteral("red.png"), kRed);
        m_green = Picture(QStringLiteral("green.png"), kGreen);
        m_window = std::make_unique<CollageWindow>(&m_services);
        m_window->resize(1000, 720);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Points into the window's own library, so it is valid only while m_window lives.
        m_template = m_window->Library().Find(QStringLiteral("GapGrid"), QStringLiteral("wallpaper"));
        ASSERT_NE(m_template, nullptr);
        // Tests fill slots 0 and 1, so at least two slots are required.
        ASSERT_GE(m_template->photoSlots.size(), 2);
    }
    // Waits for the worker before the window is destroyed, so no background export outlives it.
    // The undo history lives in the EditProfile singleton, which outlives every window; clearing
    // it keeps one test's steps out of the next. The wallpaper manager exists only if a test
    // created one.
    void TearDown() override
    {
        if (m_window) m_window->WaitForWorker();
        m_window.reset();
        EditProfile::GetInstance()->GetUndoManager()->ClearAllUndoInst();
        if (WallPaperManager::m_pInstance) WallPaperManager::StaticDestroy();
        kestrune::SetProgramFolder({});
    }

    // ASSERT macros need a void function, so a value-returning helper checks the save with EXPECT
    // and still returns the path.
    QString Picture(const QString& name, const QColor& colour)
    {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The template opened through File > New, the two pictures added.
    void OpenWithPictures()
    {
        // The template path goes into the shared fake state before New is triggered, and New opens
        // that template.
        m_state.templatePath = m_template->path;
        m_window->Action(QStringLiteral("new"))->trigger();
        // AddPictures returns how many pictures it took; 2 means both filled slots.
        ASSERT_EQ(m_window->AddPictures({m_red, m_green}), 2);
    }

    // Counts only photo objects, in scene order, skipping text and clipart. The post-increment
    // compares before counting, so index 0 is the first photo. Past the last photo it returns
    // null, which callers use to end their loops.
    SPhotoObject* Slot(int index)
    {
        SceneGraph& scene = m_window->View().Scene();
        int seen = 0;
        for (int i = 0; i < scene.GetSceneObjectCount(); ++i) {
            SPhotoObject* photo = scene.GetSceneObject(i)->CheckPhotoType();
            if (photo && seen++ == index) return photo;
        }
        return nullptr;
    }

    // The spy is made before StartExport so the signal cannot come and go unseen.
    QImage Export(const QString& path, QSize size)
    {
        QSignalSpy finished(m_window.get(), &CollageWindow::exportFinished);
        EXPECT_TRUE(m_window->StartExport(path, size));
        // The window goes on serving events while the worker draws.
        EXPECT_TRUE(finished.wait(60000));
        // QList::value gives a default on a missing entry, so a timed-out export reports false
        // with an empty message instead of reading past the list. Argument 0 is the success flag
        // and argument 2 the message.
        EXPECT_TRUE(finished.value(0).value(0).toBool()) << finished.value(0).value(2).toString().toStdString();
        // Reads the written file back; a missing file gives a null image, and the callers' size
        // checks then fail.
        return QImage(path);
    }

    // The middle of a template slot on a picture of the given size.
    QPoint SlotMiddle(int index, QSize picture) const
    {
        // The slot's centre is scaled from page units to the picture separately in x and y, then
        // truncated. For example, a slot from 100 to 500 on a 2000-wide page, drawn on a 1000-wide
        // picture, gives sx 0.5 and x 150.
        const SRect slot = m_template->photoSlots.at(index);
        const double sx = double(picture.width()) / m_template->pageSize.width();
        const double sy = double(picture.height()) / m_template->pageSize.height();
        return {int((slot.left + slot.right) / 2 * sx), int((slot.top + slot.bottom) / 2 * sy)};
    }

    // Declared first, so it is built before every other member and destroyed after them all. The
    // wallpaper test expects the window's folder under its home(), and windows share recent files
    // and size through it.
    testsupport::PrivateHome m_home;
    QTemporaryDir m_dir;
    testsupport::FakeCollageServices::State m_state;
    testsupport::FakeCollageServices m_services{&m_state};
    // Held by pointer so a test can destroy the window early, as the window-size test does.
    std::unique_ptr<CollageWindow> m_window;
    const kestrune::TemplateInfo* m_template = nullptr;
    QString m_red, m_green;
};

// A fresh page from the template has one empty photo per slot, the template's page size, no file
// and no changes.
TEST_F(CollageWindowTest, NewFromTemplateShowsItsEmptySlotsUntitled)
{
    m_state.templatePath = m_template->path;
    m_window->Action(QStringLiteral("new"))->trigger();
    int slotCount = 0;
    // Slot returns null past the last photo, which ends the count.
    while (SPhotoObject* photo = Slot(slotCount)) {
        EXPECT_TRUE(photo->IsNullPhoto()) << slotCount;
        ++slotCount;
    }
    EXPECT_EQ(slotCount, m_template->photoSlots.size());
    EXPECT_EQ(m_window->PageSize(), m_template->pageSize);
    EXPECT_TRUE(m_window->DocumentPath().isEmpty());
    // windowTitle keeps Qt's "[*]" placeholder as written; Qt shows the modified mark in its place
    // only on screen.
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Untitled[*] - Wendlow Collage"));
    EXPECT_FALSE(m_window->isWindowModified());
    // Nothing to undo on a fresh page; no photo picked up yet, so nothing to shuffle.
    EXPECT_FALSE(m_window->Action(QStringLiteral("undo"))->isEnabled());
    EXPECT_FALSE(m_window->Action(QStringLiteral("shuffle"))->isEnabled());
}

// Pictures fill the empty slots in order, a file that is not a picture is refused, and once every
// slot is full an extra picture is placed on the page without a slot.
TEST_F(CollageWindowTest, PicturesAddedAsDropsFillTheSlotsInOrder)
{
    OpenWithPictures();
    EXPECT_EQ(QFileInfo(Slot(0)->GetImagePath()).fileName(), QStringLiteral("red.png"));
    EXPECT_EQ(QFileInfo(Slot(1)->GetImagePath()).fileName(), QStringLiteral("green.png"));
    EXPECT_TRUE(Slot(2)->IsNullPhoto());
    EXPECT_TRUE(m_window->isWindowModified());
    EXPECT_TRUE(m_window->Action(QStringLiteral("undo"))->isEnabled());
    EXPECT_TRUE(m_window->Action(QStringLiteral("shuffle"))->isEnabled());
    // Shown in the view where the slot is.
    const SRect drawn = m_window->View().Scene().GetPhotoDrawRect(Slot(0));
    const QImage shown = m_window->View().grab().toImage();
    // The pixel is read at the centre of the slot's drawn rectangle, in view coordinates, from a
    // grab of the view.
    EXPECT_TRUE(Near(shown.pixel(drawn.CenterPoint().x, drawn.CenterPoint().y), kRed))
        << Describe(shown.pixel(drawn.CenterPoint().x, drawn.CenterPoint().y));
    // A file that is no picture is refused, and the slot stays empty.
    const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_EQ(m_window->AddPictures({text}), 0);
    EXPECT_TRUE(Slot(2)->IsNullPhoto());
    // With every slot full, a picture becomes a new photo on the page, on no slot.
    QStringList more;
    // Fills slots 2 to the last with red; with four slots, this adds two pictures.
    for (int i = 2; i < m_template->photoSlots.size(); ++i) more << m_red;
    EXPECT_EQ(m_window->AddPictures(more), more.size());
    const int before = m_window->View().Scene().GetSceneObjectCount();
    EXPECT_EQ(m_window->AddPictures({m_green}), 1);
    // Exactly one new object is added, and the next two checks show the filled slots kept their
    // pictures.
    EXPECT_EQ(m_window->View().Scene().GetSceneObjectCount(), before + 1);
    EXPECT_EQ(QFileInfo(Slot(0)->GetImagePath()).fileName(), QStringLiteral("red.png"));
    EXPECT_EQ(QFileInfo(Slot(1)->GetImagePath()).fileName(), QStringLiteral("green.png"));
}

TEST_F(CollageWindowTest, MouseDragMovesAPhotoAndUndoRestoresIt)
{
    OpenWithPictures();
    SceneView& view = m_window->View();
    SPhotoObject* photo = Slot(0);
    const SRect boxBefore = photo->GetBoundingBox();
    const SPoint from = view.Scene().GetPhotoDrawRect(photo).CenterPoint();
    const QPoint start(from.x, from.y), end(from.x + 90, from.y + 60);
    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    // Six moves, each a sixth further; step 3 gives start + (90·3/6, 60·3/6) = start + (45, 30).
    for (int step = 1; step <= 6; ++step) QTest::mouseMove(&view, start + (end - start) * step / 6);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, end);
    const SRect boxAfter = photo->GetBoundingBox();
    // 90 x 60 view pixels at the fitted zoom, give or take what snapping takes.
    const float zoom = view.Scene().GetZoomRatio();
    // View pixels divided by the zoom give page units. At zoom 0.5 the move should be 180 ± 24
    // across and 120 ± 24 down.
    EXPECT_NEAR(boxAfter.left - boxBefore.left, 90 / zoom, 12 / zoom);
    EXPECT_NEAR(boxAfter.top - boxBefore.top, 60 / zoom, 12 / zoom);
    // An unchanged width shows that the drag moved the photo and did not resize it.
    EXPECT_EQ(boxAfter.Width(), boxBefore.Width());

    QAction* undo = m_window->Action(QStringLiteral("undo"));
    QAction* redo = m_window->Action(QStringLiteral("redo"));
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    undo->trigger();
    // Undo puts back the exact box, not just a nearby one.
    EXPECT_EQ(photo->GetBoundingBox(), boxBefore);
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(photo->GetBoundingBox(), boxAfter);
    // The keyboard's Ctrl+Z reaches the same history through the window's shortcut.
    view.setFocus();
    // After the redo, Ctrl+Z undoes the move again, which shows the shortcut and the menu share
    // one history.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(photo->GetBoundingBox(), boxBefore);
}

TEST_F(CollageWindowTest, ExportWritesTheSlotsPicturesAtThePageOrDesktopSize)
{
    OpenWithPictures();
    // An empty size exports at the page's own size, as the next assertion requires.
    const QImage page = Export(m_dir.filePath(QStringLiteral("page.jpg")), QSize());
    ASSERT_EQ(page.size(), m_template->pageSize);
    for (const auto& [slot, colour] : {std::pair{0, kRed}, std::pair{1, kGreen}}) {
        const QPoint p = SlotMiddle(slot, page.size());
        EXPECT_TRUE(Near(page.pixel(p), colour)) << "slot " << slot << ": " << Describe(page.pixel(p));
    }
    // The desktop's size scales the page with its slotCount.
    const QImage desktop = Export(m_dir.filePath(QStringLiteral("desktop.jpg")), m_state.desktop);
    ASSERT_EQ(desktop.size(), m_state.desktop);
    for (const auto& [slot, colour] : {std::pair{0, kRed}, std::pair{1, kGreen}}) {
        const QPoint p = SlotMiddle(slot, desktop.size());
        EXPECT_TRUE(Near(desktop.pixel(p), colour)) << "slot " << slot << ": " << Describe(desktop.pixel(p));
    }
    // The page being edited was not touched by the scaled copy.
    EXPECT_EQ(m_window->PageSize(), m_template->pageSize);
    EXPECT_TRUE(m_state.errors.isEmpty()) << m_state.errors.join(u'\n').toStdString();
}

TEST_F(CollageWindowTest, ExportActionAsksSizeAndNameOrUsesTheCommandLineTarget)
{
    OpenWithPictures();
    QSignalSpy finished(m_window.get(), &CollageWindow::exportFinished);
    // The fake answers the size and file-name questions with these.
    m_state.exportSize = QSize(640, 360);
    m_state.exportPath = m_dir.filePath(QStringLiteral("asked.jpg"));
    m_window->Action(QStringLiteral("export"))->trigger();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(QImageReader(m_state.exportPath).size(), QSize(640, 360));
    // Cancelled at the size: nothing is made.
    m_state.exportSize.reset();
    m_window->Action(QStringLiteral("export"))->trigger();
    EXPECT_FALSE(m_window->IsExporting());
    // The target of --export: no question, the page's size.
    const QString target = m_dir.filePath(QStringLiteral("target.jpg"));
    // With a target set, no question is asked and the page size is used.
    m_window->SetExportTarget(target);
    m_window->Action(QStringLiteral("export"))->trigger();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(QImageReader(target).size(), m_template->pageSize);
    // A folder that does not exist: the failure is reported.
    m_window->SetExportTarget(m_dir.filePath(QStringLiteral("missing/target.jpg")));
    m_window->Action(QStringLiteral("export"))->trigger();
    ASSERT_TRUE(finished.wait(60000));
    // The spy keeps every emission, so last() is the newest.
    EXPECT_FALSE(finished.last().at(0).toBool());
    // Exactly one error shows that the two earlier exports reported none.
    ASSERT_EQ(m_state.errors.size(), 1);
    EXPECT_TRUE(m_state.errors.first().startsWith(QStringLiteral("The picture could not be made"))) << m_state.errors.first().toStdString();
}

TEST_F(CollageWindowTest, SaveAndReopenKeepThePage)
{
    OpenWithPictures();
    SceneView& view = m_window->View();
    // The click selects slot 1, so the nudge moves that photo.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.Scene().GetPhotoDrawRect(Slot(1)).CenterPoint().x,
                                                        view.Scene().GetPhotoDrawRect(Slot(1)).CenterPoint().y));
    view.NudgeSelected(15, 0);
    const SRect moved = Slot(1)->GetBoundingBox();
    const int objects = view.Scene().GetSceneObjectCount();
    m_state.savePath = m_dir.filePath(QStringLiteral("page.xml"));
    m_window->Action(QStringLiteral("save"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(m_state.savePath));
    EXPECT_FALSE(m_window->isWindowModified());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("page.xml[*] - Wendlow Collage"));
    // Saving records the file's absolute path as the only recent file.
    EXPECT_EQ(m_window->RecentFiles(), QStringList{QFileInfo(m_state.savePath).absoluteFilePath()});

    // A second window opens it from the recent files kept in the settings.
    testsupport::FakeCollageServices::State state;
    testsupport::FakeCollageServices services(&state);
    // The second window reads the recent files from settings kept in the same private home.
    CollageWindow second(&services);
    ASSERT_EQ(second.RecentFiles().size(), 1);
    ASSERT_TRUE(second.OpenFile(second.RecentFiles().first()));
    EXPECT_EQ(second.DocumentPath(), QFileInfo(m_state.savePath).absoluteFilePath());
    // Objects are compared index by index: the same kinds in the same order, with equal boxes and
    // the same picture files.
    ASSERT_EQ(second.View().Scene().GetSceneObjectCount(), objects);
    int photos = 0;
    for (int i = 0; i < objects; ++i) {
        SPhotoObject* a = view.Scene().GetSceneObject(i)->CheckPhotoType();
        SPhotoObject* b = second.View().Scene().GetSceneObject(i)->CheckPhotoType();
        ASSERT_EQ(a != nullptr, b != nullptr) << i;
        if (!a) continue;
        ++photos;
        EXPECT_EQ(b->GetBoundingBox(), a->GetBoundingBox()) << i;
        EXPECT_EQ(b->IsNullPhoto(), a->IsNullPhoto()) << i;
        if (!a->IsNullPhoto()) {
            EXPECT_EQ(QFileInfo(b->GetImagePath()).fileName(), QFileInfo(a->GetImagePath()).fileName()) << i;
        }
    }
    // Two pictures filled two slots and no extra photo was made, so photos equal the slot count.
    EXPECT_EQ(photos, m_template->photoSlots.size());
    (void)moved;
    // Save writes to the document's own file from then on, without asking.
    m_state.savePath.clear();
    view.NudgeSelected(5, 0);
    EXPECT_TRUE(m_window->isWindowModified());
    m_window->Action(QStringLiteral("save"))->trigger();
    EXPECT_FALSE(m_window->isWindowModified());
}

TEST_F(CollageWindowTest, UnsavedChangesAreAskedAboutBeforeAnotherPage)
{
    OpenWithPictures();
    ASSERT_TRUE(m_window->isWindowModified());
    // Cancel keeps the page: the question is asked once, and the red picture stays in slot 0.
    m_state.unsaved = testsupport::FakeCollageServices::Unsaved::Cancel;
    m_window->Action(QStringLiteral("new"))->trigger();
    EXPECT_EQ(m_state.unsavedAsked, 1);
    EXPECT_FALSE(Slot(0)->IsNullPhoto());  // kept
    m_state.unsaved = testsupport::FakeCollageServices::Unsaved::Discard;
    // templatePath is still set, so New opens the same template, this time with empty slots.
    m_window->Action(QStringLiteral("new"))->trigger();
    EXPECT_EQ(m_state.unsavedAsked, 2);
    EXPECT_TRUE(Slot(0)->IsNullPhoto());
    EXPECT_FALSE(m_window->isWindowModified());
}

TEST_F(CollageWindowTest, SetAsWallpaperHandsTheDesktopSizedPictureOverOrReportsTheFailure)
{
    OpenWithPictures();
    QStringList asked;
    // The accepting backend is installed before the action, so the window's request reaches it.
    WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(&asked, true));
    QSignalSpy done(m_window.get(), &CollageWindow::wallpaperFinished);
    m_window->Action(QStringLiteral("wallpaper"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(done.last().at(0).toBool()) << done.last().at(1).toString().toStdString();
    ASSERT_EQ(asked.size(), 1);
    // The picture handed to the desktop sits directly in the wallpaper folder.
    EXPECT_EQ(QFileInfo(asked.first()).absolutePath(), QFileInfo(CollageWindow::WallpaperFolder()).absoluteFilePath());
    EXPECT_TRUE(CollageWindow::WallpaperFolder().startsWith(m_home.home()));
    EXPECT_EQ(QImageReader(asked.first()).size(), m_state.desktop);
    EXPECT_TRUE(m_state.errors.isEmpty());

    // The manager is destroyed before the refusing backend is created; both backends log into the
    // same list.
    WallPaperManager::StaticDestroy();
    WallPaperManager::StaticCreate(std::make_unique<RecordingBackend>(&asked, false));
    m_window->Action(QStringLiteral("wallpaper"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(done.last().at(0).toBool());
    ASSERT_EQ(m_state.errors.size(), 1);
    EXPECT_TRUE(m_state.errors.first().contains(QStringLiteral("the desktop said no"))) << m_state.errors.first().toStdString();
    // Only the newest pictures stay in the cache.
    m_window->Action(QStringLiteral("wallpaper"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_LE(QDir(CollageWindow::WallpaperFolder()).entryList(QDir::Files).size(), CollageWindow::kWallpapersKept);
}

TEST_F(CollageWindowTest, ShuffleDealsThePagesPhotosIntoEverySlot)
{
    m_state.templatePath = m_template->path;
    m_window->Action(QStringLiteral("new"))->trigger();
    // One picture added, one dropped by a file manager onto the second slot.
    ASSERT_EQ(m_window->AddPictures({m_red}), 1);
    SceneGraph& scene = m_window->View().Scene();
    const SPoint second = scene.GetPhotoDrawRect(Slot(1)).CenterPoint();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_green)});
    // The drag must be accepted at enter before a drop is sent, just as a real drag works; both
    // are sent straight to the view at slot 1's centre.
    QDragEnterEvent enter(QPoint(second.x, second.y), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&m_window->View(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(second.x, second.y), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&m_window->View(), &drop);
    ASSERT_EQ(QFileInfo(Slot(1)->GetImagePath()).fileName(), QStringLiteral("green.png"));
    EXPECT_TRUE(m_window->Action(QStringLiteral("shuffle"))->isEnabled());
    // Shuffle returns true when it dealt the photos.
    ASSERT_TRUE(m_window->Shuffle());
    QSet<QString> seen;
    for (int i = 0; i < m_template->photoSlots.size(); ++i) {
        SPhotoObject* photo = Slot(i);
        ASSERT_NE(photo, nullptr);
        // Called on each photo before its path is read.
        photo->TerminateThread();
        const QString name = QFileInfo(photo->GetImagePath()).fileName();
        EXPECT_TRUE(name == QStringLiteral("red.png") || name == QStringLiteral("green.png")) << i << ": " << name.toStdString();
        seen << name;
    }
    // Every slot holds red or green and both appear, so with more slots than pictures the pictures
    // repeat.
    EXPECT_EQ(seen.size(), 2);  // both dealt
}

TEST_F(CollageWindowTest, EffectsChangeTheSelectedPhotoAsOneUndoStep)
{
    OpenWithPictures();
    SPhotoObject* photo = Slot(0);
    const SPoint middle = m_window->View().Scene().GetPhotoDrawRect(photo).CenterPoint();
    QTest::mouseClick(&m_window->View(), Qt::LeftButton, {}, QPoint(middle.x, middle.y));
    ASSERT_EQ(m_window->View().Scene().GetSelectedPhotoObj(), photo);
    // The effect is found by its title; if titles repeat, the last match is used.
    int invert = -1;
    for (int i = 0; i < wendlow::collage::PhotoEffects().size(); ++i)
        if (wendlow::collage::PhotoEffects().at(i).title == QStringLiteral("Invert")) invert = i;
    ASSERT_GE(invert, 0);
    UndoRedoManager* undo = EditProfile::GetInstance()->GetUndoManager();
    const int steps = undo->GetCurUndoLevel();

    // Tried in the preview dialog: the preview changes, the photo and its history do not.
    wendlow::collage::EffectDialog dialog(*photo);
    dialog.SelectEffect(invert);
    const QImage* preview = dialog.Preview()->PreviewPhoto().GetTexture().GetRenderBitmap();
    ASSERT_NE(preview, nullptr);
    // The preview is a scaled copy whose longest side stays within the dialog's limit.
    EXPECT_LE(std::max(preview->width(), preview->height()), wendlow::collage::EffectDialog::kPreviewLongest);
    // Inverting red gives (255−220, 255−30, 255−30) = (35, 225, 225).
    EXPECT_TRUE(Near(preview->pixel(preview->width() / 2, preview->height() / 2), QColor(255 - kRed.red(), 255 - kRed.green(), 255 - kRed.blue())));
    // Trying an effect adds no undo step and leaves the photo's own bitmap red.
    EXPECT_EQ(undo->GetCurUndoLevel(), steps);
    EXPECT_TRUE(Near(photo->GetTexture().GetRenderBitmap()->pixel(10, 10), kRed));

    // Chosen through the menu: applied to the photo, one step, undone.
    m_state.effect = invert;
    m_window->Action(QStringLiteral("effects"))->trigger();
    const QImage* bitmap = photo->GetTexture().GetRenderBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(Near(bitmap->pixel(10, 10), QColor(35, 225, 225))) << Describe(bitmap->pixel(10, 10));
    // Applying the effect is exactly one undo step, and undoing it brings the red back.
    EXPECT_EQ(undo->GetCurUndoLevel(), steps + 1);
    m_window->Action(QStringLiteral("undo"))->trigger();
    EXPECT_TRUE(Near(photo->GetTexture().GetRenderBitmap()->pixel(10, 10), kRed));
}

TEST_F(CollageWindowTest, TextClipartFrameAndMaskComeFromTheLibrariesAndUndo)
{
    OpenWithPictures();
    SceneGraph& scene = m_window->View().Scene();
    const int objects = scene.GetSceneObjectCount();
    m_state.text = QStringLiteral("Summer");
    m_window->Action(QStringLiteral("addText"))->trigger();
    ASSERT_EQ(scene.GetSceneObjectCount(), objects + 1);
    // The new text is appended at the end of the scene, at index objects.
    ASSERT_NE(scene.GetSceneObject(objects)->CheckTextType(), nullptr);
    EXPECT_EQ(scene.GetSceneObject(objects)->CheckTextType()->GetText(), QStringLiteral("Summer"));
    m_window->Action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(scene.GetSceneObjectCount(), objects);

    ClipartManager* cliparts = ClipartManager::GetInstance();
    ASSERT_GT(cliparts->GetClipartCount(), 0);
    // The first clipart's name is the resource the fake answers with.
    m_state.resource = cliparts->GetClipart(0)->m_strName;
    m_window->Action(QStringLiteral("addClipart"))->trigger();
    ASSERT_EQ(scene.GetSceneObjectCount(), objects + 1);
    EXPECT_NE(scene.GetSceneObject(objects)->CheckClipartType(), nullptr);

    m_window->Action(QStringLiteral("undo"))->trigger();
    ASSERT_EQ(scene.GetSceneObjectCount(), objects);

    // Picked with the mouse, as the menu's photo commands need.
    SPhotoObject* photo = Slot(0);
    const SPoint middle = scene.GetPhotoDrawRect(photo).CenterPoint();
    QTest::mouseClick(&m_window->View(), Qt::LeftButton, {}, QPoint(middle.x, middle.y));
    ASSERT_EQ(scene.GetSelectedPhotoObj(), photo);
    AlphaMaskManager* masks = AlphaMaskManager::GetInstance();
    ASSERT_GT(masks->GetMaskCount(), 0);
    // The first mask in the "all" category is the resource the fake answers with.
    const QString mask = masks->GetMaskByCategory(QStringLiteral("all"), 0)->GetName();
    m_state.resource = mask;
    m_window->Action(QStringLiteral("mask"))->trigger();
    EXPECT_TRUE(photo->AlphaMaskEnabled());
    EXPECT_EQ(photo->GetMaskName(), mask);
    BoarderManager* frames = BoarderManager::GetInstance();
    ASSERT_GT(frames->GetCateoryBoarderCount(QStringLiteral("all")), 0);
    const QString frame = frames->GetBoarderByCategory(QStringLiteral("all"), 0)->GetName();
    m_state.resource = frame;
    m_window->Action(QStringLiteral("frame"))->trigger();
    EXPECT_TRUE(photo->BoarderEnabled());
    // Applying a frame turns the mask off.
    EXPECT_FALSE(photo->AlphaMaskEnabled());
    EXPECT_EQ(photo->GetFrameName(), frame);
    // A single undo brings the mask back with its name, so frame-over-mask was one step.
    m_window->Action(QStringLiteral("undo"))->trigger();
    EXPECT_TRUE(photo->AlphaMaskEnabled());
    EXPECT_EQ(photo->GetMaskName(), mask);
}

TEST_F(CollageWindowTest, TheWindowRemembersItsSize)
{
    // Closing stores the size; after reset, TearDown finds no window and skips the worker wait.
    m_window->resize(830, 610);
    m_window->close();
    m_window.reset();
    testsupport::FakeCollageServices::State state;
    testsupport::FakeCollageServices services(&state);
    // A new window built with other services takes its size from the settings in the same home.
    CollageWindow again(&services);
    EXPECT_EQ(again.size(), QSize(830, 610));
}

TEST_F(CollageWindowTest, CommandLineOpensTheTemplateAndAddsThePictures)
{
    // The first argument opens the template, and the rest are added as pictures.
    m_window->OpenArguments({m_template->path, m_red, m_green});
    EXPECT_EQ(m_window->PageSize(), m_template->pageSize);
    EXPECT_TRUE(m_window->DocumentPath().isEmpty());  // a library template is never written over
    EXPECT_EQ(QFileInfo(Slot(0)->GetImagePath()).fileName(), QStringLiteral("red.png"));
    EXPECT_EQ(QFileInfo(Slot(1)->GetImagePath()).fileName(), QStringLiteral("green.png"));
    EXPECT_TRUE(m_state.errors.isEmpty());
    // A picture that does not exist is reported as exactly one error.
    m_window->OpenArguments({m_dir.filePath(QStringLiteral("absent.png"))});
    EXPECT_EQ(m_state.errors.size(), 1);
}

// Runs outside the fixture, so it sets up its own home and program folder and loads the library
// itself.
TEST(TemplatePicker, ListsTheLibraryByCategoryAndPreviewsTheChoice)
{
    testsupport::PrivateHome home;
    kestrune::SetProgramFolder(QStringLiteral(WENDLOW_PROGRAM_DIR));
    kestrune::TemplateLibrary library;
    library.Load();
    wendlow::collage::TemplatePickerDialog dialog(library);
    // The first category is "all", and with it the list shows every template.
    EXPECT_EQ(dialog.Categories()->itemText(0), QStringLiteral("all"));
    EXPECT_EQ(dialog.Templates()->count(), library.Count());
    dialog.Categories()->setCurrentText(QStringLiteral("wallpaper"));
    int wallpapers = 0;
    // Each bool adds 0 or 1, counting the library's wallpaper templates.
    for (int i = 0; i < library.Count(); ++i) wallpapers += library.At(i)->category == QStringLiteral("wallpaper");
    ASSERT_EQ(dialog.Templates()->count(), wallpapers);
    for (int row = 0; row < wallpapers; ++row) {
        dialog.Templates()->setCurrentRow(row);
        const kestrune::TemplateInfo* info = nullptr;
        for (int i = 0; i < library.Count(); ++i)
            if (library.At(i)->path == dialog.SelectedPath()) info = library.At(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->category, QStringLiteral("wallpaper"));
        // The preview holds the chosen layout.
        int slotCount = 0;
        SceneGraph& shown = dialog.Preview()->Scene();
        // Counts photo objects in the preview's scene, one per slot of the chosen layout.
        for (int i = 0; i < shown.GetSceneObjectCount(); ++i) slotCount += shown.GetSceneObject(i)->CheckPhotoType() != nullptr;
        EXPECT_EQ(slotCount, info->photoSlots.size()) << info->name.toStdString();
    }
    // Resets the program folder, since no fixture teardown runs for this test.
    kestrune::SetProgramFolder({});
}

} // namespace

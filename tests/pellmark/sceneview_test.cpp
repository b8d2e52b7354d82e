// The page editor's view driven like a user would: mouse drags on objects and handles,
// the keys, picture files dropped on it, double clicks by the view's own timing, the two
// zooms and what it tells its host.
#include "pellmark/sceneview.h"

#include "../kestrune/editing/editing_fixture.h"
#include "../kestrune/scene/render_fixture.h"

#include "kestrune/editing/dragdropmgr.h"
#include "kestrune/editing/recttracker.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <string>

using namespace rendertest;
using editingtest::Text;

namespace {

// RenderFixture supplies MakePage, AddPhoto, Save, Quadrants, m_program and the colour constants
// used below.
class SceneViewTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // The view is built after the base fixture is set up. The page is 400 x 300 and the zoom
        // is fixed at 100 %, so view coordinates map to page coordinates by a plain offset.
        m_view = std::make_unique<SceneView>();
        MakePage(m_view->Scene(), 400, 300);
        m_view->SetZoomMode(SceneView::ZoomMode::Actual);
        // The page at 100 % with the edit margin of 10 pixels: page (x, y) is view
        // (x + 10, y + 10).
        m_view->resize(420, 320);
        m_view->show();
        // Mouse and key events are only delivered as expected to a window that is on screen, so
        // the test waits until it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // UpdateLayout lays the page out again for the new size. The assertion below confirms the
        // page sits at (10, 10) to (410, 310).
        m_view->UpdateLayout();
        ASSERT_EQ(Text(m_view->Scene().GetBackGroundDrawRect()), Text(SRect(10, 10, 410, 310)));
        // A 200 x 160 picture with four coloured quadrants, so where a photo appears on screen can
        // be read from single pixels.
        m_picture = Save(QStringLiteral("picture.png"), Quadrants(200, 160));
    }
    void TearDown() override
    {
        // The view is destroyed before the base TearDown runs.
        m_view.reset();
        RenderFixture::TearDown();
    }

    SPhotoObject* Photo(SRect box)
    {
        SPhotoObject* photo = AddPhoto(m_view->Scene(), m_picture, box);
        if (photo) m_view->Scene().GetPhotoDrawRect(photo);
        return photo;
    }

    // A single move event takes the pointer straight to the target, so each drag moves by exactly
    // to - from.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(m_view.get(), Qt::LeftButton, mods, from);
        QTest::mouseMove(m_view.get(), to);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, mods, to);
    }

    void Key(int key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(m_view.get(), Qt::Key(key), mods);
    }

    editingtest::EditingPreferences m_preferences;
    std::unique_ptr<SceneView> m_view;
    QString m_picture;
};

TEST_F(SceneViewTest, DrawsThePageAndItsPhotos)
{
    Photo({100, 100, 200, 180});
    const QImage shown = m_view->grab().toImage();
    // The photo's top-left quadrant is red, the page around it the page colour.
    EXPECT_EQ(shown.pixel(130, 125), kRed);
    // The photo is drawn at view (110, 110) to (210, 190). Its bottom-right quadrant starts at
    // (160, 150), so (195, 185) falls inside it.
    EXPECT_EQ(shown.pixel(195, 185), kYellow);
    EXPECT_EQ(shown.pixel(60, 60), kPageColour);
}

TEST_F(SceneViewTest, FitAndActualZoom)
{
    // Fit zoom in a 220 x 170 view leaves 200 x 150 inside the 10-pixel margins. The 400 x 300
    // page fits that at 0.5.
    m_view->SetZoomMode(SceneView::ZoomMode::Fit);
    m_view->resize(220, 170);
    m_view->UpdateLayout();
    EXPECT_EQ(Text(m_view->Scene().GetBackGroundDrawRect()), Text(SRect(10, 10, 210, 160)));
    EXPECT_FLOAT_EQ(m_view->Scene().GetZoomRatio(), 0.5f);
    m_view->SetZoomMode(SceneView::ZoomMode::Actual);
    m_view->resize(420, 320);
    m_view->UpdateLayout();
    EXPECT_FLOAT_EQ(m_view->Scene().GetZoomRatio(), 1.0f);
}

TEST_F(SceneViewTest, MouseMovesAnObjectAndTheKeysUndoAndRedo)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    QSignalSpy changed(m_view.get(), &SceneView::sceneChanged);
    // A drag of (30, 20) view pixels at 100 % moves the box by (30, 20) page pixels. The move
    // raises sceneChanged once, and the undo and redo below each raise it once more, giving 3.
    Drag({130, 130}, {160, 150});
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(130, 120, 230, 200)));
    EXPECT_EQ(changed.count(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(130, 120, 230, 200)));
    EXPECT_EQ(changed.count(), 3);
}

// Below 100 % a view pixel stands for more than one page pixel: undoing a drag or a
// nudge puts the object back on its exact page box, not one worked out from the view.
TEST_F(SceneViewTest, UndoAtAFittedZoomRestoresTheExactBox)
{
    m_view->SetZoomMode(SceneView::ZoomMode::Fit);
    m_view->resize(220, 170);
    m_view->UpdateLayout();
    ASSERT_FLOAT_EQ(m_view->Scene().GetZoomRatio(), 0.5f);
    // At 0.5 zoom, the odd page coordinates 101 cannot be reached from whole view pixels. The view
    // drag of (30, 20) becomes (60, 40) on the page.
    SPhotoObject* photo = Photo({101, 101, 201, 181});
    const SRect before = photo->GetBoundingBox();
    // (70, 70) falls inside the photo, which is drawn from about (60.5, 60.5) to (110.5, 100.5).
    Drag({70, 70}, {100, 90});
    const SRect dragged = photo->GetBoundingBox();
    ASSERT_NE(Text(dragged), Text(before));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(before));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(dragged));
    Key(Qt::Key_Right);
    const SRect nudged = photo->GetBoundingBox();
    ASSERT_NE(Text(nudged), Text(dragged));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(dragged));
}

TEST_F(SceneViewTest, HandleDragResizesAndTheResizeEnds)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    // Bottom-right handle of the drawn rectangle (110, 110, 210, 190).
    Drag({208, 188}, {250, 230});
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 240, 220)));
    // Once the drag ends, the photo no longer counts as being resized.
    EXPECT_FALSE(photo->IsResized());
    // Drawn again, the picture is remade at the new size.
    m_view->grab();
    // Drawing again rebuilds the cached picture at the new box size, 140 x 120.
    EXPECT_EQ(photo->GetTexture().GetCacheSize(), SSize(140, 120));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
}

TEST_F(SceneViewTest, ClicksSelectAndTellTheHost)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    // The selection is cleared before the spy is attached, so the first click is a real change and
    // raises the signal.
    m_view->Scene().InvalidateCurSelect();
    QSignalSpy selection(m_view.get(), &SceneView::selectionChanged);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(130, 130));
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.at(0).at(0).value<SSceneObject*>(), photo);
    // (350, 280) is page (340, 270), which is empty. Clicking there clears the selection, and the
    // clicks do not move the photo.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(350, 280));
    ASSERT_EQ(selection.count(), 2);
    EXPECT_EQ(selection.at(1).at(0).value<SSceneObject*>(), nullptr);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
}

TEST_F(SceneViewTest, KeysDeleteNudgeCopyAndPaste)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    // An arrow key moves the selection by 1 pixel; with Shift held, it moves by 10.
    Key(Qt::Key_Right);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(101, 100, 201, 180)));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(101, 110, 201, 190)));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Up);
    // Shift+Left gives -10 and Up gives -1, taking (101, 110) to (91, 109).
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(91, 109, 191, 189)));
    Key(Qt::Key_Z, Qt::ControlModifier);
    // Each key press is its own undo step, so one undo reverts only the last Up.
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(91, 110, 191, 190)));

    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(m_view->Scene().GetSceneObjectCount(), 2);
    SSceneObject* pasted = m_view->Scene().GetSelectedSceneObj();
    ASSERT_NE(pasted, photo);
    // The pasted copy is placed 20 pixels right and down from the original at (91, 110), and it
    // becomes the selection.
    EXPECT_EQ(Text(pasted->GetBoundingBox()), Text(SRect(111, 130, 211, 210)));

    // Delete removes the selected pasted copy. Undo brings it back.
    Key(Qt::Key_Delete);
    EXPECT_EQ(m_view->Scene().GetSceneObjectCount(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_view->Scene().GetSceneObjectCount(), 2);
}

TEST_F(SceneViewTest, DroppedPicturesBecomePhotosAtTheDropPoint)
{
    const QString second = Save(QStringLiteral("second.png"), Quadrants(60, 60));
    const QString text = m_program.filePath(QStringLiteral("readme.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("words\n");
    file.close();
    QMimeData data;
    // Three files are offered, but the text file is not a picture, so only two photos are added.
    data.setUrls({QUrl::fromLocalFile(m_picture), QUrl::fromLocalFile(text), QUrl::fromLocalFile(second)});

    QDragEnterEvent enter(QPoint(60, 70), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(60, 70), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QSignalSpy changed(m_view.get(), &SceneView::sceneChanged);
    QApplication::sendEvent(m_view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The whole drop counts as one change.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(m_view->Scene().GetSceneObjectCount(), 2);
    EXPECT_EQ(m_view->Scene().GetSceneObject(0)->GetBoundingBox().TopLeft(), SPoint(50, 60));
    // The drop at view (60, 70) is page (50, 60). The second picture is placed 20 pixels further
    // right and down.
    EXPECT_EQ(m_view->Scene().GetSceneObject(1)->GetBoundingBox().TopLeft(), SPoint(70, 80));

    // Dropped on the first photo, a picture replaces its own.
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(second)});
    // View (65, 75) is page (55, 65), which lies inside the first photo's box, so the drop
    // replaces that photo's picture instead of adding a new one.
    QDragEnterEvent enterPhoto(QPoint(65, 75), Qt::CopyAction, &one, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enterPhoto);
    QDropEvent onPhoto(QPointF(65, 75), Qt::CopyAction, &one, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &onPhoto);
    EXPECT_TRUE(onPhoto.isAccepted());
    EXPECT_EQ(m_view->Scene().GetSceneObjectCount(), 2);
    SPhotoObject* first = m_view->Scene().GetSceneObject(0)->CheckPhotoType();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetImagePath(), second);
}

TEST_F(SceneViewTest, TextOnlyDragIsRefused)
{
    QMimeData data;
    data.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(60, 70), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted, so acceptance is cleared first. After sending, the flag then
    // reflects only the view's own decision.
    enter.setAccepted(false);
    QApplication::sendEvent(m_view.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(SceneViewTest, DoubleClickByTheViewsTimingOpensTheCropFrame)
{
    Photo({100, 100, 200, 180});
    kestrune::editing::InteractionSettings settings;
    settings.doubleClickInterval = 250;
    m_view->SetInteractionSettings(settings);
    // Each click is a press followed 10 ms later by a release. The timestamps are set by hand, so
    // only the times given here count, not the wall clock.
    auto click = [this](QPoint p, ulong time) {
        QMouseEvent press(QEvent::MouseButtonPress, p, m_view->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(time);
        QApplication::sendEvent(m_view.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, m_view->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(time + 10);
        QApplication::sendEvent(m_view.get(), &release);
    };
    click({130, 130}, 10000);
    click({131, 130}, 10300);  // too slow for 250 ms
    EXPECT_FALSE(m_view->Tracking().IsCropMode());
    // This press comes 200 ms after the previous one, inside the 250 ms interval, and 1 pixel away
    // from it. It is taken as a double click on the photo.
    click({131, 131}, 10500);
    EXPECT_TRUE(m_view->Tracking().IsCropMode());
}

TEST_F(SceneViewTest, TrackerToolKeepsThePictureProportionsWithAView)
{
    // With keep-ratio on, resizing keeps the picture's 100:80 proportions.
    Preferences::m_bKeepRatioWhenResize = true;
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    TrackerTool tool;
    tool.SetSceneGraph(&m_view->Scene());
    tool.SetView(m_view.get());
    SRect r(0, 0, 100, 100);
    tool.AdjustRect(2, &r);
    // A 100 x 100 rectangle is cut to 100 x 80, keeping the photo box's 5:4 ratio.
    EXPECT_EQ(Text(r), Text(SRect(0, 0, 100, 80)));

    // The rectangle drawn with the tool becomes the selected photo's, as one step.
    tool.m_rect = m_view->Scene().GetPhotoDrawRect(photo);
    ASSERT_TRUE(tool.Track({209, 189}, false));
    tool.TrackMove({259, 229});
    EXPECT_TRUE(tool.TrackEnd({259, 229}));
    // The pointer moves by (50, 40), which keeps the 5:4 ratio. The box grows to 150 x 120 page
    // pixels in one step, and one undo reverts it.
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 250, 220)));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
}

} // namespace

// The object trackers driven by mouse events: moving with snapping, each sizing handle
// with and without the picture's proportions, rotating and cropping, each undone and
// redone to the exact boxes; the resize end, a picture without a size, the handles'
// hit tests and the threshold before anything moves.
#include "../scene/render_fixture.h"
#include "editing_fixture.h"

#include "kestrune/editing/trackers.h"
#include "kestrune/editing/undoredomanager.h"
#include "kestrune/scene/clipartobject.h"

#include <QtGui/QMouseEvent>

#include <string>

using namespace rendertest;
using editingtest::Text;
using kestrune::editing::SceneTracking;

namespace {

// The singleton's undo manager is shared across tests, so tests that count records clear it first.
UndoRedoManager* Undo()
{
    return EditProfile::GetInstance()->GetUndoManager();
}

class TrackersTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Installed before any photo is added, so new objects are given a CustomTracker.
        kestrune::editing::InstallObjectTrackers();
        MakePage(m_graph, 400, 300);
        // The page at zoom 1 from the view's origin: view rects equal page boxes.
        m_graph.CalculateDrawRect(SRect(0, 0, 400, 300), 1.0f);
        // 200 x 160 is the picture whose proportions the Shift cases keep (5:4).
        m_picture = Save(QStringLiteral("picture.png"), Quadrants(200, 160));
        m_tracking.SetSceneGraph(&m_graph);
    }
    void TearDown() override
    {
        // The graph is detached from tracking before its photos are cleared.
        m_tracking.SetSceneGraph(nullptr);
        m_graph.ClearAllPhotos();
        RenderFixture::TearDown();
    }

    SPhotoObject* Photo(SRect box)
    {
        // The draw rectangle is requested once after adding; its value is not used here.
        SPhotoObject* photo = AddPhoto(m_graph, m_picture, box);
        if (photo) m_graph.GetPhotoDrawRect(photo);
        return photo;
    }

    static QMouseEvent Press(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        return QMouseEvent(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    static QMouseEvent Move(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        return QMouseEvent(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    static QMouseEvent Release(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        return QMouseEvent(QEvent::MouseButtonRelease, p, p, Qt::LeftButton, Qt::NoButton, mods);
    }

    // Press, one move and the release at the same point.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent press = Press(from, mods), move = Move(to, mods), release = Release(to, mods);
        EXPECT_TRUE(m_tracking.MousePress(press, nullptr));
        EXPECT_TRUE(m_tracking.MouseMove(move, nullptr));
        EXPECT_TRUE(m_tracking.MouseRelease(release, nullptr));
        EXPECT_FALSE(m_tracking.IsTracking());
    }

    // Undo gives back before, redo after, for both the box and the view rectangle.
    void ExpectUndoRedo(SSceneObject* object, const SRect& before, const SRect& after)
    {
        ASSERT_TRUE(Undo()->ApplyUndo(&m_graph));
        EXPECT_EQ(Text(object->GetBoundingBox()), Text(before));
        EXPECT_EQ(Text(m_graph.GetPhotoDrawRect(object)), Text(before));
        ASSERT_TRUE(Undo()->ApplyRedo(&m_graph));
        EXPECT_EQ(Text(object->GetBoundingBox()), Text(after));
        EXPECT_EQ(Text(m_graph.GetPhotoDrawRect(object)), Text(after));
    }

    // Declared first, so the preferences are set before the graph is built and restored after the
    // other members are destroyed.
    editingtest::EditingPreferences m_preferences;
    SceneGraph m_graph;
    SceneTracking m_tracking;
    QString m_picture;
};

TEST_F(TrackersTest, InstalledTrackersServeNewObjects)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    ASSERT_NE(photo, nullptr);
    auto* tracker = dynamic_cast<CustomTracker*>(photo->GetTracker());
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->GetObject(), photo);
    // Nine handles: eight on the edges and one more, which the hit test reports as 9.
    EXPECT_EQ(tracker->GetHandleCount(), 9);
}

// Corners and edge middles are numbered 1 to 8 clockwise from top-left, the centre is 9 and the
// rest of the inside is 0. With the last argument 0 the centre gives 1 and outside still gives -1.
TEST_F(TrackersTest, HitTestFindsHandlesInsideAndOutside)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    auto* tracker = dynamic_cast<CustomTracker*>(photo->GetTracker());
    ASSERT_NE(tracker, nullptr);
    struct Case {
        SPoint point;
        int hit;
    };
    const Case cases[] = {
        {{100, 100}, 1}, {{150, 100}, 2}, {{199, 100}, 3}, {{199, 140}, 4}, {{199, 179}, 5},
        {{150, 179}, 6}, {{100, 179}, 7}, {{100, 140}, 8}, {{150, 140}, 9}, {{120, 160}, 0},
        {{99, 140}, -1}, {{200, 140}, -1}, {{150, 180}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tracker->HitTest(c.point, nullptr, 1), c.hit) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(tracker->HitTest({150, 140}, nullptr, 0), 1);
    EXPECT_EQ(tracker->HitTest({99, 140}, nullptr, 0), -1);
}

TEST_F(TrackersTest, RotatedTopLeftCornerHitsHandleOne)
{
    SPhotoObject* photo = Photo({100, 100, 200, 200});
    auto* tracker = dynamic_cast<CustomTracker*>(photo->GetTracker());
    ASSERT_NE(tracker, nullptr);
    // A quarter turn about the centre (150, 150), applied through the object's transform rather
    // than its box.
    QTransform turn;
    turn.translate(150, 150);
    turn.rotate(90);
    turn.translate(-150, -150);
    photo->SetTransform(turn);
    // The top-left corner turned a quarter clockwise about the centre lies top-right.
    const SPoint corner = tracker->GetHandle(1, false);
    EXPECT_EQ(Text(SRect(corner.x, corner.y, 0, 0)), Text(SRect(200, 100, 0, 0)));
    EXPECT_EQ(tracker->HitTest({198, 101}, nullptr, 1), 1);
}

// A moves by dx across and 3 down. At dx 46 its right edge is at 246, 4 short of B's left edge at
// 250, so it snaps to 250 (left 150). At 45 it is 5 short and does not snap. One drag makes
// exactly one undo record.
TEST_F(TrackersTest, MoveSnapsToNeighbourAndUndoes)
{
    Preferences::m_bAutoAlignPhoto = true;
    struct Case {
        int dx;
        SRect expected;
    };
    // B's left edge is at 250: 4 pixels from A's right edge snaps, 5 does not. The top
    // edges, 3 pixels apart, do not snap: when they are compared A does not yet overlap
    // B across.
    const Case cases[] = {
        {46, {150, 103, 250, 183}},
        {45, {145, 103, 245, 183}},
    };
    for (const Case& c : cases) {
        m_graph.ClearAllPhotos();
        Undo()->ClearAllUndoInst();
        SPhotoObject* b = Photo({250, 100, 330, 180});
        SPhotoObject* a = Photo({100, 100, 200, 180});
        ASSERT_TRUE(a && b);
        Drag({120, 120}, {120 + c.dx, 123});
        EXPECT_EQ(Text(a->GetBoundingBox()), Text(c.expected)) << c.dx;
        EXPECT_EQ(Text(b->GetBoundingBox()), Text(SRect(250, 100, 330, 180)));
        EXPECT_EQ(Undo()->GetRecordCount(), 1);
        ExpectUndoRedo(a, {100, 100, 200, 180}, c.expected);
    }
}

// The threshold is 6 both ways. The move (5, 6) is not past it, so the operation stays Pending,
// nothing changes, no record is made, and the photo stays selected.
TEST_F(TrackersTest, PressWithoutPassingTheThresholdChangesNothing)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    kestrune::editing::InteractionSettings settings;
    settings.dragDistanceX = settings.dragDistanceY = 6;
    m_tracking.SetSettings(settings);
    QMouseEvent press = Press({120, 120}), move = Move({125, 126}), release = Release({125, 126});
    m_tracking.MousePress(press, nullptr);
    m_tracking.MouseMove(move, nullptr);
    EXPECT_EQ(m_tracking.GetOperation(), SceneTracking::Operation::Pending);
    m_tracking.MouseRelease(release, nullptr);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
    EXPECT_EQ(Undo()->GetRecordCount(), 0);
    EXPECT_TRUE(photo->IsSelected());
}

// free and ratio are the expected boxes for the same drag without Shift and with it.
struct HandleCase {
    int handle;
    QPoint press;
    QPoint to;
    SRect free;   // without keeping the proportions
    SRect ratio;  // with Shift, picture 200 x 160
};

// The object (100, 100, 200, 180); its handles: corners and edge middles.
const HandleCase kHandleCases[] = {
    {1, {102, 102}, {80, 90}, {80, 90, 200, 180}, {88, 91, 200, 180}},
    {2, {150, 102}, {150, 70}, {100, 70, 200, 180}, {100, 70, 237, 180}},
    {3, {198, 102}, {230, 90}, {100, 90, 230, 180}, {100, 90, 212, 180}},
    {4, {198, 140}, {240, 140}, {100, 100, 240, 180}, {100, 100, 240, 212}},
    {5, {198, 178}, {220, 200}, {100, 100, 220, 200}, {100, 100, 220, 196}},
    {6, {150, 178}, {150, 210}, {100, 100, 200, 210}, {100, 100, 237, 210}},
    {7, {102, 178}, {90, 200}, {90, 100, 200, 200}, {75, 100, 200, 200}},
    {8, {102, 140}, {60, 140}, {60, 100, 200, 180}, {60, 100, 200, 212}},
};

// For the bottom-right handle with Shift, a width of 120 gives a height of 120 x 160 / 200 = 96,
// so the bottom is 196. For the top middle, a height of 110 gives a width of 137.5, so the right
// edge is 237.
TEST_F(TrackersTest, ResizeFromEachHandleAndUndo)
{
    for (const bool keepRatio : {false, true}) {
        for (const HandleCase& c : kHandleCases) {
            m_graph.ClearAllPhotos();
            Undo()->ClearAllUndoInst();
            const SRect start(100, 100, 200, 180);
            SPhotoObject* photo = Photo(start);
            ASSERT_NE(photo, nullptr);
            ASSERT_EQ(photo->GetImageWidth(), 200);
            ASSERT_EQ(photo->GetImageHeight(), 160);
            auto* tracker = dynamic_cast<CustomTracker*>(photo->GetTracker());
            ASSERT_EQ(tracker->HitTest({c.press.x(), c.press.y()}, nullptr, 1), c.handle);
            Drag(c.press, c.to, keepRatio ? Qt::ShiftModifier : Qt::NoModifier);
            const SRect& expected = keepRatio ? c.ratio : c.free;
            EXPECT_EQ(Text(photo->GetBoundingBox()), Text(expected)) << "handle " << c.handle << " ratio " << keepRatio;
            ASSERT_EQ(Undo()->GetRecordCount(), 1);
            // Each drag records exactly one Resize entry.
            EXPECT_EQ(Undo()->GetUndoInfo(0)->m_iKind, int(SUndoInfo::Resize));
            ExpectUndoRedo(photo, start, expected);
        }
    }
}

TEST_F(TrackersTest, RotatedOrNotNormalResizeGrowsAboutTheCentre)
{
    Preferences::m_bNormalResizeWhenNoRotation = false;
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    Drag({198, 178}, {220, 200});
    // 120 x 100 about the old centre (150, 140).
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(90, 90, 210, 190)));
    ExpectUndoRedo(photo, {100, 100, 200, 180}, {90, 90, 210, 190});
}

// Moving 30 across rotates by 30; the vertical move of -40 plays no part and the box stays put.
TEST_F(TrackersTest, RotateByHorizontalMovementAndUndo)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    Drag({150, 140}, {180, 100});
    EXPECT_EQ(photo->GetAngle(), 30);
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
    ASSERT_EQ(Undo()->GetRecordCount(), 1);
    ASSERT_TRUE(Undo()->ApplyUndo(&m_graph));
    EXPECT_EQ(photo->GetAngle(), 0);
    ASSERT_TRUE(Undo()->ApplyRedo(&m_graph));
    EXPECT_EQ(photo->GetAngle(), 30);
}

// The frame starts at the box. Halving it picks the top-left quarter of the 200 x 160 picture, 2
// picture pixels per view pixel, giving (0, 0, 100, 80). The box itself is untouched.
TEST_F(TrackersTest, CropFrameChoosesPartOfThePictureAndUndoes)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    ASSERT_EQ(Text(photo->GetCropRect()), Text(SRect(0, 0, 200, 160)));
    ASSERT_TRUE(m_tracking.SetCropMode(true));
    EXPECT_EQ(Text(m_tracking.GetCropTracker().GetCropFrame()), Text(SRect(100, 100, 200, 180)));
    // The bottom-right handle of the frame to the middle: the top-left quarter.
    Drag({198, 178}, {150, 140});
    EXPECT_EQ(Text(photo->GetCropRect()), Text(SRect(0, 0, 100, 80)));
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
    ASSERT_EQ(Undo()->GetRecordCount(), 1);
    EXPECT_EQ(Undo()->GetUndoInfo(0)->m_iKind, int(SUndoInfo::Crop));
    ASSERT_TRUE(Undo()->ApplyUndo(&m_graph));
    EXPECT_EQ(Text(photo->GetCropRect()), Text(SRect(0, 0, 200, 160)));
    ASSERT_TRUE(Undo()->ApplyRedo(&m_graph));
    EXPECT_EQ(Text(photo->GetCropRect()), Text(SRect(0, 0, 100, 80)));
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
}

// Moving by (180, 180) is stopped at the box's edge, so the frame ends at (150, 140, 200, 180). At
// 2 picture pixels per view pixel that is the crop (100, 80, 200, 160).
TEST_F(TrackersTest, CropFrameMovesWholeAndStaysOnThePicture)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    ASSERT_TRUE(m_tracking.SetCropMode(true));
    CropTracker& crop = m_tracking.GetCropTracker();
    crop.SetCropFrame({100, 100, 150, 140});
    crop.MoveCropHandle(0, {120, 120}, {300, 300});
    EXPECT_EQ(Text(crop.GetCropFrame()), Text(SRect(150, 140, 200, 180)));
    EXPECT_EQ(Text(crop.GetPictureCrop()), Text(SRect(100, 80, 200, 160)));
    EXPECT_NE(photo, nullptr);
}

TEST_F(TrackersTest, CancelPutsTheObjectBack)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    // Cancelled in mid-drag, before any release.
    QMouseEvent press = Press({198, 178}), move = Move({250, 250});
    m_tracking.MousePress(press, nullptr);
    m_tracking.MouseMove(move, nullptr);
    ASSERT_NE(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
    m_tracking.Cancel();
    EXPECT_EQ(Text(photo->GetBoundingBox()), Text(SRect(100, 100, 200, 180)));
    // Cancel also lowers the resized mark and leaves no undo record.
    EXPECT_FALSE(photo->IsResized());
    EXPECT_EQ(Undo()->GetRecordCount(), 0);
}

// The resized mark is lowered when the drag ends, so the next drawing makes the
// picture's cache at the final size instead of stretching the drag's picture for ever.
TEST_F(TrackersTest, ResizeEndLowersTheResizedMarkAndTheCacheFollows)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    // Drawn in edit mode on a view 10 pixels larger all round: the page lies at (10, 10).
    Draw(m_graph, SceneGraph::RenderEdit, 420, 320);
    ASSERT_EQ(Text(m_graph.GetPhotoDrawRect(photo)), Text(SRect(110, 110, 210, 190)));
    const SSize drawnBefore = photo->GetTexture().GetCacheSize();
    ASSERT_EQ(drawnBefore, SSize(100, 80));

    // (208, 188) is the bottom-right corner of the drawn rectangle at the 10-pixel offset. Moving
    // it to (270, 240) makes the picture 160 x 130.
    QMouseEvent press = Press({208, 188}), move = Move({270, 240}), release = Release({270, 240});
    m_tracking.MousePress(press, nullptr);
    m_tracking.MouseMove(move, nullptr);
    EXPECT_TRUE(photo->IsResized());
    m_tracking.MouseRelease(release, nullptr);
    EXPECT_FALSE(photo->IsResized());

    Draw(m_graph, SceneGraph::RenderEdit, 420, 320);
    const SRect drawn = m_graph.GetPhotoDrawRect(photo);
    EXPECT_EQ(Text(drawn), Text(SRect(110, 110, 270, 240)));
    // After the release the cache is rebuilt at the final drawn size instead of keeping 100 x 80.
    EXPECT_EQ(photo->GetTexture().GetCacheSize(), drawn.Size());
}

// A picture without a size keeps the proportions of a square rather than dividing by zero.
TEST_F(TrackersTest, KeepRatioWithoutPictureSizeActsAsSquare)
{
    SRect box(100, 100, 200, 180);
    // Kind 2 from a missing file. Clearing the texture makes both picture sizes 0.
    SSceneObject* clipart = m_graph.CreateSceneObject(m_program.filePath(QStringLiteral("missing.png")), box, 2);
    ASSERT_NE(clipart, nullptr);
    clipart->GetTexture().Clear();
    ASSERT_EQ(clipart->GetImageWidth(), 0);
    ASSERT_EQ(clipart->GetImageHeight(), 0);
    m_graph.GetPhotoDrawRect(clipart);
    Drag({198, 178}, {220, 200}, Qt::ShiftModifier);
    // right = 220; bottom = top + width / 1.
    EXPECT_EQ(Text(clipart->GetBoundingBox()), Text(SRect(100, 100, 220, 220)));
}

// A press on empty page is still handled, and it deselects everything.
TEST_F(TrackersTest, PressBesideEveryObjectClearsTheSelection)
{
    SPhotoObject* photo = Photo({100, 100, 200, 180});
    ASSERT_TRUE(photo->IsSelected());
    QMouseEvent press = Press({300, 250}), release = Release({300, 250});
    EXPECT_TRUE(m_tracking.MousePress(press, nullptr));
    m_tracking.MouseRelease(release, nullptr);
    EXPECT_FALSE(photo->IsSelected());
    EXPECT_EQ(m_graph.GetSelectedSceneObj(), nullptr);
}

// Across, a distance of 4 is enough in either direction. Down, 4 is not and 5 is. A double click
// allows up to 300 ms inclusive and 2 pixels on each axis; 301 ms or 3 pixels across fail.
TEST(InteractionSettingsTest, DragThresholdAcrossIsReachedDownIsPassed)
{
    kestrune::editing::InteractionSettings s;
    s.dragDistanceX = 4;
    s.dragDistanceY = 4;
    EXPECT_TRUE(s.PassedDragThreshold({0, 0}, {4, 0}));
    EXPECT_TRUE(s.PassedDragThreshold({0, 0}, {-4, 0}));
    EXPECT_FALSE(s.PassedDragThreshold({0, 0}, {3, 0}));
    EXPECT_FALSE(s.PassedDragThreshold({0, 0}, {0, 4}));
    EXPECT_TRUE(s.PassedDragThreshold({0, 0}, {0, 5}));
    s.doubleClickInterval = 300;
    s.doubleClickDistance = 2;
    EXPECT_TRUE(s.IsDoubleClick({10, 10}, {12, 8}, 300));
    EXPECT_FALSE(s.IsDoubleClick({10, 10}, {12, 8}, 301));
    EXPECT_FALSE(s.IsDoubleClick({10, 10}, {13, 10}, 100));
}

} // namespace

// The rectangle tracker: which handle a point hits, the handles shown for a size, the
// handle numbers it refuses, and tracking a drag, a click, an inverted rectangle and a
// cancelled rubber band; the scene tool's rectangle without a view.
#include "../scene/render_fixture.h"

#include "editing_fixture.h"

#include "kestrune/editing/recttracker.h"

#include <string>

namespace {

using editingtest::Text;

// Handles are 4 pixels: corners 0 to 3 clockwise from top-left, edge middles 4 to 7 in the order
// top, right, bottom, left, and 8 for the interior. Right and bottom at 200 fall outside, so they
// give -1.
TEST(RectTrackerTest, HitTestTable)
{
    PhotoRectTracker t(SRect(100, 100, 200, 200), PhotoRectTracker::resizeInside);
    ASSERT_EQ(t.m_nHandleSize, 4);
    ASSERT_EQ(t.GetHandleMask(), 0xFFu);
    struct Case {
        SPoint point;
        int hit;
    };
    const Case cases[] = {
        {{101, 101}, 0}, {{198, 101}, 1}, {{198, 198}, 2}, {{101, 198}, 3}, {{150, 101}, 4},
        {{198, 150}, 5}, {{150, 198}, 6}, {{101, 150}, 7}, {{150, 150}, 8}, {{120, 180}, 8},
        {{99, 150}, -1}, {{200, 150}, -1}, {{150, 200}, -1}, {{0, 0}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(t.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;

    // Without a resize style the whole rectangle moves it.
    PhotoRectTracker plain(SRect(100, 100, 200, 200), 0);
    EXPECT_EQ(plain.HitTest({101, 101}), 8);
    EXPECT_EQ(plain.HitTest({99, 101}), -1);
}

// Corner handles sit 4 pixels inside the corners, and middle handles are centred, 148 to 152.
// Handle 8 is the whole rectangle. An out-of-range number returns false and leaves the output
// rectangle untouched.
TEST(RectTrackerTest, HandleRectanglesAndNumbersOutsideTheRange)
{
    PhotoRectTracker t(SRect(100, 100, 200, 200), PhotoRectTracker::resizeInside);
    struct Case {
        int handle;
        bool ok;
        SRect rect;
    };
    const Case cases[] = {
        {0, true, {100, 100, 104, 104}}, {1, true, {196, 100, 200, 104}}, {2, true, {196, 196, 200, 200}},
        {3, true, {100, 196, 104, 200}}, {4, true, {148, 100, 152, 104}}, {5, true, {196, 148, 200, 152}},
        {6, true, {148, 196, 152, 200}}, {7, true, {100, 148, 104, 152}}, {8, true, {100, 100, 200, 200}},
        {-1, false, {}},                 {9, false, {}},                  {100, false, {}},
    };
    for (const Case& c : cases) {
        SRect r(-5, -5, -5, -5);
        EXPECT_EQ(t.GetHandleRect(c.handle, &r), c.ok) << c.handle;
        if (c.ok) EXPECT_EQ(Text(r), Text(c.rect)) << c.handle;
        else EXPECT_EQ(Text(r), Text(SRect(-5, -5, -5, -5))) << c.handle;
    }
    // TrackHandle refuses out-of-range numbers and does not begin tracking.
    for (const int handle : {-1, 9, 42}) {
        EXPECT_FALSE(t.TrackHandle(handle, {150, 150})) << handle;
        EXPECT_FALSE(t.IsTracking());
    }
    EXPECT_TRUE(t.TrackHandle(8, {150, 150}));
    // Cancelled so that the tracker does not stay tracking after a valid start.
    t.TrackCancel();
}

// At 20 x 20 all eight handles show and at 16 x 16 only the corners. At 30 x 16 the mask 0x5F adds
// bits 4 and 6, the top and bottom middles. For a 6-pixel-wide rectangle the handle size is 3
// inside and 4 outside.
TEST(RectTrackerTest, MaskAndHandleSizeFollowTheRectangle)
{
    PhotoRectTracker t(SRect(0, 0, 20, 20), PhotoRectTracker::resizeInside);
    EXPECT_EQ(t.GetHandleMask(), 0xFFu);
    t.m_rect = SRect(0, 0, 16, 16);
    EXPECT_EQ(t.GetHandleMask(), 0x0Fu);
    t.m_rect = SRect(0, 0, 30, 16);
    EXPECT_EQ(t.GetHandleMask(), 0x5Fu);
    const SRect thin(0, 0, 6, 40);
    EXPECT_EQ(t.GetHandleSize(&thin), 3);
    t.m_nStyle = PhotoRectTracker::resizeOutside;
    EXPECT_EQ(t.GetHandleSize(&thin), 4);
}

// Moving by (20, -10) shifts the box to (120, 90, 220, 190). The grab at (218, 188) is 2 pixels
// inside the corner, so at (250, 230) the corner lands at (252, 232). With 4-pixel handles the
// minimum size is 8, so dragging to (0, 0) stops at (128, 98).
TEST(RectTrackerTest, DragMovesAndResizes)
{
    PhotoRectTracker t(SRect(100, 100, 200, 200), PhotoRectTracker::resizeInside);
    ASSERT_TRUE(t.Track({150, 150}, false));
    t.TrackMove({170, 140});
    EXPECT_TRUE(t.TrackEnd({170, 140}));
    EXPECT_EQ(Text(t.m_rect), Text(SRect(120, 90, 220, 190)));

    // The bottom-right handle, grabbed 2 pixels inside, follows the pointer.
    ASSERT_TRUE(t.Track({218, 188}, false));
    t.TrackMove({250, 230});
    EXPECT_TRUE(t.TrackEnd({250, 230}));
    EXPECT_EQ(Text(t.m_rect), Text(SRect(120, 90, 252, 232)));

    // Not below the minimum size (twice the handle size), without inverting.
    ASSERT_TRUE(t.Track({250, 230}, false));
    t.TrackMove({0, 0});
    t.TrackEnd({0, 0});
    EXPECT_EQ(Text(t.m_rect), Text(SRect(120, 90, 128, 98)));
}

// Passing true lets the rectangle invert. Dragging the bottom-right corner to x 50 crosses the
// left edge at 100, so handle 2 now behaves as the bottom-left, 3. The interior and -1 are
// unchanged.
TEST(RectTrackerTest, InvertedRectangleNormalisesItsHandles)
{
    PhotoRectTracker t(SRect(100, 100, 200, 200), PhotoRectTracker::resizeInside);
    ASSERT_TRUE(t.Track({198, 198}, true));
    t.TrackMove({50, 198});
    t.TrackEnd({50, 198});
    EXPECT_LT(t.m_rect.Width(), 0);
    EXPECT_EQ(t.NormalizeHit(2), 3);
    EXPECT_EQ(t.NormalizeHit(8), 8);
    EXPECT_EQ(t.NormalizeHit(-1), -1);
}

// A click without movement returns false and keeps the rectangle. A press outside it does not
// begin tracking.
TEST(RectTrackerTest, ClickAndCancelLeaveTheRectangle)
{
    PhotoRectTracker t(SRect(100, 100, 200, 200), PhotoRectTracker::resizeInside);
    ASSERT_TRUE(t.Track({150, 150}, false));
    EXPECT_FALSE(t.TrackEnd({150, 150}));
    EXPECT_EQ(Text(t.m_rect), Text(SRect(100, 100, 200, 200)));
    EXPECT_FALSE(t.Track({10, 10}, false));

    // The rubber band spans from its start to the pointer. Cancel collapses it to the start point,
    // and a TrackEnd after that returns false.
    ASSERT_TRUE(t.TrackRubberBand({30, 40}, true));
    t.TrackMove({80, 90});
    EXPECT_EQ(Text(t.m_rect), Text(SRect(30, 40, 80, 90)));
    t.TrackCancel();
    EXPECT_EQ(Text(t.m_rect), Text(SRect(30, 40, 30, 40)));
    EXPECT_FALSE(t.TrackEnd({80, 90}));
}

class TrackerToolTest : public rendertest::RenderFixture {};

// Without a view there is nothing to measure the rectangle against: it is left alone
// (rather than measured through a view that is not there).
TEST_F(TrackerToolTest, AdjustRectWithoutViewLeavesTheRectangle)
{
    // The scoped object restores the preferences when the test ends. Keeping the ratio is switched
    // on, so only the missing view stops the adjustment.
    editingtest::EditingPreferences preferences;
    Preferences::m_bKeepRatioWhenResize = true;
    SceneGraph graph;
    MakePage(graph, 400, 300);
    graph.CalculateDrawRect(SRect(0, 0, 400, 300), 1.0f);
    ASSERT_NE(AddPhoto(graph, Save(QStringLiteral("p.png"), Quadrants(200, 160)), {10, 10, 110, 90}), nullptr);
    TrackerTool tool;
    tool.SetSceneGraph(&graph);
    // The scene tool's defaults are 7-pixel handles and a hatched border with inside resizing.
    EXPECT_EQ(tool.m_nHandleSize, 7);
    EXPECT_EQ(tool.m_nStyle, unsigned(PhotoRectTracker::hatchedBorder | PhotoRectTracker::resizeInside));
    SRect r(0, 0, 100, 100);
    tool.AdjustRect(2, &r);
    EXPECT_EQ(Text(r), Text(SRect(0, 0, 100, 100)));
}

} // namespace

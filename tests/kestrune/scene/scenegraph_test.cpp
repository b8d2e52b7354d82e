// The scene graph: ownership, copies and paste, deletion, drawing order, selection
// and mouse-over, the page-to-view mapping, hit tests on rotated outlines, moving
// with snapping, resizing, rotation, new-object sizes, the page-size zooms, the
// background picture and the file entry points.
#include "kestrune/decoration/boarder.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/textobject.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QTransform>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Snapshots the six process-wide Preferences values at construction. As the fixture member
// m_saved, it is built before SetUp runs, so it holds the values as they were before the test
// changed any of them. TearDown writes them back, so that switching auto-align, auto-adjust or
// smooth mode in one test does not leak into the next.
struct SavedPreferences {
    bool autoAlign = Preferences::m_bAutoAlignPhoto;
    bool autoAdjust = Preferences::m_bAutoAdjustLayer;
    bool matchDesktop = Preferences::m_bMatchDesktopSize;
    quint32 bkWidth = Preferences::m_dwBKWidth;
    quint32 bkHeight = Preferences::m_dwBKHeight;
    bool smooth = Preferences::m_bSmoothMode;

    // Writes every captured value back, including the two background sizes that
    // WallpaperSizeFollowsTheDesktopOrThePreferences sets.
    void Restore() const
    {
        Preferences::m_bAutoAlignPhoto = autoAlign;
        Preferences::m_bAutoAdjustLayer = autoAdjust;
        Preferences::m_bMatchDesktopSize = matchDesktop;
        Preferences::m_dwBKWidth = bkWidth;
        Preferences::m_dwBKHeight = bkHeight;
        Preferences::m_bSmoothMode = smooth;
    }
};

// SetUpdateViewFunc takes a plain function, so the call count has to live in a global.
// IdleEventCallsTheViewUpdateOnce sets it back to zero before counting.
int g_viewUpdates = 0;
void CountViewUpdate()
{
    ++g_viewUpdates;
}

// Each test gets its own temporary program folder with an empty data subfolder, so lookups such as
// the mouse-over mask find nothing unless the test writes a file there. The edit profile that
// holds the modify flag is destroyed on both sides of the test, so one test's flag is never
// carried into another.
class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroyed before the test as well as after, so a flag left by anything that ran before
        // this fixture cannot leak in.
        EditProfile::StaticDestroy();
        // QTemporaryDir can fail to create its folder. The assert ends SetUp, and so the test,
        // before any path is built from an invalid folder.
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("data")));
        // From here on, kestrune resolves program files, such as data/mouseovermask.bmp, under the
        // temporary folder.
        kestrune::SetProgramFolder(m_program.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        // Undoes SetUp and the process-wide changes tests make: the preferences, the desktop size
        // provider that one test installs as a lambda, the border manager, the program folder and
        // the edit profile.
        m_saved.Restore();
        SceneGraph::SetDesktopSizeProvider(nullptr);
        BoarderManager::StaticDestroy();
        kestrune::SetProgramFolder(QString());
        EditProfile::StaticDestroy();
    }

    // The modify flag is global to the edit profile, not per graph. Tests clear it right before
    // the operation under test, so only that operation can set it.
    static bool Modified() { return EditProfile::GetInstance()->GetModifyFlag(); }
    static void ClearModified() { EditProfile::GetInstance()->SetModifyFlag(false); }

    // A 1000 x 500 page shown at zoom 1 from (0, 0).
    static void PlacePage(SceneGraph& graph)
    {
        // With a 1000 x 500 page drawn into a 1000 x 500 view at zoom 1, view coordinates equal
        // page coordinates. That lets tests compare render rects with page values directly, as
        // DrawRectFollowsTheZoom shows with (100, 50, 300, 150) in both.
        graph.GetPageObject()->SetWallpaperSize(1000, 500);
        graph.CalculateDrawRect(SRect(0, 0, 1000, 500), 1.0f);
    }

    // An object of the kind at box, its render rect brought up to date.
    static SSceneObject* Add(SceneGraph& graph, int kind, const SRect& box)
    {
        // CreateSceneObject may rewrite its rect argument, so a copy is passed, and box is set
        // again afterwards as the bounding box.
        SRect rect = box;
        // Text objects are created from the literal path "NULL", as elsewhere in these tests.
        // Photos and clipart get a relative file name that does not exist, so no picture is
        // loaded. An empty path is refused outright, as CreateSelectsTheNewTopObject shows.
        const QString path = kind == 1 ? QStringLiteral("NULL") : QStringLiteral("missing.png");
        SSceneObject* object = graph.CreateSceneObject(path, rect, kind);
        // A failed creation is reported without ending the test, and nullptr is returned. Callers
        // that dereference the result then fail there.
        EXPECT_NE(object, nullptr);
        if (!object) return nullptr;
        object->SetBoundingBox(box);
        // The render rect is forced stale and then rebuilt by GetPhotoDrawRect, so it matches the
        // new box at the graph's current zoom. Without this, an object that has never been drawn
        // keeps an empty render rect (see EditsOfAnObjectNotYetDrawnAreKept).
        object->ForceUpdateRenderRect();
        graph.GetPhotoDrawRect(object);
        return object;
    }

    QString Picture(const QString& name, int width, int height)
    {
        // A solid RGB32 picture of the given size. Only its size matters to the crop and
        // background tests; the colour is arbitrary.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(40, 80, 160));
        const QString path = m_program.filePath(name);
        // A failed save is reported, but the path is still returned, so the caller goes on and
        // fails on its own checks.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    SavedPreferences m_saved;
    QTemporaryDir m_program;
};

// The list as letters, bottom first.
std::string Order(const SceneGraph& graph, const std::vector<SSceneObject*>& named)
{
    // Walks the graph's list from index 0 (the bottom) and appends 'A' + n for each entry equal to
    // named[n]. Objects not in named add nothing. A nullptr placeholder in named also adds nothing
    // and keeps the later letters in place: {a, nullptr, c} reads "AC".
    std::string order;
    for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
        for (std::size_t n = 0; n < named.size(); ++n)
            if (graph.GetSceneObject(i) == named[n]) order += char('A' + n);
    }
    return order;
}

// The defaults of a fresh graph: zoom 1, an 800 x 600 background draw rect, a 0 x 0 wallpaper, and
// no view or update function. Indices out of range on either side give nullptr.
TEST_F(SceneGraphTest, StartsEmptyInEditMode)
{
    SceneGraph graph;
    EXPECT_TRUE(graph.IsEditMode());
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    EXPECT_EQ(graph.GetZoomRatio(), 1.0f);
    EXPECT_EQ(graph.GetBackGroundDrawRect(), SRect(0, 0, 800, 600));
    EXPECT_TRUE(graph.IsMatchDesktopSize());
    EXPECT_EQ(graph.GetWallPaperSize(), SSize(0, 0));
    EXPECT_FALSE(graph.IsLazyLoad());
    EXPECT_EQ(graph.GetRenderView(), nullptr);
    EXPECT_FALSE(graph.UpdateViewFuncAssigned());
    EXPECT_EQ(graph.GetSceneObject(0), nullptr);
    EXPECT_EQ(graph.GetSceneObject(-1), nullptr);
    EXPECT_FALSE(graph.GetMouseOverMask().IsValid());  // no mask file in this program folder
    // Render modes are set and read back directly. Assignment later shows the target's mode
    // surviving a copy.
    graph.SetRenderMode(SceneGraph::RenderPreview);
    EXPECT_TRUE(graph.IsPreviewMode());
    graph.SetRenderMode(SceneGraph::RenderRelease);
    EXPECT_TRUE(graph.IsReleaseMode());
}

TEST_F(SceneGraphTest, MouseOverMaskIsTranslucent)
{
    // The mask file must exist before the graph is built, so it is written first. It is plain
    // white with no alpha channel; the loaded mask gains one, with alpha 100 at every checked
    // pixel.
    QImage mask(3, 2, QImage::Format_RGB32);
    mask.fill(qRgb(255, 255, 255));
    ASSERT_TRUE(mask.save(m_program.filePath(QStringLiteral("data/mouseovermask.bmp")), "BMP"));
    SceneGraph graph;
    ASSERT_TRUE(graph.GetMouseOverMask().IsValid());
    const QImage& loaded = graph.GetMouseOverMask().GetQImage();
    EXPECT_EQ(loaded.size(), QSize(3, 2));
    EXPECT_TRUE(loaded.hasAlphaChannel());
    EXPECT_EQ(qAlpha(loaded.pixel(1, 1)), 100);
}

TEST_F(SceneGraphTest, ReorderingThreeObjects)
{
    // Each row starts from a fresh graph holding A, B, C from bottom to top. BringToFront and
    // SendToBack move one step: A to front gives "BAC". SendToBottom and BringToTop (and
    // PushFront) move to the very end. An object already at that end, or one not in the list,
    // leaves "ABC" and must not mark the scene.
    enum Op { ToFront, ToBack, ToBottom, ToTop, PushTop };
    struct Row {
        Op op;
        int target;  // 0 A, 1 B, 2 C, -1 an object of no list
        const char* expected;
        bool changed;
    };
    const Row rows[] = {
        {ToFront, 0, "BAC", true},   {ToBack, 2, "ACB", true},   {ToBottom, 2, "CAB", true},
        {ToTop, 0, "BCA", true},     {PushTop, 1, "ACB", true},  {ToFront, 2, "ABC", false},
        {ToBack, 0, "ABC", false},   {ToBottom, 0, "ABC", false}, {ToTop, 2, "ABC", false},
        {ToFront, -1, "ABC", false}, {ToBack, -1, "ABC", false}, {ToBottom, -1, "ABC", false},
        {ToTop, -1, "ABC", false},
    };
    // A text object never added to any graph. It stands in for target -1 and outlives all rows,
    // since it is declared outside the loop.
    STextObject stranger;
    for (const Row& row : rows) {
        SceneGraph graph;
        std::vector<SSceneObject*> abc;
        // Three text objects with the same box, so only their list order tells them apart.
        for (int i = 0; i < 3; ++i) abc.push_back(Add(graph, 1, SRect(0, 0, 10, 10)));
        ASSERT_EQ(Order(graph, abc), "ABC");
        SSceneObject* target = row.target < 0 ? &stranger : abc[std::size_t(row.target)];
        // Cleared after the three Adds, so the expected flag reflects only the reordering call.
        ClearModified();
        switch (row.op) {
        case ToFront: graph.BringToFront(target); break;
        case ToBack: graph.SendToBack(target); break;
        case ToBottom: graph.SendToBottom(target); break;
        case ToTop: graph.BringToTop(target); break;
        case PushTop: graph.PushFront(target); break;
        }
        EXPECT_EQ(Order(graph, abc), row.expected) << "op " << row.op << " on " << row.target;
        EXPECT_EQ(Modified(), row.changed) << "op " << row.op << " on " << row.target;
    }
}

// IsAtTop and IsAtBottom are false for nullptr rather than failing.
TEST_F(SceneGraphTest, PushSelectedFrontAndEnds)
{
    SceneGraph graph;
    EXPECT_FALSE(graph.IsAtTop(nullptr));
    EXPECT_FALSE(graph.IsAtBottom(nullptr));
    SSceneObject* a = Add(graph, 1, SRect(0, 0, 10, 10));
    SSceneObject* b = Add(graph, 1, SRect(0, 0, 10, 10));
    SSceneObject* c = Add(graph, 1, SRect(0, 0, 10, 10));
    // CreateSceneObject leaves the last created object (C) selected, so the selection is cleared
    // first to show that PushSelectedFront does nothing without one.
    graph.InvalidateCurSelect();
    graph.PushSelectedFront();
    EXPECT_EQ(Order(graph, {a, b, c}), "ABC");
    graph.SelectSceneObject(a);
    // The selected A goes to the top while B and C keep their order: "ABC" becomes "BCA".
    graph.PushSelectedFront();
    EXPECT_EQ(Order(graph, {a, b, c}), "BCA");
    EXPECT_TRUE(graph.IsAtTop(a));
    EXPECT_FALSE(graph.IsAtTop(b));
    EXPECT_TRUE(graph.IsAtBottom(b));
    EXPECT_FALSE(graph.IsAtBottom(a));
}

TEST_F(SceneGraphTest, CreateSelectsTheNewTopObject)
{
    SceneGraph graph;
    // A default SRect is passed in and is rewritten to (40, 40, 200, 200): the rect argument is an
    // in/out parameter.
    SRect rect;
    SSceneObject* first = graph.CreateSceneObject(QStringLiteral("NULL"), rect, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rect, SRect(40, 40, 200, 200));
    SRect other(0, 0, 50, 50);
    // Each newly created object becomes the top of the list and takes the selection from the
    // previous one.
    SSceneObject* second = graph.CreateSceneObject(QStringLiteral("NULL"), other, 1);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(graph.IsAtTop(second));
    EXPECT_EQ(second->GetSceneGraph(), &graph);

    SRect r(0, 0, 10, 10);
    // Kind 5 is none of photo (0), text (1) or clipart (2), and an empty path is refused. Neither
    // refused call adds anything or moves the selection away from second.
    EXPECT_EQ(graph.CreateSceneObject(QStringLiteral("NULL"), r, 5), nullptr);
    EXPECT_EQ(graph.CreateSceneObject(QString(), r, 1), nullptr);
    EXPECT_EQ(graph.GetSceneObjectCount(), 2);
    EXPECT_EQ(graph.GetPhotoListCount(), 2);
    EXPECT_EQ(graph.GetSelectedSceneObj(), second);
}

TEST_F(SceneGraphTest, PastingTwiceMovesEachCopyFurther)
{
    SceneGraph graph;
    // A text object outside any graph, acting as the clipboard; PasteSceneObject reads and also
    // changes it.
    STextObject clipboard(nullptr);
    clipboard.SetBoundingBox(SRect(100, 100, 200, 150));
    clipboard.SetText(QStringLiteral("Caption"));
    ClearModified();
    // Each paste shifts the clipboard object's own box by 20 in both directions and places the
    // copy there. So the first paste lands at 100 + 20 = 120 and the second at 120 + 20 = 140,
    // with the clipboard ending at 140 as well.
    SSceneObject* first = graph.PasteSceneObject(&clipboard);
    SSceneObject* second = graph.PasteSceneObject(&clipboard);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(first->GetBoundingBox(), SRect(120, 120, 220, 170));
    EXPECT_EQ(second->GetBoundingBox(), SRect(140, 140, 240, 190));
    EXPECT_EQ(clipboard.GetBoundingBox(), SRect(140, 140, 240, 190));
    // Every paste gets a new id, so the clipboard's id is never found in the graph.
    EXPECT_NE(first->GetUniqueId(), clipboard.GetUniqueId());
    EXPECT_NE(second->GetUniqueId(), clipboard.GetUniqueId());
    EXPECT_NE(first->GetUniqueId(), second->GetUniqueId());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    EXPECT_EQ(first->GetSceneGraph(), &graph);
    ASSERT_NE(second->CheckTextType(), nullptr);
    EXPECT_EQ(second->CheckTextType()->GetText(), QStringLiteral("Caption"));
    EXPECT_EQ(graph.GetSceneObjectByID(first->GetUniqueId()), first);
    EXPECT_EQ(graph.GetSceneObjectByID(clipboard.GetUniqueId()), nullptr);
    // Pasting nullptr gives nullptr, after two real pastes have already marked the scene.
    EXPECT_EQ(graph.PasteSceneObject(nullptr), nullptr);
}

TEST_F(SceneGraphTest, AddExistKeepsTheIdAndTheSelection)
{
    SceneGraph graph;
    SSceneObject* selected = Add(graph, 1, SRect(0, 0, 10, 10));
    // Stands for an object coming back into the scene, for instance from undo. Unlike create or
    // paste, it keeps its id and type, goes on top, and leaves the current selection alone.
    SClipartObject undoRecord;
    undoRecord.SetBoundingBox(SRect(5, 5, 50, 50));
    SSceneObject* back = graph.AddExistSceneObject(&undoRecord);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetUniqueId(), undoRecord.GetUniqueId());
    EXPECT_EQ(back->GetObjectType(), 2);
    EXPECT_EQ(back->GetSceneGraph(), &graph);
    EXPECT_TRUE(graph.IsAtTop(back));
    EXPECT_TRUE(selected->IsSelected());
    EXPECT_FALSE(back->IsSelected());

    // A base SSceneObject has no known kind, so it is refused, as is nullptr. Only the first
    // object and the re-added clipart remain, giving a count of 2.
    SSceneObject plain;  // of no known kind
    EXPECT_EQ(graph.AddExistSceneObject(&plain), nullptr);
    EXPECT_EQ(graph.AddExistSceneObject(nullptr), nullptr);
    EXPECT_EQ(graph.GetSceneObjectCount(), 2);
}

TEST_F(SceneGraphTest, DeleteAnswersWhetherItDeleted)
{
    SceneGraph graph;
    // A second graph owns elsewhere. Deleting it through graph must fail and leave other's single
    // object in place.
    SceneGraph other;
    SSceneObject* a = Add(graph, 1, SRect(0, 0, 10, 10));
    SSceneObject* b = Add(graph, 0, SRect(0, 0, 10, 10));
    SSceneObject* c = Add(graph, 2, SRect(0, 0, 10, 10));
    SSceneObject* elsewhere = Add(other, 1, SRect(0, 0, 10, 10));
    STextObject loose;

    ClearModified();
    // Every refused delete returns false and leaves the modify flag clear. Only a real removal
    // marks the scene.
    EXPECT_FALSE(graph.DeleteSceneObject(nullptr));
    EXPECT_FALSE(graph.DeleteSceneObject(elsewhere));
    EXPECT_FALSE(graph.DeleteSceneObject(&loose));
    EXPECT_EQ(graph.GetSceneObjectCount(), 3);
    EXPECT_FALSE(Modified());

    EXPECT_TRUE(graph.DeleteSceneObject(b));
    // b is not touched after deletion; the nullptr placeholder keeps A and C in their letter
    // positions.
    EXPECT_EQ(Order(graph, {a, nullptr, c}), "AC");
    EXPECT_EQ(graph.GetSceneObjectCount(), 2);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(other.GetSceneObjectCount(), 1);
}

TEST_F(SceneGraphTest, SelectionAndItsKinds)
{
    SceneGraph graph;
    SSceneObject* photo = Add(graph, 0, SRect(0, 0, 10, 10));
    SSceneObject* text = Add(graph, 1, SRect(0, 0, 10, 10));
    SSceneObject* clipart = Add(graph, 2, SRect(0, 0, 10, 10));
    // Selecting nullptr fails and keeps the current selection: clipart, the last one created.
    EXPECT_FALSE(graph.SelectSceneObject(nullptr));
    EXPECT_EQ(graph.GetSelectedSceneObj(), clipart);

    ASSERT_TRUE(graph.SelectSceneObject(photo));
    EXPECT_EQ(graph.GetSelectedSceneObj(), photo);
    // The typed getters return the selected object only when it is of their kind, and nullptr
    // otherwise; clipart matches neither.
    EXPECT_EQ(graph.GetSelectedPhotoObj(), photo->CheckPhotoType());
    EXPECT_EQ(graph.GetSelectedTextObj(), nullptr);

    graph.SelectSceneObject(text);
    EXPECT_FALSE(photo->IsSelected());
    EXPECT_EQ(graph.GetSelectedPhotoObj(), nullptr);
    EXPECT_EQ(graph.GetSelectedTextObj(), text->CheckTextType());

    graph.SelectSceneObject(clipart);
    EXPECT_EQ(graph.GetSelectedPhotoObj(), nullptr);
    EXPECT_EQ(graph.GetSelectedTextObj(), nullptr);
    graph.InvalidateCurSelect();
    EXPECT_EQ(graph.GetSelectedSceneObj(), nullptr);

    // Setting the flag on the object alone is enough for the graph to report it as the mouse-over
    // object.
    photo->SetMouseOver(true);
    EXPECT_EQ(graph.GetMouseOverObject(), photo);
    graph.InvalidateCurMouseOver();
    EXPECT_EQ(graph.GetMouseOverObject(), nullptr);
}

TEST_F(SceneGraphTest, PageToViewMapping)
{
    // bestFit rows call CalculateBestFitZoomRatio with the view. The others call CalculateDrawRect
    // with the given zoom. In every row the view rect is stored.
    struct Row {
        int pageW, pageH;
        SRect view;
        bool bestFit;
        float zoom;  // asked for CalculateDrawRect
        float expectedZoom;
        SRect expectedDraw;
    };
    // Worked case for row one: the zoom is min(600 / 1000, 600 / 500) = 0.6, giving a 600 x 300
    // page. It is centred at top (600 - 300) / 2 = 150. Row two at zoom 0.5 is 500 x 250, at (600
    // - 500) / 2 = 50 and (600 - 250) / 2 = 175.
    const Row rows[] = {
        {1000, 500, SRect(0, 0, 600, 600), true, 0.0f, 0.6f, SRect(0, 150, 600, 450)},
        {1000, 500, SRect(0, 0, 600, 600), false, 0.5f, 0.5f, SRect(50, 175, 550, 425)},
        // A zoomed page larger than the view is shrunk into it; the zoom stays.
        {1000, 500, SRect(0, 0, 600, 600), false, 2.0f, 2.0f, SRect(0, 150, 600, 450)},
        {800, 600, SRect(10, 10, 810, 610), true, 0.0f, 1.0f, SRect(10, 10, 810, 610)},
        // Nothing to fit: an empty draw rect, the zoom as it was.
        {1000, 500, SRect(0, 0, 0, 0), true, 0.0f, 1.0f, SRect()},
        {0, 0, SRect(0, 0, 600, 600), true, 0.0f, 1.0f, SRect()},
        {1000, 500, SRect(0, 0, 600, 600), false, 0.0f, 0.0f, SRect()},
    };
    for (const Row& row : rows) {
        SceneGraph graph;
        // Rows with a zero width skip this and keep a new graph's 0 x 0 page.
        if (row.pageW) graph.GetPageObject()->SetWallpaperSize(row.pageW, row.pageH);
        if (row.bestFit)
            graph.CalculateBestFitZoomRatio(row.view);
        else
            graph.CalculateDrawRect(row.view, row.zoom);
        EXPECT_FLOAT_EQ(graph.GetZoomRatio(), row.expectedZoom) << row.pageW << " " << row.bestFit << " " << row.zoom;
        EXPECT_EQ(graph.GetBackGroundDrawRect(), row.expectedDraw)
            << row.pageW << " " << row.bestFit << " " << row.zoom;
        EXPECT_EQ(graph.GetViewRect(), row.view);
    }
}

TEST_F(SceneGraphTest, PageSizesAndNewObjectSizes)
{
    SceneGraph graph;
    // On a 0 x 0 page the new object has no size, only the fixed 40, 40 offset.
    EXPECT_EQ(graph.CalcNewPhotoObjectRect(), SRect(40, 40, 40, 40));
    graph.GetPageObject()->SetWallpaperSize(1000, 500);
    EXPECT_EQ(graph.GetSceneGraphWidth(), 1000);
    EXPECT_EQ(graph.GetPageActualHeight(), 500);
    EXPECT_EQ(graph.GetBackGroundActualRect(), SRect(0, 0, 1000, 500));
    // A new photo takes 2/5 of each page side (1000 x 500 gives 400 x 200) and new clipart 1/5
    // (200 x 100). Both rects start at (40, 40).
    EXPECT_EQ(graph.CalcNewPhotoObjectSize(), SSize(400, 200));
    EXPECT_EQ(graph.CalcNewPhotoObjectRect(), SRect(40, 40, 440, 240));
    EXPECT_EQ(graph.CalcNewClipartObjectSize(), SSize(200, 100));
    EXPECT_EQ(graph.CalcNewClipartObjectRect(), SRect(40, 40, 240, 140));
    graph.GetPageObject()->SetWallpaperSize(999, 333);
    // Fractions are dropped: 999 * 2/5 = 399.6 becomes 399, and 333 * 2/5 = 133.2 becomes 133.
    EXPECT_EQ(graph.CalcNewPhotoObjectSize(), SSize(399, 133));
    // The edit size is kept as floats; the width and height getters drop the fraction (640.9 to
    // 640, 480.2 to 480).
    graph.GetPageObject()->m_EditSize = {640.9f, 480.2f};
    EXPECT_EQ(graph.GetPageEditWidth(), 640);
    EXPECT_EQ(graph.GetPageEditHeight(), 480);
}

TEST_F(SceneGraphTest, HitPositionsWithAndWithoutAZoom)
{
    SceneGraph graph;
    graph.GetPageObject()->SetWallpaperSize(1000, 500);
    // At zoom 0.5 the 1000 x 500 page is 500 x 250, exactly the view, so it is drawn from (10,
    // 20).
    graph.CalculateDrawRect(SRect(10, 20, 510, 270), 0.5f);
    // Page position is (view point - draw origin) / zoom: (60 - 10) / 0.5 = 100 and (70 - 20) /
    // 0.5 = 100. A point just outside the page at (9, 19) maps to -1 / 0.5 = -2.
    EXPECT_EQ(graph.GetHitPos(SPoint(60, 70)), SPoint(100, 100));
    EXPECT_EQ(graph.GetHitPos(SPoint(9, 19)), SPoint(-2, -2));
    STextObject object;
    // The rect maps the same way: its left-top goes to (100, 100), and its 100 x 50 size divides
    // to 200 x 100. A null object or a rect with no width gives an empty rect.
    EXPECT_EQ(graph.CalcPhotoActualRect(&object, SRect(60, 70, 160, 120)), SRect(100, 100, 300, 200));
    EXPECT_EQ(graph.CalcPhotoActualRect(nullptr, SRect(60, 70, 160, 120)), SRect());
    EXPECT_EQ(graph.CalcPhotoActualRect(&object, SRect(60, 70, 60, 120)), SRect());

    // A zoom that maps nothing has no page position.
    for (float zoom : {0.0f, -1.0f}) {
        graph.SetZoomRatio(zoom);
        EXPECT_EQ(graph.GetHitPos(SPoint(60, 70)), SPoint(0, 0)) << zoom;
        EXPECT_EQ(graph.CalcPhotoActualRect(&object, SRect(60, 70, 160, 120)), SRect()) << zoom;
    }
}

TEST_F(SceneGraphTest, DrawRectFollowsTheZoom)
{
    SceneGraph graph;
    PlacePage(graph);
    SSceneObject* object = Add(graph, 1, SRect(100, 50, 300, 150));
    EXPECT_EQ(graph.GetPhotoDrawRect(object), SRect(100, 50, 300, 150));
    // The index overload looks up the object at that list position. Index 1 and -1 lie outside a
    // one-object list and give an empty rect, as does nullptr.
    EXPECT_EQ(graph.GetPhotoDrawRect(0), SRect(100, 50, 300, 150));
    graph.CalculateDrawRect(SRect(0, 0, 1000, 500), 0.5f);
    // At zoom 0.5 the page is 500 x 250, centred at (250, 125). The box then maps to 250 + 100 *
    // 0.5 = 300 and 125 + 50 * 0.5 = 150, with a size of 100 x 50.
    EXPECT_EQ(graph.GetPhotoDrawRect(object), SRect(300, 150, 400, 200));
    EXPECT_EQ(graph.GetPhotoDrawRect(nullptr), SRect());
    EXPECT_EQ(graph.GetPhotoDrawRect(1), SRect());
    EXPECT_EQ(graph.GetPhotoDrawRect(-1), SRect());
}

TEST_F(SceneGraphTest, PhotoSnapsToThePageWithinFourPixels)
{
    // Snapping happens only with this preference on; the fixture restores it afterwards.
    Preferences::m_bAutoAlignPhoto = true;
    struct Row {
        SPoint place;  // where the top-left corner is dragged
        SPoint expected;
    };
    // The page is (0, 0, 1000, 500); the photo is 100 x 100.
    const Row rows[] = {
        {{300, 4}, {300, 0}},     {{300, 5}, {300, 5}},     {{300, -4}, {300, 0}},  {{300, -5}, {300, -5}},
        {{300, 396}, {300, 400}}, {{300, 395}, {300, 395}}, {{4, 200}, {0, 200}},   {{5, 200}, {5, 200}},
        {{903, 200}, {900, 200}}, {{905, 200}, {905, 200}}, {{2, 403}, {0, 400}},
    };
    for (const Row& row : rows) {
        SceneGraph graph;
        PlacePage(graph);
        SSceneObject* photo = Add(graph, 0, SRect(300, 200, 400, 300));
        ClearModified();
        // In this overload the new top-left is the second point minus the first. The first point
        // is the grab offset inside the object, so dragging from (10, 10) to place + (10, 10) puts
        // the corner at place.
        graph.MoveSceneObjcet(photo, SPoint(10, 10), SPoint(row.place.x + 10, row.place.y + 10));
        EXPECT_EQ(photo->GetRenderRect().TopLeft(), row.expected) << row.place.x << ", " << row.place.y;
        EXPECT_EQ(photo->GetRenderRect().Size(), SSize(100, 100));
        // At zoom 1 with the page drawn from (0, 0), the bounding box is the render rect itself.
        EXPECT_EQ(photo->GetBoundingBox(), photo->GetRenderRect());
        EXPECT_TRUE(Modified());
    }
}

TEST_F(SceneGraphTest, OnlyUnrotatedPhotosSnapWhenAsked)
{
    struct Row {
        const char* what;
        int kind;
        int angle;
        bool preference;
        bool snaps;
    };
    // Only an unrotated photo with the preference on snaps. Each row drops the top-left at (3, 3),
    // which is 3 from both page edges.
    const Row rows[] = {
        {"photo", 0, 0, true, true},       {"preference off", 0, 0, false, false},
        {"rotated photo", 0, 15, true, false}, {"text", 1, 0, true, false},
        {"clipart", 2, 0, true, false},
    };
    for (const Row& row : rows) {
        Preferences::m_bAutoAlignPhoto = row.preference;
        SceneGraph graph;
        PlacePage(graph);
        SSceneObject* object = Add(graph, row.kind, SRect(300, 200, 400, 300));
        object->SetAngle(row.angle);
        graph.MoveSceneObjcet(object, SPoint(0, 0), SPoint(3, 3));
        EXPECT_EQ(object->GetRenderRect().TopLeft(), row.snaps ? SPoint(0, 0) : SPoint(3, 3)) << row.what;
    }
}

TEST_F(SceneGraphTest, PhotoSnapsToTheEdgesOfAnotherPhoto)
{
    Preferences::m_bAutoAlignPhoto = true;
    // The other photo is (300, 300, 400, 400) on a 1000 x 500 page; the moved one is 50 x 50.
    struct Row {
        const char* edge;
        SPoint place;
        SPoint expected;
    };
    // The other photo spans 300..400 on both axes. Bottom to top: a top of 247 puts the bottom at
    // 297, which snaps to 300, so the top becomes 250. The no-overlap rows touch only at an extent
    // end (y 250..300 against 300..400), or lie apart, and do not snap. Five apart is beyond the
    // 4-pixel reach.
    const Row rows[] = {
        {"top to top", {320, 302}, {320, 300}},          {"top to bottom", {320, 403}, {320, 400}},
        {"bottom to top", {320, 247}, {320, 250}},       {"bottom to bottom", {320, 352}, {320, 350}},
        {"left to left", {302, 320}, {300, 320}},        {"left to right", {403, 320}, {400, 320}},
        {"right to left", {247, 320}, {250, 320}},       {"right to right", {352, 320}, {350, 320}},
        {"left to right, no overlap", {403, 250}, {403, 250}},
        {"left to right, 5 apart", {405, 320}, {405, 320}},
        {"top to bottom, no overlap", {450, 403}, {450, 403}},
    };
    for (const Row& row : rows) {
        SceneGraph graph;
        PlacePage(graph);
        // Added first, so the moved photo lies above it in the list.
        Add(graph, 0, SRect(300, 300, 400, 400));
        SSceneObject* moved = Add(graph, 0, SRect(600, 100, 650, 150));
        graph.MoveSceneObjcet(moved, SPoint(0, 0), row.place);
        EXPECT_EQ(moved->GetRenderRect().TopLeft(), row.expected) << row.edge;
    }
}

TEST_F(SceneGraphTest, NothingSnapsToRotatedPhotosOrOtherKinds)
{
    Preferences::m_bAutoAlignPhoto = true;
    struct Row {
        const char* what;
        int kind;
        int angle;
        bool snaps;
    };
    // Only an unrotated photo is a snap target. The moved photo's left edge at 403 would snap to
    // the target's right edge at 400.
    const Row rows[] = {
        {"photo", 0, 0, true}, {"rotated photo", 0, 90, false}, {"text", 1, 0, false}, {"clipart", 2, 0, false}};
    for (const Row& row : rows) {
        SceneGraph graph;
        PlacePage(graph);
        SSceneObject* other = Add(graph, row.kind, SRect(300, 300, 400, 400));
        other->SetAngle(row.angle);
        SSceneObject* moved = Add(graph, 0, SRect(600, 100, 650, 150));
        graph.MoveSceneObjcet(moved, SPoint(0, 0), SPoint(403, 320));
        EXPECT_EQ(moved->GetRenderRect().left, row.snaps ? 400 : 403) << row.what;
    }
}

TEST_F(SceneGraphTest, ResizedEdgesSnap)
{
    Preferences::m_bAutoAlignPhoto = true;
    SceneGraph graph;
    PlacePage(graph);
    SSceneObject* other = Add(graph, 0, SRect(300, 300, 400, 400));
    SSceneObject* photo = Add(graph, 0, SRect(600, 100, 650, 150));

    // The render rect is set directly here, leaving the bounding box behind. The resize snaps read
    // and write the render rect.
    photo->SetRenderRect(SRect(3, 10, 996, 497));
    // Each edge snaps on its own: left 3 to 0, right 996 to 1000, bottom 497 to 500. The top at 10
    // is too far away to move.
    graph.ResizeAlignToPage(photo);
    EXPECT_EQ(photo->GetRenderRect(), SRect(0, 10, 1000, 500));
    photo->SetRenderRect(SRect(5, -5, 995, 495));
    graph.ResizeAlignToPage(photo);
    EXPECT_EQ(photo->GetRenderRect(), SRect(5, -5, 995, 495));

    photo->SetRenderRect(SRect(402, 320, 600, 370));
    // Left 402 snaps to the other photo's right edge at 400, since their vertical extents 320..370
    // and 300..400 overlap. The next two cases snap the top to a top (297 to 300) and the right to
    // a left (298 to 300).
    graph.ResizeAlignToObject(photo);
    EXPECT_EQ(photo->GetRenderRect(), SRect(400, 320, 600, 370));
    photo->SetRenderRect(SRect(200, 297, 320, 350));
    graph.ResizeAlignToObject(photo);
    EXPECT_EQ(photo->GetRenderRect(), SRect(200, 300, 320, 350));
    photo->SetRenderRect(SRect(200, 250, 298, 350));
    graph.ResizeAlignToObject(photo);
    EXPECT_EQ(photo->GetRenderRect(), SRect(200, 250, 300, 350));

    // Once the other photo is rotated, it is no longer a snap target, so 402 stays.
    other->SetAngle(10);
    photo->SetRenderRect(SRect(402, 320, 600, 370));
    graph.ResizeAlignToObject(photo);
    EXPECT_EQ(photo->GetRenderRect(), SRect(402, 320, 600, 370));
}

TEST_F(SceneGraphTest, AdjacencyIsAnOverlapOfExtents)
{
    struct Row {
        SRect a, b;
        bool h, v;
    };
    // IsAdjacentH is true when the x extents overlap, and IsAdjacentV when the y extents do.
    // Ranges that meet only at an end (0..10 and 10..20) do not overlap, and a zero-width rect
    // overlaps nothing. The H check is shown to be symmetric.
    const Row rows[] = {
        {SRect(0, 0, 10, 10), SRect(5, 20, 15, 30), true, false},
        {SRect(0, 0, 10, 10), SRect(10, 0, 20, 10), false, true},
        {SRect(0, 0, 10, 10), SRect(9, 9, 20, 20), true, true},
        {SRect(0, 0, 10, 10), SRect(20, 20, 30, 30), false, false},
        {SRect(0, 0, 10, 10), SRect(3, 3, 3, 3), false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SceneGraph::IsAdjacentH(row.a, row.b), row.h);
        EXPECT_EQ(SceneGraph::IsAdjacentH(row.b, row.a), row.h);
        EXPECT_EQ(SceneGraph::IsAdjacentV(row.a, row.b), row.v);
    }
}

TEST_F(SceneGraphTest, RelativeMovesDoNotSnap)
{
    Preferences::m_bAutoAlignPhoto = true;
    SceneGraph graph;
    PlacePage(graph);
    SSceneObject* photo = Add(graph, 0, SRect(100, 100, 200, 200));
    ClearModified();
    // The relative overload adds the delta, (100, 100) + (10, -97) = (110, 3), and does not snap:
    // a top at 3 would have snapped to 0 under the drag overload.
    graph.MoveSceneObjcet(photo, 10, -97);
    EXPECT_EQ(photo->GetRenderRect(), SRect(110, 3, 210, 103));
    EXPECT_EQ(photo->GetBoundingBox(), SRect(110, 3, 210, 103));
    EXPECT_TRUE(Modified());
    // Both overloads ignore nullptr.
    graph.MoveSceneObjcet(nullptr, 1, 1);
    graph.MoveSceneObjcet(nullptr, SPoint(0, 0), SPoint(1, 1));
}

// The object's transform as a drawing at this angle would leave it.
QTransform Turned(const SRect& rect, int degrees)
{
    // The centre is computed with integer halves. The translate, rotate, translate-back order
    // makes the rotation turn about that centre rather than about the origin.
    const SPoint c(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
    QTransform t;
    t.translate(c.x, c.y);
    t.rotate(degrees);
    t.translate(-c.x, -c.y);
    return t;
}

TEST_F(SceneGraphTest, HitTestsFindTheTopmostObjectOfTheirKind)
{
    SceneGraph graph;
    PlacePage(graph);
    SSceneObject* photo = Add(graph, 0, SRect(100, 100, 300, 200));
    SSceneObject* text = Add(graph, 1, SRect(150, 120, 250, 180));
    Add(graph, 2, SRect(700, 300, 800, 400));
    // GetPtInPhoto considers photos only, so the text lying above the photo is skipped.
    // GetPtInObject returns the topmost object of any kind.
    EXPECT_EQ(graph.GetPtInPhoto(SPoint(200, 150)), photo->CheckPhotoType());
    EXPECT_EQ(graph.GetPtInObject(SPoint(200, 150)), text);
    EXPECT_EQ(graph.GetPtInObject(SPoint(120, 110)), photo);
    EXPECT_EQ(graph.GetPtInPhoto(SPoint(750, 350)), nullptr);
    // The rect is half-open: x 300 is the photo's right edge and misses.
    EXPECT_EQ(graph.GetPtInObject(SPoint(300, 150)), nullptr);  // right edge is outside
    EXPECT_EQ(graph.GetPtInObject(SPoint(900, 50)), nullptr);
}

TEST_F(SceneGraphTest, RotatedObjectsAreHitInsideTheirTurnedOutline)
{
    // A 200 x 40 bar turned by 90 degrees about (500, 120) stands from y 20 to 220.
    const SRect bar(400, 100, 600, 140);
    // Turned 90 degrees about (500, 120), the bar spans x 480..520 and y 20..220. (500, 60) lies
    // above the bar but inside the turned outline. (420, 120) lies inside the bar but left of x
    // 480.
    const SPoint turnedOnly(500, 60);  // in the turned outline, outside the bar
    const SPoint barOnly(420, 120);    // in the bar, outside the turned outline
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        SceneGraph graph;
        PlacePage(graph);
        SSceneObject* object = Add(graph, kind, bar);
        object->SetAngle(90);
        // No drawing happens here, so the transform a drawing would leave is set by hand. The hit
        // tests use it to find the turned outline.
        object->SetTransform(Turned(bar, 90));

        EXPECT_EQ(graph.GetPtInObject(turnedOnly), object);
        EXPECT_EQ(graph.GetPtInObject(barOnly), nullptr);
        // Every kind is hit through its transform, but only a photo is returned by GetPtInPhoto.
        EXPECT_EQ(graph.GetPtInPhoto(turnedOnly) != nullptr, kind == 0);
        EXPECT_EQ(graph.GetPtInPhoto(barOnly), nullptr);

        // A hit selects the object, and a miss clears the selection along with returning false.
        EXPECT_TRUE(graph.CheckHitPhoto(turnedOnly.x, turnedOnly.y));
        EXPECT_TRUE(object->IsSelected());
        EXPECT_FALSE(graph.CheckHitPhoto(barOnly.x, barOnly.y));
        EXPECT_FALSE(object->IsSelected());

        // The hover test keeps to the unturned rect.
        EXPECT_TRUE(graph.CheckMouseOverPhoto(barOnly.x, barOnly.y));
        EXPECT_TRUE(object->IsMouseOver());
        EXPECT_TRUE(graph.CheckMouseOverPhoto(turnedOnly.x, turnedOnly.y));
        EXPECT_EQ(graph.GetMouseOverObject(), nullptr);
    }
}

TEST_F(SceneGraphTest, CheckHitPhotoRaisesTheHitObjectWhenAsked)
{
    for (bool autoAdjust : {true, false}) {
        // With auto-adjust on, the hit object is also raised to the top; off, it keeps its place
        // below b.
        Preferences::m_bAutoAdjustLayer = autoAdjust;
        SceneGraph graph;
        PlacePage(graph);
        SSceneObject* a = Add(graph, 0, SRect(100, 100, 300, 300));
        SSceneObject* b = Add(graph, 1, SRect(500, 100, 600, 200));
        // The hit moves the selection from b, which was selected as the last object created, to a.
        EXPECT_TRUE(graph.CheckHitPhoto(150, 150));
        EXPECT_EQ(graph.GetSelectedSceneObj(), a);
        EXPECT_FALSE(b->IsSelected());
        EXPECT_EQ(graph.IsAtTop(a), autoAdjust);
        // A miss clears the selection as well as returning false.
        EXPECT_FALSE(graph.CheckHitPhoto(900, 450));
        EXPECT_EQ(graph.GetSelectedSceneObj(), nullptr);
    }
}

TEST_F(SceneGraphTest, MouseOverReportsOnlyAChange)
{
    SceneGraph graph;
    PlacePage(graph);
    SSceneObject* a = Add(graph, 0, SRect(100, 100, 300, 300));
    SSceneObject* b = Add(graph, 0, SRect(200, 200, 400, 400));
    // The return value tells whether the hovered object changed. Where two photos overlap, the
    // topmost (b, added last) wins. Asking again at the same point gives false, and leaving all
    // objects gives true once.
    EXPECT_TRUE(graph.CheckMouseOverPhoto(250, 250));
    EXPECT_EQ(graph.GetMouseOverObject(), b);  // the topmost
    EXPECT_FALSE(graph.CheckMouseOverPhoto(250, 250));
    EXPECT_TRUE(graph.CheckMouseOverPhoto(150, 150));
    EXPECT_TRUE(a->IsMouseOver());
    EXPECT_FALSE(b->IsMouseOver());
    EXPECT_TRUE(graph.CheckMouseOverPhoto(900, 450));
    EXPECT_FALSE(graph.CheckMouseOverPhoto(900, 450));
    EXPECT_EQ(graph.GetMouseOverObject(), nullptr);
}

TEST_F(SceneGraphTest, RotationWrapsOnce)
{
    SceneGraph graph;
    struct Row {
        int start, degrees, expected;
    };
    // A result above 360 or below 0 is moved by 360 once: 0 + 730 = 730 becomes 370, not 10, and 0
    // - 400 becomes -40. 10 - 20 = -10 becomes 350.
    const Row rows[] = {{0, 400, 40}, {0, -400, -40}, {0, 730, 370}, {350, 30, 20}, {10, -20, 350}};
    for (const Row& row : rows) {
        // The object is built pointing at the graph but is never added to its list; the rotation
        // still marks the scene.
        STextObject object(&graph);
        object.SetAngle(row.start);
        ClearModified();
        graph.RotateSceneObjcet(&object, row.degrees);
        EXPECT_EQ(object.GetAngle(), row.expected) << row.start << " + " << row.degrees;
        EXPECT_TRUE(Modified());
    }
    // A null object is ignored.
    graph.RotateSceneObjcet(nullptr, 10);
}

TEST_F(SceneGraphTest, ResizeSetsTheRectOfResizableObjects)
{
    SceneGraph graph;
    PlacePage(graph);
    SSceneObject* text = Add(graph, 1, SRect(100, 100, 120, 120));
    ClearModified();
    // The 20 x 20 text box becomes 40 x 10, so its text scale becomes 40 / 20 = 2 in x and 10 / 20
    // = 0.5 in y.
    graph.ResizeSceneObjcet(text, SRect(100, 100, 140, 110), false);
    EXPECT_EQ(text->GetRenderRect(), SRect(100, 100, 140, 110));
    EXPECT_EQ(text->GetBoundingBox(), SRect(100, 100, 140, 110));
    EXPECT_FLOAT_EQ(text->CheckTextType()->GetTextScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text->CheckTextType()->GetTextScaleY(), 0.5f);
    EXPECT_TRUE(Modified());

    ClearModified();
    // A rect of zero width is ignored, as is nullptr. Neither call changes the box or marks the
    // scene.
    graph.ResizeSceneObjcet(text, SRect(100, 100, 100, 200), true);
    graph.ResizeSceneObjcet(nullptr, SRect(0, 0, 10, 10), true);
    EXPECT_EQ(text->GetRenderRect(), SRect(100, 100, 140, 110));
    EXPECT_FALSE(Modified());
}

TEST_F(SceneGraphTest, MakePhotoFitPageFillsThePage)
{
    SceneGraph graph;
    graph.GetPageObject()->SetWallpaperSize(1000, 500);
    // At zoom 0.5 in a 600 x 600 view, the 1000 x 500 page is drawn at (50, 175, 550, 425), as in
    // PageToViewMapping.
    graph.CalculateDrawRect(SRect(0, 0, 600, 600), 0.5f);
    ASSERT_EQ(graph.GetBackGroundDrawRect(), SRect(50, 175, 550, 425));
    SRect rect(0, 0, 100, 100);
    SSceneObject* photo = graph.CreateSceneObject(Picture(QStringLiteral("square.png"), 100, 100), rect, 0);
    ASSERT_NE(photo, nullptr);
    // Brings the new photo's render rect up to date, as Add does, before fitting.
    graph.GetPhotoDrawRect(photo);
    ClearModified();
    graph.MakePhotoFitPage(photo);
    // The photo takes the page's view rect and the whole page as its box. Its 100 x 100 picture is
    // cropped to the page's 2:1 shape, keeping the middle: 50 rows from 25 to 75.
    EXPECT_EQ(photo->GetRenderRect(), SRect(50, 175, 550, 425));
    EXPECT_EQ(photo->GetBoundingBox(), SRect(0, 0, 1000, 500));
    EXPECT_EQ(photo->CheckPhotoType()->GetCropRect(), SRect(0, 25, 100, 75));
    EXPECT_TRUE(Modified());

    ClearModified();
    graph.MakePhotoFitPage(nullptr);  // ignored, as everywhere else
    EXPECT_FALSE(Modified());
}

TEST_F(SceneGraphTest, AutoCropAllPhotosLeavesOtherKinds)
{
    SceneGraph graph;
    PlacePage(graph);
    // A 2:1 box over a 100 x 100 picture, so the crop keeps rows 25 to 75, as in fitting to the
    // page.
    SRect rect(0, 0, 100, 50);
    SSceneObject* photo = graph.CreateSceneObject(Picture(QStringLiteral("square.png"), 100, 100), rect, 0);
    SSceneObject* text = Add(graph, 1, SRect(0, 0, 10, 10));
    graph.GetPhotoDrawRect(photo);
    graph.AutoCropAllPhotos();
    EXPECT_EQ(photo->CheckPhotoType()->GetCropRect(), SRect(0, 25, 100, 75));
    EXPECT_EQ(text->GetObjectType(), 1);
}

TEST_F(SceneGraphTest, ZoomAllScalesOriginAndSizeApart)
{
    SceneGraph graph;
    SSceneObject* object = Add(graph, 1, SRect(3, 3, 6, 8));
    ClearModified();
    // Origin and size are scaled apart and truncated. The left-top 3 * 1.5 = 4.5 becomes 4. The
    // width 3 * 1.5 = 4.5 becomes 4, giving right 8. The height 5 * 1.5 = 7.5 becomes 7, giving
    // bottom 11.
    graph.ZoomAllSceneObject(1.5f, 1.5f);
    // Width and height are scaled by themselves: not (4, 4, 9, 12).
    EXPECT_EQ(object->GetBoundingBox(), SRect(4, 4, 8, 11));
}

// Three boxes on a 1000 x 500 page.
std::vector<SSceneObject*> ThreeBoxes(SceneGraph& graph)
{
    std::vector<SSceneObject*> objects;
    // A small box, the whole page and a 1 x 1 box. They are made with CreateSceneObject and no
    // render update, so each keeps its box as given.
    const SRect boxes[] = {SRect(100, 50, 300, 150), SRect(0, 0, 1000, 500), SRect(333, 111, 334, 112)};
    for (int i = 0; i < 3; ++i) {
        SRect rect = boxes[i];
        objects.push_back(graph.CreateSceneObject(QStringLiteral("NULL"), rect, 1));
    }
    return objects;
}

TEST_F(SceneGraphTest, ChangingThePageSizeZoomsEveryBox)
{
    const SRect doubled[] = {SRect(200, 100, 600, 300), SRect(0, 0, 2000, 1000), SRect(666, 222, 668, 224)};
    {
        SceneGraph graph;
        graph.GetPageObject()->SetWallpaperSize(1000, 500);
        auto objects = ThreeBoxes(graph);
        ClearModified();
        // Going from 1000 x 500 to 2000 x 1000 doubles every box on both axes. The page becomes
        // landscape because its width exceeds its height, and its description is cleared.
        graph.ZoomTemplateFitCurPage(2000, 1000, SCollagePageSize::Pixel);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(objects[i]->GetBoundingBox(), doubled[i]) << i;
        EXPECT_EQ(graph.GetSceneGraphWidth(), 2000);
        EXPECT_EQ(graph.GetSceneGraphHeight(), 1000);
        EXPECT_TRUE(graph.GetPageObject()->m_bLandscape);
        EXPECT_TRUE(graph.GetPageObject()->m_strDescription.isEmpty());
    }
    {
        SceneGraph graph;
        graph.GetPageObject()->SetWallpaperSize(1000, 500);
        auto objects = ThreeBoxes(graph);
        SCollagePageSize page;
        page.SetWallpaperSize(2000, 1000);
        graph.ZoomTemplateFitCurPage(page);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(objects[i]->GetBoundingBox(), doubled[i]) << i;
        EXPECT_EQ(graph.GetSceneGraphWidth(), 2000);
    }
    {
        SceneGraph graph;
        graph.GetPageObject()->SetWallpaperSize(1000, 500);
        auto objects = ThreeBoxes(graph);
        // Turning to portrait swaps the sides to 500 x 1000. That scales x by 0.5 and y by 2, so
        // (100, 50, 300, 150) becomes (50, 100, 150, 300).
        graph.ZoomTemplateFitCurPage_Landscape(false);  // 500 x 1000
        EXPECT_EQ(graph.GetSceneGraphWidth(), 500);
        EXPECT_EQ(objects[0]->GetBoundingBox(), SRect(50, 100, 150, 300));
        EXPECT_EQ(objects[1]->GetBoundingBox(), SRect(0, 0, 500, 1000));
    }
}

TEST_F(SceneGraphTest, ZoomFromAPageWithoutSizeKeepsTheBoxes)
{
    // Every new scene graph has a 0 x 0 page.
    SceneGraph graph;
    auto objects = ThreeBoxes(graph);
    // A 0 x 0 page gives no ratio to scale by. The boxes stay, while the new page size is still
    // taken.
    graph.ZoomTemplateFitCurPage(2000, 1000, SCollagePageSize::Pixel);
    EXPECT_EQ(objects[0]->GetBoundingBox(), SRect(100, 50, 300, 150));
    EXPECT_EQ(graph.GetSceneGraphWidth(), 2000);

    SceneGraph other;
    auto more = ThreeBoxes(other);
    SCollagePageSize page;
    page.SetWallpaperSize(800, 600);
    other.ZoomTemplateFitCurPage(page);
    EXPECT_EQ(more[1]->GetBoundingBox(), SRect(0, 0, 1000, 500));

    SceneGraph third;
    auto boxes = ThreeBoxes(third);
    // Changing the orientation of a 0 x 0 page leaves the boxes alone too.
    third.ZoomTemplateFitCurPage_Landscape(true);
    EXPECT_EQ(boxes[2]->GetBoundingBox(), SRect(333, 111, 334, 112));
}

TEST_F(SceneGraphTest, RecordZoomDividesAsReals)
{
    // A4 to Letter at 300 dpi: 2480 x 3507 to 2550 x 3300 pixels.
    SceneGraph graph;
    // 210 mm at 300 dpi is 210 / 25.4 * 300 = 2480.3, kept as 2480 pixels; 297 mm gives 3507.9,
    // kept as 3507.
    SCollagePageSize* a4 = graph.GetPageObject();
    a4->m_iUnitType = SCollagePageSize::Millimetre;
    a4->m_iDPI = 300;
    a4->SetSize(210.0f, 297.0f);
    ASSERT_EQ(graph.GetSceneGraphWidth(), 2480);
    ASSERT_EQ(graph.GetSceneGraphHeight(), 3507);
    SRect rect(1000, 1000, 2000, 2000);
    SSceneObject* object = graph.CreateSceneObject(QStringLiteral("NULL"), rect, 1);

    SCollagePageSize letter;
    letter.m_iUnitType = SCollagePageSize::Inch;
    letter.m_iDPI = 300;
    letter.SetSize(8.5f, 11.0f);
    ASSERT_EQ(int(letter.m_ActualSize.cx), 2550);
    graph.ZoomTemplateFitCurPage(letter);
    // The scales are 2550 / 2480 = 1.0282 and 3300 / 3507 = 0.9410. The left 1000 becomes 1028,
    // and the 1000 width becomes 1028, giving right 2056. The top becomes 940, with a height of
    // 940, giving bottom 1880. Integer division would give 1 and 0 and break both.
    EXPECT_EQ(object->GetBoundingBox(), SRect(1028, 940, 2056, 1880));
    EXPECT_EQ(graph.GetSceneGraphWidth(), 2550);
}

TEST_F(SceneGraphTest, ChangeBackImageShowsALoadedPicture)
{
    const QString picture = Picture(QStringLiteral("back.png"), 30, 20);
    // Two background kinds: filled with a colour, or showing a loaded picture.
    constexpr int fill = Background::ColorFill;
    constexpr int shown = Background::Picture;
    struct Row {
        QString path;
        int startKind;
        bool result;
        int expectedKind;
    };
    // A path that is empty, or has no extension or an unknown one, is refused before loading and
    // keeps the kind. A known extension whose file fails to load returns false and switches the
    // background to the colour fill.
    const Row rows[] = {
        // Refused before anything is loaded: the kind stays.
        {QString(), shown, false, shown},
        {m_program.filePath(QStringLiteral("noextension")), shown, false, shown},
        {m_program.filePath(QStringLiteral("back.xyz")), shown, false, shown},
        // Nothing loaded: nothing to show.
        {m_program.filePath(QStringLiteral("missing.png")), shown, false, fill},
        // Loaded: shown as a picture.
        {picture, fill, true, shown},
    };
    for (const Row& row : rows) {
        SceneGraph graph;
        graph.GetBackground().SetType(row.startKind);
        ClearModified();
        EXPECT_EQ(graph.ChangeBackImage(row.path), row.result) << row.path.toStdString();
        EXPECT_EQ(graph.GetBackground().GetType(), row.expectedKind) << row.path.toStdString();
        // On success the background keeps the path and the picture's pixel width.
        if (row.result) {
            EXPECT_EQ(graph.GetBackground().GetImagePath(), picture);
            EXPECT_EQ(graph.GetBackground().GetImageWidth(), 30);
        }
    }
    // Upper-case extensions are known too.
    SceneGraph graph;
    const QString upper = m_program.filePath(QStringLiteral("BACK.PNG"));
    ASSERT_TRUE(QFile::copy(picture, upper));
    EXPECT_TRUE(graph.ChangeBackImage(upper));
}

TEST_F(SceneGraphTest, OnlyTheListedEditsAndUserCommandsMarkTheScene)
{
    // Loaders, previews and undo build scenes through these: they never mark the scene;
    // the command that acts for the user marks it. Moves, resizes, rotations, fitting to
    // the page, deletion, pasting and the drawing order mark it themselves.
    const QString picture = Picture(QStringLiteral("back.png"), 30, 20);
    // Shared by the add and paste rows through reference captures. Pasting shifts its box, which
    // no other row reads.
    STextObject existing(nullptr);
    existing.SetBoundingBox(SRect(1, 2, 30, 40));
    struct Row {
        const char* what;
        std::function<void(SceneGraph&, SSceneObject*)> op;
        bool marks;
    };
    const Row rows[] = {
        {"create", [](SceneGraph& g, SSceneObject*) { SRect r(0, 0, 9, 9); g.CreateSceneObject(QStringLiteral("NULL"), r, 1); }, false},
        {"add existing", [&](SceneGraph& g, SSceneObject*) { g.AddExistSceneObject(&existing); }, false},
        {"background picture", [&](SceneGraph& g, SSceneObject*) { g.ChangeBackImage(picture); }, false},
        {"background size", [](SceneGraph& g, SSceneObject*) { g.ResizBackGround(); }, false},
        {"zoom all", [](SceneGraph& g, SSceneObject*) { g.ZoomAllSceneObject(2.0f, 2.0f); }, false},
        {"page size", [](SceneGraph& g, SSceneObject*) { g.ZoomTemplateFitCurPage(2000, 1000, SCollagePageSize::Pixel); }, false},
        {"orientation", [](SceneGraph& g, SSceneObject*) { g.ZoomTemplateFitCurPage_Landscape(false); }, false},
        {"auto crop", [](SceneGraph& g, SSceneObject*) { g.AutoCropAllPhotos(); }, false},
        {"move", [](SceneGraph& g, SSceneObject* o) { g.MoveSceneObjcet(o, 5, 0); }, true},
        {"drag", [](SceneGraph& g, SSceneObject* o) { g.MoveSceneObjcet(o, SPoint(0, 0), SPoint(150, 150)); }, true},
        {"resize", [](SceneGraph& g, SSceneObject* o) { g.ResizeSceneObjcet(o, SRect(100, 100, 300, 300), false); }, true},
        {"rotate", [](SceneGraph& g, SSceneObject* o) { g.RotateSceneObjcet(o, 30); }, true},
        {"fit page", [](SceneGraph& g, SSceneObject* o) { g.MakePhotoFitPage(o); }, true},
        {"delete", [](SceneGraph& g, SSceneObject* o) { g.DeleteSceneObject(o); }, true},
        {"paste", [&](SceneGraph& g, SSceneObject*) { g.PasteSceneObject(&existing); }, true},
        {"to bottom", [](SceneGraph& g, SSceneObject* o) { g.SendToBottom(o); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SceneGraph graph;
        PlacePage(graph);
        // A text object below the photo that each row acts on, so the drawing-order and selection
        // edits have a neighbour.
        Add(graph, 1, SRect(0, 0, 10, 10));
        SSceneObject* object = Add(graph, 0, SRect(100, 100, 200, 200));
        // Cleared after setup, because Add goes through CreateSceneObject; only row.op decides the
        // flag.
        ClearModified();
        row.op(graph, object);
        EXPECT_EQ(Modified(), row.marks);
    }
}

TEST_F(SceneGraphTest, EditsOfAnObjectNotYetDrawnAreKept)
{
    // Created and never drawn: no render rect yet at this zoom.
    SceneGraph graph;
    graph.GetPageObject()->SetWallpaperSize(1000, 500);
    // CreateSceneObject does not compute a render rect, and nothing here calls GetPhotoDrawRect,
    // so both objects keep an empty render rect.
    graph.CalculateDrawRect(SRect(0, 0, 1000, 500), 1.0f);
    SRect box(100, 100, 200, 200);
    SSceneObject* moved = graph.CreateSceneObject(QStringLiteral("NULL"), box, 1);
    SRect other(100, 100, 200, 200);
    SSceneObject* fitted = graph.CreateSceneObject(QStringLiteral("NULL"), other, 1);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(fitted, nullptr);
    ASSERT_EQ(moved->GetRenderRect(), SRect());

    // The edits work on the box: the move adds (10, 5) to it, the resize sets it, and fitting
    // gives it the whole page.
    graph.MoveSceneObjcet(moved, 10, 5);
    EXPECT_EQ(moved->GetBoundingBox(), SRect(110, 105, 210, 205));
    graph.ResizeSceneObjcet(moved, SRect(110, 105, 310, 155), false);
    EXPECT_EQ(moved->GetBoundingBox(), SRect(110, 105, 310, 155));
    graph.MakePhotoFitPage(fitted);
    EXPECT_EQ(fitted->GetBoundingBox(), SRect(0, 0, 1000, 500));

    // Without a zoom there is no view to edit in: nothing changes, nothing is marked.
    graph.SetZoomRatio(0.0f);
    ClearModified();
    graph.MoveSceneObjcet(moved, 10, 5);
    graph.MakePhotoFitPage(moved);
    EXPECT_EQ(moved->GetBoundingBox(), SRect(110, 105, 310, 155));
    EXPECT_FALSE(Modified());
}

TEST_F(SceneGraphTest, ZeroEditsChangeNothing)
{
    // At zooms whose view edges truncate, rebuilding the box from the view would move it.
    for (float zoom : {0.6f, 2.0f / 3.0f, 0.37f, 1.0f, 1.5f}) {
        for (const SRect& box : {SRect(101, 53, 257, 199), SRect(7, 333, 20, 347), SRect(0, 0, 999, 499)}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " box " << box.left << "," << box.top);
            SceneGraph graph;
            graph.GetPageObject()->SetWallpaperSize(1000, 500);
            graph.CalculateDrawRect(SRect(0, 0, 1000, 500), zoom);
            SRect rect = box;
            SSceneObject* object = graph.CreateSceneObject(QStringLiteral("NULL"), rect, 1);
            const SRect view = graph.GetPhotoDrawRect(object);
            ClearModified();
            // The drag puts the top-left exactly where it already is: (view.left + 3, view.top +
            // 4) minus the grab offset (3, 4).
            graph.MoveSceneObjcet(object, SPoint(3, 4), SPoint(view.left + 3, view.top + 4));
            graph.MoveSceneObjcet(object, 0, 0);
            // Resizing to the current view rect, moving by zero and rotating by zero are all
            // no-ops. The box, the render rect and the flag must all stay as they were.
            graph.ResizeSceneObjcet(object, view, true);
            graph.RotateSceneObjcet(object, 0);
            EXPECT_EQ(object->GetBoundingBox(), box);
            EXPECT_EQ(object->GetRenderRect(), view);
            EXPECT_FALSE(Modified());
        }
    }
}

TEST_F(SceneGraphTest, FittingIntoNoPictureKeepsTheBox)
{
    SceneGraph graph;
    PlacePage(graph);
    // A text box has no picture: nothing to take proportions from.
    SSceneObject* text = Add(graph, 1, SRect(10, 20, 110, 70));
    ClearModified();
    // RestoreRatio reports false for a text box and leaves the box and the flag alone.
    EXPECT_FALSE(text->RestoreRatio());
    EXPECT_EQ(text->GetBoundingBox(), SRect(10, 20, 110, 70));
    EXPECT_FALSE(Modified());

    // A lazily loaded photo whose file and blank photo are both missing keeps its slot.
    graph.SetLazyLoad(true);
    SRect slot(30, 40, 230, 140);
    SSceneObject* photo = graph.CreateSceneObject(m_program.filePath(QStringLiteral("missing.png")), slot, 0);
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->CheckPhotoType());
    static_cast<SPhotoObject*>(photo)->TerminateThread();  // the load has ended
    EXPECT_EQ(photo->GetBoundingBox(), SRect(30, 40, 230, 140));
    // The object is still hit at a point inside its slot.
    EXPECT_EQ(graph.GetPtInObject(SPoint(100, 100)), photo);
}

TEST_F(SceneGraphTest, AssignmentCopiesThePageAndEveryObject)
{
    SceneGraph source;
    source.GetPageObject()->SetWallpaperSize(1000, 500);
    source.SetWallPaperSize(1920, 1080);
    source.SetMatchDesktopSize(false);
    SSceneObject* photo = Add(source, 0, SRect(1, 2, 3, 4));
    SSceneObject* text = Add(source, 1, SRect(5, 6, 7, 8));
    SSceneObject* clipart = Add(source, 2, SRect(9, 10, 11, 12));
    // A non-zero angle shows that per-object state beyond the box is copied too.
    text->SetAngle(45);

    SceneGraph target;
    // The target's own zoom, render mode and single object come before the assignment. The object
    // is replaced, while the zoom and mode are kept.
    target.SetZoomRatio(2.0f);
    target.SetRenderMode(SceneGraph::RenderPreview);
    Add(target, 1, SRect(0, 0, 1, 1));
    target = source;
    ASSERT_EQ(target.GetSceneObjectCount(), 3);
    const SSceneObject* originals[] = {photo, text, clipart};
    for (int i = 0; i < 3; ++i) {
        SSceneObject* copy = target.GetSceneObject(i);
        // Each copy is a new object with the original's type, id and box. It points at the target
        // graph and is unselected, even though the source's clipart was selected on creation.
        EXPECT_NE(copy, originals[i]);
        EXPECT_EQ(copy->GetObjectType(), originals[i]->GetObjectType());
        EXPECT_EQ(copy->GetUniqueId(), originals[i]->GetUniqueId());
        EXPECT_EQ(copy->GetBoundingBox(), originals[i]->GetBoundingBox());
        EXPECT_EQ(copy->GetSceneGraph(), &target);
        EXPECT_FALSE(copy->IsSelected());
    }
    EXPECT_EQ(target.GetSceneObject(1)->GetAngle(), 45);
    // The page and wallpaper settings come from the source.
    EXPECT_EQ(target.GetSceneGraphWidth(), 1000);
    EXPECT_EQ(target.GetWallPaperSize(), SSize(1920, 1080));
    EXPECT_FALSE(target.IsMatchDesktopSize());
    EXPECT_EQ(target.GetZoomRatio(), 2.0f);
    EXPECT_TRUE(target.IsPreviewMode());
    // The source keeps its three objects, and they still belong to it.
    EXPECT_EQ(source.GetSceneObjectCount(), 3);
    EXPECT_EQ(photo->GetSceneGraph(), &source);
}

TEST_F(SceneGraphTest, NewClearsTheSceneAndTheModifiedFlag)
{
    SceneGraph graph;
    Add(graph, 1, SRect(0, 0, 10, 10));
    Add(graph, 0, SRect(0, 0, 10, 10));
    // The flag is set by hand so that the check below can show that New clears it as well as the
    // objects.
    EditProfile::GetInstance()->SetModifyFlag(true);
    EXPECT_TRUE(graph.New());
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    EXPECT_FALSE(Modified());

    Add(graph, 1, SRect(0, 0, 10, 10));
    EditProfile::GetInstance()->SetModifyFlag(true);
    // Init with two null arguments empties the scene and clears the flag too.
    graph.Init(nullptr, nullptr);
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    EXPECT_FALSE(Modified());

    Add(graph, 1, SRect(0, 0, 10, 10));
    ClearModified();
    // Clearing all photos empties the list without marking the scene.
    graph.ClearAllPhotos();
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    EXPECT_FALSE(Modified());
}

TEST_F(SceneGraphTest, WallpaperSizeFollowsTheDesktopOrThePreferences)
{
    // The provider stands in for the desktop size and is removed again in TearDown.
    SceneGraph::SetDesktopSizeProvider([] { return SSize(1920, 1080); });
    Preferences::m_dwBKWidth = 640;
    Preferences::m_dwBKHeight = 480;
    SceneGraph graph;
    // ResizBackGround reads the preference at call time. Off, the size comes from m_dwBKWidth and
    // m_dwBKHeight; on, from the provider.
    Preferences::m_bMatchDesktopSize = false;
    graph.ResizBackGround();
    EXPECT_EQ(graph.GetWallPaperSize(), SSize(640, 480));
    EXPECT_FALSE(graph.IsMatchDesktopSize());
    Preferences::m_bMatchDesktopSize = true;
    graph.ResizBackGround();
    EXPECT_EQ(graph.GetWallPaperSize(), SSize(1920, 1080));
    EXPECT_TRUE(graph.IsMatchDesktopSize());

    // Without a provider: the screen's size, or the fallback without one.
    SceneGraph::SetDesktopSizeProvider(nullptr);
    graph.ResizBackGround();
    // The screen size is unknown here, so only a positive size is checked.
    EXPECT_GT(graph.GetWallPaperSize().cx, 0);
    EXPECT_GT(graph.GetWallPaperSize().cy, 0);
}

TEST_F(SceneGraphTest, IdleEventCallsTheViewUpdateOnce)
{
    g_viewUpdates = 0;
    SceneGraph graph;
    // CheckIdleEvent does nothing until an update is pending. With one pending and no function
    // set, it only clears the pending state.
    graph.CheckIdleEvent();  // nothing pending, no function: nothing
    graph.SetUpdatePending(true);
    graph.CheckIdleEvent();  // pending without a function: cleared
    EXPECT_FALSE(graph.IsUpdatePending());
    graph.SetUpdateViewFunc(&CountViewUpdate);
    EXPECT_TRUE(graph.UpdateViewFuncAssigned());
    // The function is set, but nothing is pending, so it is not called.
    graph.CheckIdleEvent();
    EXPECT_EQ(g_viewUpdates, 0);
    graph.SetUpdatePending(true);
    graph.CheckIdleEvent();
    // One pending update gives one call; the first check clears the state, so the second does
    // nothing.
    graph.CheckIdleEvent();
    EXPECT_EQ(g_viewUpdates, 1);
}

TEST_F(SceneGraphTest, SmoothModeIsTheProcessPreference)
{
    // Smooth mode lives in Preferences::m_bSmoothMode, shared by the whole process, so
    // SavedPreferences restores it after the test. SwitchSmoothMode turns it from on to off.
    SceneGraph::EnableSmoothMode(true);
    EXPECT_TRUE(SceneGraph::IsSmoothMode());
    EXPECT_TRUE(Preferences::m_bSmoothMode);
    SceneGraph::SwitchSmoothMode();
    EXPECT_FALSE(SceneGraph::IsSmoothMode());
}

} // namespace

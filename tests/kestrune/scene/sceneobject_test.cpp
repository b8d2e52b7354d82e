// The scene object base and the three kinds: the factory and its defaults, ids,
// the page-to-view conversions of one object, rotation wrap, centre and ratio
// changes, assignment, the tracker slot, the position text, and what the photo,
// text and clipart kinds add that the scene graph relies on.
#include "kestrune/decoration/boarder.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/editing/editprofile.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/documents/preferences.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/sceneobject.h"
#include "kestrune/scene/textobject.h"
#include "kestrune/base/utility.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The preferences the factory and the kinds read, put back after each test.
struct SavedPreferences {
    // Each field reads its preference when the fixture is constructed, before SetUp runs, so the
    // values captured are whatever the previous test's TearDown put back.
    bool enableShadow = Preferences::m_bDefaultEnableShadow;
    kestrune::ColorRef shadowColour = Preferences::m_DefaultShadowColor;
    int alpha = Preferences::m_iDefaultShadowAlpha;
    int smooth = Preferences::m_iDefaultShadowSmooth;
    int offsetX = Preferences::m_iDefaultShadowOffsetX;
    int offsetY = Preferences::m_iDefaultShadowOffsetY;
    bool enableBoarder = Preferences::m_bDefaultEnableBoarder;
    QString boarderName = Preferences::m_strDefaultBoarderName;
    bool autoResize = Preferences::m_bAutoResizeLargePhoto;
    int autoWidth = Preferences::m_iAutoResizeLargePhoto_Width;
    int autoHeight = Preferences::m_iAutoResizeLargePhoto_Height;
    bool autoCrop = Preferences::m_bAutoCropPhoto;
    bool keepRatio = Preferences::m_bKeepRatioWhenResize;

    // Called from TearDown so that a preference one test changes, such as the shadow offsets or
    // the default frame name, does not reach the next test, whose expectations assume the
    // defaults.
    void Restore() const
    {
        Preferences::m_bDefaultEnableShadow = enableShadow;
        Preferences::m_DefaultShadowColor = shadowColour;
        Preferences::m_iDefaultShadowAlpha = alpha;
        Preferences::m_iDefaultShadowSmooth = smooth;
        Preferences::m_iDefaultShadowOffsetX = offsetX;
        Preferences::m_iDefaultShadowOffsetY = offsetY;
        Preferences::m_bDefaultEnableBoarder = enableBoarder;
        Preferences::m_strDefaultBoarderName = boarderName;
        Preferences::m_bAutoResizeLargePhoto = autoResize;
        Preferences::m_iAutoResizeLargePhoto_Width = autoWidth;
        Preferences::m_iAutoResizeLargePhoto_Height = autoHeight;
        Preferences::m_bAutoCropPhoto = autoCrop;
        Preferences::m_bKeepRatioWhenResize = keepRatio;
    }
};

// A tracker that records what its object asks of it.
struct TrackerLog {
    // made and destroyed count RecordingTracker constructions and destructions; inits holds each
    // object passed to Init, in call order; states and views get one entry per DrawTracker call,
    // in the same order.
    int made = 0;
    int destroyed = 0;
    std::vector<SSceneObject*> inits;
    std::vector<int> states;
    std::vector<QWidget*> views;
};
// A global because the tracker factory is a plain function with no context to carry a log; SetUp
// resets it for each test.
TrackerLog g_trackers;

class RecordingTracker : public SceneObjectTracker {
public:
    RecordingTracker() { ++g_trackers.made; }
    ~RecordingTracker() override { ++g_trackers.destroyed; }
    void Init(SSceneObject* object) override { g_trackers.inits.push_back(object); }
    void DrawTracker(QPainter*, int state, QWidget* view, SSceneObject*) override
    {
        g_trackers.states.push_back(state);
        g_trackers.views.push_back(view);
    }
};

// Has the tracker factory's signature and ignores its argument; which object a tracker belongs to
// is checked through the Init calls instead.
std::unique_ptr<SceneObjectTracker> MakeRecordingTracker(SSceneObject*)
{
    return std::make_unique<RecordingTracker>();
}

class SceneObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from a fresh edit profile lets tests read the modify flag as false at the
        // start, as OnDeleteMarksTheSceneModified does.
        EditProfile::StaticDestroy();
        g_trackers = TrackerLog();
        ASSERT_TRUE(m_program.isValid());
        // The blank photo of the program folder, a small picture of our own.
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("data")));
        // The blank picture is 16 by 12, so later fallbacks show up as an image width of 16 and a
        // whole-image crop of (0, 0, 16, 12).
        QImage blank(16, 12, QImage::Format_RGB32);
        blank.fill(qRgb(200, 200, 200));
        ASSERT_TRUE(blank.save(m_program.filePath(QStringLiteral("data/blankphoto.jpg")), "JPG"));
        // The trailing slash matters because the blank photo is looked up as data/blankphoto.jpg
        // beneath this folder.
        kestrune::SetProgramFolder(m_program.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        m_saved.Restore();
        // Clearing the factory makes objects in the following tests start without a tracker, which
        // ResetGivesANewTrackerBoundToTheObject relies on.
        SSceneObject::SetTrackerFactory(nullptr);
        // Frames registered by one test are dropped here, so NewPhotoHasItsDefaults finds no frame
        // library.
        BoarderManager::StaticDestroy();
        kestrune::SetProgramFolder(QString());
        EditProfile::StaticDestroy();
    }

    // A PNG of the given size in the test's folder.
    QString Picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(qRgb(10, 120, 30));
        const QString path = m_program.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // A scene graph whose background draw rect starts at (left, top), at zoom.
    static void PlacePage(SceneGraph& graph, int left, int top, float zoom)
    {
        // The page is 1000 by 500 units; at zoom 0.5 placed at (10, 20) the draw rect becomes (10,
        // 20, 510, 270).
        graph.GetPageObject()->SetWallpaperSize(1000, 500);
        const int w = int(1000 * zoom), h = int(500 * zoom);
        graph.CalculateDrawRect(SRect(left, top, left + w, top + h), zoom);
    }

    SavedPreferences m_saved;
    QTemporaryDir m_program;
};

TEST_F(SceneObjectTest, KindsAnswerTheirTests)
{
    SSceneObject base;
    SPhotoObject photo;
    STextObject text;
    SClipartObject clipart;
    struct Row {
        SSceneObject* object;
        int kind;
        bool canAlign;
        bool isPhoto, isText, isClipart;
    };
    // Kind numbers are 0 for photo, 1 for text and 2 for clipart, and -1 for the bare base; only
    // the photo answers true to CanAlign, and every kind can resize.
    const Row rows[] = {
        {&base, -1, false, false, false, false},
        {&photo, 0, true, true, false, false},
        {&text, 1, false, false, true, false},
        {&clipart, 2, false, false, false, true},
    };
    for (const Row& row : rows) {
        // Labels any failure inside the loop with the kind being checked.
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(row.object->GetObjectType(), row.kind);
        EXPECT_TRUE(row.object->CanResize());
        EXPECT_EQ(row.object->CanAlign(), row.canAlign);
        EXPECT_EQ(row.object->CheckPhotoType() != nullptr, row.isPhoto);
        EXPECT_EQ(row.object->CheckTextType() != nullptr, row.isText);
        EXPECT_EQ(row.object->CheckClipartType() != nullptr, row.isClipart);
        // The edit profile copies through the kind's own clone.
        std::unique_ptr<SSceneObject> clone = row.object->CloneSceneObject();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetObjectType(), row.kind);
    }
    EXPECT_EQ(photo.CheckPhotoType(), &photo);
    EXPECT_EQ(text.CheckTextType(), &text);
    EXPECT_EQ(clipart.CheckClipartType(), &clipart);
}

TEST_F(SceneObjectTest, FactoryGivesEveryKindThePreferenceShadow)
{
    SceneGraph graph;
    const QString path = Picture(QStringLiteral("p.png"), 40, 30);
    // Only the enable switch follows the preference here; the other shadow values expected below
    // are the preference defaults that the fixture restores before each test.
    for (bool enabled : {true, false}) {
        Preferences::m_bDefaultEnableShadow = enabled;
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " shadow " << enabled);
            SRect rect(10, 10, 110, 90);
            // The rectangle is passed by reference; the factory may rewrite it, as the
            // empty-rectangle test shows.
            std::unique_ptr<SSceneObject> object = SSceneObject::CreateSceneObject(&graph, path, rect, kind);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetObjectType(), kind);
            EXPECT_EQ(object->GetSceneGraph(), &graph);
            EXPECT_EQ(object->IsShadowEnabled(), enabled);
            EXPECT_EQ(object->GetShadowOffsetX(), 12);
            EXPECT_EQ(object->GetShadowOffsetY(), 12);
            EXPECT_EQ(object->GetShadowAlpha(), 37);
            EXPECT_EQ(object->GetShadowSmooth(), 5);
            EXPECT_EQ(object->GetShadowColor(), 0u);
            EXPECT_EQ(object->GetShadowPrecision(), 2);
            // A newly made object has no shadow image yet, so its shadow is marked for rebuilding.
            EXPECT_TRUE(object->IsShadowDirty());
            EXPECT_EQ(object->GetBoundingBox(), SRect(10, 10, 110, 90));
        }
    }
}

TEST_F(SceneObjectTest, FactoryTakesOtherShadowPreferences)
{
    Preferences::m_iDefaultShadowOffsetX = 4;
    Preferences::m_iDefaultShadowOffsetY = -6;
    Preferences::m_iDefaultShadowAlpha = 80;
    Preferences::m_iDefaultShadowSmooth = 9;
    Preferences::m_DefaultShadowColor = kestrune::MakeColorRef(1, 2, 3);
    SRect rect(0, 0, 50, 50);
    // A text object needs no file, so the placeholder path "NULL" with no scene graph is enough
    // for the factory.
    auto text = SSceneObject::CreateSceneObject(nullptr, QStringLiteral("NULL"), rect, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetShadowOffsetX(), 4);
    EXPECT_EQ(text->GetShadowOffsetY(), -6);
    EXPECT_EQ(text->GetShadowAlpha(), 80);
    EXPECT_EQ(text->GetShadowSmooth(), 9);
    EXPECT_EQ(text->GetShadowColor(), kestrune::MakeColorRef(1, 2, 3));
}

TEST_F(SceneObjectTest, FactoryPlacesAnEmptyRectangleAndRefusesUnknownKinds)
{
    // A default SRect is empty; the factory writes (40, 40, 200, 200) back into the caller's
    // rectangle and also uses it as the bounding box.
    SRect rect;
    auto text = SSceneObject::CreateSceneObject(nullptr, QStringLiteral("NULL"), rect, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(rect, SRect(40, 40, 200, 200));
    EXPECT_EQ(text->GetBoundingBox(), SRect(40, 40, 200, 200));

    // A rectangle whose right and bottom lie before its left and top is also replaced with the
    // default placement.
    SRect inverted(100, 100, 50, 50);
    auto clipart = SSceneObject::CreateSceneObject(nullptr, QStringLiteral("x.png"), inverted, 2);
    ASSERT_NE(clipart, nullptr);
    EXPECT_EQ(inverted, SRect(40, 40, 200, 200));

    // Kinds outside 0 to 2 give no object, and for every known kind an empty path gives none
    // either.
    for (int kind : {-1, 3, 5}) {
        SRect r(0, 0, 10, 10);
        EXPECT_EQ(SSceneObject::CreateSceneObject(nullptr, QStringLiteral("x.png"), r, kind), nullptr) << kind;
    }
    for (int kind : {0, 1, 2}) {
        SRect r(0, 0, 10, 10);
        EXPECT_EQ(SSceneObject::CreateSceneObject(nullptr, QString(), r, kind), nullptr) << kind;
    }
}

TEST_F(SceneObjectTest, FactoryGivesPhotosTheDefaultFrame)
{
    // With the restored defaults, a photo starts framed with SZ078_L and without an alpha mask.
    const QString path = Picture(QStringLiteral("p.png"), 40, 30);
    SRect rect(0, 0, 80, 60);
    auto framed = SSceneObject::CreateSceneObject(nullptr, path, rect, 0);
    ASSERT_NE(framed, nullptr);
    SPhotoObject* photo = framed->CheckPhotoType();
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->BoarderEnabled());
    EXPECT_EQ(photo->GetFrameName(), QStringLiteral("SZ078_L"));
    EXPECT_FALSE(photo->AlphaMaskEnabled());

    Preferences::m_bDefaultEnableBoarder = false;
    auto plain = SSceneObject::CreateSceneObject(nullptr, path, rect, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->BoarderEnabled());

    Preferences::m_bDefaultEnableBoarder = true;
    // A changed default frame name is taken by the next photo the factory makes.
    Preferences::m_strDefaultBoarderName = QStringLiteral("Wood_02");
    auto other = SSceneObject::CreateSceneObject(nullptr, path, rect, 0);
    EXPECT_EQ(other->CheckPhotoType()->GetFrameName(), QStringLiteral("Wood_02"));
}

TEST_F(SceneObjectTest, LazyPhotoIsFittedIntoItsRectangle)
{
    SceneGraph graph;
    // In lazy mode the picture is read on the photo's update thread, so the checks below come
    // after TerminateThread.
    graph.SetLazyLoad(true);
    const QString path = Picture(QStringLiteral("wide.png"), 200, 100);
    SRect rect(0, 0, 100, 100);
    auto object = SSceneObject::CreateSceneObject(&graph, path, rect, 0);
    ASSERT_NE(object, nullptr);
    SPhotoObject* photo = object->CheckPhotoType();
    ASSERT_NE(photo, nullptr);
    // Once the thread has ended, the pending-fit flag reads false and the fit target is still the
    // rectangle given to the factory.
    EXPECT_TRUE(photo->TerminateThread());
    EXPECT_FALSE(photo->IsUpdateThreadRunning());
    EXPECT_FALSE(photo->IsFitAfterLoad());
    EXPECT_EQ(photo->GetFitTarget(), SRect(0, 0, 100, 100));
    // The picture's proportions, centred in the target.
    EXPECT_EQ(photo->GetBoundingBox(), SRect(0, 25, 100, 75));
    QString full;
    // The photo stores the path in the whole form GetFileWholePath gives, which is not necessarily
    // the form passed in.
    ASSERT_TRUE(GetFileWholePath(path, full));
    EXPECT_EQ(photo->GetImagePath(), full);
    EXPECT_FALSE(photo->IsNullPhoto());
}

TEST_F(SceneObjectTest, IdsIncreaseAndAssignmentKeepsTheSource)
{
    SClipartObject first;
    SClipartObject second;
    // Ids come from the counter sm_UniqueIDGenerator, which stays above every id handed out so
    // far.
    EXPECT_NE(first.GetUniqueId(), second.GetUniqueId());
    EXPECT_LT(first.GetUniqueId(), second.GetUniqueId());
    EXPECT_LT(second.GetUniqueId(), SSceneObject::sm_UniqueIDGenerator);

    SClipartObject copy;
    // Assignment copies the id as well, so two objects share it until ReassignUniqueId draws a
    // new, larger id from the counter.
    copy = first;
    EXPECT_EQ(copy.GetUniqueId(), first.GetUniqueId());
    copy.ReassignUniqueId();
    EXPECT_NE(copy.GetUniqueId(), first.GetUniqueId());
    EXPECT_GT(copy.GetUniqueId(), second.GetUniqueId());
}

TEST_F(SceneObjectTest, AddAngleCorrectsByOneTurnAtMost)
{
    struct Row {
        int start, delta, expected;
    };
    // AddAngle corrects once: a sum above 360 loses one turn, a negative sum gains one; 350 + 30 =
    // 380 gives 20, 350 + 10 = 360 stays, -30 gives 330, -400 gives -40, 730 gives 370, and 5 -
    // 725 = -720 gives -360.
    const Row rows[] = {
        {350, 30, 20}, {350, 10, 360}, {0, -30, 330}, {0, 400, 40},   {0, -400, -40},
        {0, 730, 370}, {360, 0, 360},  {10, 360, 10}, {0, -360, 0},   {5, -725, -360},
    };
    for (const Row& row : rows) {
        SSceneObject object;
        object.SetAngle(row.start);
        object.AddAngle(row.delta);
        EXPECT_EQ(object.GetAngle(), row.expected) << row.start << " + " << row.delta;
    }
    SSceneObject object;
    object.SetAngle(1000);
    // SetAngle applies no wrap at all, unlike AddAngle.
    EXPECT_EQ(object.GetAngle(), 1000);  // stored as given
}

TEST_F(SceneObjectTest, SetCenterPointKeepsIntegerHalves)
{
    SceneGraph graph;
    PlacePage(graph, 0, 0, 1.0f);
    SSceneObject object(&graph);
    // Setting the render zoom to 1 first means render-rect changes are converted back into the
    // bounding box; without a zoom they are not.
    object.CheckUpdateRenderRect(1.0f);
    // With an odd width of 41 and a height of 20, the halves are 41 / 2 = 20 and 10, so centring
    // at (100, 100) gives (80, 90, 120, 110) and the width drops to 40.
    object.SetRenderRect(SRect(0, 0, 41, 20));
    // Cleared so that the check below shows SetCenterPoint itself marks the scene modified.
    EditProfile::GetInstance()->SetModifyFlag(false);
    object.SetCenterPoint(SPoint(100, 100));
    EXPECT_EQ(object.GetRenderRect(), SRect(80, 90, 120, 110));
    EXPECT_EQ(object.GetBoundingBox(), SRect(80, 90, 120, 110));
    EXPECT_EQ(object.GetCenterPoint(), SPoint(100, 100));
    EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag());
}

TEST_F(SceneObjectTest, RenderRectAndBoundingBoxConvertEdgeByEdge)
{
    SceneGraph graph;
    // The draw rect's top-left corner (10, 20) is the origin of view coordinates; page units are
    // multiplied by the zoom of 0.5.
    PlacePage(graph, 10, 20, 0.5f);
    ASSERT_EQ(graph.GetBackGroundDrawRect().TopLeft(), SPoint(10, 20));
    SSceneObject object(&graph);
    object.SetBoundingBox(SRect(100, 100, 301, 201));
    object.CheckUpdateRenderRect(0.5f);
    EXPECT_EQ(object.GetRenderZoom(), 0.5f);
    // Each edge is converted on its own and truncated: right 10 + 301 * 0.5 = 160.5 gives 160,
    // bottom 20 + 201 * 0.5 = 120.5 gives 120.
    EXPECT_EQ(object.GetRenderRect(), SRect(60, 70, 160, 120));
    object.UpdateBoundingBoxByRenderRect();
    // Back the other way, (160 - 10) / 0.5 = 300 and (120 - 20) / 0.5 = 200, so the odd pixel the
    // round trip lost does not come back.
    EXPECT_EQ(object.GetBoundingBox(), SRect(100, 100, 300, 200));
}

// CheckUpdateRenderRect recomputes only when the zoom it is given differs from the stored render
// zoom; ForceUpdateRenderRect sets that zoom to 0 so the next check always recomputes.
TEST_F(SceneObjectTest, CheckUpdateRenderRectRecomputesOnlyForANewZoom)
{
    SceneGraph graph;
    PlacePage(graph, 0, 0, 1.0f);
    SSceneObject object(&graph);
    object.SetBoundingBox(SRect(10, 10, 20, 20));
    object.CheckUpdateRenderRect(1.0f);
    EXPECT_EQ(object.GetRenderRect(), SRect(10, 10, 20, 20));

    object.SetBoundingBox(SRect(30, 30, 40, 40));
    object.CheckUpdateRenderRect(1.0f);
    EXPECT_EQ(object.GetRenderRect(), SRect(10, 10, 20, 20));  // same zoom: kept

    object.ForceUpdateRenderRect();
    EXPECT_EQ(object.GetRenderZoom(), 0.0f);
    object.CheckUpdateRenderRect(1.0f);
    EXPECT_EQ(object.GetRenderRect(), SRect(30, 30, 40, 40));

    object.CheckUpdateRenderRect(2.0f);
    // With the page at the origin, zoom 2 doubles every edge: (30, 30, 40, 40) becomes (60, 60,
    // 80, 80).
    EXPECT_EQ(object.GetRenderRect(), SRect(60, 60, 80, 80));
}

TEST_F(SceneObjectTest, ConversionsWithoutOwnerOrZoomChangeNothing)
{
    // Undo records and clipboard copies have no scene graph.
    SSceneObject orphan;
    orphan.SetBoundingBox(SRect(10, 10, 50, 50));
    orphan.SetRenderRect(SRect(1, 2, 3, 4));
    // With no scene graph there is no page origin, so none of the three conversions touches either
    // rectangle.
    orphan.CheckUpdateRenderRect(2.0f);
    EXPECT_EQ(orphan.GetRenderRect(), SRect(1, 2, 3, 4));
    orphan.UpdateRenderRectByBoundingBox();
    EXPECT_EQ(orphan.GetRenderRect(), SRect(1, 2, 3, 4));
    orphan.UpdateBoundingBoxByRenderRect();
    EXPECT_EQ(orphan.GetBoundingBox(), SRect(10, 10, 50, 50));

    // With an owner but no render rect computed yet, the box stays.
    SceneGraph graph;
    SSceneObject object(&graph);
    object.SetBoundingBox(SRect(10, 10, 50, 50));
    // The render zoom was never set here, so UpdateBoundingBoxByRenderRect leaves the box alone.
    object.SetRenderRect(SRect(0, 0, 5, 5));
    object.UpdateBoundingBoxByRenderRect();
    EXPECT_EQ(object.GetBoundingBox(), SRect(10, 10, 50, 50));
}

TEST_F(SceneObjectTest, RestoreRatioAnchorsAtTheTopLeftCorner)
{
    SceneGraph graph;
    PlacePage(graph, 0, 0, 1.0f);
    STextObject object(&graph);
    QImage square(200, 200, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::white);
    // The square 200 by 200 bitmap sets the 1:1 ratio that RestoreRatio brings the box back to.
    object.GetTexture().SetRenderBitmap(square);
    object.SetBoundingBox(SRect(10, 10, 410, 110));
    EditProfile::GetInstance()->SetModifyFlag(false);
    // The render rect is empty: it is brought up to date first.
    EXPECT_TRUE(object.RestoreRatio());
    // At zoom 1 the render rect first becomes (10, 10, 410, 110); with the top-left corner fixed,
    // the height of 100 is kept and the width is cut to 100 to match the square bitmap.
    EXPECT_EQ(object.GetRenderRect(), SRect(10, 10, 110, 110));
    EXPECT_EQ(object.GetBoundingBox(), SRect(10, 10, 110, 110));
    // OnResizing ran: the text scales follow the new box.
    EXPECT_FLOAT_EQ(object.GetTextScaleX(), 5.0f);
    EXPECT_FLOAT_EQ(object.GetTextScaleY(), 5.0f);
    EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag());
}

// Assignment copies id, box, angle, owner and every shadow setting, but not selection, mouse-over
// or the target's render rect, resized flag and shadow image.
TEST_F(SceneObjectTest, AssignmentCopiesPlacementAndShadowButNotTheViewState)
{
    SceneGraph graph;
    SSceneObject source(&graph);
    source.SetBoundingBox(SRect(5, 6, 70, 80));
    source.SetAngle(33);
    source.Select(true);
    source.SetMouseOver(true);
    source.EnableShadow(true);
    source.ApplyShadowData(7, 8, 90, 3, kestrune::MakeColorRef(9, 8, 7));
    source.SetShadowPrecision(4);
    source.SetShadowMargin(SSize(11, 12));
    source.SetRenderRect(SRect(1, 1, 2, 2));

    SSceneObject target;
    target.SetRenderRect(SRect(100, 100, 200, 200));
    target.SetResized(true);
    // Gives the target a shadow image so that the check after assignment shows it is dropped, not
    // kept or copied.
    target.SetShadowBitmap(std::make_unique<QImage>(4, 4, QImage::Format_ARGB32));
    target = source;
    EXPECT_EQ(target.GetUniqueId(), source.GetUniqueId());
    EXPECT_EQ(target.GetBoundingBox(), SRect(5, 6, 70, 80));
    EXPECT_EQ(target.GetAngle(), 33);
    EXPECT_FALSE(target.IsSelected());
    EXPECT_FALSE(target.IsMouseOver());
    EXPECT_EQ(target.GetSceneGraph(), &graph);
    EXPECT_TRUE(target.IsShadowEnabled());
    EXPECT_EQ(target.GetShadowOffsetX(), 7);
    EXPECT_EQ(target.GetShadowOffsetY(), 8);
    EXPECT_EQ(target.GetShadowAlpha(), 90);
    EXPECT_EQ(target.GetShadowSmooth(), 3);
    EXPECT_EQ(target.GetShadowColor(), kestrune::MakeColorRef(9, 8, 7));
    EXPECT_EQ(target.GetShadowPrecision(), 4);
    EXPECT_EQ(target.GetShadowMargin(), SSize(11, 12));
    EXPECT_EQ(target.GetShadowBitmap(), nullptr);
    // The render rect and resized flag keep the target's own values, not the source's (1, 1, 2,
    // 2).
    EXPECT_EQ(target.GetRenderRect(), SRect(100, 100, 200, 200));
    EXPECT_TRUE(target.IsResized());
    // Assignment leaves the shadow not marked for rebuilding.
    EXPECT_FALSE(target.IsShadowDirty());

    target = target;  // self-assignment keeps everything
    EXPECT_EQ(target.GetBoundingBox(), SRect(5, 6, 70, 80));
}

TEST_F(SceneObjectTest, ResetGivesANewTrackerBoundToTheObject)
{
    // Made before any factory is set, so no tracker is created.
    SSceneObject untracked;
    EXPECT_EQ(untracked.GetTracker(), nullptr);

    SSceneObject::SetTrackerFactory(&MakeRecordingTracker);
    {
        SSceneObject object;
        // With a factory set, the constructor makes a tracker and calls its Init with the new
        // object.
        ASSERT_NE(object.GetTracker(), nullptr);
        ASSERT_EQ(g_trackers.inits.size(), 1u);
        EXPECT_EQ(g_trackers.inits[0], &object);
        object.ResetData(nullptr);
        EXPECT_EQ(g_trackers.made, 2);
        EXPECT_EQ(g_trackers.destroyed, 1);  // the old one went first
    }
    // Leaving the scope destroys the second tracker along with its object, so both trackers are
    // gone.
    EXPECT_EQ(g_trackers.destroyed, 2);
}

TEST_F(SceneObjectTest, SelectionIsDrawnOnlyWhenSelectedInEditMode)
{
    SSceneObject::SetTrackerFactory(&MakeRecordingTracker);
    SceneGraph graph;
    QImage canvas(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    struct Row {
        bool selected;
        SceneGraph::ERenderMode mode;
        bool owned;
        std::size_t draws;
    };
    // Only a selected object in edit mode with an owning scene graph draws, and then once; any
    // other combination draws nothing.
    const Row rows[] = {
        {true, SceneGraph::RenderEdit, true, 1},     {false, SceneGraph::RenderEdit, true, 0},
        {true, SceneGraph::RenderPreview, true, 0},  {true, SceneGraph::RenderRelease, true, 0},
        {true, SceneGraph::RenderEdit, false, 0},
    };
    for (const Row& row : rows) {
        g_trackers.states.clear();
        g_trackers.views.clear();
        graph.SetRenderMode(row.mode);
        // Made after the factory was set, so each object in the loop gets a new recording tracker.
        SSceneObject object(row.owned ? &graph : nullptr);
        object.Select(row.selected);
        object.RenderSelection(&painter);
        ASSERT_EQ(g_trackers.states.size(), row.draws) << row.selected << " " << row.mode << " " << row.owned;
        if (row.draws) {
            // The drawing passes state 1 and no view widget to the tracker.
            EXPECT_EQ(g_trackers.states[0], 1);
            EXPECT_EQ(g_trackers.views[0], nullptr);
        }
    }
}

// Rows of the canvas holding dark pixels.
std::vector<int> DarkRows(const QImage& image)
{
    // Each row index is added at most once, because the scan of a row stops at its first dark
    // pixel; indices come out in ascending order.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// Scans column by column, so the first hit is the leftmost column holding any pixel with grey
// value below 128; -1 means the canvas has none.
int LeftmostDark(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
}

TEST_F(SceneObjectTest, PositionTextStandsAboveTheRotatedCorner)
{
    SSceneObject object;
    object.SetBoundingBox(SRect(120, 45, 300, 200));
    // The text is placed from this rectangle, not from the object's bounding box (120, 45, 300,
    // 200).
    const SRect rect(50, 100, 150, 150);

    QImage canvas(300, 300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        object.RenderPositionText(&painter, rect);  // not selected: nothing
    }
    EXPECT_TRUE(DarkRows(canvas).empty());

    object.Select(true);
    {
        QPainter painter(&canvas);
        painter.setClipRect(0, 0, 1, 1);  // the text ignores the page clip
        object.RenderPositionText(&painter, rect);
    }
    std::vector<int> rows = DarkRows(canvas);
    ASSERT_FALSE(rows.empty());
    // Unrotated, the text sits in the 20 rows just above the rectangle's top edge at y 100 and
    // starts no further left than its left edge at x 50.
    EXPECT_GE(rows.front(), 80);
    EXPECT_LT(rows.back(), 100);
    EXPECT_GE(LeftmostDark(canvas), 50);

    // Turned by 90 degrees about the centre (100, 125): the corner (50, 100) is at (125, 75).
    QTransform turn;
    turn.translate(100, 125);
    turn.rotate(90);
    turn.translate(-100, -125);
    object.SetTransform(turn);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        object.RenderPositionText(&painter, rect);
    }
    rows = DarkRows(canvas);
    ASSERT_FALSE(rows.empty());
    // Rotated, the same 20-row band lies just above the moved corner at y 75, and the text starts
    // no further left than x 125.
    EXPECT_GE(rows.front(), 55);
    EXPECT_LT(rows.back(), 75);
    EXPECT_GE(LeftmostDark(canvas), 125);
}

TEST_F(SceneObjectTest, OnDeleteMarksTheSceneModified)
{
    SSceneObject object;
    // The fresh edit profile from SetUp starts unmodified; OnDelete alone sets the flag.
    EXPECT_FALSE(EditProfile::GetInstance()->GetModifyFlag());
    object.OnDelete();
    EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag());
}

TEST_F(SceneObjectTest, NewPhotoHasItsDefaults)
{
    SPhotoObject photo;
    EXPECT_TRUE(photo.BoarderEnabled());
    EXPECT_EQ(photo.GetFrameName(), QStringLiteral("SZ078_L"));
    EXPECT_FALSE(photo.AlphaMaskEnabled());
    // A new photo's mask name is masknull even though the mask is off.
    EXPECT_EQ(photo.GetMaskName(), QStringLiteral("masknull"));
    EXPECT_EQ(photo.GetCropRect(), SRect());
    EXPECT_EQ(photo.GetAngle(), 0);
    EXPECT_TRUE(photo.GetImagePath().isEmpty());
    EXPECT_FALSE(photo.IsUpdateThreadRunning());
    // GetComplexBoarderByName looks the frame name up in the frame library, which is empty in this
    // fixture.
    EXPECT_EQ(photo.GetComplexBoarderByName(), nullptr);  // no frames in this program folder
}

TEST_F(SceneObjectTest, PhotoMaskAndFrameExcludeEachOther)
{
    SPhotoObject photo;
    // Turning the mask on switches the frame off and marks the mask for rebuilding.
    photo.EnalbeAlphaMask(true, QStringLiteral("heart"));
    EXPECT_TRUE(photo.AlphaMaskEnabled());
    EXPECT_FALSE(photo.BoarderEnabled());
    EXPECT_TRUE(photo.IsMaskUpdatePending());

    // Applying a frame switches the mask back off and replaces the frame name.
    photo.ApplyBoarder(QStringLiteral("Gold"));
    EXPECT_TRUE(photo.BoarderEnabled());
    EXPECT_FALSE(photo.AlphaMaskEnabled());
    EXPECT_EQ(photo.GetFrameName(), QStringLiteral("Gold"));

    // ClearBoarder only switches the frame off; the name stays for later use.
    photo.ClearBoarder();
    EXPECT_FALSE(photo.BoarderEnabled());
    EXPECT_EQ(photo.GetFrameName(), QStringLiteral("Gold"));

    // A copy made by copy construction loses the frame but keeps its name.
    SPhotoObject framed;
    framed.ApplyBoarder(QStringLiteral("Silver"));
    // Unlike assignment, copy construction gives the copy a new id.
    SPhotoObject copy(framed);
    EXPECT_FALSE(copy.BoarderEnabled());
    EXPECT_EQ(copy.GetFrameName(), QStringLiteral("Silver"));
    EXPECT_NE(copy.GetUniqueId(), framed.GetUniqueId());

    // Assignment keeps both switches as they were.
    SPhotoObject assigned;
    assigned = framed;
    EXPECT_TRUE(assigned.BoarderEnabled());
    EXPECT_EQ(assigned.GetFrameName(), QStringLiteral("Silver"));
    SPhotoObject masked;
    masked.EnalbeAlphaMask(true, QStringLiteral("oval"));
    assigned = masked;
    EXPECT_TRUE(assigned.AlphaMaskEnabled());
    EXPECT_FALSE(assigned.BoarderEnabled());
    EXPECT_EQ(assigned.GetMaskName(), QStringLiteral("oval"));

    // After OnResizeEnd a mask update is pending.
    photo.OnResizeEnd();
    EXPECT_TRUE(photo.IsMaskUpdatePending());
}

TEST_F(SceneObjectTest, PhotoLoadSetsTheCropOrFallsBackToTheBlankPhoto)
{
    const QString good = Picture(QStringLiteral("p.png"), 80, 60);
    SPhotoObject photo;
    // A readable picture sets the crop to the whole image, and the image width reported is that
    // crop's width.
    EXPECT_TRUE(photo.LoadImageW(good));
    EXPECT_EQ(photo.GetImagePath(), good);
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 80, 60));
    EXPECT_EQ(photo.GetImageWidth(), 80);
    EXPECT_TRUE(photo.BoarderEnabled());
    EXPECT_FALSE(photo.IsNullPhoto());

    // A file that is not a picture, a missing file and a bare name without an extension all fail
    // to load.
    const QString cases[] = {m_program.filePath(QStringLiteral("notes.txt")),
                             m_program.filePath(QStringLiteral("missing.png")), QStringLiteral("noextension")};
    for (const QString& bad : cases) {
        SPhotoObject empty;
        EXPECT_FALSE(empty.LoadImageW(bad)) << bad.toStdString();
        // On failure the photo shows the blank photo, reports itself a null photo, and crops the
        // whole 16 by 12 blank picture.
        EXPECT_EQ(empty.GetImagePath(), SPhotoObject::GetBlankPhotoPath());
        EXPECT_TRUE(empty.IsNullPhoto());
        EXPECT_EQ(empty.GetImageWidth(), 16);  // the blank photo is shown, whole
        EXPECT_EQ(empty.GetCropRect(), SRect(0, 0, 16, 12));
    }
}

TEST_F(SceneObjectTest, PhotoOfASceneIsShrunkToTheLargePhotoLimit)
{
    const QString path = Picture(QStringLiteral("big.png"), 80, 60);
    Preferences::m_bAutoResizeLargePhoto = true;
    Preferences::m_iAutoResizeLargePhoto_Width = 20;
    Preferences::m_iAutoResizeLargePhoto_Height = 20;
    SceneGraph graph;
    SPhotoObject photo(&graph);
    EXPECT_TRUE(photo.LoadImageW(path));
    // The 80 by 60 picture is shrunk to fit within 20 by 20 with its shape kept: 80 / 20 = 4
    // exceeds 60 / 20 = 3, so dividing by 4 gives 20 by 15.
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 20, 15));

    // Without a scene graph there is no limit.
    SPhotoObject loose;
    EXPECT_TRUE(loose.LoadImageW(path));
    EXPECT_EQ(loose.GetCropRect(), SRect(0, 0, 80, 60));
}

TEST_F(SceneObjectTest, PhotoCropFollowsTheRenderRect)
{
    SPhotoObject photo;
    ASSERT_TRUE(photo.LoadImageW(Picture(QStringLiteral("p.png"), 400, 200)));
    // A crop with zero width is ignored and the whole-image crop stays.
    photo.SetCropRect(SRect(5, 5, 5, 50));  // empty: ignored
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 400, 200));
    photo.SetRenderRect(SRect(0, 0, 100, 100));
    // For a square render rect the best fit is the widest centred square of the 400 by 200
    // picture: 200 by 200 starting at (400 - 200) / 2 = 100.
    EXPECT_EQ(photo.GetBestFitCropRect(), SRect(100, 0, 300, 200));
    // GetBestFitCropRect only reports the rectangle; AutoCropRect is what applies it.
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 400, 200));
    photo.AutoCropRect();
    EXPECT_EQ(photo.GetCropRect(), SRect(100, 0, 300, 200));
    EXPECT_EQ(photo.GetImageWidth(), 200);
    photo.SetBoundingBox(SRect(0, 0, 100, 100));
    // The zoom ratio compares the 100-unit box with the 200-pixel crop: 100 / 200 = 0.5.
    EXPECT_FLOAT_EQ(photo.GetImageZoomRatio(), 0.5f);
}

TEST_F(SceneObjectTest, FrameMarginsShapeTheAutoCrop)
{
    // A 100 x 100 frame picture whose window leaves 10 pixels left and right, 20 above and below.
    BoarderManager* frames = BoarderManager::GetInstance();
    // The frame picture is 100 by 100, so its margins scale with the render rect's size when it is
    // fitted.
    ASSERT_TRUE(frames->AddComplexBoarder(QStringLiteral("Gold"), Picture(QStringLiteral("gold.png"), 100, 100),
                                          QString(), QString(), QStringLiteral("other")));
    SComplexBoarder* gold = frames->GetComplexBoarder(QStringLiteral("Gold"));
    ASSERT_NE(gold, nullptr);
    gold->MarginLeft = 10;
    gold->MarginRight = 10;
    gold->MarginTop = 20;
    gold->MarginBottom = 20;
    // Registering a frame whose picture does not exist still succeeds; its margin of 50 shows
    // below that such a frame shapes nothing.
    ASSERT_TRUE(frames->AddComplexBoarder(QStringLiteral("Broken"), m_program.filePath(QStringLiteral("none.png")),
                                          QString(), QString(), QStringLiteral("other")));
    frames->GetComplexBoarder(QStringLiteral("Broken"))->MarginLeft = 50;

    SPhotoObject photo;
    ASSERT_TRUE(photo.LoadImageW(Picture(QStringLiteral("p.png"), 400, 200)));
    photo.SetRenderRect(SRect(0, 0, 200, 100));
    photo.ApplyBoarder(QStringLiteral("gold"));  // names are found without regard to case
    EXPECT_EQ(photo.GetComplexBoarderByName(), gold);
    // The window (20, 20, 180, 80) is 160 x 60: the widest centred part of that shape.
    photo.AutoCropRect();
    // Stretched to the 200 by 100 render rect, the margins become 20, 20, 20, 20; the 160 by 60
    // window is 8:3, and the widest 8:3 part of the picture is 400 by 150, centred at top (200 -
    // 150) / 2 = 25.
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 25, 400, 175));
    EXPECT_EQ(photo.GetBestFitCropRect(), SRect(0, 0, 400, 200));  // margins do not count here

    // Switched off, the named frame still shapes the crop.
    photo.SetCropRect(SRect(0, 0, 400, 200));
    photo.ClearBoarder();
    photo.AutoCropRect();
    // The frame name remains after ClearBoarder, so the margins of Gold still apply.
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 25, 400, 175));

    // A frame whose picture can't be read has no size to scale its margins by.
    photo.ApplyBoarder(QStringLiteral("Broken"));
    photo.AutoCropRect();
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 400, 200));
    photo.ApplyBoarder(QStringLiteral("Unknown"));
    EXPECT_EQ(photo.GetComplexBoarderByName(), nullptr);
    photo.AutoCropRect();
    // An unknown name finds no frame, so the crop falls back to the whole picture.
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 400, 200));
}

TEST_F(SceneObjectTest, NewPhotoFindsTheDefaultFrameInTheLibrary)
{
    // Registering a frame under the default name lets the factory's new photo resolve its frame in
    // the library.
    ASSERT_TRUE(BoarderManager::GetInstance()->AddComplexBoarder(
        QStringLiteral("SZ078_L"), Picture(QStringLiteral("SZ078_L.png"), 60, 60), QString(), QString(),
        QStringLiteral("other")));
    SceneGraph graph;
    SRect rect(0, 0, 100, 100);
    auto object = SSceneObject::CreateSceneObject(&graph, Picture(QStringLiteral("p.png"), 40, 30), rect, 0);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->BoarderEnabled());
    SBoarder* frame = object->GetComplexBoarderByName();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetName(), QStringLiteral("SZ078_L"));
}

TEST_F(SceneObjectTest, LazySetResourceLoadsOnlyANewPath)
{
    const QString first = Picture(QStringLiteral("a.png"), 30, 20);
    SPhotoObject photo;
    photo.LazySetResource(first, QStringLiteral("masknull"));
    // Results are read only after TerminateThread, by which point the lazily set picture's path
    // and whole-image crop are in place.
    photo.TerminateThread();
    EXPECT_EQ(photo.GetImagePath(), first);
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 30, 20));
    // The same path again does not reload: a crop set since stays.
    photo.SetCropRect(SRect(1, 1, 10, 10));
    // A path equal to the current one is not reloaded, so the crop set just before survives.
    photo.LazySetResource(first, QStringLiteral("masknull"));
    photo.TerminateThread();
    EXPECT_EQ(photo.GetCropRect(), SRect(1, 1, 10, 10));
    const QString second = Picture(QStringLiteral("b.png"), 12, 24);
    // A different path is loaded and resets the crop to that picture's whole 12 by 24 area.
    photo.LazySetResource(second, QStringLiteral("masknull"));
    photo.TerminateThread();
    EXPECT_EQ(photo.GetCropRect(), SRect(0, 0, 12, 24));
}

TEST_F(SceneObjectTest, ClipartLoadsOrShowsThePlaceholder)
{
    SClipartObject clipart;
    // The placeholder is shown, but the object keeps the file it was asked for, so a
    // scene saved meanwhile still names it.
    const QString unsupported = m_program.filePath(QStringLiteral("star.xyz"));
    // A file type that cannot be read and a missing file both fail; the width of 16 matches the
    // blank picture the fixture writes.
    EXPECT_FALSE(clipart.LoadImageW(unsupported));
    EXPECT_EQ(clipart.GetImagePath(), unsupported);
    EXPECT_EQ(clipart.GetImageWidth(), 16);
    const QString missing = m_program.filePath(QStringLiteral("gone.png"));
    EXPECT_FALSE(clipart.LoadImageW(missing));
    EXPECT_EQ(clipart.GetImagePath(), missing);
    EXPECT_EQ(clipart.GetImageWidth(), 16);

    const QString path = Picture(QStringLiteral("star.png"), 300, 10);
    EXPECT_TRUE(clipart.LoadImageW(path));
    EXPECT_EQ(clipart.GetImagePath(), path);
    clipart.SetBoundingBox(SRect(0, 0, 150, 40));
    // The ratio 0.5 is the width ratio 150 / 300; the height ratio 40 / 10 would be 4.
    EXPECT_FLOAT_EQ(clipart.GetImageZoomRatio(), 0.5f);
}

TEST_F(SceneObjectTest, ClipartAssignmentTakesOnlyTheShadowSwitch)
{
    SClipartObject source;
    source.SetImagePath(QStringLiteral("/pictures/star.png"));
    source.SetBoundingBox(SRect(1, 2, 3, 4));
    source.EnableShadow(true);
    source.ApplyShadowData(1, 2, 3, 4, kestrune::MakeColorRef(5, 6, 7));
    SClipartObject target;
    // Clipart assignment copies the path, the box and the shadow switch; offsets, alpha and colour
    // keep the target's own defaults of 12, 37 and 0, unlike the base assignment, which copies
    // them all.
    target = source;
    EXPECT_EQ(target.GetImagePath(), QStringLiteral("/pictures/star.png"));
    EXPECT_EQ(target.GetBoundingBox(), SRect(1, 2, 3, 4));
    EXPECT_TRUE(target.IsShadowEnabled());
    EXPECT_EQ(target.GetShadowOffsetX(), 12);
    EXPECT_EQ(target.GetShadowAlpha(), 37);
    EXPECT_EQ(target.GetShadowColor(), 0u);
}

TEST_F(SceneObjectTest, TextKeepsItsOwnShadowAndScales)
{
    STextObject text(nullptr);
    // A text object does not take the preference shadow: it starts off, with alpha 100, smoothing
    // 1, offsets 3 and no pending rebuild.
    EXPECT_FALSE(text.IsShadowEnabled());
    EXPECT_EQ(text.GetShadowAlpha(), 100);
    EXPECT_EQ(text.GetShadowSmooth(), 1);
    EXPECT_EQ(text.GetShadowOffsetX(), 3);
    EXPECT_EQ(text.GetShadowOffsetY(), 3);
    EXPECT_FALSE(text.IsShadowDirty());
    EXPECT_EQ(text.GetNaturalRect(), SRect(0, 0, 20, 20));

    // Twice the natural width, the same height.
    text.SetBoundingBox(SRect(100, 100, 140, 120));
    // The scales are the box size divided by the 20 by 20 natural rect: 40 / 20 = 2 and 20 / 20 =
    // 1.
    text.OnResizing();
    EXPECT_FLOAT_EQ(text.GetTextScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text.GetTextScaleY(), 1.0f);

    text.SetText(QString(5000, QLatin1Char('a')));
    // SetText keeps at most 4095 characters of a longer text.
    EXPECT_EQ(text.GetText().size(), 4095);
    text.SetText(QStringLiteral("Summer"));

    STextObject copy;
    // Text assignment copies the text, the scales, the format and, as in the base, the id.
    copy = text;
    EXPECT_EQ(copy.GetText(), QStringLiteral("Summer"));
    EXPECT_FLOAT_EQ(copy.GetTextScaleX(), 2.0f);
    EXPECT_EQ(copy.GetTextFormat(), text.GetTextFormat());
    EXPECT_EQ(copy.GetUniqueId(), text.GetUniqueId());
}

} // namespace

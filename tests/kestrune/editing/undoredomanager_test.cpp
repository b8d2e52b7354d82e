// The undo history: every kind of step undone and redone against a snapshot of the
// scene, the eight levels, scenes destroyed under their steps, submissions that must
// make nothing, a lazily loading photo's addition, and the pictures the steps hold.
#include "../scene/render_fixture.h"

#include "kestrune/editing/undoredomanager.h"
#include "kestrune/scene/clipartobject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include <functional>
#include <map>
#include <set>
#include <string>

using namespace rendertest;

namespace {

// Every helper and test reaches the undo manager through the edit profile, so steps the scene
// submits itself (Invert and Mirror below add records with no explicit submit) and steps the tests
// submit land in one history.
UndoRedoManager* Undo() { return EditProfile::GetInstance()->GetUndoManager(); }

// Writes a rect as left,top,right,bottom, so snapshot entries compare as strings and a failure
// prints the coordinates.
std::string Text(const SRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
           + std::to_string(r.bottom);
}

// Describes a picture as width x height # a hash of its bytes, so two textures compare equal by
// size and content whatever format each holds; a texture with no bitmap reads "none".
std::string Pixels(const TextureObject& texture)
{
    const QImage* bitmap = texture.GetRenderBitmap();
    if (!bitmap) return "none";
    // Converting first means the same pixels stored in two formats hash alike.
    const QImage argb = bitmap->convertToFormat(QImage::Format_ARGB32);
    return std::to_string(argb.width()) + "x" + std::to_string(argb.height()) + "#"
           + std::to_string(qHashBits(argb.constBits(), std::size_t(argb.sizeInBytes())));
}

// Every field an edit can change, per object (by id), and the drawing order. Render
// rects are brought up to date as a drawing would.
using Snapshot = std::map<std::string, std::string>;

// Keys every field by "#id." so objects are matched by id, not by index, while the "order" entry
// joins the prefixes in scene order (for example "#3.#5.#7.") so a restored object in the wrong
// layer shows as one differing entry.
Snapshot Snap(SceneGraph& graph)
{
    Snapshot s;
    for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
        SSceneObject* o = graph.GetSceneObject(i);
        const std::string p = "#" + std::to_string(o->GetUniqueId()) + ".";
        s["order"] += p;
        s[p + "type"] = std::to_string(o->GetObjectType());
        s[p + "box"] = Text(o->GetBoundingBox());
        // Reading the draw rect through the graph, not the object, is what brings it up to date
        // before it is recorded.
        s[p + "render"] = Text(graph.GetPhotoDrawRect(o));
        s[p + "angle"] = std::to_string(o->GetAngle());
        s[p + "shadow"] = std::to_string(o->IsShadowEnabled()) + "/" + std::to_string(o->GetShadowColor()) + "/"
                          + std::to_string(o->GetShadowAlpha()) + "/" + std::to_string(o->GetShadowSmooth()) + "/"
                          + std::to_string(o->GetShadowOffsetX()) + "/" + std::to_string(o->GetShadowOffsetY());
        s[p + "pixels"] = Pixels(o->GetTexture());
        s[p + "texture crop"] = Text(o->GetTexture().GetCropRect());
        s[p + "alpha"] = std::to_string(o->GetTexture().HasMask());
        // Path, crop, mask and frame exist only on photos, so only photos get these keys; a text
        // box or clipart lacks them on both sides.
        if (SPhotoObject* photo = o->CheckPhotoType()) {
            s[p + "path"] = photo->GetImagePath().toStdString();
            s[p + "crop"] = Text(photo->GetCropRect());
            s[p + "mask"] = std::to_string(photo->AlphaMaskEnabled()) + photo->GetMaskName().toStdString();
            s[p + "frame"] = std::to_string(photo->BoarderEnabled()) + photo->GetFrameName().toStdString();
        }
    }
    return s;
}

// Walks the union of both key sets and prints "(absent)" for a missing side, so an object present
// only before or only after fails once per field with the key named, rather than as one unreadable
// map mismatch.
void ExpectSame(const Snapshot& want, const Snapshot& got)
{
    std::set<std::string> keys;
    for (const auto& [k, v] : want) keys.insert(k);
    for (const auto& [k, v] : got) keys.insert(k);
    for (const std::string& k : keys) {
        const auto w = want.find(k), g = got.find(k);
        EXPECT_EQ(w == want.end() ? "(absent)" : w->second, g == got.end() ? "(absent)" : g->second) << k;
    }
}

// Public: the table's edits reach the scene through the fixture.
class UndoRedoTest : public RenderFixture {
public:
    using RenderFixture::AddPhoto;

    // The two saved pictures differ in shape (200 x 100 against 90 x 160), so swapping one for the
    // other changes size as well as pixels; the returned paths are what AddPhoto,
    // CreateSceneObject and LoadImageW load.
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_wide = Save(QStringLiteral("wide.png"), Quadrants(200, 100));
        m_tall = Save(QStringLiteral("tall.png"), Quadrants(90, 160));
    }

    // A photo, a text box and a clipart object, bottom to top, drawn once.
    void Build(SceneGraph& graph)
    {
        MakePage(graph, 1000, 800);
        m_photo = AddPhoto(graph, m_wide, SRect(100, 100, 300, 200));
        SRect textBox(50, 400, 350, 480), clipartBox(500, 500, 600, 580);
        // The last argument is passed as given; layer order follows creation, so the photo is at
        // the bottom and the clipart on top.
        m_text = graph.CreateSceneObject(QStringLiteral("NULL"), textBox, 1);
        m_clipart = graph.CreateSceneObject(m_tall, clipartBox, 2);
        ASSERT_TRUE(m_photo && m_text && m_clipart);
        // Each object's draw rect is computed once, so every object has a current render rect
        // before an edit reads it through GetRenderRect.
        for (int i = 0; i < graph.GetSceneObjectCount(); ++i) graph.GetPhotoDrawRect(i);
        // Whatever steps setup submitted are dropped, so a test's first submission is level 1.
        Undo()->ClearAllUndoInst();
    }

    // A move is recorded as a resize step whose crop is unchanged (an empty rect for anything but
    // a photo).
    static void Move(SceneGraph& g, SSceneObject* o, int dx, int dy)
    {
        // The rect before must be read before MoveSceneObjcet, and through the graph so it is
        // current; the rect after is read straight from the object.
        const SRect before = g.GetPhotoDrawRect(o);
        const SRect crop = o->CheckPhotoType() ? o->CheckPhotoType()->GetCropRect() : SRect();
        g.MoveSceneObjcet(o, dx, dy);
        Undo()->SubmitUndo_Resize(&g, o, before, o->GetRenderRect(), crop, crop);
    }

    // A photo whose picture is still being loaded.
    SPhotoObject* LazyPhoto(SceneGraph& graph)
    {
        // Lazy loading is switched on before the photo is added, so the picture arrives on a
        // loading thread; the tests check IsUpdateThreadRunning to know it has not yet.
        MakePage(graph, 1000, 1000);
        graph.SetLazyLoad(true);
        return AddPhoto(graph, m_wide, SRect(0, 0, 100, 100));
    }

    QString m_wide, m_tall;
    SPhotoObject* m_photo = nullptr;
    SSceneObject* m_text = nullptr;
    SSceneObject* m_clipart = nullptr;
};

} // namespace

TEST_F(UndoRedoTest, EachKindOfEditUndoesAndRedoesFieldByField)
{
    using Edit = std::function<void(UndoRedoTest&, SceneGraph&)>;
    // Each case runs on a freshly built scene; the whole snapshot must differ after the edit and
    // match it again after undo, redo and a second undo.
    const std::vector<std::pair<const char*, Edit>> edits{
        {"move photo (1)", [](UndoRedoTest& t, SceneGraph& g) { Move(g, t.m_photo, 30, -20); }},
        {"resize photo with a new crop (1)",
         [](UndoRedoTest& t, SceneGraph& g) {
             // Resize and crop go into one step, so undo must bring back the render rect and the
             // crop together.
             const SRect before = g.GetPhotoDrawRect(t.m_photo);
             const SRect oldCrop = t.m_photo->GetCropRect(), newCrop(20, 10, 120, 90);
             g.ResizeSceneObjcet(t.m_photo, SRect(100, 100, 260, 180), false);
             t.m_photo->SetCropRect(newCrop);
             Undo()->SubmitUndo_Resize(&g, t.m_photo, before, t.m_photo->GetRenderRect(), oldCrop, newCrop);
         }},
        {"resize clipart (1)",
         [](UndoRedoTest& t, SceneGraph& g) {
             const SRect before = g.GetPhotoDrawRect(t.m_clipart);
             g.ResizeSceneObjcet(t.m_clipart, SRect(480, 470, 640, 600), false);
             Undo()->SubmitUndo_Resize(&g, t.m_clipart, before, t.m_clipart->GetRenderRect(), {}, {});
         }},
        {"pixel effect (2)", [](UndoRedoTest& t, SceneGraph&) { t.m_photo->Invert(); }},
        {"quarter turn, new crop (3)", [](UndoRedoTest& t, SceneGraph&) { t.m_photo->RotateRight(); }},
        {"add photo (4)",
         [](UndoRedoTest& t, SceneGraph& g) {
             // The step is submitted after the photo is in the graph; undoing it must take the
             // photo out, which the "order" entry checks.
             SSceneObject* added = t.AddPhoto(g, t.m_tall, SRect(600, 50, 700, 200));
             Undo()->SubmitUndo(&g, SUndoInfo::ObjectAdded, added);
         }},
        {"delete text box from the middle layer (5)",
         [](UndoRedoTest& t, SceneGraph& g) {
             // The deletion is submitted while the text box is still in the graph, before
             // DeleteSceneObject; undo must put it back in the middle layer, between photo and
             // clipart.
             Undo()->SubmitUndo(&g, SUndoInfo::ObjectDeleted, t.m_text);
             g.DeleteSceneObject(t.m_text);
         }},
        {"rotate text box (6)",
         [](UndoRedoTest& t, SceneGraph& g) {
             // The angle before is read before RotateSceneObjcet, and the angle after from the
             // object, so the step matches what the object shows.
             const int before = t.m_text->GetAngle();
             g.RotateSceneObjcet(t.m_text, 45);
             Undo()->SubmitUndo_RotateObject(&g, t.m_text, before, t.m_text->GetAngle());
         }},
        {"drop shadow (7)",
         [](UndoRedoTest& t, SceneGraph& g) {
             SSceneObject* o = t.m_clipart;
             const bool on = o->IsShadowEnabled();
             const auto colour = o->GetShadowColor();
             const int a = o->GetShadowAlpha(), s = o->GetShadowSmooth(), x = o->GetShadowOffsetX(),
                       y = o->GetShadowOffsetY();
             // Toggling the shadow as well as changing its values makes the snapshot differ
             // whatever the clipart's settings were.
             o->EnableShadow(!on);
             o->ApplyShadowData(-7, 9, 80, 3, 0x00123456);
             // Every setting goes in as an old and a new value: enabled, colour, alpha 80, smooth
             // 3, offset x -7, offset y 9, the same numbers ApplyShadowData received as (-7, 9,
             // 80, 3, colour).
             Undo()->SubmitUndo_DropShadow(&g, o, on, !on, colour, 0x00123456, a, 80, s, 3, x, -7, y, 9);
         }},
        {"crop (8)",
         [](UndoRedoTest& t, SceneGraph& g) {
             const SRect before = t.m_photo->GetCropRect();
             t.m_photo->SetCropRect(SRect(40, 20, 140, 70));
             Undo()->SubmitUndo_CropPhoto(&g, t.m_photo, before, t.m_photo->GetCropRect());
         }},
        {"mask on, from neither mask nor frame (9)",
         [](UndoRedoTest& t, SceneGraph& g) {
             SPhotoObject* p = t.m_photo;
             const QString mask = p->GetMaskName(), frame = p->GetFrameName();
             const bool maskOn = p->AlphaMaskEnabled(), frameOn = p->BoarderEnabled();
             p->EnalbeAlphaMask(true, QStringLiteral("heart"));
             // The new values must match what the photo shows afterwards, or redo would not
             // reproduce the after snapshot: mask on with "heart", frame recorded as off.
             Undo()->SubmitUndo_Mask(&g, p, mask, p->GetMaskName(), maskOn, true, frame, frame, frameOn, false);
         }},
        {"frame on (9)",
         [](UndoRedoTest& t, SceneGraph& g) {
             SPhotoObject* p = t.m_photo;
             const QString mask = p->GetMaskName(), frame = p->GetFrameName();
             const bool maskOn = p->AlphaMaskEnabled(), frameOn = p->BoarderEnabled();
             p->ApplyBoarder(QStringLiteral("wood"));
             // Here the frame goes on with "wood" and the mask is recorded as off afterwards.
             Undo()->SubmitUndo_Mask(&g, p, mask, mask, maskOn, false, frame, QStringLiteral("wood"), frameOn, true);
         }},
        {"change picture (11)",
         [](UndoRedoTest& t, SceneGraph& g) {
             SPhotoObject* p = t.m_photo;
             const QString oldPath = p->GetImagePath();
             const SRect oldRect = g.GetPhotoDrawRect(p), oldCrop = p->GetCropRect();
             // Loading the tall picture and resizing to 90 x 160 (100..190 by 100..260) matches
             // its shape; path, rect and crop then go into one step so undo brings back all three
             // of the wide picture.
             p->LoadImageW(t.m_tall);
             g.ResizeSceneObjcet(p, SRect(100, 100, 190, 260), false);
             Undo()->SubmitUndo_ChangeImage(&g, p, oldPath, t.m_tall, oldRect, p->GetRenderRect(), oldCrop,
                                            p->GetCropRect());
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Destroying the profile before each case keeps levels and the modify flag from carrying
        // over from the previous edit.
        EditProfile::StaticDestroy();
        SceneGraph graph;
        Build(graph);
        const Snapshot before = Snap(graph);
        edit(*this, graph);
        const Snapshot after = Snap(graph);
        // Without a difference here, matching the before snapshot after undo would prove nothing.
        ASSERT_NE(before, after);
        ASSERT_EQ(Undo()->GetCurUndoLevel(), 1);
        // Clearing the flag first shows that the undo itself marks the scene modified.
        EditProfile::GetInstance()->SetModifyFlag(false);
        ASSERT_TRUE(Undo()->ApplyUndo(&graph));
        ExpectSame(before, Snap(graph));
        // The scene differs from what was saved last.
        EXPECT_TRUE(EditProfile::GetInstance()->GetModifyFlag());
        ASSERT_TRUE(Undo()->ApplyRedo(&graph));
        ExpectSame(after, Snap(graph));
        // And back once more: the steps hold, whatever they were applied through.
        ASSERT_TRUE(Undo()->ApplyUndo(&graph));
        ExpectSame(before, Snap(graph));
    }
}

TEST_F(UndoRedoTest, EightLevels)
{
    SceneGraph graph;
    Build(graph);
    UndoRedoManager* undo = Undo();
    // The angle is not really changed; each step only records to - 1 as its old angle and to as
    // its new one, which undo and redo then write to the text box.
    auto rotate = [&](int to) { undo->SubmitUndo_RotateObject(&graph, m_text, to - 1, to); };

    // Nine steps with room for eight: the first (0 to 1) is dropped, so the oldest kept is 1 to 2.
    for (int i = 1; i <= 9; ++i) rotate(i);
    ASSERT_EQ(undo->GetRecordCount(), 8);
    EXPECT_EQ(undo->GetCurUndoLevel(), 8);
    EXPECT_EQ(undo->GetMaxUndoLevel(), 8);
    EXPECT_EQ(undo->GetUndoInfo(0)->m_iNewAngle, 2);  // the first step is gone
    EXPECT_EQ(undo->GetUndoInfo(8), nullptr);
    EXPECT_EQ(undo->GetUndoInfo(-1), nullptr);

    // Past the oldest: eight undos, then nothing to undo and nothing changes.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(undo->ApplyUndo(&graph));
    // After eight undos the angle is the old angle of the oldest kept step, 1 rather than 0.
    EXPECT_EQ(m_text->GetAngle(), 1);
    EXPECT_FALSE(undo->CanUndo());
    EXPECT_FALSE(undo->ApplyUndo(&graph));
    EXPECT_EQ(undo->GetCurUndoLevel(), 0);
    EXPECT_EQ(m_text->GetAngle(), 1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(undo->ApplyRedo(&graph));
    EXPECT_FALSE(undo->CanRedo());
    EXPECT_FALSE(undo->ApplyRedo(&graph));
    // Eight redos end on the new angle of the last step, 9.
    EXPECT_EQ(m_text->GetAngle(), 9);

    // A new step after undos drops what could have been redone.
    undo->ClearAllUndoInst();
    // Three steps, two undone, leave level 1; the new step discards the two that could be redone,
    // giving 1 + 1 = 2 records.
    for (int i = 1; i <= 3; ++i) rotate(i);
    undo->ApplyUndo(&graph);
    undo->ApplyUndo(&graph);
    rotate(20);
    EXPECT_EQ(undo->GetRecordCount(), 2);
    EXPECT_EQ(undo->GetCurUndoLevel(), 2);
    EXPECT_EQ(undo->GetMaxUndoLevel(), 2);
    EXPECT_FALSE(undo->CanRedo());

    // Eight steps, three undone: the oldest goes first, then the redo tail, so five
    // remain with the new one (the documented order).
    undo->ClearAllUndoInst();
    // Eight steps, three undone, leave level 5 in a full history: the new step first drops the
    // oldest (new angle 1), leaving 7 at level 4, then the three redo steps, leaving 4, and adds
    // itself as the fifth. Index 0 is then new angle 2, index 3 new angle 5, index 4 new angle 30.
    for (int i = 1; i <= 8; ++i) rotate(i);
    for (int i = 0; i < 3; ++i) undo->ApplyUndo(&graph);
    rotate(30);
    ASSERT_EQ(undo->GetRecordCount(), 5);
    EXPECT_EQ(undo->GetCurUndoLevel(), 5);
    EXPECT_EQ(undo->GetMaxUndoLevel(), 5);
    EXPECT_EQ(undo->GetUndoInfo(0)->m_iNewAngle, 2);
    EXPECT_EQ(undo->GetUndoInfo(3)->m_iNewAngle, 5);
    EXPECT_EQ(undo->GetUndoInfo(4)->m_iNewAngle, 30);

    // The placeholders of the interface change nothing.
    undo->ResetAllUndoInst();
    EXPECT_EQ(undo->GetRecordCount(), 5);
}

TEST_F(UndoRedoTest, ADestroyedSceneTakesItsStepsAlong)
{
    SceneGraph kept;
    Build(kept);
    SPhotoObject* keptPhoto = m_photo;
    auto gone = std::make_unique<SceneGraph>();
    MakePage(*gone, 800, 600);
    SSceneObject* goneObject = AddPhoto(*gone, m_tall, SRect(10, 10, 100, 100));
    UndoRedoManager* undo = Undo();

    // Steps 0 to 4 alternate between the two scenes; the two undos leave steps 0 to 2 applied and
    // 3 and 4 to redo.
    Move(kept, keptPhoto, 10, 0);                                       // 0: kept
    undo->SubmitUndo(gone.get(), SUndoInfo::ObjectAdded, goneObject);  // 1: gone, holds a copy
    Move(kept, keptPhoto, 10, 0);                                       // 2: kept
    undo->SubmitUndo(gone.get(), SUndoInfo::ObjectDeleted, goneObject); // 3: gone
    gone->DeleteSceneObject(goneObject);
    Move(kept, keptPhoto, 10, 0);                                       // 4: kept
    ASSERT_TRUE(undo->ApplyUndo(&kept));                                // level 4: step 4 to redo
    ASSERT_TRUE(undo->ApplyUndo(&kept));                                // level 3: step 3 to redo

    // Only the graph is destroyed here; no call is made on the manager. Its steps 1 and 3 leave
    // with it, leaving 0, 2 and 4, with 0 and 2 applied, hence three records at level 2.
    gone.reset();
    EXPECT_EQ(undo->GetRecordCount(), 3);
    EXPECT_EQ(undo->GetCurUndoLevel(), 2);
    for (int i = 0; i < undo->GetRecordCount(); ++i) EXPECT_EQ(undo->GetUndoInfo(i)->m_pSceneGraph, &kept);

    // What is left runs on the scene that is left (and touches nothing freed).
    const int leftBefore = kept.GetPhotoDrawRect(keptPhoto).left;
    EXPECT_TRUE(undo->ApplyRedo(&kept));
    // The one redo left is step 4, a move of 10.
    EXPECT_EQ(kept.GetPhotoDrawRect(keptPhoto).left, leftBefore + 10);
    EXPECT_FALSE(undo->ApplyRedo(&kept));
    while (undo->ApplyUndo(&kept)) {
    }
    // Undoing steps 4, 2 and 0 moves back 30 from leftBefore + 10, to leftBefore - 20.
    EXPECT_EQ(kept.GetPhotoDrawRect(keptPhoto).left, leftBefore - 20);
}

TEST_F(UndoRedoTest, SubmissionsThatMakeNothing)
{
    SceneGraph graph;
    Build(graph);
    UndoRedoManager* undo = Undo();
    TextureObject& texture = m_photo->GetTexture();
    const SRect r = graph.GetPhotoDrawRect(m_photo);
    // Kinds 0, 12 and -4 give no step; the other cases pass a null scene or object, an unchanged
    // rect, a step for an object of the wrong kind, or a completion with no opened step.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"null scene graph", [&] { undo->SubmitUndo(nullptr, SUndoInfo::ObjectAdded, m_photo); }},
        {"null object", [&] { undo->SubmitUndo(&graph, SUndoInfo::ObjectDeleted, nullptr); }},
        {"kind 0", [&] { undo->SubmitUndo(&graph, 0, m_photo); }},
        {"kind 12", [&] { undo->SubmitUndo(&graph, 12, m_photo); }},
        {"negative kind", [&] { undo->SubmitUndo(&graph, -4, m_photo); }},
        {"resize to the same rect", [&] { undo->SubmitUndo_Resize(&graph, m_photo, r, r, {}, {}); }},
        {"resize without object", [&] { undo->SubmitUndo_Resize(&graph, nullptr, r, SRect(0, 0, 5, 5), {}, {}); }},
        {"rotate without scene", [&] { undo->SubmitUndo_RotateObject(nullptr, m_text, 0, 5); }},
        {"mask of a text box", [&] { undo->SubmitUndo_Mask(&graph, m_text, {}, {}, false, true, {}, {}, false, false); }},
        {"picture of a clipart object",
         [&] { undo->SubmitUndo_ChangeImage(&graph, m_clipart, m_tall, m_wide, r, r, {}, {}); }},
        {"pixel step of a text box", [&] { undo->SubmitUndo_PhotoProcessPrev(&graph, m_text, &texture); }},
        {"completion with nothing opened", [&] { undo->SubmitUndo_PhotoProcessPost(&graph, m_photo, &texture); }},
    };
    for (const auto& [name, submit] : cases) {
        SCOPED_TRACE(name);
        submit();
        // The counts accumulate across cases, so any case that records something fails from then
        // on.
        EXPECT_EQ(undo->GetRecordCount(), 0);
        EXPECT_EQ(undo->GetCurUndoLevel(), 0);
    }
    EXPECT_FALSE(undo->ApplyUndo(&graph));
    EXPECT_FALSE(undo->ApplyRedo(&graph));

    // Kind 10 is a step that writes nothing back; a kind with values submitted through
    // the generic call carries none and must not write zeros over the object.
    const Snapshot before = Snap(graph);
    // These three kinds are accepted through the generic call and make three records, yet undoing
    // and redoing all of them must leave every snapshot field as it was.
    undo->SubmitUndo(&graph, SUndoInfo::Reserved, m_photo);
    undo->SubmitUndo(&graph, SUndoInfo::Resize, m_photo);
    undo->SubmitUndo(&graph, SUndoInfo::PhotoProcess, m_photo);
    EXPECT_EQ(undo->GetRecordCount(), 3);
    while (undo->ApplyUndo(&graph)) {
    }
    while (undo->ApplyRedo(&graph)) {
    }
    ExpectSame(before, Snap(graph));
}

TEST_F(UndoRedoTest, APictureStepIsCompletedOnlyForItsOwnPhoto)
{
    SceneGraph graph;
    Build(graph);
    UndoRedoManager* undo = Undo();
    SPhotoObject* other = AddPhoto(graph, m_tall, SRect(700, 100, 790, 260));
    // The picture is taken before the step is opened, to compare after the redo.
    const std::string picture = Pixels(m_photo->GetTexture());

    // Opened for one photo, "completed" with another's picture: the step stays open,
    // and redoing an open step leaves the picture as it is.
    undo->SubmitUndo_PhotoProcessPrev(&graph, m_photo, &m_photo->GetTexture());
    undo->SubmitUndo_PhotoProcessPost(&graph, other, &other->GetTexture());
    undo->SubmitUndo_PhotoProcessAdvPost(&graph, m_photo, &m_photo->GetTexture(), SRect(0, 0, 5, 5));
    // Neither completion call adds a record; the one record is the step opened for m_photo.
    ASSERT_EQ(undo->GetRecordCount(), 1);
    EXPECT_FALSE(undo->GetUndoInfo(0)->m_bHasAfter);
    ASSERT_TRUE(undo->ApplyUndo(&graph));
    ASSERT_TRUE(undo->ApplyRedo(&graph));
    EXPECT_EQ(Pixels(m_photo->GetTexture()), picture);
}

TEST_F(UndoRedoTest, PictureStepsHoldNoMoreCopiesThanNeeded)
{
    SceneGraph graph;
    Build(graph);
    // Each effect submits its own step, giving the two records checked next.
    m_photo->Invert();
    m_photo->Mirror();
    UndoRedoManager* undo = Undo();
    ASSERT_EQ(undo->GetRecordCount(), 2);
    // The picture after the first effect is the one before the second, and the photo's
    // own picture is the second's after: three pictures for two steps.
    const uchar* firstAfter = undo->GetUndoInfo(0)->m_TextureAfter.GetRenderBitmap()->constBits();
    EXPECT_EQ(undo->GetUndoInfo(1)->m_TextureBefore.GetRenderBitmap()->constBits(), firstAfter);
    const QImage* shown = m_photo->GetTexture().GetRenderBitmap();
    EXPECT_EQ(undo->GetUndoInfo(1)->m_TextureAfter.GetRenderBitmap()->constBits(), shown->constBits());
    // The first step's before is a different buffer from its after, so the effect did make a new
    // picture.
    EXPECT_NE(undo->GetUndoInfo(0)->m_TextureBefore.GetRenderBitmap()->constBits(), firstAfter);
}

TEST_F(UndoRedoTest, AMoveUndoneAfterTheViewWasZoomedGoesBackToItsPlaceOnThePage)
{
    SceneGraph graph;
    Build(graph);
    const SRect box = m_photo->GetBoundingBox();
    Move(graph, m_photo, 40, 30);
    const SRect moved = m_photo->GetBoundingBox();
    ASSERT_NE(moved, box);

    // Zooming to 0.5 changes render rects but not the page; the move's undo must restore the
    // bounding box on the page, not a rect in the old zoom.
    graph.CalculateDrawRect(SRect(0, 0, 1200, 1000), 0.5f);
    graph.GetPhotoDrawRect(m_photo);
    ASSERT_TRUE(Undo()->ApplyUndo(&graph));
    EXPECT_EQ(m_photo->GetBoundingBox(), box);
    ASSERT_TRUE(Undo()->ApplyRedo(&graph));
    EXPECT_EQ(m_photo->GetBoundingBox(), moved);

    // An object put back by an undo has not been drawn since: the move's undo still
    // places it on the page.
    Undo()->SubmitUndo(&graph, SUndoInfo::ObjectDeleted, m_photo);
    graph.DeleteSceneObject(m_photo);
    ASSERT_TRUE(Undo()->ApplyUndo(&graph));
    // The photo was the bottom layer, so the deletion's undo puts it back at index 0.
    SSceneObject* back = graph.GetSceneObject(0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetRenderZoom(), 0.0f);
    EXPECT_EQ(back->GetBoundingBox(), moved);
    // This undo is the move, recorded before the deletion and now applied to the object the
    // deletion's undo put back.
    ASSERT_TRUE(Undo()->ApplyUndo(&graph));
    EXPECT_EQ(back->GetBoundingBox(), box);
}

namespace {

// Processes events in slices of up to 50 ms until the photo's loading thread stops, returning
// false after 60 s so a load that never ends fails the test instead of hanging it.
bool ServeUntilLoaded(const SPhotoObject* photo)
{
    const QDeadlineTimer deadline(60000);
    while (photo->IsUpdateThreadRunning()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

TEST_F(UndoRedoTest, ALazilyLoadingPhotosAdditionTakesUpThePictureWhenItArrives)
{
    SceneGraph graph;
    SPhotoObject* photo = LazyPhoto(graph);
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->IsUpdateThreadRunning());
    Undo()->SubmitUndo(&graph, SUndoInfo::ObjectAdded, photo);
    const SUndoInfo* record = Undo()->GetUndoInfo(0);
    ASSERT_NE(record, nullptr);
    // When the step is submitted the picture has not arrived, so the record's object has no bitmap
    // yet.
    EXPECT_EQ(record->m_pObject->GetTexture().GetRenderBitmap(), nullptr);

    ASSERT_TRUE(ServeUntilLoaded(photo));
    const std::string picture = Pixels(photo->GetTexture());
    ASSERT_NE(picture, "none");
    // Once loaded, the record's object holds the same picture and box as the photo, without
    // another submission.
    EXPECT_EQ(Pixels(record->m_pObject->GetTexture()), picture);
    EXPECT_EQ(record->m_pObject->GetBoundingBox(), photo->GetBoundingBox());
    const SRect box = photo->GetBoundingBox();

    // Undo removes the added photo; redo must bring it back with the loaded picture and box, not
    // the empty one of the submission.
    ASSERT_TRUE(Undo()->ApplyUndo(&graph));
    EXPECT_EQ(graph.GetSceneObjectCount(), 0);
    ASSERT_TRUE(Undo()->ApplyRedo(&graph));
    ASSERT_EQ(graph.GetSceneObjectCount(), 1);
    EXPECT_EQ(Pixels(graph.GetSceneObject(0)->GetTexture()), picture);
    EXPECT_EQ(graph.GetSceneObject(0)->GetBoundingBox(), box);
}

TEST_F(UndoRedoTest, DeletingAPhotoStillLoadingKeepsItsPictureForTheUndo)
{
    SceneGraph graph;
    SPhotoObject* photo = LazyPhoto(graph);
    ASSERT_NE(photo, nullptr);
    Undo()->SubmitUndo(&graph, SUndoInfo::ObjectDeleted, photo);
    graph.DeleteSceneObject(photo);
    ASSERT_TRUE(Undo()->ApplyUndo(&graph));
    ASSERT_EQ(graph.GetSceneObjectCount(), 1);
    // 200 is the width of the wide picture, so the object put back holds the loaded picture even
    // though it was deleted while loading.
    EXPECT_EQ(graph.GetSceneObject(0)->GetTexture().GetBitmapWidth(), 200);
}

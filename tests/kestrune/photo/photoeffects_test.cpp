// The effects of a photo: each one undo step and an edit of the scene, photos without
// a picture left alone, the quarter turns' new crop, the free rotation's box, the reset
// to the file's pixels and the relative brightness step.
#include "../scene/render_fixture.h"

#include "kestrune/editing/editprofile.h"
#include "kestrune/effects/effects.h"

#include <functional>

using namespace rendertest;

namespace {

class PhotoEffectsTest : public RenderFixture {
protected:
    int UndoLevel() { return EditProfile::GetInstance()->GetUndoManager()->GetCurUndoLevel(); }
    bool Modified() { return EditProfile::GetInstance()->GetModifyFlag(); }

    // A photo of a 400 x 300 picture (four quadrants, a white bar off the centre) in a
    // 200 x 150 box.
    std::unique_ptr<SPhotoObject> Photo()
    {
        auto photo = std::make_unique<SPhotoObject>();
        photo->SetBoarderEnabled(false);
        QImage picture = Quadrants(400, 300);
        QPainter(&picture).fillRect(250, 40, 80, 50, Qt::white);
        EXPECT_TRUE(photo->LoadImageW(Save(QStringLiteral("photo.png"), picture)));
        photo->SetBoundingBox(SRect(100, 100, 300, 250));
        // The undo steps name the scene the photo is in; a photo of no scene makes none.
        photo->SetSceneGraph(&m_graph);
        EditProfile::GetInstance()->SetModifyFlag(false);
        return photo;
    }
    SceneGraph m_graph;
    static QImage Picture(SPhotoObject& photo) { return *photo.GetTexture().GetRenderBitmap(); }
};

using Operation = std::pair<const char*, std::function<void(SPhotoObject&)>>;

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> all{
        {"Mirror", [](SPhotoObject& p) { p.Mirror(); }},
        {"Flip", [](SPhotoObject& p) { p.Flip(); }},
        {"Invert", [](SPhotoObject& p) { p.Invert(); }},
        {"Emboss", [](SPhotoObject& p) { p.Emboss(3); }},
        {"Contrast", [](SPhotoObject& p) { p.Contrast(150); }},
        {"Brightness", [](SPhotoObject& p) { p.Brightness(150); }},
        {"Saturation", [](SPhotoObject& p) { p.Saturation(150, 120); }},
        {"AutoColorLevel", [](SPhotoObject& p) { p.AutoColorLevel(); }},
        {"AutoContrast", [](SPhotoObject& p) { p.AutoContrast(); }},
        {"AutoColorEnchance", [](SPhotoObject& p) { p.AutoColorEnchance(); }},
        {"Blur", [](SPhotoObject& p) { p.Blur(4); }},
        {"Sharpen", [](SPhotoObject& p) { p.Sharpen(); }},
        {"ScratchRemoval", [](SPhotoObject& p) { p.ScratchRemoval(); }},
        {"ZoomBlur", [](SPhotoObject& p) { p.ZoomBlur(5); }},
        {"RadialBlur", [](SPhotoObject& p) { p.RadialBlur(5); }},
        {"GrayScale", [](SPhotoObject& p) { p.GrayScale(); }},
        {"RotateLeft", [](SPhotoObject& p) { p.RotateLeft(); }},
        {"RotateRight", [](SPhotoObject& p) { p.RotateRight(); }},
        {"Rotate", [](SPhotoObject& p) { p.Rotate(30.0f); }},
        {"Negative", [](SPhotoObject& p) { p.Negative(); }},
        {"ClearEffect", [](SPhotoObject& p) { p.ClearEffect(); }},
    };
    return all;
}

TEST_F(PhotoEffectsTest, EachEffectIsOneUndoStepAndAnEdit)
{
    for (const auto& [name, operation] : Operations()) {
        SCOPED_TRACE(name);
        EditProfile::StaticDestroy();
        auto photo = Photo();
        const QImage before = Picture(*photo);
        operation(*photo);
        EXPECT_EQ(UndoLevel(), 1);
        EXPECT_TRUE(Modified());
        // Every effect but the reset (of an unchanged photo) changes the picture.
        if (std::string(name) != "ClearEffect") EXPECT_NE(Picture(*photo), before);
        else EXPECT_EQ(Picture(*photo), before);
    }
}

TEST_F(PhotoEffectsTest, APhotoWithoutAPictureIsLeftAlone)
{
    for (const auto& [name, operation] : Operations()) {
        SCOPED_TRACE(name);
        EditProfile::StaticDestroy();
        SPhotoObject photo;
        photo.SetBoundingBox(SRect(10, 20, 110, 70));
        operation(photo);
        EXPECT_EQ(UndoLevel(), 0);
        EXPECT_FALSE(Modified());
        EXPECT_EQ(photo.GetBoundingBox(), SRect(10, 20, 110, 70));
        EXPECT_EQ(photo.GetTexture().GetRenderBitmap(), nullptr);
    }
    SPhotoObject photo;
    photo.AdjustContrast(20);
    EXPECT_EQ(photo.GetContrastLevel(), 0);
    EXPECT_FALSE(Modified());
}

TEST_F(PhotoEffectsTest, EffectsMatchThePictureOperations)
{
    auto photo = Photo();
    const QImage before = Picture(*photo);
    photo->Sharpen();
    EXPECT_EQ(Picture(*photo), *kestrune::effects::Sharpen(before));
    photo->Saturation(200, 100);
    EXPECT_EQ(Picture(*photo), *kestrune::effects::HueSaturation(*kestrune::effects::Sharpen(before), 200, 100));
}

TEST_F(PhotoEffectsTest, QuarterTurnsCropAgainForTheVisibleArea)
{
    auto photo = Photo();
    photo->SetRenderRect(SRect(0, 0, 200, 150));
    photo->RotateRight();
    EXPECT_EQ(photo->GetTexture().GetBitmapWidth(), 300);
    EXPECT_EQ(photo->GetTexture().GetBitmapHeight(), 400);
    // The largest centred 4 : 3 part of the 300 x 400 picture.
    EXPECT_EQ(photo->GetCropRect(), SRect(0, 87, 300, 312));
    EXPECT_EQ(photo->GetBoundingBox(), SRect(100, 100, 300, 250));
    // The turned picture's top-left quadrant is the old bottom-left (blue).
    EXPECT_EQ(Picture(*photo).pixel(10, 10), kBlue);

    // Never drawn: the box gives the proportions.
    auto fresh = Photo();
    fresh->RotateLeft();
    EXPECT_EQ(fresh->GetCropRect(), SRect(0, 87, 300, 312));
    EXPECT_EQ(Picture(*fresh).pixel(10, 10), kGreen);
}

TEST_F(PhotoEffectsTest, FreeRotationKeepsTheBoxCentredAndSized)
{
    auto photo = Photo();
    photo->Rotate(45.0f);
    // The picture keeps its size, so does the box.
    EXPECT_EQ(photo->GetTexture().GetBitmapWidth(), 400);
    EXPECT_EQ(photo->GetBoundingBox(), SRect(100, 100, 300, 250));
    EXPECT_EQ(qAlpha(Picture(*photo).pixel(0, 0)), 0);
    EXPECT_EQ(photo->GetAngle(), 0);  // the pixels turn, not the object
}

TEST_F(PhotoEffectsTest, ClearEffectGivesBackTheFileWithTheCrop)
{
    auto photo = Photo();
    const QImage file = Picture(*photo);
    photo->SetCropRect(SRect(10, 20, 210, 170));
    photo->Blur(8);
    photo->Invert();
    photo->GrayScale();
    ASSERT_NE(Picture(*photo), file);
    photo->ClearEffect();
    EXPECT_EQ(Picture(*photo), file);
    EXPECT_EQ(photo->GetCropRect(), SRect(10, 20, 210, 170));
    EXPECT_EQ(UndoLevel(), 4);
}

TEST_F(PhotoEffectsTest, AdjustContrastStepsFromTheLastLevel)
{
    auto photo = Photo();
    photo->AdjustContrast(20);
    EXPECT_EQ(Picture(*photo).pixel(10, 10), qRgb(0xE0 + 20, 0x20 + 20, 0x20 + 20));
    photo->AdjustContrast(30);
    EXPECT_EQ(Picture(*photo).pixel(10, 10), qRgb(0xE0 + 30, 0x20 + 30, 0x20 + 30));
    EXPECT_EQ(photo->GetContrastLevel(), 30);
    EXPECT_EQ(UndoLevel(), 0);
    EXPECT_TRUE(Modified());
}

TEST_F(PhotoEffectsTest, AnEffectShowsAtTheNextDrawing)
{
    SceneGraph graph;
    MakePage(graph, 120, 90);
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(120, 90)), SRect(0, 0, 120, 90));
    ASSERT_NE(photo, nullptr);
    QImage shot = Draw(graph, SceneGraph::RenderRelease, 120, 90);
    EXPECT_EQ(shot.pixel(20, 20), kRed);
    photo->Mirror();
    shot = Draw(graph, SceneGraph::RenderRelease, 120, 90);
    EXPECT_EQ(shot.pixel(20, 20), kGreen);
}

} // namespace

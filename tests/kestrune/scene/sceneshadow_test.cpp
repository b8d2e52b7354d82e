// The drop shadow of a drawn object: the size of the shadow picture and its margins,
// when it is made again, and the settings from files that must not break it.
#include "render_fixture.h"

#include <climits>

using namespace rendertest;

namespace {

class ShadowTest : public RenderFixture {
protected:
    // A photo with the default shadow whose scaled bitmap is made for rect.
    std::unique_ptr<SPhotoObject> Photo(const SRect& rect)
    {
        auto photo = std::make_unique<SPhotoObject>();
        photo->SetBoarderEnabled(false);
        EXPECT_TRUE(photo->LoadImageW(Save(QStringLiteral("p.png"), Quadrants(80, 60))));
        photo->EnableShadow(true);
        photo->GetTexture().RefreshCache(nullptr, rect);
        return photo;
    }
    static QSize ShadowSize(const SSceneObject& o) { return o.GetShadowBitmap() ? o.GetShadowBitmap()->size() : QSize(); }
};

TEST_F(ShadowTest, SizeAndMarginsFollowTheDrawnSize)
{
    struct Case {
        SRect rect;
        QSize bitmap;
        SSize margin;
    };
    // 200 x 100 at half size: 100 x 50, grown by offset 12 and smooth 5; margins 17 / 0.5 / 2.
    // 600 x 300 is held to 128 across: 128 x 64 (s = 128 / 600), margins 8.5 / s = 39.8.
    for (const Case& c : {Case{{0, 0, 200, 100}, {117, 67}, {17, 17}}, Case{{0, 0, 600, 300}, {145, 81}, {39, 39}}}) {
        auto photo = Photo(c.rect);
        photo->PrepareShadow(c.rect, c.rect);
        EXPECT_EQ(ShadowSize(*photo), c.bitmap);
        EXPECT_EQ(photo->GetShadowMargin(), c.margin);
    }
}

TEST_F(ShadowTest, APrecisionBelowOneActsAsOne)
{
    for (int precision : {0, -3, 1}) {
        SCOPED_TRACE(precision);
        const SRect rect(0, 0, 60, 40);
        auto photo = Photo(rect);
        photo->SetShadowPrecision(precision);
        photo->PrepareShadow(rect, rect);
        EXPECT_EQ(ShadowSize(*photo), QSize(77, 57));
        EXPECT_EQ(photo->GetShadowMargin(), SSize(8, 8));
        EXPECT_EQ(photo->GetShadowPrecision(), precision);  // the setting stays
    }
}

TEST_F(ShadowTest, NoShadowForAnEmptyFrameOrOneThatCannotBeMade)
{
    const SRect rect(0, 0, 60, 40);
    auto photo = Photo(rect);
    photo->PrepareShadow(rect, rect);
    ASSERT_NE(photo->GetShadowBitmap(), nullptr);
    photo->PrepareShadow(SRect(0, 0, 0, 40), SRect(5, 5, 5, 5));
    EXPECT_EQ(photo->GetShadowBitmap(), nullptr);
    // A frame wider than an int can say: worked out in 64 bits; at 128 pixels across
    // it is less than a pixel high, so there is nothing to cast.
    photo->PrepareShadow(SRect(INT_MIN, 0, INT_MAX, 40), SRect(INT_MIN, 0, INT_MAX, 40));
    EXPECT_EQ(photo->GetShadowBitmap(), nullptr);

    // Offsets and smoothness as a hostile file may give them: computed without
    // overflow, and a shadow picture too large to make is no shadow.
    for (const auto& [x, y, smooth] : std::vector<std::tuple<int, int, int>>{
             {INT_MAX, INT_MAX, 5}, {INT_MIN, INT_MIN, 5}, {12, 12, INT_MAX}, {INT_MIN, 12, INT_MIN}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y << "," << smooth);
        photo->ApplyShadowData(12, 12, 37, 5, 0);
        photo->PrepareShadow(rect, rect);
        ASSERT_EQ(ShadowSize(*photo), QSize(47, 37));  // 30 x 20 grown by 12 + 5
        photo->ApplyShadowData(x, y, 37, smooth, 0);
        photo->PrepareShadow(rect, rect);
        EXPECT_EQ(photo->GetShadowBitmap(), nullptr);
    }
    // A smoothness below 2 acts as 2.
    photo->ApplyShadowData(12, 12, 37, INT_MIN, 0);
    photo->PrepareShadow(rect, rect);
    EXPECT_EQ(ShadowSize(*photo), QSize(44, 34));
}

TEST_F(ShadowTest, DrawnUnderThePhotoAndMadeAgainOnlyWhenNeeded)
{
    SceneGraph graph;
    MakePage(graph, 200, 160, qRgb(255, 255, 255));
    SPhotoObject* photo = AddPhoto(graph, Save(QStringLiteral("q.png"), Quadrants(80, 60)), SRect(20, 20, 100, 80));
    ASSERT_NE(photo, nullptr);
    photo->SetBoarderEnabled(false);
    photo->EnableShadow(true);
    QImage shot = Draw(graph, SceneGraph::RenderRelease, 200, 160);
    const QImage* first = photo->GetShadowBitmap();
    ASSERT_NE(first, nullptr);
    // Grey below and right of the photo, white above and left.
    EXPECT_LT(qRed(shot.pixel(90, 90)), 230);
    EXPECT_LT(qRed(shot.pixel(105, 60)), 230);
    EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(30, 30), kRed);

    Draw(graph, SceneGraph::RenderRelease, 200, 160);
    EXPECT_EQ(photo->GetShadowBitmap(), first);  // unchanged object: the same bitmap
    photo->ApplyShadowData(12, 12, 37, 5, kestrune::MakeColorRef(255, 0, 0));
    shot = Draw(graph, SceneGraph::RenderRelease, 200, 160);
    ASSERT_NE(photo->GetShadowBitmap(), nullptr);
    EXPECT_GT(qRed(shot.pixel(90, 90)), qGreen(shot.pixel(90, 90)));  // red now

    photo->EnableShadow(false);
    shot = Draw(graph, SceneGraph::RenderRelease, 200, 160);
    EXPECT_EQ(photo->GetShadowBitmap(), nullptr);
    EXPECT_EQ(shot.pixel(90, 90), qRgb(255, 255, 255));
}

} // namespace

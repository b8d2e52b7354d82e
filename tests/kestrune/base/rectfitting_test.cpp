// Rectangle fitting: the documented layouts, pinned exactly.
#include "kestrune/base/rectfitting.h"

#include <QtGui/QTransform>

#include <gtest/gtest.h>

namespace {

// One case for a fitting function: the source s, the destination d, the rectangle the call must
// return, and the ratio it must write through its out-pointer. The name labels any failure.
struct FitCase {
    const char* name;
    SRect s;
    SRect d;
    SRect expected;
    float ratio;
};

TEST(RectFitting, ResizeRectShrinksButNeverEnlarges)
{
    // Worked numbers for the first case: the ratios are 200/400 = 0.5 and 200/300 ≈ 0.67. The
    // smaller one, 0.5, gives 200x150, centred as (200 - 150) / 2 = 25. Once the ratio would pass
    // 1, the source keeps its own size and is centred, as in the second case.
    const FitCase cases[] = {
        {"shrinks to fit", {0, 0, 400, 300}, {0, 0, 200, 200}, {0, 25, 200, 175}, 0.5f},
        {"fits already: centred at size", {0, 0, 400, 300}, {0, 0, 800, 800}, {200, 250, 600, 550}, 1.0f},
        {"offset destination", {5, 5, 105, 55}, {10, 20, 60, 45}, {10, 20, 60, 45}, 0.5f},
    };
    for (const FitCase& c : cases) {
        // Seeded with -1, so a call that never writes the ratio fails the check below.
        float ratio = -1;
        EXPECT_EQ(ResizeRect(c.s, c.d, &ratio), c.expected) << c.name;
        EXPECT_EQ(ratio, c.ratio) << c.name;
    }
}

TEST(RectFitting, ZoomRectScalesBothWays)
{
    // For the first case, 800/400 = 2 and 800/300 ≈ 2.67. The smaller one, 2, gives 800x600,
    // offset by (800 - 600) / 2 = 100. In the second case the 66-wide result is centred in the
    // 100-wide destination: (100 - 66) / 2 = 17, so it runs from 10 + 17 = 27 to 93.
    const FitCase cases[] = {
        {"enlarges", {0, 0, 400, 300}, {0, 0, 800, 800}, {0, 100, 800, 700}, 2.0f},
        // 50/300 as a 32-bit real: the width truncates to 66 and the height stays 50.
        {"float ratio, double product", {0, 0, 400, 300}, {10, 10, 110, 60}, {27, 10, 93, 60}, 50.0f / 300.0f},
        {"square, tie takes t", {0, 0, 100, 100}, {0, 0, 50, 50}, {0, 0, 50, 50}, 0.5f},
    };
    for (const FitCase& c : cases) {
        float ratio = -1;
        EXPECT_EQ(ZoomRect(c.s, c.d, &ratio), c.expected) << c.name;
        EXPECT_EQ(ratio, c.ratio) << c.name;
    }
}

// The empties are zero width, zero height, a rectangle whose left passes its right, and the
// default rectangle. Each must give the default rectangle from every function, either way round.
TEST(RectFitting, EmptyOperandsGiveZeroAndLeaveRatioAlone)
{
    const SRect full(0, 0, 100, 100);
    const SRect empties[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {10, 10, 5, 20}, {}};
    for (const SRect& e : empties) {
        float ratio = 7.0f;
        EXPECT_EQ(ResizeRect(e, full, &ratio), SRect());
        EXPECT_EQ(ResizeRect(full, e, &ratio), SRect());
        EXPECT_EQ(ZoomRect(e, full, &ratio), SRect());
        EXPECT_EQ(ZoomRect(full, e, &ratio), SRect());
        // The same ratio variable passes through all four fitting calls, so this one check shows
        // that none of them wrote to it.
        EXPECT_EQ(ratio, 7.0f);
        EXPECT_EQ(CalcBestClip(e, full), SRect());
        EXPECT_EQ(CalcBestClip(full, e), SRect());
    }
}

TEST(RectFitting, CenterRectUsesIntegerHalves)
{
    // Half of 5 is 2 in integer division. Two either side of the centre 5 gives 3..7, so an odd
    // size comes out one smaller. The second line has centre (20, 30) and halves 2 and 3, which
    // gives (18, 27, 22, 33).
    EXPECT_EQ(CenterRect({0, 0, 5, 5}, {0, 0, 10, 10}), SRect(3, 3, 7, 7));
    EXPECT_EQ(CenterRect({0, 0, 4, 6}, {10, 20, 30, 40}), SRect(18, 27, 22, 33));
}

TEST(RectFitting, CalcBestClipCoversFromTopLeft)
{
    // The result covers the destination rather than fitting inside it. Here max(100/200, 100/100)
    // = 1, so the source keeps its 200x100 size at the destination's corner.
    EXPECT_EQ(CalcBestClip({0, 0, 200, 100}, {0, 0, 100, 100}), SRect(0, 0, 200, 100));
    EXPECT_EQ(CalcBestClip({0, 0, 100, 200}, {0, 0, 100, 100}), SRect(0, 0, 100, 200));
    // Placed at the destination's corner, reaching past it only on one side.
    EXPECT_EQ(CalcBestClip({0, 0, 400, 300}, {50, 60, 250, 210}), SRect(50, 60, 250, 210));
    // max(100/300, 50/100) = 0.5 scales 300x100 to 150x50, placed at (10, 10).
    EXPECT_EQ(CalcBestClip({0, 0, 300, 100}, {10, 10, 110, 60}), SRect(10, 10, 160, 60));
}

TEST(RectFitting, CheckSizeEnforcesFourByFour)
{
    const std::pair<SRect, SRect> cases[] = {
        {{10, 10, 12, 30}, {10, 10, 14, 30}},
        {{10, 10, 5, 5}, {10, 10, 14, 14}},
        {{0, 0, 4, 4}, {0, 0, 4, 4}},
    };
    // The structured binding copies each pair, so CheckSize changes only this copy of in.
    for (auto [in, expected] : cases) {
        CheckSize(in);
        // The left and top stay put and the width and height grow to at least 4: 2 wide becomes
        // 14, and the inverted (10, 10, 5, 5) becomes (10, 10, 14, 14).
        EXPECT_EQ(in, expected);
    }
}

TEST(RectFitting, TransformPointMapsThroughTheInverse)
{
    QTransform rotation;
    rotation.translate(50, 50).rotate(90).translate(-50, -50);
    const QTransform copy = rotation;
    EXPECT_EQ(TransformPoint(rotation, {50, 0}), SPoint(0, 50));
    // The transform passed in must come back unchanged after its inverse is used.
    EXPECT_EQ(rotation, copy);

    QTransform scale = QTransform::fromScale(2, 4);
    // The inverse of a scale by (2, 4) takes (10, 10) to (5, 2.5).
    EXPECT_EQ(TransformPoint(scale, {10, 10}), SPoint(5, 3));  // 2.5 rounds to 3

    // A singular transform has no inverse: the point stays where it is.
    EXPECT_EQ(TransformPoint(QTransform::fromScale(0, 1), {7, 9}), SPoint(7, 9));
}

} // namespace

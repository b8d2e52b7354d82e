// The integer rectangle: exclusive right and bottom edges, saturating arithmetic.
#include "kestrune/base/rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Rect, EdgesAreExclusive)
{
    // Width is 30 - 10 = 20 and height is 60 - 20 = 40. The centre is ((10 + 30) / 2, (20 + 60) /
    // 2), which is (20, 40).
    const SRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_TRUE(r.PtInRect({10, 20}));
    EXPECT_FALSE(r.PtInRect({30, 20}));
    EXPECT_FALSE(r.PtInRect({10, 60}));
    EXPECT_EQ(r.ToQRect(), QRect(10, 20, 20, 40));
    EXPECT_EQ(SRect::FromQRect(QRect(10, 20, 20, 40)), r);
    EXPECT_EQ(r.CenterPoint(), SPoint(20, 40));
}

TEST(Rect, Emptiness)
{
    EXPECT_TRUE(SRect(0, 0, 0, 5).IsRectEmpty());
    // right 4 is less than left 5, so the rect is empty.
    EXPECT_TRUE(SRect(5, 5, 4, 10).IsRectEmpty());
    EXPECT_FALSE(SRect(0, 0, 1, 1).IsRectEmpty());
    EXPECT_TRUE(SRect().IsRectNull());
}

TEST(Rect, IntersectionAndUnion)
{
    SRect r;
    EXPECT_TRUE(r.IntersectRect({0, 0, 10, 10}, {5, 5, 20, 20}));
    EXPECT_EQ(r, SRect(5, 5, 10, 10));
    EXPECT_FALSE(r.IntersectRect({0, 0, 10, 10}, {10, 0, 20, 10}));  // touching edges do not overlap
    // A failed intersection leaves r all zero.
    EXPECT_EQ(r, SRect());
    EXPECT_TRUE(r.UnionRect({0, 0, 10, 10}, {5, 5, 20, 20}));
    EXPECT_EQ(r, SRect(0, 0, 20, 20));
    // A union with an empty rect yields the other rect unchanged.
    EXPECT_TRUE(r.UnionRect({}, {1, 2, 3, 4}));
    EXPECT_EQ(r, SRect(1, 2, 3, 4));
}

TEST(Rect, ExtremeValuesSaturate)
{
    const SRect huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    // INT_MAX - INT_MIN would overflow int, so the width saturates.
    EXPECT_EQ(huge.Width(), INT_MAX);
    SRect r(INT_MAX - 5, 0, INT_MAX, 10);
    // Moving right past INT_MAX clamps it at INT_MAX.
    r.OffsetRect(100, 0);
    EXPECT_EQ(r.right, INT_MAX);
    r.NormalizeRect();
    EXPECT_LE(r.left, r.right);
}

} // namespace

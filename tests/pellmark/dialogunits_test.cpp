// Dialog units to pixels by the classic rule.
#include "kestrune/ui/widgets.h"

#include <QtGui/QFont>

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, ScaleByBaseUnits)
{
    struct Case {
        QRect du;
        kestrune::DialogBaseUnits base;
        QRect px;
    };
    // Each expected rect is du x times base x over 4 and du y times base y over 8, truncated:
    // 7*6/4 = 10.5 gives 10, and 14*13/8 = 22.75 gives 22.
    const Case cases[] = {
        {{0, 0, 515, 307}, {6, 13}, {0, 0, 772, 498}},
        {{7, 7, 50, 14}, {6, 13}, {10, 11, 75, 22}},
        {{7, 7, 50, 14}, {8, 16}, {14, 14, 100, 28}},
    };
    for (const Case& c : cases) EXPECT_EQ(kestrune::DialogUnitsToPixels(c.du, c.base), c.px);
}

TEST(DialogUnits, BaseUnitsGrowWithTheFont)
{
    // Pixel sizes fix the glyph height regardless of screen DPI, so tripling the size must raise
    // the units on both axes.
    QFont small;
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(30);
    const auto a = kestrune::DialogBaseUnitsOf(small);
    const auto b = kestrune::DialogBaseUnitsOf(large);
    EXPECT_GT(a.x, 0);
    EXPECT_GT(b.x, a.x);
    EXPECT_GT(b.y, a.y);
}

} // namespace

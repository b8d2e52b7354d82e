// Page sizes (units, resolution, orientation, the predefined pages, the size text)
// and the background's drawing. Page numbers are pinned exactly; drawn pixels are
// compared within the tolerance stated at each check (JPEG pictures of flat 16 x 16
// blocks, gradients that step once per pixel).
#include "kestrune/scene/background.h"

#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/numeric.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Largest per-channel difference allowed where a drawn pixel comes from a JPEG picture. The
// pictures are flat 16 x 16 blocks saved at quality 95, so block centres stay close to their
// colour.
constexpr int kJpegTolerance = 8;

::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance)
{
    // The distance is the largest absolute difference over red, green and blue, and alpha is
    // ignored. For example, actual (250, 3, 0) against red (255, 0, 0) gives 5, which passes at
    // tolerance 8.
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                            std::abs(qBlue(actual) - qBlue(expected))});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "colour 0x" << actual << " is not within " << std::dec
                                         << tolerance << " of 0x" << std::hex << expected;
}

// Unit and resolution are set before SetSize because SetSize derives the pixel, millimetre and
// inch sizes from them. Calling SetSize first would derive from the default fields instead; with
// no resolution, the derived sizes are left as they were.
SCollagePageSize Page(float w, float h, int unit, int dpi)
{
    SCollagePageSize p;
    p.m_iUnitType = unit;
    p.m_iDPI = dpi;
    p.SetSize(w, h);
    return p;
}

// Opaque mid grey, so its premultiplied and straight forms are the same value. A pixel still equal
// to it was never drawn.
constexpr QRgb kCanvas = 0xFF808080u;

QImage Canvas(int w = 200, int h = 200)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(kCanvas);
    return img;
}

// Draws the background into rect on a fresh canvas, clipped to rect as the scene does.
QImage Rendered(Background& b, const SRect& rect, float zoom, QSize size = QSize(200, 200))
{
    // The canvas is always a fresh grey image of the requested size. Each call therefore starts
    // from untouched pixels, and layouts can be compared one after another.
    QImage canvas = Canvas(size.width(), size.height());
    QPainter p(&canvas);
    // Clipping to rect keeps layouts that draw past the rectangle from marking outside pixels.
    // Filled at zoom 2 paints 200 x 100 into a 100 x 100 rect, yet pixel (100, 50) stays grey.
    p.setClipRect(rect.ToQRect());
    b.Render(&p, rect, zoom);
    return canvas;
}

// This compares the whole image with a new grey canvas of the same size, so it is true only when
// Render drew no pixel at all.
bool Untouched(const QImage& canvas)
{
    return canvas == Canvas(canvas.width(), canvas.height());
}

// 32 x 32 in four flat 16 x 16 quadrants: red, green / blue, yellow.
const QRgb kQuadrant[2][2] = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(255, 255, 0)}};

// The default of 32 gives 16 x 16 blocks on the JPEG block grid. Sizes 48 and 64 are used only
// where the test reads the picture's width.
QImage Quadrants(int size = 32)
{
    QImage img(size, size, QImage::Format_RGB32);
    QPainter p(&img);
    const int h = size / 2;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) p.fillRect(c * h, r * h, h, h, QColor(kQuadrant[r][c]));
    return img;
}

class BackgroundPicture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Write(const QString& name, const QImage& image)
    {
        // The JPEG is written through the imagekit encoder at quality 95. A failed encode fails
        // the current test with the encoder's message, but the path is still returned.
        const QString path = m_dir.filePath(name);
        kestrune::EncodeOptions options;
        options.quality = 95;
        QString error;
        EXPECT_TRUE(kestrune::EncodeImageFile(image, path, kestrune::ImageType::Jpg, options, &error)) << error.toStdString();
        return path;
    }
    QTemporaryDir m_dir;
};

// At 300 dpi, 210 mm gives 210 × 0.03937008 × 300 = 2480.315 px, and 297 mm gives 3507.874 px.
// ToInt drops the fraction, so the second becomes 3507, not 3508.
TEST(PageSize, A4AtThreeHundredDpi)
{
    const SCollagePageSize a4 = Page(210, 297, SCollagePageSize::Millimetre, 300);
    EXPECT_EQ(kestrune::ToInt(a4.m_ActualSize.cx), 2480);
    EXPECT_EQ(kestrune::ToInt(a4.m_ActualSize.cy), 3507);
    EXPECT_FLOAT_EQ(a4.m_ActualSize.cx, 2480.315f);
    EXPECT_FLOAT_EQ(a4.m_ActualSize.cy, 3507.874f);
    EXPECT_EQ(a4.m_MMSize, (SSizeF{210, 297}));
    EXPECT_NEAR(a4.m_InchSize.cx, 8.26772, 1e-5);
    EXPECT_NEAR(a4.m_InchSize.cy, 11.69291, 1e-5);
    EXPECT_EQ(a4.GetSizeByUnit(), a4.m_MMSize);
    // Pins the millimetre-to-inch factor at compile time; every derived size in these tests
    // follows from it.
    static_assert(SCollagePageSize::k == 0.03937008f);
}

TEST(PageSize, DerivedSizesByUnit)
{
    struct Case {
        float w;
        int unit, dpi;
        float actual, mm, inch;
    };
    // Each page is square, so only widths are checked. For example, 800 px at 96 dpi is 800 / 96 =
    // 8.333 in, or 211.667 mm. 3.87 in at 300 dpi is 1161 px.
    const Case cases[] = {
        {800, SCollagePageSize::Pixel, 300, 800, 67.73333f, 2.666667f},
        {800, SCollagePageSize::Pixel, 96, 800, 211.6667f, 8.333333f},
        {148.5f, SCollagePageSize::Millimetre, 300, 1753.9371f, 148.5f, 5.846457f},
        {8.5f, SCollagePageSize::Inch, 300, 2550, 215.9f, 8.5f},
        {3.87f, SCollagePageSize::Inch, 300, 1161, 98.298f, 3.87f},
    };
    for (const Case& c : cases) {
        const SCollagePageSize p = Page(c.w, c.w, c.unit, c.dpi);
        EXPECT_NEAR(p.m_ActualSize.cx, c.actual, c.actual * 1e-6) << c.w << " unit " << c.unit;
        EXPECT_NEAR(p.m_MMSize.cx, c.mm, c.mm * 1e-5) << c.w << " unit " << c.unit;
        EXPECT_NEAR(p.m_InchSize.cx, c.inch, c.inch * 1e-5) << c.w << " unit " << c.unit;
        EXPECT_EQ(p.m_ActualSize.cx, p.m_ActualSize.cy);
        const SSizeF byUnit = p.GetSizeByUnit();
        // Unit codes 1 and 2 select the millimetre and inch sizes; any other valid unit returns
        // the pixel size.
        EXPECT_EQ(byUnit, c.unit == 1 ? p.m_MMSize : c.unit == 2 ? p.m_InchSize : p.m_ActualSize);
    }
}

TEST(PageSize, NoResolutionOrUnknownUnitLeavesTheDerivedSizes)
{
    struct Case {
        int dpi, unit;
    };
    // A pixel page is the exception: see PixelPagesNeedNoResolution.
    const Case cases[] = {{0, 1}, {0, 2}, {-300, 1}, {300, 3}, {300, -1}};
    for (const Case& c : cases) {
        // Starts each case from a valid inch page, then breaks the resolution (zero or negative)
        // or the unit (3 or −1). SetSize still stores the new m_Size but keeps the earlier derived
        // sizes.
        SCollagePageSize p = Page(100, 50, SCollagePageSize::Inch, 300);
        const SCollagePageSize before = p;
        p.m_iDPI = c.dpi;
        p.m_iUnitType = c.unit;
        p.SetSize(7, 9);
        EXPECT_EQ(p.m_Size, (SSizeF{7, 9}));
        EXPECT_EQ(p.m_ActualSize, before.m_ActualSize) << c.dpi << " " << c.unit;
        EXPECT_EQ(p.m_MMSize, before.m_MMSize);
        EXPECT_EQ(p.m_InchSize, before.m_InchSize);
    }
}

TEST(PageSize, PixelPagesNeedNoResolution)
{
    // The absent "BackgroundDPI" reads 0, and a scene may say BackDPI="0": the page still
    // has its pixels, and no length.
    for (int dpi : {0, -300}) {
        // The pixel unit is the exception. The actual size comes straight from the numbers given,
        // and the millimetre and inch sizes become zero rather than keeping their old values as in
        // the previous test.
        SCollagePageSize p = Page(100, 50, SCollagePageSize::Inch, 300);
        p.m_iDPI = dpi;
        p.m_iUnitType = SCollagePageSize::Pixel;
        p.SetSize(1920, 1080);
        EXPECT_EQ(p.m_ActualSize, (SSizeF{1920, 1080})) << dpi;
        EXPECT_EQ(p.m_MMSize, (SSizeF{0, 0})) << dpi;
        EXPECT_EQ(p.m_InchSize, (SSizeF{0, 0})) << dpi;
        EXPECT_EQ(p.GetSizeByUnit(), (SSizeF{1920, 1080})) << dpi;
    }
    // SetWallpaperSize gives the page its pixels even with no resolution.
    SCollagePageSize wallpaper;
    wallpaper.m_iDPI = 0;
    wallpaper.SetWallpaperSize(800, 600);
    EXPECT_EQ(wallpaper.m_ActualSize, (SSizeF{800, 600}));
}

TEST(PageSize, LandscapeSwapsOnlyOnAChange)
{
    SCollagePageSize p = Page(210, 297, SCollagePageSize::Millimetre, 300);
    // Portrait to landscape swaps width and height and recomputes the actual size, which becomes
    // 3507 x 2480. The second true call below changes nothing, because the flag is already set.
    p.SetLandscape(true);
    EXPECT_EQ(p.m_Size, (SSizeF{297, 210}));
    EXPECT_TRUE(p.m_bLandscape);
    EXPECT_EQ(kestrune::ToInt(p.m_ActualSize.cx), 3507);
    EXPECT_EQ(kestrune::ToInt(p.m_ActualSize.cy), 2480);
    p.SetLandscape(true);
    EXPECT_EQ(p.m_Size, (SSizeF{297, 210}));
    p.SetLandscape(false);
    EXPECT_EQ(p.m_Size, (SSizeF{210, 297}));
    EXPECT_FALSE(p.m_bLandscape);
}

TEST(PageSize, ConvertSizeUnit)
{
    struct Case {
        float w;
        int from, to, dpi;
        float expected;
    };
    // Worked cases: 1200 px at 300 dpi is 4 in, which is 101.6 mm; 25.4 mm is 1 in, which is 300
    // px at 300 dpi.
    const Case cases[] = {
        {210, 1, 2, 300, 8.267717f},  {8.5f, 2, 1, 300, 215.9f}, {1200, 0, 2, 300, 4.0f},
        {1200, 0, 1, 300, 101.6f},    {4, 2, 0, 300, 1200.0f},   {25.4f, 1, 0, 300, 300.0f},
        {123, 1, 1, 300, 123.0f},      // the same unit changes nothing
        {1200, 0, 1, 0, 1200.0f},      // pixels need a resolution: unchanged
        {10, 1, 0, -5, 10.0f},
        {210, 1, 3, 300, 210.0f},      // no such unit
    };
    for (const Case& c : cases) {
        SCollagePageSize p = Page(c.w, c.w, c.from, c.dpi);
        p.ConvertSizeUnit(c.to);
        EXPECT_NEAR(p.m_Size.cx, c.expected, c.expected * 1e-5) << c.w << " " << c.from << "->" << c.to;
        // A conversion takes place only for a target unit from 0 to 2, and, when pixels are on
        // either side, only with a positive resolution. In every other case both the size and the
        // unit stay as they were.
        const bool converts = c.to >= 0 && c.to <= 2 && !(c.dpi <= 0 && (c.from == 0 || c.to == 0));
        EXPECT_EQ(p.m_iUnitType, converts ? c.to : c.from);
    }
    // Millimetres to inches and back give the start up to rounding.
    SCollagePageSize p = Page(148.5f, 210, SCollagePageSize::Millimetre, 300);
    // Millimetres to inches and back: 148.5 mm becomes 5.846457 in, then about 148.5 mm again. The
    // actual size is recomputed to 1753.937 px, which ToInt makes 1753.
    p.ConvertSizeUnit(SCollagePageSize::Inch);
    p.ConvertSizeUnit(SCollagePageSize::Millimetre);
    EXPECT_NEAR(p.m_Size.cx, 148.5f, 1e-4);
    EXPECT_NEAR(p.m_Size.cy, 210.0f, 1e-4);
    EXPECT_EQ(kestrune::ToInt(p.m_ActualSize.cx), 1753);
}

TEST(PageSize, WallpaperSize)
{
    SCollagePageSize p = Page(210, 297, SCollagePageSize::Millimetre, 96);
    // The page switches to pixel units, takes 1024 x 768 as both its size and actual size, and
    // gets the wallpaper description. It is marked landscape since 1024 > 768, and the earlier 96
    // dpi is kept.
    p.SetWallpaperSize(1024, 768);
    EXPECT_EQ(p.m_iUnitType, SCollagePageSize::Pixel);
    EXPECT_EQ(p.m_Size, (SSizeF{1024, 768}));
    EXPECT_EQ(p.m_ActualSize, (SSizeF{1024, 768}));
    EXPECT_TRUE(p.m_bLandscape);
    EXPECT_EQ(p.m_strDescription, QStringLiteral("Desktop Wallpaper"));
    EXPECT_EQ(p.m_iDPI, 96);
}

TEST(PageSize, NewRecord)
{
    const SCollagePageSize p;
    EXPECT_EQ(p.m_EditSize, SSizeF());
    EXPECT_EQ(p.m_ActualSize, SSizeF());
    EXPECT_EQ(p.m_MMSize, SSizeF());
    EXPECT_EQ(p.m_InchSize, SSizeF());
    EXPECT_TRUE(p.m_strDescription.isEmpty());
    // Unknown units give an empty string, so this pixel-style text shows that a new page has pixel
    // units.
    EXPECT_EQ(p.GetPageSizeInfoString(), QStringLiteral("0 x 0 px"));
}

TEST(PageSize, InfoAndUnitStrings)
{
    struct Case {
        float w, h;
        int unit;
        const char16_t* info;
        const char16_t* unitText;
    };
    // Pixels are printed as whole numbers (800.5 → 800 and 801.5 → 802, halves to even),
    // millimetres with one decimal, and inches with two decimals between quote marks and padding
    // spaces.
    const Case cases[] = {
        {800, 600, 0, u"800 x 600 px", u"px"},
        {800.5f, 801.5f, 0, u"800 x 802 px", u"px"},  // printf's rounding of halves
        {148.5f, 210, 1, u"148.5 x 210.0 mm", u"mm"},
        {8.5f, 11, 2, u" 8.50\" x 11.00\" ", u"\""},
        {5, 7, 2, u" 5.00\" x 7.00\" ", u"\""},
        {3.87f, 6.5f, 2, u" 3.87\" x 6.50\" ", u"\""},
        {1, 2, 3, u"", u""},
        {1, 2, -1, u"", u""},
    };
    for (const Case& c : cases) {
        SCollagePageSize p;
        p.m_Size = {c.w, c.h};
        p.m_iUnitType = c.unit;
        EXPECT_EQ(p.GetPageSizeInfoString(), QString::fromUtf16(c.info));
        EXPECT_EQ(p.GetPageUnitString(), QString::fromUtf16(c.unitText));
    }
}

class PredefinedPages : public ::testing::Test {
protected:
    // InitPredefinedPage appends to static storage shared by every test. Clearing it before and
    // after each test keeps the counts from one test out of the next.
    void SetUp() override { SCollagePageSize::s_PredefinedPageArray.clear(); }
    void TearDown() override { SCollagePageSize::s_PredefinedPageArray.clear(); }
};

TEST_F(PredefinedPages, TheThirteenPagesInOrder)
{
    // Before initialisation the list is empty, and an index into it yields null rather than
    // failing.
    EXPECT_EQ(SCollagePageSize::GetPredefinedPageCount(), 0);
    EXPECT_EQ(SCollagePageSize::GetPredefinedPage(0), nullptr);
    SCollagePageSize::InitPredefinedPage();
    ASSERT_EQ(SCollagePageSize::GetPredefinedPageCount(), 13);
    struct Row {
        const char16_t* description;
        float w, h;
        int unit, editW, editH;
        bool landscape;
        int actualW, actualH;
    };
    // All 13 entries are at 300 dpi. Their edit size is 960 x 960, except the 11" x 8.5" scrapbook
    // at 880 x 680. For example, the greeting card's 216 mm width gives 2551.18 px, which ToInt
    // makes 2551.
    const Row rows[] = {
        {u"800 x 600 pixel", 800, 600, 0, 960, 960, true, 800, 600},
        {u"1024 x 768 pixel", 1024, 768, 0, 960, 960, true, 1024, 768},
        {u"1280 x 720 pixel", 1280, 720, 0, 960, 960, true, 1280, 720},
        {u"1440 x 1080 pixel", 1440, 1080, 0, 960, 960, true, 1440, 1080},
        {u"Scrapbook: 11\" x 8.5\"", 11, 8.5f, 2, 880, 680, true, 3300, 2550},
        {u"Scrapbook: 12\" x 12\"", 12, 12, 2, 960, 960, true, 3600, 3600},
        {u"Letter: 8.5\" x 11\"", 8.5f, 11, 2, 960, 960, false, 2550, 3300},
        {u"A4: 210 x 297 mm", 210, 297, 1, 960, 960, false, 2480, 3507},
        {u"Greeting Card: 216 x 279 mm", 216, 279, 1, 960, 960, false, 2551, 3295},
        {u"A6 Card(half-fold): 148.5 x 210 mm", 148.5f, 210, 1, 960, 960, false, 1753, 2480},
        {u"Envelope: 3.87\" x 6.50\"", 3.87f, 6.5f, 2, 960, 960, false, 1161, 1950},
        {u"5\" x 7\"", 5, 7, 2, 960, 960, false, 1500, 2100},
        {u"8\" x 10\"", 8, 10, 2, 960, 960, false, 2400, 3000},
    };
    for (int i = 0; i < 13; ++i) {
        const SCollagePageSize* p = SCollagePageSize::GetPredefinedPage(i);
        ASSERT_NE(p, nullptr);
        const Row& r = rows[i];
        EXPECT_EQ(p->m_strDescription, QString::fromUtf16(r.description)) << i;
        EXPECT_EQ(p->m_Size, (SSizeF{r.w, r.h})) << i;
        EXPECT_EQ(p->m_iUnitType, r.unit) << i;
        EXPECT_EQ(p->m_iDPI, 300) << i;
        EXPECT_EQ(p->m_EditSize, (SSizeF{float(r.editW), float(r.editH)})) << i;
        EXPECT_EQ(p->m_bLandscape, r.landscape) << i;
        EXPECT_EQ(kestrune::ToInt(p->m_ActualSize.cx), r.actualW) << i;
        EXPECT_EQ(kestrune::ToInt(p->m_ActualSize.cy), r.actualH) << i;
    }
    // Indices past either end give null.
    EXPECT_EQ(SCollagePageSize::GetPredefinedPage(13), nullptr);
    EXPECT_EQ(SCollagePageSize::GetPredefinedPage(-1), nullptr);
    EXPECT_EQ(SCollagePageSize::GetPredefinedPage(7)->m_strDescription, QStringLiteral("A4: 210 x 297 mm"));
}

TEST_F(PredefinedPages, ASecondCallAppendsAgainAndEntriesStayPut)
{
    SCollagePageSize::InitPredefinedPage();
    const SCollagePageSize* first = SCollagePageSize::GetPredefinedPage(0);
    // A second call appends the same 13 pages again rather than replacing them, giving 26. Entry 0
    // keeps its address, and entry 20 (13 + 7) is the second A4.
    SCollagePageSize::InitPredefinedPage();
    EXPECT_EQ(SCollagePageSize::GetPredefinedPageCount(), 26);
    EXPECT_EQ(SCollagePageSize::GetPredefinedPage(0), first);
    EXPECT_EQ(SCollagePageSize::GetPredefinedPage(20)->m_strDescription, QStringLiteral("A4: 210 x 297 mm"));
    // Arguments in order: 640 x 480 size, 72 dpi, pixel unit, description, 100 x 50 edit size, not
    // landscape. The inch width works out to 640 / 72 = 8.889.
    SCollagePageSize::AddPredefinedPage(640, 480, 72, 0, QStringLiteral("own"), 100, 50, false);
    ASSERT_EQ(SCollagePageSize::GetPredefinedPageCount(), 27);
    const SCollagePageSize* own = SCollagePageSize::GetPredefinedPage(26);
    EXPECT_EQ(own->m_EditSize, (SSizeF{100, 50}));
    EXPECT_EQ(own->m_iDPI, 72);
    EXPECT_NEAR(own->m_InchSize.cx, 640.0 / 72, 1e-5);
}

TEST(Background, NewBackgroundDrawsNothing)
{
    // A new background is a tiled picture with white as its first colour and a tile scale of 1. It
    // has no picture loaded, so it draws nothing.
    Background b;
    EXPECT_EQ(b.GetType(), Background::Picture);
    EXPECT_EQ(b.GetImageType(), Background::Tiled);
    EXPECT_EQ(b.GetColorFillType(), Background::Solid);
    EXPECT_EQ(b.GetSolidColor(), 0xFFFFFFu);
    EXPECT_EQ(b.GetSolidColor2(), 0u);
    EXPECT_EQ(b.GetTextureBrushZoomFactor(), 1.0f);
    EXPECT_TRUE(b.GetImagePath().isEmpty());
    EXPECT_EQ(b.GetImageWidth(), 0);
    EXPECT_FALSE(b.HasTileBrush());
    EXPECT_TRUE(Untouched(Rendered(b, SRect(10, 10, 190, 190), 1.0f)));
    // A null painter must be accepted: the call returns without drawing.
    b.Render(nullptr, SRect(0, 0, 10, 10), 1.0f);
}

TEST(Background, SettersKeepTheirRanges)
{
    struct Case {
        void (Background::*set)(int);
        int (Background::*get)() const;
        int highest;
    };
    // Each setter accepts 0 through highest. Because 0 is stored before the out-of-range calls,
    // the reading of 0 holds whether such values are ignored or reset to 0.
    const Case cases[] = {
        {&Background::SetType, &Background::GetType, 2},
        {&Background::SetImageType, &Background::GetImageType, 4},
        {&Background::SetColorFillType, &Background::GetColorFillType, 3},
    };
    for (const Case& c : cases) {
        Background b;
        (b.*c.set)(c.highest);
        EXPECT_EQ((b.*c.get)(), c.highest);
        (b.*c.set)(0);
        (b.*c.set)(c.highest + 1);
        EXPECT_EQ((b.*c.get)(), 0);
        (b.*c.set)(-1);
        EXPECT_EQ((b.*c.get)(), 0);
    }
}

TEST(Background, ColourFills)
{
    Background b;
    b.SetType(Background::ColorFill);
    kestrune::ColorRef red = kestrune::MakeColorRef(255, 0, 0);
    EXPECT_TRUE(b.SetSolidColor(red));
    // ColorRef keeps red in the low byte, so pure red reads 0x0000FF.
    EXPECT_EQ(b.GetSolidColor(), 0x0000FFu);
    // The fill covers the rectangle exactly, with right and bottom edges exclusive. For SRect(20,
    // 30, 120, 80), pixels 20..119 by 30..79 are red and the neighbours just outside stay grey.
    QImage solid = Rendered(b, SRect(20, 30, 120, 80), 1.0f);
    EXPECT_EQ(solid.pixel(20, 30), qRgb(255, 0, 0));
    EXPECT_EQ(solid.pixel(119, 79), qRgb(255, 0, 0));
    EXPECT_EQ(solid.pixel(19, 30), kCanvas);
    EXPECT_EQ(solid.pixel(120, 79), kCanvas);
    EXPECT_EQ(solid.pixel(119, 80), kCanvas);

    // White to black over 101 rows or columns: the ends are the colours.
    b.SetSolidColor(kestrune::MakeColorRef(255, 255, 255));
    b.SetSolidColor2(kestrune::MakeColorRef(0, 0, 0));
    b.SetColorFillType(Background::GradientTopToBottom);
    // Rows 50 to 150 span 101 steps, so row 100 is halfway: 255 / 2 ≈ 128 in each channel, within
    // 3.
    const QImage down = Rendered(b, SRect(50, 50, 150, 151), 1.0f);
    for (int x : {50, 100, 149}) {
        EXPECT_TRUE(Near(down.pixel(x, 50), qRgb(255, 255, 255), 3)) << x;
        EXPECT_TRUE(Near(down.pixel(x, 100), qRgb(128, 128, 128), 3)) << x;
        EXPECT_TRUE(Near(down.pixel(x, 150), qRgb(0, 0, 0), 3)) << x;
    }
    EXPECT_EQ(down.pixel(49, 100), kCanvas);
    b.SetColorFillType(Background::GradientLeftToRight);
    const QImage across = Rendered(b, SRect(50, 50, 151, 150), 1.0f);
    for (int y : {50, 100, 149}) {
        EXPECT_TRUE(Near(across.pixel(50, y), qRgb(255, 255, 255), 3)) << y;
        EXPECT_TRUE(Near(across.pixel(150, y), qRgb(0, 0, 0), 3)) << y;
    }
    // Fill type 3 is an accepted value but draws nothing. Kind 2 likewise draws nothing, even with
    // a solid fill set.
    b.SetColorFillType(3);
    EXPECT_TRUE(Untouched(Rendered(b, SRect(50, 50, 150, 150), 1.0f)));
    b.SetType(2);
    b.SetColorFillType(Background::Solid);
    EXPECT_TRUE(Untouched(Rendered(b, SRect(50, 50, 150, 150), 1.0f)));
}

TEST_F(BackgroundPicture, StretchedCentredAndFilled)
{
    // 64 x 32: left half red, right half blue (flat blocks on the 16-pixel JPEG grid).
    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    QPainter(&img).fillRect(0, 0, 32, 32, QColor(255, 0, 0));
    Background b;
    // SetBitmap reports success and the picture's real size, 64 x 32.
    ASSERT_TRUE(b.SetBitmap(Write(QStringLiteral("halves.jpg"), img)));
    EXPECT_EQ(b.GetImageWidth(), 64);
    EXPECT_EQ(b.GetImageHeight(), 32);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);

    b.SetImageType(Background::Stretched);
    // Stretched ignores proportions: 64 x 32 is drawn over the whole 100 x 100 rectangle. The
    // bottom-left corner therefore shows the red half and the top-right the blue half.
    QImage out = Rendered(b, SRect(10, 10, 110, 110), 1.0f);
    EXPECT_TRUE(Near(out.pixel(12, 108), red, kJpegTolerance));
    EXPECT_TRUE(Near(out.pixel(108, 12), blue, kJpegTolerance));
    EXPECT_EQ(out.pixel(9, 50), kCanvas);
    EXPECT_EQ(out.pixel(110, 50), kCanvas);

    // Centred: 64 x 32 at zoom 1 sits at (18, 34, 82, 66) in (0, 0, 100, 100).
    b.SetImageType(Background::Centered);
    // Centring at zoom 1 keeps the picture's size: x = (100 − 64) / 2 = 18 and y = (100 − 32) / 2
    // = 34.
    out = Rendered(b, SRect(0, 0, 100, 100), 1.0f);
    EXPECT_TRUE(Near(out.pixel(20, 50), red, kJpegTolerance));
    EXPECT_TRUE(Near(out.pixel(80, 50), blue, kJpegTolerance));
    EXPECT_EQ(out.pixel(17, 50), kCanvas);
    EXPECT_EQ(out.pixel(82, 50), kCanvas);
    EXPECT_EQ(out.pixel(50, 33), kCanvas);
    EXPECT_EQ(out.pixel(50, 66), kCanvas);
    // Zoom 4 makes it 256 x 128, shrunk to fit: (0, 25, 100, 75).
    out = Rendered(b, SRect(0, 0, 100, 100), 4.0f);
    EXPECT_TRUE(Near(out.pixel(1, 26), red, kJpegTolerance));
    EXPECT_TRUE(Near(out.pixel(98, 73), blue, kJpegTolerance));
    EXPECT_EQ(out.pixel(50, 24), kCanvas);
    EXPECT_EQ(out.pixel(50, 75), kCanvas);

    // Filled: the picture's proportions, covering the rectangle from its top-left corner:
    // 128 x 64 at zoom 2 becomes 200 x 100 at (0, 0), so only the red half shows.
    b.SetImageType(Background::Filled);
    // Filled keeps the 2:1 proportions and scales until the rectangle is covered. 128 x 64 becomes
    // 200 x 100, so the blue right half falls outside the clip.
    out = Rendered(b, SRect(0, 0, 100, 100), 2.0f);
    for (int y : {1, 50, 98})
        for (int x : {1, 50, 98}) EXPECT_TRUE(Near(out.pixel(x, y), red, kJpegTolerance)) << x << "," << y;
    EXPECT_EQ(out.pixel(100, 50), kCanvas);  // outside the clip

    // Image type 4 is accepted by the setter, yet draws nothing.
    b.SetImageType(4);
    EXPECT_TRUE(Untouched(Rendered(b, SRect(0, 0, 100, 100), 1.0f)));
}

TEST_F(BackgroundPicture, TilesStartAtTheSurfaceOrigin)
{
    Background b;
    ASSERT_TRUE(b.SetBitmap(Write(QStringLiteral("tile.jpg"), Quadrants())));
    // Loading a picture builds the tile brush that the tiled layout paints with.
    ASSERT_TRUE(b.HasTileBrush());
    // The tile's colour at surface position (x, y) for a tile side of side pixels.
    const auto expected = [](int x, int y, int side) { return kQuadrant[(y % side) * 2 / side][(x % side) * 2 / side]; };
    struct Case {
        float zoom, factor;
        int side;  // drawn tile size
    };
    // Zoom 0.5 with factor 2 draws the tiles at the picture's own size.
    const Case cases[] = {{1.0f, 1.0f, 32}, {0.5f, 2.0f, 32}, {1.0f, 2.0f, 64}, {2.0f, 2.0f, 128}};
    for (const Case& c : cases) {
        b.SetTextureBrushZoomFactor(c.factor);
        EXPECT_EQ(b.GetTextureBrushZoomFactor(), c.factor);
        const SRect rect(10, 10, 190, 190);
        const QImage out = Rendered(b, rect, c.zoom);
        // Sample the middle of each quadrant of each drawn tile inside the rectangle.
        for (int y = c.side / 4; y < 190; y += c.side / 2) {
            for (int x = c.side / 4; x < 190; x += c.side / 2) {
                if (!rect.PtInRect(SPoint(x, y))) continue;
                ASSERT_TRUE(Near(out.pixel(x, y), expected(x, y, c.side), kJpegTolerance))
                    << "zoom " << c.zoom << " factor " << c.factor << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(out.pixel(9, 100), kCanvas);
        EXPECT_EQ(out.pixel(190, 100), kCanvas);
    }
    // A tile scale of 0 or less (or not a number) draws nothing.
    for (auto [zoom, factor] : {std::pair{1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, -2.0f}, {-1.0f, 1.0f}, {1.0f, NAN}}) {
        b.SetTextureBrushZoomFactor(factor);
        EXPECT_TRUE(Untouched(Rendered(b, SRect(10, 10, 190, 190), zoom))) << zoom << " " << factor;
    }
}

TEST_F(BackgroundPicture, TheSamePathIsLoadedOnce)
{
    const QString path = Write(QStringLiteral("once.jpg"), Quadrants(32));
    Background b;
    ASSERT_TRUE(b.SetBitmap(path));
    // The file changes on disk: setting the same path again does not read it.
    Write(QStringLiteral("once.jpg"), Quadrants(64));
    // SetBitmap compares the path with the stored one. On a match it returns true without reading
    // the file, so the width stays 32 although the file is now 64 wide.
    EXPECT_TRUE(b.SetBitmap(path));
    EXPECT_EQ(b.GetImageWidth(), 32);
    // Another path is loaded.
    const QString other = Write(QStringLiteral("other.jpg"), Quadrants(48));
    EXPECT_TRUE(b.SetBitmap(other));
    EXPECT_EQ(b.GetImageWidth(), 48);
    // Switching to another path and back makes the first path new again, so the changed 64-pixel
    // file is read this time.
    EXPECT_TRUE(b.SetBitmap(path));
    EXPECT_EQ(b.GetImageWidth(), 64);
}

TEST_F(BackgroundPicture, APictureThatCannotBeLoadedDrawsNothing)
{
    Background b;
    ASSERT_TRUE(b.SetBitmap(Write(QStringLiteral("ok.jpg"), Quadrants())));
    const QString missing = m_dir.filePath(QStringLiteral("missing.jpg"));
    // A failed load returns false, keeps the new path, and clears both the tile brush and the
    // size.
    EXPECT_FALSE(b.SetBitmap(missing));
    EXPECT_EQ(b.GetImagePath(), missing);  // stored anyway
    EXPECT_FALSE(b.HasTileBrush());
    EXPECT_EQ(b.GetImageWidth(), 0);
    // The same missing path again still reports false; the same-path shortcut does not turn a
    // failed load into success.
    EXPECT_FALSE(b.SetBitmap(missing));
    // Layouts 0 through 4 all draw nothing with no picture loaded.
    for (int layout = 0; layout <= 4; ++layout) {
        b.SetImageType(layout);
        EXPECT_TRUE(Untouched(Rendered(b, SRect(0, 0, 100, 100), 1.0f))) << layout;
    }
    // Kind picture only: SetBitmap does not switch the kind.
    Background fill;
    fill.SetType(Background::ColorFill);
    fill.SetBitmap(Write(QStringLiteral("k.jpg"), Quadrants()));
    EXPECT_EQ(fill.GetType(), Background::ColorFill);
}

TEST_F(BackgroundPicture, AssignmentCopiesEverything)
{
    Background source;
    ASSERT_TRUE(source.SetBitmap(Write(QStringLiteral("a.jpg"), Quadrants())));
    source.SetImageType(Background::Tiled);
    source.SetColorFillType(Background::GradientLeftToRight);
    source.SetTextureBrushZoomFactor(0.75f);
    source.SetSolidColor(kestrune::MakeColorRef(1, 2, 3));
    source.SetSolidColor2(kestrune::MakeColorRef(4, 5, 6));
    source.SetPredefinedPage(Page(210, 297, SCollagePageSize::Millimetre, 300));
    // Background::SetLandscape reaches the page, turning 210 x 297 into 297 x 210.
    source.SetLandscape(true);
    EXPECT_EQ(source.GetPageSize().m_Size, (SSizeF{297, 210}));

    Background target;
    target.SetType(Background::ColorFill);
    // Assignment carries the kind, layout, fill type, both colours, tile scale, loaded picture,
    // tile brush and page. The two backgrounds then draw identical pixels.
    target = source;
    EXPECT_EQ(target.GetType(), Background::Picture);
    EXPECT_EQ(target.GetImageType(), Background::Tiled);
    EXPECT_EQ(target.GetColorFillType(), Background::GradientLeftToRight);
    EXPECT_EQ(target.GetTextureBrushZoomFactor(), 0.75f);
    EXPECT_EQ(target.GetSolidColor(), kestrune::MakeColorRef(1, 2, 3));
    EXPECT_EQ(target.GetSolidColor2(), kestrune::MakeColorRef(4, 5, 6));
    EXPECT_EQ(target.GetImagePath(), source.GetImagePath());
    EXPECT_EQ(target.GetImageWidth(), 32);
    EXPECT_TRUE(target.HasTileBrush());
    EXPECT_EQ(target.GetPageSize().m_Size, (SSizeF{297, 210}));
    EXPECT_TRUE(target.GetPageSize().m_bLandscape);
    EXPECT_EQ(Rendered(target, SRect(5, 5, 150, 150), 1.0f), Rendered(source, SRect(5, 5, 150, 150), 1.0f));

    const Background copy(source);
    EXPECT_TRUE(copy.HasTileBrush());
    Background none;
    // Assigning a new background clears the loaded picture and tile brush as well.
    target = none;
    EXPECT_FALSE(target.HasTileBrush());
    EXPECT_EQ(target.GetImageWidth(), 0);
    // SetPredefinedSize with 5 x 5 leaves this blank page's size empty.
    target.SetPredefinedSize(SSize(5, 5));
    EXPECT_EQ(target.GetPageSize().m_Size, SSizeF());
}

} // namespace

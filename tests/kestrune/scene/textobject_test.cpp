// The text object's picture (measured size, scales, empty text, limits, alignment,
// the box behind the text and its corners), the font made from a logical font, and a
// text box and a clipart drawn on a page against their references. Glyph metrics
// depend on the fonts installed: sizes are compared with each other or with
// tolerances, never pinned.
#include "render_fixture.h"
#include "render_reference.h"

#include "kestrune/scene/clipartobject.h"
#include "kestrune/scene/textobject.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>

#include <cmath>

using namespace rendertest;

namespace {

constexpr QRgb kSilver = 0xFFC0C0C0;

class TextObjectTest : public RenderFixture {
protected:
    static tagCxTextInfo Format(const QString& text)
    {
        tagCxTextInfo format = DefaultTextInfo();
        format.text = text;
        return format;
    }
    static const QImage& Picture(const STextObject& text) { return *text.GetTexture().GetRenderBitmap(); }

    // The columns of the first and last inked pixel in rows [top, bottom); -1 when blank.
    static std::pair<int, int> InkColumns(const QImage& image, int top, int bottom)
    {
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    if (first < 0 || x < first) first = x;
                    last = std::max(last, x);
                }
        return {first, last};
    }
};

TEST_F(TextObjectTest, TheBoxTakesTheMeasuredSizeOfTheText)
{
    STextObject text(nullptr);
    text.SetBoundingBox(SRect(100, 100, 100, 100));
    text.SetTextFormat(DefaultTextInfo());
    const SRect natural = text.GetNaturalRect();
    ASSERT_FALSE(natural.IsRectEmpty());
    EXPECT_EQ(text.GetBoundingBox(), SRect(100, 100, 100 + natural.Width(), 100 + natural.Height()));
    EXPECT_EQ(Picture(text).size(), QSize(natural.Width(), natural.Height()));
    // One line of 36-pixel characters: taller than the characters, not two lines high.
    EXPECT_GE(natural.Height(), 36);
    EXPECT_LT(natural.Height(), 72);
    // Wider than it is high: seventeen characters.
    EXPECT_GT(natural.Width(), 4 * natural.Height());
}

TEST_F(TextObjectTest, ResizingRecordsScalesThatANewTextKeeps)
{
    STextObject text(nullptr);
    text.SetBoundingBox(SRect(10, 10, 10, 10));
    text.SetTextFormat(Format(QStringLiteral("Summer")));
    const SRect first = text.GetNaturalRect();
    text.SetBoundingBox(SRect(10, 10, 10 + 2 * first.Width(), 10 + first.Height()));
    text.OnResizing();
    EXPECT_FLOAT_EQ(text.GetTextScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text.GetTextScaleY(), 1.0f);

    text.SetTextFormat(Format(QStringLiteral("Summer holidays at the sea")));
    const SRect second = text.GetNaturalRect();
    EXPECT_GT(second.Width(), first.Width());
    EXPECT_FLOAT_EQ(text.GetTextScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(text.GetTextScaleY(), 1.0f);
    EXPECT_EQ(text.GetBoundingBox(), SRect(10, 10, 10 + 2 * second.Width(), 10 + second.Height()));
}

TEST_F(TextObjectTest, AnEmptyTextMeasuresNothingAndKeepsBoxAndScales)
{
    STextObject text(nullptr);
    text.SetBoundingBox(SRect(0, 0, 0, 0));
    text.SetTextFormat(Format(QStringLiteral("Before")));
    const SRect natural = text.GetNaturalRect();
    text.SetBoundingBox(SRect(0, 0, 3 * natural.Width(), natural.Height()));
    text.OnResizing();
    const SRect box = text.GetBoundingBox();

    text.SetTextFormat(Format(QString()));
    EXPECT_EQ(text.GetTexture().GetRenderBitmap(), nullptr);
    EXPECT_EQ(text.GetBoundingBox(), box);
    EXPECT_EQ(text.GetNaturalRect(), natural);
    EXPECT_FLOAT_EQ(text.GetTextScaleX(), 3.0f);
    // A resize now still divides by a size that is not zero.
    text.SetBoundingBox(SRect(0, 0, natural.Width(), natural.Height()));
    text.OnResizing();
    EXPECT_TRUE(std::isfinite(text.GetTextScaleX()));
    EXPECT_FLOAT_EQ(text.GetTextScaleX(), 1.0f);

    // A text that has never measured anything has no natural size to divide by.
    STextObject fresh(nullptr);
    fresh.SetTextFormat(Format(QString()));
    fresh.SetBoundingBox(SRect(0, 0, 50, 50));
    fresh.OnResizing();
    EXPECT_TRUE(std::isfinite(fresh.GetTextScaleX()));
}

TEST_F(TextObjectTest, TextAndFaceNameAreCutToTheRecordsLimits)
{
    STextObject text(nullptr);
    tagCxTextInfo format = Format(QString(5000, QLatin1Char('i')));
    format.font.lfFaceName = QString(40, QLatin1Char('F'));
    text.SetTextFormat(format);
    EXPECT_EQ(text.GetText().size(), tagCxTextInfo::kTextMax);
    EXPECT_EQ(text.GetTextFormat().font.lfFaceName.size(), KLogFont::kFaceNameMax);
}

TEST_F(TextObjectTest, LinesAreAlignedInsideTheMeasuredRect)
{
    for (int align : {0, 1, 2}) {
        STextObject text(nullptr);
        tagCxTextInfo format = Format(QStringLiteral("WW\nWWWWWWWWWW"));
        format.align = align;
        text.SetTextFormat(format);
        const QImage& picture = Picture(text);
        const int half = picture.height() / 2;
        const auto shortLine = InkColumns(picture, 0, half);
        const auto longLine = InkColumns(picture, half, picture.height());
        ASSERT_GE(shortLine.first, 0);
        const int shortCentre = (shortLine.first + shortLine.second) / 2;
        const int longCentre = (longLine.first + longLine.second) / 2;
        switch (align) {
        case 0:
            EXPECT_NEAR(shortLine.first, longLine.first, 3);
            break;
        case 1:
            EXPECT_NEAR(shortCentre, longCentre, 3);
            break;
        case 2:
            EXPECT_NEAR(shortLine.second, longLine.second, 3);
            break;
        }
        // The short line stands where its alignment puts it, not elsewhere.
        if (align != 0) {
            EXPECT_GT(shortLine.first, longLine.first + 10) << align;
        }
    }
}

TEST_F(TextObjectTest, TheBoxBehindTheTextIsOpaqueAndItsCornersRound)
{
    tagCxTextInfo format = Format(QStringLiteral(" - "));
    format.opaque = 1;
    format.bcolor = kestrune::MakeColorRef(192, 192, 192);
    format.opacity = 0.3f;  // stored, never drawn

    STextObject square(nullptr);
    square.SetTextFormat(format);
    const QImage& s = Picture(square);
    for (const QPoint p : {QPoint(0, 0), QPoint(s.width() - 1, 0), QPoint(0, s.height() - 1),
                           QPoint(s.width() - 1, s.height() - 1)})
        EXPECT_EQ(s.pixel(p), kSilver) << p.x() << "," << p.y();

    format.radius = 10;
    STextObject rounded(nullptr);
    rounded.SetTextFormat(format);
    const QImage& r = Picture(rounded);
    EXPECT_EQ(qAlpha(r.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(r.pixel(r.width() - 1, r.height() - 1)), 0);
    EXPECT_EQ(r.pixel(r.width() / 2, 0), kSilver);
    EXPECT_EQ(r.pixel(0, r.height() / 2), kSilver);
    // The corner ellipses are 20 % of the box: a tenth of each side is their radius.
    const int rx = r.width() / 10;
    EXPECT_EQ(r.pixel(rx + 2, 0), kSilver);

    // Drawn with at most 50 per cent, stored as given.
    format.radius = 200;
    STextObject over(nullptr);
    over.SetTextFormat(format);
    format.radius = 50;
    STextObject half(nullptr);
    half.SetTextFormat(format);
    EXPECT_EQ(over.GetTextFormat().radius, 200);
    EXPECT_EQ(Picture(over), Picture(half));
}

TEST_F(TextObjectTest, RoundedOutlineFollowsTheCornerEllipses)
{
    const QPainterPath path = STextObject::RoundedRect(QRectF(0, 0, 200, 100), 20);
    // Corner ellipses of 40 x 20: the corner itself is outside, the edges' middles inside.
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    EXPECT_FALSE(path.contains(QPointF(199, 99)));
    EXPECT_TRUE(path.contains(QPointF(100, 1)));
    EXPECT_TRUE(path.contains(QPointF(1, 50)));
    EXPECT_TRUE(path.contains(QPointF(20, 10)));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 200, 100));
}

TEST_F(TextObjectTest, FontsComeFromTheLogicalFont)
{
    const qreal dpi = 96.0;
    KLogFont font = DefaultTextInfo().font;
    EXPECT_EQ(STextObject::MakeFont(font, dpi).pixelSize(), 36);
    font.lfHeight = -72;
    EXPECT_EQ(STextObject::MakeFont(font, dpi).pixelSize(), 72);
    // A positive height is the cell: ascent and descent together.
    font.lfHeight = 40;
    EXPECT_NEAR(QFontMetricsF(STextObject::MakeFont(font, dpi)).height(), 40.0, 2.0);
    // No height: 12 points at the resolution.
    font.lfHeight = 0;
    EXPECT_EQ(STextObject::MakeFont(font, 96.0).pixelSize(), 16);
    EXPECT_EQ(STextObject::MakeFont(font, 192.0).pixelSize(), 32);
    // Heights from files beyond any picture are bounded.
    font.lfHeight = std::numeric_limits<qint32>::min();
    EXPECT_LE(STextObject::MakeFont(font, dpi).pixelSize(), 16384);

    font = DefaultTextInfo().font;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    const QFont bold = STextObject::MakeFont(font, dpi);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_TRUE(bold.italic());
    EXPECT_TRUE(bold.underline());

    // "Tahoma", where the system has none, is the system's sans-serif face.
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        QFont sans;
        sans.setFamilies({QStringLiteral("sans-serif")});
        sans.setStyleHint(QFont::SansSerif);
        EXPECT_EQ(QFontInfo(STextObject::MakeFont(DefaultTextInfo().font, dpi)).family(), QFontInfo(sans).family());
    }
}

TEST_F(TextObjectTest, MeasuringWithoutARealScreenIsAt96Dpi)
{
    // The tests run on the offscreen platform, whose screen is the fixed 96 dpi.
    EXPECT_EQ(STextObject::MeasuringDpi(), 96.0);
}

// ---- drawn on a page, against the references ----------------------------------------

TEST_F(TextObjectTest, ATextBoxDrawnOnAPageMatchesItsReference)
{
    SceneGraph graph;
    MakePage(graph, 120, 60);
    SRect box(10, 10, 0, 0);
    STextObject* text = graph.CreateSceneObject(QStringLiteral("NULL"), box, 1)->CheckTextType();
    tagCxTextInfo format = Format(QStringLiteral(" - "));
    format.opaque = 1;
    format.bcolor = kestrune::MakeColorRef(40, 60, 200);
    format.fcolor = kestrune::MakeColorRef(255, 255, 0);
    format.radius = 25;
    text->SetTextFormat(format);
    // Stretched into a box of a fixed size: only the glyphs depend on the fonts.
    text->SetBoundingBox(SRect(10, 10, 110, 50));
    text->OnResizing();
    const QImage drawn = Draw(graph, SceneGraph::RenderRelease, 120, 60);
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_text_box.png"), {QRect(25, 20, 70, 21)}));
}

TEST_F(TextObjectTest, ARotatedClipartAndAMissingOneMatchTheirReference)
{
    SceneGraph graph;
    MakePage(graph, 120, 60);
    const QString path = Save(QStringLiteral("star.png"), Quadrants(20, 20));
    SRect box(10, 10, 50, 50);
    graph.CreateSceneObject(path, box, 2)->SetAngle(30);
    SRect missing(70, 10, 110, 40);
    SSceneObject* placeholder = graph.CreateSceneObject(m_program.filePath(QStringLiteral("gone.png")), missing, 2);
    // A clipart never draws a shadow, even switched on.
    placeholder->EnableShadow(true);
    const QImage drawn = Draw(graph, SceneGraph::RenderRelease, 120, 60);
    EXPECT_TRUE(MatchesReference(drawn, QStringLiteral("render_clipart.png")));
}

} // namespace

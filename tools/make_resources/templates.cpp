// Page templates: scene files whose photos are empty slots, laid out on the predefined
// pages (portrait and landscape, square) and on a 16:9 desktop, with the masks, frames
// and clipart of this pack. They are built as scenes with the engine's own objects and
// written by its scene writer in template mode, so the reader gets exactly what it
// writes. Positions are fractions of the page, so a layout reads the same on any page
// of its shape.
#include "pack.h"

#include "kestrune/documents/preferences.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/clipartobject.h"
#include "kestrune/scene/scenegraph.h"
#include "kestrune/scene/textobject.h"

namespace makeres {
namespace {

// Indices of SCollagePageSize's predefined pages.
enum PredefinedPage : int {
    kPage1024x768 = 1,
    kPage1280x720 = 2,
    kPage1440x1080 = 3,
    kScrapbook11x8 = 4,
    kScrapbook12x12 = 5,
    kLetter = 6,
    kA4 = 7,
    kA6Card = 9,
    kPage5x7 = 11,
    kPage8x10 = 12,
};

struct Decoration {
    QString mask;   // alpha mask name, or empty
    QString frame;  // frame name, or empty for none
    bool shadow = true;
};

struct TextStyle {
    QString face = QStringLiteral("DejaVu Serif");
    int weight = 400;
    bool italic = false;
    QColor colour{40, 40, 44};
    // A box behind the text.
    bool boxed = false;
    QColor box{255, 255, 255};
    int radius = 0;
};

class TemplateBuilder {
public:
    explicit TemplateBuilder(const SCollagePageSize& page)
    {
        m_graph.GetBackground().SetPredefinedPage(page);
        m_w = m_graph.GetSceneGraphWidth();
        m_h = m_graph.GetSceneGraphHeight();
        Solid(QColor(255, 255, 255));
    }

    int W() const { return m_w; }
    int H() const { return m_h; }
    // A rectangle given in fractions of the page.
    SRect F(double l, double t, double r, double b) const
    {
        return SRect(int(std::lround(l * m_w)), int(std::lround(t * m_h)), int(std::lround(r * m_w)),
                     int(std::lround(b * m_h)));
    }
    // A rectangle of that size in pixels centred on a point given in fractions.
    SRect Centred(double cx, double cy, int width, int height) const
    {
        const int x = int(std::lround(cx * m_w)) - width / 2, y = int(std::lround(cy * m_h)) - height / 2;
        return SRect(x, y, x + width, y + height);
    }

    void Solid(QColor colour) { Gradient(colour, colour, 0); }
    // fillKind 1: top to bottom, 2: left to right.
    void Gradient(QColor from, QColor to, int fillKind)
    {
        Background& b = m_graph.GetBackground();
        b.SetType(0);
        b.SetColorFillType(fillKind);
        b.SetSolidColor(kestrune::MakeColorRef(from.red(), from.green(), from.blue()));
        b.SetSolidColor2(kestrune::MakeColorRef(to.red(), to.green(), to.blue()));
    }
    void Tiled(const QString& relative, float zoom)
    {
        Background& b = m_graph.GetBackground();
        b.SetType(1);
        b.SetImageType(0);
        b.SetTextureBrushZoomFactor(zoom);
        b.SetBitmap(ModulePathStrcat(relative));
    }

    void Slot(SRect box, const Decoration& d = {}, int angle = 0)
    {
        SSceneObject* object = m_graph.CreateSceneObject(QStringLiteral(""), box, 0);
        SPhotoObject* photo = object ? object->CheckPhotoType() : nullptr;
        if (!photo) return Fail("a photo slot");
        photo->SetAngle(angle);
        if (!d.mask.isEmpty()) photo->EnalbeAlphaMask(true, d.mask);
        else if (!d.frame.isEmpty()) photo->ApplyBoarder(d.frame);
        else photo->SetBoarderEnabled(false);
        Shadow(photo, d.shadow);
    }
    // Equal cells with equal gaps over area.
    void Grid(const SRect& area, int columns, int rows, int gap, const Decoration& d = {})
    {
        for (const SRect& cell : Cells(area, columns, rows, gap)) Slot(cell, d);
    }
    static std::vector<SRect> Cells(const SRect& area, int columns, int rows, int gap)
    {
        std::vector<SRect> cells;
        const double cw = double(area.Width() - gap * (columns - 1)) / columns;
        const double ch = double(area.Height() - gap * (rows - 1)) / rows;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const int l = area.left + int(std::lround(c * (cw + gap))), t = area.top + int(std::lround(r * (ch + gap)));
                cells.emplace_back(l, t, l + int(std::lround(cw)), t + int(std::lround(ch)));
            }
        }
        return cells;
    }

    // One line of text, its letters height pixels tall, centred on cx (a fraction of
    // the width) with its top at top (a fraction of the height), never wider than
    // maxWidth (a fraction of the width).
    void Text(const QString& text, double cx, double top, int height, const TextStyle& style, double maxWidth = 0.9,
              int angle = 0)
    {
        SRect box = F(cx, top, cx + 0.1, top + 0.05);
        SSceneObject* object = m_graph.CreateSceneObject(QStringLiteral("NULL"), box, 1);
        STextObject* t = object ? object->CheckTextType() : nullptr;
        if (!t) return Fail("a text box");
        tagCxTextInfo info = Preferences::m_DefaultFont;
        info.text = text;
        info.font.lfFaceName = style.face;
        info.font.lfWeight = style.weight;
        info.font.lfItalic = style.italic ? 1 : 0;
        info.fcolor = kestrune::MakeColorRef(style.colour.red(), style.colour.green(), style.colour.blue());
        info.align = 1;
        info.opaque = style.boxed ? 1 : 0;
        info.bcolor = kestrune::MakeColorRef(style.box.red(), style.box.green(), style.box.blue());
        info.opacity = 1.0f;
        info.radius = quint8(style.radius);
        t->SetTextFormat(info);
        const SRect natural = t->GetNaturalRect();
        if (natural.IsRectEmpty()) return Fail("a text box without a size");
        float scale = float(height) / float(natural.Height());
        scale = std::min(scale, float(maxWidth * m_w / natural.Width()));
        // The file holds six decimals: the box is measured with the scale it will be read with.
        scale = float(std::round(double(scale) * 1e6) / 1e6);
        t->SetTextScale(scale, scale);
        // The box's size is the engine's measure times the scales, as the reader will
        // work it out again: only its corner is ours to place.
        const int y = int(std::lround(top * m_h));
        t->SetBoundingBox(SRect(0, y, 1, y + 1));
        t->SetTextFormat(info);
        SRect measured = t->GetBoundingBox();
        measured.OffsetRect(int(std::lround(cx * m_w)) - measured.Width() / 2, 0);
        t->SetBoundingBox(measured);
        t->SetAngle(angle);
        t->EnableShadow(false);
    }

    void Clipart(const QString& name, SRect box, int angle = 0)
    {
        SSceneObject* object = m_graph.CreateSceneObject(ModulePathStrcat(QStringLiteral("clipart/") + name), box, 2);
        SClipartObject* clipart = object ? object->CheckClipartType() : nullptr;
        if (!clipart) return Fail("a clipart object");
        clipart->SetBoundingBox(box);
        clipart->SetAngle(angle);
    }

    bool Save(Pack& pack, const QString& relative, std::vector<QString>& written)
    {
        if (!m_ok) {
            std::fprintf(stderr, "make_resources: %s: %s\n", qPrintable(relative), m_problem);
            pack.Fail();
            return false;
        }
        QString error;
        if (!XMLLoader::SaveScene(&m_graph, pack.Claim(relative), true, &error)) {
            std::fprintf(stderr, "make_resources: %s\n", qPrintable(error));
            pack.Fail();
            return false;
        }
        written.push_back(relative);
        return true;
    }

private:
    // Shadows are worked out on a small copy of the object, so these read the same at
    // any page size.
    static void Shadow(SSceneObject* object, bool on)
    {
        object->EnableShadow(on);
        object->SetShadowPrecision(2);
        object->ApplyShadowData(3, 4, 90, 4, kestrune::MakeColorRef(0, 0, 0));
    }
    void Fail(const char* what)
    {
        m_ok = false;
        m_problem = what;
    }

    SceneGraph m_graph;
    int m_w = 0;
    int m_h = 0;
    bool m_ok = true;
    const char* m_problem = "";
};

const Decoration kPlain{};
const Decoration kFlat{QString(), QString(), false};
Decoration Framed(const QString& frame) { return {QString(), frame, true}; }
Decoration Masked(const QString& mask) { return {mask, QString(), false}; }
Decoration MaskedShadow(const QString& mask) { return {mask, QString(), true}; }

// ---------------------------------------------------------------------------------
// Desktop wallpapers, 1920 x 1080

void Spotlight(TemplateBuilder& t)
{
    // One picture fading into a night-blue ground, its title beneath.
    t.Gradient(QColor(30, 40, 62), QColor(8, 10, 18), 1);
    t.Slot(t.F(0.13, 0.06, 0.87, 0.84), Masked(QStringLiteral("Vignette")));
    TextStyle title;
    title.italic = true;
    title.colour = QColor(226, 230, 240);
    t.Text(QStringLiteral("Somewhere beautiful"), 0.5, 0.85, 64, title);
}

void GapGrid(TemplateBuilder& t)
{
    // Six equal pictures on warm paper, an even gap between them and round the edge.
    t.Solid(QColor(238, 234, 226));
    const int gap = 28;
    t.Grid(SRect(gap * 2, gap * 2, t.W() - gap * 2, t.H() - gap * 2), 3, 2, gap, kFlat);
}

void HeroAndFour(TemplateBuilder& t)
{
    // A hero picture on the left, four small ones beside it, on charcoal.
    t.Solid(QColor(32, 33, 37));
    const int gap = 24, margin = 48;
    const int split = int(t.W() * 0.6);
    t.Slot(SRect(margin, margin, split - gap / 2, t.H() - margin), kFlat);
    t.Grid(SRect(split + gap / 2, margin, t.W() - margin, t.H() - margin), 2, 2, gap, kFlat);
}

void Polaroids(TemplateBuilder& t)
{
    // Four instant prints dropped on the table, each a little askew.
    t.Tiled(QStringLiteral("background/Tile_01.gif"), 1.0f);
    const int w = 560, h = 420;  // the instant frame's proportions
    t.Slot(t.Centred(0.2, 0.36, w, h), Framed(QStringLiteral("Instant")), -7);
    t.Slot(t.Centred(0.5, 0.3, w, h), Framed(QStringLiteral("Instant")), 4);
    t.Slot(t.Centred(0.8, 0.37, w, h), Framed(QStringLiteral("Instant")), -4);
    t.Slot(t.Centred(0.36, 0.72, w, h), Framed(QStringLiteral("Instant")), 5);
    TextStyle title;
    title.italic = true;
    title.colour = QColor(120, 70, 60);
    t.Text(QStringLiteral("Summer days"), 0.72, 0.7, 96, title, 0.4);
    t.Clipart(QStringLiteral("Nature/Flower.png"), t.Centred(0.9, 0.86, 150, 150), 12);
    t.Clipart(QStringLiteral("Nature/Leaf.png"), t.Centred(0.6, 0.9, 110, 110), -20);
}

void Filmstrip(TemplateBuilder& t)
{
    // Three frames of film across a dark teal ground.
    t.Gradient(QColor(18, 58, 66), QColor(10, 26, 34), 2);
    const int w = 600, h = 450, gap = 20;
    const int left = (t.W() - 3 * w - 2 * gap) / 2;
    for (int i = 0; i < 3; ++i) {
        const int l = left + i * (w + gap);
        t.Slot(SRect(l, 250, l + w, 250 + h), Framed(QStringLiteral("FilmStrip")));
    }
    TextStyle title;
    title.face = QStringLiteral("DejaVu Sans");
    title.weight = 700;
    title.colour = QColor(214, 232, 230);
    t.Text(QStringLiteral("ROLL No. 1"), 0.5, 0.8, 54, title);
}

// ---------------------------------------------------------------------------------
// Portrait pages

void TitlePage(TemplateBuilder& t)
{
    // A title, a hero picture, three small ones in a row and a caption: on A4.
    t.Solid(QColor(250, 247, 240));
    TextStyle title;
    title.weight = 700;
    title.colour = QColor(58, 52, 48);
    t.Text(QStringLiteral("Our Year"), 0.5, 0.04, int(t.H() * 0.05), title);
    const int margin = int(t.W() * 0.08), gap = int(t.W() * 0.025);
    t.Slot(SRect(margin, int(t.H() * 0.13), t.W() - margin, int(t.H() * 0.6)), kPlain);
    t.Grid(SRect(margin, int(t.H() * 0.6) + gap, t.W() - margin, int(t.H() * 0.84)), 3, 1, gap, kPlain);
    TextStyle caption;
    caption.italic = true;
    caption.colour = QColor(110, 100, 92);
    t.Text(QStringLiteral("every day a little story"), 0.5, 0.88, int(t.H() * 0.025), caption);
}

void Grid9(TemplateBuilder& t)
{
    // Nine pictures in a square-ish grid on white, a small date line under them: 8" x 10".
    t.Solid(QColor(255, 255, 255));
    const int margin = int(t.W() * 0.07), gap = int(t.W() * 0.022);
    t.Grid(SRect(margin, margin, t.W() - margin, int(t.H() * 0.89)), 3, 3, gap, kFlat);
    TextStyle caption;
    caption.face = QStringLiteral("DejaVu Sans");
    caption.colour = QColor(120, 120, 124);
    t.Text(QStringLiteral("2 0 2 6"), 0.5, 0.915, int(t.H() * 0.028), caption);
}

void HeartCard(TemplateBuilder& t)
{
    // A heart-shaped picture, two ovals under it and a greeting: a 5" x 7" card.
    t.Gradient(QColor(253, 240, 243), QColor(244, 204, 214), 1);
    TextStyle title;
    title.italic = true;
    title.colour = QColor(168, 52, 84);
    t.Text(QStringLiteral("With love"), 0.5, 0.05, int(t.H() * 0.065), title);
    const int heartW = int(t.W() * 0.9), heartH = heartW * 3 / 4;
    t.Slot(t.Centred(0.5, 0.4, heartW, heartH), MaskedShadow(QStringLiteral("Heart")));
    const int ovalW = int(t.W() * 0.38), ovalH = ovalW * 3 / 4;
    t.Slot(t.Centred(0.28, 0.78, ovalW, ovalH), MaskedShadow(QStringLiteral("Oval")));
    t.Slot(t.Centred(0.72, 0.78, ovalW, ovalH), MaskedShadow(QStringLiteral("Oval")));
    const int clip = int(t.W() * 0.12);
    t.Clipart(QStringLiteral("Shapes/Heart.png"), t.Centred(0.5, 0.9, clip, clip), 0);
    t.Clipart(QStringLiteral("Nature/Flower.png"), t.Centred(0.1, 0.62, clip, clip), -15);
    t.Clipart(QStringLiteral("Nature/Flower.png"), t.Centred(0.9, 0.62, clip, clip), 15);
}

void Gallery(TemplateBuilder& t)
{
    // Two framed pictures on a gallery wall, each with its label: Letter.
    t.Gradient(QColor(86, 98, 92), QColor(54, 62, 58), 1);
    const int w = int(t.W() * 0.7), h = w * 3 / 4;
    t.Slot(t.Centred(0.44, 0.25, w, h), Framed(QStringLiteral("SZ078_L")));
    t.Slot(t.Centred(0.56, 0.7, w, h), Framed(QStringLiteral("Walnut")));
    TextStyle label;
    label.face = QStringLiteral("DejaVu Sans");
    label.colour = QColor(50, 50, 50);
    label.boxed = true;
    label.box = QColor(244, 242, 236);
    label.radius = 6;
    t.Text(QStringLiteral(" Morning, the lake "), 0.44, 0.25 + double(h) / t.H() / 2 + 0.012, int(t.H() * 0.026), label);
    t.Text(QStringLiteral(" Evening, the hills "), 0.56, 0.7 + double(h) / t.H() / 2 + 0.012, int(t.H() * 0.026), label);
}

void Mosaic(TemplateBuilder& t)
{
    // Seven pictures in rows of two, three and two: an A6 card.
    t.Solid(QColor(246, 244, 240));
    const int margin = int(t.W() * 0.06), gap = int(t.W() * 0.02);
    const int top = margin, bottom = t.H() - margin;
    const double rowH = double(bottom - top - 2 * gap) / 3.0;
    const std::array<int, 3> counts{2, 3, 2};
    for (int r = 0; r < 3; ++r) {
        const int y0 = top + int(std::lround(r * (rowH + gap)));
        t.Grid(SRect(margin, y0, t.W() - margin, y0 + int(std::lround(rowH))), counts[size_t(r)], 1, gap, kFlat);
    }
}

// ---------------------------------------------------------------------------------
// Landscape pages

void Scrapbook(TemplateBuilder& t)
{
    // Three instant prints, a label and a few stickers: scrapbook 11" x 8.5".
    t.Tiled(QStringLiteral("background/Tile_01.gif"), 2.0f);
    const int w = int(t.W() * 0.3), h = w * 3 / 4;
    t.Slot(t.Centred(0.22, 0.42, w, h), Framed(QStringLiteral("Instant")), -6);
    t.Slot(t.Centred(0.52, 0.6, w, h), Framed(QStringLiteral("Instant")), 3);
    t.Slot(t.Centred(0.8, 0.4, w, h), Framed(QStringLiteral("Instant")), 7);
    TextStyle label;
    label.italic = true;
    label.weight = 700;
    label.colour = QColor(96, 60, 40);
    label.boxed = true;
    label.box = QColor(255, 250, 236);
    label.radius = 20;
    t.Text(QStringLiteral("  Our trip  "), 0.5, 0.06, int(t.H() * 0.07), label, 0.5, -2);
    const int clip = int(t.H() * 0.13);
    t.Clipart(QStringLiteral("Nature/Leaf.png"), t.Centred(0.1, 0.85, clip, clip), -25);
    t.Clipart(QStringLiteral("Nature/Sun.png"), t.Centred(0.9, 0.12, clip, clip), 0);
    t.Clipart(QStringLiteral("Party/Ribbon.png"), t.Centred(0.86, 0.84, clip, clip), 10);
}

void OvalPair(TemplateBuilder& t)
{
    // Two oval portraits side by side under a name line: 1440 x 1080.
    t.Gradient(QColor(250, 248, 242), QColor(228, 222, 208), 1);
    // Tall ovals: the mask stretches to the slot.
    const int w = int(t.W() * 0.4), h = int(t.H() * 0.7);
    t.Slot(t.Centred(0.27, 0.55, w, h), MaskedShadow(QStringLiteral("Oval")));
    t.Slot(t.Centred(0.73, 0.55, w, h), MaskedShadow(QStringLiteral("Oval")));
    TextStyle title;
    title.italic = true;
    title.colour = QColor(92, 76, 60);
    t.Text(QStringLiteral("Then & Now"), 0.5, 0.04, int(t.H() * 0.07), title);
    const int clip = int(t.H() * 0.09);
    t.Clipart(QStringLiteral("Shapes/Sparkle.png"), t.Centred(0.5, 0.52, clip, clip), 0);
}

void Stamps(TemplateBuilder& t)
{
    // Eight upright stamps, a little askew, four by two: A4 turned to landscape.
    t.Gradient(QColor(236, 230, 216), QColor(214, 204, 184), 2);
    const int margin = int(t.W() * 0.06), gap = int(t.W() * 0.03);
    const std::vector<SRect> cells =
        TemplateBuilder::Cells(SRect(margin, int(t.H() * 0.15), t.W() - margin, t.H() - int(t.H() * 0.04)), 4, 2, gap);
    const std::array<int, 8> angles{-3, 2, -2, 4, 3, -4, 2, -2};
    for (size_t i = 0; i < cells.size(); ++i) {
        // A stamp's proportions (3:4), inside its cell with room to turn.
        const SRect& cell = cells[i];
        const int h = int(cell.Height() * 0.9), w = std::min(int(cell.Width() * 0.9), h * 3 / 4);
        const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
        t.Slot(SRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2), Framed(QStringLiteral("Stamp")), angles[i]);
    }
    TextStyle title;
    title.face = QStringLiteral("DejaVu Sans");
    title.weight = 700;
    title.colour = QColor(110, 64, 48);
    t.Text(QStringLiteral("POSTCARDS FROM AWAY"), 0.5, 0.035, int(t.H() * 0.06), title);
}

void Cameo(TemplateBuilder& t)
{
    // One picture in the oval cameo frame, a name under it: 1024 x 768.
    t.Gradient(QColor(238, 232, 220), QColor(206, 196, 176), 1);
    const int w = int(t.W() * 0.62), h = w * 3 / 4;
    t.Slot(t.Centred(0.5, 0.44, w, h), Framed(QStringLiteral("OvalCameo")));
    TextStyle title;
    title.italic = true;
    title.colour = QColor(60, 80, 64);
    t.Text(QStringLiteral("In fond memory"), 0.5, 0.86, int(t.H() * 0.07), title);
}

void Duo(TemplateBuilder& t)
{
    // Two pictures in rounded white mounts on a soft blue, a line under them: 1280 x 720.
    t.Gradient(QColor(198, 218, 236), QColor(150, 180, 212), 1);
    const int w = int(t.W() * 0.44), h = w * 3 / 4;
    t.Slot(t.Centred(0.265, 0.45, w, h), Framed(QStringLiteral("RoundedWhite")), -2);
    t.Slot(t.Centred(0.735, 0.45, w, h), Framed(QStringLiteral("RoundedWhite")), 2);
    TextStyle line;
    line.italic = true;
    line.colour = QColor(40, 62, 96);
    t.Text(QStringLiteral("Best friends"), 0.5, 0.84, int(t.H() * 0.08), line);
    const int clip = int(t.H() * 0.12);
    t.Clipart(QStringLiteral("Talk/SpeechBubble.png"), t.Centred(0.9, 0.86, clip, clip), 0);
}

// ---------------------------------------------------------------------------------
// Square pages

void Birthday(TemplateBuilder& t)
{
    // Four pictures with rounded corners under a party title: scrapbook 12" x 12".
    t.Gradient(QColor(255, 246, 226), QColor(252, 222, 196), 1);
    TextStyle title;
    title.weight = 700;
    title.colour = QColor(196, 74, 60);
    t.Text(QStringLiteral("Happy Birthday!"), 0.5, 0.045, int(t.H() * 0.075), title, 0.7);
    const int margin = int(t.W() * 0.07), gap = int(t.W() * 0.03);
    t.Grid(SRect(margin, int(t.H() * 0.18), t.W() - margin, t.H() - margin), 2, 2, gap,
           MaskedShadow(QStringLiteral("RoundRect")));
    const int clip = int(t.W() * 0.11);
    t.Clipart(QStringLiteral("Party/Balloon.png"), t.Centred(0.09, 0.09, clip, clip), -10);
    t.Clipart(QStringLiteral("Party/Gift.png"), t.Centred(0.91, 0.09, clip, clip), 8);
}

} // namespace

std::vector<QString> MakeTemplates(Pack& pack)
{
    // The scene writer stores pictures of the program folder relative to it, and the
    // photos find their blank picture, masks and frames there.
    kestrune::SetProgramFolder(pack.Root());
    if (SCollagePageSize::GetPredefinedPageCount() == 0) SCollagePageSize::InitPredefinedPage();

    // A predefined page, turned to the other orientation when asked.
    const auto predefined = [](int index, bool turn) {
        SCollagePageSize page = *SCollagePageSize::GetPredefinedPage(index);
        if (turn) page.SetLandscape(!page.m_bLandscape);
        return page;
    };
    // The desktop's page, in pixels, as a wallpaper page is made.
    SCollagePageSize desktop;
    desktop.m_iDPI = 96;
    desktop.SetWallpaperSize(1920, 1080);

    struct Entry {
        const char* relative;
        SCollagePageSize page;
        void (*layout)(TemplateBuilder&);
    };
    const std::vector<Entry> entries{
        {"wallpaper/Spotlight.xml", desktop, Spotlight},
        {"wallpaper/GapGrid.xml", desktop, GapGrid},
        {"wallpaper/HeroAndFour.xml", desktop, HeroAndFour},
        {"wallpaper/Polaroids.xml", desktop, Polaroids},
        {"wallpaper/Filmstrip.xml", desktop, Filmstrip},
        {"portrait/TitlePage.xml", predefined(kA4, false), TitlePage},
        {"portrait/Grid9.xml", predefined(kPage8x10, false), Grid9},
        {"portrait/HeartCard.xml", predefined(kPage5x7, false), HeartCard},
        {"portrait/Gallery.xml", predefined(kLetter, false), Gallery},
        {"portrait/Mosaic.xml", predefined(kA6Card, false), Mosaic},
        {"landscape/Scrapbook.xml", predefined(kScrapbook11x8, false), Scrapbook},
        {"landscape/OvalPair.xml", predefined(kPage1440x1080, false), OvalPair},
        {"landscape/Stamps.xml", predefined(kA4, true), Stamps},
        {"landscape/Cameo.xml", predefined(kPage1024x768, false), Cameo},
        {"landscape/Duo.xml", predefined(kPage1280x720, false), Duo},
        {"square/Birthday.xml", predefined(kScrapbook12x12, false), Birthday},
    };
    std::vector<QString> written;
    for (const Entry& e : entries) {
        TemplateBuilder builder(e.page);
        e.layout(builder);
        builder.Save(pack, QStringLiteral("templates/") + QString::fromLatin1(e.relative), written);
    }
    return written;
}

} // namespace makeres

// Page sizes and their units, the predefined pages, and the background's drawing.
// Unit products are evaluated in double and stored as 32-bit reals (the factor k
// itself is a 32-bit real), which gives the stored pixel sizes: A4 at 300 dpi is
// 2480 x 3507 pixels.
#include "kestrune/scene/background.h"

#include "kestrune/base/numeric.h"
#include "kestrune/base/rectfitting.h"

#include <QtGui/QBrush>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <cmath>

// The predefined pages, shared by every page object. A deque keeps each element's address when
// pages are appended, so a pointer from GetPredefinedPage stays usable after later
// AddPredefinedPage calls. Each call to InitPredefinedPage appends all thirteen pages again.
std::deque<SCollagePageSize> SCollagePageSize::s_PredefinedPageArray;

namespace {

// The page factor is widened once to double, so every unit product below is computed in double and
// only rounded to a 32-bit real when stored. The formulas read it as inches per millimetre: inches
// = k x millimetres.
constexpr double kK = double(SCollagePageSize::k);

// One side (width or height) of the derived sizes, from its size in unit.
bool Derive(int unit, double resolution, float w, float& actual, float& mm, float& inch)
{
    // Fills all three views of one side from the value in the page's unit, using pixels = inches x
    // resolution and inches = millimetres x k. An unknown unit returns false and writes nothing,
    // and RefreshActualSize relies on that to keep its old values.
    switch (unit) {
    case SCollagePageSize::Pixel:
        actual = w;
        mm = float(double(w) / (resolution * kK));
        inch = float(double(w) / resolution);
        return true;
    case SCollagePageSize::Millimetre:
        actual = float(resolution * double(w) * kK);
        mm = w;
        inch = float(kK * double(w));
        return true;
    case SCollagePageSize::Inch:
        actual = float(resolution * double(w));
        mm = float(double(w) / kK);
        inch = w;
        return true;
    default: return false;
    }
}

// Uses the same arithmetic as Derive for a single value. A pair not listed (the same unit, or a
// unit out of range) returns the value unchanged. Example at 300 dpi: 600 px to inches is 600 /
// 300 = 2.
float Convert(float w, int from, int to, double resolution)
{
    using P = SCollagePageSize;
    const double v = w;
    if (from == P::Pixel && to == P::Millimetre) return float(v / (resolution * kK));
    if (from == P::Pixel && to == P::Inch) return float(v / resolution);
    if (from == P::Millimetre && to == P::Pixel) return float(v * kK * resolution);
    if (from == P::Millimetre && to == P::Inch) return float(v * kK);
    if (from == P::Inch && to == P::Pixel) return float(v * resolution);
    if (from == P::Inch && to == P::Millimetre) return float(v / kK);
    return w;
}

} // namespace

void SCollagePageSize::SetSize(float width, float height)
{
    m_Size = {width, height};
    RefreshActualSize();
}

void SCollagePageSize::SetLandscape(bool landscape)
{
    // The sides are swapped only on a real change, so repeating the same orientation does not turn
    // the page back. A 210 x 297 page set to landscape becomes 297 x 210, and setting landscape
    // again leaves it.
    if (landscape != m_bLandscape) std::swap(m_Size.cx, m_Size.cy);
    m_bLandscape = landscape;
    RefreshActualSize();
}

void SCollagePageSize::SetWallpaperSize(int width, int height)
{
    m_Size = {float(width), float(height)};
    // A wallpaper is always measured in pixels and flagged landscape, whatever the shape of the
    // size given. The sides are not swapped to match the flag.
    m_iUnitType = Pixel;
    m_bLandscape = true;
    m_strDescription = QStringLiteral("Desktop Wallpaper");
    RefreshActualSize();
}

void SCollagePageSize::ConvertSizeUnit(int unit)
{
    if (unit < Pixel || unit > Inch || unit == m_iUnitType) return;
    // When the current unit is itself out of range, the numbers are kept as they stand and only
    // relabelled with the new unit.
    const bool known = m_iUnitType >= Pixel && m_iUnitType <= Inch;
    // Pixels and lengths meet only through the resolution, which would divide by zero.
    if (known && (unit == Pixel || m_iUnitType == Pixel) && m_iDPI <= 0) return;
    if (known) {
        m_Size.cx = Convert(m_Size.cx, m_iUnitType, unit, m_iDPI);
        m_Size.cy = Convert(m_Size.cy, m_iUnitType, unit, m_iDPI);
    }
    m_iUnitType = unit;
    RefreshActualSize();
}

void SCollagePageSize::RefreshActualSize()
{
    // Without a resolution, a millimetre or inch page keeps all its derived sizes unchanged.
    if (m_iDPI <= 0) {
        // A pixel page needs no resolution for its pixels; it has no length without one.
        if (m_iUnitType == Pixel) {
            m_ActualSize = m_Size;
            m_MMSize = SSizeF();
            m_InchSize = SSizeF();
        }
        return;
    }
    // The working copies start from the current values, so an unknown unit (where Derive returns
    // false) leaves every derived size as it was. The second Derive cannot fail once the first has
    // succeeded with the same unit.
    SSizeF actual = m_ActualSize, mm = m_MMSize, inch = m_InchSize;
    if (!Derive(m_iUnitType, m_iDPI, m_Size.cx, actual.cx, mm.cx, inch.cx)) return;
    Derive(m_iUnitType, m_iDPI, m_Size.cy, actual.cy, mm.cy, inch.cy);
    m_ActualSize = actual;
    m_MMSize = mm;
    m_InchSize = inch;
}

SSizeF SCollagePageSize::GetSizeByUnit() const
{
    if (m_iUnitType == Millimetre) return m_MMSize;
    if (m_iUnitType == Inch) return m_InchSize;
    return m_ActualSize;
}

QString SCollagePageSize::GetPageUnitString() const
{
    switch (m_iUnitType) {
    case Pixel: return QStringLiteral("px");
    case Millimetre: return QStringLiteral("mm");
    case Inch: return QStringLiteral("\"");
    default: return {};
    }
}

QString SCollagePageSize::GetPageSizeInfoString() const
{
    using kestrune::FormatFixed;
    switch (m_iUnitType) {
    case Pixel: return FormatFixed(m_Size.cx, 0) + QStringLiteral(" x ") + FormatFixed(m_Size.cy, 0) + QStringLiteral(" px");
    case Millimetre:
        return FormatFixed(m_Size.cx, 1) + QStringLiteral(" x ") + FormatFixed(m_Size.cy, 1) + QStringLiteral(" mm");
    case Inch:
        // Only the inch form wraps itself in spaces, and it marks each side with the inch sign
        // instead of ending with a unit.
        return u' ' + FormatFixed(m_Size.cx, 2) + QStringLiteral("\" x ") + FormatFixed(m_Size.cy, 2) + QStringLiteral("\" ");
    default: return {};
    }
}

void SCollagePageSize::InitPredefinedPage()
{
    struct Page {
        float w, h;
        int unit;
        const char16_t* description;
        int editW, editH;
        bool landscape;
    };
    // Every page is added at 300 dpi. The landscape flag is stored as given and the sides are not
    // swapped, so the landscape entries already list the longer side first. Only the 11 x 8.5
    // scrapbook has an edit size other than 960 x 960.
    static constexpr Page pages[] = {
        {800, 600, Pixel, u"800 x 600 pixel", 960, 960, true},
        {1024, 768, Pixel, u"1024 x 768 pixel", 960, 960, true},
        {1280, 720, Pixel, u"1280 x 720 pixel", 960, 960, true},
        {1440, 1080, Pixel, u"1440 x 1080 pixel", 960, 960, true},
        {11, 8.5f, Inch, u"Scrapbook: 11\" x 8.5\"", 880, 680, true},
        {12, 12, Inch, u"Scrapbook: 12\" x 12\"", 960, 960, true},
        {8.5f, 11, Inch, u"Letter: 8.5\" x 11\"", 960, 960, false},
        {210, 297, Millimetre, u"A4: 210 x 297 mm", 960, 960, false},
        {216, 279, Millimetre, u"Greeting Card: 216 x 279 mm", 960, 960, false},
        {148.5f, 210, Millimetre, u"A6 Card(half-fold): 148.5 x 210 mm", 960, 960, false},
        {3.87f, 6.5f, Inch, u"Envelope: 3.87\" x 6.50\"", 960, 960, false},
        {5, 7, Inch, u"5\" x 7\"", 960, 960, false},
        {8, 10, Inch, u"8\" x 10\"", 960, 960, false},
    };
    for (const Page& p : pages)
        AddPredefinedPage(p.w, p.h, 300, p.unit, QString::fromUtf16(p.description), p.editW, p.editH, p.landscape);
}

void SCollagePageSize::AddPredefinedPage(float width, float height, int resolution, int unit, const QString& description,
                                         int editWidth, int editHeight, bool landscape)
{
    // Every field of the fresh page is set before RefreshActualSize runs, so its pixel, millimetre
    // and inch sizes match its unit and resolution when it is appended.
    SCollagePageSize page;
    page.m_Size = {width, height};
    page.m_iDPI = resolution;
    page.m_iUnitType = unit;
    page.m_strDescription = description;
    page.m_EditSize = {float(editWidth), float(editHeight)};
    page.m_bLandscape = landscape;
    page.RefreshActualSize();
    s_PredefinedPageArray.push_back(page);
}

int SCollagePageSize::GetPredefinedPageCount()
{
    return int(s_PredefinedPageArray.size());
}

SCollagePageSize* SCollagePageSize::GetPredefinedPage(int index)
{
    // Out-of-range indexes, negative ones included, give nullptr instead of touching the deque.
    if (index < 0 || size_t(index) >= s_PredefinedPageArray.size()) return nullptr;
    return &s_PredefinedPageArray[size_t(index)];
}

Background::Background() = default;

Background::~Background() = default;

Background::Background(const Background& other)
{
    *this = other;
}

Background& Background::operator=(const Background& other)
{
    if (this == &other) return *this;
    m_iType = other.m_iType;
    m_iImageType = other.m_iImageType;
    m_iColorFillType = other.m_iColorFillType;
    m_strImagePath = other.m_strImagePath;
    m_fTextureBrushZoomFactor = other.m_fTextureBrushZoomFactor;
    m_PageSize = other.m_PageSize;
    m_Texture = other.m_Texture;
    // The brush is rebuilt from the texture just copied, so this background never holds the other
    // one's brush; the owning pointer could not be copied anyway.
    MakeTileBrush();
    m_FillColor = other.m_FillColor;
    m_FillColor2 = other.m_FillColor2;
    return *this;
}

void Background::SetType(int type)
{
    // Out-of-range values are ignored and the current type is kept. The same holds below for the
    // image type (0 to 4) and the colour fill type (0 to 3).
    if (type >= 0 && type <= 2) m_iType = type;
}

void Background::SetImageType(int type)
{
    if (type >= 0 && type <= 4) m_iImageType = type;
}

void Background::SetColorFillType(int type)
{
    if (type >= 0 && type <= 3) m_iColorFillType = type;
}

bool Background::SetBitmap(const QString& path)
{
    // The picture is reloaded only for a new path. The path is stored even when loading fails, and
    // the result reports whether the texture now has a picture, also for an unchanged path.
    if (path != m_strImagePath) {
        m_Texture.LoadImageW(path);
        MakeTileBrush();
    }
    m_strImagePath = path;
    return m_Texture.GetRenderBitmap() != nullptr;
}

void Background::MakeTileBrush()
{
    // The brush tiles the picture just loaded: the same pixels, shared, not a second decode.
    m_pTileBrush.reset();
    // The brush is reset first, so a texture without a picture leaves no brush, and the tiled mode
    // then draws nothing instead of an old picture.
    if (const QImage* picture = m_Texture.GetRenderBitmap()) m_pTileBrush = std::make_unique<QBrush>(*picture);
}

bool Background::SetSolidColor(const kestrune::ColorRef& colour)
{
    m_FillColor = kestrune::ColorRefToArgb(colour);
    return true;
}

bool Background::SetSolidColor2(const kestrune::ColorRef& colour)
{
    m_FillColor2 = kestrune::ColorRefToArgb(colour);
    return true;
}

void Background::Render(QPainter* surface, const SRect& rect, float zoom)
{
    if (!surface) return;
    const QRect r = rect.ToQRect();
    // Each colour-fill branch returns; only the picture type goes on past this block, and any
    // other background type draws nothing.
    if (m_iType == ColorFill) {
        const QColor from = QColor::fromRgba(m_FillColor), to = QColor::fromRgba(m_FillColor2);
        QLinearGradient gradient;
        switch (m_iColorFillType) {
        case Solid: surface->fillRect(r, from); return;
        // The gradient runs from the first colour at the rect's top (or left) edge to the second
        // at its bottom (or right). A fill type other than the three handled draws nothing.
        case GradientTopToBottom: gradient = QLinearGradient(rect.left, rect.top, rect.left, rect.bottom); break;
        case GradientLeftToRight: gradient = QLinearGradient(rect.left, rect.top, rect.right, rect.top); break;
        default: return;
        }
        gradient.setColorAt(0.0, from);
        gradient.setColorAt(1.0, to);
        surface->fillRect(r, QBrush(gradient));
        return;
    }
    if (m_iType != Picture) return;

    // The picture's own size is scaled by the zoom and placed at the origin: at zoom 0.5 a 1000 x
    // 800 picture gives 500 x 400.
    const SRect picture(0, 0, kestrune::ToInt(double(zoom) * GetImageWidth()), kestrune::ToInt(double(zoom) * GetImageHeight()));
    switch (m_iImageType) {
    case Tiled: {
        if (!m_pTileBrush) return;
        // The tile scale is the view zoom times the background's own factor, so zoom 0.5 with
        // factor 2 draws the tiles at the picture's size. The negated test also turns away NaN.
        const double s = double(zoom) * double(m_fTextureBrushZoomFactor);
        if (!(s > 0.0) || !std::isfinite(s)) return;  // no tile size to draw at
        // The tiles start at the surface's origin, not at the page's corner; the stored
        // brush keeps its own transform.
        QBrush brush = *m_pTileBrush;
        // In a QTransform product the left factor applies first, so the zoom scales the pattern
        // before the brush's stored transform.
        brush.setTransform(QTransform::fromScale(s, s) * brush.transform());
        surface->fillRect(r, brush);
        return;
    }
    // Centered fits the zoomed size through ResizeRect and Filled through CalcBestClip, both
    // against the target rect. Stretched draws into the rect whatever the picture's size.
    case Centered: m_Texture.Draw(surface, ResizeRect(picture, rect)); return;
    case Stretched: m_Texture.Draw(surface, rect); return;
    case Filled: m_Texture.Draw(surface, CalcBestClip(picture, rect)); return;
    default: return;
    }
}

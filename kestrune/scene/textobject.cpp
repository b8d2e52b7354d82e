// The text object: its record, its scales and its own shadow defaults, and the text
// drawn once, anti-aliased, into a picture of exactly its measured size. Fonts come
// from the system (fontconfig on Linux): a face it does not have falls back to its
// sans-serif face.
#include "kestrune/scene/textobject.h"

#include "kestrune/base/numeric.h"
#include "kestrune/scene/scenegraph.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>
#include <cstdint>

using kestrune::ToInt;
using kestrune::detail::SaturateToInt;

namespace {

// Beyond this a glyph is larger than any picture the kit would make.
constexpr int kMaxPixelSize = 16384;

// A device that measures and draws at dpi: a picture of that resolution.
void SetResolution(QImage& image, qreal dpi)
{
    const int dotsPerMeter = ToInt(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
}

// Line breaks written on Windows ("\r\n") lay out as one break.
QString LayoutText(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

Qt::Alignment LineAlignment(qint32 align)
{
    switch (align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;  // 0, and values the record should not hold
    }
}

} // namespace

STextObject::STextObject() = default;

STextObject::STextObject(SceneGraph* owner)
    : SSceneObject(owner)
{
    ResetData(owner);
}

STextObject::~STextObject() = default;

void STextObject::ResetData(SceneGraph* owner)
{
    SSceneObject::ResetData(owner);
    m_fTextScaleX = 1.0f;
    m_fTextScaleY = 1.0f;
    m_rcNatural = SRect(0, 0, 20, 20);
    ResetShadow(false, 3, 3, 100, 1, 0);
}

STextObject& STextObject::operator=(const STextObject& other)
{
    if (this == &other) return *this;
    SSceneObject::operator=(other);
    m_TextInfo = other.m_TextInfo;
    m_fTextScaleX = other.m_fTextScaleX;
    m_fTextScaleY = other.m_fTextScaleY;
    m_rcNatural = other.m_rcNatural;
    return *this;
}

std::unique_ptr<SSceneObject> STextObject::CloneSceneObject() const
{
    auto copy = std::make_unique<STextObject>();
    *copy = *this;
    return copy;
}

void STextObject::OnResizing()
{
    // A text that measured nothing has no natural size to scale from.
    if (m_rcNatural.Width() <= 0 || m_rcNatural.Height() <= 0) return;
    const SRect& box = GetBoundingBox();
    m_fTextScaleX = float(box.Width()) / float(m_rcNatural.Width());
    m_fTextScaleY = float(box.Height()) / float(m_rcNatural.Height());
}

void STextObject::SetText(const QString& text)
{
    m_TextInfo.text = text.left(tagCxTextInfo::kTextMax);
}

qreal STextObject::MeasuringDpi()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const qreal dpi = screen->logicalDotsPerInchY();
            if (dpi > 0) return dpi;
        }
    }
    return 96.0;
}

QFont STextObject::MakeFont(const KLogFont& logFont, qreal dpi)
{
    QFont font;
    if (!logFont.lfFaceName.isEmpty()) font.setFamilies({logFont.lfFaceName});
    // Asked of fontconfig by face first; a face the system lacks ("Tahoma") becomes
    // its sans-serif face.
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Weight(std::clamp(logFont.lfWeight == 0 ? 400 : logFont.lfWeight, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    font.setHintingPreference(QFont::PreferNoHinting);

    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    SetResolution(device, dpi);
    const std::int64_t height = logFont.lfHeight;
    int pixels = 0;
    if (height < 0) {
        pixels = int(std::min<std::int64_t>(-height, kMaxPixelSize));
    } else if (height > 0) {
        // The cell height (ascent and descent): the character height that gives it.
        const int cell = int(std::min<std::int64_t>(height, kMaxPixelSize));
        font.setPixelSize(cell);
        const qreal measured = QFontMetricsF(font, &device).height();
        pixels = measured > 0 ? ToInt(cell * cell / measured + 0.5) : cell;
    } else {
        // No height: the platform's default of 12 points at this resolution.
        pixels = ToInt(12.0 * dpi / 72.0 + 0.5);
    }
    font.setPixelSize(std::clamp(pixels, 1, kMaxPixelSize));
    if (logFont.lfWidth > 0) {
        // An average character width: the face stretched to it.
        const qreal average = QFontMetricsF(font, &device).averageCharWidth();
        if (average > 0) font.setStretch(std::clamp(ToInt(100.0 * logFont.lfWidth / average + 0.5), 1, 4000));
    }
    return font;
}

QPainterPath STextObject::RoundedRect(const QRectF& box, int percent)
{
    const qreal x0 = std::min(box.left(), box.right()), x1 = std::max(box.left(), box.right());
    const qreal y0 = std::min(box.top(), box.bottom()), y1 = std::max(box.top(), box.bottom());
    const qreal rx = ToInt((x1 - x0) * percent / 100.0), ry = ToInt((y1 - y0) * percent / 100.0);
    // Arcs turn clockwise on the screen from the top-right corner round; Qt counts
    // angles the other way.
    QPainterPath path;
    path.arcMoveTo(QRectF(x1 - rx, y0, rx, ry), 90);
    path.arcTo(QRectF(x1 - rx, y0, rx, ry), 90, -90);
    path.arcTo(QRectF(x1 - rx, y1 - ry, rx, ry), 0, -90);
    path.arcTo(QRectF(x0, y1 - ry, rx, ry), -90, -90);
    path.arcTo(QRectF(x0, y0, rx, ry), 180, -90);
    path.lineTo(x1 - rx / 2, y0);
    path.closeSubpath();
    return path;
}

void STextObject::SetGdiplusTextFormat(const tagCxTextInfo& format)
{
    m_TextInfo = format;
    m_TextInfo.text = format.text.left(tagCxTextInfo::kTextMax);
    m_TextInfo.font.lfFaceName = format.font.lfFaceName.left(KLogFont::kFaceNameMax);

    const qreal dpi = MeasuringDpi();
    const QFont font = MakeFont(m_TextInfo.font, dpi);
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    SetResolution(device, dpi);
    const QString lines = LayoutText(m_TextInfo.text);
    const QSizeF measured = lines.isEmpty() ? QSizeF() : QFontMetricsF(font, &device).size(0, lines);
    const int width = ToInt(measured.width()), height = ToInt(measured.height());

    TextureObject& texture = GetTexture();
    if (width <= 0 || height <= 0 || !texture.AllocateBitmap(width, height)) {
        // Nothing to show: no picture, and the box and scales stay for the next text.
        texture.Clear();
        texture.ForceUpdate();
        ForceUpdateRenderRect();
        return;
    }
    m_rcNatural = SRect(0, 0, width, height);
    QImage& picture = *texture.GetRenderBitmap();
    SetResolution(picture, dpi);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        const QRectF box(0, 0, width, height);
        if (m_TextInfo.opaque) {
            // Opaque whatever the opacity value says.
            const QColor colour = QColor::fromRgb(kestrune::ColorRefToArgb(m_TextInfo.bcolor));
            const int radius = std::clamp(int(m_TextInfo.radius), 0, 50);
            if (radius != 0) painter.fillPath(RoundedRect(box, 2 * radius), colour);
            else painter.fillRect(box, colour);
        }
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(kestrune::ColorRefToArgb(m_TextInfo.fcolor)));
        painter.drawText(box, int(LineAlignment(m_TextInfo.align) | Qt::AlignTop), lines);
    }

    SRect bounds = GetBoundingBox();
    bounds.right = SaturateToInt(std::int64_t(bounds.left) + ToInt(double(width) * m_fTextScaleX));
    bounds.bottom = SaturateToInt(std::int64_t(bounds.top) + ToInt(double(height) * m_fTextScaleY));
    SetBoundingBox(bounds);
    // The shadow, the render rect and the scaled picture are all made again.
    ApplyShadowData(GetShadowOffsetX(), GetShadowOffsetY(), GetShadowAlpha(), GetShadowSmooth(), GetShadowColor());
    ForceUpdateRenderRect();
    texture.ForceUpdate();
}

void STextObject::RenderGdiPlus(QPainter* g, const SRect& rect)
{
    if (!g) return;
    const QTransform saved = BeginObjectDrawing(g, rect);
    TextureObject& texture = GetTexture();
    const bool rebuilt = !IsResized() && texture.RefreshCache(g, rect);
    DrawShadow(g, rect, rect, rebuilt);
    texture.Draw(g, rect, true);
    RenderSelection(g);
    EndObjectDrawing(g, saved);
    if (GetSceneGraph() && GetSceneGraph()->IsEditMode()) RenderPositionText(g, rect);
}

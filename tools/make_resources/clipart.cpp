// Clipart: stickers in one style (soft shadow, gradient fill, darker outline, gloss).
#include "pack.h"

namespace makeres {
namespace {

// Side of every sticker in pixels; all coordinates in MakeClipart lie within this square.
constexpr int kClipSize = 256;

// Replaces the image with black pixels whose alpha is the blurred alpha, so any colour is lost.
// Each pass is a horizontal then a vertical box average of width 2*radius+1; with radius 3, three
// passes spread one pixel over 19 each way. It reads qAlpha as stored, so it needs straight, not
// premultiplied, input.
void BlurAlpha(QImage& image, int radius)
{
    // Three box blurs of the alpha channel approach a Gaussian.
    const int w = image.width(), h = image.height();
    // Working alpha and the horizontal-pass result, row-major at y*w+x; the size_t casts keep the
    // product out of int range.
    std::vector<double> a(size_t(w) * size_t(h)), tmp(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * size_t(w) + size_t(x)] = qAlpha(image.pixel(x, y));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                // Indices past an edge clamp to the edge pixel, so borders repeat rather than fade
                // toward transparent.
                for (int k = -radius; k <= radius; ++k) sum += a[size_t(y) * size_t(w) + size_t(std::clamp(x + k, 0, w - 1))];
                tmp[size_t(y) * size_t(w) + size_t(x)] = sum / (2 * radius + 1);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                // The vertical pass writes back into a, so each pass starts from the previous full
                // result.
                for (int k = -radius; k <= radius; ++k) sum += tmp[size_t(std::clamp(y + k, 0, h - 1)) * size_t(w) + size_t(x)];
                a[size_t(y) * size_t(w) + size_t(x)] = sum / (2 * radius + 1);
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, std::clamp(int(std::lround(a[size_t(y) * size_t(w) + size_t(x)])), 0, 255)));
}

// One filled region of a sticker; braces give path, colour and optionally false to skip the
// highlight.
struct Part {
    QPainterPath path;
    QColor colour;
    bool gloss = true;
};

// Paints one shared drop shadow, then the parts in list order with later parts over earlier ones,
// then details on the same painter, so its marks sit above everything and cast no shadow. An empty
// parts list gives a transparent image unless details draws something.
QImage Sticker(const std::vector<Part>& parts, const std::function<void(QPainter&)>& details = {})
{
    QImage image(kClipSize, kClipSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath all;
    // The shadow uses the union, so overlapping parts do not darken it twice.
    for (const Part& part : parts) all = all.united(part.path);
    {
        // Straight ARGB32 because BlurAlpha works on qAlpha; the union is filled 5 px lower at
        // alpha 72, then blurred.
        QImage shadow(kClipSize, kClipSize, QImage::Format_ARGB32);
        shadow.fill(Qt::transparent);
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, 5);
        p.fillPath(all, QColor(0, 0, 0, 72));
        p.end();
        BlurAlpha(shadow, 3);
        // This painter ends with the block, before the main painter opens, since one image may
        // have only one active painter.
        QPainter q(&image);
        q.drawImage(0, 0, shadow);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Part& part : parts) {
        // Gradient and gloss are sized from this part's bounding box, so a part made of separate
        // pieces shares one gradient across them all.
        const QRectF box = part.path.boundingRect();
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, part.colour.lighter(118));
        fill.setColorAt(1, part.colour.darker(104));
        // The 5 px pen is centred on the path, so the outline reaches 2.5 px beyond the fill.
        p.setPen(QPen(part.colour.darker(150), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(part.path);
        if (part.gloss) {
            // save and restore keep the clip and the highlight's pen and brush from reaching later
            // parts and details.
            p.save();
            p.setClipPath(part.path);
            // White fading to nothing at 55% of the box width from a point 32% across and 22%
            // down; the clip keeps the 75% by 55% ellipse inside the part.
            QRadialGradient gloss(box.left() + box.width() * 0.32, box.top() + box.height() * 0.22, box.width() * 0.55);
            gloss.setColorAt(0, QColor(255, 255, 255, 110));
            gloss.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(gloss);
            p.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.75, box.height() * 0.55));
            p.restore();
        }
    }
    if (details) details(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Alternates outer and inner radius over 2*points vertices spaced 180/points degrees apart. Rows
// grow downward, so the default -90 puts the first tip above c; for 5 points the tips fall at -90,
// -18, 54, 126 and 198 degrees.
QPainterPath StarPath(QPointF c, double outer, double inner, int points, double rotation = -90)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = (rotation + i * 180.0 / points) * kPi / 180.0;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The heart of the masks and frames, as a path: lobes of radius 0.3536 about (+-0.25, 0.75).
QPainterPath HeartPath(QPointF tip, double k)
{
    // Maps unit heart coordinates, x right and y up from the tip, to pixels scaled by k; the minus
    // flips y for downward rows.
    auto pt = [&](double x, double y) { return QPointF(tip.x() + x * k, tip.y() - y * k); };
    // The distance from lobe centre (-0.25, 0.75) to (-0.5, 0.5) is sqrt(0.125), so the arc begins
    // where the straight side ends.
    const double r = 0.35355339 * k;
    QPainterPath path;
    path.moveTo(pt(0, 0));
    path.lineTo(pt(-0.5, 0.5));
    // Left lobe from its tangent point over the top to the dip at (0, 1).
    path.arcTo(QRectF(pt(-0.25, 0.75) - QPointF(r, r), QSizeF(2 * r, 2 * r)), 225, -180);
    // Starts at the dip (0, 1), 135 degrees on the right lobe, and sweeps clockwise to (0.5, 0.5).
    // The heart reaches 1.104 units above the tip, so Heart.png, with k 168 and the tip at y 222,
    // tops out near y 37.
    path.arcTo(QRectF(pt(0.25, 0.75) - QPointF(r, r), QSizeF(2 * r, 2 * r)), 135, -180);
    path.lineTo(pt(0, 0));
    path.closeSubpath();
    return path;
}

// Outlines a centre line at the given width with round ends, simplified so it can be filled and
// outlined as a Part.
QPainterPath Stroke(const QPainterPath& centre, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(centre).simplified();
}

} // namespace

void MakeClipart(Pack& pack, std::vector<QString>& written)
{
    // Each image is saved under clipart/, and the same path is appended to written in save order.
    auto save = [&](const QString& relative, const QImage& image) {
        pack.SaveImage(image, QStringLiteral("clipart/") + relative);
        written.push_back(QStringLiteral("clipart/") + relative);
    };
    // Shared centre, 4 px above the middle of the square.
    const QPointF c(128, 124);

    // Star centred 8 px below c; its top tip lands at 132 - 104 = 28.
    save(QStringLiteral("Shapes/Star.png"), Sticker({{StarPath(c + QPointF(0, 8), 104, 44, 5), QColor(255, 192, 38)}}));
    save(QStringLiteral("Shapes/Heart.png"), Sticker({{HeartPath(QPointF(128, 222), 168), QColor(226, 62, 87)}}));
    {
        QPainterPath arrow;
        arrow.moveTo(26, 100);
        arrow.lineTo(136, 100);
        arrow.lineTo(136, 56);
        arrow.lineTo(232, 128);
        arrow.lineTo(136, 200);
        arrow.lineTo(136, 156);
        arrow.lineTo(26, 156);
        arrow.closeSubpath();
        save(QStringLiteral("Shapes/Arrow.png"), Sticker({{arrow, QColor(58, 134, 214)}}));
    }
    {
        QPainterPath sparkle;
        const QPointF s(128, 124);
        sparkle.moveTo(s + QPointF(0, -104));
        // Control points 14 px from the centre pinch each side inward, leaving four sharp tips 104
        // px out.
        sparkle.quadTo(s + QPointF(14, -14), s + QPointF(104, 0));
        sparkle.quadTo(s + QPointF(14, 14), s + QPointF(0, 104));
        sparkle.quadTo(s + QPointF(-14, 14), s + QPointF(-104, 0));
        sparkle.quadTo(s + QPointF(-14, -14), s + QPointF(0, -104));
        sparkle.closeSubpath();
        save(QStringLiteral("Shapes/Sparkle.png"), Sticker({{sparkle, QColor(120, 200, 246)}}));
    }
    {
        QPainterPath rays;
        // Twelve rays 30 degrees apart: base corners at radius 70, 0.2 rad either side, tip at
        // 110. They are listed before the disc so the disc is painted over them, and as one Part
        // they share a single gradient with no gloss.
        for (int i = 0; i < 12; ++i) {
            const double a = i * kPi / 6;
            const QPointF tipPt(c.x() + 110 * std::cos(a), c.y() + 110 * std::sin(a));
            const QPointF l(c.x() + 70 * std::cos(a - 0.2), c.y() + 70 * std::sin(a - 0.2));
            const QPointF r(c.x() + 70 * std::cos(a + 0.2), c.y() + 70 * std::sin(a + 0.2));
            QPainterPath ray;
            ray.moveTo(l);
            ray.lineTo(tipPt);
            ray.lineTo(r);
            ray.closeSubpath();
            rays = rays.united(ray);
        }
        QPainterPath disc;
        disc.addEllipse(c, 66, 66);
        save(QStringLiteral("Nature/Sun.png"), Sticker({{rays, QColor(255, 170, 40), false}, {disc, QColor(255, 204, 56)}}));
    }
    {
        QPainterPath cloud;
        // Three overlapping puffs; the rounded box adds a flat bottom at y 192.
        for (const QRectF& puff : {QRectF(42, 98, 100, 88), QRectF(78, 54, 124, 116), QRectF(146, 106, 88, 80)}) {
            QPainterPath p;
            p.addEllipse(puff);
            cloud = cloud.united(p);
        }
        QPainterPath base;
        base.addRoundedRect(QRectF(44, 140, 188, 52), 26, 26);
        save(QStringLiteral("Nature/Cloud.png"), Sticker({{cloud.united(base), QColor(232, 241, 251)}}));
    }
    {
        QPainterPath petals;
        for (int i = 0; i < 5; ++i) {
            // Five petals 72 degrees apart from straight up. They are circles of radius 50 whose
            // centres, 58 px from c, sit 68 px apart, so neighbours overlap.
            const double a = -kPi / 2 + i * 2 * kPi / 5;
            QPainterPath petal;
            petal.addEllipse(QPointF(c.x() + 58 * std::cos(a), c.y() + 58 * std::sin(a)), 50, 50);
            petals = petals.united(petal);
        }
        QPainterPath centre;
        centre.addEllipse(c, 36, 36);
        save(QStringLiteral("Nature/Flower.png"), Sticker({{petals, QColor(244, 128, 170)}, {centre, QColor(252, 200, 58)}}));
    }
    {
        QPainterPath leaf;
        leaf.moveTo(44, 216);
        leaf.cubicTo(40, 110, 110, 36, 226, 30);
        leaf.cubicTo(224, 150, 150, 218, 44, 216);
        leaf.closeSubpath();
        // The vein is drawn in details, above the fill and outside the shadow; it starts past the
        // leaf's base point, so its end sticks out. Side veins branch at 35, 55 and 75 percent of
        // its length.
        save(QStringLiteral("Nature/Leaf.png"), Sticker({{leaf, QColor(104, 180, 74)}}, [](QPainter& p) {
                 QPainterPath vein;
                 vein.moveTo(36, 224);
                 vein.cubicTo(90, 170, 150, 100, 214, 44);
                 p.setPen(QPen(QColor(70, 130, 50), 5, Qt::SolidLine, Qt::RoundCap));
                 p.setBrush(Qt::NoBrush);
                 p.drawPath(vein);
                 p.setPen(QPen(QColor(70, 130, 50), 3, Qt::SolidLine, Qt::RoundCap));
                 for (double t : {0.35, 0.55, 0.75}) {
                     const QPointF a = vein.pointAtPercent(t);
                     p.drawLine(a, a + QPointF(-6, -34));
                     p.drawLine(a, a + QPointF(34, 6));
                 }
             }));
    }
    {
        QPainterPath body;
        body.addEllipse(QPointF(128, 96), 72, 84);
        QPainterPath knot;
        knot.moveTo(118, 186);
        knot.lineTo(138, 186);
        knot.lineTo(128, 174);
        knot.closeSubpath();
        QPainterPath string;
        string.moveTo(128, 186);
        string.cubicTo(112, 206, 146, 218, 126, 242);
        // The string is stroked into a 2.5 px band so it can serve as a Part; listed first without
        // gloss, it lies under the body, which is united with the knot.
        save(QStringLiteral("Party/Balloon.png"),
             Sticker({{Stroke(string, 2.5), QColor(150, 150, 156), false}, {body.united(knot), QColor(231, 76, 60)}}));
    }
    {
        QPainterPath left;
        left.moveTo(128, 112);
        left.cubicTo(90, 60, 30, 60, 34, 106);
        left.cubicTo(38, 150, 92, 140, 128, 112);
        QPainterPath right;
        right.moveTo(128, 112);
        right.cubicTo(166, 60, 226, 60, 222, 106);
        right.cubicTo(218, 150, 164, 140, 128, 112);
        QPainterPath tails;
        tails.moveTo(120, 120);
        tails.lineTo(78, 214);
        tails.lineTo(96, 204);
        tails.lineTo(104, 226);
        tails.lineTo(128, 128);
        tails.lineTo(152, 226);
        tails.lineTo(160, 204);
        tails.lineTo(178, 214);
        tails.lineTo(136, 120);
        tails.closeSubpath();
        QPainterPath knot;
        knot.addRoundedRect(QRectF(110, 96, 36, 34), 10, 10);
        const QColor plum(156, 92, 204);
        // Tails first, in darker plum, then the loops, then the lighter knot on top.
        save(QStringLiteral("Party/Ribbon.png"), Sticker({{tails, plum.darker(112)}, {left.united(right), plum}, {knot, plum.lighter(108)}}));
    }
    {
        QPainterPath box;
        box.addRoundedRect(QRectF(46, 112, 164, 118), 8, 8);
        QPainterPath lid;
        lid.addRoundedRect(QRectF(36, 84, 184, 40), 8, 8);
        QPainterPath band;
        band.addRect(QRectF(116, 84, 24, 146));
        QPainterPath bow, loop;
        bow.addEllipse(QPointF(104, 70), 26, 18);
        loop.addEllipse(QPointF(152, 70), 26, 18);
        bow = bow.united(loop);
        const QColor teal(64, 168, 150);
        const QColor red(232, 80, 84);
        // Box, then the lighter lid over its top, then the unglossed band across both, then the
        // bow resting on the lid.
        save(QStringLiteral("Party/Gift.png"),
             Sticker({{box, teal}, {lid, teal.lighter(108)}, {band, red, false}, {bow, red}}));
    }
    {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(24, 36, 208, 146), 40, 40);
        QPainterPath tail;
        tail.moveTo(70, 170);
        tail.lineTo(56, 232);
        tail.lineTo(116, 176);
        tail.closeSubpath();
        save(QStringLiteral("Talk/SpeechBubble.png"), Sticker({{bubble.united(tail), QColor(250, 252, 255)}}, [](QPainter& p) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(84, 132, 196));
                 for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(88 + i * 40, 110), 11, 11);
             }));
    }
    {
        QPainterPath thought;
        const std::array<std::array<double, 3>, 7> puffs{{{72, 104, 42}, {112, 72, 44}, {162, 74, 42}, {200, 108, 38},
                                                          {178, 146, 40}, {124, 154, 44}, {78, 142, 36}}};
        for (const auto& puff : puffs) {
            QPainterPath p;
            p.addEllipse(QPointF(puff[0], puff[1]), puff[2], puff[2]);
            thought = thought.united(p);
        }
        QPainterPath middle;
        middle.addEllipse(QPointF(134, 112), 64, 48);
        thought = thought.united(middle);
        QPainterPath dots;
        dots.addEllipse(QPointF(64, 204), 14, 14);
        dots.addEllipse(QPointF(38, 232), 9, 9);
        const QColor lilac(238, 230, 252);
        // Both dots are one Part, so a single gradient and gloss span the box around them, y 190
        // to 241.
        save(QStringLiteral("Talk/ThoughtBubble.png"), Sticker({{thought, lilac}, {dots, lilac}}));
    }
    {
        QPainterPath beam;
        beam.moveTo(106, 60);
        beam.lineTo(226, 36);
        beam.lineTo(226, 70);
        beam.lineTo(106, 94);
        beam.closeSubpath();
        // Translate, rotate, then translate back turns the head -22 degrees about its own centre;
        // tilt2 does the same for the second head.
        QTransform tilt;
        tilt.translate(84, 196);
        tilt.rotate(-22);
        tilt.translate(-84, -196);
        QPainterPath heads;
        heads.addEllipse(QPointF(84, 196), 34, 24);
        QPainterPath head2;
        head2.addEllipse(QPointF(190, 174), 34, 24);
        QTransform tilt2;
        tilt2.translate(190, 174);
        tilt2.rotate(-22);
        tilt2.translate(-190, -174);
        QPainterPath shape = tilt.map(heads).united(tilt2.map(head2));
        QPainterPath stems;
        stems.addRect(QRectF(104, 64, 14, 134));
        stems.addRect(QRectF(210, 42, 14, 134));
        shape = shape.united(stems).united(beam);
        save(QStringLiteral("MusicNote.png"), Sticker({{shape.simplified(), QColor(70, 84, 140)}}));
    }
}

} // namespace makeres

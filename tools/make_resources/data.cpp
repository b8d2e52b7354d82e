// The data folder's pictures (the blank photo, the mouse-over mask) and the background tile.
#include "pack.h"

namespace makeres {

// Draws a 640 by 480 opaque placeholder: a vertical grey-blue gradient with a picture glyph. The
// 200 by 150 card at (220, 165) is centred on (320, 240), the middle of the image.
QImage BlankPhoto()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 480);
    bg.setColorAt(0, QColor(240, 242, 246));
    bg.setColorAt(1, QColor(222, 227, 235));
    p.fillRect(image.rect(), bg);
    // A picture glyph: a card with hills and a sun.
    const QRectF card(220, 165, 200, 150);
    const QColor ink(176, 186, 202);
    p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(248, 249, 251));
    p.drawRoundedRect(card, 16, 16);
    // Sun and hills are filled without an outline; the hills' base at y 296 stays above the card's
    // bottom edge at 315.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(372, 208), 15, 15);
    QPainterPath hills;
    hills.moveTo(238, 296);
    hills.lineTo(292, 232);
    hills.lineTo(332, 276);
    hills.lineTo(356, 252);
    hills.lineTo(402, 296);
    hills.closeSubpath();
    p.setBrush(QColor(196, 205, 219));
    p.drawPath(hills);
    p.end();
    return image;
}

// A 128 px opaque square filled with a radial blue gradient centred above the middle; the corners
// lie about 99 px from that centre, past the radius of 96, so they take the end colour.
QImage MouseOverMask()
{
    QImage image(128, 128, QImage::Format_RGB32);
    QPainter p(&image);
    QRadialGradient g(64, 52, 96);
    g.setColorAt(0, QColor(168, 206, 255));
    g.setColorAt(1, QColor(96, 156, 246));
    p.fillRect(image.rect(), g);
    p.end();
    return image;
}

// A seamless tile: a soft trellis of curved diamonds on warm cream.
QImage BackgroundTile()
{
    const int n = 128;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(QColor(244, 237, 224));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn at the nine offsets, so what leaves one edge enters the other.
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            p.save();
            p.translate(ox * n, oy * n);
            p.setPen(QPen(QColor(228, 216, 194), 2.2));
            p.setBrush(Qt::NoBrush);
            // The crossing curves are drawn twice, the second pair shifted right by n/2 = 64, so
            // the diamonds repeat twice across the tile.
            for (int k = 0; k < 2; ++k) {
                const double o = k * n / 2.0;
                QPainterPath trellis;
                trellis.moveTo(o, 0);
                trellis.quadTo(o + n / 4.0 - 6, n / 4.0 + 6, o + n / 2.0, n / 2.0);
                trellis.quadTo(o + 3 * n / 4.0 + 6, 3 * n / 4.0 - 6, o + n, n);
                QPainterPath back;
                back.moveTo(o + n / 2.0, 0);
                back.quadTo(o + n / 4.0 + 6, n / 4.0 + 6, o, n / 2.0);
                back.quadTo(o - n / 4.0 - 6, 3 * n / 4.0 - 6, o - n / 2.0, n);
                p.drawPath(trellis);
                p.drawPath(back);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(216, 200, 172));
            // Larger dots at (0, 0) and (64, 64), smaller ones at (64, 0) and (0, 64); the nine
            // offsets make the corner dot show at all four corners.
            for (QPointF c : {QPointF(0, 0), QPointF(n / 2.0, n / 2.0)}) p.drawEllipse(c, 4.2, 4.2);
            p.setBrush(QColor(232, 222, 204));
            for (QPointF c : {QPointF(n / 2.0, 0), QPointF(0, n / 2.0)}) p.drawEllipse(c, 2.4, 2.4);
            p.restore();
        }
    }
    p.end();
    return image;
}

} // namespace makeres

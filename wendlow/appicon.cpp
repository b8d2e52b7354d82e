/*
 * Paints the program icon with QPainter on a 64-unit grid scaled to any requested pixel size.
 * AppIcon draws it at several sizes once and keeps the resulting QIcon for all later calls.
 */
#include "appicon.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

namespace wendlow {

QImage DrawAppIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 64 × 64 grid: at size 32 each unit becomes half a pixel.
    p.scale(size / 64.0, size / 64.0);

    // The picture: sky, sun and two hills in a rounded frame.
    const QRectF frame(4, 8, 56, 44);
    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    QLinearGradient sky(0, 8, 0, 52);
    sky.setColorAt(0, QColor(66, 133, 214));
    sky.setColorAt(1, QColor(184, 220, 250));
    p.fillPath(clip, sky);
    // The clip keeps the sun and hills inside the rounded frame. It is restored before the outline
    // so the border stroke is not cut off.
    p.save();
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 209, 84));
    p.drawEllipse(QPointF(44, 21), 6.5, 6.5);
    QPainterPath far;
    far.moveTo(4, 44);
    far.cubicTo(16, 26, 26, 28, 38, 40);
    far.lineTo(60, 52);
    far.lineTo(4, 52);
    p.setBrush(QColor(74, 140, 92));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(14, 52);
    near.cubicTo(30, 36, 44, 34, 60, 42);
    near.lineTo(60, 52);
    p.setBrush(QColor(46, 104, 64));
    p.drawPath(near);
    p.restore();
    p.setPen(QPen(QColor(40, 48, 60), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 6, 6);

    // The turning arrow in a white disc: the picture changes by itself.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(48, 48), 14, 14);
    QPen arrow(QColor(214, 86, 42), 3.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arrow);
    // Qt arc angles are in sixteenths of a degree. The arc starts at 100° and sweeps 250°
    // counter-clockwise, leaving the gap where the arrowhead sits.
    p.drawArc(QRectF(40, 40, 16, 16), 100 * 16, 250 * 16);
    QPainterPath head;
    head.moveTo(50.5, 37.2);
    head.lineTo(56.5, 41.5);
    head.lineTo(49.5, 44.0);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 86, 42));
    p.drawPath(head);
    return img;
}

QIcon AppIcon()
{
    // Built once on first call; every later call returns the same icon with all eight sizes.
    static const QIcon icon = [] {
        QIcon i;
        for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) i.addPixmap(QPixmap::fromImage(DrawAppIcon(s)));
        return i;
    }();
    return icon;
}

} // namespace wendlow

// Frames: the ring frames over the lit mouldings, the shaped and printed frames with their
// margin files and masks, and the nine-piece sample.
#include "pack.h"

namespace makeres {
namespace {

constexpr int kFrameW = 800;
constexpr int kFrameH = 600;

// Margin file text for a frame, with the four margins as integer attributes; int() truncates, so
// 81.9 is written as 81.
QByteArray MarginFile(const Insets& m)
{
    return QStringLiteral("<?xml version=\"1.0\" ?>\n<ComplexBoarder MarginLeft=\"%1\" MarginRight=\"%2\" "
                          "MarginTop=\"%3\" MarginBottom=\"%4\" />\n")
        .arg(int(m.left))
        .arg(int(m.right))
        .arg(int(m.top))
        .arg(int(m.bottom))
        .toUtf8();
}

// A frame whose sides are all one moulding; the photo tucks 2 pixels under the sight edge.
QImage RingFrame(double width, const std::function<Surface(const RingPoint&)>& profile)
{
    const QRectF outer(0, 0, kFrameW, kFrameH);
    const Insets w{width, width, width, width};
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) { return profile(Ring(x, y, outer, w)); });
}

// Margins 2 px inside the moulding: Tucked(84) gives 82 a side, so the photo's edge lies under the
// moulding.
Insets Tucked(double width) { return {width - 2, width - 2, width - 2, width - 2}; }

// Mask for a shaped window: sd gives the signed distance in window pixels.
QImage WindowMask(int w, int h, const std::function<double(double, double)>& sd)
{
    // Samples sd at each pixel centre: -0.5 or less gives white, 0.5 or more gives black, and 0
    // gives 128, a one-pixel soft edge. The image has the window's size, so sd must take window
    // coordinates.
    QImage mask(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = int(std::lround(255 * Clamp01(0.5 - sd(x + 0.5, y + 0.5))));
            row[x] = qRgb(v, v, v);
        }
    }
    return mask;
}

// A panel inside a narrow gold moulding with a shaped opening rimmed by a gold bead.
// panel gives the cloth of the panel at a point.
QImage CameoFrame(double ring, const std::function<double(double, double)>& openingSd,
                  const std::function<Vec3(double, double)>& panel)
{
    // Outside the outer rectangle or in the moulding band the pixel is narrow gold; within,
    // openingSd chooses between bead and panel.
    const QRectF outer(0, 0, kFrameW, kFrameH);
    const Insets w{ring, ring, ring, ring};
    const QRectF inner = outer.adjusted(ring, ring, -ring, -ring);
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) {
        const RingPoint p = Ring(x, y, outer, w);
        if (!p.inside || p.inRing) return NarrowGold(p);
        Surface s;
        const double sd = openingSd(x, y);
        // Transparent inside the opening, fully opaque from half a pixel outside it.
        s.alpha = Clamp01(sd + 0.5);
        s.fine = p.nearMitre;
        // The first 13 px out from the opening are the bead: (sd - 6.5) / 6.5 runs from -1 at the
        // opening to 1 at the bead's outer edge, and occlusion goes from 0.85 at height 6 to 1 at
        // height 11.
        if (sd < 13) {
            s.material = &kGold;
            s.albedo = GoldAlbedo(x + y, sd);
            s.height = 6 + 5 * Bump((sd - 6.5) / 6.5);
            s.occlusion = 0.85 + 0.15 * Clamp01((s.height - 6) / 5);
        } else {
            s.material = &kVelvet;
            s.albedo = panel(x, y);
            s.height = 5 + 0.4 * Noise(x / 1.3, y / 1.3, 61);
            // fromRing is the distance to the moulding's inner edge. The cloth darkens by a factor
            // of 0.65 at that edge and 0.7 beside the bead, both fading to 1 within a few pixels.
            const double fromRing = std::min({x - inner.left(), inner.right() - x, y - inner.top(), inner.bottom() - y});
            s.occlusion = (1.0 - 0.35 * std::exp(-fromRing / 7.0)) * (1.0 - 0.3 * std::exp(-(sd - 13) / 4.0));
        }
        return s;
    });
}

QImage RoundedWhiteFrame(const QRectF& opening, double openingRadius)
{
    const double cx = kFrameW / 2.0, cy = kFrameH / 2.0;
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) {
        Surface s;
        // Opaque between the outer edge, with corners of radius 34, and the opening, each with a
        // one-pixel soft edge.
        const double sdOuter = SdRoundBox(x - cx, y - cy, kFrameW / 2.0, kFrameH / 2.0, 34);
        const double sdOpen = SdRoundBox(x - opening.center().x(), y - opening.center().y(), opening.width() / 2,
                                          opening.height() / 2, openingRadius);
        s.alpha = Clamp01(0.5 - sdOuter) * Clamp01(sdOpen + 0.5);
        s.material = &kLacquer;
        s.albedo = Rgb(246, 246, 243) * (0.99 + 0.02 * Noise(x / 3.0, y / 3.0, 71));
        const double e = -sdOuter;
        // Height is the lower of a profile over the 9 px in from the outer edge and a ramp from 3
        // to 11 over the first 8 px out from the opening.
        const double hOuter = 4 + 7 * Bump(1 - std::min(std::max(e, 0.0), 9.0) / 9.0);
        const double hOpen = 3 + 8 * std::clamp(sdOpen, 0.0, 8.0) / 8.0;
        s.height = std::min(hOuter, hOpen);
        return s;
    });
}

QImage InstantFrame(const QRectF& window)
{
    // Transparent where dw is 0 or less and opaque from half a pixel outside the window, with
    // outer corners rounded to 7 px. Occlusion is 0.75 beside the window, and a 3 px raised rim
    // runs along the outer edge.
    return ShadeField(kFrameW, kFrameH, [&](double x, double y) {
        Surface s;
        const double sdOuter = SdRoundBox(x - kFrameW / 2.0, y - kFrameH / 2.0, kFrameW / 2.0, kFrameH / 2.0, 7);
        const double dw = DistanceOutsideRect(x, y, window);
        s.alpha = Clamp01(0.5 - sdOuter) * Clamp01(dw * 2.0);
        s.material = &kPaper;
        s.albedo = Rgb(250, 249, 245) * (0.985 + 0.03 * Fbm(x / 3.0, y / 3.0, 81, 3));
        s.height = 0.35 * Fbm(x / 3.0, y / 3.0, 83, 2) + 3 * Bump(1 - std::min(std::max(-sdOuter, 0.0), 3.0) / 3.0);
        s.occlusion = 1.0 - 0.25 * std::exp(-dw / 3.0);
        s.fine = dw > 0 && dw < 1.5;
        return s;
    });
}

// Multiplies a faint paper grain into the opaque parts.
void AddGrain(QImage& image, int seed, double amount)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Channels scale by 1 plus amount times the noise's offset from 0.5: with amount 0.06,
            // noise of 1 gives 1.03 and noise of 0 gives 0.97. Alpha is kept, so the image must
            // hold straight colour.
            const double k = 1.0 + amount * (Fbm(x / 2.5, y / 2.5, seed, 3) - 0.5);
            const QRgb c = row[x];
            auto ch = [k](int v) { return std::clamp(int(std::lround(v * k)), 0, 255); };
            row[x] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), qAlpha(c));
        }
    }
}

QImage FilmStripFrame(const QRectF& window)
{
    QImage image(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark rounded sheet minus two rows of 16 holes and the window, then a diagonal sheen, light
    // rims on the cut edges and printed marks.
    QPainterPath film;
    film.addRoundedRect(QRectF(0, 0, kFrameW, kFrameH), 5, 5);
    QPainterPath holes;
    const double pitch = kFrameW / 16.0;
    for (int i = 0; i < 16; ++i) {
        // Holes 24 px wide centred on each 50 px pitch, in rows at y 26–60 and 540–574, clear of
        // the window's 96–504.
        const double x = pitch * (i + 0.5) - 12;
        holes.addRoundedRect(QRectF(x, 26, 24, 34), 5, 5);
        holes.addRoundedRect(QRectF(x, kFrameH - 60, 24, 34), 5, 5);
    }
    QPainterPath windowPath;
    windowPath.addRoundedRect(window, 8, 8);
    const QPainterPath body = film.subtracted(holes).subtracted(windowPath);
    QLinearGradient base(0, 0, 0, kFrameH);
    base.setColorAt(0, QColor(38, 35, 32));
    base.setColorAt(0.5, QColor(20, 19, 18));
    base.setColorAt(1, QColor(30, 28, 26));
    p.fillPath(body, base);
    // A sheen across the film and light rims on the cut edges.
    QLinearGradient sheen(0, 0, kFrameW, kFrameH);
    sheen.setColorAt(0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 22));
    sheen.setColorAt(0.55, QColor(255, 255, 255, 0));
    p.fillPath(body, sheen);
    p.setPen(QPen(QColor(96, 90, 82), 1.4));
    p.drawPath(holes);
    p.setPen(QPen(QColor(70, 66, 60), 1.6));
    p.drawPath(windowPath);
    // Edge markings printed on the film.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 150, 52, 200));
    for (int i = 0; i < 16; ++i) {
        const double x = pitch * (i + 0.5);
        p.drawRect(QRectF(x - 1.5, 70, 3, 10));
        // A triangle follows every fourth tick, at i = 1, 5, 9 and 13.
        if (i % 4 == 1) {
            QPolygonF tri;
            tri << QPointF(x + 10, kFrameH - 80) << QPointF(x + 20, kFrameH - 75) << QPointF(x + 10, kFrameH - 70);
            p.drawPolygon(tri);
        }
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage StampFrame(double windowInset)
{
    QImage image(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath paper;
    paper.addRect(QRectF(0, 0, kFrameW, kFrameH));
    QPainterPath perforations;
    // 28 circles across, about 29.6 px apart, and 21 down, 30 px apart. They are centred on the
    // edges so only their inner halves bite, and each corner gets one from each loop.
    const int across = 27, down = 20;
    for (int i = 0; i <= across; ++i) {
        const double x = kFrameW * double(i) / across;
        perforations.addEllipse(QPointF(x, 0), 10, 10);
        perforations.addEllipse(QPointF(x, kFrameH), 10, 10);
    }
    for (int i = 0; i <= down; ++i) {
        const double y = kFrameH * double(i) / down;
        perforations.addEllipse(QPointF(0, y), 10, 10);
        perforations.addEllipse(QPointF(kFrameW, y), 10, 10);
    }
    QPainterPath window;
    window.addRect(QRectF(windowInset, windowInset, kFrameW - 2 * windowInset, kFrameH - 2 * windowInset));
    const QPainterPath body = paper.subtracted(perforations).subtracted(window);
    p.fillPath(body, QColor(250, 246, 236));
    // The printed border: a deep red band and a fine inner rule.
    const QColor ink(138, 38, 52);
    p.setPen(QPen(ink, 12, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(30, 30, kFrameW - 60, kFrameH - 60));
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The fine rule runs 8 px outside the window.
    p.drawRect(QRectF(windowInset - 8, windowInset - 8, kFrameW - 2 * windowInset + 16, kFrameH - 2 * windowInset + 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 246, 236));
    for (QPointF c : {QPointF(30, 30), QPointF(kFrameW - 30, 30), QPointF(30, kFrameH - 30),
                      QPointF(kFrameW - 30, kFrameH - 30)}) {
        p.drawEllipse(c, 4.5, 4.5);
    }
    p.end();
    // Grain goes on after the conversion to straight ARGB32, as AddGrain scales colour and keeps
    // alpha.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    AddGrain(out, 91, 0.06);
    return out;
}

QImage PhotoCornersFrame()
{
    QImage image(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double leg = 104;
    // Each corner drawn for the top-left and turned into place.
    QImage corner(int(leg) + 20, int(leg) + 20, QImage::Format_ARGB32_Premultiplied);
    corner.fill(Qt::transparent);
    {
        QPainter p(&corner);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pocket;
        pocket.moveTo(0, 0);
        pocket.lineTo(leg, 0);
        pocket.lineTo(0, leg);
        pocket.closeSubpath();
        // The soft shadow it casts on the photo, beyond the diagonal.
        for (int i = 8; i >= 1; --i) {
            QPainterPath grown;
            grown.moveTo(0, 0);
            grown.lineTo(leg + i * 1.2, 0);
            grown.lineTo(0, leg + i * 1.2);
            grown.closeSubpath();
            p.fillPath(grown, QColor(0, 0, 0, 9));
        }
        QLinearGradient g(0, 0, leg / 2, leg / 2);
        g.setColorAt(0, QColor(58, 52, 48));
        g.setColorAt(1, QColor(26, 24, 23));
        p.fillPath(pocket, g);
        p.setPen(QPen(QColor(120, 112, 104), 1.6));
        p.drawLine(QPointF(leg - 2, 1.5), QPointF(1.5, leg - 2));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
        p.drawLine(QPointF(leg * 0.62, 5), QPointF(5, leg * 0.62));
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, corner);
    // (true, false) flips left-right for the top-right corner, (false, true) flips top-bottom for
    // the bottom-left, and both flips give the bottom-right.
    p.drawImage(kFrameW - corner.width(), 0, corner.mirrored(true, false));
    p.drawImage(0, kFrameH - corner.height(), corner.mirrored(false, true));
    p.drawImage(kFrameW - corner.width(), kFrameH - corner.height(), corner.mirrored(true, true));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

std::vector<FrameInfo> MakeFrames(Pack& pack)
{
    std::vector<FrameInfo> frames;
    // Writes frame/<folder>/<name>.png, or frame/<name>.png for an empty folder, plus the margin
    // file and a quality-95 JPEG mask when flagged, and records the FrameInfo in call order.
    // Braces give folder, name, margin flag, margins and mask flag.
    auto save = [&](const FrameInfo& info, const QImage& picture, const QImage& mask = QImage()) {
        const QString base = QStringLiteral("frame/") + (info.folder.isEmpty() ? QString() : info.folder + u'/') + info.name;
        pack.SaveImage(picture, base + QStringLiteral(".png"));
        if (info.hasMargins) pack.SaveText(MarginFile(info.margins), base + QStringLiteral(".frm"));
        if (info.hasMask) pack.SaveImage(mask, base + QStringLiteral(".jpg"), kestrune::ImageType::Jpg, 95);
        frames.push_back(info);
    };
    const QString classic = QStringLiteral("Classic");
    const QString modern = QStringLiteral("Modern");
    const QString fun = QStringLiteral("Fun");

    // The frame every new photo wears.
    save({classic, QStringLiteral("SZ078_L"), true, Tucked(84), false}, RingFrame(84, ClassicGold));
    save({classic, QStringLiteral("Walnut"), true, Tucked(72), false}, RingFrame(72, Walnut));
    save({classic, QStringLiteral("Silver"), true, Tucked(64), false}, RingFrame(64, Silver));
    {
        // Ellipse opening with semi-axes of 272 by 192 at the centre. Margins 4 px outside it are
        // 124 left and right and 104 top and bottom, in left, top, right, bottom order, leaving a
        // 552 by 392 window that the 276 by 196 mask ellipse exactly fills.
        const double a = 272, b = 192, cx = kFrameW / 2.0, cy = kFrameH / 2.0;
        const Insets m{cx - a - 4, cy - b - 4, cx - a - 4, cy - b - 4};
        const QImage picture = CameoFrame(
            40, [&](double x, double y) { return SdEllipse(x - cx, y - cy, a, b); },
            [](double x, double y) { return Rgb(40, 80, 64) * (0.9 + 0.15 * Noise(x / 1.2, y / 1.2, 63)); });
        const int ww = kFrameW - int(m.left + m.right), wh = kFrameH - int(m.top + m.bottom);
        const QImage mask = WindowMask(ww, wh, [&](double x, double y) { return SdEllipse(x - ww / 2.0, y - wh / 2.0, a + 4, b + 4); });
        save({classic, QStringLiteral("OvalCameo"), true, m, true}, picture, mask);
    }

    save({modern, QStringLiteral("GalleryBlack"), true, Tucked(120), false}, RingFrame(120, GalleryBlack));
    save({modern, QStringLiteral("Oak"), true, Tucked(40), false}, RingFrame(40, Oak));
    {
        // Margins of 68 leave a 664 by 464 window. The mask box is 4 px larger than the opening,
        // with half sizes of 332 by 232, so it spans the whole window, with corners of 32 against
        // the frame's 28.
        const QRectF opening(72, 72, kFrameW - 144, kFrameH - 144);
        const Insets m{68, 68, 68, 68};
        const int ww = kFrameW - 136, wh = kFrameH - 136;
        const QImage mask = WindowMask(ww, wh, [&](double x, double y) {
            return SdRoundBox(x - ww / 2.0, y - wh / 2.0, opening.width() / 2 + 4, opening.height() / 2 + 4, 32);
        });
        save({modern, QStringLiteral("RoundedWhite"), true, m, true}, RoundedWhiteFrame(opening, 28), mask);
    }

    {
        // The window is inset 36 px with a 120 px bottom border; the margins sit 2 px inside it,
        // with the bottom margin given last.
        const QRectF window(36, 36, kFrameW - 72, kFrameH - 36 - 120);
        save({fun, QStringLiteral("Instant"), true, {34, 34, 34, 118}, false}, InstantFrame(window));
    }
    {
        // Window between the sprocket rows; the margins again sit 2 px inside it.
        const QRectF window(40, 96, kFrameW - 80, kFrameH - 192);
        save({fun, QStringLiteral("FilmStrip"), true, {38, 94, 38, 94}, false}, FilmStripFrame(window));
    }
    save({fun, QStringLiteral("Stamp"), true, Tucked(56), false}, StampFrame(56));
    // Photo corners cover only the corners: no margins file, the photo shows whole.
    save({fun, QStringLiteral("PhotoCorners"), false, {}, false}, PhotoCornersFrame());
    {
        // tip lies kHeartTop*k/2 below the centre and top lies as far above it, which centres the
        // heart vertically.
        const double k = 398, cx = kFrameW / 2.0, tip = kFrameH / 2.0 + kHeartTop * k / 2;
        const double top = tip - kHeartTop * k;
        const Insets m{cx - kHeartHalfWidth * k - 4, top - 4, cx - kHeartHalfWidth * k - 4, kFrameH - tip - 4};
        // SdHeartUnit works in unit coordinates with y up from the tip; multiplying by k returns
        // pixels.
        const QImage picture = CameoFrame(
            22, [&](double x, double y) { return SdHeartUnit((x - cx) / k, (tip - y) / k) * k; },
            [](double x, double y) {
                // Dusty rose, with a faint diagonal quilting.
                const double q = std::min(std::abs(std::fmod(x + y + 4000.0, 60.0) - 30.0),
                                          std::abs(std::fmod(x - y + 4000.0, 60.0) - 30.0));
                // q is zero where x + y or x - y, plus 4000, leaves 30 modulo 60; the 4000 keeps
                // fmod's argument positive, as fmod keeps a negative sign. The Gaussian darkens
                // the cloth by up to 0.08 along those lines.
                return Rgb(190, 104, 122) * (0.92 + 0.1 * Noise(x / 1.2, y / 1.2, 65) - 0.08 * std::exp(-q * q / 2.0));
            });
        const int ww = kFrameW - int(m.left + m.right), wh = kFrameH - int(m.top + m.bottom);
        // The heart is moved into window coordinates; the -4 makes the mask's opening 4 px larger
        // than the frame's.
        const double mcx = ww / 2.0, mtip = tip - m.top;
        const QImage mask = WindowMask(ww, wh, [&](double x, double y) { return SdHeartUnit((x - mcx) / k, (mtip - y) / k) * k - 4; });
        save({fun, QStringLiteral("Heart"), true, m, true}, picture, mask);
    }

    // Directly in the frame folder: the plain one.
    save({QString(), QStringLiteral("Simple"), true, Tucked(18), false}, RingFrame(18, Charcoal));
    return frames;
}

NinePiece MakeNinePiece(Pack& pack)
{
    const int size = 240, band = 40;
    const QRectF outer(0, 0, size, size);
    const Insets w{band, band, band, band};
    // A 240 px square with 40 px bands; the sides get the narrow gold moulding and the corner
    // squares a raised rosette.
    const QImage full = ShadeField(size, size, [&](double x, double y) {
        const bool cornerX = x < band || x > size - band;
        const bool cornerY = y < band || y > size - band;
        if (!(cornerX && cornerY)) {
            RingPoint p = Ring(x, y, outer, w);
            p.s = 0;  // no ornament along the sides: the edges are stretched
            p.nearMitre = false;
            return NarrowGold(p);
        }
        Surface s;
        s.alpha = 1;
        s.material = &kGold;
        // Corner-local coordinates: e is the distance to the corner square's nearest side, and r
        // and theta are polar about its centre (20, 20).
        const double lx = x < band ? x : x - (size - band);
        const double ly = y < band ? y : y - (size - band);
        const double e = std::min({lx, band - lx, ly, band - ly});
        const double r = std::hypot(lx - band / 2.0, ly - band / 2.0);
        const double theta = std::atan2(ly - band / 2.0, lx - band / 2.0);
        s.albedo = GoldAlbedo(lx * 3, ly);
        // A 5 px bevel, an eight-lobed rosette from cos(8*theta) inside Bump(r/14), and a central
        // boss from Bump(r/4.5).
        s.height = 8 + 7 * std::min(e, 5.0) / 5.0 + 5 * Bump(r / 14.0) * (0.55 + 0.45 * std::cos(8 * theta)) +
                   3 * Bump(r / 4.5);
        s.occlusion = 0.8 + 0.2 * Clamp01((s.height - 8) / 12.0);
        s.fine = e < 1.5;
        return s;
    });
    // Row-major 3 by 3 cells: 40 px corners and 160 by 40 or 40 by 160 edges; index 4 stays empty
    // and is built below.
    const std::array<QRect, 9> cells{
        QRect(0, 0, band, band),         QRect(band, 0, size - 2 * band, band),         QRect(size - band, 0, band, band),
        QRect(0, band, band, size - 2 * band), QRect(),                                 QRect(size - band, band, band, size - 2 * band),
        QRect(0, size - band, band, band), QRect(band, size - band, size - 2 * band, band), QRect(size - band, size - band, band, band)};
    NinePiece nine;
    for (int i = 0; i < 9; ++i) {
        QImage piece;
        if (i == 4) {
            // The centre lies over the photo: only a soft inner shadow.
            piece = QImage(64, 64, QImage::Format_ARGB32);
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    // Distance from the pixel centre to the tile's nearest edge; the shadow has
                    // alpha 70 at the border and thins over 4.5 px.
                    const double e = std::min({x + 0.5, 63.5 - x, y + 0.5, 63.5 - y});
                    piece.setPixel(x, y, qRgba(0, 0, 0, int(std::lround(70 * (1 - Smoothstep(0, 4.5, e))))));
                }
            }
        } else {
            piece = full.copy(cells[size_t(i)]);
        }
        // Pieces are saved as GoldCorner_0 to GoldCorner_8, and the same paths are set in the XML,
        // so index i names piece i.
        nine.pictures[size_t(i)] = QStringLiteral("data/frameboarder/GoldCorner_%1.png").arg(i);
        pack.SaveImage(piece, nine.pictures[size_t(i)]);
    }
    nine.xmlRelative = QStringLiteral("data/frameboarder/GoldCorner.xml");
    SFrameBoarder boarder(QStringLiteral("GoldCorner"));
    for (int i = 0; i < 9; ++i) boarder.SetImageFileName(i, nine.pictures[size_t(i)]);
    boarder.Space0 = boarder.Space1 = boarder.Space2 = boarder.Space3 = band;
    // A failed XML save is reported through pack.Fail(); the NinePiece is returned either way.
    if (!kestrune::SaveFrameBoarder(&boarder, pack.Claim(nine.xmlRelative))) pack.Fail();
    return nine;
}

} // namespace makeres

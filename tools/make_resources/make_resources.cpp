// Draws the resource pack of the program folder: frames with their margin files and
// masks, a nine-piece frame, alpha masks, clipart, the blank photo, the mouse-over
// mask, the default background tile and the page templates. Everything is drawn here,
// nothing copied.
//   make_resources PROGRAM_DIR [--stamp FILE] [--contact-sheet FILE.png]
// The stamp lists the files written, so a later run removes what it no longer makes.
#include "pack.h"

namespace makeres {
namespace {

// ---------------------------------------------------------------------------------
// The contact sheet: every picture of the pack as it is used

QImage Checker(QSize size)
{
    // Paints 10-pixel squares in two light greys, so transparent parts of a picture show in the
    // sheet. The shade follows the parity of (x + y) / 10: the square at x = 10, y = 0 gives 1,
    // which is odd, so it takes the darker grey. Squares at the right and bottom edges run past
    // the image and are clipped.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (int y = 0; y < size.height(); y += 10)
        for (int x = 0; x < size.width(); x += 10)
            p.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(226, 226, 226) : QColor(246, 246, 246));
    return image;
}

// A made-up landscape that stands in for a photo.
QImage SamplePhoto(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The stops end at 0.62, so the lower part of the picture keeps the last, warm colour under
    // the default pad spread.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(98, 150, 214));
    sky.setColorAt(0.62, QColor(246, 206, 160));
    p.fillRect(image.rect(), sky);
    // The sun sits 70% across and 46% down, with a radius of 30% of the height. It fades to full
    // transparency at its rim, so it blends into the sky.
    QRadialGradient sun(w * 0.7, h * 0.46, h * 0.3);
    sun.setColorAt(0, QColor(255, 244, 214, 255));
    sun.setColorAt(0.2, QColor(255, 236, 190, 230));
    sun.setColorAt(1, QColor(255, 220, 170, 0));
    p.fillRect(image.rect(), sun);
    const std::array<QColor, 3> layers{QColor(134, 142, 176), QColor(92, 124, 110), QColor(58, 96, 66)};
    // The three hills are drawn back to front. Each one sits lower, with baselines at 0.58, 0.68
    // and 0.78 of the height, and is darker than the one behind it. Each ridge adds a slow wave
    // (8% of the height, its frequency rising with i) and a faster ripple (3% of the height),
    // sampled every 4 pixels.
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        hill.moveTo(0, h);
        for (int x = 0; x <= w; x += 4) {
            const double y = h * (0.58 + 0.1 * i) - h * 0.08 * std::sin(x * (0.011 + 0.004 * i) + i * 1.7) -
                             h * 0.03 * std::sin(x * 0.043 + i);
            hill.lineTo(x, y);
        }
        hill.lineTo(w, h);
        hill.closeSubpath();
        p.fillPath(hill, layers[size_t(i)]);
    }
    return image;
}

QImage Decode(const QString& path)
{
    const kestrune::DecodeResult r = kestrune::DecodeImageFile(path);
    // A failed decode is only reported here. r.image is still returned, and callers such as
    // FramedSample treat a null image as missing.
    if (!r.ok()) std::fprintf(stderr, "make_resources: %s\n", qPrintable(r.error));
    return r.image;
}

// The photo with a mask laid on: the mask's red becomes the alpha.
QImage Masked(const QImage& photo, const QImage& mask)
{
    // The photo is converted to non-premultiplied ARGB32 so the alpha can be written straight into
    // each pixel without touching the colour. A null mask leaves the photo opaque.
    QImage out = photo.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull()) return out;
    // The mask is stretched to the photo's size whatever its aspect. It is converted to RGB32 so
    // each row reads as QRgb values and its red channel can serve as the alpha.
    const QImage m = mask.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qRed(mr[x]));
    }
    return out;
}

// Collects labelled pictures and section titles in order. Render lays them out in rows of kColumns
// cells, and each section title starts a fresh row.
class ContactSheet {
public:
    static constexpr int kColumns = 5;
    static constexpr int kCellW = 272;
    static constexpr int kCellH = 236;
    static constexpr int kMargin = 24;

    void Section(const QString& title) { m_items.push_back({title, QImage(), true}); }
    void Add(const QString& label, const QImage& image) { m_items.push_back({label, image, false}); }

    QImage Render() const
    {
        // Render makes two passes with the same layout steps: the first measures the height, the
        // second draws. Any change to one pass has to be mirrored in the other. Example: a section
        // followed by three items gives 24 + 44 (title strip) + 236 (one row) + 24 = 328.
        int height = kMargin;
        int col = kColumns;
        for (const Item& item : m_items) {
            if (item.section) {
                // A partly filled row is closed before a title by moving down one cell height.
                if (col != kColumns && col != 0) height += kCellH;
                height += 44;
                col = 0;
                continue;
            }
            if (col == kColumns) {
                height += kCellH;
                col = 0;
            }
            ++col;
        }
        height += kCellH + kMargin;

        // The sheet is 2 × 24 + 5 × 272 = 1408 pixels wide.
        QImage sheet(kMargin * 2 + kColumns * kCellW, height, QImage::Format_RGB32);
        sheet.fill(QColor(250, 250, 248));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont titleFont(QStringLiteral("DejaVu Sans"), 15, QFont::Bold);
        QFont labelFont(QStringLiteral("DejaVu Sans"), 9);
        int y = kMargin;
        col = kColumns;
        for (const Item& item : m_items) {
            if (item.section) {
                if (col != kColumns && col != 0) y += kCellH;
                p.setFont(titleFont);
                p.setPen(QColor(60, 60, 66));
                // The title box is 36 pixels tall and the rule sits at 38. Together they make the
                // 44-pixel strip the measuring pass counts.
                p.drawText(QRectF(kMargin, y, 1000, 36), Qt::AlignLeft | Qt::AlignVCenter, item.label);
                p.setPen(QPen(QColor(210, 210, 210), 1));
                p.drawLine(QPointF(kMargin, y + 38), QPointF(sheet.width() - kMargin, y + 38));
                y += 44;
                col = 0;
                continue;
            }
            if (col == kColumns) {
                y += kCellH;
                col = 0;
            }
            const QRectF cell(kMargin + col * kCellW, y, kCellW, kCellH);
            // The picture area is inset 8 pixels on each side and 30 at the bottom for the label,
            // which gives 256 × 198 in a 272 × 236 cell. A 256 × 192 sample therefore fits at full
            // size, centred with 3 pixels above and below.
            const QRectF area = cell.adjusted(8, 8, -8, -30);
            if (!item.image.isNull()) {
                const QSizeF s = QSizeF(item.image.size()).scaled(area.size(), Qt::KeepAspectRatio);
                const QRectF target(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height());
                p.drawImage(target, item.image);
            }
            p.setFont(labelFont);
            p.setPen(QColor(80, 80, 86));
            p.drawText(QRectF(cell.left(), cell.bottom() - 28, cell.width(), 22), Qt::AlignCenter, item.label);
            ++col;
        }
        p.end();
        return sheet;
    }

private:
    struct Item {
        QString label;
        QImage image;
        bool section = false;
    };
    std::vector<Item> m_items;
};

// A frame as a photo wears it: the photo drawn into the window that the margins leave
// (masked when the frame has a mask), the frame picture stretched over the whole.
QImage FramedSample(const QString& root, const FrameInfo& info, QSize size)
{
    // The frame picture lives at root/frame/[folder/]name.png, and its mask, if there is one, is
    // the .jpg beside it.
    const QString base = root + QStringLiteral("/frame/") + (info.folder.isEmpty() ? QString() : info.folder + u'/') + info.name;
    const QImage frame = Decode(base + QStringLiteral(".png"));
    QImage out = Checker(size);
    // Without a frame picture the sample is the bare checker.
    if (frame.isNull()) return out;
    // The margins are measured in pixels of the frame picture and are scaled to the sample per
    // axis. For a 400 × 300 frame drawn at 256 × 192, sx = 0.64, so a 50-pixel left margin becomes
    // 32 pixels, truncated by int.
    const double sx = double(size.width()) / frame.width(), sy = double(size.height()) / frame.height();
    const QRect window(int(info.margins.left * sx), int(info.margins.top * sy),
                       size.width() - int(info.margins.left * sx) - int(info.margins.right * sx),
                       size.height() - int(info.margins.top * sy) - int(info.margins.bottom * sy));
    const QImage mask = info.hasMask ? Decode(base + QStringLiteral(".jpg")) : QImage();
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The photo goes in first and the frame picture is stretched over the whole sample on top of
    // it, so only the frame's transparent window shows the photo.
    p.drawImage(window, Masked(SamplePhoto(window.width(), window.height()), mask));
    p.drawImage(QRect(QPoint(0, 0), size), frame);
    p.end();
    return out;
}

QImage NinePieceSample(const QString& root, const NinePiece& nine, QSize size)
{
    SFrameBoarder boarder(QStringLiteral("sample"));
    QImage out = Checker(size);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // If the description fails to load, the checker is returned without a photo. Otherwise the
    // program folder is pointed at the pack root before the pictures are loaded.
    if (kestrune::LoadFrameBoarder(&boarder, root + u'/' + nine.xmlRelative)) {
        kestrune::SetProgramFolder(root);
        boarder.LoadImages();
        p.drawImage(QRect(QPoint(0, 0), size), SamplePhoto(size.width(), size.height()));
        boarder.Render(&p, SRect(0, 0, size.width(), size.height()));
    }
    p.end();
    return out;
}

int Usage()
{
    // Exit code 2 marks bad arguments, apart from 1, which marks a failed write.
    std::fprintf(stderr, "usage: make_resources PROGRAM_DIR [--stamp FILE] [--contact-sheet FILE.png]\n");
    return 2;
}

} // namespace
} // namespace makeres

using namespace makeres;

int main(int argc, char** argv)
{
    // The offscreen platform lets the tool run without a display unless the caller chose a
    // platform. The variable must be set before QGuiApplication is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString root, stamp, sheetPath;
    const QStringList args = QCoreApplication::arguments();
    // Each option takes the next argument as its value, and only one positional argument is
    // accepted. A second path, an unknown dash option or an option missing its value ends in the
    // usage message: "PROGRAM_DIR --stamp" with nothing after it falls through to Usage.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--stamp") && i + 1 < args.size()) stamp = args[++i];
        else if (args[i] == QStringLiteral("--contact-sheet") && i + 1 < args.size()) sheetPath = args[++i];
        else if (root.isEmpty() && !args[i].startsWith(u'-')) root = args[i];
        else return Usage();
    }
    if (root.isEmpty()) return Usage();
    root = QDir(root).absolutePath();
    Pack pack(root);

    // Each writer records its files in pack, and that list is what the stamp and the stale-file
    // removal work from.
    const std::vector<FrameInfo> frames = MakeFrames(pack);
    const NinePiece nine = MakeNinePiece(pack);
    const std::vector<QString> masks = MakeMasks(pack);
    std::vector<QString> cliparts;
    MakeClipart(pack, cliparts);
    pack.SaveImage(BlankPhoto(), QStringLiteral("data/blankphoto.jpg"), kestrune::ImageType::Jpg, 92);
    pack.SaveImage(MouseOverMask(), QStringLiteral("data/mouseovermask.bmp"), kestrune::ImageType::Bmp);
    pack.SaveImage(BackgroundTile(), QStringLiteral("background/Tile_01.gif"), kestrune::ImageType::Gif);
    // The templates name the masks, frames, clipart and background above.
    if (pack.Ok()) MakeTemplates(pack);

    // The sheet is drawn only after every write succeeded. It decodes the saved files back from
    // disk, so it shows what was actually stored, JPEG loss included.
    if (!sheetPath.isEmpty() && pack.Ok()) {
        ContactSheet sheet;
        const QSize cell(256, 192);
        sheet.Section(QStringLiteral("Frames (frame/), each over a sample photo"));
        for (const FrameInfo& f : frames) {
            QString label = (f.folder.isEmpty() ? QStringLiteral("other") : f.folder) + QStringLiteral(" / ") + f.name;
            if (f.hasMask) label += QStringLiteral(" (mask)");
            sheet.Add(label, FramedSample(root, f, cell));
        }
        sheet.Add(QStringLiteral("nine-piece GoldCorner"), NinePieceSample(root, nine, cell));
        sheet.Section(QStringLiteral("Masks (mask/), laid on the sample photo"));
        for (const QString& m : masks) {
            QImage out = Checker(cell);
            QPainter p(&out);
            // Mask paths begin with "mask/", and mid(5) drops those five characters for the label.
            p.drawImage(0, 0, Masked(SamplePhoto(cell.width(), cell.height()), Decode(root + u'/' + m)));
            p.end();
            sheet.Add(m.mid(5), out);
        }
        // Each mask appears twice: once laid on the photo, then as its plain grey picture.
        for (const QString& m : masks) sheet.Add(m.mid(5) + QStringLiteral(" (picture)"), Decode(root + u'/' + m));
        sheet.Section(QStringLiteral("Clipart (clipart/)"));
        for (const QString& c : cliparts) {
            // Clipart is drawn at its natural size on a 256-pixel checker, so anything larger is
            // cut off at the cell's edge.
            QImage out = Checker(QSize(256, 256));
            QPainter p(&out);
            p.drawImage(0, 0, Decode(root + u'/' + c));
            p.end();
            // mid(8) drops eight characters, as many as "clipart/" has.
            sheet.Add(c.mid(8), out);
        }
        sheet.Section(QStringLiteral("Data and background"));
        sheet.Add(QStringLiteral("data/blankphoto.jpg"), Decode(root + QStringLiteral("/data/blankphoto.jpg")));
        {
            QImage photo = SamplePhoto(cell.width(), cell.height());
            QPainter p(&photo);
            // The mouse-over mask is stretched over the photo at an opacity of 100 of 255, about
            // 0.39.
            p.setOpacity(100.0 / 255.0);
            p.drawImage(QRect(QPoint(0, 0), cell), Decode(root + QStringLiteral("/data/mouseovermask.bmp")));
            p.end();
            sheet.Add(QStringLiteral("data/mouseovermask.bmp (hover)"), photo);
        }
        {
            const QImage tile = Decode(root + QStringLiteral("/background/Tile_01.gif"));
            // The brush repeats the tile 3 × 2 times, which shows whether its edges join. A null
            // tile gives an empty image and the fill is skipped.
            QImage tiled(tile.width() * 3, tile.height() * 2, QImage::Format_RGB32);
            QPainter p(&tiled);
            if (!tile.isNull()) p.fillRect(tiled.rect(), QBrush(tile));
            p.end();
            sheet.Add(QStringLiteral("background/Tile_01.gif (3 x 2)"), tiled);
        }
        const QImage rendered = sheet.Render();
        // A sheet that cannot be saved ends the run with 1 at once, before the stamp is touched.
        QDir().mkpath(QFileInfo(sheetPath).absolutePath());
        if (!rendered.save(sheetPath, "PNG")) {
            std::fprintf(stderr, "make_resources: cannot write %s\n", qPrintable(sheetPath));
            return 1;
        }
    }

    if (!stamp.isEmpty()) {
        // The old stamp is read before WriteStamp replaces it. If the pack failed, no new stamp is
        // written and the old list stays in place.
        pack.RemoveStale(stamp);
        if (!pack.Ok() || !pack.WriteStamp(stamp)) return 1;
    }
    // The tool exits with 0 only when every write succeeded.
    return pack.Ok() ? 0 : 1;
}

// Renders every page template of a program folder with its photo slots filled by sample
// pictures into one PNG grid, to look at the pack as a user will see it; and, with
// --previews, the same templates as the template preview control shows them (empty
// slots on the grey ground).
//   template-sheet PROGRAM_DIR OUT.png [--previews OUT2.png]
#include "kestrune/base/numeric.h"
#include "kestrune/base/rectfitting.h"
#include "kestrune/base/utility.h"
#include "kestrune/documents/xmlloader.h"
#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/scenegraph.h"
#include "pellmark/templatepreviewctrl.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Made-up photos: a sky, a sun and hills in one of a few palettes, wide or tall.
QImage SamplePhoto(int w, int h, int variant)
{
    // Sky gradient colours, sun colour and one colour per hill band; hills[0] is drawn first and
    // highest, so it is the farthest.
    struct Palette {
        QColor skyTop, skyLow, sun;
        std::array<QColor, 3> hills;
    };
    static const std::array<Palette, 5> palettes{{
        {QColor(98, 150, 214), QColor(246, 206, 160), QColor(255, 240, 200), {QColor(134, 142, 176), QColor(92, 124, 110), QColor(58, 96, 66)}},
        {QColor(40, 44, 92), QColor(236, 120, 96), QColor(255, 210, 150), {QColor(120, 70, 100), QColor(80, 44, 72), QColor(40, 24, 44)}},
        {QColor(150, 200, 236), QColor(226, 240, 246), QColor(255, 255, 240), {QColor(200, 214, 226), QColor(150, 176, 196), QColor(232, 236, 240)}},
        {QColor(255, 190, 120), QColor(255, 236, 180), QColor(255, 250, 220), {QColor(206, 150, 90), QColor(170, 110, 60), QColor(120, 76, 40)}},
        {QColor(70, 140, 170), QColor(170, 220, 210), QColor(250, 250, 230), {QColor(60, 150, 150), QColor(30, 110, 120), QColor(240, 220, 170)}},
    }};
    // The palette is picked by variant modulo five, so variant 7 gets palettes[2], the same as
    // variant 2.
    const Palette& pal = palettes[size_t(variant) % palettes.size()];
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Vertical gradient: skyTop at the top edge, skyLow from 65% of the height down to the bottom,
    // since the last stop pads to the end.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, pal.skyTop);
    sky.setColorAt(0.65, pal.skyLow);
    p.fillRect(image.rect(), sky);
    // The sun moves right as variant % 5 grows, from 20% to 80% of the width: variant 3 on a
    // 1200-pixel-wide image puts it at x = 780. Its height stays at 42%.
    const double sx = w * (0.2 + 0.15 * (variant % 5)), sy = h * 0.42;
    // The radius is 30% of the shorter side. Alpha falls from 200 at a quarter of the radius to 0
    // at the edge, so filling the whole rect leaves the sky visible outside the glow.
    QRadialGradient sun(sx, sy, std::min(w, h) * 0.3);
    sun.setColorAt(0, pal.sun);
    sun.setColorAt(0.25, QColor(pal.sun.red(), pal.sun.green(), pal.sun.blue(), 200));
    sun.setColorAt(1, QColor(pal.sun.red(), pal.sun.green(), pal.sun.blue(), 0));
    p.fillRect(image.rect(), sun);
    // Three hill bands with bases at 55%, 66% and 77% of the height. Each is painted after the one
    // behind it, so nearer hills cover farther ones.
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        hill.moveTo(0, h);
        // The crest is sampled every 4 pixels. A broad swell of 8% of the height (faster with i
        // and variant) minus a 3% ripple, then lineTo(w, h) closes the right edge even when w is
        // not a multiple of 4.
        for (int x = 0; x <= w; x += 4) {
            const double y = h * (0.55 + 0.11 * i) - h * 0.08 * std::sin(x * (6.0 + 2.0 * i + variant) / w + i * 1.7 + variant) -
                             h * 0.03 * std::sin(x * 25.0 / w + i);
            hill.lineTo(x, y);
        }
        hill.lineTo(w, h);
        hill.closeSubpath();
        p.fillPath(hill, pal.hills[size_t(i)]);
    }
    return image;
}

// The page of a template with its slots filled, fitted into size.
QImage FilledPage(const QString& path, const QStringList& photos, QSize size, QString& problem)
{
    SceneGraph graph;
    graph.SetRenderMode(SceneGraph::RenderRelease);
    // On a load failure the returned image is null and problem holds the loader's text; main tests
    // isNull to count the template as failed.
    if (!XMLLoader::LoadScene(&graph, path, true, &problem)) return {};
    // k walks the photos in order across photo slots and wraps around: a tenth slot reuses the
    // first of nine samples. photos must not be empty, because k is taken modulo its size.
    int k = 0;
    for (int i = 0; i < graph.GetSceneObjectCount(); ++i) {
        SPhotoObject* photo = graph.GetSceneObject(i)->CheckPhotoType();
        // Objects for which CheckPhotoType gives null are skipped and do not advance k.
        if (!photo) continue;
        photo->LoadImageW(photos[k++ % photos.size()]);
        photo->AutoCropRect();
    }
    const int pw = graph.GetSceneGraphWidth(), ph = graph.GetSceneGraphHeight();
    // zoom starts at 1.0; the value ZoomRect leaves there sets the picture's pixel size and the
    // render scale below.
    float zoom = 1.0f;
    ZoomRect(SRect(0, 0, pw, ph), SRect(0, 0, size.width(), size.height()), &zoom);
    const int w = kestrune::ToInt(double(pw) * double(zoom)), h = kestrune::ToInt(double(ph) * double(zoom));
    // Clamping to at least 1×1 keeps the result non-null even for a zero-sized page, so it is
    // never mistaken for a load failure.
    QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    // White ground shows wherever the scene paints nothing.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const SRect view(0, 0, w, h);
    graph.RenderGdiPlus(&painter, view, view, zoom, false);
    return picture;
}

// Loads the template into a preview control of the given size and grabs the widget. A load failure
// returns a null image, which Sheet shows as an empty cell with its label; main does not count it
// as a failure.
QImage PreviewGrab(const QString& path, QSize size)
{
    CTemplatePreviewCtrl ctrl;
    ctrl.resize(size);
    if (!ctrl.UpdateSceneGraph(path)) return {};
    return ctrl.grab().toImage();
}

// A null image leaves the picture area blank while the label is still drawn.
struct Cell {
    QString label;
    QImage image;
};

QImage Sheet(const std::vector<Cell>& cells, QSize area, int columns)
{
    const int margin = 24, labelH = 30, pad = 10;
    // Each cell is the picture area plus pad on every side, with a 30-pixel label strip under the
    // picture.
    const int cw = area.width() + 2 * pad, ch = area.height() + labelH + 2 * pad;
    // Rounds up. For example, 10 cells in 4 columns need 3 rows, giving a 1808 × 1158 sheet for a
    // 420 × 320 area.
    const int rows = (int(cells.size()) + columns - 1) / columns;
    // max(rows, 1) keeps the sheet non-empty when there are no cells.
    QImage sheet(margin * 2 + columns * cw, margin * 2 + std::max(rows, 1) * ch, QImage::Format_RGB32);
    sheet.fill(QColor(72, 74, 80));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    for (size_t i = 0; i < cells.size(); ++i) {
        const int x = margin + int(i % size_t(columns)) * cw, y = margin + int(i / size_t(columns)) * ch;
        const QImage& image = cells[i].image;
        if (!image.isNull()) {
            // Fits the image inside the area with its aspect ratio kept and centres it: a 1200 ×
            // 800 page in 420 × 320 becomes 420 × 280, offset 20 pixels down.
            const QSize s = image.size().scaled(area, Qt::KeepAspectRatio);
            p.drawImage(QRect(x + pad + (area.width() - s.width()) / 2, y + pad + (area.height() - s.height()) / 2, s.width(),
                              s.height()),
                        image);
        }
        p.setPen(QColor(236, 236, 240));
        // The label is centred across the full cell width in the strip below the picture area.
        p.drawText(QRect(x, y + pad + area.height(), cw, labelH), Qt::AlignCenter, cells[i].label);
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen rendering unless the caller chose a platform, so no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString root, out, previews;
    // --previews takes the next argument wherever it appears; the first two others are root and
    // out. A third positional argument clears root, which ends the loop and leads to the usage
    // message.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--previews") && i + 1 < args.size()) previews = args[++i];
        else if (root.isEmpty()) root = args[i];
        else if (out.isEmpty()) out = args[i];
        else root.clear(), i = int(args.size());
    }
    if (root.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: template-sheet PROGRAM_DIR OUT.png [--previews OUT2.png]\n");
        return 2;
    }
    kestrune::SetProgramFolder(QDir(root).absolutePath());
    SceneGraph::EnableSmoothMode(true);

    // The samples live in a temporary folder removed when main returns; the pictures are only
    // needed while the pages are rendered.
    QTemporaryDir samples;
    if (!samples.isValid()) return 1;
    QStringList photos;
    const std::array<QSize, 6> sizes{QSize(1200, 800), QSize(800, 1200), QSize(1600, 900), QSize(1000, 1000),
                                     QSize(1200, 900), QSize(900, 1200)};
    // Nine samples: sample i uses sizes[i % 6] and palette i % 5, so sample 7 is 800 × 1200 in
    // palette 2, mixing wide and tall photos in the slots.
    for (int i = 0; i < 9; ++i) {
        const QString path = samples.filePath(QStringLiteral("sample%1.jpg").arg(i));
        const QSize s = sizes[size_t(i) % sizes.size()];
        if (!SamplePhoto(s.width(), s.height(), i).save(path, "JPG", 90)) return 1;
        photos << path;
    }

    QStringList templates;
    QDirIterator it(QDir(root).absoluteFilePath(QStringLiteral("templates")), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) templates << it.next();
    // Sorting fixes the grid order regardless of the order the folders are listed in.
    templates.sort();
    if (templates.isEmpty()) {
        std::fprintf(stderr, "template-sheet: no templates under %s/templates\n", qPrintable(root));
        return 1;
    }

    const QSize area(420, 320);
    std::vector<Cell> filled, shown;
    int failures = 0;
    // With the trailing slash, a path such as root/templates/wedding/a.xml gives the label
    // "wedding/a".
    const QString base = QDir(root).absoluteFilePath(QStringLiteral("templates")) + u'/';
    for (const QString& path : templates) {
        const QString label = QString(path).remove(base).remove(QStringLiteral(".xml"));
        QString problem;
        QImage page = FilledPage(path, photos, area, problem);
        // A failed template still gets its cell so the grid keeps the sorted order. The failure
        // only changes the exit code, after both sheets are written.
        if (page.isNull()) {
            std::fprintf(stderr, "template-sheet: %s\n", qPrintable(problem));
            ++failures;
        }
        filled.push_back({label, page});
        // Previews are grabbed at half the filled-page area and laid out six per row instead of
        // four.
        if (!previews.isEmpty()) shown.push_back({label, PreviewGrab(path, QSize(210, 160))});
    }
    if (!Sheet(filled, area, 4).save(out, "PNG")) return 1;
    if (!previews.isEmpty() && !Sheet(shown, QSize(210, 160), 6).save(previews, "PNG")) return 1;
    return failures == 0 ? 0 : 1;
}

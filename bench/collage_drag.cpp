// A photo dragged across a page of twenty photos in the collage editor's view: the time
// from each pointer move to the end of the repaint it causes (the move handled, the
// dirty region painted and flushed), as the person dragging sees it.
//
//   usage: collage_drag PHOTO... [--frames N] [--size WxH]
//
// The photos are laid out five by four on a 1920 x 1080 page shown fitted in the view
// (1600 x 900 by default); the first photo is dragged along a closed loop in N moves.
#include "pellmark/sceneview.h"

#include "kestrune/photo/photoobject.h"
#include "kestrune/scene/background.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Counts the view's paints, so a move that painted nothing is noticed.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void Send(QWidget& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const QPointF local(at);
    QMouseEvent event(type, local, view.mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1);
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList photos;
    int frames = 300;
    QSize viewSize(1600, 900);
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--frames") && i + 1 < args.size()) frames = args[++i].toInt();
        else if (args[i] == QStringLiteral("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(u'x');
            if (wh.size() == 2) viewSize = QSize(wh[0].toInt(), wh[1].toInt());
        } else photos << args[i];
    }
    if (photos.isEmpty() || frames < 10 || viewSize.isEmpty()) {
        std::fprintf(stderr, "usage: collage_drag PHOTO... [--frames N] [--size WxH]\n");
        return 2;
    }

    SceneView view;
    SceneGraph& scene = view.Scene();
    scene.GetPageObject()->SetWallpaperSize(1920, 1080);
    scene.GetBackground().SetType(Background::ColorFill);
    scene.GetBackground().SetColorFillType(Background::Solid);
    scene.GetBackground().SetSolidColor(kestrune::MakeColorRef(236, 232, 226));
    scene.SetLazyLoad(false);
    QElapsedTimer clock;
    clock.start();
    const int columns = 5, rows = 4, cellW = 1920 / columns, cellH = 1080 / rows;
    for (int i = 0; i < columns * rows; ++i) {
        SRect box(i % columns * cellW + 12, i / columns * cellH + 12, (i % columns + 1) * cellW - 12, (i / columns + 1) * cellH - 12);
        if (!scene.CreateSceneObject(photos.at(i % photos.size()), box, 0)) {
            std::fprintf(stderr, "could not add %s\n", qPrintable(photos.at(i % photos.size())));
            return 1;
        }
    }
    const qint64 loadMs = clock.elapsed();
    scene.InvalidateCurSelect();
    view.resize(viewSize);
    view.show();
    PaintCounter counter;
    view.installEventFilter(&counter);
    QApplication::processEvents();
    view.repaint();  // the first drawing makes every photo's cached picture

    SPhotoObject* dragged = scene.GetSceneObject(0)->CheckPhotoType();
    const SPoint c = scene.GetPhotoDrawRect(dragged).CenterPoint();
    const QPoint start(c.x, c.y);
    Send(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QApplication::processEvents();
    // Past the drag threshold first, so every timed move moves the photo.
    Send(view, QEvent::MouseMove, start + QPoint(20, 20), Qt::LeftButton);
    QApplication::processEvents();

    std::vector<double> times;
    times.reserve(size_t(frames));
    int painted = 0;
    const double radius = std::min(viewSize.width(), viewSize.height()) / 4.0;
    const QPoint centre(viewSize.width() / 2, viewSize.height() / 2);
    for (int i = 0; i < frames; ++i) {
        const double a = 2.0 * M_PI * i / frames;
        const QPoint at = centre + QPoint(int(radius * std::cos(a)), int(radius * std::sin(a)));
        const int before = counter.paints;
        QElapsedTimer frame;
        frame.start();
        Send(view, QEvent::MouseMove, at, Qt::LeftButton);
        // The update the move asked for is painted and flushed here.
        QApplication::processEvents();
        times.push_back(double(frame.nsecsElapsed()) / 1e6);
        painted += counter.paints > before;
    }
    Send(view, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    QApplication::processEvents();

    const double median = Percentile(times, 0.5), p95 = Percentile(times, 0.95), worst = Percentile(times, 1.0);
    std::printf("page: 20 photos on 1920 x 1080, view %d x %d (fitted), loaded in %lld ms\n", viewSize.width(),
                viewSize.height(), static_cast<long long>(loadMs));
    std::printf("drag: %d moves, %d repainted\n", frames, painted);
    std::printf("time per repaint: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms\n", median, p95, worst);
    const bool met = p95 <= 1000.0 / 60.0;
    std::printf("goal 60 frames per second (95th percentile <= 16.7 ms): %s\n", met ? "met" : "NOT met");
    return painted == frames ? 0 : 1;
}

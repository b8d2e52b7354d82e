// Prepares the headless demo: paints sample wallpapers of our own into a folder,
// writes them as the working slide list, and stores demo settings (auto-play on, a
// short period) in the settings of the current (private) home.
//   wendlow-demo-setup WALLPAPER_DIR SLIDE_LIST [--period SECONDS] [--style 0|1|2] [--collage any|CATEGORY/NAME]
#include "kestrune/imagekit/imagekit.h"
#include "kestrune/base/randomgen.h"
#include "kestrune/settings/regconfig.h"
#include "slidelistfile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// Each scene is painted at 1920 x 1080 in RGB32.
constexpr int W = 1920, H = 1080;

QImage Sunset()
{
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, H * 0.62);
    sky.setColorAt(0, QColor(38, 32, 92));
    sky.setColorAt(0.55, QColor(214, 92, 86));
    sky.setColorAt(1, QColor(252, 186, 96));
    // Horizon at 62% of height: H * 0.62 is 669.6, cut to 669, and the sea below fills the
    // remaining 411 rows.
    p.fillRect(0, 0, W, int(H * 0.62), sky);
    QRadialGradient sun(W * 0.62, H * 0.58, 150);
    sun.setColorAt(0, QColor(255, 244, 200));
    sun.setColorAt(0.55, QColor(255, 210, 120));
    // The last stop is transparent, so the sun fades into the sky at its 150-pixel radius.
    sun.setColorAt(1, QColor(255, 210, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(W * 0.62, H * 0.58), 150, 150);
    QLinearGradient sea(0, H * 0.62, 0, H);
    sea.setColorAt(0, QColor(120, 70, 100));
    sea.setColorAt(1, QColor(20, 22, 56));
    p.fillRect(0, int(H * 0.62), W, H - int(H * 0.62), sea);
    // Glitter on the water under the sun.
    MRandomLCG rnd(7);
    for (int i = 0; i < 260; ++i) {
        const double y = H * 0.63 + rnd.randF() * H * 0.36;
        // The spread grows with depth, and x falls within the spread on either side of the sun
        // when randF gives 0..1. Just under the horizon, at y = H * 0.63 (680.4), the spread is 40
        // + 10.8 * 0.9, about 50 pixels; at H * 0.99 it is 40 + 399.6 * 0.9, about 400.
        const double spread = 40 + (y - H * 0.62) * 0.9;
        const double x = W * 0.62 + (rnd.randF() - 0.5) * spread * 2;
        p.setBrush(QColor(255, 220, 160, 60 + rnd.randI(0, 120)));
        p.drawRoundedRect(QRectF(x, y, 18 + rnd.randI(0, 40), 3), 1.5, 1.5);
    }
    return img;
}

QImage Mountains()
{
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(140, 190, 230));
    sky.setColorAt(1, QColor(238, 226, 210));
    p.fillRect(img.rect(), sky);
    const QColor layers[] = {QColor(150, 170, 196), QColor(104, 132, 160), QColor(70, 98, 118), QColor(40, 62, 70)};
    MRandomLCG rnd(11);
    for (int l = 0; l < 4; ++l) {
        QPainterPath ridge;
        // Four ridges with bases at 45%, 59%, 73% and 87% of height, painted far to near so nearer
        // ones cover farther ones; a larger l gives a longer sine wave.
        const double base = H * (0.45 + 0.14 * l);
        ridge.moveTo(0, H);
        ridge.lineTo(0, base);
        double y = base;
        for (int x = 0; x <= W; x += 60) {
            // The sine lifts or lowers a point by up to 120 pixels from the base, and the noise
            // only lifts it, by up to 40 more.
            y = base - 120 * std::sin(x / (260.0 + 90 * l) + l * 1.7) - rnd.randF() * 40;
            ridge.lineTo(x, y);
        }
        ridge.lineTo(W, H);
        ridge.closeSubpath();
        p.fillPath(ridge, layers[l]);
    }
    return img;
}

QImage NightSky()
{
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, QColor(6, 10, 30));
    sky.setColorAt(1, QColor(34, 48, 92));
    p.fillRect(img.rect(), sky);
    MRandomLCG rnd(23);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 900; ++i) {
        // One star in 40 (i = 0, 40, ..., 880, so 23 of the 900) may reach radius 3.2 rather than
        // 1.8; stars fill only the top 85% of the picture.
        const double r = 0.6 + rnd.randF() * (i % 40 == 0 ? 2.6 : 1.2);
        p.setBrush(QColor(255, 255, 240, 120 + rnd.randI(0, 135)));
        p.drawEllipse(QPointF(rnd.randF() * W, rnd.randF() * H * 0.85), r, r);
    }
    QPainterPath moon;
    moon.addEllipse(QPointF(W * 0.22, H * 0.25), 70, 70);
    QPainterPath bite;
    // A circle of radius 64, moved 34 right and 14 up, is cut out of the radius-70 moon, leaving a
    // crescent.
    bite.addEllipse(QPointF(W * 0.22 + 34, H * 0.25 - 14), 64, 64);
    p.fillPath(moon.subtracted(bite), QColor(246, 240, 214));
    QPainterPath hills;
    hills.moveTo(0, H);
    hills.cubicTo(W * 0.3, H * 0.78, W * 0.6, H * 0.95, W, H * 0.82);
    hills.lineTo(W, H);
    p.fillPath(hills, QColor(8, 12, 20));
    return img;
}

QImage Waves()
{
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), QColor(16, 40, 64));
    const QColor colours[] = {QColor(24, 92, 120), QColor(36, 140, 150), QColor(80, 186, 170), QColor(170, 224, 200),
                              QColor(240, 190, 120), QColor(232, 120, 96)};
    for (int band = 0; band < 6; ++band) {
        QPainterPath wave;
        // Six bands with bases from 18% to 93% of height, 15% apart; each is filled down to the
        // bottom, so later bands cover the lower part of earlier ones.
        const double base = H * (0.18 + band * 0.15);
        wave.moveTo(0, H);
        for (int x = 0; x <= W; x += 16)
            wave.lineTo(x, base + 60 * std::sin(x / 210.0 + band * 0.9) + 25 * std::sin(x / 67.0 + band));
        wave.lineTo(W, H);
        wave.closeSubpath();
        p.fillPath(wave, colours[band]);
    }
    return img;
}

int Fail(const char* what)
{
    // Prints the message and returns 1, which main passes on as its exit status.
    std::fprintf(stderr, "wendlow-demo-setup: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller picked a platform, so the tool runs without a display; it must
    // be set before QGuiApplication is built.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: wendlow-demo-setup WALLPAPER_DIR SLIDE_LIST [--period SECONDS] [--style 0|1|2] [--collage any|CATEGORY/NAME]\n");
        return 2;
    }
    const QString folder = args[1];
    const QString list = args[2];
    // The value is whatever follows the flag; if the flag comes last, args.value returns an empty
    // string and toInt gives 0. Without the flag the period is 3 and the style 2.
    const int period = args.contains(QStringLiteral("--period")) ? args.value(args.indexOf(QStringLiteral("--period")) + 1).toInt() : 3;
    const int style = args.contains(QStringLiteral("--style")) ? args.value(args.indexOf(QStringLiteral("--style")) + 1).toInt() : 2;
    const bool collage = args.contains(QStringLiteral("--collage"));
    const QString collageTemplate = collage ? args.value(args.indexOf(QStringLiteral("--collage")) + 1) : QString();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) return Fail("cannot create the wallpaper folder");

    const std::pair<const char*, QImage (*)()> scenes[] = {
        {"sunset.jpg", Sunset}, {"mountains.jpg", Mountains}, {"night-sky.jpg", NightSky}, {"waves.jpg", Waves}};
    QStringList slides;
    for (const auto& [name, paint] : scenes) {
        const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(name));
        QString error;
        // Each scene is encoded as JPEG with {90}, the same options form the converter passes its
        // quality in. The first failure stops with the encoder's message; pictures written before
        // it stay on disk.
        if (!kestrune::EncodeImageFile(paint(), path, kestrune::ImageType::Jpg, {90}, &error)) return Fail(qPrintable(error));
        slides << path;
    }
    // The result is not checked here; a folder that cannot be made shows up as the slide list
    // write failing.
    QDir().mkpath(QFileInfo(list).absolutePath());
    if (!wendlow::WriteSlideListFile(list, slides)) return Fail("cannot write the slide list");

    RegConfig config;
    // The settings are read first, and only the fields set below change before SaveData writes
    // them back.
    config.ReadData();
    config.m_iAutoSlide = 1;
    config.m_iSlideFreq = period;
    config.m_iSetWallpaperType = style;
    if (collage) {
        config.m_iCollageSlide = 1;
        // "any" is stored as an empty template; anything else is kept as given. Without --collage,
        // neither collage field is touched.
        config.m_strCollageTemplate = collageTemplate == QLatin1String("any") ? QString() : collageTemplate;
    }
    config.SaveData();
    // std::size(scenes) is 4, one per painted picture.
    std::printf("demo: %d pictures in %s, slide list %s, period %d s\n", int(std::size(scenes)), qPrintable(folder), qPrintable(list), period);
    return 0;
}

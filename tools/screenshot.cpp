// Saves the X11 screen (the root window, wallpaper included) as PNG files.
//   screenshot OUT.png                           one picture now
//   screenshot --watch DIR CHANGES SECONDS       a picture each time the screen changes,
//                                                until CHANGES pictures or SECONDS passed
//   screenshot --wallpapers DIR COUNT SECONDS    a picture each time a new wallpaper is
//                                                set (the root's pixmap property changes),
//                                                until COUNT pictures or SECONDS passed
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <cstdio>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
QImage Grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

// The pixmap a wallpaper setter put on the root window; 0 before any.
unsigned long RootPixmap(Display* display)
{
    static const Atom property = XInternAtom(display, "_XROOTPMAP_ID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pixmap = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_PIXMAP && format == 32 && count == 1) pixmap = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return pixmap;
}

int SaveShot(const QDir& dir, int index, qint64 elapsedMs)
{
    const QImage shot = Grab();
    const QString name = dir.filePath(QStringLiteral("screen-%1.png").arg(index, 2, 10, QLatin1Char('0')));
    if (shot.isNull() || !shot.save(name, "PNG")) return 0;
    std::printf("screenshot: %s after %.1f s\n", qPrintable(name), double(elapsedMs) / 1000);
    std::fflush(stdout);
    return 1;
}

// One picture per wallpaper: taken when the root's pixmap changes, after a moment for
// the windows on top to repaint over the new picture.
int WatchWallpapers(const QDir& dir, int count, qint64 limitMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screenshot: cannot open the display\n");
        return 1;
    }
    unsigned long last = RootPixmap(display);
    int saved = 0;
    QElapsedTimer clock;
    clock.start();
    while (saved < count && clock.elapsed() < limitMs) {
        const unsigned long now = RootPixmap(display);
        if (now != 0 && now != last) {
            last = now;
            QThread::msleep(400);
            saved += SaveShot(dir, saved, clock.elapsed());
        }
        QThread::msleep(100);
    }
    XCloseDisplay(display);
    return saved == count ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2) {
        const QImage shot = Grab();
        if (shot.isNull() || !shot.save(args[1], "PNG")) {
            std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    if (args.size() != 5 || (args[1] != QLatin1String("--watch") && args[1] != QLatin1String("--wallpapers"))) {
        std::fprintf(stderr, "usage: screenshot OUT.png | screenshot --watch|--wallpapers DIR COUNT SECONDS\n");
        return 2;
    }
    const QDir dir(args[2]);
    QDir().mkpath(dir.path());
    if (args[1] == QLatin1String("--wallpapers")) return WatchWallpapers(dir, args[3].toInt(), args[4].toLongLong() * 1000);
    const int changes = args[3].toInt();
    const qint64 limitMs = args[4].toLongLong() * 1000;
    QByteArray last;
    int saved = 0;
    QElapsedTimer clock;
    clock.start();
    while (saved < changes && clock.elapsed() < limitMs) {
        const QImage shot = Grab();
        const QByteArray hash =
            QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(shot.constBits()), shot.sizeInBytes()),
                                     QCryptographicHash::Sha1);
        if (!shot.isNull() && hash != last) {
            last = hash;
            const QString name = dir.filePath(QStringLiteral("screen-%1.png").arg(saved, 2, 10, QLatin1Char('0')));
            shot.save(name, "PNG");
            std::printf("screenshot: %s after %.1f s\n", qPrintable(name), double(clock.elapsed()) / 1000);
            std::fflush(stdout);
            ++saved;
        }
        QThread::msleep(250);
    }
    return saved > 0 ? 0 : 1;
}

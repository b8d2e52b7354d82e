// Saves the X11 screen (the root window, wallpaper included) as PNG files.
//   screenshot OUT.png                         one picture now
//   screenshot --watch DIR CHANGES SECONDS     a picture each time the screen changes,
//                                              until CHANGES pictures or SECONDS passed
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <cstdio>

namespace {
QImage Grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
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
    if (args.size() != 5 || args[1] != QLatin1String("--watch")) {
        std::fprintf(stderr, "usage: screenshot OUT.png | screenshot --watch DIR CHANGES SECONDS\n");
        return 2;
    }
    const QDir dir(args[2]);
    QDir().mkpath(dir.path());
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

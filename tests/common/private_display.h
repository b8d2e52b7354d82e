// A private X server (Xvfb) for the tests that run a real program on a display of
// their own; stops with the object. The test binary links X11.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

class PrivateDisplay {
public:
    explicit PrivateDisplay(const char* screen = "1280x1024x24")
    {
        // Xvfb picks a free display itself and tells us its number.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QString::fromLatin1(screen)});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000 && !m_server.canReadLine() && m_server.state() != QProcess::NotRunning)
            m_server.waitForReadyRead(100);
        if (!m_server.canReadLine()) return;
        m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        m_display = XOpenDisplay(m_name.toLatin1().constData());
    }
    ~PrivateDisplay()
    {
        if (m_display) XCloseDisplay(m_display);
        m_server.terminate();  // lets the server remove its lock file
        if (!m_server.waitForFinished(5000)) m_server.kill();
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return m_display != nullptr; }
    QString name() const { return m_name; }
    Display* display() const { return m_display; }

    QRgb RootPixel(int x, int y) const
    {
        XImage* img = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0;
        const unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return qRgb(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
    }
    // The whole root window as the server shows it.
    QImage Screenshot() const
    {
        const int width = DisplayWidth(m_display, DefaultScreen(m_display));
        const int height = DisplayHeight(m_display, DefaultScreen(m_display));
        XImage* img = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!img) return {};
        QImage shot(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                line[x] = qRgb(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
            }
        }
        XDestroyImage(img);
        return shot;
    }

private:
    QProcess m_server;
    QString m_name;
    Display* m_display = nullptr;
};

} // namespace testsupport

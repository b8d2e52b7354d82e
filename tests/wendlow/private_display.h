// A private Xvfb display for the program's tests, with an Xlib connection to it.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtGui/QRgb>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

// A private X server; stops with the object.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        // Xvfb picks a free display itself and tells us its number.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1280x1024x24")});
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

private:
    QProcess m_server;
    QString m_name;
    Display* m_display = nullptr;
};

} // namespace testsupport

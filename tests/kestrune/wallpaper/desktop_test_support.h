// Private desktop services for the wallpaper, settings and slideshow tests: a
// session bus of our own, an Xvfb display of our own, a process runner that records
// argument lists, a backend that records what it was asked to set, and pictures in a
// type the image kit reads.
#pragma once

#include "wallpaper/desktop/backend.h"
#include "base/processrunner.h"

#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <functional>
#include <memory>

namespace desktoptest {

// Records every call; the answer comes from the handler (default: success, no output).
class FakeRunner final : public kestrune::platform::ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool detached = false;  // started to run on its own
    };
    using Handler = std::function<kestrune::platform::ProcessOutcome(const Call&)>;

    kestrune::platform::ProcessOutcome Run(const QString& program, const QStringList& arguments, int timeoutMs) override;
    bool StartDetached(const QString& program, const QStringList& arguments) override;
    bool HasProgram(const QString& program) const override { return !m_missing.contains(program); }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setMissing(QStringList programs) { m_missing = std::move(programs); }
    const QList<Call>& calls() const { return m_calls; }

    static kestrune::platform::ProcessOutcome Success(QByteArray output = {});

private:
    QList<Call> m_calls;
    Handler m_handler;
    QStringList m_missing;
};

// A backend that records what it was asked to set.
class RecordingBackend final : public kestrune::desktop::WallpaperBackend {
public:
    struct Request {
        QString path;
        kestrune::desktop::WallpaperStyle style;
    };
    explicit RecordingBackend(std::shared_ptr<QList<Request>> log, bool setsPicture = true)
        : m_log(std::move(log)), m_setsPicture(setsPicture) {}
    QString Name() const override { return QStringLiteral("recording"); }
    bool SetsPicture() const override { return m_setsPicture; }
    bool SetWallpaper(const QString& path, kestrune::desktop::WallpaperStyle style, QString&) override
    {
        m_log->append({path, style});
        return true;
    }

private:
    std::shared_ptr<QList<Request>> m_log;
    bool m_setsPicture;
};

// A session bus of our own (dbus-daemon --session), stopped at the end. Services
// are activated from /usr/share as on a desktop, with our private home.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    bool isRunning() const { return !m_address.isEmpty(); }
    QByteArray address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QProcess m_daemon;
    QByteArray m_address;
    QString m_error;
};

// An Xvfb display of our own on a free display number (-noreset, so the root
// pixmap stays when the last client leaves), stopped at the end.
class PrivateXServer {
public:
    PrivateXServer(int width, int height, int depth);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    bool isRunning() const { return !m_display.isEmpty(); }
    QByteArray display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QProcess m_server;
    QByteArray m_display;
    QString m_error;
};

// The X-Resource extension's account of the pixmaps on the server, leaving out the
// asking connection's own.
struct ServerPixmaps {
    bool ok = false;           // the server answered (it has the extension)
    int pixmaps = 0;           // pixmaps held by all other clients
    int holders = 0;           // clients holding any
    quint32 rootPixmap = 0;    // what _XROOTPMAP_ID names (0: none)
    bool ownerHoldsRoot = false;  // that pixmap is among those counted
};
ServerPixmaps CountServerPixmaps(const QByteArray& display);

// Runs a program to its end with the test process's environment; stdout in out.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray* out = nullptr, QByteArray* err = nullptr);

// Writes the picture in a lossless type the image kit reads (PNG, else BMP), or as a
// high-quality JPEG when only that is readable; lossy tells which. The path gets the
// type's suffix added to base.
QString WriteKitPicture(const QImage& image, const QString& base, bool* lossy = nullptr);

} // namespace desktoptest

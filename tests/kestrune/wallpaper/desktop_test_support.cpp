/*
 * Implements the test helpers: a fake process runner that records every call, private dbus-daemon
 * and Xvfb children whose bus address or display number is the first line they print, a count of
 * other clients' pixmaps through the X-Resource extension, a run-to-end tool launcher and a
 * picture writer. PrivateSessionBus and PrivateXServer start their child in the constructor and
 * report failure through error() instead of throwing, leaving isRunning() false. Each destructor
 * stops its child.
 */
#include "desktop_test_support.h"

#include "kestrune/imagekit/imagekit.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace desktoptest {

kestrune::platform::ProcessOutcome FakeRunner::Run(const QString& program, const QStringList& arguments, int)
{
    m_calls.append({program, arguments});
    // back() is the call just appended, so the handler sees this call; without a handler every Run
    // succeeds with empty output.
    return m_handler ? m_handler(m_calls.back()) : Success();
}

bool FakeRunner::StartDetached(const QString& program, const QStringList& arguments)
{
    m_calls.append({program, arguments, true});
    // Detached calls are recorded with detached set and succeed unless setMissing listed the
    // program, the same list HasProgram consults.
    return !m_missing.contains(program);
}

kestrune::platform::ProcessOutcome FakeRunner::Success(QByteArray output)
{
    kestrune::platform::ProcessOutcome o;
    o.started = true;
    o.finished = true;
    o.exitCode = 0;
    o.standardOutput = std::move(output);
    return o;
}

namespace {

// Reads the first line a child prints, within the time limit.
QByteArray FirstLine(QProcess& process, int timeoutMs)
{
    QByteArray buffer;
    QDeadlineTimer deadline(timeoutMs);
    // Output is gathered until a newline appears; a child that exits or a deadline that passes
    // without one yields an empty result.
    while (!deadline.hasExpired()) {
        buffer += process.readAllStandardOutput();
        const qsizetype nl = buffer.indexOf('\n');
        if (nl >= 0) return buffer.left(nl).trimmed();
        if (process.state() == QProcess::NotRunning) break;
        // The wait is clamped to 1–200 ms, so the deadline and the child's state are rechecked
        // often. With 50 ms left it waits 50; with 900 left it waits 200.
        process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))));
    }
    return {};
}

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    // Asks the child to end first, then kills it if it is still running after 5 s.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Service files (xfconfd, ...) are found in the system's data folders.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // --print-address=1 writes the bus address to stdout, which FirstLine reads.
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    m_address = FirstLine(m_daemon, 10000);
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        Stop(m_daemon);
    }
}

PrivateSessionBus::~PrivateSessionBus()
{
    Stop(m_daemon);
}

PrivateXServer::PrivateXServer(int width, int height, int depth)
{
    m_server.setProgram(QStringLiteral("Xvfb"));
    // -displayfd: the server picks a free display number and tells it.
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth)});
    m_server.start();
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    const QByteArray number = FirstLine(m_server, 20000);
    bool ok = false;
    // Only checks that the line is a number; the text itself is kept.
    number.toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        Stop(m_server);
        return;
    }
    // A line "5" becomes ":5", the form xcb_connect and DISPLAY take.
    m_display = ':' + number;
}

PrivateXServer::~PrivateXServer()
{
    Stop(m_server);
}

ServerPixmaps CountServerPixmaps(const QByteArray& display)
{
    ServerPixmaps out;
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return out;
    }
    // This connection's own ID base, used below to skip the asking client.
    const quint32 ownBase = xcb_get_setup(c)->resource_id_base;
    const auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t pixmapType = atom("PIXMAP");
    const xcb_atom_t rootAtom = atom("_XROOTPMAP_ID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* prop =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, rootAtom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    // Only a value of exactly 4 bytes, one pixmap ID, is taken; otherwise rootPixmap stays 0.
    if (prop && xcb_get_property_value_length(prop) == 4) std::memcpy(&out.rootPixmap, xcb_get_property_value(prop), 4);
    std::free(prop);

    xcb_res_query_clients_reply_t* clients = xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr);
    out.ok = clients != nullptr;
    // With no reply, ok is false and the clients check ends the loop at once.
    for (auto it = xcb_res_query_clients_clients_iterator(clients); clients && it.rem; xcb_res_client_next(&it)) {
        if (it.data->resource_base == ownBase) continue;
        xcb_res_query_client_resources_reply_t* res = xcb_res_query_client_resources_reply(
            c, xcb_res_query_client_resources(c, it.data->resource_base), nullptr);
        int held = 0;
        for (auto t = xcb_res_query_client_resources_types_iterator(res); res && t.rem; xcb_res_type_next(&t)) {
            // Only entries of type PIXMAP are added; other resource types are ignored.
            if (t.data->resource_type == pixmapType) held += int(t.data->count);
        }
        std::free(res);
        if (held == 0) continue;
        ++out.holders;
        out.pixmaps += held;
        // An ID with the client's mask bits cleared equals that client's base. With base
        // 0x00400000 and mask 0x001FFFFF, pixmap 0x00400012 matches.
        if (out.rootPixmap != 0 && (out.rootPixmap & ~it.data->resource_mask) == it.data->resource_base) out.ownerHoldsRoot = true;
    }
    std::free(clients);
    xcb_disconnect(c);
    return out;
}

bool RunTool(const QString& program, const QStringList& arguments, QByteArray* out, QByteArray* err)
{
    QProcess p;
    p.start(program, arguments);
    // 10 s to start and 30 s to finish; on either timeout the child is killed and no output is
    // handed back.
    if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    // Success needs both a normal exit and exit code 0.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString WriteKitPicture(const QImage& image, const QString& base, bool* lossy)
{
    using kestrune::ImageType;
    struct Choice {
        ImageType type;
        const char* suffix;
        const char* format;
        bool lossy;
    };
    // Order is preference: the first type the image kit reads is used, PNG before BMP before JPEG.
    const Choice choices[] = {{ImageType::Png, ".png", "PNG", false},
                              {ImageType::Bmp, ".bmp", "BMP", false},
                              {ImageType::Jpg, ".jpg", "JPEG", true}};
    for (const Choice& c : choices) {
        if (!kestrune::CanReadImageType(c.type)) continue;
        const QString path = base + QLatin1String(c.suffix);
        // JPEG is saved at quality 100, the lossless types with Qt's default; a failed save
        // returns empty instead of trying the next type.
        if (!image.save(path, c.format, c.lossy ? 100 : -1)) return {};
        if (lossy) *lossy = c.lossy;
        return path;
    }
    // Reached only when the image kit reads none of the three types.
    return {};
}

} // namespace desktoptest

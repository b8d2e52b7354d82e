// The tray watch over its own X connection and the session bus.
#include "traywatch.h"

#include <QtCore/QSocketNotifier>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusServiceWatcher>

#include <xcb/xcb.h>

#include <cstdlib>

namespace wendlow {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

xcb_atom_t InternAtom(xcb_connection_t* c, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// A connection of our own: Qt's is Qt's, and the tray may live on a display Qt does
// not use (the tests' private one).
struct TrayWatch::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;

    ~X11()
    {
        notifier.reset();
        if (connection) xcb_disconnect(connection);
    }

    xcb_window_t Owner()
    {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    // The end of the present tray's window is the end of the tray. The owner is asked
    // again once its window is listened to (the answer comes after the server has
    // taken the request): a tray that went in between is not missed.
    void FollowOwner()
    {
        for (xcb_window_t owner = Owner(), last = XCB_WINDOW_NONE; owner != XCB_WINDOW_NONE && owner != last; owner = Owner()) {
            const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, owner, XCB_CW_EVENT_MASK, &mask);
            last = owner;
        }
        xcb_flush(connection);
    }

    // Takes every event read so far; true when one concerns the tray.
    bool Drain()
    {
        bool trayEvent = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const quint8 type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == manager && message->format == 32 && message->data.data32[1] == selection) {
                    trayEvent = true;
                    FollowOwner();  // may read more events: the loop takes them too
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                trayEvent = true;
            }
            std::free(event);
        }
        return trayEvent;
    }
};

TrayWatch::TrayWatch(bool x11, const QString& display, bool bus, QObject* parent) : QObject(parent)
{
    int screen = 0;
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* c = x11 ? xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen) : nullptr;
    if (c && !xcb_connection_has_error(c)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) {
            m_x11 = std::make_unique<X11>();
            m_x11->connection = c;
            c = nullptr;
            m_x11->root = it.data->root;
            m_x11->manager = InternAtom(m_x11->connection, "MANAGER");
            m_x11->selection = InternAtom(m_x11->connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
            // A new tray manager announces itself to the root window's structure listeners.
            const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_x11->connection, m_x11->root, XCB_CW_EVENT_MASK, &mask);
            m_x11->FollowOwner();
            m_x11->Drain();
            m_x11->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_x11->connection), QSocketNotifier::Read);
            connect(m_x11->notifier.get(), &QSocketNotifier::activated, this, [this] {
                if (xcb_connection_has_error(m_x11->connection)) {
                    m_x11->notifier->setEnabled(false);  // the display went: nothing more to hear
                    return;
                }
                if (m_x11->Drain()) emit changed();
            });
        }
    }
    if (c) xcb_disconnect(c);

    if (!bus) return;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) return;
    auto* service = new QDBusServiceWatcher(kWatcherService, session,
                                            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(service, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatch::changed);
    connect(service, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatch::changed);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        session.connect(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService, QLatin1String(signal), this,
                        SIGNAL(changed()));
    }
}

TrayWatch::~TrayWatch() = default;

bool TrayWatch::WatchesDisplay() const
{
    return m_x11 != nullptr;
}

} // namespace wendlow

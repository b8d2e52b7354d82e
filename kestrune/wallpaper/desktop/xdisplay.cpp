/*
 * Reads facts about an X display over xcb and finds the desktop windows on it. Each public
 * function except ReadMonitors opens its own Connection, which picks the screen the display string
 * names, and closes it on return; ReadMonitors works on a caller's connection and root instead.
 * ReadDisplayFacts combines the RandR 1.5 monitor list with the window manager's workspace count.
 * DesktopWindows walks the root's children and their children, and keeps those with desktop type
 * or class Xfdesktop. Every xcb reply is held in a Reply, so it is freed on each return path.
 */
#include "wallpaper/desktop/xdisplay.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrune::desktop {
namespace {

// xcb hands replies back as malloc'd memory, so unique_ptr must release them with std::free, not
// delete.
struct Freer {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freer>;

struct Connection {
    explicit Connection(const QByteArray& display)
    {
        // An empty display passes nullptr, so xcb falls back to $DISPLAY; xcb writes the screen
        // index taken from the display string into screenNumber.
        c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    }
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }
    const xcb_screen_t* screen() const
    {
        // Steps through the setup's roots to index screenNumber; nullptr when the setup lists
        // fewer screens than that.
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
            if (i == screenNumber) return it.data;
        }
        return nullptr;
    }
    xcb_connection_t* c = nullptr;
    int screenNumber = 0;
};

// With onlyIfExists true, a name no client has interned comes back as XCB_ATOM_NONE and is not
// created. A failed request also gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists, quint16(name.size()), name.constData()), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString AtomName(xcb_connection_t* c, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!r) return {};
    // The reply's name is not null-terminated, so its length is passed explicitly.
    return QString::fromUtf8(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

} // namespace

QList<MonitorArea> ReadMonitors(xcb_connection_t* c, quint32 root)
{
    QList<MonitorArea> monitors;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    // Without the RandR extension on the server, the monitor list is empty.
    if (!ext || !ext->present) return monitors;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // GetMonitors needs RandR 1.5, so a server answering 1.4 or lower gives an empty list.
    if (!version || (version->major_version == 1 && version->minor_version < 5)) return monitors;
    // The third argument, 1, asks only for active monitors.
    Reply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!r) return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        if (m->width == 0 || m->height == 0) continue;
        MonitorArea area{AtomName(c, m->name), QRect(m->x, m->y, m->width, m->height), m->primary != 0};
        // Prepending the primary puts it first whatever its place in the reply.
        if (area.primary) {
            monitors.prepend(area);
        } else {
            monitors.append(area);
        }
    }
    return monitors;
}

std::optional<DisplayFacts> ReadDisplayFacts(const QByteArray& display)
{
    Connection conn(display);
    if (!conn.ok()) return std::nullopt;
    const xcb_screen_t* screen = conn.screen();
    if (!screen) return std::nullopt;
    DisplayFacts facts;
    facts.monitors = ReadMonitors(conn.c, screen->root);
    // An atom no client has interned means no window manager set the count, so workspaces keeps
    // its default of 1.
    const xcb_atom_t desktops = Atom(conn.c, "_NET_NUMBER_OF_DESKTOPS", true);
    if (desktops != XCB_ATOM_NONE) {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            conn.c, xcb_get_property(conn.c, 0, screen->root, desktops, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // A valid answer is exactly one 32-bit value (4 bytes). memcpy copies it out without
        // relying on the reply buffer's alignment.
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4) {
            quint32 n = 0;
            std::memcpy(&n, xcb_get_property_value(r.get()), 4);
            // A window manager's count; more than a few dozen is nonsense, not a reason
            // for thousands of tool calls.
            if (n >= 1 && n <= 64) facts.workspaces = int(n);
        }
    }
    return facts;
}

namespace {

QByteArray WindowClass(xcb_connection_t* c, xcb_window_t w)
{
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
    if (!r || r->format != 8) return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
    // "instance\0class\0"
    const QList<QByteArray> parts = value.split('\0');
    // The class is the second field: "xfdesktop\0Xfdesktop\0" splits into "xfdesktop",
    // "Xfdesktop", "", giving "Xfdesktop".
    return parts.size() >= 2 ? parts[1] : QByteArray();
}

bool HasType(xcb_connection_t* c, xcb_window_t w, xcb_atom_t typeAtom, xcb_atom_t wanted)
{
    if (typeAtom == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) return false;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 16), nullptr));
    if (!r || r->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes, so dividing by 4 gives the number of atoms; at most 16 are
    // read.
    for (int i = 0, n = xcb_get_property_value_length(r.get()) / 4; i < n; ++i) {
        if (atoms[i] == wanted) return true;
    }
    return false;
}

QList<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w)
{
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!r) return {};
    const xcb_window_t* children = xcb_query_tree_children(r.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(r.get()));
}

} // namespace

QList<DesktopWindow> DesktopWindows(const QByteArray& display)
{
    QList<DesktopWindow> found;
    Connection conn(display);
    if (!conn.ok() || !conn.screen()) return found;
    xcb_connection_t* c = conn.c;
    const xcb_atom_t typeAtom = Atom(c, "_NET_WM_WINDOW_TYPE", true);
    const xcb_atom_t desktopType = Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP", true);
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID", true);
    QList<xcb_window_t> windows = Children(c, conn.screen()->root);
    // A reparenting window manager puts the client one level down, in its frame.
    for (qsizetype i = 0, n = windows.size(); i < n && windows.size() < 4096; ++i) windows += Children(c, windows[i]);
    for (xcb_window_t w : windows) {
        const QByteArray cls = WindowClass(c, w);
        if (cls.isEmpty()) continue;
        // The Xfdesktop class is accepted even when the window sets no window type.
        if (cls != "Xfdesktop" && !HasType(c, w, typeAtom, desktopType)) continue;
        DesktopWindow window{cls, 0};
        if (pidAtom != XCB_ATOM_NONE) {
            Reply<xcb_get_property_reply_t> r(
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            // A missing or malformed _NET_WM_PID leaves pid at 0.
            if (r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4) {
                window.pid = *static_cast<const quint32*>(xcb_get_property_value(r.get()));
            }
        }
        found << window;
    }
    return found;
}

QList<QByteArray> DesktopWindowClasses(const QByteArray& display)
{
    QList<QByteArray> classes;
    for (const DesktopWindow& w : DesktopWindows(display)) {
        // Keeps the first-seen order and drops duplicate class names.
        if (!classes.contains(w.cls)) classes << w.cls;
    }
    return classes;
}

} // namespace kestrune::desktop

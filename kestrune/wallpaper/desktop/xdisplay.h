// What the wallpaper routes read of an X display: its monitors (RandR), its number of
// workspaces, and the desktop windows of the drawing components that run.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>

typedef struct xcb_connection_t xcb_connection_t;

namespace kestrune::desktop {

struct MonitorArea {
    QString name;  // the RandR monitor's name ("HDMI-1", "eDP-1", ...)
    QRect rect;    // in root-window pixels
    bool primary = false;
};

// The active monitors, primary first; empty when the server has no RandR 1.5.
QList<MonitorArea> ReadMonitors(xcb_connection_t* c, quint32 root);

// What one look at a display tells; nullopt when the display cannot be opened.
struct DisplayFacts {
    QList<MonitorArea> monitors;
    int workspaces = 1;  // _NET_NUMBER_OF_DESKTOPS, 1 when the window manager sets none
};
// display empty: $DISPLAY.
std::optional<DisplayFacts> ReadDisplayFacts(const QByteArray& display = {});

// The WM_CLASS class names of the desktop windows the display shows (top-level
// windows of type _NET_WM_WINDOW_TYPE_DESKTOP, also inside a window manager's
// frames, and xfdesktop's, which sets no type): the drawing components that run.
// Empty when the display cannot be opened.
QList<QByteArray> DesktopWindowClasses(const QByteArray& display = {});

// Those desktop windows one by one, with the process that says it owns each
// (_NET_WM_PID; 0 when it says nothing).
struct DesktopWindow {
    QByteArray cls;
    quint32 pid = 0;
};
QList<DesktopWindow> DesktopWindows(const QByteArray& display = {});

} // namespace kestrune::desktop

// Tells when a system tray may have come or gone, without asking on a timer: the
// XEmbed tray manager's announcement on the X display (ICCCM MANAGER message) and the
// end of its window, and the StatusNotifierItem watcher's service and host signals
// on the session bus. Between such events the program is not woken at all.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace wendlow {

class TrayWatch : public QObject {
    Q_OBJECT
public:
    // x11: watch the X display (empty: $DISPLAY; nothing when it cannot be reached);
    // bus: watch the session bus.
    TrayWatch(bool x11, const QString& display, bool bus, QObject* parent = nullptr);
    ~TrayWatch() override;

    // Whether the X display is being watched (a connection was made).
    bool WatchesDisplay() const;

signals:
    // Something about the tray changed: ask again whether one is there.
    void changed();

private:
    struct X11;
    std::unique_ptr<X11> m_x11;
};

} // namespace wendlow

// What the main window asks of the desktop beyond its own controls: the standard
// dialogs it opens, and whether a system tray is there to hide into. The program
// uses the desktop's own (DesktopServices); tests bring their own.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

namespace wendlow {

class TrayWatch;

class WindowServices : public QObject {
    Q_OBJECT
public:
    explicit WindowServices(QObject* parent = nullptr) : QObject(parent) {}
    ~WindowServices() override;

    // Each returns the chosen path, or an empty string when the user cancelled.
    virtual QString PickFolder(QWidget* owner, const QString& start) = 0;
    virtual QString PickOpenList(QWidget* owner) = 0;
    virtual QString PickSaveList(QWidget* owner) = 0;
    virtual void RunOptions(QWidget* owner) = 0;
    virtual void RunAbout(QWidget* owner) = 0;

    // Whether a tray is there now; trayAvailabilityChanged says when that changes.
    virtual bool TrayAvailable() const = 0;
    // Whether the tray reports double clicks on the icon. XEmbed trays do; hosts of
    // StatusNotifierItems (KDE, GNOME's AppIndicator extension) send single clicks only.
    virtual bool TraySendsDoubleClick() const = 0;

signals:
    void trayAvailabilityChanged(bool available);
};

// The desktop's dialogs and tray. The tray can come and go while the program runs
// (an autostarted program often starts before the panel); Qt announces neither, so
// its presence is asked again whenever the tray's own announcements say it changed
// (TrayWatch), never on a timer.
class DesktopServices final : public WindowServices {
    Q_OBJECT
public:
    explicit DesktopServices(QObject* parent = nullptr);

    QString PickFolder(QWidget* owner, const QString& start) override;
    QString PickOpenList(QWidget* owner) override;
    QString PickSaveList(QWidget* owner) override;
    void RunOptions(QWidget* owner) override;
    void RunAbout(QWidget* owner) override;
    bool TrayAvailable() const override { return m_trayAvailable; }
    bool TraySendsDoubleClick() const override { return m_doubleClicks; }

private:
    void CheckTray();

    TrayWatch* m_watch = nullptr;
    bool m_trayAvailable = false;
    bool m_doubleClicks = true;
};

} // namespace wendlow

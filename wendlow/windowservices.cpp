// The desktop's dialogs and tray for the main window.
#include "windowservices.h"

#include "aboutdlg.h"
#include "optiondlg.h"
#include "traywatch.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusInterface>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QSystemTrayIcon>

namespace wendlow {
namespace {

const QString kListFilter = QStringLiteral("*.lsl (*.lsl)");

// Qt talks to a StatusNotifierItem host when one is registered as the first tray
// icon is made, and keeps that choice for the life of the process; the same
// question, asked as the window starts, tells which kind of tray the icon lives in.
bool StatusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusInterface props(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return props.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

WindowServices::~WindowServices() = default;

DesktopServices::DesktopServices(QObject* parent)
    : WindowServices(parent)
    , m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
    , m_doubleClicks(!StatusNotifierHostPresent())
{
    // Qt's tray on X11 is an XEmbed one or a StatusNotifierItem; elsewhere only the latter.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    m_watch = new TrayWatch(x11, QString(), true, this);
    connect(m_watch, &TrayWatch::changed, this, &DesktopServices::CheckTray);
}

void DesktopServices::CheckTray()
{
    const bool now = QSystemTrayIcon::isSystemTrayAvailable();
    if (now == m_trayAvailable) return;
    m_trayAvailable = now;
    emit trayAvailabilityChanged(now);
}

QString DesktopServices::PickFolder(QWidget* owner, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, QStringLiteral("Browse for Images"), start);
}

QString DesktopServices::PickOpenList(QWidget* owner)
{
    return QFileDialog::getOpenFileName(owner, {}, {}, kListFilter);
}

QString DesktopServices::PickSaveList(QWidget* owner)
{
    QFileDialog dialog(owner, {}, {}, kListFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("lsl"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void DesktopServices::RunOptions(QWidget*)
{
    // The options window has no owner, as it always had.
    COptionDlg dlg;
    dlg.exec();
}

void DesktopServices::RunAbout(QWidget* owner)
{
    CAboutDlg dlg(owner);
    dlg.exec();
}

} // namespace wendlow

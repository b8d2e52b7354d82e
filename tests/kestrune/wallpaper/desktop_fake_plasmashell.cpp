// Test helper: stands in for the Plasma shell on the session bus named by
// DBUS_SESSION_BUS_ADDRESS. Every script sent to org.kde.PlasmaShell.evaluateScript
// is written to RECORD_FILE (replacing the previous one) before the call returns.
// Prints "ready" once the service name is taken.
#include <QtCore/QCoreApplication>
#include <QtCore/QSaveFile>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>

#include <cstdio>

class FakePlasmaShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    explicit FakePlasmaShell(QString record) : m_record(std::move(record)) {}

public slots:
    Q_SCRIPTABLE QString evaluateScript(const QString& script)
    {
        QSaveFile file(m_record);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(script.toUtf8());
            file.commit();
        }
        return {};
    }

private:
    QString m_record;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: fake_plasmashell RECORD_FILE\n");
        return 2;
    }
    FakePlasmaShell shell(app.arguments().at(1));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.kde.plasmashell"))) {
        std::fprintf(stderr, "fake_plasmashell: cannot register: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "desktop_fake_plasmashell.moc"

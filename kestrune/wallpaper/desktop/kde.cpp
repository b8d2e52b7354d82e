// KDE Plasma 5 and 6: the shell runs a script we send over D-Bus. The picture's URI
// enters the script only as a JavaScript string literal.
#include "wallpaper/desktop/backend.h"

#include "base/xdgfolders.h"

#include <QtCore/QFileInfo>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace kestrune::desktop {
namespace {

class KdeBackend final : public WallpaperBackend {
public:
    explicit KdeBackend(QString connectionName) : m_connectionName(std::move(connectionName)) {}

    QString Name() const override { return QStringLiteral("kde"); }
    bool SetsPicture() const override { return true; }

    bool SetWallpaper(const QString& path, WallpaperStyle style, QString& error) override
    {
        const QString script = QStringLiteral(
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    d.wallpaperPlugin = \"org.kde.image\";\n"
            "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
            "    d.writeConfig(\"Image\", %1);\n"
            "    d.writeConfig(\"FillMode\", %2);\n"
            "}\n")
            // One pass: the URI's own "%0A" must not be taken for a place marker.
            .arg(JavaScriptStringLiteral(FileUri(path)), QString::number(FillMode(style)));
        return Evaluate(script, error);
    }

    bool SetsPicturePerMonitor() const override { return true; }

    // Every desktop containment on a screen takes the picture of its screen, the
    // screens in reading order by their geometry (all activities of a screen alike);
    // containments on no screen take the first.
    bool SetWallpapers(const QStringList& paths, WallpaperStyle style, QString& error) override
    {
        if (paths.size() <= 1) return WallpaperBackend::SetWallpapers(paths, style, error);
        QStringList literals;
        for (const QString& path : paths) literals << JavaScriptStringLiteral(FileUri(path));
        const QString script = QStringLiteral(
            "var pictures = [%1];\n"
            "var all = desktops();\n"
            "var screens = [];\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    if (all[i].screen >= 0 && screens.indexOf(all[i].screen) < 0) screens.push(all[i].screen);\n"
            "}\n"
            "screens.sort(function (a, b) {\n"
            "    var ga = screenGeometry(a), gb = screenGeometry(b);\n"
            "    return ga.x != gb.x ? ga.x - gb.x : ga.y - gb.y;\n"
            "});\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    var k = Math.max(0, screens.indexOf(d.screen));\n"
            "    d.wallpaperPlugin = \"org.kde.image\";\n"
            "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", \"General\");\n"
            "    d.writeConfig(\"Image\", pictures[k % pictures.length]);\n"
            "    d.writeConfig(\"FillMode\", %2);\n"
            "}\n")
            .arg(literals.join(QStringLiteral(", ")), QString::number(FillMode(style)));
        return Evaluate(script, error);
    }

private:
    // The image plugin's FillMode: 6 pad (centred), 3 tile, 0 stretch, 2 preserve
    // aspect by cropping (fill), 1 preserve aspect by fitting (fit).
    static int FillMode(WallpaperStyle style)
    {
        return style == WallpaperStyle::Center ? 6
             : style == WallpaperStyle::Tile   ? 3
             : style == WallpaperStyle::Fill   ? 2
             : style == WallpaperStyle::Fit    ? 1
                                               : 0;
    }

    bool Evaluate(const QString& script, QString& error)
    {
        QDBusConnection bus = m_connectionName.isEmpty() ? SessionBus() : QDBusConnection(m_connectionName);
        if (!bus.isConnected()) {
            error = QStringLiteral("no D-Bus session bus to reach the Plasma shell");
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                                           QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
        call << script;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 15000);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            error = QStringLiteral("Plasma shell: ") + reply.errorMessage();
            return false;
        }
        return true;
    }

    // Started without a session bus address (a unit, a cron job), we still find the
    // systemd user bus where it always is.
    static QDBusConnection SessionBus()
    {
        const QString runtimeBus = platform::XdgRuntimeDir() + QStringLiteral("/bus");
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || platform::XdgRuntimeDir().isEmpty() ||
            !QFileInfo::exists(runtimeBus)) {
            return QDBusConnection::sessionBus();
        }
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + runtimeBus, QStringLiteral("kestrune-runtime-bus"));
    }

    QString m_connectionName;
};

} // namespace

std::unique_ptr<WallpaperBackend> CreateKdeBackend(QString connectionName)
{
    return std::make_unique<KdeBackend>(std::move(connectionName));
}

} // namespace kestrune::desktop

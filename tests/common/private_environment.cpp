/*
 * Moves HOME and the XDG folders into temporary folders and puts them back afterwards. PrivateHome
 * saves each variable in kHomeVariables, PointHomeAt creates the folder tree and repoints them,
 * and the destructor restores the saved values, unsetting those that were unset. IsolateProcess
 * does this once per process and also drops the display and session variables. ScopedEnv saves and
 * restores one variable the same way.
 */
#include "private_environment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdlib>

namespace testsupport {
namespace {
const char* const kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};

// Keeps unset apart from set to empty, so restoring can unset a variable rather than leave it
// empty.
std::optional<QByteArray> GetEnv(const char* name)
{
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qgetenv(name);
}

void SetEnv(const char* name, const std::optional<QByteArray>& value)
{
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

void PointHomeAt(const QString& root)
{
    const QByteArray r = QFile::encodeName(root);
    QDir().mkpath(root + QStringLiteral("/.config/autostart"));
    QDir().mkpath(root + QStringLiteral("/.local/share"));
    QDir().mkpath(root + QStringLiteral("/.cache"));
    QDir().mkpath(root + QStringLiteral("/.local/state"));
    QDir().mkpath(root + QStringLiteral("/etc/xdg"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    // The runtime folder is limited to its owner, as the XDG base directory rules expect of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", r);
    qputenv("XDG_CONFIG_HOME", r + "/.config");
    qputenv("XDG_DATA_HOME", r + "/.local/share");
    qputenv("XDG_CACHE_HOME", r + "/.cache");
    qputenv("XDG_STATE_HOME", r + "/.local/state");
    qputenv("XDG_RUNTIME_DIR", r + "/runtime");
    // The machine-wide folders too: a test of an all-users setting writes here, not to /etc.
    qputenv("XDG_CONFIG_DIRS", r + "/etc/xdg");
    qputenv("XDG_DATA_DIRS", r + "/usr/share");
}
} // namespace

PrivateHome::PrivateHome()
{
    // Saved before PointHomeAt overwrites them; if the temporary folder could not be made, nothing
    // changes and the destructor writes back the same values.
    for (const char* name : kHomeVariables) m_saved[name] = GetEnv(name);
    if (m_dir.isValid()) PointHomeAt(m_dir.path());
}

PrivateHome::~PrivateHome()
{
    for (const auto& [name, value] : m_saved) SetEnv(name.constData(), value);
}

void IsolateProcess()
{
    // Lives for the whole process; removed at exit.
    static QTemporaryDir processHome(QDir::tempPath() + QStringLiteral("/wendlow-test-XXXXXX"));
    // Without a private home the tests would use the real one, so the process stops instead of
    // going on.
    if (!processHome.isValid()) {
        std::fprintf(stderr, "cannot create a private home for the tests\n");
        std::abort();
    }
    PointHomeAt(processHome.path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP",
                             "DESKTOP_SESSION", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE", "WENDLOW_DESKTOP",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
        qunsetenv(name);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The previous value is read in the initializer list, before SetEnv changes it.
ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value)
    : m_name(name), m_previous(GetEnv(name))
{
    SetEnv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    SetEnv(m_name.constData(), m_previous);
}

QString FixturePath(const QString& name)
{
    return QStringLiteral(WENDLOW_FIXTURES_DIR "/") + name;
}

} // namespace testsupport

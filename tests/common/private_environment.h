// Keeps every test away from the real user's home, settings, autostart folder and
// desktop: the whole test process runs in a private HOME with private XDG folders
// and without a display or session bus, and a test may take a fresh one of its own.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace testsupport {

// Points HOME and the XDG folders at a new temporary folder for its lifetime, and
// restores the previous values afterwards.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString home() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/.config"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/.local/share"); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// Called once by the test main before the application object exists: a private home
// for the whole process, and no route to the user's display or session bus.
void IsolateProcess();

// Sets or (with nullopt) removes an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};

// The folder of the named fixtures.
QString FixturePath(const QString& name);

} // namespace testsupport

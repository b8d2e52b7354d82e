// One copy of the program per user. The first copy holds a lock file and listens
// on a local socket named for the user; a later copy finds the lock taken, asks
// the running copy to come forward, and ends. A crashed first copy leaves a stale
// lock and socket, which the next start clears.
#pragma once

#include <QtCore/QLockFile>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;

namespace wendlow {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key names the lock and the socket; the default is derived from the user id.
    explicit SingleInstance(QString key = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the running copy from now on.
    bool TryBecomePrimary();
    // From a second copy: asks the running copy to come forward; true when it answered.
    bool ActivateRunningCopy(int timeoutMs = 3000) const;
    // From a second copy: sends one request line; the running copy's answer line, or
    // nothing when no copy answered in time.
    std::optional<QByteArray> SendRequest(const char* request, int timeoutMs = 3000) const;
    // The running copy's handler of the requests beyond activation (kNext, kPrevious):
    // true when it was carried out. Requests without a handler are refused.
    void SetRequestHandler(std::function<bool(const QByteArray&)> handler) { m_handler = std::move(handler); }

    QString ServerName() const { return m_key; }
    static QString DefaultKey();

    // The request a second copy sends, and the running copy's answer.
    static constexpr const char* kActivate = "activate\n";
    static constexpr const char* kAnswer = "1\n";
    // Step the slideshow (a desktop shortcut may be bound to `wendlow --next`).
    static constexpr const char* kNext = "next\n";
    static constexpr const char* kPrevious = "previous\n";
    // The answer to a request that could not be carried out or is unknown.
    static constexpr const char* kRefused = "0\n";

signals:
    // The running copy handles this (rescan, restore, come to the front).
    void activationRequested();

private:
    void OnNewConnection();

    QString m_key;
    std::function<bool(const QByteArray&)> m_handler;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace wendlow

// Single instance over a per-user lock file and local socket.
#include "singleinstance.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <unistd.h>
#endif

namespace wendlow {
namespace {

QString LockFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

} // namespace

QString SingleInstance::DefaultKey()
{
#ifdef Q_OS_WIN
    wchar_t name[256];
    DWORD size = 256;
    const QString user = GetUserNameW(name, &size) ? QString::fromWCharArray(name) : QStringLiteral("user");
    return QStringLiteral("Wendlow-") + user;
#else
    return QStringLiteral("Wendlow-%1").arg(getuid());
#endif
}

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), m_key(key.isEmpty() ? DefaultKey() : std::move(key))
{
#ifndef Q_OS_WIN
    // The socket lives beside the lock in the user's own runtime folder, out of the
    // shared temporary folder where anyone could take the name first.
    m_key = LockFolder() + u'/' + m_key;
#endif
}

SingleInstance::~SingleInstance()
{
    if (m_server) m_server->close();
}

bool SingleInstance::TryBecomePrimary()
{
#ifdef Q_OS_WIN
    m_lock = std::make_unique<QLockFile>(LockFolder() + u'/' + m_key + QStringLiteral(".lock"));
#else
    m_lock = std::make_unique<QLockFile>(m_key + QStringLiteral(".lock"));
#endif
    // A lock whose owner died is stale at once; QLockFile checks the process.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        m_lock.reset();
        return false;
    }
    // We own the lock, so any socket of that name was left by a copy that crashed.
    QLocalServer::removeServer(m_key);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key)) {
        m_server.reset();
        return true;  // still the only copy; it just cannot be called forward
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            const QByteArray line = socket->readLine(64);
            if (line == kActivate) {
                emit activationRequested();
                socket->write(kAnswer);
            } else {
                socket->write(m_handler && m_handler(line) ? kAnswer : kRefused);
            }
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::ActivateRunningCopy(int timeoutMs) const
{
    return SendRequest(kActivate, timeoutMs) == QByteArray(kAnswer);
}

std::optional<QByteArray> SingleInstance::SendRequest(const char* request, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // The running copy may still be starting: try again until the time is up.
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(std::max<qint64>(1, timeoutMs - clock.elapsed()))) {
            socket.write(request);
            socket.flush();
            while (!socket.canReadLine() && clock.elapsed() < timeoutMs) {
                if (!socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed())))) break;
            }
            if (!socket.canReadLine()) return std::nullopt;
            return socket.readLine(64);
        }
        QThread::msleep(50);
    }
    return std::nullopt;
}

} // namespace wendlow

#include "platform/instance_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace nurv::host {

namespace {

QString hashedName(const QString& prefix, const QString& name) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return prefix + QString::fromLatin1(digest);
}

QString runtimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

class LocalInstanceLock final : public InstanceLock {
public:
    LocalInstanceLock(const QString& lockName, const QString& showMessageName, InstanceLockWait wait)
        : wait_(std::move(wait)),
          message_(showMessageName.toUtf8()),
          lockFile_(QDir(runtimeFolder())
                        .filePath(hashedName(QStringLiteral("nurv-instance-"), lockName) + QStringLiteral(".lock"))),
          socketPath_(QDir(runtimeFolder()).filePath(hashedName(QStringLiteral("nurv-show-"), showMessageName))) {
        // The holder keeps the lock for as long as it runs.
        lockFile_.setStaleLockTime(0);
    }

    ~LocalInstanceLock() override { release(); }

    Outcome acquire() override {
        if (lockFile_.tryLock(0)) return Outcome::acquired;
        return lockFile_.error() == QLockFile::LockFailedError ? Outcome::heldElsewhere : Outcome::failed;
    }

    void release() override {
        if (server_) {
            server_->close();
            server_.reset();
        }
        if (lockFile_.isLocked()) lockFile_.unlock();
    }

    bool sendShowRequest() override {
        // The holder may still be starting: try to reach it for a while. A
        // socket nobody listens on refuses at once, so the attempts are
        // paced by the wait rather than by the connection's own timeout.
        for (int attempt = 0; attempt < kShowRequestAttempts; ++attempt) {
            if (attempt > 0) wait_(kShowRequestRetryWait);
            QLocalSocket socket;
            socket.connectToServer(socketPath_);
            if (socket.waitForConnected(static_cast<int>(kShowRequestRetryWait.count()))) {
                socket.write(message_ + '\n');
                const bool sent = socket.waitForBytesWritten(1000);
                socket.disconnectFromServer();
                return sent;
            }
        }
        return false;
    }

    bool listen(std::function<void()> onShowRequest) override {
        if (!lockFile_.isLocked()) return false;
        onShow_ = std::move(onShowRequest);
        server_ = std::make_unique<QLocalServer>();
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left by a holder that ended without cleaning up: the lock
        // is ours now, so nobody listens on it.
        QLocalServer::removeServer(socketPath_);
        if (!server_->listen(socketPath_)) return false;
        QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { takeConnections(); });
        return true;
    }

private:
    void takeConnections() {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine(4096).trimmed();
                    if (line == message_ && onShow_) onShow_();
                }
                // A peer that sends more than a line's worth without one is dropped.
                if (socket->bytesAvailable() > 4096) socket->abort();
            });
        }
    }

    InstanceLockWait wait_;
    QByteArray message_;
    QLockFile lockFile_;
    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onShow_;
};

}  // namespace

std::unique_ptr<InstanceLock> localInstanceLock(const QString& lockName, const QString& showMessageName,
                                                InstanceLockWait wait) {
    if (!wait) wait = [](std::chrono::milliseconds time) { QThread::msleep(static_cast<unsigned long>(time.count())); };
    return std::make_unique<LocalInstanceLock>(lockName, showMessageName, std::move(wait));
}

}  // namespace nurv::host

#include "platform/SingleInstance.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace platform {

namespace {

// What a later start sends to the owner; anything else on the socket is ignored.
const QByteArray kActivate = QByteArrayLiteral("activate\n");

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), name_(name), folder_(folder)
{
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder_.isEmpty())
        folder_ = QDir::tempPath();
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::Acquire(int waitForOwnerMs)
{
    if (primary_)
        return true;
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(name_ + QStringLiteral(".lock")));
    // A lock left by a crashed instance names a dead process and is taken over.
    if (!lock_->tryLock(std::max(0, waitForOwnerMs)) && lock_->error() == QLockFile::LockFailedError) {
        lock_.reset();
        AskPrimaryToActivate();
        return false;
    }
    primary_ = true;
    Listen();
    return true;
}

void SingleInstance::Listen()
{
    const QString socketPath = QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
    // We own the lock, so a socket file still there is a crashed owner's.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(socketPath),
                 qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const bool activate = peer->readLine(64) == kActivate;
                peer->disconnectFromServer();
                if (activate && onActivate_)
                    onActivate_();
            });
        }
    });
}

void SingleInstance::AskPrimaryToActivate()
{
    const QString socketPath = QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
    // The owner may have taken the lock but not yet be listening: try a few
    // times over about a second, then give up quietly (we exit either way).
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(200)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(100);
    }
}

bool SingleInstance::RaiseWindowTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) {
            widget->setWindowState((widget->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            widget->raise();
            widget->activateWindow();
            return true;
        }
    }
    return false;
}

} // namespace platform

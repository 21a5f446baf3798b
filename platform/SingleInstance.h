// One running copy of a program per user session.
//
// The first start owns the name (a lock file) and listens on a local socket
// beside it. A later start finds the name taken, asks the owner to bring its
// window to the front, and learns that it must exit.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstance : public QObject {
public:
    // `folder` holds the lock file and the socket; empty means the user's
    // runtime folder (or the temporary folder when there is none).
    explicit SingleInstance(const QString& name, const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance and now owns the name.
    // False when another instance runs: it has been asked to come to the
    // front, and the caller should exit. A lock that cannot be made for any
    // other reason (no folder, no rights) lets the program run as the first.
    // waitForOwnerMs: how long to wait for a running owner to end before
    // giving up, for a copy started while the previous one is still closing.
    bool Acquire(int waitForOwnerMs = 0);
    bool IsPrimary() const { return primary_; }
    // The folder of the lock file and the socket.
    const QString& Folder() const { return folder_; }

    // Called on the UI thread of the first instance each time a later start
    // asks it to come to the front.
    void SetActivationHandler(std::function<void()> handler) { onActivate_ = std::move(handler); }

    // Shows, restores and raises the visible top-level widget titled `title`;
    // false when there is none.
    static bool RaiseWindowTitled(const QString& title);

private:
    void Listen();
    void AskPrimaryToActivate();

    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    bool primary_ = false;
    std::function<void()> onActivate_;
};

} // namespace platform

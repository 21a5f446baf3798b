#include "platform/TouchKeyboard.h"

#include "platform/Shell.h"

#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::TouchKeyboard {

namespace {

// The keyboard program started last. Held by a process file descriptor, so
// that its end is seen even where nobody reaps it, and a process id the
// system has since given to another program is never taken for it.
class StartedKeyboard {
public:
    ~StartedKeyboard() { Forget(); }

    void Track(qint64 pid)
    {
        Forget();
        pid_ = pid_t(pid);
        // Through syscall(): this glibc's header declares pidfd_open without C linkage.
        pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd_ < 0 && errno == ESRCH)
            pid_ = 0; // ended already
    }

    bool Running()
    {
        if (pidfd_ >= 0) {
            pollfd ended{pidfd_, POLLIN, 0};
            int ready = 0;
            do {
                ready = ::poll(&ended, 1, 0);
            } while (ready < 0 && errno == EINTR);
            if (ready == 0)
                return true;
            Forget();
            return false;
        }
        // Without process descriptors (an old kernel): the process id alone.
        if (pid_ > 0 && (::kill(pid_, 0) == 0 || errno == EPERM))
            return true;
        Forget();
        return false;
    }

private:
    void Forget()
    {
        if (pidfd_ >= 0)
            ::close(pidfd_);
        pidfd_ = -1;
        pid_ = 0;
    }

    int pidfd_ = -1;
    pid_t pid_ = 0;
};

std::mutex keyboardMutex;
StartedKeyboard started;
QString configuredCommand; // guarded by keyboardMutex

} // namespace

void SetConfiguredCommand(const QString& command)
{
    std::lock_guard lock(keyboardMutex);
    configuredCommand = command.trimmed();
}

QString ResolveCommand(const QString& configured)
{
    QString trimmed = configured.trimmed();
    if (trimmed.isEmpty()) {
        std::lock_guard lock(keyboardMutex);
        trimmed = configuredCommand;
    }
    if (!trimmed.isEmpty())
        return trimmed;
    const QString fallback = QString::fromLatin1(kDefaultProgram);
    return QStandardPaths::findExecutable(fallback).isEmpty() ? QString() : fallback;
}

bool Show(const QString& configured)
{
    const QString command = ResolveCommand(configured);
    std::lock_guard lock(keyboardMutex);
    // The keyboard stays up when an edit is left (it has its own hide key):
    // another copy would only stack a second keyboard on the first.
    if (started.Running())
        return true;
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    qint64 pid = 0;
    if (!Shell::Start(program, words, QString(), &pid))
        return false;
    started.Track(pid);
    return true;
}

bool IsRunning()
{
    std::lock_guard lock(keyboardMutex);
    return started.Running();
}

} // namespace platform::TouchKeyboard

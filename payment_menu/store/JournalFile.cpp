#include "store/JournalFile.h"

#include "platform/AtomicWrite.h"
#include "platform/FolderGroupAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace journal_file {

namespace {

// Another menu holds the lock only for one read and one write. A lock held
// longer is held by something stuck (another account's process, stopped):
// the cashier must not wait for it, and the entry goes to the other file.
// One action (a refund, a payment, an opening of the history) may lock the
// files several times; together those waits stay within kActionLockWait, and
// one lock never takes all of it, so that the other file can still be had.
constexpr std::chrono::steady_clock::duration kActionLockWait = std::chrono::seconds(2);
constexpr std::chrono::steady_clock::duration kOneLockWait = std::chrono::milliseconds(1500);

// What is left of the wait of the action running on this thread; none
// outside an action (each lock then has the whole of it).
thread_local std::chrono::steady_clock::duration* actionWaitLeft = nullptr;

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The exclusive lock of one journal file: flock on "<file>.lock" beside it.
// Not on the journal itself, which is replaced by a rename at every write (a
// lock on the replaced file would guard nothing). Opened for reading only, as
// flock needs no more, so that another account that may read the folder can
// take it too.
class Lock {
public:
    explicit Lock(const QString& journalPath)
    {
        const QByteArray path = QFile::encodeName(journalPath + QStringLiteral(".lock"));
        fd_ = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            why_ = ErrorText(errno);
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            why_ = QStringLiteral("the lock is not a plain file");
            Release();
            return;
        }
        // Whatever the umask, the next account of a shared folder can take it too.
        platform::ShareWithFolderGroup(fd_, QFileInfo(journalPath).absolutePath());
        std::chrono::steady_clock::duration noAction = kActionLockWait;
        std::chrono::steady_clock::duration& left = actionWaitLeft ? *actionWaitLeft : noAction;
        const auto start = std::chrono::steady_clock::now();
        const auto giveUp = start + std::max(std::chrono::steady_clock::duration::zero(), std::min(left, kOneLockWait));
        int error = 0;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                error = 0;
                break;
            }
            error = errno;
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        left -= std::chrono::steady_clock::now() - start;
        if (error != 0) {
            why_ = error == EWOULDBLOCK ? QStringLiteral("the lock was not given in time") : ErrorText(error);
            Release();
        }
    }
    ~Lock() { Release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const QString& Why() const { return why_; }

private:
    void Release()
    {
        if (fd_ >= 0)
            ::close(fd_); // gives the lock up
        fd_ = -1;
    }

    int fd_ = -1;
    QString why_;
};

Content Refused(QString why)
{
    Content content;
    content.state = Content::State::Refused;
    content.why = std::move(why);
    return content;
}

Content TooLarge()
{
    Content content = Refused(QStringLiteral("larger than %1 bytes, more than any journal holds").arg(kMaxJournalBytes));
    content.tooLarge = true;
    return content;
}

bool Write(const QString& path, const QList<QByteArray>& lines, bool createFolder)
{
    if (lines.isEmpty()) {
        // An empty journal is no file at all.
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return true;
        platform::AtomicWriteOptions options;
        options.refuseLink = true;
        return platform::WriteFileAtomically(path, QByteArray(), options);
    }
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + '\n';
    platform::AtomicWriteOptions options;
    options.createFolder = createFolder;
    options.refuseLink = true;
    return platform::WriteFileAtomically(path, text, options);
}

} // namespace

void WarnOnce(const QString& path, const QString& why)
{
    // Read again at every change and every opening of the history: a file
    // left alone is told once per run, not each time.
    static QMutex mutex;
    static QSet<QString> told;
    const QMutexLocker locker(&mutex);
    if (told.contains(path + u'\n' + why))
        return;
    told.insert(path + u'\n' + why);
    qWarning("settlement journal %s not read, kept as it is and never written: %s", qPrintable(path), qPrintable(why));
}

ActionWait::ActionWait()
{
    if (!actionWaitLeft) {
        left_ = kActionLockWait;
        actionWaitLeft = &left_;
        outermost_ = true;
    }
}

ActionWait::~ActionWait()
{
    if (outermost_)
        actionWaitLeft = nullptr;
}

Content Read(const QString& path)
{
    // Non-blocking: a FIFO planted at the path must not hang the till.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Content{};
        return Refused(error == ELOOP ? QStringLiteral("a link, never followed") : ErrorText(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Refused(QStringLiteral("not a plain file"));
    }
    if (info.st_size > kMaxJournalBytes) {
        ::close(fd);
        return TooLarge();
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char block[65536];
    for (;;) {
        // It may grow while it is read (another account writing it in place).
        if (bytes.size() > kMaxJournalBytes) {
            ::close(fd);
            return TooLarge();
        }
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Refused(ErrorText(error));
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);

    Content content;
    content.state = Content::State::Read;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.isEmpty() && line != "\r")
            content.lines.push_back(line);
    return content;
}

bool Modify(const QString& path, bool createFolder, const std::function<bool(QList<QByteArray>& lines)>& edit,
    Content* after)
{
    if (path.isEmpty())
        return false;
    if (createFolder)
        QDir().mkpath(QFileInfo(path).absolutePath());
    const Lock lock(path);
    if (!lock.Held()) {
        qWarning("settlement journal %s not locked: %s", qPrintable(path), qPrintable(lock.Why()));
        return false;
    }
    Content content = Read(path);
    if (content.state == Content::State::Refused) {
        WarnOnce(path, content.why);
        return false;
    }
    if (edit(content.lines)) {
        // No other writer is at work while the lock is held: a temporary
        // file beside the journal is one a killed menu left.
        platform::RemoveLeftoverTemporaries(path);
        if (!Write(path, content.lines, createFolder)) {
            qWarning("settlement journal %s not written", qPrintable(path));
            return false;
        }
        content.state = content.lines.isEmpty() ? Content::State::Missing : Content::State::Read;
    }
    if (after)
        *after = std::move(content);
    return true;
}

} // namespace journal_file

#include "store/JournalFile.h"

#include "platform/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Another menu holds the lock only for one read and one write; a lock not
// given within this time is held by something stuck, and the entry goes to
// the other file rather than the cashier waiting.
constexpr auto kLockWait = std::chrono::seconds(10);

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
        const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
                why_ = errno == EWOULDBLOCK ? QStringLiteral("the lock was not given") : ErrorText(errno);
                Release();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    QByteArray bytes;
    char block[65536];
    for (;;) {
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
        qWarning("settlement journal %s left alone: %s", qPrintable(path), qPrintable(content.why));
        return false;
    }
    if (edit(content.lines)) {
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

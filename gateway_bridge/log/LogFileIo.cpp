#include "log/LogFileIo.h"

#include "platform/FolderGroupAccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int OpenLogFile(const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    } while (fd < 0 && errno == EINTR);
    // Every account that runs a payment in the folder writes the same ring:
    // in a folder shared by a group, the group writes it too.
    if (fd >= 0)
        platform::ShareWithFolderGroup(fd, QFileInfo(path).absolutePath());
    return fd;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
        offset += written;
    }
    return true;
}

ExclusiveFileLock::ExclusiveFileLock(int fd) : fd_(fd), held_(false)
{
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    held_ = rc == 0;
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    if (held_)
        ::flock(fd_, LOCK_UN);
}

#include "platform/FolderGroupAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

mode_t ModeInFolder(mode_t file, mode_t folder)
{
    if (!(folder & S_IWGRP))
        return file;
    return file | ((file & S_IRWXU) >> 3);
}

bool ShareWithFolderGroup(int fd, const QString& folder)
{
    struct stat where {};
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &where) != 0 || !(where.st_mode & S_IWGRP))
        return true;
    if (::fstat(fd, &info) != 0)
        return false;
    if (info.st_uid != ::geteuid())
        return true;
    // Without the set-group-id bit on the folder the file has the creator's
    // own group, which the other accounts are not in.
    if (info.st_gid != where.st_gid) {
        if (::fchown(fd, uid_t(-1), where.st_gid) != 0)
            return false;
        // A change of group may have cleared set-id bits: take the mode anew.
        if (::fstat(fd, &info) != 0)
            return false;
    }
    const mode_t mode = info.st_mode & 07777;
    const mode_t wanted = ModeInFolder(mode, where.st_mode);
    return wanted == mode || ::fchmod(fd, wanted) == 0;
}

bool ShareWithFolderGroup(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP; // a link: not ours to change through
    const bool shared = ShareWithFolderGroup(fd, QFileInfo(path).absolutePath());
    ::close(fd);
    return shared;
}

bool MakeSharedFolder(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !MakeSharedFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(absolute).constData(), 0777) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    ShareWithFolderGroup(absolute);
    return true;
}

} // namespace platform

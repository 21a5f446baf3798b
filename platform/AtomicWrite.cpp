#include "platform/AtomicWrite.h"

#include "platform/FolderGroupAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The file a path finally names: links are followed so that replacing it
// does not turn a link into a plain file.
QString resolveTarget(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    char resolved[PATH_MAX];
    if (::realpath(encoded.constData(), resolved))
        return QFile::decodeName(resolved);
    return QFileInfo(path).absoluteFilePath();
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool writable(const QByteArray& path)
{
    // Effective ids decide, as they do for the open and rename that follow.
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// Gives an unnamed file (O_TMPFILE) the name `path`.
bool nameOpenFile(int fd, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    // Naming a file by its descriptor alone takes a capability an account
    // lacks; its entry in /proc takes none.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

QString TemporaryPrefix(const QString& fileName)
{
    return QLatin1String(".") + fileName + QLatin1String(".tmp");
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool CanWriteFileAtomically(const QString& path, bool createFolder)
{
    if (path.isEmpty())
        return false;
    const QString target = resolveTarget(path);
    const QFileInfo info(target);
    if (info.exists()) {
        if (!info.isFile())
            return false;
        if (!writable(QFile::encodeName(target)))
            return false;
    }
    QString folder = info.absolutePath();
    if (createFolder) {
        while (!QFileInfo::exists(folder)) {
            const QString parent = QFileInfo(folder).absolutePath();
            if (parent == folder)
                return false;
            folder = parent;
        }
    }
    const QFileInfo folderInfo(folder);
    return folderInfo.isDir() && writable(QFile::encodeName(folder));
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, const AtomicWriteOptions& options)
{
    if (!CanWriteFileAtomically(path, options.createFolder))
        return false;
    struct stat link {};
    if (options.refuseLink && ::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return false;
    // Refusing links, the rename below replaces whatever lies at the path
    // itself, even a link put there after the check.
    const QString target = options.refuseLink ? QFileInfo(path).absoluteFilePath() : resolveTarget(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (options.createFolder && !QDir().mkpath(folder))
        return false;

    struct stat existing {};
    const QByteArray targetName = QFile::encodeName(target);
    const bool replacing = (options.refuseLink ? ::lstat(targetName.constData(), &existing)
                                               : ::stat(targetName.constData(), &existing))
            == 0
        && S_ISREG(existing.st_mode);

    // The new content goes to a file without a name, which a writer killed
    // half-way leaves nowhere; it is named only for the rename. Where the
    // file system has no such files, a named one with this writer's pid.
    const QString tempPrefix = TemporaryPrefix(info.fileName());
    const QString temp = folder + QLatin1Char('/') + tempPrefix + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->generate(), 16);
    const mode_t createMode = replacing ? 0600 : options.newFileMode;
    int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            createMode);
        if (fd < 0)
            return false;
    }

    bool ok = true;
    if (replacing) {
        mode_t mode = existing.st_mode & 07777;
        if (options.neverWorldReadable)
            mode &= ~mode_t(0007);
        // Owner and group first: chown may clear set-id bits that chmod then restores.
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            // Another account's file cannot be given back to it, but its group
            // can, where this account is a member (a folder shared by a group).
            if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
                ::fchown(fd, uid_t(-1), existing.st_gid);
        }
        ok = ::fchmod(fd, mode) == 0;
    } else if (options.newFileGroup != gid_t(-1)) {
        ok = ::fchown(fd, uid_t(-1), options.newFileGroup) == 0 && ::fchmod(fd, options.newFileMode) == 0;
    } else {
        // Whatever the umask, a folder its group may write gets files its
        // group may write; a file that could not be shared is still written.
        ShareWithFolderGroup(fd, folder);
    }
    ok = ok && writeAll(fd, data) && ::fsync(fd) == 0;
    bool named = !unnamed;
    if (ok && unnamed)
        named = ok = nameOpenFile(fd, temp);
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        if (named)
            ::unlink(QFile::encodeName(temp).constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

void RemoveLeftoverTemporaries(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = QFile::encodeName(TemporaryPrefix(info.fileName()));
    const int listing = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status {};
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) == 0
            && ::fstatat(listing, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(listing, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace platform

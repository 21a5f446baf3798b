#include "platform/AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

    int fd = -1;
    QString temp;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + QLatin1String("/.") + info.fileName() + QLatin1String(".tmp")
            + QString::number(::getpid()) + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? 0600 : options.newFileMode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    if (replacing) {
        mode_t mode = existing.st_mode & 07777;
        if (options.neverWorldReadable)
            mode &= ~mode_t(0007);
        // Owner and group first: chown may clear set-id bits that chmod then restores.
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
                // Not ours to give away: the new file is ours, keep it as private as the old one.
            }
        }
        ok = ::fchmod(fd, mode) == 0;
    } else if (options.newFileGroup != gid_t(-1)) {
        ok = ::fchown(fd, uid_t(-1), options.newFileGroup) == 0 && ::fchmod(fd, options.newFileMode) == 0;
    }
    ok = ok && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(QFile::encodeName(temp).constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace platform

/*
 * Opens the store's folder once in the constructor, checks it and keeps that descriptor; Read,
 * Replace and RemoveLeftovers then name the store and its temporary files only relative to it, so
 * they act on the folder that was checked even if its path changes later. Read opens the store
 * without following a link and caps its size. Replace writes a complete new file beside the store
 * and renames it over it. RemoveLeftovers deletes temporary files from a Replace that never
 * reached its rename.
 */
#include "StoreFolder.h"

#include "Refusal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace account_writer {

namespace {

// A store is a few hundred bytes; anything near this is not one.
constexpr size_t kMaxStore = 1024 * 1024;

std::string Reason(int error)
{
    return std::string("（") + std::strerror(error) + "）";
}

bool WriteAll(int fd, const std::string& bytes)
{
    // Loops because write may take only part of the bytes. An interrupted call is retried, and a
    // return of 0 counts as failure so the loop cannot spin.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string RandomSuffix()
{
    unsigned int random = 0;
    // When getrandom does not fill all four bytes, the value comes from the pid alone; for pid 812
    // the suffix looks like "812-1a2b3c4d".
    if (::getrandom(&random, sizeof random, 0) != ssize_t(sizeof random))
        random = unsigned(::getpid()) * 2654435761u;
    char text[32];
    std::snprintf(text, sizeof text, "%d-%08x", int(::getpid()), random);
    return text;
}

// Opens the folder, making it root's with mode 0755 when it is missing:
// the till's account must pass through it to read the store.
int OpenOrCreateFolder(const std::string& folder)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(folder.c_str(), flags);
    // Only a missing folder is created; any other failure goes back with its errno, such as ELOOP
    // for a link.
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const size_t slash = folder.find_last_of('/');
    const std::string parentPath = slash == 0 ? std::string("/") : folder.substr(0, slash);
    const std::string leaf = folder.substr(slash + 1);
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return -1;
    // Made 0700 so that nobody can use it before the fchown and fchmod below make it root's 0755.
    // EEXIST covers a folder that appeared meanwhile, which is then opened the same way.
    if (::mkdirat(parent, leaf.c_str(), 0700) == 0 || errno == EEXIST)
        fd = ::openat(parent, leaf.c_str(), flags);
    const int error = errno;
    ::close(parent);
    if (fd >= 0 && (::fchown(fd, 0, 0) != 0 || ::fchmod(fd, 0755) != 0)) {
        ::close(fd);
        return -1;
    }
    // Restores the errno of the mkdir or open, which the close may have changed, for the
    // constructor's message.
    errno = error;
    return fd;
}

} // namespace

StoreFolder::StoreFolder(const std::string& storePath) : storePath_(storePath)
{
    const size_t slash = storePath.find_last_of('/');
    // Rejects a relative path, a path without a slash and a path ending in one; none of these
    // names a file in a folder.
    if (storePath.empty() || storePath[0] != '/' || slash == std::string::npos || slash + 1 == storePath.size())
        throw Refusal("登録ファイルの場所 " + storePath + " が正しくありません。" + kNothingChanged);
    folderPath_ = slash == 0 ? std::string("/") : storePath.substr(0, slash);
    fileName_ = storePath.substr(slash + 1);

    folder_ = OpenOrCreateFolder(folderPath_);
    if (folder_ < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            throw Refusal("フォルダ " + folderPath_ + " はフォルダではありません（シンボリックリンクなど）。" + kNothingChanged);
        throw Refusal("フォルダ " + folderPath_ + " を開けません" + Reason(error) + "。" + kNothingChanged);
    }
    struct stat status {};
    // Checked on the open descriptor, not the path, so the result describes the very folder every
    // later call uses.
    if (::fstat(folder_, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != 0
        || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(folder_);
        folder_ = -1;
        // Whoever may write there could swap the store between our check and
        // the program that reads it.
        throw Refusal("フォルダ " + folderPath_ + " がrootのものでないか、他のユーザーも書き込めるため、書き込みません。"
            + kNothingChanged);
    }
}

StoreFolder::~StoreFolder()
{
    if (folder_ >= 0)
        ::close(folder_);
}

std::optional<StoreFolder::Store> StoreFolder::Read() const
{
    // Non-blocking, so that a pipe put at the path cannot hold root here.
    const int fd = ::openat(folder_, fileName_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return std::nullopt;
    if (fd < 0 && errno == ELOOP)
        throw Refusal(storePath_ + " はシンボリックリンクのため、書き込みません。" + kNothingChanged);
    if (fd < 0)
        throw Refusal(storePath_ + " を読み込めません" + Reason(errno) + "。" + kNothingChanged);
    Store store;
    // The size from fstat is checked first; the loop checks again because the file may grow while
    // it is read.
    bool ok = ::fstat(fd, &store.status) == 0 && S_ISREG(store.status.st_mode)
        && size_t(store.status.st_size) <= kMaxStore;
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0 && store.bytes.size() <= kMaxStore;
        if (n <= 0)
            break;
        store.bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    if (!ok)
        throw Refusal(storePath_ + " は登録ファイルとして読み込めません。" + kNothingChanged);
    return store;
}

std::string StoreFolder::TemporaryPrefix() const
{
    return "." + fileName_ + ".tmp";
}

void StoreFolder::RemoveLeftovers() const
{
    // Opens a second descriptor because fdopendir takes ownership of the one it is given and
    // closedir closes it, while folder_ must stay open. If no listing opens, nothing is removed
    // and no error is raised.
    const int listing = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const std::string prefix = TemporaryPrefix();
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status {};
        if (std::string_view(entry->d_name).substr(0, prefix.size()) == prefix
            && ::fstatat(folder_, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == 0)
            ::unlinkat(folder_, entry->d_name, 0);
    }
    ::closedir(entries);
}

void StoreFolder::Replace(const std::string& bytes, const StoreRights& rights) const
{
    // For store.reg and pid 812 this looks like ".store.reg.tmp812-1a2b3c4d".
    const std::string temp = TemporaryPrefix() + RandomSuffix();
    int fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    // Only these two errors mean unnamed files are unsupported; any other error is reported just
    // below.
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR))
        fd = ::openat(folder_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Refusal(storePath_ + " に書き込めませんでした" + Reason(errno) + "。" + kNothingChanged);
    // Owner and group before the mode (a change of owner may clear mode
    // bits), and both before the secrets go in.
    bool ok = ::fchown(fd, rights.owner, rights.group) == 0 && ::fchmod(fd, rights.mode) == 0
        && WriteAll(fd, bytes) && ::fsync(fd) == 0 && (!unnamed || Name(fd, temp));
    int error = errno;
    // close comes first in the expression, so it runs even after an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::renameat(folder_, temp.c_str(), folder_, fileName_.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlinkat(folder_, temp.c_str(), 0);
        // When the failing step set no errno, the message shows the text for EIO.
        throw Refusal(storePath_ + " に書き込めませんでした" + Reason(error ? error : EIO) + "。" + kNothingChanged);
    }
    ::fsync(folder_);
}

bool StoreFolder::Name(int fd, const std::string& name) const
{
    if (::linkat(fd, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    // Naming a file by its descriptor alone takes a capability root may
    // lack (in a container); its entry in /proc takes none.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes linkat link the file that the /proc entry points at, not the entry
    // itself.
    return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace account_writer

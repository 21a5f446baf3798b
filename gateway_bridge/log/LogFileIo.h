// File access shared by the ring log and the append log: opening, locking
// against other writers, and positioned writes that finish or fail whole.
#pragma once

#include <QString>

#include <cstddef>
#include <sys/types.h>

// Opens the log for reading and writing, creating it when missing. New files
// are not world-readable: the log names payments and staff. In a folder that
// several accounts share through its group, the group may write the log too,
// whatever the umask: the next account's payment must not stop at "the log
// cannot be opened". -1 on failure.
int OpenLogFile(const QString& path);

// Writes all of `data` at `offset`, retrying short writes and interruptions.
bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset);

// Holds an exclusive advisory lock on an open file for one scope, so that
// writers in other processes, and other descriptors of this process, wait.
// Threads sharing one descriptor still need their own mutex: the lock belongs
// to the open file, which they share. When the file system offers no lock,
// the write goes ahead unlocked rather than being lost.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(int fd);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

private:
    int fd_;
    bool held_;
};

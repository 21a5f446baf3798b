// Whole-file replacement that a crash or power cut can never leave half
// written: the new content goes to a temporary file beside the target, is
// flushed to disk, and then takes the target's place in one rename. The
// temporary file has no name until that moment, so a crash leaves none.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace platform {

struct AtomicWriteOptions {
    // Mode of a file that did not exist yet (the process umask still applies;
    // in a folder its group may write, the group gets the owner's access).
    mode_t newFileMode = 0666;
    // Create the target's folder (and its parents) when it is missing.
    bool createFolder = false;
    // Keep a replaced file private: its "others" permission bits are dropped.
    bool neverWorldReadable = false;
    // Group of a file that did not exist yet; -1 leaves the process's own.
    gid_t newFileGroup = gid_t(-1);
    // Refuse a path that is a symbolic link instead of following it: for a
    // file in a folder that someone else could plant a link in.
    bool refuseLink = false;
};

// Writes `data` to `path` atomically. An existing file keeps its mode and,
// where the process may, its owner and group; a symbolic link is followed, so
// the file it names is replaced and the link stays. False when the file or
// its folder cannot be written (a read-only file is never replaced), and for
// a link when options.refuseLink.
bool WriteFileAtomically(const QString& path, const QByteArray& data, const AtomicWriteOptions& options = {});

// True when WriteFileAtomically would be allowed to replace or create `path`
// (write access to the file when it exists, and to the folder it lies in; with
// createFolder, to the nearest existing ancestor when the folder is missing).
bool CanWriteFileAtomically(const QString& path, bool createFolder = false);

// Removes what writers of `path` killed half-way left beside it: the named
// file of a file system without unnamed ones, or the moment between naming
// and rename. Only for a caller that holds the lock every writer of `path`
// takes while it writes: no other writer's file can be in the making then.
void RemoveLeftoverTemporaries(const QString& path);

} // namespace platform

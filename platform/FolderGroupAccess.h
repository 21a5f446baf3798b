// Files in a folder that several accounts share through one group (a program
// folder root:shared 2770, each till's account a member of "shared"). The
// kernel gives a new file the folder's group when the folder has its
// set-group-id bit, but the mode comes from the creator's umask (usually 022)
// or from the library that creates it (SQLite makes its database 0644 under
// any umask): the next account could then read what the first one made but
// not write it. So whatever the programs make in such a folder gets, for the
// folder's group, the access its owner has.
#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The mode a file of mode `file` made in a folder of mode `folder` is to have:
// in a folder its group may write, the group gets the owner's access; any
// other folder leaves the mode as it is.
mode_t ModeInFolder(mode_t file, mode_t folder);

// Gives the open file or folder `fd`, which lies in `folder`, the mode
// ModeInFolder names and the folder's group (where the owner is a member of
// it). Only a file this process owns is changed; another account's file is
// left as it is. False when a change was due and could not be made.
bool ShareWithFolderGroup(int fd, const QString& folder);
// The same for the file or folder at `path`, in the folder that holds it; a
// link at `path` is never followed (and left alone).
bool ShareWithFolderGroup(const QString& path);

// Makes the folder `path` and any missing parents, each shared as above with
// the folder it is made in. False when it is not there afterwards.
bool MakeSharedFolder(const QString& path);

} // namespace platform

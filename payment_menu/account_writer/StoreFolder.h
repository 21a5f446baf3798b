// The store's folder and the store in it, reached only through a handle on
// the folder that was checked: root's, written by nobody else, no link.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace account_writer {

struct StoreRights {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0640;
};

class StoreFolder {
public:
    // Opens the folder of `storePath`, creating it root:root 0755 when it
    // is missing (its parent must exist). Raises Refusal for a folder that is
    // a link or no folder, is not root's, or is writable by group or others.
    explicit StoreFolder(const std::string& storePath);
    ~StoreFolder();
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;

    struct Store {
        std::string bytes;
        struct stat status {};
    };
    // The store as it is; empty when there is none yet. Raises Refusal for a
    // link or anything but a plain file at its path, and when it cannot be read.
    std::optional<Store> Read() const;

    // Replaces the store in one rename. The new store is first a file
    // without a name in the folder: it gets its owner, group and mode before
    // a byte of the values, is flushed, and only then gets a temporary name
    // beside the store, which the rename takes away at once; a writer killed
    // before leaves nothing behind. (Where the file system makes no file
    // without a name, the temporary file is named from the start: created
    // exclusively, never through a link.) Raises Refusal when that fails; the
    // store is then as it was.
    void Replace(const std::string& bytes, const StoreRights& rights) const;

    // Removes the temporary files a writer killed between naming its file
    // and the rename (or by a power cut) left beside the store, with values
    // in them: root's plain files named as Replace names them.
    void RemoveLeftovers() const;

    const std::string& StorePath() const { return storePath_; }

private:
    std::string TemporaryPrefix() const;
    // Gives the file without a name behind `fd` the name `name` in the folder.
    bool Name(int fd, const std::string& name) const;

    std::string storePath_;
    std::string folderPath_;
    std::string fileName_;
    int folder_ = -1;
};

} // namespace account_writer

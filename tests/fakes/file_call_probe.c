/* Preloaded into a program (LD_PRELOAD) to see the order of its file calls
 * that decide whether a replaced file survives a crash: each sync of a plain
 * file ("sync <inode>") and each rename ("rename <inode of the file renamed>")
 * is appended, one line each, to $FILE_CALL_PROBE_LOG. With
 * $FILE_CALL_PROBE_KILL_AT set to "sync" or "rename", the program is killed
 * (SIGKILL, which nothing blocks) at the first such call, before it is made:
 * a crash or a power cut at that point. Each link a program gives a file
 * without a name is logged too: "link-descriptor <inode>" for one by its
 * descriptor (AT_EMPTY_PATH), "link-proc <inode>" for one through
 * /proc/self/fd. $FILE_CALL_PROBE_UNLINKABLE makes them fail as they fail
 * for root in some containers (ENOENT): "descriptor" the first kind (root
 * without the capability it takes), "all" both (no /proc either). The
 * variables are read when the program starts, before it can clear its
 * environment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char log_path[4096];
static char kill_at[16];
static char unlinkable[16];

__attribute__((constructor)) static void start(void)
{
    const char* log = getenv("FILE_CALL_PROBE_LOG");
    const char* kill = getenv("FILE_CALL_PROBE_KILL_AT");
    snprintf(log_path, sizeof log_path, "%s", log ? log : "");
    const char* refuse = getenv("FILE_CALL_PROBE_UNLINKABLE");
    snprintf(kill_at, sizeof kill_at, "%s", kill ? kill : "");
    snprintf(unlinkable, sizeof unlinkable, "%s", refuse ? refuse : "");
}

static void note(const char* call, const struct stat* status)
{
    if (log_path[0]) {
        const int fd = open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[128];
            const int length = snprintf(line, sizeof line, "%s %llu\n", call, (unsigned long long)status->st_ino);
            const ssize_t written = write(fd, line, (size_t)length);
            (void)written;
            close(fd);
        }
    }
    if (strcmp(kill_at, call) == 0)
        raise(SIGKILL);
}

static void note_sync(int fd)
{
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        note("sync", &status);
}

static void note_rename(int folder, const char* path)
{
    struct stat status;
    if (fstatat(folder, path, &status, AT_SYMLINK_NOFOLLOW) == 0)
        note("rename", &status);
}

int fsync(int fd)
{
    note_sync(fd);
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return next(fd);
}

int fdatasync(int fd)
{
    note_sync(fd);
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return next(fd);
}

int rename(const char* from, const char* to)
{
    note_rename(AT_FDCWD, from);
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return next(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to)
{
    note_rename(from_folder, from);
    int (*next)(int, const char*, int, const char*) =
        (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    return next(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags)
{
    note_rename(from_folder, from);
    int (*next)(int, const char*, int, const char*, unsigned int) =
        (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    return next(from_folder, from, to_folder, to, flags);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
{
    struct stat status;
    const int by_descriptor = (flags & AT_EMPTY_PATH) && from[0] == '\0';
    const int through_proc = strncmp(from, "/proc/", 6) == 0;
    if (by_descriptor && fstat(from_folder, &status) == 0)
        note("link-descriptor", &status);
    else if (through_proc && stat(from, &status) == 0)
        note("link-proc", &status);
    if ((by_descriptor && unlinkable[0]) || (through_proc && strcmp(unlinkable, "all") == 0)) {
        errno = ENOENT;
        return -1;
    }
    int (*next)(int, const char*, int, const char*, int) =
        (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return next(from_folder, from, to_folder, to, flags);
}

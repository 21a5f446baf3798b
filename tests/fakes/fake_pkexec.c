/* Stand-in for pkexec, behaving as the real one does where the tests need it.
 * A test installs a copy setuid root, so that the till's account, calling it,
 * gets its program run as root; the caller's umask, resource limits and
 * signal settings reach the program unchanged, as they do through the real
 * one.
 *
 * It records what it was given into $FAKE_PKEXEC_RECORD: "ppid=", "uid=" (the
 * caller), then "arg=" per argument, then "env=" per variable of its caller.
 * $FAKE_PKEXEC_EXIT set: the prompt's answer stands in, the program is not run
 * and the stand-in ends with that status (126: the administrator dismissed
 * the prompt). A program that no policy in $TAZUNADECK_POLKIT_ACTIONS names in
 * its exec.path is refused ("Not authorized", status 127). Otherwise the
 * program runs as root with its arguments and the environment pkexec gives:
 * PKEXEC_UID and a fixed PATH, HOME, USER, LOGNAME and SHELL; no display (the
 * policies here keep none). One test variable passes too:
 * TAZUNADECK_TEST_STORE, where the writer built for tests puts the store. */
#define _GNU_SOURCE
#include <dirent.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

static void record(int argc, char** argv)
{
    const char* path = getenv("FAKE_PKEXEC_RECORD");
    if (!path)
        return;
    char part[4096];
    snprintf(part, sizeof part, "%s.part", path);
    FILE* out = fopen(part, "w");
    if (!out)
        return;
    fprintf(out, "ppid=%d\nuid=%u\n", (int)getppid(), (unsigned)getuid());
    for (int i = 1; i < argc; ++i)
        fprintf(out, "arg=%s\n", argv[i]);
    for (char** variable = environ; *variable; ++variable)
        fprintf(out, "env=%s\n", *variable);
    fclose(out);
    rename(part, path);
}

/* Whether a policy file names `program` as its exec.path. */
static int policy_names(const char* program)
{
    const char* folder = getenv("TAZUNADECK_POLKIT_ACTIONS");
    if (!folder)
        folder = "/usr/share/polkit-1/actions";
    char wanted[4096];
    snprintf(wanted, sizeof wanted, "\"org.freedesktop.policykit.exec.path\">%s</annotate>", program);
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    int found = 0;
    for (struct dirent* entry; !found && (entry = readdir(dir));) {
        const size_t length = strlen(entry->d_name);
        if (length < 7 || strcmp(entry->d_name + length - 7, ".policy") != 0)
            continue;
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        FILE* file = fopen(path, "r");
        if (!file)
            continue;
        static char text[1 << 16];
        const size_t n = fread(text, 1, sizeof text - 1, file);
        text[n] = '\0';
        fclose(file);
        found = strstr(text, wanted) != NULL;
    }
    closedir(dir);
    return found;
}

int main(int argc, char** argv)
{
    record(argc, argv);
    const char* answer = getenv("FAKE_PKEXEC_EXIT");
    if (answer)
        return atoi(answer);
    if (argc < 2 || argv[1][0] != '/' || !policy_names(argv[1])) {
        fprintf(stderr, "Error executing command as another user: Not authorized\n\n"
                        "This incident has been reported.\n");
        return 127;
    }

    char requester[32];
    snprintf(requester, sizeof requester, "PKEXEC_UID=%u", (unsigned)getuid());
    const char* store = getenv("TAZUNADECK_TEST_STORE");
    char storeVariable[4096] = "";
    if (store)
        snprintf(storeVariable, sizeof storeVariable, "TAZUNADECK_TEST_STORE=%s", store);

    if (geteuid() == 0 && (setgroups(0, NULL) != 0 || setgid(0) != 0 || setuid(0) != 0)) {
        fprintf(stderr, "Error executing command as another user: cannot become root\n");
        return 127;
    }
    char* environment[] = {requester, "PATH=/usr/sbin:/usr/local/bin:/usr/bin:/sbin:/bin", "HOME=/root",
        "USER=root", "LOGNAME=root", "SHELL=/bin/sh", store ? storeVariable : NULL, NULL};
    execve(argv[1], argv + 1, environment);
    fprintf(stderr, "Error executing command as another user: cannot run %s\n", argv[1]);
    return 127;
}

// Runs a check as a user without administrator rights. Under root (CI
// containers) the check runs in a forked child that drops to "nobody", so
// permission refusals are real and not skipped.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `check` in a forked child with the given user and group ids (and no
// other groups); true when it returned true. Root only.
inline bool RunAs(uid_t user, gid_t group, const std::function<bool()>& check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool RunUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    return RunAs(65534, 65534, check);
}

// An account of this machine that can play the till's: not root, and with a
// primary group of its own (no other account has it, as primary group or
// as member), so the account values may be shown to that group.
struct TillAccount {
    uid_t uid = 0;
    gid_t group = 0;
    std::string name;
};

inline bool GroupIsOnlyFor(gid_t gid, uid_t uid, const std::string& name)
{
    bool alone = true;
    ::setpwent();
    while (const passwd* other = ::getpwent())
        if (other->pw_gid == gid && other->pw_uid != uid)
            alone = false;
    ::endpwent();
    if (const group* g = ::getgrgid(gid))
        for (char** member = g->gr_mem; member && *member; ++member)
            if (name != *member)
                alone = false;
    return alone;
}

inline std::optional<TillAccount> FindTillAccount()
{
    // Debian's base accounts, most of them with a group of their own.
    for (const char* name : {"www-data", "backup", "list", "irc", "proxy", "news", "uucp"}) {
        const passwd* account = ::getpwnam(name);
        if (account && account->pw_uid != 0 && GroupIsOnlyFor(account->pw_gid, account->pw_uid, name))
            return TillAccount{account->pw_uid, account->pw_gid, name};
    }
    return std::nullopt;
}

// Checks as users without administrator rights. Under root (CI containers)
// a check runs in a forked child that drops to "nobody" or to an account that
// plays the till's, or this process takes nobody's ids for a while, so
// permission refusals are real and not skipped.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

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

// While alive, this whole process works with the rights of "nobody" (its
// effective ids and groups; under root only), so that permission bits bite in
// the process itself, as for a till's account: for a check that must run in
// this process (the menu's forms, an open history file), where a forked child
// cannot take it. The root ids come back when it ends. Outside root it does
// nothing: the bits bite already.
class UnprivilegedScope {
public:
    UnprivilegedScope()
    {
        if (::geteuid() != 0)
            return;
        wasRoot_ = true;
        const int count = ::getgroups(0, nullptr);
        groups_.resize(count > 0 ? size_t(count) : 0);
        if (count > 0 && ::getgroups(count, groups_.data()) < 0)
            groups_.clear();
        const gid_t nobodyGroup = 65534;
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setegid(nobodyGroup) != 0 || ::seteuid(nobody) != 0)
            Restore();
    }
    ~UnprivilegedScope() { Restore(); }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    // False when root could not become "nobody" (permission bits would not bite).
    bool Bites() const { return ::geteuid() != 0; }

private:
    void Restore()
    {
        if (!wasRoot_)
            return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
            return;
        wasRoot_ = false;
    }

    bool wasRoot_ = false;
    std::vector<gid_t> groups_;
};

// Runs a check as a user without administrator rights. Under root (CI
// containers) the check runs in a forked child that drops to "nobody", so
// permission refusals are real and not skipped.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

inline bool RunUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const gid_t nobodyGroup = 65534;
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

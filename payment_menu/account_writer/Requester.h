// The till's account that asked for the write, as pkexec names it
// (PKEXEC_UID) and the system's user database knows it.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace account_writer {

struct Requester {
    uid_t uid = 0;
    gid_t group = 0; // the primary group
    std::string name;
    std::string groupName;
};

// Raises Refusal when the id is missing, malformed or unknown.
Requester RequesterFrom(const std::optional<std::string>& pkexecUid);

// True when `requester` reads what `group` may read: its primary group, or
// one that lists it as a member.
bool IsInGroup(const Requester& requester, gid_t group);

// True when another account has `requester`'s primary group, as its own
// primary group or as a member: that group would read the secrets too.
bool PrimaryGroupIsShared(const Requester& requester);

} // namespace account_writer

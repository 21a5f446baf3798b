/*
 * Resolves the account that asked for the write from pkexec's user id and answers two questions
 * about it through the system's user and group databases: whether it belongs to a group, and
 * whether its primary group reaches any other account.
 */
#include "Requester.h"

#include "Refusal.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <grp.h>
#include <pwd.h>

namespace account_writer {

Requester RequesterFrom(const std::optional<std::string>& pkexecUid)
{
    const std::string id = pkexecUid.value_or(std::string());
    // At most ten decimal digits, so stoull cannot fail; 4294967296 passes here and is stopped at
    // the next lookup as too large for a uid.
    if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos)
        throw Refusal(std::string("更新を求めたユーザーが分かりません（pkexecから起動してください）。") + kNothingChanged);
    const unsigned long long number = std::stoull(id);
    const passwd* account = number <= 0xFFFFFFFFull ? ::getpwuid(uid_t(number)) : nullptr;
    if (!account)
        throw Refusal("ユーザー番号" + id + "のアカウントが見つかりません。" + kNothingChanged);
    // The group name stays the decimal gid when no group entry exists.
    Requester requester{account->pw_uid, account->pw_gid, account->pw_name, std::to_string(account->pw_gid)};
    if (const group* primary = ::getgrgid(requester.group))
        requester.groupName = primary->gr_name;
    return requester;
}

bool IsInGroup(const Requester& requester, gid_t group)
{
    if (group == requester.group)
        return true;
    // The groups the system gives the account at login.
    std::vector<gid_t> groups(64);
    int count = int(groups.size());
    // getgrouplist fails while the buffer is too small and reports the size it needs; a count that
    // does not grow, or one above 65536, gives up as not a member.
    while (::getgrouplist(requester.name.c_str(), requester.group, groups.data(), &count) < 0) {
        if (count <= int(groups.size()) || count > 65536)
            return false;
        groups.resize(size_t(count));
    }
    groups.resize(size_t(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool PrimaryGroupIsShared(const Requester& requester)
{
    bool shared = false;
    ::setpwent();
    while (const passwd* account = ::getpwent()) {
        if (account->pw_gid == requester.group && account->pw_uid != requester.uid) {
            shared = true;
            break;
        }
    }
    ::endpwent();
    if (shared)
        return true;
    if (const group* primary = ::getgrgid(requester.group)) {
        for (char** member = primary->gr_mem; member && *member; ++member)
            if (requester.name != *member)
                return true;
    }
    return false;
}

} // namespace account_writer

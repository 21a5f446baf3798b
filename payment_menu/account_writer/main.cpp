// The account store's writer: the one program of the system that runs as
// root. pkexec starts it for the till's menu, which hands it the seven
// account values on standard input; it writes them, with the terminal key
// made once, into the machine's registry store in one atomic replace, and
// keeps the store root's, readable by the till's account alone. It takes no
// argument, loads no plugin and reads nothing beside itself. Any refusal is
// one line on standard error and exit status 1, with the store as it was.
#include "AccountInput.h"
#include "InheritedState.h"
#include "Refusal.h"
#include "Requester.h"
#include "StoreFolder.h"

#include "account_store/AccountStoreUpdate.h"
#include "account_store/TerminalKey.h"

#include <cstdio>
#include <unistd.h>

using namespace account_writer;
using namespace account_store;

namespace {

// Long enough for a menu that writes seven short lines; a caller that never
// closes its end does not keep root waiting.
constexpr std::chrono::seconds kInputPatience{30};

std::string StorePath(const Handed& handed)
{
#ifdef ACCOUNT_WRITER_TEST_STORE_VARIABLE
    if (handed.testStorePath)
        return *handed.testStorePath;
#endif
    (void)handed;
    return ACCOUNT_WRITER_STORE;
}

// Root keeps the store, and the requesting account can read it afterwards
// (the payment library reads it as that account): mode 0640, with a group the
// requester is in. A store of root's keeps its group where the requester is
// in it (an installer's dedicated group; root reads it anyway). Any other
// store (a new one, one owned by another account as an earlier version left
// it, or one an administrator made as root:root) gets the requester's
// primary group, unless other accounts share that group. Nobody but root
// writes it and nobody outside its group reads it.
StoreRights RightsFor(const std::optional<StoreFolder::Store>& existing, const Requester& requester)
{
    if (existing && existing->status.st_uid == 0
        && (requester.uid == 0 || IsInGroup(requester, existing->status.st_gid)))
        return StoreRights{0, existing->status.st_gid, 0640};
    if (PrimaryGroupIsShared(requester))
        throw Refusal("ユーザー" + requester.name + "の主グループ「" + requester.groupName
            + "」は他のアカウントも使っているため、決済設定をそのグループに読ませません。" + kNothingChanged);
    return StoreRights{0, requester.group, 0640};
}

void Write(const Handed& handed)
{
    if (::getuid() != 0 || ::geteuid() != 0)
        throw Refusal(std::string("管理者権限で起動されていません（pkexecから起動してください）。") + kNothingChanged);
    const Requester requester = RequesterFrom(handed.requesterId);
    const AccountValues values = ReadAccountValues(STDIN_FILENO, kInputPatience);

    const StoreFolder folder(StorePath(handed));
    folder.RemoveLeftovers();
    const std::optional<StoreFolder::Store> existing = folder.Read();
    const StoreUpdate update = UpdateAccountStore(existing ? existing->bytes : std::string(), values, NewTerminalKey);
    switch (update.outcome) {
    case StoreUpdate::Outcome::Updated:
        break;
    case StoreUpdate::Outcome::Unreadable:
        throw Refusal(folder.StorePath() + " の文字を読み取れません。" + kNothingChanged);
    case StoreUpdate::Outcome::TerminalKeyNotText:
        throw Refusal(std::string("登録ファイルの「ag」が文字列ではありません。") + kNothingChanged);
    case StoreUpdate::Outcome::TerminalKeyUnstorable:
        throw Refusal(std::string("登録ファイルの「ag」をそのまま書き戻せません。") + kNothingChanged);
    case StoreUpdate::Outcome::Unstorable:
        throw Refusal(std::string("「") + kAccountValueNames[update.field] + "」に登録ファイル（"
            + platform::StoreEncodingName(update.encoding) + "）に保存できない文字が含まれています。" + kNothingChanged);
    }
    folder.Replace(update.bytes, RightsFor(existing, requester));
}

} // namespace

int main(int argc, char**)
{
    const Handed handed = ShedInheritedState();
    try {
        if (argc != 1)
            throw Refusal(std::string("引数は受け付けません。") + kNothingChanged);
        Write(handed);
        return 0;
    } catch (const Refusal& refusal) {
        std::fprintf(stderr, "%s\n", refusal.what());
    } catch (const std::exception&) {
        std::fprintf(stderr, "決済設定を書き込めませんでした。%s\n", kNothingChanged);
    }
    return 1;
}

/*
 * Simulates the payment gateway's own rules behind one mutex. Handle refuses repeated query keys
 * and a wrong merchant id or key, lets activate and deactivate through, and passes the other steps
 * on only once the terminal is activated. A request checks transKey, amount and payment code, then
 * stores a Transaction under an 18-digit id. Paychecks count polls until captureAfter is reached,
 * and a cancel marks the payment once. PaymentReply builds every payment answer, letting a script
 * entry's overrides replace its fields, while State and Reset show and clear the stored state.
 */
#include "Gateway.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <set>

namespace gateway_sim {

namespace {

using ordered_json = nlohmann::ordered_json;

// The replace handler turns invalid UTF-8 taken from query values into replacement characters, so
// dump does not throw.
Reply Json(const ordered_json& json)
{
    Reply reply;
    reply.body = json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return reply;
}

Reply Failure(const std::string& code, const std::string& message)
{
    return Json(ordered_json{{"statusCode", code}, {"statusMessage", message}});
}

ordered_json Success()
{
    return ordered_json{{"statusCode", "0"}, {"statusMessage", ""}};
}

// Returns the first value for key, or nullopt when the key is absent; comparing that result with a
// config string treats a missing parameter as a mismatch.
std::optional<std::string> Find(const Params& params, const std::string& key)
{
    for (const auto& [k, v] : params) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

// Formats local time as fourteen digits, year down to second; the 16-byte buffer holds them and
// the terminating zero.
std::string LocalStamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// Lowercase hex of the MD5 digest: 16 bytes become 32 characters, the form IsLowerHex32 accepts.
// Each byte gives its high nibble, then its low one, so 0x3A becomes "3a".
std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

// Uppercase hex fails here, so a transKey must arrive in lowercase.
bool IsLowerHex32(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A positive whole number of yen, written in plain decimal digits.
bool IsAmount(const std::string& text)
{
    // Refuses an empty value, more than nine digits and a leading zero, so "0" and "007" fail and
    // 999999999 is the largest amount.
    if (text.empty() || text.size() > 9 || text.front() == '0')
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

// A qrCode keeps only its last four characters: "1234567890" shows as "******7890", and a code of
// four or fewer characters becomes all stars.
std::string MaskedValue(const std::string& key, const std::string& value)
{
    if (key == "key" || key == "password" || key == "passCode")
        return "***";
    if (key == "qrCode")
        return value.size() <= 4 ? std::string(value.size(), '*')
                                 : std::string(value.size() - 4, '*') + value.substr(value.size() - 4);
    return value;
}

Gateway::Gateway(GatewayConfig config, Clock clock)
    : config_(std::move(config))
    , clock_(std::move(clock))
{
}

Reply Gateway::Handle(Step step, const Params& params, const ScriptEntry* overrides)
{
    // One lock covers the whole call, because the private step methods read and change activated_,
    // sequence_ and transactions_ without locking.
    std::lock_guard lock(mutex_);
    // Duplicate keys are refused before any other check, so each Find below sees at most one value
    // per key.
    std::set<std::string> seen;
    for (const auto& item : params) {
        // A value that was not encoded splits into a second key of the same name.
        if (!seen.insert(item.first).second)
            return Failure("EGWINP0001", "パラメータ " + item.first + " が重複しています。");
    }
    // Both mid and key must be present and equal to the account's. This check runs before the
    // activation test, so a wrong key fails with ERTM0001 even on an inactive terminal.
    if (Find(params, "mid") != config_.account.mid || Find(params, "key") != config_.account.key)
        return Failure("ERTM0001", "加盟店IDまたは端末キーが正しくありません。");

    switch (step) {
    case Step::Activate: return Activate(params);
    case Step::Deactivate: return Deactivate(params);
    default: break;
    }
    // Activate and Deactivate have already returned, so every other step needs a terminal that was
    // activated first.
    if (!activated_)
        return Failure("ERTM0005", "端末が有効化されていません。");
    switch (step) {
    case Step::ListService: return ListService();
    case Step::Request: return Request(params, overrides);
    case Step::PayCheck: return PayCheck(params, overrides);
    case Step::Cancel: return Cancel(params, overrides);
    default: return Failure("EGWAPI0001", "不明な操作です。");
    }
}

Reply Gateway::Activate(const Params& params)
{
    if (Find(params, "password") != config_.account.password)
        return Failure("ERTM0002", "端末パスワードが正しくありません。");
    // Only os=7 activates the terminal.
    if (Find(params, "os") != "7")
        return Failure("ERTM0003", "端末種別が正しくありません。");
    activated_ = true;
    return Json(Success());
}

Reply Gateway::Deactivate(const Params& params)
{
    if (Find(params, "password") != config_.account.password)
        return Failure("ERTM0002", "端末パスワードが正しくありません。");
    // Deactivating keeps the stored transactions; only Reset drops them.
    activated_ = false;
    return Json(Success());
}

Reply Gateway::ListService()
{
    ordered_json reply = Success();
    reply["services"] = ordered_json::array({
        {{"serviceId", "14"}, {"serviceName", "Alipay"}},
        {{"serviceId", "22"}, {"serviceName", "WeChatPay"}},
        {{"serviceId", "26"}, {"serviceName", "PayPay"}},
    });
    return Json(reply);
}

// Accepts the MD5 of the account key followed by the local stamp of any second inside the window
// around now. With the default window of 300, that is 601 stamps tried.
bool Gateway::TransKeyMatches(const std::string& transKey) const
{
    // A window of zero or less skips the comparison, leaving Request's format check as the only
    // test.
    if (config_.transKeyWindowSeconds <= 0)
        return true;
    const auto now = clock_();
    for (int offset = -config_.transKeyWindowSeconds; offset <= config_.transKeyWindowSeconds; ++offset) {
        if (Md5Hex(config_.account.key + LocalStamp(now + std::chrono::seconds(offset))) == transKey)
            return true;
    }
    return false;
}

Reply Gateway::Request(const Params& params, const ScriptEntry* overrides)
{
    const std::string transKey = Find(params, "transKey").value_or("");
    if (!IsLowerHex32(transKey))
        return Failure("EGWFMT0001", "transKeyの形式が正しくありません。");
    if (!TransKeyMatches(transKey))
        return Failure("EGWVLD0002", "transKeyが正しくありません。");
    const std::string amount = Find(params, "amount").value_or("");
    if (!IsAmount(amount))
        return Failure("EGWINP0002", "金額が正しくありません。");
    if (Find(params, "qrCode").value_or("").empty())
        return Failure("EGWRQT0001", "支払コードが読み取れません。");

    char sequence[8];
    // The count wraps at four digits: the 10001st request gets 0001 again. The 8-byte buffer holds
    // the four digits and the terminating zero.
    std::snprintf(sequence, sizeof sequence, "%04d", ++sequence_ % 10000);
    Transaction tx;
    // Digits only and 18 long, like the gateway's: the till's refund check
    // wants seven leading digits and its result record holds 18 characters.
    tx.transId = overrides && overrides->transId ? *overrides->transId : LocalStamp(clock_()) + sequence;
    // A script entry's override wins over the config for the id, service, wallet, data and
    // captureAfter.
    tx.serviceId = overrides && overrides->serviceId ? *overrides->serviceId : config_.serviceId;
    tx.amount = amount;
    tx.wallet = overrides && overrides->wallet ? *overrides->wallet : "";
    tx.data = overrides && overrides->data
        ? *overrides->data
        : nlohmann::json{{"transId", tx.transId}, {"amount", amount}, {"paidAt", LocalStamp(clock_())}};
    tx.captureAfter = overrides && overrides->captureAfter ? *overrides->captureAfter : config_.captureAfter;
    // A captureAfter of 0 captures the payment at once, so the first reply reads CAPTURE; any
    // other value makes it read WAIT.
    tx.captured = tx.captureAfter == 0;
    // A payment already stored under the same transId is replaced by the new one.
    transactions_[tx.transId] = tx;
    return PaymentReply(tx, overrides, tx.captured ? "CAPTURE" : "WAIT");
}

Reply Gateway::PayCheck(const Params& params, const ScriptEntry* overrides)
{
    const auto found = transactions_.find(Find(params, "transId").value_or(""));
    if (found == transactions_.end())
        return Failure("EGWPCK0099", "取引が見つかりません。");
    Transaction& tx = found->second;
    // The serviceId must equal the one stored at request time, which an override may have set.
    if (Find(params, "serviceId") != tx.serviceId)
        return Failure("EGWSID0001", "サービスIDが正しくありません。");
    // A cancelled payment answers CANCEL and does not count the poll.
    if (tx.cancelled)
        return PaymentReply(tx, overrides, "CANCEL");
    // Polls count from one: with captureAfter 2, the first paycheck reads WAIT and the second
    // reads CAPTURE, which then stays.
    ++tx.polls;
    if (!tx.captured && tx.polls >= tx.captureAfter)
        tx.captured = true;
    return PaymentReply(tx, overrides, tx.captured ? "CAPTURE" : "WAIT");
}

Reply Gateway::Cancel(const Params& params, const ScriptEntry* overrides)
{
    // The refund passCode is checked before the lookup, so a wrong passCode fails even for an
    // unknown id.
    if (Find(params, "passCode") != config_.account.passCode)
        return Failure("EGWVLD0011", "返金パスワードが正しくありません。");
    const auto found = transactions_.find(Find(params, "transId").value_or(""));
    if (found == transactions_.end())
        return Failure("EGWCNL0099", "取消対象の取引が見つかりません。");
    Transaction& tx = found->second;
    // A second cancel fails with the same code as an unknown id, but with its own message.
    if (tx.cancelled)
        return Failure("EGWCNL0099", "この取引は既に取り消されています。");
    tx.cancelled = true;
    return PaymentReply(tx, overrides, "CANCEL");
}

// Overrides apply again here, so an entry on a paycheck or cancel changes the answer's serviceId
// or job without changing the stored payment.
Reply Gateway::PaymentReply(const Transaction& tx, const ScriptEntry* overrides, const char* job) const
{
    ordered_json reply = Success();
    reply["transId"] = tx.transId;
    reply["serviceId"] = overrides && overrides->serviceId ? *overrides->serviceId : tx.serviceId;
    reply["amount"] = tx.amount;
    reply["job"] = overrides && overrides->job ? *overrides->job : std::string(job);
    // Any job other than WAIT, including one set by an override, counts as final and carries the
    // wallet and data.
    const bool final = reply["job"] != "WAIT";
    if (final) {
        const std::string wallet = overrides && overrides->wallet ? *overrides->wallet : tx.wallet;
        // An empty wallet leaves the member out entirely.
        if (!wallet.empty())
            reply["wallet"] = wallet;
        reply["data"] = overrides && overrides->data ? *overrides->data : tx.data;
    }
    return Json(reply);
}

nlohmann::ordered_json Gateway::State() const
{
    // The list comes in transId order, because transactions_ is a map keyed by id.
    std::lock_guard lock(mutex_);
    ordered_json state{{"activated", activated_}, {"transactions", ordered_json::array()}};
    for (const auto& [id, tx] : transactions_) {
        state["transactions"].push_back({{"transId", tx.transId},
                                         {"serviceId", tx.serviceId},
                                         {"amount", tx.amount},
                                         {"polls", tx.polls},
                                         {"captured", tx.captured},
                                         {"cancelled", tx.cancelled}});
    }
    return state;
}

void Gateway::Reset()
{
    // sequence_ is left as it is, so new ids keep counting on after a reset.
    std::lock_guard lock(mutex_);
    activated_ = false;
    transactions_.clear();
}

} // namespace gateway_sim

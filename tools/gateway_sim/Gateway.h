// The gateway's own rules: account checks, terminal activation, transactions
// (request, poll until captured, cancel). Thread-safe: connection threads call in.
#pragma once

#include "Script.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gateway_sim {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Account {
    std::string mid = "SIM-MERCHANT-01";
    std::string key = "5F0C2A9E-1B7D-4C3A-9E21-7A6B8D4C2F10";
    std::string password = "sim-terminal-pass";
    std::string passCode = "sim-refund-pass";
};

struct GatewayConfig {
    Account account;
    int captureAfter = 0;               // paychecks before a new payment reads CAPTURE
    std::string serviceId = "14";       // service of a new payment
    int transKeyWindowSeconds = 300;    // 0: check the form of transKey only
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

class Gateway {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit Gateway(GatewayConfig config, Clock clock = &std::chrono::system_clock::now);

    // overrides: the Ok entry of the script that answers this request, if any.
    Reply Handle(Step step, const Params& params, const ScriptEntry* overrides);

    nlohmann::ordered_json State() const;
    void Reset();

private:
    struct Transaction {
        std::string transId;
        std::string serviceId;
        std::string amount;
        std::string wallet;
        nlohmann::json data;
        int captureAfter = 0;
        int polls = 0;
        bool captured = false;
        bool cancelled = false;
    };

    Reply Activate(const Params& params);
    Reply Deactivate(const Params& params);
    Reply ListService();
    Reply Request(const Params& params, const ScriptEntry* overrides);
    Reply PayCheck(const Params& params, const ScriptEntry* overrides);
    Reply Cancel(const Params& params, const ScriptEntry* overrides);
    Reply PaymentReply(const Transaction& tx, const ScriptEntry* overrides, const char* job) const;
    bool TransKeyMatches(const std::string& transKey) const;

    GatewayConfig config_;
    Clock clock_;
    mutable std::mutex mutex_;
    bool activated_ = false;
    int sequence_ = 0;
    std::map<std::string, Transaction> transactions_;
};

// The request log's view of a parameter: secrets hidden, the payment code cut
// to its last four characters.
std::string MaskedValue(const std::string& key, const std::string& value);

} // namespace gateway_sim

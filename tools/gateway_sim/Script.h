// Scripted replies: a queue per gateway step. A request takes the front entry
// of its step's queue; with the queue empty the gateway answers by its rules.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gateway_sim {

enum class Step { Activate, Deactivate, ListService, Request, PayCheck, Cancel };

std::optional<Step> StepFromName(std::string_view name);
std::optional<Step> StepFromPath(std::string_view path);
const char* StepName(Step step);

enum class ReplyKind {
    Ok,        // the gateway's own rules, with the entry's overrides
    Error,     // statusCode and statusMessage as given
    Html500,   // an HTML error page with status 500
    Empty,     // status 200 with nothing in the body
    NotJson,   // status 200 with a body that is no JSON
    Raw,       // status, body and content type as given
    Hang,      // no reply for hangMs, then an empty body
    Drop,      // the connection is closed without a byte of reply
    Json,      // status 200 with the entry's JSON value, whatever its form
};

const char* ReplyKindName(ReplyKind kind);

struct ScriptEntry {
    Step step = Step::Activate;
    ReplyKind reply = ReplyKind::Ok;
    int times = 1;           // requests this entry answers; 0: every one until reset
    int delayMs = 0;         // wait before answering (any kind)
    int hangMs = 60000;      // Hang only
    // The gateway carries the step out by its rules before the entry's reply
    // replaces its own: a server that acted and then failed or lost its answer.
    bool act = false;
    std::string statusCode = "EGWRQT0099";
    std::string statusMessage = "シミュレータが返したエラーです。";
    int status = 200;        // Raw only
    std::string body;        // Raw and NotJson
    std::string contentType = "text/plain";
    nlohmann::json json;     // Json only: the reply as it goes out
    // Ok overrides
    std::optional<std::string> serviceId;
    std::optional<std::string> transId; // request only: the new payment's id
    std::optional<std::string> wallet;
    std::optional<std::string> job;
    std::optional<int> captureAfter;
    std::optional<nlohmann::json> data;
    // Ok only: members taken out of the gateway's reply (a reply that lacks
    // what the till needs, from a gateway that did the step).
    std::vector<std::string> omit;
    // Any reply but hang and drop: this many blanks follow its body, streamed
    // (never held in memory), with the length announced or, with padChunked,
    // sent chunked without one: a server that will not stop talking.
    std::uint64_t padBytes = 0;
    bool padChunked = false;
};

constexpr int kMaxWaitMs = 600000;
constexpr std::uint64_t kMaxPadBytes = std::uint64_t(1) << 34;

// Throws std::invalid_argument naming the offending member.
ScriptEntry ParseEntry(const nlohmann::json& json);

class Script {
public:
    void Add(ScriptEntry entry);
    std::optional<ScriptEntry> Next(Step step);
    void Clear();

private:
    std::mutex mutex_;
    std::map<Step, std::deque<ScriptEntry>> queues_;
};

} // namespace gateway_sim

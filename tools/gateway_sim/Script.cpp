/*
 * Translates between steps or reply kinds and their script names through two constant tables, the
 * step table also holding each step's request path. ParseEntry turns one JSON object into a
 * ScriptEntry, checking the type and range of each member it finds and throwing
 * std::invalid_argument at the first bad one; members left out keep ScriptEntry's defaults. Script
 * keeps a first-in, first-out queue per step under a mutex: Add appends, Next hands out the front
 * entry and counts down its times, and Clear empties every queue.
 */
#include "Script.h"

#include <array>
#include <stdexcept>

namespace gateway_sim {

namespace {

struct StepInfo {
    Step step;
    const char* name;
    const char* path;
};

// Each Step value appears once here, so the step lookups below find a match for every enumerator.
constexpr std::array<StepInfo, 6> kSteps{{
    {Step::Activate, "activate", "/Terminal/activate"},
    {Step::Deactivate, "deactivate", "/Terminal/deactivate"},
    {Step::ListService, "listservice", "/Terminal/listservice"},
    {Step::Request, "request", "/gw/request"},
    {Step::PayCheck, "paycheck", "/gw/paycheck"},
    {Step::Cancel, "cancel", "/gw/cancel"},
}};

struct KindInfo {
    ReplyKind kind;
    const char* name;
};

// The names must stay distinct, because ParseEntry's loop sets the kind for every name that
// matches.
constexpr std::array<KindInfo, 9> kKinds{{
    {ReplyKind::Ok, "ok"},
    {ReplyKind::Error, "error"},
    {ReplyKind::Html500, "html500"},
    {ReplyKind::Empty, "empty"},
    {ReplyKind::NotJson, "notjson"},
    {ReplyKind::Raw, "raw"},
    {ReplyKind::Hang, "hang"},
    {ReplyKind::Drop, "drop"},
    {ReplyKind::Json, "json"},
}};

// Accepts a string or an integer, so "serviceId": 14 reads as "14". json.at throws when the key is
// missing, which is why callers test contains first.
std::string Text(const nlohmann::json& json, const char* key)
{
    const auto& value = json.at(key);
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
}

// The range is tested on the long long before narrowing, so a value beyond int cannot wrap into
// range.
int Number(const nlohmann::json& json, const char* key, int low, int high)
{
    const auto& value = json.at(key);
    if (!value.is_number_integer())
        throw std::invalid_argument(std::string("\"") + key + "\" must be a whole number");
    const auto number = value.get<long long>();
    if (number < low || number > high)
        throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(number);
}

} // namespace

// Exact, case-sensitive match, so "Request" is unknown.
std::optional<Step> StepFromName(std::string_view name)
{
    for (const auto& info : kSteps) {
        if (name == info.name)
            return info.step;
    }
    return std::nullopt;
}

// The path must match exactly, so a trailing slash or a different case finds no step.
std::optional<Step> StepFromPath(std::string_view path)
{
    for (const auto& info : kSteps) {
        if (path == info.path)
            return info.step;
    }
    return std::nullopt;
}

// Returns an empty name for a value outside the table.
const char* StepName(Step step)
{
    for (const auto& info : kSteps) {
        if (info.step == step)
            return info.name;
    }
    return "";
}

const char* ReplyKindName(ReplyKind kind)
{
    for (const auto& info : kKinds) {
        if (info.kind == kind)
            return info.name;
    }
    return "";
}

ScriptEntry ParseEntry(const nlohmann::json& json)
{
    if (!json.is_object())
        throw std::invalid_argument("a script entry must be a JSON object");
    ScriptEntry entry;
    // step is the only required member; every other member keeps its default when absent.
    if (!json.contains("step"))
        throw std::invalid_argument("\"step\" is missing");
    const auto step = StepFromName(Text(json, "step"));
    if (!step)
        throw std::invalid_argument("unknown \"step\"");
    entry.step = *step;

    // reply is read before the kind-specific checks below, so the Json kind's need for a json
    // member is tested against the final kind.
    if (json.contains("reply")) {
        const std::string name = Text(json, "reply");
        bool known = false;
        for (const auto& info : kKinds) {
            if (name == info.name) {
                entry.reply = info.kind;
                known = true;
            }
        }
        if (!known)
            throw std::invalid_argument("unknown \"reply\"");
    }
    // A times of 0 makes the entry answer every request until Clear; one million is the ceiling.
    if (json.contains("times"))
        entry.times = Number(json, "times", 0, 1000000);
    // Both waits are capped at kMaxWaitMs, 600000 ms or ten minutes.
    if (json.contains("delayMs"))
        entry.delayMs = Number(json, "delayMs", 0, kMaxWaitMs);
    if (json.contains("hangMs"))
        entry.hangMs = Number(json, "hangMs", 0, kMaxWaitMs);
    if (json.contains("act")) {
        if (!json.at("act").is_boolean())
            throw std::invalid_argument("\"act\" must be true or false");
        entry.act = json.at("act").get<bool>();
    }
    if (json.contains("statusCode"))
        entry.statusCode = Text(json, "statusCode");
    if (json.contains("statusMessage"))
        entry.statusMessage = Text(json, "statusMessage");
    // An HTTP status must lie between 100 and 599.
    if (json.contains("status"))
        entry.status = Number(json, "status", 100, 599);
    if (json.contains("body"))
        entry.body = Text(json, "body");
    if (json.contains("contentType"))
        entry.contentType = Text(json, "contentType");
    if (json.contains("serviceId"))
        entry.serviceId = Text(json, "serviceId");
    // An empty transId is refused, while the other texts may be empty.
    if (json.contains("transId")) {
        entry.transId = Text(json, "transId");
        if (entry.transId->empty())
            throw std::invalid_argument("\"transId\" must not be empty");
    }
    if (json.contains("wallet"))
        entry.wallet = Text(json, "wallet");
    if (json.contains("job"))
        entry.job = Text(json, "job");
    if (json.contains("captureAfter"))
        entry.captureAfter = Number(json, "captureAfter", 0, 1000000);
    if (entry.reply == ReplyKind::Json) {
        if (!json.contains("json"))
            throw std::invalid_argument("\"json\" is missing");
        entry.json = json.at("json");
    }
    if (json.contains("omit")) {
        const auto& omit = json.at("omit");
        if (!omit.is_array())
            throw std::invalid_argument("\"omit\" must be a list of member names");
        for (const auto& name : omit) {
            if (!name.is_string())
                throw std::invalid_argument("\"omit\" must be a list of member names");
            entry.omit.push_back(name.get<std::string>());
        }
    }
    if (json.contains("padBytes")) {
        const auto& pad = json.at("padBytes");
        // is_number_unsigned refuses negatives, because nlohmann stores the non-negative integers
        // it parses as unsigned; the cap of 2^34 bytes is 16 GiB.
        if (!pad.is_number_unsigned() || pad.get<std::uint64_t>() > kMaxPadBytes)
            throw std::invalid_argument("\"padBytes\" must be a whole number from 0 to 2^34");
        entry.padBytes = pad.get<std::uint64_t>();
    }
    if (json.contains("padChunked")) {
        if (!json.at("padChunked").is_boolean())
            throw std::invalid_argument("\"padChunked\" must be true or false");
        entry.padChunked = json.at("padChunked").get<bool>();
    }
    // data must be an object, while json for the Json kind may be any value.
    if (json.contains("data")) {
        if (!json.at("data").is_object())
            throw std::invalid_argument("\"data\" must be a JSON object");
        entry.data = json.at("data");
    }
    return entry;
}

void Script::Add(ScriptEntry entry)
{
    std::lock_guard lock(mutex_);
    queues_[entry.step].push_back(std::move(entry));
}

// Returns a copy taken before the count-down: with times 2, the first call leaves 1 and the second
// pops the entry, while times 0 never pops. queues_[step] creates an empty queue for a step that
// was never scripted, and that queue answers nullopt.
std::optional<ScriptEntry> Script::Next(Step step)
{
    std::lock_guard lock(mutex_);
    auto& queue = queues_[step];
    if (queue.empty())
        return std::nullopt;
    ScriptEntry entry = queue.front();
    if (queue.front().times > 0 && --queue.front().times == 0)
        queue.pop_front();
    return entry;
}

// Drops every step's queue, including entries with times 0 that would otherwise answer forever.
void Script::Clear()
{
    std::lock_guard lock(mutex_);
    queues_.clear();
}

} // namespace gateway_sim

#include "SimServer.h"

#include "platform/LoopbackServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace gateway_sim {

namespace {

constexpr const char* kHtml500 =
    "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1><p>The server encountered an internal error.</p></body></html>\n";

// Query values may hold any bytes; invalid UTF-8 must not make a reply throw.
std::string Dump(const nlohmann::ordered_json& json)
{
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Control characters from a query must not forge lines of the console log.
std::string Printable(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return text;
}

// The gateway's reply less the named members (the rules' replies are objects).
std::string Without(const std::string& body, const std::vector<std::string>& names)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!json.is_object())
        return body;
    for (const auto& name : names)
        json.erase(name);
    return Dump(json);
}

void SetJson(httplib::Response& response, int status, const nlohmann::ordered_json& json)
{
    response.status = status;
    response.set_content(Dump(json), "application/json");
}

int PortOf(const sockaddr_in& address)
{
    return ntohs(address.sin_port);
}

// Closes the connection a request came on without writing a byte to it: the
// server component hands its handlers no socket, so the socket is found by
// its two ports among this process's descriptors. The connection's own
// thread is inside the handler, so its descriptor cannot change meanwhile.
bool CloseConnectionOf(const httplib::Request& request)
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return false;
    bool closed = false;
    while (const dirent* item = readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0' || fd == dirfd(folder))
            continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0
            || getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0
            || local.sin_family != AF_INET || peer.sin_family != AF_INET)
            continue;
        if (PortOf(local) == request.local_port && PortOf(peer) == request.remote_port) {
            // Both directions: the client reads the end of the stream, and the
            // component's own reply has nowhere to go.
            closed = shutdown(int(fd), SHUT_RDWR) == 0;
            break;
        }
    }
    closedir(folder);
    return closed;
}

} // namespace

SimServer::SimServer(GatewayConfig config, const TestPki& pki)
    : gateway_(std::move(config))
    , server_(std::make_unique<httplib::SSLServer>(pki.serverCert.get(), pki.serverKey.get()))
{
    // Short socket limits: a stop waits for every connection thread, and an idle
    // keep-alive connection must not hold it up for long.
    server_->set_keep_alive_timeout(1);
    // The component's default closes a connection after five requests: a
    // client that keeps one (a dialog's steps, a test's requests) would pay a
    // new handshake every fifth request, which no gateway of ours does.
    server_->set_keep_alive_max_count(1000);
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    platform::PrepareLoopbackServer(*server_);

    const std::string anyPath = R"([\s\S]*)";
    auto route = [this](const httplib::Request& request, httplib::Response& response) {
        if (request.path.rfind("/_sim/", 0) == 0)
            HandleControl(request, response);
        else
            HandleGateway(request, response);
    };
    server_->Get(anyPath, route);
    server_->Post(anyPath, route);
    server_->Put(anyPath, route);
    server_->Delete(anyPath, route);
}

SimServer::~SimServer() = default;

void SimServer::AddScript(const nlohmann::json& entries)
{
    std::vector<ScriptEntry> parsed;
    if (entries.is_array()) {
        for (const auto& entry : entries)
            parsed.push_back(ParseEntry(entry));
    } else {
        parsed.push_back(ParseEntry(entries));
    }
    // All or nothing: a half-applied script would leave the queues in a state nobody wrote.
    for (auto& entry : parsed)
        script_.Add(std::move(entry));
}

int SimServer::Bind(std::uint16_t port)
{
    if (!server_->is_valid())
        return -1;
    return platform::BindLoopback(*server_, port);
}

bool SimServer::Serve()
{
    {
        std::lock_guard lock(stopMutex_);
        if (stopping_) {
            serveEnded_ = true;
            return true;
        }
    }
    const bool served = server_->listen_after_bind();
    serveEnded_ = true;
    return served;
}

void SimServer::Stop()
{
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    // The server's stop() does nothing before its listen loop has begun and must
    // run once only: a signal can come at any moment of the start.
    std::lock_guard lock(serverStopMutex_);
    if (serverStopped_)
        return;
    while (!server_->is_running() && !serveEnded_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (server_->is_running())
        server_->stop();
    serverStopped_ = true;
}

bool SimServer::Wait(int ms)
{
    std::unique_lock lock(stopMutex_);
    return !stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

long SimServer::LogArrival(const httplib::Request& request, const Params& params, const std::string& step,
                           const std::string& reply)
{
    const std::string& method = request.method;
    const std::string& path = request.path;
    std::string query;
    nlohmann::ordered_json masked = nlohmann::ordered_json::array();
    for (const auto& [key, value] : params) {
        const std::string shown = MaskedValue(key, value);
        query += (query.empty() ? "" : "&") + key + "=" + shown;
        masked.push_back({key, shown});
    }
    std::lock_guard lock(logMutex_);
    const long seq = ++sequence_;
    log_.push_back({{"seq", seq}, {"method", method}, {"path", path}, {"step", step},
                    {"query", query}, {"params", masked}, {"reply", reply}, {"status", nullptr},
                    {"connection", request.remote_port}});
    std::printf("#%ld %s %s?%s (%s)\n", seq, Printable(method).c_str(), Printable(path).c_str(),
                Printable(query).c_str(), reply.c_str());
    std::fflush(stdout);
    return seq;
}

void SimServer::LogAnswer(long seq, int status)
{
    std::lock_guard lock(logMutex_);
    // After a reset the entry is gone; a late answer must not bring it back.
    for (auto& entry : log_) {
        if (entry["seq"] == seq)
            entry["status"] = status;
    }
    std::printf("#%ld -> %d\n", seq, status);
    std::fflush(stdout);
}

void SimServer::HandleGateway(const httplib::Request& request, httplib::Response& response)
{
    const Params params = platform::ParseQueryInOrder(request.target);
    const auto step = StepFromPath(request.path);
    if (!step) {
        const long seq = LogArrival(request, params, "", "not found");
        response.status = 404;
        response.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
        LogAnswer(seq, response.status);
        return;
    }
    if (request.method != "GET") {
        const long seq = LogArrival(request, params, StepName(*step), "method not allowed");
        response.status = 405;
        response.set_content("<html><body><h1>405 Method Not Allowed</h1></body></html>", "text/html");
        LogAnswer(seq, response.status);
        return;
    }

    const auto entry = script_.Next(*step);
    const ReplyKind kind = entry ? entry->reply : ReplyKind::Ok;
    const long seq = LogArrival(request, params, StepName(*step), ReplyKindName(kind));
    if (entry && entry->delayMs > 0 && !Wait(entry->delayMs)) {
        response.status = 503;
        LogAnswer(seq, response.status);
        return;
    }

    Reply reply;
    if (entry && entry->act && kind != ReplyKind::Ok)
        gateway_.Handle(*step, params, &*entry);
    switch (kind) {
    case ReplyKind::Ok:
        reply = gateway_.Handle(*step, params, entry ? &*entry : nullptr);
        if (entry && !entry->omit.empty())
            reply.body = Without(reply.body, entry->omit);
        break;
    case ReplyKind::Error:
        reply.body = Dump({{"statusCode", entry->statusCode}, {"statusMessage", entry->statusMessage}});
        break;
    case ReplyKind::Html500:
        reply = {500, kHtml500, "text/html"};
        break;
    case ReplyKind::Empty:
        reply = {200, "", "application/json"};
        break;
    case ReplyKind::NotJson:
        reply = {200, entry->body.empty() ? "Service temporarily unavailable" : entry->body, "text/plain"};
        break;
    case ReplyKind::Raw:
        reply = {entry->status, entry->body, entry->contentType};
        break;
    case ReplyKind::Json:
        reply = {200, Dump(entry->json), "application/json"};
        break;
    case ReplyKind::Hang:
        Wait(entry->hangMs);
        reply = {200, "", "application/json"};
        break;
    case ReplyKind::Drop:
        // Status 0 in the log: no answer went out, and none is held back.
        CloseConnectionOf(request);
        LogAnswer(seq, 0);
        return;
    }
    response.status = reply.status;
    if (entry && entry->padBytes > 0)
        SetPaddedContent(response, reply, *entry, seq);
    else
        response.set_content(reply.body, reply.contentType.c_str());
    LogAnswer(seq, reply.status);
}

void SimServer::SetPaddedContent(httplib::Response& response, const Reply& reply, const ScriptEntry& entry, long seq)
{
    struct Stream {
        std::string head;
        std::uint64_t total = 0;
        std::uint64_t sent = 0;
    };
    auto stream = std::make_shared<Stream>();
    stream->head = reply.body;
    stream->total = reply.body.size() + entry.padBytes;
    // The next piece from `offset`: the reply's body, then blanks.
    const auto writeFrom = [stream](std::uint64_t offset, std::uint64_t length, httplib::DataSink& sink) {
        static const std::string blanks(64 * 1024, ' ');
        std::string piece;
        if (offset < stream->head.size())
            piece = stream->head.substr(offset, std::min<std::uint64_t>(length, stream->head.size() - offset));
        else
            piece.assign(blanks, 0, std::min<std::uint64_t>(length, blanks.size()));
        if (!sink.write(piece.data(), piece.size()))
            return false;
        stream->sent = offset + piece.size();
        return true;
    };
    // How much the client took before it hung up shows in the log.
    const auto released = [this, stream, seq](bool) { LogSent(seq, stream->sent); };
    if (entry.padChunked) {
        response.set_chunked_content_provider(
            reply.contentType,
            [stream, writeFrom](size_t offset, httplib::DataSink& sink) {
                if (offset >= stream->total) {
                    sink.done();
                    return true;
                }
                return writeFrom(offset, std::min<std::uint64_t>(64 * 1024, stream->total - offset), sink);
            },
            released);
    } else {
        response.set_content_provider(
            size_t(stream->total), reply.contentType,
            [writeFrom](size_t offset, size_t length, httplib::DataSink& sink) {
                return writeFrom(offset, length, sink);
            },
            released);
    }
}

void SimServer::LogSent(long seq, std::uint64_t bytes)
{
    std::lock_guard lock(logMutex_);
    for (auto& entry : log_) {
        if (entry["seq"] == seq)
            entry["sentBytes"] = bytes;
    }
}

void SimServer::HandleControl(const httplib::Request& request, httplib::Response& response)
{
    const std::string& path = request.path;
    if (path == "/_sim/script" && request.method == "POST") {
        try {
            AddScript(nlohmann::json::parse(request.body));
            SetJson(response, 200, {{"ok", true}});
        } catch (const std::exception& error) {
            SetJson(response, 400, {{"ok", false}, {"error", error.what()}});
        }
    } else if (path == "/_sim/reset" && request.method == "POST") {
        script_.Clear();
        gateway_.Reset();
        {
            std::lock_guard lock(logMutex_);
            log_ = nlohmann::ordered_json::array();
        }
        SetJson(response, 200, {{"ok", true}});
    } else if (path == "/_sim/log" && request.method == "GET") {
        std::lock_guard lock(logMutex_);
        SetJson(response, 200, log_);
    } else if (path == "/_sim/state" && request.method == "GET") {
        SetJson(response, 200, gateway_.State());
    } else if (path == "/_sim/echo" && request.method == "GET") {
        // Shows a client what arrived, so the encoding of a query can be checked end to end.
        nlohmann::ordered_json params = nlohmann::ordered_json::array();
        for (const auto& [key, value] : platform::ParseQueryInOrder(request.target))
            params.push_back({key, value});
        SetJson(response, 200,
                {{"method", request.method},
                 {"userAgent", request.get_header_value("User-Agent")},
                 {"params", params}});
    } else {
        SetJson(response, 404, {{"ok", false}, {"error", "unknown control path"}});
    }
}

} // namespace gateway_sim

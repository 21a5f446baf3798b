// The HTTPS front of the development gateway: the gateway paths, the control
// paths under /_sim/, the request log, scripted delays and hangs that a stop
// cuts short.
#pragma once

#include "Gateway.h"
#include "Script.h"
#include "TestPki.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace gateway_sim {

class SimServer {
public:
    SimServer(GatewayConfig config, const TestPki& pki);
    ~SimServer();

    void AddScript(const nlohmann::json& entries);   // one entry or an array; throws std::invalid_argument

    // Binds 127.0.0.1:port (0: a free port). Returns the port, or -1.
    int Bind(std::uint16_t port);
    // Serves until Stop(); returns false when the server could not run.
    bool Serve();
    // Any thread, also from a signal-waiting thread.
    void Stop();

private:
    void HandleGateway(const httplib::Request& request, httplib::Response& response);
    void HandleControl(const httplib::Request& request, httplib::Response& response);
    // A request is logged when it arrives (a hanging one shows at once) and
    // completed with its status when answered; returns its sequence number.
    // `connection` tells the client's connections apart (its port), so that a
    // client's reuse of one connection shows.
    long LogArrival(const httplib::Request& request, const Params& params, const std::string& step,
                    const std::string& reply);
    void LogAnswer(long seq, int status);
    // A padded reply: its body, then the entry's blanks, streamed.
    void SetPaddedContent(httplib::Response& response, const Reply& reply, const ScriptEntry& entry, long seq);
    // Bytes of a streamed reply the client took, once the stream has ended.
    void LogSent(long seq, std::uint64_t bytes);
    // Waits up to ms; false when the server is stopping.
    bool Wait(int ms);

    Gateway gateway_;
    Script script_;
    std::unique_ptr<httplib::SSLServer> server_;

    std::mutex logMutex_;
    nlohmann::ordered_json log_ = nlohmann::ordered_json::array();
    long sequence_ = 0;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::atomic<bool> serveEnded_{false};
    std::mutex serverStopMutex_;
    bool serverStopped_ = false;
};

} // namespace gateway_sim

// Stand-in for the customer-display program: listens on 127.0.0.1 (port 52000
// unless told otherwise), records every request it receives, and sends the
// display's commands ("?mode=...&cmd=return") to the library's local server.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace fakes {

struct DisplayRequest {
    std::string method;
    std::string target;        // as on the request line: the display gets absolute URLs
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;   // decoded, in order
    std::string body;
    std::string contentType;
    std::string userAgent;

    std::string Param(const std::string& key) const;
};

class FakeCustomerDisplay {
public:
    explicit FakeCustomerDisplay(std::uint16_t port = 52000);   // 0: a free port
    ~FakeCustomerDisplay();
    FakeCustomerDisplay(const FakeCustomerDisplay&) = delete;
    FakeCustomerDisplay& operator=(const FakeCustomerDisplay&) = delete;

    bool Start();   // false when the port is taken
    void Stop();
    std::uint16_t Port() const { return port_; }

    // A display that is slow to answer: each reply waits this long (cut short by Stop).
    void SetReplyDelay(std::chrono::milliseconds delay);

    std::vector<DisplayRequest> Requests() const;
    // Waits at most `limit` until `count` requests have arrived.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

    // GET http://127.0.0.1:serverPort + path + "?mode=" + mode + "&cmd=" + cmd, as
    // the display sends its commands. Returns the HTTP status, or -1 with no reply.
    static int SendCommand(std::uint16_t serverPort, const std::string& mode, const std::string& cmd,
                           const std::string& path = "/");
    // GET of a raw target (path and query exactly as given).
    static int SendTarget(std::uint16_t serverPort, const std::string& target);

private:
    std::uint16_t port_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<DisplayRequest> requests_;
    std::chrono::milliseconds replyDelay_{0};
    bool stopping_ = false;
};

} // namespace fakes

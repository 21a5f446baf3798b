// A small HTTP server for commands from programs on this machine.
//
// It listens on 127.0.0.1 only. Each connection is served on a thread of the
// server's own pool, where the handler runs; the handler may block in
// platform::Synchronize until the UI thread has run its work. Stop() may be
// called on the UI thread even then: it serves synchronised calls while it
// waits for the connection threads to end, so it cannot lock against them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct LocalHttpRequest {
    std::string method;
    std::string target;   // the request target as sent (a path, or an absolute URL)
    std::string path;     // decoded path part of the target
    std::vector<std::pair<std::string, std::string>> query;   // decoded, in the order sent
    std::string body;

    // First value of key (case-sensitive), or empty when absent.
    std::string Param(const std::string& key) const;
    bool HasParam(const std::string& key) const;
};

// What goes back; left as it is, the peer gets "200 OK" with an empty body.
struct LocalHttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
};

class LocalHttpServer {
public:
    // Any method and any path reach the handler.
    using Handler = std::function<void(const LocalHttpRequest&, LocalHttpReply&)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();   // stops
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and starts serving. False when the
    // port cannot be bound (in use, no permission) or the server already runs;
    // LastError() then says why.
    bool Start(std::uint16_t port);

    // Stops listening and waits until every connection thread has ended. Handlers
    // that are still running finish first; no new request reaches the handler.
    void Stop();

    bool Listening() const;
    std::uint16_t Port() const;
    std::string LastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform

// Blocking HTTP(S) calls on libcurl, meant for worker threads.
//
// Gateway GETs verify the peer's certificate and host name against the system
// trust store plus an optional extra CA file. Every call has finite limits:
// libcurl reads a limit of 0 as "wait for ever", which would freeze the till,
// so a zero or negative limit falls back to the default. Abort() from any
// thread ends a running call at once (the transfer loop is woken, not polled).
//
// URLs carry the terminal password and the refund passcode in their query, so
// nothing here logs a URL and error texts never contain one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class HttpError {
    None,
    InvalidUrl,   // malformed, unsupported scheme, or a request target with control characters
    Connect,      // host not found, connection refused
    Tls,          // handshake failed, certificate or host name not trusted, CA file unreadable
    Timeout,      // a connect or whole-request limit ran out
    Aborted,      // Abort() was called
    Transfer,     // the peer closed or broke the exchange (including a reply with nothing in it)
    TooLarge,     // the reply went past HttpOptions::maxReplyBytes; its body is dropped
};

const char* HttpErrorName(HttpError error);

struct HttpResponse {
    HttpError error = HttpError::None;
    long status = 0;          // HTTP status of the reply; 0 when none arrived
    std::string body;         // reply bytes as received (possibly partial after an error)
    int code = 0;             // libcurl's result code; 0 on success
    std::string errorText;    // for the log; names at most host and port, never a path or query
    // Some of the request left this machine: a peer may have acted on it even
    // though no reply came. False after a failed connect or TLS handshake.
    bool requestSent = false;
    bool Ok() const { return error == HttpError::None; }
};

// TLS sessions, name look-ups and the trusted CAs kept for every client that
// holds the same share: the steps of one dialog go to one gateway one after
// another, and a full handshake (round trips across the internet, and a read
// of the trust store) costs far more than resuming a session. Connections
// are never kept: libcurl sends a request again by itself when a kept
// connection closes before any byte of reply, and a payment or a cancel sent
// twice can charge or refund twice. Clients holding a share may run on
// different threads, but only one at a time.
class HttpSessionShare {
public:
    HttpSessionShare();
    ~HttpSessionShare();
    HttpSessionShare(const HttpSessionShare&) = delete;
    HttpSessionShare& operator=(const HttpSessionShare&) = delete;

private:
    friend class HttpClient;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct HttpOptions {
    std::string userAgent = "MV_Velumo";
    // PEM file of further trusted CAs (a private or development gateway); added to
    // the system store, never replacing it. Empty: system store only.
    std::string caFile;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds totalTimeout{std::chrono::seconds(30)};
    // The most of a reply's body that is read. Gateway replies are a few
    // hundred bytes; a longer one is cut off, so that whatever a peer sends
    // holds no more than this in memory. 0 or less takes the default.
    long long maxReplyBytes = 1 << 20;
    // Gets resume TLS sessions and take the trusted CAs from here; without
    // one, a client keeps them for its own later calls only.
    std::shared_ptr<HttpSessionShare> share;
};

// The customer display's channel: plain HTTP to a local program, the whole URL as
// request target, short limits on connect and on the rest of the exchange.
struct LocalPostOptions {
    std::string userAgent = "MV_Velumo";
    std::string contentType = "application/json";
    std::uint16_t defaultPort = 52000;   // when the URL has no port or a port that is no number
    std::chrono::milliseconds connectLimit{100};
    std::chrono::milliseconds sendLimit{100};
};

// One call at a time per client (a worker's own client); only Abort() may come
// from another thread. Every GET opens a connection of its own and closes it
// after the reply, so that nothing can send it a second time.
class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET of an http or https URL (the caller refuses plain http where it must).
    // Redirects are not followed: a reply of any status is handed back as it came.
    HttpResponse Get(const std::string& url);

    // POST of body to a local http peer. Nothing waits beyond the two limits; the
    // reply, when one comes in time, is read and dropped.
    HttpResponse PostNoReply(const std::string& url, const std::string& body,
                             const LocalPostOptions& options = {});

    // Thread-safe. Ends the running call with HttpError::Aborted and makes every
    // later call return that at once: a terminated worker never starts a request.
    void Abort();
    bool IsAborted() const { return aborted_.load(); }

    // The options in force: a zero or negative limit already replaced by the default.
    const HttpOptions& Options() const { return options_; }

private:
    struct Impl;
    HttpOptions options_;
    std::atomic<bool> aborted_{false};
    std::unique_ptr<Impl> impl_;
};

} // namespace platform

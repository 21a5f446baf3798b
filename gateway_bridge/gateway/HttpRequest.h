// One HTTP GET on a worker thread; the reply goes to OnComplete on the
// dialog's thread. And the POST to the customer display, which its caller
// waits for: bounded to a few tenths of a second so that a missing display
// program never holds the till.
#pragma once

#include "platform/Thread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class HttpClient;
class HttpSessionShare;
}

class HttpRequest : public platform::Thread {
public:
    // createSuspended is kept for the callers' sake: a request never runs
    // before Start.
    HttpRequest(bool createSuspended, bool notify);
    ~HttpRequest() override;

    QString Response;
    bool Notify = true;
    bool ShowError = true;
    // False: a failure after some of the request went out is not shown here.
    // The gateway may have acted on such a request, and its owner tells the
    // cashier to check rather than offering to send it again.
    bool ShowErrorAfterSending = true;
    QString Url;
    std::function<void(const QString& response, HttpRequest* sender)> OnComplete;

    // Gateway requests carry the terminal password: anything but https is
    // refused before a byte leaves the machine.
    bool RequireHttps = false;
    // Further trusted CAs (PEM file); empty: the system's trust store only.
    QString CaFile;
    // Seconds; 0 or less takes the client's default (never "for ever").
    int ConnectTimeoutSeconds = 0;
    int RequestTimeoutSeconds = 0;
    // TLS sessions and trusted CAs of the requests before it; none: a full
    // handshake. The connection is always the request's own.
    std::shared_ptr<platform::HttpSessionShare> Sessions;

    // Set before the reports when the request failed before any byte of it
    // left this machine (no connection, TLS refused): nothing reached the
    // gateway. False while it runs and after anything else.
    std::atomic<bool> NothingSent{false};

    void Start();

protected:
    void Execute() override;
    void OnTerminate() override;

private:
    void LogFailure(const QString& text);
    void ReportConnectionFailure(long code);
    void Complete();

    std::unique_ptr<platform::HttpClient> client_;
};

class HttpRequestPost : public platform::Thread {
public:
    explicit HttpRequestPost(bool createSuspended);
    ~HttpRequestPost() override;

    QString Response;
    int TimeoutMs = 100;
    QString Url;
    QByteArray Body;

    void Start();

protected:
    void Execute() override;
    void OnTerminate() override;

private:
    std::unique_ptr<platform::HttpClient> client_;
};

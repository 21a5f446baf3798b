// The local command server: the customer-display program sends "return" and
// "pay" here; they reach the payment dialog on its own thread.
//
// Each command travels with its own call into the dialog, so two requests
// that arrive at once cannot mix their parameters.
#pragma once

#include <QString>

#include <memory>

class TfrmVelumo;

namespace platform {
class LocalHttpServer;
struct LocalHttpRequest;
struct LocalHttpReply;
} // namespace platform

class HttpServer {
public:
    explicit HttpServer(const QString& port);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on 127.0.0.1 only. A port in use is logged; the dialog goes on
    // without the display's commands.
    void Start();
    // Safe on the dialog's thread while a connection waits for the dialog.
    void Stop();
    int Port() const { return port_; }
    bool Listening() const;

    // The dialog that receives the commands; null until it is shown.
    TfrmVelumo* TargetWindow = nullptr;

private:
    void HandleCommandGet(const platform::LocalHttpRequest& request, platform::LocalHttpReply& reply);

    int port_ = 52003;
    std::unique_ptr<platform::LocalHttpServer> server_;
};

// The local command server: the customer-display program sends "return" and
// "pay" here; they reach the payment dialog on its own thread.
#pragma once

#include <QString>

class TfrmVelumo;

class HttpServer {
public:
    explicit HttpServer(const QString& port);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void Start();
    void Stop();
    int Port() const { return port_; }

    // The dialog that receives the commands; null until it is shown.
    TfrmVelumo* TargetWindow = nullptr;

private:
    int port_ = 52003;
};

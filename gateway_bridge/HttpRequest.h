// One HTTP GET on a worker thread; the reply goes to OnComplete on the
// dialog's thread.
#pragma once

#include <QString>

#include <functional>

class HttpRequest {
public:
    HttpRequest(bool createSuspended, bool notify);
    ~HttpRequest();

    QString Response;
    bool Notify = true;
    bool ShowError = true;
    QString Url;
    std::function<void(const QString& response, HttpRequest* sender)> OnComplete;

    void Start();
    void Terminate();
};

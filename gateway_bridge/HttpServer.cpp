#include "HttpServer.h"

// Minimal until the local command channel is built: the server never listens.
HttpServer::HttpServer(const QString& port)
{
    bool ok = false;
    const int value = port.toInt(&ok);
    port_ = ok ? value : 52003;
}

HttpServer::~HttpServer()
{
    Stop();
}

void HttpServer::Start()
{
}

void HttpServer::Stop()
{
}

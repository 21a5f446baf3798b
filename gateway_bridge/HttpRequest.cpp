#include "HttpRequest.h"

// Minimal until the HTTP workers are built: a started request sends nothing
// and reports nothing.
HttpRequest::HttpRequest(bool, bool notify)
    : Notify(notify)
{
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::Start()
{
}

void HttpRequest::Terminate()
{
}

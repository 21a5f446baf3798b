#include "platform/LocalHttpServer.h"

#include "platform/LoopbackServer.h"
#include "platform/Thread.h"

#include <httplib.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

std::string LocalHttpRequest::Param(const std::string& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

bool LocalHttpRequest::HasParam(const std::string& key) const
{
    for (const auto& item : query) {
        if (item.first == key)
            return true;
    }
    return false;
}

struct LocalHttpServer::Impl {
    Handler handler;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenerDone{true};
    std::atomic<bool> accepting{false};
    std::uint16_t port = 0;
    mutable std::mutex errorMutex;
    std::string lastError;

    void SetError(std::string text)
    {
        std::lock_guard lock(errorMutex);
        lastError = std::move(text);
    }

    void Serve(const httplib::Request& request, httplib::Response& response)
    {
        if (!accepting.load()) {
            response.status = 503;
            return;
        }
        LocalHttpRequest local;
        local.method = request.method;
        local.target = request.target;
        local.path = request.path;
        local.query = ParseQueryInOrder(request.target);
        local.body = request.body;
        LocalHttpReply reply;
        handler(local, reply);
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
    }
};

LocalHttpServer::LocalHttpServer(Handler handler)
    : impl_(std::make_unique<Impl>())
{
    impl_->handler = std::move(handler);
}

LocalHttpServer::~LocalHttpServer()
{
    Stop();
}

bool LocalHttpServer::Start(std::uint16_t port)
{
    if (impl_->server) {
        impl_->SetError("the server already runs");
        return false;
    }
    auto server = std::make_unique<httplib::Server>();
    // One request per connection and short socket limits: Stop() waits for every
    // connection thread, and an idle keep-alive or a silent peer must not hold it up.
    server->set_keep_alive_max_count(1);
    server->set_read_timeout(1, 0);
    server->set_write_timeout(1, 0);
    PrepareLoopbackServer(*server);
    const std::string anyPath = R"([\s\S]*)";
    auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        impl_->Serve(request, response);
    };
    server->Get(anyPath, serve);
    server->Post(anyPath, serve);
    server->Put(anyPath, serve);
    server->Patch(anyPath, serve);
    server->Delete(anyPath, serve);
    server->Options(anyPath, serve);

    const int bound = BindLoopback(*server, port);
    if (bound <= 0) {
        impl_->SetError("127.0.0.1:" + std::to_string(port) + " cannot be bound (in use or not permitted)");
        return false;
    }

    impl_->port = static_cast<std::uint16_t>(bound);
    impl_->server = std::move(server);
    impl_->accepting.store(true);
    impl_->listenerDone.store(false);
    impl_->listener = std::thread([impl = impl_.get()] {
        impl->server->listen_after_bind();
        impl->listenerDone.store(true);
        // Stop() waits for this on the UI thread: let it go on at once.
        WakeSynchronizeWaiters();
    });
    impl_->SetError({});
    return true;
}

void LocalHttpServer::Stop()
{
    if (!impl_->server)
        return;
    impl_->accepting.store(false);
    // The server's stop() does nothing before its listen loop has begun, and a
    // loop begun after it would accept for ever: wait until the loop runs.
    WaitServingSynchronize([impl = impl_.get()] {
        return impl->server->is_running() || impl->listenerDone.load();
    });
    impl_->server->stop();
    // listen_after_bind returns only after the pool has joined every connection
    // thread; a handler among them may be waiting in Synchronize for this very
    // thread, so the wait keeps serving those calls.
    WaitServingSynchronize([impl = impl_.get()] { return impl->listenerDone.load(); });
    if (impl_->listener.joinable())
        impl_->listener.join();
    impl_->server.reset();
    impl_->port = 0;
}

bool LocalHttpServer::Listening() const
{
    // Bound means connections queue up already, before the listener thread accepts.
    return impl_->server != nullptr;
}

std::uint16_t LocalHttpServer::Port() const
{
    return impl_->port;
}

std::string LocalHttpServer::LastError() const
{
    std::lock_guard lock(impl_->errorMutex);
    return impl_->lastError;
}

} // namespace platform

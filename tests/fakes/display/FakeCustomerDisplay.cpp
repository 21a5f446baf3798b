/*
 * Runs a loopback HTTP server on its own thread that accepts every GET and POST, stores each one
 * as a DisplayRequest and answers "OK". Static client calls play the display's commands against
 * another server. The request list, the reply delay and the stop flag share one mutex and
 * condition variable, so handler threads, Stop and WaitForRequests wake one another. Stop, also
 * run by the destructor, joins the listen thread before the server is freed.
 */
#include "fakes/display/FakeCustomerDisplay.h"

#include "platform/LoopbackServer.h"

#include <httplib.h>

namespace fakes {

std::string DisplayRequest::Param(const std::string& key) const
{
    // Returns the value of the first pair with that key. A missing key and an empty value both
    // give "".
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

FakeCustomerDisplay::FakeCustomerDisplay(std::uint16_t port)
    : port_(port)
{
}

FakeCustomerDisplay::~FakeCustomerDisplay()
{
    Stop();
}

bool FakeCustomerDisplay::Start()
{
    // A second Start on a running fake returns false and leaves it as it is.
    if (server_)
        return false;
    auto server = std::make_unique<httplib::Server>();
    // The server takes one request per connection, and reads time out after two seconds.
    server->set_keep_alive_max_count(1);
    server->set_read_timeout(2, 0);
    platform::PrepareLoopbackServer(*server);
    auto record = [this](const httplib::Request& request, httplib::Response& response) {
        DisplayRequest seen{request.method,
                            request.target,
                            request.path,
                            platform::ParseQueryInOrder(request.target),
                            request.body,
                            request.get_header_value("Content-Type"),
                            request.get_header_value("User-Agent")};
        std::unique_lock lock(mutex_);
        requests_.push_back(std::move(seen));
        changed_.notify_all();
        // wait_for releases the mutex while it waits, so other handlers and Requests() go on
        // during the delay. Setting stopping_ ends any delay early.
        changed_.wait_for(lock, replyDelay_, [this] { return stopping_; });
        response.set_content("OK", "text/plain");
    };
    // The pattern matches any path, newlines included, so every GET and POST reaches record.
    const std::string anyPath = R"([\s\S]*)";
    server->Get(anyPath, record);
    server->Post(anyPath, record);

    const int bound = platform::BindLoopback(*server, port_);
    if (bound <= 0)
        return false;
    // With port 0, the bound port replaces it, and Port() then reports that port.
    port_ = static_cast<std::uint16_t>(bound);
    {
        std::lock_guard lock(mutex_);
        // This is cleared before serving, so a fake restarted after Stop delays its replies again.
        stopping_ = false;
    }
    server_ = std::move(server);
    listenEnded_ = false;
    // The thread gets the raw server pointer, and server_ keeps ownership until Stop has joined
    // the thread.
    thread_ = std::thread([this, server = server_.get()] {
        server->listen_after_bind();
        listenEnded_ = true;
    });
    return true;
}

void FakeCustomerDisplay::Stop()
{
    if (!server_)
        return;
    {
        std::lock_guard lock(mutex_);
        // This is set under the mutex, so a handler waiting in record sees it with the notify
        // below and replies at once.
        stopping_ = true;
    }
    changed_.notify_all();
    // stop() is a no-op until the listen loop has begun; one begun later would never end.
    while (!server_->is_running() && !listenEnded_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
    // The thread is joined before reset, so the listen thread never touches a freed server.
    thread_.join();
    server_.reset();
}

void FakeCustomerDisplay::SetReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    replyDelay_ = delay;
}

std::vector<DisplayRequest> FakeCustomerDisplay::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeCustomerDisplay::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    // Returns true as soon as count requests are held, including those recorded before the call.
    // Returns false when limit passes first.
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

int FakeCustomerDisplay::SendCommand(std::uint16_t serverPort, const std::string& mode, const std::string& cmd,
                                     const std::string& path)
{
    // Only mode and cmd are encoded; path goes in exactly as given.
    return SendTarget(serverPort, path + "?mode=" + httplib::detail::encode_query_param(mode)
                                      + "&cmd=" + httplib::detail::encode_query_param(cmd));
}

int FakeCustomerDisplay::SendTarget(std::uint16_t serverPort, const std::string& target)
{
    httplib::Client client("127.0.0.1", serverPort);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(10, 0);
    const auto result = client.Get(target.c_str());
    // Gives -1 when there is no connection or no reply within the timeouts; otherwise it returns
    // whatever status came back.
    return result ? result->status : -1;
}

} // namespace fakes

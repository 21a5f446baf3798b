// The local command server: loopback only, any path and method, the query in
// the order sent, and a stop on the UI thread while a handler waits for it.
#include "platform/LocalHttpServer.h"
#include "platform/Thread.h"

#include "fakes/display/FakeCustomerDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Listening sockets of this machine for a port, as "ADDRESS:PORT" in hex from /proc.
std::vector<std::string> ListeningAddresses(std::uint16_t port)
{
    // Each table row gives slot, local address, remote address and state; a socket counts when its
    // state is 0A (listening) and its local address ends in the port's four hex digits, e.g. port
    // 8080 gives "1F90". The IPv6 table is read too, so an IPv6 socket on the port shows up as a
    // second entry.
    std::vector<std::string> found;
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);   // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == portHex)
                found.push_back(local);
        }
    }
    return found;
}

// Ends the test binary if a stop deadlocks, instead of hanging the test run.
class Watchdog {
public:
    // Members are built in declaration order, so the mutex, condition variable and flag exist
    // before thread_, declared last, starts waiting on them; on timeout _Exit ends the process at
    // once, since a deadlocked thread could never be joined.
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
            std::unique_lock lock(mutex_);
            if (!released_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "watchdog: the stop deadlocked\n");
                std::_Exit(3);
            }
        })
    {
    }
    // The flag is set under the lock before the notify so the waiting thread cannot test it and
    // then miss the wake-up.
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread thread_;
};

TEST(LocalHttpServerTest, ListensOnLoopbackOnlyAndHandsOverTheQueryInOrder)
{
    std::mutex mutex;
    std::vector<LocalHttpRequest> seen;
    // The handler can run on another thread than the test body, so the list is guarded by the
    // mutex, which is also taken before reading it below.
    LocalHttpServer server([&](const LocalHttpRequest& request, LocalHttpReply&) {
        std::lock_guard lock(mutex);
        seen.push_back(request);
    });
    ASSERT_TRUE(server.Start(0)) << server.LastError();
    ASSERT_TRUE(server.Listening());

    const auto addresses = ListeningAddresses(server.Port());
    ASSERT_EQ(addresses.size(), 1u);
    // Start(0) leaves the port choice to the system, hence Port(); substr(9) skips the nine
    // characters of "0100007F:", so this passes only for the single listening socket on that
    // address.
    EXPECT_EQ(addresses.front(), "0100007F:" + addresses.front().substr(9)) << "not bound to 127.0.0.1 alone";

    // The two cmd values check that Param yields the first, and the percent-encoded mode must
    // arrive decoded.
    EXPECT_EQ(fakes::FakeCustomerDisplay::SendTarget(server.Port(),
                                                     "/any/path?mode=%E6%A5%BD%E5%A4%A9Pay&cmd=pay&cmd=return"),
              200);
    EXPECT_EQ(fakes::FakeCustomerDisplay::SendCommand(server.Port(), "Alipay", "return"), 200);

    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/any/path");
    EXPECT_EQ(seen[0].Param("mode"), "楽天Pay");
    EXPECT_EQ(seen[0].Param("cmd"), "pay") << "the first of two values counts";
    EXPECT_EQ(seen[1].Param("mode"), "Alipay");
    EXPECT_EQ(seen[1].Param("cmd"), "return");
    EXPECT_FALSE(seen[1].HasParam("missing"));
}

TEST(LocalHttpServerTest, TakenPortFailsCleanlyAndAFreedPortCanBeTakenAgain)
{
    LocalHttpServer first([](const LocalHttpRequest&, LocalHttpReply&) {});
    ASSERT_TRUE(first.Start(0)) << first.LastError();
    const auto port = first.Port();

    LocalHttpServer second([](const LocalHttpRequest&, LocalHttpReply&) {});
    // The port is still held by first, so this start fails and its error must name the port.
    EXPECT_FALSE(second.Start(port));
    EXPECT_FALSE(second.Listening());
    EXPECT_NE(second.LastError().find(std::to_string(port)), std::string::npos) << second.LastError();
    second.Stop();   // harmless on a server that never ran

    // Two dialogs in a row listen on the same port, one after the other.
    first.Stop();
    EXPECT_EQ(fakes::FakeCustomerDisplay::SendCommand(port, "Alipay", "return"), -1);
    ASSERT_TRUE(second.Start(port)) << second.LastError();
    EXPECT_EQ(fakes::FakeCustomerDisplay::SendCommand(port, "Alipay", "return"), 200);
}

TEST(LocalHttpServerTest, StopOnTheUiThreadWhileAHandlerWaitsForItDoesNotDeadlock)
{
    ASSERT_TRUE(IsUiThread());
    std::atomic<bool> handlerWaiting{false};
    std::atomic<int> ranOnUiThread{0};
    LocalHttpServer server([&](const LocalHttpRequest&, LocalHttpReply&) {
        handlerWaiting = true;
        // Synchronize must run this on the UI thread, which is the test body itself, so Stop below
        // has to let it run or the handler and Stop wait on each other.
        Synchronize([&] {
            if (IsUiThread())
                ++ranOnUiThread;
        });
    });
    ASSERT_TRUE(server.Start(0)) << server.LastError();
    const auto port = server.Port();

    auto command = std::async(std::launch::async,
                              [port] { return fakes::FakeCustomerDisplay::SendCommand(port, "Alipay", "return"); });
    // Wait without serving the UI queue, so the handler is surely blocked when Stop starts.
    for (int i = 0; i < 500 && !handlerWaiting; ++i)
        std::this_thread::sleep_for(10ms);
    // The loop above sleeps up to 500 × 10 ms without handling UI events, so the Synchronize call
    // is still pending when Stop begins.
    ASSERT_TRUE(handlerWaiting);

    {
        Watchdog watchdog(30s);
        server.Stop();
    }
    EXPECT_FALSE(server.Listening());
    // One run on the UI thread shows Stop served the pending call; the in-flight command then
    // still gets its 200.
    EXPECT_EQ(ranOnUiThread, 1);
    ASSERT_EQ(command.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(command.get(), 200);
    EXPECT_EQ(fakes::FakeCustomerDisplay::SendCommand(port, "Alipay", "return"), -1) << "still listening";
}

} // namespace

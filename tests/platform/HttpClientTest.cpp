// The gateway GET against the development gateway over real TLS on loopback.
#include "platform/HttpClient.h"
#include "platform/Url.h"

#include "Blackhole.h"
#include "GatewaySimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <set>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sim_ = new GatewaySimProcess;
        started_ = sim_->Start();
    }
    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(started_) << sim_->Output();
        ASSERT_TRUE(sim_->Reset());
    }

    static HttpOptions Trusting()
    {
        HttpOptions options;
        options.caFile = sim_->CaFile();
        return options;
    }
    static std::string ActivateUrl()
    {
        return Url::Build(sim_->BaseUrl(), "/Terminal/activate",
                          {{"mid", GatewaySimProcess::kMid},
                           {"key", GatewaySimProcess::kKey},
                           {"password", GatewaySimProcess::kPassword},
                           {"os", "7"}});
    }

    static inline GatewaySimProcess* sim_ = nullptr;
    static inline bool started_ = false;
};

// Sockets of this process connected to the loopback port.
int OpenConnectionsTo(int port)
{
    int open = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (const dirent* item = readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0' || fd == dirfd(folder))
            continue;
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == port)
            ++open;
    }
    closedir(folder);
    return open;
}

TEST_F(HttpClientTest, TrustedCaReachesTheGatewayByAddressAndByName)
{
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        HttpClient client(Trusting());
        const auto response = client.Get("https://" + host + ":" + std::to_string(sim_->Port()) + "/_sim/echo");
        ASSERT_TRUE(response.Ok()) << host << ": " << response.errorText;
        EXPECT_EQ(response.status, 200);
        const auto echo = nlohmann::json::parse(response.body);
        EXPECT_EQ(echo["userAgent"], "MV_Velumo");
        EXPECT_EQ(echo["method"], "GET");
    }
    HttpClient client(Trusting());
    const auto activated = client.Get(ActivateUrl());
    ASSERT_TRUE(activated.Ok()) << activated.errorText;
    EXPECT_EQ(nlohmann::json::parse(activated.body)["statusCode"], "0");
}

// A kept connection that the peer closes before any byte of reply would make
// libcurl send the request again on a new one. Each GET has its own
// connection, on one client as on clients holding one session share, so a
// lost reply is a failure of that one request.
TEST_F(HttpClientTest, ARequestWhoseReplyIsLostIsNeverSentAgain)
{
    const std::string listService = Url::Build(sim_->BaseUrl(), "/Terminal/listservice",
                                               {{"mid", GatewaySimProcess::kMid}, {"key", GatewaySimProcess::kKey}});
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "clients of one share" : "one client");
        ASSERT_TRUE(sim_->Reset());
        ASSERT_TRUE(sim_->Script({{"step", "listservice"}, {"reply", "drop"}}));
        HttpOptions options = Trusting();
        if (shared)
            options.share = std::make_shared<HttpSessionShare>();
        auto client = std::make_unique<HttpClient>(options);
        const auto next = [&] {
            if (shared)
                client = std::make_unique<HttpClient>(options);
            return client.get();
        };
        ASSERT_TRUE(next()->Get(ActivateUrl()).Ok());
        const auto lost = next()->Get(listService);
        EXPECT_EQ(lost.error, HttpError::Transfer) << lost.errorText;
        const auto answered = next()->Get(listService);
        EXPECT_TRUE(answered.Ok()) << answered.errorText;

        const nlohmann::json log = sim_->Log();
        ASSERT_EQ(log.size(), 3u) << log.dump();
        EXPECT_EQ(log[1]["status"], 0);
        EXPECT_NE(log[1]["connection"], log[0]["connection"]);
        EXPECT_NE(log[2]["connection"], log[1]["connection"]);
    }
}

// The rule behind the test above, whatever settings make it hold: a request
// never rides a connection that is already open (also after a reply that
// left it open to keep), and no connection outlives its reply to be ridden
// later. The requests' connections are told apart by their client ports.
TEST_F(HttpClientTest, EachRequestHasAConnectionOfItsOwnThatEndsWithItsReply)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "clients of one share" : "one client");
        ASSERT_TRUE(sim_->Reset());
        HttpOptions options = Trusting();
        if (shared)
            options.share = std::make_shared<HttpSessionShare>();
        // Every client stays alive to the end: none may keep a connection.
        std::vector<std::unique_ptr<HttpClient>> clients;
        for (int i = 0; i < 3; ++i) {
            if (clients.empty() || shared)
                clients.push_back(std::make_unique<HttpClient>(options));
            const auto response = clients.back()->Get(ActivateUrl());
            ASSERT_TRUE(response.Ok()) << response.errorText;
            EXPECT_EQ(OpenConnectionsTo(sim_->Port()), 0) << "request " << i + 1 << " left its connection open";
        }
        const nlohmann::json log = sim_->Log();
        ASSERT_EQ(log.size(), 3u) << log.dump();
        std::set<int> connections;
        for (const auto& entry : log)
            connections.insert(entry["connection"].get<int>());
        EXPECT_EQ(connections.size(), 3u) << log.dump();
    }
}

// Whether a failed request may have reached the peer: only what went out
// after the TLS handshake can have been acted on.
TEST_F(HttpClientTest, FailureTellsWhetherAnyOfTheRequestWentOut)
{
    Blackhole hole;
    struct Case {
        const char* what;
        nlohmann::json script;   // for the gateway's activate, or null
        std::string url;         // empty: the gateway's activate
        bool trusted;
        HttpError error;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"answered", nullptr, {}, true, HttpError::None, true},
        {"dropped without a reply", {{"step", "activate"}, {"reply", "drop"}}, {}, true, HttpError::Transfer, true},
        {"held past the limit", {{"step", "activate"}, {"reply", "hang"}, {"hangMs", 3000}}, {}, true,
         HttpError::Timeout, true},
        {"certificate not trusted", nullptr, {}, false, HttpError::Tls, false},
        {"connection refused", nullptr, "https://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/", true,
         HttpError::Connect, false},
        {"connect never answered", nullptr, "https://127.0.0.1:" + std::to_string(hole.Port()) + "/", true,
         HttpError::Timeout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.url.find(std::to_string(hole.Port())) != std::string::npos && !hole.Ready())
            continue; // this kernel completes connects to a full accept queue
        ASSERT_TRUE(sim_->Reset());
        if (!c.script.is_null()) {
            ASSERT_TRUE(sim_->Script(c.script));
        }
        HttpOptions options = c.trusted ? Trusting() : HttpOptions();
        options.connectTimeout = 500ms;
        options.totalTimeout = 1s;
        HttpClient client(options);
        const auto response = client.Get(c.url.empty() ? ActivateUrl() : c.url);
        EXPECT_EQ(response.error, c.error) << response.errorText;
        EXPECT_EQ(response.requestSent, c.sent);
    }
}

// A GET run in a forked child: its resident memory's high-water mark starts
// afresh (at what the child holds when forked), so the growth it shows is
// the fetch's own and not a peak this process reached before. The child
// sends the outcome back over a pipe.
struct IsolatedGet {
    bool ran = false;            // the child finished and reported
    HttpResponse response;       // body only while short: the child sends no more than 2 MiB
    std::uint64_t bodyBytes = 0;
    long long residentGrowth = 0;   // bytes the child's peak went past its resident size before the fetch
};

long long ResidentBytesNow()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// Reads `size` bytes unless the child stays silent past `deadline`.
bool ReadAll(int fd, void* data, size_t size, Clock::time_point deadline)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, int(left)) <= 0)
            return false;
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

IsolatedGet GetInAChild(const HttpOptions& options, const std::string& url)
{
    struct Header {
        int error;
        int requestSent;
        std::uint64_t bodyBytes;
        long long residentGrowth;
        std::uint32_t errorTextBytes;
        std::uint32_t sentBodyBytes;
    };
    constexpr std::uint64_t kMostSent = std::uint64_t(2) << 20;
    IsolatedGet got;
    int channel[2];
    if (::pipe(channel) != 0)
        return got;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return got;
    }
    if (child == 0) {
        ::close(channel[0]);
        const long long before = ResidentBytesNow();
        HttpResponse response;
        {
            HttpClient client(options);
            response = client.Get(url);
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const std::uint32_t sent = std::uint32_t(std::min<std::uint64_t>(response.body.size(), kMostSent));
        const Header header{int(response.error), response.requestSent ? 1 : 0, response.body.size(),
                            static_cast<long long>(usage.ru_maxrss) * 1024 - before,
                            std::uint32_t(response.errorText.size()), sent};
        const bool written = WriteAll(channel[1], &header, sizeof header)
            && WriteAll(channel[1], response.errorText.data(), response.errorText.size())
            && WriteAll(channel[1], response.body.data(), sent);
        // None of this process's exit handlers (the simulator's stop, gtest's report) is the child's.
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    const auto deadline = Clock::now() + 90s;
    Header header{};
    if (ReadAll(channel[0], &header, sizeof header, deadline)) {
        got.response.error = HttpError(header.error);
        got.response.requestSent = header.requestSent != 0;
        got.bodyBytes = header.bodyBytes;
        got.residentGrowth = header.residentGrowth;
        got.response.errorText.resize(header.errorTextBytes);
        got.response.body.resize(header.sentBodyBytes);
        got.ran = ReadAll(channel[0], got.response.errorText.data(), header.errorTextBytes, deadline)
            && ReadAll(channel[0], got.response.body.data(), header.sentBodyBytes, deadline);
    }
    ::close(channel[0]);
    if (!got.ran)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    got.ran = got.ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return got;
}

// However much a gateway sends, no more than the limit is read: a longer
// reply fails whole, and the transfer ends as soon as the limit is passed,
// so neither the client nor the gateway's stream gets anywhere near the
// reply's size. The gateway's log tells how much of its stream it wrote
// before the client hung up; the peak memory of a child that ran the GET
// alone, that the reply was never held.
TEST_F(HttpClientTest, AReplyPastTheLimitFailsWithoutBeingHeld)
{
    constexpr std::uint64_t kLimit = 1 << 20;
    constexpr std::uint64_t kHuge = std::uint64_t(256) << 20;
    HttpClient probe(Trusting());
    const auto plain = probe.Get(ActivateUrl());
    ASSERT_TRUE(plain.Ok()) << plain.errorText;
    const std::uint64_t room = kLimit - plain.body.size();

    struct Case {
        const char* what;
        std::uint64_t pad;
        bool chunked;
        HttpError error;
    };
    const Case cases[] = {
        {"exactly the limit, chunked", room, true, HttpError::None},
        {"one byte past, chunked", room + 1, true, HttpError::TooLarge},
        {"one byte past, length announced", room + 1, false, HttpError::TooLarge},
        {"256 MiB, chunked", kHuge, true, HttpError::TooLarge},
        {"256 MiB, length announced", kHuge, false, HttpError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim_->Reset());
        ASSERT_TRUE(sim_->Script({{"step", "activate"}, {"padBytes", c.pad}, {"padChunked", c.chunked}}));
        const IsolatedGet got = GetInAChild(Trusting(), ActivateUrl());
        ASSERT_TRUE(got.ran);
        const HttpResponse& response = got.response;
        EXPECT_EQ(response.error, c.error) << response.errorText;
        EXPECT_TRUE(response.requestSent);
        // Holding a reply of 256 MiB would take four times this.
        EXPECT_LT(got.residentGrowth, 64ll << 20);
        if (c.error == HttpError::None) {
            EXPECT_EQ(got.bodyBytes, kLimit);
            EXPECT_EQ(nlohmann::json::parse(response.body)["statusCode"], "0");
            continue;
        }
        EXPECT_EQ(got.bodyBytes, 0u);
        // The stream ends (and is logged) once the client has hung up.
        nlohmann::json sent;
        for (int i = 0; i < 100 && sent.is_null(); ++i) {
            const nlohmann::json log = sim_->Log();
            if (!log.empty() && log.back().contains("sentBytes"))
                sent = log.back()["sentBytes"];
            else
                std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(sent.is_number()) << sim_->Log().dump();
        EXPECT_LT(sent.get<std::uint64_t>(), std::uint64_t(64) << 20);
    }
}

TEST_F(HttpClientTest, UnverifiablePeerIsRefusedBeforeAnyRequestIsSent)
{
    QTemporaryDir dir;
    const std::string notPem = dir.filePath("not-a-ca.pem").toStdString();
    std::ofstream(notPem) << "this file holds no certificate\n";

    for (const std::string& caFile : {std::string(), dir.filePath("missing.pem").toStdString(), notPem}) {
        HttpOptions options;
        options.caFile = caFile;
        HttpClient client(options);
        const auto response = client.Get(ActivateUrl());
        EXPECT_EQ(response.error, HttpError::Tls) << "CA file '" << caFile << "': " << response.errorText;
        EXPECT_TRUE(response.body.empty());
    }
    EXPECT_TRUE(sim_->Log().empty()) << "a request reached the gateway without a verified peer";
}

TEST_F(HttpClientTest, CertificateForAnotherHostIsRefused)
{
    GatewaySimProcess other;
    ASSERT_TRUE(other.Start({"--cert-host", "gateway.other.invalid"})) << other.Output();
    HttpOptions options;
    options.caFile = other.CaFile();
    HttpClient client(options);
    const auto response = client.Get(other.BaseUrl() + "/_sim/echo");
    EXPECT_EQ(response.error, HttpError::Tls) << response.errorText;
}

TEST_F(HttpClientTest, QueryValuesArriveAsOneValueEachWhateverTheyHold)
{
    const Url::QueryItems items{
        {"qrCode", "2800&amount=1"},
        {"amount", "1000"},
        {"blank", "a b+c"},
        {"marks", "100%#?/=;"},
        {"japanese", "楽天Pay ￥1,000"},
        {"empty", ""},
    };
    HttpClient client(Trusting());
    const auto response = client.Get(Url::Build(sim_->BaseUrl(), "/_sim/echo", items));
    ASSERT_TRUE(response.Ok()) << response.errorText;
    const auto params = nlohmann::json::parse(response.body)["params"];
    ASSERT_EQ(params.size(), items.size()) << params.dump();
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(params[i][0], items[i].first);
        EXPECT_EQ(params[i][1], items[i].second);
    }
}

TEST_F(HttpClientTest, RepliesAreHandedBackAsTheyCameWhateverTheirStatus)
{
    std::string longJapanese;
    for (int i = 0; i < 1500; ++i)
        longJapanese += "あ";   // 4500 bytes: characters straddle every read boundary
    const struct {
        nlohmann::json script;
        long status;
        std::string body;
    } cases[] = {
        {{{"step", "activate"}, {"reply", "empty"}}, 200, ""},
        {{{"step", "activate"}, {"reply", "notjson"}}, 200, "Service temporarily unavailable"},
        {{{"step", "activate"}, {"reply", "raw"}, {"status", 200}, {"body", longJapanese}}, 200, longJapanese},
        {{{"step", "activate"}, {"reply", "raw"}, {"status", 302}, {"body", "moved"}}, 302, "moved"},
    };
    HttpClient client(Trusting());
    for (const auto& c : cases) {
        ASSERT_TRUE(sim_->Script(c.script));
        const auto response = client.Get(ActivateUrl());
        ASSERT_TRUE(response.Ok()) << c.script.dump() << ": " << response.errorText;
        EXPECT_EQ(response.status, c.status) << c.script.dump();
        EXPECT_EQ(response.body, c.body) << c.script.dump();
    }

    ASSERT_TRUE(sim_->Script({{"step", "activate"}, {"reply", "html500"}}));
    const auto page = client.Get(ActivateUrl());
    ASSERT_TRUE(page.Ok()) << page.errorText;
    EXPECT_EQ(page.status, 500);
    EXPECT_NE(page.body.find("<html>"), std::string::npos);
}

TEST_F(HttpClientTest, HungGatewayEndsInATimeoutNotAFrozenTill)
{
    ASSERT_TRUE(sim_->Script({{"step", "activate"}, {"reply", "hang"}, {"hangMs", 60000}}));
    HttpOptions options = Trusting();
    options.totalTimeout = 500ms;
    HttpClient client(options);
    const auto started = Clock::now();
    const auto response = client.Get(ActivateUrl());
    EXPECT_EQ(response.error, HttpError::Timeout) << response.errorText;
    EXPECT_LT(Clock::now() - started, 20s);
}

TEST_F(HttpClientTest, ZeroOrNegativeLimitsBecomeTheDefaultsNotWaitingForEver)
{
    HttpOptions options = Trusting();
    options.connectTimeout = 0ms;
    options.totalTimeout = -5ms;
    HttpClient client(options);
    EXPECT_EQ(client.Options().connectTimeout, HttpOptions().connectTimeout);
    EXPECT_EQ(client.Options().totalTimeout, HttpOptions().totalTimeout);
    EXPECT_GT(client.Options().totalTimeout, 0ms);
    EXPECT_TRUE(client.Get(ActivateUrl()).Ok());
}

TEST_F(HttpClientTest, ConnectLimitEndsAConnectThatIsNeverAnswered)
{
    Blackhole hole;
    if (!hole.Ready())
        GTEST_SKIP() << "this kernel completes connects to a full accept queue";
    HttpOptions options = Trusting();
    options.connectTimeout = 300ms;
    HttpClient client(options);
    const auto started = Clock::now();
    const auto response = client.Get("https://127.0.0.1:" + std::to_string(hole.Port()) + "/");
    EXPECT_EQ(response.error, HttpError::Timeout) << response.errorText;
    EXPECT_LT(Clock::now() - started, 20s);
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsTheRequestAtOnceAndForGood)
{
    ASSERT_TRUE(sim_->Script({{"step", "activate"}, {"reply", "hang"}, {"hangMs", 60000}}));
    HttpClient client(Trusting());
    auto running = std::async(std::launch::async, [&] { return client.Get(ActivateUrl()); });

    // Abort only once the request hangs inside the gateway.
    for (int i = 0; i < 500 && sim_->Log().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(sim_->Log().empty()) << "the request never reached the gateway";
    const auto aborted = Clock::now();
    client.Abort();
    ASSERT_EQ(running.wait_for(20s), std::future_status::ready) << "Abort did not end the request";
    EXPECT_LT(Clock::now() - aborted, 5s);
    EXPECT_EQ(running.get().error, HttpError::Aborted);

    const auto later = client.Get(ActivateUrl());
    EXPECT_EQ(later.error, HttpError::Aborted);
    EXPECT_EQ(sim_->Log().size(), 1u) << "an aborted client sent another request";
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreRequested)
{
    HttpClient client(Trusting());
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "127.0.0.1/_sim/echo", ""})
        EXPECT_EQ(client.Get(url).error, HttpError::InvalidUrl) << url;
}

} // namespace

// The customer display's channel: the amount POST and the Init GET against the
// display stand-in on loopback.
#include "platform/HttpClient.h"

#include "Blackhole.h"
#include "fakes/display/FakeCustomerDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace platform;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Builds the amount request for a given port; later checks read its query parameters by name.
std::string AmountUrl(std::uint16_t port)
{
    return "http://localhost:" + std::to_string(port)
        + "/?mode=DisplayAlipay&cmd=Kingaku&QRPayPort=52003&PaymentOperator=1";
}

TEST(HttpClientLocalPostTest, AmountReachesTheDisplayWithTheWholeUrlOnTheRequestLine)
{
    fakes::FakeCustomerDisplay display(0);
    ASSERT_TRUE(display.Start());
    const std::string url = AmountUrl(display.Port());
    // The body holds non-ASCII characters, and the display must receive exactly these bytes.
    const std::string body = R"({"amountYen":"￥1,234,567"})";

    // What is checked here is the request itself, so a loaded machine must not
    // trip the 100 ms bounds (they have tests of their own below).
    LocalPostOptions roomy;
    roomy.connectLimit = 5s;
    roomy.sendLimit = 5s;
    HttpClient client;
    const auto response = client.PostNoReply(url, body, roomy);
    EXPECT_TRUE(response.Ok()) << response.errorText;

    ASSERT_TRUE(display.WaitForRequests(1, 5s));
    const auto seen = display.Requests().front();
    EXPECT_EQ(seen.method, "POST");
    // The request line carries the whole absolute URL, scheme and host included, not just the path
    // and query.
    EXPECT_EQ(seen.target, url);
    EXPECT_EQ(seen.Param("mode"), "DisplayAlipay");
    EXPECT_EQ(seen.Param("QRPayPort"), "52003");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.contentType, "application/json");
    EXPECT_EQ(seen.userAgent, "MV_Velumo");
}

TEST(HttpClientLocalPostTest, UrlWithoutAUsablePortGoesToTheDefaultPort)
{
    fakes::FakeCustomerDisplay display(0);
    ASSERT_TRUE(display.Start());
    LocalPostOptions options;
    options.defaultPort = display.Port();
    options.connectLimit = 5s; // the port rule is under test, not the bounds
    options.sendLimit = 5s;
    HttpClient client;
    // With no port, a non-numeric port, or one above 65535, each request must go to defaultPort.
    // For the third URL only its parameter is compared, not the whole target.
    for (const std::string url : {"http://localhost/?n=1", "http://localhost:abc/?n=2", "http://localhost:99999/?n=3"})
        client.PostNoReply(url, "{}", options);

    ASSERT_TRUE(display.WaitForRequests(3, 5s));
    const auto seen = display.Requests();
    EXPECT_EQ(seen[0].target, "http://localhost/?n=1");
    EXPECT_EQ(seen[1].target, "http://localhost:abc/?n=2");
    EXPECT_EQ(seen[2].Param("n"), "3");
}

TEST(HttpClientLocalPostTest, MissingOrSilentDisplayCostsOnlyTheShortLimits)
{
    fakes::FakeCustomerDisplay slow(0);
    ASSERT_TRUE(slow.Start());
    slow.SetReplyDelay(30s);
    // The blackhole may fail to fill its accept queue, so its case is added only when Ready
    // reports it works.
    Blackhole hole;

    struct Case {
        const char* what;
        std::uint16_t port;
        HttpError error;
    };
    // A refused connect must report Connect. A display that accepts and reads but never answers,
    // or a connect that never completes, must report Timeout. With the default limits each case
    // must take well under the 30-second reply delay.
    std::vector<Case> cases{
        {"nobody listens", UnusedLoopbackPort(), HttpError::Connect},
        {"the display never answers", slow.Port(), HttpError::Timeout},
    };
    if (hole.Ready())
        cases.push_back({"the connect is never answered", hole.Port(), HttpError::Timeout});

    HttpClient client;
    for (const auto& c : cases) {
        const auto started = Clock::now();
        const auto response = client.PostNoReply(AmountUrl(c.port), R"({"amountYen":"￥1,000"})");
        EXPECT_EQ(response.error, c.error) << c.what << ": " << response.errorText;
        EXPECT_LT(Clock::now() - started, 5s) << c.what;
    }
    // The silent display still got the amount: only its answer was not waited for.
    ASSERT_TRUE(slow.WaitForRequests(1, 1s));
    EXPECT_EQ(slow.Requests().front().body, R"({"amountYen":"￥1,000"})");
}

TEST(HttpClientLocalPostTest, OnlyPlainHttpWithASafeRequestLineIsSent)
{
    fakes::FakeCustomerDisplay display(0);
    ASSERT_TRUE(display.Start());
    const std::string base = "http://localhost:" + std::to_string(display.Port());
    HttpClient client;
    // A non-http scheme, a URL carrying CR LF with a second request line, or a tab must all be
    // refused as InvalidUrl.
    for (const std::string& url : {"https://localhost:" + std::to_string(display.Port()) + "/?a=1",
                                  base + "/?a=1 HTTP/1.1\r\nX-Forged: 1\r\n\r\nPOST /",
                                  base + "/?a=1\tb",
                                  std::string("file:///tmp/display")}) {
        EXPECT_EQ(client.PostNoReply(url, "{}").error, HttpError::InvalidUrl) << url;
    }
    // Nothing reaches the display within 200 ms, so these URLs are rejected before any connection
    // is made.
    EXPECT_FALSE(display.WaitForRequests(1, 200ms));
}

TEST(HttpClientLocalPostTest, InitGetReachesTheDisplayOverPlainHttp)
{
    fakes::FakeCustomerDisplay display(0);
    ASSERT_TRUE(display.Start());
    HttpClient client;
    // A Get over plain http must arrive as a GET with its query parameters intact.
    const auto response = client.Get("http://localhost:" + std::to_string(display.Port())
                                     + "/?operateType=3&mode=Alipay&cmd=Init&refundFee=5000");
    EXPECT_TRUE(response.Ok()) << response.errorText;
    ASSERT_TRUE(display.WaitForRequests(1, 5s));
    const auto seen = display.Requests().front();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.Param("operateType"), "3");
    EXPECT_EQ(seen.Param("refundFee"), "5000");
}

} // namespace

/*
 * Table-driven tests of platform::Url: percent-encoding, joining a base, a path and query items,
 * reading the scheme, and splitting a local http URL into host and port. Each case carries its
 * input in the failure message, so a failing row names itself. The LocalPeer cases check that a
 * port that is missing, empty, not numeric, 0 or 70000 gives way to the default passed in, and
 * that inputs without an http scheme or a host give no peer at all.
 */
#include "platform/Url.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(UrlTest, EncodeLeavesOnlyUnreservedCharactersAsTheyAre)
{
    // The last row builds its string with an explicit length of 4 so the NUL byte is part of the
    // value and must come out as %00. The non-ASCII row checks that each UTF-8 byte is written as
    // its own upper-case %XX.
    const struct {
        std::string value;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"2800&amount=1", "2800%26amount%3D1"},
        {"a b+c", "a%20b%2Bc"},
        {"100%#?/", "100%25%23%3F%2F"},
        {"楽天Pay", "%E6%A5%BD%E5%A4%A9Pay"},
        {std::string("\r\n\0x", 4), "%0D%0A%00x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Url::Encode(c.value), c.encoded) << c.value;
}

TEST(UrlTest, BuildKeepsTheOrderOfItemsAndEncodesEveryValue)
{
    // Base and path are joined as given, then "?" and the items in list order, separated by "&".
    // Only the values are encoded: "M 1" becomes "M%201" and "28&amount=1" becomes
    // "28%26amount%3D1".
    EXPECT_EQ(Url::Build("https://gw.example/api", "/gw/request",
                         {{"mid", "M 1"}, {"amount", "1000"}, {"qrCode", "28&amount=1"}}),
              "https://gw.example/api/gw/request?mid=M%201&amount=1000&qrCode=28%26amount%3D1");
    // With no items no "?" is added.
    EXPECT_EQ(Url::Build("https://gw.example", "/Terminal/listservice", {}), "https://gw.example/Terminal/listservice");
    // An empty value still writes its "=", so "a" gives "a=".
    EXPECT_EQ(Url::BuildQuery({{"a", ""}, {"b", "="}}), "a=&b=%3D");
}

TEST(UrlTest, SchemeIsLowerCasedAndOnlyHttpsCountsAsHttps)
{
    // The scheme is the text before "://", lower-cased. No "://", nothing before it, or a leading
    // digit ("1http") all give an empty scheme and so no https.
    const struct {
        const char* url;
        const char* scheme;
        bool https;
    } cases[] = {
        {"https://127.0.0.1:443/x", "https", true},
        {"HTTPS://gw.example/", "https", true},
        {"http://localhost:52000/", "http", false},
        {"file:///etc/passwd", "file", false},
        {"gw.example/path", "", false},
        {"://gw.example", "", false},
        {"1http://gw.example", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Url::Scheme(c.url), c.scheme) << c.url;
        EXPECT_EQ(Url::IsHttps(c.url), c.https) << c.url;
    }
}

TEST(UrlTest, LocalPeerFallsBackToTheDefaultPortForAMissingOrUnusablePort)
{
    const struct {
        const char* url;
        const char* host;
        int port;
    } cases[] = {
        {"http://localhost:52000/?mode=DisplayAlipay&cmd=Kingaku", "localhost", 52000},
        {"http://localhost:60001/", "localhost", 60001},
        {"http://localhost/?mode=x", "localhost", 52000},
        {"http://localhost:/", "localhost", 52000},
        {"http://localhost:abc/?mode=x", "localhost", 52000},
        {"http://localhost:70000/", "localhost", 52000},
        {"http://localhost:0/", "localhost", 52000},
        {"http://127.0.0.1:8080?x=1", "127.0.0.1", 8080},
        {"http://user:pw@127.0.0.1:8081/", "127.0.0.1", 8081},
        {"http://[::1]:8082/", "::1", 8082},
    };
    for (const auto& c : cases) {
        const auto peer = Url::LocalPeer(c.url, 52000);
        ASSERT_TRUE(peer.has_value()) << c.url;
        EXPECT_EQ(peer->host, c.host) << c.url;
        EXPECT_EQ(peer->port, c.port) << c.url;
    }
    // Rejected in turn: an empty host, a scheme other than http, no scheme at all, and an IPv6
    // bracket that is never closed.
    for (const char* bad : {"http://:80/", "ftp://localhost/", "localhost:52000", "http://[::1/"})
        EXPECT_FALSE(Url::LocalPeer(bad, 52000).has_value()) << bad;
}

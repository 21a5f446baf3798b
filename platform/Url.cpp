/*
 * Builds percent-encoded query strings and full request URLs, and reads the scheme and the host
 * and port out of a URL text. Encode feeds BuildQuery, which feeds Build. Scheme feeds both
 * IsHttps and LocalPeer, so LocalPeer only parses text whose scheme has already been checked. No
 * function keeps state between calls.
 */
#include "platform/Url.h"

#include <cctype>

namespace platform::Url {

namespace {

bool IsUnreserved(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string Encode(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte grows to at most three characters, so one reservation covers the worst case.
    out.reserve(value.size() * 3);
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // The c < 0x80 test keeps every non-ASCII byte encoded, whatever the current C locale
        // counts as alphanumeric. Each UTF-8 byte is encoded on its own, so "é" (C3 A9) becomes
        // "%C3%A9".
        if (IsUnreserved(c) && c < 0x80) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string BuildQuery(const QueryItems& items)
{
    std::string out;
    for (const auto& [key, value] : items) {
        // The separator goes only between pairs, so an empty list gives "" and one pair with an
        // empty value gives "k=".
        if (!out.empty())
            out += '&';
        out += Encode(key);
        out += '=';
        out += Encode(value);
    }
    return out;
}

std::string Build(std::string_view base, std::string_view path, const QueryItems& items)
{
    std::string out(base);
    out += path;
    if (!items.empty()) {
        out += '?';
        out += BuildQuery(items);
    }
    return out;
}

std::string Scheme(std::string_view url)
{
    const auto colon = url.find("://");
    // With no "://", or nothing before it as in "://host", there is no scheme.
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool allowed = std::isalpha(c) != 0
            || (i > 0 && (std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.'));
        if (!allowed || c >= 0x80)
            return {};
        scheme += ToLowerAscii(url[i]);
    }
    return scheme;
}

bool IsHttps(std::string_view url)
{
    return Scheme(url) == "https";
}

std::optional<HostPort> LocalPeer(std::string_view url, std::uint16_t defaultPort)
{
    const std::string scheme = Scheme(url);
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    // scheme.size() equals the position of "://", because Scheme returns one character per
    // character before it, so adding 3 lands just after the separator.
    std::string_view authority = url.substr(scheme.size() + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    HostPort peer;
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        // "[::1]:8080" gives host "::1" and port text "8080". "[]" gives an empty host, which is
        // refused below.
        peer.host = std::string(authority.substr(1, close - 1));
        const auto rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() == ':')
            portText = rest.substr(1);
    } else {
        const auto colon = authority.find(':');
        peer.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
    }
    if (peer.host.empty())
        return std::nullopt;

    // A port that is no number falls back to the default rather than failing the
    // request; a number outside 1..65535 would otherwise wrap to an unrelated port.
    unsigned long port = 0;
    // Allowing at most five digits keeps the sum within 99999, so it cannot overflow. "080" reads
    // as 80, while "", "80a" and "123456" take defaultPort.
    bool numeric = !portText.empty() && portText.size() <= 5;
    for (char c : portText) {
        if (c < '0' || c > '9') {
            numeric = false;
            break;
        }
        port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    peer.port = (numeric && port >= 1 && port <= 65535) ? static_cast<std::uint16_t>(port) : defaultPort;
    return peer;
}

} // namespace platform::Url

// Small URL helpers for the HTTP workers: query building with every value
// percent-encoded, the scheme of a URL, and the host and port of a local peer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::Url {

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~,
// so a value holding "&", "=", "+", "#", "%", blanks or UTF-8 travels as one value.
std::string Encode(std::string_view value);

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// "k1=v1&k2=v2" in the given order, keys and values encoded.
std::string BuildQuery(const QueryItems& items);

// base + path + "?" + BuildQuery(items).
std::string Build(std::string_view base, std::string_view path, const QueryItems& items);

// Lower-cased scheme ("https", "http"), or empty when the text has none.
std::string Scheme(std::string_view url);

// True only for an https URL; gateway requests refuse anything else.
bool IsHttps(std::string_view url);

struct HostPort {
    std::string host;   // without brackets for an IPv6 literal
    std::uint16_t port = 0;
};

// Host and port of an http(s) URL. A missing port, or a port text that is not a
// number from 1 to 65535, gives defaultPort. Nothing for a URL without a host.
std::optional<HostPort> LocalPeer(std::string_view url, std::uint16_t defaultPort);

} // namespace platform::Url

#include "platform/LoopbackServer.h"

#include <httplib.h>

namespace platform {

QueryPairs ParseQueryInOrder(const std::string& target)
{
    QueryPairs items;
    const auto question = target.find('?');
    if (question == std::string::npos)
        return items;
    std::string query = target.substr(question + 1);
    if (const auto hash = query.find('#'); hash != std::string::npos)
        query.resize(hash);
    std::size_t start = 0;
    // The "<=" also visits the text after a final "&". Empty items, as in "a&&b", are dropped, and
    // "k" without "=" gives an empty value.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            const auto equals = item.find('=');
            const std::string key = item.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
            items.emplace_back(httplib::detail::decode_url(key, true), httplib::detail::decode_url(value, true));
        }
        start = end + 1;
    }
    return items;
}

void PrepareLoopbackServer(httplib::Server& server)
{
    server.set_address_family(AF_INET);
    // Set on the listening socket; every accepted connection inherits it.
    server.set_tcp_nodelay(true);
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

int BindLoopback(httplib::Server& server, std::uint16_t port)
{
    if (port == 0)
        return server.bind_to_any_port("127.0.0.1");
    // A fixed port is returned as given on success; any failure becomes -1, as in the free-port
    // case.
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

} // namespace platform

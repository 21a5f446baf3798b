// What every HTTP server of ours on this machine has in common: the listening
// socket on 127.0.0.1, and the query of a request target in the order sent.
// Shared by LocalHttpServer, the development gateway and the test stand-ins,
// so that a fix to either reaches all of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace platform {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The query of a request target split into percent-decoded pairs ('+' is a
// blank), in the order the peer sent them; a fragment is not part of it. The
// server component's own map is sorted, which loses that order.
QueryPairs ParseQueryInOrder(const std::string& target);

// IPv4, SO_REUSEADDR without SO_REUSEPORT (rebinding right after a stop works,
// a port another program holds is refused rather than shared), and
// TCP_NODELAY: the component writes a reply's head and body separately, and
// without it the body waits for the peer's delayed acknowledgement (about
// 40 ms on Linux) on every exchange.
void PrepareLoopbackServer(httplib::Server& server);

// Binds 127.0.0.1:port, or a free port for 0. Returns the bound port, or -1.
int BindLoopback(httplib::Server& server, std::uint16_t port);

} // namespace platform

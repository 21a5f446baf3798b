// A loopback port whose connects never complete: a listener that never
// accepts, with its accept queue already full, makes the kernel drop further
// connection attempts. It shows that a connect limit holds.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

class Blackhole {
public:
    Blackhole()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener_, 0) != 0
            || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Fill the queue until a connect stays pending: from then on every connect hangs.
        for (int i = 0; i < 16 && !ready_; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            fcntl(s, F_SETFL, O_NONBLOCK);
            fillers_.push_back(s);
            connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd wait{s, POLLOUT, 0};
            ready_ = poll(&wait, 1, 100) == 0;
        }
    }
    ~Blackhole()
    {
        for (int s : fillers_)
            close(s);
        if (listener_ >= 0)
            close(listener_);
    }
    Blackhole(const Blackhole&) = delete;
    Blackhole& operator=(const Blackhole&) = delete;

    bool Ready() const { return ready_; }
    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};

// A loopback port nobody listens on (bound for a moment, then released).
inline std::uint16_t UnusedLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

/*
 * Accepts connections on a loopback port, opens one to the target for each, and copies bytes both
 * ways until either side ends, which closes both. One thread does all of this in run() and alone
 * holds the connected sockets; other threads steer it through the atomic flags and read the atomic
 * byte count.
 */
#include "support/tcprelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// With no traffic, bounds how long run() takes to notice m_quit or a changed m_forwarding, as
// nothing wakes it for them.
constexpr int kPollMs = 20;

struct Pair
{
    int client;
    int server;
};

// Moves what one side has to the other; false when either side closed.
bool pass(int from, int to, std::atomic<long long> &relayed)
{
    char buf[65536];
    const ssize_t got = ::recv(from, buf, sizeof buf, 0);
    if (got <= 0)
        return false;
    // send() may take just part: if 40000 of 65536 bytes go, the next turn sends the remaining
    // 25536. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
    // end the test program.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = ::send(to, buf + sent, size_t(got - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    relayed += got;
    return true;
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : m_target(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname() below reads it back.
    a.sin_port = 0;
    socklen_t length = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    // The thread must be joined before the listener is closed, since run() still polls and accepts
    // on it.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

int TcpRelay::connectTarget() const
{
    const int s4 = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(m_target));
    if (s4 >= 0 && ::connect(s4, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return s4;
    if (s4 >= 0)
        ::close(s4);
    const int s6 = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 b{};
    b.sin6_family = AF_INET6;
    b.sin6_addr = in6addr_loopback;
    b.sin6_port = htons(uint16_t(m_target));
    if (s6 >= 0 && ::connect(s6, reinterpret_cast<sockaddr *>(&b), sizeof b) == 0)
        return s6;
    if (s6 >= 0)
        ::close(s6);
    return -1;
}

void TcpRelay::run()
{
    std::vector<Pair> pairs;
    while (!m_quit) {
        if (!m_forwarding) {
            ::usleep(kPollMs * 1000);
            continue;
        }
        // Slot 0 is the listener; pair i has its client at 1 + 2i and its server at 2 + 2i, so
        // pair 1 sits at 3 and 4.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), kPollMs) <= 0)
            continue;
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const pollfd &c = fds[1 + 2 * i];
            const pollfd &s = fds[2 + 2 * i];
            bool open = true;
            // A pause asked meanwhile holds what is waiting where it is.
            if (open && m_forwarding && (c.revents & (POLLIN | POLLHUP | POLLERR)))
                open = pass(pairs[i].client, pairs[i].server, m_relayed);
            if (open && m_forwarding && (s.revents & (POLLIN | POLLHUP | POLLERR)))
                open = pass(pairs[i].server, pairs[i].client, m_relayed);
            if (open) {
                kept.push_back(pairs[i]);
            } else {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            }
        }
        pairs = std::move(kept);
        // Accepted last, because a pair added before the loop above would have no slot in fds.
        if (m_forwarding && (fds[0].revents & POLLIN)) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            const int server = client >= 0 ? connectTarget() : -1;
            if (server >= 0)
                pairs.push_back({client, server});
            else if (client >= 0)
                ::close(client);
        }
    }
    for (const Pair &p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}

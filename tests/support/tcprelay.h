#pragma once

#include <atomic>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 between a client and a server of this machine, for tests of
// a network that stalls: while stopped it neither reads nor writes nor accepts, so both
// ends wait as they do when a cable is pulled (no reset, no close); resumed, what was
// held goes through. Runs on a thread of its own, so it keeps relaying while the test's
// thread waits inside a call.
class TcpRelay final
{
public:
    // Relays to `targetPort` on 127.0.0.1, or on ::1 where the server listens there alone.
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // 0 when it could not listen.
    int port() const { return m_port; }
    void stopForwarding() { m_forwarding = false; }
    void resumeForwarding() { m_forwarding = true; }
    // Bytes relayed either way since it started.
    long long relayed() const { return m_relayed; }

private:
    void run();
    int connectTarget() const;

    int m_target;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_forwarding{true};
    std::atomic<bool> m_quit{false};
    std::atomic<long long> m_relayed{0};
    std::thread m_thread;
};

#pragma once

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Bounds a wait on the database server that the connection's own socket options cannot
// bound: a server whose processes stopped (or a network that swallows everything) leaves the
// kernel answering, so keepalives pass and the statement waits for ever. While a statement
// runs, a thread of its own looks after `silence` whether the server still takes a new
// connection (a ping, no login); when it does not, the statement's socket is shut, the
// driver sees the connection lost, and the statement fails as after any loss. A server that
// answers the ping is only slow: the statement goes on, bounded by its statement time-out.
// Armed and disarmed on the connection's thread, at the cost of a lock each: the thread
// looks four times in each silence whether a statement has waited that long.
class ServerWatch
{
public:
    // `pingText`: the connection's libpq keywords with a short connect_timeout.
    ServerWatch(QByteArray pingText, std::chrono::milliseconds silence);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Watches the socket `fd` until disarm.
    void arm(int fd);
    void disarm();
    // How many statements it gave up since it was made (for tests).
    int givenUp() const;

private:
    void run();

    const QByteArray m_pingText;
    const std::chrono::milliseconds m_silence;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_fd = -1;
    std::uint64_t m_armed = 0; // the arming's number; 0 while disarmed
    std::uint64_t m_count = 0;
    std::chrono::steady_clock::time_point m_armedAt;
    int m_givenUp = 0;
    bool m_stop = false;
    std::thread m_thread;
};

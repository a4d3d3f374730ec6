#pragma once

#include "ServerWaitNotice.h"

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
// Each statement also has an end of its own, kept on this clock: a connection that stalls while
// the server answers others (a stuck path, a pooler that hangs) passes every ping, so past its
// end the statement is given up the same way.
// A statement of the window thread that has waited `noticeAfter` shows a ServerWaitNotice,
// started, looked after and ended on this thread; its "İptal" gives the statement up as the
// bound does, and the notice is ended as soon as the statement ends.
// Armed and disarmed on the connection's thread, at the cost of a lock each: the thread
// looks four times in each silence whether a statement has waited that long.
class ServerWatch
{
public:
    // `pingText`: the connection's libpq keywords with a short connect_timeout.
    ServerWatch(QByteArray pingText, std::chrono::milliseconds silence, std::chrono::milliseconds noticeAfter);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Watches the socket `fd` until disarm; the statement is given up once it has waited `end`
    // (none when zero or less).
    void arm(int fd, std::chrono::milliseconds end);
    void disarm();
    // How many statements it gave up since it was made, "İptal" and their ends included.
    int givenUp() const;
    // How many of them reached their end while the server still answered pings.
    int endsReached() const;
    // How many notices it started, and how many of them ended through "İptal" (for tests).
    int noticesShown() const;
    int noticesCancelled() const;

private:
    void run();
    void giveUp();

    const QByteArray m_pingText;
    const std::chrono::milliseconds m_silence;
    const std::chrono::milliseconds m_noticeAfter;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_fd = -1;
    std::uint64_t m_armed = 0; // the arming's number; 0 while disarmed
    std::uint64_t m_count = 0;
    std::chrono::steady_clock::time_point m_armedAt;   // looked at again after a ping answered
    std::chrono::steady_clock::time_point m_startedAt; // the statement's start
    std::chrono::milliseconds m_end{0};                // the statement's own end; 0: none
    bool m_noticeWanted = false;                       // for this arming
    std::uint64_t m_noticeFor = 0;                     // the arming a notice was started for
    ServerWaitNotice m_notice;
    bool m_woken = false;
    int m_givenUp = 0;
    int m_endsReached = 0;
    int m_noticesShown = 0;
    int m_noticesCancelled = 0;
    bool m_stop = false;
    std::thread m_thread;
};

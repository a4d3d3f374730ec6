#pragma once

// A relay on 127.0.0.1 in front of the database server that counts the round trips of the
// connections made through it: a round trip begins where a client sends after the server
// answered it (or sends first). Counting on the wire, it sees what a program's data layer
// really sends, whichever way it sends it. Relays on a thread of its own until destroyed, with
// blocking writes: for the small exchanges of one save, not for bulk data. The count may be
// read from any thread.

#include <QString>
#include <atomic>
#include <thread>

class RoundTripProxy
{
public:
    // Relays to the server at `host` (a name or address; a folder, starting with "/", holds the
    // server's local socket) and `port`. Throws std::runtime_error when it cannot listen.
    RoundTripProxy(const QString& host, int port);
    ~RoundTripProxy();
    RoundTripProxy(const RoundTripProxy&) = delete;
    RoundTripProxy& operator=(const RoundTripProxy&) = delete;

    // The port on 127.0.0.1 that clients connect to.
    int port() const { return m_port; }
    // Round trips of every connection since the relay started.
    long roundTrips() const { return m_roundTrips.load(); }

    // The relay in front of the server that the PG* variables name.
    static QString Server_Host();
    static int Server_Port();

private:
    void run();
    int connectUpstream() const;

    QString m_host;
    int m_serverPort = 0;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<long> m_roundTrips{0};
    std::thread m_thread;
};

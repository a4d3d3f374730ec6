/*
 * Relays local TCP connections to a PostgreSQL server and counts how often the conversation turns
 * from server back to client, which gives the number of round trips. The constructor opens a
 * loopback listener and starts one thread, which accepts clients, pairs each with its own server
 * connection from connectUpstream(), and copies bytes both ways unparsed. The destructor ends that
 * thread through a pipe before it closes the shared descriptors. Two static helpers read the
 * server's host and port from the environment.
 */
#include "RoundTripProxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

RoundTripProxy::RoundTripProxy(const QString& host, int port) : m_host(host), m_serverPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one at bind, and getsockname() then writes
    // it back into this struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("the round-trip relay cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, because run() polls the listener and the wake pipe as soon as it begins.
    m_thread = std::thread([this] { run(); });
}

RoundTripProxy::~RoundTripProxy()
{
    // One byte makes the pipe readable and ends the endless poll in run(). Closing waits until
    // after the join, so the thread never polls a closed descriptor.
    const char stop = 0;
    (void)!::write(m_wake[1], &stop, 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QString RoundTripProxy::Server_Host()
{
    const QString host = qEnvironmentVariable("PGHOST");
    return host.isEmpty() ? QStringLiteral("/var/run/postgresql") : host;
}

int RoundTripProxy::Server_Port()
{
    // Yields 0 when the variable is unset or not a number, so both cases fall back to 5432.
    const int port = qEnvironmentVariableIntValue("PGPORT");
    return port > 0 ? port : 5432;
}

int RoundTripProxy::connectUpstream() const
{
    // A host starting with a slash is a socket directory: /var/run/postgresql with port 5432 gives
    // /var/run/postgresql/.s.PGSQL.5432.
    if (m_host.startsWith(QLatin1Char('/'))) {
        const QByteArray path = (m_host + QStringLiteral("/.s.PGSQL.%1").arg(m_serverPort)).toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An equal length is refused too, which keeps room for the terminating zero that the
        // zeroed struct supplies.
        if (size_t(path.size()) >= sizeof address.sun_path)
            return -1;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(m_host.toLocal8Bit().constData(), QByteArray::number(m_serverPort).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Tries the resolved addresses in order and stops at the first that connects; a failed one
    // resets fd to -1 so that the loop goes on.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Turns off Nagle's algorithm, so small messages are not held back and the relay adds less
        // delay.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

void RoundTripProxy::run()
{
    struct Link {
        int client;
        int server;
        bool answered; // the server spoke since the client last did
    };
    std::vector<Link> links;
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Link& l : links) {
            fds.push_back({l.client, POLLIN, 0});
            fds.push_back({l.server, POLLIN, 0});
        }
        // An interrupted poll lands here too, and the set is simply rebuilt.
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            // Connects on the relay thread, so existing links wait until this returns.
            const int server = client >= 0 ? connectUpstream() : -1;
            if (server >= 0) {
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                // Starting as answered makes the client's first bytes count as a trip.
                links.push_back({client, server, true});
            } else if (client >= 0) {
                ::close(client);
            }
        }
        std::vector<Link> open;
        for (size_t i = 0; i < links.size(); ++i) {
            Link l = links[i];
            bool closed = false;
            for (const bool fromClient : {true, false}) {
                const pollfd& p = fds[2 + 2 * i + (fromClient ? 0 : 1)];
                if (closed || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(p.fd, buffer, sizeof buffer);
                // End of stream or an error on either side closes both, so there is no half-open
                // link.
                if (got <= 0) {
                    closed = true;
                    continue;
                }
                // Only the first client read after a server reply counts: a request arriving in
                // two reads before any reply adds 1, not 2.
                if (fromClient && l.answered)
                    ++m_roundTrips;
                l.answered = !fromClient;
                // A write may take only part of the buffer, so the rest is sent from where it
                // stopped.
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t n = ::write(fromClient ? l.server : l.client, buffer + sent, size_t(got - sent));
                    if (n <= 0) {
                        closed = true;
                        break;
                    }
                    sent += n;
                }
            }
            if (closed) {
                ::close(l.client);
                ::close(l.server);
            } else {
                open.push_back(l);
            }
        }
        links.swap(open);
    }
    for (const Link& l : links) {
        ::close(l.client);
        ::close(l.server);
    }
}

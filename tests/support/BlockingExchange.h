#pragma once

#include <QByteArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// One request to 127.0.0.1:`port` on a fresh connection, from a thread that has no event loop
// (the test's own thread serves the pages meanwhile): everything the server sent until it
// closed. Empty when nothing came within a minute.
inline QByteArray Blocking_Exchange(quint16 port, const QByteArray& request)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return {};
    timeval limit{60, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray received;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
        && ::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[16384];
        ssize_t got = 0;
        while ((got = ::recv(s, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, got);
    }
    ::close(s);
    return received;
}

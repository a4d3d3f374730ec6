/*
 * Relays bytes between accepted clients and the PostgreSQL server from a single thread, and breaks
 * the relay on request. The constructor opens the listening socket and the wake pipe and then
 * starts run, which polls the sockets and moves one buffer at a time. The controls only set atomic
 * flags or the marker under its mutex; run acts on them as it loops. The list of pairs has no
 * lock, because the thread alone uses it until the destructor has joined it.
 */
#include "TcpProxy.h"

#include <QByteArray>
#include <QtGlobal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// No port is set in the address, so the system picks a free one and getsockname reads it back. The
// thread starts last because run uses both the listening socket and the pipe.
TcpProxy::TcpProxy()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_listen, 64) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        qFatal("the proxy cannot listen");
    m_port = ntohs(address.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        qFatal("the proxy cannot make its pipe");
    m_thread = std::thread([this] { run(); });
}

void TcpProxy::loseAnswerTo(const QByteArray& marker)
{
    // The marker is a byte array, which the thread may be searching at this moment, so it needs
    // the lock where the other controls do with an atomic.
    const std::lock_guard lock(m_markerMutex);
    m_marker = marker;
}

TcpProxy::~TcpProxy()
{
    // The flag is set before the byte is written, so the thread woken by the pipe sees it and
    // leaves its loop. Closing the pairs and descriptors has to wait for the join, since run would
    // otherwise still be using them.
    m_stop = true;
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
    m_thread.join();
    for (Pair& pair : m_pairs)
        closePair(pair);
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// A PGHOST that starts with a slash is the directory of a Unix socket: /tmp with the default port
// gives /tmp/.s.PGSQL.5432. Otherwise the connection goes over TCP to the loopback address.
// Returns -1 on failure, and the caller owns the descriptor on success.
int TcpProxy::connectServer() const
{
    const QByteArray host = qgetenv("PGHOST");
    const QByteArray port = qEnvironmentVariableIsSet("PGPORT") ? qgetenv("PGPORT") : QByteArray("5432");
    if (host.startsWith('/')) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = host + "/.s.PGSQL." + port;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port.toUInt()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Setting both ends to -1 marks the pair as closed. That makes a second call harmless and lets run
// erase it later.
void TcpProxy::closePair(Pair& pair)
{
    for (int* fd : {&pair.client, &pair.server}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

namespace {

// The statement's text ends with a zero byte in a simple query and in a prepared one alike, and
// so does the tag of the server's answer to it.
bool endsCommit(const char* bytes, long size)
{
    // The length 7 takes in the literal's terminating zero, so COMMIT followed by other text does
    // not match.
    return QByteArray::fromRawData(bytes, int(size)).contains(QByteArray("COMMIT", 7));
}

} // namespace

// Uses up the armed AfterCommit on the first COMMIT seen from a client and turns it into a mark on
// that pair. Only Hang returns true, because its effect has to wait until the caller has forwarded
// the bytes.
bool TcpProxy::commitPassing(const char* bytes, long size, Pair& pair)
{
    const int how = m_afterCommit;
    if (how == int(AfterCommit::Passes) || !endsCommit(bytes, size))
        return false;
    m_afterCommit = int(AfterCommit::Passes);
    ++m_commitAnswersLost;
    if (how == int(AfterCommit::Cut))
        pair.cutAnswer = true;
    if (how == int(AfterCommit::Withheld))
        pair.stalled = true;
    if (how == int(AfterCommit::Answered_Then_Hang))
        pair.hangAfterAnswer = true;
    return how == int(AfterCommit::Hang);
}

void TcpProxy::run()
{
    char buffer[64 * 1024];
    while (!m_stop) {
        if (m_down)
            for (Pair& pair : m_pairs)
                closePair(pair);
        // Closed pairs must go before the poll list is built, since an entry's position in that
        // list is what leads back to its pair.
        std::erase_if(m_pairs, [](const Pair& pair) { return pair.client < 0; });
        // The exchange makes this a one-time order: it marks the pairs that exist now, and one
        // accepted later starts unstalled. If both orders are waiting, the resume is applied last
        // and wins.
        if (m_stallOpen.exchange(false))
            for (Pair& pair : m_pairs)
                pair.stalled = true;
        if (m_resumeOpen.exchange(false))
            for (Pair& pair : m_pairs)
                pair.stalled = false;
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
        const bool stalled = m_stalled;
        // While stalled nothing is read, so nothing passes; the sockets stay open.
        if (!stalled) {
            fds.push_back({m_listen, POLLIN, 0});
            // A stalled pair is not read (no events asked), keeping its place among the others.
            for (const Pair& pair : m_pairs) {
                const short events = pair.stalled ? short(0) : short(POLLIN);
                fds.push_back({pair.client, events, 0});
                fds.push_back({pair.server, events, 0});
            }
        }
        // The timeout bounds how long a changed flag goes unnoticed while no socket has anything
        // to report, at 50 ms.
        if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
            continue;
        // The pipe is written only by the destructor. While stalled it is also the sole entry, so
        // the code below, which reads fds[1], is reached only when the listener was added.
        if (fds[0].revents)
            continue;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            // While down, the client is still accepted but gets no server, and so is closed at
            // once.
            const int server = client >= 0 && !m_down ? connectServer() : -1;
            // A new pair goes to the end, which leaves the positions of those being polled
            // unchanged.
            if (server >= 0)
                m_pairs.push_back({client, server});
            else if (client >= 0)
                ::close(client);
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // Entries come in twos after the pipe and the listener: 2 and 3 are client and server
            // of pair 0, 4 and 5 those of pair 1.
            Pair& pair = m_pairs[(i - 2) / 2];
            const bool fromServer = (i - 2) % 2 == 1;
            const int from = fromServer ? pair.server : pair.client;
            const int to = fromServer ? pair.client : pair.server;
            // The pair's client entry may have closed it earlier in this same pass.
            if (from < 0)
                continue;
            const ssize_t got = ::recv(from, buffer, sizeof(buffer), 0);
            bool lose = false;
            if (got > 0 && !fromServer) {
                const std::lock_guard lock(m_markerMutex);
                if (!m_marker.isEmpty()
                    && QByteArrayView(buffer, got).indexOf(QByteArrayView(m_marker)) >= 0) {
                    pair.loseAnswer = true;
                    m_marker.clear();
                }
            }
            // The exchange comes after the direction test, so bytes from a client do not use up
            // the order.
            if (got > 0 && fromServer && (m_loseAnswer.exchange(false) || pair.loseAnswer)) {
                lose = true;
                ++m_answersLost;
            }
            // The answers before the commit's own pass; the one that says it committed is lost.
            if (got > 0 && fromServer && pair.cutAnswer && endsCommit(buffer, long(got))) {
                pair.cutAnswer = false;
                lose = true;
            }
            // Kept so that a stall set by commitPassing just now can be told from an earlier one.
            const bool wasStalled = pair.stalled;
            bool hang = got > 0 && !fromServer && commitPassing(buffer, long(got), pair);
            // The answer that says it committed reaches the client; the server hangs after it.
            if (got > 0 && fromServer && pair.hangAfterAnswer && endsCommit(buffer, long(got))) {
                pair.hangAfterAnswer = false;
                hang = true;
            }
            // A COMMIT withheld stays here, with whatever came with it.
            if (pair.stalled && !wasStalled)
                continue;
            // An end of stream, an error, a lost answer or a short send closes both ends together.
            // MSG_NOSIGNAL makes a vanished receiver an error result instead of a SIGPIPE that
            // would end the test program.
            if (got <= 0 || lose || ::send(to, buffer, size_t(got), MSG_NOSIGNAL) != got)
                closePair(pair);
            // The COMMIT went on to the server (or its answer to the client): nothing more passes.
            if (hang) {
                m_stalled = true;
                // The sockets not yet handled in this pass must not be read either; their bytes
                // wait in the system until resume().
                break;
            }
        }
        std::erase_if(m_pairs, [](const Pair& pair) { return pair.client < 0; });
    }
}

#include "ServerWatch.h"

#include <algorithm>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <utility>

ServerWatch::ServerWatch(QByteArray pingText, std::chrono::milliseconds silence)
    : m_pingText(std::move(pingText)), m_silence(silence), m_thread([this] { run(); })
{
}

ServerWatch::~ServerWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ServerWatch::arm(int fd)
{
    const std::lock_guard lock(m_mutex);
    m_fd = fd;
    m_armed = ++m_count;
    m_armedAt = std::chrono::steady_clock::now();
}

void ServerWatch::disarm()
{
    // The lock keeps the socket from being shut after the statement gave it back.
    const std::lock_guard lock(m_mutex);
    m_armed = 0;
    m_fd = -1;
}

int ServerWatch::givenUp() const
{
    const std::lock_guard lock(m_mutex);
    return m_givenUp;
}

void ServerWatch::run()
{
    std::unique_lock lock(m_mutex);
    const auto look = std::max(m_silence / 4, std::chrono::milliseconds(50));
    while (!m_stop) {
        if (m_changed.wait_for(lock, look, [this] { return m_stop; }))
            break;
        if (m_armed == 0 || std::chrono::steady_clock::now() - m_armedAt < m_silence)
            continue;
        const std::uint64_t arming = m_armed;
        lock.unlock();
        const PGPing ping = PQping(m_pingText.constData());
        lock.lock();
        if (m_armed != arming)
            continue;
        // A server that refuses the login still answers; bad keywords never reach it.
        if (ping == PQPING_NO_RESPONSE) {
            if (m_fd >= 0)
                ::shutdown(m_fd, SHUT_RDWR);
            ++m_givenUp;
            m_armed = 0;
            m_fd = -1;
        } else {
            // Only slow: looked at again after another silence.
            m_armedAt = std::chrono::steady_clock::now();
        }
    }
}

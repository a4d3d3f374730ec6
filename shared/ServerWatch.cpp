#include "ServerWatch.h"

#include "StopRequest.h"

#include <algorithm>
#include <future>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <utility>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How often an open notice is looked at: its "İptal" acts within this.
constexpr milliseconds kNoticeLook(50);
// The ping's own bound (libpq's least connect_timeout), shown in the notice's seconds.
constexpr int kPingSeconds = 2;

} // namespace

ServerWatch::ServerWatch(QByteArray pingText, milliseconds silence, milliseconds noticeAfter)
    : m_pingText(std::move(pingText)), m_silence(silence), m_noticeAfter(std::max(noticeAfter, milliseconds(0))),
      m_thread([this] { run(); })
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

void ServerWatch::arm(int fd, milliseconds end)
{
    const bool noticeWanted = ServerWaitNotice::Wanted();
    {
        const std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_armed = ++m_count;
        m_armedAt = m_startedAt = Clock::now();
        m_end = std::max(end, milliseconds(0));
        m_noticeWanted = noticeWanted;
        m_woken = m_woken || noticeWanted;
    }
    // Only a statement that may show a notice wakes the thread: it then counts from now.
    if (noticeWanted)
        m_changed.notify_all();
}

void ServerWatch::disarm()
{
    // The lock keeps the socket from being shut after the statement gave it back.
    bool noticeOpen = false;
    {
        const std::lock_guard lock(m_mutex);
        m_armed = 0;
        m_fd = -1;
        noticeOpen = m_notice.open();
        if (noticeOpen) {
            m_notice.end();
            m_woken = true;
        }
    }
    if (noticeOpen)
        m_changed.notify_all();
}

int ServerWatch::givenUp() const
{
    const std::lock_guard lock(m_mutex);
    return m_givenUp;
}

int ServerWatch::endsReached() const
{
    const std::lock_guard lock(m_mutex);
    return m_endsReached;
}

int ServerWatch::noticesShown() const
{
    const std::lock_guard lock(m_mutex);
    return m_noticesShown;
}

int ServerWatch::noticesCancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_noticesCancelled;
}

void ServerWatch::giveUp()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    ++m_givenUp;
    m_armed = 0;
    m_fd = -1;
    m_notice.end();
}

void ServerWatch::run()
{
    std::unique_lock lock(m_mutex);
    const auto look = std::max(m_silence / 4, milliseconds(50));
    // The ping runs beside this thread, so that an open notice is still looked at meanwhile.
    std::future<PGPing> ping;
    std::uint64_t pingFor = 0;
    while (true) {
        auto wait = std::chrono::duration_cast<Clock::duration>(look);
        if (m_notice.open() || ping.valid())
            wait = kNoticeLook;
        else if (m_armed != 0 && m_noticeWanted && m_noticeFor != m_armed)
            wait = std::clamp(m_startedAt + m_noticeAfter - Clock::now(), Clock::duration::zero(), wait);
        if (m_armed != 0 && m_end.count() > 0)
            wait = std::clamp(m_startedAt + m_end - Clock::now(), Clock::duration::zero(), wait);
        m_changed.wait_for(lock, wait, [this] { return m_stop || m_woken; });
        m_woken = false;
        if (m_stop)
            break;
        const auto now = Clock::now();

        if (m_notice.open()) {
            if (m_noticeFor != m_armed)
                m_notice.close();
            else if (m_notice.look() == ServerWaitNotice::State::Cancelled) {
                // "İptal": given up as the bound gives it up.
                ++m_noticesCancelled;
                giveUp();
            }
        }
        // A stop signal gives up a statement that waits (one look at least) as "İptal" does:
        // the program closes.
        if (m_armed != 0 && StopRequest::Noted() && now - m_startedAt >= look)
            giveUp();
        // The statement's own end: the server may answer pings all the while.
        if (m_armed != 0 && m_end.count() > 0 && now - m_startedAt >= m_end) {
            ++m_endsReached;
            giveUp();
        }
        // One notice for each statement: one closed otherwise is not started again.
        if (m_armed != 0 && m_noticeWanted && m_noticeFor != m_armed && now - m_startedAt >= m_noticeAfter) {
            m_noticeFor = m_armed;
            // The most it may wait: the silence and a ping, or its own end when that comes first.
            auto left = std::chrono::ceil<std::chrono::seconds>(std::max(m_armedAt + m_silence - now, Clock::duration::zero()))
                + std::chrono::seconds(kPingSeconds);
            if (m_end.count() > 0)
                left = std::min(left, std::chrono::ceil<std::chrono::seconds>(m_startedAt + m_end - now));
            if (m_notice.start(int(left.count()), ServerWaitNotice::Wait::Server))
                ++m_noticesShown;
        }

        if (ping.valid() && ping.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            const PGPing answer = ping.get();
            // A server that refuses the login still answers; bad keywords never reach it.
            if (m_armed != 0 && m_armed == pingFor) {
                if (answer == PQPING_NO_RESPONSE)
                    giveUp();
                else
                    // Only slow: looked at again after another silence.
                    m_armedAt = Clock::now();
            }
        }
        if (!ping.valid() && m_armed != 0 && now - m_armedAt >= m_silence) {
            pingFor = m_armed;
            ping = std::async(std::launch::async, [text = m_pingText] { return PQping(text.constData()); });
        }
    }
    m_notice.close();
    lock.unlock();
}

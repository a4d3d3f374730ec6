#include "WaitNotice.h"

#include "StopRequest.h"

#include <algorithm>

namespace {

thread_local int t_shown = 0;
thread_local int t_cancelled = 0;

} // namespace

WaitNotice::WaitNotice(std::chrono::milliseconds after, std::chrono::milliseconds bound, ServerWaitNotice::Wait what)
    : m_after(std::max(after, std::chrono::milliseconds(0))), m_bound(bound), m_what(what),
      m_wanted(ServerWaitNotice::Wanted())
{
}

bool WaitNotice::cancelled()
{
    // A stop signal ends the wait on every thread as "İptal" does: the program closes.
    if (StopRequest::Noted())
        m_cancelled = true;
    if (!m_wanted || m_cancelled)
        return m_cancelled;
    const auto now = Clock::now();
    if (!m_started) {
        if (now - m_start < m_after)
            return false;
        // One notice for the wait: one that could not be started or was closed is not tried again.
        m_started = true;
        const auto left = std::chrono::ceil<std::chrono::seconds>(std::max(m_start + m_bound - now, Clock::duration::zero()));
        if (m_notice.start(int(left.count()), m_what))
            ++t_shown;
        return false;
    }
    if (m_notice.look() == ServerWaitNotice::State::Cancelled) {
        m_cancelled = true;
        ++t_cancelled;
    }
    return m_cancelled;
}

int WaitNotice::Shown()
{
    return t_shown;
}

int WaitNotice::Cancelled()
{
    return t_cancelled;
}

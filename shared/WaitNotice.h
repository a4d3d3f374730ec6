#pragma once

#include "ServerWaitNotice.h"

#include <chrono>

// A wait that the calling thread spends in a loop of its own (the embedded database's write
// turn, its busy handler): when the thread is the window's and it has waited `after`, the
// notice says what the program waits for, with the seconds left of `bound`, and its "İptal"
// ends the wait. The loop asks `cancelled` at each pause; the notice ends with this object.
// Used on the waiting thread only.
class WaitNotice
{
public:
    WaitNotice(std::chrono::milliseconds after, std::chrono::milliseconds bound, ServerWaitNotice::Wait what);
    ~WaitNotice() = default;
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    // Starts the notice once its time has come, and says whether "İptal" was clicked on it.
    bool cancelled();
    // How many notices were started, and cancelled, on this thread since it began (for tests).
    static int Shown();
    static int Cancelled();

private:
    using Clock = std::chrono::steady_clock;
    const Clock::time_point m_start = Clock::now();
    const std::chrono::milliseconds m_after;
    const std::chrono::milliseconds m_bound;
    const ServerWaitNotice::Wait m_what;
    const bool m_wanted;
    bool m_started = false;
    bool m_cancelled = false;
    ServerWaitNotice m_notice;
};

/*
 * Keeps one process-wide flag in a lock-free atomic, so that a signal handler can set it while
 * threads read it.
 */
#include "StopRequest.h"

#include <atomic>

namespace StopRequest {

namespace {

std::atomic<bool> g_noted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "written by a signal handler");

} // namespace

void Note()
{
    g_noted.store(true);
}

bool Noted()
{
    return g_noted.load();
}

void Clear_For_Tests()
{
    g_noted.store(false);
}

} // namespace StopRequest

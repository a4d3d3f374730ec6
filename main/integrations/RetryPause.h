#pragma once

#include <algorithm>

// How long a router waits before it tries a service that did not take a send: 30 s after the
// first failure, doubled after each further one, 5 minutes at most. The mail router pauses by
// it, and the web ordering router keeps an unanswered event by it. Plain functions.
class RetryPause
{
public:
    static constexpr int kFirst = 30;   // seconds
    static constexpr int kLongest = 300;

    // The pause after one more failure, given the one before (0 after none).
    static constexpr int Next(int pause) { return pause <= 0 ? kFirst : std::min(pause * 2, kLongest); }
};

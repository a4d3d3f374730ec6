#pragma once

#include <QTimer>
#include <chrono>

// Hands a product timer to the test: it still starts and stops as the program says, but no
// real tick comes within a test's life, so the ticks a busy machine delivers while the test
// waits on a socket or a modal loop never change what it checks. The test calls the slot.
inline void Tick_By_Hand(QTimer& timer)
{
    timer.setInterval(std::chrono::hours(1));
}

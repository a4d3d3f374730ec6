#include "TouchGlide.h"

#include <QElapsedTimer>

namespace {
std::function<qint64()>& Clock_Override()
{
    static std::function<qint64()> clock;
    return clock;
}
int g_testInterval = -1;
} // namespace

qint64 TouchClock::Now_Ms()
{
    if (const auto& clock = Clock_Override())
        return clock();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

void TouchClock::Set_For_Tests(std::function<qint64()> clock)
{
    Clock_Override() = std::move(clock);
}

TouchGlide::TouchGlide(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TouchGlide::Tick);
}

void TouchGlide::Start(std::function<bool()> step, std::function<void()> done, int intervalMs)
{
    Stop(false);
    ++m_generation;
    m_step = std::move(step);
    m_done = std::move(done);
    m_timer.start(g_testInterval >= 0 ? g_testInterval : intervalMs);
}

void TouchGlide::Stop(bool finish)
{
    m_timer.stop();
    m_step = nullptr;
    auto done = std::move(m_done);
    m_done = nullptr;
    if (finish && done)
        done();
}

void TouchGlide::Tick()
{
    // A step may stop this runner or start another animation on it; only the animation that
    // is still the current one goes on or finishes here. The step itself is kept, not a copy,
    // so that what it holds (a speed that slows down) carries over to the next tick.
    const quint64 generation = m_generation;
    auto step = std::move(m_step);
    const bool more = step && step();
    if (generation != m_generation)
        return;
    if (more && m_timer.isActive()) {
        m_step = std::move(step);
        return;
    }
    Stop(true);
}

void TouchGlide::Set_Interval_For_Tests(int intervalMs)
{
    g_testInterval = intervalMs;
}

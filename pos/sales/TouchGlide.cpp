#include "TouchGlide.h"

#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {
std::function<qint64()>& Clock_Override()
{
    static std::function<qint64()> clock;
    return clock;
}
int g_testInterval = -1;

// Every runner alive, for the tests that step them; user-interface thread only.
std::vector<TouchGlide*>& Live_Runners()
{
    static std::vector<TouchGlide*> runners;
    return runners;
}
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
    Live_Runners().push_back(this);
}

TouchGlide::~TouchGlide()
{
    auto& runners = Live_Runners();
    runners.erase(std::remove(runners.begin(), runners.end(), this), runners.end());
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

int TouchGlide::Step_All_For_Tests()
{
    // A step may end a window and the runners it owns, or start others: the runners are
    // looked at through guards, and one started during the round steps from the next round.
    std::vector<QPointer<TouchGlide>> round;
    for (TouchGlide* runner : Live_Runners())
        if (runner->Running())
            round.emplace_back(runner);
    int stepped = 0;
    for (const QPointer<TouchGlide>& runner : round) {
        if (!runner || !runner->Running())
            continue;
        runner->Tick();
        ++stepped;
    }
    return stepped;
}

bool TouchGlide::Run_Until_For_Tests(const std::function<bool()>& done, int maxRounds)
{
    for (int rounds = 0; !done(); ++rounds)
        if (rounds >= maxRounds || Step_All_For_Tests() == 0)
            return done();
    return true;
}

bool TouchGlide::Finish_All_For_Tests(int maxRounds)
{
    return Run_Until_For_Tests(
        [] {
            return std::none_of(Live_Runners().begin(), Live_Runners().end(),
                                [](const TouchGlide* runner) { return runner->Running(); });
        },
        maxRounds);
}

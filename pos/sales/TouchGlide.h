#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <functional>

// The clock the touch controls read for touch-down times and glide speeds. Tests set their
// own so that a swipe's speed does not depend on how fast the machine runs.
namespace TouchClock {
// Milliseconds of a monotonic clock.
qint64 Now_Ms();
// Replaces the clock; an empty function puts the real one back.
void Set_For_Tests(std::function<qint64()> clock);
} // namespace TouchClock

// Runs a control's glide, flash or blink steps on a timer of the user-interface thread, so
// that other events (a call arriving, a timer) are handled between two steps instead of
// waiting for the animation to end.
class TouchGlide : public QObject
{
    Q_OBJECT
public:
    explicit TouchGlide(QObject* parent = nullptr);
    ~TouchGlide() override;

    // Starts stepping every `intervalMs` (see Set_Interval_For_Tests): `step` returns true
    // while there is more to do; `done` runs once after the last step. A running glide is
    // stopped first, without its `done`.
    void Start(std::function<bool()> step, std::function<void()> done = {}, int intervalMs = 10);
    // Stops at once; `finish` runs the pending `done`.
    void Stop(bool finish = false);
    bool Running() const { return m_timer.isActive(); }

    // Tests run every animation with this interval instead (0: one step per event-loop turn);
    // a negative value puts the controls' own intervals back.
    static void Set_Interval_For_Tests(int intervalMs);

    // Tests step the animations themselves instead of waiting for timer ticks, which a busy
    // machine delivers late. One pending step of every running animation; returns how many ran.
    static int Step_All_For_Tests();
    // Steps every running animation, a round at a time, until `done` holds. False when `done`
    // still fails after `maxRounds` rounds or once nothing runs any more, so that an animation
    // that never ends fails the test instead of hanging it.
    static bool Run_Until_For_Tests(const std::function<bool()>& done, int maxRounds = 10000);
    // Runs every animation to its end (a blink that never ends makes it fail).
    static bool Finish_All_For_Tests(int maxRounds = 10000);

private:
    void Tick();

    QTimer m_timer;
    std::function<bool()> m_step;
    std::function<void()> m_done;
    quint64 m_generation = 0;
};

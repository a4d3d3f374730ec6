/*
 * Checks the touch interface's rules as plain values and callbacks, with no window opened. The
 * layout tests pass sizes, captions or key positions and compare the computed rectangles, lines
 * and strokes with numbers worked out by hand. The slot tests first choose a slot and then take
 * it, since choosing only reports an outcome and the taking fills the table. The runner tests
 * drive animations either through an event loop with an interval of 0 or by stepping them
 * directly; the interval and the clock are set for the whole class, so tests that change them set
 * them again before they end.
 */
#include "TouchLayout.h"
#include "WindowSlots.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace TouchLayout;

namespace {

// Every character measures 10, so line widths can be counted by hand: " Yeni" is 5 characters, 50
// wide.
const auto tenEach = [](const QString& s) { return 10.0 * s.size(); };

TEST(TouchButtons, IconSquares)
{
    // The side is the smaller button dimension less 12, here 36 - 12 = 24, and the left edge stays
    // at 8.
    EXPECT_EQ(Dark_Button_Icon(97, 36, false), QRect(8, 6, 24, 24));
    EXPECT_EQ(Dark_Button_Icon(97, 36, true), QRect(9, 7, 24, 24));
    EXPECT_EQ(Dark_Button_Icon(105, 49, false), QRect(8, 6, 37, 37)); // (49 - 37) / 2 = 6
    EXPECT_EQ(Dark_Button_Icon(100, 47, false), QRect(8, 6, 35, 35)); // 6 exactly
    EXPECT_EQ(Dark_Button_Icon(100, 48, false), QRect(8, 6, 36, 36));
    // Here the width is the smaller side: 21 - 12 = 9, and the top is (40 - 9) / 2 = 15.5. A half
    // goes to the even neighbour, so 15.5 gives 16 while 14.5 below gives 14.
    EXPECT_EQ(Dark_Button_Icon(21, 40, false), QRect(8, 16, 9, 9));   // 15.5 to even
    EXPECT_EQ(Dark_Button_Icon(23, 40, false), QRect(8, 14, 11, 11)); // 14.5 to even
    // Light button: centred; 6 higher with a caption; pressed 1 right and down (4 up with a caption).
    EXPECT_EQ(Light_Button_Icon(100, 80, false, false, false), QRect(22, 12, 56, 56));
    EXPECT_EQ(Light_Button_Icon(100, 80, false, true, false), QRect(22, 6, 56, 56));
    // Side 80 - 24 = 56, so the centred place is 22, 12. Pressed with a caption it becomes 22 + 1
    // = 23 and 12 - 4 + 1 = 9.
    EXPECT_EQ(Light_Button_Icon(100, 80, false, true, true), QRect(23, 9, 56, 56));
    // With the first flag set the margin shrinks to 4 in all: side 76, centred at 12, 2 and moved
    // by 1 when pressed.
    EXPECT_EQ(Light_Button_Icon(100, 80, true, false, true), QRect(13, 3, 76, 76));
    EXPECT_EQ(Light_Button_Icon(81, 80, false, false, false), QRect(12, 12, 56, 56)); // 12.5 to even
}

TEST(TouchButtons, CaptionWrap)
{
    // An empty caption still gives one line, so first() is valid on the result.
    EXPECT_EQ(Wrap_Caption(QString(), tenEach, 100), QStringList{QStringLiteral(" ")});
    EXPECT_EQ(Wrap_Caption(QStringLiteral("Login"), tenEach, 100), QStringList{QStringLiteral(" Login")});
    // Three words on a narrow button: every line starts with its blank and is put at x = 40.
    EXPECT_EQ(Wrap_Caption(QStringLiteral("Yeni Çağrı Aç"), tenEach, 60),
              (QStringList{QStringLiteral(" Yeni"), QStringLiteral(" Çağrı"), QStringLiteral(" Aç")}));
    // A line may fill the width exactly: " ab cd" is 6 characters, 60 of 60. Adding " ef" would
    // make 90, so it wraps.
    EXPECT_EQ(Wrap_Caption(QStringLiteral("ab cd ef"), tenEach, 60),
              (QStringList{QStringLiteral(" ab cd"), QStringLiteral(" ef")}));
    // More than ten lines: the rest stays on the tenth.
    const QStringList many = Wrap_Caption(QStringLiteral("a b c d e f g h i j k l"), tenEach, 20);
    ASSERT_EQ(many.size(), 10);
    EXPECT_EQ(many.last(), QStringLiteral(" j k l"));
    // The captions of the message box begin with four blanks.
    EXPECT_EQ(Wrap_Caption(QStringLiteral("    Evet"), tenEach, 200).first().trimmed(), QStringLiteral("Evet"));
}

TEST(MessageBox, ButtonSets)
{
    // The set is a bit mask in which bit n shows button n: 12 = 4 + 8 gives buttons 2 and 3. In
    // these rows the buttons stand 135 apart and the first starts at 343 less 50 for each button,
    // so two start at 243.
    struct Case {
        int set;
        std::vector<int> buttons;
        std::vector<int> lefts;
    } cases[] = {
        {3, {0, 1}, {243, 378}},
        {4, {2}, {293}},
        {15, {0, 1, 2, 3}, {143, 278, 413, 548}},
        {12, {2, 3}, {243, 378}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        // The label height 40 is raised to 100, which gives a picture of 100 + 240 = 340 and
        // buttons at 100 + 100 = 200. The 400 further down is used as it is: 400 + 240 = 640.
        const Dialog_Layout d = Arrange_Dialog(c.set, 64, 40);
        EXPECT_EQ(d.buttons, c.buttons) << c.set;
        EXPECT_EQ(d.lefts, c.lefts) << c.set;
        EXPECT_EQ(d.pictureHeight, 340) << c.set; // label at least 100 high
        EXPECT_EQ(d.buttonTop, 200) << c.set;
    }
    const Dialog_Layout tall = Arrange_Dialog(4, 64, 400);
    EXPECT_EQ(tall.pictureHeight, 640);
    EXPECT_EQ(tall.labelLeft, 114);
    EXPECT_EQ(tall.labelWidth, 657 - 204);
    EXPECT_EQ(Dialog_Caption(1), QStringLiteral("    Hayır"));
    EXPECT_EQ(Dialog_Caption(3), QStringLiteral("    İptal"));
    EXPECT_EQ(Dialog_Icon(2), QStringLiteral("Okey.png"));
}

TEST(Keyboard, RowsAndHits)
{
    const std::vector<Key_Record> keys = Prepare_Keyboard();
    // The rows lie one after another in a single list, so they start at indexes 0, 14, 29 and 44.
    // The indexes below depend on that order.
    ASSERT_EQ(keys.size(), 14u + 15u + 15u + 9u);
    EXPECT_EQ(keys[0].caption, QStringLiteral("Q"));
    // A QRect built from two corners includes both, so its width() is one more than right minus
    // left. That is why the widths below are compared after subtracting 1.
    EXPECT_EQ(keys[0].rect, QRect(QPoint(8, 8), QPoint(62, 62)));
    EXPECT_EQ(keys[1].rect.left(), 66);
    EXPECT_EQ(keys[12].code, 8);            // Backspace, 112 wide
    EXPECT_EQ(keys[12].rect.width() - 1, 112);
    // The key is 112 wide and the gap 4, so the next one starts 116 further on.
    EXPECT_EQ(keys[13].rect.left(), keys[12].rect.left() + 116);
    EXPECT_EQ(keys[13].caption, QStringLiteral("+"));
    EXPECT_EQ(keys[24].caption, QStringLiteral("İ"));
    const Key_Record& space = keys[45];
    EXPECT_EQ(space.code, 32);
    EXPECT_EQ(space.rect.width() - 1, 344);

    EXPECT_EQ(Key_At(keys, QPoint(8, 8)), 0);   // edges included
    EXPECT_EQ(Key_At(keys, QPoint(62, 62)), 0);
    // Q ends at 62 and W starts at 66, so x = 64 hits neither. A touch in a gap gives -1 and not
    // the nearest key.
    EXPECT_EQ(Key_At(keys, QPoint(64, 30)), -1); // the gap between Q and W
    EXPECT_EQ(Key_At(keys, QPoint(30, 64)), -1); // between the rows
    EXPECT_EQ(Key_At(keys, QPoint(2, 2)), -1);
}

TEST(Keyboard, Strokes)
{
    const std::vector<Key_Record> keys = Prepare_Keyboard();
    // Finds keys by caption, so the table below does not depend on their positions. An unknown
    // caption records a failure and returns an empty stroke, and the remaining cases still run.
    auto strokeOf = [&](const QString& caption) {
        for (const Key_Record& k : keys)
            if (k.caption == caption)
                return Key_Stroke_For(k);
        ADD_FAILURE() << caption.toStdString();
        return Key_Stroke{};
    };
    struct Case {
        QString caption;
        // Qt has no named key for Ş, so the expected code is the character's own value.
        int qtKey;
        bool shift;
        QString text;
    } cases[] = {
        {QStringLiteral("+"), Qt::Key_Plus, true, QStringLiteral("+")},
        {QStringLiteral("/"), Qt::Key_Slash, true, QStringLiteral("/")},
        {QStringLiteral("Q"), Qt::Key_Q, false, QStringLiteral("Q")},
        {QStringLiteral("Ş"), u'Ş', false, QStringLiteral("Ş")},
        {QStringLiteral("7"), Qt::Key_7, false, QStringLiteral("7")},
        {QStringLiteral("-"), Qt::Key_Minus, false, QStringLiteral("-")},
        {QStringLiteral("*"), Qt::Key_Asterisk, false, QStringLiteral("*")},
        {QStringLiteral(","), Qt::Key_Comma, false, QStringLiteral(",")},
        {QStringLiteral("[ ]"), Qt::Key_Space, false, QStringLiteral(" ")},
    };
    for (const Case& c : cases) {
        const Key_Stroke s = strokeOf(c.caption);
        EXPECT_EQ(s.qtKey, c.qtKey) << c.caption.toStdString();
        EXPECT_EQ(s.shift, c.shift) << c.caption.toStdString();
        EXPECT_EQ(s.text, c.text) << c.caption.toStdString();
    }
    // Taken by index, the same key whose code 8 is checked in the layout test.
    EXPECT_EQ(Key_Stroke_For(keys[12]).qtKey, Qt::Key_Backspace);
}

TEST(SplashIcons, FadeInOverFourCalls)
{
    // One object is used throughout, because the brightness carries over from call to call: it
    // starts at -75 and rises by 25 until it rests at 0.
    Icon_Animation a;
    std::vector<int> lights;
    for (int i = 0; i < 4; ++i) {
        const auto s = a.Animate(3);
        EXPECT_TRUE(s.draw);
        EXPECT_EQ(s.icon, 4);
        EXPECT_EQ(s.at, QPoint(3 * 44 + 24, 16));
        lights.push_back(s.light);
    }
    EXPECT_EQ(lights, (std::vector<int>{-75, -50, -25, 0}));
    EXPECT_EQ(a.Animate(3).light, 0);
    // A different position starts the fade again at -75, even though the last icon was fully lit.
    const auto next = a.Animate(4);
    EXPECT_EQ(next.icon, 5);
    EXPECT_EQ(next.light, -75);
    // Nothing is drawn for position 8, yet the fade still counts: the first call sets -75 and the
    // second brings -50.
    EXPECT_FALSE(a.Animate(8).draw);
    EXPECT_EQ(a.brightness(), -75);
    a.Animate(8);
    EXPECT_EQ(a.brightness(), -50);
}

TEST(WindowSlotTable, Orders)
{
    using namespace WindowSlots;
    Order_Windows table;
    QObject windows[kOrderSlots + 1];
    for (int i = 0; i < kOrderSlots; ++i) {
        // Free slots are given out from the lowest up, so order 100 + i lands in slot i. Choosing
        // leaves the table as it was until Take_Order_Slot records the order.
        const Slot_Choice c = Choose_Order_Slot(table, 100 + i);
        ASSERT_EQ(c.outcome, Outcome::Open);
        ASSERT_EQ(c.slot, i);
        Take_Order_Slot(table, c.slot, &windows[i], 100 + i, 7, nullptr);
    }
    EXPECT_EQ(Choose_Order_Slot(table, 500).outcome, Outcome::Full); // the 23rd
    // An order that is already open is found even in a full table: 105 sits in slot 5.
    const Slot_Choice again = Choose_Order_Slot(table, 105);
    EXPECT_EQ(again.outcome, Outcome::Focus);
    EXPECT_EQ(again.slot, 5);
    QObject source;
    table[3].Source_Window = &source;
    // Releasing hands back the source window stored in the slot, and frees the slot for another
    // order without clearing its window pointer.
    EXPECT_EQ(Release_Order_Slot(table, 3), &source);
    EXPECT_EQ(table[3].window, &windows[3]); // kept for the next order
    const Slot_Choice reuse = Choose_Order_Slot(table, 500);
    EXPECT_EQ(reuse.outcome, Outcome::Open);
    EXPECT_EQ(reuse.slot, 3);
    EXPECT_FALSE(Full_Message(true).isEmpty());
}

TEST(WindowSlotTable, CustomersKeyedByModeAndNode)
{
    using namespace WindowSlots;
    Customer_Windows table;
    QObject a, b, c;
    Take_Customer_Slot(table, Choose_Customer_Slot(table, {1, 5}).slot, &a, {1, 5});
    // Node 5 is already open in mode 1, but the key is the pair, so mode 2 gets a slot of its own.
    const Slot_Choice second = Choose_Customer_Slot(table, {2, 5});
    EXPECT_EQ(second.outcome, Outcome::Open);
    Take_Customer_Slot(table, second.slot, &b, {2, 5});
    EXPECT_EQ(Choose_Customer_Slot(table, {1, 5}).slot, 0);
    EXPECT_EQ(Choose_Customer_Slot(table, {1, 5}).outcome, Outcome::Focus);
    // Node numbers past a million no longer meet another mode's key.
    EXPECT_EQ(Choose_Customer_Slot(table, {1, 1000005}).outcome, Outcome::Open);
    // A single number built as mode * 1000000 + node would be 2000005 for {2, 5}, {1, 1000005} and
    // {0, 2000005} alike. Compared as pairs they stay apart, and neither is taken for the open
    // window.
    EXPECT_EQ(Choose_Customer_Slot(table, {0, 2000005}).outcome, Outcome::Open);
    // Slots do not move up: the second window stays at index 1, and the gap at 0 is the next one
    // given out.
    Release_Customer_Slot(table, 0);
    EXPECT_EQ(table[1].window, &b);
    EXPECT_EQ(Choose_Customer_Slot(table, {1, 5}).slot, 0);
    // Writes every slot, including the one still taken, so the table is full of keys {9, 0} to {9,
    // 31} and {9, 99} matches none of them.
    for (int i = 0; i < kCustomerSlots; ++i)
        Take_Customer_Slot(table, i, &c, {9, i});
    EXPECT_EQ(Choose_Customer_Slot(table, {9, 99}).outcome, Outcome::Full); // the 33rd
}

} // namespace

#include "TouchGlide.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>

namespace {

TEST(TouchGlideRunner, StepsUntilDoneAndLetsOtherTimersRun)
{
    // The setting belongs to the class and outlives this runner, so the -1 at the end replaces it
    // for the tests that follow.
    TouchGlide::Set_Interval_For_Tests(0);
    TouchGlide glide;
    int steps = 0;
    bool done = false;
    bool otherFired = false;
    int stepWhenOtherFired = -1;
    QEventLoop loop;
    glide.Start(
        [&] {
            // Posted from inside the second step. It can fire before step 50 only if the runner
            // returns to the event loop between steps.
            if (++steps == 2)
                QTimer::singleShot(0, [&] { otherFired = true; stepWhenOtherFired = steps; });
            // A step returns true to be called again and false to finish, which then calls the
            // second function. The 50th call returns false.
            return steps < 50;
        },
        [&] { done = true; loop.quit(); });
    EXPECT_TRUE(glide.Running());
    loop.exec();
    EXPECT_EQ(steps, 50);
    EXPECT_TRUE(done);
    EXPECT_TRUE(otherFired);
    EXPECT_LT(stepWhenOtherFired, 50); // handled between steps, not after the glide
    EXPECT_FALSE(glide.Running());
    TouchGlide::Set_Interval_For_Tests(-1);
}

TEST(TouchGlideRunner, RestartFromAStepKeepsTheNewAnimation)
{
    TouchGlide::Set_Interval_For_Tests(0);
    TouchGlide glide;
    int firstDone = 0, secondSteps = 0;
    QEventLoop loop;
    glide.Start(
        [&] {
            // The callbacks are replaced while the old step is still executing. The false it
            // returns afterwards belongs to the replaced animation and must not stop the new one,
            // or the loop would never quit.
            glide.Start([&] { return ++secondSteps < 3; }, [&] { loop.quit(); });
            return false;
        },
        [&] { ++firstDone; });
    loop.exec();
    EXPECT_EQ(firstDone, 0); // replaced, not finished
    EXPECT_EQ(secondSteps, 3);
    glide.Stop(true);
    TouchGlide::Set_Interval_For_Tests(-1);
}

// A step's own state (a speed that slows down each tick) carries over from tick to tick.
TEST(TouchGlideRunner, AStepKeepsWhatItHolds)
{
    TouchGlide::Set_Interval_For_Tests(0);
    TouchGlide glide;
    std::vector<int> speeds;
    QEventLoop loop;
    glide.Start(
        [&speeds, speed = 64]() mutable {
            // Halved before it is recorded, so 64 itself does not appear. If the runner called a
            // fresh copy of the step each time, speed would start from 64 again and the animation
            // would not end.
            speed /= 2;
            speeds.push_back(speed);
            return speed > 1;
        },
        [&] { loop.quit(); });
    loop.exec();
    EXPECT_EQ(speeds, (std::vector<int>{32, 16, 8, 4, 2, 1}));
    TouchGlide::Set_Interval_For_Tests(-1);
}

TEST(TouchGlideRunner, ClockCanBeSet)
{
    qint64 now = 1000;
    // The clock reads `now` by reference, so assigning to it is enough to move the time.
    TouchClock::Set_For_Tests([&] { return now; });
    EXPECT_EQ(TouchClock::Now_Ms(), 1000);
    now = 1500;
    EXPECT_EQ(TouchClock::Now_Ms(), 1500);
    // Drops the function before `now` goes out of scope, as a later reading would otherwise use a
    // dead variable.
    TouchClock::Set_For_Tests({});
    EXPECT_GE(TouchClock::Now_Ms(), 0);
}

// Tests step the animations themselves: the steps and the end run without the event loop, so
// no timer tick, however late, decides where an animation stands.
TEST(TouchGlideRunner, TestsStepEveryRunningAnimationToItsEnd)
{
    TouchGlide fast, slow, idle;
    int fastSteps = 0, slowSteps = 0, done = 0;
    fast.Start([&] { return ++fastSteps < 3; }, [&] { ++done; }, 10000);
    slow.Start([&] { return ++slowSteps < 5; }, [&] { ++done; }, 10000);
    // Gives each running animation one step and returns how many were stepped; `idle` was not
    // started and does not count.
    EXPECT_EQ(TouchGlide::Step_All_For_Tests(), 2);
    EXPECT_EQ(fastSteps, 1);
    EXPECT_EQ(slowSteps, 1);
    // Until a condition holds; the idle runner takes no step.
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !fast.Running(); }));
    // Two further rounds end `fast` at 3. `slow` is stepped in the same rounds, so it stands at 3
    // too and needs two more to reach 5.
    EXPECT_EQ(fastSteps, 3);
    EXPECT_EQ(slowSteps, 3);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(slow.Running());
    EXPECT_TRUE(TouchGlide::Finish_All_For_Tests());
    EXPECT_EQ(slowSteps, 5);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(fast.Running() || slow.Running() || idle.Running());
    EXPECT_EQ(TouchGlide::Step_All_For_Tests(), 0);
    // Nothing left to run and the condition false: no wait, a failure.
    EXPECT_FALSE(TouchGlide::Run_Until_For_Tests([] { return false; }));
}

TEST(TouchGlideRunner, AnAnimationThatNeverEndsFailsTheTestInsteadOfHangingIt)
{
    TouchGlide blink;
    int steps = 0;
    blink.Start([&] { ++steps; return true; }, {}, 10000);
    // The argument limits the rounds: after 50 the call gives up and returns false, leaving the
    // animation running.
    EXPECT_FALSE(TouchGlide::Finish_All_For_Tests(50));
    EXPECT_EQ(steps, 50);
    EXPECT_TRUE(blink.Running());
    // A condition that holds while it blinks on ends the run.
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return steps == 60; }));
    EXPECT_EQ(steps, 60);
    blink.Stop();
}

TEST(TouchGlideRunner, AStepThatEndsAnotherRunnerOrStartsOneIsSafe)
{
    // Held by pointer so that a step of another runner can delete it in the middle of a round.
    auto doomed = std::make_unique<TouchGlide>();
    TouchGlide killer, follower;
    int doomedSteps = 0, followerSteps = 0;
    // The deleted runner takes no step once it is gone; the one started in a `done` runs out.
    killer.Start(
        [&] {
            doomed.reset();
            return false;
        },
        [&] { follower.Start([&] { return ++followerSteps < 2; }, {}, 10000); }, 10000);
    // Started after the runner that deletes it, so it is still waiting for its step when it
    // disappears.
    doomed->Start([&] { ++doomedSteps; return true; }, {}, 10000);
    EXPECT_TRUE(TouchGlide::Finish_All_For_Tests());
    EXPECT_FALSE(doomed);
    // At most one, not exactly none: the test does not fix which runner is stepped first in a
    // round.
    EXPECT_LE(doomedSteps, 1);
    // Started from a `done` during the run, it must still be picked up, or Finish_All_For_Tests
    // would return with it unfinished.
    EXPECT_EQ(followerSteps, 2);
}

} // namespace

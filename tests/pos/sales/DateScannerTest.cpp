/*
 * Checks the clock and date rules as plain functions first: parsing, formatting, half-hour steps,
 * Turkish long dates and the geometry computed from a width. The last test then drives a real
 * picker with mouse clicks and key presses and watches its DateChanged signal. That test uses one
 * picker from start to end, so a time, date or signal count expected late in it builds on the
 * steps before it. Moving or adding a step there shifts the later counts.
 */
#include "DateScannerLogic.h"
#include "UCDateScanner.h"
#include "UCWButton.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace DateScannerLogic;

namespace {

// A time is exactly two digits, a colon and two digits, with hours 0 to 24 and minutes 0 to 59.
// Hour 24 is a full hour of its own, so "24:59" parses while "25:00" does not.
TEST(DateScannerLogic, TimeTexts)
{
    struct Case {
        const char* text;
        bool valid;
        int hour, minute;
    } cases[] = {
        {"00:00", true, 0, 0},   {"24:59", true, 24, 59}, {"09:30", true, 9, 30}, {"23:05", true, 23, 5},
        {"25:00", false, 0, 0},  {"9:30", false, 0, 0},   {"09:60", false, 0, 0}, {"09.30", false, 0, 0},
        {"-1:30", false, 0, 0},  {" 9:30", false, 0, 0},  {"09:3a", false, 0, 0}, {"09:300", false, 0, 0},
        {"", false, 0, 0},       {"٠٩:٣٠", false, 0, 0}, // other scripts' digits are not the clock's
    };
    for (const Case& c : cases) {
        const auto t = Parse_Time(QString::fromUtf8(c.text));
        ASSERT_EQ(t.has_value(), c.valid) << c.text;
        // A refused text holds no value, so only an accepted one may be dereferenced.
        if (t) {
            EXPECT_EQ(*t, (Time_Of_Day{c.hour, c.minute})) << c.text;
        }
    }
    EXPECT_EQ(Time_Text({0, 0}), QStringLiteral("00:00"));
    EXPECT_EQ(Time_Text({24, 5}), QStringLiteral("24:05"));
}

// Forward goes to the next half hour strictly after the time: 14:29 gives 14:30 and 14:30 gives
// 15:00. Back is not its mirror image. Minutes above 30 drop to the half hour, so 14:31 gives
// 14:30, but minutes up to 30 go to the start of the previous hour, so 14:30 and 14:15 both give
// 13:00.
TEST(DateScannerLogic, HalfHourSteps)
{
    struct Case {
        Time_Of_Day from, forward, back;
    } cases[] = {
        {{24, 30}, {0, 0}, {23, 0}},   // forward from the last half hour wraps to 00:00
        {{0, 15}, {0, 30}, {24, 0}},   // back from the first hour wraps to 24:00
        {{0, 0}, {0, 30}, {24, 0}},
        {{14, 30}, {15, 0}, {13, 0}},
        {{14, 15}, {14, 30}, {13, 0}},
        {{14, 45}, {15, 0}, {14, 30}},
        {{14, 29}, {14, 30}, {13, 0}},
        {{14, 31}, {15, 0}, {14, 30}},
        {{24, 0}, {24, 30}, {23, 0}},
        {{23, 59}, {24, 0}, {23, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Time_Forward(c.from), c.forward) << Time_Text(c.from).toStdString();
        EXPECT_EQ(Time_Back(c.from), c.back) << Time_Text(c.from).toStdString();
    }
}

TEST(DateScannerLogic, DatesInTurkish)
{
    EXPECT_EQ(Long_Date(QDate(2026, 12, 14)), QStringLiteral("14 Aralık 2026 Pazartesi"));
    EXPECT_EQ(Long_Date(QDate(2024, 2, 29)), QStringLiteral("29 Şubat 2024 Perşembe"));
    // An invalid QDate stands for a refused text, and value_or below turns an empty result into
    // the same value. Accepted are day.month.year with or without leading zeros, blanks around it,
    // and the long form that Long_Date writes.
    struct Case {
        const char* text;
        QDate date;
    } cases[] = {
        {"05.01.2024", QDate(2024, 1, 5)},  {"5.1.2024", QDate(2024, 1, 5)}, {" 29.02.2024 ", QDate(2024, 2, 29)},
        {"14 Aralık 2026 Pazartesi", QDate(2026, 12, 14)}, {"29.02.2023", QDate()}, {"32.01.2024", QDate()},
        {"2024-01-05", QDate()}, {"yarın", QDate()}, {"", QDate()},
    };
    for (const Case& c : cases) {
        const auto d = Parse_Date(QString::fromUtf8(c.text));
        EXPECT_EQ(d.value_or(QDate()), c.date) << c.text;
    }
}

TEST(DateScannerLogic, Layout)
{
    // The buttons hang on the right edge: the forward one starts at 400 - 50 = 350, and the back
    // one ends at 296 + 50 = 346, a gap of 4. The time row repeats this 55 pixels lower.
    const Layout l = Arrange(400);
    EXPECT_EQ(l.Date_Box, QRect(8, 15, 276, 30));
    EXPECT_EQ(l.Date_Frame, QRect(-1, -1, 292, 51));
    EXPECT_EQ(l.Day_Back, QRect(296, 0, 50, 50));
    EXPECT_EQ(l.Day_Forward, QRect(350, 0, 50, 50));
    EXPECT_EQ(l.Date_Confirm, QRect(231, 4, 50, 50));
    EXPECT_EQ(l.Time_Box, QRect(46, 70, 50, 30));
    EXPECT_EQ(l.Time_Frame, QRect(-1, 54, 292, 51));
    EXPECT_EQ(l.Time_Back, QRect(296, 55, 50, 50));
    EXPECT_EQ(l.Time_Forward, QRect(350, 55, 50, 50));
    // Only the left edge and the size are pinned; the top merely has to lie under the date box,
    // whose last pixel row is 15 + 30 - 1 = 44.
    EXPECT_EQ(l.Time_Confirm.left(), 89);
    EXPECT_EQ(l.Time_Confirm.size(), QSize(50, 42));
    EXPECT_GT(l.Time_Confirm.top(), l.Date_Box.bottom()); // in the time row
}

TEST(DateScannerWidget, StepsTypingAndEvents)
{
    UCDateScanner picker(QString(), nullptr, QDate(2026, 12, 14));
    // The requested height of 50 does not stick: the picker keeps kHeight whatever the resize asks
    // for.
    picker.resize(400, 50);
    EXPECT_EQ(picker.height(), kHeight);
    EXPECT_EQ(picker.dateBox()->text(), QStringLiteral("14 Aralık 2026 Pazartesi"));
    EXPECT_EQ(picker.ActiveTime(), QStringLiteral("00:00"));
    QSignalSpy changed(&picker, &UCDateScanner::DateChanged);
    picker.show();
    picker.activateWindow();
    // The date box changes its text on focus, and focus events need an active window, so the test
    // stops here if activation fails within 60 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker, 60000)) << "the window system activating the picker";

    // Setting the time raises nothing; the steps do.
    picker.SetActiveTime(QStringLiteral("24:30"));
    picker.SetActiveTime(QStringLiteral("25:00")); // refused
    EXPECT_EQ(picker.ActiveTime(), QStringLiteral("24:30"));
    EXPECT_EQ(changed.count(), 0);
    // Button 4 steps the time forward and button 3 back, so 24:30 wraps to 00:00 and then back to
    // 24:00, with one signal for each click.
    QTest::mouseClick(picker.button(4), Qt::LeftButton);
    EXPECT_EQ(picker.timeBox()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(picker.Hour(), 0);
    QTest::mouseClick(picker.button(3), Qt::LeftButton);
    EXPECT_EQ(picker.ActiveTime(), QStringLiteral("24:00"));
    EXPECT_EQ(changed.count(), 2);

    // Typed time: the confirm button shows only for a valid text.
    picker.timeBox()->clear();
    QTest::keyClicks(picker.timeBox(), QStringLiteral("9:30"));
    EXPECT_FALSE(picker.button(5)->isVisible());
    QTest::mouseClick(picker.button(4), Qt::LeftButton); // no step from an invalid text
    EXPECT_EQ(changed.count(), 2);
    picker.timeBox()->clear();
    QTest::keyClicks(picker.timeBox(), QStringLiteral("09:45"));
    EXPECT_TRUE(picker.button(5)->isVisible());
    // Confirming takes over the typed time, hides the button again and raises the third signal.
    QTest::mouseClick(picker.button(5), Qt::LeftButton);
    EXPECT_EQ(picker.ActiveTime(), QStringLiteral("09:45"));
    EXPECT_FALSE(picker.button(5)->isVisible());
    EXPECT_EQ(changed.count(), 3);

    // Days and a typed date.
    QTest::mouseClick(picker.button(1), Qt::LeftButton);
    EXPECT_EQ(picker.ActiveDate(), QDate(2026, 12, 15));
    // One click forward and two back lead from the 14th over the 15th to the 13th; three clicks
    // bring the count from 3 to 6.
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    QTest::mouseClick(picker.button(0), Qt::LeftButton);
    EXPECT_EQ(picker.ActiveDate(), QDate(2026, 12, 13));
    EXPECT_EQ(changed.count(), 6);
    // Focus goes elsewhere first, because Qt sends no focus event to a widget that already has the
    // focus. On gaining it the date box swaps the long text for the numeric form.
    picker.timeBox()->setFocus();
    picker.dateBox()->setFocus();
    EXPECT_EQ(picker.dateBox()->text(), QStringLiteral("13.12.2026"));
    picker.dateBox()->clear();
    QTest::keyClicks(picker.dateBox(), QStringLiteral("31.02.2027"));
    EXPECT_FALSE(picker.button(2)->isVisible());
    // Return on a day that does not exist changes neither the date nor the count.
    QTest::keyClick(picker.dateBox(), Qt::Key_Return);
    EXPECT_EQ(picker.ActiveDate(), QDate(2026, 12, 13));
    EXPECT_EQ(changed.count(), 6);
    picker.dateBox()->clear();
    QTest::keyClicks(picker.dateBox(), QStringLiteral("01.03.2027"));
    EXPECT_TRUE(picker.button(2)->isVisible());
    // Return confirms a valid date without the button: the date is taken, the box shows the long
    // form again although it was typed into, and the seventh signal is raised.
    QTest::keyClick(picker.dateBox(), Qt::Key_Return);
    EXPECT_EQ(picker.ActiveDate(), QDate(2027, 3, 1));
    EXPECT_EQ(picker.dateBox()->text(), QStringLiteral("1 Mart 2027 Pazartesi"));
    EXPECT_FALSE(picker.button(2)->isVisible());
    EXPECT_EQ(changed.count(), 7);

    // With the controls disabled a click on the day button no longer steps, so the count stays at
    // 7.
    picker.SetEnabledAll(false);
    QTest::mouseClick(picker.button(1), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 7);
    EXPECT_FALSE(picker.dateBox()->isEnabled());
}

} // namespace

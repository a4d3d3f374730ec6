/*
 * Tests the simulator that makes up incoming calls, first its field logic without a window, then
 * the window as the call bar opens it. The logic tests feed in fixed times, numbers and random
 * values, so their results don't depend on the real clock. The window tests go through a
 * FormDineOut bar, find the simulator among the application's top-level widgets, and follow a call
 * from the typed fields to its row in CALLS and back to the bar's last call. The order matters
 * there: open the simulator, fill its fields, generate, then read the table.
 */
#include "FormDineOut.h"
#include "FormDebuger.h"
#include "SalesFixture.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCWButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using F = FormDebugerLogic;

// Database and context come from SalesTest; this class adds only the removal of simulator windows
// that a test leaves open.
class CallSimulatorTest : public SalesTest
{
protected:
    void TearDown() override
    {
        // topLevelWidgets() returns a list of its own, so deleting a window inside the loop
        // doesn't disturb the iteration. The windows go before the base fixture ends.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FormDebuger*>(w))
                delete w;
        SalesTest::TearDown();
    }
};

// The date and time parts are text because the rule compares them as text, which makes the leading
// zero count.
struct EnableCase {
    const char* month;
    const char* day;
    const char* hour;
    const char* minute;
    const char* number;
    bool enabled;
};

TEST_P(CallSimulatorTest, ButtonEnableRule)
{
    const EnableCase cases[] = {
        {"05", "17", "09", "07", "05321234567", true},
        {"1", "17", "09", "07", "05321234567", true}, // "1" lies between "01" and "12" as text
        {"9", "17", "09", "07", "05321234567", false},
        {"12", "31", "23", "59", "4440000", true},
        {"00", "17", "09", "07", "4440000", false},
        {"02", "32", "09", "07", "4440000", false},
        {"02", "30", "09", "07", "4440000", true}, // sent, then dropped by the intake
        {"02", "10", "24", "07", "4440000", false},
        {"02", "10", "9", "60", "4440000", false},
        {"02", "10", "9", "5", "4440000", false}, // "9" is above "23" as text
        {"02", "10", "09", "07", "03321234567", false},
        {"02", "10", "09", "07", "", false},
    };
    // One object serves all cases; each case sets all five fields, so nothing carries over from
    // the case before.
    F logic(*ctx);
    for (const EnableCase& c : cases) {
        logic.setField(F::Month, QString::fromUtf8(c.month));
        logic.setField(F::Day, QString::fromUtf8(c.day));
        logic.setField(F::Hour, QString::fromUtf8(c.hour));
        logic.setField(F::Minute, QString::fromUtf8(c.minute));
        logic.setField(F::Number, QString::fromUtf8(c.number));
        EXPECT_EQ(logic.Button_Enabled(), c.enabled)
            << c.month << "/" << c.day << " " << c.hour << ":" << c.minute << " " << c.number;
    }
}

TEST_P(CallSimulatorTest, TickFollowsTheClockAndPicksARandomPort)
{
    F logic(*ctx);
    // Load pads to two digits, month 1 giving "01". Its time differs from the one ticked below, so
    // the later checks can only pass if Tick rewrote the fields.
    logic.Load(QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    EXPECT_EQ(logic.field(F::Month), QStringLiteral("01"));
    EXPECT_EQ(logic.field(F::Minute), QStringLiteral("04"));
    logic.setUseClock(true);
    logic.setRandomPort(true);
    // The ports match random times 5, rounded with halves going to the even number: 0.1 gives 0.5
    // and port 0, 0.11 gives 0.55 and port 1, 0.5 gives 2.5 and port 2, 0.9 gives 4.5 and port 4.
    const struct {
        double random;
        int port;
    } cases[] = {{0.0, 0}, {0.09, 0}, {0.1, 0}, {0.11, 1}, {0.5, 2}, {0.875, 4}, {0.9, 4}, {0.95, 5}};
    for (const auto& c : cases) {
        logic.Tick(QDateTime(QDate(2024, 11, 30), QTime(22, 15)), [&] { return c.random; });
        EXPECT_EQ(logic.port(), c.port) << c.random;
    }
    EXPECT_EQ(logic.field(F::Month), QStringLiteral("11"));
    EXPECT_EQ(logic.field(F::Day), QStringLiteral("30"));
    EXPECT_EQ(logic.field(F::Hour), QStringLiteral("22"));
}

TEST_P(CallSimulatorTest, PressWritesACallAndMovesToTheNextNumber)
{
    TavloShell shell(*ctx);
    auto* bar = new FormDineOut(shell);
    bar->Open_Call_Simulator();
    FormDebuger* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FormDebuger*>(top))
            w = f;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Demo Çağrı Üret"));
    EXPECT_EQ(w->size(), QSize(724, 283));
    EXPECT_TRUE(w->timerRunning());
    EXPECT_EQ(w->field(F::Number)->text(), QStringLiteral("4440000"));

    w->field(F::Number)->clear();
    QTest::keyClicks(w->field(F::Number), QStringLiteral("05321234567"));
    EXPECT_TRUE(w->button()->isEnabled());
    // Following the clock locks the month field. It has to be switched off again before the typing
    // below, as a disabled field takes no keys.
    w->useClockBox()->setChecked(true);
    EXPECT_FALSE(w->field(F::Month)->isEnabled());
    w->useClockBox()->setChecked(false);
    w->field(F::Month)->clear();
    QTest::keyClicks(w->field(F::Month), QStringLiteral("9"));
    EXPECT_FALSE(w->button()->isEnabled());
    w->field(F::Month)->clear();
    QTest::keyClicks(w->field(F::Month), QStringLiteral("1"));
    EXPECT_TRUE(w->button()->isEnabled());
    // Option 3 is stored as the letter "D" in the rows checked below.
    w->portOption(3)->setChecked(true);

    // Customer 70 owns the first number only, so the first call must be stored with caller 70 and
    // the second, one number higher, with 0.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name) VALUES (70, 'ARAYAN')"));
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (70, 0, '05321234567')"));
    w->Generate_Call();
    EXPECT_FALSE(w->timerRunning());
    // The number's value plus one: the leading zero is gone.
    EXPECT_EQ(w->field(F::Number)->text(), QStringLiteral("5321234568"));
    // The second call uses the number as the first left it, which shows that the shortened form is
    // what gets stored.
    w->Generate_Call();
    QSqlQuery q = db().query(QStringLiteral("SELECT CAL_Port_Number, CAL_Telekom_ID, CAL_Month, CAL_Device_Serial, "
                                            "CAL_Caller_Customer, CAL_Sequence FROM CALLS ORDER BY CAL_Sequence"));
    QStringList calls;
    qint32 last = 0;
    while (q.next()) {
        // The serial is trimmed so that padding from the column type can't make the comparison
        // fail.
        calls << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(q.value(0).toString(), q.value(1).toString())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toString().trimmed())
                     .arg(q.value(4).toInt());
        // Rows come in sequence order, so after the loop this holds the newest call, the one the
        // bar must report.
        last = q.value(5).toInt();
    }
    EXPECT_EQ(calls, (QStringList{QStringLiteral("D 05321234567 1 PSDOCALL 70"),
                                  QStringLiteral("D 5321234568 1 PSDOCALL 0")}));
    EXPECT_EQ(bar->lastCall(), last);
    EXPECT_EQ(w->field(F::Number)->text(), QStringLiteral("5321234569"));
    delete bar;
}

TEST_P(CallSimulatorTest, ClosesOnItsButtonAndOnEscape)
{
    TavloShell shell(*ctx);
    FormDineOut bar(shell);
    const struct {
        const char* how;
        std::function<void(FormDebuger*)> act;
        bool closes;
    } cases[] = {
        {"Kapat", [](FormDebuger* w) { QTest::mouseClick(w->closeButton(), Qt::LeftButton); }, true},
        {"Escape in the number field", [](FormDebuger* w) { QTest::keyClick(w->field(F::Number), Qt::Key_Escape); }, true},
        {"Escape on the window", [](FormDebuger* w) { QTest::keyClick(w, Qt::Key_Escape); }, true},
        {"Enter in the number field", [](FormDebuger* w) { QTest::keyClick(w->field(F::Number), Qt::Key_Return); }, false},
    };
    for (const auto& c : cases) {
        bar.Open_Call_Simulator();
        // QPointer turns null when its window is destroyed, which is how the closing cases are
        // told apart. The search keeps the last match, so each round must leave no simulator
        // behind for the next.
        QPointer<FormDebuger> w;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FormDebuger*>(top))
                w = f;
        ASSERT_TRUE(w) << c.how;
        EXPECT_EQ(w->closeButton()->caption(), QStringLiteral("Kapat"));
        EXPECT_TRUE(w->closeButton()->isVisible()) << c.how;
        c.act(w);
        if (c.closes) {
            // Deleted on close, as the call bar opens it: by the deferred delete it posted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(w.isNull()) << c.how;
        } else {
            EXPECT_TRUE(w->isVisible()) << c.how;
            // Enter leaves the window open, so it is removed by hand.
            delete w.data();
        }
    }
    // No call was made by closing.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CALLS")).toInt(), 0);
}

// TEST_P bodies run only once the suite is instantiated with parameters, which this line does.
ORDOLIN_ENGINE_TESTS(CallSimulatorTest);

} // namespace

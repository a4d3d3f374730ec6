/*
 * Checks how due schedule lines become orders, from reading typed dates up to the rows stored in
 * the database. Two plain tests cover date texts and the settings taken from the application
 * context; the others run against a test database filled through the fixture's f. The form tests
 * click one step button through the list of due lines, the date and courier choices and the
 * created order numbers, then compare what the form shows with the stored headers. The fixed clock
 * kNow feeds form and logic, so what is due depends on the prepared rows and not on the day of the
 * run.
 */
#include "FormScheduler.h"
#include "OrderFixture.h"
#include "PravikContext.h"
#include "TestDatabase.h"
#include "UCListSelector.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest/QTest>

namespace {

using Logic = FormSchedulerLogic;
using namespace ModuleScheduler;

// Marks a schedule line that has made no order yet; the grid shows "--" for it instead of a date.
const QDate kNever(1900, 1, 1);
// The day before a leap day: a weekly Wednesday line and a monthly line for the 28th fall due
// together, and 29.02.2024 is still a real date to switch to.
const QDateTime kNow(QDate(2024, 2, 28), QTime(10, 45)); // a Wednesday

// Reading is more lenient than writing: single digits, outer blanks, a double blank before the
// time and seconds are accepted, and a missing time means midnight. A day missing from that year,
// an hour of 24 or another order of the parts gives no value.
TEST(FormSchedulerDates, ShortDatesWithAnOptionalTime)
{
    struct Case {
        const char* text;
        QDateTime value; // invalid: no date
    } cases[] = {
        {"28.02.2024", {QDate(2024, 2, 28), QTime(0, 0)}},
        {"28.02.2024 10:45", {QDate(2024, 2, 28), QTime(10, 45)}},
        {" 1.3.2024  9:05 ", {QDate(2024, 3, 1), QTime(9, 5)}},
        {"29.02.2024 23:59:30", {QDate(2024, 2, 29), QTime(23, 59, 30)}},
        {"29.02.2023", {}},
        {"28.02.2024 24:30", {}},
        {"2024-02-28", {}},
        {"", {}},
        {"yarın", {}},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> d = Logic::Parse_Date(QString::fromUtf8(c.text));
        EXPECT_EQ(d.has_value(), c.value.isValid()) << c.text;
        // Reading an empty optional is undefined, so the values are compared only when both sides
        // hold a date; a difference in presence has been reported by the check before.
        if (d && c.value.isValid()) {
            EXPECT_EQ(*d, c.value) << c.text;
        }
    }
    EXPECT_EQ(Logic::Date_Time_Text(QDateTime(QDate(2024, 3, 1), QTime(9, 5))), QStringLiteral("01.03.2024 09:05"));
}

TEST(FormSchedulerEnvironment, TheSelectorOffersCouriersOrDispatchGroups)
{
    PravikContext ctx;
    ctx.Terminal_ID = QStringLiteral("KASA");
    ctx.Caches.Porter_Only_List_Source = QStringLiteral("003|Ali");
    ctx.Caches.First_Porter_Code = QStringLiteral("003");
    ctx.MDGroups.MDGroups_List_Source = QStringLiteral("001|Kuzey");
    ctx.MDGroups.First_MDGroup_Code = QStringLiteral("001");
    ctx.Decoded.Target_Time_Offset.Enabled = true;
    ctx.Decoded.Target_Time_Offset.Minutes = 20;
    // One context serves both rounds, so each round also shows that the selector's source and
    // first code follow the current mode and do not stick to the earlier one.
    for (bool massDispatch : {false, true}) {
        ctx.Decoded.MassDispatch_Mode = massDispatch;
        // The run mode is switched together with the dispatch mode, which is why Console_Mode can
        // be compared with massDispatch below.
        ctx.setRunMode(massDispatch ? QStringLiteral("TavloConsole") : QStringLiteral("Pravik"));
        const Logic::Environment env = FormScheduler::Environment_Of(ctx);
        EXPECT_EQ(env.Selector_Source, massDispatch ? QStringLiteral("001|Kuzey") : QStringLiteral("003|Ali"));
        EXPECT_EQ(env.Selector_First_Code, massDispatch ? QStringLiteral("001") : QStringLiteral("003"));
        EXPECT_EQ(env.Creation.MassDispatch_Mode, massDispatch);
        // Compares addresses: the environment points into the context's own group caches, as it
        // does to the profile below, so the context has to outlive it.
        EXPECT_EQ(env.Creation.MDGroups, &ctx.MDGroups);
        EXPECT_EQ(env.Creation.Terminal_ID, QStringLiteral("KASA"));
        EXPECT_EQ(env.Console_Mode, massDispatch);
        EXPECT_EQ(env.Target_Offset.Minutes, 20);
        EXPECT_EQ(env.Profile, &ctx.Profile);
    }
}

class FormSchedulerTest : public OrdersDatabaseTest
{
protected:
    // Builds the environment by hand, without a PravikContext. The offset of 1:30 turns the
    // clock's 10:45 into the proposed delivery time 12:15.
    Logic::Environment environment(bool massDispatch = false)
    {
        Logic::Environment env;
        env.Creation.db = &db();
        env.Creation.Terminal_ID = QStringLiteral("KASA");
        env.Creation.MassDispatch_Mode = massDispatch;
        env.Target_Offset.Enabled = true;
        env.Target_Offset.Hours = 1;
        env.Target_Offset.Minutes = 30;
        // Entries are separated by a tab, code and name by a bar; the first code below has to be
        // one of these entries.
        env.Selector_Source = QStringLiteral("003|Ali\t005|Veli");
        env.Selector_First_Code = QStringLiteral("003");
        // The clock is a callable, so a test can pin it; with the real time the due lines and the
        // proposed dates would change from day to day.
        env.Now = [] { return kNow; };
        return env;
    }
    // One customer with three lines due on the Wednesday, one with a line due on Thursday.
    void dueLines()
    {
        // The 7 is the region's courier, which orders of these customers get when no other courier
        // is chosen.
        f.region(QStringLiteral(".900"), 0, 7);
        f.item(601, QStringLiteral("SU"), "1.00", 1, 8, true);
        f.customer(1, QStringLiteral(".900"));
        f.customer(2, QStringLiteral(".900"));
        f.schedule(1, 1, 601, 1, Every_Day, 0, QDate(2024, 2, 20));
        // There is no WHERE, so this has to run while the daily line is the only row. Further down
        // it would give order 41 to the weekly and monthly lines too, and their "--" in the grid
        // would be lost.
        db().execute(QStringLiteral("UPDATE SCHEDULES SET SCH_Last_Order = 41"));
        // Weekdays count from Monday as 0: 2 is Wednesday here and 3 is Thursday for the second
        // customer. The monthly line holds the day of the month itself.
        f.schedule(1, 2, 601, 2.5, Every_Week, 2, kNever);
        f.schedule(1, 3, 601, 1, Every_Month, 28, kNever);
        f.schedule(2, 1, 601, 1, Every_Week, 3, kNever);
    }
};

TEST_P(FormSchedulerTest, NothingDueShowsTheMessageAndCloses)
{
    // The form is deleted after it closes; a QPointer turns null at that moment, where a plain
    // pointer would dangle and could not be tested.
    QPointer<FormScheduler> form = new FormScheduler(environment());
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Çizelgeli (Periyodik) Sipariş Üretme"));
    EXPECT_EQ(form->statusLabel()->text(), QStringLiteral("Oluşturulması gereken herhangi bir çizelgeli sipariş yok."));
    EXPECT_EQ(form->stepButton()->text(), QStringLiteral("Kapat"));
    EXPECT_EQ(form->grid()->rowCount(), 0);
    QTest::mouseClick(form->stepButton(), Qt::LeftButton);
    // No event loop runs in the test, so the deferred deletion stays queued until it is sent by
    // hand; without this line the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_H")), 0);
}

TEST_P(FormSchedulerTest, TheThreeStepsMakeTheOrders)
{
    dueLines();
    QPointer<FormScheduler> form = new FormScheduler(environment());
    form->show();
    EXPECT_EQ(form->statusLabel()->text(),
              QStringLiteral("Toplam 3 adet çizelgeli sipariş \nsırada bekliyor. Siparişleri şimdi oluşturmak için İleri "
                             "butonuna tıklayın."));
    EXPECT_EQ(form->stepButton()->text(), QStringLiteral("İleri >>"));
    QTableWidget* grid = form->grid();
    // Stops the test on a wrong count, because the cells read below would be null pointers if
    // their rows did not exist.
    ASSERT_EQ(grid->rowCount(), 3);
    // No heading is cut ("S.No" read "S.Nc").
    for (int c = 1; c < grid->columnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << c;
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("M1-Müşteri Ğ1"));
    EXPECT_EQ(grid->rowSpan(0, 2), 3); // one customer, one merged cell
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("SU-Ürün SU"));
    // The quantity is written with three decimals and the Turkish comma, so 2.5 becomes 2,500.
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("2,500 --"));
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("Her gün"));
    EXPECT_EQ(grid->item(1, 5)->text(), QStringLiteral("Her Hafta Çarşamba günleri"));
    EXPECT_EQ(grid->item(2, 5)->text(), QStringLiteral("Her ayın 28. günü"));
    // Columns 6 and 7 hold the line's last order and last date: 41 and 20.02.2024 come from the
    // daily line, while lines with kNever show "--" in both.
    EXPECT_EQ(grid->item(0, 6)->text(), QStringLiteral("41"));
    EXPECT_EQ(grid->item(0, 7)->text(), QStringLiteral("20.02.2024"));
    EXPECT_EQ(grid->item(1, 6)->text(), QStringLiteral("--"));
    EXPECT_EQ(grid->item(1, 7)->text(), QStringLiteral("--"));

    // Another processing date reads the list again; a text that is no date keeps it.
    form->processingDateBox()->setText(QStringLiteral("29.02.2024"));
    EXPECT_EQ(grid->rowCount(), 2); // the daily line and Thursday's
    // While a date is being typed the box passes through texts such as this one; the list must not
    // be emptied by them.
    form->processingDateBox()->setText(QStringLiteral("29.02."));
    EXPECT_EQ(grid->rowCount(), 2);
    form->processingDateBox()->setText(QStringLiteral("28.02.2024"));
    // Back to all three lines of the first customer, which the following steps turn into one
    // order.
    ASSERT_EQ(grid->rowCount(), 3);

    QTest::mouseClick(form->stepButton(), Qt::LeftButton);
    EXPECT_EQ(form->panels()->currentIndex(), 1);
    EXPECT_EQ(form->stepButton()->text(), QStringLiteral("Uygula"));
    EXPECT_EQ(form->orderDateBox()->text(), QStringLiteral("28.02.2024 10:45"));
    // 10:45 from the clock plus the offset of 1:30.
    EXPECT_EQ(form->deliveryDateBox()->text(), QStringLiteral("28.02.2024 12:15"));
    // Each customer's own courier is chosen: the delivery box is disabled but still used.
    EXPECT_TRUE(form->choice(2)->isChecked());
    EXPECT_FALSE(form->deliveryDateBox()->isEnabled());
    EXPECT_FALSE(form->selector()->isEnabled());
    // February has no 30th, so the text gives no date and the step is blocked; the next valid text
    // has to release the button again, or the order could not be made.
    form->orderDateBox()->setText(QStringLiteral("30.02.2024 10:45"));
    EXPECT_FALSE(form->stepButton()->isEnabled());
    // Differs from the clock on purpose: the stored hour 9 and minute 15 below can then only come
    // from this box.
    form->orderDateBox()->setText(QStringLiteral("28.02.2024 09:15"));
    EXPECT_TRUE(form->stepButton()->isEnabled());

    QTest::mouseClick(form->stepButton(), Qt::LeftButton);
    EXPECT_EQ(form->panels()->currentIndex(), 2);
    EXPECT_EQ(form->stepButton()->text(), QStringLiteral("Kapat"));
    EXPECT_TRUE(form->stepButton()->isEnabled());
    // Reads a single value without a condition, which is enough because the three lines of the one
    // customer are gathered into one header.
    const long order = db().scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H")).toLongLong();
    EXPECT_EQ(form->createdOrdersBox()->toPlainText(), QString::number(order));
    EXPECT_EQ(f.lines(order).size(), 3);
    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Porter_Employee, ORH_Order_Hour, ORH_Order_Minute, "
                                            "ORH_Target_Date, ORH_Type FROM ORDERS_H"));
    ASSERT_TRUE(h.next());
    // With choice 2 the courier comes from the customer's region, set to 7 in dueLines().
    EXPECT_EQ(h.value(0).toInt(), 7);
    EXPECT_EQ(h.value(1).toInt(), 9);
    EXPECT_EQ(h.value(2).toInt(), 15);
    EXPECT_EQ(db().dialect().readDateTime(h.value(3)).date(), QDate(2024, 2, 28));
    // Orders made from schedules are stored with type 4; those of Global_Add_New_Order in
    // OrderCreationTest.cpp have type 0.
    EXPECT_EQ(h.value(4).toInt(), 4);

    QTest::mouseClick(form->stepButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_P(FormSchedulerTest, ChoicesGiveTheCourierValue)
{
    dueLines();
    for (bool massDispatch : {false, true}) {
        Logic logic(environment(massDispatch));
        logic.Load();
        const auto captions = logic.Choice_Captions();
        EXPECT_EQ(captions[0], massDispatch ? QStringLiteral("Yok (Siparişler için teslimat grubu belirlenmeyecek)")
                                            : QStringLiteral("Yok (Siparişler için teslimatçı belirlenmeyecek)"));
        EXPECT_EQ(captions[2], massDispatch ? QStringLiteral("Her bir sipariş için ilgili müşterinin sevkiyat grubunu ata")
                                            : QStringLiteral("Her bir sipariş için ilgili müşterinin bölge sorumlusu "
                                                             "teslimatçı olarak ata"));
        // Choice 2 gives -1, which leaves the courier to each customer's region; choice 0 gives 0
        // for none; choice 1 reads the selector's code as a number, so "007" becomes 7. Only
        // choice 2 locks the delivery box, and only choice 1 opens the selector.
        struct Case {
            int choice;
            long value;
            bool selector;
            bool deliveryBox;
        } cases[] = {{2, -1, false, false}, {0, 0, false, true}, {1, 7, true, true}};
        for (const Case& c : cases) {
            logic.Choose(c.choice);
            EXPECT_EQ(logic.Courier_Value(QStringLiteral("007")), c.value);
            EXPECT_EQ(logic.Selector_Enabled(), c.selector);
            EXPECT_EQ(logic.Delivery_Date_Enabled(), c.deliveryBox);
        }
    }
    // A chosen courier goes to every order.
    FormScheduler* form = new FormScheduler(environment());
    // Leaves the list for the page with the choices; the form works here without being shown.
    QTest::mouseClick(form->stepButton(), Qt::LeftButton);
    form->choice(1)->click();
    EXPECT_TRUE(form->selector()->isEnabled());
    EXPECT_TRUE(form->deliveryDateBox()->isEnabled());
    form->selector()->setValue(QStringLiteral("005"));
    // A day other than the order date, so that the stored target date shows which of the two boxes
    // it was taken from.
    form->deliveryDateBox()->setText(QStringLiteral("01.03.2024 08:00"));
    QTest::mouseClick(form->stepButton(), Qt::LeftButton);
    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Porter_Employee, ORH_Target_Date FROM ORDERS_H"));
    ASSERT_TRUE(h.next());
    // The chosen 005 replaces the region's courier 7.
    EXPECT_EQ(h.value(0).toInt(), 5);
    EXPECT_EQ(db().dialect().readDateTime(h.value(1)).date(), QDate(2024, 3, 1));
    form->close();
}

TEST_P(FormSchedulerTest, YearlyLinesShowTheirDayAndMonth)
{
    f.region(QStringLiteral(".900"), 0);
    f.item(601, QStringLiteral("SU"), "1.00", 1, 8, true);
    f.customer(1, QStringLiteral(".900"));
    // The day is stored as month times 31 plus day: 12 * 31 + 31 = 403 is 31 December and 3 * 31 +
    // 1 = 94 is 1 March. The first is the edge case, since 403 divides by 31 without remainder and
    // a plain division would read month 13, day 0.
    f.schedule(1, 1, 601, 1, Every_Year, 403, kNever);
    f.schedule(1, 2, 601, 1, Every_Year, 94, kNever);
    struct Case {
        const char* day;
        const char* text;
    } cases[] = {{"31.12.2024", "Her yıl 31.Aralık"}, {"01.03.2025", "Her yıl 1.Mart"}};
    Logic logic(environment());
    logic.Load();
    for (const Case& c : cases) {
        // The date must be accepted before the rows are read; after a refusal the rows would still
        // belong to the earlier date.
        ASSERT_TRUE(logic.Set_Processing_Date(QString::fromLatin1(c.day)));
        const std::vector<Logic::Due_Row> rows = logic.Due_Rows();
        // Both lines belong to the same customer, so a single row proves that the other line's
        // date was told apart.
        ASSERT_EQ(rows.size(), 1u) << c.day;
        EXPECT_EQ(rows[0].Period, QString::fromUtf8(c.text));
    }
}

// TEST_P bodies run only for a fixture that is instantiated; the plain TEST cases above do not
// need this.
ORDOLIN_ENGINE_TESTS(FormSchedulerTest);

} // namespace

// The calls panel offscreen: the grid's rows and colours, the limit link, clicks, and the list
// rebuilt when the host link stores a call.
#include "CallsFixture.h"
#include "TestCallerIdHost.h"
#include "TestDatabase.h"
#include "UCCalls.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// A fixed day keeps the period filters independent of the machine's date; the panel's clock is set
// to match it in SetUp.
const QDate kToday(2026, 5, 17);

// An intake that stores nothing and ignores line events, so the grid changes only when a test
// builds the list. Tests fill waiting directly, and the panel reads it through Waiting_Calls at
// each build.
class NoIntake : public CallIntake
{
public:
    bool Take_Call(const CallerIdProtocol::Call_Record&) override { return false; }
    void Take_Line_Event(const CallerIdProtocol::Line_Event_Record&) override {}
    QList<Waiting_Call> Waiting_Calls() const override { return waiting; }

    QList<Waiting_Call> waiting;
};

// Gives each test a database and a panel whose clock and waiting calls the test controls. The
// panel does not fill itself here: a test inserts its rows first and then calls a build method.
class UCCallsTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one must check for
        // itself before it touches db(). TearDown still runs after a skip, and resetting the null
        // panel is harmless.
        if (IsSkipped())
            return;
        panel = std::make_unique<UCCalls>(db(), intake, CallList::Environment{});
        // The lambda reads now at each call, so a test can move the time after the panel has been
        // built.
        panel->setClock([this] { return now; });
        panel->resize(900, 400);
    }
    void TearDown() override
    {
        // The panel works on the fixture's database, so it has to go before the base class takes
        // that down.
        panel.reset();
        NewDatabaseTest::TearDown();
    }
    // Inserts a call at 10:05 on kToday. A customer of 0 is an unknown caller, and an order of 0
    // or -1 means there is none. Since all these calls share one time, the sequence alone decides
    // their order in the grid.
    StoredCall call(qint64 seq, qint64 customer, qint64 order, bool isNew, const QString& number)
    {
        StoredCall c;
        c.sequence = seq;
        c.number = number;
        c.date = kToday;
        c.hour = 10;
        c.minute = 5;
        c.customer = customer;
        c.order = order;
        c.isNew = isNew;
        insertCall(db(), c);
        return c;
    }
    // QTableWidget gives null for a cell without an item, so tests assert the row count before
    // they read cells.
    QTableWidgetItem* item(int row, int col) { return panel->grid()->item(row, col); }
    bool bold(int row) { return item(row, UCCalls::ColName)->font().bold(); }

    NoIntake intake;
    QDateTime now{kToday, QTime(12, 0)};
    std::unique_ptr<UCCalls> panel;
};

} // namespace

TEST_P(UCCallsTest, FiftyOfSeventyThreeThenAllByTheLink)
{
    // 73 is more than the 50 rows listed at first, so the limit link has something left to offer.
    for (int i = 1; i <= 73; ++i)
        call(i, 0, 0, false, QStringLiteral("2120000000"));
    QSignalSpy arrived(panel.get(), &UCCalls::NewCallsArrived);
    panel->Refresh_Calls_List();
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_TRUE(panel->isGridReady());
    EXPECT_EQ(panel->grid()->rowCount(), 50);
    // The limit keeps the newest calls: the top row is sequence 73, and it is the oldest 23 that
    // are left out.
    EXPECT_EQ(item(0, UCCalls::ColSequence)->text(), "73");
    EXPECT_TRUE(panel->limitLabel()->isEnabled());
    EXPECT_TRUE(panel->limitLabel()->text().contains(
        QStringLiteral("50 / 73 adet kayıt listelendi.Tümünü listelemek için bu linke tıklayın")));
    panel->showAllCalls();
    EXPECT_EQ(panel->grid()->rowCount(), 73);
    EXPECT_EQ(panel->limitLabel()->text(), QStringLiteral("73 adet kayıt listelendi"));
    // With everything listed the label turns into plain information, and the link is disabled.
    EXPECT_FALSE(panel->limitLabel()->isEnabled());

    // A period of tomorrow alone matches nothing. The grid must lose its 73 old rows, and the
    // label has a text of its own for this case in place of a zero count.
    panel->Build_CallList(CallList::kPeriod, kToday.addDays(1), kToday.addDays(1));
    EXPECT_EQ(panel->grid()->rowCount(), 0);
    EXPECT_EQ(panel->limitLabel()->text(), QStringLiteral("Hiç bir kayıt listelenmedi"));
}

TEST_P(UCCallsTest, RowsOfKnownAndUnknownCallers)
{
    insertCustomer(db(), 7, QStringLiteral("M.0007"), QStringLiteral("Ayşe Öztürk"), QStringLiteral("Çiçek Sk. 3"));
    call(1, 7, 0, false, QStringLiteral("2121234567"));
    call(2, 0, 0, true, QStringLiteral("2129999999"));
    panel->Build_CallList(CallList::kPeriod, kToday, kToday);
    ASSERT_EQ(panel->grid()->rowCount(), 2);

    // Row 0: the unknown caller, newest first.
    EXPECT_EQ(panel->grid()->columnSpan(0, UCCalls::ColCode), 3);
    EXPECT_EQ(item(0, UCCalls::ColCode)->text(),
              QStringLiteral("<Tanımsız Telefon Numarası-Tanımlamak için buraya tıklayın...>"));
    for (int c = 1; c < UCCalls::ColumnCount; ++c)
        EXPECT_EQ(item(0, c)->foreground().color(), QColor(Qt::red)) << c;
    EXPECT_EQ(panel->grid()->columnSpan(0, UCCalls::ColOrder), 1);
    // Bold marks a call still flagged as new: call 2 was inserted with isNew set, call 1 without
    // it.
    EXPECT_TRUE(bold(0));
    EXPECT_EQ(item(0, UCCalls::ColTime)->text(), "10:05");
    EXPECT_EQ(item(0, UCCalls::ColOrder)->text(), "-");

    // Row 1: the customer's call, its customer cells links.
    EXPECT_EQ(panel->grid()->columnSpan(1, UCCalls::ColCode), 1);
    EXPECT_EQ(item(1, UCCalls::ColName)->text(), QStringLiteral("Ayşe Öztürk"));
    EXPECT_EQ(item(1, UCCalls::ColName)->foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(item(1, UCCalls::ColName)->font().underline());
    // The caller is known but has no order, so this cell stays red and without underline while the
    // customer cells beside it are blue links.
    EXPECT_EQ(item(1, UCCalls::ColOrder)->foreground().color(), QColor(Qt::red));
    EXPECT_FALSE(item(1, UCCalls::ColOrder)->font().underline());
    EXPECT_FALSE(bold(1));
    EXPECT_TRUE(panel->grid()->isColumnHidden(0));
    EXPECT_TRUE(panel->grid()->isColumnHidden(1));
    EXPECT_EQ(panel->grid()->horizontalHeaderItem(UCCalls::ColName)->text(), QStringLiteral("Müşteri Adı/Ünvanı"));
}

TEST_P(UCCallsTest, ClicksRaiseTheirEventsAndClearNew)
{
    insertCustomer(db(), 7, QStringLiteral("M.0007"), QStringLiteral("Ayşe"), QStringLiteral("Adres"));
    // Both calls belong to customer 7 and both are new; only call 1 has an order. Newest first
    // puts call 2 in row 0 and call 1 in row 1.
    call(1, 7, 42, true, QStringLiteral("2121234567"));
    call(2, 7, -1, true, QStringLiteral("2121234567"));
    panel->Build_CallList(CallList::kPeriod, kToday, kToday);
    QSignalSpy customer(panel.get(), &UCCalls::CustomerClicked);
    QSignalSpy order(panel.get(), &UCCalls::OrderClicked);
    QSignalSpy popup(panel.get(), &UCCalls::CallPopupRequested);

    panel->clickCell(1, UCCalls::ColName); // call 1
    ASSERT_EQ(customer.count(), 1);
    EXPECT_EQ(customer.at(0).at(0).toLongLong(), 7);
    EXPECT_FALSE(bold(1));
    // The click clears the flag in the table as well as the bold in the grid, and only for the
    // clicked call: call 2 keeps its 1 and its bold row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_New_Added FROM CALLS WHERE CAL_Sequence = 1")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_New_Added FROM CALLS WHERE CAL_Sequence = 2")).toInt(), 1);
    EXPECT_TRUE(bold(0));

    panel->clickCell(1, UCCalls::ColOrder);
    ASSERT_EQ(order.count(), 1);
    EXPECT_EQ(order.at(0).at(0).toLongLong(), 42);

    // Without an order to open, the same column asks for the call's pop-up instead, passing
    // sequence, customer and number. This click clears the new mark too.
    panel->clickCell(0, UCCalls::ColOrder); // call 2: a customer, no order
    ASSERT_EQ(popup.count(), 1);
    EXPECT_EQ(popup.at(0).at(0).toLongLong(), 2);
    EXPECT_EQ(popup.at(0).at(1).toLongLong(), 7);
    EXPECT_EQ(popup.at(0).at(2).toString(), "2121234567");
    EXPECT_FALSE(bold(0));
    EXPECT_TRUE(panel->isGridReady());
}

TEST_P(UCCallsTest, UndefinedNumberClicks)
{
    insertCustomer(db(), 5, QStringLiteral("M.0005"), QStringLiteral("Sonradan Tanımlı"), QStringLiteral("Adres"));
    insertCustomer(db(), 6, QStringLiteral("M.0006"), QStringLiteral("Diğer"), QStringLiteral("Adres"));
    call(1, 0, 0, false, QStringLiteral("2120000001")); // nobody's
    call(2, 0, 0, false, QStringLiteral("2120000002")); // two customers'
    call(3, 0, 0, false, QStringLiteral("2120000003")); // given to customer 5 since
    // All three calls are stored with customer 0, and what differs is how many customers own the
    // number in CLIDATA: none for call 1, two for call 2, one for call 3. The sub sequence 1 gives
    // customer 5 a second number.
    for (const auto& [cust, sub, phone] : {std::tuple{5, 0, "2120000002"}, std::tuple{6, 0, "2120000002"},
                                           std::tuple{5, 1, "2120000003"}})
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, "
                                    "CLI_Phone_Number) VALUES (?, ?, ?)"),
                     {cust, sub, QString::fromUtf8(phone)});
    panel->Build_CallList(CallList::kPeriod, kToday, kToday);
    QSignalSpy define(panel.get(), &UCCalls::DefineNumberRequested);
    QSignalSpy customer(panel.get(), &UCCalls::CustomerClicked);

    // Any of the three spanned columns works as the prompt. The signal's second argument tells the
    // cases apart: false when nobody has the number, true when several customers share it.
    panel->clickCell(2, UCCalls::ColAddress); // call 1
    panel->clickCell(1, UCCalls::ColCode);    // call 2
    ASSERT_EQ(define.count(), 2);
    EXPECT_EQ(define.at(0).at(0).toLongLong(), 1);
    EXPECT_FALSE(define.at(0).at(1).toBool());
    EXPECT_EQ(define.at(1).at(0).toLongLong(), 2);
    EXPECT_TRUE(define.at(1).at(1).toBool());

    // Exactly one owner leaves nothing to ask, so the first click only fills the row in: the span
    // is undone, the name appears as a blue link and no signal is raised. It takes a second click,
    // now on a known customer, to raise CustomerClicked.
    panel->clickCell(0, UCCalls::ColName);    // call 3: turns blue with its customer
    EXPECT_EQ(define.count(), 2);
    EXPECT_EQ(customer.count(), 0);
    EXPECT_EQ(panel->grid()->columnSpan(0, UCCalls::ColCode), 1);
    EXPECT_EQ(item(0, UCCalls::ColName)->text(), QStringLiteral("Sonradan Tanımlı"));
    EXPECT_EQ(item(0, UCCalls::ColName)->foreground().color(), QColor(Qt::blue));
    EXPECT_NE(item(0, UCCalls::ColSequence)->foreground().color(), QColor(Qt::red));
    panel->clickCell(0, UCCalls::ColName);
    ASSERT_EQ(customer.count(), 1);
    EXPECT_EQ(customer.at(0).at(0).toLongLong(), 5);
}

TEST_P(UCCallsTest, CallsJustAfterMidnightInTheLastHour)
{
    StoredCall late;
    late.sequence = 1;
    late.number = QStringLiteral("2121111111");
    late.date = kToday.addDays(-1);
    late.hour = 23;
    late.minute = 40;
    insertCall(db(), late);
    StoredCall early = late;
    early.sequence = 2;
    early.date = kToday;
    early.hour = 0;
    early.minute = 5;
    insertCall(db(), early);
    // At 00:10 the last hour reaches back to 23:10 on the day before. The 23:40 call is 30 minutes
    // old and the 00:05 call 5 minutes old, so both belong in the list; a filter on today's date,
    // or on the hour alone, would lose the first.
    now = QDateTime(kToday, QTime(0, 10));
    panel->Build_CallList(CallList::kLastHour);
    ASSERT_EQ(panel->grid()->rowCount(), 2);
    EXPECT_EQ(item(0, UCCalls::ColTime)->text(), "00:05");
    EXPECT_EQ(item(1, UCCalls::ColTime)->text(), "23:40");
}

// Calls waiting to be stored stand above the stored ones, newest first, with their own text and
// no sequence; they take no clicks, and the stored rows below them still do. When the list
// cannot be read, the waiting calls show above the rows read last, and nothing takes a click.
TEST_P(UCCallsTest, WaitingCallsStandAboveTheStoredAndTakeNoClicks)
{
    call(1, 0, 0, true, QStringLiteral("5550001111"));
    const auto waiting = [](const QString& number, const QString& hour, const QString& minute) {
        CallerIdProtocol::Call_Record r;
        r.callerNumber = number;
        r.port = QStringLiteral("B");
        r.hour = hour;
        r.minute = minute;
        return CallIntake::Waiting_Call{r, QDateTime(kToday, QTime(hour.toInt(), minute.toInt(), 30))};
    };
    // The intake hands its calls over oldest first, 10:07 and then 11:02. The grid turns them
    // round, so 11:02 is expected in row 0.
    intake.waiting = {waiting(QStringLiteral("5321234567"), QStringLiteral("10"), QStringLiteral("07")),
                      waiting(QStringLiteral("5559998877"), QStringLiteral("11"), QStringLiteral("02"))};
    panel->Build_CallList(CallList::kPeriod, kToday, kToday, 50);
    ASSERT_EQ(panel->grid()->rowCount(), 3);
    EXPECT_EQ(panel->waitingRows(), 2);
    struct Expect {
        int row;
        const char* sequence;
        const char* time;
        const char* port;
        QString name;
    };
    for (const Expect& e : {Expect{0, "", "11:02", "B", CallList::Waiting_Call_Text()},
                            Expect{1, "", "10:07", "B", CallList::Waiting_Call_Text()},
                            Expect{2, "1", "10:05", "A", CallList::Undefined_Number_Text()}}) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(item(e.row, UCCalls::ColSequence)->text(), e.sequence);
        EXPECT_EQ(item(e.row, UCCalls::ColTime)->text(), e.time);
        EXPECT_EQ(item(e.row, UCCalls::ColPort)->text(), e.port);
        EXPECT_EQ(item(e.row, UCCalls::ColName)->text(), e.name);
        EXPECT_EQ(item(e.row, UCCalls::ColOrder)->text(), "-");
    }
    EXPECT_TRUE(item(0, UCCalls::ColNumber)->text().contains(QStringLiteral("9998877")));
    EXPECT_NE(item(0, UCCalls::ColName)->foreground().color(), QColor(Qt::red));

    QSignalSpy define(panel.get(), &UCCalls::DefineNumberRequested);
    panel->clickCell(0, UCCalls::ColName);
    panel->clickCell(1, UCCalls::ColOrder);
    EXPECT_EQ(define.count(), 0);
    // Row 2 of the grid is the first stored call, because two waiting rows stand above it. A click
    // has to allow for waitingRows() when it looks up its call, or it would act on the wrong one
    // or on none.
    panel->clickCell(2, UCCalls::ColName);
    ASSERT_EQ(define.count(), 1);
    EXPECT_EQ(define.at(0).at(0).toLongLong(), 1);
    EXPECT_FALSE(bold(2)) << "the stored row below was looked at";

    // Renaming the table makes the next read fail while the connection stays up. It is renamed
    // back straight after the build, so that the later statements find it again.
    db().execute(QStringLiteral("ALTER TABLE CALLS RENAME TO CALLS_AWAY"));
    panel->Build_CallList(CallList::kPeriod, kToday, kToday, 50);
    db().execute(QStringLiteral("ALTER TABLE CALLS_AWAY RENAME TO CALLS"));
    ASSERT_EQ(panel->grid()->rowCount(), 3);
    EXPECT_FALSE(panel->grid()->isHidden());
    EXPECT_EQ(item(0, UCCalls::ColName)->text(), CallList::Waiting_Call_Text());
    // The stored row is the one kept from the build before, not a fresh read; isGridReady() is
    // false to keep clicks off such rows.
    EXPECT_EQ(item(2, UCCalls::ColSequence)->text(), "1");
    EXPECT_FALSE(panel->isGridReady());

    intake.waiting.clear();
    db().execute(QStringLiteral("ALTER TABLE CALLS RENAME TO CALLS_AWAY"));
    panel->Build_CallList(CallList::kPeriod, kToday, kToday, 50);
    db().execute(QStringLiteral("ALTER TABLE CALLS_AWAY RENAME TO CALLS"));
    EXPECT_TRUE(panel->grid()->isHidden()) << "without waiting calls a failed build hides the grid, as ever";
}

TEST_P(UCCallsTest, AStoredCallRebuildsTheList)
{
    // This test needs an intake that really stores, so it builds its own panel and leaves the
    // fixture's alone.
    StoringIntake storing(db(), kToday);
    UCCalls live(db(), storing, CallList::Environment{});
    live.setClock([this] { return now; });
    live.link().setTiming({100, 3000, 0, 0});
    TestCallerIdHost host;
    host.buffer = {QStringLiteral("_PV:3_TESTCALL        _A_05_17_09_07_2125551234               _")};
    // The spy must exist before the port is opened, or a call delivered early would go uncounted.
    QSignalSpy arrived(&live, &UCCalls::NewCallsArrived);
    live.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
    // The call arrives through the link's own connection, so the test waits for both the signal
    // and the row. The record's 09_07 and its A then show up as the time and port cells.
    ASSERT_TRUE(waitUntil([&] { return arrived.count() == 1 && live.grid()->rowCount() == 1; }));
    EXPECT_EQ(live.grid()->item(0, UCCalls::ColTime)->text(), "09:07");
    EXPECT_EQ(live.grid()->item(0, UCCalls::ColPort)->text(), "A");
    EXPECT_TRUE(live.grid()->item(0, UCCalls::ColName)->font().bold());
}

ORDOLIN_ENGINE_TESTS(UCCallsTest);

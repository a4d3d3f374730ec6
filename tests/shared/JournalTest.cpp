/*
 * Exercises the operation journal in TRNSCONTROL and the clean-up of lines and order vouchers left
 * without a header. Begin_Operation writes a row before a change and End_Operation takes it away;
 * a row still open after a while tells Recover_Operations that a change was cut short and what to
 * repair. Clean_Orphan_Rows works on the tables themselves, guided by keys that triggers note in
 * ORPHANWATCH. The tests pass the time in as an argument, so none waits for a row to age. Two of
 * them start a separate Worker process, because an open or killed save has to live on a connection
 * of its own.
 */
#include "ModuleCheckIntegrations.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"
#include "Worker.h"

#include <QSqlQuery>

using namespace ModuleCheckIntegrations;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0));

// Books that only note which totals they were asked to recompute.
class NotingBooks : public Recovery_Books
{
public:
    // Nothing is written to the database. Order and repeats are kept, so comparing the vector
    // shows how often and in which order the totals were asked for.
    void Update_Customer_Totals(Database&, long customer) override { customers.push_back(customer); }
    std::vector<long> customers;
};

class JournalTest : public NewDatabaseTest
{
protected:
    int count(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds).toInt(); }
    // Counts only rows not yet handled. A repaired row stays in the table with its mark changed,
    // so this can be 0 while the table is not empty.
    int openRows() { return count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL WHERE TRC_Complated = 0")); }
    void voucher(int sequence, int sub, double debit, double credit)
    {
        db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Debit, VCH_Credit) VALUES (?, ?, ?, ?)"),
                     {sequence, sub, debit, credit});
    }
};

TEST_P(JournalTest, BeginAndEndBracketASave)
{
    Begin_Operation(db(), Order_Save, 10, kNow);
    Begin_Operation(db(), Order_Save, 10, kNow); // the same millisecond: no failure, one row
    // The time is part of what tells rows apart: one millisecond later gives a second row for the
    // same operation and operand.
    Begin_Operation(db(), Order_Save, 10, kNow.addMSecs(1));
    Begin_Operation(db(), Order_Postings, 10, kNow);
    // The stored number is spelled out instead of using Order_Save, so renumbering the constant
    // fails here; rows already in a database carry the old number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL WHERE TRC_Operation = 2001")), 2);
    // Read through the dialect because the engines hand back times in different forms. The extra
    // millisecond must survive storage.
    EXPECT_EQ(db().dialect().readDateTime(db().scalar(QStringLiteral("SELECT MAX(TRC_Time) FROM TRNSCONTROL"))), kNow.addMSecs(1));
    // Ending takes every row of the operation and operand, whatever its time: both Order_Save rows
    // go, while Order_Postings for the same operand 10 stays.
    End_Operation(db(), Order_Save, 10);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 1);
    End_Operation(db(), Order_Postings, 10);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);
}

TEST_P(JournalTest, RecoveryRepairsByOperationCode)
{
    // Order 1 (status 2) needs no totals, orders 2 and 3 (statuses 8 and 9) do. Of the fiches,
    // type 3 does and type 8 does not. Order 99, journalled below, has no header at all.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Customer) VALUES (1, 2, 11), (2, 8, 12), (3, 9, 13)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account) VALUES (1, 3, 21), (2, 8, 22)"));
    voucher(40, 1, 10, 0); // balanced
    voucher(40, 2, 0, 10);
    voucher(41, 1, 10, 0); // one side missing
    voucher(42, 1, 5, 5);  // removal cut short
    // Three minutes back is old enough for the pass to take the rows; the milliseconds added below
    // change nothing in that.
    const QDateTime old = kNow.addSecs(-180);
    const std::pair<int, long> rows[] = {
        {Order_Save, 1},        {Order_Save, 2},           {Order_Postings, 3},    {Order_Save, 99},
        {Stock_Fiche_Save, 1},  {Stock_Fiche_Second, 2},   {Cash_Entry_Save, 40},  {Cash_Entry_Delete, 41},
        {Cash_Entry_Save, 77},  {Voucher_Remove, 42},      {Account_Change, 31},   {Order_Delete, 5},
        {Stock_Fiche_Delete, 6}, {1234, 7},
    };
    int ms = 0;
    // Each row gets its own millisecond, so times rise in list order, the same order in which the
    // customers are expected below.
    for (const auto& [op, operand] : rows)
        Begin_Operation(db(), op, operand, old.addMSecs(ms++));
    NotingBooks books;
    const std::vector<Recovery_Action> actions = Recover_Operations(db(), kNow, &books);
    // One action comes back for each row, also where there is nothing to repair: the missing order
    // 99, voucher 77 without rows, and the unknown code 1234.
    EXPECT_EQ(actions.size(), std::size(rows));
    // Totals of delivered and cancelled orders, of stock fiches below type 8, of account changes.
    EXPECT_EQ(books.customers, (std::vector<long>{12, 13, 21, 31}));
    // Debit 10 equals credit 10 over the two rows, so the cash entry is complete and is kept.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = 40")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = 41")), 0);
    // Voucher 42 balances (5 and 5), so balance alone would keep it. It goes because its journal
    // row says a removal had begun, and the repair finishes that.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = 42")), 0);
    EXPECT_EQ(openRows(), 0);
    // Handled rows are marked and not deleted, so the whole list is still there with none open.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), int(std::size(rows)));
    // Handled rows are not taken again.
    EXPECT_TRUE(Recover_Operations(db(), kNow.addSecs(600), &books).empty());
    EXPECT_EQ(books.customers.size(), 4u);
}

TEST_P(JournalTest, YoungRowsWaitForALaterPass)
{
    // At kNow the rows are 60 and 119 seconds old, too young to be taken, since their operation
    // may still be running. In the pass 61 seconds later they are 121 and 180 seconds old.
    Begin_Operation(db(), Account_Change, 5, kNow.addSecs(-60));
    Begin_Operation(db(), Account_Change, 5, kNow.addSecs(-119)); // the same pair, another second
    NotingBooks books;
    EXPECT_TRUE(Recover_Operations(db(), kNow, &books).empty());
    EXPECT_EQ(openRows(), 2);
    // Both rows of the pair are marked by the one repair.
    EXPECT_EQ(Recover_Operations(db(), kNow.addSecs(61), &books).size(), 1u);
    // Two rows, one recomputation: the pair is repaired once, not once per row.
    EXPECT_EQ(books.customers, (std::vector<long>{5}));
    EXPECT_EQ(openRows(), 0);
    // A later end of the same pair removes the handled rows too.
    End_Operation(db(), Account_Change, 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);
}

TEST_P(JournalTest, WithoutBooksTheRepairIsOnlyReported)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Customer) VALUES (1, 8, 11)"));
    Begin_Operation(db(), Order_Save, 1, kNow.addSecs(-300));
    QStringList logged;
    const auto actions = Recover_Operations(db(), kNow, nullptr, [&](const QString& l) { logged << l; });
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, Recovery_Action::Customer_Totals);
    // The target is the order's customer, read from its header, and not the order number 1 held in
    // the journal row.
    EXPECT_EQ(actions[0].target, 11);
    EXPECT_EQ(logged.size(), 1);
    // The row is closed although no totals were recomputed, so a later pass with books will not
    // take it up; the returned action and the log line are what tells of it.
    EXPECT_EQ(openRows(), 0);
}

TEST_P(JournalTest, HandledRowsAreRemovedAfterThirtyDays)
{
    // Both rows are open when the pass starts. It handles them and, in the same call, removes the
    // one 40 days old; the one 10 days old stays, marked.
    Begin_Operation(db(), Order_Delete, 1, kNow.addDays(-40));
    Begin_Operation(db(), Order_Delete, 2, kNow.addDays(-10));
    Recover_Operations(db(), kNow, nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 1);
}

TEST_P(JournalTest, TimerRunsThePassOnEvery601stTick)
{
    QDateTime clock = kNow;
    // The clock never moves in this test, so it is the number of calls that brings on a pass, not
    // the time gone by.
    Recovery_Timer timer([&] { return clock; });
    Begin_Operation(db(), Order_Delete, 1, kNow.addSecs(-600));
    int runs = 0;
    for (int tick = 1; tick <= 1202; ++tick) {
        const bool ran = timer.Check_Transactions(db(), nullptr);
        if (ran) {
            ++runs;
            EXPECT_TRUE(tick == 601 || tick == 1202) << tick;
        }
        // The row is old enough from the start, yet it is still open after 600 calls; call 601
        // handles it. The pass at 1202 is reported as run even with nothing left to do.
        if (tick == 600) {
            EXPECT_EQ(openRows(), 1);
        }
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(openRows(), 0);
}

TEST_P(JournalTest, OrphanRowsGoRowsWithHeadersStay)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (1)"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (1, 1), (2, 1), (2, 2)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence) VALUES (1)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence) VALUES (1, 1), (3, 1)"));
    // Vouchers 2 and 3 both point to the missing order 2, but only an ORDER_REALIZATION voucher
    // depends on an order header, so the CASE one must stay.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Voucher_Type, VCH_Source_Record_Sequence) VALUES "
                                "(1, 1, 'ORDER_REALIZATION', 1), (2, 1, 'ORDER_REALIZATION', 2), (3, 1, 'CASE', 2)"));
    Clean_Orphan_Rows(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 1);
    // The sum tells which vouchers are left, not just how many: of the numbers 1, 2 and 3, only 1
    // and 3 add up to 4.
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(VCH_Sequence) FROM VOUCHERS")), 4); // vouchers 1 and 3
}

// Another program's save in progress: its lines are written, its header not yet. The clean-up
// of a program that starts meanwhile must leave the lines alone.
TEST_P(JournalTest, CleanUpLeavesASaveInProgressAlone)
{
    auto saver = Worker::start({QStringLiteral("hold"), Worker::databaseArg(testDb()), QStringLiteral("7")});
    // Waiting for this line makes sure the save is open, with its lines written, before the
    // clean-up starts.
    ASSERT_TRUE(Worker::waitForLine(*saver, "LINES")) << saver->readAllStandardError().toStdString();
    if (GetParam() == Engine::Postgres) {
        // The open save's rows are invisible here; the clean-up does not wait for them.
        Clean_Orphan_Rows(db());
        saver->write("go\n");
    } else {
        // The save holds the write lock: the clean-up waits for its end.
        saver->write("go\n");
        // QProcess only buffers a write until the event loop or a wait sends it. The clean-up
        // below blocks this thread, so without this wait the saver would not get its go and would
        // keep the lock the clean-up needs.
        saver->waitForBytesWritten();
        Clean_Orphan_Rows(db());
    }
    ASSERT_TRUE(Worker::waitForLine(*saver, "DONE")) << saver->readAllStandardError().toStdString();
    saver->waitForFinished();
    // Run once more now that the save has ended: its header is in place, so the lines must survive
    // this pass too.
    Clean_Orphan_Rows(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 7")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = 7")), 1);
}

// A journalled save killed at each of its points leaves either the whole save or nothing,
// before and after the recovery pass.
TEST_P(JournalTest, KilledSaveLeavesAllOrNothing)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence) VALUES (1)"));
    for (int point = 1; point <= 5; ++point) {
        SCOPED_TRACE(point);
        const long order = 100 + point;
        auto saver = Worker::start({QStringLiteral("save"), Worker::databaseArg(testDb()), QString::number(order), QString::number(point)});
        ASSERT_TRUE(Worker::waitForLine(*saver, "AT")) << saver->readAllStandardError().toStdString();
        // A killed process runs no clean-up code of its own, so undoing the open transaction is
        // left to the engine.
        saver->kill(); // SIGKILL
        ASSERT_TRUE(saver->waitForFinished());
        NotingBooks books;
        // The saver is a real process, so the real clock is used here, moved three minutes ahead
        // to make a row written just now old enough.
        Recover_Operations(db(), QDateTime::currentDateTime().addSecs(180), &books);
        Clean_Orphan_Rows(db());
        // The cast is needed because a plain long is ambiguous among the QVariant constructors.
        const int lines = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)});
        const int headers = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)});
        const int payments = count(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {qlonglong(order)});
        const int journal = count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL WHERE TRC_Operand = ?"), {qlonglong(order)});
        // Only at the last point is the save already committed; at points 1 to 4 no line, header
        // or payment may be left.
        if (point == 5) {
            EXPECT_EQ(lines, 3);
            EXPECT_EQ(headers, 1);
            EXPECT_EQ(payments, 1);
        } else {
            EXPECT_EQ(lines + headers + payments, 0);
        }
        // Recovery marks rows and keeps them, so a count of 0 means the kill left no journal row
        // at all: the row comes and goes with the save's own transaction.
        EXPECT_EQ(journal, 0);
        EXPECT_TRUE(books.customers.empty());
    }
    // The database stays usable for the next save.
    auto saver = Worker::start({QStringLiteral("save"), Worker::databaseArg(testDb()), QStringLiteral("200"), QStringLiteral("0")});
    ASSERT_TRUE(saver->waitForFinished());
    EXPECT_EQ(saver->exitCode(), 0) << saver->readAllStandardError().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 200")), 3);
}

// After the watch is made, the clean-up checks only the keys it noted: every way a line or an
// order voucher can lose its header is noted, and the result is that of the whole check.
TEST_P(JournalTest, WatchedCleanUpDeletesWhatTheWholeCheckFinds)
{
    Clean_Orphan_Rows(db()); // makes the watch
    // Asserted so that what follows tests the clean-up by noted keys and not the whole check.
    ASSERT_TRUE(Watch_Orphans(db()));
    for (int k = 1; k <= 6; ++k) {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (?)"), {k});
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (?, 1), (?, 2)"), {k, k});
        db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Voucher_Type, VCH_Source_Record_Sequence) "
                                    "VALUES (?, 1, 'ORDER_REALIZATION', ?)"),
                     {k, k});
    }
    for (int k = 1; k <= 3; ++k) {
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence) VALUES (?)"), {k});
        db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence) VALUES (?, 1)"), {k});
    }
    // Writing these rows notes keys as well, but a noted key is only a candidate: every row here
    // has its header, so nothing may be deleted.
    Clean_Orphan_Rows(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 3);

    const char* const changes[] = {
        "DELETE FROM ORDERS_H WHERE ORH_Sequence = 1",
        "UPDATE ORDERS_H SET ORH_Sequence = 60 WHERE ORH_Sequence = 2",
        "INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (70, 1)",
        "UPDATE ORDERS_D SET ORD_Sequence = 71 WHERE ORD_Sequence = 3 AND ORD_Sub_Sequence = 1",
        "INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (5, 3), (5, 9)",
        "UPDATE ORDERS_D SET ORD_Sequence = 6 WHERE ORD_Sequence = 5 AND ORD_Sub_Sequence = 9",
        "INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Voucher_Type, VCH_Source_Record_Sequence) "
        "VALUES (7, 1, 'ORDER_REALIZATION', 72), (8, 1, 'CASE', 74), (9, 1, 'ORDER_REALIZATION', NULL), (10, 1, 'CASE', 75)",
        "UPDATE VOUCHERS SET VCH_Source_Record_Sequence = 73 WHERE VCH_Sequence = 4",
        "UPDATE VOUCHERS SET VCH_Voucher_Type = 'ORDER_REALIZATION' WHERE VCH_Sequence = 8",
        "DELETE FROM STOCKS_H WHERE STH_Sequence = 1",
        "UPDATE STOCKS_H SET STH_Sequence = 30 WHERE STH_Sequence = 2",
        "INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence) VALUES (40, 1)",
    };
    for (const char* sql : changes)
        db().execute(QString::fromLatin1(sql));
    Clean_Orphan_Rows(db());

    // These queries look at the tables without using the watch, so a key the triggers missed shows
    // up here. A NULL source matches no header, which makes voucher 9 an orphan too.
    const char* const wholeCheck[] = {
        "SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Voucher_Type = 'ORDER_REALIZATION' AND NOT EXISTS "
        "(SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = VOUCHERS.VCH_Source_Record_Sequence)",
        "SELECT COUNT(*) FROM ORDERS_D WHERE NOT EXISTS (SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence)",
        "SELECT COUNT(*) FROM STOCKS_D WHERE NOT EXISTS (SELECT 1 FROM STOCKS_H WHERE STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence)",
    };
    for (const char* sql : wholeCheck)
        EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << sql;
    auto keys = [&](const QString& sql) {
        QStringList out;
        QSqlQuery q = db().query(sql);
        while (q.next())
            out << q.value(0).toString();
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(keys(QStringLiteral("SELECT CAST(ORD_Sequence AS VARCHAR(9)) || '.' || CAST(ORD_Sub_Sequence AS VARCHAR(9)) FROM ORDERS_D "
                                  "ORDER BY ORD_Sequence, ORD_Sub_Sequence")),
              QStringLiteral("3.2 4.1 4.2 5.1 5.2 5.3 6.1 6.2 6.9"));
    // Vouchers 1, 2, 4, 7, 8 and 9 lost or never had an order; 10 also points to a missing one but
    // is of type CASE.
    EXPECT_EQ(keys(QStringLiteral("SELECT VCH_Sequence FROM VOUCHERS ORDER BY VCH_Sequence")), QStringLiteral("3 5 6 10"));
    EXPECT_EQ(keys(QStringLiteral("SELECT STD_Sequence FROM STOCKS_D ORDER BY STD_Sequence")), QStringLiteral("3"));
    // The clean-up uses up the noted keys, also those whose header turned out to exist, so the
    // next pass starts from an empty list.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORPHANWATCH")), 0);
}

// A trigger lost (a table rebuilt by a layout repair drops its triggers) is made again, and
// the rows written meanwhile are found by the whole check that follows.
TEST_P(JournalTest, LostWatchIsMadeAgainWithAWholeCheck)
{
    Clean_Orphan_Rows(db());
    // PostgreSQL names a trigger together with its table, while SQLite takes the name alone.
    db().execute(GetParam() == Engine::Postgres ? QStringLiteral("DROP TRIGGER TRG_OPW_ORD_INSERT ON ORDERS_D")
                                                : QStringLiteral("DROP TRIGGER TRG_OPW_ORD_INSERT"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (9, 1)"));
    // With the trigger gone the new line leaves no note, so a clean-up by noted keys alone would
    // not find it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORPHANWATCH")), 0);
    Clean_Orphan_Rows(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 0);
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (9, 1)"));
    // The note proves that the clean-up above restored the trigger as well as deleting the line.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORPHANWATCH")), 1);
    Clean_Orphan_Rows(db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 0);
}

ORDOLIN_ENGINE_TESTS(JournalTest);

} // namespace

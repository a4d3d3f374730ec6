/*
 * Tests opening, editing and closing a table's bill at the level of the logic, with no window. Two
 * stored values decide the outcomes: the order a table names in TBL_Active_Order, and that bill's
 * ORH_Status. Tests set one or both, call the logic and then compare the database with floor, the
 * copy in memory. Some add a second terminal on its own connection, and the last one races two
 * separate programs for one table.
 */
#include "DineInLogic.h"
#include "FloorFixture.h"
#include "ModuleTavloRecords.h"
#include "TableOperations.h"
#include "TavloContext.h"
#include "Worker.h"

#include <gtest/gtest.h>

using namespace DineInLogic;

namespace {

// The logic takes the time as an argument, so a fixed one keeps the tests free of the machine's
// clock.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 30));

// Sets up one lounge with two tables: T1 has code 001.001 and is floor[0].Tables[0], T2 has code
// 001.002 and is floor[0].Tables[1].
class DineInLogicTest : public FloorTest
{
protected:
    void SetUp() override
    {
        FloorTest::SetUp();
        if (IsSkipped())
            return;
        salon({QStringLiteral("T1"), QStringLiteral("T2")});
        reload();
    }
    // The tables have to be loaded before their states can be refreshed. Call it after changing
    // the database directly, or floor keeps showing the old state.
    void reload()
    {
        ModuleLounges::Load_Lounges(ctx->db(), floor, {});
        ModuleLounges::Refresh_Table_States(ctx->db(), floor);
    }
    // A second workstation on its own connection.
    std::unique_ptr<TavloContext> terminal()
    {
        // Only the profile is shared. The connection, terminal name and operator are its own, so
        // the two contexts meet only through the database.
        auto t = std::make_unique<TavloContext>();
        t->DB_Connection = testDb().openAnother();
        t->Profile = ctx->Profile;
        t->Terminal_ID = QStringLiteral("KASA2");
        t->Current_Operator.EMP_Sequence = 5;
        return t;
    }
    // Counts the table's bills whatever their status, so delivered and cancelled ones are
    // included.
    int tableBills(const QString& table)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Table_Code = ? AND ORH_Type = 1"), {table});
    }
    ModuleLounges::Lounges floor;
};

// Needs no database, hence a plain TEST. An American default locale is set on purpose, and the
// Turkish day names must still come out: 15 December 2026 is a Tuesday, "Salı".
TEST(DineInClock, DateAndWeekdayAreTurkishWhateverTheMachineSays)
{
    // A default-built QLocale copies the current default, which is put back at the end so that
    // later tests are not affected.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DineInLogic::Clock_Text(QDateTime(QDate(2026, 12, 15), QTime(15, 3))),
              QStringLiteral("15.12.2026 Salı    15:03"));
    EXPECT_EQ(DineInLogic::Clock_Text(QDateTime(QDate(2027, 1, 3), QTime(9, 0))),
              QStringLiteral("03.01.2027 Pazar    09:00"));
    QLocale::setDefault(before);
}

// Opening a free table has to leave the same order number in three places: the result, the table's
// row and the context's Manual_Created_Order.
TEST_P(DineInLogicTest, OpeningMakesTheBillAndClaimsTheTable)
{
    const Opened_Bill opened = Open_Table_Bill(*ctx, QStringLiteral("001.001"), kNow);
    ASSERT_TRUE(opened.Created);
    ASSERT_GT(opened.Order, 0);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), opened.Order);
    EXPECT_EQ(ctx->Manual_Created_Order, opened.Order);
    const QVariantList header = row(QStringLiteral("SELECT ORH_Type, ORH_Status, ORH_Customer, ORH_Table_Code FROM ORDERS_H "
                                                   "WHERE ORH_Sequence = ?"),
                                    {opened.Order});
    EXPECT_EQ(header[0].toInt(), 1);
    EXPECT_EQ(header[1].toInt(), 0);
    // The trim lets a code pass that comes back padded with blanks from a fixed-width column.
    EXPECT_EQ(header[3].toString().trimmed(), QStringLiteral("001.001"));
    // The bill's customer is a record of type 1 that stands for the table and is named after it.
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Record_Type, CST_Name FROM CUSTOMERS WHERE CST_Sequence = ?"), {header[2]}),
              (QVariantList{1, QStringLiteral("M/S: (T1)")}));
    // Open_Table_Bill is not given floor, so the copy learns of the new bill only by reloading.
    reload();
    EXPECT_EQ(floor[0].Tables[0].Active_Order, opened.Order);
    EXPECT_EQ(floor[0].Tables[0].Customer_Record_Type, 1);
}

// The table's column before "Adisyon Aç": what opening gives.
TEST_P(DineInLogicTest, OpeningOnATableThatIsNotFree)
{
    // Bills 5000 to 5002 exist with statuses 3, 8 and 9, while 6000 is never inserted. Only the
    // first can be taken up again; the others must give way to a new bill.
    customer(501, 0, QStringLiteral("C1"), QStringLiteral("Ali"));
    bill({.sequence = 5000, .table = QStringLiteral("001.001"), .status = 3, .customer = 501});
    bill({.sequence = 5001, .table = QStringLiteral("001.001"), .status = 8, .customer = 501});
    bill({.sequence = 5002, .table = QStringLiteral("001.001"), .status = 9, .customer = 501});
    struct Case {
        const char* name;
        int stored;
        bool created;
    };
    const Case cases[] = {
        {"open bill", 5000, false},
        {"delivered bill", 5001, true},
        {"cancelled bill", 5002, true},
        {"missing bill", 6000, true},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = '001.001'"), {c.stored});
        const Opened_Bill opened = Open_Table_Bill(*ctx, QStringLiteral("001.001"), kNow);
        EXPECT_EQ(opened.Created, c.created) << c.name;
        if (c.created)
            EXPECT_NE(opened.Order, c.stored) << c.name;
        else
            EXPECT_EQ(opened.Order, c.stored) << c.name;
        EXPECT_EQ(activeOrder(QStringLiteral("001.001")), opened.Order) << c.name;
    }
    // Three bills were inserted and three created, as the round with the open bill made none.
    EXPECT_EQ(tableBills(QStringLiteral("001.001")), 3 + 3);
    // An unknown table code gives order 0 and does not throw.
    EXPECT_EQ(Open_Table_Bill(*ctx, QStringLiteral("009.009"), kNow).Order, 0);
}

// Two workstations press "Adisyon Aç" on one free table: one bill, both windows on it.
TEST_P(DineInLogicTest, TwoTerminalsOpenOneTable)
{
    auto second = terminal();
    const Opened_Bill a = Open_Table_Bill(*ctx, QStringLiteral("001.002"), kNow);
    // The second terminal must find the order that the first one stored and join it, without
    // making a bill or a table customer of its own.
    const Opened_Bill b = Open_Table_Bill(*second, QStringLiteral("001.002"), kNow);
    EXPECT_TRUE(a.Created);
    EXPECT_FALSE(b.Created);
    EXPECT_EQ(b.Order, a.Order);
    EXPECT_EQ(tableBills(QStringLiteral("001.002")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Table_Code = '001.002'")), 1);
}

// Breaks the opening at its first statement, then its second and so on, until a run gets through
// whole. After each break the bills, their lines and the table must be as before.
TEST_P(DineInLogicTest, AFailureAtAnyStatementOfOpeningChangesNothing)
{
    ModuleTavlo::Get_Table_Customer(*ctx, QStringLiteral("001.001"), kNow.date()); // made on its own beforehand
    auto snapshot = [&] {
        return QStringLiteral("%1/%2/%3")
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")))
            .arg(activeOrder(QStringLiteral("001.001")));
    };
    int statements = 0, failAt = 0;
    // Counts the statements and throws at number failAt; both counters are set anew for each
    // round.
    const TableOperations::Statement_Hook hook = [&] {
        if (++statements == failAt)
            throw DbError(QStringLiteral("kesildi"));
    };
    bool completed = false;
    // The limit of 20 only keeps the loop from running on; the check after it fails if no run got
    // through.
    for (int k = 1; k < 20 && !completed; ++k) {
        const QString before = snapshot();
        failAt = k;
        statements = 0;
        try {
            EXPECT_TRUE(Open_Table_Bill(*ctx, QStringLiteral("001.001"), kNow, hook).Created);
            completed = true;
            // A whole run never reached statement k, so every earlier one had its turn to fail.
            // With five statements, rounds 1 to 5 break and round 6 completes with a count of 5.
            EXPECT_LT(statements, k);
        } catch (const DbError&) {
            EXPECT_EQ(snapshot(), before) << "broken at statement " << k;
            // The context must not name an order that was rolled back either.
            EXPECT_EQ(ctx->Manual_Created_Order, -1);
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(activeOrder(QStringLiteral("001.001")), 0);
}

// Closing the order window frees the table only if the bill has ended, with status 8 or 9. Open
// bills keep their table, and floor is refreshed without a call to reload().
TEST_P(DineInLogicTest, OrderWindowClosed)
{
    customer(501, 0, QStringLiteral("C1"), QStringLiteral("Ali"));
    struct Case {
        const char* name;
        int status;
        bool freed;
    };
    const Case cases[] = {{"delivered", 8, true}, {"cancelled", 9, true}, {"open", 4, false}, {"new", 0, false}};
    int sequence = 5100;
    for (const Case& c : cases) {
        ++sequence;
        bill({.sequence = sequence, .table = QStringLiteral("001.002"), .status = c.status, .customer = 501});
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = '001.002'"), {sequence});
        // Table T1 is the one selected on the floor: the bill's own table is freed.
        EXPECT_EQ(Order_Form_Closed(ctx->db(), floor, sequence), c.freed) << c.name;
        EXPECT_EQ(activeOrder(QStringLiteral("001.002")), c.freed ? 0 : sequence) << c.name;
        EXPECT_EQ(floor[0].Tables[1].Occupied(), c.status < 8) << c.name; // refreshed
        // Ends this round's bill, so that no open one is left on the table for the next round.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {sequence});
    }
    // A never-saved order (-1) and a missing one only refresh.
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 7777 WHERE TBL_Code = '001.001'"));
    EXPECT_FALSE(Order_Form_Closed(ctx->db(), floor, -1));
    EXPECT_FALSE(Order_Form_Closed(ctx->db(), floor, 7777));
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 7777);
}

// A late close of a bill merged away: its table has had a new bill opened since, which stays.
TEST_P(DineInLogicTest, LateCloseOfAMergedBillKeepsTheNewBill)
{
    auto second = terminal();
    const qint32 first = Open_Table_Bill(*ctx, QStringLiteral("001.001"), kNow).Order;
    const qint32 other = Open_Table_Bill(*second, QStringLiteral("001.002"), kNow).Order;
    // T1's bill goes into T2's: the table named first keeps its bill, the second one loses it and
    // becomes free for a new one.
    ASSERT_EQ(TableOperations::Merge_Table_Bills(second->db(), QStringLiteral("001.002"), QStringLiteral("001.001")),
              TableOperations::Outcome::Done);
    const qint32 again = Open_Table_Bill(*second, QStringLiteral("001.001"), kNow).Order;
    ASSERT_NE(again, first);
    EXPECT_NE(again, other);
    EXPECT_FALSE(Order_Form_Closed(ctx->db(), floor, first)); // status 9 now, but T1 names the new bill
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), again);
    // floor was last loaded before any bill was opened, so this also shows that the call refreshes
    // it when it frees nothing.
    EXPECT_EQ(floor[0].Tables[0].Active_Order, again);
}

// Opening a bill for editing has three outcomes: an open bill leaves the table alone, an ended one
// clears it, and a missing one is reported as such.
TEST_P(DineInLogicTest, EditingABillClosedElsewhereFreesTheTable)
{
    customer(501, 0, QStringLiteral("C1"), QStringLiteral("Ali"));
    bill({.sequence = 5200, .table = QStringLiteral("001.001"), .status = 2, .customer = 501});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 5200 WHERE TBL_Code = '001.001'"));
    reload();
    EXPECT_EQ(Open_Table_Order(ctx->db(), floor, 0, 0, 5200), Stored_Bill::Open);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 5200);
    // Plays the part of another terminal. floor is not reloaded, so the ended status can only be
    // noticed by reading the database.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 5200"));
    EXPECT_EQ(Open_Table_Order(ctx->db(), floor, 0, 0, 5200), Stored_Bill::Freed);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 0);
    EXPECT_FALSE(floor[0].Tables[0].Occupied());
    EXPECT_EQ(Open_Table_Order(ctx->db(), floor, 0, 0, 9999), Stored_Bill::Missing);
}

ORDOLIN_ENGINE_TESTS(DineInLogicTest);

} // namespace

#ifdef FLOOR_WORKER
namespace {

// Two terminal programs press "Adisyon Aç" on one free table at the same moment.
TEST_P(DineInLogicTest, TwoProgramsOpenOneTableAtOnce)
{
    // Both programs must report READY before either gets "go". Otherwise the start-up time of the
    // second would let the first finish alone, and nothing would be raced.
    std::vector<std::unique_ptr<QProcess>> terminals;
    for (const char* name : {"KASA7", "KASA8"}) {
        terminals.push_back(Worker::startProgram(QStringLiteral(FLOOR_WORKER),
                                                 {QStringLiteral("open"), Worker::databaseArg(testDb()),
                                                  QStringLiteral("001.001"), QString::fromLatin1(name)}));
        ASSERT_TRUE(Worker::waitForLine(*terminals.back(), "READY"));
    }
    for (auto& t : terminals)
        t->write("go\n");
    std::vector<QStringList> answers;
    for (auto& t : terminals) {
        QByteArray line;
        // Other output is passed over until an answer comes. If none arrives within 60 seconds,
        // the loop ends with the last line read, and the assertion below shows it.
        while (!line.startsWith("ORDER") && !line.startsWith("ERROR")) {
            // Lines already buffered are used first, because waitForReadyRead() waits for new
            // data.
            if (!t->canReadLine() && !t->waitForReadyRead(60000))
                break;
            while (t->canReadLine() && !line.startsWith("ORDER") && !line.startsWith("ERROR"))
                line = t->readLine().trimmed();
        }
        ASSERT_TRUE(line.startsWith("ORDER")) << line.toStdString();
        answers.push_back(QString::fromUtf8(line).split(u' '));
        t->waitForFinished(60000);
    }
    EXPECT_EQ(answers[0][1], answers[1][1]); // both windows on one bill
    // The third word is 1 for the program that created the bill and 0 for the one that joined it,
    // so the sum must be 1.
    EXPECT_EQ(answers[0][2].toInt() + answers[1][2].toInt(), 1);
    EXPECT_EQ(tableBills(QStringLiteral("001.001")), 1);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), answers[0][1].toInt());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Table_Code = '001.001'")), 1);
}

} // namespace
#endif

/*
 * Checks how lounges and tables are loaded into memory, how a refresh lays open bills, customers
 * and waiters over them, and how a table is freed. A test inserts rows through the floor fixture,
 * calls load(), then Refresh_Table_States() where bills matter, and reads the outcome from the one
 * lounges member. The order counts, since a refresh fills in tables that a load has already
 * placed. The tests take the database engine as their parameter, and the one on the query plan
 * applies to SQLite alone.
 */
#include "FloorFixture.h"
#include "ModuleLounges.h"

#include <gtest/gtest.h>

using namespace ModuleLounges;

namespace {

class FloorModelTest : public FloorTest
{
protected:
    void load()
    {
        // Cleared so that the counts below cover the latest load. The lounges are not cleared
        // here, which leaves it to the load to deal with old contents.
        logged.clear();
        Load_Lounges(db(), lounges, [this](const QString& line) { logged << line; });
    }
    Lounges lounges;
    QStringList logged;
};

// The floor holds eight lounges of 128 tables. What goes beyond is left out without a log line,
// and the codes decide what stays, not the order of insertion.
TEST_P(FloorModelTest, NinthLoungeAnd129thTableAreNotLoaded)
{
    for (int i = 9; i >= 1; --i) // inserted backwards: the load goes by code
        lounge(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Salon %1").arg(i));
    // One more than fits: 001.128 lands at index 127 and 001.129 is dropped.
    for (int t = 1; t <= 129; ++t)
        table(QStringLiteral("001"), QStringLiteral("001.%1").arg(t, 3, 10, QLatin1Char('0')), QStringLiteral("Masa %1").arg(t));
    // Lounge 002 gets a single table and 003 none, for the index checks at the end.
    table(QStringLiteral("002"), QStringLiteral("002.001"), QStringLiteral("Tek"));
    table(QStringLiteral("009"), QStringLiteral("009.001"), QStringLiteral("Dokuzuncu"));
    load();
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    EXPECT_EQ(lounges[0].Code, QStringLiteral("001"));
    EXPECT_EQ(lounges[7].Code, QStringLiteral("008"));
    EXPECT_EQ(lounges[7].Description, QStringLiteral("Salon 8"));
    // A pair of -1 means not found. This table's own row is fine, but its lounge was the ninth.
    EXPECT_EQ(Find_Table(lounges, QStringLiteral("009.001")), std::make_pair(-1, -1));
    EXPECT_EQ(lounges[0].Last_Table_Index, 127);
    EXPECT_EQ(lounges[0].Tables[127].Code, QStringLiteral("001.128"));
    EXPECT_EQ(Find_Table(lounges, QStringLiteral("001.129")), std::make_pair(-1, -1));
    // One table: index 0; none: -1.
    EXPECT_EQ(lounges[1].Last_Table_Index, 0);
    // The index is that of the last table, one less than the count, so an empty lounge has -1 and
    // not 0.
    EXPECT_EQ(lounges[2].Last_Table_Index, -1);
    EXPECT_EQ(lounges[2].Table_Count(), 0);
    EXPECT_EQ(lounges[0].Tables[0].Left, -1);
}

// Whether a lounge is drawn as a sketch takes two things: the flag in its row and a picture that
// can be decoded. The four lounges cover flag off, both present, picture absent and picture
// unreadable.
TEST_P(FloorModelTest, SketchFlagAndPicture)
{
    lounge(QStringLiteral("001"), QStringLiteral("Tiles"), -1, Png_Bytes(40, 30));
    lounge(QStringLiteral("002"), QStringLiteral("Sketch"), 0, Png_Bytes(40, 30));
    lounge(QStringLiteral("003"), QStringLiteral("No picture"), 0);
    lounge(QStringLiteral("004"), QStringLiteral("Broken"), 0, QByteArray("not a picture"));
    table(QStringLiteral("002"), QStringLiteral("002.001"), QStringLiteral("M1"), 0, QRect(QPoint(5, 6), QPoint(25, 26)));
    // A picture left from an earlier load in the slot is not kept for another lounge.
    lounges[2].Sketch_Picture = QImage(5, 5, QImage::Format_RGB32);
    load();
    // With the flag off the stored picture is not even kept in memory.
    EXPECT_FALSE(lounges[0].Has_Sketch);
    EXPECT_TRUE(lounges[0].Sketch_Picture.isNull());
    EXPECT_TRUE(lounges[1].Shows_Sketch());
    EXPECT_EQ(lounges[1].Sketch_Picture.size(), QSize(40, 30));
    // The table's corners come back as inserted, right and bottom inclusive.
    EXPECT_EQ(lounges[1].Tables[0].Right, 25);
    EXPECT_EQ(lounges[1].Tables[0].Bottom, 26);
    // The flag keeps what the row says; only Shows_Sketch() also asks for the picture.
    EXPECT_TRUE(lounges[2].Has_Sketch);
    EXPECT_FALSE(lounges[2].Shows_Sketch()); // shown as tiles
    EXPECT_FALSE(lounges[3].Shows_Sketch());
    // Unreadable bytes are worth one log line naming the lounge. A missing picture is not.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("004")));
}

// The first load fills slot 0; otherwise the empty slot after the failure would prove nothing.
TEST_P(FloorModelTest, FailingQueryIsLoggedAndLeavesSlotsEmpty)
{
    lounge(QStringLiteral("001"), QStringLiteral("Salon"));
    load();
    ASSERT_EQ(lounges[0].Code, QStringLiteral("001"));
    db().execute(QStringLiteral("DROP TABLE TABLEDEFS"));
    load();
    // The failed load does not keep the old lounges, and the error reaches the caller through the
    // log callback, not as an exception.
    EXPECT_TRUE(lounges[0].Code.isEmpty());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Load_Lounges()")));
}

// Each row: what the database holds for one table, and what a refresh makes of it.
struct Refresh_Case {
    const char* name;
    int tblActive;
    std::vector<std::tuple<int, int, int>> bills; // sequence, status, customer
    // From here on, what the refreshed record must hold; -1 stands for no order, customer or
    // record type.
    qint32 active;
    qint32 customer;
    qint32 recordType;
    int status;
    const char* grand;
};

// All rows sit on one floor and go through a single refresh, which must also keep the tables'
// bills apart.
TEST_P(FloorModelTest, RefreshStates)
{
    customer(501, 1, QStringLiteral("FS-STATIC"), QStringLiteral("M/S: (Masa)"));
    customer(502, 0, QStringLiteral("C-2"), QStringLiteral("Ayşe Yılmaz"));
    employee(601, QStringLiteral("Garson Ali"));
    // Totals are sequence * 10 + 10 and so reveal which bill was used. In the stale case the
    // column names 13, whose bill is closed, while 14 is open: the order stays 13 from the column,
    // but status 1 and 150 = 14 * 10 + 10 come from bill 14. A bill whose customer has no row
    // counts for nothing, and neither does an open bill on a table whose column is 0.
    const std::vector<Refresh_Case> cases = {
        {"free", 0, {}, -1, -1, -1, 0, "0"},
        {"open bill", 10, {{10, 2, 501}}, 10, 501, 1, 2, "110"},
        {"column names a closed bill, none open", 11, {{11, 8, 502}}, -1, -1, -1, 0, "0"},
        {"cancelled bill", 12, {{12, 9, 502}}, -1, -1, -1, 0, "0"},
        {"column stale, another bill open", 13, {{13, 8, 502}, {14, 1, 502}}, 13, 502, 0, 1, "150"},
        {"customer row missing", 15, {{15, 0, 999}}, -1, -1, -1, 0, "0"},
        {"two open bills: the higher one", 17, {{16, 3, 501}, {17, 4, 502}}, 17, 502, 0, 4, "180"},
        {"higher one first in column", 19, {{19, 1, 502}, {18, 3, 501}}, 19, 502, 0, 1, "200"},
        {"open bill, column 0", 0, {{20, 1, 502}}, -1, -1, -1, 0, "0"},
    };
    lounge(QStringLiteral("001"), QStringLiteral("Salon"));
    for (size_t i = 0; i < cases.size(); ++i) {
        // Counted from 000, so that after the load by code the table index equals the case index.
        const QString code = QStringLiteral("001.%1").arg(i, 3, 10, QLatin1Char('0'));
        table(QStringLiteral("001"), code, QString::fromUtf8(cases[i].name), cases[i].tblActive);
        // Collected is 10 below the grand total, which makes the amount due 10 for any of these
        // bills.
        for (const auto& [seq, status, cst] : cases[i].bills)
            bill({.sequence = seq, .table = code, .status = status, .customer = cst,
                  .grand = Money::fromInt(seq * 10 + 10), .collected = Money::fromInt(seq * 10),
                  .waiter = 601});
    }
    // The higher bill has no waiter row: the table keeps the earlier bill's waiter.
    table(QStringLiteral("001"), QStringLiteral("001.100"), QStringLiteral("Garsonsuz"), 31);
    bill({.sequence = 30, .table = QStringLiteral("001.100"), .status = 1, .customer = 502, .waiter = 601});
    bill({.sequence = 31, .table = QStringLiteral("001.100"), .status = 2, .customer = 501, .waiter = 999});
    load();
    Refresh_Table_States(db(), lounges);
    // "001.100" sorts after the codes of the cases and therefore follows them directly.
    const Table_Record& unserved = lounges[0].Tables[cases.size()];
    EXPECT_EQ(unserved.Active_Order, 31);
    EXPECT_EQ(unserved.Order_Status, 2);
    EXPECT_EQ(unserved.Customer_Sequence, 501);
    EXPECT_EQ(unserved.Waiter_Name, QStringLiteral("Garson Ali"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Refresh_Case& c = cases[i];
        const Table_Record& t = lounges[0].Tables[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.Active_Order, c.active);
        EXPECT_EQ(t.Customer_Sequence, c.customer);
        EXPECT_EQ(t.Customer_Record_Type, c.recordType);
        EXPECT_EQ(t.Order_Status, c.status);
        EXPECT_EQ(t.Grand_Total, Money::fromString(QString::fromUtf8(c.grand)));
        EXPECT_EQ(t.Occupied(), c.active > 0);
        EXPECT_EQ(t.Waiter_Name, c.active > 0 ? QStringLiteral("Garson Ali") : QString());
    }
    const Table_Record& open = lounges[0].Tables[1];
    EXPECT_EQ(open.Customer_Name, QStringLiteral("M/S: (Masa)"));
    EXPECT_EQ(open.Amount_Due(), Money::fromInt(10)); // grand - collected
    EXPECT_EQ(lounges[0].Tables[4].Customer_Code, QStringLiteral("C-2"));
}

// A busy floor: many bills per table, closed and open, inserted out of order; Turkish names
// padded with blanks, a customer without code and name, bills without a waiter row. Each table
// ends as the rule says: its highest open bill with a customer row gives the state, the waiter
// is the last one named among those bills, and Active_Order is the table's own column.
TEST_P(FloorModelTest, BusyFloorWithTurkishTextsAndNulls)
{
    const QStringList names = {QStringLiteral("Şükrü Öztürk   "), QStringLiteral("İpek Ağaoğlu"), QStringLiteral("Çiğdem Işık ")};
    // The record type alternates 0, 1, 0 for customers 700 to 702.
    for (int c = 0; c < names.size(); ++c)
        customer(700 + c, c % 2, QStringLiteral("Ç-%1 ").arg(c), names[c]);
    // Has a row, so its bills still occupy a table, but the NULL texts must read as empty strings.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name) "
                                "VALUES (?, 0, NULL, NULL)"),
                 {703});
    employee(801, QStringLiteral("Garson Çağlar "));
    employee(802, QStringLiteral("Gül"));
    struct Expected {
        QString code;
        int active = 0;
        // Points into the vector of bills, so it is set only after the last push_back; growth
        // would move the elements.
        const Bill* last = nullptr; // the highest open bill with a customer
        QString waiter;
    };
    std::vector<Bill> bills;
    std::vector<Expected> tables;
    const int customers[] = {700, 701, 702, 703, 999}; // 999 has no row
    const int waiters[] = {801, 998, 802, 999};        // 998 and 999 have no row
    int sequence = 100;
    for (int l = 1; l <= 2; ++l) {
        const QString owner = QStringLiteral("%1").arg(l, 3, 10, QLatin1Char('0'));
        lounge(owner, QStringLiteral("Salon %1 – Bahçe").arg(l));
        for (int t = 0; t < 40; ++t) {
            const QString code = owner + QStringLiteral(".%1").arg(t + 1, 3, 10, QLatin1Char('0'));
            // Gives 0 to 4 bills: in the first lounge, t = 0 yields 1 and t = 2 yields 15 % 5 = 0.
            const int count = (t * 7 + l) % 5;
            // Stays 0 for a table without bills, which then names no order.
            int highest = 0;
            for (int b = 0; b < count; ++b) {
                ++sequence;
                highest = sequence;
                // The formulas mix states without random numbers. Sequence 101, for instance, gets
                // status 303 % 10 = 3, customer index 33 % 5 = 3, which is 703, and waiter index
                // 1, which is 998 and has no row.
                bills.push_back({.sequence = sequence, .table = code, .status = (sequence * 3) % 10,
                                 .customer = customers[(sequence / 3) % 5],
                                 .grand = Money::fromUnits(qint64(sequence) * 12345), .collected = Money::fromUnits(sequence * 7),
                                 .waiter = waiters[sequence % 4]});
            }
            // Most tables name their latest bill; some a stale one, some none.
            const int active = t % 9 == 0 ? 0 : (t % 4 == 0 && count > 1 ? highest - 1 : highest);
            table(owner, code, QStringLiteral("Masa %1").arg(t + 1), active);
            tables.push_back({code, active});
        }
    }
    // Inserted from the last to the first: the states follow the sequences, not the rows.
    for (auto it = bills.rbegin(); it != bills.rend(); ++it)
        bill(*it);
    // The rule worked out a second time, in plain loops. Later bills overwrite earlier ones, so
    // the highest valid one remains, while an unknown waiter leaves the name found before him.
    for (Expected& e : tables) {
        for (const Bill& b : bills) { // ascending sequence
            // Status 8 and above is closed or cancelled. A table whose column is 0 stays free
            // whatever bills it has.
            if (b.table != e.code || b.status >= 8 || b.customer == 999 || e.active <= 0)
                continue;
            e.last = &b;
            if (b.waiter == 801)
                e.waiter = QStringLiteral("Garson Çağlar");
            else if (b.waiter == 802)
                e.waiter = QStringLiteral("Gül");
        }
    }
    load();
    Refresh_Table_States(db(), lounges);
    int occupied = 0;
    for (const Expected& e : tables) {
        SCOPED_TRACE(e.code.toStdString());
        const auto [slot, index] = Find_Table(lounges, e.code);
        // The slot indexes the array in the next line, so a missing table has to stop the test
        // here.
        ASSERT_GE(slot, 0);
        const Table_Record& t = lounges[size_t(slot)].Tables[size_t(index)];
        // Expected free, even where the table's column still names an order.
        if (!e.last) {
            EXPECT_EQ(t.Active_Order, -1);
            EXPECT_EQ(t.Customer_Sequence, -1);
            EXPECT_EQ(t.Customer_Record_Type, -1);
            EXPECT_TRUE(t.Customer_Name.isEmpty());
            EXPECT_TRUE(t.Waiter_Name.isEmpty());
            EXPECT_EQ(t.Grand_Total, Money());
            EXPECT_EQ(t.Order_Status, 0);
            continue;
        }
        ++occupied;
        // Index into names; 3 is the customer with NULL texts, who has no entry there.
        const int c = e.last->customer - 700;
        // Taken from the column, so for a stale table it differs from the sequence of the bill
        // that gives the state.
        EXPECT_EQ(t.Active_Order, e.active);
        EXPECT_EQ(t.Order_Status, e.last->status);
        EXPECT_EQ(t.Customer_Sequence, e.last->customer);
        EXPECT_EQ(t.Customer_Record_Type, c == 3 ? 0 : c % 2);
        EXPECT_EQ(t.Customer_Name, c == 3 ? QString() : names[c].trimmed());
        EXPECT_EQ(t.Customer_Code, c == 3 ? QString() : QStringLiteral("Ç-%1").arg(c));
        EXPECT_EQ(t.Grand_Total, e.last->grand);
        EXPECT_EQ(t.Total_Collected, e.last->collected);
        EXPECT_EQ(t.Waiter_Name, e.waiter);
    }
    // Guards the made-up data: among the 80 tables more than 20 must be occupied and more than 10
    // free, or the checks above would cover one side too thinly.
    EXPECT_GT(occupied, 20);
    EXPECT_LT(occupied, int(tables.size()) - 10);
}

// Refresh after refresh the tables follow what changed and keep what did not: texts padded with
// blanks (a no-break space too) read trimmed, a renamed customer and another waiter show, a bill
// whose waiter is gone shows none, a closed bill frees its table.
TEST_P(FloorModelTest, RefreshesFollowTheChanges)
{
    customer(901, 0, QStringLiteral("K-1  "), QStringLiteral("Ayşe\u00A0"));
    employee(801, QStringLiteral("Ali\t"));
    employee(802, QStringLiteral("Gül"));
    lounge(QStringLiteral("001"), QStringLiteral("Salon"));
    table(QStringLiteral("001"), QStringLiteral("001.001"), QStringLiteral("M1"), 40);
    table(QStringLiteral("001"), QStringLiteral("001.002"), QStringLiteral("M2"), 50);
    bill({.sequence = 40, .table = QStringLiteral("001.001"), .status = 1, .customer = 901, .waiter = 801});
    bill({.sequence = 50, .table = QStringLiteral("001.002"), .status = 2, .customer = 901, .waiter = 802});
    load();
    // The steps below only refresh and never reload, so these two show what each refresh made of
    // the same records.
    const Table_Record& one = lounges[0].Tables[0];
    const Table_Record& two = lounges[0].Tables[1];
    struct Step {
        const char* name;
        const char* change; // run before the refresh; empty for none
        QString customerName, waiterOne, waiterTwo;
        bool oneOpen;
    };
    // The steps build on one another, since each change stays in the database; reordering them
    // would alter the expected names. The swap relies on 1603 = 801 + 802, which turns either
    // waiter into the other.
    const Step steps[] = {
        {"first", "", QStringLiteral("Ayşe"), QStringLiteral("Ali"), QStringLiteral("Gül"), true},
        {"again, nothing changed", "", QStringLiteral("Ayşe"), QStringLiteral("Ali"), QStringLiteral("Gül"), true},
        {"customer renamed", "UPDATE CUSTOMERS SET CST_Name = 'Ayşe Kaya ' WHERE CST_Sequence = 901",
         QStringLiteral("Ayşe Kaya"), QStringLiteral("Ali"), QStringLiteral("Gül"), true},
        {"waiters swapped", "UPDATE ORDERS_H SET ORH_Porter_Employee = 1603 - ORH_Porter_Employee",
         QStringLiteral("Ayşe Kaya"), QStringLiteral("Gül"), QStringLiteral("Ali"), true},
        {"waiter gone", "UPDATE ORDERS_H SET ORH_Porter_Employee = NULL WHERE ORH_Sequence = 50",
         QStringLiteral("Ayşe Kaya"), QStringLiteral("Gül"), QString(), true},
        {"bill closed", "UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 40",
         QStringLiteral("Ayşe Kaya"), QString(), QString(), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Looks at the first character: an empty text runs nothing.
        if (*step.change)
            db().execute(QString::fromUtf8(step.change));
        Refresh_Table_States(db(), lounges);
        // Table two stays open through all steps, so its customer is checked without a condition.
        // Table one is freed in the last step and loses its texts.
        EXPECT_EQ(two.Customer_Code, QStringLiteral("K-1"));
        EXPECT_EQ(two.Customer_Name, step.customerName);
        EXPECT_EQ(two.Waiter_Name, step.waiterTwo);
        EXPECT_EQ(one.Waiter_Name, step.waiterOne);
        EXPECT_EQ(one.Active_Order, step.oneOpen ? 40 : -1);
        EXPECT_EQ(one.Customer_Name, step.oneOpen ? step.customerName : QString());
    }
}

TEST_P(FloorModelTest, FreeTableOnlyWhileItNamesTheOrder)
{
    lounge(QStringLiteral("001"), QStringLiteral("Salon"));
    table(QStringLiteral("001"), QStringLiteral("001.001"), QStringLiteral("M1"), 40);
    load();
    // Another terminal opened bill 41 on the table meanwhile: freeing 40 leaves it.
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 41"));
    // The row names 41, not 40, so the call refuses and leaves both the row and the record in
    // memory as they were.
    EXPECT_FALSE(Free_Table(db(), lounges, 0, 0, 40));
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 41);
    EXPECT_EQ(lounges[0].Tables[0].Active_Order, 40);
    // Succeeds although memory still says 40: the database row decides, and then both are set to
    // 0.
    EXPECT_TRUE(Free_Table(db(), lounges, 0, 0, 41));
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 0);
    EXPECT_EQ(lounges[0].Tables[0].Active_Order, 0);
    EXPECT_FALSE(Free_Table(db(), lounges, 0, 1, 41)); // past the last table
}

// Every till refreshes the floor every few seconds: on SQLite the open bills are found through
// the status index, not by walking every order ever taken in key order.
TEST_P(FloorModelTest, OpenBillsAreFoundThroughTheStatusIndex)
{
    if (GetParam() != Engine::Sqlite)
        return; // the server's planner reads its statistics
    QStringList plan;
    // Column 3 of SQLite's EXPLAIN QUERY PLAN is the readable detail. The bound 8 is the status
    // from which a bill no longer counts as open.
    db().forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + Table_States_Statement(), {8},
                    [&plan](const QSqlQuery& q) { plan << q.value(3).toString(); });
    const QString joined = plan.join(QLatin1Char('\n'));
    EXPECT_TRUE(joined.contains(QStringLiteral("ORDERS_H USING INDEX IDX_ORH_Status"))) << joined.toStdString();
}

ORDOLIN_ENGINE_TESTS(FloorModelTest);

} // namespace

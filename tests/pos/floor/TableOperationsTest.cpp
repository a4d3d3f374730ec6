/*
 * Moves and merges table bills on a small seeded floor and checks both the returned outcome and
 * the rows left in the database. Refused operations are compared with a text snapshot taken
 * beforehand, while completed ones are read back row by row and the floor is checked for tables
 * and open bills that disagree. The race tests open a second connection but run the two operations
 * one after the other, so the later one meets the finished work of the earlier. Tests that loop
 * over races put the floor back by hand, and those statements must stay in step with SetUp.
 */
#include "DineInLogic.h"
#include "FloorFixture.h"
#include "SqlDialect.h"
#include "TableOperations.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace TableOperations;

namespace {

// A floor of four tables: T1 holds bill 100 (lines 1-2, line 2 with two options), T2 bill 200
// (lines 1, 3, 4, line 3 with one option), T3 is free, T4 holds the empty bill 400.
class TableOperationsTest : public FloorTest
{
protected:
    // The base fixture comes first because the helpers write through the database it sets up. A
    // skip raised there does not end this function by itself, so it has to be asked for before the
    // first row is written.
    void SetUp() override
    {
        FloorTest::SetUp();
        if (IsSkipped())
            return;
        lounge(QStringLiteral("001"), QStringLiteral("Salon"));
        table(QStringLiteral("001"), QStringLiteral("001.001"), QStringLiteral("T1"), 100);
        table(QStringLiteral("001"), QStringLiteral("001.002"), QStringLiteral("T2"), 200);
        table(QStringLiteral("001"), QStringLiteral("001.003"), QStringLiteral("T3"), 0);
        table(QStringLiteral("001"), QStringLiteral("001.004"), QStringLiteral("T4"), 400);
        // The three bills start with this customer of record type 1, named after table T1; the
        // move test relies on it being replaceable, unlike a customer of type 0.
        customer(501, 1, QStringLiteral("FS-STATIC"), QStringLiteral("M/S: (T1)"));
        // Statuses 0, 1 and 2 are all open, being below 8, so the three bills can take part in
        // moves and merges.
        bill({.sequence = 100, .table = QStringLiteral("001.001"), .status = 1, .customer = 501});
        bill({.sequence = 200, .table = QStringLiteral("001.002"), .status = 2, .customer = 501});
        bill({.sequence = 400, .table = QStringLiteral("001.004"), .status = 0, .customer = 501});
        line(100, 1, "10.00", "0.74", 7001);
        line(100, 2, "20.00", "1.48", 7002);
        option(100, 2, 1, QStringLiteral("Acılı"));
        option(100, 2, 2, QStringLiteral("Büyük"));
        line(200, 1, "5.50", "0.41", 8001);
        line(200, 3, "7.25", "0.54", 8003);
        line(200, 4, "1.25", "0.09", 8004);
        option(200, 3, 1, QStringLiteral("Soğansız"));
    }
    void line(int order, int sub, const char* total, const char* vat, int identifier)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                    "ORD_Total_Price, ORD_Total_VAT, ORD_Qty_1, ORD_Unique_Identifier) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
                     {order, sub, order + sub, QStringLiteral("K%1").arg(order + sub),
                      Money::fromString(QString::fromLatin1(total)).toVariant(),
                      Money::fromString(QString::fromLatin1(vat)).toVariant(), identifier});
    }
    // The property index is sub + 10, so the first option of a line has index 11; the merge test
    // uses it to see that the column is copied along.
    void option(int order, int line, int sub, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                    "VALUES (?, ?, ?, ?, ?, 1, 0.5, 0)"),
                     {order, line, sub, sub + 10, description});
    }
    // Everything the operations may write, as text.
    QString snapshot()
    {
        // Each query orders its rows by key, so two snapshots of the same data are equal as text
        // whatever order the engine would return rows in.
        QStringList out;
        // Writes one line per row with its cells joined by a bar. The column count comes from the
        // query itself, so a column added to a query needs no change here.
        auto dump = [&](const QString& sql) {
            QSqlQuery q = db().query(sql);
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(u'|');
            }
        };
        dump(QStringLiteral("SELECT TBL_Code, TBL_Active_Order FROM TABLEDEFS ORDER BY TBL_Code"));
        dump(QStringLiteral("SELECT ORH_Sequence, ORH_Status, ORH_Table_Code, ORH_Grand_Total, ORH_Order_VAT, ORH_Customer "
                            "FROM ORDERS_H ORDER BY ORH_Sequence"));
        dump(QStringLiteral("SELECT ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Unique_Identifier FROM ORDERS_D "
                            "ORDER BY ORD_Sequence, ORD_Sub_Sequence"));
        dump(QStringLiteral("SELECT OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Description "
                            "FROM OPROPERTIES ORDER BY OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence"));
        return out.join(u'\n');
    }
    // Returns the rows as lists of values in column order, which lets a test compare a whole
    // result with a literal list.
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& binds = {})
    {
        std::vector<QVariantList> out;
        QSqlQuery q = db().query(sql, binds);
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out.push_back(r);
        }
        return out;
    }
    // Uses count to read a single integer; the query returns the status itself and not a number of
    // rows.
    int status(int order) { return count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}); }
    // Trimmed, so that padding the engine may add to the code column does not spoil the
    // comparison.
    QString tableOf(int order)
    {
        return db().scalar(QStringLiteral("SELECT ORH_Table_Code FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}).toString().trimmed();
    }
    // Open bills (below 8) each named by exactly one table, and every claimed table naming an
    // open bill of its own code.
    void expectConsistentFloor()
    {
        // Checks both directions: one table in all names the bill, and the table whose code stands
        // on the bill is the one that names it. A move that updated just one side would fail here.
        for (const QVariantList& r : rows(QStringLiteral("SELECT ORH_Sequence, ORH_Table_Code FROM ORDERS_H WHERE ORH_Status < 8"))) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TABLEDEFS WHERE TBL_Active_Order = ?"), {r[0]}), 1)
                << "bill " << r[0].toInt() << " without its table";
            EXPECT_EQ(activeOrder(r[1].toString().trimmed()), r[0].toInt());
        }
        // The distinct pairs of bill and identifier are as many as the lines only if no identifier
        // repeats within a bill. The same identifier on two different bills is allowed.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")),
                  count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT ORD_Sequence, ORD_Unique_Identifier "
                                       "FROM ORDERS_D) AS D")))
            << "an identifier twice on one bill";
    }
};

// Refusals come first, while the floor is still as seeded; the moves that follow build on one
// another and depend on their order.
TEST_P(TableOperationsTest, MoveGoesOnlyToAFreeTable)
{
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        Outcome outcome;
    };
    // Where two reasons apply, the expected outcome shows which one wins. T3 to itself is
    // Not_Possible although T3 is also free, and a free source is Source_Gone although the target
    // T1 is taken.
    const Case cases[] = {
        {"target taken", "001.001", "001.002", Outcome::Target_Taken},
        {"source free", "001.003", "001.001", Outcome::Source_Gone},
        {"no such target", "001.001", "001.999", Outcome::Not_Possible},
        {"to itself", "001.003", "001.003", Outcome::Not_Possible},
    };
    const QString before = snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(Move_Table_Bill(ctx->db(), QString::fromLatin1(c.source), QString::fromLatin1(c.target)), c.outcome)
            << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    // The bill of T1's own customer takes T3's, whose name the fiche and the kitchen sheet show.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Table_Code = '001.001' WHERE CST_Sequence = 501"));
    // Customer 503 plays the part of table T3's own account and is handed to the move as its last
    // argument; the empty braces before it leave the statement hook unset.
    customer(503, 1, QStringLiteral("FS-STATIC"), QStringLiteral("M/S: (T3)"));
    ASSERT_EQ(Move_Table_Bill(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.003"), {}, 503), Outcome::Done);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 0);
    EXPECT_EQ(activeOrder(QStringLiteral("001.003")), 100);
    EXPECT_EQ(tableOf(100), QStringLiteral("001.003"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 100")), 2);
    EXPECT_EQ(status(100), 1);
    // The bill changed from 501 to 503, while its status and its two lines came through the move
    // untouched.
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = 100")), 503);
    // A real customer's bill keeps its customer.
    customer(7, 0, QStringLiteral("M.0007"), QStringLiteral("Ayşe Yılmaz"));
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Customer = 7 WHERE ORH_Sequence = 100"));
    // Customer 501 is offered again, but the bill now belongs to customer 7 of record type 0, so
    // the offer is ignored.
    ASSERT_EQ(Move_Table_Bill(ctx->db(), QStringLiteral("001.003"), QStringLiteral("001.001"), {}, 501), Outcome::Done);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = 100")), 7);
    // Takes bill 100 away from T1 again, so that the next move has a free target and can be
    // refused only on account of its source.
    ASSERT_EQ(Move_Table_Bill(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.003")), Outcome::Done);
    // A bill delivered elsewhere whose table still names it is not moved.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 200"));
    // T2 still names bill 200, so the table alone does not reveal the delivery; the move has to
    // look at the status of the bill too.
    EXPECT_EQ(Move_Table_Bill(ctx->db(), QStringLiteral("001.002"), QStringLiteral("001.001")), Outcome::Source_Gone);
    EXPECT_EQ(tableOf(200), QStringLiteral("001.002"));
}

// Merges bill 200 into bill 100 and follows lines, options, kitchen entries and totals, each of
// which has to refer to the new line numbers.
TEST_P(TableOperationsTest, MergeAppendsLinesWithOptionsAndNewIdentifiers)
{
    // The kitchen was sent bill 200's lines 8001 and 8003 (8004 not yet); bill 100 has one slot.
    const auto sent = [&](int order, int slot, int sub, int id, bool canceled) {
        // Stores one kitchen entry: slot is its place in the bill's list, counted from 0, and sub
        // the bill line it belongs to. The new and changed flags are all set, so the merge has
        // something to clear.
        db().execute(QStringLiteral("INSERT INTO WORKSHOPLIST (WSL_Order_Sequence, WSL_Sub_Sequence, WSL_Order_Sub_Sequence, "
                                    "WSL_Unique_Identifier, WSL_Revision_Index, WSL_Item_Sequence, WSL_Portion, "
                                    "WSL_Quantity, WSL_Property_String, WSL_Qty_Changed, WSL_Qty_Change_Value, "
                                    "WSL_Item_Canceled, WSL_Item_New_Added, WSL_Property_Changed) "
                                    "VALUES (?, ?, ?, ?, 2, 201, 1, 1, '', ?, 1, ?, ?, ?)"),
                     {order, slot, sub, id, SqlDialect::bindBool(true), SqlDialect::bindBool(canceled),
                      SqlDialect::bindBool(true), SqlDialect::bindBool(true)});
    };
    sent(100, 0, 1, 7001, false);
    sent(200, 0, 1, 8001, false);
    sent(200, 1, 2, 8002, true); // a line cancelled before
    sent(200, 2, 3, 8003, false);
    // The first table keeps its bill and the second one, the chosen table, gives its bill up.
    ASSERT_EQ(Merge_Table_Bills(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.002")), Outcome::Done);
    EXPECT_EQ(status(200), 9);
    EXPECT_EQ(activeOrder(QStringLiteral("001.002")), 0);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 100);
    const auto lines = rows(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Unique_Identifier "
                                           "FROM ORDERS_D WHERE ORD_Sequence = 100 ORDER BY ORD_Sub_Sequence"));
    ASSERT_EQ(lines.size(), 5u);
    const int items[] = {101, 102, 201, 203, 204};
    QSet<int> identifiers;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i][0].toInt(), int(i) + 1);
        EXPECT_EQ(lines[i][1].toInt(), items[i]);
        identifiers.insert(lines[i][2].toInt());
    }
    EXPECT_EQ(identifiers.size(), 5);
    // The cancelled bill keeps its lines with the old identifiers, so the copies must have been
    // given others.
    for (int old : {8001, 8003, 8004})
        EXPECT_FALSE(identifiers.contains(old));
    // What the kitchen was sent moved with its lines (new identifier and number, nothing left
    // to send); the cancelled bill has nothing left to send.
    EXPECT_EQ(rows(QStringLiteral("SELECT WSL_Sub_Sequence, WSL_Order_Sub_Sequence, WSL_Unique_Identifier, "
                                  "WSL_Revision_Index, WSL_Item_New_Added, WSL_Qty_Changed, WSL_Property_Changed, "
                                  "WSL_Qty_Change_Value FROM WORKSHOPLIST WHERE WSL_Order_Sequence = 100 "
                                  "ORDER BY WSL_Sub_Sequence")).size(),
              3u);
    for (const QVariantList& r : rows(QStringLiteral("SELECT WSL_Sub_Sequence, WSL_Order_Sub_Sequence, "
                                                     "WSL_Unique_Identifier, WSL_Item_New_Added, WSL_Qty_Changed, "
                                                     "WSL_Property_Changed, WSL_Qty_Change_Value FROM WORKSHOPLIST "
                                                     "WHERE WSL_Order_Sequence = 100 AND WSL_Sub_Sequence > 0 "
                                                     "ORDER BY WSL_Sub_Sequence"))) {
        const int sub = r[1].toInt();
        EXPECT_TRUE(sub == 3 || sub == 4) << sub;
        // The lines were read in order and numbered from 1, so line sub stands at index sub - 1.
        // Entry and line must carry the same new identifier, or the kitchen entry would no longer
        // find its line.
        EXPECT_EQ(r[2].toInt(), lines[size_t(sub - 1)][2].toInt());
        EXPECT_FALSE(SqlDialect::readBool(r[3]) || SqlDialect::readBool(r[4]) || SqlDialect::readBool(r[5]));
        EXPECT_EQ(r[6].toDouble(), 0.0);
    }
    // The entry of the line cancelled earlier is gone as well: three entries existed for bill 200,
    // two moved, and none stays behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WORKSHOPLIST WHERE WSL_Order_Sequence = 200")), 0);
    // Line 3 of bill 200 became line 4 of bill 100, with its option.
    EXPECT_EQ(rows(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Description, OPR_Property_Index "
                                  "FROM OPROPERTIES WHERE OPR_Order_Sequence = 100 ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence")),
              (std::vector<QVariantList>{{2, 1, QStringLiteral("Acılı"), 11},
                                         {2, 2, QStringLiteral("Büyük"), 12},
                                         {4, 1, QStringLiteral("Soğansız"), 11}}));
    // The cancelled bill keeps its own lines and options.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 200")), 3);
    // Lines and options are copied, whereas the kitchen entries above are taken over.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 200")), 1);
    // Totals = the lines.
    const QVariantList totals = row(QStringLiteral("SELECT ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total FROM ORDERS_H "
                                                   "WHERE ORH_Sequence = 100"));
    // The grand total is 10.00 + 20.00 + 5.50 + 7.25 + 1.25 = 44.00, and the VAT 0.74 + 1.48 +
    // 0.41 + 0.54 + 0.09 = 3.26. The order total is the difference, 40.74, so the line prices
    // include VAT.
    EXPECT_EQ(Money::fromVariant(totals[2]), Money::fromString(QStringLiteral("44.00")));
    EXPECT_EQ(Money::fromVariant(totals[1]), Money::fromString(QStringLiteral("3.26")));
    EXPECT_EQ(Money::fromVariant(totals[0]), Money::fromString(QStringLiteral("40.74")));
    expectConsistentFloor();
    // Again: the chosen table has no bill now.
    const QString before = snapshot();
    // Repeating the merge must not append the lines a second time; T2 was released by the first
    // one, and that is what stops it.
    EXPECT_EQ(Merge_Table_Bills(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.002")), Outcome::Chosen_Gone);
    EXPECT_EQ(snapshot(), before);
}

TEST_P(TableOperationsTest, MergeIntoAnEmptyBillStartsAtLineOne)
{
    ASSERT_EQ(Merge_Table_Bills(ctx->db(), QStringLiteral("001.004"), QStringLiteral("001.001")), Outcome::Done);
    const auto lines = rows(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence FROM ORDERS_D WHERE ORD_Sequence = 400 "
                                           "ORDER BY ORD_Sub_Sequence"));
    EXPECT_EQ(lines, (std::vector<QVariantList>{{1, 101}, {2, 102}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 400 AND OPR_OrdLine_Sequence = 2")), 2);
    // The total comes from the copied lines alone, 10.00 + 20.00.
    EXPECT_EQ(Money::fromVariant(row(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = 400"))[0]),
              Money::fromString(QStringLiteral("30.00")));
}

TEST_P(TableOperationsTest, MergeNeedsTwoOpenBills)
{
    // Each row gives the source table, the chosen table and the expected outcome. The two gone
    // outcomes tell which side lacks a bill, so swapping the tables swaps the outcome.
    const std::tuple<const char*, const char*, Outcome> cases[] = {
        {"001.001", "001.003", Outcome::Chosen_Gone},  // chosen table free
        {"001.003", "001.001", Outcome::Source_Gone},  // source free
        {"001.001", "001.001", Outcome::Not_Possible}, // one bill
        {"001.001", "001.999", Outcome::Not_Possible}, // no such table
    };
    const QString before = snapshot();
    for (const auto& [source, chosen, outcome] : cases) {
        EXPECT_EQ(Merge_Table_Bills(ctx->db(), QString::fromLatin1(source), QString::fromLatin1(chosen)), outcome);
        EXPECT_EQ(snapshot(), before) << source << " " << chosen;
    }
    // A chosen bill delivered elsewhere is neither cancelled nor copied.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 200"));
    // Taken after the status was changed, so the comparison below covers the merge alone. T2 still
    // names bill 200, and the merge must find the delivery from the bill.
    const QString delivered = snapshot();
    EXPECT_EQ(Merge_Table_Bills(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.002")), Outcome::Chosen_Gone);
    EXPECT_EQ(snapshot(), delivered);
}

// A move and a merge racing for T1's bill from two terminals: whichever runs second finds T1
// changed and does nothing.
TEST_P(TableOperationsTest, MoveAndMergeRacingForOneTable)
{
    // Both orders run on the same floor, so the round has to end with the seeded rows in place
    // again.
    for (bool moveFirst : {true, false}) {
        SCOPED_TRACE(moveFirst ? "move first" : "merge first");
        // The merge runs on a connection of its own, as a second terminal would, and sees the move
        // only through what was written to the database.
        auto other = testDb().openAnother();
        auto move = [&] { return Move_Table_Bill(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.003")); };
        auto merge = [&] { return Merge_Table_Bills(*other, QStringLiteral("001.002"), QStringLiteral("001.001")); };
        if (moveFirst) {
            EXPECT_EQ(move(), Outcome::Done);
            // The move left T1 without a bill, so the merge that chose T1 finds nothing there, and
            // bill 100 stays open on T3.
            EXPECT_EQ(merge(), Outcome::Chosen_Gone);
            EXPECT_EQ(status(100), 1);
            EXPECT_EQ(activeOrder(QStringLiteral("001.003")), 100);
        } else {
            EXPECT_EQ(merge(), Outcome::Done);
            // The merge cancelled bill 100 (status 9) and released T1, so the move has no source
            // and T3 stays free. Bill 200 now holds its own three lines and the two copied ones.
            EXPECT_EQ(move(), Outcome::Source_Gone);
            EXPECT_EQ(status(100), 9);
            EXPECT_EQ(activeOrder(QStringLiteral("001.003")), 0);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 200")), 5);
        }
        expectConsistentFloor();
        // Back to the start for the other order.
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 100 WHERE TBL_Code = '001.001'"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = '001.003'"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 200 WHERE TBL_Code = '001.002'"));
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 1, ORH_Table_Code = '001.001' WHERE ORH_Sequence = 100"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = 200 AND ORD_Sub_Sequence > 4"));
        db().execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = 200 AND OPR_OrdLine_Sequence > 4"));
    }
}

// Two terminals acting on tables each saw free or open in their pickers: the later one finds
// the table taken or the bill gone, is told which, and writes nothing.
TEST_P(TableOperationsTest, OperationsThatLostTheRaceSayWhy)
{
    // The first step returns nothing because it may contain an ASSERT, which googletest allows
    // only in functions returning void; the second returns its outcome for comparison.
    struct Case {
        const char* name;
        std::function<void(Database&)> first; // the other terminal, after the pickers were read
        std::function<Outcome(Database&)> second;
        Outcome outcome;
    };
    // Closes a bill as another terminal would: the bill gets status 8 and its table is released,
    // so both traces of the open bill are gone.
    const auto closeBill = [](Database& other, int order, const char* table) {
        other.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {order});
        other.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = ?"),
                      {QString::fromLatin1(table)});
    };
    const Case cases[] = {
        {"two bills moved to one table",
         [](Database& other) {
             // A failed ASSERT leaves this lambda only; the test goes on and the outcome of the
             // second step would then differ too.
             ASSERT_EQ(Move_Table_Bill(other, QStringLiteral("001.002"), QStringLiteral("001.003")), Outcome::Done);
         },
         [](Database& db) { return Move_Table_Bill(db, QStringLiteral("001.001"), QStringLiteral("001.003")); },
         Outcome::Target_Taken},
        {"merged into a bill closed meanwhile", [&](Database& other) { closeBill(other, 100, "001.001"); },
         [](Database& db) { return Merge_Table_Bills(db, QStringLiteral("001.001"), QStringLiteral("001.002")); },
         Outcome::Source_Gone},
        {"merged a bill closed meanwhile", [&](Database& other) { closeBill(other, 200, "001.002"); },
         [](Database& db) { return Merge_Table_Bills(db, QStringLiteral("001.001"), QStringLiteral("001.002")); },
         Outcome::Chosen_Gone},
        {"moved a bill closed meanwhile", [&](Database& other) { closeBill(other, 100, "001.001"); },
         [](Database& db) { return Move_Table_Bill(db, QStringLiteral("001.001"), QStringLiteral("001.003")); },
         Outcome::Source_Gone},
    };
    // The state every round must return to; it is compared again at the end of each one.
    const QString start = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the first terminal's picker offered: T3 free, T2 with a bill.
        const auto freeTables = Picker_Tables(ctx->db(), QStringLiteral("001"), false, QStringLiteral("001.001"));
        ASSERT_EQ(freeTables.size(), 1);
        ASSERT_EQ(freeTables[0].Code, QStringLiteral("001.003"));
        auto other = testDb().openAnother();
        c.first(*other);
        // Taken between the two steps, so that it holds the first terminal's work and the
        // comparison below shows that the second one added nothing.
        const QString after = snapshot();
        EXPECT_EQ(c.second(ctx->db()), c.outcome);
        EXPECT_EQ(snapshot(), after);
        expectConsistentFloor();
        // Back to the start for the next case.
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 100 WHERE TBL_Code = '001.001'"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 200 WHERE TBL_Code = '001.002'"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = '001.003'"));
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 1, ORH_Table_Code = '001.001' WHERE ORH_Sequence = 100"));
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 2, ORH_Table_Code = '001.002' WHERE ORH_Sequence = 200"));
        // Stops the test if the statements above missed something, since the next case would
        // otherwise start from a different floor and fail for the wrong reason.
        ASSERT_EQ(snapshot(), start);
    }
}

// A failure at any statement of a move or a merge leaves every table, bill, line and option
// as it was.
TEST_P(TableOperationsTest, AFailureAtAnyStatementChangesNothing)
{
    // The hook counts statements and throws at number failAt. The count starts at 1, so failAt 0
    // never matches and switches the failure off.
    int statements = 0, failAt = 0;
    const Statement_Hook hook = [&] {
        if (++statements == failAt)
            throw DbError(QStringLiteral("kesildi"));
    };
    // Both runs share one floor, and the move is completed before the merge starts. The merge uses
    // T4 and T2, which the move from T1 to T3 does not touch.
    const std::vector<std::pair<const char*, std::function<Outcome()>>> runs = {
        {"move", [&] { return Move_Table_Bill(ctx->db(), QStringLiteral("001.001"), QStringLiteral("001.003"), hook); }},
        {"merge", [&] { return Merge_Table_Bills(ctx->db(), QStringLiteral("001.004"), QStringLiteral("001.002"), hook); }},
    };
    for (const auto& [name, run] : runs) {
        bool completed = false;
        // Breaks the operation at statement 1, then 2, and so on until a run gets through. The
        // bound of 100 ends the loop if that never happens, and the check after it reports the
        // failure.
        for (int k = 1; k < 100 && !completed; ++k) {
            const QString before = snapshot();
            failAt = k;
            statements = 0;
            try {
                // When the hook throws, the exception leaves this line before completed is set,
                // and the catch below compares the floor with the snapshot.
                EXPECT_EQ(run(), Outcome::Done) << name;
                completed = true;
                // An operation of n statements first gets through at k = n + 1. A count of k or
                // more would mean that the failure was raised and swallowed while the operation
                // still reported Done.
                EXPECT_LT(statements, k) << name;
            } catch (const DbError&) {
                // The earlier statements of the broken run had already been carried out, so an
                // equal snapshot shows that they were undone as one unit.
                EXPECT_EQ(snapshot(), before) << name << " broken at statement " << k;
            }
        }
        EXPECT_TRUE(completed) << name;
        failAt = 0;
    }
    // Both operations have been completed once by now, so this checks the floor after real changes
    // and not after undone ones.
    expectConsistentFloor();
}

// Stands inside the unnamed namespace because the fixture and its tests are declared there.
ORDOLIN_ENGINE_TESTS(TableOperationsTest);

} // namespace

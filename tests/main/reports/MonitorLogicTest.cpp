/*
 * Checks MonitorLogic against a real database: the order graphs, the courier table, stock
 * movements and stock figures, then map links and bar lengths without one. The fixture builds the
 * logic on the base class's connection with a fixed day. Tests write orders straight to the tables
 * or movements through the logic, then compare what the logic loads, or what the tables hold, with
 * hand-worked figures.
 */
#include "MonitorLogic.h"
#include "OrderRows.h"
#include "TestDatabase.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Order dates are counted back from this day, so the edges of a period stay put whatever the clock
// says.
const QDate kToday{2026, 6, 20};

class Monitor : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        // Has to come first: env(db()) below needs the connection that the base class sets up.
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one must stop by
        // itself before it touches db().
        if (IsSkipped())
            return;
        logic = std::make_unique<MonitorLogic>(env(db()));
    }
    // Static and taking the connection as an argument, so that a test can build a second logic on
    // another connection. The environment keeps a raw pointer, so the connection must outlive it.
    static MonitorLogic::Environment env(Database& d)
    {
        MonitorLogic::Environment e;
        e.Db = &d;
        e.Today = [] { return kToday; };
        e.Auto_Assigned_Account = 900;
        return e;
    }
    // daysAgo counts back from kToday: 0 is today, 6 the first day of a seven-day period. Courier
    // 0 means none is assigned, and a line such as {1, M(10), M(1)} adds 10 to the order's amount.
    void order(long sequence, long customer, int daysAgo, int status, long courier,
               const std::vector<Order_Row_Line>& lines)
    {
        Order_Row o;
        o.sequence = sequence;
        o.customer = customer;
        o.day = kToday.addDays(-daysAgo);
        o.status = status;
        o.courier = courier;
        o.lines = lines;
        Write_Order_Row(db(), o);
    }
    void item(long sequence, const QString& name)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description) VALUES (?, ?, ?)"),
                     {qlonglong(sequence), QString::number(sequence), name});
    }
    // The operand carries the direction, so the sum is what came in less what went out. COALESCE
    // turns the NULL of a sum over no rows into 0.
    double stock(long item, long warehouse)
    {
        return db().scalar(QStringLiteral("SELECT COALESCE(SUM(STD_Quantity * STD_Operand), 0) FROM STOCKS_D "
                                          "WHERE STD_Item_Sequence = ? AND STD_WareHouse = ?"),
                           {qlonglong(item), qlonglong(warehouse)})
            .toDouble();
    }
    // A table name cannot be a bound parameter, so it is joined into the statement; the callers
    // here pass literals.
    long rows(const char* table)
    {
        return long(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)).toLongLong());
    }
    static Money M(int whole) { return Money::fromInt(whole); }

    std::unique_ptr<MonitorLogic> logic;
};

TEST_P(Monitor, DailyGraphWithoutOrdersHasZeroColumnsAndUnitScales)
{
    // Days without orders still get their entry: seven of them, from six days ago up to today.
    const Graph_Model m = logic->Load_Daily_Orders(0);
    ASSERT_EQ(m.n, 7);
    ASSERT_EQ(m.entries.size(), 7u);
    EXPECT_EQ(m.entries.front().date, kToday.addDays(-6));
    EXPECT_EQ(m.entries.back().date, kToday);
    for (const Graph_Entry& e : m.entries) {
        EXPECT_EQ(e.count, 0);
        EXPECT_EQ(e.amount, Money());
    }
    // These are expected to be 1, not 0, although the counts and amounts above are all 0.
    EXPECT_EQ(m.c, 1);
    EXPECT_EQ(m.a, M(1));
    EXPECT_EQ(m.k, 1);
}

TEST_P(Monitor, DailyGraphPlacesOrdersByDayAndKeepsThePeriod)
{
    order(1, 0, 0, 8, 0, {{1, M(10), M(1)}});
    order(2, 0, 0, 1, 0, {{1, M(5), M(1)}});
    order(3, 0, 6, 8, 0, {{1, M(7), M(1)}});
    order(4, 0, 7, 8, 0, {{1, M(100), M(1)}}); // one day before the 7 days
    order(5, 0, 0, 9, 0, {{1, M(1000), M(1)}}); // cancelled: no turnover
    const Graph_Model m = logic->Load_Daily_Orders(0);
    // Orders 1 and 2 fall on today, the last of seven entries: 10 + 5 = 15. The cancelled order 5
    // is missing from the count as well as from the amount.
    EXPECT_EQ(m.entries[6].count, 2);
    EXPECT_EQ(m.entries[6].amount, M(15));
    EXPECT_EQ(m.entries[0].count, 1);
    EXPECT_EQ(m.entries[0].amount, M(7));
    EXPECT_EQ(m.c, 2);
    EXPECT_EQ(m.a, M(15));

    const Graph_Model wide = logic->Load_Daily_Orders(3);
    EXPECT_EQ(wide.n, 60);
    EXPECT_EQ(wide.k, 3);
    // With 60 entries today is index 59, so order 4 of seven days ago, outside the short period,
    // is at 59 - 7 = 52.
    EXPECT_EQ(wide.entries[52].count, 1); // seven days ago
}

TEST_P(Monitor, ItemGraphShowsTheFourteenLargestAmountsWithCountsOverAll)
{
    // Item i sells for i * 10, so the amounts run from 10 to 200 and the ranking is the reverse of
    // the item numbers.
    for (long i = 1; i <= 20; ++i) {
        item(i, QStringLiteral("Ürün adı %1").arg(i));
        order(i, 0, 1, 8, 0, {{i, M(int(i) * 10), M(1)}});
    }
    // The smallest amount is on the most orders; lines of one order count once.
    for (long o = 21; o <= 23; ++o)
        order(o, 0, 2, 8, 0, {{1, M(0), M(0)}, {1, M(0), M(0)}});
    const Graph_Model m = logic->Load_Product_Orders(0);
    // The 20 items all stay in entries; only n is held to 14.
    ASSERT_EQ(m.entries.size(), 20u);
    EXPECT_EQ(m.n, 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(m.entries[size_t(i)].item, 20 - i);
    // "Ürün adı 20" is cut to its first seven characters.
    EXPECT_EQ(m.entries[0].label, QStringLiteral("Ürün ad"));
    // Item 1 is on its own order and on orders 21 to 23, which makes 4, although it ranks last and
    // lies outside the first 14.
    EXPECT_EQ(m.c, 4);
    EXPECT_EQ(m.a, M(200));
}

TEST_P(Monitor, RegionGraphCountsOnlyTopLevelRegions)
{
    // Rows already in the table would add to the two top-level regions expected below.
    db().execute(QStringLiteral("DELETE FROM REGIONS"));
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Description) VALUES "
                                "('.001', 1, 'Merkez Şube'), ('.001.002', 2, 'Çarşı'), ('.002', 1, 'Sahil')"));
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code) "
                                "VALUES (1, 'A', 'A', '.001'), (2, 'B', 'B', '.001.002')"));
    order(1, 1, 0, 8, 0, {{1, M(10), M(1)}, {2, M(5), M(1)}});
    // This customer belongs to a level 2 region. The 50 is not added to the parent .001 either, so
    // the amounts below stay at 15 instead of 65.
    order(2, 2, 0, 8, 0, {{1, M(50), M(1)}});
    const Graph_Model m = logic->Load_Region_Orders(0);
    ASSERT_EQ(m.n, 2);
    EXPECT_EQ(m.entries[0].region, QStringLiteral(".001"));
    // Seven characters again; the space at the cut is kept.
    EXPECT_EQ(m.entries[0].label, QStringLiteral("Merkez "));
    EXPECT_EQ(m.entries[0].count, 1); // one order of two lines
    EXPECT_EQ(m.entries[0].amount, M(15));
    // A region without orders keeps its entry, with a count of 0.
    EXPECT_EQ(m.entries[1].count, 0);
    EXPECT_EQ(m.a, M(15));
}

TEST_P(Monitor, CourierTableSplitsByStateAndKeepsNonPortersOut)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Last_Location_Lat, "
                                "EMP_Last_Location_Lon) VALUES (5, 'Veli', 1, 41.5, 29.25), (7, 'Kasa', 0, 0, 0)"));
    order(1, 0, 0, 1, 5, {{1, M(10), M(1)}});
    order(2, 0, 0, 8, 5, {{1, M(20), M(1)}});
    order(3, 0, 0, 9, 5, {{1, M(30), M(1)}});
    order(4, 0, 0, 8, 0, {{1, M(40), M(1)}});
    // Employee 7 is no porter: this order gets no row of its own and does not move to the
    // unassigned row, whose total stays 40 instead of 90.
    order(5, 0, 0, 8, 7, {{1, M(50), M(1)}});
    const auto table = logic->Load_Courier_Table(0);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].employee, 5);
    EXPECT_TRUE(table[0].Has_Position());
    EXPECT_EQ(table[0].openCount, 1);
    EXPECT_EQ(table[0].deliveredAmount, M(20));
    EXPECT_EQ(table[0].cancelledCount, 1);
    // The totals include the cancelled order: 10 + 20 + 30 = 60.
    EXPECT_EQ(table[0].totalCount, 3);
    EXPECT_EQ(table[0].totalAmount, M(60));
    EXPECT_EQ(table[1].employee, 0);
    EXPECT_EQ(table[1].name, QStringLiteral("Teslimatçı Seçilmedi"));
    EXPECT_EQ(table[1].deliveredCount, 1);
    EXPECT_EQ(table[1].totalAmount, M(40));
}

TEST_P(Monitor, CourierPeriodsCoverTheirDays)
{
    struct Case { int period; int daysAgo; bool counted; };
    // Period 0 is today alone and 1 yesterday alone; 2 reaches from today back to six days ago and
    // 3 back to fourteen. The cases sit on both sides of these edges.
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 0, false}, {1, 2, false},
                          {2, 6, true}, {2, 7, false}, {2, 0, true}, {3, 14, true}, {3, 15, false}};
    long key = 0;
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM ORDERS_D"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        order(++key, 0, c.daysAgo, 8, 0, {{1, M(1), M(0)}});
        // The order has no courier, so its row is the last one. That row must be there with 0 even
        // when the order lies outside the period, or back() would have nothing to read.
        EXPECT_EQ(logic->Load_Courier_Table(c.period).back().totalCount, c.counted ? 1 : 0)
            << "period " << c.period << ", " << c.daysAgo << " days ago";
    }
}

TEST_P(Monitor, TransferWritesBothWarehousesUnderOneKey)
{
    // Type 9 moves stock from the second warehouse to the first: +5 and -5 under a single header
    // row, which names warehouse 2 as the outlet.
    ASSERT_EQ(logic->Save_Stock_Movement(9, 1, 2, 11, QStringLiteral("S11"), QStringLiteral("5")),
              MonitorLogic::Movement_Result::Written);
    EXPECT_EQ(stock(11, 1), 5);
    EXPECT_EQ(stock(11, 2), -5);
    EXPECT_EQ(rows("STOCKS_H"), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT STH_Outlet_WareHouse FROM STOCKS_H")).toLongLong(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT STH_Account FROM STOCKS_H")).toLongLong(), 900);

    // Type 1 takes stock out, and the quantity is read with a decimal comma: 5 - 1.5 = 3.5. Naming
    // the same warehouse twice is refused only for a transfer.
    ASSERT_EQ(logic->Save_Stock_Movement(1, 1, 1, 11, QStringLiteral("S11"), QStringLiteral("1,5")),
              MonitorLogic::Movement_Result::Written);
    EXPECT_EQ(stock(11, 1), 3.5);
}

TEST_P(Monitor, RefusedMovementsWriteNothing)
{
    struct Case { int type; long w1, w2; const char* quantity; MonitorLogic::Movement_Result result; };
    using R = MonitorLogic::Movement_Result;
    // Text, zero, a negative number and an empty field are all bad quantities; the last case has a
    // good quantity but a transfer into its own warehouse.
    const Case cases[] = {{2, 1, 1, "abc", R::Bad_Quantity}, {2, 1, 1, "0", R::Bad_Quantity},
                          {2, 1, 1, "-3", R::Bad_Quantity},  {8, 1, 1, "", R::Bad_Quantity},
                          {9, 2, 2, "5", R::Same_Warehouse}};
    for (const Case& c : cases)
        EXPECT_EQ(logic->Save_Stock_Movement(c.type, c.w1, c.w2, 11, QStringLiteral("S11"), QString::fromUtf8(c.quantity)),
                  c.result)
            << c.quantity;
    // A refusal must come before the first insert, so not even a header row may remain.
    EXPECT_EQ(rows("STOCKS_H"), 0);
    EXPECT_EQ(rows("STOCKS_D"), 0);
}

TEST_P(Monitor, TwoWorkstationsTakeDistinctKeys)
{
    // Declared before the second logic, so the connection is destroyed after the object that
    // points to it.
    auto other = testDb().openAnother();
    MonitorLogic second(env(*other));
    // The saves alternate between the connections, so a key remembered from the last save would
    // already be taken by the other one.
    for (int i = 0; i < 3; ++i) {
        logic->Save_Stock_Movement(2, 1, 0, 11, QStringLiteral("S11"), QStringLiteral("1"));
        second.Save_Stock_Movement(2, 1, 0, 11, QStringLiteral("S11"), QStringLiteral("1"));
    }
    EXPECT_EQ(rows("STOCKS_H"), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT STH_Sequence) FROM STOCKS_H")).toLongLong(), 6);
    EXPECT_EQ(stock(11, 1), 6);
}

TEST_P(Monitor, StockFiguresCountFromTheLastCountFiche)
{
    logic->Save_Stock_Movement(2, 1, 0, 11, QStringLiteral("S11"), QStringLiteral("4")); // before the count
    // Type 8 is a count. In warehouse 1 it replaces the 4 before it and is itself the incoming 10;
    // only the 3 taken out later is added.
    logic->Save_Stock_Movement(8, 1, 0, 11, QStringLiteral("S11"), QStringLiteral("10"));
    logic->Save_Stock_Movement(1, 1, 0, 11, QStringLiteral("S11"), QStringLiteral("3"));
    logic->Save_Stock_Movement(2, 2, 0, 11, QStringLiteral("S11"), QStringLiteral("2")); // no count here
    logic->Save_Stock_Movement(2, 2, 0, 11, QStringLiteral("S11"), QStringLiteral("1"));
    MonitorLogic::Stock_Item item;
    item.item = 11;
    const auto figures = logic->Load_Stock_Figures({item});
    EXPECT_EQ(figures.at({11, 1}).in, 10);
    EXPECT_EQ(figures.at({11, 1}).out, 3);
    // Without a count all movements of the warehouse are summed: 2 + 1 = 3.
    EXPECT_EQ(figures.at({11, 2}).in, 3);
    EXPECT_EQ(figures.at({11, 2}).out, 0);
}

TEST_P(Monitor, StockPageListsTheFirst250ItemsByUserCode)
{
    db().execute(QStringLiteral("DELETE FROM ITEMS"));
    // Codes run against the sequence: item 300 is K001 and item 1 is K300. The padding to three
    // digits makes text order match number order, so the 250th code, K250, belongs to item 301 -
    // 250 = 51.
    for (long i = 1; i <= 300; ++i)
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                    "VALUES (?, ?, 'Ürün', 1)"),
                     {qlonglong(i), QStringLiteral("K%1").arg(301 - i, 3, 10, QLatin1Char('0'))});
    const auto items = logic->Load_Stock_Items();
    ASSERT_EQ(items.size(), 250u);
    EXPECT_EQ(items.front().item, 300);
    EXPECT_EQ(items.front().text, QStringLiteral("K001 Ürün"));
    EXPECT_EQ(items.back().item, 51);
    EXPECT_EQ(items.back().unit, 1);
}

ORDOLIN_ENGINE_TESTS(Monitor);

TEST(MonitorMap, NameTravelsEncodedAsOneArgument)
{
    Courier_Entry c;
    // An unencoded "&" would end the capt argument after "Ali"; the spaces and Turkish letters
    // need encoding too.
    c.name = QStringLiteral("Ali & Şükrü Öz");
    c.latitude = 41.25;
    c.longitude = 29.5;
    const QUrl url = MonitorLogic::Map_Url(QStringLiteral("/gecici klasor/"), c, 0.5);
    const QString text = url.toString(QUrl::FullyEncoded);
    EXPECT_FALSE(text.contains(QLatin1Char(' ')));
    EXPECT_TRUE(text.contains(QStringLiteral("tlat=41.25&tlon=29.5&capt=")));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("capt"), QUrl::FullyDecoded), c.name);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("select")), QStringLiteral("0"));
    // The query is no part of the local path, and the space in the folder name comes back decoded.
    EXPECT_EQ(url.toLocalFile(), QStringLiteral("/gecici klasor/single-location.html"));
}

TEST(MonitorBar, ARowWithOrdersIsNeverEmpty)
{
    // One order out of 10000 would be 0.02 of a 200 wide bar, so the length is raised to at least
    // 1; one out of 1 must not pass 200.
    for (long total : {1L, 2L, 99L, 1000L, 10000L}) {
        const Courier_Bar bar = Courier_Bar::Scale(total, 1, 0, 0, 200);
        EXPECT_GE(bar.all, 1.0) << total;
        EXPECT_LE(bar.all, 200.0) << total;
    }
    // The bars share one scale: 2 + 2 + 1 of 10 orders is half of 200, the closed ones are 3 of 10
    // and the delivered ones 2 of 10.
    const Courier_Bar half = Courier_Bar::Scale(10, 2, 2, 1, 200);
    EXPECT_DOUBLE_EQ(half.all, 100);
    EXPECT_DOUBLE_EQ(half.closed, 60);
    EXPECT_DOUBLE_EQ(half.delivered, 40);
    const Courier_Bar none = Courier_Bar::Scale(10, 0, 0, 0, 200);
    EXPECT_EQ(none.all, 0);
}

} // namespace

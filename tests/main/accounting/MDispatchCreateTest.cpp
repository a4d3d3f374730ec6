/*
 * Runs a mass dispatch through its steps against a real database: list open orders, add up their
 * items, then apply the chosen orders as a stock fiche, a dispatch header and order assignments.
 * The fixture builds one logic object per test on first use and hooks into it twice, recording its
 * events and counting its statements, so a test can make a chosen statement throw. Apply is held
 * to all or nothing: a broken or refused run must leave the database snapshot unchanged and send
 * no event. The last test lets a second connection compete from its own thread while the first
 * transaction is still open.
 */
#include "DispatchFixture.h"
#include "LockWaits.h"
#include "MDispatchCreateLogic.h"
#include "ModuleSequencer.h"

#include <atomic>
#include <map>
#include <thread>

namespace {

using Logic = MDispatchCreateLogic;

class MDispatchCreateTest : public DispatchFixture
{
protected:
    // The defaulted comparison lets a whole recorded sequence be checked at once, order included.
    // The last two arguments of the callback are dropped.
    struct Event {
        int code;
        long record;
        bool operator==(const Event&) const = default;
    };

    // Both callbacks capture this fixture, so the returned object must not outlive it. Items are
    // loaded here because the totals are kept on the item list, which callers expect to be filled.
    std::unique_ptr<Logic> makeLogic(Database& connection)
    {
        auto l = std::make_unique<Logic>(
            connection, [this](int code, long record, int, int) { events.push_back({code, record}); },
            [this](int statement) {
                ++statements;
                // Zero switches the break off. The statement number starts again with each Apply,
                // which is what lets one logic object be broken at 1, then 2, then 3 in successive
                // runs.
                if (failAt > 0 && statement == failAt)
                    throw DbError(QStringLiteral("kesildi"));
            });
        l->Load_Items();
        return l;
    }
    // Built on first use and then kept, so item quantities carry over from one call to the next
    // within a test.
    Logic& logic()
    {
        if (!m_logic)
            m_logic = makeLogic(db());
        return *m_logic;
    }
    // The range is yesterday to today, both included: an order dated five days back falls out, one
    // from yesterday stays in.
    static Logic::Filter filter(std::vector<long> groups, bool skipEmpty = true)
    {
        Logic::Filter f;
        f.Groups = std::move(groups);
        f.From = kToday.addDays(-1);
        f.To = kToday;
        f.Skip_Empty = skipEmpty;
        return f;
    }
    std::vector<long> listed(const Logic::Filter& f)
    {
        std::vector<long> out;
        for (const auto& e : logic().Prepare_Order_List(f, kToday).Entries)
            out.push_back(e.Sequence);
        return out;
    }
    // The grid: item number → quantity, of the items with a quantity.
    std::map<long, double> grid()
    {
        // A map sorts by item number, so comparisons do not depend on the order in which the items
        // are loaded.
        std::map<long, double> out;
        for (const auto& it : logic().Items())
            if (it.Quantity > 0)
                out[it.Sequence] = it.Quantity;
        return out;
    }
    // Courier 7 goes with inlet warehouse 3, the one Courier_Warehouse returns for him. The
    // integration flag decides whether an applied dispatch sends events.
    Logic::Apply_Request request(std::vector<long> orders, bool integration = false)
    {
        Logic::Apply_Request r;
        r.Courier = 7;
        r.Inlet_WareHouse = 3;
        r.Outlet_WareHouse = 1;
        r.Operator = 5;
        r.Today = kToday;
        r.Orders = std::move(orders);
        r.Integration = integration;
        return r;
    }

    // Grows across all runs of a test; nothing here empties it, so tests that apply more than once
    // clear it themselves.
    std::vector<Event> events;
    int statements = 0;
    int failAt = 0;

private:
    // Declared after the members its callbacks write to, and so destroyed before them.
    std::unique_ptr<Logic> m_logic;
};

// Each case replaces all orders but keeps the same logic object, so leftovers from the previous
// case would show up in the next one's totals.
TEST_P(MDispatchCreateTest, OrderListAndItemTotals)
{
    struct Case {
        const char* name;
        std::vector<Order> orders;
        std::vector<long> groups;
        bool skipEmpty;
        std::vector<long> listed;
        // Tells whether the query met any order at all, before empty ones are skipped: an order
        // without lines gives true with an empty list, while no ticked group gives false.
        bool rowsFound;
        bool added; // "İleri >" after ticking every listed order
        std::map<long, double> grid;
    };
    const Case cases[] = {
        {"no group ticked", {{101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}}}}, {}, true, {}, false, false, {}},
        {"order without lines left out", {{101, 10, 1, kToday, 14, 5, {}}}, {1}, true, {}, true, false, {}},
        {"order without lines listed, adds nothing", {{101, 10, 1, kToday, 14, 5, {}}}, {1}, false, {101}, true, false, {}},
        {"passive items only", {{101, 10, 1, kToday, 14, 5, {{3, 4, "4", "0.61"}}}}, {1}, true, {101}, true, false, {}},
        {"one item in two orders",
         {{101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}}},
          {102, 11, 2, kToday, 9, 0, {{1, 3, "15", "1.11"}}}},
         {1, 2}, true, {102, 101}, true, true, {{1, 5.0}, {2, 1.0}}},
        {"other group, other dates and dispatched orders stay out",
         {{101, 10, 2, kToday, 14, 5, {{1, 1, "5", "0.37"}}},
          {102, 10, 1, kToday.addDays(-5), 14, 5, {{1, 1, "5", "0.37"}}},
          {103, 10, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}, 0, 4},
          {104, 10, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}, 2},
          {105, 10, 1, kToday, 14, 5, {{2, 2, "5", "0.05"}}}},
         {1}, true, {105}, true, true, {{2, 2.0}}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_D"));
        for (const Order& o : c.orders)
            order(o);
        // Entries come earliest first: 102 at 09:00 precedes 101 at 14:05, although 101 was
        // inserted first.
        const Logic::Order_List list = logic().Prepare_Order_List(filter(c.groups, c.skipEmpty), kToday);
        std::vector<long> numbers;
        for (const auto& e : list.Entries)
            numbers.push_back(e.Sequence);
        EXPECT_EQ(numbers, c.listed) << c.name;
        EXPECT_EQ(list.Rows_Found, c.rowsFound) << c.name;
        // Recount must run before the grid is read, since it sets the quantities the grid shows.
        // Item 1 in two orders gives 2 + 3 = 5. The following case expects only item 2 with 2, so
        // a recount starts from zero instead of adding to the old figures.
        EXPECT_EQ(logic().Recount(numbers), c.added) << c.name;
        EXPECT_EQ(grid(), c.grid) << c.name;
    }
}

// Today is 10.03.2026 here, so yesterday's order shows its full date, while today's shows the word
// for today in its place.
TEST_P(MDispatchCreateTest, ListEntriesShowTheOrder)
{
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "1234.5", "0.74"}}, 0, 0, 7});
    order({102, 11, 2, kToday.addDays(-1), 8, 30, {{1, 1, "5", "0.37"}}});
    const auto entries = logic().Prepare_Order_List(filter({1, 2}), kToday).Entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Time_Text, QStringLiteral("09.03.2026   08:30"));
    EXPECT_EQ(entries[0].Customer, QStringLiteral("B02 Bora Çelik"));
    EXPECT_EQ(entries[0].Region, QStringLiteral("Moda"));
    EXPECT_EQ(entries[0].Group, QString()); // no courier: no group shown
    EXPECT_EQ(entries[1].Time_Text, QStringLiteral("Bugün-   14:05"));
    EXPECT_EQ(entries[1].Group, QStringLiteral("Kuzey"));
    EXPECT_EQ(entries[1].Grand_Total, Money::fromString(QStringLiteral("1234.5")));

    // By target date (the day after, at 09:30), 101 and 102 fall on today and yesterday + 1.
    Logic::Filter f = filter({1, 2});
    // Order 101 of today has its target tomorrow, past the end of the range. Order 102 of
    // yesterday has its target today, so it alone remains and is now labelled as today.
    f.Date_Basis = Logic::Basis::Target_Date;
    const auto byTarget = logic().Prepare_Order_List(f, kToday).Entries;
    ASSERT_EQ(byTarget.size(), 1u);
    EXPECT_EQ(byTarget[0].Sequence, 102);
    EXPECT_EQ(byTarget[0].Time_Text, QStringLiteral("Bugün-   09:30"));
}

TEST_P(MDispatchCreateTest, GroupFilterIsBound)
{
    QVariantList binds;
    // With no group there is nothing to bind, and a marker comes back in place of a condition.
    // With groups, one placeholder is written per number and the values are appended in the same
    // order.
    EXPECT_EQ(Logic::Group_Filter({}, binds), QStringLiteral("LIST-NOTHING"));
    EXPECT_TRUE(binds.isEmpty());
    EXPECT_EQ(Logic::Group_Filter({2, 5}, binds), QStringLiteral("AND ((ORH_MDP_Group = ?) OR (ORH_MDP_Group = ?)) "));
    EXPECT_EQ(binds, (QVariantList{qlonglong(2), qlonglong(5)}));
}

TEST_P(MDispatchCreateTest, UngroupedOpenOrdersBlockTheNextPage)
{
    order({101, 10, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    EXPECT_TRUE(logic().Ungrouped_Orders(filter({1})).empty());
    order({102, 10, 0, kToday, 14, 5, {}});
    // Without lines it blocks only while such orders are listed.
    EXPECT_TRUE(logic().Ungrouped_Orders(filter({1})).empty());
    // Passing false stops skipping orders without lines, so 102 now counts.
    EXPECT_EQ(logic().Ungrouped_Orders(filter({1}, false)), (std::vector<long>{102}));
    order({103, 10, -1, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    order({104, 10, 0, kToday, 14, 5, {{1, 1, "5", "0.37"}}, 8});
    // Group -1 counts as ungrouped just like 0. The ticked group 2 matches none of these orders,
    // yet 103 is still reported, so the check does not depend on the ticked groups. 102 is skipped
    // for having no lines, and 104 is left out because of its trailing 8.
    EXPECT_EQ(logic().Ungrouped_Orders(filter({2})), (std::vector<long>{103}));
}

TEST_P(MDispatchCreateTest, CouriersAndTheirWarehouses)
{
    // Leaves just two couriers, so the count and positions below are fixed.
    db().execute(QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_Sequence NOT IN (7, 8)"));
    auto couriers = logic().Couriers(true, {});
    ASSERT_EQ(couriers.size(), 2u);
    EXPECT_EQ(couriers[0].Key, QStringLiteral("007"));
    EXPECT_EQ(couriers[0].Text, QStringLiteral("Can Kurye"));
    // Knows an account for courier 7 only, so one list shows both outcomes: the account in
    // brackets after the name, or the bare name.
    const Service_Account_Lookup lookup = [](long e) -> std::optional<QString> {
        if (e == 7)
            return QStringLiteral("u-77");
        return std::nullopt;
    };
    couriers = logic().Couriers(true, lookup);
    EXPECT_EQ(couriers[0].Text, QStringLiteral("Can Kurye (u-77)"));
    EXPECT_EQ(couriers[1].Text, QStringLiteral("Deniz"));
    // With the first argument false the lookup has no effect on the text, even though it would
    // find an account.
    EXPECT_EQ(logic().Couriers(false, lookup)[0].Text, QStringLiteral("Can Kurye"));
    EXPECT_EQ(logic().Courier_Warehouse(7), 3);
    EXPECT_FALSE(logic().Courier_Warehouse(99));
}

TEST_P(MDispatchCreateTest, ApplyWritesTheFicheHeaderAndAssignments)
{
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}}});
    order({102, 11, 2, kToday, 9, 0, {{1, 3, "15", "1.11"}, {3, 1, "1", "0.15"}}});
    const Logic::Apply_Result r = logic().Apply(request({102, 101}, true));
    ASSERT_EQ(r.Status, Logic::Outcome::Applied) << r.Message.toStdString();
    EXPECT_EQ(r.Dispatch, 1);
    EXPECT_GT(r.Fiche, 0);

    QSqlQuery h = db().query(QStringLiteral("SELECT STH_Type, STH_WayBill_Number, STH_Inlet_WareHouse, STH_Outlet_WareHouse, "
                                            "STH_Total_Net, STH_Total_VAT, STH_Grand_Total, STH_Porter_Employee, STH_Account "
                                            "FROM STOCKS_H WHERE STH_Sequence = ?"),
                             {qlonglong(r.Fiche)});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 9);
    EXPECT_EQ(h.value(1).toString(), QStringLiteral("TOPLU-SEVK-1"));
    EXPECT_EQ(h.value(2).toInt(), 3);
    EXPECT_EQ(h.value(3).toInt(), 1);
    // Passive items count nothing: 27.50 with 1.87 VAT.
    EXPECT_EQ(Money::fromVariant(h.value(4)), Money::fromString(QStringLiteral("25.63")));
    EXPECT_EQ(Money::fromVariant(h.value(5)), Money::fromString(QStringLiteral("1.87")));
    EXPECT_EQ(Money::fromVariant(h.value(6)), Money::fromString(QStringLiteral("27.5")));
    EXPECT_EQ(h.value(7).toInt(), 7);
    // Only one row was fetched, so the query is still active; finishing it releases the result
    // before further statements run on this connection.
    h.finish();

    // One pair per item: 2k+1 leaves the exit warehouse, 2k+2 enters the vehicle as the mirror.
    QSqlQuery d = db().query(QStringLiteral("SELECT STD_Sub_Sequence, STD_Item_Sequence, STD_Quantity, STD_Operand, "
                                            "STD_WareHouse, STD_IsMirror, STD_Total_Price, STD_Total_VAT, STD_Unit_Price, "
                                            "STD_Unique_Identifier, STD_Item_Code FROM STOCKS_D WHERE STD_Sequence = ? "
                                            "ORDER BY STD_Sub_Sequence"),
                             {qlonglong(r.Fiche)});
    QStringList lines;
    std::vector<qint64> identifiers;
    while (d.next()) {
        // The single calls fill %1 to %6 in turn; the last call fills %7 to %10 in one pass.
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                     .arg(d.value(0).toInt())
                     .arg(d.value(1).toInt())
                     .arg(d.value(2).toDouble())
                     .arg(d.value(3).toInt())
                     .arg(d.value(4).toInt())
                     .arg(d.value(5).toInt())
                     .arg(Money::fromVariant(d.value(6)).toString(2), Money::fromVariant(d.value(7)).toString(2),
                          Money::fromVariant(d.value(8)).toString(2), d.value(10).toString());
        identifiers.push_back(d.value(9).toLongLong());
    }
    // Item 1 is merged over both orders: quantity 2 + 3 = 5, total 10 + 15 = 25.00, VAT 0.74 +
    // 1.11 = 1.85, unit price 25 / 5 = 5.00. Operand -1 takes it out of warehouse 1 and +1 puts it
    // into warehouse 3 at the same amounts.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 1 5 -1 1 0 25.00 1.85 5.00 S1"), QStringLiteral("2 1 5 1 3 1 25.00 1.85 5.00 S1"),
                                  QStringLiteral("3 2 1 -1 1 0 2.50 0.02 2.50 E2"), QStringLiteral("4 2 1 1 3 1 2.50 0.02 2.50 E2")}));
    ASSERT_EQ(identifiers.size(), 4u);
    // Both rows of a pair carry the same identifier, which ties the mirror to its source row.
    EXPECT_EQ(identifiers[0], identifiers[1]);
    EXPECT_EQ(identifiers[2], identifiers[3]);

    QSqlQuery m = db().query(QStringLiteral("SELECT MDP_Status, MDP_Creation_Time, MDP_Creator_Operator, MDP_Stock_Fiche, "
                                            "MDP_Target_Porter, MDP_Inlet_WareHouse, MDP_Outlet_WareHouse FROM MASSDISPATCHS"));
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(0).toInt(), 3);
    // The request carries a date without a time, so the creation time is midnight.
    EXPECT_EQ(db().dialect().readDateTime(m.value(1)), QDateTime(kToday, QTime(0, 0)));
    EXPECT_EQ(m.value(2).toInt(), 5);
    EXPECT_EQ(m.value(3).toLongLong(), r.Fiche);
    EXPECT_EQ(m.value(4).toInt(), 7);
    EXPECT_EQ(m.value(5).toInt(), 3);
    EXPECT_EQ(m.value(6).toInt(), 1);
    m.finish();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_MDP_Sequence = 1 AND ORH_Porter_Employee = 7 "
                                    "AND ORH_Live_Status = 0 AND ORH_Status = 0"))
                  .toInt(),
              2);
    // One code-4 event per order, in list order, after the commit.
    EXPECT_EQ(events, (std::vector<Event>{{4, 102}, {4, 101}}));
    // The window no longer lists them.
    EXPECT_TRUE(listed(filter({1, 2})).empty());

    // Apply leaves the dispatch at status 3; this separate step, made after it has succeeded,
    // brings it to 0.
    logic().Confirm(r.Dispatch);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MDP_Status FROM MASSDISPATCHS")).toInt(), 0);

    // The next dispatch gets a new number and its own fiche; without integration no event.
    events.clear();
    order({103, 10, 1, kToday, 14, 5, {{2, 4, "10", "0.1"}}});
    const Logic::Apply_Result second = logic().Apply(request({103}));
    ASSERT_EQ(second.Status, Logic::Outcome::Applied);
    EXPECT_EQ(second.Dispatch, 2);
    EXPECT_NE(second.Fiche, r.Fiche);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT STH_WayBill_Number FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(second.Fiche)})
                  .toString(),
              QStringLiteral("TOPLU-SEVK-2"));
}

TEST_P(MDispatchCreateTest, ApplyBrokenAtAnyStatementWritesNothing)
{
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}}});
    order({102, 11, 2, kToday, 9, 0, {{1, 3, "15", "1.11"}}});
    // The counters exist, so that what a broken run leaves is only what it wrote.
    ModuleSequencer::Check_Sequencer(db());
    bool completed = false;
    // Breaks the run one statement later each time until it gets through. The limit of 40 only
    // keeps the loop finite, and the check after it fails if no run completed.
    for (int k = 1; k < 40 && !completed; ++k) {
        const QString before = snapshot();
        events.clear();
        failAt = k;
        statements = 0;
        const Logic::Apply_Result r = logic().Apply(request({101, 102}, true));
        failAt = 0;
        if (r.Status == Logic::Outcome::Applied) {
            completed = true;
            // Fewer than k statements ran, so the break point was never reached and this is a
            // complete run. The next check makes sure at least five earlier break points were
            // really tried.
            ASSERT_LT(statements, k);
            ASSERT_GT(k, 5);
            break;
        }
        ASSERT_EQ(r.Status, Logic::Outcome::Failed) << "at " << k;
        EXPECT_EQ(snapshot(), before) << "broken at statement " << k;
        EXPECT_TRUE(events.empty()) << "at " << k;
    }
    ASSERT_TRUE(completed);
    EXPECT_EQ(events.size(), 2u);
}

TEST_P(MDispatchCreateTest, AnOrderTakenElsewhereRollsTheWholeDispatchBack)
{
    // Order 103 is the one that gets taken and stands last in the request, so two good orders come
    // before it and must stay unassigned as well.
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}}});
    order({102, 10, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    order({103, 10, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    struct Case {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        {"dispatched", "UPDATE ORDERS_H SET ORH_MDP_Sequence = 9 WHERE ORH_Sequence = 103"},
        {"on its way", "UPDATE ORDERS_H SET ORH_Status = 5 WHERE ORH_Sequence = 103"},
        {"deleted", "DELETE FROM ORDERS_H WHERE ORH_Sequence = 103"},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 0, ORH_MDP_Sequence = 0"));
        db().execute(QString::fromLatin1(c.change));
        const QString before = snapshot();
        events.clear();
        const Logic::Apply_Result r = logic().Apply(request({101, 102, 103}, true));
        EXPECT_EQ(r.Status, Logic::Outcome::Taken) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_TRUE(events.empty()) << c.name;
    }
}

// Two workstations apply overlapping orders at once: the second waits for the first's
// transaction, then finds an order taken and writes nothing.
TEST_P(MDispatchCreateTest, TwoWorkstationsApplyingOverlappingOrdersMakeOneDispatch)
{
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}}});
    order({102, 10, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    order({103, 11, 2, kToday, 14, 5, {{2, 1, "2.5", "0.02"}}});
    ModuleSequencer::Check_Sequencer(db());
    // A third connection, because the first is inside its transaction and the second may be
    // blocked while the wait is being watched.
    std::unique_ptr<Database> observer = testDb().openAnother();
    const bool sqlite = testDb().engine() == Engine::Sqlite;

    // Shared between the threads while both run. The backend is stored before started is set, so
    // whoever sees started also sees a valid backend. The plain variables below are written by the
    // other thread and read only after the join.
    std::atomic<qint64> backend{0};
    std::atomic<bool> started{false}, done{false};
    Logic::Apply_Result theirs;
    std::vector<Event> theirEvents;
    std::string failure;
    std::unique_ptr<std::thread> other;
    bool held = false;
    int lastStatement = 0;
    // Mine stops after its last assignment (the ninth statement: two keys, the recount, the
    // fiche's header and lines, the dispatch header, two orders) and lets the other start.
    auto mine = std::make_unique<Logic>(
        db(), [this](int code, long record, int, int) { events.push_back({code, record}); },
        [&](int statement) {
            lastStatement = statement;
            // Later statements call this hook again, so the flag keeps the rival from being
            // started twice. Nine is 2 keys + recount + fiche header + 2 lines + dispatch header +
            // 2 orders; both orders hold only item 1, hence one pair of lines. A second item would
            // shift the count.
            if (held || statement < 9)
                return;
            held = true;
            other = std::make_unique<std::thread>([&] {
                try {
                    std::unique_ptr<Database> connection = testDb().openAnother();
                    backend = LockWaits::backendOf(*connection);
                    started = true;
                    // Events go to a separate list, so the two threads do not write to the same
                    // vector.
                    Logic l(*connection, [&](int code, long record, int, int) { theirEvents.push_back({code, record}); });
                    l.Load_Items();
                    theirs = l.Apply(request({103, 102}, true));
                } catch (const std::exception& e) {
                    // An exception leaving the thread function would end the whole process, so its
                    // text is kept and checked after the join. Done is set either way, which also
                    // ends the wait below.
                    failure = e.what();
                }
                done = true;
            });
            // Runs inside the hook, so the first transaction stays open until the rival is seen
            // waiting or has finished. With SQLite the check does not depend on started.
            LockWaits::waitUntil(
                [&] { return (sqlite || started) && LockWaits::waiting(testDb(), *observer, backend); },
                [&] { return done.load(); });
        });
    mine->Load_Items();
    const Logic::Apply_Result r = mine->Apply(request({101, 102}, true));
    ASSERT_TRUE(other) << "statements: " << lastStatement;
    // Joined before any check that can leave the test early, since destroying a thread that is
    // still joinable terminates the program.
    other->join();
    EXPECT_EQ(failure, "");
    ASSERT_EQ(r.Status, Logic::Outcome::Applied) << r.Message.toStdString();
    EXPECT_EQ(theirs.Status, Logic::Outcome::Taken) << theirs.Message.toStdString();
    EXPECT_TRUE(theirEvents.empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MASSDISPATCHS")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")).toInt(), 1);
    // Order 103 was free and stood first in the rival's request, yet it must stay unassigned
    // because 102 was already taken.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ORH_MDP_Sequence FROM ORDERS_H WHERE ORH_Sequence = 103")).toInt(), 0);
    EXPECT_EQ(events, (std::vector<Event>{{4, 101}, {4, 102}}));
}

ORDOLIN_ENGINE_TESTS(MDispatchCreateTest);

} // namespace

/*
 * Reads the dashboard's figures from the database and writes the quick stock movement. The graph
 * loaders follow one path: a list of days, items or regions is set up first, grouped sums are then
 * matched into it, and Graph_Model::From_Entries adds the maxima and the cut that the drawing code
 * relies on. Listing the keys first is what keeps days and items without orders in the result with
 * zeros. Date ranges are half-open, from the first day up to but not including the day after the
 * last, so orders with a time of day on the last day still count.
 */
#include "MonitorLogic.h"

#include "CountedOrders.h"
#include "Database.h"
#include "ModuleSequencer.h"
#include "SqlDialect.h"
#include "StockCountBalances.h"

#include <QLocale>
#include <QSqlQuery>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Different descriptions can become equal once cut to this length, so a label does not identify an
// entry; item or region does.
constexpr int kLabelLength = 7;

// SUM gives NULL when a group holds nothing but NULLs; here and in amountOf that counts as zero.
long countOf(const QVariant& v) { return v.isNull() ? 0 : long(v.toLongLong()); }
Money amountOf(const QVariant& v) { return v.isNull() ? Money() : Money::fromVariant(v); }

} // namespace

// The maxima start at 1 from the member defaults, so an empty or all-zero list still gives usable
// divisors and axis ranges. They are taken over the whole list, before n limits what is drawn; the
// entries past n stay in the vector. A step below 1 is raised to 1, since the chart computes i %
// k.
Graph_Model Graph_Model::From_Entries(std::vector<Graph_Entry> entries, int maxColumns, int step)
{
    Graph_Model m;
    for (const Graph_Entry& e : entries) {
        m.c = std::max(m.c, e.count);
        m.a = std::max(m.a, e.amount);
    }
    m.n = std::min(int(entries.size()), maxColumns);
    m.k = std::max(1, step);
    m.entries = std::move(entries);
    return m;
}

// Tries 1, 2, 5, 10, 20, 50 and so on until five steps reach the top. For 3 it is 1; for 60 the
// steps 1 to 10 reach at most 50, so it is 20, with marks at 0, 20, 40 and 60. For a huge top the
// search ends once the step reaches a fiftieth of the largest long, before base can overflow, and
// then more than five steps may be needed.
long Graph_Model::Whole_Step(double top)
{
    constexpr double kMostSteps = 5;
    for (long base = 1;; base *= 10)
        for (long step : {base, 2 * base, 5 * base})
            if (double(step) * kMostSteps >= top || step >= std::numeric_limits<long>::max() / 50)
                return step;
}

// Here total sets the scale, while the length of the bar follows from the three counts. With width
// 200, total 50, 5 open, 10 delivered and 5 cancelled, an order takes 4 pixels, giving all = 80,
// closed = 60 and delivered = 40. The values overlap from the left edge and are not to be added
// up. Without orders or width, all three stay 0.
Courier_Bar Courier_Bar::Scale(long total, long open, long delivered, long cancelled, double width)
{
    Courier_Bar bar;
    const long all = open + delivered + cancelled;
    if (all <= 0 || width <= 0)
        return bar;
    // A fraction of a pixel per order, so a large table still shows every row's share.
    const double perOrder = width / double(std::max(total, 1L));
    // One order of 1000 on 200 pixels would be 0.2 wide and is raised to 1; a count above total is
    // held at the full width.
    const auto segment = [&](long n) { return n > 0 ? std::min(width, std::max(1.0, perOrder * double(n))) : 0.0; };
    bar.all = segment(all);
    bar.closed = segment(delivered + cancelled);
    bar.delivered = segment(delivered);
    return bar;
}

// Db has to point to a database that outlives this object: db() dereferences it, and nothing here
// deletes it.
MonitorLogic::MonitorLogic(Environment env) : m_env(std::move(env)) {}

QDate MonitorLogic::today() const { return m_env.Today ? m_env.Today() : QDate::currentDate(); }

// A period outside 0..3 is clamped to the nearest end: -1 gives 7 days and 9 gives 60. Label_Step
// clamps the same way, so the two always speak of the same period.
int MonitorLogic::Period_Days(int period)
{
    static constexpr int kDays[] = {7, 15, 30, 60};
    return kDays[std::clamp(period, 0, 3)];
}

int MonitorLogic::Label_Step(int period)
{
    static constexpr int kSteps[] = {1, 1, 2, 3};
    return kSteps[std::clamp(period, 0, 3)];
}

Graph_Model MonitorLogic::Load_Daily_Orders(int period)
{
    const int n = Period_Days(period);
    const QDate last = today();
    // Today is one of the n days, hence n - 1: a period of 7 starts six days ago.
    const QDate first = last.addDays(-(n - 1));
    std::vector<Graph_Entry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        entries[size_t(i)].date = first.addDays(i);
    const SqlDialect& d = db().dialect();
    // Summed per day in the program: an action date may carry a time of day. Turnover is what
    // was sold: cancelled and merged bills stay out.
    db().forEachRow(QStringLiteral("SELECT ORH_Action_Date, COUNT(ORH_Sequence) AS CNT, SUM(ORH_Grand_Total) AS SMT "
                                   "FROM ORDERS_H WHERE ORH_Action_Date >= ? AND ORH_Action_Date < ? AND ")
                        + CountedOrders::Sold() + QStringLiteral(" GROUP BY ORH_Action_Date"),
                    {d.bindDate(first), d.bindDate(last.addDays(1))}, [&](const QSqlQuery& q) {
                        // The distance from the first day is the index into entries, which were
                        // dated in the same order above.
                        const qint64 i = first.daysTo(d.readDate(q.value(0)));
                        if (i < 0 || i >= n)
                            return;
                        // Added, not assigned: with times of day in the column, one day can come
                        // back as several groups.
                        entries[size_t(i)].count += countOf(q.value(1));
                        entries[size_t(i)].amount += amountOf(q.value(2));
                    });
    for (Graph_Entry& e : entries)
        e.label = QLocale().toString(e.date, QStringLiteral("dd/MM"));
    // Passing n as the column limit means that no day is cut.
    return Graph_Model::From_Entries(std::move(entries), n, Label_Step(period));
}

// Joins two queries in memory. keysSql gives key and description, and makes an entry for every
// key, sold or not. figuresSql must have exactly two placeholders, from and until, and give key,
// count and amount. byItem tells whether the key is a number kept in item or a text kept in
// region.
std::vector<Graph_Entry> MonitorLogic::pairedEntries(const QString& keysSql, const QString& figuresSql, int period,
                                                     bool byItem)
{
    std::vector<Graph_Entry> entries;
    db().forEachRow(keysSql, {}, [&](const QSqlQuery& q) {
        Graph_Entry e;
        if (byItem)
            e.item = long(q.value(0).toLongLong());
        else
            e.region = q.value(0).toString();
        e.label = q.value(1).toString().left(kLabelLength);
        entries.push_back(std::move(e));
    });
    const int n = Period_Days(period);
    const SqlDialect& d = db().dialect();
    db().forEachRow(figuresSql, {d.bindDate(today().addDays(-(n - 1))), d.bindDate(today().addDays(1))},
                    [&](const QSqlQuery& q) {
                        const QVariant key = q.value(0);
                        const auto it = std::find_if(entries.begin(), entries.end(), [&](const Graph_Entry& e) {
                            return byItem ? e.item == long(key.toLongLong()) : e.region == key.toString();
                        });
                        // Figures for a key that keysSql did not list are left out.
                        if (it == entries.end())
                            return;
                        // Assigned, not added, which relies on figuresSql being grouped by its key
                        // and so giving one row for each.
                        it->count = countOf(q.value(1));
                        it->amount = amountOf(q.value(2));
                    });
    // Largest amount first, by exchange, as the columns have always been ordered.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].amount > entries[i].amount)
                std::swap(entries[i], entries[j]);
    // The whole list is returned, sorted, because the caller's cut to kMaxColumns keeps the first
    // ones. The exchange is not stable: amounts 5, 5, 9 become 9, 5, 5 with the two fives in
    // reverse key order, so another sort may place equal columns differently.
    return entries;
}

// An order with the same item on two lines counts once but adds both line totals. An order with
// three different items counts in three columns, so the counts do not add up to the number of
// orders.
Graph_Model MonitorLogic::Load_Product_Orders(int period)
{
    auto entries = pairedEntries(
        QStringLiteral("SELECT ITM_Sequence, ITM_Description FROM ITEMS ORDER BY ITM_Sequence"),
        // The orders that hold the item, of what was sold.
        QStringLiteral("SELECT ORD_Item_Sequence, COUNT(DISTINCT ORD_Sequence) AS CNT, SUM(ORD_Total_Price) AS SMT "
                       "FROM ORDERS_D, ORDERS_H WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                       "AND ORH_Action_Date >= ? AND ORH_Action_Date < ? AND ")
            + CountedOrders::Sold() + QStringLiteral(" GROUP BY ORD_Item_Sequence ORDER BY ORD_Item_Sequence"),
        period, true);
    return Graph_Model::From_Entries(std::move(entries), kMaxColumns, 1);
}

// Columns come from the level 1 regions alone; orders of customers with any other region code find
// no entry in pairedEntries and do not appear.
Graph_Model MonitorLogic::Load_Region_Orders(int period)
{
    auto entries = pairedEntries(
        QStringLiteral("SELECT RGN_Code, RGN_Description FROM REGIONS WHERE RGN_Level = 1 ORDER BY RGN_Code"),
        // Orders and their totals, of what was sold: the bars add up to the daily turnover.
        QStringLiteral("SELECT CST_Region_Code, COUNT(ORH_Sequence) AS CNT, SUM(ORH_Grand_Total) AS SMT "
                       "FROM ORDERS_H, CUSTOMERS WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                       "AND ORH_Action_Date >= ? AND ORH_Action_Date < ? AND ")
            + CountedOrders::Sold() + QStringLiteral(" GROUP BY CST_Region_Code ORDER BY CST_Region_Code"),
        period, false);
    return Graph_Model::From_Entries(std::move(entries), kMaxColumns, 1);
}

// Builds all the rows first, then sorts the order sums into them by employee, then adds up the
// totals. A courier without orders stays in the table with zeros, while orders of an employee who
// is not listed as a porter are left out.
std::vector<Courier_Entry> MonitorLogic::Load_Courier_Table(int period)
{
    std::vector<Courier_Entry> rows;
    db().forEachRow(QStringLiteral("SELECT EMP_Sequence, EMP_Name, EMP_Last_Location_Lat, EMP_Last_Location_Lon "
                                   "FROM EMPLOYEES WHERE EMP_Sequence > 0 AND EMP_Is_Porter = ? ORDER BY EMP_Sequence"),
                    {SqlDialect::bindBool(true)}, [&](const QSqlQuery& q) {
                        Courier_Entry e;
                        e.employee = long(q.value(0).toLongLong());
                        e.name = q.value(1).toString();
                        e.latitude = q.value(2).toDouble();
                        e.longitude = q.value(3).toDouble();
                        rows.push_back(std::move(e));
                    });
    // Keeps employee 0, which no courier can have as the query asks for keys above 0. It has to be
    // in place before the order query runs, since orders with porter 0 or NULL look for it there.
    Courier_Entry none;
    none.name = QStringLiteral("Teslimatçı Seçilmedi");
    rows.push_back(std::move(none));

    // [from, until): today; yesterday; the last 7 days; the last 15 days.
    const QDate t = today();
    // Day offsets from today, indexed by period. Period 1 runs from -1 to 0, which is yesterday
    // alone; period 2 runs from -6 to 1, seven days with today.
    static constexpr int kFrom[] = {0, -1, -6, -14};
    static constexpr int kUntil[] = {1, 0, 1, 1};
    const int p = std::clamp(period, 0, 3);
    const SqlDialect& d = db().dialect();
    const QVariantList range{d.bindDate(t.addDays(kFrom[p])), d.bindDate(t.addDays(kUntil[p]))};

    db().forEachRow(QStringLiteral("SELECT ORH_Porter_Employee, "
                                   "CASE WHEN ORH_Status < 8 THEN 0 WHEN ORH_Status = 8 THEN 1 ELSE 2 END AS STATE, "
                                   "COUNT(ORH_Sequence) AS OQTY, SUM(ORH_Grand_Total) AS OTOT FROM ORDERS_H "
                                   "WHERE ORH_Status <= 9 AND ORH_Action_Date >= ? AND ORH_Action_Date < ? AND ")
                        // A merged bill is no cancellation: its lines are on the bill it went to.
                        + CountedOrders::Not_Merged_Away()
                        + QStringLiteral(" GROUP BY ORH_Porter_Employee, "
                                   "CASE WHEN ORH_Status < 8 THEN 0 WHEN ORH_Status = 8 THEN 1 ELSE 2 END"),
                    range, [&](const QSqlQuery& q) {
                        const long porter = long(q.value(0).toLongLong());
                        const auto it = std::find_if(rows.begin(), rows.end(),
                                                     [&](const Courier_Entry& e) { return e.employee == porter; });
                        if (it == rows.end())
                            return;
                        const long count = countOf(q.value(2));
                        const Money amount = amountOf(q.value(3));
                        // The state is computed in the query: below 8 is open, 8 delivered, and
                        // the default is 9 alone because the WHERE clause stops there.
                        switch (q.value(1).toInt()) {
                        case 0: it->openCount += count; it->openAmount += amount; break;
                        case 1: it->deliveredCount += count; it->deliveredAmount += amount; break;
                        default: it->cancelledCount += count; it->cancelledAmount += amount; break;
                        }
                    });
    // Only now are the totals complete, as a courier can have up to three result rows, one for
    // each state.
    for (Courier_Entry& e : rows) {
        e.totalCount = e.openCount + e.deliveredCount + e.cancelledCount;
        e.totalAmount = e.openAmount + e.deliveredAmount + e.cancelledAmount;
    }
    return rows;
}

std::vector<MonitorLogic::Stock_Item> MonitorLogic::Load_Stock_Items()
{
    std::vector<Stock_Item> items;
    db().forEachRow(QStringLiteral("SELECT ITM_Sequence, ITM_Unit, ITM_User_Code, ITM_Description FROM ITEMS "
                                   "ORDER BY ITM_User_Code, ITM_Sequence"),
                    {}, [&](const QSqlQuery& q) {
                        // The limit is applied while reading, after the ORDER BY, so the items
                        // kept are the first ones by user code.
                        if (int(items.size()) >= kMaxStockItems)
                            return;
                        items.push_back({long(q.value(0).toLongLong()), q.value(1).toInt(),
                                         q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString()});
                    });
    return items;
}

std::vector<MonitorLogic::Warehouse> MonitorLogic::Load_Warehouses()
{
    std::vector<Warehouse> list;
    db().forEachRow(QStringLiteral("SELECT WRH_Sequence, WRH_Description FROM WAREHOUSES ORDER BY WRH_Sequence"), {},
                    [&](const QSqlQuery& q) { list.push_back({long(q.value(0).toLongLong()), q.value(1).toString()}); });
    return list;
}

// Without the limit of Load_Stock_Items, so an item missing from that list can still be found
// here.
std::set<long> MonitorLogic::Existing_Items()
{
    std::set<long> items;
    db().forEachRow(QStringLiteral("SELECT ITM_Sequence FROM ITEMS"), {},
                    [&](const QSqlQuery& q) { items.insert(long(q.value(0).toLongLong())); });
    return items;
}

// An item whose user code is NULL also gives false. On false, code is left as it was.
bool MonitorLogic::Item_Code(long item, QString& code)
{
    const QVariant v = db().scalar(QStringLiteral("SELECT ITM_User_Code FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(item)});
    if (!v.isValid() || v.isNull())
        return false;
    code = v.toString();
    return true;
}

std::map<std::pair<long, long>, MonitorLogic::Stock_Figure> MonitorLogic::Load_Stock_Figures(const std::vector<Stock_Item>& items)
{
    // The same sums since the last count as the warehouse status report.
    std::vector<qint64> keys;
    keys.reserve(items.size());
    for (const Stock_Item& i : items)
        keys.push_back(i.item);
    // Holds just the pairs that Since_Last_Count returns, so a lookup for an item and warehouse
    // may find nothing.
    std::map<std::pair<long, long>, Stock_Figure> figures;
    for (const auto& [key, f] : StockCountBalances::Since_Last_Count(db(), keys))
        figures[{long(key.first), long(key.second)}] = {f.in, f.out};
    return figures;
}

// The user's locale is tried first and the C locale only if that fails. Where the point separates
// thousands, "1.500" is therefore read as 1500, not as one and a half. On false, quantity keeps
// its old value.
bool MonitorLogic::Parse_Quantity(const QString& text, float& quantity)
{
    bool ok = false;
    const QString t = text.trimmed();
    float v = QLocale().toFloat(t, &ok);
    if (!ok)
        v = QLocale::c().toFloat(t, &ok);
    // The number parser accepts "inf" and "nan"; a NaN would also slip past the v <= 0 test.
    if (!ok || !std::isfinite(v) || v <= 0)
        return false;
    quantity = v;
    return true;
}

// Both refusals come before the transaction, so they write nothing and use up no key. The type
// itself is not checked: anything but 1 and 9 is booked into warehouse, and warehouse2 matters for
// type 9 alone.
MonitorLogic::Movement_Result MonitorLogic::Save_Stock_Movement(int type, long warehouse, long warehouse2, long item,
                                                                const QString& itemCode, const QString& quantityText)
{
    float quantity = 0;
    if (!Parse_Quantity(quantityText, quantity))
        return Movement_Result::Bad_Quantity;
    if (type == 9 && warehouse == warehouse2)
        return Movement_Result::Same_Warehouse;

    // The header names both sides, with 0 for a side that does not exist. A transfer from 5 into 2
    // has inlet 2 and outlet 5; type 1 from 5 has inlet 0 and outlet 5.
    const long inlet = type == 1 ? 0 : warehouse;
    const long outlet = type == 1 ? warehouse : type == 9 ? warehouse2 : 0;
    // The quantity is stored positive in every line; the direction is in the operand, -1 for out
    // and 1 for in.
    const int operand = type == 1 ? -1 : 1;
    // Header and lines share one key and belong together, so they are written in one transaction:
    // a transfer with one of its two lines would change the stock of one warehouse only.
    db().runTransaction([&] {
        const long key = ModuleSequencer::Get_Sequence(db(), QStringLiteral("STH_Sequence"));
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Inlet_WareHouse, "
                                    "STH_Outlet_WareHouse, STH_WayBill_Number, STH_Invoice_Number, STH_Account, "
                                    "STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                                    "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order) "
                                    "VALUES (?, ?, ?, ?, '', '', ?, ?, 0, 0, 0, 0, 0, 0)"),
                     {qlonglong(key), type, qlonglong(inlet), qlonglong(outlet), qlonglong(m_env.Auto_Assigned_Account),
                      db().dialect().bindDate(today())});
        const QString line = QStringLiteral(
            "INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, STD_Quantity, "
            "STD_Unit_Price, STD_VAT_Ratio, STD_Total_VAT, STD_Total_Price, STD_Unique_Identifier, STD_VAT_Included, "
            "STD_Operand, STD_WareHouse, STD_IsMirror) VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?, ?, 0)");
        // This line always concerns warehouse. For a transfer that is the receiving side, with
        // operand 1, and the second line takes the same quantity out of warehouse2 with -1.
        db().execute(line, {qlonglong(key), 1, qlonglong(item), itemCode, double(quantity), SqlDialect::bindBool(false),
                            operand, qlonglong(warehouse)});
        if (type == 9)
            db().execute(line, {qlonglong(key), 2, qlonglong(item), itemCode, double(quantity),
                                SqlDialect::bindBool(false), -1, qlonglong(warehouse2)});
    });
    return Movement_Result::Written;
}

// The file name is appended directly, so folder must end with a separator. Numbers go through the
// C locale because the user's might write a decimal comma; 41.0082 stays "41.0082".
QUrl MonitorLogic::Map_Url(const QString& folder, const Courier_Entry& courier, double random)
{
    QUrl url = QUrl::fromLocalFile(folder + QStringLiteral("single-location.html"));
    QUrlQuery query;
    const QLocale c = QLocale::c();
    query.addQueryItem(QStringLiteral("tlat"), c.toString(courier.latitude, 'g', 12));
    query.addQueryItem(QStringLiteral("tlon"), c.toString(courier.longitude, 'g', 12));
    // The name may hold "&", "=" or blanks: each is percent-encoded, never cut.
    query.addQueryItem(QStringLiteral("capt"), QString::fromLatin1(QUrl::toPercentEncoding(courier.name)));
    query.addQueryItem(QStringLiteral("select"), QStringLiteral("0"));
    // A different number gives a different address even for the same courier and position.
    query.addQueryItem(QStringLiteral("theRnd"), c.toString(random, 'g', 12));
    url.setQuery(query);
    return url;
}

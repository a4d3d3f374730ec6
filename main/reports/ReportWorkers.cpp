/*
 * Ties each report code to the function that makes it, and holds the statement runners and SQL
 * fragments those functions share. A fragment that filters by a value returns text with "?" marks
 * and appends the matching values to the caller's `binds`. The database pairs marks and values by
 * position alone, so fragments must be called in the order in which their text stands in the
 * statement. The finished text and `binds` then go to one of the runners, which shows both to the
 * filters' watch before the database.
 */
#include "ReportWorkers.h"

#include "CountedOrders.h"
#include "Database.h"
#include "ModuleLocalization.h"

#include <algorithm>

namespace ReportWorkers {

const std::map<int, Entry>& Dispatch_Table()
{
    // Built once, on the first call. The map orders itself by code, so the order of the lines here
    // has no effect.
    static const std::map<int, Entry> table{
        {106, {&Product_Distribution, true}},
        {107, {&Order_Totals, true}},
        {111, {&Order_Fiche_List, true}},
        {112, {&Delivery_Plan_By_Order, false}},
        {113, {&Item_Order_Details, true}},
        {150, {&Delivery_Plan_By_Target, false}},
        {151, {&Delivery_Plan_Summary, true}},
        {201, {&Customer_Accounts, true}},
        {202, {&Customer_Statement, false}},
        {203, {&Customer_Deposits, true}},
        {301, {&Ordering_Trends, true}},
        {302, {&Cross_Sales, true}},
        {501, {&Warehouse_Status, true}},
        {502, {&Stock_Cost_Profit, true}},
        {503, {&Stock_Movements, false}},
        {504, {&Stock_Fiche_List, true}},
        {401, {&Cash_Book, false}},
        {402, {&Cash_Movements, true}},
        {403, {&Day_Summary, false}},
        {410, {&VAT_Postings, true}},
        {411, {&VAT_Totals, true}},
        {412, {&Sales_By_VAT_Ratio, false}},
    };
    return table;
}

QSqlQuery Query(Database& db, const ReportFilters& f, const QString& sql, const QVariantList& binds)
{
    // The watch runs before the statement, so it has seen the text and values even when the
    // statement then throws.
    if (f.watch)
        f.watch(sql, binds);
    return db.query(sql, binds);
}

void For_Each_Native_Row(Database& db, const ReportFilters& f, const QString& sql, const QVariantList& binds,
                         const std::function<void(const NativeRow&)>& row)
{
    if (f.watch)
        f.watch(sql, binds);
    db.forEachNativeRow(sql, binds, row);
}

void Fill_Native(ReportTable::Table& t, Database& db, const ReportFilters& f, const QString& sql, const QVariantList& binds,
                 const ReportFiller::Columns& columns, const ReportFiller::Native_After_Row& afterRow)
{
    if (f.watch)
        f.watch(sql, binds);
    ReportFiller::Fill_Native_Report_Grid(t, db, sql, binds, columns, afterRow);
}

QString Status_Clause(int status)
{
    // A merged bill's lines are counted on the bill they went to: never as a cancellation, and
    // not a second time among all orders.
    switch (status) {
    case 1:
        return QStringLiteral("AND ORH_Status < 8 ");
    case 2:
        return QStringLiteral("AND ORH_Status = 8 ");
    case 3:
        return QStringLiteral("AND ") + CountedOrders::Cancelled() + QLatin1Char(' ');
    default:
        return QStringLiteral("AND ") + CountedOrders::Not_Merged_Away() + QLatin1Char(' ');
    }
}

QString Date_Column(int dateBasis)
{
    return dateBasis == 1 ? QStringLiteral("ORDERS_H.ORH_Target_Date") : QStringLiteral("ORDERS_H.ORH_Action_Date");
}

QString Date_Clauses(const QString& lead, const QString& column, Database& db, const ReportFilters& f,
                     QVariantList& binds)
{
    // The two values go in as min, then max, the order of the two marks. `lead` is put before both
    // conditions, so it must carry its own "AND ".
    binds << db.dialect().bindDate(f.min) << db.dialect().bindDate(f.max);
    return lead + column + QStringLiteral(" >= ? ") + lead + column + QStringLiteral(" <= ? ");
}

QString Whole_Days(const QString& column, Database& db, const ReportFilters& f, QVariantList& binds)
{
    // With a max of 31 March the second value is 1 April: 17:45 on 31 March passes, midnight of 1
    // April does not.
    binds << db.dialect().bindDate(f.min) << db.dialect().bindDate(f.max.addDays(1));
    return QStringLiteral(" AND ") + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ? ");
}

QString Courier_Region_Clauses(const ReportFilters& f, QVariantList& binds)
{
    QString sql;
    // Mass dispatch returns early, so courier and region are then ignored; a group of 0 or less
    // filters nothing.
    if (f.massDispatchMode) {
        const int group = f.groupKey.toInt();
        if (group > 0) {
            sql += QStringLiteral("  AND ORDERS_H.ORH_MDP_Group = ? ");
            binds << group;
        }
        return sql;
    }
    const int courier = f.courierKey.toInt();
    // Keys from 999 up add no courier condition. The region condition names CUSTOMERS, so the
    // caller's statement must join that table.
    if (courier < 999) {
        sql += QStringLiteral("  AND ORDERS_H.ORH_Porter_Employee = ? ");
        binds << courier;
    }
    if (!f.regionCode.isEmpty()) {
        sql += QStringLiteral("  AND CUSTOMERS.CST_Region_Code = ? ");
        binds << f.regionCode;
    }
    return sql;
}

QString Shown_Courier_Region_Clauses(const ReportFilters& f, QVariantList& binds)
{
    ReportFilters shown = f;
    shown.massDispatchMode = false;
    return Courier_Region_Clauses(shown, binds);
}

QString Order_Source_Clause(const ReportFilters& f, QVariantList& binds)
{
    const int source = f.orderSourceKey.toInt();
    if (source <= 0)
        return {};
    // Key 1 asks for type 0 and key 3 for type 2.
    binds << source - 1;
    return QStringLiteral("  AND ORDERS_H.ORH_Type = ? ");
}

void Shape_Columns(ReportTable::Table& t, const QString& types, const std::vector<int>& summed)
{
    t.types = types;
    t.sumFlags.clear();
    // One two-character flag per caption, so the captions must be set before this is called.
    for (int c = 0; c < t.captions.size(); ++c)
        t.sumFlags << (std::count(summed.begin(), summed.end(), c) ? QStringLiteral("++") : QStringLiteral("??"));
    t.kinds.assign(size_t(t.captions.size()), ReportTable::Kind::Text);
}

QString Unit_Format(const ReportFilters& f, const QVariant& unit)
{
    if (!f.profile || unit.isNull())
        return QStringLiteral("#");
    return ModuleLocalization::Unit_Format(*f.profile, unit.toInt());
}

} // namespace ReportWorkers

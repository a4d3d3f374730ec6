/*
 * Builds a mass dispatch around one shared item table. Load_Items fills m_items and its index,
 * Recount sums the lines of the chosen orders into it, and Apply recounts inside its transaction
 * before it writes the stock fiche, the dispatch header and the order updates. Load_Items has to
 * run before either of them, since lines without a loaded item are skipped. The two order queries
 * take their date range from dateClauses, and Confirm later moves a written header from status 3
 * to 0.
 */
#include "MDispatchCreateLogic.h"

#include "Database.h"
#include "ModuleSequencer.h"
#include "LineIdentifiers.h"
#include "Regional.h"
#include "RowBatch.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Ticked orders are read in chunks of this many bound values.
constexpr int kOrdersPerRead = 500;

// Gives the marks of an IN list, so 3 becomes "?, ?, ?". With 0 the text is empty and would leave
// "IN ()", but Recount's loop does not start a chunk without orders.
QString placeholders(qsizetype n)
{
    QStringList marks;
    marks.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// Pads with zeros on the left up to two characters: 5 becomes 05, 14 stays 14, and a longer number
// is not cut.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

MDispatchCreateLogic::MDispatchCreateLogic(Database& db, Held_Transaction::Routing routing,
                                           std::function<void(int)> statementHook)
    : m_db(db), m_routing(std::move(routing)), m_tx(std::move(statementHook))
{
}

void MDispatchCreateLogic::Load_Items()
{
    // The index holds positions in m_items, so both are emptied and refilled together. A stale
    // position would put sums on another item or past the end.
    m_items.clear();
    m_itemIndex.clear();
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit, ITM_Price_Rank_1, "
                                            "ITM_Vat_Ratio, ITM_Vat_Included FROM ITEMS WHERE ITM_IsPassive = ? "
                                            "ORDER BY ITM_Sequence"),
                             {SqlDialect::bindBool(false)});
    while (q.next()) {
        Item it;
        it.Sequence = long(q.value(0).toLongLong());
        it.User_Code = Texts::rightTrimmed(q.value(1).toString());
        it.Description = Texts::rightTrimmed(q.value(2).toString());
        it.Unit = q.value(3).toInt();
        it.Price = Money::fromVariant(q.value(4));
        it.Vat_Ratio = q.value(5).toDouble();
        it.Vat_Included = SqlDialect::readBool(q.value(6));
        // The size before the push is the position this item is about to take: 0 for the first, 1
        // for the second.
        m_itemIndex.insert(it.Sequence, m_items.size());
        m_items.push_back(it);
    }
}

std::vector<MDispatchCreateLogic::Group_Entry> MDispatchCreateLogic::Load_MdGroup_List()
{
    std::vector<Group_Entry> out;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT MDG_Sequence, MDG_Description FROM MDGROUPS ORDER BY MDG_Sequence"));
    while (q.next())
        out.push_back({long(q.value(0).toLongLong()), Texts::rightTrimmed(q.value(1).toString())});
    return out;
}

// Groups 3 and 7 give two marks joined by OR, with 3 and 7 appended to binds in that order. The
// marker returned for an empty list is not SQL, so a caller must test for it before it builds a
// query.
QString MDispatchCreateLogic::Group_Filter(const std::vector<long>& groups, QVariantList& binds)
{
    if (groups.empty())
        return QString::fromLatin1(kListNothing);
    QStringList parts;
    for (long g : groups) {
        parts << QStringLiteral("(ORH_MDP_Group = ?)");
        binds << qlonglong(g);
    }
    return QStringLiteral("AND (") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

QString MDispatchCreateLogic::Time_Text(const QDate& date, int hour, int minute, const QDate& today)
{
    // The caller supplies today, so the day word follows the caller's date and not a clock read
    // here.
    const QString day = date == today ? QStringLiteral("Bugün-") : Regional::Short_Date(date);
    return day + QStringLiteral("   ") + two(hour) + QLatin1Char(':') + two(minute);
}

// Appends two values to binds, so the call has to come in the same order as its text stands in the
// query.
QString MDispatchCreateLogic::dateClauses(const Filter& filter, QVariantList& binds) const
{
    const QString column = filter.Date_Basis == Basis::Target_Date ? QStringLiteral("ORH_Target_Date")
                                                                   : QStringLiteral("ORH_Action_Date");
    // The last day counts whole, also where a time of day was stored with the date.
    binds << m_db.dialect().bindDate(filter.From) << m_db.dialect().bindDate(filter.To.addDays(1));
    // The range is half open: 1 May to 3 May binds 1 May and 4 May, so 3 May 23:59 is in and 4 May
    // 00:00 is out. Both %1 places take the one column name.
    return QStringLiteral("AND %1 >= ? AND %1 < ? ").arg(column);
}

MDispatchCreateLogic::Order_List MDispatchCreateLogic::Prepare_Order_List(const Filter& filter, const QDate& today)
{
    Order_List out;
    QVariantList binds;
    // Both helpers append to binds while they build their text. Dates come before groups here and
    // in the query; changing only one of the two would bind a group number to a date mark.
    const QString dates = dateClauses(filter, binds);
    const QString groups = Group_Filter(filter.Groups, binds);
    // Leaves before the query is built, with no entries and Rows_Found still false.
    if (groups == QLatin1String(kListNothing))
        return out;
    const bool byTarget = filter.Date_Basis == Basis::Target_Date;
    // The left joins keep an order in the list when its customer, region or group row is missing;
    // those columns are then null. The loop reads columns by position, so a column put in the
    // middle shifts the numbers below.
    QSqlQuery q = m_db.query(
        QStringLiteral("SELECT ORH_Sequence, ORH_Status, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, "
                       "ORH_Target_Hour, ORH_Target_Minute, ORH_Porter_Employee, ORH_Grand_Total, CST_Subscriber_Code, "
                       "CST_Name, MDG_Description, RGN_Description, "
                       "CASE WHEN EXISTS (SELECT ORD_Sequence FROM ORDERS_D WHERE ORD_Sequence = ORH_Sequence) "
                       "THEN 1 ELSE 0 END "
                       "FROM ORDERS_H LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer "
                       "LEFT JOIN REGIONS ON CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
                       "LEFT JOIN MDGROUPS ON ORDERS_H.ORH_MDP_Group = MDGROUPS.MDG_Sequence "
                       "WHERE ORH_Status = 0 AND ORH_MDP_Sequence = 0 ")
            + dates + groups + QStringLiteral("ORDER BY ORH_Sequence DESC"),
        binds);
    while (q.next()) {
        // Has to stay above the skip: below it, a list made up of empty orders would look the same
        // as no orders.
        out.Rows_Found = true;
        if (filter.Skip_Empty && q.value(14).toInt() == 0)
            continue;
        Order_Entry e;
        e.Sequence = long(q.value(0).toLongLong());
        e.Status = q.value(1).toInt();
        // Date, hour and minute of each basis stand side by side in the select: 5 reads columns 5,
        // 6 and 7 for the target time, 2 reads 2, 3 and 4 for the order time.
        const int at = byTarget ? 5 : 2;
        e.Time_Text = Time_Text(m_db.dialect().readDate(q.value(at)), q.value(at + 1).toInt(), q.value(at + 2).toInt(), today);
        e.Customer = Texts::rightTrimmed(q.value(10).toString()) + QLatin1Char(' ') + Texts::rightTrimmed(q.value(11).toString());
        e.Region = Texts::rightTrimmed(q.value(13).toString());
        if (q.value(8).toLongLong() > 0)
            e.Group = Texts::rightTrimmed(q.value(12).toString());
        e.Grand_Total = Money::fromVariant(q.value(9));
        out.Entries.push_back(e);
    }
    return out;
}

// Clears the totals first, so the result replaces the last one and a second call with the same
// orders gives the same sums. An empty list leaves zeros and returns false. Expects each order
// once, as a repeat in a later chunk would be summed again.
bool MDispatchCreateLogic::Recount(const std::vector<long>& orders)
{
    for (Item& it : m_items) {
        it.Quantity = 0;
        it.Total_VAT = Money();
        it.Total_Price = Money();
    }
    bool added = false;
    // 1200 orders are read as 500, 500 and 200; the last chunk takes what is left.
    for (size_t from = 0; from < orders.size(); from += kOrdersPerRead) {
        const size_t n = std::min(orders.size() - from, size_t(kOrdersPerRead));
        QVariantList binds;
        for (size_t i = 0; i < n; ++i)
            binds << qlonglong(orders[from + i]);
        QSqlQuery q = m_db.query(QStringLiteral("SELECT ORD_Item_Sequence, SUM(ORD_Qty_1), SUM(ORD_Total_VAT), "
                                                "SUM(ORD_Total_Price) FROM ORDERS_D WHERE ORD_Sequence IN (%1) "
                                                "GROUP BY ORD_Item_Sequence")
                                     .arg(placeholders(qsizetype(n))),
                                 binds);
        while (q.next()) {
            const auto found = m_itemIndex.constFind(long(q.value(0).toLongLong()));
            if (found == m_itemIndex.constEnd())
                continue; // a passive item
            Item& it = m_items[*found];
            // Added and not assigned, because an item found in two chunks comes back once from
            // each: 4 from the first and 6 from the second make 10.
            it.Quantity += q.value(1).toDouble();
            it.Total_VAT += Money::fromVariant(q.value(2));
            it.Total_Price += Money::fromVariant(q.value(3));
            // Set for a matched row whatever its sums are, so true does not promise a quantity
            // above 0.
            added = true;
        }
    }
    return added;
}

// Tests status, dispatch and dates as Prepare_Order_List does, but takes orders whose group number
// is below 1. The rule for empty orders can sit in the SQL here, since this method does not have
// to report that rows were left out.
std::vector<long> MDispatchCreateLogic::Ungrouped_Orders(const Filter& filter)
{
    QVariantList binds;
    const QString dates = dateClauses(filter, binds);
    // This clause has no mark of its own, so binds holds just the two dates.
    const QString lines = filter.Skip_Empty
        ? QStringLiteral("AND EXISTS (SELECT ORD_Sequence FROM ORDERS_D WHERE ORD_Sequence = ORH_Sequence) ")
        : QString();
    std::vector<long> out;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Status = 0 AND ORH_MDP_Sequence = 0 "
                                            "AND ORH_MDP_Group < 1 ")
                                 + dates + lines + QStringLiteral("ORDER BY ORH_Sequence"),
                             binds);
    while (q.next())
        out.push_back(long(q.value(0).toLongLong()));
    return out;
}

std::vector<MDispatchCreateLogic::Courier> MDispatchCreateLogic::Couriers(bool integration,
                                                                          const Service_Account_Lookup& lookup)
{
    std::vector<Courier> out;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES ORDER BY EMP_Sequence"));
    while (q.next()) {
        Courier c;
        c.Sequence = long(q.value(0).toLongLong());
        // Padded to at least three digits: 7 becomes 007 and 1234 stays whole.
        c.Key = QStringLiteral("%1").arg(c.Sequence, 3, 10, QLatin1Char('0'));
        c.Text = Texts::rightTrimmed(q.value(1).toString());
        // The lookup may be empty, so it is tested before it is called. A courier for whom it
        // returns nothing keeps the bare name.
        if (integration && lookup)
            if (const std::optional<QString> account = lookup(c.Sequence))
                c.Text += QStringLiteral(" (") + *account + QLatin1Char(')');
        out.push_back(c);
    }
    return out;
}

// An employee whose warehouse is null gives 0, so an empty result means that the row itself is
// missing.
std::optional<long> MDispatchCreateLogic::Courier_Warehouse(long employee)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Associated_Warehouse FROM EMPLOYEES WHERE EMP_Sequence = ?"),
                             {qlonglong(employee)});
    if (!q.next())
        return std::nullopt;
    return long(q.value(0).toLongLong());
}

// Apply calls this ahead of its database steps, so a step added there needs its own call to be
// counted.
void MDispatchCreateLogic::statement()
{
    m_tx.Statement();
}

// The work happens in body, which Run_And_Announce runs; a failure comes back as text and is
// turned into a result here. The taken flag tells an order lost to another dispatch from other
// errors.
MDispatchCreateLogic::Apply_Result MDispatchCreateLogic::Apply(const Apply_Request& r)
{
    Apply_Result result;
    bool taken = false;
    const auto body = [&] {
        // Cleared on entry so that a repeated run of the body would not inherit the answer of an
        // earlier one.
        taken = false;
        // The numbers come first, from the counters, so no other workstation can hold them and
        // no fiche is written for a dispatch that cannot be.
        statement();
        result.Dispatch = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("MDP_Sequence"));
        statement();
        result.Fiche = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("STH_Sequence"));
        // The fiche carries what the orders hold now, not what the window read before.
        statement();
        // Overwrites the totals that Items() shows, so a caller sees these sums afterwards even
        // when the transaction fails later on.
        Recount(r.Orders);
        Money price, vat;
        // Takes the same items as the line loop below, those with a quantity above 0, so that the
        // header totals agree with the lines.
        for (const Item& it : m_items)
            if (it.Quantity > 0) {
                price += it.Total_Price;
                vat += it.Total_VAT;
            }
        statement();
        // The price sum is treated as including VAT: a price of 118 with VAT of 18 gives net 100,
        // VAT 18 and grand total 118.
        m_db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_WayBill_Number, STH_Invoice_Number, "
                                    "STH_Account, STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                                    "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                                    "STH_Outlet_WareHouse) VALUES (?, 9, ?, ?, 0, ?, ?, ?, ?, ?, 0, 0, ?, ?)"),
                     {qlonglong(result.Fiche), Dispatch_Name(result.Dispatch), QString(), m_db.dialect().bindDate(r.Today),
                      (price - vat).toVariant(), vat.toVariant(), price.toVariant(), qlonglong(r.Courier),
                      qlonglong(r.Inlet_WareHouse), qlonglong(r.Outlet_WareHouse)});
        // Each item leaves the exit warehouse (2k+1) and enters the vehicle (2k+2, the mirror).
        RowBatch lines(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, "
                                      "STD_Item_Code, STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, "
                                      "STD_Total_VAT, STD_Total_Price, STD_Unique_Identifier, STD_Operand, STD_WareHouse, "
                                      "STD_IsMirror)"),
                       QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Counts the items written, not the items passed, so the sub-sequences have no gaps: 1 and
        // 2 for the first, 3 and 4 for the next, even if an item without quantity lies between.
        int k = 0;
        for (const Item& it : m_items) {
            if (it.Quantity <= 0)
                continue;
            // Drawn once per item, so both lines of the pair carry the same identifier.
            const qint32 identifier = LineIdentifiers::Next_Line_Identifier();
            // Covers the nine columns from STD_Item_Sequence to STD_Unique_Identifier. With two
            // values before and three after it makes the fourteen of the insert, so a change here
            // must be matched in the column list and the marks.
            const QVariantList common{qlonglong(it.Sequence), it.User_Code, it.Quantity, it.Price.toVariant(), it.Vat_Ratio,
                                      SqlDialect::bindBool(it.Vat_Included), it.Total_VAT.toVariant(),
                                      it.Total_Price.toVariant(), identifier};
            // The quantity is positive on both lines; the direction lies in STD_Operand, -1 for
            // leaving and 1 for entering.
            lines.add(QVariantList{qlonglong(result.Fiche), 2 * k + 1} + common
                      + QVariantList{-1, qlonglong(r.Outlet_WareHouse), SqlDialect::bindBool(false)});
            lines.add(QVariantList{qlonglong(result.Fiche), 2 * k + 2} + common
                      + QVariantList{1, qlonglong(r.Inlet_WareHouse), SqlDialect::bindBool(true)});
            ++k;
        }
        lines.write(m_db, [this] { statement(); });
        statement();
        // The header keeps the fiche number, by which MDispatchDeleteLogic later finds the stock
        // rows to remove.
        m_db.execute(QStringLiteral("INSERT INTO MASSDISPATCHS (MDP_Sequence, MDP_Status, MDP_Creation_Time, "
                                    "MDP_Creator_Operator, MDP_Stock_Fiche, MDP_Target_Porter, MDP_Inlet_WareHouse, "
                                    "MDP_Outlet_WareHouse) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(result.Dispatch), kUnconfirmed, m_db.dialect().bindDate(r.Today), qlonglong(r.Operator),
                      qlonglong(result.Fiche), qlonglong(r.Courier), qlonglong(r.Inlet_WareHouse),
                      qlonglong(r.Outlet_WareHouse)});
        for (long order : r.Orders) {
            statement();
            // Only an order still new and in no dispatch is taken: another workstation may have
            // dispatched it since this one listed it.
            const int n = m_db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_MDP_Sequence = ?, ORH_Porter_Employee = ?, "
                                                      "ORH_Live_Status = 0 WHERE ORH_Sequence = ? AND ORH_Status = 0 "
                                                      "AND ORH_MDP_Sequence = 0"),
                                       {qlonglong(result.Dispatch), qlonglong(r.Courier), qlonglong(order)});
            // One changed row means the order was still free; 0 means the WHERE clause no longer
            // fits it. The throw ends the body, so one lost order gives up the whole dispatch.
            if (n != 1) {
                // Set before the throw, because only the message text comes back from the run and
                // the status has to be chosen from this flag.
                taken = true;
                throw DbError(QStringLiteral("order %1 is no longer open").arg(order));
            }
            // Held and not sent at this point, since a later order in the loop can still fail and
            // undo this one.
            if (r.Integration)
                m_tx.Hold(kOrderChanged, order);
        }
    };
    if (const std::optional<QString> failure = m_tx.Run_And_Announce(m_db, body, m_routing)) {
        result.Status = taken ? Outcome::Taken : Outcome::Failed;
        result.Message = *failure;
        // Both numbers were drawn for rows that were not kept, so they are cleared lest a caller
        // print or confirm a dispatch that does not exist.
        result.Dispatch = 0;
        result.Fiche = 0;
        return result;
    }
    result.Status = Outcome::Applied;
    return result;
}

// Gives no sign when no row matches: a second call finds status 0 instead of 3 and changes
// nothing.
void MDispatchCreateLogic::Confirm(long dispatch)
{
    m_db.execute(QStringLiteral("UPDATE MASSDISPATCHS SET MDP_Status = 0 WHERE MDP_Sequence = ? AND MDP_Status = ?"),
                 {qlonglong(dispatch), kUnconfirmed});
}

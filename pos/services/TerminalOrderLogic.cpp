/*
 * Keeps a waiter's working copy of a table's bill as rows of TBLBASKET, keyed by table code and
 * operator, and moves it to and from ORDERS_H, ORDERS_D and OPROPERTIES. Open_Table copies the
 * bill into the basket, Add_Item and Change_Row edit the copy, Execute writes it back, and
 * Leave_Table throws it away. What the database does not say is held in memory: the lines as they
 * were loaded (m_loaded), bills opened from here (m_opened), baskets already sent (m_sent) and
 * saves whose commit went unanswered (m_openSaves). Those five operations first call
 * Settle_Open_Saves, because a basket whose last save is in doubt must not be touched.
 */
#include "TerminalOrderLogic.h"

#include "BillFate.h"
#include "BillLines.h"
#include "BillWriter.h"
#include "Database.h"
#include "DbError.h"
#include "LineIdentifiers.h"
#include "LinePricing.h"
#include "NativeRow.h"
#include "OrderQuantities.h"
#include "TableOperations.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace {

// The order type of a table's bill.
constexpr int kTableOrder = 1;

} // namespace

// The service callbacks are not set here. Each place that uses one tests it first, so the class
// also works with none: no bill is opened for a free table and no kitchen sheets are prepared.
TerminalOrderLogic::TerminalOrderLogic(Database& db, const ModuleItemTree::Item_Tree& tree,
                                       const ModuleLocalization::Localization& profile,
                                       const TavloPreferences::POS_Settings& pos)
    : m_db(db), m_tree(tree), m_profile(profile), m_pos(pos)
{
}

// The password column is handed on exactly as the query returns it. The true literal comes from
// the dialect because database engines spell booleans differently.
QList<HandheldLogin::Terminal_User> TerminalOrderLogic::Load_Users()
{
    QList<HandheldLogin::Terminal_User> users;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name, EMP_Program_Password FROM EMPLOYEES "
                                            "WHERE EMP_Is_User = ")
                             + m_db.dialect().sqlTrue() + QStringLiteral(" ORDER BY EMP_Sequence"));
    while (q.next())
        users.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return users;
}

// Returns nullopt when no employee with this number is flagged as a user, which is a different
// answer from a user whose stored password is empty.
std::optional<QString> TerminalOrderLogic::User_Password(qint32 employee)
{
    // Asked at every request of every handheld: kept prepared and read in place.
    std::optional<QString> stored;
    m_db.forEachNativeRow(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ? AND EMP_Is_User = ")
                              + m_db.dialect().sqlTrue(),
                          {employee}, [&stored](const NativeRow& r) {
                              if (!stored)
                                  stored = r.string(0);
                          });
    return stored;
}

// Builds the key shared by m_loaded, m_sent and m_openSaves. The line break keeps the two parts
// apart: without it, table "T1" with waiter 23 and table "T12" with waiter 3 would both give
// "T123".
QString TerminalOrderLogic::Key(const QString& tableCode, qint32 waiter)
{
    return tableCode + QLatin1Char('\n') + QString::number(waiter);
}

// Deleted rows are not filtered out. Change_Row sets their price to 0, so they add nothing to the
// total, but their changed flag still counts, and a basket whose one edit is a deletion is
// reported as changed.
TerminalOrderLogic::Basket_State TerminalOrderLogic::Check_Basket(const QString& tableCode, qint32 waiter)
{
    // Read for every order page: kept prepared and read in place, as the floor is.
    Basket_State state;
    m_db.forEachNativeRow(QStringLiteral("SELECT SUM(TBS_Total_Price) AS GTOT, SUM(TBS_Record_Changed) AS TCHN "
                                         "FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ?"),
                          {tableCode, waiter}, [&state](const NativeRow& r) {
                              // An aggregate query yields one row even for an empty basket, with
                              // NULL as the sum. The total then keeps its initial value.
                              if (!r.isNull(0))
                                  state.Total = r.money(0).roundHalfEven2();
                              state.Changed = r.rounded(1) > 0;
                          });
    return state;
}

// Lists the rows to show on the page. Names come from ITEMS by a left join, so a row whose item is
// gone still appears, with an empty description; option names and the number format come from the
// menu tree.
std::vector<HandheldPages::Basket_Row> TerminalOrderLogic::Basket_Rows(const QString& tableCode, qint32 waiter)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Item_Sequence, ITM_User_Code, "
                                            "ITM_Description, TBS_Quantity_1, TBS_Quantity_2, TBS_Total_Price, "
                                            "TBS_Property_Checks FROM TBLBASKET "
                                            "LEFT JOIN ITEMS ON ITM_Sequence = TBS_Item_Sequence "
                                            "WHERE TBS_Table_Code = ? AND TBS_Operator = ? AND TBS_Record_Deleted = ")
                                 + m_db.dialect().sqlFalse() + QStringLiteral(" ORDER BY TBS_Sub_Sequence"),
                             {tableCode, waiter});
    std::vector<HandheldPages::Basket_Row> rows;
    while (q.next()) {
        HandheldPages::Basket_Row row;
        row.Sub_Sequence = q.value(0).toInt();
        row.Item_Sequence = q.value(1).toInt();
        row.Item_Code = q.value(2).toString();
        row.Item_Description = q.value(3).toString();
        row.Quantity_1 = q.value(4).toDouble();
        row.Quantity_2 = q.value(5).toDouble();
        row.Total_Price = Money::fromVariant(q.value(6));
        const QString checks = q.value(7).toString();
        // An item that is not in the menu tree gets no option names and keeps the row's default
        // quantity format.
        if (const ModuleItemTree::Tree_Item* item = Find_Item(row.Item_Sequence)) {
            // Mark k belongs to option k of the item. Both lengths bound the loop because the
            // string normally holds 64 marks while the item may have far fewer options: "0100..."
            // on an item with three options names the second one.
            for (int k = 0; k < item->Option_Count() && k < checks.size(); ++k)
                if (checks.at(k) == QLatin1Char('1'))
                    row.Option_Names << item->Properties[size_t(k)].Description;
            if (item->Unit < m_profile.Units.size())
                row.Quantity_Format = m_profile.Units[item->Unit].FORMAT;
        }
        rows.push_back(row);
    }
    return rows;
}

// By_Sequence holds a pair of indexes, category first and then item within it. The returned
// pointer leads into the tree itself, so it is good only while the tree stays unchanged; nullptr
// means the item is not on the menu.
const ModuleItemTree::Tree_Item* TerminalOrderLogic::Find_Item(qint32 sequence) const
{
    const auto at = m_tree.By_Sequence.constFind(sequence);
    return at == m_tree.By_Sequence.constEnd() ? nullptr : &m_tree.Categories[size_t(at->first)].Items[size_t(at->second)];
}

// Called between the steps of Write_Basket, so whatever the callback does happens while that
// transaction is open.
void TerminalOrderLogic::Hook() const
{
    if (m_services.Statement_Hook)
        m_services.Statement_Hook();
}

// Reads the discount of the customer on the table's active bill. The inner joins drop the row when
// the table has no bill or the bill has no known customer, and the ratio is then 0.
qint16 TerminalOrderLogic::Table_Discount_Ratio(const QString& tableCode)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CST_Discount_Ratio_1 FROM TABLEDEFS "
                                            "INNER JOIN ORDERS_H ON ORH_Sequence = TBL_Active_Order "
                                            "INNER JOIN CUSTOMERS ON CST_Sequence = ORH_Customer WHERE TBL_Code = ?"),
                             {tableCode});
    return q.next() ? qint16(q.value(0).toInt()) : qint16(0);
}

// Increase and Decrease rebuild the order line from the stored row, move its count by one and
// price it again. Delete only marks the row and zeroes its price; the row has to stay so that
// Drop_Basket can still name the deletion. The early returns come before anything is written, and
// a database error leaves only Error filled.
TerminalOrderLogic::Row_Result TerminalOrderLogic::Change_Row(const QString& tableCode, qint32 waiter, int row,
                                                              Row_Operation operation)
{
    Row_Result r;
    if (!Settle_Open_Saves(tableCode, waiter, r.Error))
        return r;
    try {
        TransactionScope tx(m_db);
        if (operation != Row_Operation::Delete) {
            QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Item_Sequence, TBS_Quantity_1, TBS_Quantity_2, "
                                                    "TBS_Unit_Price, TBS_Price_In_Parameter, TBS_Property_Checks, "
                                                    "TBS_VAT_Ratio, TBS_VAT_Included FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ? "
                                                    "AND TBS_Sub_Sequence = ?"),
                                     {tableCode, waiter, row});
            if (!q.next()) {
                r.Status = Row_Outcome::No_Row;
                return r;
            }
            ModuleOrderHandler::Order_Line line;
            ModuleOrderHandler::Clear_Order_Line(line);
            const ModuleItemTree::Tree_Item* item = Find_Item(q.value(0).toInt());
            // Its count and amount would disagree, as the till's would: the row stays as loaded.
            if (!item) {
                r.Status = Row_Outcome::Not_Priced;
                return r;
            }
            line.Item = *item;
            // The row's own VAT, as the execution will write it.
            line.VAT_Ratio = q.value(6).toFloat();
            line.VAT_Included = SqlDialect::readBool(q.value(7));
            line.Qty_1 = q.value(1).toFloat();
            line.Qty_2 = q.value(2).toFloat();
            line.Unit_Price = Money::fromVariant(q.value(3));
            line.List_Price = Money::fromVariant(q.value(4));
            const QString checks = q.value(5).toString();
            // One flag for each option of the item, filled from the stored marks. A string shorter
            // than the option list leaves the remaining options off.
            line.Option_Flags.assign(size_t(line.Item.Option_Count()), false);
            for (int k = 0; k < line.Item.Option_Count() && k < checks.size(); ++k)
                line.Option_Flags[size_t(k)] = checks.at(k) == QLatin1Char('1');
            // Taken from the bill's customer again, not from the row, so a customer put on the
            // bill after the row was made counts from the next change on.
            line.Discount_Ratio = Table_Discount_Ratio(tableCode);
            if (operation == Row_Operation::Increase) {
                // A count never grows past the quantity column's range: the row stays as it is.
                if (double(line.Qty_2) + 1 <= OutsideNumber::Quantity.High)
                    line.Qty_2 += 1;
            } else if (line.Qty_2 > 1) {
                // The count is lowered only while it is above one: 3 becomes 2, 1 stays 1. Taking
                // the row away altogether is the separate Delete operation.
                line.Qty_2 -= 1;
            }
            // Must follow the change of Qty_2 and the discount ratio, because the amounts written
            // below are derived from them.
            ModuleOrderHandler::Calculate_Order_Line(line, m_profile);
            // The changed flag is what protects the row from here on: Check_Basket reports it,
            // Open_Table then keeps the basket instead of loading over it, and Write_Basket treats
            // the line as edited. Prices and options are not written because this operation leaves
            // them alone.
            m_db.execute(QStringLiteral("UPDATE TBLBASKET SET TBS_Quantity_1 = ?, TBS_Quantity_2 = ?, TBS_Total_Net = ?, "
                                        "TBS_Total_Vat = ?, TBS_Discount_Ratio = ?, TBS_Total_Discount = ?, "
                                        "TBS_Total_Price = ?, TBS_Record_Changed = 1 "
                                        "WHERE TBS_Table_Code = ? AND TBS_Operator = ? AND TBS_Sub_Sequence = ?"),
                         {double(line.Qty_1), double(line.Qty_2), line.Net_Amount.toVariant(),
                          line.VAT_Amount.toVariant(), line.Discount_Ratio, line.Discount_Amount.toVariant(),
                          line.Gross_Amount.toVariant(), tableCode, waiter, row});
            r.Count = double(line.Qty_2);
            r.Row_Total = line.Gross_Amount;
        } else if (m_db.execute(QStringLiteral("UPDATE TBLBASKET SET TBS_Total_Price = 0, TBS_Record_Changed = 1, "
                                               "TBS_Record_Deleted = ")
                                    + m_db.dialect().sqlTrue()
                                    + QStringLiteral(" WHERE TBS_Table_Code = ? AND TBS_Operator = ? AND TBS_Sub_Sequence = ?"),
                                {tableCode, waiter, row})
                   < 1) {
            // A row that is not there is not reported deleted: the page would drop a row it still shows.
            r.Status = Row_Outcome::No_Row;
            return r;
        }
        // Summed inside the transaction, after the update, so the total already contains this
        // change.
        r.Basket_Total = Check_Basket(tableCode, waiter).Total;
        tx.commit();
        r.Status = Row_Outcome::Changed;
    } catch (const DbError& e) {
        // The count and totals may have been filled in before the commit failed. Starting from an
        // empty result keeps the page from showing figures that were not stored.
        r = Row_Result{};
        r.Error = e.what();
    }
    return r;
}

// Works in two stages. The entry is checked, converted and priced without touching the database;
// then, in one transaction, a matching row is looked for and the line stored through Store_Row. A
// refusal names the form field and the reason, while a database failure is reported in Error.
TerminalOrderLogic::Add_Result TerminalOrderLogic::Add_Item(const Item_Entry& entry)
{
    // Every number is checked before anything is stored: a count, a measured amount or a portion
    // that is no plain decimal in the quantity column's range is refused, and the basket stays
    // as it was.
    Add_Result r;
    // Fills the shared result and returns it, so that each check can leave the method in a single
    // statement. The field names are UTF-8 because some of them hold Turkish letters.
    const auto refused = [&r](const char* field, OutsideNumber::Refusal why) {
        r.Status = Add_Outcome::Refused;
        r.Field = QString::fromUtf8(field);
        r.Why = why;
        return r;
    };
    const OutsideNumber::Reading cnt = OutsideNumber::Read(entry.Count, OutsideNumber::Quantity);
    if (!cnt.ok())
        return refused("Adet", cnt.refusal);
    // The option marks are stored as sent: one "0" or "1" for each option, nothing else.
    const QString& prp = entry.Options;
    if (prp.size() > 64 || std::any_of(prp.cbegin(), prp.cend(), [](QChar c) { return c != u'0' && c != u'1'; }))
        return refused("Seçenekler", OutsideNumber::Refusal::Not_A_Number);
    // Padded to the full 64 marks so that equal choices give equal strings: "101" becomes 101
    // followed by 61 zeros. Load_Basket builds its marks to the same length, and the search for a
    // row to merge with compares the whole string.
    const QString checks = prp.leftJustified(64, QLatin1Char('0'), true);
    ModuleOrderHandler::Order_Line line;
    ModuleOrderHandler::Clear_Order_Line(line);
    line.Item = entry.Item;
    // A handheld's bill is a table order: the till's eat-in VAT.
    line.VAT_Ratio = ModuleOrderHandler::VAT_Ratio_Of_Order_Type(line.Item, m_profile, kTableOrder);
    line.VAT_Included = line.Item.VAT_Included;
    // A unit number beyond the profile's list gives nullptr, and the item is then entered by
    // measured amount like any unit without portion buttons.
    const ModuleLocalization::Unit_Record* unit =
        line.Item.Unit < m_profile.Units.size() ? &m_profile.Units[line.Item.Unit] : nullptr;
    // Units with buttons that are not ranges are sold in portions, and the Portion field is read.
    // For the others the Quantity field is read instead; the field that does not apply is ignored.
    if (unit && unit->Has_Buttons && !unit->Is_Range) {
        const OutsideNumber::Reading prt =
            OutsideNumber::Read(entry.Portion, {0, OutsideNumber::Quantity.High, 4, false});
        if (!prt.ok())
            return refused("Porsiyon", prt.refusal);
        int button = -1;
        // Finds the place of the first button whose value equals the portion sent, looking at no
        // more than the first six. The place is what matters afterwards, not the value.
        for (size_t b = 0; b < unit->Buttons.size() && b < 6 && button < 0; ++b)
            if (unit->Buttons[b].VALUE == prt.value)
                button = int(b);
        // A portion no button offers would be a free line: refused.
        if (button < 0)
            return refused("Porsiyon", OutsideNumber::Refusal::Out_Of_Range);
        // The button's value served only to find its place; the portion stored is the Range_Values
        // entry at the same index. The two lists therefore have to stay in the same order.
        line.Qty_1 = float(unit->Range_Values[size_t(button)]);
        // Priced as the till prices a portion: by the price rank of its place in the unit's list.
        line.Unit_Price = ModuleOrderHandler::Portion_Price(line.Item, line.Qty_1, m_profile);
    } else {
        const OutsideNumber::Reading qty = OutsideNumber::Read(entry.Quantity, OutsideNumber::Quantity);
        if (!qty.ok())
            return refused("Miktar", qty.refusal);
        line.Qty_1 = float(qty.value);
        // Items not sold by portion are charged at the first price of their list.
        line.Unit_Price = line.Item.Prices[0];
    }
    // A new line starts with its list price equal to the price charged.
    line.List_Price = line.Unit_Price;
    line.Qty_2 = float(cnt.value);
    // A weight of one piece is stored as the till's buttons store it: the amount in the count.
    const OrderQuantities::Point_Of_Sale_Entry stored =
        OrderQuantities::Stored_Form(m_profile, int(line.Item.Unit), line.Qty_1, line.Qty_2);
    // The count was checked on its own above, but the stored form may carry the measured amount in
    // it, so the result has to be checked once more before it goes to the column.
    if (double(stored.Qty_2) > OutsideNumber::Quantity.High)
        return refused("Miktar", OutsideNumber::Refusal::Out_Of_Range);
    line.Qty_1 = stored.Qty_1;
    line.Qty_2 = stored.Qty_2;
    const int options = line.Item.Option_Count();
    // Only marks within the item's own options take part in pricing. Marks beyond them stay in the
    // stored string without effect.
    line.Option_Flags.assign(size_t(options), false);
    for (int k = 0; k < options && k < checks.size(); ++k)
        line.Option_Flags[size_t(k)] = checks.at(k) == QLatin1Char('1');
    const QString& code = entry.Table_Code;
    // Placed after the checks, so a refused entry costs no database access, and before the
    // transaction, because a save still in doubt must be decided before new rows join its basket.
    // A new row would make a stored save look as if it had not been stored.
    if (!Settle_Open_Saves(code, entry.Operator, r.Error))
        return r;
    try {
        TransactionScope tx(m_db);
        // A value of -1 asks Store_Row for a new row; a found row's number asks it to replace that
        // row.
        int sub = -1;
        // Rows merge when item, portion or amount, and all option marks are equal and the row is
        // not deleted. Two of an item already in the basket plus one more become a single row with
        // a count of 3, priced again as a whole. Without the setting, each entry makes its own
        // row.
        if (m_pos.Merge_Order_Items) {
            QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Quantity_2, TBS_Unique_Identifier "
                                                    "FROM TBLBASKET "
                                                    "WHERE TBS_Table_Code = ? AND TBS_Operator = ? "
                                                    "AND TBS_Item_Sequence = ? AND TBS_Quantity_1 = ? "
                                                    "AND TBS_Property_Checks = ? AND TBS_Record_Deleted = ")
                                         + m_db.dialect().sqlFalse(),
                                     {code, entry.Operator, line.Item.Sequence, double(line.Qty_1), checks});
            if (q.next()) {
                sub = q.value(0).toInt();
                // Merged counts stay inside the column's range as well.
                const OutsideNumber::Reading merged =
                    OutsideNumber::Check(double(line.Qty_2) + q.value(1).toDouble(), {0, OutsideNumber::Quantity.High, 6, true});
                // Returns with nothing written yet: the transaction has only read up to this
                // point.
                if (!merged.ok())
                    return refused("Adet", merged.refusal);
                line.Qty_2 += q.value(1).toFloat();
                // The row it merges into stays that line, raised: the kitchen is sent the raise.
                line.Unique_Identifier = q.value(2).toInt();
            }
        }
        // Discount and amounts come after the merge because they must cover the merged count, not
        // just the pieces entered now.
        line.Discount_Ratio = Table_Discount_Ratio(code);
        ModuleOrderHandler::Calculate_Order_Line(line, m_profile);
        Store_Row(line, sub, code, entry.Operator, checks);
        tx.commit();
    } catch (const DbError& e) {
        r = Add_Result{};
        r.Error = e.what();
        return r;
    }
    r.Status = Add_Outcome::Added;
    return r;
}

// Writes one row for Add_Item, inside the caller's transaction. A negative sub means a new row;
// otherwise the old row is deleted and written again under its number, so a single INSERT serves
// both cases.
void TerminalOrderLogic::Store_Row(const ModuleOrderHandler::Order_Line& line, int sub, const QString& tableCode,
                                   qint32 op, const QString& checks)
{
    // A row merged into keeps its identifier; a new row gets one of its own.
    const qint32 identifier = sub >= 0 ? line.Unique_Identifier : LineIdentifiers::Next_Line_Identifier();
    if (sub < 0) {
        // Numbered after every waiter's rows of the table: the rows' key is the table's.
        QSqlQuery q = m_db.query(QStringLiteral("SELECT MAX(TBS_Sub_Sequence) FROM TBLBASKET WHERE TBS_Table_Code = ?"),
                                 {tableCode});
        // One above the highest number on the table, whoever owns it: with rows 1 to 3 of one
        // waiter, another waiter's first row is 4. An empty table gives NULL and the row becomes
        // 1.
        sub = q.next() && !q.value(0).isNull() ? q.value(0).toInt() + 1 : 1;
    } else {
        m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ? "
                                    "AND TBS_Sub_Sequence = ?"),
                     {tableCode, op, sub});
    }
    // The order number is written as -1 and the changed flag as 1, which tells this row from one
    // that Load_Basket copied unchanged from a bill. The promotion columns get fixed neutral
    // values, and the two booleans are placed in the text as the dialect's own literals.
    m_db.execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Order_Sequence, TBS_Sub_Sequence, "
                                "TBS_Operator, TBS_Item_Sequence, TBS_Item_Code, TBS_VAT_Included, TBS_VAT_Ratio, "
                                "TBS_Price_In_Parameter, TBS_Unit_Price, TBS_Quantity_1, TBS_Quantity_2, TBS_Total_Net, "
                                "TBS_Total_Vat, TBS_Total_Discount, TBS_Total_Price, TBS_Discount_Ratio, "
                                "TBS_Property_Checks, TBS_Unique_Identifier, TBS_Promo_Sequence, TBS_Promo_Name, "
                                "TBS_Promo_Type, TBS_Promo_Price1, TBS_Promo_Price2, TBS_Detail_Status, "
                                "TBS_Record_Changed, TBS_Record_Deleted) VALUES (?, -1, ?, ?, ?, ?, ")
                     + (line.VAT_Included ? m_db.dialect().sqlTrue() : m_db.dialect().sqlFalse())
                     + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, '', 0, 0, 0, 0, 1, ")
                     + m_db.dialect().sqlFalse() + QStringLiteral(")"),
                 {tableCode, sub, op, line.Item.Sequence, line.Item.User_Code, double(line.VAT_Ratio),
                  line.List_Price.toVariant(), line.Unit_Price.toVariant(), double(line.Qty_1), double(line.Qty_2),
                  line.Net_Amount.toVariant(), line.VAT_Amount.toVariant(), line.Discount_Amount.toVariant(),
                  line.Gross_Amount.toVariant(), line.Discount_Ratio, checks,
                  identifier});
}

// Removes the waiter's rows and, with alsoOrder, also the bill that Open_Table made for the table,
// provided nothing has happened to it since. A bill that fails one of the conditions below is left
// as it is, and the result is still Left.
TerminalOrderLogic::Leave_Result TerminalOrderLogic::Leave_Table(const QString& tableCode, qint32 waiter, bool alsoOrder)
{
    Leave_Result r;
    if (!Settle_Open_Saves(tableCode, waiter, r.Error))
        return r;
    try {
        // Under the floor's lock, as a bill is opened: the floor never sees a table named by a
        // bill that is going.
        TransactionScope tx(m_db, alsoOrder ? QString::fromLatin1(TableOperations::kFloorLock) : QString());
        // Has to come before the test for remaining rows: once this waiter's own are gone, a row
        // that is still there belongs to somebody else.
        m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ?"),
                     {tableCode, waiter});
        // Only bills created through Open_Table are in m_opened, so a bill made elsewhere is not
        // deleted from here.
        const auto opened = m_opened.constFind(tableCode);
        // Another waiter's basket on the table keeps its bill.
        if (alsoOrder && opened != m_opened.constEnd()
            && !m_db.exists(QStringLiteral("SELECT TBS_Sub_Sequence FROM TBLBASKET WHERE TBS_Table_Code = ?"), {tableCode})) {
            const qint32 order = opened->Order;
            // The dialect's row lock is asked for together with the status, so that another
            // terminal cannot save lines onto the bill between these checks and the deletes.
            const QVariant status = m_db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                                    + m_db.dialect().rowLockClause(),
                                                {order});
            // Only a bill never sent, still named by the table and with the lines it was made with.
            if (status.isValid() && status.toInt() == 0 && TableOperations::Stored_Active_Order(m_db, tableCode) == order
                && Order_Lines_Fingerprint(order) == opened->Lines) {
                m_db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {order});
                m_db.execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order});
                m_db.execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
                // The second condition frees the table only while it still names this bill.
                m_db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = ? AND "
                                            "TBL_Active_Order = ?"),
                             {tableCode, order});
            }
        }
        tx.commit();
    } catch (const DbError& e) {
        r.Error = e.what();
        return r;
    }
    // The memory is changed after the commit. Had the transaction failed, the basket would still
    // be there and would need its loaded lines for the next save.
    m_loaded.remove(Key(tableCode, waiter));
    if (alsoOrder)
        m_opened.remove(tableCode);
    r.Status = Leave_Outcome::Left;
    return r;
}

// Turns each line of a bill into one text, so that two readings can be compared with a plain
// string comparison. Write_Basket uses it to see whether a line was changed elsewhere since it was
// loaded, and the fingerprint of a new bill is built from it. Count is not filled here;
// Load_Basket sets it.
std::vector<TerminalOrderLogic::Line_Print> TerminalOrderLogic::Line_Prints(qint32 order)
{
    std::vector<Line_Print> out;
    QHash<int, size_t> bySub;
    QSqlQuery d = m_db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                            "ORD_Unique_Identifier, ORD_Qty_1, ORD_Qty_2, ORD_Unit_Price, "
                                            "ORD_Total_Price, ORD_Total_Discount, ORD_Detail_Status FROM ORDERS_D "
                                            "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence, ORD_Unique_Identifier"),
                             {order});
    while (d.next()) {
        Line_Print p{d.value(0).toInt(), d.value(3).toInt(), d.value(1).toInt(), {}};
        // Begins at column 1: the line number is kept in Sub and left out of the text, so a line
        // that merely moved to another number still compares equal.
        for (int i = 1; i < 10; ++i)
            p.Text += d.value(i).toString() + QLatin1Char('\t');
        bySub.insert(p.Sub, out.size());
        out.push_back(std::move(p));
    }
    // Releases the cursor before the next statement runs on the same connection.
    d.finish();
    QSqlQuery o = m_db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index, "
                                            "OPR_Description FROM OPROPERTIES WHERE OPR_Order_Sequence = ? "
                                            "ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                             {order});
    while (o.next()) {
        // Options are attached through the line number. An option row whose line is not there is
        // passed over.
        const auto at = bySub.constFind(o.value(0).toInt());
        if (at == bySub.cend())
            continue;
        QString& text = out[*at].Text;
        // Each option adds its own piece after a line break, so a changed, added or removed option
        // makes the line's text differ. The ORDER BY keeps the pieces in a repeatable order.
        text += QLatin1Char('\n');
        for (int i = 1; i < 4; ++i)
            text += o.value(i).toString() + QLatin1Char('\t');
    }
    return out;
}

// Unlike a single line's text, this one includes the line numbers, so a renumbered bill counts as
// changed too. A bill without lines gives an empty string.
QString TerminalOrderLogic::Order_Lines_Fingerprint(qint32 order)
{
    QString text;
    for (const Line_Print& p : Line_Prints(order))
        text += QString::number(p.Sub) + QLatin1Char('\t') + p.Text + QLatin1Char('\n');
    return text;
}

// Decides between three courses: keep a basket with unsent changes, drop it because its bill has
// gone, or load the table's bill afresh, opening one first if the table is free. Opened is
// reported instead of Loaded when the bill was made by this call.
TerminalOrderLogic::Open_Result TerminalOrderLogic::Open_Table(const QString& tableCode, qint32 waiter,
                                                         const QDateTime& now)
{
    Open_Result r;
    if (!Settle_Open_Saves(tableCode, waiter, r.Error))
        return r;
    try {
        // Another visit to the table must not drop what was added and not yet sent, unless its
        // bill has gone meanwhile: then it would be sent onto a bill nobody meant.
        if (Check_Basket(tableCode, waiter).Changed) {
            const auto loaded = m_loaded.constFind(Key(tableCode, waiter));
            // Zero when the basket's origin is not remembered, for instance after a restart. The
            // fate of its bill cannot be looked up then, and the basket is kept.
            const qint32 from = loaded != m_loaded.constEnd() ? loaded->Order : 0;
            if (from > 0) {
                const BillFate::Fate fate = BillFate::Read(m_db, from, tableCode);
                // The bill may still be open and yet no longer be this table's, so both are
                // tested. With rows loaded from bill 12 and the table now naming 15, the changes
                // are dropped and reported.
                if (!fate.Open || TableOperations::Stored_Active_Order(m_db, tableCode) != from) {
                    // Before the entry in m_loaded is removed, because Drop_Basket takes the
                    // loaded counts from it to tell a raise from a whole new line.
                    r.Unsent = Drop_Basket(tableCode, waiter);
                    m_loaded.remove(Key(tableCode, waiter));
                    r.Status = Open_Outcome::Bill_Gone;
                    r.Order = from;
                    r.Fate = fate.Sentence;
                    return r;
                }
            }
            r.Status = Open_Outcome::Kept_Changes;
            return r;
        }
        bool created = false;
        if (m_services.Open_Table_Bill) {
            // A free table (no bill, or a closed or missing one) gets its bill as the floor makes it.
            const qint32 active = TableOperations::Stored_Active_Order(m_db, tableCode);
            const int status = active > 0 ? TableOperations::Order_Status(m_db, active) : -1;
            // Order_Status below 0 stands for a bill that is not found, and 8 or more for a closed
            // one. A table naming bill 12 with status 2 keeps it; with status 8 it gets a new one.
            if (active == 0 || (active > 0 && (status < 0 || status >= 8))) {
                const Opened_Bill bill = m_services.Open_Table_Bill(tableCode, now);
                if (bill.Created && bill.Order > 0) {
                    created = true;
                    // The fingerprint is taken at once, while the bill holds nothing but what it
                    // was made with. Leave_Table compares against it later to see whether the bill
                    // may be deleted.
                    m_opened.insert(tableCode, {bill.Order, Order_Lines_Fingerprint(bill.Order), {}});
                }
            }
        }
        Load_Basket(tableCode, waiter, r);
        // Load_Basket may also have ended in Kept_Changes or No_Order, and those answers must not
        // be overwritten.
        if (r.Status == Open_Outcome::Loaded && created)
            r.Status = Open_Outcome::Opened;
    } catch (const DbError& e) {
        r = Open_Result{};
        r.Error = e.what();
    }
    return r;
}

// Replaces the waiter's rows by a copy of the bill's lines, all in one transaction, and then
// remembers the lines as they were read. Errors go to the caller as DbError; because m_loaded is
// set after the commit, a failed load does not leave it describing rows that were not stored.
void TerminalOrderLogic::Load_Basket(const QString& tableCode, qint32 waiter, Open_Result& r)
{
    TransactionScope tx(m_db);
    // Tested again inside the transaction, since a row may have been added after Open_Table
    // looked.
    if (Check_Basket(tableCode, waiter).Changed) {
        r.Status = Open_Outcome::Kept_Changes;
        return;
    }
    QSqlQuery h = m_db.query(QStringLiteral("SELECT TBL_Active_Order, TBL_Description FROM TABLEDEFS "
                                            "INNER JOIN ORDERS_H ON ORH_Sequence = TBL_Active_Order WHERE TBL_Code = ?"),
                             {tableCode});
    m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ?"),
                 {tableCode, waiter});
    // No row comes back when the table names no existing bill. The old copy is dropped all the
    // same, hence the commit, and its memory goes with it.
    if (!h.next() || h.value(0).toInt() < 1) {
        tx.commit();
        m_loaded.remove(Key(tableCode, waiter));
        r.Status = Open_Outcome::No_Order;
        return;
    }
    const qint32 order = h.value(0).toInt();
    const QString description = h.value(1).toString();
    // Loaded rows are numbered after the other waiters' rows of the table.
    const QVariant highest =
        m_db.scalar(QStringLiteral("SELECT MAX(TBS_Sub_Sequence) FROM TBLBASKET WHERE TBS_Table_Code = ?"), {tableCode});
    const int base = highest.isNull() ? 0 : highest.toInt();
    QHash<int, QString> checks;
    QSqlQuery o = m_db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Property_Index FROM OPROPERTIES "
                                            "WHERE OPR_Order_Sequence = ?"),
                             {order});
    while (o.next()) {
        const int index = o.value(1).toInt();
        // Option numbers count from 1 and must fit the 64 marks. The exception leaves before the
        // commit, so the basket is not replaced by a copy lacking an option.
        if (index < 1 || index > 64)
            throw DbError(QStringLiteral("Seçenek sırası 64'ü aşıyor"));
        QString& text = checks[o.value(0).toInt()];
        if (text.isEmpty())
            text = QString(64, QLatin1Char('0'));
        // Option 3 sets the third mark, at index 2.
        text[index - 1] = QLatin1Char('1');
    }
    QSqlQuery d = m_db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_VAT_Included, "
                                            "ORD_VAT_Ratio, ORD_Price_In_Parameter, ORD_Unit_Price, ORD_Qty_1, ORD_Qty_2, "
                                            "ORD_Total_Price, ORD_Total_VAT, ORD_Discount_Ratio, ORD_Total_Discount, "
                                            "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                                            "ORD_Promo_Price2, ORD_Detail_Status, ORD_Unique_Identifier, ORD_Qty_6 "
                                            "FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                             {order});
    // Read whole before writing: the engine's cursor is not kept across other statements.
    std::vector<QSqlRecord> lines;
    while (d.next())
        lines.push_back(d.record());
    // Read in the same transaction as the lines being copied. These texts are what Write_Basket
    // later compares with the bill to find changes made elsewhere.
    std::vector<Line_Print> loadedRows = Line_Prints(order);
    QHash<int, int> numbers; // stored sub-sequence -> basket row
    QHash<int, double> counts; // stored sub-sequence -> the count the basket shows
    for (const QSqlRecord& line : lines) {
        const auto v = [&line](int i) { return line.value(i); };
        const int stored = v(0).toInt();
        // The map grows by one with each line, so the rows are numbered without gaps even where
        // the bill has them.
        const int sub = base + int(numbers.size()) + 1;
        numbers.insert(stored, sub);
        const QString lineChecks = checks.value(stored, QString(64, QLatin1Char('0')));
        const Money total = Money::fromVariant(v(9));
        const Money vat = Money::fromVariant(v(10));
        // The basket holds portion and count in the till's form, which need not equal the two
        // stored columns. The count is noted for Drop_Basket, which measures raises and cuts
        // against it.
        const OrderQuantities::Point_Of_Sale_Entry shown = Stored_Entry(v(1).toInt(), v(7).toFloat(), v(8).toFloat(), v(20));
        counts.insert(stored, double(shown.Qty_2));
        // The rows are written with the changed flag at 0 and the bill's own number and line
        // identifiers. The identifier lets Stored_Basket_Counts find the line again without
        // m_loaded.
        m_db.execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Order_Sequence, TBS_Sub_Sequence, "
                                    "TBS_Operator, TBS_Item_Sequence, TBS_Item_Code, TBS_VAT_Included, TBS_VAT_Ratio, "
                                    "TBS_Price_In_Parameter, TBS_Unit_Price, TBS_Quantity_1, TBS_Quantity_2, "
                                    "TBS_Total_Net, TBS_Total_Vat, TBS_Total_Discount, TBS_Total_Price, "
                                    "TBS_Discount_Ratio, TBS_Property_Checks, TBS_Unique_Identifier, TBS_Promo_Sequence, "
                                    "TBS_Promo_Name, TBS_Promo_Type, TBS_Promo_Price1, TBS_Promo_Price2, "
                                    "TBS_Detail_Status, TBS_Record_Changed, TBS_Record_Deleted) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ")
                         + (v(3).toBool() ? m_db.dialect().sqlTrue() : m_db.dialect().sqlFalse())
                         + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ")
                         + m_db.dialect().sqlFalse() + QStringLiteral(")"),
                     {tableCode, order, sub, waiter, v(1), v(2), v(4), v(5), v(6),
                      double(shown.Qty_1), double(shown.Qty_2), (total - vat).toVariant(), vat.toVariant(), v(12),
                      total.toVariant(), v(11), lineChecks, v(19), v(13), v(14), v(15),
                      v(16), v(17), v(18)});
    }
    // The loaded lines are known by their basket rows.
    for (Line_Print& p : loadedRows) {
        p.Count = counts.value(p.Sub);
        p.Sub = numbers.value(p.Sub, -1);
    }
    tx.commit();
    m_loaded.insert(Key(tableCode, waiter), {order, QString(), std::move(loadedRows)});
    // The basket now has known loaded lines, so the note about an earlier send no longer explains
    // anything about it.
    m_sent.remove(Key(tableCode, waiter));
    r.Status = Open_Outcome::Loaded;
    r.Order = order;
    r.Table_Description = description;
}

// Runs the save through Write_Basket and deals with its outcome: an unanswered commit goes to
// Settle_Unknown, success updates the memory, and a refusal empties the basket, lists what was not
// sent and loads the bill again where possible.
TerminalOrderLogic::Execute_Result TerminalOrderLogic::Execute(const QString& tableCode, qint32 user,
                                                               const QString& terminal)
{
    Execute_Result r;
    const QString key = Key(tableCode, user);
    if (!Settle_Open_Saves(tableCode, user, r.Error))
        return r;
    try {
        r = Write_Basket(tableCode, user, terminal);
        if (r.Status == Execute_Outcome::Unknown) {
            Settle_Unknown(tableCode, user, terminal, r);
            return r;
        }
        if (r.Status == Execute_Outcome::Written) {
            // The save has emptied the basket, so its loaded lines are forgotten. Noting the send
            // lets a later save explain rows added without reopening the table, and removing the
            // bill from m_opened stops Leave_Table from treating it as never sent.
            m_loaded.remove(key);
            m_sent.insert(key);
            m_opened.remove(tableCode);
            return r;
        }
        // Refused: sending the same basket again would be refused again. The waiter is told what
        // was not sent and where the bill went; a bill still open on the table is loaded again,
        // so that the waiter sees it as stored and enters the changes anew.
        const auto loaded = m_loaded.constFind(key);
        const qint32 from = loaded != m_loaded.constEnd() ? loaded->Order : 0;
        // A line conflict already carries its own message in Refusal, so the bill's fate is not
        // looked up for it.
        if (from > 0 && r.Status != Execute_Outcome::Line_Conflict) {
            const BillFate::Fate fate = BillFate::Read(m_db, from, tableCode);
            if (!fate.Open)
                r.Fate = fate.Sentence;
        }
        // Before m_loaded loses the entry, for the same reason as in Open_Table: the loaded counts
        // are needed to word the changes.
        r.Unsent = Drop_Basket(tableCode, user);
        m_loaded.remove(key);
        // An empty fate means no sentence was found about a bill that is gone. The reload is
        // skipped when there is one, or when the table names no bill.
        if (r.Fate.isEmpty() && r.Order > 0) {
            Open_Result reopened;
            Load_Basket(tableCode, user, reopened);
            r.Reloaded = reopened.Status == Open_Outcome::Loaded;
        }
    } catch (const DbError& e) {
        r = Execute_Result{};
        r.Error = e.what();
    }
    return r;
}

// Tells whether a save in doubt was stored. Write_Basket deletes the basket rows in the
// transaction that writes the bill, so no rows means it was committed and remaining rows mean it
// was not. Returns nullopt, with the reason in error, when the database cannot be asked.
std::optional<bool> TerminalOrderLogic::Basket_Sent(const QString& tableCode, qint32 waiter, QString& error)
{
    try {
        // The save's own transaction emptied the basket.
        return !m_db.exists(QStringLiteral("SELECT TBS_Sub_Sequence FROM TBLBASKET WHERE TBS_Table_Code = ? AND "
                                           "TBS_Operator = ?"),
                            {tableCode, waiter});
    } catch (const DbError& e) {
        error = e.what();
        return std::nullopt;
    }
}

// Sorts a commit without an answer into three cases: cannot be known yet, not stored, or stored.
// In each of them the prepared kitchen sheets are discarded rather than handed back.
void TerminalOrderLogic::Settle_Unknown(const QString& tableCode, qint32 user, const QString& terminal,
                                        Execute_Result& r)
{
    const QString key = Key(tableCode, user);
    QString unread;
    const std::optional<bool> stored = Basket_Sent(tableCode, user, unread);
    if (!stored) {
        // Not known: the basket must not be written over the bill a second time, nor the kitchen
        // sent lines that may not be stored. Both wait until the basket can be looked at.
        Open_Save open{tableCode, user, r.Order, r.Order_Status, terminal, std::nullopt};
        // The loaded lines go along with the open save. If the basket later proves unsaved, they
        // are put back and the waiter can send it again.
        if (const auto loaded = m_loaded.constFind(key); loaded != m_loaded.constEnd())
            open.Loaded = *loaded;
        m_openSaves.insert(key, std::move(open));
        m_loaded.remove(key);
        r.Kitchen.reset();
        return;
    }
    if (!*stored) {
        // The commit never reached the server: nothing was written, as after a cut before it.
        r.Kitchen.reset();
        // The basket and its loaded lines are left in place, so the same save can simply be tried
        // again.
        r.Status = Execute_Outcome::Failed;
        r.Error = QString::fromUtf8(Sql::kConnectionLostText);
        return;
    }
    m_loaded.remove(key);
    m_opened.remove(tableCode);
    m_sent.insert(key);
    // Its sheets are owed in the database: printed from there, once.
    r.Kitchen.reset();
    // The status stays Unknown; this flag is what tells the caller that the save was found in the
    // database after all.
    r.Found_Stored = true;
}

// Goes through the open saves of all baskets, not just this one, and decides each as soon as the
// database can be read. Returns false, with a text in error, only while this waiter's own basket
// on this table is still undecided.
bool TerminalOrderLogic::Settle_Open_Saves(const QString& tableCode, qint32 waiter, QString& error)
{
    QString unread;
    for (auto open = m_openSaves.begin(); open != m_openSaves.end();) {
        const std::optional<bool> stored = Basket_Sent(open->Table_Code, open->Waiter, unread);
        // If one basket cannot be read, the others are not tried; they stay in the list for the
        // next call.
        if (!stored)
            break;
        const QString key = open.key();
        // Key and contents are taken out first because erasing destroys the entry, and erase
        // returns the iterator for the next one.
        Open_Save save = std::move(*open);
        open = m_openSaves.erase(open);
        if (*stored) {
            m_opened.remove(save.Table_Code);
            m_sent.insert(key);
            // The save is handed over with its order, status and terminal, since the call that
            // began it has long returned.
            if (m_services.Found_Stored)
                m_services.Found_Stored(save.Order, save.Order_Status, save.Terminal);
        } else if (save.Loaded) {
            // The save never took place. With its loaded lines back, the basket is again what it
            // was before the attempt.
            m_loaded.insert(key, std::move(*save.Loaded));
        }
    }
    if (!m_openSaves.contains(Key(tableCode, waiter)))
        return true;
    // The loop may have stopped at another basket's error; that text is used when there is one,
    // and the general message otherwise.
    error = unread.isEmpty() ? QString::fromUtf8(Sql::kWriteUnknownDownText) : unread;
    return false;
}

// Empties the basket and returns its unsent changes as sentences for the waiter. All rows are
// deleted, but only the changed or deleted ones are named. m_loaded is read and not altered, so
// callers remove the entry afterwards.
QStringList TerminalOrderLogic::Drop_Basket(const QString& tableCode, qint32 waiter)
{
    // What this basket changed, as the waiter entered it: a new row's count, a loaded row's
    // raise or cut, and a loaded row changed otherwise or deleted named as such.
    QHash<int, double> loadedCount;
    // The remembered lines give the counts directly. Without them the counts are worked out from
    // the bill, which is needed after a restart.
    const auto loaded = m_loaded.constFind(Key(tableCode, waiter));
    if (loaded != m_loaded.constEnd())
        for (const Line_Print& p : loaded->Rows)
            loadedCount.insert(p.Sub, p.Count);
    else
        loadedCount = Stored_Basket_Counts(tableCode, waiter);
    QStringList unsent;
    TransactionScope tx(m_db);
    m_db.forEachRow(QStringLiteral("SELECT TBS_Item_Sequence, TBS_Item_Code, TBS_Quantity_1, TBS_Quantity_2, "
                                   "ITM_Description, TBS_Sub_Sequence, TBS_Record_Deleted FROM TBLBASKET "
                                   "LEFT JOIN ITEMS ON ITM_Sequence = TBS_Item_Sequence "
                                   "WHERE TBS_Table_Code = ? AND TBS_Operator = ? AND (TBS_Record_Changed <> 0 "
                                   "OR TBS_Record_Deleted <> ")
                        + m_db.dialect().sqlFalse() + QStringLiteral(") ORDER BY TBS_Sub_Sequence"),
                    {tableCode, waiter}, [&](const QSqlQuery& q) {
                        // A row number missing from the loaded counts means the row was added here
                        // and did not come from the bill.
                        const auto was = loadedCount.constFind(q.value(5).toInt());
                        const bool deleted = SqlDialect::readBool(q.value(6));
                        // A row made here and deleted again changed nothing.
                        if (deleted && was == loadedCount.cend())
                            return;
                        const ModuleItemTree::Tree_Item* item = Find_Item(q.value(0).toInt());
                        // The name in ITEMS comes first, then the menu's, and last the code kept
                        // in the row, so that even a removed item can be named.
                        QString name = q.value(4).toString().trimmed();
                        if (name.isEmpty())
                            name = item ? item->Description : q.value(1).toString().trimmed();
                        // Numbers as the waiter reads them, with a decimal comma.
                        const auto number = [](double v) { return QString::number(v).replace(QLatin1Char('.'), QLatin1Char(',')); };
                        const double count = q.value(3).toDouble();
                        // New and deleted rows are named with their whole count, loaded ones with
                        // the difference. Loaded with 2 and now 5 gives 3; loaded with 5 and now 2
                        // gives -3, shown as 3 with the word for a cut. With no difference, the
                        // full count is shown and the row is named as changed.
                        const double change = was == loadedCount.cend() || deleted ? count : count - *was;
                        QString text = number(std::abs(change) > 0 ? std::abs(change) : count) + QStringLiteral(" x ") + name;
                        // Two portions of one item would otherwise read the same, so the portion
                        // follows in brackets, such as (1,5).
                        if (item && ModuleOrderHandler::Is_Portion_Unit(m_profile, item->Unit))
                            text += QStringLiteral(" (") + number(q.value(2).toDouble()) + QLatin1Char(')');
                        if (deleted)
                            text += QStringLiteral(" silinen");
                        else if (was != loadedCount.cend() && change < 0)
                            text += QStringLiteral(" eksiltilen");
                        else if (was != loadedCount.cend() && change == 0)
                            text += QStringLiteral(" değiştirilen");
                        unsent << text;
                    });
    m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ?"), {tableCode, waiter});
    tx.commit();
    return unsent;
}

// Converts the stored quantity columns into the portion and count that the basket shows. For an
// item not on the menu, the unit of a default-constructed tree item is used.
OrderQuantities::Point_Of_Sale_Entry TerminalOrderLogic::Stored_Entry(qint32 item, float qty1, float qty2,
                                                                      const QVariant& qty6) const
{
    // The portion and count the till shows for the stored charged quantity, whoever wrote it.
    const ModuleItemTree::Tree_Item* node = Find_Item(item);
    return ModuleOrderHandler::Stored_Quantities(m_profile, node ? int(node->Unit) : int(ModuleItemTree::Tree_Item{}.Unit),
                                                 qty1, qty2, qty6);
}

// Works out what Load_Basket would have noted, by matching basket rows to the bill's lines through
// their identifier. A row whose identifier is on no line of the bill is missing from the result,
// and Drop_Basket therefore treats it as new.
QHash<int, double> TerminalOrderLogic::Stored_Basket_Counts(const QString& tableCode, qint32 waiter)
{
    // Without them a raised row would be named by its whole count and a deleted one not at all:
    // the waiter, told to enter the change anew, would enter the whole line again.
    QHash<int, double> counts;
    // A changed row no longer names its bill (TBS_Order_Sequence -1): the table's bill does.
    m_db.forEachRow(QStringLiteral("SELECT TBS_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6 "
                                   "FROM TBLBASKET INNER JOIN TABLEDEFS ON TBL_Code = TBS_Table_Code "
                                   "INNER JOIN ORDERS_D ON ORD_Sequence = TBL_Active_Order "
                                   "AND ORD_Unique_Identifier = TBS_Unique_Identifier "
                                   "WHERE TBS_Table_Code = ? AND TBS_Operator = ? "
                                   "ORDER BY TBS_Sub_Sequence, ORD_Sub_Sequence"),
                    {tableCode, waiter}, [&](const QSqlQuery& q) {
                        const int sub = q.value(0).toInt();
                        // Should several bill lines carry the same identifier, the one with the
                        // lowest line number counts, as the query is sorted that way.
                        if (!counts.contains(sub))
                            counts.insert(sub, double(Stored_Entry(q.value(1).toInt(), q.value(2).toFloat(),
                                                                   q.value(3).toFloat(), q.value(4))
                                                          .Qty_2));
                    });
    return counts;
}

// Rebuilds a full order line from its basket row for Write_Basket to insert. A missing row is an
// error, not an empty line: the exception ends the whole save before its commit.
ModuleOrderHandler::Order_Line TerminalOrderLogic::Basket_Line(const QString& tableCode, qint32 waiter, int sub)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Item_Sequence, TBS_Item_Code, TBS_Quantity_1, TBS_Quantity_2, "
                                            "TBS_Unit_Price, TBS_Price_In_Parameter, TBS_Property_Checks, TBS_VAT_Ratio, "
                                            "TBS_VAT_Included, TBS_Discount_Ratio, TBS_Total_Discount, TBS_Promo_Sequence, "
                                            "TBS_Promo_Name, TBS_Promo_Type, TBS_Promo_Price1, TBS_Promo_Price2, "
                                            "TBS_Unique_Identifier, TBS_Detail_Status, TBS_Total_Price, TBS_Total_Vat "
                                            "FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ? "
                                            "AND TBS_Sub_Sequence = ?"),
                             {tableCode, waiter, sub});
    if (!q.next())
        throw DbError(QStringLiteral("Sepet satırı %1 okunamadı").arg(sub));
    ModuleOrderHandler::Order_Line line;
    ModuleOrderHandler::Clear_Order_Line(line);
    const qint32 sequence = q.value(0).toInt();
    line.Qty_1 = q.value(2).toFloat();
    line.Qty_2 = q.value(3).toFloat();
    line.Unit_Price = Money::fromVariant(q.value(4));
    line.List_Price = Money::fromVariant(q.value(5));
    line.VAT_Ratio = q.value(7).toFloat();
    line.VAT_Included = SqlDialect::readBool(q.value(8));
    line.Discount_Ratio = qint16(q.value(9).toInt());
    line.Discount_Amount = Money::fromVariant(q.value(10));
    line.Promo_Index = qint16(q.value(11).toInt());
    line.Promo_Name = q.value(12).toString();
    line.Promo_Type = quint8(q.value(13).toInt());
    line.Promo_Value_1 = q.value(14).toFloat();
    line.Promo_Value_2 = q.value(15).toFloat();
    line.Unique_Identifier = q.value(16).toInt();
    line.Detail_Status = quint8(q.value(17).toInt());
    // An item on the menu is calculated anew from its portion, count, prices and options. One that
    // is not cannot be, so the amounts held in the basket are used as they are.
    if (const ModuleItemTree::Tree_Item* item = Find_Item(sequence)) {
        line.Item = *item;
        const QString checks = q.value(6).toString();
        line.Option_Flags.assign(size_t(item->Option_Count()), false);
        for (int k = 0; k < item->Option_Count() && k < checks.size(); ++k)
            line.Option_Flags[size_t(k)] = checks.at(k) == QLatin1Char('1');
        // The till's one reading: the charged quantity and the amounts from the portion and count.
        ModuleOrderHandler::Calculate_Order_Line(line, m_profile);
    } else {
        // Not on the menu: kept as the basket holds it, charged for what it was loaded with.
        line.Not_In_Tree = true;
        // The sequence and code are kept apart from line.Item, which stays cleared because there
        // is no menu entry to copy.
        line.Stored_Item_Sequence = sequence;
        line.Stored_Item_Code = q.value(1).toString();
        line.Effective_Qty = LinePricing::Point_Of_Sale_Quantity(false, line.Qty_1, line.Qty_2);
        line.Gross_Amount = Money::fromVariant(q.value(18));
        line.VAT_Amount = Money::fromVariant(q.value(19));
        // Taken as the difference, so net and VAT add up exactly to the gross amount.
        line.Net_Amount = line.Gross_Amount - line.VAT_Amount;
    }
    return line;
}

// Writes the basket onto the table's bill in one transaction: lock the header, make sure the
// basket was loaded from this very bill, plan the lines, apply the plan, insert new and changed
// rows, then update the totals and empty the basket. Every refusal returns before the first write.
// DbError goes up to Execute, except for a commit whose result is unknown.
TerminalOrderLogic::Execute_Result TerminalOrderLogic::Write_Basket(const QString& tableCode, qint32 user,
                                                                    const QString& terminal)
{
    Execute_Result r;
    r.Status = Execute_Outcome::No_Order;
    TransactionScope tx(m_db);
    Hook();
    const QVariant active =
        m_db.scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?"), {tableCode});
    // Stays -1 when the table is unknown or names no bill; Execute reads that as nothing to load
    // again.
    r.Order = active.isValid() && active.toInt() > 0 ? active.toInt() : -1;
    if (r.Order < 0)
        return r;
    // The header row stays locked until the commit: the point of sale saves under the same lock.
    Hook();
    const QVariant stored = m_db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                            + m_db.dialect().rowLockClause(),
                                        {r.Order});
    // A missing header is treated like a closed bill: neither can take lines.
    if (!stored.isValid() || stored.toInt() >= 8) {
        r.Status = Execute_Outcome::Closed;
        return r;
    }
    Hook();
    const auto loaded = m_loaded.constFind(Key(tableCode, user));
    // The plan rests on the lines as loaded. If they are not known, or belong to another bill,
    // there is nothing to compare the stored lines with.
    if (loaded == m_loaded.constEnd() || loaded->Order != r.Order) {
        r.Status = Execute_Outcome::Changed_Elsewhere;
        // A basket with rows that this run never loaded was loaded before the server started,
        // unless this run sent it and rows were added after.
        const bool unloadedRows = loaded == m_loaded.constEnd()
                                  && m_db.exists(QStringLiteral("SELECT TBS_Sub_Sequence FROM TBLBASKET WHERE "
                                                                "TBS_Table_Code = ? AND TBS_Operator = ?"),
                                                 {tableCode, user});
        // Rows without loaded lines have two explanations, told apart by m_sent: either this
        // basket was sent earlier and rows were added after, or it dates from before the start of
        // this run.
        r.Sent_Meanwhile = unloadedRows && m_sent.contains(Key(tableCode, user));
        r.Server_Restarted = unloadedRows && !r.Sent_Meanwhile;
        return r;
    }
    Hook();
    // Read after the header is locked, so the comparison is made with the lines this save will
    // replace.
    const std::vector<Line_Print> storedLines = Line_Prints(r.Order);
    // The basket as this terminal left it: rows loaded from the order keep their number.
    struct Basket_Row {
        int Sub;
        bool Changed, Deleted;
    };
    std::vector<Basket_Row> basket;
    Hook();
    m_db.forEachRow(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Record_Changed, TBS_Record_Deleted FROM TBLBASKET "
                                   "WHERE TBS_Table_Code = ? AND TBS_Operator = ? ORDER BY TBS_Sub_Sequence"),
                    {tableCode, user}, [&](const QSqlQuery& q) {
                        basket.push_back({q.value(0).toInt(), q.value(1).toInt() != 0, SqlDialect::readBool(q.value(2))});
                    });
    const std::vector<Line_Print>& before = loaded->Rows;
    QHash<int, int> loadedAt;
    // Load_Basket has already changed Sub to the basket row's number, which is why basket rows can
    // be looked up here directly.
    for (size_t i = 0; i < before.size(); ++i)
        loadedAt.insert(before[i].Sub, int(i));
    BillLines::Input in;
    for (const Line_Print& p : before)
        in.Loaded.push_back(p.Identifier);
    for (const Line_Print& p : storedLines)
        in.Stored.push_back(p.Identifier);
    std::vector<int> windowSubs;
    for (const Basket_Row& b : basket) {
        // A deleted row is left out of the window. Its line still stands in the loaded list, and
        // the absence is what tells the plan that it is to go.
        if (b.Deleted)
            continue;
        const int li = loadedAt.value(b.Sub, -1);
        // A row with no loaded line has index -1 and counts as changed, since it is not on the
        // bill yet. windowSubs is filled in step, because the plan refers to rows by their place
        // in the window.
        in.Window.push_back({li, b.Changed || li < 0});
        windowSubs.push_back(b.Sub);
    }
    // A stored line is the loaded one if its whole text agrees, options included. Whether one may
    // take the other's place is a looser question: the same item is enough.
    in.Stored_Is_Loaded = [&](size_t j, size_t li) { return storedLines[j].Text == before[li].Text; };
    in.May_Replace = [&](size_t j, size_t li) { return storedLines[j].Item == before[li].Item; };
    const BillLines::Plan plan = BillLines::Plan_Save(in);
    if (plan.Refused()) {
        const BillLines::Conflict& c = plan.Conflicts.front();
        // The message names the loaded line's item, unless the conflict also points to a basket
        // row; then that row's item is looked up.
        qint32 item = before[size_t(c.Loaded)].Item;
        if (c.Line >= 0) {
            const QVariant v = m_db.scalar(QStringLiteral("SELECT TBS_Item_Sequence FROM TBLBASKET WHERE TBS_Table_Code = ? "
                                                          "AND TBS_Operator = ? AND TBS_Sub_Sequence = ?"),
                                           {tableCode, user, windowSubs[size_t(c.Line)]});
            item = v.toInt();
        }
        const ModuleItemTree::Tree_Item* node = Find_Item(item);
        r.Status = Execute_Outcome::Line_Conflict;
        r.Refusal = BillLines::Conflict_Message(c, node ? node->Description : QString::number(item),
                                                BillWriter::Stored(m_db, r.Order, terminal));
        return r;
    }
    std::vector<int> storedSubs;
    for (const Line_Print& p : storedLines)
        storedSubs.push_back(p.Sub);
    // Changes to the existing lines go through this callback, so they run in the same transaction.
    // The stored line numbers are passed in the order of in.Stored.
    BillLines::Apply_Plan(plan, storedSubs, r.Order, [&](const QString& sql, const QVariantList& binds) {
        Hook();
        m_db.execute(sql, binds);
    });
    // The basket's new and changed rows at their numbers, with their options.
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        const BillLines::Entry& e = plan.Rows[i];
        // Lines marked Keep are already on the bill and need no insert.
        if (e.Keep)
            continue;
        const int number = int(i) + 1;
        const int sub = windowSubs[size_t(e.Line)];
        Hook();
        const ModuleOrderHandler::Order_Line line = Basket_Line(tableCode, user, sub);
        Hook();
        // Stored as the till stores a line: one routine, one reading of the quantity columns.
        ModuleOrderHandler::Insert_Line(m_db, r.Order, number, line);
    }
    Hook();
    Money price, vat;
    {
        // Summed from the bill as it now stands, not from the basket, so that kept lines are
        // included. A bill left without lines gives NULL, and both amounts stay at their initial
        // value.
        QSqlQuery q = m_db.query(QStringLiteral("SELECT SUM(ORD_Total_Price), SUM(ORD_Total_VAT) FROM ORDERS_D "
                                                "WHERE ORD_Sequence = ?"),
                                 {r.Order});
        if (q.next()) {
            if (!q.value(0).isNull())
                price = Money::fromVariant(q.value(0));
            if (!q.value(1).isNull())
                vat = Money::fromVariant(q.value(1));
        }
    }
    // A bill with status 0 has never been sent and moves to 2, the status Kitchen_Orders lists.
    // Others keep theirs: 3 stays 3.
    r.Order_Status = stored.toInt() == 0 ? 2 : stored.toInt();
    Hook();
    m_db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ?, ORH_Order_Total = ?, ORH_Order_VAT = ?, "
                                "ORH_Grand_Total = ?, ORH_Porter_Employee = ?, ORH_Operator = ?, ORH_Terminal = ?, "
                                "ORH_Last_Writer = ? WHERE ORH_Sequence = ?"),
                 {r.Order_Status, (price - vat).toVariant(), vat.toVariant(), price.toVariant(), user, user, terminal,
                  terminal, r.Order});
    Hook();
    // Must stay in this transaction. Basket_Sent relies on the rows vanishing exactly when the
    // bill is stored.
    m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Operator = ?"), {tableCode, user});
    // The kitchen's part is this save's, compared before another terminal can save again.
    if (m_pos.Work_Order_Printing_Style > 0 && m_services.Prepare_Work_Orders) {
        Hook();
        r.Kitchen = m_services.Prepare_Work_Orders(r.Order, r.Order_Status == 9);
    }
    try {
        tx.commit();
    } catch (const DbError& e) {
        // The server may have committed before its answer was lost.
        if (e.message() != QString::fromUtf8(Sql::kWriteUnknownText)
            && e.message() != QString::fromUtf8(Sql::kWriteUnknownDownText))
            throw;
        // Other commit errors are thrown on. Only the two texts for an unknown result come here,
        // and Execute then has the basket looked at to find out.
        r.Status = Execute_Outcome::Unknown;
        r.Error = e.message();
        return r;
    }
    r.Status = Execute_Outcome::Written;
    return r;
}

// Only reads, in spite of its name. A closed bill that the table still names is returned as well,
// with its status for the caller to judge; nullopt means the table names no existing bill.
std::optional<TerminalOrderLogic::Table_Order> TerminalOrderLogic::Open_Order(const QString& tableCode)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Status FROM TABLEDEFS INNER JOIN ORDERS_H ON "
                                            "ORH_Sequence = TBL_Active_Order WHERE TBL_Code = ?"),
                             {tableCode});
    if (!q.next())
        return std::nullopt;
    return Table_Order{q.value(0).toInt(), q.value(1).toInt()};
}

// Lists the bills with status 2 in order of their number. The left join keeps those without a
// table, whose description is then empty.
std::vector<HandheldPages::Kitchen_Order> TerminalOrderLogic::Kitchen_Orders()
{
    std::vector<HandheldPages::Kitchen_Order> orders;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Type, ORH_Order_Hour, ORH_Order_Minute, "
                                            "TBL_Description FROM ORDERS_H LEFT JOIN TABLEDEFS ON "
                                            "TBL_Code = ORH_Table_Code WHERE ORH_Status = 2 ORDER BY ORH_Sequence"));
    while (q.next())
        orders.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                          q.value(4).toString()});
    return orders;
}

// Reads the options first and groups them by line number, so that each line can take its own
// without a query per line.
std::vector<HandheldPages::Kitchen_Line> TerminalOrderLogic::Kitchen_Lines(qint32 order)
{
    std::vector<HandheldPages::Kitchen_Line> lines;
    QHash<int, QStringList> options;
    QSqlQuery o = m_db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                            "WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, "
                                            "OPR_Sub_Sequence"),
                             {order});
    while (o.next())
        options[o.value(0).toInt()] << o.value(1).toString().trimmed();
    o.finish();
    QSqlQuery d = m_db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ITM_Description, ORD_Item_Code, ITM_Unit, "
                                            "ORD_Qty_1, ORD_Qty_2, ITM_Sequence, ORD_Qty_6 FROM ORDERS_D LEFT JOIN ITEMS ON "
                                            "ITM_Sequence = ORD_Item_Sequence WHERE ORD_Sequence = ? "
                                            "ORDER BY ORD_Sub_Sequence"),
                             {order});
    while (d.next()) {
        HandheldPages::Kitchen_Line line;
        // An item deleted since shows the code the line kept.
        const bool known = !d.value(6).isNull();
        line.Description = known ? d.value(1).toString() : d.value(2).toString();
        const int unit = d.value(3).toInt();
        // The unit number comes from the database and may lie outside the profile's list; the line
        // is then not treated as a portion.
        if (known && unit >= 0 && size_t(unit) < m_profile.Units.size())
            line.Portion_Unit = m_profile.Units[size_t(unit)].Has_Buttons && !m_profile.Units[size_t(unit)].Is_Range;
        const float qty1 = d.value(4).toFloat(), qty2 = d.value(5).toFloat();
        // An item that is gone has no unit to read, so unit 0 is used for the conversion.
        const OrderQuantities::Point_Of_Sale_Entry shown =
            ModuleOrderHandler::Stored_Quantities(m_profile, known ? unit : 0, qty1, qty2, d.value(7));
        // With a portion of 0.5 and a count of 2, a portion line shows 0.5 and 2, while any other
        // line shows 1 as its second figure, the product of both.
        line.Quantity_1 = double(shown.Qty_1);
        // A line that is no portion shows its amount, as every slip and sheet does: a weight as
        // the weight, whichever column holds it.
        line.Quantity_2 = line.Portion_Unit ? double(shown.Qty_2) : double(shown.Qty_1 * shown.Qty_2);
        // A line without options gets an empty list.
        line.Options = options.value(d.value(0).toInt());
        lines.push_back(line);
    }
    return lines;
}

/*
 * Keeps one customer's deposit grid in memory between loading and saving. Load_Carried_Deposits
 * fills m_rows from the items, their stored deposits and the sums of the order lines; Set_Cell
 * changes a row, Cell_Text formats it, and Save_Carried_Deposits replaces the customer's stored
 * rows. m_loaded, Deposits_Touched and Deposits_Customer together decide whether a save writes
 * anything, so a load has to come before edits and the save.
 */
#include "CarriedDepositsLogic.h"

#include "Database.h"
#include "ModuleLocalization.h"
#include "Regional.h"
#include "ScheduleDefsLogic.h"
#include "Texts.h"

#include <QSqlQuery>

// The database and a given profile are held by reference and pointer, so both must outlive this
// object. A null profile is allowed; Quantity_Text then uses an empty one.
CarriedDepositsLogic::CarriedDepositsLogic(Database& db, const ModuleLocalization::Localization* profile, QLocale locale)
    : m_db(db), m_profile(profile), m_locale(std::move(locale))
{
}

// With 10 carried, 5 delivered and 3 returned, Sent is 15, Empties 3 and Balance 12. When Sent is
// 0 or less, Shown is false and Cell_Text gives "-" for all three.
CarriedDepositsLogic::Figures CarriedDepositsLogic::Deposit_Figures(double carried, double delivered, double returned)
{
    Figures f;
    f.Sent = carried + delivered;
    f.Empties = returned;
    f.Balance = f.Sent - f.Empties;
    f.Shown = f.Sent > 0;
    return f;
}

// Load_Carried_Deposits takes these by position and binds the customer to the single placeholder
// of each. In the first, the customer test belongs to the join condition: in WHERE it would drop
// the items for which this customer has no stored deposit.
QStringList CarriedDepositsLogic::Statements()
{
    // One pass per table instead of two queries per item.
    return {QStringLiteral(
        "SELECT I.ITM_Sequence, I.ITM_User_Code, I.ITM_Description, I.ITM_Unit, D.IDP_Carried_Deposit, D.IDP_Sold_Deposit "
        "FROM ITEMS I LEFT JOIN IDEPOSITS D ON D.IDP_Item_Sequence = I.ITM_Sequence AND D.IDP_Customer_Sequence = ? "
        "WHERE I.ITM_Deposit_Type = 1 ORDER BY I.ITM_User_Code, I.ITM_Sequence"),
            QStringLiteral(
            "SELECT D.ORD_Item_Sequence, SUM(D.ORD_Qty_1), SUM(D.ORD_Qty_2) FROM ORDERS_H H, ORDERS_D D "
            "WHERE H.ORH_Sequence = D.ORD_Sequence AND H.ORH_Customer = ? AND H.ORH_Status = 8 "
            "GROUP BY D.ORD_Item_Sequence")};
}

void CarriedDepositsLogic::Reset()
{
    m_rows.clear();
    m_loaded = false;
    Deposits_Customer = -1;
    Deposits_Touched = false;
}

void CarriedDepositsLogic::Load_Carried_Deposits(long customer)
{
    // Clears m_loaded, which is set again at the very end. If an exception interrupts the queries,
    // a later save finds it false and leaves the stored rows alone.
    Reset();
    Deposits_Customer = customer;
    const QVariant key = qlonglong(customer);
    QSqlQuery items = m_db.query(Statements()[0],
        {key});
    while (items.next()) {
        Row r;
        r.Item = long(items.value(0).toLongLong());
        r.User_Code = Texts::rightTrimmed(items.value(1).toString());
        r.Description = Texts::rightTrimmed(items.value(2).toString());
        r.Text = r.User_Code + QStringLiteral(" - ") + r.Description;
        // For an item without a stored row the LEFT JOIN yields null, which marks it as not
        // stored; its quantities then read as 0.
        r.Stored = !items.value(4).isNull();
        r.Unit = items.value(3).toInt();
        r.Carried = items.value(4).toDouble();
        r.Sold = items.value(5).toDouble();
        m_rows.push_back(r);
    }
    // A card with no key yet still gets its item rows to fill in, but the order sums are left out
    // and stay at their initial values.
    if (!m_rows.empty() && customer > 0) {
        QSqlQuery sums = m_db.query(Statements()[1],
            {key});
        while (sums.next()) {
            const long item = long(sums.value(0).toLongLong());
            // Sums are matched to rows by item; a sum for an item outside the grid finds no row
            // and is dropped.
            for (Row& r : m_rows)
                if (r.Item == item) {
                    r.Delivered = sums.value(1).toDouble();
                    r.Returned = sums.value(2).toDouble();
                }
        }
    }
    m_loaded = true;
}

void CarriedDepositsLogic::Set_Cell(int row, int column, const QString& text)
{
    // Carried and sold are the two columns that can be edited. Any other cell is ignored without
    // marking the grid as touched.
    if (row < 0 || row >= int(m_rows.size()) || (column != Col_Carried && column != Col_Sold))
        return;
    const double value = ScheduleDefsLogic::Parse_Quantity(text);
    (column == Col_Carried ? m_rows[size_t(row)].Carried : m_rows[size_t(row)].Sold) = value;
    Deposits_Touched = true;
}

QString CarriedDepositsLogic::Quantity_Text(double value, int unit) const
{
    static const ModuleLocalization::Localization kNone;
    // Decimals the unit's format does not show are kept: a rounded text typed back would
    // change the stored quantity.
    return Regional::Unit_Quantity_Text(value, ModuleLocalization::Unit_Format(m_profile ? *m_profile : kNone, unit));
}

QString CarriedDepositsLogic::Cell_Text(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[size_t(row)];
    // Worked out on each call, so an edit shows at once in the derived columns: with 5 delivered,
    // changing Carried from 10 to 12 moves Sent from 15 to 17. Sold has no part in these figures.
    const Figures f = Deposit_Figures(r.Carried, r.Delivered, r.Returned);
    const QString none = QStringLiteral("-");
    switch (column) {
    case Col_Item:
        return r.Text;
    case Col_Carried:
        return Quantity_Text(r.Carried, r.Unit);
    case Col_Sold:
        return Quantity_Text(r.Sold, r.Unit);
    case Col_Sent:
        return f.Shown ? Quantity_Text(f.Sent, r.Unit) : none;
    case Col_Empties:
        return f.Shown ? Quantity_Text(f.Empties, r.Unit) : none;
    case Col_Balance:
        return f.Shown ? Quantity_Text(f.Balance, r.Unit) : none;
    case Col_Unit:
        return QString::number(r.Unit);
    default:
        return {};
    }
}

void CarriedDepositsLogic::Save_Carried_Deposits(long sequence)
{
    // An untouched grid returns here, so saving a card whose deposits were not edited leaves the
    // stored rows as they are.
    if (!m_loaded || !Deposits_Touched || sequence < 1)
        return;
    if (Deposits_Customer < 1)
        Deposits_Customer = sequence; // the grid of a new card goes to the key its save gave it
    else if (Deposits_Customer != sequence)
        return; // shown for another customer
    const QVariant key = qlonglong(sequence);
    // Deleting first lets the loop use plain inserts, and an item whose two quantities are both 0
    // loses its row by being skipped.
    m_db.execute(QStringLiteral("DELETE FROM IDEPOSITS WHERE IDP_Customer_Sequence = ?"), {key});
    for (const Row& r : m_rows) {
        // A sold deposit alone is kept too: dropping it lost what the operator typed.
        if (r.Item <= 0 || (r.Carried == 0 && r.Sold == 0))
            continue;
        // Both quantities are rounded to single precision before they are bound, so 0.1 goes out
        // as about 0.1000000015.
        m_db.execute(QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit, "
                                    "IDP_Sold_Deposit) VALUES (?, ?, ?, ?)"),
                     {key, qlonglong(r.Item), double(float(r.Carried)), double(float(r.Sold))});
    }
}

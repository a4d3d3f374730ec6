/*
 * Holds an item's options as editable rows in memory and moves them between the grid and the
 * IPROPERTIES table. Load_Properties fills Rows, the edit methods change them and set Changed, and
 * Save_Properties deletes the stored options and inserts the rows anew, so an option missing from
 * Rows at that moment is gone from the table. Amounts and price effects stay text in between and
 * become numbers at the save. The copy buffer is separate from Rows: neither Load_Properties nor
 * Clear empties it, so options copied from one item can be pasted into another.
 */
#include "ItemOptionsLogic.h"

#include "Database.h"
#include "ItemLookup.h"
#include "ModuleGeneral.h"
#include "MoneyText.h"
#include "Texts.h"

#include <algorithm>
#include <QSqlQuery>

namespace {

QString formatAmount(double value, const QLocale& locale)
{
    MoneyText::Format format = MoneyText::Locale_Format(locale);
    // Without grouping, 1250.5 shows as "1250.50" and not "1,250.50" in a locale with a decimal
    // point.
    format.Grouped = false;
    return MoneyText::Text(Money::fromDouble(value), format);
}

} // namespace

const QStringList& ItemOptionsLogic::Method_Captions()
{
    static const QStringList captions{QStringLiteral("Yok"), QStringLiteral("(+)Tutar"), QStringLiteral("(-)Tutar"),
                                      QStringLiteral("(+)Yüzde"), QStringLiteral("(-)Yüzde")};
    return captions;
}

int ItemOptionsLogic::Procedure_Of(const QString& caption)
{
    // indexOf gives the caption's place, so "(-)Tutar" is 2; an unknown or empty caption gives -1,
    // which is raised to 0 ("Yok").
    return std::max<int>(0, int(Method_Captions().indexOf(caption)));
}

void ItemOptionsLogic::Clear()
{
    Rows.clear();
    Changed = true;
}

void ItemOptionsLogic::Load_Properties(Database& db, long item)
{
    Rows.clear();
    // Position order: the point of sale keeps chosen options by position.
    QSqlQuery q = db.query(QStringLiteral("SELECT IPR_Description, IPR_PreSelected, IPR_Procedure, IPR_PriceOrRatio, "
                                          "IPR_ShortCut, IPR_Tandem_Group, IPR_Stock_Link, IPR_isExternal, "
                                          "ITEMS.ITM_User_Code, ITEMS.ITM_Description, ITEMS.ITM_Sequence "
                                          "FROM IPROPERTIES LEFT JOIN ITEMS ON IPR_Stock_Link = ITEMS.ITM_Sequence "
                                          "WHERE IPR_Item_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                           {qlonglong(item)});
    while (q.next()) {
        Option_Row r;
        r.description = Texts::rightTrimmed(q.value(0).toString());
        r.preSelected = q.value(1).toInt() != 0;
        const int procedure = q.value(2).toInt();
        // The stored number is an index into the captions, so one outside 0 to 4 must not reach
        // the list; it leaves the caption empty.
        r.method = procedure >= 0 && procedure < Method_Captions().size() ? Method_Captions()[procedure] : QString();
        r.amount = formatAmount(q.value(3).toDouble(), m_locale);
        r.shortCut = Texts::rightTrimmed(q.value(4).toString());
        r.group = Texts::rightTrimmed(q.value(5).toString());
        r.stockLink = long(q.value(6).toLongLong());
        // The LEFT JOIN keeps an option whose linked item does not exist; the joined key is then
        // null and the row shows no stock text, though stockLink keeps its number.
        if (!q.value(10).isNull())
            r.stockText = Texts::rightTrimmed(q.value(8).toString()) + u' ' + Texts::rightTrimmed(q.value(9).toString());
        r.external = q.value(7).toInt() != 0;
        // Kept apart from external because Paste clears external but leaves locked as it was
        // copied.
        r.locked = r.external;
        Rows.push_back(r);
    }
    Changed = true;
}

void ItemOptionsLogic::Save_Properties(Database& db, long item)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("DELETE FROM IPROPERTIES WHERE IPR_Item_Sequence = ?"), {qlonglong(item)});
    int position = 0;
    // With rows A, blank, C the inserts use positions 1 and 3.
    for (const Option_Row& r : Rows) {
        ++position; // the grid row; blank rows leave a gap that the reorder closes
        const QString description = Texts::rightTrimmed(r.description).left(255);
        if (description.trimmed().isEmpty())
            continue;
        const std::optional<double> amount = ItemLookup::Parse_Number(r.amount, m_locale);
        // Kept as the column's single precision, through money's four decimals.
        const float stored = amount ? float(Money::fromDouble(*amount).toDouble()) : 0.0f;
        db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                  "IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, IPR_ShortCut, IPR_Stock_Link, "
                                  "IPR_PreSelected, IPR_Tandem_Group) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {qlonglong(item), position, description, Procedure_Of(r.method), double(stored), r.external ? 1 : 0,
                    r.shortCut.left(16), qlonglong(r.stockLink), r.preSelected ? 1 : 0, r.group.left(4)});
    }
    // Has to follow the inserts, as it renumbers stored rows, and to precede the commit, so that
    // the gaps and the new order belong to one transaction.
    ModuleGeneral::Reorder_Item_Properties(db, item);
    tx.commit();
}

bool ItemOptionsLogic::Can_Edit(int row, int column) const
{
    if (row < 0 || row >= int(Rows.size()))
        return column == Col_Description; // the new row takes a description first
    const Option_Row& r = Rows[size_t(row)];
    switch (column) {
    case Col_Description:
    case Col_Method:
    case Col_Amount:
    case Col_Group:
        return !r.locked;
    case Col_ShortCut:
    case Col_Stock_Link:
        return true;
    default:
        return false;
    }
}

QString ItemOptionsLogic::Amount_Text(const QString& typed) const
{
    const std::optional<double> v = ItemLookup::Parse_Number(typed, m_locale);
    return formatAmount(v ? *v : 0.0, m_locale);
}

void ItemOptionsLogic::Set_Stock_Link(Database& db, int row, const QString& typed)
{
    if (row < 0 || row >= int(Rows.size()))
        return;
    Option_Row& r = Rows[size_t(row)];
    // The save writes stockLink and not stockText, so text that matches no item lasts only as long
    // as the row in memory.
    if (const auto found = ItemLookup::Find_By_Code(db, typed)) {
        r.stockLink = found->sequence;
        r.stockText = found->text();
    } else {
        r.stockLink = 0;
        r.stockText = typed;
    }
    Changed = true;
}

bool ItemOptionsLogic::Add_Row(const QString& description)
{
    if (description.trimmed().isEmpty())
        return false;
    Option_Row r;
    r.description = description;
    Rows.push_back(r);
    Changed = true;
    return true;
}

void ItemOptionsLogic::Delete_Row(int row)
{
    if (row < 0 || row >= int(Rows.size()))
        return;
    Rows.erase(Rows.begin() + row);
    Changed = true;
}

void ItemOptionsLogic::Delete_Ticked()
{
    std::erase_if(Rows, [](const Option_Row& r) { return r.ticked; });
    Changed = true;
}

int ItemOptionsLogic::Copy()
{
    // Emptied first: copying with no row ticked leaves nothing to paste, and Can_Paste turns
    // false.
    m_copyBuffer.clear();
    for (const Option_Row& r : Rows)
        if (r.ticked)
            m_copyBuffer.push_back(r);
    return int(m_copyBuffer.size());
}

void ItemOptionsLogic::Paste()
{
    if (m_copyBuffer.empty())
        return;
    // Each row is taken by value, so the buffer stays as copied and can be pasted again. Clearing
    // ticked keeps the new rows out of the next Delete_Ticked.
    for (Option_Row r : m_copyBuffer) {
        r.group.clear();
        r.external = false;
        r.ticked = false;
        Rows.push_back(r);
    }
    Changed = true;
}

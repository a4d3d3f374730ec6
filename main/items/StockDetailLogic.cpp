/*
 * Keeps the lines of one stock fiche in memory, holds their amounts and running total in step with
 * edits, and reads and writes them as STOCKS_D rows. Entering an item, quantity or price
 * recalculates the line and then calls Changed, which recounts the total and raises the callbacks.
 * The VAT index decides which of an item's two ratios a line takes, so it is set before lines are
 * loaded or added. A save recalculates the lines once more and replaces the stored rows.
 */
#include "StockDetailLogic.h"

#include "Database.h"
#include "LineIdentifiers.h"
#include "ModuleOrderManuplate.h"
#include "RowBatch.h"
#include "SqlDialect.h"

#include <QHash>
#include <QSqlQuery>
#include <charconv>
#include <cmath>

namespace {

// A single-precision quantity as the double of its shortest decimal text, so that 0.1 typed
// is stored and multiplied as 0.1 and not as 0.100000001490116.
double Quantity_Value(float quantity)
{
    // The shortest text of a float fits easily in 32 characters. It has no terminator, so
    // from_chars is told to stop at written.ptr.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, quantity);
    double value = 0;
    std::from_chars(text, written.ptr, value);
    return value;
}

float Ratio_Of(const QVariant& first, const QVariant& second, int vatIndex)
{
    return (vatIndex == 1 ? second : first).toFloat();
}

} // namespace

// Scales the double to money units and takes the nearest whole number when the two differ by less
// than a thousandth, which absorbs binary noise in the last digits. NaN, 1e15 units or more, or a
// larger remainder fails the test and goes through fromVariant.
Money Stored_Money(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double) {
        const double units = value.toDouble() * double(Money::kScale);
        const double whole = std::nearbyint(units);
        if (std::fabs(units) < 1e15 && std::fabs(units - whole) < 1e-3)
            return Money::fromUnits(std::int64_t(whole));
    }
    return Money::fromVariant(value);
}

Stock_Line_Amounts Calculate_Stock_Line(float quantity, Money unitPrice, float vatRatio)
{
    Stock_Line_Amounts a;
    a.Net = unitPrice * Quantity_Value(quantity);
    // The ratio is divided in single precision; the product is taken to four decimals before
    // the cents, so that a half-cent VAT (1.5625 at 8 %) rounds up as the decimal says.
    a.VAT = (a.Net * double(vatRatio / 100.0f)).roundHalfUp2();
    a.Total = (a.Net + a.VAT).roundHalfUp2();
    return a;
}

// Net comes from the rounded line totals, not from Stock_Line_Amounts::Net, so that Grand equals
// the sum of the line totals. A line with Total 1.69 and VAT 0.13 adds 1.56 to Net.
Stock_Totals StockDetailLogic::Totals() const
{
    Stock_Totals t;
    for (const Stock_Line& l : m_lines) {
        t.Net += l.Total - l.VAT;
        t.VAT += l.VAT;
    }
    t.Grand = t.Net + t.VAT;
    return t;
}

// An orphan line, or one with item 0, is left untouched, so its stored VAT and Total survive a
// load and a save. Item -1 counts as editable and is computed from the ratio the line already has.
void StockDetailLogic::Recalculate(Stock_Line& line)
{
    if (!line.Editable())
        return;
    const Stock_Line_Amounts a = Calculate_Stock_Line(line.Quantity, line.Unit_Price, line.VAT_Ratio);
    line.VAT = a.VAT;
    line.Total = a.Total;
}

void StockDetailLogic::Recount()
{
    Money sum;
    for (const Stock_Line& l : m_lines)
        sum += l.Total;
    m_total = sum;
    if (TotalChanged)
        TotalChanged(m_total);
}

void StockDetailLogic::Changed()
{
    Recount();
    if (DetailChanged)
        DetailChanged();
}

// Reads the ratios of the distinct items from row `from` on, then applies them in a second pass;
// an item not found keeps its line's ratio. The total is not recounted here, so the callers do it.
void StockDetailLogic::Refresh_Ratios(size_t from)
{
    QHash<long, float> ratios;
    QStringList marks;
    QVariantList keys;
    for (size_t i = from; i < m_lines.size(); ++i) {
        const Stock_Line& l = m_lines[i];
        if (l.Editable() && l.Item > 0 && !ratios.contains(l.Item)) {
            ratios.insert(l.Item, 0);
            marks << QStringLiteral("?");
            keys << qlonglong(l.Item);
        }
    }
    // Without keys the statement would have an empty IN list, which standard SQL does not allow.
    if (keys.isEmpty())
        return;
    QHash<long, float> found;
    QSqlQuery q = m_db->query(QStringLiteral("SELECT ITM_Sequence, ITM_VAT_Ratio, ITM_Vat_Ratio2 FROM ITEMS "
                                             "WHERE ITM_Sequence IN (%1)")
                                  .arg(marks.join(QLatin1Char(','))),
                              keys);
    while (q.next())
        found.insert(long(q.value(0).toLongLong()), Ratio_Of(q.value(1), q.value(2), m_vatIndex));
    for (size_t i = from; i < m_lines.size(); ++i) {
        Stock_Line& l = m_lines[i];
        const auto it = found.constFind(l.Item);
        if (!l.Editable() || it == found.constEnd())
            continue;
        l.VAT_Ratio = *it;
        Recalculate(l);
    }
}

void StockDetailLogic::Set_Vat_Index(int index)
{
    index = index == 1 ? 1 : 0;
    // A load has just read the ratios of this index with the lines.
    const bool fresh = m_freshRatios && index == m_vatIndex;
    // The flag spares one call: a second call with the same index reads the ratios again.
    m_freshRatios = false;
    m_vatIndex = index;
    if (!m_editable || fresh)
        return;
    Refresh_Ratios(0);
    Recount();
}

void StockDetailLogic::Build_Controls()
{
    m_lines.clear();
    m_editable = false;
    m_total = Money();
}

// Appends to the lines already there, so the grid has to be emptied first. The VAT index must be
// set by then too, as it picks the ratio column.
void StockDetailLogic::Add_New_Stock()
{
    m_editable = true;
    QSqlQuery q = m_db->query(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Price_Rank_1, ITM_VAT_Ratio, "
                                             "ITM_Vat_Ratio2, ITM_Description, ITM_Unit FROM ITEMS "
                                             "WHERE ITM_Order_Default = ? ORDER BY ITM_Sequence"),
                              {SqlDialect::bindBool(true)});
    while (q.next()) {
        Stock_Line l;
        l.Item = long(q.value(0).toLongLong());
        l.Item_Code = q.value(1).toString();
        l.Description = q.value(5).toString();
        l.Quantity = 1;
        l.Unit_Price = Money::fromVariant(q.value(2));
        l.VAT_Ratio = Ratio_Of(q.value(3), q.value(4), m_vatIndex);
        l.Identifier = LineIdentifiers::Next_Line_Identifier();
        l.Unit = q.value(6).toInt();
        Recalculate(l);
        m_lines.push_back(std::move(l));
    }
    Recount();
}

// The look-up runs before a line is created, so an unknown code leaves no blank row behind.
// Another item on an existing row replaces its price, ratio and identifier but keeps its quantity.
bool StockDetailLogic::Enter_Item(int row, const QString& text)
{
    if (!m_editable || row < 0 || row > Count() || text.trimmed().isEmpty())
        return false;
    if (row < Count() && m_lines[size_t(row)].Orphan)
        return false;
    const ModuleOrderManuplate::Item_Record item = ModuleOrderManuplate::Find_Item(m_db, text, true, m_rank);
    if (item.Sequence < 0)
        return false;
    const bool isNew = row == Count();
    if (isNew)
        m_lines.emplace_back();
    // Taken after emplace_back, which may move the lines and leave an earlier reference dangling.
    Stock_Line& l = At(row);
    l.Description = item.Description;
    // Entering the same code again refreshes the description but keeps a unit price typed by hand.
    if (isNew || l.Item_Code != item.User_Code) {
        l.Item = item.Sequence;
        l.Item_Code = item.User_Code;
        l.VAT_Ratio = item.VAT_Ratio;
        if (m_vatIndex == 1)
            l.VAT_Ratio = m_db->scalar(QStringLiteral("SELECT ITM_Vat_Ratio2 FROM ITEMS WHERE ITM_Sequence = ?"),
                                       {qlonglong(item.Sequence)})
                              .toFloat();
        l.VAT_Included = item.VAT_Included;
        l.Item_Price = item.Price;
        l.Unit_Price = item.Price;
        l.Unit = item.Unit;
        l.Identifier = LineIdentifiers::Next_Line_Identifier();
        if (isNew)
            l.Quantity = 1;
    }
    Recalculate(l);
    Changed();
    return true;
}

bool StockDetailLogic::Item_Selected_By_List(int row, const QString& pickedCode)
{
    if (!pickedCode.startsWith(QLatin1Char('I')))
        return false;
    return Enter_Item(row, pickedCode.mid(1, 100));
}

void StockDetailLogic::Set_Quantity(int row, float quantity)
{
    if (!m_editable || row < 0 || row >= Count() || !At(row).Editable())
        return;
    At(row).Quantity = quantity;
    Recalculate(At(row));
    Changed();
}

void StockDetailLogic::Set_Unit_Price(int row, Money price)
{
    if (!m_editable || row < 0 || row >= Count() || !At(row).Editable())
        return;
    At(row).Unit_Price = price;
    Recalculate(At(row));
    Changed();
}

void StockDetailLogic::Remove_Line(int row)
{
    if (!m_editable || row < 0 || row >= Count())
        return;
    m_lines.erase(m_lines.begin() + row);
    Changed();
}

// A tick is not an edit: it works in a read-only grid and raises no callback.
void StockDetailLogic::Set_Ticked(int row, bool ticked)
{
    if (row >= 0 && row < Count())
        At(row).Ticked = ticked;
}

bool StockDetailLogic::Any_Ticked() const
{
    for (const Stock_Line& l : m_lines)
        if (l.Ticked)
            return true;
    return false;
}

void StockDetailLogic::Copy_Checked_Lines()
{
    m_buffer.clear();
    for (const Stock_Line& l : m_lines)
        if (l.Ticked) {
            m_buffer.push_back(l);
            m_buffer.back().Ticked = false;
            // Back to the operand of a line made here; the next save gives the pasted line its
            // direction.
            m_buffer.back().Operand = 0;
        }
}

void StockDetailLogic::Paste_Lines()
{
    if (!Can_Paste())
        return;
    // Marks where the pasted lines begin, so that ratios are re-read for them alone. The buffer
    // stays filled for another paste.
    const size_t from = m_lines.size();
    m_lines.insert(m_lines.end(), m_buffer.begin(), m_buffer.end());
    Refresh_Ratios(from);
    Changed();
}

void StockDetailLogic::Load_StockDetails(long fiche, bool editable)
{
    // Set before the rows are read, because the row callback checks it to decide whether to
    // recalculate.
    m_editable = editable;
    m_lines.clear();
    // One statement with the items' current texts and ratios, instead of a look-up per line;
    // the ratio of the VAT index is chosen by the engine. A fiche is loaded at every click in
    // the list, so the statement stays prepared.
    static const QString kSelect = QStringLiteral(
        "SELECT STD_Item_Sequence, STD_Item_Code, STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, "
        "STD_Total_VAT, STD_Total_Price, STD_Operand, STD_IsMirror, STD_Unique_Identifier, I.ITM_Sequence, "
        "I.ITM_Description, CASE WHEN ? = 1 THEN I.ITM_Vat_Ratio2 ELSE I.ITM_VAT_Ratio END, I.ITM_Unit "
        "FROM STOCKS_D LEFT JOIN ITEMS I ON I.ITM_Sequence = STOCKS_D.STD_Item_Sequence "
        "WHERE STD_Sequence = ? ORDER BY STD_Sub_Sequence");
    m_db->forEachRow(kSelect, {m_vatIndex, qlonglong(fiche)}, [this](const QSqlQuery& q) {
        // A transfer is stored in pairs. A mirror taken in as a line would be written back as a
        // further pair.
        if (SqlDialect::readBool(q.value(9)))
            return;
        Stock_Line& l = m_lines.emplace_back();
        l.Item = long(q.value(0).toLongLong());
        l.Item_Code = q.value(1).toString();
        l.Quantity = float(q.value(2).toDouble());
        l.Unit_Price = Stored_Money(q.value(3));
        l.VAT_Ratio = q.value(4).toFloat();
        l.VAT_Included = SqlDialect::readBool(q.value(5));
        l.VAT = Stored_Money(q.value(6));
        l.Total = Stored_Money(q.value(7));
        l.Operand = q.value(8).toInt();
        l.Identifier = qint32(q.value(10).toLongLong());
        // Item -1 keeps its stored ratio and is not marked as an orphan. For another item, a NULL
        // from the LEFT JOIN means its ITEMS row is gone.
        if (l.Item != -1) {
            if (q.value(11).isNull()) {
                l.Orphan = true;
            } else {
                l.Description = q.value(12).toString();
                l.VAT_Ratio = q.value(13).toFloat();
                l.Unit = q.value(14).toInt();
            }
        }
        if (m_editable)
            Recalculate(l);
    });
    m_freshRatios = true;
    Recount();
}

// Deletes the fiche's rows and inserts the lines anew. It can be run again after a rollback: the
// numbering restarts at 1, and recalculating or setting the operand twice gives the same lines.
Stock_Totals StockDetailLogic::Save_StockDetails(long fiche, int operand, long warehouse, long mirrorWarehouse)
{
    const QVariant key = qlonglong(fiche);
    if (Statement_Hook)
        Statement_Hook();
    m_db->queue(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {key});
    // One multi-row statement per chunk of lines rather than one per line.
    RowBatch rows(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                                 "STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, STD_Total_VAT, "
                                 "STD_Total_Price, STD_Operand, STD_WareHouse, STD_IsMirror, STD_Unique_Identifier)"),
                  QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int sub = 0;
    // Both rows of a transfer pair carry the line's identifier but have their own sub-sequence:
    // two lines are stored as 1 and 2, then 3 and 4, the order in which a load reads them.
    auto write = [&](const Stock_Line& l, int lineOperand, long lineWarehouse, bool mirror) {
        rows.add({key, ++sub, qlonglong(l.Item), l.Item_Code, Quantity_Value(l.Quantity), l.Unit_Price.toVariant(),
                  Quantity_Value(l.VAT_Ratio), SqlDialect::bindBool(l.VAT_Included), l.VAT.toVariant(),
                  l.Total.toVariant(), lineOperand, qlonglong(lineWarehouse), SqlDialect::bindBool(mirror), l.Identifier});
    };
    for (Stock_Line& l : m_lines) {
        Recalculate(l);
        if (operand != 0) {
            write(l, operand, warehouse, false);
            l.Operand = operand;
        } else {
            write(l, -1, warehouse, false);
            write(l, 1, mirrorWarehouse, true);
            // The line in memory stands for the outgoing half, which is the one a later load
            // shows.
            l.Operand = -1;
        }
    }
    rows.queue(*m_db, [this] {
        if (Statement_Hook)
            Statement_Hook();
    });
    Recount();
    return Totals();
}

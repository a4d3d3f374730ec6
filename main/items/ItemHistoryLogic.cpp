/*
 * Builds the two history tables of an item, order lines and stock-document lines, as ready-made
 * texts. Each read runs its SQL statement with the item's key bound, and a callback turns one
 * result row at a time into cells that addRow pads and stores. The callbacks pick columns by
 * position, so a SELECT list and its q.value numbers have to change together. The order read sums
 * quantities and money for a totals row; the stock read carries a balance from line to line and so
 * depends on the statement's ORDER BY.
 */
#include "ItemHistoryLogic.h"

#include "CountedOrders.h"
#include "Database.h"
#include "Regional.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <QSqlQuery>

// m_plain is built from m_env.Locale, not from the parameter, which has been moved from by then.
// This relies on m_env being declared before m_plain in the class.
ItemHistoryLogic::ItemHistoryLogic(Database& db, Environment env) : m_db(db), m_env(std::move(env)), m_plain(m_env.Locale)
{
    m_plain.setNumberOptions(QLocale::OmitGroupSeparator);
    for (const auto& unit : m_env.Units) {
        const QString& f = unit.FORMAT;
        const qsizetype point = f.indexOf(u'.');
        const QString decimals = point < 0 ? QString() : f.mid(point + 1);
        // "0.00" gives 2 and a format without a point gives 0. A "#" after the point means the
        // number of decimals depends on the value, so -1 sends quantity to the full pattern. One
        // entry is pushed per unit, which keeps m_decimals parallel to m_env.Units.
        m_decimals.push_back(decimals.contains(u'#') ? -1 : int(decimals.count(u'0')));
    }
}

ItemHistoryLogic::Amounts ItemHistoryLogic::Line_Amounts(Money unitPrice, bool vatIncluded, double vatRatio, double qty1)
{
    Amounts a;
    // The cut to cents comes before the multiplication, so gross is rebuilt from the cut price and
    // can end below the entered one: 10.00 with 18 % VAT included gives price 8.47, and for
    // quantity 1 a VAT of about 1.52 and a gross shown as 9.99.
    a.price = vatIncluded ? (unitPrice / (1.0 + vatRatio / 100.0)).truncate2() : unitPrice;
    a.net = a.price * qty1;
    a.vat = a.net * (vatRatio / 100.0);
    a.gross = a.net + a.vat;
    return a;
}

// Depends on the lines before it, so callers must feed lines in fiche order: from 10, a type 8
// entry of 5 gives 5, and an exit of 2 then gives 3. With operand 0 the balance stays as it was.
double ItemHistoryLogic::Next_Balance(double balance, int fiche, int operand, double quantity)
{
    if (operand > 0)
        return fiche == 8 ? quantity : balance + quantity;
    if (operand < 0)
        return balance - quantity;
    return balance;
}

QString ItemHistoryLogic::Order_Lines_Statement()
{
    // Orders without an account row still show, with an empty account. A bill merged into another
    // kept its lines, which are listed on the bill they were copied to.
    return QStringLiteral("SELECT ORH_Sequence, ORH_Action_Date, ORH_Customer, ORH_Status, ORD_Item_Sequence, ORD_Qty_1, "
                          "ORD_Qty_2, ORD_Unit_Price, ORD_VAT_Included, ORD_VAT_Ratio, CST_Subscriber_Code, CST_Name, ITM_Unit "
                          "FROM ORDERS_D INNER JOIN ORDERS_H ON ORH_Sequence = ORD_Sequence "
                          "INNER JOIN ITEMS ON ITM_Sequence = ORD_Item_Sequence "
                          "LEFT JOIN CUSTOMERS ON CST_Sequence = ORH_Customer "
                          "WHERE ORD_Item_Sequence = ? AND %2 ORDER BY ORH_Sequence DESC, ORD_Sub_Sequence LIMIT %1")
        .arg(kOrderLineLimit)
        .arg(CountedOrders::Not_Merged_Away());
}

QString ItemHistoryLogic::Stock_Lines_Statement()
{
    // Lines of a removed warehouse still show, without its name.
    return QStringLiteral("SELECT STH_Action_Date, STH_Sequence, STH_Type, WRH_Description, STD_WareHouse, STD_Operand, "
                          "STD_Quantity, STD_Unit_Price, STD_Total_Price, ITM_Unit "
                          "FROM STOCKS_D INNER JOIN STOCKS_H ON STH_Sequence = STD_Sequence "
                          "INNER JOIN ITEMS ON ITM_Sequence = STD_Item_Sequence "
                          "LEFT JOIN WAREHOUSES ON WRH_Sequence = STD_WareHouse "
                          "WHERE STD_Item_Sequence = ? ORDER BY STH_Sequence, STD_Sub_Sequence");
}

ItemHistoryLogic::Table ItemHistoryLogic::Order_Headings()
{
    Table t;
    // The first heading is empty because that column holds the status picture, which
    // ItemHistoryModel draws from the row's mark. The order of the headings must match the cells
    // built in Read_Order_Lines.
    t.headers = {QString(), QStringLiteral("S.No"), QStringLiteral("Tarih"), QStringLiteral("Açıklama"),
                 QStringLiteral("S.Durumu"), QStringLiteral("S.Miktarı"), QStringLiteral("Boş Alınan"),
                 QStringLiteral("Fiyat"), QStringLiteral("Net Tutar"), QStringLiteral("Kdv"), QStringLiteral("Brüt Tutar")};
    return t;
}

ItemHistoryLogic::Table ItemHistoryLogic::Stock_Headings()
{
    Table t;
    t.headers = {QStringLiteral("S.No"), QStringLiteral("Tarih"), QStringLiteral("FişNo"), QStringLiteral("Fiş Türü"),
                 QStringLiteral("Depo"), QStringLiteral("Giren"), QStringLiteral("Çıkan"), QStringLiteral("Stok"),
                 QStringLiteral("B.Fiyat"), QStringLiteral("Tutar")};
    return t;
}

QString ItemHistoryLogic::quantity(double value, int unit) const
{
    // Lists run to many thousand lines: fixed decimals skip the pattern.
    if (unit < 0 || unit >= int(m_env.Units.size()))
        return m_plain.toString(value, 'f', 3); // "#0.000"
    if (const int d = m_decimals[size_t(unit)]; d >= 0)
        return m_plain.toString(value, 'f', d);
    return Regional::Pattern_Number(value, m_env.Units[size_t(unit)].FORMAT, m_env.Locale);
}

QString ItemHistoryLogic::shortDate(const QDate& date)
{
    // An invalid date becomes an empty cell. Otherwise day and month are padded to two digits, so
    // day 5 of month 3 starts with "05.03.".
    if (!date.isValid())
        return {};
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

QString ItemHistoryLogic::amount(Money value) const
{
    // "#,##0.00" straight from the fixed-point value, half away from zero: a list of many
    // thousand lines formats no floating value.
    const std::int64_t units = value.units();
    // One cent is 100 units, so adding 50 to the absolute value before dividing rounds halves away
    // from zero: 12345678 units become 123457 cents, shown as 1,234.57 with English separators.
    const std::uint64_t cents = (std::uint64_t(units < 0 ? -units : units) + 50) / 100;
    const QString whole = QString::number(cents / 100);
    QString text;
    text.reserve(whole.size() + whole.size() / 3 + 4);
    // The sign depends on the rounded cents too, so -30 units show as 0.00 without a minus.
    if (units < 0 && cents > 0)
        text += m_env.Locale.negativeSign();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes before a digit when the digits left, this one included, are a multiple
        // of three; i > 0 prevents one at the very front, as in "123".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += m_env.Locale.groupSeparator();
        text += whole.at(i);
    }
    text += m_env.Locale.decimalPoint();
    const int rest = int(cents % 100);
    text += QChar(u'0' + rest / 10);
    text += QChar(u'0' + rest % 10);
    return text;
}

// Rows, kinds and marks grow together here, because ItemHistoryModel indexes all three by the same
// row number. Short rows are filled with empty texts up to the heading count, so the headers must
// be set first.
void ItemHistoryLogic::addRow(Table& t, QStringList cells, Row_Kind kind, Status_Mark mark) const
{
    while (cells.size() < t.headers.size())
        cells << QString();
    t.rows << cells;
    t.kinds.push_back(kind);
    t.marks.push_back(mark);
}

ItemHistoryLogic::Table ItemHistoryLogic::Read_Order_Lines(long item)
{
    Table t = Order_Headings();
    const SqlDialect& d = m_db.dialect();
    m_db.forEachRow(
        Order_Lines_Statement(),
        {qlonglong(item)}, [&](const QSqlQuery& q) {
            const int status = q.value(3).toInt();
            const double qty1 = q.value(5).toDouble();
            const double qty2 = q.value(6).toDouble();
            const int unit = q.value(12).toInt();
            // The unit price comes from the order line itself, together with its own VAT flag and
            // ratio.
            const Amounts a = Line_Amounts(Money::fromVariant(q.value(7)), SqlDialect::readBool(q.value(8)),
                                           q.value(9).toDouble(), qty1);
            const Status_Mark mark = status == 8 ? Status_Mark::Delivered
                                     : status == 9 ? Status_Mark::Cancelled
                                                   : Status_Mark::Open;
            // Counted before the cells are built, so the shown number starts at 1; separator and
            // totals rows are not counted.
            ++t.lines;
            addRow(t,
                   {QString(), QString::number(t.lines), shortDate(d.readDate(q.value(1))),
                    QStringLiteral("SİP.(") + QString::number(q.value(0).toLongLong()) + QStringLiteral("): ")
                        + Texts::rightTrimmed(q.value(10).toString()) + u' ' + Texts::rightTrimmed(q.value(11).toString()),
                    status >= 0 && status < ModuleLocalization::kStatusCount ? m_env.Status_Texts[size_t(status)] : QString(),
                    quantity(qty1, unit), quantity(qty2, unit), amount(a.price), amount(a.net), amount(a.vat),
                    amount(a.gross)},
                   Row_Kind::Line, mark);
            // The sums take the unrounded values, not the cell texts, so a total can differ by a
            // cent from the added cells: two VAT amounts of 1.5246 each show 1.52 but total 3.05.
            t.qty1 += qty1;
            t.qty2 += qty2;
            t.net += a.net;
            t.vat += a.vat;
            t.gross += a.gross;
        });
    addRow(t, {}, Row_Kind::Separator);
    // Totals may mix lines of different units, so they use a fixed three decimals instead of a
    // unit's format. With no order lines this row still appears, showing zeros.
    addRow(t,
           {QString(), QString(), QString(), QString(), QString(), m_env.Locale.toString(t.qty1, 'f', 3),
            m_env.Locale.toString(t.qty2, 'f', 3), QString(), amount(t.net), amount(t.vat), amount(t.gross)},
           Row_Kind::Totals);
    return t;
}

ItemHistoryLogic::Table ItemHistoryLogic::Read_Stock_Lines(long item)
{
    Table t = Stock_Headings();
    const SqlDialect& d = m_db.dialect();
    double balance = 0;
    // The lines of one fiche share its date: its text is made once.
    long dateOf = -1;
    QString dateText;
    m_db.forEachRow(
        Stock_Lines_Statement(),
        {qlonglong(item)}, [&](const QSqlQuery& q) {
            const int type = q.value(2).toInt();
            const int operand = q.value(5).toInt();
            const double qty = q.value(6).toDouble();
            const int unit = q.value(9).toInt();
            const long fiche = long(q.value(1).toLongLong());
            // Comparing with the previous fiche is enough, since the lines of one fiche arrive
            // next to each other.
            if (fiche != dateOf) {
                dateOf = fiche;
                dateText = shortDate(d.readDate(q.value(0)));
            }
            // Updated before the row is added, so the stock cell shows the balance after this
            // line.
            balance = Next_Balance(balance, type, operand, qty);
            ++t.lines;
            addRow(t,
                   {QString::number(t.lines), dateText, QString::number(fiche),
                    type >= 0 && type < int(m_env.Stock_Type_Names.size()) ? m_env.Stock_Type_Names[size_t(type)] : QString(),
                    Texts::rightTrimmed(q.value(3).toString()), operand > 0 ? quantity(qty, unit) : QString(),
                    operand < 0 ? quantity(qty, unit) : QString(), quantity(balance, unit),
                    amount(Money::fromVariant(q.value(7))), amount(Money::fromVariant(q.value(8)))},
                   Row_Kind::Line);
        });
    addRow(t, {}, Row_Kind::Separator);
    addRow(t, {}, Row_Kind::Closing);
    return t;
}

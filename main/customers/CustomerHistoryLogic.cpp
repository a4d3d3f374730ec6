/*
 * Builds a customer's five history lists as tables of display cells, writes such a table to a
 * spreadsheet and works out the customer's summary figures and gauge values. Load picks a loader
 * by tab; each loader starts from Empty_Grid, reads its records and appends one row of cells per
 * record. The loaders of tabs 0 to 3 run the text from Statements and read the result by position,
 * so the select list, the captions and the cell order must change together. A cell carries its
 * shown text and, where it has one, the typed value that Export_Grid writes instead of that text.
 * Between calls the object holds just the database reference and the environment.
 */
#include "CustomerHistoryLogic.h"

#include "CountedOrders.h"
#include "CustomerCardLogic.h"
#include "Database.h"
#include "ModuleLocalization.h"
#include "Regional.h"
#include "Spreadsheet.h"
#include "Texts.h"

#include <QSqlQuery>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using H = CustomerHistoryLogic;
constexpr quint32 kTotalsBack = 0xF0F0F0;

// The kind stays Text, so the export writes this cell as a string, or skips it when the text is
// empty.
H::Cell cell(const QString& text, H::Align align = H::Align::Left)
{
    H::Cell c;
    c.Text = text;
    c.Alignment = align;
    return c;
}

// A cell the export writes as a number of its kind; the grid shows `text`.
H::Cell number(const QString& text, H::Value_Kind kind, double value, H::Align align = H::Align::Right)
{
    H::Cell c = cell(text, align);
    c.Kind = kind;
    c.Number = value;
    return c;
}

// The value travels as a double, which holds whole numbers exactly up to 2^53, far above any
// 32-bit order number.
H::Cell count(qlonglong n, H::Align align = H::Align::Centre)
{
    return number(QString::number(n), H::Value_Kind::Count, double(n), align);
}

// The cells have a background and no text, so in an export this row writes nothing yet still takes
// up a sheet row.
H::Row separator(int columns)
{
    H::Row r;
    r.Kind = H::Row_Kind::Separator;
    r.Cells.resize(size_t(columns));
    for (H::Cell& c : r.Cells)
        c.Back = 0xC0C0C0;
    return r;
}

// The separator and the totals row under a list: bold amounts, right aligned, on grey.
void appendTotals(H::Grid& g, int columns, const std::vector<std::pair<int, H::Cell>>& amounts)
{
    g.Rows.push_back(separator(columns));
    H::Row totals;
    totals.Kind = H::Row_Kind::Totals;
    totals.Cells.resize(size_t(columns));
    // Starts at 1 so that the picture column keeps the grid's own background.
    for (size_t c = 1; c < size_t(columns); ++c)
        totals.Cells[c].Back = kTotalsBack;
    for (const auto& [column, amount] : amounts) {
        H::Cell& c = totals.Cells[size_t(column)];
        // This replaces the whole cell, so the background, alignment and weight must be set after
        // it or they would be lost.
        c = amount;
        c.Back = kTotalsBack;
        c.Alignment = H::Align::Right;
        c.Bold = true;
    }
    g.Rows.push_back(std::move(totals));
}

// The cell of a date column in the short date, a day for the export. The lists write one date a
// row over thousands of rows, so the canonical text of the embedded engine is read and written
// without a format parser.
H::Cell dateCell(const SqlDialect& dialect, const QVariant& value)
{
    QDate date;
    // Just a string value can take the quick path; for other types the text stays empty and the
    // dialect reads the value below.
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    // A time after the tenth character is ignored: "2024-03-05 14:30:00" gives year 2024, month 3,
    // day 5. Digits need no check here, because a part that is not a number converts to 0 and
    // makes the date invalid.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        const QStringView v(text);
        date = QDate(v.mid(0, 4).toInt(), v.mid(5, 2).toInt(), v.mid(8, 2).toInt());
    }
    // Catches what the quick path did not recognise as well as text of the right shape that names
    // no real day.
    if (!date.isValid())
        date = dialect.readDateTime(value).date();
    // Such a cell stays of kind Text, so the export writes it as a string. The limits also
    // guarantee a four-digit year for the fixed buffer below.
    if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
        return cell(Regional::Short_Date(date), H::Align::Centre);
    // Ten characters, as in "05.03.2024", and the terminating zero.
    char out[11];
    std::snprintf(out, sizeof out, "%02d.%02d.%04d", date.day(), date.month(), date.year());
    H::Cell c = cell(QString::fromLatin1(out, 10), H::Align::Centre);
    c.Kind = H::Value_Kind::Date;
    c.Day = date;
    return c;
}

// Pads to two digits, 5 becoming "05"; a longer number is not cut.
QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// A percentage rounded to a whole number, ties to even, held within 32 bits.
qint32 percent(long double ratio)
{
    // nearbyint follows the current rounding mode, by default ties to even: a ratio of 0.125 is
    // 12.5 and gives 12, while 0.375 is 37.5 and gives 38.
    const long double p = std::nearbyint(ratio * 100.0L);
    // The limits are tested before the cast because converting a floating value outside the
    // integer's range is undefined.
    if (p > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (p < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(p);
}

// The one sheet format of each kind of cell; empty for text.
QString sheetFormat(H::Value_Kind kind)
{
    switch (kind) {
    case H::Value_Kind::Count: return QStringLiteral("0");
    case H::Value_Kind::Amount: return QStringLiteral("#,##0.00");
    // The section after the semicolon formats negative numbers and replaces the minus sign, so
    // -1234.5 is marked "(A)" and shows no sign.
    case H::Value_Kind::Balance: return QStringLiteral("#,##0.00;#,##0.00\"(A)\"");
    // Zero falls under the first section and gets the "B", which agrees with Final_Balance_Text.
    case H::Value_Kind::Final_Balance: return QStringLiteral("#,##0.00\"B\";#,##0.00\"(A)\"");
    case H::Value_Kind::Quantity: return QStringLiteral("#,##0.000");
    case H::Value_Kind::Date: return QStringLiteral("dd.mm.yyyy");
    case H::Value_Kind::Text: break;
    }
    // Export_Grid takes an empty format as the sign to write the cell's text.
    return {};
}

} // namespace

// The database is held by reference and the profile by a plain pointer, so both must outlive this
// object.
CustomerHistoryLogic::CustomerHistoryLogic(Database& db, Environment env) : m_db(db), m_env(std::move(env)) {}

// Each text has one placeholder, for the customer, in tabs 0 to 3. The loaders read the columns by
// index, so a column inserted in the middle shifts every index after it.
QStringList CustomerHistoryLogic::Statements(int tab)
{
    switch (tab) {
    case 0:
        return {QStringLiteral("SELECT CAL_Day, CAL_Month, CAL_Year, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                               "CAL_Order_Sequence FROM CALLS WHERE CAL_Caller_Customer = ? AND CAL_Call_Type = 0 "
                               "ORDER BY CAL_Sequence DESC")};
    case 1:
        return {QStringLiteral("SELECT ORH_Sequence, ORH_Action_Date, ORH_Status, ORH_Order_Total, ORH_Order_VAT, "
                               "ORH_Grand_Total, ORH_Total_Collected, ORH_Toll_Collected, ORH_Cancel_Reason FROM ORDERS_H "
                               "WHERE ORH_Customer = ? ORDER BY ORH_Sequence DESC")};
    case 2:
        // Two statements whose positions matter: the first gives the carried amounts that open the
        // account, the second the vouchers. The voucher order must stay fixed, since each row's
        // balance builds on the row before.
        return {QStringLiteral("SELECT CST_Carried_Debit, CST_Carried_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"),
                QStringLiteral("SELECT VCH_Date, VCH_Sequence, VCH_Sub_Sequence, VCH_Statement, VCH_Source_Record_Type, "
                               "VCH_Source_Record_Sequence, VCH_Debit, VCH_Credit FROM VOUCHERS "
                               "WHERE VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = ? "
                               "ORDER BY VCH_Sequence, VCH_Sub_Sequence")};
    case 3:
        // The joins are inner, so an order line whose item has no ITEMS record does not appear.
        // The text breaks off after "AND " to take the merged-bill condition, which needs the "H."
        // prefix to match the alias used here.
        return {QStringLiteral("SELECT I.ITM_Sequence, I.ITM_User_Code, I.ITM_Description, I.ITM_Unit, "
                               "COUNT(D.ORD_Sequence), SUM(D.ORD_Qty_6), SUM(D.ORD_Total_Price) "
                               "FROM ORDERS_D D, ORDERS_H H, ITEMS I WHERE H.ORH_Sequence = D.ORD_Sequence "
                               "AND D.ORD_Item_Sequence = I.ITM_Sequence AND H.ORH_Customer = ? AND ")
                    // A merged bill's lines are counted on the bill they went to.
                    + CountedOrders::Not_Merged_Away(QStringLiteral("H."))
                    + QStringLiteral(" GROUP BY I.ITM_Sequence, I.ITM_User_Code, I.ITM_Description, I.ITM_Unit "
                               "ORDER BY I.ITM_Sequence")};
    default:
        return CarriedDepositsLogic::Statements();
    }
}

// Shares has one entry fewer than Captions, because column 0, the picture or row number column,
// takes no share of the width. The shares of each tab add up to 1. Tabs without an order column
// leave Link_Column at -1.
H::Grid CustomerHistoryLogic::Empty_Grid(int tab)
{
    Grid g;
    switch (tab) {
    case 0:
        g.Captions = {QString(), QStringLiteral("Sıra No"), QStringLiteral("Tarih"), QStringLiteral("Saat"),
                      QStringLiteral("Telekom ID"), QStringLiteral("Sipariş No")};
        g.Shares = {0.1, 0.2, 0.2, 0.3, 0.2};
        g.Link_Column = 5;
        break;
    case 1:
        g.Captions = {QString(), QStringLiteral("S.No"), QStringLiteral("Tarih"), QStringLiteral("Sip.No"),
                      QStringLiteral("S.Durumu"), QStringLiteral("Net Sip.Tut."), QStringLiteral("KDV"),
                      QStringLiteral("Top.Sip.Tut."), QStringLiteral("Tahsil Edildi?"), QStringLiteral("Tahsil.Top."),
                      QStringLiteral("Sip.Bakiyesi")};
        g.Shares = {0.05, 0.1, 0.05, 0.15, 0.1, 0.1, 0.12, 0.1, 0.11, 0.12};
        g.Link_Column = 3;
        break;
    case 2:
        g.Captions = {QString(), QStringLiteral("S.No"), QStringLiteral("Tarih"), QStringLiteral("Yev.No"),
                      QStringLiteral("Açıklama"), QStringLiteral("İlgili Sipariş"), QStringLiteral("Borçlu Tutar"),
                      QStringLiteral("Alacaklı Tutar"), QStringLiteral("Bakiye")};
        g.Shares = {0.05, 0.1, 0.05, 0.25, 0.1, 0.15, 0.15, 0.15};
        g.Link_Column = 5;
        break;
    case 3:
        g.Captions = {QString(), QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Sipariş Adedi"),
                      QStringLiteral("Toplam Miktar"), QStringLiteral("Toplam Tutar"), QStringLiteral("Ort.Fiyat")};
        g.Shares = {0.1, 0.3, 0.15, 0.15, 0.15, 0.15};
        break;
    default:
        g.Captions = {QString(), QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Devreden"),
                      QStringLiteral("Top.Sevk Edilen"), QStringLiteral("Top.Boş Alınan"), QStringLiteral("Bakiye (Zimmet)")};
        g.Shares = {0.1, 0.42, 0.12, 0.12, 0.12, 0.12};
        break;
    }
    return g;
}

// Any tab outside 0 to 3, not just 4, ends in the deposit list. Statements and Empty_Grid use the
// same default, so a new tab must be added to all three.
H::Grid CustomerHistoryLogic::Load(int tab, long customer)
{
    switch (tab) {
    case 0:
        return Load_Customer_Calls(customer);
    case 1:
        return Load_Customer_Orders(customer);
    case 2:
        return Load_Customer_Statement(customer);
    case 3:
        return Load_Item_Totals(customer);
    default:
        return Load_Deposit_Tracking(customer);
    }
}

H::Grid CustomerHistoryLogic::Load_Customer_Calls(long customer)
{
    Grid g = Empty_Grid(0);
    QSqlQuery q = m_db.query(Statements(0)[0],
                             {qlonglong(customer)});
    int n = 0;
    while (q.next()) {
        Row r;
        Cell pic = cell(QString(), Align::Centre);
        pic.Image = Picture::Up;
        // A null order number reads as 0, which Order_Link in turn reports as no order.
        Cell order = count(q.value(6).toLongLong());
        order.Link = true;
        // The text comes straight from the stored day, month and year, so it is filled even when
        // they form no real date: 5, 3 and 2024 give "05/03/2024".
        Cell day = cell(two(q.value(0).toInt()) + QLatin1Char('/') + two(q.value(1).toInt()) + QLatin1Char('/')
                            + QStringLiteral("%1").arg(q.value(2).toInt(), 4, 10, QLatin1Char('0')),
                        Align::Centre);
        // The cell becomes a typed date just for a day that exists; 31/02 keeps its text and is
        // exported as a string.
        const QDate called(q.value(2).toInt(), q.value(1).toInt(), q.value(0).toInt());
        if (called.isValid()) {
            day.Kind = Value_Kind::Date;
            day.Day = called;
        }
        r.Cells = {pic,
                   count(++n),
                   day,
                   cell(two(q.value(3).toInt()) + QLatin1Char(':') + two(q.value(4).toInt()), Align::Centre),
                   cell(Texts::rightTrimmed(q.value(5).toString()), Align::Centre),
                   order};
        g.Rows.push_back(std::move(r));
    }
    return g;
}

// Lists the orders from the highest sequence down and closes with a totals row, which is present,
// with zero amounts, even for a customer without orders.
H::Grid CustomerHistoryLogic::Load_Customer_Orders(long customer)
{
    Grid g = Empty_Grid(1);
    // Takes the place of a missing profile so that the reference below always has an object to
    // refer to.
    static const ModuleLocalization::Localization kNone;
    const ModuleLocalization::Localization& profile = m_env.Profile ? *m_env.Profile : kNone;
    const int style = m_env.Application_Style_Index;
    QSqlQuery q = m_db.query(Statements(1)[0],
                             {qlonglong(customer)});
    Money sums[5];
    int n = 0;
    // Keeps the formatted text and the number together, so the screen and the exported sheet are
    // fed from the same amount.
    auto amount = [this](Money m) {
        return number(CustomerCardLogic::Format_Amount(m, m_env.Locale), Value_Kind::Amount, m.toDouble());
    };
    while (q.next()) {
        const int status = q.value(2).toInt();
        const Money net = Money::fromVariant(q.value(3));
        const Money vat = Money::fromVariant(q.value(4));
        const Money grand = Money::fromVariant(q.value(5));
        const Money collected = Money::fromVariant(q.value(6));
        const QString reason = Texts::rightTrimmed(q.value(8).toString());
        const bool merged = CountedOrders::Is_Merged_Away(status, reason);
        // Nothing is owed on a cancelled or merged order; a merged one's amounts are summed on
        // the bill its lines went to.
        const Money open = CountedOrders::Owed(status, grand, collected);
        // The order here must match the column list that places the sums in the totals row.
        const Money values[5] = {net, vat, grand, collected, open};
        // A merged order is still listed with its own amounts and is left out of the sums alone,
        // so the totals can be lower than the visible rows added up.
        if (!merged)
            for (int i = 0; i < 5; ++i)
                sums[i] += values[i];
        Row r;
        Cell pic = cell(QString(), Align::Centre);
        // The tests run in order: 0 to 7 point down, 8 points up, 9 shows the cancel picture
        // unless the order was merged away, and any other status has no picture.
        pic.Image = status >= 0 && status <= 7 ? Picture::Down
            : status == 8                      ? Picture::Up
            : status == 9 && !merged           ? Picture::Cancel
                                               : Picture::None;
        Cell order = count(q.value(0).toLongLong());
        order.Link = true;
        // A merged order shows its stored reason in place of a status name. Otherwise both indexes
        // are checked before the lookup, and a status or style outside its range gives an empty
        // text.
        const QString statusText = merged ? reason
            : status >= 0 && status <= 9 && style >= 0 && style < int(profile.App_Styles.size())
            ? profile.App_Styles[size_t(style)].OSTDESCS[size_t(status)]
            : QString();
        r.Cells = {pic,
                   count(++n),
                   dateCell(m_db.dialect(), q.value(1)),
                   order,
                   cell(statusText),
                   amount(net),
                   amount(vat),
                   amount(grand),
                   cell(q.value(7).toInt() != 0 ? QStringLiteral("Evet") : QString(), Align::Centre),
                   amount(collected),
                   amount(open)};
        g.Rows.push_back(std::move(r));
    }
    // Positions of net, VAT, grand total, collected and open amount in the cells above. Column 8
    // is skipped because it holds the yes mark, not an amount.
    const int columns[5] = {5, 6, 7, 9, 10};
    std::vector<std::pair<int, Cell>> totals;
    for (int i = 0; i < 5; ++i)
        totals.emplace_back(columns[i], amount(sums[i]));
    appendTotals(g, 11, totals);
    return g;
}

// Zero counts as a debit and gets the "B"; a balance below zero takes its marking from
// Format_Balance.
QString CustomerHistoryLogic::Final_Balance_Text(Money balance, const QLocale& locale)
{
    return balance < Money() ? CustomerCardLogic::Format_Balance(balance, locale)
                             : CustomerCardLogic::Format_Amount(balance, locale) + QLatin1Char('B');
}

// Starts from the carried amounts and adds the vouchers one by one, so the balance after each row
// equals all debits so far minus all credits so far. Carried 100 and 30 open at 70; a debit of 50
// makes 120, a credit of 200 makes -80, and the totals row shows 150, 230 and -80.
H::Grid CustomerHistoryLogic::Load_Customer_Statement(long customer)
{
    Grid g = Empty_Grid(2);
    const QVariant key = qlonglong(customer);
    Money debit, credit;
    {
        // The block ends this query's life before the voucher query starts. Without a customer
        // record both amounts stay zero and the vouchers are still listed.
        QSqlQuery c = m_db.query(Statements(2)[0],
                                 {key});
        if (c.next()) {
            debit = Money::fromVariant(c.value(0));
            credit = Money::fromVariant(c.value(1));
        }
    }
    auto amount = [this](Money m) {
        return number(CustomerCardLogic::Format_Amount(m, m_env.Locale), Value_Kind::Amount, m.toDouble());
    };
    auto running = [this](Money m) {
        return number(CustomerCardLogic::Format_Balance(m, m_env.Locale), Value_Kind::Balance, m.toDouble());
    };
    Money balance = debit - credit;
    Row opening;
    opening.Cells = {cell(QString()),
                     cell(QStringLiteral("-"), Align::Centre),
                     cell(QStringLiteral("--"), Align::Centre),
                     cell(QStringLiteral("--"), Align::Centre),
                     cell(QStringLiteral("HESAP AÇILIŞI")),
                     cell(QString()),
                     amount(debit),
                     amount(credit),
                     amount(balance)};
    g.Rows.push_back(std::move(opening));
    QSqlQuery q = m_db.query(Statements(2)[1],
                             {key});
    // The opening row counts as number 1 although it shows a dash, so the first voucher is
    // numbered 2.
    int n = 1;
    while (q.next()) {
        const Money d = Money::fromVariant(q.value(6));
        const Money c = Money::fromVariant(q.value(7));
        // These sums began with the carried amounts, so the totals row includes the opening and
        // not the vouchers alone.
        debit += d;
        credit += c;
        balance += d - c;
        Row r;
        Cell pic = cell(QString(), Align::Centre);
        pic.Image = Picture::Up;
        Cell order = cell(QStringLiteral("-"), Align::Centre);
        // Just a voucher that came from an order carries a linked number; the others keep the
        // dash, which Order_Link reads as 0.
        if (Texts::rightTrimmed(q.value(4).toString()) == QLatin1StringView("ORDERS")) {
            order = count(q.value(5).toLongLong());
            order.Link = true;
        }
        // The journal number is padded to three digits and the sub-number to two: 7 and 2 give
        // "007-02", while 1234 is not shortened.
        r.Cells = {pic,
                   count(++n),
                   dateCell(m_db.dialect(), q.value(0)),
                   cell(QStringLiteral("%1").arg(q.value(1).toLongLong(), 3, 10, QLatin1Char('0')) + QLatin1Char('-')
                            + two(q.value(2).toInt()),
                        Align::Centre),
                   cell(Texts::rightTrimmed(q.value(3).toString())),
                   order,
                   amount(d),
                   amount(c),
                   running(balance)};
        g.Rows.push_back(std::move(r));
    }
    // The positions are those of debit, credit and balance in the rows above. The closing balance
    // has its own kind so that the sheet, too, can mark a debit with "B".
    appendTotals(g, 9,
                 {{6, amount(debit)},
                  {7, amount(credit)},
                  {8, number(Final_Balance_Text(balance, m_env.Locale), Value_Kind::Final_Balance, balance.toDouble())}});
    return g;
}

QString CustomerHistoryLogic::quantity(double value, int unit) const
{
    static const ModuleLocalization::Localization kNone;
    // The unit's format, keeping decimals it does not show: 2,5 of a "#0" unit is not 3.
    return Regional::Unit_Quantity_Text(value, ModuleLocalization::Unit_Format(m_env.Profile ? *m_env.Profile : kNone, unit));
}

// One row per item, in item order, with all cells aligned left against the helpers' defaults; this
// list has no totals row.
H::Grid CustomerHistoryLogic::Load_Item_Totals(long customer)
{
    Grid g = Empty_Grid(3);
    // Order lines of every status count.
    QSqlQuery q = m_db.query(Statements(3)[0], {qlonglong(customer)});
    int n = 0;
    while (q.next()) {
        const double qty = q.value(5).toDouble();
        const Money total = Money::fromVariant(q.value(6));
        Row r;
        // A quantity of 0 has no average price; dividing by it ended the whole list.
        // Amounts as every grid writes money.
        const Money averagePrice = qty == 0 ? Money() : Money::fromDouble(total.toDouble() / qty);
        // The dash is a plain text cell, so the sheet gets no false zero price. Otherwise the
        // price is the summed amount over the summed quantity: 150.00 for 4 gives 37.50.
        const Cell average = qty == 0 ? cell(QStringLiteral("-"))
                                      : number(Regional::Money_Text(averagePrice), Value_Kind::Amount, averagePrice.toDouble(),
                                               Align::Left);
        r.Cells = {count(++n, Align::Left),
                   cell(Texts::rightTrimmed(q.value(1).toString())),
                   cell(Texts::rightTrimmed(q.value(2).toString())),
                   count(q.value(4).toLongLong(), Align::Left),
                   number(quantity(qty, q.value(3).toInt()), Value_Kind::Quantity, qty, Align::Left),
                   number(Regional::Money_Text(total), Value_Kind::Amount, total.toDouble(), Align::Left),
                   average};
        g.Rows.push_back(std::move(r));
    }
    return g;
}

H::Grid CustomerHistoryLogic::Load_Deposit_Tracking(long customer)
{
    Grid g = Empty_Grid(4);
    // Built anew for each call, so nothing is carried over from another customer. It must load
    // before rows() is read.
    CarriedDepositsLogic deposits(m_db, m_env.Profile, m_env.Locale);
    deposits.Load_Carried_Deposits(customer);
    const QString none = QStringLiteral("-");
    for (const CarriedDepositsLogic::Row& d : deposits.rows()) {
        const CarriedDepositsLogic::Figures f = CarriedDepositsLogic::Deposit_Figures(d.Carried, d.Delivered, d.Returned);
        Row r;
        Cell pic = cell(QString(), Align::Centre);
        pic.Image = Picture::Up;
        // Decides for both the delivered and the returned column: without a delivery, both show a
        // dash.
        const bool sent = d.Delivered > 0;
        // Made afresh for each row because it formats with that row's unit. A figure not shown
        // becomes a text cell, so the export writes a dash and no number.
        auto figure = [&](bool shown, double value) {
            return shown ? number(quantity(value, d.Unit), Value_Kind::Quantity, value) : cell(none, Align::Right);
        };
        r.Cells = {pic,
                   cell(d.User_Code),
                   cell(d.Description),
                   figure(d.Stored, d.Carried),
                   figure(sent, d.Delivered),
                   figure(sent, d.Returned),
                   figure(f.Shown, f.Balance)};
        g.Rows.push_back(std::move(r));
    }
    return g;
}

// Reads just the leading digits, so "123 x" gives 123, while "-" and "-5" give 0 because they do
// not begin with a digit.
long CustomerHistoryLogic::Order_Link(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    // isDigit also accepts digits of other scripts; the second test limits the match to 0 to 9.
    while (end < t.size() && t.at(end).isDigit() && t.at(end).unicode() < 128)
        ++end;
    // The longest 32-bit value has ten digits, and ten digits always fit the 64-bit conversion
    // below. Leading zeros count towards the length.
    if (end == 0 || end > 10)
        return 0;
    const qlonglong v = t.left(end).toLongLong();
    // 2147483647 is accepted; 2147483648 gives 0.
    return v > std::numeric_limits<qint32>::max() ? 0 : long(v);
}

// Typed values are preferred to the shown text, so the sheet can calculate with them. Pictures,
// colours, links and the bold of totals are not carried over.
bool CustomerHistoryLogic::Export_Grid(const Grid& grid, const QString& path, QString* error)
{
    Spreadsheet::Writer w(path);
    for (int c = 0; c < grid.Captions.size(); ++c)
        if (!grid.Captions[c].isEmpty())
            w.writeText(0, c, grid.Captions[c], true);
    // Sheet row 2 is the grid's separator row, left empty.
    int row = 2;
    for (const Row& r : grid.Rows) {
        for (size_t c = 0; c < r.Cells.size(); ++c) {
            const Cell& item = r.Cells[c];
            const QString format = sheetFormat(item.Kind);
            if (item.Kind == Value_Kind::Date) {
                // When the writer does not accept the day, control falls through to the text below
                // and the cell is not lost.
                if (w.writeDate(row, int(c), item.Day, format))
                    continue;
            } else if (!format.isEmpty() && std::isfinite(item.Number)) {
                // Reached for finite numbers alone; an infinite or undefined one is written as its
                // text instead.
                w.writeNumber(row, int(c), item.Number, format);
                continue;
            }
            if (!item.Text.isEmpty())
                w.writeText(row, int(c), item.Text);
        }
        // Advances even when no cell was written, which keeps the separator above the totals as an
        // empty sheet row.
        ++row;
    }
    // The result of closing the workbook is the result of the whole export.
    return w.close(error);
}

// Makes one pass over the customer's orders to collect sums, counts and the first and last date,
// then derives the figures from them. The current balance and the collection gauge rest on the
// customer's stored totals and not on these orders.
H::Figures CustomerHistoryLogic::Calculate_Customer_Figures(long customer)
{
    const QVariant key = qlonglong(customer);
    Money debit, credit;
    {
        QSqlQuery c = m_db.query(QStringLiteral("SELECT CST_Total_Debit, CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"), {key});
        if (c.next()) {
            debit = Money::fromVariant(c.value(0));
            credit = Money::fromVariant(c.value(1));
        }
    }
    // A merged bill is counted on the bill its lines went to, never as a cancellation.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Status, ORH_Action_Date, ORH_Grand_Total, ORH_Note_Complaint FROM ORDERS_H "
                               "WHERE ORH_Customer = ? AND ") + CountedOrders::Not_Merged_Away(),
                             {key});
    Money all, delivered, cancelled;
    // This local name hides the count helper for cells inside this method.
    int count = 0, deliveredCount = 0, cancelledCount = 0, complaints = 0;
    QDate first, last;
    while (q.next()) {
        const int status = q.value(0).toInt();
        const QDate date = m_db.dialect().readDateTime(q.value(1)).date();
        const Money grand = Money::fromVariant(q.value(2));
        // Orders of every status enter the overall count and sum, so delivered and cancelled
        // together can come to less than the whole.
        ++count;
        all += grand;
        if (status == 8) {
            ++deliveredCount;
            delivered += grand;
        } else if (status == 9) {
            ++cancelledCount;
            cancelled += grand;
        }
        // An order without a readable date still counts in the sums and is ignored for the first
        // and last date alone.
        if (date.isValid()) {
            if (!first.isValid() || date < first)
                first = date;
            if (!last.isValid() || date > last)
                last = date;
        }
        // A note made up of blanks is not a complaint.
        if (!q.value(3).isNull() && !q.value(3).toString().trimmed().isEmpty())
            ++complaints;
    }
    // Counts calendar months and ignores the day: November 2023 to February 2024 is 12 * 1 + (2 -
    // 11) = 3, and 31 January to 1 February is 1. Both dates are set together, so testing the
    // first is enough.
    const int age = first.isValid() ? 12 * (last.year() - first.year()) + (last.month() - first.month()) : 0;
    const double frequency = count > 0 ? double(age) / count : 0;
    const Money basket = count > 0 ? Money::fromDouble(all.toDouble() / count) : Money();

    // Money as every window writes it; the frequency is a count per month with two decimals.
    auto amount = [](Money m) { return Regional::Money_Text(m); };
    auto countSuffix = [](int n) { return QStringLiteral("   (") + QString::number(n) + QStringLiteral(" Adet Sipariş)"); };
    auto date = [](const QDate& d) { return d.isValid() ? Regional::Short_Date(d) : QString(); };
    Figures f;
    // The window's order of rows; the entry without caption or value is a blank line between the
    // money block and the rest.
    f.Rows = {
        {QStringLiteral("Güncel Hesap Bakiyesi"), true, amount(debit - credit), {}},
        {QStringLiteral("       Siparişler Toplamı"), false, amount(all), countSuffix(count)},
        {QStringLiteral("       Satışlar Toplamı"), false, amount(delivered), countSuffix(deliveredCount)},
        {QStringLiteral("       İptaller Toplamı"), false, amount(cancelled), countSuffix(cancelledCount)},
        {QString(), false, QString(), QString()},
        {QStringLiteral("İlk Sipariş Tarihi"), true, date(first), {}},
        {QStringLiteral("Son Sipariş Tarihi"), true, date(last), {}},
        {QStringLiteral("Müşteri Yaşı"), true, QString::number(age), QStringLiteral("   (Ay)")},
        {QStringLiteral("Ortalama Sipariş Sıklığı"), true, Regional::Quantity_Text(frequency, 2),
         QStringLiteral("   (Sipariş / Ay)")},
        {QStringLiteral("Sepet Ortalaması"), true, amount(basket), {}},
        {QStringLiteral("Şikayet Kaydı Sayısı"), true, QString::number(complaints), {}},
    };
    // The cancelled share of the summed order amounts: 250 of 1000 gives 25. The test also
    // prevents a division by zero.
    f.Cancel_Tendency = all > Money() ? percent((long double)cancelled.toDouble() / all.toDouble()) : 0;
    // Without a positive debit there was nothing to collect, which counts as full success. Credit
    // of 1200 against a debit of 1000 gives 120.
    f.Collection_Success = debit > Money() ? percent((long double)credit.toDouble() / debit.toDouble()) : 100;
    return f;
}

// The text is not held to the dial's range, so a gauge can read 120 while its sector stays at a
// full turn.
QString CustomerHistoryLogic::Gauge_Text(qint32 percent)
{
    return Regional::Percent_Text(double(percent));
}

int CustomerHistoryLogic::Sweep_Degrees(qint32 percent)
{
    const double sweep = std::nearbyint(double(percent) * 3.6);
    // Held as a double before the cast, since a very large percentage times 3.6 would not fit an
    // int. 87 gives 313.2 and so 313 degrees, 120 gives 432 and is held at 360, and a negative
    // percentage gives 0.
    return int(std::clamp(sweep, 0.0, 360.0));
}

/*
 * Turns database rows into finished texts for printing, so that what leaves here is strings filed
 * under a code and a row. The order, invoice, receipt and balance builders read their main record
 * first and return with Found false when it is missing. The dispatch waybill decides that from its
 * lines instead, and the labels come back as one list per joined row. Head values sit at row 0 and
 * repeated ones count from row 1. What the tables do not hold, such as the time, the currency
 * symbols and the pay type names, comes in through Preparation_Context.
 */
#include "DocumentPreparation.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "MoneyText.h"
#include "OrderQuantities.h"
#include "OrderSlipTotals.h"
#include "Regional.h"
#include "SqlDialect.h"
#include "YaziIle.h"

#include <QSqlQuery>

namespace PrintForms {

namespace {

// Sets an option's text in under its item, since both are added under the same code 407.
const QString kOptionPrefix = QStringLiteral("     -");

// A database NULL becomes an empty text, which callers can test with isEmpty().
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The stored form of a date is left to the dialect. A NULL or unreadable date gives an empty text
// instead of a formatted invalid date.
QString shortDate(const Database& db, const QVariant& v)
{
    const QDate d = v.isNull() ? QDate() : db.dialect().readDate(v);
    return d.isValid() ? Regional::Short_Date(d) : QString();
}

QString twoDigits(const QVariant& v)
{
    return QStringLiteral("%1").arg(v.toInt(), 2, 10, QLatin1Char('0'));
}

// Hour 9 and minute 5 give "09:05". A NULL counts as 0 through toInt(), so a missing time prints
// as "00:00" and not as an empty text.
QString clock(const QVariant& hour, const QVariant& minute)
{
    return twoDigits(hour) + QLatin1Char(':') + twoDigits(minute);
}

// A number without a fixed number of decimals, in the Turkish form.
QString plainNumber(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // Without grouping, 1250 stays "1250". Fifteen significant digits with 'g' drop trailing zeros
    // and hide binary rounding noise: 2.5 gives "2,5", 3.0 gives "3", and 0.1 + 0.2 gives "0,3".
    QLocale l = Regional::Turkish();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v.toDouble(), 'g', 15);
}

// Unlike Format_Amount this keeps no fixed decimals: 12.50 comes out as "12,5". The detour through
// Money reads the column the same way as the other amounts.
QString plainMoney(const QVariant& v)
{
    return v.isNull() ? QString() : plainNumber(Money::fromVariant(v).toDouble());
}

void add(std::vector<Field_Value>& out, int code, int row, const QString& value)
{
    out.push_back({code, row, value});
}

// Without a profile both currency symbols are empty texts, so the amount can still be written out.
QString words(const Preparation_Context& ctx, Money amount)
{
    return YaziIle(amount, ctx.Profile ? ctx.Profile->Currency_Symbol : QString(),
                   ctx.Profile ? ctx.Profile->Currency_Symbol_2 : QString());
}

} // namespace

Preparation_Context Context_Of(const AppContext& app)
{
    Preparation_Context ctx;
    // A pointer into the application, not a copy: the context must not outlive it, and later
    // changes to the profile show through. The names and the time below are copies taken at this
    // call.
    ctx.Profile = &app.Profile;
    for (size_t i = 0; i < ctx.Pay_Type_Names.size(); ++i)
        ctx.Pay_Type_Names[i] = app.Decoded.Pay_Type_List[i].Name;
    ctx.Now = QDateTime::currentDateTime();
    return ctx;
}

QString Format_Amount(Money amount, bool leadingZero, bool grouping)
{
    // The format is a local copy, so setting Leading_Zero does not touch the preset. With the
    // leading zero 0.5 gives "0,50", without it ",50".
    MoneyText::Format format = grouping ? MoneyText::Grouped() : MoneyText::Plain();
    format.Leading_Zero = leadingZero;
    return MoneyText::Text(amount, format);
}

QString Format_Balance(Money amount)
{
    // Negated before formatting, so that no minus sign stands inside the brackets: -12.50 gives
    // "(12,50)", while zero takes the plain branch.
    if (amount < Money())
        return QLatin1Char('(') + Format_Amount(-amount, true, false) + QLatin1Char(')');
    return Format_Amount(amount, true, false);
}

long Get_Daily_Order_Sequence(Database& db, const QDate& date, long order)
{
    return ModuleGeneral::Daily_Order_Number(db, date, order);
}

// Works in three steps: the head with its customer, the totals, then the lines with their options.
// Values of the head go to row 0; one row counter runs through items, options and the discount.
Prepared_Values Order_Fiche_Values(Database& db, const Preparation_Context& ctx, long order)
{
    Prepared_Values out;
    // The customer is joined without LEFT, so an order whose customer record is gone gives no row
    // and is reported as not found.
    QSqlQuery h = db.query(
        QStringLiteral("SELECT ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, CST_Name, CST_Sequence, "
                       "ORH_Delivery_Address, ORH_Address_Description, ORH_Sequence, ORH_Target_Date, "
                       "ORH_Target_Hour, ORH_Target_Minute, ORH_Porter_Employee, CST_Subscriber_Code, ORH_Note, "
                       "ORH_Order_Total, ORH_PayMethod "
                       "FROM ORDERS_H, CUSTOMERS WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                       "AND ORH_Sequence = ?"),
        {qlonglong(order)});
    if (!h.next())
        return out;
    out.Found = true;
    auto& v = out.Values;
    // The ordering puts the number with the lowest sub sequence first, which is the one wanted
    // when a customer has several.
    const QVariant phone = db.scalar(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ? "
                                                    "ORDER BY CLI_Sub_Sequence"),
                                     {h.value(4)});
    // Employee 0 is the seeded administrator, never a courier: an order without one names none.
    const qlonglong porter = h.value(11).toLongLong();
    const QVariant courier =
        porter > 0 ? db.scalar(QStringLiteral("SELECT EMP_Name FROM EMPLOYEES WHERE EMP_Sequence = ?"), {porter}) : QVariant();
    // Kept as a date beside the printed text because the daily number is looked up by day. A NULL
    // leaves an invalid date for that lookup.
    const QDate action = h.value(0).isNull() ? QDate() : db.dialect().readDate(h.value(0));
    add(v, 401, 0, shortDate(db, h.value(0)));
    add(v, 402, 0, clock(h.value(1), h.value(2)));
    add(v, 403, 0, text(h.value(3)));
    add(v, 404, 0, text(phone));
    add(v, 405, 0, text(h.value(5)));
    add(v, 406, 0, text(h.value(6)));
    add(v, 413, 0, text(h.value(7)));
    add(v, 414, 0, QString::number(Get_Daily_Order_Sequence(db, action, order)));
    add(v, 415, 0, shortDate(db, h.value(8)));
    add(v, 416, 0, clock(h.value(9), h.value(10)));
    add(v, 417, 0, text(courier));
    add(v, 418, 0, text(h.value(12)));
    add(v, 419, 0, text(h.value(13)));
    // With its decimals, as the lines' amounts: a bare "39" read as a count.
    add(v, 411, 0, h.value(14).isNull() ? QString() : Format_Amount(Money::fromVariant(h.value(14)), true, false));
    // NULL becomes -1, which fails the range check below just as 8 would. Both print "--" and
    // neither reaches the array of eight names.
    const int pay = h.value(15).isNull() ? -1 : h.value(15).toInt();
    add(v, 412, 0, pay >= 0 && pay <= 7 ? ctx.Pay_Type_Names[size_t(pay)] : QStringLiteral("--"));
    // Lets go of the head query before further statements run. Its columns have been copied into
    // values by now; h must not be read after this.
    h = QSqlQuery();
    // 411 stays the net before VAT for the designs that print it; the shipped slip prints what
    // the customer owes and how it was paid.
    const OrderSlipTotals::Totals totals = OrderSlipTotals::Read(db, order);
    add(v, 423, 0, Format_Amount(totals.Owed(), true, false));
    add(v, 424, 0, OrderSlipTotals::Paid_By(totals, pay, [&](int type) { return ctx.Pay_Type_Names[size_t(type)]; }));

    // Row 0 belongs to the head, so lines start at 1.
    int row = 1;
    bool first = true;
    int previous = 0;
    // The join on options returns a line once per option, and once with a NULL option when it has
    // none. Ordering by line keeps those rows together, which the comparison with `previous`
    // relies on. A line with options A and B fills row 1 with the item, rows 2 and 3 with the
    // options, and the next line starts at row 4.
    db.forEachRow(
        QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price, ORD_VAT_Ratio, "
                       "ORD_Total_VAT, ITM_User_Code, ITM_Description, ITM_Unit, OPR_Description, ITM_Sequence, "
                       "ORD_Qty_6 "
                       "FROM ((ORDERS_D LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence) "
                       "LEFT JOIN OPROPERTIES ON OPROPERTIES.OPR_Order_Sequence = ORDERS_D.ORD_Sequence "
                       "AND OPROPERTIES.OPR_OrdLine_Sequence = ORDERS_D.ORD_Sub_Sequence) "
                       "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence, OPR_Sub_Sequence"),
        {qlonglong(order)}, [&](const QSqlQuery& q) {
            const int sub = q.value(0).toInt();
            // `first` is needed because a first line numbered 0 would equal the starting value of
            // `previous` and lose its item row.
            if (first || sub != previous) {
                // ITM_Sequence is NULL when the join found no item. The unit then falls back to 0.
                const bool item = !q.value(11).isNull();
                const QString code = text(q.value(7));
                // An item with a user code prints as code-description. Without one, the item code
                // stored on the order line comes first with no dash, and it stands alone when the
                // item record is missing.
                const QString name = code.isEmpty() ? text(q.value(1)) + text(q.value(8))
                                                    : code + QLatin1Char('-') + text(q.value(8));
                add(v, 407, row, name);
                // A portion and its count, or an amount (a weight as the weight), whoever wrote the line.
                static const ModuleLocalization::Localization none;
                // Static, so that the reference stays valid when the context has no profile.
                const ModuleLocalization::Localization& profile = ctx.Profile ? *ctx.Profile : none;
                const int unit = item ? q.value(9).toInt() : 0;
                // The first two quantities turn a NULL into 0 through toFloat(), while the last is
                // handed over as a variant and keeps its NULL.
                const OrderQuantities::Point_Of_Sale_Entry read = OrderQuantities::Point_Of_Sale_Reading(
                    profile, unit, q.value(2).toFloat(), q.value(3).toFloat(), q.value(12));
                const OrderQuantities::Shown_Columns shown =
                    OrderQuantities::Shown_Texts(profile, unit, read.Qty_1, read.Qty_2);
                add(v, 408, row, shown.Portion);
                add(v, 409, row, shown.Quantity);
                // Line amounts go without the leading zero, so 0.5 prints as ",50" here but as
                // "0,50" in the VAT column.
                add(v, 410, row, Format_Amount(Money::fromVariant(q.value(4)), false, false));
                // The percent sign stands in front, as Turkish writes it: a ratio of 18 gives
                // "%18".
                add(v, 421, row,
                    QLatin1Char('%') + Regional::Pattern_Number(q.value(5).toDouble(), QStringLiteral("#0")));
                add(v, 422, row, Format_Amount(Money::fromVariant(q.value(6)), true, false));
                // Moves on before the option is handled, so the option that came with this same
                // record lands on the row below the item.
                ++row;
            }
            first = false;
            previous = sub;
            const QString option = text(q.value(10));
            if (!option.isEmpty())
                add(v, 407, row++, kOptionPrefix + option);
        });
    // The discount takes the first free row after items and options and is negated, so it reads as
    // a deduction in the amount column. A zero discount adds no row.
    if (totals.Discount != Money()) {
        add(v, 407, row, OrderSlipTotals::Discount_Caption());
        add(v, 410, row, Format_Amount(-totals.Discount, false, false));
    }
    return out;
}

// One list is made per joined row: an order with two lines and one call gives two. Thanks to the
// outer joins an order without lines still gives one, lacking the item values. An unknown order
// gives an empty result.
std::vector<std::vector<Field_Value>> Item_Label_Values(Database& db, const Preparation_Context&, long order)
{
    std::vector<std::vector<Field_Value>> out;
    QSqlQuery q = db.query(
        QStringLiteral("SELECT ORH_Sequence, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, "
                       "ORH_Target_Hour, ORH_Target_Minute, CST_Subscriber_Code, CST_Name, CAL_Telekom_ID, "
                       "ITM_Description, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price, EMP_Name, ORH_Note "
                       "FROM (((((ORDERS_H "
                       "LEFT JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence) "
                       "LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence) "
                       "LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence) "
                       "LEFT JOIN CALLS ON ORDERS_H.ORH_Sequence = CALLS.CAL_Order_Sequence) "
                       "LEFT JOIN EMPLOYEES ON ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence) "
                       "WHERE ORDERS_H.ORH_Sequence = ? ORDER BY ORD_Sub_Sequence, CAL_Sequence"),
        {qlonglong(order)});
    // One slot per column of the SELECT, in its order. Adding a column means changing this size,
    // the loop bound below and the indexes used further down.
    struct Raw {
        QVariant values[16];
    };
    // The rows are copied out first so that the query can be released before the daily number is
    // looked up with a statement of its own.
    std::vector<Raw> rows;
    while (q.next()) {
        Raw r;
        for (int i = 0; i < 16; ++i)
            r.values[i] = q.value(i);
        rows.push_back(r);
    }
    q = QSqlQuery();
    // Every row belongs to the one order: its number within the day is looked up once.
    QString daily;
    for (const Raw& r : rows) {
        const QVariant* c = r.values;
        std::vector<Field_Value> v;
        // A null QString marks "not looked up yet"; QString::number() does not return one, so the
        // lookup does not repeat.
        if (daily.isNull()) {
            const QDate action = c[1].isNull() ? QDate() : db.dialect().readDate(c[1]);
            daily = QString::number(Get_Daily_Order_Sequence(db, action, order));
        }
        add(v, 701, 0, text(c[0]));
        add(v, 702, 0, daily);
        add(v, 703, 0, shortDate(db, c[1]));
        add(v, 704, 0, clock(c[2], c[3]));
        add(v, 705, 0, shortDate(db, c[4]));
        add(v, 706, 0, clock(c[5], c[6]));
        // A NULL leaves the code out of the list altogether, where codes 701 to 706 are added even
        // when their text is empty.
        const auto optional = [&](int code, const QVariant& value, const QString& shown) {
            if (!value.isNull())
                add(v, code, 0, shown);
        };
        optional(707, c[7], text(c[7]));
        optional(708, c[8], text(c[8]));
        optional(709, c[9], text(c[9]));
        optional(710, c[10], text(c[10]));
        optional(711, c[11], plainNumber(c[11]));
        optional(712, c[12], plainNumber(c[12]));
        optional(713, c[13], Format_Amount(Money::fromVariant(c[13]), true, true));
        optional(714, c[14], text(c[14]));
        optional(715, c[15], text(c[15]));
        out.push_back(std::move(v));
    }
    return out;
}

// Invoice and waybill share the offsets 1 to 11 on top of their base. Beyond those the codes part
// ways, because the invoice uses 112 to 116 for its totals, so the time and the unit name are
// picked by hand.
Prepared_Values Invoice_Values(Database& db, const Preparation_Context& ctx, long customer,
                               const std::vector<Invoice_Grid_Row>& grid, const Invoice_Totals& totals, bool waybill)
{
    Prepared_Values out;
    QSqlQuery q = db.query(QStringLiteral("SELECT CST_Name, CST_Invoice_Address, CST_Tax_Office, CST_Tax_Number, "
                                          "CST_Total_Debit, CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"),
                           {qlonglong(customer)});
    if (!q.next())
        return out;
    out.Found = true;
    auto& v = out.Values;
    const int base = waybill ? 200 : 100;
    // Name, address, tax office and tax number follow the order of the SELECT: 101 to 104, or 201
    // to 204 for a waybill.
    for (int i = 0; i < 4; ++i)
        add(v, base + 1 + i, 0, text(q.value(i)));
    const QString today = Regional::Short_Date(ctx.Now.date());
    add(v, base + 5, 0, today);
    add(v, base + 6, 0, today);
    add(v, waybill ? 212 : 117, 0, ctx.Now.toString(QStringLiteral("HH:mm")));
    if (!waybill) {
        // Debit minus credit: a customer who paid in more than was charged shows in brackets.
        add(v, 120, 0, Format_Balance(Money::fromVariant(q.value(4)) - Money::fromVariant(q.value(5))));
        add(v, 112, 0, Format_Amount(totals.Net, true, true));
        add(v, 113, 0, Format_Amount(totals.Discount, true, true));
        add(v, 114, 0, Format_Amount(totals.Vat, true, true));
        add(v, 115, 0, Format_Amount(totals.Grand, true, true));
        add(v, 116, 0, words(ctx, totals.Grand));
    }
    // Column of each code: item code, description, unit price, quantity, amount, unit name.
    const int columns[6] = {1, 2, 4, 3, 6, 7};
    // Runs parallel to `columns`, so both must be changed together. Price and quantity cross over:
    // grid column 4 goes to base + 9 and column 3 to base + 10.
    const int codes[6] = {base + 7, base + 8, base + 9, base + 10, base + 11, waybill ? 213 : 118};
    // A skipped row keeps its number: data in grid rows 1 and 3 is printed at rows 1 and 3, with
    // row 2 left blank. A row with too few cells gives empty texts through value().
    for (size_t row = 1; row < grid.size(); ++row) {
        if (!grid[row].Data)
            continue;
        for (int i = 0; i < 6; ++i)
            add(v, codes[i], int(row), grid[row].Cells.value(columns[i]));
    }
    return out;
}

Prepared_Values Mass_Dispatch_Waybill_Values(Database& db, const Preparation_Context& ctx, long fiche)
{
    Prepared_Values out;
    std::vector<Field_Value> lines;
    int row = 0;
    // The lines are read before the head because they decide whether there is a document: without
    // a non-mirror line that has an item, Found stays false.
    db.forEachRow(QStringLiteral("SELECT ITM_User_Code, ITM_Description, STD_Unit_Price, STD_Quantity, STD_Total_Price "
                                 "FROM STOCKS_D, ITEMS WHERE STOCKS_D.STD_Item_Sequence = ITEMS.ITM_Sequence "
                                 "AND STD_IsMirror = ") +
                      db.dialect().sqlFalse() + QStringLiteral(" AND STD_Sequence = ? ORDER BY STD_Sub_Sequence"),
                  {qlonglong(fiche)}, [&](const QSqlQuery& q) {
                      ++row;
                      add(lines, 207, row, text(q.value(0)));
                      add(lines, 208, row, text(q.value(1)));
                      add(lines, 209, row, plainMoney(q.value(2)));
                      add(lines, 210, row, plainNumber(q.value(3)));
                      add(lines, 211, row, plainMoney(q.value(4)));
                  });
    if (row == 0)
        return out;
    out.Found = true;
    auto& v = out.Values;
    // These are the customer codes that Invoice_Values fills on a waybill. They are present here,
    // but blank.
    for (int code = 201; code <= 204; ++code)
        add(v, code, 0, QString());
    const QString today = Regional::Short_Date(ctx.Now.date());
    add(v, 205, 0, today);
    add(v, 206, 0, today);
    add(v, 212, 0, ctx.Now.toString(QStringLiteral("HH:mm")));
    v.insert(v.end(), lines.begin(), lines.end());
    return out;
}

// The source key of a voucher means an order, a customer or an employee depending on the voucher
// type. A type not handled below leaves the party texts empty, and the receipt is still made.
Prepared_Values Pay_Receipt_Values(Database& db, const Preparation_Context& ctx, long voucher, long line)
{
    Prepared_Values out;
    QSqlQuery q = db.query(QStringLiteral("SELECT VCH_Voucher_Type, VCH_Source_Record_Sequence, VCH_Date, VCH_Credit, "
                                          "VCH_Debit FROM VOUCHERS WHERE VCH_Sequence = ? AND VCH_Sub_Sequence = ?"),
                           {qlonglong(voucher), qlonglong(line)});
    if (!q.next())
        return out;
    out.Found = true;
    const QString type = text(q.value(0));
    const qlonglong key = q.value(1).toLongLong();
    const QString date = shortDate(db, q.value(2));
    // Adding both columns gives the amount whichever side it was booked on: credit 50 and debit 0
    // give 50. It is rounded once here so that the figure and the words print the same amount.
    const Money amount = (Money::fromVariant(q.value(3)) + Money::fromVariant(q.value(4))).roundHalfUp2();
    q = QSqlQuery();

    QString party[4];
    const QString customerColumns =
        QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CST_Invoice_Address, CST_Tax_Office, CST_Tax_Number ");
    QString sql;
    // Here the key is an order, so the customer is reached through it; for customer payments the
    // key is the customer itself. Both statements return the same five columns and share the
    // reading below.
    if (type == QLatin1String("ORDER_REALIZATION"))
        sql = customerColumns + QStringLiteral("FROM ORDERS_H, CUSTOMERS WHERE ORDERS_H.ORH_Customer = "
                                               "CUSTOMERS.CST_Sequence AND ORH_Sequence = ?");
    else if (type == QLatin1String("PAY_FROM_CUSTOMER") || type == QLatin1String("PAY_TO_CUSTOMER"))
        sql = customerColumns + QStringLiteral("FROM CUSTOMERS WHERE CST_Sequence = ?");
    if (!sql.isEmpty()) {
        QSqlQuery p = db.query(sql, {key});
        if (p.next()) {
            // Subscriber code and name share the first slot, so five columns fit four codes and
            // the remaining ones are read from one further on.
            party[0] = text(p.value(0)) + QLatin1Char(' ') + text(p.value(1));
            for (int i = 1; i < 4; ++i)
                party[i] = text(p.value(i + 1));
        }
    } else if (type == QLatin1String("PAY_TO_EMPLOYEE") || type == QLatin1String("PAY_FROM_EMPLOYEE")) {
        party[0] = text(db.scalar(QStringLiteral("SELECT EMP_Name FROM EMPLOYEES WHERE EMP_Sequence = ?"), {key}));
    }
    auto& v = out.Values;
    for (int i = 0; i < 4; ++i)
        add(v, 301 + i, 0, party[i]);
    add(v, 305, 0, date);
    add(v, 306, 0, Format_Amount(amount, true, false));
    add(v, 307, 0, words(ctx, amount));
    return out;
}

// The join repeats the customer for each telephone number; reading just the first row takes the
// one with the lowest sub sequence.
Prepared_Values Bill_Info_Values(Database& db, const Preparation_Context& ctx, long customer)
{
    Prepared_Values out;
    QSqlQuery q = db.query(
        QStringLiteral("SELECT CST_Name, CLI_Phone_Number, CST_Distinc_Address, CST_Path_Defination, "
                       "CST_Carried_Debit, CST_Carried_Credit FROM CUSTOMERS LEFT JOIN CLIDATA "
                       "ON CLIDATA.CLI_Customer_Sequence = CUSTOMERS.CST_Sequence "
                       "WHERE CUSTOMERS.CST_Sequence = ? ORDER BY CLI_Sub_Sequence"),
        {qlonglong(customer)});
    if (!q.next())
        return out;
    out.Found = true;
    auto& v = out.Values;
    add(v, 501, 0, Regional::Short_Date(ctx.Now.date()));
    add(v, 502, 0, ctx.Now.toString(QStringLiteral("HH:mm")));
    for (int i = 0; i < 4; ++i)
        add(v, 503 + i, 0, text(q.value(i)));
    // The opening balance. Carried 100 debit, then a debit of 40 and a credit of 60, show 140 and
    // 80 on the two lines; this depends on the vouchers arriving in date order.
    Money balance = Money::fromVariant(q.value(4)) - Money::fromVariant(q.value(5));
    q = QSqlQuery();

    int row = 0;
    db.forEachRow(QStringLiteral("SELECT VCH_Date, VCH_Voucher_Type, VCH_Statement, VCH_Source_Record_Sequence, "
                                 "VCH_Debit, VCH_Credit FROM VOUCHERS "
                                 "WHERE VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = ? "
                                 "ORDER BY VCH_Date, VCH_Sequence, VCH_Sub_Sequence"),
                  {qlonglong(customer)}, [&](const QSqlQuery& l) {
                      ++row;
                      const Money debit = Money::fromVariant(l.value(4));
                      const Money credit = Money::fromVariant(l.value(5));
                      // Must come before the limit check, so that the closing balance counts the
                      // vouchers that are not listed.
                      balance += debit - credit;
                      // Values past the renderer's limit are never drawn: only the balance
                      // goes on.
                      if (v.size() >= size_t(kMaxValues))
                          return;
                      // An order is described by its date and source number, other vouchers by
                      // their own statement.
                      const QString what = text(l.value(1)) == QLatin1String("ORDER_REALIZATION")
                                               ? shortDate(db, l.value(0)) + QStringLiteral(" . ") + text(l.value(3))
                                               : text(l.value(2));
                      add(v, 507, row, what);
                      add(v, 508, row, Format_Amount(debit, true, false));
                      add(v, 509, row, Format_Amount(credit, true, false));
                      add(v, 510, row, Format_Amount(balance, true, false));
                  });
    // Added last, since the closing balance is known only after the final voucher.
    add(v, 511, 0, Format_Amount(balance, true, false));
    return out;
}

} // namespace PrintForms

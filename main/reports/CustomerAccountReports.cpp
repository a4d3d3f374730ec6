// Customer account reports: the account list (201), one account's statement (202) and the
// deposit items each customer holds (203).
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "Regional.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"

#include <QHash>
#include <algorithm>

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Row;
using ReportTable::RowRole;
using ReportTable::Table;
using ReportTable::kRight;

namespace {

// Builds three customer tables from SQL, every amount held as Money and turned into text only when
// a cell is made. The public functions take the database and the filters and return a finished
// Table; they share no state beyond this constant, which limits voucher sums and lines to customer
// vouchers. The account list and the deposit list pick customers through Region_Clauses, while the
// statement reads one customer by number. Marks are positional throughout, so values must be added
// to the binds in the order their question marks stand in the SQL. Rows written by hand go through
// Text_Row and must match the captions column for column.
const QString kCustomerLines = QStringLiteral("VCH_Relevant_Type = 'CUSTOMER' ");

// Customer accounts of the chosen region and the ones below it.
QString Region_Clauses(const ReportFilters& f, QVariantList& binds)
{
    // A null text would bind NULL and match nothing; no region is the empty code.
    const QString region = f.regionCode.isNull() ? QStringLiteral("") : f.regionCode;
    // The range works on text order: region "001" binds "001" and
    // "001.999.999.999.999.999.999.999", so "001.005" falls inside and "002" above it. A customer
    // whose region code is NULL fails both comparisons and is not listed.
    binds << region << region + QStringLiteral(".999.999.999.999.999.999.999");
    // Two marks, matching the two values just added; a caller must put this text after the marks
    // whose values are already in the binds. The closing space lets more clauses be appended
    // directly.
    return QStringLiteral("CUSTOMERS.CST_Region_Code >= ? AND CUSTOMERS.CST_Region_Code <= ? "
                          "AND CUSTOMERS.CST_Record_Type = 0 ");
}

// "#,##0.00;#,##0.00(A)": a credit balance shows its amount with "(A)".
QString Balance_Text(Money balance)
{
    // The sign is turned before formatting, so the "(A)" replaces the minus instead of joining it.
    // Zero takes the plain form.
    return balance < Money() ? ReportTable::Money_Grouped(-balance) + QStringLiteral("(A)")
                             : ReportTable::Money_Grouped(balance);
}

// One cell per text, in order, so the caller passes a text for each column, blank ones included.
// Totals and footer rows pass exported as false.
Row Text_Row(const QStringList& texts, RowRole role = RowRole::Data, bool exported = true)
{
    Row row;
    row.role = role;
    row.exported = exported;
    row.cells.resize(size_t(texts.size()));
    for (qsizetype c = 0; c < texts.size(); ++c) {
        row.cells[size_t(c)].text = texts[c];
        // Set for empty texts too, so a blank cell still counts as having its text given.
        row.cells[size_t(c)].hasText = true;
    }
    return row;
}

QString Account_Title(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("BORÇLU CARİ HESAPLAR");
    case 2:
        return QStringLiteral("ALACAKLI CARİ HESAPLAR");
    default:
        return QStringLiteral("CARİ HESAP KAYITLARI");
    }
}

} // namespace

QString Phone_Text(const ReportFilters& f, const QVariant& number)
{
    // First_Phone yields NULL for a customer without numbers, which ends here as an empty text.
    if (number.isNull() || number.toString().trimmed().isEmpty())
        return {};
    QString n = number.toString();
    // The formatter's return value is deliberately not looked at here; joinedPhones in the
    // delivery plans does test it and leaves a rejected number out.
    QString formatted;
    // A number the masks reject still shows what the formatter made of it.
    if (f.profile)
        ModuleGeneral::Format_Phone_Number(n, formatted, f.profile->Phone_Display_Mask, f.profile->Phone_Valid_Masks);
    else
        formatted = n.trimmed();
    return formatted;
}

// A scalar subquery to stand in a select list: the lowest CLI_Sub_Sequence wins, and LIMIT 1 keeps
// it to the single value such a place allows. The argument is pasted in as SQL text, so it must be
// a column name of the outer query, written with its table.
QString First_Phone(const QString& customerColumn)
{
    return QStringLiteral("(SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = %1 "
                          "ORDER BY CLI_Sub_Sequence LIMIT 1)")
        .arg(customerColumn);
}

// Without f.periodic the totals come straight from the customer record; with it they are summed
// from the vouchers between min2 and max2. Both ways share the mode, the region clauses and the
// order by CST_Sequence.
Table Customer_Accounts(Database& db, const ReportFilters& f)
{
    // Out-of-range modes go to the nearest end: -1 lists everyone, 7 lists the creditors.
    const int mode = std::clamp(f.accountMode, 0, 2);
    Table t;
    t.title = Account_Title(mode);
    QVariantList binds;
    // Tests the totals on the customer record, in the periodic list as well. Both comparisons are
    // strict, so a customer whose debit equals the credit appears only in mode 0.
    const QString balanceCondition = mode == 1   ? QStringLiteral("AND CST_Total_Debit > CST_Total_Credit ")
                                     : mode == 2 ? QStringLiteral("AND CST_Total_Debit < CST_Total_Credit ")
                                                 : QString();
    if (!f.periodic) {
        const QString sql = QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CST_Total_Debit, CST_Total_Credit, "
                                           "CST_Total_Debit - CST_Total_Credit FROM CUSTOMERS WHERE ")
            + Region_Clauses(f, binds) + balanceCondition + QStringLiteral("ORDER BY CST_Sequence");
        // Grid column 0 is the line number, so the five query fields land in columns 1 to 5. That
        // is why the formats and the sums name 3, 4 and 5 for debit, credit and balance, and why
        // the totals label goes to 2, the name.
        const Columns c{{QStringLiteral("M.Kodu"), QStringLiteral("Ünvanı"), QStringLiteral("T.Borç"),
                         QStringLiteral("T.Alacak"), QStringLiteral("Bakiye")},
                        {Kind::Text, Kind::Text, Kind::Money, Kind::Money, Kind::Money},
                        {{0, QLatin1Char('N')}, {3, QLatin1Char('C')}, {4, QLatin1Char('C')}, {5, QLatin1Char('C')}},
                        {3, 4, 5}};
        QSqlQuery q = Query(db, f, sql, binds);
        ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c);
        ReportFiller::Label_Totals(t, 2, QStringLiteral("TOPLAM"));
        return t;
    }

    // The period's sums of every listed customer in one grouped statement.
    QString sql = QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, COALESCE(p.sDebit, 0), COALESCE(p.sCredit, 0) "
                                 "FROM CUSTOMERS LEFT JOIN (SELECT VCH_Relevant_ID, SUM(VCH_Debit) AS sDebit, "
                                 "SUM(VCH_Credit) AS sCredit FROM VOUCHERS WHERE ")
        + kCustomerLines + QStringLiteral("AND VCH_Date >= ? AND VCH_Date <= ? GROUP BY VCH_Relevant_ID) p "
                                          "ON p.VCH_Relevant_ID = CUSTOMERS.CST_Sequence WHERE ");
    // The dates are bound before Region_Clauses runs because their marks stand in the joined
    // subquery, ahead of the outer WHERE. Swapping the two steps would bind region codes as dates.
    binds << db.dialect().bindDate(f.min2) << db.dialect().bindDate(f.max2);
    sql += Region_Clauses(f, binds) + balanceCondition;
    // The period must lean the same way as the overall balance. With totals of 500 debit and 300
    // credit but 50 and 80 in the period, a customer passes the first condition of mode 1 and
    // fails this one. Customers without vouchers in the period count as 0 and 0, so they stay only
    // in mode 0.
    if (mode == 1)
        sql += QStringLiteral("AND COALESCE(p.sDebit, 0) > COALESCE(p.sCredit, 0) ");
    else if (mode == 2)
        sql += QStringLiteral("AND COALESCE(p.sDebit, 0) < COALESCE(p.sCredit, 0) ");
    sql += QStringLiteral("ORDER BY CST_Sequence");
    t.captions = QStringList{QStringLiteral("Sıra No"), QStringLiteral("M.Kodu"), QStringLiteral("Ünvanı"),
                             QStringLiteral("T.Borç"), QStringLiteral("T.Alacak"), QStringLiteral("Bakiye"), QString()};
    // One letter per caption, the last for the blank closing column; a new column needs its
    // letter, caption, cell text and sum index changed together.
    Shape_Columns(t, QStringLiteral("NTTCCCT"), {3, 4, 5});
    Money debits, credits;
    QSqlQuery q = Query(db, f, sql, binds);
    while (q.next()) {
        const Money debit = Money::fromVariant(q.value(2));
        const Money credit = Money::fromVariant(q.value(3));
        debits += debit;
        credits += credit;
        // The line number is taken from the rows already in the table, so nothing may be added
        // before this loop without shifting it.
        t.rows.push_back(Text_Row({QString::number(t.rows.size() + 1), q.value(0).toString(), q.value(1).toString(),
                                   ReportTable::Money_Text(debit), ReportTable::Money_Text(credit),
                                   ReportTable::Money_Text(debit - credit), QString()}));
    }
    // Added even when no customer matched, and then shows zeros. The balance is the difference of
    // the two sums, which equals the sum of the balances above.
    Row totals = Text_Row({QString(), QString(), QStringLiteral("TOPLAM"), ReportTable::Money_Text(debits),
                           ReportTable::Money_Text(credits), ReportTable::Money_Text(debits - credits), QString()},
                          RowRole::Totals, false);
    for (auto& cell : totals.cells)
        cell.bold = true;
    t.rows.push_back(std::move(totals));
    // The six named columns share the full width: 0.1 + 0.1 + 0.35 + 3 x 0.15 = 1. The blank
    // closing column gets no share.
    t.widths = {0.1, 0.1, 0.35, 0.15, 0.15, 0.15};
    return t;
}

// An opening row carries everything before f.min, then the period's vouchers follow with a running
// balance. Debits, credits and balance start from the opening figures, so the closing row agrees
// with the last line.
Table Customer_Statement(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("CARİ HESAP EKSTRESİ");
    t.captions = QStringList{QStringLiteral("S.No"), QStringLiteral("Tarih"), QStringLiteral("Yev.No"),
                             QStringLiteral("Açıklama"), QStringLiteral("İlgili Sipariş"), QStringLiteral("İrsaliye No"),
                             QStringLiteral("Fatura No"), QStringLiteral("Borçlu Tutar"), QStringLiteral("Alacaklı Tutar"),
                             QStringLiteral("Bakiye"), QString()};
    // The balance in column 9 is left out of the sums because it already accumulates from line to
    // line.
    Shape_Columns(t, QStringLiteral("NTTTTTTCCCT"), {7, 8});
    t.widths = {0.05, 0.1, 0.05, 0.2, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    Money debits, credits, balance;
    // Without a chosen customer the table holds only the totals row, with zeros.
    if (f.customer > 0) {
        // Carried amounts plus the vouchers dated strictly before f.min; the lines below start at
        // f.min itself, so no voucher is counted twice. MAX without GROUP BY returns one row even
        // for an unknown customer, and COALESCE turns its NULLs into 0.
        QSqlQuery opening = Query(
            db, f,
            QStringLiteral("SELECT COALESCE(MAX(CST_Carried_Debit), 0), COALESCE(MAX(CST_Carried_Credit), 0), "
                           "(SELECT COALESCE(SUM(VCH_Debit), 0) FROM VOUCHERS WHERE ")
                + kCustomerLines
                + QStringLiteral("AND VCH_Relevant_ID = ? AND VCH_Date < ?), (SELECT COALESCE(SUM(VCH_Credit), 0) "
                                 "FROM VOUCHERS WHERE ")
                + kCustomerLines
                + QStringLiteral("AND VCH_Relevant_ID = ? AND VCH_Date < ?) FROM CUSTOMERS WHERE CST_Sequence = ?"),
            {qlonglong(f.customer), db.dialect().bindDate(f.min), qlonglong(f.customer), db.dialect().bindDate(f.min),
             qlonglong(f.customer)});
        opening.next();
        debits = Money::fromVariant(opening.value(0)) + Money::fromVariant(opening.value(2));
        credits = Money::fromVariant(opening.value(1)) + Money::fromVariant(opening.value(3));
        // Lets go of the finished statement before the next one runs, so its four values have to
        // be read above this line.
        opening = QSqlQuery();
        balance = debits - credits;
        t.rows.push_back(Text_Row({QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("--"),
                                   QStringLiteral("DEVREDEN"), QString(), QString(), QString(),
                                   ReportTable::Money_Grouped(debits), ReportTable::Money_Grouped(credits),
                                   Balance_Text(balance), QString()}));

        // The left join keeps vouchers that have no stock record, their waybill and invoice cells
        // blank. Lines run by voucher number, not by date, and the running balance follows that
        // order.
        QSqlQuery q = Query(db, f,
                            QStringLiteral("SELECT ") + db.dialect().dateText(QStringLiteral("VCH_Date"))
                                + QStringLiteral(", VCH_Sequence, VCH_Sub_Sequence, VCH_Statement, "
                                           "VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Debit, VCH_Credit, "
                                           "STH_WayBill_Number, STH_Invoice_Number FROM VOUCHERS LEFT JOIN STOCKS_H "
                                           "ON VOUCHERS.VCH_Sequence = STOCKS_H.STH_Voucher_Sequence WHERE ")
                                + kCustomerLines
                                + QStringLiteral("AND VCH_Relevant_ID = ? AND VCH_Date >= ? AND VCH_Date <= ? "
                                                 "ORDER BY VCH_Sequence, VCH_Sub_Sequence"),
                            {qlonglong(f.customer), db.dialect().bindDate(f.min), db.dialect().bindDate(f.max)});
        int number = 0;
        while (q.next()) {
            const Money debit = Money::fromVariant(q.value(6));
            const Money credit = Money::fromVariant(q.value(7));
            debits += debit;
            credits += credit;
            // From an opening 100, a debit of 50 gives 150 and a credit of 200 then gives -50,
            // shown as a credit balance of 50.
            balance += debit - credit;
            // The source record's number is an order number only when the source type is ORDERS;
            // other vouchers show "-". Trimming allows for a type stored with padding.
            const bool ofOrder = q.value(4).toString().trimmed() == QLatin1String("ORDERS");
            t.rows.push_back(Text_Row(
                {QString::number(++number), Regional::Short_Date(db.dialect().readDate(q.value(0))),
                 QStringLiteral("%1-%2").arg(q.value(1).toLongLong(), 3, 10, QLatin1Char('0'))
                     .arg(q.value(2).toLongLong(), 2, 10, QLatin1Char('0')),
                 q.value(3).toString(), ofOrder ? q.value(5).toString() : QStringLiteral("-"),
                 q.value(8).toString(), q.value(9).toString(), ReportTable::Money_Grouped(debit),
                 ReportTable::Money_Grouped(credit), Balance_Text(balance), QString()}));
        }
    }
    Row totals = Text_Row({QString(), QString(), QString(), QStringLiteral("TOPLAM"), QString(), QString(), QString(),
                           ReportTable::Money_Grouped(debits), ReportTable::Money_Grouped(credits),
                           Balance_Text(balance), QString()},
                          RowRole::Totals, false);
    for (int c = 7; c <= 9; ++c) {
        totals.cells[size_t(c)].bold = true;
        totals.cells[size_t(c)].align = kRight;
    }
    t.rows.push_back(std::move(totals));
    return t;
}

// The columns depend on the data: four fixed ones, one per deposit item, and a blank one at the
// end. Captions, column letters, widths and row texts all follow the order of the items list and
// must stay in step with it.
Table Customer_Deposits(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("MÜŞTERİ ZİMMET LİSTESİ");
    std::vector<qint64> items;
    QStringList captions{QStringLiteral("Müşteri"), QStringLiteral("Telefon"), QStringLiteral("Açık Adres"),
                         QStringLiteral("Hes.Bakiyesi")};
    {
        QSqlQuery q = Query(db, f,
                            QStringLiteral("SELECT ITM_Sequence, ITM_Description FROM ITEMS WHERE ITM_Deposit_Type = 1 "
                                           "ORDER BY ITM_Sequence"),
                            {});
        while (q.next()) {
            items.push_back(q.value(0).toLongLong());
            captions << q.value(1).toString();
        }
    }
    const int n = int(items.size());
    captions << QString();
    t.captions = captions;
    std::vector<int> summed;
    // Sums column 3, the balance, and the n item columns after it: with two items, columns 3, 4
    // and 5.
    for (int c = 3; c < 4 + n; ++c)
        summed.push_back(c);
    Shape_Columns(t, QStringLiteral("TTTC") + QString(n, QLatin1Char('C')) + QLatin1Char('T'), summed);
    // The items share half the width, capped at 0.12 apiece: ten items get 0.05, three get 0.12
    // instead of 0.167. Without items the division is skipped.
    const double each = n ? std::min(0.5 / n, 0.12) : 0;
    t.widths = {0.2, 0.1, 0.1, 0.1};
    for (int k = 0; k < n; ++k)
        t.widths.push_back(each);
    // What the items leave goes to the address: with three, 1 - 0.5 - 0.36 = 0.14, making it 0.24.
    // The max keeps a rounding error from narrowing the column.
    t.widths[2] += std::max(0.0, 1.0 - 0.5 - n * each);

    // Held counts of every customer and deposit item at once: carried plus delivered less returned.
    QHash<QPair<qint64, qint64>, double> held;
    if (n) {
        // UNION ALL matters: a plain UNION would merge equal rows and lose counts. With 2 carried
        // and an order line of 3 out and 1 back, the customer holds 4. Only orders with status 8
        // count, and the grouping yields one row per pair, so no insert overwrites another.
        QSqlQuery q = Query(db, f,
                            QStringLiteral("SELECT h.c, h.i, SUM(h.q) FROM ("
                                           "SELECT IDP_Customer_Sequence AS c, IDP_Item_Sequence AS i, "
                                           "COALESCE(IDP_Carried_Deposit, 0) AS q FROM IDEPOSITS "
                                           "UNION ALL SELECT ORH_Customer, ORD_Item_Sequence, "
                                           "COALESCE(ORD_Qty_1, 0) - COALESCE(ORD_Qty_2, 0) FROM ORDERS_H "
                                           "JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                           "WHERE ORH_Status = 8) h "
                                           "WHERE h.i IN (SELECT ITM_Sequence FROM ITEMS WHERE ITM_Deposit_Type = 1) "
                                           "GROUP BY h.c, h.i"),
                            {});
        while (q.next())
            held.insert({q.value(0).toLongLong(), q.value(1).toLongLong()}, q.value(2).toDouble());
    }

    QVariantList binds;
    const QString sql = QStringLiteral("SELECT CST_Sequence, CST_Subscriber_Code, CST_Name, ")
        + First_Phone(QStringLiteral("CUSTOMERS.CST_Sequence"))
        + QStringLiteral(", CST_Distinc_Address, CST_Total_Debit - CST_Total_Credit FROM CUSTOMERS WHERE ")
        + Region_Clauses(f, binds) + QStringLiteral("ORDER BY CST_Sequence");
    QSqlQuery q = Query(db, f, sql, binds);
    while (q.next()) {
        const qint64 customer = q.value(0).toLongLong();
        const Money balance = Money::fromVariant(q.value(5));
        // A credit balance stands in parentheses here, not with the "(A)" that Balance_Text adds
        // for the statement.
        QStringList texts{q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString(), Phone_Text(f, q.value(3)),
                          q.value(4).toString(),
                          balance < Money() ? QLatin1Char('(') + ReportTable::Money_Text(-balance) + QLatin1Char(')')
                                            : ReportTable::Money_Text(balance)};
        // A customer and item without a record show 0. Rounding to a whole number comes after the
        // summing, so fractions add up first.
        for (qint64 item : items)
            texts << QString::number(qRound64(held.value({customer, item}, 0)));
        texts << QString();
        t.rows.push_back(Text_Row(texts));
    }
    // A blank closing row across all columns, kept out of exports.
    t.rows.push_back(Text_Row(QStringList(t.columns(), QString()), RowRole::Footer, false));
    return t;
}

} // namespace ReportWorkers

// Cash reports: the cash book of one or every box with its summary rows (401) and the box
// lines of one or every operation (402).
#include "CountedOrders.h"
#include "Database.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"
#include "SqlDialect.h"

#include <QLocale>

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;

namespace {

// Books posted before the discount left the boxes carry it as a box line of pay type 8 ("Dip
// İskonto"): it is no money in a box.
const QString kNoDiscount = QStringLiteral("AND V.VCH_Payment_Type <> 8 ");

// The box lines of the period, of the chosen box unless the key is "XX".
QString Box_Clauses(Database& db, const ReportFilters& f, QVariantList& binds)
{
    QString sql = QStringLiteral(" WHERE V.VCH_Relevant_Type = 'EMPLOYEE' ") + kNoDiscount;
    // The box number is bound before the dates because its placeholder comes first in the text;
    // moving one without the other would bind the wrong values.
    if (f.cashBoxKey != QLatin1String("XX")) {
        sql += QStringLiteral("AND V.VCH_Relevant_ID = ? ");
        binds << f.cashBoxKey.toInt();
    }
    return sql + Date_Clauses(QStringLiteral("AND "), QStringLiteral("V.VCH_Date"), db, f, binds);
}

} // namespace

// Operations 1 to 7 map to names[0] to names[6], so 3 gives "Pers.Verilen Avans". A number outside
// that range, such as 0 from a null value, is returned as digits and never reaches the array.
QString Cash_Operation_Name(int operation)
{
    static const char* const names[] = {"Cari Hesaptan Tahsilat",  "Cari Hesaba Tediye",
                                        "Pers.Verilen Avans",      "Pers.Kasaya Ödemesi",
                                        "Genel Gider Öd.(Masraf)", "Sair Amaçla Kasadan Çekilen",
                                        "Sair Amaçla Kasaya Yatırılan"};
    if (operation < 1 || operation > 7)
        return QString::number(operation);
    return QString::fromUtf8(names[operation - 1]);
}

// Builds the book in three steps: the period's lines fill the grid while the callback adds up
// their debit and credit, a second query sums what came before the period, and the summary rows
// are then appended from those two pairs of amounts. The summary rows come last, so the callback
// and the clean-up of the totals row do not touch them.
Table Cash_Book(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KASA DEFTERİ");
    // The joins below test the voucher type as well as the number, because
    // VCH_Source_Record_Sequence may mean an order or an employee and the same number can exist in
    // both tables. As left joins they keep a line whose type matches neither, with null names.
    QVariantList binds;
    // The order's customer and the paid employee come with each line.
    const QString sql =
        QStringLiteral("SELECT ") + db.dialect().dateText(QStringLiteral("V.VCH_Date"))
        + QStringLiteral(", V.VCH_Sequence, V.VCH_Sub_Sequence, V.VCH_Statement, V.VCH_Debit, "
                       "V.VCH_Credit, V.VCH_Voucher_Type, V.VCH_Payment_Type, V.VCH_Source_Record_Sequence, "
                       "V.VCH_Source_Record_Type, OC.CST_Subscriber_Code, OC.CST_Name, E.EMP_Name "
                       "FROM VOUCHERS V "
                       "LEFT JOIN ORDERS_H O ON V.VCH_Voucher_Type = 'ORDER_REALIZATION' "
                       "AND O.ORH_Sequence = V.VCH_Source_Record_Sequence "
                       "LEFT JOIN CUSTOMERS OC ON OC.CST_Sequence = O.ORH_Customer "
                       "LEFT JOIN EMPLOYEES E ON V.VCH_Voucher_Type IN ('PAY_FROM_EMPLOYEE', 'PAY_TO_EMPLOYEE') "
                       "AND E.EMP_Sequence = V.VCH_Source_Record_Sequence")
        + Box_Clauses(db, f, binds) + QStringLiteral("ORDER BY V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence");
    // The day is typed "D", a date: typed "N" the viewer read 15.12.2026 as a number.
    // The summary rows go to the report file, so the amount columns carry no totals flag:
    // a viewer that totals flagged columns would count them twice.
    const Columns c{{QStringLiteral("Tarih"), QStringLiteral("Sr.No"), QStringLiteral("St.No"), QStringLiteral("Açıklama"),
                     QStringLiteral("Borç"), QStringLiteral("Alacak"), QStringLiteral("İşlem"), QStringLiteral("İşl.Şek."),
                     QStringLiteral("İlg.Sip."), QStringLiteral("İlg.Cari Hesap")},
                    {Kind::Date, Kind::Whole, Kind::Whole, Kind::Text, Kind::Money, Kind::Money, Kind::Text, Kind::Whole,
                     Kind::Whole, Kind::Text},
                    {{1, QLatin1Char('D')}, {2, QLatin1Char('N')}, {5, QLatin1Char('C')}, {6, QLatin1Char('C')}},
                    {}};
    // Debit at index 0, credit at index 1; the same order holds for carried and cumulative below.
    Money period[2];
    QSqlQuery q = Query(db, f, sql, binds);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&period, &f](const QSqlQuery& q, Table& t, int row) {
        // Grid columns stand one above the query's: value 4 (debit) belongs to column 5 and value
        // 5 (credit) to column 6. The sums are taken from the query values, so the dash shown for
        // a zero amount does not disturb them.
        for (int side = 0; side < 2; ++side) {
            const Money amount = Money::fromVariant(q.value(4 + side));
            period[side] += amount;
            if (amount.isZero())
                t.setText(row, 5 + side, QStringLiteral("-"));
        }
        const int pay = q.value(7).toInt();
        // Replaces the pay type's number by its name. The list's size is tested too, since it may
        // hold fewer than eight names; whatever has no name shows as "?".
        t.setText(row, 8, pay >= 0 && pay <= 7 && pay < f.payTypeNames.size() ? f.payTypeNames[pay] : QStringLiteral("?"));
        const QString type = q.value(6).toString();
        if (type == QLatin1String("ORDER_REALIZATION")) {
            // Values 10 to 12 have no caption in c and are read just here, by position: customer
            // code, customer name and employee name. A null name means the join found no record,
            // and the line then keeps the cells the grid filler gave it.
            if (!q.value(11).isNull()) {
                t.setText(row, 7, QStringLiteral("Sipariş Tahsilatı"));
                t.setText(row, 10, q.value(10).toString() + QLatin1Char(' ') + q.value(11).toString());
            }
        } else if (type == QLatin1String("PAY_FROM_EMPLOYEE") || type == QLatin1String("PAY_TO_EMPLOYEE")) {
            if (!q.value(12).isNull()) {
                t.setText(row, 7, type == QLatin1String("PAY_FROM_EMPLOYEE") ? QStringLiteral("Personelin Kasaya Ödemesi")
                                                                            : QStringLiteral("Personele Avans Ödemesi"));
                // The source number in this column is an employee's here, not an order's, so it
                // must not stand under the related order caption.
                t.setText(row, 9, QString());
                t.setText(row, 10, q.value(12).toString() + QStringLiteral(" (Personel)"));
            }
        } else {
            if (type == QLatin1String("PAY_FROM_CUSTOMER"))
                t.setText(row, 7, QStringLiteral("Müşteriden Tahsilat"));
            else if (type == QLatin1String("PAY_TO_CUSTOMER"))
                t.setText(row, 7, QStringLiteral("Müşteriye Ödeme"));
            else if (type == QLatin1String("EXPENSE_PAY"))
                t.setText(row, 7, QStringLiteral("Genel Gider Ödemesi"));
            // For the remaining types the source number and source type are no order and no
            // account name, so both cells are emptied. A type without a text above keeps its raw
            // value in column 7.
            t.setText(row, 9, QString());
            t.setText(row, 10, QString());
        }
    });
    // Empties the amounts of a totals row made by the grid filler, as the period total gets its
    // own summary row below.
    for (int row = 0; row < int(t.rows.size()); ++row)
        if (t.rows[size_t(row)].role == ReportTable::RowRole::Totals) {
            t.setText(row, 5, QString());
            t.setText(row, 6, QString());
        }

    // Carried amounts of the chosen box (of every box for "XX") before the first day.
    QVariantList carriedBinds;
    QString carriedSql = QStringLiteral("SELECT SUM(V.VCH_Debit), SUM(V.VCH_Credit) FROM VOUCHERS V "
                                        "WHERE V.VCH_Relevant_Type = 'EMPLOYEE' AND V.VCH_Date < ? ")
        + kNoDiscount;
    // The date is bound before the box, in the order of the placeholders. The comparison is
    // strictly less, so lines of the first day itself are left out of the carried amount.
    carriedBinds << db.dialect().bindDate(f.min);
    if (f.cashBoxKey != QLatin1String("XX")) {
        carriedSql += QStringLiteral("AND V.VCH_Relevant_ID = ? ");
        carriedBinds << f.cashBoxKey.toInt();
    }
    Money carried[2];
    QSqlQuery cq = Query(db, f, carriedSql, carriedBinds);
    // A SUM without GROUP BY gives one row even when no line matches; its two values are then
    // null.
    if (cq.next())
        for (int side = 0; side < 2; ++side)
            carried[side] = Money::fromVariant(cq.value(side));

    // Carried 1000 debit and 400 credit with a period of 250 and 300 give 1250 and 700; the
    // balance row below then shows 550 on the debit side.
    const Money cumulative[2] = {carried[0] + period[0], carried[1] + period[1]};
    // Appends one bold row and fills it by index: text under the statement caption, amounts under
    // debit and credit. The amounts come as text, so a side can be left empty, as in the balance
    // row.
    auto summary = [&t](const QString& text, const QString& debit, const QString& credit) {
        ReportTable::Row r;
        r.cells.resize(size_t(t.columns()));
        t.rows.push_back(r);
        const int row = int(t.rows.size()) - 1;
        t.setText(row, 4, text, 0, true);
        t.setText(row, 5, debit, ReportTable::kRight, true);
        t.setText(row, 6, credit, ReportTable::kRight, true);
    };
    const QString day = QStringLiteral("dd.MM.yyyy");
    summary(QStringLiteral("DÖNEM TOPLAMI (") + f.min.toString(day) + QLatin1Char('-') + f.max.toString(day)
                + QLatin1Char(')'),
            ReportTable::Money_Grouped(period[0]), ReportTable::Money_Grouped(period[1]));
    summary(QStringLiteral("DEVREDEN TOPLAM (ÖNCEKİ DÖNEMLER)"), ReportTable::Money_Grouped(carried[0]),
            ReportTable::Money_Grouped(carried[1]));
    summary(QStringLiteral("KÜMÜLATİF TOPLAM"), ReportTable::Money_Grouped(cumulative[0]),
            ReportTable::Money_Grouped(cumulative[1]));
    // The balance stands on the larger side as a positive amount. Equal sums take the else branch
    // and show zero under debit.
    if (cumulative[0] < cumulative[1])
        summary(QStringLiteral("BAKİYE"), QString(), ReportTable::Money_Grouped(cumulative[1] - cumulative[0]));
    else
        summary(QStringLiteral("BAKİYE"), ReportTable::Money_Grouped(cumulative[0] - cumulative[1]), QString());
    // Twelve shares that add up to 1: column 0, the ten captioned columns and a last one of width
    // 0.
    t.widths = {0.02, 0.08, 0.05, 0.05, 0.20, 0.08, 0.08, 0.15, 0.05, 0.05, 0.19, 0};
    return t;
}

Table Cash_Movements(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KASA HAREKET RAPORU");
    QVariantList binds;
    QString sql = QStringLiteral("SELECT ") + db.dialect().dateText(QStringLiteral("V.VCH_Date"))
        + QStringLiteral(", V.VCH_Sequence, V.VCH_Case_Operation_ID, V.VCH_Statement, "
                                 "V.VCH_Debit, V.VCH_Credit FROM VOUCHERS V")
        + Box_Clauses(db, f, binds);
    // "00" stands for every operation and adds no condition. The filter goes in before ORDER BY,
    // and its value follows those Box_Clauses has bound.
    if (f.operationKey != QLatin1String("00")) {
        sql += QStringLiteral("AND V.VCH_Case_Operation_ID = ? ");
        binds << f.operationKey.toInt();
    }
    sql += QStringLiteral("ORDER BY V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence");
    const Columns c{{QStringLiteral("Tarih"), QStringLiteral("İşlem No"), QStringLiteral("İşlem Türü"),
                     QStringLiteral("Açıklama"), QStringLiteral("Borç"), QStringLiteral("Alacak")},
                    {Kind::Date, Kind::Whole, Kind::Whole, Kind::Text, Kind::Money, Kind::Money},
                    {{0, QLatin1Char('N')}, {5, QLatin1Char('N')}, {6, QLatin1Char('N')}},
                    {}};
    QSqlQuery q = Query(db, f, sql, binds);
    // Column 3 holds query value 2, the operation number, and gets its name instead, set left like
    // text.
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 3, Cash_Operation_Name(q.value(2).toInt()), ReportTable::kLeft);
    });
    return t;
}

} // namespace ReportWorkers

namespace ReportWorkers {

namespace {

// Builds a three-column table row by row. It holds a reference, so the table has to outlive it,
// and the rows appear in the order of the calls.
class Summary_Grid
{
public:
    explicit Summary_Grid(Table& t) : m_t(t) {}
    // Appends a row of up to three texts; the amount of column 2 stands right.
    void add(const QString& text, const QString& count = {}, const QString& amount = {}, bool bold = false,
             bool exported = true)
    {
        ReportTable::Row r;
        r.cells.resize(3);
        r.exported = exported;
        m_t.rows.push_back(r);
        const int row = int(m_t.rows.size()) - 1;
        m_t.setText(row, 0, text, ReportTable::kLeft, bold);
        m_t.setText(row, 1, count, ReportTable::kRight, bold);
        m_t.setText(row, 2, amount, ReportTable::kRight, bold);
    }
    void blank(int rows, bool exported = true)
    {
        for (int i = 0; i < rows; ++i)
            add({}, {}, {}, false, exported);
    }

private:
    Table& m_t;
};

// Groups digits the Turkish way: 1234567 becomes 1.234.567.
QString Grouped_Count(qint64 count)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(count);
}

} // namespace

// Writes the day's sections one under the other: collections per box, the same collections per pay
// type, then customer balances and order counts if ticked. The sections share the bind list, the
// query object and the running sums, so each has to reset what it reuses before it starts.
Table Day_Summary(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KASA İCMALİ");
    t.captions = {QStringLiteral("AÇIKLAMA"), QStringLiteral("Kayıt Sayısı"), QStringLiteral("Toplam")};
    t.types = QStringLiteral("TTC");
    t.sumFlags = {QStringLiteral("??"), QStringLiteral("??"), QStringLiteral("??")};
    t.kinds = {Kind::Text, Kind::Text, Kind::Text};
    // The three widths are fractions of 6500, which is their sum.
    t.widths = {3500.0 / 6500, 1100.0 / 6500, 1900.0 / 6500};
    Summary_Grid g(t);
    g.blank(1);
    g.add(QStringLiteral("KASA TOPLAMLARI"), {}, {}, true);

    // Every box in one statement, also those without a collection.
    QVariantList binds;
    // The voucher conditions, dates included, belong to the join and not to a WHERE, which would
    // drop boxes without a collection. For such a box COUNT(V.VCH_Sequence) gives 0, where
    // COUNT(*) would give 1 for the row of nulls.
    const QString boxes = QStringLiteral("SELECT E.EMP_Sequence, E.EMP_Name, COUNT(V.VCH_Sequence), SUM(V.VCH_Debit) "
                                         "FROM EMPLOYEES E LEFT JOIN VOUCHERS V ON V.VCH_Relevant_Type = 'EMPLOYEE' "
                                         "AND V.VCH_Relevant_ID = E.EMP_Sequence AND V.VCH_Case_Operation_ID = 1 ")
        + kNoDiscount
        + Date_Clauses(QStringLiteral(" AND "), QStringLiteral("V.VCH_Date"), db, f, binds)
        + QStringLiteral("GROUP BY E.EMP_Sequence, E.EMP_Name ORDER BY E.EMP_Sequence");
    // The row number is not reset between the two lists: after three boxes the first pay type gets
    // number 4.
    int i = 0;
    qint64 count = 0;
    Money amount;
    QSqlQuery q = Query(db, f, boxes, binds);
    while (q.next()) {
        ++i;
        const qint64 n = q.value(2).toLongLong();
        const Money sum = Money::fromVariant(q.value(3));
        const QString name = q.value(0).toLongLong() == 0 ? QStringLiteral("Merkez Kasa") : q.value(1).toString();
        // The name is joined on after arg(), so a "%1" inside a name stays as written.
        g.add(QStringLiteral("%1. ").arg(i) + name, QString::number(n),
              ReportTable::Money_Grouped(sum));
        count += n;
        amount += sum;
    }
    g.add(QStringLiteral("TOPLAM"), QString::number(count), ReportTable::Money_Grouped(amount));
    g.blank(2);
    g.add(QStringLiteral("TAHSİLAT DAĞILIMI"), {}, {}, true);

    // Values left from the box query would come before the new ones and be bound to the wrong
    // placeholders.
    binds.clear();
    const QString pays = QStringLiteral("SELECT V.VCH_Payment_Type, COUNT(*), SUM(V.VCH_Debit) FROM VOUCHERS V "
                                        "WHERE V.VCH_Relevant_Type = 'EMPLOYEE' AND V.VCH_Case_Operation_ID = 1 ")
        + kNoDiscount
        + Date_Clauses(QStringLiteral(" AND "), QStringLiteral("V.VCH_Date"), db, f, binds)
        + QStringLiteral("GROUP BY V.VCH_Payment_Type ORDER BY V.VCH_Payment_Type");
    count = 0;
    amount = Money();
    q = QSqlQuery(); // one open result at a time on the connection
    q = Query(db, f, pays, binds);
    while (q.next()) {
        ++i;
        const int pay = q.value(0).toInt();
        const qint64 n = q.value(1).toLongLong();
        const Money sum = Money::fromVariant(q.value(2));
        // A pay type without a name still gets its row, with the number alone, so that the rows
        // add up to the total below.
        g.add(QStringLiteral("%1. ").arg(i) + (pay >= 0 && pay < f.payTypeNames.size() ? f.payTypeNames[pay] : QString()),
              QString::number(n), ReportTable::Money_Grouped(sum));
        count += n;
        amount += sum;
    }
    g.add(QStringLiteral("TOPLAM TAHSİLAT"), Grouped_Count(count), ReportTable::Money_Grouped(amount));

    if (f.checks.value(0)) {
        g.blank(3);
        g.add(QStringLiteral("GÜNLÜK CARİ BAKİYELER"), {}, {}, true);
        binds.clear();
        // The inner join leaves out customers without a line in the period. Grouping by
        // CST_Sequence keeps two customers of the same code and name apart.
        const QString customers =
            QStringLiteral("SELECT C.CST_Subscriber_Code, C.CST_Name, SUM(V.VCH_Debit), SUM(V.VCH_Credit) "
                           "FROM CUSTOMERS C INNER JOIN VOUCHERS V ON V.VCH_Relevant_Type = 'CUSTOMER' "
                           "AND V.VCH_Relevant_ID = C.CST_Sequence")
            + Date_Clauses(QStringLiteral(" AND "), QStringLiteral("V.VCH_Date"), db, f, binds)
            + QStringLiteral("WHERE C.CST_Record_Type = 0 GROUP BY C.CST_Sequence, C.CST_Subscriber_Code, C.CST_Name "
                             "ORDER BY C.CST_Sequence");
        Money balance;
        q = QSqlQuery(); // one open result at a time on the connection
    q = Query(db, f, customers, binds);
        while (q.next()) {
            const Money debit = Money::fromVariant(q.value(2));
            const Money credit = Money::fromVariant(q.value(3));
            // Tests the turnover and not the balance: 100 debit against 100 credit is listed with
            // a balance of zero, while a customer with zero on both sides is skipped.
            if (debit + credit <= Money())
                continue;
            g.add(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString(), {},
                  ReportTable::Money_Grouped(debit - credit));
            balance += debit - credit;
        }
        // Carries the row mark like every other row holding text.
        g.add(QStringLiteral("TOPLAM"), {}, ReportTable::Money_Grouped(balance), true);
    }

    if (f.checks.value(1)) {
        g.blank(2);
        binds.clear();
        const QString collected = QStringLiteral("ORH_Status = 8 AND ORH_Toll_Collected = ") + db.dialect().sqlTrue();
        // One pass over the orders gives five pairs of count and sum: all orders, status 0 to 7,
        // status 8, status 8 with the toll collected, and status 9. The fourth pair sums
        // ORH_Total_Collected, the others ORH_Grand_Total. The order of the pairs fixes the
        // indexes used below.
        const QString orders =
            QStringLiteral("SELECT COUNT(*), SUM(ORH_Grand_Total), "
                           "SUM(CASE WHEN ORH_Status BETWEEN 0 AND 7 THEN 1 ELSE 0 END), "
                           "SUM(CASE WHEN ORH_Status BETWEEN 0 AND 7 THEN ORH_Grand_Total ELSE 0 END), "
                           "SUM(CASE WHEN ORH_Status = 8 THEN 1 ELSE 0 END), "
                           "SUM(CASE WHEN ORH_Status = 8 THEN ORH_Grand_Total ELSE 0 END), "
                           "SUM(CASE WHEN ")
            + collected + QStringLiteral(" THEN 1 ELSE 0 END), SUM(CASE WHEN ") + collected
            + QStringLiteral(" THEN ORH_Total_Collected ELSE 0 END), "
                             "SUM(CASE WHEN ORH_Status = 9 THEN 1 ELSE 0 END), "
                             "SUM(CASE WHEN ORH_Status = 9 THEN ORH_Grand_Total ELSE 0 END) "
                             "FROM ORDERS_H WHERE ")
            // A merged bill counts on the bill it went to, and is no cancellation.
            + CountedOrders::Not_Merged_Away() + Whole_Days(QStringLiteral("ORH_Action_Date"), db, f, binds);
        q = QSqlQuery(); // one open result at a time on the connection
    q = Query(db, f, orders, binds);
        qint64 counts[5] = {};
        Money sums[5];
        if (q.next())
            for (int k = 0; k < 5; ++k) {
                // Pair k lies in values 2k and 2k + 1, so the collected orders (k = 3) come from
                // values 6 and 7. With no orders the sums are null and the counts become 0.
                counts[k] = q.value(2 * k).toLongLong();
                sums[k] = Money::fromVariant(q.value(2 * k + 1));
            }
        g.add(QStringLiteral("SİPARİŞ ÖZETİ"), {}, {}, true);
        const char* const captions[] = {"1. Tüm Siparişler", "2. Bekleyen Siparişler", "3. Teslim Edilmiş Siparişler",
                                        "4. Tahsil Edilmiş Siparişler"};
        // Stops at four because the cancelled orders, pair 4, come after the balance row as number
        // 6.
        for (int k = 0; k < 4; ++k)
            g.add(QString::fromUtf8(captions[k]), QString::number(counts[k]), ReportTable::Money_Grouped(sums[k]));
        // Delivered total less the amount collected: 900 delivered and 650 collected leave 250. It
        // is a difference of amounts, so the count cell stays empty.
        g.add(QStringLiteral("5. Tahsilat Bakiyesi (3 - 4)"), {}, ReportTable::Money_Grouped(sums[2] - sums[3]));
        g.add(QStringLiteral("6. İptal Edilmiş Siparişler"), QString::number(counts[4]), ReportTable::Money_Grouped(sums[4]));
        // These closing blank rows are marked as not exported, unlike the spacing rows above.
        g.blank(3, false);
    }
    return t;
}

} // namespace ReportWorkers

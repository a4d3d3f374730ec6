// Cash reports: the cash book of one or every box with its summary rows (401) and the box
// lines of one or every operation (402).
#include "Database.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"
#include "SqlDialect.h"

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;

namespace {

// The box lines of the period, of the chosen box unless the key is "XX".
QString Box_Clauses(Database& db, const ReportFilters& f, QVariantList& binds)
{
    QString sql = QStringLiteral(" WHERE V.VCH_Relevant_Type = 'EMPLOYEE' ");
    if (f.cashBoxKey != QLatin1String("XX")) {
        sql += QStringLiteral("AND V.VCH_Relevant_ID = ? ");
        binds << f.cashBoxKey.toInt();
    }
    return sql + Date_Clauses(QStringLiteral("AND "), QStringLiteral("V.VCH_Date"), db, f, binds);
}

} // namespace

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

Table Cash_Book(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KASA DEFTERİ");
    QVariantList binds;
    // The order's customer and the paid employee come with each line.
    const QString sql =
        QStringLiteral("SELECT V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence, V.VCH_Statement, V.VCH_Debit, "
                       "V.VCH_Credit, V.VCH_Voucher_Type, V.VCH_Payment_Type, V.VCH_Source_Record_Sequence, "
                       "V.VCH_Source_Record_Type, OC.CST_Subscriber_Code, OC.CST_Name, E.EMP_Name "
                       "FROM VOUCHERS V "
                       "LEFT JOIN ORDERS_H O ON V.VCH_Voucher_Type = 'ORDER_REALIZATION' "
                       "AND O.ORH_Sequence = V.VCH_Source_Record_Sequence "
                       "LEFT JOIN CUSTOMERS OC ON OC.CST_Sequence = O.ORH_Customer "
                       "LEFT JOIN EMPLOYEES E ON V.VCH_Voucher_Type IN ('PAY_FROM_EMPLOYEE', 'PAY_TO_EMPLOYEE') "
                       "AND E.EMP_Sequence = V.VCH_Source_Record_Sequence")
        + Box_Clauses(db, f, binds) + QStringLiteral("ORDER BY V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence");
    // The summary rows go to the report file, so the amount columns carry no totals flag:
    // a viewer that totals flagged columns would count them twice.
    const Columns c{{QStringLiteral("Tarih"), QStringLiteral("Sr.No"), QStringLiteral("St.No"), QStringLiteral("Açıklama"),
                     QStringLiteral("Borç"), QStringLiteral("Alacak"), QStringLiteral("İşlem"), QStringLiteral("İşl.Şek."),
                     QStringLiteral("İlg.Sip."), QStringLiteral("İlg.Cari Hesap")},
                    {Kind::Date, Kind::Whole, Kind::Whole, Kind::Text, Kind::Money, Kind::Money, Kind::Text, Kind::Whole,
                     Kind::Whole, Kind::Text},
                    {{1, QLatin1Char('N')}, {2, QLatin1Char('N')}, {5, QLatin1Char('C')}, {6, QLatin1Char('C')}},
                    {}};
    Money period[2];
    QSqlQuery q = Query(db, f, sql, binds);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&period, &f](const QSqlQuery& q, Table& t, int row) {
        for (int side = 0; side < 2; ++side) {
            const Money amount = Money::fromVariant(q.value(4 + side));
            period[side] += amount;
            if (amount.isZero())
                t.setText(row, 5 + side, QStringLiteral("-"));
        }
        const int pay = q.value(7).toInt();
        t.setText(row, 8, pay >= 0 && pay <= 7 && pay < f.payTypeNames.size() ? f.payTypeNames[pay] : QStringLiteral("?"));
        const QString type = q.value(6).toString();
        if (type == QLatin1String("ORDER_REALIZATION")) {
            if (!q.value(11).isNull()) {
                t.setText(row, 7, QStringLiteral("Sipariş Tahsilatı"));
                t.setText(row, 10, q.value(10).toString() + QLatin1Char(' ') + q.value(11).toString());
            }
        } else if (type == QLatin1String("PAY_FROM_EMPLOYEE") || type == QLatin1String("PAY_TO_EMPLOYEE")) {
            if (!q.value(12).isNull()) {
                t.setText(row, 7, type == QLatin1String("PAY_FROM_EMPLOYEE") ? QStringLiteral("Personelin Kasaya Ödemesi")
                                                                            : QStringLiteral("Personele Avans Ödemesi"));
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
            t.setText(row, 9, QString());
            t.setText(row, 10, QString());
        }
    });
    for (int row = 0; row < int(t.rows.size()); ++row)
        if (t.rows[size_t(row)].role == ReportTable::RowRole::Totals) {
            t.setText(row, 5, QString());
            t.setText(row, 6, QString());
        }

    // Carried amounts of the chosen box (of every box for "XX") before the first day.
    QVariantList carriedBinds;
    QString carriedSql = QStringLiteral("SELECT SUM(V.VCH_Debit), SUM(V.VCH_Credit) FROM VOUCHERS V "
                                        "WHERE V.VCH_Relevant_Type = 'EMPLOYEE' AND V.VCH_Date < ? ");
    carriedBinds << db.dialect().bindDate(f.min);
    if (f.cashBoxKey != QLatin1String("XX")) {
        carriedSql += QStringLiteral("AND V.VCH_Relevant_ID = ? ");
        carriedBinds << f.cashBoxKey.toInt();
    }
    Money carried[2];
    QSqlQuery cq = Query(db, f, carriedSql, carriedBinds);
    if (cq.next())
        for (int side = 0; side < 2; ++side)
            carried[side] = Money::fromVariant(cq.value(side));

    const Money cumulative[2] = {carried[0] + period[0], carried[1] + period[1]};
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
    summary(QStringLiteral("DEVREDEN TOPLAM (ÖNCEKi DÖNEMLER)"), ReportTable::Money_Grouped(carried[0]),
            ReportTable::Money_Grouped(carried[1]));
    summary(QStringLiteral("KÜMÜLATİF TOPLAM"), ReportTable::Money_Grouped(cumulative[0]),
            ReportTable::Money_Grouped(cumulative[1]));
    if (cumulative[0] < cumulative[1])
        summary(QStringLiteral("BAKİYE"), QString(), ReportTable::Money_Grouped(cumulative[1] - cumulative[0]));
    else
        summary(QStringLiteral("BAKİYE"), ReportTable::Money_Grouped(cumulative[0] - cumulative[1]), QString());
    t.widths = {0.02, 0.08, 0.05, 0.05, 0.20, 0.08, 0.08, 0.15, 0.05, 0.05, 0.19, 0};
    return t;
}

Table Cash_Movements(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KASA HAREKET RAPORU");
    QVariantList binds;
    QString sql = QStringLiteral("SELECT V.VCH_Date, V.VCH_Sequence, V.VCH_Case_Operation_ID, V.VCH_Statement, "
                                 "V.VCH_Debit, V.VCH_Credit FROM VOUCHERS V")
        + Box_Clauses(db, f, binds);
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
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 3, Cash_Operation_Name(q.value(2).toInt()), ReportTable::kLeft);
    });
    return t;
}

} // namespace ReportWorkers

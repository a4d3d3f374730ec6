// VAT reports: the VAT journal lines with their documents (410) and the stock lines' output
// and input VAT per ratio (411).
#include "Database.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"
#include "SqlDialect.h"

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;

namespace {

int Totals_Row(const Table& t)
{
    for (int r = 0; r < int(t.rows.size()); ++r)
        if (t.rows[size_t(r)].role == ReportTable::RowRole::Totals)
            return r;
    return -1;
}

} // namespace

Table VAT_Postings(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KDV RAPORU (HESAPLANAN KDV / İNDİRİLECEK KDV)");
    QVariantList binds;
    // The document's account comes with each line.
    const QString sql =
        QStringLiteral("SELECT V.VCH_Source_Record_Type, V.VCH_Source_Record_Sequence, V.VCH_Credit, V.VCH_Debit, "
                       "OC.CST_Subscriber_Code, OC.CST_Name, SC.CST_Subscriber_Code, SC.CST_Name "
                       "FROM VOUCHERS V "
                       "LEFT JOIN ORDERS_H O ON V.VCH_Source_Record_Type = 'ORDERS' "
                       "AND O.ORH_Sequence = V.VCH_Source_Record_Sequence "
                       "LEFT JOIN CUSTOMERS OC ON OC.CST_Sequence = O.ORH_Customer "
                       "LEFT JOIN STOCKS_H S ON V.VCH_Source_Record_Type = 'STOCKS' "
                       "AND S.STH_Sequence = V.VCH_Source_Record_Sequence "
                       "LEFT JOIN CUSTOMERS SC ON SC.CST_Sequence = S.STH_Account "
                       "WHERE V.VCH_Relevant_Type = 'TAX_ACCOUNT'")
        + Whole_Days(QStringLiteral("V.VCH_Date"), db, f, binds)
        + QStringLiteral("ORDER BY V.VCH_Sequence, V.VCH_Sub_Sequence");
    const Columns c{{QStringLiteral("Kaynak"), QStringLiteral("İlgi Hesap"), QStringLiteral("Hesaplanan KDV"),
                     QStringLiteral("İndirilecek KDV")},
                    {Kind::Text, Kind::Text, Kind::Money, Kind::Money},
                    {{3, QLatin1Char('C')}, {4, QLatin1Char('C')}},
                    {3, 4}};
    QSqlQuery q = Query(db, f, sql, binds);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [](const QSqlQuery& q, Table& t, int row) {
        const QString source = q.value(0).toString();
        const QString number = QString::number(q.value(1).toLongLong());
        int account = -1;
        if (source == QLatin1String("ORDERS")) {
            t.setText(row, 1, QStringLiteral("Sipariş Fişi (") + number + QLatin1Char(')'));
            account = 4;
        } else if (source == QLatin1String("STOCKS")) {
            t.setText(row, 1, QStringLiteral("Stok Fişi (") + number + QLatin1Char(')'));
            account = 6;
        }
        const bool found = account > 0 && !q.value(account + 1).isNull();
        t.setText(row, 2, found ? q.value(account).toString() + QLatin1Char(' ') + q.value(account + 1).toString()
                                : QString());
    });
    t.widths = {0.10, 0.15, 0.45, 0.15, 0.15, 0};
    return t;
}

Table VAT_Totals(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KDV TOPLAM RAPORU");
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT STD_VAT_Ratio, SUM(STD_Total_VAT * STD_Operand * -1), "
                                       "SUM(STD_Total_VAT * STD_Operand) "
                                       "FROM STOCKS_D INNER JOIN STOCKS_H ON STD_Sequence = STH_Sequence WHERE 1 = 1")
        + Whole_Days(QStringLiteral("STH_Action_Date"), db, f, binds)
        + QStringLiteral("GROUP BY STD_VAT_Ratio ORDER BY STD_VAT_Ratio");
    const Columns c{{QStringLiteral("ORAN"), QStringLiteral("Hesaplanan KDV"), QStringLiteral("İndirilecek KDV")},
                    {Kind::Double, Kind::Money, Kind::Money},
                    {{2, QLatin1Char('C')}, {3, QLatin1Char('C')}},
                    {2, 3}};
    QSqlQuery q = Query(db, f, sql, binds);
    // Negative output or input VAT shows as nought and is left out of the totals.
    Money totals[2];
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&totals](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 1, QStringLiteral("%") + QString::number(q.value(0).toDouble()));
        for (int side = 0; side < 2; ++side) {
            const Money amount = Money::fromVariant(q.value(1 + side));
            if (amount < Money())
                t.setText(row, 2 + side, QStringLiteral("0,00"));
            else
                totals[side] += amount;
        }
    });
    if (const int row = Totals_Row(t); row >= 0) {
        t.setText(row, 1, QString());
        for (int side = 0; side < 2; ++side)
            t.setText(row, 2 + side, ReportTable::Money_Text(totals[side]));
    }
    t.widths = {0.10, 0.10, 0.25, 0.25, 0};
    return t;
}

} // namespace ReportWorkers

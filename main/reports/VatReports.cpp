// VAT reports: the VAT journal lines with their documents (410), the stock lines' output and
// input VAT per ratio (411) and the items' sales and VAT per ratio (412).
#include "Database.h"
#include "Regional.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"
#include "SqlDialect.h"

#include <map>

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;

namespace {

// Gives the index of the first row with the Totals role, or -1 when the table has none; VAT_Totals
// uses it to rewrite that row after the fill.
int Totals_Row(const Table& t)
{
    for (int r = 0; r < int(t.rows.size()); ++r)
        if (t.rows[size_t(r)].role == ReportTable::RowRole::Totals)
            return r;
    return -1;
}

} // namespace

// Joins each VAT voucher line to its order or stock document by source type, so at most one of the
// two customer pairs is filled; the row callback picks the pair and writes the document and
// account texts.
Table VAT_Postings(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("KDV RAPORU (HESAPLANAN KDV / İNDİRİLECEK KDV)");
    // Handed to Whole_Days while the SQL is put together, so sql has to be complete before Query
    // takes the list.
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
    // Column numbers count grid columns, where the first caption stands at 1: selected value 2,
    // the credit, belongs under Hesaplanan KDV in column 3, and value 3, the debit, under
    // İndirilecek KDV in column 4.
    const Columns c{{QStringLiteral("Kaynak"), QStringLiteral("İlgi Hesap"), QStringLiteral("Hesaplanan KDV"),
                     QStringLiteral("İndirilecek KDV")},
                    {Kind::Text, Kind::Text, Kind::Money, Kind::Money},
                    {{3, QLatin1Char('C')}, {4, QLatin1Char('C')}},
                    {3, 4}};
    QSqlQuery q = Query(db, f, sql, binds);
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [](const QSqlQuery& q, Table& t, int row) {
        const QString source = q.value(0).toString();
        const QString number = QString::number(q.value(1).toLongLong());
        // Index of the customer code in the select list, with the name right after it: 4 and 5 for
        // an order, 6 and 7 for a stock document. It stays -1 for other sources, whose column 1 is
        // not rewritten here.
        int account = -1;
        if (source == QLatin1String("ORDERS")) {
            t.setText(row, 1, QStringLiteral("Sipariş Fişi (") + number + QLatin1Char(')'));
            account = 4;
        } else if (source == QLatin1String("STOCKS")) {
            t.setText(row, 1, QStringLiteral("Stok Fişi (") + number + QLatin1Char(')'));
            account = 6;
        }
        // A left join without a match gives nulls, so the name decides whether there is an account
        // to show; a customer with a null name leaves the cell blank too.
        const bool found = account > 0 && !q.value(account + 1).isNull();
        t.setText(row, 2, found ? q.value(account).toString() + QLatin1Char(' ') + q.value(account + 1).toString()
                                : QString());
    });
    t.widths = {0.10, 0.15, 0.45, 0.15, 0.15, 0};
    return t;
}

// Gives one row per ratio. The output sum is the input sum with its sign turned, so at most one
// side of a row is positive: VAT of 30 at operand 1 and 50 at operand -1 give output 20 and input
// -20, and the row shows 20 and 0,00.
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
    // Adds into totals by reference, so the two sums are final only once the fill has returned.
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [&totals](const QSqlQuery& q, Table& t, int row) {
        t.setText(row, 1, Regional::Percent_Text(q.value(0).toDouble()));
        for (int side = 0; side < 2; ++side) {
            const Money amount = Money::fromVariant(q.value(1 + side));
            if (amount < Money())
                t.setText(row, 2 + side, QStringLiteral("0,00"));
            else
                totals[side] += amount;
        }
    });
    // Sums made from the raw amounts would take in the negatives shown as 0,00, so both cells are
    // overwritten with the sums kept here. Column 1 is emptied because a total has no ratio.
    if (const int row = Totals_Row(t); row >= 0) {
        t.setText(row, 1, QString());
        for (int side = 0; side < 2; ++side)
            t.setText(row, 2 + side, ReportTable::Money_Text(totals[side]));
    }
    t.widths = {0.10, 0.10, 0.25, 0.25, 0};
    return t;
}

// Merges three queries in memory: the items' ratios decide the columns, the order sums are keyed
// by item and ratio, and a last pass over the items looks its amounts up by that key and writes
// the rows. Throws Refusal when the items have too many ratios.
Table Sales_By_VAT_Ratio(Database& db, const ReportFilters& f)
{
    const bool skipIdle = f.checks.value(0);
    const bool showSales = f.checks.value(1);
    const bool showVat = f.checks.value(2);

    // The ratios of the items as whole numbers, in the order first met.
    QList<int> ratios;
    // Both ratio fields of an item count, rounded and taken once: 18, 8 and 18 give two entries. A
    // ratio's position in this list fixes its column and its place in cells and totals.
    QSqlQuery q = Query(db, f, QStringLiteral("SELECT ITM_VAT_Ratio, ITM_Vat_Ratio2 FROM ITEMS ORDER BY ITM_Sequence"), {});
    while (q.next())
        for (int k = 0; k < 2; ++k)
            if (const int r = qRound(q.value(k).toDouble()); !ratios.contains(r))
                ratios << r;
    // Checked before the sums are read, so a refused report doesn't run the order query.
    if (ratios.size() > kMaxVatRatios)
        throw Refusal{QStringLiteral("Ürünlerde %1 farklı KDV oranı var; bu rapor en çok %2 oranı gösterebilir.")
                          .arg(ratios.size())
                          .arg(kMaxVatRatios)};

    // Sales and VAT of the delivered orders per item and ratio, in one statement.
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT ORD_Item_Sequence, ORD_VAT_Ratio, SUM(ORD_Total_Price), SUM(ORD_Total_VAT) "
                                       "FROM ORDERS_D INNER JOIN ORDERS_H ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                       "WHERE ORDERS_H.ORH_Status = 8")
        + Whole_Days(QStringLiteral("ORDERS_H.ORH_Action_Date"), db, f, binds)
        + QStringLiteral("GROUP BY ORD_Item_Sequence, ORD_VAT_Ratio");
    std::map<std::pair<qint64, int>, std::pair<Money, Money>> sums;
    q = QSqlQuery(); // one open result at a time on the connection
    q = Query(db, f, sql, binds);
    while (q.next()) {
        // 18.0 equals its rounded value and is kept; 17.5 rounds to 18, differs and is dropped
        // rather than counted under 18.
        const double ratio = q.value(1).toDouble();
        // Only whole ratios have a column.
        if (ratio != double(qRound(ratio)))
            continue;
        // Indexing creates a zero pair on first use; first holds the sales and second the VAT.
        auto& s = sums[{q.value(0).toLongLong(), qRound(ratio)}];
        s.first += Money::fromVariant(q.value(2));
        s.second += Money::fromVariant(q.value(3));
    }

    Table t;
    t.title = QStringLiteral("ORAN BAZINDA SATIŞLAR VE KDV TAHAKKUKLARI");
    t.captions = {QStringLiteral("S.No"), QStringLiteral("Ürün")};
    // Group 0 is sales and group 1 VAT. The cell loop and the totals loop below repeat this order
    // and these skips; if one of them changes alone, amounts land under the wrong caption.
    for (int g = 0; g < 2; ++g) {
        if ((g == 0 && !showSales) || (g == 1 && !showVat))
            continue;
        for (int r : ratios)
            t.captions << QStringLiteral("%") + QString::number(r) + (g == 0 ? QStringLiteral(" Sat.") : QStringLiteral(" Kdv"));
    }
    t.captions << QString();
    // Two leading columns, the amounts and an empty last one: three ratios with both groups shown
    // give 2 + 6 + 1 = 9, so types holds six C's and each amount column gets 0.65 / 6 of the
    // width.
    const int columns = t.captions.size();
    t.types = QStringLiteral("TT") + QString(columns - 3, QLatin1Char('C')) + QLatin1Char('T');
    t.sumFlags = QStringList(columns, QStringLiteral("??"));
    for (int c = 2; c < columns - 1; ++c)
        t.sumFlags[c] = QStringLiteral("++");
    t.kinds = std::vector<Kind>(size_t(columns), Kind::Text);
    // Zero when neither group is shown; the loop below then doesn't run, so nothing is divided by
    // it.
    const int ratioColumns = columns - 3;
    t.widths = {0.05, 0.3};
    for (int c = 0; c < ratioColumns; ++c)
        t.widths.push_back(0.65 / ratioColumns);
    t.widths.push_back(0);

    // Sales totals fill the first half and VAT totals the second, whichever groups are shown: with
    // three ratios, the VAT of the second one is at 3 + 1 = 4.
    std::vector<Money> totals(size_t(ratios.size()) * 2);
    // Returns an index rather than a reference, since a later push_back may move the rows.
    auto addRow = [&t, columns](bool exported) {
        ReportTable::Row r;
        r.cells.resize(size_t(columns));
        r.exported = exported;
        t.rows.push_back(r);
        return int(t.rows.size()) - 1;
    };
    // Emptied first because the right side of the next assignment runs before the old result would
    // be let go.
    q = QSqlQuery();
    q = Query(db, f, QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description FROM ITEMS ORDER BY ITM_User_Code"), {});
    int listed = 0;
    while (q.next()) {
        const qint64 item = q.value(0).toLongLong();
        Money all;
        std::vector<std::pair<Money, Money>> cells;
        for (int r : ratios) {
            // A ratio without sales still gets a zero pair, which keeps cells in step with ratios.
            const auto it = sums.find({item, r});
            cells.push_back(it == sums.end() ? std::pair<Money, Money>{} : it->second);
            all += cells.back().first + cells.back().second;
        }
        // Added up before the idle check, so TOPLAM also covers the items that skipIdle leaves
        // out.
        for (size_t k = 0; k < cells.size(); ++k) {
            totals[k] += cells[k].first;
            totals[cells.size() + k] += cells[k].second;
        }
        // The sum joins sales and VAT over the ratios, even for a group that isn't shown; zero or
        // below counts as idle.
        if (skipIdle && all <= Money())
            continue;
        const int row = addRow(true);
        // Counts only the rows written, so the numbering has no gaps where items were skipped.
        t.setText(row, 0, QString::number(++listed));
        t.setText(row, 1, q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString());
        int c = 2;
        for (int g = 0; g < 2; ++g) {
            if ((g == 0 && !showSales) || (g == 1 && !showVat))
                continue;
            for (const auto& cell : cells)
                t.setText(row, c++, ReportTable::Money_Grouped(g == 0 ? cell.first : cell.second), ReportTable::kRight);
        }
    }
    // Added even when no item was listed, in which case it still carries the totals; unlike the
    // item rows it is marked as not exported.
    const int last = addRow(false);
    t.rows[size_t(last)].role = ReportTable::RowRole::Totals;
    t.setText(last, 1, QStringLiteral("TOPLAM"), 0, true);
    int c = 2;
    for (int g = 0; g < 2; ++g) {
        if ((g == 0 && !showSales) || (g == 1 && !showVat))
            continue;
        for (int k = 0; k < int(ratios.size()); ++k)
            t.setText(last, c++, ReportTable::Money_Grouped(totals[size_t(g * ratios.size() + k)]), ReportTable::kRight, true);
    }
    return t;
}

} // namespace ReportWorkers

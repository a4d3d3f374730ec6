// Customer ordering analyses: ordering intervals and overdue customers (301) and the customers
// of one product with what they took of up to three others (302).
#include "CustomerTotals.h"
#include "Database.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"
#include "SqlDialect.h"

#include <algorithm>

namespace ReportWorkers {

using ReportTable::Kind;
using ReportTable::Row;
using ReportTable::RowRole;
using ReportTable::Table;

// One statement serves six modes. The mode picks the title, the expression of the fifth column and
// the condition, while the FIGURES subquery with the average interval and last order date stays
// the same. Placeholders are positional, so binds must follow the order of the question marks in
// the finished text: fifth column, FIGURES, condition.
Table Ordering_Trends(Database& db, const ReportFilters& f)
{
    // Keeps the index into the six titles in range: an option of 9 becomes 5, and -1 becomes 0.
    const int mode = std::clamp(f.option, 0, 5);
    static const char* const titles[] = {"ORTALAMA SİPARİŞ EĞİLİMİ ",
                                         "ORTALAMA SİPARİŞ EĞİLİMİNİ AŞAN MÜŞTERİLER",
                                         "15+ GÜNDÜR SİPARİŞ VERMEYENLER",
                                         "30+ GÜNDÜR SİPARİŞ VERMEYENLER",
                                         "60+ GÜNDÜR SİPARİŞ VERMEYENLER",
                                         "HİÇ SİPARİŞ VERMEYENLER"};
    Table t;
    t.title = QString::fromUtf8(titles[mode]);
    const SqlDialect& dialect = db.dialect();
    const QVariant today = dialect.bindDate(f.today);
    // 1900-01-01 marks a customer without orders. The date fills the gap in FIGURES, selects the
    // rows of mode 5 and is tested for each row below, so these places must change together.
    const QVariant never = dialect.bindDate(QDate(1900, 1, 1));
    const QString days = dialect.daysBetween(QStringLiteral("CST_Last_Action_Date"), QStringLiteral("?"));
    QString fifth = days;
    QString condition;
    QVariantList binds{today};
    switch (mode) {
    case 0:
        // Only this mode shows the difference from the average: a last order 12 days ago with an
        // average of 7 gives 5. The result is negative while the customer is still within the
        // usual interval.
        fifth = days + QStringLiteral(" - CST_Avg_Ordering_Trend");
        break;
    case 1:
        // Customers without a TRENDS row get an average of 0 from COALESCE. The second test keeps
        // them out; otherwise any elapsed day would exceed their average.
        condition = QStringLiteral("AND ") + days + QStringLiteral(" > CST_Avg_Ordering_Trend AND CST_Avg_Ordering_Trend > 0 ");
        break;
    case 2:
    case 3:
    case 4:
        condition = QStringLiteral("AND ") + days + QStringLiteral(" > ? ");
        break;
    default:
        // The date is taken from itself, which keeps a fifth column in the statement without using
        // a placeholder. That is why the value bound for today is dropped on the next line.
        fifth = dialect.daysBetween(QStringLiteral("CST_Last_Action_Date"), QStringLiteral("CST_Last_Action_Date"));
        binds.clear();
        condition = QStringLiteral("AND CST_Last_Action_Date = ? ");
        break;
    }
    // The figures are computed here from the orders by the rule of the stored ones, not written
    // into every customer first: a report reads and never writes.
    binds << never;
    // These values belong to the condition, which stands last in the text. For mode 3 the full
    // list is today, never, today, 30. Customers without orders pass modes 2 to 4 as well, since
    // 1900 lies further back than any of the limits.
    if (mode == 1)
        binds << today;
    else if (mode >= 2 && mode <= 4)
        binds << today << (mode == 2 ? 15 : mode == 3 ? 30 : 60);
    else if (mode == 5)
        binds << never;
    // The LEFT JOIN keeps customers who have no ordering figures; an inner join would leave mode 5
    // without them.
    const QString figures = QStringLiteral("(SELECT CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                           "COALESCE(TRENDS.TREND_INTERVAL, 0) AS CST_Avg_Ordering_Trend, "
                                           "COALESCE(TRENDS.TREND_LAST, ?) AS CST_Last_Action_Date FROM CUSTOMERS "
                                           "LEFT JOIN (")
        + CustomerTotals::Ordering_Trends_Query(dialect)
        + QStringLiteral(") TRENDS ON TRENDS.TREND_CUSTOMER = CUSTOMERS.CST_Sequence WHERE CST_Record_Type = 0) FIGURES ");
    const QString sql = QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CST_Avg_Ordering_Trend, CST_Last_Action_Date, ")
        + fifth + QStringLiteral(" FROM ") + figures + QStringLiteral("WHERE 1 = 1 ") + condition
        + QStringLiteral("ORDER BY CST_Sequence");
    const ReportFiller::Columns c{{QStringLiteral("M.Kodu"), QStringLiteral("Adı / Ünvanı"), QStringLiteral("Ort.Eğilim (Gün)"),
                     QStringLiteral("Son Sip.Tar"), QStringLiteral("Aşım Süresi (Gün)")},
                    // Counts of days are whole numbers, the average and the overrun by it rounded.
                    {Kind::Text, Kind::Text, Kind::Whole, Kind::Date, Kind::Whole},
                    {{3, QLatin1Char('N')}, {5, QLatin1Char('N')}},
                    {}};
    QSqlQuery q = Query(db, f, sql, binds);
    // Query columns count from 0 and grid columns from 1, so value(2), the average, belongs to
    // grid column 3. For the 1900 date the day count would be meaningless, so column 5 gets an
    // empty text.
    ReportFiller::Fill_Report_Grid(t, q, dialect, c, [&dialect](const QSqlQuery& q, Table& t, int row) {
        if (q.value(2).toDouble() == 0)
            t.setText(row, 3, QStringLiteral("?"));
        if (dialect.readDate(q.value(3)) == QDate(1900, 1, 1)) {
            t.setText(row, 4, QStringLiteral("Veri Yok"));
            t.setText(row, 5, QString());
        }
    });
    // No column is summed in this report, so a totals row left by the fill is taken off before the
    // closing row is added.
    if (!t.rows.empty() && t.rows.back().role == RowRole::Totals)
        t.rows.pop_back();
    Row closing;
    closing.role = RowRole::Footer;
    closing.exported = false;
    closing.cells.resize(size_t(t.columns()));
    t.rows.push_back(std::move(closing));
    return t;
}

// Resolves up to four item codes to their keys, then sums once per customer with one column for
// each product. Only customers who took the first product are listed; the other columns show what
// those same customers took.
Table Cross_Sales(Database& db, const ReportFilters& f)
{
    // The products of the four boxes; one that names no item is not given.
    std::array<QVariant, 4> products;
    QStringList captions{QStringLiteral("Sıra No"), QStringLiteral("Müşteri Kodu"), QStringLiteral("Müşteri Ünvanı"),
                         QStringLiteral("Adresi"), QStringLiteral("Telefonu")};
    int last = 0;
    for (int k = 0; k < 4; ++k) {
        const auto& box = k == 0 ? f.item : f.moreItems[size_t(k - 1)];
        QString caption = QStringLiteral("Ürün%1").arg(k + 1);
        if (!box.error) {
            QSqlQuery item = Query(db, f,
                                   QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description FROM ITEMS "
                                                  "WHERE ITM_User_Code = ?"),
                                   {StockCodeExpression::Node(box, 0)});
            if (item.next()) {
                products[size_t(k)] = item.value(0);
                caption = item.value(1).toString() + QLatin1Char(' ') + item.value(2).toString();
                last = k;
            }
        }
        captions << caption;
    }
    // The first product decides which customers are listed, so nothing can be built without it.
    // Run_Report catches this exception and returns without a table. An unknown code in one of the
    // other boxes only leaves its column empty.
    if (products[0].isNull())
        throw Keep_Grid();

    // Columns up to the last given product; a box left empty before it keeps an empty column.
    const int columns = 6 + last;
    // With products 1 and 3 given, last is 2 and there are 8 columns: five fixed ones, then Ürün1
    // to Ürün3 with the second left empty.
    captions = captions.mid(0, columns);
    Table t;
    t.title = QStringLiteral("ÇAPRAZ SATIŞ SORGULAMA");
    t.captions = captions;
    t.types = QStringLiteral("NTTTT") + QString(columns - 5, QLatin1Char('3'));
    for (int c = 0; c < columns; ++c)
        t.sumFlags << QStringLiteral("??");
    t.kinds.assign(size_t(columns), Kind::Text);
    t.widths = {0.05, 0.1, 0.15, 0.11, 0.11, 0.12, 0.12};
    if (columns >= 8)
        t.widths.push_back(0.12);
    if (columns >= 9)
        t.widths.push_back(0.12);
    // Widths of unused product columns go to the name and the address, 0.12 each. The shares
    // therefore add up to 1 with 7, 8 or 9 columns.
    if (columns < 8)
        t.widths[2] = 0.27;
    if (columns < 9)
        t.widths[3] = 0.23;

    const bool quantity = f.option == 1;
    // Any option other than 1 adds 1 for each matching order line, so two lines of a product in
    // one order count as 2.
    const QString measure = quantity ? QStringLiteral("ORD_Qty_6") : QStringLiteral("1");
    QVariantList binds;
    QString sums;
    for (int k = 0; k < 4; ++k) {
        if (products[size_t(k)].isNull()) {
            // The outer SELECT names m1 to m4, so a product that is not given still needs its
            // alias. It takes no bound value.
            sums += QStringLiteral(", NULL AS m%1").arg(k + 1);
            continue;
        }
        // Without an ELSE the sum stays NULL when the customer has no line of the product. The
        // filter on g.m1 and the empty cells below depend on that; an ELSE 0 would list every
        // customer with a matching order.
        sums += QStringLiteral(", SUM(CASE WHEN ORD_Item_Sequence = ? THEN %1 END) AS m%2").arg(measure).arg(k + 1);
        binds << products[size_t(k)];
    }
    // The product keys are already in binds when Date_Clauses adds its own values, matching the
    // text, where the sums come before the WHERE. The status is fixed at 8 and the date column at
    // 0; the filters' own status and date basis are not consulted.
    QString sql = QStringLiteral("SELECT g.c, CST_Subscriber_Code, CST_Name, CST_Distinc_Address, ")
        + First_Phone(QStringLiteral("g.c")) + QStringLiteral(", g.m1, g.m2, g.m3, g.m4 FROM (SELECT ORH_Customer AS c")
        + sums
        + QStringLiteral(" FROM ORDERS_H JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                         "WHERE ORDERS_H.ORH_Status = 8 ")
        + Date_Clauses(QStringLiteral("AND "), Date_Column(0), db, f, binds)
        + QStringLiteral("GROUP BY ORH_Customer) g LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = g.c "
                         "WHERE g.m1 IS NOT NULL ORDER BY g.c");
    QSqlQuery q = Query(db, f, sql, binds);
    while (q.next()) {
        Row row;
        row.cells.resize(size_t(columns));
        const auto put = [&row](int c, const QString& text, int align = 0) {
            row.cells[size_t(c)].text = text;
            row.cells[size_t(c)].hasText = true;
            row.cells[size_t(c)].align = align;
        };
        // The number is taken before the row is added, so the first row gets 1. It replaces the
        // customer key, which is query column 0; from column 1 on, grid and query columns have the
        // same index.
        put(0, QString::number(t.rows.size() + 1));
        for (int c = 1; c <= 3; ++c)
            put(c, q.value(c).toString(), ReportTable::kLeft);
        put(4, Phone_Text(f, q.value(4)), ReportTable::kLeft);
        for (int c = 5; c < columns; ++c) {
            const QVariant m = q.value(c);
            if (m.isNull())
                continue;
            put(c, quantity ? ReportTable::Double_Text(m.toDouble()) : QString::number(m.toLongLong()));
        }
        t.rows.push_back(std::move(row));
    }
    if (!t.rows.empty()) {
        Row totals;
        totals.role = RowRole::Totals;
        totals.exported = false;
        totals.cells.resize(size_t(columns));
        t.rows.push_back(std::move(totals));
    }
    return t;
}

} // namespace ReportWorkers

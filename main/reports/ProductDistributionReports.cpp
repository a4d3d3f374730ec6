// Item order distributions (106) and order totals (107).
#include "Database.h"
#include "NativeRow.h"
#include "Regional.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"

#include <optional>

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;
using ReportTable::kLeft;
using ReportTable::kRight;

namespace {

// Summed quantities have decimals: typed "N" (a whole number) the viewer showed 2,5 as 3.
constexpr QChar Quantity_Type = QLatin1Char('3');

// Read natively: the per-customer distribution of a year lists a million rows.
Table run(Database& db, const ReportFilters& f, const QString& title, const QString& sql, const QVariantList& binds, const Columns& columns,
          const std::vector<double>& widths, const ReportFiller::Native_After_Row& after = {})
{
    Table t;
    t.title = title;
    Fill_Native(t, db, f, sql, binds, columns, after);
    // Widths have one entry more than the captions, because the grid has a column 0 in front of
    // them.
    t.widths = widths;
    return t;
}

// An item's unit as Unit_Format takes it.
QVariant unitOf(const NativeRow& r, int column)
{
    // A missing unit stays an empty QVariant, so that it is not mistaken for unit 0.
    return r.isNull(column) ? QVariant() : QVariant(r.integer(column));
}

// The item key is selected twice only to fill grid columns 1 and 2, whose texts the row callback
// then replaces with the code and description. Query columns 4 to 6 have no caption and serve that
// callback alone. Order lines whose item is not in ITEMS drop out through the join.
Table perItem(Database& db, const ReportFilters& f)
{
    QVariantList binds;
    // Summed by the item first and its texts joined to the sums after: grouping by the texts
    // too would carry them through every order line.
    const QString sql = QStringLiteral("SELECT ITEMS.ITM_Sequence, ITEMS.ITM_Sequence, S.Q2, S.Q5, ITEMS.ITM_User_Code, "
                                       "ITEMS.ITM_Description, ITEMS.ITM_Unit "
                                       "FROM (SELECT ORD_Item_Sequence AS K, SUM(ORD_Qty_6) AS Q2, "
                                       "SUM(ORD_Total_Price) AS Q5 FROM ORDERS_D, ORDERS_H "
                                       "WHERE ORDERS_D.ORD_Sequence = ORDERS_H.ORH_Sequence ")
        + Status_Clause(f.status) + Date_Clauses(QStringLiteral("  AND "), Date_Column(f.dateBasis), db, f, binds)
        + QStringLiteral("GROUP BY ORD_Item_Sequence) S, ITEMS WHERE ITEMS.ITM_Sequence = S.K "
                         "ORDER BY ITEMS.ITM_Sequence ");
    // The kinds describe query columns 0 to 3, while the numbers in the two lists below them are
    // grid columns from 1. Grid column 3, the quantity, is thus query column 2. Inserting a column
    // in the SELECT means shifting these lists and the callback's indexes together.
    Columns c{{QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Miktar"), QStringLiteral("Tutar")},
              {Kind::Whole, Kind::Whole, Kind::Double, Kind::Money},
              {{3, Quantity_Type}, {4, QLatin1Char('C')}},
              {3, 4}};
    Table t = run(db, f, QStringLiteral("ÜRÜN BAZINDA SİPARİŞ/SATIŞ DAĞILIMLARI"), sql, binds, c, {0.1, 0.1, 0.4, 0.2, 0.2},
                  [&f](const NativeRow& q, Table& t, int row) {
                      t.setText(row, 1, QLatin1Char(' ') + q.string(4), kLeft);
                      t.setText(row, 2, QLatin1Char(' ') + q.string(5), kLeft);
                      // The quantity is written in the format of the item's own unit, which is why
                      // ITM_Unit is selected although it has no column.
                      t.setText(row, 3, Regional::Unit_Quantity_Text(q.real(2), Unit_Format(f, unitOf(q, 6))));
                  });
    ReportFiller::Label_Totals(t, 2, QStringLiteral("TOPLAM"));
    return t;
}

// The broken-down distributions: a group name, the item's name and the two sums.
Table byGroup(Database& db, const ReportFilters& f, const QString& title, const QString& caption, const QString& name,
              const QString& joins, const QString& groupKey)
{
    // The joins text must already contain a WHERE, since the date clauses are appended with AND.
    // The name expression is pasted in three places and nothing is bound for it, so it must hold
    // no placeholder; the courier breakdown, whose name has one, builds its own statement.
    // Grouping by the key as well as the name keeps two groups with the same name apart, and the
    // key, selected last, has no caption.
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT ") + name + QStringLiteral(", ITM_Description, SUM(ORD_Qty_6) AS Q1, "
                                                                          "SUM(ORD_Total_Price) AS T1, ")
        + groupKey + QStringLiteral(" ") + joins
        + Date_Clauses(QStringLiteral("AND   "), Date_Column(f.dateBasis), db, f, binds) + Status_Clause(f.status)
        + QStringLiteral("GROUP BY ") + groupKey + QStringLiteral(", ") + name + QStringLiteral(", ITM_Description ")
        + QStringLiteral("ORDER BY ") + name + QStringLiteral(", ") + groupKey + QStringLiteral(", ITM_Description ");
    Columns c{{caption, QStringLiteral("Ürün"), QStringLiteral("Toplam Miktar"), QStringLiteral("Toplam Tutar")},
              {Kind::Text, Kind::Text, Kind::Double, Kind::Money},
              {{3, Quantity_Type}, {4, QLatin1Char('C')}},
              {3, 4}};
    return run(db, f, title, sql, binds, c, {0.05, 0.35, 0.3, 0.15, 0.15});
}

// Lines are grouped by item description, so two items with the same description share one row per
// customer. The LEFT JOIN keeps sums whose customer is not in CUSTOMERS; their CST_Sequence is
// NULL, which the callback uses to recognise them. Query columns 5 to 7 exist only for the
// callback.
Table byCustomer(Database& db, const ReportFilters& f)
{
    QVariantList binds;
    // Summed per customer and item first, the customer joined once per group after: joined
    // before, every order line looked its customer up.
    const QString sql = QStringLiteral("SELECT G.C, G.C, G.D, G.Q1, G.T1, CUSTOMERS.CST_Sequence, "
                                       "CUSTOMERS.CST_Subscriber_Code, CUSTOMERS.CST_Name "
                                       "FROM (SELECT ORH_Customer AS C, ITM_Description AS D, SUM(ORD_Qty_6) AS Q1, "
                                       "SUM(ORD_Total_Price) AS T1 "
                                       "FROM ORDERS_D JOIN ORDERS_H ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                       "JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                       "WHERE 1 = 1 ")
        + Date_Clauses(QStringLiteral("AND   "), Date_Column(f.dateBasis), db, f, binds) + Status_Clause(f.status)
        + QStringLiteral("GROUP BY ORH_Customer, ITM_Description) G "
                         "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = G.C ORDER BY G.C, G.D ");
    Columns c{{QStringLiteral("Müşteri Kodu"), QStringLiteral("Müşteri "), QStringLiteral("Ürün"),
               QStringLiteral("Toplam Miktar"), QStringLiteral("Toplam Tutar")},
              {Kind::Whole, Kind::Whole, Kind::Text, Kind::Double, Kind::Money},
              {{0, QLatin1Char('N')}, {4, Quantity_Type}, {5, QLatin1Char('C')}},
              {4, 5}};
    return run(db, f, QStringLiteral("MÜŞTERİ BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI"), sql, binds, c,
               {0.05, 0.1, 0.3, 0.25, 0.15, 0.15},
               // A customer's rows follow one another: its two texts are made once and shared.
               [customer = std::optional<qint64>(), code = QString(), name = QString()](
                   const NativeRow& q, Table& t, int row) mutable {
                   const bool found = !q.isNull(5);
                   if (!found) {
                       // Forgetting the key makes the next row with a customer read its texts
                       // again; otherwise a row of the same customer as before could keep the two
                       // texts set here.
                       customer.reset();
                       code = QStringLiteral("??");
                       name = QStringLiteral("Müşteri Seçimi Yapılmamış");
                   } else if (customer != q.integer(5)) {
                       customer = q.integer(5);
                       code = q.string(6);
                       name = q.string(7);
                   }
                   t.setText(row, 1, code, kLeft);
                   t.setText(row, 2, name, kLeft);
                   // The text stays as it is; it is set again only to align it to the left.
                   t.setText(row, 3, ReportTable::Cell_Text(t, row, 3), kLeft);
               });
}

// Orders without a courier are those of employee 0, whatever that employee is called; the
// label is bound as the statement's first value. Couriers group by their key, so namesakes
// keep a row each.
const QString kCourierName = QStringLiteral("CASE WHEN EMPLOYEES.EMP_Sequence = 0 THEN ? ELSE EMPLOYEES.EMP_Name END");

} // namespace

// Option 1 breaks the sums down by region, 2 by category, 3 by customer and 4 by courier; any
// other value gives the plain list per item. Region, category and courier use inner joins, so an
// order line without a match there is left out, while the customer breakdown keeps it. The grand
// totals of the breakdowns can therefore differ for the same filters.
Table Product_Distribution(Database& db, const ReportFilters& f)
{
    switch (f.option) {
    case 1:
        return byGroup(db, f, QStringLiteral("BÖLGE BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI"), QStringLiteral("Bölge"),
                       QStringLiteral("RGN_Description"),
                       QStringLiteral("FROM CUSTOMERS, REGIONS, ITEMS, ORDERS_D, ORDERS_H "
                                      "WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                      "AND ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                      "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                      "AND CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "),
                       QStringLiteral("REGIONS.RGN_Code"));
    case 2:
        return byGroup(db, f, QStringLiteral("DEPARTMAN BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI"),
                       QStringLiteral("Departman"), QStringLiteral("CAT_Description"),
                       QStringLiteral("FROM ITEMS, CATEGORIES, ORDERS_D, ORDERS_H "
                                      "WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                      "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                      "AND ITEMS.ITM_Category_Code = CATEGORIES.CAT_Code "),
                       QStringLiteral("CATEGORIES.CAT_Code"));
    case 3:
        return byCustomer(db, f);
    case 4: {
        // The label must be the first value, because its placeholder stands in the SELECT list,
        // before those of the date clauses. Date_Clauses appends to this same list.
        QVariantList binds{QStringLiteral("Teslimatçı Atanmayan Siparişler")};
        // GROUP BY names the employee's key and name instead of repeating the CASE expression, so
        // the label's placeholder occurs just once. Orders without a courier appear only through
        // the EMPLOYEES row with key 0, since the join is an inner one.
        const QString sql = QStringLiteral("SELECT ") + kCourierName
            + QStringLiteral(", ITM_Description, SUM(ORD_Qty_6) AS Q1, SUM(ORD_Total_Price) AS T1, EMPLOYEES.EMP_Sequence "
                             "FROM ITEMS, EMPLOYEES, ORDERS_D, ORDERS_H "
                             "WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                             "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                             "AND ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence ")
            + Date_Clauses(QStringLiteral("AND   "), Date_Column(f.dateBasis), db, f, binds) + Status_Clause(f.status)
            + QStringLiteral("GROUP BY EMPLOYEES.EMP_Sequence, EMPLOYEES.EMP_Name, ITM_Description "
                             "ORDER BY EMPLOYEES.EMP_Sequence, ITM_Description ");
        Columns c{{QStringLiteral("Teslimatçı"), QStringLiteral("Ürün"), QStringLiteral("Toplam Miktar"),
                   QStringLiteral("Toplam Tutar")},
                  {Kind::Text, Kind::Text, Kind::Double, Kind::Money},
                  {{3, Quantity_Type}, {4, QLatin1Char('C')}},
                  {3, 4}};
        return run(db, f, QStringLiteral("TESLİMATÇI BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI"), sql, binds, c,
                   {0.05, 0.35, 0.3, 0.15, 0.15});
    }
    default:
        return perItem(db, f);
    }
}

// Couriers and regions are totalled from the order headers alone. Joining the order lines there
// would repeat ORH_Grand_Total and the count for each line: an order of 100 with three lines would
// add 300. Categories belong to items, so that breakdown has to go through the lines and sums
// their prices instead.
Table Order_Totals(Database& db, const ReportFilters& f)
{
    QVariantList binds;
    if (f.option == 2) {
        // Bound before the date values, as the label's placeholder comes first in the text.
        binds << QStringLiteral("Teslimatçı atanmamış siparişler");
        // Rows are sorted by the stored employee name, so the row of employee 0 stands where that
        // name falls, not where its displayed label would.
        const QString sql = QStringLiteral("SELECT ") + kCourierName
            + QStringLiteral(", COUNT(ORH_Sequence) AS Q1, SUM(ORH_Grand_Total) AS Q2 "
                             "FROM ORDERS_H, EMPLOYEES WHERE ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence ")
            + Status_Clause(f.status) + Date_Clauses(QStringLiteral("  AND "), Date_Column(f.dateBasis), db, f, binds)
            + QStringLiteral("GROUP BY EMPLOYEES.EMP_Sequence, EMPLOYEES.EMP_Name ORDER BY EMPLOYEES.EMP_Name, "
                             "EMPLOYEES.EMP_Sequence ");
        Columns c{{QStringLiteral("Teslimatci"), QStringLiteral("Sip.Adedi"), QStringLiteral("Top.Tutar")},
                  {Kind::Text, Kind::Whole, Kind::Money},
                  {{2, QLatin1Char('F')}, {3, QLatin1Char('C')}},
                  {2, 3}};
        Table t = run(db, f, QStringLiteral("TESLIMATCI BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI"), sql, binds, c,
                      {0.1, 0.5, 0.2, 0.2});
        // The label goes into column 1 here, because the first figure is already in column 2. The
        // other two breakdowns have a code and a name in front and use column 2.
        ReportFiller::Label_Totals(t, 1, QStringLiteral("TOPLAM"));
        return t;
    }
    // Replaces the key shown in columns 1 and 2 with the user code and the description, which must
    // be neighbours in the SELECT. Their position depends on how many sums come before them: 5
    // after three sums, 4 after two.
    const auto codeAndName = [](const NativeRow& q, Table& t, int row, int userCode) {
        t.setText(row, 1, QLatin1Char(' ') + q.string(userCode), kLeft);
        t.setText(row, 2, QLatin1Char(' ') + q.string(userCode + 1), kLeft);
    };
    Table t;
    if (f.option == 1) {
        // "Sip.Adedi" counts orders: an order of three lines of one category counts once.
        const QString sql = QStringLiteral("SELECT CAT_Code, CAT_Code, COUNT(DISTINCT ORD_Sequence) AS Q1, SUM(ORD_Qty_6) AS Q2, "
                                           "SUM(ORD_Total_Price) AS Q3, CAT_User_Code, CAT_Description "
                                           "FROM ORDERS_D, ORDERS_H, ITEMS, CATEGORIES "
                                           "WHERE ORDERS_D.ORD_Sequence = ORDERS_H.ORH_Sequence "
                                           "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                           "AND ITEMS.ITM_Category_Code = CATEGORIES.CAT_Code ")
            + Status_Clause(f.status) + Date_Clauses(QStringLiteral("  AND "), Date_Column(f.dateBasis), db, f, binds)
            + QStringLiteral("GROUP BY CAT_Code, CAT_User_Code, CAT_Description ORDER BY CAT_Code ");
        Columns c{{QStringLiteral("Departman Kodu"), QStringLiteral("Departman Tanımı"), QStringLiteral("Sip.Adedi"),
                   QStringLiteral("Top.Miktar"), QStringLiteral("Top.Tutar")},
                  {Kind::Text, Kind::Text, Kind::Whole, Kind::Double, Kind::Money},
                  {{0, QLatin1Char('N')}, {3, QLatin1Char('F')}, {4, Quantity_Type}, {5, QLatin1Char('C')}},
                  {3, 4, 5}};
        t = run(db, f, QStringLiteral("DEPARTMAN BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI"), sql, binds, c,
                {0.1, 0.1, 0.35, 0.15, 0.15, 0.15},
                [&](const NativeRow& q, Table& t, int row) { codeAndName(q, t, row, 5); });
    } else {
        // One header row gives one joined row as long as customer and region keys are unique, so a
        // plain COUNT is enough here. Orders whose customer has no matching region are left out.
        const QString sql = QStringLiteral("SELECT RGN_Code, RGN_Code, COUNT(ORH_Sequence) AS Q1, "
                                           "SUM(ORH_Grand_Total) AS Q2, RGN_User_Code, RGN_Description "
                                           "FROM ORDERS_H, CUSTOMERS, REGIONS "
                                           "WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                           "AND CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code ")
            + Status_Clause(f.status) + Date_Clauses(QStringLiteral("  AND "), Date_Column(f.dateBasis), db, f, binds)
            + QStringLiteral("GROUP BY RGN_Code, RGN_User_Code, RGN_Description ORDER BY RGN_Code ");
        Columns c{{QStringLiteral("Bölge Kodu"), QStringLiteral("Bölge Tanımı"), QStringLiteral("Sipariş Adedi"),
                   QStringLiteral("Sipariş Toplamı")},
                  {Kind::Text, Kind::Text, Kind::Whole, Kind::Money},
                  {{0, QLatin1Char('N')}, {3, QLatin1Char('F')}, {4, QLatin1Char('C')}},
                  {3, 4}};
        t = run(db, f, QStringLiteral("BÖLGE BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI"), sql, binds, c, {0.1, 0.1, 0.5, 0.15, 0.15},
                [&](const NativeRow& q, Table& t, int row) { codeAndName(q, t, row, 4); });
    }
    // Runs after either fill, since the rows must exist before one can be labelled; the courier
    // breakdown has already returned with its own label.
    ReportFiller::Label_Totals(t, 2, QStringLiteral("TOPLAM"));
    return t;
}

} // namespace ReportWorkers

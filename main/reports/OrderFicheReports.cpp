// Order fiche lists: the orders of a period (111) and the order lines of one item (113).
#include "Database.h"
#include "NativeRow.h"
#include "ReportFiller.h"
#include "ReportWorkers.h"
#include "SqlDialect.h"

namespace ReportWorkers {

using ReportFiller::Columns;
using ReportTable::Kind;
using ReportTable::Table;
using ReportTable::kLeft;
using ReportTable::kRight;

// The exceptions for types 3 and 6 must stay ahead of the table lookup, which would otherwise
// answer for them. Type 3 is "Yemek Spt." in style 1 and "Elden Kayıt" in the others.
QString Order_Type_Name(int type, int styleIndex)
{
    // Every type by name in every style (a bare "1" or "8" told the owner nothing); style 1 keeps
    // its own name of type 3 and its hot sale without the final point.
    static const char* const names[] = {"Telefonla Sipariş", "Masa.Srv.",    "Sıcak Stş.",     "Yemek Spt.",
                                        "Çizelgeli Sip.",    "Yemek Mot.",   "Sıcak Stş.",     "Web Srv.Sip.",
                                        "Web Sip.",          "Sesli Yan.Sip."};
    if (type == 3 && styleIndex != 1)
        return QStringLiteral("Elden Kayıt");
    if (type == 6 && styleIndex == 1)
        return QStringLiteral("Sıcak Stş");
    // The bounds match the ten names; a type outside them, such as 12, is shown as its number.
    if (type >= 0 && type <= 9)
        return QString::fromUtf8(names[type]);
    return QString::number(type);
}

// Lists one row for each order, sorted by the customer's region first although the region is not a
// column. The balance is the customer's debit minus credit, so it repeats on every order of that
// customer, and a sum over the rows would count it more than once.
Table Order_Fiche_List(Database& db, const ReportFilters& f)
{
    QVariantList binds;
    // The dates as the engine gives their text: read natively, the day is taken from it.
    QString sql = QStringLiteral("SELECT ORH_Sequence, ORH_Action_Date, ORH_Target_Date, ORH_Type, "
                                 "CST_Subscriber_Code || ' ' || CST_Name, CST_Distinc_Address, "
                                 "CST_Total_Debit - CST_Total_Credit, ORH_Note, ORH_Grand_Total "
                                 "FROM ORDERS_H, CUSTOMERS WHERE ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence ")
        + Status_Clause(f.status) + Date_Clauses(QStringLiteral("AND "), Date_Column(0), db, f, binds);
    // The placeholders are positional: each helper adds its text to sql and its values to binds in
    // the same step. Moving a clause means moving its call, or values end up at the wrong
    // placeholder.
    sql += Shown_Courier_Region_Clauses(f, binds);
    sql += Order_Source_Clause(f, binds);
    sql += QStringLiteral("  ORDER BY CST_Region_Code, ORH_Action_Date, ORH_Sequence ");
    Columns c{{QStringLiteral("Sip.No"), QStringLiteral("Sip.Tarihi"), QStringLiteral("Hed.Tes.Tarihi"),
               QStringLiteral("Sip.Tip."), QStringLiteral("Müşteri"), QStringLiteral("Adresi"),
               QStringLiteral("Hesap Bakiyesi"), QStringLiteral("Sipariş Notu"), QStringLiteral("Sip.Top.")},
              {Kind::Whole, Kind::Date, Kind::Date, Kind::Whole, Kind::Text, Kind::Text, Kind::Money, Kind::Text,
               Kind::Money},
              {{7, QLatin1Char('C')}, {9, QLatin1Char('C')}},
              {9}};
    Table t;
    t.title = QStringLiteral("SİPARİŞ FİŞ LİSTESİ");
    // Read natively: a year lists half a million orders.
    Fill_Native(t, db, f, sql, binds, c, [&f](const NativeRow& q, Table& t, int row) {
        t.setText(row, 4, Order_Type_Name(int(q.integer(3)), f.styleIndex));
    });
    ReportFiller::Label_Totals(t, 7, QStringLiteral("TOPLAM"));
    // Ten widths for nine query fields: table columns run one ahead of the fields, with an extra
    // column 0 in front. That is why the type, field 3, is written to column 4 above.
    t.widths = {0.05, 0.07, 0.1, 0.1, 0.12, 0.12, 0.12, 0.11, 0.11, 0.1};
    return t;
}

// Looks up the item by its code first, because the title needs its description and the main query
// its ITM_Sequence. An unknown code ends in Unknown_Item before any order is read.
Table Item_Order_Details(Database& db, const ReportFilters& f)
{
    const QString code = StockCodeExpression::Node(f.item, 0);
    QSqlQuery item = Query(db, f, QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description FROM ITEMS "
                                             "WHERE ITM_User_Code = ?"),
                              {code});
    if (!item.next())
        throw Unknown_Item();
    Table t;
    t.title = QStringLiteral("ÜRÜN SİPARİŞ DETAYLARI LİSTESİ (") + item.value(1).toString() + QLatin1Char(' ')
        + item.value(2).toString() + QLatin1Char(')');
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT ") + db.dialect().dateText(QStringLiteral("ORH_Action_Date"))
        + QStringLiteral(", ORH_Sequence, CST_Subscriber_Code || ' ' || CST_Name, "
                                       "ORD_Qty_6, ORD_Total_Price - ORD_Total_VAT, ORD_Total_VAT, ORD_Total_Price "
                                       "FROM ORDERS_D, ORDERS_H, CUSTOMERS "
                                       "WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                       "AND ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence ")
        + Date_Clauses(QStringLiteral("AND "), Date_Column(0), db, f, binds)
        + QStringLiteral("AND ORDERS_D.ORD_Item_Sequence = ? ") + Status_Clause(f.status)
        + QStringLiteral("ORDER BY ORH_Action_Date, ORH_Sequence ");
    // The item's placeholder stands after the date clauses, so its value must be added after
    // Date_Clauses has filled binds, that is, once sql is built.
    binds << item.value(0);
    // Replacing the query releases the finished lookup before the main one starts. Its values are
    // gone from here on, so title and bind have to be taken earlier.
    item = QSqlQuery();
    Columns c{{QStringLiteral("Sip.Tarihi"), QStringLiteral("Sip.No"), QStringLiteral("Müşteri"), QStringLiteral("Miktar"),
               QStringLiteral("Net Tutar"), QStringLiteral("Kdv"), QStringLiteral("Brüt Tut.")},
              {Kind::Date, Kind::Whole, Kind::Text, Kind::Double, Kind::Money, Kind::Money, Kind::Money},
              {{0, QLatin1Char('N')}, {4, QLatin1Char('C')}, {5, QLatin1Char('C')}, {6, QLatin1Char('C')}},
              {}};
    QSqlQuery q = Query(db, f, sql, binds);
    // The quantity is field 3 and lands in column 4. QString::number drops trailing zeros, so 2.50
    // reads "2.5", and it keeps six significant digits.
    ReportFiller::Fill_Report_Grid(t, q, db.dialect(), c, [](const QSqlQuery& q, Table& t, int row) {
        // The quantity as the plain number it is.
        t.setText(row, 4, QString::number(q.value(3).toDouble()));
    });
    // Runs after the fill, as it puts each cell's finished text back unchanged, this time aligned
    // right. Columns 4 to 7 are the quantity and the three amounts.
    for (int row = 0; row < int(t.rows.size()); ++row)
        for (int col = 4; col <= 7; ++col)
            t.setText(row, col, ReportTable::Cell_Text(t, row, col), kRight);
    return t;
}

} // namespace ReportWorkers

// Stock reports: warehouse status since the last count (501), cost and profit (502), the
// movements of one item (503) and the stock fiches of a period (504).
#include "Database.h"
#include "ModulePreferences.h"
#include "Regional.h"
#include "ReportWorkers.h"
#include "StockCountBalances.h"

#include <QHash>

namespace ReportWorkers {

using ReportTable::Kind;
using ReportTable::Row;
using ReportTable::RowRole;
using ReportTable::Table;

namespace {

// A row with all its cells present but empty, and left out of exports. Data rows must therefore
// set `exported` themselves. With the default role it is the closing row of reports 501, 503 and
// 504.
Row Blank_Row(int columns, RowRole role = RowRole::Footer)
{
    Row row;
    row.role = role;
    row.exported = false;
    row.cells.resize(size_t(columns));
    return row;
}

// Writes one cell without checking the column, so the row must already have its full width, as
// Blank_Row gives it. `hasText` is set even for an empty text.
void Put(Row& row, int column, const QString& text, int align = 0)
{
    row.cells[size_t(column)].text = text;
    row.cells[size_t(column)].hasText = true;
    row.cells[size_t(column)].align = align;
}

// `key` is the warehouse half of the key in StockCountBalances::Balances.
struct Warehouse {
    qint64 key;
    QString name;
};

// The order by sequence also fixes the order of the column groups in report 501, where a
// warehouse's place in this list decides its columns.
std::vector<Warehouse> Warehouses(Database& db, const ReportFilters& f)
{
    std::vector<Warehouse> list;
    QSqlQuery q = Query(db, f, QStringLiteral("SELECT WRH_Sequence, WRH_Description FROM WAREHOUSES ORDER BY WRH_Sequence"), {});
    while (q.next())
        list.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return list;
}

// The names are loaded on the first call and kept while the program runs, so a later change to
// them is not seen here. A type outside the list gives an empty name.
QString Type_Name(int type)
{
    static const auto names = [] {
        ModulePreferences::Start_Caches caches;
        ModulePreferences::Load_Stock_Type_Names(caches);
        return caches.Stock_Type_Names;
    }();
    return type >= 0 && type < int(names.size()) ? names[size_t(type)].trimmed() : QString();
}

// Stock moves in parts of a unit (production of 2,5 pieces): a balance is never rounded to the
// unit's whole format.
QString Quantity(const ReportFilters& f, double value, const QVariant& unit)
{
    return Regional::Unit_Quantity_Text(value, Unit_Format(f, unit));
}

} // namespace

// Reads the parsed box in `f.item` and adds the items found to one list. A code written twice in a
// list gives its item twice, and so two rows in reports 501 and 502.
std::vector<Selected_Item> Collect_Selected_Items(Database& db, const ReportFilters& f)
{
    std::vector<Selected_Item> items;
    const auto& e = f.item;
    const auto read = [&](const QString& where, const QVariantList& binds) {
        QSqlQuery q = Query(db, f, QStringLiteral("SELECT ITM_Sequence, ITM_Unit FROM ITEMS WHERE ") + where, binds);
        while (q.next())
            items.push_back({q.value(0).toLongLong(), q.value(1).toInt()});
    };
    // "123-130" arrives as the nodes "123" and "130 ". Without the trim the upper bound would
    // carry the blank that Parse_Multi adds.
    if (e.type == 1) {
        // Every item of the range: a long range is not cut short.
        read(QStringLiteral("ITM_User_Code >= ? AND ITM_User_Code <= ? ORDER BY ITM_User_Code"),
             {StockCodeExpression::Node(e, 0).trimmed(), StockCodeExpression::Node(e, 1).trimmed()});
    } else if (e.type == 2) {
        // One statement per code keeps the order of the box, and a code without an item simply
        // adds nothing. List_Bound is the last index, not the count, hence the "<=".
        for (int k = 0; k <= StockCodeExpression::List_Bound(e); ++k)
            read(QStringLiteral("ITM_User_Code = ?"), {StockCodeExpression::Node(e, k).trimmed()});
    } else {
        // No trim here: Parse_Multi adds its blank only to ranges and lists.
        read(QStringLiteral("ITM_User_Code = ?"), {StockCodeExpression::Node(e, 0)});
    }
    return items;
}

// One row per item, with in, out and balance for each warehouse and the overall balance behind
// them. The figures run from each warehouse's last count, so the dates in the filters play no
// part. Without items only the closing row is left.
Table Warehouse_Status(Database& db, const ReportFilters& f)
{
    const std::vector<Selected_Item> items = Collect_Selected_Items(db, f);
    const std::vector<Warehouse> warehouses = Warehouses(db, f);
    const int n = int(warehouses.size());
    Table t;
    t.title = QStringLiteral("DEPO DURUM RAPORU");
    t.captions = QStringList{QStringLiteral("S.No"), QStringLiteral("Ürün Tanımı")};
    for (const Warehouse& w : warehouses)
        t.captions << w.name + QStringLiteral(" Giren") << w.name + QStringLiteral(" Çıkan")
                   << w.name + QStringLiteral(" Kalan");
    t.captions << QStringLiteral("GENEL MEVCUT") << QString();
    std::vector<int> summed;
    // Warehouse k has the columns 2 + 3k to 4 + 3k and the overall balance has 3n + 2. With two
    // warehouses that is 2 to 4, 5 to 7 and 8, plus an empty column 9. The summed columns are thus
    // 2 to 8, seven in all, the same 3n + 1 as the "3" codes below. A new column must be entered
    // in the captions, the types and the Put calls alike.
    for (int c = 2; c <= 3 * n + 2; ++c)
        summed.push_back(c);
    // Quantities are typed "3": as money ("C") the viewer showed -3,5 as (3,50).
    Shape_Columns(t, QStringLiteral("TT") + QString(3 * n + 1, QLatin1Char('3')) + QLatin1Char('T'), summed);

    std::vector<qint64> keys;
    for (const Selected_Item& i : items)
        keys.push_back(i.sequence);
    const StockCountBalances::Balances balances = StockCountBalances::Since_Last_Count(db, keys);
    // All item names come from one statement, which spares a query per row.
    QHash<qint64, QString> names;
    {
        QSqlQuery q = Query(db, f, QStringLiteral("SELECT ITM_Sequence, ITM_User_Code || ' ' || ITM_Description FROM ITEMS"), {});
        while (q.next())
            names.insert(q.value(0).toLongLong(), q.value(1).toString());
    }
    const int mode = f.option;
    int number = 0;
    for (const Selected_Item& item : items) {
        // This check stands before the numbering, so an item without a name entry uses up no
        // number.
        if (!names.contains(item.sequence))
            continue;
        // Removed rows keep their numbers, so the numbers shown have gaps.
        ++number;
        Row row = Blank_Row(t.columns(), RowRole::Data);
        row.exported = true;
        Put(row, 0, QString::number(number));
        Put(row, 1, names.value(item.sequence), ReportTable::kLeft);
        double moved = 0, left = 0;
        for (int k = 0; k < n; ++k) {
            // A pair without stock lines is missing from the balances and counts as zero in and
            // zero out.
            const auto found = balances.find({item.sequence, warehouses[size_t(k)].key});
            const StockCountBalances::In_Out io = found == balances.end() ? StockCountBalances::In_Out{} : found->second;
            Put(row, 2 + 3 * k, Quantity(f, io.in, item.unit));
            Put(row, 3 + 3 * k, Quantity(f, io.out, item.unit));
            Put(row, 4 + 3 * k, Quantity(f, io.in - io.out, item.unit));
            // `moved` adds both directions and `left` takes their difference. With 5 in and 5 out,
            // `moved` is 10 and `left` is 0, so mode 1 keeps the row and mode 2 drops it.
            moved += io.in + io.out;
            left += io.in - io.out;
        }
        Put(row, 3 * n + 2, Quantity(f, left, item.unit));
        if ((mode == 1 && moved == 0) || (mode == 2 && left == 0))
            continue;
        t.rows.push_back(std::move(row));
    }
    t.rows.push_back(Blank_Row(t.columns()));
    return t;
}

// Sets the purchases and sales of the period side by side for each chosen item. Both are summed
// for all items in one statement, then picked out in the order of the item box. Amounts are the
// average price times the quantity, not the sum of the line totals.
Table Stock_Cost_Profit(Database& db, const ReportFilters& f)
{
    const std::vector<Selected_Item> items = Collect_Selected_Items(db, f);
    Table t;
    t.title = QStringLiteral("STOK MALİYET/KARLILIK ANALİZİ");
    t.captions = QStringList{"S.No", "Ürün Tanımı", "A.Miktar", "Ort.Fyt", "A.Maliyeti", "S.Miktar", "Ort.Fyt",
                             "S.Geliri", "Miktar", "M.Değeri", "S.Değeri", ""};
    Shape_Columns(t, QStringLiteral("NT3CC3CC3CCT"), {2, 3, 4, 5, 6, 7, 8, 9, 10});

    // Purchases (type 2) and sales (type 0) of every item in the period at once.
    struct Sums {
        QString name;
        double qa = 0, qb = 0;
        Money pa, pb;
    };
    // Filled with every item first, so an item without movements still has an entry and gets a row
    // unless the option drops it.
    QHash<qint64, Sums> sums;
    {
        QSqlQuery q = Query(db, f, QStringLiteral("SELECT ITM_Sequence, ITM_User_Code || ' ' || ITM_Description FROM ITEMS"), {});
        while (q.next())
            sums[q.value(0).toLongLong()].name = q.value(1).toString();
    }
    QVariantList binds;
    // The average is taken over lines and not weighted by quantity: 10 pieces at 2,00 and 30 at
    // 4,00 give 3,00. AVG skips nulls, so COALESCE makes a line without a price count as 0.
    // Date_Clauses fills `binds` while this text is built, so the query must come after it.
    const QString sql = QStringLiteral("SELECT STD_Item_Sequence, STH_Type, SUM(STD_Quantity), AVG(COALESCE(STD_Unit_Price, 0)) "
                                       "FROM STOCKS_D JOIN STOCKS_H ON STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence "
                                       "WHERE STH_Type IN (0, 2) ")
        + Date_Clauses(QStringLiteral("AND "), QStringLiteral("STH_Action_Date"), db, f, binds)
        + QStringLiteral("GROUP BY STD_Item_Sequence, STH_Type");
    {
        QSqlQuery q = Query(db, f, sql, binds);
        while (q.next()) {
            const auto it = sums.find(q.value(0).toLongLong());
            if (it == sums.end())
                continue;
            // The grouping gives at most two rows per item, and the WHERE lets only types 0 and 2
            // through, so the other branch is always sales.
            if (q.value(1).toInt() == 2) {
                it->qa = q.value(2).toDouble();
                it->pa = Money::fromVariant(q.value(3));
            } else {
                it->qb = q.value(2).toDouble();
                it->pb = Money::fromVariant(q.value(3));
            }
        }
    }
    Money cost, income, costValue, salesValue;
    int number = 0;
    for (const Selected_Item& item : items) {
        const auto it = sums.constFind(item.sequence);
        if (it == sums.constEnd())
            continue;
        const Sums& s = *it;
        // Option 1 drops items without purchases or sales, option 2 those whose purchases equal
        // their sales. Dropped items are passed over before the sums below, so the totals cover
        // just the rows shown.
        if ((f.option == 1 && s.qa + s.qb <= 0) || (f.option == 2 && s.qa - s.qb == 0))
            continue;
        // With 10 bought at 4,00 and 6 sold at 7,00, cost is 40,00 and income 42,00. The remaining
        // 4 are worth 16,00 at the purchase price and 28,00 at the sales price. If more was sold
        // than bought, the last two turn negative.
        const Money a = s.pa * s.qa, b = s.pb * s.qb;
        const Money av = s.pa * (s.qa - s.qb), bv = s.pb * (s.qa - s.qb);
        cost += a;
        income += b;
        costValue += av;
        salesValue += bv;
        Row row = Blank_Row(t.columns(), RowRole::Data);
        row.exported = true;
        // Eleven texts for twelve columns: the last column stays empty. The number rises only for
        // rows that are kept, so unlike in report 501 it has no gaps.
        const QStringList texts{QString::number(++number), s.name,
                                Quantity(f, s.qa, item.unit), ReportTable::Money_Grouped(s.pa),
                                ReportTable::Money_Grouped(a), Quantity(f, s.qb, item.unit),
                                ReportTable::Money_Grouped(s.pb), ReportTable::Money_Grouped(b),
                                Quantity(f, s.qa - s.qb, item.unit), ReportTable::Money_Grouped(av),
                                ReportTable::Money_Grouped(bv)};
        for (int c = 0; c < texts.size(); ++c)
            Put(row, c, texts[c], c == 1 ? ReportTable::kLeft : 0);
        t.rows.push_back(std::move(row));
    }
    // Only the four money amounts get a total here; quantities and average prices stay empty. The
    // row keeps `exported` false from Blank_Row.
    Row totals = Blank_Row(t.columns(), RowRole::Totals);
    Put(totals, 1, QStringLiteral("TOPLAM"));
    Put(totals, 4, ReportTable::Money_Text(cost));
    Put(totals, 7, ReportTable::Money_Text(income));
    Put(totals, 9, ReportTable::Money_Text(costValue));
    Put(totals, 10, ReportTable::Money_Text(salesValue));
    for (auto& cell : totals.cells)
        cell.bold = true;
    t.rows.push_back(std::move(totals));
    return t;
}

// Lists the stock lines of one item with a running balance. Only the first item of the box is
// used, even for a range or a list. Without an item the table has just its closing row.
Table Stock_Movements(Database& db, const ReportFilters& f)
{
    const std::vector<Selected_Item> items = Collect_Selected_Items(db, f);
    Table t;
    t.title = QStringLiteral("STOK HAREKET RAPORU");
    t.captions = QStringList{"S.No", "Tarih", "FişNo", "Fiş Türü", "Depo", "Giren", "Çıkan", "Stok", "B.Fiyat", "Tutar", ""};
    Shape_Columns(t, QStringLiteral("TTTTT333CCT"), {5, 6, 7, 8, 9});
    // Ten shares that add up to 1; the empty eleventh column has none.
    t.widths = {0.03, 0.07, 0.05, 0.15, 0.15, 0.11, 0.11, 0.11, 0.11, 0.11};
    if (!items.empty()) {
        QVariantList binds{items.front().sequence};
        // The date is selected through the dialect's dateText and must be read back with its
        // readDate, as done below. The rows are read by position, so a new column belongs at the
        // end or the indexes must move with it. The joins are inner ones: a line without its
        // fiche, item or warehouse is neither listed nor counted in the balance.
        QString sql = QStringLiteral("SELECT ") + db.dialect().dateText(QStringLiteral("STH_Action_Date"))
            + QStringLiteral(", STH_Sequence, STH_Type, WRH_Description, STD_Operand, "
                                     "STD_Quantity, STD_Unit_Price, STD_Total_Price, ITM_Unit FROM STOCKS_D "
                                     "JOIN STOCKS_H ON STOCKS_D.STD_Sequence = STOCKS_H.STH_Sequence "
                                     "JOIN ITEMS ON STOCKS_D.STD_Item_Sequence = ITEMS.ITM_Sequence "
                                     "JOIN WAREHOUSES ON STOCKS_D.STD_WareHouse = WAREHOUSES.WRH_Sequence "
                                     "WHERE STD_Item_Sequence = ? ");
        // The key "000" means all warehouses and is compared as text. The values go in as item,
        // warehouse, dates, the order of the marks.
        if (f.warehouseKey != QLatin1String("000")) {
            sql += QStringLiteral("AND STD_WareHouse = ? ");
            binds << f.warehouseKey.toInt();
        }
        // The balance below is built row by row in this order, so changing the sort changes the
        // figures in the stock column.
        sql += Date_Clauses(QStringLiteral("AND "), QStringLiteral("STH_Action_Date"), db, f, binds)
            + QStringLiteral("ORDER BY STH_Action_Date, STH_Sequence");
        QSqlQuery q = Query(db, f, sql, binds);
        double stock = 0; // from 0 at the period's start, as documented
        int number = 0;
        while (q.next()) {
            const double quantity = q.value(5).toDouble();
            const bool into = q.value(4).toInt() > 0;
            // An incoming line of a count fiche (type 8) replaces the balance instead of adding to
            // it. After 10 in and 3 out the balance is 7; a count of 8 sets it to 8, and 2 more in
            // make 10.
            if (into)
                stock = q.value(2).toInt() == 8 ? quantity : stock + quantity;
            else
                stock -= quantity;
            const QVariant unit = q.value(8);
            Row row = Blank_Row(t.columns(), RowRole::Data);
            row.exported = true;
            Put(row, 0, QString::number(++number), ReportTable::kRight);
            Put(row, 1, Regional::Short_Date(db.dialect().readDate(q.value(0))));
            Put(row, 2, q.value(1).toString());
            Put(row, 3, Type_Name(q.value(2).toInt()));
            Put(row, 4, q.value(3).toString());
            // Only one of the two columns is written; the other keeps `hasText` false.
            Put(row, into ? 5 : 6, Quantity(f, quantity, unit));
            Put(row, 7, Quantity(f, stock, unit));
            Put(row, 8, ReportTable::Money_Grouped(Money::fromVariant(q.value(6))));
            Put(row, 9, ReportTable::Money_Grouped(Money::fromVariant(q.value(7))));
            t.rows.push_back(std::move(row));
        }
    }
    t.rows.push_back(Blank_Row(t.columns()));
    return t;
}

// One row per fiche of the period, read from the fiche heads alone without their stock lines. The
// item box has no effect here.
Table Stock_Fiche_List(Database& db, const ReportFilters& f)
{
    Table t;
    t.title = QStringLiteral("STOK FİŞ LİSTESİ");
    t.captions = QStringList{"S.No", "Fiş Tarihi", "Fiş No", "Fiş Türü", "Depo", "Hesap / Depo", "Top.Tutar",
                             "İrsaliye", "Fatura", "İlg.Sip.", "", ""};
    Shape_Columns(t, QStringLiteral("TTTTTTCTTTTT"), {6});
    t.widths = {0.03, 0.07, 0.05, 0.15, 0.15, 0.15, 0.12, 0.1, 0.1, 0.3};
    // A fiche can name two warehouses, so the names are looked up here instead of joining the
    // table twice. An unknown key gives an empty name.
    QHash<qint64, QString> warehouses;
    for (const Warehouse& w : Warehouses(db, f))
        warehouses.insert(w.key, w.name);
    QVariantList binds;
    // The condition on STH_Sequence opens the WHERE, so that each filter after it can start with
    // "AND". The left join keeps fiches whose account matches no customer.
    QString sql = QStringLiteral("SELECT STH_Sequence, ") + db.dialect().dateText(QStringLiteral("STH_Action_Date"))
        + QStringLiteral(", STH_Type, STH_WayBill_Number, STH_Invoice_Number, "
                                 "STH_Account, STH_Grand_Total, STH_Inlet_WareHouse, STH_Outlet_WareHouse, "
                                 "STH_Source_Order, CST_Subscriber_Code, CST_Name, CST_Record_Type FROM STOCKS_H "
                                 "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = STOCKS_H.STH_Account "
                                 "WHERE STH_Sequence IS NOT NULL ")
        + Date_Clauses(QStringLiteral("AND "), QStringLiteral("STH_Action_Date"), db, f, binds);
    // The key "99" means every type. Its value is added after the two dates, as its mark stands
    // behind theirs.
    if (f.ficheTypeKey != QLatin1String("99")) {
        sql += QStringLiteral("AND STH_Type = ? ");
        binds << f.ficheTypeKey.toInt();
    }
    sql += QStringLiteral("ORDER BY STH_Action_Date, STH_Sequence");
    QSqlQuery q = Query(db, f, sql, binds);
    int number = 0;
    while (q.next()) {
        const int type = q.value(2).toInt();
        const qint64 inlet = q.value(7).toLongLong();
        const qint64 outlet = q.value(8).toLongLong();
        QString account;
        // From type 9 on, this column names the outlet warehouse. Below that it shows the
        // customer's code and name, and stays empty when no customer matched or the customer's
        // record type is 3.
        if (type >= 9)
            account = warehouses.value(outlet);
        else if (!q.value(10).isNull() && q.value(12).toInt() != 3)
            account = q.value(10).toString() + QLatin1Char(' ') + q.value(11).toString();
        const qint64 order = q.value(9).toLongLong();
        Row row = Blank_Row(t.columns(), RowRole::Data);
        row.exported = true;
        // The warehouse column prefers the inlet and falls back to the outlet when there is none,
        // a null reading as 0. A type 9 fiche from warehouse 1 to 2 thus shows 2 here and 1 in the
        // account column. A source order of 0 or null is left empty.
        const QStringList texts{QString::number(++number), Regional::Short_Date(db.dialect().readDate(q.value(1))),
                                q.value(0).toString(), Type_Name(type), warehouses.value(inlet > 0 ? inlet : outlet),
                                account, ReportTable::Money_Text(Money::fromVariant(q.value(6))),
                                q.value(3).toString(), q.value(4).toString(),
                                order == 0 ? QString() : QString::number(order)};
        // Ten texts for twelve columns, so the last two stay empty.
        for (int c = 0; c < texts.size(); ++c)
            Put(row, c, texts[c], c == 0 ? ReportTable::kRight : 0);
        t.rows.push_back(std::move(row));
    }
    t.rows.push_back(Blank_Row(t.columns()));
    return t;
}

} // namespace ReportWorkers

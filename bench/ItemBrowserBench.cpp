// The item pages on a generated menu: the item browser's list of 20,000 items (all, and one
// category's subtree) into its list model against the bare statement read; the history of an
// item with 50,000 order lines and 100,000 stock lines against the bare statements; the
// production of an item with a 50-line recipe against the same rows inserted raw in one
// transaction. Own and reference take turns round by round; each ratio is own / reference,
// median [min-max].
//
//   bench_item_browser [sqlite|postgres|both] [--items N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Database.h"
#include "Interleaved.h"
#include "ItemHistoryLogic.h"
#include "ItemListLogic.h"
#include "ItemListModel.h"
#include "ProductionLogic.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Both values can be set on the command line, and one set serves every engine of a run. The items
// must reach 150, since the recipe draws on items 101 to 150; the history and recipe items lie
// below that.
struct Options {
    long items = 20000;
    // Timed rounds per comparison, on top of the one warm-up round that Compare adds by default.
    // With 15, own goes first in eight rounds and the reference in seven, and the median is the
    // figure of a real round, not a mean of two.
    int rounds = 15;
};

using benchdb::out;

// Every generated order line and stock line belongs to this one item, so its history is as long as
// the two constants below say.
constexpr long kHistoryItem = 7;
constexpr long kRecipeItem = 9;
constexpr int kOrderLines = 50000;
// Keep this even: generate() writes half as many vouchers, with two lines each.
constexpr int kStockLines = 100000;
constexpr int kRecipeLines = 50;

// Ten top categories with ten children each; the items spread over all 110.
void generate(Database& db, const Options& o)
{
    // One transaction around all the inserts; without it each row would be a commit of its own,
    // and generating would take far longer.
    TransactionScope tx(db);
    for (int c = 0; c < 10; ++c) {
        const QString top = QStringLiteral(".%1").arg(c + 100);
        db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                  "VALUES (?, 1, '', '', ?)"),
                   {top, QStringLiteral("Kategori %1").arg(c)});
        for (int k = 1; k <= 10; ++k)
            db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                      "CAT_Description) VALUES (?, 2, ?, '', ?)"),
                       {top + QStringLiteral(".%1").arg(k, 3, 10, QChar(u'0')), top, QStringLiteral("Alt %1.%2").arg(c).arg(k)});
    }
    for (long i = 1; i <= o.items; ++i) {
        const int c = int(i % 10);
        // k = 0 leaves the item in the top category itself, 1 to 10 put it in a child. Item 123
        // gives c = 3 and k = 12 % 11 = 1, hence ".103.001"; item 7 gives c = 7 and k = 0, hence
        // ".107". The pattern repeats every 110 items.
        const int k = int(i / 10 % 11);
        QString code = QStringLiteral(".%1").arg(c + 100);
        if (k > 0)
            code += QStringLiteral(".%1").arg(k, 3, 10, QChar(u'0'));
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                  "ITM_Price_Rank_1, ITM_Unit, ITM_VAT_Ratio, ITM_VAT_Included, ITM_ProdMethod) "
                                  "VALUES (?, ?, ?, ?, ?, 0, 8, 0, 1)"),
                   {qlonglong(i), QStringLiteral("U%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("Ürün %1").arg(i), code,
                    double(i % 90) + 0.5});
    }
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name) VALUES (1, 'A', 'Ayşe')"));
    // One line per order, all for customer 1. The dates run through 300 days from 1 January 2024
    // and start over, so about 167 orders share each day.
    for (int n = 1; n <= kOrderLines; ++n) {
        db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Action_Date, ORH_Customer, ORH_Status) VALUES (?, ?, 1, 8)"),
                   {n, db.dialect().bindDate(QDate(2024, 1, 1).addDays(n % 300))});
        db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                  "ORD_Qty_2, ORD_Unit_Price, ORD_VAT_Included, ORD_VAT_Ratio) VALUES (?, 1, ?, 1, 0, 10, 1, 8)"),
                   {n, qlonglong(kHistoryItem)});
    }
    // Every fiftieth voucher has type 8, the others type 2. The two lines of a voucher carry
    // operands 1 and -1 with equal quantities, so they cancel out.
    for (int n = 1; n <= kStockLines / 2; ++n) {
        db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Action_Date) VALUES (?, ?, ?)"),
                   {n, n % 50 == 0 ? 8 : 2, db.dialect().bindDate(QDate(2024, 1, 1).addDays(n % 300))});
        for (int sub = 1; sub <= 2; ++sub)
            db.execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_WareHouse, "
                                      "STD_Operand, STD_Quantity, STD_Unit_Price, STD_Total_Price) VALUES (?, ?, ?, 1, ?, 2, 3, 6)"),
                       {n, sub, qlonglong(kHistoryItem), sub == 1 ? 1 : -1});
    }
    for (int r = 1; r <= kRecipeLines; ++r)
        db.execute(QStringLiteral("INSERT INTO IRECIPES (IRC_Item_Sequence, IRC_Sub_Sequence, IRC_Raw_Material, "
                                  "IRC_Usage_Multiplier, IRC_Loss_Multiplier) VALUES (?, ?, ?, 0.25, 0.05)"),
                   {qlonglong(kRecipeItem), r, qlonglong(100 + r)});
    tx.commit();
}

// Reads every value of every row of a statement.
int Bare(Database& db, const QString& sql, const QVariantList& binds, int columns)
{
    QSqlQuery q = db.query(sql, binds);
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            q.value(c);
        ++rows;
    }
    return rows;
}

// Builds the data once, then adds five comparisons to the table shared by all engines. The engine
// name at the head of each label keeps their rows apart.
void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
{
    std::unique_ptr<Database> connection = benchdb::open(place.location());
    Database& db = *connection;
    SchemaBuilder::createDatabase(db);
    out(engine + QStringLiteral(": generating"));
    generate(db, o);

    ModuleLocalization::Unit_Record unit;
    unit.DESC = QStringLiteral("Adet");
    unit.FORMAT = QStringLiteral("#0.000");
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    ItemListLogic list(db, {unit}, turkish);
    ItemListModel model(list);
    const QString listSql = QStringLiteral(
        "SELECT ITM_Sequence, ITM_User_Code, ITM_Description, CAT_Description, ITM_Price_Rank_1, ITM_Unit "
        "FROM ITEMS INNER JOIN CATEGORIES ON CAT_Code = ITM_Category_Code ");
    const QString order = QStringLiteral(" ORDER BY ITM_User_Code, ITM_Sequence");
    table.add(bench::Compare(
        (engine + QStringLiteral(": browser, all %1 items").arg(o.items)).toStdString(), o.rounds,
        [&] { model.Set_Rows(list.Read_All()); }, [&] { Bare(db, listSql + order, {}, 6); }));
    // Top category 3 with its ten children: the items whose number ends in 3, 2,000 of the default
    // 20,000.
    const QString sub = QStringLiteral(".103");
    table.add(bench::Compare(
        (engine + QStringLiteral(": browser, one subtree")).toStdString(), o.rounds,
        [&] { model.Set_Rows(list.Read_Subtree(sub)); },
        [&] {
            // A subtree is a range of codes: ".103" and ".103.001" to ".103.010" lie within ".103"
            // and ".103.999", while ".104" sorts after it.
            Bare(db, listSql + QStringLiteral("WHERE ITM_Category_Code >= ? AND ITM_Category_Code <= ?") + order,
                 {sub, sub + QStringLiteral(".999")}, 6);
        }));

    ItemHistoryLogic history(db, {turkish, {unit}, {}, {}});
    table.add(bench::Compare(
        (engine + QStringLiteral(": history, newest 1000 of %1 order lines").arg(kOrderLines)).toStdString(), o.rounds,
        [&] { history.Read_Order_Lines(kHistoryItem); },
        [&] {
            // The SQL comes from the history class itself, so a change there reaches the reference
            // too; the column count, here 13 and below 10, has to be changed by hand.
            Bare(db, ItemHistoryLogic::Order_Lines_Statement(), {qlonglong(kHistoryItem)}, 13);
        }));
    table.add(bench::Compare(
        (engine + QStringLiteral(": history, %1 stock lines").arg(kStockLines)).toStdString(), o.rounds,
        [&] { history.Read_Stock_Lines(kHistoryItem); },
        [&] {
            Bare(db, ItemHistoryLogic::Stock_Lines_Statement(), {qlonglong(kHistoryItem)}, 10);
        }));

    ProductionLogic production({&db, [] { return QDate(2024, 6, 1); }, turkish, 1});
    production.Load_ItemRecipe(kRecipeItem);
    production.Quantity = 2;
    // Only reports a recipe of another length; the comparison still runs, and its label would then
    // name the wrong size.
    if (production.Lines.size() != size_t(kRecipeLines))
        out(engine + QStringLiteral(": recipe of %1 lines").arg(production.Lines.size()));
    // Far above the 50,000 generated vouchers. It lives outside the lambda so that keys go on
    // rising over the rounds: two per call, starting at 10000001.
    long rawKey = 10000000;
    table.add(bench::Compare(
        (engine + QStringLiteral(": production, %1-line recipe").arg(kRecipeLines)).toStdString(), o.rounds,
        [&] { production.Create(); },
        [&] {
            TransactionScope tx(db);
            // Two vouchers per call, the first with one line and the second with 50: 2 headers and
            // 51 lines, 53 inserts in one transaction.
            for (int f = 0; f < 2; ++f) {
                const long key = ++rawKey;
                db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date) "
                                          "VALUES (?, 2, 1, ?)"),
                           {qlonglong(key), db.dialect().bindDate(QDate(2024, 6, 1))});
                for (int r = 1; r <= (f == 0 ? 1 : kRecipeLines); ++r)
                    db.execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, "
                                              "STD_Quantity, STD_Unit_Price, STD_Total_Price, STD_Operand, STD_WareHouse) "
                                              "VALUES (?, ?, ?, 0.6, 10, 7.08, -1, 1)"),
                               {qlonglong(key), r, qlonglong(100 + r)});
            }
            tx.commit();
        }));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(
        app.arguments().mid(1),
        {{QStringLiteral("--items"), benchdb::Into(o.items)}, {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    // The result is ignored: where pinning fails, the run goes on unpinned. A PostgreSQL server is
    // a separate process and is not pinned by this.
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("items.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    // add() has already printed each row as it was measured, so a failed run loses only this
    // closing table.
    if (code == 0)
        table.print("Item pages", "own", "bare");
    return code;
}

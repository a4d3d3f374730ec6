// The kitchen work orders' compare-and-store of a 60-line order with two options per line
// (locking the order, reading the stored rows, the lines and their options, rewriting the 60
// rows in one transaction), against the same statements run bare through the engine's C
// interface (sqlite3, libpq) with kept prepared statements. Before each round one line's
// quantity changes, so that every preparation stores a revision. Both take turns round by round
// on one database, with the commit flushed to disk and without; each ratio is own / reference,
// median [min-max].
//
//   bench_work_orders [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "ModuleWorkShopList.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"
#include "TavloContext.h"
#include "TemplatePrinting.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 60;
constexpr int kOwnOrder = 1;
constexpr int kBareOrder = 2;

void seed(Database& db)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_WOPrinter) VALUES ('.901', '901', 'Mutfak')"));
    for (int i = 1; i <= 10; ++i)
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                  "ITM_Unit) VALUES (?, ?, ?, '.901', 0)"),
                   {i, QStringLiteral("U%1").arg(i), QStringLiteral("Ürün %1").arg(i)});
    for (int order : {kOwnOrder, kBareOrder}) {
        db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status) VALUES (?, 0, 1)"),
                   {order});
        for (int sub = 1; sub <= kLines; ++sub) {
            db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                      "ORD_Qty_1, ORD_Qty_2, ORD_Unique_Identifier) VALUES (?, ?, ?, 1, 1, ?)"),
                       {order, sub, 1 + sub % 10, order * 1000 + sub});
            for (int k = 1; k <= 2; ++k)
                db.execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, "
                                          "OPR_Sub_Sequence, OPR_Property_Index, OPR_Description) VALUES (?, ?, ?, ?, ?)"),
                           {order, sub, k, k * 3, QStringLiteral("Seçenek %1").arg(k)});
        }
    }
    tx.commit();
}

// The statements of a preparation, prepared once on the C interface.
struct BareStatements {
    int lock, stored, lines, options, remove, insert;
    BareStatements(RawConnection& c, bool server)
        : lock(c.prepare(std::string("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?") +
                         (server ? " FOR UPDATE" : ""))),
          stored(c.prepare("SELECT WSL_Sub_Sequence, WSL_Order_Sub_Sequence, WSL_Unique_Identifier, WSL_Revision_Index, "
                           "WSL_Item_Sequence, ITM_Category_Code, WSL_Portion, WSL_Quantity, WSL_Property_String, "
                           "WSL_Qty_Changed, WSL_Qty_Change_Value, WSL_Item_Canceled, WSL_Item_New_Added, "
                           "WSL_Property_Changed FROM WORKSHOPLIST, ITEMS WHERE WORKSHOPLIST.WSL_Item_Sequence = "
                           "ITEMS.ITM_Sequence AND WSL_Order_Sequence = ? ORDER BY WSL_Sub_Sequence")),
          lines(c.prepare("SELECT ORD_Unique_Identifier, ORD_Item_Sequence, ORD_Sub_Sequence, ORD_Qty_1, ORD_Qty_2, "
                          "ITM_Category_Code FROM ORDERS_D, ITEMS WHERE ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                          "AND ORD_Sequence = ? ORDER BY ORD_Sub_Sequence")),
          options(c.prepare("SELECT OPR_OrdLine_Sequence, OPR_Property_Index FROM OPROPERTIES WHERE "
                            "OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence")),
          remove(c.prepare("DELETE FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?")),
          insert(c.prepare("INSERT INTO WORKSHOPLIST (WSL_Order_Sequence, WSL_Sub_Sequence, WSL_Order_Sub_Sequence, "
                           "WSL_Unique_Identifier, WSL_Revision_Index, WSL_Item_Sequence, WSL_Portion, WSL_Quantity, "
                           "WSL_Property_String, WSL_Qty_Changed, WSL_Qty_Change_Value, WSL_Item_Canceled, "
                           "WSL_Item_New_Added, WSL_Property_Changed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
    {
    }
};

// The rows the preparation stores, as it left them in memory.
std::vector<std::vector<RawConnection::Value>> storedValues(const ModuleWorkShopList& workOrders, int order)
{
    using V = RawConnection::Value;
    std::vector<std::vector<V>> rows;
    for (const ModuleWorkShopList::Snapshot_Entry& e : workOrders.Snapshot())
        rows.push_back({V::of(order), V::of(e.Sub_Sequence), V::of(e.Order_Sub_Sequence), V::of(e.Unique_Identifier),
                        V::of(e.Revision_Index), V::of(e.Item_Sequence), V::real(e.Portion), V::real(e.Quantity),
                        V::text(e.Property_String.toStdString()), V::of(e.Qty_Changed), V::real(e.Qty_Change_Value),
                        V::of(e.Item_Canceled), V::of(e.Item_New_Added), V::of(e.Property_Changed)});
    return rows;
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("work_orders.db"));
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = *ctx.DB_Connection;
    SchemaBuilder::createDatabase(db);
    seed(db);
    ctx.POS.Work_Order_Printing_Style = 1;
    TemplatePrinting engineOfSheets;
    ModuleWorkShopList workOrders(ctx, engineOfSheets);
    const QString name = benchdb::Engine_Name(engine);
    benchdb::out(name + QStringLiteral(": ") + benchdb::durability(db));

    RawConnection raw(place);
    const BareStatements st(raw, raw.server());
    // Both orders stored once; the bare side then rewrites what the module stores.
    workOrders.Prepare_Work_Orders(kBareOrder, false);
    const auto bareRows = storedValues(workOrders, kBareOrder);
    workOrders.Prepare_Work_Orders(kOwnOrder, false);

    using V = RawConnection::Value;
    const std::vector<V> key{V::of(kBareOrder)};
    const auto bare = [&] {
        raw.run(raw.server() ? "BEGIN" : "BEGIN IMMEDIATE");
        raw.rows(st.lock, key);
        raw.rows(st.stored, key);
        raw.rows(st.lines, key);
        raw.rows(st.options, key);
        raw.exec(st.remove, key);
        for (const auto& row : bareRows)
            raw.exec(st.insert, row);
        raw.run("COMMIT");
    };
    int turn = 0;
    const auto change = [&] {
        db.execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_2 = ? WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = ?"),
                   {1 + (++turn % 2), kOwnOrder, 1 + turn % kLines});
    };
    // With the commits flushed to disk as the engine is set up, then without the flush on both
    // sides.
    for (const bool flushed : {true, false}) {
        if (!flushed) {
            const char* off = benchdb::No_Flush(engine);
            db.execute(QString::fromLatin1(off));
            raw.run(off);
            benchdb::out(name + QStringLiteral(": ") + benchdb::durability(db));
        }
        const QString what = name + (flushed ? QStringLiteral(", flushed") : QStringLiteral(", no flush"))
                             + QStringLiteral(": compare and store a 60-line order / C prepared");
        table.add(bench::Compare(what.toStdString(), rounds, [&] { workOrders.Prepare_Work_Orders(kOwnOrder, false); },
                                 bare, 3, change));
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 40, "Work orders", "compare and store", "C interface",
                                   runEngine);
}

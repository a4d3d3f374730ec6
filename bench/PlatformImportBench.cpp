// The point of sale's import of one delivery-platform order of 50 lines and 100 options (header,
// call, lines with their related items, options with their related item options, one
// transaction under the shared records' lock) against the same rows inserted raw in one
// transaction. Own and reference take turns round by round; each ratio is own / reference,
// median [min-max].
//
//   bench_platform_import [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "ModuleYemekSepeti.h"
#include "PlatformPanelLogic.h"
#include "SchemaBuilder.h"
#include "SqlDialect.h"
#include "TavloContext.h"

#include <QCoreApplication>
#include <stdexcept>
#include <string>

namespace {

// The totals in the raw INSERT of the header are literals worked out for 50 lines, so they must
// change along with this number.
constexpr int kLines = 50;
constexpr int kOptionsPerLine = 2;

// Gives each item and option a cross reference from the code the platform uses. The codes must
// match those that sampleOrder makes, letter for letter.
void seed(Database& db)
{
    TransactionScope tx(db);
    for (int i = 1; i <= kLines; ++i) {
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                  "ITM_VAT_Ratio, ITM_VAT_Included, ITM_Order_Default) VALUES (?, ?, ?, 10, 8, 1, 0)"),
                   {i, QStringLiteral("U%1").arg(i), QStringLiteral("Ürün %1").arg(i)});
        // Token type 1 marks a product: P7 leads to item 7, with sub number 0.
        db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                  "CRF_Internal_SubSequence) VALUES (1, ?, ?, 0)"),
                   {QStringLiteral("P%1").arg(i), i});
        for (int k = 1; k <= kOptionsPerLine; ++k) {
            db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                      "IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, IPR_ShortCut, IPR_Stock_Link, "
                                      "IPR_PreSelected, IPR_Tandem_Group) VALUES (?, ?, ?, 1, 1.5, 1, '', 0, 0, '')"),
                       {i, k, QStringLiteral("Seçenek %1.%2").arg(i).arg(k)});
            // Token type 2 marks an option, which needs both numbers: O7.2 leads to option 2 of
            // item 7.
            db.execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                      "CRF_Internal_SubSequence) VALUES (2, ?, ?, ?)"),
                       {QStringLiteral("O%1.%2").arg(i).arg(k), i, k});
        }
    }
    tx.commit();
}

// Leaves the order's Id unset; next fills it in for each round.
ModuleYemekSepeti::Platform_Order sampleOrder()
{
    using namespace ModuleYemekSepeti;
    Platform_Order o;
    o.CustomerId = QStringLiteral("YS.4242");
    o.CustomerName = QStringLiteral("Ayşe Yılmaz");
    o.Address = QStringLiteral("Çiçek Sok. 5");
    o.CustomerPhone = QStringLiteral("05321112233");
    o.OrderNote = QStringLiteral("Acısız");
    o.DeliveryTime = QDateTime(QDate(2026, 3, 7), QTime(13, 45));
    for (int i = 1; i <= kLines; ++i) {
        Platform_Order_Product p;
        p.Id = QStringLiteral("P%1").arg(i);
        p.Name = QStringLiteral("Ürün %1").arg(i);
        p.Price = Money::fromInt(10);
        p.Quantity = 2;
        // The line's number as text. Its options carry the same number in ProductOrderId, and that
        // is what ties them to this line.
        p.OrderIndex = QString::number(i);
        o.Products.append(p);
        for (int k = 1; k <= kOptionsPerLine; ++k) {
            Platform_Order_Option op;
            op.Id = QStringLiteral("O%1.%2").arg(i).arg(k);
            op.Name = QStringLiteral("Seçenek %1.%2").arg(i).arg(k);
            op.ProductOrderId = qint16(i);
            o.Options.append(op);
        }
    }
    // An empty entry ends each list, so they hold 51 products and 101 options, while the raw side
    // writes 50 lines and 100 options.
    o.Products.append(Platform_Order_Product());
    o.Options.append(Platform_Order_Option());
    return o;
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("platform_import.db"));
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = ctx.db();
    SchemaBuilder::createDatabase(db);
    seed(db);
    const QString name = benchdb::Engine_Name(engine);
    benchdb::out(name + QStringLiteral(": ") + benchdb::durability(db));

    ModuleYemekSepeti::Client client{ModuleYemekSepeti::Service()};
    // The order is put straight into the client. logic is made once with that client, and later
    // rounds change only the Id held there.
    client.Received_Platform_Order = sampleOrder();
    PlatformPanelLogic logic(ctx, client, {});
    // Shared by raw and next through their captures; it makes the order numbers and ids of a
    // round.
    int round = 0;
    int failures = 0;
    const auto own = [&] {
        // A result of 0 or less counts as a failed import. It is added up here and raised after
        // the measurement, so the rounds are not cut short.
        if (logic.Import_Platform_Order() <= 0)
            ++failures;
    };
    // The rows the import writes, with the values it computes, inserted as they stand.
    const auto raw = [&] {
        // Round 3 writes order 5000003. Running raw twice without a step of round between would
        // insert the same order number and platform id again.
        const qint32 order = 5000000 + round;
        const SqlDialect& d = db.dialect();
        TransactionScope tx(db);
        // The totals are those of 50 lines at 2 x 10 = 20 each: 1000 with 8% VAT included, which
        // splits into 1000 x 8 / 108 = 74.07 VAT and 925.93 net. Date, hour and minute repeat the
        // DeliveryTime of sampleOrder.
        db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Customer, ORH_Note, "
                                  "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Delivery_Address, ORH_Target_Date, "
                                  "ORH_Target_Hour, ORH_Target_Minute, ORH_ysOrderId, ORH_PayMethod) "
                                  "VALUES (?, 3, 1, 1, ?, 925.93, 74.07, 1000, ?, ?, 13, 45, ?, 0)"),
                   {order, QStringLiteral("Acısız"), QStringLiteral("Çiçek Sok. 5"),
                    d.bindDate(QDate(2026, 3, 7)), QStringLiteral("raw-%1").arg(round)});
        db.execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Caller_Customer, CAL_Call_Type, "
                                  "CAL_New_Added) VALUES (?, ?, 1, 3, 1)"),
                   {order, order});
        for (int i = 1; i <= kLines; ++i) {
            // The line's total is 20, and the VAT within it 20 x 8 / 108 = 1.48. i is bound twice,
            // as the line's number and as its item, since line i orders item i.
            db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                      "ORD_Item_Code, ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, "
                                      "ORD_VAT_Included, ORD_Total_Price, ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, "
                                      "ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, ORD_Promo_Name, "
                                      "ORD_Promo_Type, ORD_Promo_Price1, ORD_Promo_Price2, ORD_Detail_Status, "
                                      "ORD_Unique_Identifier, ORD_Total_Discount) VALUES (?, ?, ?, ?, 10, 10, 8, 1, 20, "
                                      "1.48, 1, 2, 0, 0, 0, 2, -1, '', 0, 0, 0, 0, ?, 0)"),
                       {order, i, i, QStringLiteral("U%1").arg(i), order + i});
            // k also serves twice, as the option's place within the line and as the number of the
            // item's option.
            for (int k = 1; k <= kOptionsPerLine; ++k)
                db.execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, "
                                          "OPR_Sub_Sequence, OPR_Property_Index, OPR_Description, OPR_Procedure, "
                                          "OPR_PriceOrRatio, OPR_Stock_Link) VALUES (?, ?, ?, ?, ?, 1, 1.5, 0)"),
                           {order, i, k, k, QStringLiteral("Seçenek %1.%2").arg(i).arg(k)});
        }
        // One commit covers 152 inserts: the header, the call, 50 lines and 100 options.
        tx.commit();
    };
    // A new platform order each round: the import makes it rather than rewriting the last one.
    const auto next = [&] {
        ++round;
        // Only the Id changes, so each round imports the same content. In round 7 it is b-7, while
        // the raw side writes raw-7, so the two sides do not share an id.
        client.Received_Platform_Order.Id = QStringLiteral("b-%1").arg(round);
    };
    table.add(bench::Compare((name + QStringLiteral(": import a 50-line order / its rows raw")).toStdString(), rounds,
                             own, raw, 2, next));
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " imports failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // runEngine is handed over as a callback, so its parameters have to stay as this call expects
    // them.
    return benchdb::Run_On_Engines(app.arguments().mid(1), 20, "Delivery platform order import", "import",
                                   "raw rows", runEngine);
}

// The point of sale's sales engine against bare work that gives the same figures or rows:
//  - pricing 10,000 lines (options, promotions, discount, VAT) against plain Money arithmetic
//    of the same lines;
//  - the item tree of 5,000 items with options, promotions and pictures (handheld files
//    written, no buttons drawn) against its bare SELECTs;
//  - loading a 60-line order with options against its bare query.
// Own and reference take turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_sales [sqlite|postgres|both] [--items N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Database.h"
#include "Interleaved.h"
#include "ModuleItemTree.h"
#include "ModuleOrderHandler.h"
#include "SchemaBuilder.h"
#include "TavloContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Defaults that the command line may overwrite. `items` must be at least 1, because generate()
// takes the order's item numbers modulo it.
struct Options {
    long items = 5000;
    int rounds = 11;
};

using benchdb::out;

// Draws a half-see-through rectangle and encodes it as PNG in memory. The buffer writes straight
// into `bytes`, so `bytes` has to be declared first and outlive it.
QByteArray Picture()
{
    QImage image(48, 40, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 100 categories; every item two options, every third a promotion, 60 % a picture; one order
// of 60 lines with an option each.
void generate(Database& db, const Options& o)
{
    // One transaction spans every insert. With the default 5,000 items that is 16,886 rows (100 +
    // 5,000 + 10,000 + 1,666 + 60 + 60), which would otherwise each be committed singly.
    TransactionScope tx(db);
    // Codes run from .100 to .199 and user codes from K000 to K099. The zero padding makes text
    // order equal number order where the queries sort by user code.
    for (int c = 0; c < 100; ++c)
        db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsPassive, "
                                  "CAT_IsConsoleElement) VALUES (?, ?, ?, 0, 1)"),
                   {QStringLiteral(".%1").arg(c + 100), QStringLiteral("K%1").arg(c, 3, 10, QChar(u'0')),
                    QStringLiteral("Kategori %1").arg(c)});
    const QByteArray picture = Picture();
    // Item i goes to category i % 100 + 100, so item 1 lands in .101 and item 100 in .100; 5,000
    // items give 50 per category. Remainders 0, 1 and 2 of i % 5 get the picture, which makes the
    // 60 %.
    for (long i = 1; i <= o.items; ++i) {
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                  "ITM_Price_Rank_1, ITM_Unit, ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive, ITM_Type, "
                                  "ITM_Image) VALUES (?, ?, ?, ?, ?, 0, 8, 1, 0, 0, ?)"),
                   {qlonglong(i), QStringLiteral("U%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("Ürün %1").arg(i),
                    QStringLiteral(".%1").arg(i % 100 + 100), double(i % 90) + 0.5,
                    i % 5 < 3 ? QVariant(picture) : QVariant(QByteArray())});
        for (int k = 1; k <= 2; ++k)
            db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                      "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link, IPR_PreSelected, "
                                      "IPR_Tandem_Group, IPR_ShortCut) VALUES (?, ?, ?, ?, 1.5, 0, 0, '', '')"),
                       {qlonglong(i), k, QStringLiteral("Seçenek %1").arg(k), k});
        if (i % 3 == 0) {
            QString columns = QStringLiteral("PRM_Item_Sequence, PRM_Sub_Sequence, PRM_Name, PRM_Is_Active, "
                                             "PRM_Application_Type, PRM_Prc_1, PRM_Prc_2");
            QString marks = QStringLiteral("?, 1, 'Öğle', 1, 1, 10, 0");
            // Both strings must grow in step: 7 fixed columns plus 3 for each of 7 days make 28
            // names and 28 values. Only the item number is bound, the rest are literals.
            for (int d = 0; d < 7; ++d) {
                columns += QStringLiteral(", PRM_Day_Sel_%1, PRM_Stt_Time_%1, PRM_End_Time_%1").arg(d);
                marks += QStringLiteral(", 1, '11:00', '14:00'");
            }
            db.execute(QStringLiteral("INSERT INTO PROMOTIONS (") + columns + QStringLiteral(") VALUES (") + marks +
                           QStringLiteral(")"),
                       {qlonglong(i)});
        }
    }
    for (int l = 1; l <= 60; ++l) {
        db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                  "ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Total_VAT, ORD_Total_Price, ORD_Unit_Price, "
                                  "ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Promo_Sequence, "
                                  "ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, ORD_Promo_Price2, "
                                  "ORD_Unique_Identifier, ORD_Detail_Status, ORD_Discount_Ratio, ORD_Total_Discount) "
                                  "VALUES (1, ?, ?, 'U', 1, 2, 2, 0.8, 10.8, 5, 5, 8, 1, -1, '', 0, 0, 0, ?, 0, 0, 0)"),
                   {l, qlonglong(l * 7 % o.items + 1), l});
        db.execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                  "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                  "VALUES (1, ?, 1, 2, 'Seçenek 2', 2, 1.5, 0)"),
                   {l});
    }
    tx.commit();
}

// The same figures as the line pricing, written out in Money arithmetic.
Money Bare_Price(Money unit, float qty, float option, int ratio, float vat)
{
    // Worked through for unit 17.35, quantity 2, option 1.50 and ratio 10: 18.85 × 2 = 37.70, less
    // the promotion's 3.77 is 33.93, less the discount of 3.39 is 30.54.
    const Money price = unit + Money::fromDouble(double(option)).roundHalfEven2();
    Money t = price * double(qty);
    // Ten percent off, rounded to a multiple of 100 units. 138,500 units give 138.5, which
    // nearbyint takes to the even 138 in the default rounding mode, so 13,800 come off. The 10 is
    // fixed here and must match Promo_Value_1 in Compare_Pricing.
    t -= Money::fromUnits(std::int64_t(std::nearbyint(double(t.units()) * 10 / 10000.0)) * 100);
    // The discount is taken from what the promotion left, not from the full amount; swapping the
    // two steps can change the rounded cents.
    const Money discount = (t * (ratio / 100.0)).roundHalfEven2();
    t -= discount;
    // The price contains its VAT, so the net is found by dividing, by 1.08 for 8 %. Adding the two
    // parts gives t again whatever the net rounds to: the split adds its work, not a change in the
    // sum.
    const Money net = (t / (1.0 + vat / 100.0)).roundHalfEven2();
    return net + (t - net);
}

// Needs no database. The lines are built once and reused by every round, so calculating a line
// again must give the same amount as the first time.
void Compare_Pricing(bench::RatioTable& table, const Options& o)
{
    TavloContext ctx;
    ModuleItemTree::Tree_Item item;
    item.Sequence = 1;
    item.Prices[0] = Money::fromString(QStringLiteral("12.35"));
    ModuleItemTree::Tree_Property option;
    option.Procedure = 1;
    option.Price_Or_Ratio = 1.5f;
    item.Properties = {option, option};
    std::vector<ModuleOrderHandler::Order_Line> lines(10000);
    for (size_t i = 0; i < lines.size(); ++i) {
        ModuleOrderHandler::Order_Line& l = lines[i];
        l.Item = item;
        // Only the first of the two equal options is chosen, which is why the bare side adds 1.5
        // once.
        l.Option_Flags = {true, false};
        // Price, quantity and discount cycle with periods 7, 4 and 3, so 84 different combinations
        // repeat through the 10,000 lines.
        l.Unit_Price = item.Prices[0] + Money::fromInt(std::int64_t(i % 7));
        l.Qty_1 = 1;
        l.Qty_2 = float(i % 4 + 1);
        l.Promo_Index = 0;
        l.Promo_Type = 1;
        l.Promo_Value_1 = 10;
        l.Discount_Ratio = qint16(i % 3 * 5);
        l.VAT_Ratio = 8;
        l.VAT_Included = true;
    }
    // Declared outside the lambdas so that the last sums survive for the check below. Each side
    // clears its own sum first, or the rounds would add up.
    Money own, bare;
    table.add(bench::Compare(
        "pricing: 10,000 lines", o.rounds,
        [&] {
            own = Money();
            for (ModuleOrderHandler::Order_Line& l : lines) {
                ModuleOrderHandler::Calculate_Order_Line(l, ctx.Profile);
                own += l.Gross_Amount;
            }
        },
        [&] {
            bare = Money();
            for (const ModuleOrderHandler::Order_Line& l : lines)
                bare += Bare_Price(l.Unit_Price, l.Qty_2, 1.5f, l.Discount_Ratio, 8);
        },
        2));
    // The sums must agree exactly. A difference is only printed; the run goes on and the ratio
    // stays in the table.
    if (own != bare)
        out(QStringLiteral("pricing: sums differ, %1 against %2").arg(own.toString(), bare.toString()));
}

// The tree's rows read and dropped: the categories, their items, all options and promotions.
void Bare_Tree(Database& db)
{
    QSqlQuery c = db.query(QStringLiteral("SELECT CAT_Code, CAT_User_Code, CAT_Description FROM CATEGORIES "
                                          "WHERE CAT_IsPassive = ? AND CAT_IsConsoleElement = ? ORDER BY CAT_User_Code"),
                           {0, 1});
    // The codes are collected first, then each category gets an item query of its own: 100 queries
    // in all.
    QStringList codes;
    while (c.next())
        codes << c.value(0).toString();
    for (const QString& code : codes) {
        QSqlQuery i = db.query(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Barcode, ITM_ShortCut, "
                                              "ITM_Description, ITM_Unit, ITM_Price_Rank_1, ITM_Price_Rank_2, "
                                              "ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, "
                                              "ITM_VAT_Included, ITM_VAT_Ratio, ITM_VAT_Ratio2, ITM_Image, "
                                              "ITM_Order_Default FROM ITEMS WHERE ITM_Category_Code = ? AND "
                                              "ITM_IsPassive = ? AND ITM_Type = 0 ORDER BY ITM_User_Code"),
                               {code, 0});
        // Column 15, counted from zero, is ITM_Image. Adding a column before it in the SELECT
        // shifts this index.
        while (i.next())
            i.value(15).toByteArray();
    }
    // Options and promotions are each read by one query over the whole table, not one per item.
    QSqlQuery p = db.query(QStringLiteral("SELECT * FROM IPROPERTIES ORDER BY IPR_Item_Sequence, IPR_Sub_Sequence"));
    while (p.next())
        p.value(1);
    QSqlQuery m = db.query(QStringLiteral("SELECT * FROM PROMOTIONS ORDER BY PRM_Item_Sequence, PRM_Sub_Sequence"));
    while (m.next())
        m.value(1);
}

// Opens the place, creates and fills the schema, then measures. The order load is handed the same
// `ctx` as the tree load, so it runs with the last round's tree in place.
void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
{
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = ctx.db();
    SchemaBuilder::createDatabase(db);
    generate(db, o);
    // Must outlive the tree rounds, since the folder is deleted with this object. path() ends
    // without a slash, so one is added.
    QTemporaryDir icons;
    ModuleItemTree::Load_Settings s;
    s.Icon_Folder = icons.path() + QLatin1Char('/');
    s.Profile = &ctx.Profile;
    // Each own run replaces the tree of the run before, so that replacement is part of its time.
    table.add(bench::Compare((engine + QStringLiteral(": item tree, %1 items").arg(o.items)).toStdString(), o.rounds,
                             [&] { ctx.Tree = ModuleItemTree::Load_Item_Tree(db, s); }, [&] { Bare_Tree(db); }));
    // Taken once, so every round loads the order as of the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    ModuleOrderHandler::Order_Lines lines;
    // Five times the rounds of the other comparisons, 55 by default, for a load that is short next
    // to the tree's.
    table.add(bench::Compare(
        (engine + QStringLiteral(": 60-line order load")).toStdString(), o.rounds * 5,
        [&] { ModuleOrderHandler::Load_Order_Lines(ctx, 1, lines, now); },
        [&] {
            QSqlQuery q = db.query(QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                                   {1});
            while (q.next())
                q.value(2);
            QSqlQuery p = db.query(QStringLiteral("SELECT * FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {1});
            while (p.next())
                p.value(2);
        },
        3));
}

} // namespace

// Pricing runs once, whichever engines are chosen; the other two comparisons run for each place.
// All of them add to one table.
int main(int argc, char** argv)
{
    // Must exist before arguments() is read and before Qt loads its SQL drivers.
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(
        app.arguments().mid(1), {{QStringLiteral("--items"), benchdb::Into(o.items)}, {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        Compare_Pricing(table, o);
        benchdb::Run_On_Places(which, QStringLiteral("sales.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    // After a failure no ratios are printed, not even those already measured, and the code goes
    // back to the caller.
    if (code == 0)
        table.print("Sales engine", "own", "bare");
    return code;
}

// Printed documents on a generated database: the account note of a customer with 10,000
// journal lines and the item labels of a 200-line order, read, laid out and drawn, against the
// same SELECTs run bare plus bare QPainter drawing of the same texts in the same places; and the
// invoice wizard's merge of 20 fiches of 50 lines against its SELECTs run bare. Own and
// reference take turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_printed_documents [sqlite|postgres|both] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv). Runs off screen unless a display platform is
// chosen.
#include "BenchDatabase.h"
#include "Database.h"
#include "DocumentPreparation.h"
#include "BareLayoutDrawing.h"
#include "Interleaved.h"
#include "InvoiceWizardLogic.h"
#include "ModuleLocalization.h"
#include "PrintLayout.h"
#include "PrintPainter.h"
#include "PrintTemplate.h"
#include "SchemaBuilder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace PrintForms;

namespace {

// Only rounds can be set from the command line; the sizes are fixed here and read by both generate
// and the measurements.
struct Options {
    // generate writes twice this many lines and gives them to customer 1 + i % 2, so customer 1
    // owns those with an even i. Among these, i % 4 = 0 is an order with 118.25 debit and i % 4 =
    // 2 a collection with 100 credit, which makes the two alternate.
    long journalLines = 10000;
    long orderLines = 200;
    long fiches = 20;
    long ficheLines = 50;
    int rounds = 15;
};

using benchdb::out;

// The fixed day that the orders, the fiches, the journal's dates and the context's clock all start
// from, so the data does not depend on the day of the run.
const QDate kDay(2026, 3, 9);

// Expects an empty schema, because it writes fixed sequence numbers that the measurements later
// ask for by value: customer 1, order 150 and fiches 1 to o.fiches.
void generate(Database& db, const Options& o)
{
    QElapsedTimer t;
    t.start();
    const SqlDialect& d = db.dialect();
    const QVariant day = d.bindDate(kDay);
    TransactionScope tx(db);
    // Two rows in one statement, with six values bound for each. Customer 1 is the one whose note
    // is printed; customer 2 only owns the journal lines in between.
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Distinc_Address, CST_Path_Defination, "
                              "CST_Carried_Debit, CST_Carried_Credit) VALUES (?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?)"),
               {1, QStringLiteral("Şükrü Öztürk"), QStringLiteral("Atatürk Cad. 12/4"), QStringLiteral("Çankaya"), 25, 0,
                2, QStringLiteral("Ayşe Çınar"), QString(), QString(), 0, 0});
    db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                              "VALUES (?, ?, ?)"),
               {1, 1, QStringLiteral("3124567890")});
    // The customer's journal lines over 700 days, orders and collections in turn; as many lines
    // of another customer around them.
    db.execute(benchdb::Series().arg(o.journalLines * 2) +
                   QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_GL_Account, VCH_Relevant_Type, "
                                  "VCH_Relevant_ID, VCH_Date, VCH_Voucher_Type, VCH_Statement, VCH_Source_Record_Sequence, "
                                  "VCH_Debit, VCH_Credit) SELECT i, 1, '120', 'CUSTOMER', 1 + i % 2, ?, "
                                  "CASE WHEN i % 4 < 2 THEN 'ORDER_REALIZATION' ELSE 'CASH' END, 'Tahsilat', i, "
                                  "CASE WHEN i % 4 < 2 THEN 118.25 ELSE 0 END, CASE WHEN i % 4 < 2 THEN 0 ELSE 100 END "
                                  "FROM n"),
               {day});
    db.execute(QStringLiteral("UPDATE VOUCHERS SET VCH_Date = %1")
                   .arg(d.addDays(QStringLiteral("VCH_Date"), QStringLiteral("VCH_Sequence % 700 - 700"))));

    // The 20 items match the 1 + i % 20 in the order and fiche lines below, which yields 1 to 20.
    // With fewer items, the merge's inner join to ITEMS would drop lines.
    db.execute(benchdb::Series().arg(20) +
               QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                              "SELECT i, 'K' || i, 'Karışık Pizza Büyük Boy', 1 FROM n"));
    // The order of the labels among 300 orders of its day.
    db.execute(benchdb::Series().arg(300) +
                   QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date, "
                                  "ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, "
                                  "ORH_Note) SELECT i, 1, 8, ?, 12, 30, ?, 13, 0, 'Kapıda ödeme' FROM n"),
               {day, day});
    // All lines go to order 150, the number that the label measurement asks for; the other 299
    // orders have none.
    db.execute(benchdb::Series().arg(o.orderLines) +
                   QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                  "ORD_Qty_2, ORD_Total_Price) SELECT 150, i, 1 + i % 20, 1, 0, 22.5 FROM n"));

    // The fiches of the wizard.
    db.execute(benchdb::Series().arg(o.fiches) +
                   QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                                  "STH_Source_Order, STH_WayBill_Number, STH_Invoice_Number, STH_Grand_Total) "
                                  "SELECT i, 0, 1, ?, 0, '', '', 10 FROM n"),
               {day});
    db.execute(benchdb::Series().arg(o.fiches * o.ficheLines) +
                   QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Quantity, "
                                  "STD_Total_Price, STD_Total_VAT, STD_IsMirror) "
                                  "SELECT 1 + (i - 1) / %1, 1 + (i - 1) % %1, 1 + i % 20, 2, 11.8, 1.8, 0 FROM n")
                       .arg(o.ficheLines));
    tx.commit();
    out(QStringLiteral("  generated %1 journal lines, a %2-line order, %3 fiches of %4 lines in %5 s")
            .arg(o.journalLines * 2).arg(o.orderLines).arg(o.fiches).arg(o.ficheLines)
            .arg(double(t.nsecsElapsed()) / 1e9, 0, 'f', 1));
}

// Divided by 25.4 this gives dots per millimetre, about 7.99, the scale handed to both Paint and
// Bare_Draw.
constexpr double kDpi = 203;

// Sizes are cut down to whole pixels: 210 x 297 mm becomes 1678 x 2373. QImage leaves new pixels
// uninitialised, so callers must fill the page before they draw.
QImage page(double widthMm, double heightMm)
{
    QImage img(int(widthMm * kDpi / 25.4), int(heightMm * kDpi / 25.4), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(kDpi / 0.0254));
    img.setDotsPerMeterY(int(kDpi / 0.0254));
    return img;
}

// Steps through every row of a statement reading all its columns.
long stepAll(Database& db, const QString& sql, const QVariantList& binds)
{
    long cells = 0;
    // Stays -1 until the first row, when the column count is taken once. record() builds a new
    // object on each call, which would add to the bare side's cost on every row.
    int n = -1;
    db.forEachRow(sql, binds, [&](const QSqlQuery& q) {
        if (n < 0)
            n = q.record().count();
        // Only values that are not null are counted, but value() is called for every column, so
        // the whole row is read.
        for (int i = 0; i < n; ++i)
            cells += q.value(i).isNull() ? 0 : 1;
    });
    return cells;
}

// Each of the three comparisons prepares its reference layouts or keys outside the timed lambdas.
// The bare sides therefore pay only for their SELECTs and, for the two printed documents, the
// drawing.
void runEngine(Database& db, const Options& o, bench::RatioTable& table, const QString& engine)
{
    SchemaBuilder::createDatabase(db);
    generate(db, o);
    ModuleLocalization::Localization profile;
    Preparation_Context ctx;
    // ctx keeps only a pointer, so profile is declared first and outlives it.
    ctx.Profile = &profile;
    ctx.Now = QDateTime(kDay, QTime(14, 0));
    Font_Measure measure;
    long sink = 0;

    // The account note.
    const PrintTemplate::Template note = PrintTemplate::Default_Design(5);
    // Laid out once from the same values that the own side reads in each round, so the bare side
    // draws the same texts in the same places without the cost of layout.
    const Layout noteLayout = Draw_Form(note, Bill_Info_Values(db, ctx, 1).Values, measure);
    QImage notePage = page(210, 297);
    table.add(bench::Compare(
        (engine + QStringLiteral(": account note, %1 journal lines").arg(o.journalLines)).toStdString(), o.rounds,
        [&] {
            const Prepared_Values v = Bill_Info_Values(db, ctx, 1);
            // Both sides share this image, so each wipes it before drawing; otherwise the texts of
            // earlier rounds would remain under the new ones.
            notePage.fill(Qt::white);
            QPainter p(&notePage);
            Paint(p, Draw_Form(note, v.Values, measure), note, kDpi / 25.4);
            sink += long(v.Values.size());
        },
        [&] {
            sink += stepAll(db, QStringLiteral("SELECT CST_Name, CLI_Phone_Number, CST_Distinc_Address, "
                                               "CST_Path_Defination, CST_Carried_Debit, CST_Carried_Credit FROM CUSTOMERS "
                                               "LEFT JOIN CLIDATA ON CLIDATA.CLI_Customer_Sequence = CUSTOMERS.CST_Sequence "
                                               "WHERE CUSTOMERS.CST_Sequence = ? ORDER BY CLI_Sub_Sequence"),
                            {1});
            sink += stepAll(db, QStringLiteral("SELECT VCH_Date, VCH_Voucher_Type, VCH_Statement, "
                                               "VCH_Source_Record_Sequence, VCH_Debit, VCH_Credit FROM VOUCHERS "
                                               "WHERE VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = ? "
                                               "ORDER BY VCH_Date, VCH_Sequence, VCH_Sub_Sequence"),
                            {1});
            notePage.fill(Qt::white);
            QPainter p(&notePage);
            Bare_Draw(p, noteLayout, kDpi / 25.4);
        }));

    // The labels, each drawn on a label of the template's height.
    const PrintTemplate::Template label = PrintTemplate::Default_Design(7);
    std::vector<Layout> labelLayouts;
    // Makes one layout for each label of the order, in the order in which they were read, for the
    // bare side to draw.
    for (const std::vector<Field_Value>& v : Item_Label_Values(db, ctx, 150))
        labelLayouts.push_back(Draw_Label(label, v, 0, measure));
    // The lower bound of 10 mm keeps the image from being empty when the template's used height is
    // 0, since QPainter cannot draw on an image without pixels.
    QImage labelPage = page(210, std::max(PrintTemplate::Used_Height(label), 10));
    table.add(bench::Compare(
        (engine + QStringLiteral(": item labels, %1-line order").arg(o.orderLines)).toStdString(), o.rounds,
        [&] {
            for (const std::vector<Field_Value>& v : Item_Label_Values(db, ctx, 150)) {
                labelPage.fill(Qt::white);
                // Lives for one turn of the loop, so it has let go of labelPage before the next
                // label wipes it.
                QPainter p(&labelPage);
                Paint(p, Draw_Label(label, v, 0, measure), label, kDpi / 25.4);
                sink += long(v.size());
            }
        },
        [&] {
            // One statement fetches the whole order. The left joins keep a line whose customer,
            // call or courier is absent, with nulls in those columns.
            sink += stepAll(db, QStringLiteral(
                                    "SELECT ORH_Sequence, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, "
                                    "ORH_Target_Hour, ORH_Target_Minute, CST_Subscriber_Code, CST_Name, CAL_Telekom_ID, "
                                    "ITM_Description, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price, EMP_Name, ORH_Note "
                                    "FROM (((((ORDERS_H "
                                    "LEFT JOIN ORDERS_D ON ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence) "
                                    "LEFT JOIN CUSTOMERS ON ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence) "
                                    "LEFT JOIN ITEMS ON ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence) "
                                    "LEFT JOIN CALLS ON ORDERS_H.ORH_Sequence = CALLS.CAL_Order_Sequence) "
                                    "LEFT JOIN EMPLOYEES ON ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence) "
                                    "WHERE ORDERS_H.ORH_Sequence = ? ORDER BY ORD_Sub_Sequence, CAL_Sequence"),
                            {150});
            for (const Layout& l : labelLayouts) {
                labelPage.fill(Qt::white);
                QPainter p(&labelPage);
                Bare_Draw(p, l, kDpi / 25.4);
            }
        }));

    // The wizard's merge.
    std::vector<long> fiches;
    // These are the sequence numbers generate gave the fiches, counted from 1.
    for (long f = 1; f <= o.fiches; ++f)
        fiches.push_back(f);
    table.add(bench::Compare(
        (engine + QStringLiteral(": invoice merge, %1 fiches x %2 lines").arg(o.fiches).arg(o.ficheLines)).toStdString(),
        o.rounds,
        [&] { sink += long(InvoiceWizard::Merge(db, fiches).Lines.size()); },
        [&] {
            // Runs one statement per fiche, so 20 fiches of 50 lines take 20 statements and 1,000
            // rows.
            for (long f : fiches)
                sink += stepAll(db, QStringLiteral("SELECT STD_IsMirror, ITM_Sequence, ITM_User_Code, ITM_Description, "
                                                   "ITM_Unit, STD_Quantity, STD_Total_VAT, STD_Total_Price "
                                                   "FROM STOCKS_D, ITEMS WHERE STOCKS_D.STD_Item_Sequence = "
                                                   "ITEMS.ITM_Sequence AND STD_Sequence = ? ORDER BY STD_Sub_Sequence"),
                                {qlonglong(f)});
        }));
    // Using sink here gives every result counted in the rounds a reader. An empty run is only
    // reported and does not change the exit code.
    if (sink == 0)
        out(QStringLiteral("  nothing was read"));
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin while it is constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options o;
    const QString which =
        benchdb::Read_Command_Line(app.arguments().mid(1), {{QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("printed.db"), [&](benchdb::Place& place, const QString& engine) {
            // Opened anew for each engine and released when the callback returns, so no connection
            // is carried over to the next place.
            auto db = benchdb::open(place.location());
            runEngine(*db, o, table, engine);
        });
    });
    // The table is printed only when every engine asked for has succeeded, so a failed run shows
    // no partial ratios.
    if (code == 0)
        table.print("Printed documents", "own", "reference");
    return code;
}

// Order fiche benchmark: a 50-line order (an option under each line) read, laid out and sent as
// a job to a queue of a private CUPS server (no wait after printing), against bare QPainter
// drawing of the same texts in the same places to a QPrinter on that queue. Own and reference
// take turns round by round; on SQLite and, under pg_virtualenv, on PostgreSQL.
//
//   bench_fiche [sqlite|postgres] [--rounds N]
//
// Runs off screen unless a display platform is chosen. Needs cups, cups-client and
// cups-ipp-utils, as the printing tests do.
#include "AppSocketPeer.h"
#include "BenchDatabase.h"
#include "PrintLayout.h"
#include "PrintLayoutSupport.h"
#include "PrivateCups.h"
#include "SchemaBuilder.h"
#include "TavloContext.h"
#include "clsOrderPrinting.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

using namespace PrintForms;

namespace {

constexpr int kOrder = 1;

void fillOrder(Database& db)
{
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Subscriber_Code) VALUES (1, ?, 'AB1')"),
               {QStringLiteral("Şükrü Öztürk")});
    db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Type, ORH_Status, ORH_Action_Date, "
                              "ORH_Order_Hour, ORH_Order_Minute, ORH_Delivery_Address, ORH_PayMethod, "
                              "ORH_Porter_Employee, ORH_Grand_Total) VALUES (?, 1, 2, 1, ?, 12, 30, ?, 0, 0, 1250)"),
               {kOrder, db.dialect().bindDate(QDate(2026, 3, 9)),
                QStringLiteral("Atatürk Caddesi No: 12 Daire 4 Çankaya Ankara")});
    for (int i = 1; i <= 50; ++i) {
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                  "VALUES (?, ?, ?, 0)"),
                   {i, QStringLiteral("P%1").arg(i), QStringLiteral("%1 Karışık Pizza Büyük Boy %2").arg(100 + i).arg(i)});
        db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                  "ORD_Qty_2, ORD_Total_Price, ORD_Total_VAT, ORD_VAT_Ratio, ORD_Promo_Sequence, "
                                  "ORD_Unique_Identifier) VALUES (?, ?, ?, ?, ?, ?, 1.85, 8, -1, ?)"),
                   {kOrder, i, i, QStringLiteral("P%1").arg(i), i % 4 + 1, 20.5 + i, kOrder * 100 + i});
        db.execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                  "OPR_Description) VALUES (?, ?, 1, ?)"),
                   {kOrder, i, QStringLiteral("Acılı, ince hamur")});
    }
}

// An order receipt with the header fields and the list of lines.
QString writeTemplate(const QString& folder)
{
    PrintTemplate::Template t;
    t.Form_Type = 4;
    t.Fields.fill(PrintTemplate::Empty_Field());
    size_t i = 0;
    for (int code : {401, 402, 403, 404, 405, 406, 413, 414, 412})
        t.Fields[i] = textField(code, 5 + 4 * int(i), 10, 90, 4), ++i;
    t.Fields[i++] = textField(407, 45, 10, 100, 200);
    t.Fields[i++] = textField(409, 45, 112, 15, 200);
    t.Fields[i++] = textField(410, 45, 130, 25, 200);
    t.Fields[i++] = textField(411, 250, 130, 25, 5);
    const QString path = QDir(folder).filePath(QStringLiteral("SIPARIS.PVF"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(PrintTemplate::Write(t)) < 0)
        throw DbError(QStringLiteral("şablon yazılamadı: ") + path);
    return path;
}

// The texts of a laid-out form drawn bare on a printer of the queue, as one job.
bool bareJob(const QString& queue, const Layout& layout)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double pxPerMm = printer.resolution() / 25.4;
    const double scale = pxPerMm * 25.4 / p.device()->logicalDpiY();
    p.setPen(Qt::black);
    for (const Draw_Command& c : layout.commands) {
        if (c.kind != Draw_Command::Kind::Text)
            continue;
        QFont f = Make_Font(c.font);
        f.setPointSizeF(f.pointSizeF() * scale);
        p.setFont(f);
        p.drawText(QPointF(c.box.left() * pxPerMm, c.box.top() * pxPerMm + p.fontMetrics().ascent()), c.text);
    }
    return p.end();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rounds = 21;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(rounds)}});
    PrivateCups cups;
    if (!cups.started()) {
        std::fprintf(stderr, "bench_fiche: cupsd: %s\n", qPrintable(cups.error()));
        return 1;
    }
    AppSocketPeer peer;
    const QString queue = QStringLiteral("Kasa");
    if (const QString why = cups.addQueue(queue, peer.deviceUri()); !why.isEmpty()) {
        std::fprintf(stderr, "bench_fiche: lpadmin: %s\n", qPrintable(why));
        return 1;
    }
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("fiche.db"), [&](benchdb::Place& place, const QString& engine) {
            TavloContext ctx;
            ctx.DB_Connection = benchdb::open(place.location());
            SchemaBuilder::createDatabase(ctx.db());
            fillOrder(ctx.db());
            QTemporaryDir folder;
            ctx.POS.Order_Fiche_Template = writeTemplate(folder.path());
            clsOrderPrinting printing(ctx);
            printing.Set_Wait_Ms(0);
            printing.Prepare_Order_Fiche(kOrder);
            if (!printing.Prepared() || printing.Print_Order_Fiche(queue) != 1)
                throw DbError(QStringLiteral("fiş yazdırılamadı"));
            const Layout laidOut = printing.Engine().Draw_Form();
            int printed = 0;
            table.add(bench::Compare(
                (QStringLiteral("50-line fiche to a cupsd job, ") + engine).toStdString(), rounds,
                [&] {
                    printing.Prepare_Order_Fiche(kOrder);
                    printed += printing.Print_Order_Fiche(queue);
                },
                [&] { printed += bareJob(queue, laidOut) ? 1 : 0; }, 2));
            benchdb::out(QStringLiteral("  %1 jobs sent, %2 received so far").arg(printed).arg(peer.jobCount()));
        });
    });
    if (code == 0)
        table.print("Order fiche", "own", "bare QPainter");
    return code;
}

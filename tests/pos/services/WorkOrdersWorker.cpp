// A child process of the work-order tests: prepares one order's work orders again and again on
// the test's database, as a second workstation would.
//
//   <db> <order> <rounds>   prints "DONE" and ends with 0 when every preparation went through,
//                           else names the failure on its error output and ends with 1
//   <db> sweep <folder> <template>
//                           prints the owed sheets (one printer "Mutfak", PDF files in
//                           <folder>) until none is left, as a program recovering them would
#include "DbError.h"
#include "ModuleWorkShopList.h"
#include "PdfPrinters.h"
#include "TavloContext.h"
#include "TemplatePrinting.h"
#include "WorkerDatabase.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && !(args.size() == 5 && args[2] == QLatin1String("sweep"))) {
        std::fprintf(stderr, "usage: <db> <order> <rounds> | <db> sweep <folder> <template>\n");
        return 2;
    }
    try {
        if (args[2] == QLatin1String("sweep")) {
            TavloContext ctx;
            ctx.DB_Connection = Worker::openDatabase(args[1]);
            ctx.POS.Work_Order_Printing_Style = 1;
            ctx.POS.Work_Order_Printer = QStringLiteral("Mutfak");
            ctx.POS.Work_Order_Template = args[4];
            ctx.Server_Mode = true;
            ctx.Data_Folder = args[3];
            TemplatePrinting engine(std::make_unique<Pdf_Printers>(args[3], QStringList{QStringLiteral("Mutfak")}));
            engine.Set_Wait_Ms(0);
            ModuleWorkShopList workOrders(ctx, engine);
            for (int round = 0; round < 1000 && !workOrders.Read_Owed().empty(); ++round)
                workOrders.Print_Owed();
            std::printf("DONE\n");
            return 0;
        }
        TavloContext ctx;
        ctx.DB_Connection = Worker::openDatabase(args[1]);
        ctx.POS.Work_Order_Printing_Style = 1;
        TemplatePrinting engine;
        ModuleWorkShopList workOrders(ctx, engine);
        const int rounds = args[3].toInt();
        for (int i = 0; i < rounds; ++i)
            workOrders.Prepare_Work_Orders(args[2].toInt(), false);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("DONE\n");
    return 0;
}

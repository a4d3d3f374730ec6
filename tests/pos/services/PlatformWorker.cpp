// A point of sale importing one delivery-platform order in a process of its own, for the test of
// two terminals that receive the same order. The database is "sqlite:<file>" or
// "pg:<connection string>" (Worker::databaseArg).
//
//   import <db> <message file>   reads the order message, prints "READY", waits for a line on its
//                                input, imports the order and prints "DONE <order sequence>", or
//                                "FAILED" when nothing was stored
//   show <db> <order>            loads the order as the point of sale's order window does (editable,
//                                so priced) and prints "LINE <Qty_1> <Qty_2> <amount>" per line and
//                                "TOTAL <grand total>"; the items are pieces (unit 0, "Adet")
#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleYemekSepeti.h"
#include "OrderLinesLogic.h"
#include "PlatformPanelLogic.h"
#include "TavloContext.h"
#include "WorkerDatabase.h"
#include "WorkerMain.h"

#include <QFile>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    return Worker::runMain(argc, argv, [](const QStringList& args) {
        TavloContext ctx;
        ctx.DB_Connection = Worker::openDatabase(args.value(1));
        if (args.value(0) == QLatin1String("show")) {
            ModuleLocalization::Unit_Record pieces;
            pieces.DESC = QStringLiteral("Adet");
            pieces.FORMAT = QStringLiteral("#0");
            pieces.RANGE = QStringLiteral("1-999");
            ModuleLocalization::Parse_Unit_Range(pieces);
            pieces.Has_Buttons = true;
            ctx.Profile.Units = {pieces};
            ModuleItemTree::Load_Item_Tree(ctx);
            OrderLinesLogic lines(ctx);
            lines.Load_Order_Detail(args.value(2).toInt(), true);
            for (int i = 0; i < lines.Line_Count(); ++i) {
                const auto& l = lines.lines()[size_t(i)];
                Worker::say(QStringLiteral("LINE %1 %2 %3").arg(l.Qty_1).arg(l.Qty_2).arg(l.Gross_Amount.toString(2)));
            }
            Worker::say(QStringLiteral("TOTAL ") + lines.GrandTotal().toString(2));
            return 0;
        }
        if (args.value(0) != QLatin1String("import"))
            return 2;
        QFile file(args.value(2));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        ModuleYemekSepeti::Client client{ModuleYemekSepeti::Service()};
        if (ModuleYemekSepeti::Parse_Order_Message(QString::fromUtf8(file.readAll()), client.Received_Platform_Order,
                                                   QDateTime::currentDateTime())
            != 1)
            return 2;
        PlatformPanelLogic logic(ctx, client);
        Worker::say(QStringLiteral("READY"));
        std::string line;
        std::getline(std::cin, line);
        const qint32 order = logic.Import_Platform_Order();
        Worker::say(order > 0 ? QStringLiteral("DONE %1").arg(order) : QStringLiteral("FAILED"));
        return order > 0 ? 0 : 1;
    });
}

// A point of sale importing one delivery-platform order in a process of its own, for the test of
// two terminals that receive the same order. The database is "sqlite:<file>" or
// "pg:<connection string>" (Worker::databaseArg).
//
//   import <db> <message file>   reads the order message, prints "READY", waits for a line on its
//                                input, imports the order and prints "DONE <order sequence>", or
//                                "FAILED" when nothing was stored
#include "ModuleYemekSepeti.h"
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
        if (args.value(0) != QLatin1String("import"))
            return 2;
        TavloContext ctx;
        ctx.DB_Connection = Worker::openDatabase(args.value(1));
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

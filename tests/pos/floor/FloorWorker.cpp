// A second point-of-sale terminal for the floor tests that need two programs on one table.
// The database is "sqlite:<file>" or "pg:<connection string>" (see Worker::openDatabase).
//
//   open <db> <table> <terminal>   prints "READY", waits for a line on its input, presses
//                                  "Adisyon Aç" on the table and prints "ORDER <order> <made>"
//   merge <db> <table> <chosen>    adds the chosen table's open bill to the table's bill, as
//                                  "Masa Birleştirme" does, and prints "MERGED <outcome>"
//                                  (TableOperations::Outcome as a number)
#include "DineInLogic.h"
#include "TableOperations.h"
#include "TavloContext.h"
#include "WorkerDatabase.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("merge") && args.size() >= 4) {
        try {
            TavloContext ctx;
            ctx.DB_Connection = Worker::openDatabase(args.value(1));
            const auto outcome = TableOperations::Merge_Table_Bills(ctx.db(), args.value(2), args.value(3));
            say(QStringLiteral("MERGED %1").arg(int(outcome)));
            return 0;
        } catch (const DbError& e) {
            say(QStringLiteral("ERROR ") + e.message());
            return 1;
        }
    }
    if (args.value(0) != QLatin1String("open") || args.size() < 4) {
        say(QStringLiteral("USAGE"));
        return 2;
    }
    try {
        TavloContext ctx;
        ctx.DB_Connection = Worker::openDatabase(args.value(1));
        ctx.Terminal_ID = args.value(3);
        ctx.Current_Operator.EMP_Sequence = 0;
        say(QStringLiteral("READY"));
        std::string line;
        std::getline(std::cin, line);
        const DineInLogic::Opened_Bill opened =
            DineInLogic::Open_Table_Bill(ctx, args.value(2), QDateTime(QDate(2026, 3, 14), QTime(12, 30)));
        say(QStringLiteral("ORDER %1 %2").arg(opened.Order).arg(opened.Created ? 1 : 0));
        return 0;
    } catch (const DbError& e) {
        say(QStringLiteral("ERROR ") + e.message());
        return 1;
    }
}

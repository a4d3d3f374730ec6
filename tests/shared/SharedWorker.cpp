// A child process for the tests that need several programs on one database at once. The
// database is "sqlite:<file>" or "pg:<connection string>"; PostgreSQL's host and user come
// from the PG* variables that the child inherits.
//
//   alloc <db> <key column> <count>   prints that many keys of the counter, one a line
//   rebuild <db> <stop file>          rebuilds the counters until the stop file exists
//   save <db> <order> <stop point>    a journalled order save in one transaction; at the stop
//                                     point (1 to 5) prints "AT <n>" and waits to be killed
//   hold <db> <order>                 writes an order's lines in an open transaction, prints
//                                     "LINES", waits for a line on its input, writes the
//                                     header and commits
//   upgrade <db>                      runs the schema upgrade and the counter check
//   writer <db> [lock list]           for each key read from its input, a line a row of
//                                     LC_ROWS: "OK <key>" when stored, else "NO <key> <text>";
//                                     prints "READY" first and ends at the input's end; the
//                                     lock list is read instead of /proc/locks
//   churn <db> <count>                creates that many tables, each in its own transaction;
//                                     prints "CHURNING" first
//   start                             runs the whole start-up of the main program in the
//                                     home folder that HOME names
#include "AppContext.h"
#include "Database.h"
#include "FileLockHolders.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleDBConvert.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "WorkerDatabase.h"
#include "WorkerMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

using Worker::say;

[[noreturn]] void waitToBeKilled()
{
    for (;;)
        QThread::sleep(1);
}

void orderSave(Database& db, long order, int stopAt)
{
    using namespace ModuleCheckIntegrations;
    auto point = [&](int n) {
        if (n == stopAt) {
            say(QStringLiteral("AT %1").arg(n));
            waitToBeKilled();
        }
    };
    TransactionScope tx(db);
    Begin_Operation(db, Order_Save, order);
    point(1);
    for (int line = 1; line <= 3; ++line)
        db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_6) "
                                  "VALUES (?, ?, 1, 1, 1)"),
                   {qlonglong(order), line});
    point(2);
    db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Customer, ORH_Order_Total) VALUES (?, 8, 1, 30)"),
               {qlonglong(order)});
    db.execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, 0, 30)"),
               {qlonglong(order)});
    point(3);
    End_Operation(db, Order_Save, order);
    point(4);
    tx.commit();
    point(5);
}

int run(const QStringList& args)
{
    const QString mode = args.value(0);
    if (mode == QLatin1String("start")) {
        AppContext ctx;
        ctx.Program_Folder = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("prog"));
        QDir().mkpath(ctx.Program_Folder);
        // The localisation profile ships beside the programs.
        QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("LOCAL.XML")),
                    QDir(ctx.Program_Folder).filePath(QStringLiteral("LOCAL.XML")));
        ctx.Executable_Name = QStringLiteral("Pravik");
        ctx.Registry_Branch = QStringLiteral("Vovuv Edozaz");
        ctx.Settings = SettingsStore(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Marvane Software/Ordolin.ini")));
        if (ModuleGeneral::INIT_PROJECT(ctx) != ModuleGeneral::InitResult::Started)
            return 3;
        say(QStringLiteral("STARTED"));
        return 0;
    }
    std::unique_ptr<Database> db = Worker::openDatabase(args.value(1));
    if (mode == QLatin1String("alloc")) {
        const QString column = args.value(2);
        const int count = args.value(3).toInt();
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += QByteArray::number(qlonglong(ModuleSequencer::Get_Sequence(*db, column))) + '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    }
    if (mode == QLatin1String("rebuild")) {
        // A round that waited out SQLite's busy timeout behind eight busy writers (a loaded
        // machine) is tried again: what counts is that rounds run between the writers.
        int rounds = 0, starved = 0;
        QString lastError;
        while (!QFile::exists(args.value(2))) {
            try {
                ModuleSequencer::Rebuild_Sequencer(*db);
                ++rounds;
            } catch (const DbError& e) {
                ++starved;
                lastError = e.message();
            }
        }
        say(QStringLiteral("REBUILT %1").arg(rounds));
        if (rounds == 0 && starved > 0) {
            std::fprintf(stderr, "%s\n", qPrintable(lastError));
            return 1;
        }
        return 0;
    }
    if (mode == QLatin1String("save")) {
        orderSave(*db, args.value(2).toLong(), args.value(3).toInt());
        return 0;
    }
    if (mode == QLatin1String("hold")) {
        const qlonglong order = args.value(2).toLongLong();
        TransactionScope tx(*db);
        db->execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (?, 1), (?, 2)"), {order, order});
        say(QStringLiteral("LINES"));
        std::string line;
        std::getline(std::cin, line);
        db->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (?, 0)"), {order});
        tx.commit();
        say(QStringLiteral("DONE"));
        return 0;
    }
    if (mode == QLatin1String("churn")) {
        say(QStringLiteral("CHURNING"));
        const int count = args.value(2).toInt();
        for (int i = 0; i < count; ++i) {
            TransactionScope tx(*db);
            db->execute(QStringLiteral("CREATE TABLE CHURN_%1 (CH_Key INTEGER NOT NULL, PRIMARY KEY (CH_Key))").arg(i));
            tx.commit();
        }
        return 0;
    }
    if (mode == QLatin1String("writer")) {
        if (args.size() > 2)
            FileLockHolders::Use_Lock_List_For_Tests(args.value(2));
        say(QStringLiteral("READY"));
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString key = QString::fromStdString(line).trimmed();
            try {
                db->execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {key.toInt()});
                say(QStringLiteral("OK ") + key);
            } catch (const DbError& e) {
                say(QStringLiteral("NO %1 %2").arg(key, e.message()));
            }
        }
        return 0;
    }
    if (mode == QLatin1String("upgrade")) {
        ModuleDBConvert::Upgrade_Database(*db, QLatin1StringView(SchemaBuilder::kSchemaTag));
        ModuleSequencer::Check_Sequencer(*db);
        say(QStringLiteral("UPGRADED"));
        return 0;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    return Worker::runMain(argc, argv, run);
}

// A child process for the order tests that need several programs on one database at once, each
// saving through the editors of the main program. The database is given as to the shared
// worker (Worker::databaseArg).
//
//   race <db> <workstation> <shared order> <order,order,...>
//        for each order in turn: delivers it (courier 3), saves a new posted stock fiche of
//        customer 5 with one line of S11, and appends a line of S11 whose first quantity is
//        1000 × workstation + the turn to the shared order, shown in a window of its own and
//        saved; prints "DONE" and ends with 0 when every save went through, else names each
//        failure on its error output and ends with 1
#include "Database.h"
#include "OrderEditLogic.h"
#include "StockEditLogic.h"
#include "WorkerDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

namespace {

void failed(const QString& what, const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(why));
}

int race(Database& db, int workstation, long shared, const QStringList& orders)
{
    ModuleAccounting::Environment books;
    books.Write_Log = [](const QString& place, long, const QString& text) { failed(place, text); };
    books.Pay_Type_Names = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
    books.Stock_Type_Names[1] = QStringLiteral("Stok Çıkış fişi");

    OrderEditLogic::Environment o;
    o.Db = &db;
    o.Books = books;
    o.Terminal_ID = QStringLiteral("KASA-%1").arg(workstation);
    o.Auto_Assigned_Account = 900;
    OrderEditLogic deliveries(o);
    deliveries.Ask.Save_Closed_Order = [] { return true; };
    OrderEditLogic sharedWindow(o);
    sharedWindow.Load_Order(shared);

    StockEditLogic::Environment s;
    s.Db = &db;
    s.Books = books;
    s.Auto_Assigned_Account = 900;
    StockEditLogic fiches(s);

    int failures = 0;
    auto check = [&](bool ok, const QString& what, const QString& why) {
        if (!ok) {
            ++failures;
            failed(what, why);
        }
    };
    for (qsizetype turn = 0; turn < orders.size(); ++turn) {
        const long order = orders[turn].toLong();
        deliveries.Load_Order(order);
        deliveries.Header.Courier = 3;
        const OrderEditLogic::Result delivered = deliveries.Deliver();
        check(delivered.ok(), QStringLiteral("teslim %1").arg(order), delivered.Message);

        fiches.Start_New_Fiche();
        fiches.Apply_Fiche_Type(1);
        fiches.Header.Account = 5;
        fiches.Lines.Enter_Item(fiches.Lines.Count(), QStringLiteral("S11"));
        fiches.Lines.Set_Quantity(0, float(turn + 1));
        fiches.Mark_Changed();
        const StockEditLogic::Result posted = fiches.Save_Stock();
        check(posted.ok(), QStringLiteral("stok fişi %1").arg(turn), posted.Message);

        const int row = sharedWindow.Lines.Count();
        sharedWindow.Lines.Enter_Item(row, QStringLiteral("S11"));
        sharedWindow.Lines.Set_Quantity(row, 0, float(1000 * workstation + turn));
        sharedWindow.Mark_Changed();
        const OrderEditLogic::Result appended = sharedWindow.Save_Order();
        check(appended.ok(), QStringLiteral("satır %1").arg(turn), appended.Message);
    }
    if (failures > 0)
        return 1;
    std::fputs("DONE\n", stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("race")) {
            std::unique_ptr<Database> db = Worker::openDatabase(args.value(1));
            return race(*db, args.value(2).toInt(), args.value(3).toLong(),
                        args.value(4).split(QLatin1Char(','), Qt::SkipEmptyParts));
        }
    } catch (const DbError& e) {
        failed(QStringLiteral("veri tabanı"), e.message());
        return 1;
    }
    return 2;
}

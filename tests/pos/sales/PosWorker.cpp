// A point of sale in a process of its own, for the tests of two workstations on one order.
// The database is "sqlite:<file>" or "pg:<connection string>" (Worker::databaseArg).
//
//   save <db> <order> <item> [add|plus|delete]
//                              opens the order as the order window does, adds one of the item
//                              (or adds one to the first line, or deletes the first line),
//                              prints "LOADED", waits for a line on its input, saves and
//                              prints "SAVED <outcome>" (OrderWindowLogic::Outcome as a number)
//   assign <db> <order> <customer>
//                              binds a customer window to the table bill, prints "READY",
//                              waits for a line, gives the bill the customer, prints "DONE"
//   define <db> <call> <number> <order> <customer>
//                              binds a customer window to the call of an unknown number, prints
//                              "READY", waits for a line, defines the number, prints "DONE"
#include "CustomerWindowLogic.h"
#include "Database.h"
#include "ModuleItemTree.h"
#include "OrderLinesLogic.h"
#include "OrderWindowLogic.h"
#include "TavloContext.h"
#include "WorkerDatabase.h"
#include "WorkerMain.h"

#include <iostream>
#include <string>

namespace {

using Worker::say;

void waitForGo()
{
    std::string line;
    std::getline(std::cin, line);
}

// The terminal's database and item tree, as the program has them after its start.
void openTerminal(TavloContext& ctx, const QString& database)
{
    ctx.DB_Connection = Worker::openDatabase(database);
    ModuleItemTree::Load_Settings settings;
    settings.Profile = &ctx.Profile;
    ctx.Tree = ModuleItemTree::Load_Item_Tree(ctx.db(), settings);
}

int customer(const QStringList& args)
{
    TavloContext ctx;
    openTerminal(ctx, args.value(1));
    CustomerWindowLogic window(ctx);
    const bool assign = args.value(0) == QLatin1String("assign");
    if (assign)
        window.Set_Form_Parameters(CustomerWindowLogic::Mode::Assign_Table_Customer, args.value(2).toInt(), -1, QString());
    else
        window.Set_Form_Parameters(CustomerWindowLogic::Mode::Unknown_Number, args.value(2).toInt(), 0, QString(),
                                   args.value(3), QString(), args.value(4).toInt());
    say(QStringLiteral("READY"));
    waitForGo();
    if (assign)
        window.Assign_To_Table_Bill(args.value(3).toInt());
    else
        window.Define_Number(args.value(5).toInt(), false);
    say(QStringLiteral("DONE"));
    return 0;
}

int run(const QStringList& args)
{
    if (args.value(0) == QLatin1String("assign") || args.value(0) == QLatin1String("define"))
        return customer(args);
    if (args.value(0) != QLatin1String("save"))
        return 2;
    TavloContext ctx;
    openTerminal(ctx, args.value(1));
    const qint32 order = args.value(2).toInt();
    const auto at = ctx.Tree.By_Sequence.value(args.value(3).toInt(), {-1, -1});
    OrderLinesLogic lines(ctx);
    OrderWindowLogic window(ctx, lines);
    window.Set_Form_Parameters(0, order, -1, false, OrderWindowLogic::Source::Search);
    if (!window.Load_Order() || at.first < 0)
        return 3;
    const QString action = args.value(4, QStringLiteral("add"));
    if (action == QLatin1String("add")) {
        lines.AddToOrderList(at.first, at.second, 1, 1);
    } else {
        lines.Select_Line(0);
        if (action == QLatin1String("plus"))
            lines.Button_Action(0);
        else if (action == QLatin1String("delete"))
            lines.Button_Action(5);
        else
            return 2;
    }
    say(QStringLiteral("LOADED"));
    waitForGo();
    say(QStringLiteral("SAVED %1").arg(int(window.Save_Order(false, false).Status)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Worker::runMain(argc, argv, run);
}

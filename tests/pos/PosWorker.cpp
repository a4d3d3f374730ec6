// A point of sale in a process of its own, for the tests of two workstations on one order.
// The database is "sqlite:<file>" or "pg:<connection string>" (Worker::databaseArg).
//
//   save <db> <order> <item>   opens the order as the order window does, adds one of the item,
//                              prints "LOADED", waits for a line on its input, saves and
//                              prints "SAVED <outcome>" (OrderWindowLogic::Outcome as a number)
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

int run(const QStringList& args)
{
    if (args.value(0) != QLatin1String("save"))
        return 2;
    TavloContext ctx;
    ctx.DB_Connection = Worker::openDatabase(args.value(1));
    ModuleItemTree::Load_Settings settings;
    settings.Profile = &ctx.Profile;
    ctx.Tree = ModuleItemTree::Load_Item_Tree(ctx.db(), settings);
    const qint32 order = args.value(2).toInt();
    const auto at = ctx.Tree.By_Sequence.value(args.value(3).toInt(), {-1, -1});
    OrderLinesLogic lines(ctx);
    OrderWindowLogic window(ctx, lines);
    window.Set_Form_Parameters(0, order, -1, false, OrderWindowLogic::Source::Search);
    if (!window.Load_Order() || at.first < 0)
        return 3;
    lines.AddToOrderList(at.first, at.second, 1, 1);
    say(QStringLiteral("LOADED"));
    std::string line;
    std::getline(std::cin, line);
    say(QStringLiteral("SAVED %1").arg(int(window.Save_Order(false, false).Status)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Worker::runMain(argc, argv, run);
}

// The point of sale's order search among 200,000 orders (20,000 customers with one number
// each, 1,000 orders a day): one keystroke's search of each box, against its own bound
// statements run bare through the engine's C interface (sqlite3, libpq), every column of every
// row read. Both take turns round by round on one database; each ratio is own / bare,
// median [min-max].
//
//   bench_order_search [sqlite|postgres|both] [--rounds N] [--orders N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CBare.h"
#include "FormSearchOrderLogic.h"
#include "Interleaved.h"
#include "SchemaBuilder.h"
#include "TavloContext.h"

#include <QCoreApplication>
#include <stdexcept>

namespace {

constexpr long kCustomers = 20000;
constexpr long kPerDay = 1000;
const QDate kFirstDay(2024, 6, 1); // the day of benchdb::generate's orders

using benchdb::out;
using Logic = FormSearchOrderLogic;

// The shared generated database, then names, numbers and days of their own for the search.
void generate(Database& db, long orders)
{
    benchdb::generate(db, orders, kCustomers);
    const SqlDialect& d = db.dialect();
    TransactionScope tx(db);
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Müşteri ' || CAST(CST_Sequence AS VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                              "SELECT CST_Sequence, 0, '0532' || CAST(1000000 + CST_Sequence AS VARCHAR(20)) FROM CUSTOMERS"));
    // Every order was made on kFirstDay; both columns take the old value.
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Action_Date = %1, ORH_Target_Date = %1")
                   .arg(d.addDays(QStringLiteral("ORH_Action_Date"), QStringLiteral("ORH_Sequence / %1").arg(kPerDay))));
    tx.commit();
    if (db.engine() == Engine::Postgres)
        db.execute(QStringLiteral("VACUUM ANALYZE"));
}

void runEngine(Engine engine, const QString& folder, int rounds, long orders, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("order_search.db"));
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = ctx.db();
    SchemaBuilder::createDatabase(db);
    const QString name = benchdb::Engine_Name(engine);
    generate(db, orders);
    out(name + QStringLiteral(": %1 orders of %2 customers").arg(orders).arg(kCustomers));

    CBare cbare(engine, place.path());
    Logic logic(ctx);
    logic.Load(kFirstDay);
    struct Keystroke {
        const char* what;
        Logic::Field field;
        QString typed;
    };
    const QString day = kFirstDay.addDays(100).toString(QStringLiteral("dd.MM.yyyy"));
    const Keystroke keys[] = {
        {"number", Logic::Order_No, QStringLiteral("150000")},
        {"order date", Logic::Order_Date, day},
        {"target date", Logic::Target_Date, day},
        {"name, 1 letter", Logic::Customer_Name, QStringLiteral("m")},
        {"name, 3 letters", Logic::Customer_Name, QStringLiteral("müş")},
        {"name, one customer's", Logic::Customer_Name, QStringLiteral("müşteri 12345")},
        {"name, none (index)", Logic::Customer_Name, QStringLiteral("zzz")},
        {"name, none (scan)", Logic::Customer_Name, QStringLiteral("z")},
        {"phone", Logic::Phone, QStringLiteral("05321012345")},
    };
    for (const Keystroke& k : keys) {
        // The bare side: the same statements, the number's owner first for the telephone box.
        const QString ownerSql = QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS, CLIDATA WHERE CLIDATA.CLI_Customer_Sequence = "
                                                "CUSTOMERS.CST_Sequence AND CLIDATA.CLI_Phone_Number = ? ORDER BY CST_Sequence");
        const qint32 owner = k.field == Logic::Phone ? db.scalar(ownerSql, {k.typed}).toInt() : 0;
        const Logic::Statement s = Logic::Orders_Statement(db.dialect(), k.field, k.typed, owner);
        long bareRows = 0;
        table.add(bench::Compare((name + QStringLiteral(": ") + QLatin1StringView(k.what)).toStdString(), rounds,
                                 [&] { logic.Search(k.field, k.typed); },
                                 [&] {
                                     if (k.field == Logic::Phone)
                                         cbare.run(ownerSql, {k.typed});
                                     bareRows = cbare.run(s.Sql, s.Binds);
                                 },
                                 2));
        const long found = logic.Row_Count() < 0 ? 0 : logic.Row_Count();
        if (found != bareRows)
            throw std::runtime_error(std::string("search and bare differ: ") + k.what);
        out(QStringLiteral("  %1 rows").arg(found));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder;
    int rounds = 15;
    long orders = 200000;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(rounds)},
                                                      {QStringLiteral("--orders"), benchdb::Into(orders)},
                                                      {QStringLiteral("--folder"), benchdb::Into(folder)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_Engines(which, [&](Engine engine) { runEngine(engine, folder, rounds, orders, table); });
    });
    if (code == 0)
        table.print("Order search", "search", "bare statements");
    return code;
}

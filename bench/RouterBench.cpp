// The services host's dispatch pass over 10,000 of today's queue rows (one router taking
// every row), against the pass's bare statements: the SELECT of today's rows, one UPDATE per
// row and the closing DELETE. Both take turns round by round on one database, the rows
// written again before each side; each ratio is own / reference, median [min-max].
//
//   bench_router [sqlite|postgres|both] [--rounds N] [--rows N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "RouterHost.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>
#include <vector>

namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0));

using benchdb::out;

class Silent_Service final : public Queue_Service
{
public:
    void AutoStart() override {}
    bool Connected() override { return true; }
    void Route_Message(const Queue_Event&) override { ++taken; }
    long taken = 0;
};

void fill(Database& db, int rows)
{
    db.execute(QStringLiteral("DELETE FROM MSGQUEUE"));
    TransactionScope tx(db);
    for (int i = 0; i < rows; ++i)
        db.execute(QStringLiteral("INSERT INTO MSGQUEUE (MSQ_Message_Time, MSQ_Message_Type, MSQ_Node_Sequence, "
                                  "MSQ_Old_Status, MSQ_New_Status, MSQ_Try_Count, MSQ_Immediate_Send, MSQ_Service_Set) "
                                  "VALUES (?, 11, ?, 1, 2, 0, 0, 2)"),
                   {db.dialect().bindDateTime(kNow.addSecs(-(i % 3600))), i + 1});
    tx.commit();
}

void bare(Database& db)
{
    std::vector<qlonglong> keys;
    {
        // Read to the end and closed before the updates, as the pass does.
        QSqlQuery q = db.query(QStringLiteral("SELECT MSQ_Sequence, MSQ_Message_Type, MSQ_Node_Sequence, "
                                              "MSQ_Old_Status, MSQ_New_Status, MSQ_Immediate_Send, MSQ_Service_Set "
                                              "FROM MSGQUEUE WHERE MSQ_Message_Time >= ? "
                                              "ORDER BY MSQ_Message_Time, MSQ_Sequence"),
                               {db.dialect().bindDate(kNow.date())});
        while (q.next())
            keys.push_back(q.value(0).toLongLong());
    }
    for (qlonglong key : keys)
        db.execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Try_Count = MSQ_Try_Count + 1, MSQ_Service_Set = ? "
                                  "WHERE MSQ_Sequence = ?"),
                   {0, key});
    db.execute(QStringLiteral("DELETE FROM MSGQUEUE WHERE (MSQ_Service_Set = 0) OR (MSQ_Try_Count > 128)"));
}

void runEngine(Engine engine, const QString& folder, int rounds, int rows, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("router.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    const QString name = benchdb::Engine_Name(engine);
    out(name + QStringLiteral(": ") + benchdb::durability(*db));

    RouterHost::Environment env;
    env.Db = db.get();
    env.Switches.Sms_Enabled = true;
    env.Now = [] { return kNow; };
    RouterHost host(env);
    Silent_Service sms;
    host.Set_Service(RouterHost::Sms, &sms);
    table.add(bench::Compare((name + QStringLiteral(": pass over %1 rows").arg(rows)).toStdString(), rounds,
                             [&] { host.Trace_Message_Queue(); }, [&] { bare(*db); }, 1, [&] { fill(*db, rows); }));
    if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM MSGQUEUE")).toInt() != 0)
        out(QStringLiteral("  rows left after the pass"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder;
    int rounds = 7;
    int rows = 10000;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(rounds)},
                                                      {QStringLiteral("--rows"), benchdb::Into(rows)},
                                                      {QStringLiteral("--folder"), benchdb::Into(folder)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of(
        [&] { benchdb::Run_Engines(which, [&](Engine engine) { runEngine(engine, folder, rounds, rows, table); }); });
    if (code == 0)
        table.print("Services host pass", "host pass", "bare statements");
    return code;
}

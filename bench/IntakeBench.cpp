// The call intake on a large database: from a host's call record to the new-call window's data
// (lookup of the number, the open order of today, the key, the CALLS row, committed) against
// the indexed lookup of one number through the engine's C interface (sqlite3, libpq, kept
// prepared), and against that lookup plus an insert of the row in its own transaction, with
// the commit flushed to disk and without; and the same path without its commit against the
// lookup.
// 1,000,000 customers with 3,000,000 numbers. Own and reference take turns round by round;
// each ratio is own / reference, median [min-max].
//
//   bench_intake [sqlite|postgres|both] [--customers N] [--rounds N] [--calls N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "Intake.h"
#include "ModuleDBConvert.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"
#include "TextIndexes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

namespace {

using namespace ModuleCallManuplate;

struct Options {
    long customers = 1000000;
    int rounds = 15;
    int calls = 200; // per side and round
    QString folder;
};

using benchdb::out;

constexpr qint64 kFirstNumber = 5300000000;

void generate(Database& db, long customers)
{
    QElapsedTimer t;
    t.start();
    const QString series =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(customers);
    // Rows go in without the secondary indexes of the two tables; these are made again after.
    for (const char* index : {"IDX_CLI_Customer_Sequence", "IDX_CLI_Phone_Number", "IDX_CST_Subscriber_Code",
                              "IDX_CST_Region_Code", "IDX_CST_Name", "IDX_CST_Distinc_Address",
                              "IDX_CST_Path_Defination", "IDX_CST_Last_Action_Date", "IDX_CST_Record_Type",
                              "IDX_CST_Common_Sequence", "IDX_CST_Table_Code", "IDX_CST_LoyalityId"})
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
    benchdb::Drop_Text_Indexes(db);
    TransactionScope tx(db);
    db.execute(series + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                       "CST_Distinc_Address, CST_Region_Code, CST_Total_Debit, CST_Total_Credit, "
                                       "CST_Record_Type) SELECT i, 'K' || CAST(i AS VARCHAR(12)), 'Müşteri', "
                                       "'Sahil Yolu', '.001', 12.5, 0, 0 FROM n"));
    db.execute(series + QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, "
                                       "CLI_Flag_IVR) SELECT i, k.s, CAST(%1 + i * 3 + k.s AS VARCHAR(32)), 0 FROM n, "
                                       "(SELECT 0 AS s UNION ALL SELECT 1 UNION ALL SELECT 2) k")
                           .arg(kFirstNumber));
    tx.commit();
    ModuleDBConvert::Check_Table_Layouts(db, QDate::currentDate()); // makes the indexes again
    TextIndexes::ensure(db);
    db.execute(db.engine() == Engine::Postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    out(QStringLiteral("  generated %1 customers and %2 numbers in %3 s")
            .arg(customers)
            .arg(customers * 3)
            .arg(double(t.nsecsElapsed()) / 1e9, 0, 'f', 1));
}

// Counts what the intake hands to the windows.
class Sink : public Call_Windows
{
public:
    QObject* Open_New_Call(int, const Popup_Data& data) override
    {
        ++popups;
        lastCustomer = data.Customer;
        return nullptr; // no window kept: the registry stays free
    }
    QObject* Open_Define_Number(int, long, bool) override
    {
        ++unknown;
        return nullptr;
    }
    QObject* Open_Waiting_Call(int, const Popup_Data&) override { return nullptr; }
    void Close_Window(QObject*) override {}
    void Line_Event(QObject*, const QString&, long) override {}
    void Build_CallList() override {}
    long popups = 0, unknown = 0, lastCustomer = 0;
};

QString randomNumber(long customers)
{
    const qint64 i = 1 + qint64(QRandomGenerator::global()->bounded(quint32(customers)));
    return QString::number(kFirstNumber + i * 3 + QRandomGenerator::global()->bounded(3));
}

void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& name)
{
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    generate(*db, o.customers);
    RawConnection raw(place);
    const int lookupStatement = raw.prepare("SELECT CLI_Customer_Sequence FROM CLIDATA WHERE CLI_Phone_Number = ?");
    const int insertStatement = raw.prepare("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Caller_Customer) "
                                            "VALUES (?, ?, ?)");

    Sink sink;
    Environment env;
    env.Call_Definition_Behavior = QStringLiteral("NONE");
    env.Defined_Call_Popup = true;
    env.Terminal_ID = QStringLiteral("BENCH");
    env.Windows = &sink;
    Intake intake(*db, env);
    Call_Record record;
    record.deviceSerial = QStringLiteral("TESTCALL");
    record.port = QStringLiteral("A");
    const QDate today = QDate::currentDate();
    record.month = QString::number(today.month());
    record.day = QString::number(today.day());
    record.hour = QStringLiteral("09");
    record.minute = QStringLiteral("07");
    record.lastStatus = QStringLiteral("RING");

    using V = RawConnection::Value;
    long found = 0;
    auto bareLookup = [&] {
        for (int k = 0; k < o.calls; ++k)
            found += raw.rows(lookupStatement, {V::text(randomNumber(o.customers).toStdString())});
    };
    auto intakeCalls = [&] {
        for (int k = 0; k < o.calls; ++k) {
            record.callerNumber = randomNumber(o.customers);
            intake.Lookup_And_Store_Call(record, false, 0);
        }
    };
    long bareKey = 100000000;
    auto bareStore = [&] {
        for (int k = 0; k < o.calls; ++k) {
            found += raw.rows(lookupStatement, {V::text(randomNumber(o.customers).toStdString())});
            raw.transaction({{insertStatement, {V::of(++bareKey), V::text("5300000000"), V::of(1)}}});
        }
    };
    const QString calls = QStringLiteral(" (%1 calls a round)").arg(o.calls);
    // With the commits flushed to disk as the engine is set up, then without the flush on
    // both sides.
    for (const bool flushed : {true, false}) {
        if (!flushed) {
            const char* off = benchdb::No_Flush(place.engine());
            db->execute(QString::fromLatin1(off));
            raw.run(off);
        }
        out(QStringLiteral("  durability: ") + benchdb::durability(*db));
        const QString engine = name + (flushed ? QStringLiteral(", flushed") : QStringLiteral(", no flush"));
        table.add(bench::Compare((engine + QStringLiteral(": call to pop-up data / C lookup") + calls).toStdString(),
                                 o.rounds, intakeCalls, bareLookup));
        table.add(bench::Compare((engine + QStringLiteral(": call to pop-up data / C lookup + insert") + calls).toStdString(),
                                 o.rounds, intakeCalls, bareStore));
    }
    // The same path with its commit left out (one outer transaction rolled back after the
    // round): what the intake itself costs beside the durable write of the row.
    auto intakeUncommitted = [&] {
        TransactionScope outer(*db);
        intakeCalls();
    };
    table.add(bench::Compare(
        (name + QStringLiteral(": call to pop-up data, not committed / C lookup") + calls).toStdString(), o.rounds,
        intakeUncommitted, bareLookup));
    if (sink.popups == 0 || found == 0)
        out(QStringLiteral("  no caller was found: the numbers do not match"));
    out(QStringLiteral("  pop-ups %1, unknown %2").arg(sink.popups).arg(sink.unknown));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--customers"), benchdb::Into(o.customers)},
                                                      {QStringLiteral("--rounds"), benchdb::Into(o.rounds)},
                                                      {QStringLiteral("--calls"), benchdb::Into(o.calls)},
                                                      {QStringLiteral("--folder"), benchdb::Into(o.folder)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_Engines(which, [&](Engine engine) {
            const bool server = engine == Engine::Postgres;
            benchdb::Place place(engine, o.folder, server ? QStringLiteral("INTAKE") : QStringLiteral("INTAKE.MDB"));
            out(server ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite (WAL file)"));
            runEngine(place, o, table, server ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
        });
    });
    if (code == 0)
        table.print("Call intake", "intake", "reference");
    return code;
}

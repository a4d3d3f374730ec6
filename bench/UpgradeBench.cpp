// The schema upgrade of an aged database (the oldest layout: old columns, no indexes, version
// "00700") holding many orders and customers, on PostgreSQL against SQLite. Each round builds a
// fresh aged database on each engine (untimed) and times the whole upgrade on it; the engines
// take turns round by round and the ratio PostgreSQL / SQLite is reported as median [min-max].
//
//   bench_upgrade [--orders N] [--customers N] [--lines N] [--rounds N] [--warm-up N] [--steps]
//
// --steps runs one upgrade per engine instead and prints the time of every step that found work,
// longest first. PostgreSQL is the server the PG* variables name (run it under pg_virtualenv),
// in a schema of its own that is dropped at the end; SQLite is a file in a temporary folder.
#include "Database.h"
#include "Interleaved.h"
#include "ModuleDBConvert.h"
#include "OldestDatabase.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Options {
    long orders = 100000;
    long customers = 100000;
    int linesPerOrder = 2;
    int rounds = 5;
    int warmUp = 1;
};

void out(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// One engine's aged database, built again whenever an upgrade has used it.
class AgedDatabase
{
public:
    AgedDatabase(Engine engine, const Options& o) : m_engine(engine), m_options(o)
    {
        if (engine == Engine::Postgres)
            m_schema = QStringLiteral("bench_upgrade_%1").arg(QRandomGenerator::global()->generate() & 0xffffff);
    }
    ~AgedDatabase()
    {
        m_db.reset();
        if (m_engine == Engine::Postgres) {
            try {
                admin()->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
            } catch (const DbError&) {
            }
        }
    }

    // Builds the database unless an unused one is ready.
    void prepare()
    {
        if (m_db && !m_used)
            return;
        m_db.reset();
        ConnectionSettings s;
        if (m_engine == Engine::Sqlite) {
            const QString file = m_dir.filePath(QStringLiteral("AGED.MDB"));
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(file + QLatin1StringView(suffix));
            s = ConnectionSettings::embedded(file);
        } else {
            auto a = admin();
            a->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
            a->execute(QStringLiteral("CREATE SCHEMA %1").arg(m_schema));
            ConnectionSettings::parseServer(QStringLiteral("options='-c search_path=%1'").arg(m_schema), s);
        }
        m_db = Database::open(s);
        fill(*m_db);
        m_used = false;
    }

    ModuleDBConvert::Upgrade_Result upgrade(const std::function<void(int)>& stepDone = {})
    {
        ModuleDBConvert::Upgrade_Options options;
        options.stepDone = stepDone;
        m_used = true;
        return ModuleDBConvert::Upgrade_Database(*m_db, QLatin1StringView(SchemaBuilder::kSchemaTag), options);
    }

private:
    static std::unique_ptr<Database> admin()
    {
        ConnectionSettings s;
        ConnectionSettings::parseServer(QString(), s);
        return Database::open(s);
    }

    // The few rows of every kind the tests use, then the bulk in the old columns: orders of the
    // old statuses 5 and 6 and of status 2, half of them with a collected total, lines with the
    // old quantity and return, customers with the old deposit column.
    void fill(Database& db)
    {
        createOldestDatabase(db);
        fillOldestRows(db);
        const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        const long first = 100; // past the keys of the few rows
        TransactionScope tx(db);
        db.execute(series.arg(m_options.customers)
                   + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Total_Debit, "
                                    "CST_Deposit_Inlet) SELECT %1 + i, 'M.' || CAST(i AS VARCHAR(20)), 'Müşteri', 0, 0 FROM n")
                         .arg(first));
        db.execute(series.arg(m_options.orders)
                       + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Customer, "
                                        "ORH_Order_Total, ORH_Order_TotalVAT, ORH_Total_Collected) "
                                        "SELECT %1 + i, 0, CASE i % 3 WHEN 0 THEN 5 WHEN 1 THEN 6 ELSE 2 END, ?, "
                                        "%1 + 1 + (i % %2), 25, 27, 25 * (i % 2) FROM n")
                             .arg(first)
                             .arg(m_options.customers),
                   {db.dialect().bindDate(QDate(2015, 6, 1))});
        db.execute(series.arg(m_options.orders * m_options.linesPerOrder)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Quantity, "
                                    "ORD_Return) SELECT %1 + 1 + (i - 1) / %2, 1 + (i - 1) % %2, 1, 1 + i % 3, 0 FROM n")
                         .arg(first)
                         .arg(m_options.linesPerOrder));
        tx.commit();
        // A database in use has its statistics.
        if (db.engine() == Engine::Postgres)
            db.execute(QStringLiteral("ANALYZE"));
    }

    Engine m_engine;
    const Options& m_options;
    QTemporaryDir m_dir;
    QString m_schema;
    std::unique_ptr<Database> m_db;
    bool m_used = false;
};

// One upgrade per engine with the time of each step, longest first.
void profileSteps(const Options& o)
{
    for (Engine engine : {Engine::Sqlite, Engine::Postgres}) {
        AgedDatabase aged(engine, o);
        aged.prepare();
        std::vector<std::pair<double, int>> steps;
        QElapsedTimer total, step;
        total.start();
        step.start();
        const ModuleDBConvert::Upgrade_Result r =
            aged.upgrade([&](int number) { steps.emplace_back(double(step.nsecsElapsed()) / 1e6, number); step.restart(); });
        const double all = double(total.nsecsElapsed()) / 1e6;
        // What follows the last step: the closing checks and the version.
        steps.emplace_back(double(step.nsecsElapsed()) / 1e6, -1);
        std::sort(steps.begin(), steps.end(), std::greater<>());
        out(QStringLiteral("%1: upgrade %2 ms; steps that found work, longest first (-1: closing checks):")
                .arg(engine == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
                .arg(all, 0, 'f', 0));
        QStringList line;
        for (const auto& [ms, number] : steps)
            line << QStringLiteral("%1: %2").arg(number).arg(ms, 0, 'f', 1);
        for (qsizetype i = 0; i < line.size(); i += 8)
            out(QStringLiteral("  ") + line.mid(i, 8).join(QStringLiteral("  ")));
        for (const QString& repair : r.repairs)
            out(QStringLiteral("  closing check: ") + repair);
    }
}

void compare(const Options& o)
{
    AgedDatabase server(Engine::Postgres, o), embedded(Engine::Sqlite, o);
    auto fsync = Database::open([] {
        ConnectionSettings s;
        ConnectionSettings::parseServer(QString(), s);
        return s;
    }());
    out(QStringLiteral("PostgreSQL fsync: %1").arg(fsync->scalar(QStringLiteral("SHOW fsync")).toString()));
    fsync.reset();
    out(QStringLiteral("Upgrade of an aged database (%1 orders, %2 lines, %3 customers), %4 rounds in turns")
            .arg(o.orders).arg(o.orders * o.linesPerOrder).arg(o.customers).arg(o.rounds));
    bench::RatioTable table;
    // Each upgrade's time as it ends: a round takes minutes.
    auto timed = [](const char* engine, AgedDatabase& aged) {
        return [engine, &aged] {
            out(QStringLiteral("  %1: %2 s").arg(QLatin1StringView(engine)).arg(bench::Time_Once([&] { aged.upgrade(); }), 0, 'f', 2));
        };
    };
    table.add(bench::Compare(
        "upgrade 00700 -> current", o.rounds, timed("PostgreSQL", server), timed("SQLite", embedded), o.warmUp,
        [&] {
            server.prepare();
            embedded.prepare();
        }));
    table.print("Schema upgrade", "PostgreSQL", "SQLite");
    const bench::Spread pg = table.rows().front().ownTime(), lite = table.rows().front().referenceTime();
    out(QStringLiteral("PostgreSQL %1 s [%2-%3], SQLite %4 s [%5-%6] (median [min-max])")
            .arg(pg.median, 0, 'f', 2).arg(pg.min, 0, 'f', 2).arg(pg.max, 0, 'f', 2)
            .arg(lite.median, 0, 'f', 2).arg(lite.min, 0, 'f', 2).arg(lite.max, 0, 'f', 2));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    Options o;
    bool steps = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--orders"))
            o.orders = args.value(++i).toLong();
        else if (args[i] == QLatin1String("--customers"))
            o.customers = args.value(++i).toLong();
        else if (args[i] == QLatin1String("--lines"))
            o.linesPerOrder = std::max(1, args.value(++i).toInt());
        else if (args[i] == QLatin1String("--rounds"))
            o.rounds = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--warm-up"))
            o.warmUp = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--steps"))
            steps = true;
        else {
            std::fprintf(stderr, "unknown argument: %s\n", args[i].toUtf8().constData());
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::fprintf(stderr, "no PostgreSQL server (PGHOST): run under pg_virtualenv\n");
        return 2;
    }
    try {
        if (steps)
            profileSteps(o);
        else
            compare(o);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.message().toUtf8().constData(), e.sql().toUtf8().constData());
        return 1;
    }
    return 0;
}

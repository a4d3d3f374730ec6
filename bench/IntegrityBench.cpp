// Figures of the data-integrity routines: keys per second (one program and eight at once),
// the cost of the operation journal on a 20-line order save, and the start-up time of the
// orphan clean-up and the key-counter check on a large database that this program generates.
//
//   bench_integrity [sqlite|postgres|both] [--orders N] [--customers N] [--keys N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR, where its files stay); PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv). Results go to standard output.
#include "Database.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleDBConvert.h"
#include "ModuleSequencer.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Options {
    long orders = 1000000;
    long customers = 200000;
    int keys = 20000;      // one program
    int keysEach = 4000;   // each of eight
    int saves = 2000;      // per journal variant
    QString folder;        // SQLite files go here and stay (default: a temporary folder)
};

void out(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// A place for one engine's database: a file, or a schema dropped at the end.
class Place
{
public:
    Place(Engine engine, const QString& folder, const QString& name) : m_engine(engine)
    {
        if (engine == Engine::Sqlite) {
            const QDir dir(folder.isEmpty() ? m_dir.path() : folder);
            QFile::remove(dir.filePath(name));
            m_location = QStringLiteral("sqlite:") + dir.filePath(name);
            return;
        }
        m_schema = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate() & 0xffffff);
        ConnectionSettings admin;
        ConnectionSettings::parseServer(QString(), admin);
        Database::open(admin)->execute(QStringLiteral("CREATE SCHEMA ") + m_schema);
        m_location = QStringLiteral("pg:options='-c search_path=%1'").arg(m_schema);
    }
    ~Place()
    {
        if (m_engine == Engine::Postgres) {
            ConnectionSettings admin;
            ConnectionSettings::parseServer(QString(), admin);
            try {
                Database::open(admin)->execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
            } catch (const DbError&) {
            }
        }
    }
    QString location() const { return m_location; }

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_schema;
    QString m_location;
};

std::unique_ptr<Database> open(const QString& location)
{
    ConnectionSettings s;
    if (location.startsWith(QLatin1String("sqlite:")))
        s = ConnectionSettings::embedded(location.mid(7));
    else
        ConnectionSettings::parseServer(location.mid(3), s);
    return Database::open(s);
}

// ---- Keys ---------------------------------------------------------------------------------

void keys(const QString& location, const Options& o, const QString& self)
{
    {
        auto db = open(location);
        ModuleSequencer::Rebuild_Sequencer(*db);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < o.keys; ++i)
            ModuleSequencer::Get_Sequence(*db, QStringLiteral("ORH_Sequence"));
        out(QStringLiteral("  keys, one program: %1 keys in %2 s = %3 keys/s")
                .arg(o.keys).arg(seconds(t), 0, 'f', 2).arg(o.keys / seconds(t), 0, 'f', 0));
    }
    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, {QStringLiteral("--alloc"), location, QString::number(o.keysEach)});
        children.push_back(std::move(p));
    }
    for (auto& p : children)
        p->waitForFinished(-1);
    const int total = 8 * o.keysEach;
    out(QStringLiteral("  keys, eight programs at once: %1 keys in %2 s = %3 keys/s")
            .arg(total).arg(seconds(t), 0, 'f', 2).arg(total / seconds(t), 0, 'f', 0));
}

// ---- Journal ------------------------------------------------------------------------------

void journal(const QString& location, const Options& o)
{
    auto db = open(location);
    long order = 1;
    auto save = [&](bool withJournal, bool withTransaction) {
        using namespace ModuleCheckIntegrations;
        const qlonglong key = order++;
        std::unique_ptr<TransactionScope> tx;
        if (withTransaction)
            tx = std::make_unique<TransactionScope>(*db);
        if (withJournal)
            Begin_Operation(*db, Order_Save, long(key));
        for (int line = 1; line <= 20; ++line)
            db->execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Unit_Price, "
                                       "ORD_Qty_1, ORD_Qty_6, ORD_Total_Price) VALUES (?, ?, ?, 12.5, 1, 1, 12.5)"),
                        {key, line, line});
        db->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Customer, ORH_Order_Total) "
                                   "VALUES (?, 2, 1, 250)"),
                    {key});
        db->execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, 0, 250)"), {key});
        if (withJournal)
            End_Operation(*db, Order_Save, long(key));
        if (tx)
            tx->commit();
    };
    // The four variants take turns save by save, so that a growing table or a busy moment
    // of the engine weighs on each of them alike.
    for (int i = 0; i < 20; ++i) // warm-up
        save(i % 2 == 0, i % 4 < 2);
    double ms[2][2] = {};
    for (int i = 0; i < o.saves; ++i) {
        for (bool withTransaction : {false, true}) {
            for (bool withJournal : {false, true}) {
                QElapsedTimer t;
                t.start();
                save(withJournal, withTransaction);
                ms[withTransaction][withJournal] += double(t.nsecsElapsed()) / 1e6;
            }
        }
    }
    for (auto& row : ms)
        for (double& v : row)
            v /= o.saves;
    for (int tr : {0, 1})
        out(QStringLiteral("  20-line order save %1: %2 ms without journal, %3 ms with (journal adds %4 ms)")
                .arg(tr ? QStringLiteral("in one transaction") : QStringLiteral("statement by statement"))
                .arg(ms[tr][0], 0, 'f', 3)
                .arg(ms[tr][1], 0, 'f', 3)
                .arg(ms[tr][1] - ms[tr][0], 0, 'f', 3));
}

// ---- Start-up on a large database ----------------------------------------------------------

void generate(Database& db, const Options& o)
{
    // Bulk rows go in without secondary indexes; the layout check makes them again after.
    for (const LiveTable& t : db.dialect().readAllTables(db.qdb()))
        for (const LiveIndex& i : t.indexes)
            db.execute(QStringLiteral("DROP INDEX ") + i.name);
    const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const QVariant day = db.dialect().bindDate(QDate(2024, 6, 1));
    TransactionScope tx(db);
    db.execute(series.arg(o.customers)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Total_Debit, CST_Total_Credit) "
                                "SELECT i, 'M.' || CAST(i AS VARCHAR(20)), 'Müşteri', 0, 0 FROM n"));
    db.execute(series.arg(o.orders)
                   + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Customer, "
                                    "ORH_Order_Total, ORH_Grand_Total) SELECT i, 0, 8, ?, 1 + (i % %1), 25, 25 FROM n")
                         .arg(o.customers),
               {day});
    db.execute(series.arg(o.orders * 2)
               + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_6) "
                                "SELECT (i + 1) / 2, 1 + (i % 2), 1, 1, 1 FROM n"));
    db.execute(series.arg(o.orders)
                   + QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Voucher_Type, "
                                    "VCH_Relevant_Type, VCH_Relevant_ID, VCH_Source_Record_Type, VCH_Source_Record_Sequence, "
                                    "VCH_Debit, VCH_Credit) SELECT i, 1, ?, 'ORDER_REALIZATION', 'CUSTOMER', 1 + (i % %1), "
                                    "'ORDER', i, 25, 0 FROM n")
                         .arg(o.customers),
               {day});
    // A few orphans for the clean-up to find.
    db.execute(series.arg(1000)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence) SELECT %1 + i, 1, 1 FROM n")
                         .arg(o.orders + 10));
    tx.commit();
    ModuleDBConvert::Check_Table_Layouts(db, QDate::currentDate());
    if (db.engine() == Engine::Postgres)
        db.execute(QStringLiteral("ANALYZE"));
}

void startup(const QString& location, const Options& o)
{
    auto db = open(location);
    QElapsedTimer t;
    t.start();
    generate(*db, o);
    out(QStringLiteral("  generated %1 customers, %2 orders, %3 order lines, %2 vouchers in %4 s")
            .arg(o.customers).arg(o.orders).arg(o.orders * 2 + 1000).arg(seconds(t), 0, 'f', 1));
    db.reset();
    db = open(location); // a cold connection, as at a start

    auto time = [&](const QString& what, const std::function<void()>& f) {
        QElapsedTimer tt;
        tt.start();
        f();
        out(QStringLiteral("  %1: %2 ms").arg(what).arg(seconds(tt) * 1000.0, 0, 'f', 1));
    };
    time(QStringLiteral("schema check of a current database (version, closing checks, layouts)"), [&] {
        ModuleDBConvert::Upgrade_Database(*db, QLatin1StringView(SchemaBuilder::kSchemaTag));
    });
    time(QStringLiteral("counter check, counters missing (rebuild)"), [&] { ModuleSequencer::Check_Sequencer(*db); });
    time(QStringLiteral("counter check, counters in order (every start)"), [&] { ModuleSequencer::Check_Sequencer(*db); });
    time(QStringLiteral("orphan clean-up, 1000 orphan lines"), [&] { ModuleCheckIntegrations::Clean_Orphan_Rows(*db); });
    time(QStringLiteral("orphan clean-up, none (every start)"), [&] { ModuleCheckIntegrations::Clean_Orphan_Rows(*db); });
}

void runEngine(Engine engine, const Options& o, const QString& self)
{
    out(engine == Engine::Sqlite ? QStringLiteral("SQLite (WAL file)") : QStringLiteral("PostgreSQL"));
    {
        Place place(engine, o.folder, QStringLiteral("KEYS.MDB"));
        auto db = open(place.location());
        SchemaBuilder::createDatabase(*db);
        db.reset();
        keys(place.location(), o, self);
        journal(place.location(), o);
    }
    {
        Place place(engine, o.folder, QStringLiteral("LARGE.MDB"));
        auto db = open(place.location());
        SchemaBuilder::createDatabase(*db);
        db.reset();
        startup(place.location(), o);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("--alloc")) {
            auto db = open(args.value(1));
            const int n = args.value(2).toInt();
            for (int i = 0; i < n; ++i)
                ModuleSequencer::Get_Sequence(*db, QStringLiteral("ORH_Sequence"));
            return 0;
        }
        Options o;
        QString which = QStringLiteral("both");
        for (int i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--orders"))
                o.orders = args.value(++i).toLong();
            else if (args[i] == QLatin1String("--customers"))
                o.customers = args.value(++i).toLong();
            else if (args[i] == QLatin1String("--keys"))
                o.keys = args.value(++i).toInt();
            else if (args[i] == QLatin1String("--folder"))
                o.folder = args.value(++i);
            else
                which = args[i];
        }
        const QString self = QCoreApplication::applicationFilePath();
        if (which != QLatin1String("postgres"))
            runEngine(Engine::Sqlite, o, self);
        if (which != QLatin1String("sqlite")) {
            if (qEnvironmentVariableIsEmpty("PGHOST"))
                out(QStringLiteral("PostgreSQL: skipped (no PGHOST; run under pg_virtualenv)"));
            else
                runEngine(Engine::Postgres, o, self);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n%s\n", e.message().toUtf8().constData(), e.sql().toUtf8().constData());
        return 1;
    }
    return 0;
}

// Figures of the data-integrity routines: keys per second (one program and eight at once; on
// PostgreSQL also against `pgbench -M prepared` running the same statement, taking turns round
// by round), the cost of the operation journal on a 20-line order save, and the start-up time
// of the orphan clean-up and the key-counter check on a large database that this program
// generates.
//
//   bench_integrity [sqlite|postgres|both] [--orders N] [--customers N] [--keys N] [--rounds N]
//                   [--only keys|journal|startup] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR, where its files stay); PostgreSQL in a schema of
// its own on the server that the PG* variables name (run it under pg_virtualenv). Each engine
// first states how it makes commits durable (fsync on the server). Results go to standard
// output.
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleDBConvert.h"
#include "ModuleSequencer.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <stdexcept>
#include <string>
#include <QRegularExpression>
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
    int pgbenchRounds = 7; // rounds against pgbench (PostgreSQL)
    int pgbenchSeconds = 2;
    QString only;          // "keys", "journal" or "startup": that part alone
    QString folder;        // SQLite files go here and stay (default: a temporary folder)
};

using benchdb::out;

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

using benchdb::open;
using benchdb::Place;

// ---- Keys ---------------------------------------------------------------------------------

// Keys per second of `pgbench -M prepared` running the statement of Get_Sequence for `seconds`
// on one connection; 0 when pgbench cannot run.
double pgbenchRate(const Place& place, const QString& script, int seconds)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + place.schema());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("pgbench"), {QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("prepared"), QStringLiteral("-f"),
                                        script, QStringLiteral("-T"), QString::number(seconds), QStringLiteral("-c"),
                                        QStringLiteral("1")});
    p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("tps = ([0-9.]+)")).match(text);
    if (p.exitCode() != 0 || !m.hasMatch()) {
        std::fprintf(stderr, "pgbench failed: %s\n", p.readAllStandardError().constData());
        return 0;
    }
    return m.captured(1).toDouble();
}

void keys(const Place& place, const Options& o, const QString& self)
{
    const QString location = place.location();
    {
        auto db = open(location);
        out(QStringLiteral("  durability: ") + benchdb::durability(*db));
        ModuleSequencer::Rebuild_Sequencer(*db);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < o.keys; ++i)
            ModuleSequencer::Get_Sequence(*db, QStringLiteral("ORH_Sequence"));
        out(QStringLiteral("  keys, one program: %1 keys in %2 s = %3 keys/s")
                .arg(o.keys).arg(seconds(t), 0, 'f', 2).arg(o.keys / seconds(t), 0, 'f', 0));
        out(QStringLiteral("  statements prepared for %1 keys: %2").arg(o.keys).arg(db->statementsPrepared()));

        if (place.engine() == Engine::Postgres && o.pgbenchRounds > 0) {
            // The same statement from pgbench with prepared statements on one connection, and
            // this program's loop for as long, taking turns round by round.
            QTemporaryDir dir;
            const QString script = QDir(dir.path()).filePath(QStringLiteral("keys.sql"));
            QFile f(script);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArrayLiteral("UPDATE SEQUENCER SET SEQ_Sequence = SEQ_Sequence + 1 "
                                      "WHERE SEQ_Table_Name = 'ORDERS_H' AND SEQ_Seq_Field = 'ORH_Sequence' "
                                      "AND SEQ_Sequence >= 0 AND SEQ_Sequence < 2147483647 RETURNING SEQ_Sequence;\n"));
            f.close();
            std::vector<double> ratios, own, reference;
            for (int round = 0; round < o.pgbenchRounds; ++round) {
                auto ownRate = [&] {
                    QElapsedTimer tt;
                    tt.start();
                    long n = 0;
                    while (tt.nsecsElapsed() < qint64(o.pgbenchSeconds) * 1000000000) {
                        ModuleSequencer::Get_Sequence(*db, QStringLiteral("ORH_Sequence"));
                        ++n;
                    }
                    return n / seconds(tt);
                };
                double mine = 0, theirs = 0;
                if (round % 2 == 0) {
                    mine = ownRate();
                    theirs = pgbenchRate(place, script, o.pgbenchSeconds);
                } else {
                    theirs = pgbenchRate(place, script, o.pgbenchSeconds);
                    mine = ownRate();
                }
                if (theirs <= 0)
                    break;
                own.push_back(mine);
                reference.push_back(theirs);
                ratios.push_back(mine / theirs);
            }
            if (!ratios.empty()) {
                const bench::Spread r = bench::Summarise(ratios), m = bench::Summarise(own), p = bench::Summarise(reference);
                out(QStringLiteral("  keys/s, one program against pgbench -M prepared (%1 rounds of %2 s): ratio %3 [%4-%5]; "
                                   "own %6 keys/s, pgbench %7 tps (medians)")
                        .arg(ratios.size()).arg(o.pgbenchSeconds)
                        .arg(r.median, 0, 'f', 3).arg(r.min, 0, 'f', 3).arg(r.max, 0, 'f', 3)
                        .arg(m.median, 0, 'f', 0).arg(p.median, 0, 'f', 0));
            }
        }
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
    int failed = 0;
    for (auto& p : children) {
        p->waitForFinished(-1);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++failed;
    }
    // A child that failed took fewer keys: a rate over them would be false.
    if (failed > 0)
        throw std::runtime_error(std::to_string(failed) + " of 8 key-taking programs failed");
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

void startup(const QString& location, const Options& o)
{
    auto db = open(location);
    QElapsedTimer t;
    t.start();
    benchdb::generate(*db, o.orders, o.customers);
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
    time(QStringLiteral("orphan clean-up, first (makes the watch, whole tables, 1000 orphan lines)"),
         [&] { ModuleCheckIntegrations::Clean_Orphan_Rows(*db); });
    time(QStringLiteral("orphan clean-up, none (every start: the watched keys)"), [&] { ModuleCheckIntegrations::Clean_Orphan_Rows(*db); });
    db->execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence <= 1000"));
    time(QStringLiteral("orphan clean-up, 1000 orders deleted since the last one"), [&] { ModuleCheckIntegrations::Clean_Orphan_Rows(*db); });
}

void runEngine(Engine engine, const Options& o, const QString& self)
{
    out(engine == Engine::Sqlite ? QStringLiteral("SQLite (WAL file)") : QStringLiteral("PostgreSQL"));
    if (o.only.isEmpty() || o.only == QLatin1String("keys") || o.only == QLatin1String("journal")) {
        Place place(engine, o.folder, QStringLiteral("KEYS.MDB"));
        auto db = open(place.location());
        SchemaBuilder::createDatabase(*db);
        db.reset();
        if (o.only != QLatin1String("journal"))
            keys(place, o, self);
        if (o.only != QLatin1String("keys"))
            journal(place.location(), o);
    }
    if (o.only.isEmpty() || o.only == QLatin1String("startup")) {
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
    const QStringList args = app.arguments().mid(1);
    return benchdb::Exit_Code_Of([&] {
        if (args.value(0) == QLatin1String("--alloc")) {
            auto db = open(args.value(1));
            const int n = args.value(2).toInt();
            for (int i = 0; i < n; ++i)
                ModuleSequencer::Get_Sequence(*db, QStringLiteral("ORH_Sequence"));
            return;
        }
        Options o;
        const QString which = benchdb::Read_Command_Line(args, {{QStringLiteral("--orders"), benchdb::Into(o.orders)},
                                                                {QStringLiteral("--customers"), benchdb::Into(o.customers)},
                                                                {QStringLiteral("--keys"), benchdb::Into(o.keys)},
                                                                {QStringLiteral("--rounds"), benchdb::Into(o.pgbenchRounds)},
                                                                {QStringLiteral("--only"), benchdb::Into(o.only)},
                                                                {QStringLiteral("--folder"), benchdb::Into(o.folder)}});
        const QString self = QCoreApplication::applicationFilePath();
        benchdb::Run_Engines(which, [&](Engine engine) { runEngine(engine, o, self); });
    });
}

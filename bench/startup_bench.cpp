// Start-up timings of the main program's shared initialisation.
//
//   bench_startup [runs] [--orders N] [--customers N] [--no-large]
//
// Measures, as the median of `runs` (default 7):
//  - process start to the end of INIT_PROJECT on an empty embedded database (the database is
//    created) and on one already created (a child process per run, wall time from spawn to exit);
//  - the creation of a new database alone, on SQLite and, when PGHOST names a server, on
//    PostgreSQL (a fresh schema per run);
//  - on each engine, the start-up on an existing database of N orders and N customers
//    (default 1,000,000 and 200,000, generated first) against the start-up on an existing
//    empty one: the two take turns round by round, and the ratio large / empty is reported
//    as median [min-max] over the rounds, with how the engine makes commits durable;
//  - the same for the main program's start to its main window (the shared start-up, the
//    administrator's rights, the window shown and its first tick with the deferred start and
//    the health panel's start-up notices), offscreen.
#include "AppContext.h"
#include "BenchDatabase.h"
#include "FormCIDMain.h"
#include "Interleaved.h"
#include "ModuleGeneral.h"
#include "ModulePRVMain.h"
#include "ModuleRights.h"
#include "PravikContext.h"
#include "SchemaBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Child mode: one start-up in the given home folder, then exit.
int runChild(const QString& home)
{
    AppContext ctx;
    ctx.Program_Folder = QDir(home).filePath(QStringLiteral("prog"));
    ctx.Executable_Name = QStringLiteral("BenchPravik");
    ctx.Registry_Branch = QStringLiteral("Vovuv Edozaz");
    ctx.Settings = SettingsStore(QDir(home).filePath(QStringLiteral("settings.ini")));
    try {
        return ModuleGeneral::INIT_PROJECT(ctx) == ModuleGeneral::InitResult::Started ? 0 : 2;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

// Child mode: the main program's start to its main window in the given home folder, then exit.
int runWindowChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[2]);
    PravikContext ctx;
    ctx.Program_Folder = QDir(home).filePath(QStringLiteral("prog"));
    ctx.setRunMode(QStringLiteral("Pravik"));
    ctx.Command_Line = QStringLiteral("RESTART");
    ctx.Settings = SettingsStore(QDir(home).filePath(QStringLiteral("settings.ini")));
    if (!ModulePRVMain::Initialise(ctx))
        return 2;
    ctx.Operator_Sequence = 0;
    ctx.Module_Rights = ModuleRights::Load_Employee_Rights(ctx.db(), 0, ctx.Decoded.Show_Calls_List);
    FormCIDMain::Services services;
    services.Run_Timer = false;
    services.Open_Client_Port = [](const QString&, qint32) {};
    services.Newer_Build_Offered = [](std::function<void(bool)> answer) { answer(false); };
    FormCIDMain window(ctx, services);
    window.show();
    window.Timer_Tick();
    QCoreApplication::processEvents();
    return 0;
}

double timeChild(const QString& home, const char* mode = "--child")
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), QDir(home).filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), home});
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
    return ms;
}

// A home folder whose settings name the database: by default ORDOLIN.MDB inside it, else the
// file or the server schema of `place`.
QString makeHome(QTemporaryDir& dir, const benchdb::Place* place = nullptr)
{
    return benchdb::Make_Home(dir.path(), place, {QStringLiteral("Ordolin/Vovuv Edozaz")});
}

struct LargeOptions {
    int rounds = 7;
    long orders = 1000000;
    long customers = 200000;
};

// Start-up on a large existing database against an empty existing one, on one engine.
void compareLarge(Engine engine, const LargeOptions& o, bench::RatioTable& table)
{
    const char* name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    benchdb::Place empty(engine, QString(), QStringLiteral("EMPTY.MDB"));
    benchdb::Place large(engine, QString(), QStringLiteral("LARGE.MDB"));
    {
        auto db = benchdb::open(empty.location());
        SchemaBuilder::createDatabase(*db);
        std::printf("%s: %s\n", name, qPrintable(benchdb::durability(*db)));
    }
    {
        auto db = benchdb::open(large.location());
        SchemaBuilder::createDatabase(*db);
        QElapsedTimer t;
        t.start();
        benchdb::generate(*db, o.orders, o.customers);
        std::printf("%s: generated %ld orders and %ld customers in %.1f s\n", name, o.orders, o.customers, t.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    QTemporaryDir emptyHome, largeHome;
    const QString emptyPath = makeHome(emptyHome, &empty);
    const QString largePath = makeHome(largeHome, &large);
    // The first start of each (the warm-up round) seeds preferences and counters.
    table.add(bench::Compare(QStringLiteral("%1: start-up, %2 orders / empty").arg(QLatin1StringView(name)).arg(o.orders).toStdString(),
                             o.rounds, [&] { timeChild(largePath); }, [&] { timeChild(emptyPath); }, 1));
    table.add(bench::Compare(QStringLiteral("%1: to the main window, %2 orders / empty").arg(QLatin1StringView(name)).arg(o.orders).toStdString(),
                             o.rounds, [&] { timeChild(largePath, "--window-child"); },
                             [&] { timeChild(emptyPath, "--window-child"); }, 1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--window-child") == 0)
        return runWindowChild(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--child"))
        return runChild(args[2]);
    int runs = 7;
    LargeOptions large;
    bool withLarge = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--orders"))
            large.orders = args.value(++i).toLong();
        else if (args[i] == QLatin1String("--customers"))
            large.customers = args.value(++i).toLong();
        else if (args[i] == QLatin1String("--no-large"))
            withLarge = false;
        else
            runs = std::max(1, args[i].toInt());
    }
    large.rounds = runs;

    std::vector<double> empty, existing;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        const QString home = makeHome(dir);
        empty.push_back(timeChild(home));
        existing.push_back(timeChild(home));
    }
    std::printf("start-up to end of INIT_PROJECT, new embedded database:      %8.1f ms\n", median(empty));
    std::printf("start-up to end of INIT_PROJECT, existing embedded database: %8.1f ms\n", median(existing));

    std::vector<double> createSqlite;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        auto db = Database::open(ConnectionSettings::embedded(QDir(dir.path()).filePath(QStringLiteral("x.db"))));
        QElapsedTimer t;
        t.start();
        SchemaBuilder::createDatabase(*db);
        createSqlite.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("create a new database, SQLite:                                %8.1f ms\n", median(createSqlite));

    if (qEnvironmentVariableIsSet("PGHOST")) {
        std::vector<double> createPg;
        for (int i = 0; i < runs; ++i) {
            ConnectionSettings admin;
            ConnectionSettings::parseServer(QString(), admin);
            const QString schema = QStringLiteral("bench_%1").arg(i);
            {
                auto a = Database::open(admin);
                a->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
                a->execute(QStringLiteral("CREATE SCHEMA %1").arg(schema));
            }
            ConnectionSettings s;
            ConnectionSettings::parseServer(QStringLiteral("options='-c search_path=%1'").arg(schema), s);
            auto db = Database::open(s);
            QElapsedTimer t;
            t.start();
            SchemaBuilder::createDatabase(*db);
            createPg.push_back(t.nsecsElapsed() / 1e6);
            db.reset();
            Database::open(admin)->execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
        }
        std::printf("create a new database, PostgreSQL:                            %8.1f ms\n", median(createPg));
    } else {
        std::printf("create a new database, PostgreSQL: skipped (no PGHOST)\n");
    }
    std::fflush(stdout);

    if (withLarge) {
        try {
            bench::RatioTable table;
            compareLarge(Engine::Sqlite, large, table);
            if (qEnvironmentVariableIsSet("PGHOST"))
                compareLarge(Engine::Postgres, large, table);
            table.print("Start-up on a large database against an empty one", "large", "empty");
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(e.sql()));
            return 1;
        }
    }
    return 0;
}

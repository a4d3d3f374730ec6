// Start-up timings of the main program's shared initialisation.
//
//   bench_startup [runs]
//
// Measures, as the median of `runs` (default 7):
//  - process start to the end of INIT_PROJECT on an empty embedded database (the database is
//    created) and on one already created (a child process per run, wall time from spawn to exit);
//  - the creation of a new database alone, on SQLite and, when PGHOST names a server, on
//    PostgreSQL (a fresh schema per run).
#include "AppContext.h"
#include "ModuleGeneral.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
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

double timeChild(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), QDir(home).filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), home});
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
    return ms;
}

QString makeHome(QTemporaryDir& dir)
{
    const QString home = dir.path();
    QDir(home).mkpath(QStringLiteral("prog"));
    QDir(home).mkpath(QStringLiteral("tmp"));
    // The localisation profile ships beside the programs.
    QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("LOCAL.XML")),
                QDir(home).filePath(QStringLiteral("prog/LOCAL.XML")));
    SettingsStore(QDir(home).filePath(QStringLiteral("settings.ini")))
        .setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"),
                  QDir(home).filePath(QStringLiteral("ORDOLIN.MDB")));
    return home;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--child"))
        return runChild(args[2]);
    const int runs = args.size() >= 2 ? std::max(1, args[1].toInt()) : 7;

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
    return 0;
}

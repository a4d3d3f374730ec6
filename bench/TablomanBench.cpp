// Tabloman's copy of an embedded database into a PostgreSQL one, against the command-line way:
// every table exported by `sqlite3 -csv` and loaded by `psql \copy`, the two piped together.
// A generated embedded database of N orders (two lines and one voucher each) is made once;
// each round empties the server database (untimed) and times one whole copy of the 33 tables;
// the sides take turns round by round and the ratio Tabloman / reference is reported as
// median [min-max].
//
//   pg_virtualenv -t bench_tabloman [--orders N] [--rounds N]
//
// The server is the one the PG* variables name; the database is made and dropped here.
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "SchemaBuilder.h"
#include "TableTransfer.h"
#include "TablomanLogic.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

ConnectionSettings server(const QString& database)
{
    ConnectionSettings s;
    ConnectionSettings::parseServer(QString(), s);
    s.databaseName = database;
    return s;
}

// One table through the two command-line programs, piped without a shell.
void pipeTable(const QString& source, const QString& database, const QString& table, const QStringList& columns)
{
    QProcess exporter;
    QProcess loader;
    exporter.setStandardOutputProcess(&loader);
    loader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString list = columns.join(QStringLiteral(", "));
    loader.start(QStringLiteral("psql"), {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                          database, QStringLiteral("-c"),
                                          QStringLiteral("\\copy %1 (%2) FROM STDIN WITH (FORMAT csv)").arg(table, list)});
    exporter.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), source, QStringLiteral("SELECT %1 FROM %2").arg(list, table)});
    exporter.waitForFinished(-1);
    loader.waitForFinished(-1);
    if (exporter.exitCode() != 0 || loader.exitCode() != 0)
        throw DbError(QStringLiteral("sqlite3 | psql failed for %1").arg(table));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long orders = 1000000;
    int rounds = 5;
    benchdb::Read_Command_Line(app.arguments().mid(1), {{QStringLiteral("--orders"), benchdb::Into(orders)},
                                                        {QStringLiteral("--rounds"), benchdb::Into(rounds)}});
    return benchdb::Exit_Code_Of([&] {
        bench::Pin_To_One_Core();
        QTemporaryDir dir;
        const QString sourcePath = dir.filePath(QStringLiteral("ORDOLIN.MDB"));
        {
            std::unique_ptr<Database> source = Database::open(ConnectionSettings::embedded(sourcePath));
            SchemaBuilder::createDatabase(*source);
            benchdb::generate(*source, orders, std::max(1L, orders / 10));
        }
        const QString name = QStringLiteral("ordolin_bench_%1").arg(::getpid());
        {
            std::unique_ptr<Database> admin = Database::open(server(QStringLiteral("postgres")));
            admin->execute(QStringLiteral("CREATE DATABASE ") + name);
        }
        struct Drop {
            QString name;
            ~Drop()
            {
                try {
                    Database::open(server(QStringLiteral("postgres")))->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
                } catch (const DbError&) {
                }
            }
        } drop{name};
        std::unique_ptr<Database> target = Database::open(server(name), 0);
        SchemaBuilder::createDatabase(*target);
        std::unique_ptr<Database> source = Database::open(ConnectionSettings::embedded(sourcePath));

        QStringList columns[64];
        const QStringList& tables = TablomanLogic::transferTables();
        for (int i = 0; i < tables.size(); ++i)
            for (const Schema::ColumnDef& c : Schema::findTable(tables[i])->columns)
                columns[i] << QLatin1StringView(c.name);
        const QString empty = QStringLiteral("TRUNCATE ") + tables.join(QStringLiteral(", "));

        benchdb::out(QStringLiteral("%1 orders; %2").arg(orders).arg(benchdb::durability(*target)));
        bench::RatioTable table;
        table.add(bench::Compare(
            "copy of the 33 tables", rounds, [&] { TableTransfer::copyTables(*source, *target, tables); },
            [&] {
                for (int i = 0; i < tables.size(); ++i)
                    pipeTable(sourcePath, name, tables[i], columns[i]);
            },
            1, [&] { target->execute(empty); }));
        table.print("Tabloman", "Tabloman", "sqlite3 | psql");
    });
}

/*
 * Gives the database benchmarks their databases, bulk rows, bare reading loops and command line. A
 * Place makes room for a database, open() turns its location string back into connection settings,
 * and generate() fills a database whose tables already exist: it drops the indexes, inserts in one
 * transaction and builds the indexes again after the commit. Run_On_Engines ties a run together:
 * it reads the words, pins the process, hands each engine to the caller's function and prints the
 * ratios only if no error came out.
 */
#include "BenchDatabase.h"

#include "ModuleDBConvert.h"
#include "SettingsStore.h"
#include "TextIndexes.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace benchdb {

namespace {

// Names no benchmark schema, so the schema can be created and dropped from outside it. The callers
// keep no pointer: the connection ends with the statement that uses it.
std::unique_ptr<Database> openAdmin()
{
    ConnectionSettings admin;
    ConnectionSettings::parseServer(QString(), admin);
    return Database::open(admin);
}

} // namespace

Place::Place(Engine engine, const QString& folder, const QString& name) : m_engine(engine)
{
    if (engine == Engine::Sqlite) {
        const QDir dir(folder.isEmpty() ? m_dir.path() : folder);
        // In a given folder, a file of an earlier run may still have this name; it goes first, so
        // that the tables are created in an empty database.
        QFile::remove(dir.filePath(name));
        m_path = dir.filePath(name);
        m_location = QStringLiteral("sqlite:") + m_path;
        return;
    }
    // The mask keeps 24 bits, so the suffix is at most 16777215. The name is all lower case,
    // digits and underscore and needs no quoting in the statements below.
    m_schema = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate() & 0xffffff);
    openAdmin()->execute(QStringLiteral("CREATE SCHEMA ") + m_schema);
    // Each connection opened with this string has the schema as its whole search path, so
    // unqualified table names are created and found there.
    m_path = QStringLiteral("options='-c search_path=%1'").arg(m_schema);
    m_location = QStringLiteral("pg:") + m_path;
}

Place::~Place()
{
    if (m_engine != Engine::Postgres)
        return;
    // An exception must not leave a destructor, as that would end the program. If the drop fails,
    // the schema stays on the server.
    try {
        openAdmin()->execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    } catch (const DbError&) {
    }
}

std::unique_ptr<Database> open(const QString& location)
{
    // The prefixes are cut by length, 7 for "sqlite:" and 3 for "pg:", so "sqlite:/tmp/a.db" opens
    // "/tmp/a.db". Whatever lacks the first prefix is treated as a server string.
    ConnectionSettings s;
    if (location.startsWith(QLatin1String("sqlite:")))
        s = ConnectionSettings::embedded(location.mid(7));
    else
        ConnectionSettings::parseServer(location.mid(3), s);
    return Database::open(s);
}

void Drop_Text_Indexes(Database& db)
{
    for (const TextIndexDef* index : TextIndexes::all()) {
        const QString name = QLatin1StringView(index->name);
        if (db.engine() == Engine::Sqlite) {
            for (const char* trigger : {"_AI", "_AD", "_AU"})
                db.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name + QLatin1StringView(trigger));
            db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + name);
        } else {
            // The server has one index per column, numbered from 1: an index over two columns
            // loses name_1 and name_2.
            for (size_t k = 1; k <= index->columns.size(); ++k)
                db.execute(QStringLiteral("DROP INDEX IF EXISTS %1_%2").arg(name).arg(k));
        }
    }
}

void Begin_Bulk_Rows(Database& db)
{
    // Bulk rows go in without secondary indexes; the layout check makes them again after.
    Drop_Text_Indexes(db);
    // The live tables are read only after the text indexes are gone. These statements have no IF
    // EXISTS, so a listed index that had already been dropped would fail.
    for (const LiveTable& t : db.dialect().readAllTables(db.qdb()))
        for (const LiveIndex& i : t.indexes)
            db.execute(QStringLiteral("DROP INDEX ") + i.name);
}

// Call it with no transaction open: PostgreSQL refuses VACUUM inside a transaction block, which is
// why generate() commits first.
void End_Bulk_Rows(Database& db)
{
    ModuleDBConvert::Check_Table_Layouts(db, QDate::currentDate());
    TextIndexes::ensure(db);
    // The state of a database in use: statistics gathered and the visibility map set (what
    // autovacuum does in time), so that counts can read indexes alone.
    if (db.engine() == Engine::Postgres)
        db.execute(QStringLiteral("VACUUM ANALYZE"));
}

QString Series()
{
    // The %1 stays in the text for the caller's arg(). The first SELECT has no condition, so a
    // count of 0 still gives the row 1.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
}

void generate(Database& db, long orders, long customers)
{
    Begin_Bulk_Rows(db);
    const QString series = Series();
    const QVariant day = db.dialect().bindDate(QDate(2024, 6, 1));
    TransactionScope tx(db);
    db.execute(series.arg(customers)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Total_Debit, CST_Total_Credit) "
                                "SELECT i, 'M.' || CAST(i AS VARCHAR(20)), 'Müşteri', 0, 0 FROM n"));
    // Each arg() fills only its own literal: the order count goes into the series, the customer
    // count into the INSERT. With 100 customers, order 100 goes to customer 1 and order 101 to
    // customer 2.
    db.execute(series.arg(orders)
                   + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Customer, "
                                    "ORH_Order_Total, ORH_Grand_Total) SELECT i, 0, 8, ?, 1 + (i % %1), 25, 25 FROM n")
                         .arg(customers),
               {day});
    // Integer division pairs the rows: i = 1 and 2 give order 1, i = 3 and 4 give order 2. The
    // remainder numbers the lines, 2 for odd i and 1 for even.
    db.execute(series.arg(orders * 2)
               + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_6) "
                                "SELECT (i + 1) / 2, 1 + (i % 2), 1, 1, 1 FROM n"));
    // The customer formula is the same as for the orders, so voucher i debits the customer of
    // order i with that order's total of 25.
    db.execute(series.arg(orders)
                   + QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Voucher_Type, "
                                    "VCH_Relevant_Type, VCH_Relevant_ID, VCH_Source_Record_Type, VCH_Source_Record_Sequence, "
                                    "VCH_Debit, VCH_Credit) SELECT i, 1, ?, 'ORDER_REALIZATION', 'CUSTOMER', 1 + (i % %1), "
                                    "'ORDER', i, 25, 0 FROM n")
                         .arg(customers),
               {day});
    // A few orphans for the clean-up to find.
    db.execute(series.arg(1000)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence) SELECT %1 + i, 1, 1 FROM n")
                         .arg(orders + 10));
    tx.commit();
    End_Bulk_Rows(db);
}

void out(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

long Step_Rows(Database& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = db.query(sql, binds);
    long rows = 0;
    while (q.next()) {
        // The value is dropped; reading it makes the loop pay for fetching a column as well as for
        // stepping.
        q.value(0);
        ++rows;
    }
    return rows;
}

long Step_All_Values(Database& db, const Statements& statements)
{
    long values = 0;
    for (const auto& [sql, binds] : statements) {
        QSqlQuery q = db.query(sql, binds);
        // Taken once per statement, since record() builds a whole QSqlRecord, which would add its
        // own cost to each row.
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c, ++values)
                (void)q.value(c);
    }
    return values;
}

void Run_Engines(const QString& which, const std::function<void(Engine)>& run)
{
    // A word that is neither "sqlite" nor "postgres", even a mistyped one, passes both tests and
    // runs both engines, SQLite first.
    if (which != QLatin1String("postgres"))
        run(Engine::Sqlite);
    if (which == QLatin1String("sqlite"))
        return;
    // An empty PGHOST counts as not set. Skipping is no error, so the exit code stays 0.
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        out(QStringLiteral("PostgreSQL: skipped (no PGHOST; run under pg_virtualenv)"));
        return;
    }
    run(Engine::Postgres);
}

void Run_On_Places(const QString& which, const QString& sqliteName,
                   const std::function<void(Place& place, const QString& engineName)>& run)
{
    Run_Engines(which, [&](Engine engine) {
        const bool server = engine == Engine::Postgres;
        // The place is gone as soon as `run` returns or throws, so `run` has to close its
        // connections itself before that; an open transaction could hold up the DROP SCHEMA.
        Place place(engine, QString(), server ? QString() : sqliteName);
        run(place, server ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    });
}

QString Engine_Name(Engine engine)
{
    return engine == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

const char* No_Flush(Engine engine)
{
    // Both settings hold for one connection only, so the statement has to be run again on each new
    // one.
    return engine == Engine::Sqlite ? "PRAGMA synchronous = OFF" : "SET synchronous_commit = off";
}

QString durability(Database& db)
{
    if (db.engine() == Engine::Postgres) {
        return QStringLiteral("fsync %1, synchronous_commit %2")
            .arg(db.scalar(QStringLiteral("SHOW fsync")).toString(), db.scalar(QStringLiteral("SHOW synchronous_commit")).toString());
    }
    static const char* const levels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    // SQLite answers with a number, used here as the index: 2 prints "FULL". A number outside 0 to
    // 3 prints "?".
    const int level = db.scalar(QStringLiteral("PRAGMA synchronous")).toInt();
    return QStringLiteral("journal %1, synchronous %2")
        .arg(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
             QLatin1StringView(level >= 0 && level < 4 ? levels[level] : "?"));
}

QString Make_Home(const QString& home, const Place* place, const QStringList& groups, const QStringList& shipped)
{
    QDir(home).mkpath(QStringLiteral("prog"));
    QDir(home).mkpath(QStringLiteral("tmp"));
    // The profile and the pictures ship beside the programs.
    const QDir bin(QCoreApplication::applicationDirPath());
    // QFile::copy does not overwrite, so a home used again keeps the files it already has.
    for (const QString& file : shipped)
        QFile::copy(bin.filePath(file), QDir(home).filePath(QStringLiteral("prog/") + file));
    SettingsStore settings(QDir(home).filePath(QStringLiteral("settings.ini")));
    // The settings take path(), not location(), as the latter carries the "sqlite:" or "pg:"
    // prefix meant for open().
    for (const QString& group : groups) {
        if (place && place->engine() == Engine::Postgres)
            settings.setValue(group, QStringLiteral("SQL Server Connection String"), place->path());
        else
            settings.setValue(group, QStringLiteral("ORDOLIN Database"),
                              place ? place->path() : QDir(home).filePath(QStringLiteral("ORDOLIN.MDB")));
    }
    return home;
}

QString Read_Command_Line(const QStringList& args, const Option_Values& valued,
                          const std::map<QString, std::function<void()>>& flags)
{
    QString which = QStringLiteral("both");
    for (int i = 0; i < args.size(); ++i) {
        // The ++i consumes the option's word: "--rounds 20 sqlite" passes "20" on and returns
        // "sqlite". If the option comes last, value() gives an empty string instead of reading
        // past the end, and a numeric setter stores 0. Of several engine words the last one
        // counts.
        if (const auto v = valued.find(args[i]); v != valued.end())
            v->second(args.value(++i));
        else if (const auto f = flags.find(args[i]); f != flags.end())
            f->second();
        else
            which = args[i];
    }
    return which;
}

std::function<void(const QString&)> Into(long& target)
{
    // The target is held by reference and must outlive the setter. Text that is no number stores
    // 0.
    return [&target](const QString& v) { target = v.toLong(); };
}

std::function<void(const QString&)> Into(int& target)
{
    return [&target](const QString& v) { target = v.toInt(); };
}

std::function<void(const QString&)> Into(QString& target)
{
    return [&target](const QString& v) { target = v; };
}

int Exit_Code_Of(const std::function<void()>& body)
{
    try {
        body();
    } catch (const DbError& e) {
        // The engine's own words and code too: the message alone says only what a user is told.
        std::fprintf(stderr, "%s\n%s\n%s (%s)\n", e.message().toUtf8().constData(), e.sql().toUtf8().constData(),
                     e.detail().toUtf8().constData(), e.code().toUtf8().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

int Run_On_Engines(const QStringList& args, int defaultRounds, const char* title, const char* ownName,
                   const char* referenceName,
                   const std::function<void(Engine, const QString& folder, int rounds, bench::RatioTable&)>& run)
{
    QString folder;
    int rounds = defaultRounds;
    const QString which =
        Read_Command_Line(args, {{QStringLiteral("--rounds"), Into(rounds)}, {QStringLiteral("--folder"), Into(folder)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    // One guard spans both engines, so an error on SQLite also keeps PostgreSQL from running.
    const int code = Exit_Code_Of([&] { Run_Engines(which, [&](Engine engine) { run(engine, folder, rounds, table); }); });
    if (code == 0)
        table.print(title, ownName, referenceName);
    return code;
}

} // namespace benchdb

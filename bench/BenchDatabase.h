#pragma once

// Databases of the database benchmarks: a place on either engine, the large generated
// database, and the line that states how the engine makes commits durable.

#include "Database.h"
#include "Interleaved.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace benchdb {

// A place for one engine's database: a file (in `folder`, where it stays, or in a temporary
// folder), or a schema of its own on the server that the PG* variables name, dropped at the
// end.
class Place
{
public:
    Place(Engine engine, const QString& folder, const QString& name);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    Engine engine() const { return m_engine; }
    // "sqlite:<file>" or "pg:<connection string>", as open() takes it.
    QString location() const { return m_location; }
    // The embedded file, or the server connection string that selects the schema.
    QString path() const { return m_path; }
    // The schema on the server; empty for SQLite.
    QString schema() const { return m_schema; }

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_schema;
    QString m_path;
    QString m_location;
};

std::unique_ptr<Database> open(const QString& location);

// Fills a database holding the whole schema with `customers` customers, `orders` orders of
// two lines and one voucher each, and 1000 order lines without header; then restores the
// catalogue's indexes and the folded-text indexes (the rows go in without them) and, on the
// server, vacuums and gathers
// statistics.
void generate(Database& db, long orders, long customers);
// Drops the folded-text indexes (on SQLite their tables and triggers), so that bulk rows go in
// without them; TextIndexes::ensure makes them again over the rows.
void Drop_Text_Indexes(Database& db);

// Before bulk rows: drops every index (the folded-text ones too). After them: makes the
// catalogue's and the folded-text indexes again and, on the server, vacuums and gathers
// statistics.
void Begin_Bulk_Rows(Database& db);
void End_Bulk_Rows(Database& db);
// "WITH RECURSIVE n(i) …" counting 1 to %1, to put in front of an INSERT … SELECT … FROM n.
QString Series();

// How the engine makes a commit durable: "fsync on/off, synchronous_commit …" on the server,
// SQLite's synchronous level on the file.
QString durability(Database& db);
// The engine's name as the figures print it.
QString Engine_Name(Engine engine);
// The statement after which the engine's commits no longer wait for the disk.
const char* No_Flush(Engine engine);

// A line on standard output, at once (benchmarks run for minutes).
void out(const QString& line);

// A statement run bare: every row stepped through, its key read; gives the rows.
long Step_Rows(Database& db, const QString& sql, const QVariantList& binds);
// Statements run bare: every row stepped, every value read; gives the values read.
using Statements = std::vector<std::pair<QString, QVariantList>>;
long Step_All_Values(Database& db, const Statements& statements);

// Runs `run` on SQLite unless `which` is "postgres", and on PostgreSQL unless it is "sqlite"
// (skipped, with a line saying so, when no server is named by PGHOST).
void Run_Engines(const QString& which, const std::function<void(Engine)>& run);
// Run_Engines with a fresh place on each engine: the file `sqliteName` in a temporary folder,
// a new schema on the server; `run` gets the engine's name ("SQLite", "PostgreSQL") too.
void Run_On_Places(const QString& which, const QString& sqliteName,
                   const std::function<void(Place& place, const QString& engineName)>& run);

// Prepares a program home in `home`: "prog" with the files of the benchmark's folder named in
// `shipped` (the profile, the picture archive), "tmp", and "settings.ini" whose groups `groups`
// name the database of `place` (the server string, or the file), or "ORDOLIN.MDB" in the home
// without a place. Returns `home`.
QString Make_Home(const QString& home, const Place* place, const QStringList& groups,
                  const QStringList& shipped = {QStringLiteral("LOCAL.XML")});

// The command line of a database benchmark: an option named in `valued` takes the word after
// it, one named in `flags` none; any other word says which engines to run (Run_Engines).
// Returns that word, "both" when none is given.
using Option_Values = std::map<QString, std::function<void(const QString& value)>>;
QString Read_Command_Line(const QStringList& args, const Option_Values& valued,
                          const std::map<QString, std::function<void()>>& flags = {});
// Setters for Read_Command_Line: the option's word as a number or as it is.
std::function<void(const QString&)> Into(long& target);
std::function<void(const QString&)> Into(int& target);
std::function<void(const QString&)> Into(QString& target);
// Runs `body`; a database error (its text and its statement) or another exception becomes a
// line on stderr and exit code 1, else 0.
int Exit_Code_Of(const std::function<void()>& body);

// The command line of the save benchmarks, "[sqlite|postgres|both] [--rounds N] [--folder DIR]":
// pins the process to one core, runs `run` on each engine asked (PostgreSQL only when PGHOST
// names a server), then prints the table under `title`. Returns the exit code (1 after a
// database error, whose text goes to stderr).
int Run_On_Engines(const QStringList& args, int defaultRounds, const char* title, const char* ownName,
                   const char* referenceName,
                   const std::function<void(Engine, const QString& folder, int rounds, bench::RatioTable&)>& run);

} // namespace benchdb

#pragma once

#include "SqlDialect.h"

#include <QDate>
#include <QStringList>
#include <vector>

class Database;

// Creation of a new database from the compiled catalogue, and the read-back of what a
// database really holds.
namespace SchemaBuilder {

// The schema version that this build writes and expects in PREFERENCES row 1.
inline constexpr char kSchemaTag[] = "00803";
// Name of the database-wide lock taken by creation and upgrade.
inline constexpr char kSchemaLock[] = "ordolin-schema";

// True when the database holds none of the catalogue's tables.
bool isEmptyDatabase(Database& db);

// Which seed rows a created table gets: all of them in a new database; only those that the
// table cannot work without (the main warehouse) when the upgrade or a repair creates it.
enum class Seed { NewDatabase, TableOnly };
// Inserts the seed rows of one table of the catalogue, with bound values.
void insertSeedRows(Database& db, const Schema::TableDef& table, Seed seed, const QDate& today = QDate::currentDate());
// Creates one table of the catalogue with its indexes and seed rows.
void createTable(Database& db, const Schema::TableDef& table, Seed seed, const QDate& today = QDate::currentDate());

// Creates every table, index and seed row of the catalogue and PREFERENCES row 1 with the
// schema tag, in one transaction under the schema lock. When another program created the
// tables meanwhile, nothing is done and false is returned. Throws DbError, leaving nothing.
bool createDatabase(Database& db, const QDate& today = QDate::currentDate());

// Every table of the database, as the engine reports it, without the objects of the
// folded-text indexes (TextIndexes), which the engine keeps beside the catalogue, and without
// the program's own tables (Schema::isOwnTable).
std::vector<LiveTable> readLiveCatalogue(Database& db);

// The differences between the database and the compiled catalogue (tables, columns with
// their types, primary keys, indexes), one line each; empty when they agree. Names compare
// without regard to case. An upgraded database holds its added columns in the order of the
// upgrade, so its columns may be compared as a set.
enum class ColumnOrder { Exact, Any };
QStringList compareWithCatalogue(Database& db, ColumnOrder order = ColumnOrder::Exact);

} // namespace SchemaBuilder

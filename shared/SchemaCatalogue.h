#pragma once

#include <QString>
#include <QAnyStringView>
#include <span>

// The compiled schema: every table of the database with its columns in their stored
// order, its primary key and its indexes. The DDL of both engines is generated from it
// and the upgrade adds missing columns with the types written here.
namespace Schema {

enum class ColType {
    Int,      // 32-bit whole number
    SmallInt, // 16-bit whole number (also the database's byte columns)
    Bool,     // stored as SMALLINT 0/1
    Double,   // quantities, ratios, coordinates
    Money,    // NUMERIC(19,4)
    DateTime, // TIMESTAMP; ISO text "yyyy-MM-dd hh:mm:ss" on SQLite
    VarChar,  // text of at most `width` characters
    Text,     // long text
    Blob,     // binary (pictures, archived files)
    Identity, // whole number counted by the database (queue rows)
};

struct ColumnDef {
    const char* name;
    ColType type;
    int width;               // VarChar only
    bool notNull;
    // Type text of the schema upgrade when it adds this column to an older database;
    // empty for the columns that the base tables always had.
    const char* upgradeType;
};

struct IndexDef {
    const char* name;
    std::span<const char* const> columns;
    bool byUpgrade; // made by the upgrade (the others came only with server databases)
};

struct TableDef {
    const char* name;
    bool baseTable; // one of the ten tables that every database held from the start
    std::span<const ColumnDef> columns;
    std::span<const char* const> primaryKey;
    std::span<const IndexDef> indexes;

    const ColumnDef* column(QAnyStringView name) const;
};

// The table of the orphan watch (ModuleCheckIntegrations): the program's own, made at the
// first clean-up, not part of the catalogue and left alone by the layout check.
inline constexpr char kOrphanWatchTable[] = "ORPHANWATCH";
// The table of the installation's keys (PinIndex), made on first need in the same way.
inline constexpr char kInstallKeysTable[] = "INSTALLKEYS";
// The lock screens' count of wrong PINs (PinLogin), made on first need in the same way.
inline constexpr char kPinGuardTable[] = "PINGUARD";
// The embedded engine's watch of the subscriber codes written, and the largest code kept.
inline constexpr char kCodeWatchTable[] = "SEQUENCER_CODE_WATCH";
inline constexpr char kCodeLargestTable[] = "SEQUENCER_CODE_LARGEST";
// One of the tables above.
bool isOwnTable(QAnyStringView name);

// All 35 tables, in the order of their listing.
std::span<const TableDef> tables();
// Case-insensitive lookups; nullptr when the name is not part of the schema.
const TableDef* findTable(QAnyStringView name);
const ColumnDef* findColumn(QAnyStringView table, QAnyStringView column);
// True when `name` is a table of the schema and `column` one of its columns. Identifiers
// that reach SQL text from callers are checked with these, never taken as they come.
bool isKnownColumn(QAnyStringView table, QAnyStringView column);

} // namespace Schema

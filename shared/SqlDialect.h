#pragma once

#include "SchemaCatalogue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlDatabase;

enum class Engine { Sqlite, Postgres };

// What a database holds, read back from the engine's own catalogue. Types are normalised
// to the texts of SqlDialect::normalisedType so that both engines compare alike.
struct LiveColumn {
    QString name;
    QString type;
};
struct LiveIndex {
    QString name;
    QStringList columns;
};
struct LiveTable {
    QString name;
    std::vector<LiveColumn> columns; // in stored order
    QStringList primaryKey;          // in key order
    QString primaryKeyName;          // the key's constraint (server only)
    std::vector<LiveIndex> indexes;  // sorted by name; primary-key indexes left out

    // Lookups without regard to case; nullptr or false when missing.
    const LiveColumn* column(QAnyStringView name) const;
    bool hasIndex(QAnyStringView name) const;
    // The primary key is that of the catalogue table, column by column.
    bool hasPrimaryKeyOf(const Schema::TableDef& table) const;
};

// The Turkish upper case (SqlDialect::upperTr) of some text columns of one table, indexed
// by letter triples and kept up to date by the engine itself with every write of the table,
// so that a search through it finds exactly what upperTr(column) LIKE '%term%' finds.
// An index that is not folded holds the columns as stored and finds at least what the engine's
// own column LIKE '%term%' finds (SQLite's LIKE ignores the case of ASCII letters, so its
// index ignores case and may find more): apply the LIKE to its keys again.
struct TextIndexDef {
    const char* name;                 // of the index objects, starts with "TXT_"
    const char* table;
    const char* key;                  // the table's whole-number primary key, or see keyRepeats
    std::vector<const char*> columns;
    bool folded = true;
    // The key is a whole-number column shared by several rows (the customer of its numbers):
    // one entry per key holds the texts of all its rows.
    bool keyRepeats = false;
};

// Everything that differs between the embedded engine (SQLite) and the server (PostgreSQL).
// Chosen once when the connection opens; SQL text never tests the engine itself.
// Every routine that reads the catalogue takes the connection and throws DbError on failure.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;
    static std::unique_ptr<SqlDialect> create(Engine engine);

    virtual Engine engine() const = 0;

    // The six dialect tokens. Booleans are 0/1 on both engines, LIKE uses "%" on both;
    // dates are bound, so the date format and delimiter only serve the one literal that
    // cannot be bound (dateLiteral) and the day word only addDays.
    QString sqlTrue() const { return QStringLiteral(" 1 "); }
    QString sqlFalse() const { return QStringLiteral(" 0 "); }
    QString sqlWildcard() const { return QStringLiteral("%"); }
    QString sqlDateFormat() const { return QStringLiteral("yyyy-MM-dd hh:mm:ss"); }
    QString sqlDateDelimiter() const { return QStringLiteral("'"); }
    virtual QString sqlDayInterval() const = 0;

    // Column type text of the DDL.
    virtual QString columnType(const Schema::ColumnDef& column) const = 0;
    // Whether an identity column's type carries the primary key itself (SQLite's INTEGER
    // PRIMARY KEY AUTOINCREMENT), so that its table gets no separate key clause.
    virtual bool identityTypeIsKey() const = 0;
    // Full column definition ("NAME TYPE [NOT NULL]"), identity columns included.
    QString columnDefinition(const Schema::ColumnDef& column) const;
    // CREATE TABLE and CREATE INDEX statements of one table of the catalogue.
    QStringList createTableStatements(const Schema::TableDef& table) const;
    // The CREATE TABLE statement alone, under another name when one is given.
    QString createTableStatement(const Schema::TableDef& table, const QString& name = {}) const;
    QString createIndexStatement(const Schema::TableDef& table, const Schema::IndexDef& index) const;
    // The normalised type text that a column of the catalogue reads back as.
    static QString normalisedType(const Schema::ColumnDef& column);

    // Values to bind. Dates travel as canonical text on SQLite and as date values on the server.
    virtual QVariant bindDateTime(const QDateTime& value) const = 0;
    // Millisecond precision (journal rows).
    virtual QVariant bindDateTimeMs(const QDateTime& value) const = 0;
    QVariant bindDate(const QDate& value) const { return bindDateTime(QDateTime(value, QTime(0, 0))); }
    static QVariant bindBool(bool value) { return QVariant(value ? 1 : 0); }
    // A date or time read from a column; an invalid QDateTime for NULL or unreadable text.
    QDateTime readDateTime(const QVariant& value) const;
    // The day of a date column: readDateTime(value).date(), with the canonical texts
    // "yyyy-MM-dd" and "yyyy-MM-dd hh:mm:ss" read by hand. Their day is the one written, also
    // when the time falls in a daylight-saving gap of the local zone (which readDateTime
    // cannot represent and gives as invalid).
    QDate readDate(const QVariant& value) const;
    // A date column selected as the text "yyyy-MM-dd hh:mm:ss" that readDate reads by hand
    // (NULL stays NULL; fractions of a second are left out on the server). The server's driver
    // would make a QDateTime of every value of the column itself, parsed through the local zone.
    virtual QString dateText(const QString& column) const = 0;
    static bool readBool(const QVariant& value) { return value.toInt() != 0; }
    // A date as SQL literal, for the few statements that cannot bind it.
    static QString dateLiteral(const QDate& date);

    // Expressions.
    virtual QString addDays(const QString& dateExpr, const QString& daysExpr) const = 0;
    virtual QString daysBetween(const QString& fromExpr, const QString& toExpr) const = 0;
    virtual QString greatest(const QString& a, const QString& b) const = 0;
    // Upper case of a text expression with Turkish rules (i→İ, ı→I), the same on both engines;
    // compare it with a pattern upper-cased by turkishUpper.
    static QString upperTr(const QString& expr);
    static QString turkishUpper(const QString& text);
    // "col LIKE ? ESCAPE '\'" with the escape clause; bind a pattern made with likePattern.
    static QString likeClause(const QString& expr);
    // Escapes "\", "%" and "_" of user text; wraps it in "%" as asked.
    static QString likePattern(const QString& text, bool anyPrefix, bool anySuffix);

    // Folded-text indexes. The statements that make one (and fill it from the rows there),
    // replacing what an earlier, broken run left; they may read the catalogue.
    virtual QStringList createTextIndexStatements(QSqlDatabase& db, const TextIndexDef& index) const = 0;
    // Whether every object of the index is there.
    virtual bool textIndexPresent(QSqlDatabase& db, const TextIndexDef& index) const = 0;
    // "SELECT key AS K FROM ..." of the rows whose folded columns hold `folded` (a text already
    // upper-cased by turkishUpper, at least kTextIndexMinimum characters; as typed for an index
    // that is not folded), and its binds.
    virtual QString textIndexKeys(const TextIndexDef& index) const = 0;
    virtual QVariantList textIndexBinds(const TextIndexDef& index, const QString& folded) const = 0;
    // The same keys, only the `limit` largest of them where the index hands its keys out in
    // order (a search that shows the newest rows stops there instead of collecting every
    // match); all of them where it does not. A member of a UNION as it stands.
    virtual QString textIndexNewestKeys(const TextIndexDef& index) const = 0;
    virtual QVariantList textIndexNewestBinds(const TextIndexDef& index, const QString& folded, int limit) const = 0;
    // Shorter terms have no letter triple to look up.
    static constexpr int kTextIndexMinimum = 3;
    static bool textIndexServes(const QString& folded);
    // Whether a table or index of the database belongs to a folded-text index.
    static bool isTextIndexObject(const QString& name);

    // Existence tests, all case-insensitive.
    virtual QStringList tableNames(QSqlDatabase& db) const = 0;
    virtual bool tableExists(QSqlDatabase& db, const QString& table) const = 0;
    virtual bool columnExists(QSqlDatabase& db, const QString& table, const QString& column) const = 0;
    virtual bool indexExists(QSqlDatabase& db, const QString& table, const QString& index) const = 0;
    // Declared width of a text column, -1 when it has none or the column is missing.
    virtual int columnWidth(QSqlDatabase& db, const QString& table, const QString& column) const = 0;
    // The whole live layout of one table (no rows when the table is missing).
    virtual LiveTable readTable(QSqlDatabase& db, const QString& table) const = 0;
    // The layouts of every table, sorted by name; the server reads them in a few queries.
    virtual std::vector<LiveTable> readAllTables(QSqlDatabase& db) const;

    // A name read from the database as a quoted identifier, inner quotes doubled; the same on
    // both engines. (The drivers' own escaping leaves names with brackets or outer quotes.)
    static QString quoteIdentifier(const QString& name);

    // ALTER forms.
    QString addColumnStatement(const QString& table, const Schema::ColumnDef& column) const;
    // Statements that add a column holding `fill` (an SQL constant of the program's own text,
    // never outside input) in every row already there. Rows inserted later leave it empty, as
    // in a new database: no default is left behind. The server keeps the value in its
    // catalogue without writing a row; SQLite, which cannot drop a default without rebuilding
    // the table, adds the column bare and writes the value into every row.
    virtual QStringList addFilledColumnStatements(const QString& table, const Schema::ColumnDef& column,
                                                  const QString& fill) const = 0;
    // Statements that drop a column; SQLite first drops the indexes that use it.
    virtual QStringList dropColumnStatements(QSqlDatabase& db, const QString& table, const QString& column) const = 0;
    // Statements that widen a text column; none on SQLite, which does not enforce widths.
    virtual QStringList widenColumnStatements(const QString& table, const QString& column, int width) const = 0;
    // Whether a live column type serves a column of the catalogue. The server accepts the
    // same type or a wider one of its family (longer or unbounded text, larger whole
    // numbers); SQLite, whose declared types cost nothing to rewrite, only the same text.
    virtual bool columnTypeAcceptable(const Schema::ColumnDef& column, const QString& liveType) const = 0;
    // Statements that give a table of the catalogue the catalogue's types (where
    // columnTypeAcceptable says no) and its primary key, keeping its rows. Every column of
    // the catalogue must exist. The server alters the columns and the key in place (a value
    // that does not convert fails the statement); SQLite copies the rows into a new table of
    // the catalogue's layout, in the catalogue's column order, dropping columns that the
    // catalogue does not know and indexes that it does not list. Empty when nothing differs.
    virtual QStringList conformTableStatements(QSqlDatabase& db, const Schema::TableDef& table,
                                               const LiveTable& live) const = 0;

    // Row triggers. The statements that (re)make trigger `name`: after `event` ("INSERT",
    // "DELETE", "UPDATE OF col, ...") on `table`, for each row where `condition` holds (it may
    // use NEW., OLD. and subqueries), run the one statement `action`.
    virtual QStringList createTriggerStatements(const QString& name, const QString& table, const QString& event,
                                                const QString& condition, const QString& action) const = 0;
    // Names of the triggers of the database, upper case.
    virtual QStringList triggerNames(QSqlDatabase& db) const = 0;
    // Statements that make the open transaction give up after `ms` when a table lock it needs
    // is held by another program, instead of waiting for it (the server; SQLite's transactions
    // take the whole database at their start).
    virtual QStringList lockWaitStatements(int ms) const = 0;
    // The clause that ends a SELECT so that the rows it reads stay locked until the
    // transaction ends and another writer of them waits (the server's " FOR UPDATE"). Empty on
    // SQLite, whose write transaction holds the whole database from its start.
    virtual QString rowLockClause() const = 0;
    // Whether only one connection can write at a time, so that a second connection of the same
    // program cannot write while the first holds a write transaction (SQLite).
    virtual bool oneWriterAtATime() const = 0;
    // A column expression that names the open transaction, read inside it as a mark that
    // transactionFate later looks up (the server's transaction id as text), when the answer to
    // its COMMIT was lost. NULL on SQLite: an embedded file loses no answer.
    virtual QString transactionMark() const = 0;
    // A one-column SELECT giving what became of the transaction a mark names, bound to the mark:
    // "committed", "aborted" or "in progress" (NULL when the server no longer knows). Read on
    // another session than the one that ran it. Empty on SQLite, which gives no mark.
    virtual QString transactionFate() const = 0;

    // Statements run once after the connection opens.
    virtual QStringList sessionSetup(int commandTimeoutSeconds) const = 0;
    // Starts a write transaction. With an exclusive name, the transaction also holds the
    // database-wide lock of that name until it ends (SQLite: every write transaction is
    // exclusive already).
    virtual QStringList beginTransaction(const QString& exclusiveName) const = 0;
};

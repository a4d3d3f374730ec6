#include "SqliteDialect.h"

#include <QSqlDriver>
#include <cstring>
#include <sqlite3.h>

#include "Database.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>

// INTEGER PRIMARY KEY, spelled just so, makes the column the table's row id. AUTOINCREMENT keeps
// the key of a deleted row from being given out again.
QString SqliteDialect::columnType(const Schema::ColumnDef& column) const
{
    switch (column.type) {
    case Schema::ColType::Identity:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Schema::ColType::Blob:
        return QStringLiteral("BLOB");
    default:
        return normalisedType(column);
    }
}

// The text has the form SQLite's datetime() gives, as in "2024-03-05 14:07:09", so bound values
// and computed ones compare as text in time order. An invalid time becomes a null of string type.
QVariant SqliteDialect::bindDateTime(const QDateTime& value) const
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// As bindDateTime with three digits of milliseconds. "14:07:09.250" sorts after "14:07:09" of the
// same day, since the shorter text is its beginning.
QVariant SqliteDialect::bindDateTimeMs(const QDateTime& value) const
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The parentheses hold daysExpr together, because || binds tighter than + and -. With 3 the
// modifier is '3 days', and '2024-01-30 10:00:00' becomes '2024-02-02 10:00:00'. The result has
// whole seconds; a null on either side gives null.
QString SqliteDialect::addDays(const QString& dateExpr, const QString& daysExpr) const
{
    return QStringLiteral("datetime(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
}

// date() cuts off the time first, so calendar days are counted: from 23:00 on 1 January to 01:00
// on 2 January is 1. The result is negative when toExpr is the earlier day.
QString SqliteDialect::daysBetween(const QString& fromExpr, const QString& toExpr) const
{
    return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(fromExpr, toExpr);
}

// With two arguments MAX is SQLite's scalar function and not the aggregate. It gives NULL when
// either side is NULL.
QString SqliteDialect::greatest(const QString& a, const QString& b) const
{
    return QStringLiteral("MAX(%1, %2)").arg(a, b);
}

// The underscore is escaped because LIKE takes a bare one as any character. The tables FTS5 makes
// for its own storage have the type 'table' too, so they are listed.
QStringList SqliteDialect::tableNames(QSqlDatabase& db) const
{
    QStringList out;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool SqliteDialect::tableExists(QSqlDatabase& db, const QString& table) const
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND UPPER(name) = UPPER(?)"),
                            {table});
    return q.next();
}

bool SqliteDialect::columnExists(QSqlDatabase& db, const QString& table, const QString& column) const
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE UPPER(name) = UPPER(?)"),
                            {table, column});
    return q.next();
}

bool SqliteDialect::indexExists(QSqlDatabase& db, const QString& table, const QString& index) const
{
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND UPPER(name) = UPPER(?) "
                                           "AND UPPER(tbl_name) = UPPER(?)"),
                            {index, table});
    return q.next();
}

// Gives -1 for a missing column and for a type without a single number in parentheses:
// "VARCHAR(16)" gives 16, "NUMERIC(10,2)" gives -1 because a comma follows the digits.
int SqliteDialect::columnWidth(QSqlDatabase& db, const QString& table, const QString& column) const
{
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE UPPER(name) = UPPER(?)"),
                            {table, column});
    if (!q.next())
        return -1;
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch m = width.match(q.value(0).toString());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

namespace {

// The declared type as the catalogue writes it ("varchar (16)" → "VARCHAR(16)").
QString normaliseType(const QString& declared)
{
    QString type = declared.toUpper().simplified();
    type.replace(QStringLiteral(" ("), QStringLiteral("("));
    // Every space goes, so "numeric (10, 2)" ends as "NUMERIC(10,2)"; the one space that belongs
    // to a type name is put back below.
    type.remove(QLatin1Char(' '), Qt::CaseSensitive);
    type.replace(QStringLiteral("DOUBLEPRECISION"), QStringLiteral("DOUBLE PRECISION"));
    return type;
}

// Layouts of the tables: all but SQLite's own, or the one named (any case). Three queries
// whatever the number of tables: the table-valued pragmas join on sqlite_master.
std::vector<LiveTable> readLayouts(QSqlDatabase& db, const QString& table)
{
    const QString where = table.isEmpty()
        ? QStringLiteral(" WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
        : QStringLiteral(" WHERE m.type = 'table' AND UPPER(m.name) = UPPER(?)");
    // Must go with the choice of where: the clause for all tables has no placeholder, the other
    // has one. The three queries share both.
    const QVariantList binds = table.isEmpty() ? QVariantList() : QVariantList{table};
    std::vector<LiveTable> out;
    // Place of each table in out, by its name as sqlite_master spells it. The later queries give
    // the same spelling, so an exact lookup is enough even when the caller's name differs in case.
    QHash<QString, size_t> position;
    QSqlQuery t = Sql::exec(db, QStringLiteral("SELECT m.name FROM sqlite_master m") + where + QStringLiteral(" ORDER BY m.name"),
                            binds);
    while (t.next()) {
        LiveTable lt;
        lt.name = t.value(0).toString();
        position.insert(lt.name, out.size());
        out.push_back(lt);
    }
    if (out.empty())
        return out;

    QSqlQuery c = Sql::exec(db,
                            QStringLiteral("SELECT m.name, p.name, p.type, p.pk FROM sqlite_master m "
                                           "JOIN pragma_table_info(m.name) p")
                                + where + QStringLiteral(" ORDER BY m.name, p.cid"),
                            binds);
    // Key columns by their place in the key: p.pk counts from 1 and is 0 outside the key. For
    // PRIMARY KEY (B, A) on columns A, B the map holds 1 → B and 2 → A, and its sorted values give
    // B, A.
    std::vector<QMap<int, QString>> keys(out.size());
    while (c.next()) {
        const auto at = position.constFind(c.value(0).toString());
        // The queries run one after another, so a table that another program made in between has
        // no place here and is passed over.
        if (at == position.cend())
            continue;
        out[*at].columns.push_back({c.value(1).toString(), normaliseType(c.value(2).toString())});
        if (c.value(3).toInt() > 0)
            keys[*at].insert(c.value(3).toInt(), c.value(1).toString());
    }
    for (size_t k = 0; k < out.size(); ++k)
        out[k].primaryKey = keys[k].values();

    // Indexes made by CREATE INDEX only: those of the primary key and of UNIQUE constraints
    // belong to the table itself.
    QSqlQuery i = Sql::exec(db,
                            QStringLiteral("SELECT m.name, l.name, x.name FROM sqlite_master m "
                                           "JOIN pragma_index_list(m.name) l JOIN pragma_index_info(l.name) x")
                                + where + QStringLiteral(" AND l.origin = 'c' ORDER BY m.name, l.name, x.seqno"),
                            binds);
    while (i.next()) {
        const auto at = position.constFind(i.value(0).toString());
        if (at == position.cend())
            continue;
        LiveTable& lt = out[*at];
        const QString index = i.value(1).toString();
        // The rows come sorted by table, index and place in the index, so a new name starts the
        // next index. An indexed expression has a null name and is listed as an empty string.
        if (lt.indexes.empty() || lt.indexes.back().name != index)
            lt.indexes.push_back({index, {}});
        lt.indexes.back().columns << i.value(2).toString();
    }
    return out;
}

} // namespace

LiveTable SqliteDialect::readTable(QSqlDatabase& db, const QString& table) const
{
    // A missing table gives an empty LiveTable, without an error.
    std::vector<LiveTable> found = readLayouts(db, table);
    return found.empty() ? LiveTable() : found.front();
}

std::vector<LiveTable> SqliteDialect::readAllTables(QSqlDatabase& db) const
{
    return readLayouts(db, QString());
}

// The column is added first, then filled in every row. fill goes into the UPDATE as an SQL
// expression, so a text constant must bring its own quotes.
QStringList SqliteDialect::addFilledColumnStatements(const QString& table, const Schema::ColumnDef& column,
                                                    const QString& fill) const
{
    const QString name = QLatin1StringView(column.name);
    return {addColumnStatement(table, column), QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, name, fill)};
}

QStringList SqliteDialect::dropColumnStatements(QSqlDatabase& db, const QString& table, const QString& column) const
{
    // SQLite refuses to drop a column that an index uses; drop those indexes first.
    QStringList out;
    // Looks at the indexes the table has now. An index over several columns goes whole if this
    // column is one of them, and is not made again here. Indexes of the primary key and of UNIQUE
    // constraints are not in the list readTable gives.
    for (const LiveIndex& idx : readTable(db, table).indexes)
        if (idx.columns.contains(column, Qt::CaseInsensitive))
            out << QStringLiteral("DROP INDEX IF EXISTS ") + quoteIdentifier(idx.name);
    out << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP COLUMN ") + column;
    return out;
}

// Nothing to run, since SQLite does not enforce a declared length: a VARCHAR(16) column takes
// longer texts. The declared type stays, so columnWidth still gives the old number.
QStringList SqliteDialect::widenColumnStatements(const QString&, const QString&, int) const
{
    return {};
}

// Compares the whole type text, so VARCHAR(16) and VARCHAR(32) differ. liveType should come in the
// form normaliseType gives, as it does from readTable.
bool SqliteDialect::columnTypeAcceptable(const Schema::ColumnDef& column, const QString& liveType) const
{
    return liveType.compare(normalisedType(column), Qt::CaseInsensitive) == 0;
}

QStringList SqliteDialect::conformTableStatements(QSqlDatabase&, const Schema::TableDef& table, const LiveTable& live) const
{
    // A wrong key or one wrong column type calls for the rebuild. A column the table has beyond
    // its definition does not, but if a rebuild takes place it is not copied.
    bool differs = !live.hasPrimaryKeyOf(table);
    for (const Schema::ColumnDef& c : table.columns) {
        const LiveColumn* l = live.column(c.name);
        // Refused because the copy below selects every defined column by name.
        if (!l)
            throw DbError(QStringLiteral("%1 tablosunda %2 alanı yok.").arg(QLatin1StringView(table.name), QLatin1StringView(c.name)));
        differs = differs || !columnTypeAcceptable(c, l->type);
    }
    if (!differs)
        return {};
    // SQLite changes neither types nor keys in place: the rows move into a new table.
    const QString name = QLatin1StringView(table.name);
    const QString copy = name + QStringLiteral("_CONFORM");
    QStringList cols;
    for (const Schema::ColumnDef& c : table.columns)
        cols << QLatin1StringView(c.name);
    const QString list = cols.join(QStringLiteral(", "));
    QStringList out;
    // The copy may be left from an earlier run that did not finish. Run inside a transaction, the
    // whole list rolls back together when a step fails.
    out << QStringLiteral("DROP TABLE IF EXISTS ") + copy;
    out << createTableStatement(table, copy);
    out << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(copy, list, name);
    // Dropping the table takes its indexes and triggers along and frees its name for the copy. The
    // indexes are made last, when the table bears its final name again; triggers are not part of
    // this list.
    out << QStringLiteral("DROP TABLE ") + name;
    out << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, name);
    for (const Schema::IndexDef& idx : table.indexes)
        out << createIndexStatement(table, idx);
    return out;
}

// Both must run outside a transaction, where SQLite can change the journal mode and heeds
// foreign_keys. WAL lets reads go on beside one writer. With foreign keys off, the DROP TABLE of
// conformTableStatements does not act on rows that refer to the table.
QStringList SqliteDialect::sessionSetup(int) const
{
    return {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA foreign_keys = OFF")};
}

QStringList SqliteDialect::beginTransaction(const QString&) const
{
    // Every write transaction takes the write lock at its start: a deferred one that
    // reads first could not upgrade to writing once another connection committed.
    return {QStringLiteral("BEGIN IMMEDIATE")};
}

// The action comes without its last semicolon, which is added here. The CREATE TRIGGER holds
// semicolons but is one statement and must be run whole.
QStringList SqliteDialect::createTriggerStatements(const QString& name, const QString& table, const QString& event,
                                                   const QString& condition, const QString& action) const
{
    return {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name),
            QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW WHEN %4 BEGIN %5; END").arg(name, event, table, condition, action)};
}

// In upper case, so callers must compare with upper-case names, as textIndexPresent does.
QStringList SqliteDialect::triggerNames(QSqlDatabase& db) const
{
    QStringList out;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'trigger'"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// No statement is needed: SQLite has no row locks to wait for, and the wait for the database is
// the connection's busy timeout.
QStringList SqliteDialect::lockWaitStatements(int) const
{
    return {};
}

namespace {

// Joins the digits of a text into one number and skips the rest: "A-12/3" goes 1, 12, 123. A text
// without digits gives 0, NULL stays NULL, and a number above 2147483647 gives -1.
void digitsValue(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Digits are single bytes in UTF-8 and never part of another character's bytes.
    const unsigned char* text = sqlite3_value_text(args[0]);
    // Asked after sqlite3_value_text, which may convert the value: the size is then that of the
    // UTF-8 text.
    const int size = sqlite3_value_bytes(args[0]);
    sqlite3_int64 value = 0;
    for (int i = 0; text && i < size; ++i) {
        if (text[i] < '0' || text[i] > '9')
            continue;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value never exceeds ten times the limit plus nine and cannot
        // overflow 64 bits. Leading zeros do not count towards the limit.
        if (value > 2147483647) {
            sqlite3_result_int64(context, -1);
            return;
        }
    }
    sqlite3_result_int64(context, value);
}

} // namespace

sqlite3* SqliteDialect::engineHandle(QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast, so another driver's handle gives null. The variant
    // holds the pointer itself, hence the one dereference; the connection stays the driver's to
    // close.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// SQLite keeps functions per connection, so this is needed on each one after it is opened.
// SQLITE_DETERMINISTIC promises the same result for the same text, which digitsValue must go on
// keeping. False when db has no SQLite handle.
bool SqliteDialect::Register_Functions(QSqlDatabase& db)
{
    sqlite3* engine = engineHandle(db);
    return engine
        && sqlite3_create_function_v2(engine, "ordolin_digits", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      digitsValue, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

// ---- Folded-text indexes --------------------------------------------------------------------
// An FTS5 table of trigrams over the folded texts, its row id the key. Case-sensitive: the
// texts are folded already, and the tokenizer's own folding would match more than LIKE does.
// An index that is not folded lets the tokenizer fold case, which finds at least what LIKE
// finds with the ASCII letters of either case.

namespace {

// The order must be that of ftsColumns: the INSERT pairs the two lists by position.
QString foldedColumns(const TextIndexDef& index, const QString& prefix)
{
    QStringList out;
    for (const char* c : index.columns) {
        const QString column = prefix + QLatin1StringView(c);
        out << (index.folded ? SqlDialect::upperTr(column) : column);
    }
    return out.join(QStringLiteral(", "));
}

// One entry of a repeated key: the texts of all its rows, a line each. A term that spans two
// lines only adds a key, which the caller's LIKE drops again.
QString groupedRows(const TextIndexDef& index, const QString& keyValue)
{
    QStringList columns;
    for (const char* c : index.columns) {
        const QString column = QLatin1StringView(c);
        columns << QStringLiteral("group_concat(%1, char(10))").arg(index.folded ? SqlDialect::upperTr(column) : column);
    }
    // With keyValue "NEW.K" this reads one key, with an empty one every key but null. GROUP BY
    // also matters when no row is left: without it the aggregates would still give a row of nulls,
    // with it there is none and the key's entry stays deleted.
    const QString key = QLatin1StringView(index.key);
    return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 %4 GROUP BY %1")
        .arg(key, columns.join(QStringLiteral(", ")), QLatin1StringView(index.table),
             keyValue.isEmpty() ? QStringLiteral("IS NOT NULL") : QStringLiteral("= ") + keyValue);
}

QString ftsColumns(const TextIndexDef& index)
{
    QStringList out;
    for (const char* c : index.columns)
        out << QLatin1StringView(c);
    return out.join(QStringLiteral(", "));
}

// Endings of the names of the insert, delete and update triggers. createTextIndexStatements spells
// them again where it creates the triggers, so both places must agree.
const char* const kTextTriggers[] = {"_AI", "_AD", "_AU"};

} // namespace

QStringList SqliteDialect::createTextIndexStatements(QSqlDatabase&, const TextIndexDef& index) const
{
    const QString name = QLatin1StringView(index.name);
    const QString table = QLatin1StringView(index.table);
    const QString key = QLatin1StringView(index.key);
    // The FTS5 columns bear the names of the source columns, so this one list serves the INSERT
    // and the UPDATE OF below.
    const QString columns = ftsColumns(index);
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (NEW.%3, %4);")
                                  .arg(name, columns, key, foldedColumns(index, QStringLiteral("NEW.")));
    // A row put back under a key still indexed (a REPLACE without delete triggers) replaces it.
    const QString deleteNew = QStringLiteral("DELETE FROM %1 WHERE rowid = NEW.%2;").arg(name, key);
    const QString deleteOld = QStringLiteral("DELETE FROM %1 WHERE rowid = OLD.%2;").arg(name, key);
    const QString tokenizer = index.folded ? QStringLiteral("trigram case_sensitive 1") : QStringLiteral("trigram case_sensitive 0");
    QStringList out;
    // These triggers belong to the source table, so dropping the FTS5 table would leave them
    // behind, writing to a table that is gone.
    for (const char* t : kTextTriggers)
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(name, QLatin1StringView(t));
    out << QStringLiteral("DROP TABLE IF EXISTS %1").arg(name)
        << QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = '%3')").arg(name, columns, tokenizer);
    if (index.keyRepeats) {
        // Every write of a row makes its key's entry again from the rows there.
        auto remake = [&](const QString& row) {
            // For NEW and a key K this deletes the entry NEW.K and inserts the texts of the rows
            // where K = NEW.K. Each part ends with a semicolon, which the trigger body needs
            // before END.
            return QStringLiteral("DELETE FROM %1 WHERE rowid = %2.%3; INSERT INTO %1 (rowid, %4) %5;")
                .arg(name, row, key, columns, groupedRows(index, row + QLatin1Char('.') + key));
        };
        // The triggers run after the change, so they read the rows as they now are. When an update
        // moves a row from key 7 to 9, entry 7 is made without it and entry 9 with it; for an
        // unchanged key the second pass replaces the first.
        out << QStringLiteral("INSERT INTO %1 (rowid, %2) %3").arg(name, columns, groupedRows(index, QString()))
            << QStringLiteral("CREATE TRIGGER %1_AI AFTER INSERT ON %2 BEGIN %3 END").arg(name, table, remake(QStringLiteral("NEW")))
            << QStringLiteral("CREATE TRIGGER %1_AD AFTER DELETE ON %2 BEGIN %3 END").arg(name, table, remake(QStringLiteral("OLD")))
            << QStringLiteral("CREATE TRIGGER %1_AU AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
                   .arg(name, key, columns, table, remake(QStringLiteral("OLD")), remake(QStringLiteral("NEW")));
        return out;
    }
    // Fills the index from the rows already there. The update trigger deletes under both keys,
    // since the key may have changed; if it has not, the second DELETE finds nothing. Updates that
    // set neither the key nor an indexed column do not fire it.
    out << QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3, %4 FROM %5")
               .arg(name, columns, key, foldedColumns(index, QString()), table)
        << QStringLiteral("CREATE TRIGGER %1_AI AFTER INSERT ON %2 BEGIN %3 %4 END").arg(name, table, deleteNew, insertNew)
        << QStringLiteral("CREATE TRIGGER %1_AD AFTER DELETE ON %2 BEGIN %3 END").arg(name, table, deleteOld)
        << QStringLiteral("CREATE TRIGGER %1_AU AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 %7 END")
               .arg(name, key, columns, table, deleteOld, deleteNew, insertNew);
    return out;
}

// Goes by names alone and does not compare columns or tokenizer. The triggers are checked too
// because they vanish with the source table, as in conformTableStatements, while the FTS5 table
// stays and would no longer follow the rows.
bool SqliteDialect::textIndexPresent(QSqlDatabase& db, const TextIndexDef& index) const
{
    if (!tableExists(db, QLatin1StringView(index.name)))
        return false;
    const QStringList triggers = triggerNames(db);
    for (const char* t : kTextTriggers)
        if (!triggers.contains((QLatin1StringView(index.name) + QLatin1StringView(t)).toUpper()))
            return false;
    return true;
}

// The table's name before MATCH searches all its columns. The one placeholder takes the phrase
// from textIndexBinds. A phrase under three characters holds no trigram and finds nothing.
QString SqliteDialect::textIndexKeys(const TextIndexDef& index) const
{
    return QStringLiteral("SELECT rowid AS K FROM %1 WHERE %1 MATCH ?").arg(QLatin1StringView(index.name));
}

QVariantList SqliteDialect::textIndexBinds(const TextIndexDef&, const QString& folded) const
{
    // One phrase of the whole text: a substring of any column. Inside the quotes only a
    // quote is special, and doubling it makes it plain.
    QString phrase = folded;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The text AB"C is bound as "AB""C".
    return {QLatin1Char('"') + phrase + QLatin1Char('"')};
}

// The phrase's placeholder comes before the limit's, the order textIndexNewestBinds keeps. Newest
// means the largest key. The outer SELECT holds ORDER BY and LIMIT inside a subquery, so the text
// can be part of a larger statement.
QString SqliteDialect::textIndexNewestKeys(const TextIndexDef& index) const
{
    // FTS5 walks its postings by row id, from the largest when asked, and stops at the limit.
    return QStringLiteral("SELECT K FROM (%1 ORDER BY rowid DESC LIMIT ?) AS %2_N")
        .arg(textIndexKeys(index), QLatin1StringView(index.name));
}

QVariantList SqliteDialect::textIndexNewestBinds(const TextIndexDef& index, const QString& folded, int limit) const
{
    return textIndexBinds(index, folded) << limit;
}

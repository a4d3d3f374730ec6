#include "SqliteDialect.h"

#include "Database.h"

#include <QRegularExpression>
#include <QSqlQuery>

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

QVariant SqliteDialect::bindDateTime(const QDateTime& value) const
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QVariant SqliteDialect::bindDateTimeMs(const QDateTime& value) const
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString SqliteDialect::addDays(const QString& dateExpr, const QString& daysExpr) const
{
    return QStringLiteral("datetime(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
}

QString SqliteDialect::daysBetween(const QString& fromExpr, const QString& toExpr) const
{
    return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(fromExpr, toExpr);
}

QString SqliteDialect::greatest(const QString& a, const QString& b) const
{
    return QStringLiteral("MAX(%1, %2)").arg(a, b);
}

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

LiveTable SqliteDialect::readTable(QSqlDatabase& db, const QString& table) const
{
    LiveTable out;
    QSqlQuery t = Sql::exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND UPPER(name) = UPPER(?)"),
                            {table});
    if (!t.next())
        return out;
    out.name = t.value(0).toString();

    QSqlQuery c = Sql::exec(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {out.name});
    QMap<int, QString> key;
    while (c.next()) {
        QString type = c.value(1).toString().toUpper().simplified();
        type.replace(QStringLiteral(" ("), QStringLiteral("("));
        type.remove(QLatin1Char(' '), Qt::CaseSensitive);
        type.replace(QStringLiteral("DOUBLEPRECISION"), QStringLiteral("DOUBLE PRECISION"));
        out.columns.push_back({c.value(0).toString(), type});
        if (c.value(2).toInt() > 0)
            key.insert(c.value(2).toInt(), c.value(0).toString());
    }
    out.primaryKey = key.values();

    QSqlQuery i = Sql::exec(db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY name"),
                            {out.name});
    QStringList names;
    while (i.next())
        names << i.value(0).toString();
    for (const QString& n : names) {
        LiveIndex idx{n, {}};
        QSqlQuery ic = Sql::exec(db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {n});
        while (ic.next())
            idx.columns << ic.value(0).toString();
        out.indexes.push_back(idx);
    }
    return out;
}

QStringList SqliteDialect::dropColumnStatements(QSqlDatabase& db, const QString& table, const QString& column) const
{
    // SQLite refuses to drop a column that an index uses; drop those indexes first.
    QStringList out;
    for (const LiveIndex& idx : readTable(db, table).indexes)
        if (idx.columns.contains(column, Qt::CaseInsensitive))
            out << QStringLiteral("DROP INDEX IF EXISTS ") + idx.name;
    out << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP COLUMN ") + column;
    return out;
}

QStringList SqliteDialect::widenColumnStatements(const QString&, const QString&, int) const
{
    return {};
}

bool SqliteDialect::columnTypeAcceptable(const Schema::ColumnDef& column, const QString& liveType) const
{
    return liveType.compare(normalisedType(column), Qt::CaseInsensitive) == 0;
}

QStringList SqliteDialect::conformTableStatements(QSqlDatabase&, const Schema::TableDef& table, const LiveTable& live) const
{
    bool differs = !live.hasPrimaryKeyOf(table);
    for (const Schema::ColumnDef& c : table.columns) {
        const LiveColumn* l = live.column(c.name);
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
    out << QStringLiteral("DROP TABLE IF EXISTS ") + copy;
    out << createTableStatement(table, copy);
    out << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(copy, list, name);
    out << QStringLiteral("DROP TABLE ") + name;
    out << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, name);
    for (const Schema::IndexDef& idx : table.indexes)
        out << createIndexStatement(table, idx);
    return out;
}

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

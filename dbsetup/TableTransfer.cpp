/*
 * Streams tables from the embedded database into PostgreSQL with COPY FROM STDIN, using the libpq
 * connection that lies under Qt's driver. copyTables keeps a read transaction open on the source
 * and one transaction on the server; inside them it empties the tables, copies them one after
 * another, resets the identity counters and runs the caller's closing statement. The columns found
 * in the source decide both the SELECT and the COPY column list, so values match by position. The
 * row order ties a line number in a server error to the key of the source row.
 */
#include "TableTransfer.h"

#include "Database.h"
#include "SchemaCatalogue.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <memory>

namespace TableTransfer {

namespace {

// Rows are handed to libpq in chunks of about this size.
constexpr qsizetype kChunkBytes = 1 << 20;

// Borrows the connection from Qt's driver, which stays its owner: it must not be finished here,
// and it is usable only while `db` stays open.
PGconn* libpqHandle(Database& db)
{
    const QVariant handle = db.qdb().driver() ? db.qdb().driver()->handle() : QVariant();
    // The driver names the type by its typedef or by its struct, as the Qt build decides.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw DbError(QStringLiteral("Sunucu bağlantısına erişilemedi."));
    // The variant holds the pointer itself, so data() is the address of a PGconn* and has to be
    // read through one more level.
    PGconn* conn = *static_cast<PGconn* const*>(handle.data());
    if (!conn)
        throw DbError(QStringLiteral("Sunucu bağlantısına erişilemedi."));
    return conn;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Prefers the result's own primary text and adds its detail; without a result or that field, the
// connection's last error is used. libpq ends that one with a line break, hence the trimming.
QString serverMessage(PGconn* conn, const PGresult* result)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    if (const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr)
        text += QLatin1Char(' ') + QString::fromUtf8(detail).trimmed();
    return text;
}

// Accepts a result with rows as well as a plain command, because setIdentities sends its setval as
// a SELECT.
void run(PGconn* conn, const QString& sql)
{
    Result r(PQexec(conn, sql.toUtf8().constData()));
    if (!r || (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK))
        throw DbError(serverMessage(conn, r.get()), sql, {}, QString::fromUtf8(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)));
}

// Success means only that libpq has taken the data. A row the server refuses shows up later, in
// the result copyTable reads after ending the copy.
void putData(PGconn* conn, const QByteArray& data)
{
    if (PQputCopyData(conn, data.constData(), int(data.size())) != 1)
        throw DbError(serverMessage(conn, nullptr));
}

// The source columns of a table that the catalogue knows, with their catalogue entries.
struct Column {
    QString name;
    const Schema::ColumnDef* def;
};

// LIMIT 0 yields the field names without reading a row. A catalogue column that the source lacks
// is not listed, so COPY fills it with the server's default.
std::vector<Column> sourceColumns(Database& source, const Schema::TableDef& table)
{
    std::vector<Column> out;
    QSqlQuery probe = source.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QLatin1StringView(table.name)));
    const QSqlRecord record = probe.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        const Schema::ColumnDef* def = table.column(name);
        // A column the server has no place for would be lost without a word.
        if (!def)
            throw DbError(QStringLiteral("%1 tablosunun %2 alanı sunucu veri tabanında yok.").arg(QLatin1StringView(table.name), name));
        out.push_back({QLatin1StringView(def->name), def});
    }
    return out;
}

// The one text for both passes over a table, copyTable's and keyOfLine's. Two different texts
// could give two row orders, and a line number would then name the wrong record.
QString selectText(const Schema::TableDef& table, const std::vector<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), QLatin1StringView(table.name));
}

// The key of the row on `line` (from 1) of the copy, as "NAME = value, …", read again from the
// source in the same order and the same read transaction.
QString keyOfLine(Database& source, const Schema::TableDef& table, const std::vector<Column>& columns, long line)
{
    QSqlQuery q = source.query(selectText(table, columns));
    for (long n = 1; q.next(); ++n) {
        if (n < line)
            continue;
        QStringList parts;
        for (const char* key : table.primaryKey) {
            const QSqlRecord record = q.record();
            const int i = record.indexOf(QLatin1StringView(key));
            // A key column that the source does not have (index below 0) is shown as NULL, like an
            // empty one.
            parts << QStringLiteral("%1 = %2").arg(QLatin1StringView(key), i < 0 || q.value(i).isNull() ? QStringLiteral("NULL")
                                                                                                          : q.value(i).toString());
        }
        return parts.join(QStringLiteral(", "));
    }
    return QStringLiteral("?");
}

// Leaving early for a table the source lacks still gives an empty table, since copyTables has
// truncated it before.
void copyTable(Database& source, PGconn* conn, const Schema::TableDef& table)
{
    if (!source.tableExists(QLatin1StringView(table.name)))
        return;
    const std::vector<Column> columns = sourceColumns(source, table);
    if (columns.empty())
        return;
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(QLatin1StringView(table.name), names.join(QStringLiteral(", ")));
    {
        // After PGRES_COPY_IN the connection is in copy mode: rows go through PQputCopyData, and
        // PQputCopyEnd has to close the copy before the next statement.
        Result r(PQexec(conn, copy.toUtf8().constData()));
        if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN)
            throw DbError(QStringLiteral("%1: %2").arg(QLatin1StringView(table.name), serverMessage(conn, r.get())), copy);
    }
    QByteArray buffer;
    buffer.reserve(kChunkBytes + 4096);
    try {
        QSqlQuery q = source.query(selectText(table, columns));
        const int n = int(columns.size());
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                // A raw tab separates fields and a raw line feed ends the row; copyField escapes
                // both inside text, so they cannot be mistaken for data.
                if (i)
                    buffer += '\t';
                buffer += copyField(q.value(i), int(columns[size_t(i)].def->type));
            }
            buffer += '\n';
            // Checked after a whole row, so a chunk exceeds kChunkBytes by less than one row.
            if (buffer.size() >= kChunkBytes) {
                putData(conn, buffer);
                buffer.clear();
            }
        }
        if (!buffer.isEmpty())
            putData(conn, buffer);
    } catch (const DbError& e) {
        // The server must leave the copy before anything else runs on the connection.
        PQputCopyEnd(conn, "source read failed");
        // The text given to PQputCopyEnd makes the server fail the COPY. That error is drained and
        // dropped here, and the one that stopped the reading is passed on.
        while (PGresult* r = PQgetResult(conn))
            PQclear(r);
        throw;
    }
    if (PQputCopyEnd(conn, nullptr) != 1)
        throw DbError(serverMessage(conn, nullptr));
    // The first result carries the outcome of the COPY; the others are freed until null marks the
    // connection as idle again.
    Result first(PQgetResult(conn));
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
    if (first && PQresultStatus(first.get()) == PGRES_COMMAND_OK)
        return;

    const QString message = serverMessage(conn, first.get());
    const char* contextText = first ? PQresultErrorField(first.get(), PG_DIAG_CONTEXT) : nullptr;
    const QString context = QString::fromUtf8(contextText ? contextText : "");
    static const QRegularExpression where(QStringLiteral("line (\\d+)(?:, column (\\w+))?"));
    const QRegularExpressionMatch m = where.match(context);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("%1 tablosu aktarılamadı: %2").arg(QLatin1StringView(table.name), message), copy);
    // Line ends inside text are sent escaped, so one line of the copy is one source row.
    const QString key = keyOfLine(source, table, columns, m.captured(1).toLong());
    QString column;
    if (const Schema::ColumnDef* def = table.column(m.captured(2)))
        column = QLatin1StringView(def->name);
    const QString text = column.isEmpty()
        ? QStringLiteral("%1 tablosunun %2 kaydı aktarılamadı: %3").arg(QLatin1StringView(table.name), key, message)
        : QStringLiteral("%1 tablosunun %2 kaydı aktarılamadı (%3 alanı): %4").arg(QLatin1StringView(table.name), key, column, message);
    throw DbError(text, copy);
}

// Identity counters continue after the largest copied key.
void setIdentities(PGconn* conn, const Schema::TableDef& table)
{
    for (const Schema::ColumnDef& c : table.columns) {
        if (c.type != Schema::ColType::Identity)
            continue;
        // pg_get_serial_sequence folds the table name to lower case but takes the column name
        // literally, so an upper-case column would not be found.
        const QString column = QString(QLatin1StringView(c.name)).toLower();
        // With false as the third argument the next key is the value itself: a largest key of 41
        // gives 42, an empty table gives 1.
        run(conn, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE(MAX(%3), 0) + 1, false) FROM %1")
                      .arg(QLatin1StringView(table.name), column, QLatin1StringView(c.name)));
    }
}

} // namespace

QByteArray copyField(const QVariant& value, int typeNumber)
{
    if (value.isNull())
        return QByteArrayLiteral("\\N");
    const auto type = Schema::ColType(typeNumber);
    // The stream gets two backslashes and an x, which COPY unescapes to the \x that starts bytea's
    // hex form. The bytes 0A FF are sent as \\x0aff.
    if (type == Schema::ColType::Blob)
        return QByteArrayLiteral("\\\\x") + value.toByteArray().toHex();
    switch (value.typeId()) {
    case QMetaType::Double:
        // 17 significant digits are enough for a double to read back as the same value.
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    default:
        break;
    }
    // Bytes of multi-byte UTF-8 characters are all above 0x7F, so escaping byte by byte cannot
    // split one. A text that reads \N is sent as \\N and so is not taken for NULL.
    const QByteArray text = value.toString().toUtf8();
    QByteArray out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
    return out;
}

void copyTables(Database& source, Database& target, const QStringList& tables, const QString& beforeCommit)
{
    // Names are resolved before either transaction starts, so an unknown table leaves both
    // databases untouched.
    std::vector<const Schema::TableDef*> defs;
    for (const QString& name : tables) {
        const Schema::TableDef* def = Schema::findTable(name);
        if (!def)
            throw DbError(QStringLiteral("Bilinmeyen tablo: %1").arg(name));
        defs.push_back(def);
    }
    PGconn* conn = libpqHandle(target);
    // One snapshot of the embedded file for every table.
    if (!source.qdb().transaction())
        throw DbError(source.qdb().lastError().text());
    try {
        // Sent through libpq like the COPY, so Qt's driver knows nothing of this transaction.
        // `target` must not be inside one already, as the COMMIT below would end it.
        run(conn, QStringLiteral("BEGIN"));
        try {
            QStringList names;
            for (const Schema::TableDef* def : defs)
                names << QLatin1StringView(def->name);
            // One statement for all tables, because PostgreSQL refuses to truncate a table that
            // another one references unless both are named together. The list must hold at least
            // one table.
            run(conn, QStringLiteral("TRUNCATE ") + names.join(QStringLiteral(", ")));
            for (const Schema::TableDef* def : defs)
                copyTable(source, conn, *def);
            // Has to follow the copies, as MAX must see the new keys.
            for (const Schema::TableDef* def : defs)
                setIdentities(conn, *def);
            if (!beforeCommit.isEmpty())
                run(conn, beforeCommit);
            run(conn, QStringLiteral("COMMIT"));
        } catch (...) {
            // The result of the ROLLBACK is ignored so that the first error reaches the caller.
            Result r(PQexec(conn, "ROLLBACK"));
            throw;
        }
    } catch (...) {
        source.qdb().rollback();
        throw;
    }
    // The source was only read, so a rollback is enough to end its snapshot.
    source.qdb().rollback();
}

} // namespace TableTransfer

#include "SqlErrors.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace Sql {

pg_conn* serverConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Named after the struct behind libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// SQLite's "database schema has changed": another program changed the schema while this
// statement was being prepared or started. The statement did nothing, and a fresh one sees
// the new schema, so it is run again.
bool schemaChanged(const QSqlDatabase& db, const QSqlError& e)
{
    return db.driverName() == QLatin1String("QSQLITE")
           && (e.nativeErrorCode() == QLatin1String("17")
               || e.databaseText().contains(QLatin1String("database schema has changed")));
}

bool busy(const QSqlDatabase& db, const QSqlError& e)
{
    // The server's lock_not_available: a row lock not had within lock_timeout.
    if (db.driverName() != QLatin1String("QSQLITE"))
        return e.nativeErrorCode() == QLatin1String("55P03");
    bool numeric = false;
    const int code = e.nativeErrorCode().toInt(&numeric);
    return (numeric && (code & 0xff) == SQLITE_BUSY) || e.databaseText().contains(QLatin1String("database is locked"));
}

namespace {

// SQLite's SQLITE_READONLY (a file or folder without write permission among its kinds), the
// server's read_only_sql_transaction.
bool readOnly(const QSqlDatabase& db, const QSqlError& e)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return e.nativeErrorCode() == QLatin1String("25006");
    bool numeric = false;
    const int code = e.nativeErrorCode().toInt(&numeric);
    return numeric && (code & 0xff) == SQLITE_READONLY;
}

// SQLite's codes that say the file could not be read, opened or written.
bool fileLost(int code)
{
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_FULL:
        return true;
    default:
        return false;
    }
}

bool lostCode(const QString& code)
{
    // SQLite's codes are numbers of at most four digits; the server's are five characters.
    bool numeric = false;
    const int number = code.toInt(&numeric);
    if (numeric && code.size() < 5)
        return fileLost(number);
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03");
}

// Without a code of its own a lost server connection carries "connection failure".
constexpr char kLostCode[] = "08006";

} // namespace

bool connectionLost(const QSqlDatabase& db, const QSqlError& e)
{
    if (db.driverName() == QLatin1String("QSQLITE")) {
        bool numeric = false;
        const int code = e.nativeErrorCode().toInt(&numeric);
        return numeric && fileLost(code);
    }
    if (lostCode(e.nativeErrorCode()))
        return true;
    PGconn* pg = serverConnection(db);
    return pg ? PQstatus(pg) != CONNECTION_OK : !db.isOpen();
}

bool connectionLost(const DbError& e)
{
    return lostCode(e.code());
}

bool writeUnknown(const DbError& e)
{
    return writeUnknown(e.message());
}

bool writeUnknown(const QString& message)
{
    return message == QString::fromUtf8(kWriteUnknownText) || message == QString::fromUtf8(kWriteUnknownDownText);
}

DbError failure(const QSqlDatabase& db, const QSqlError& e, const QString& sql)
{
    if (busy(db, e))
        return DbError(QString::fromUtf8(kBusyText), sql, e.text(), e.nativeErrorCode());
    if (readOnly(db, e))
        return DbError(QString::fromUtf8(kReadOnlyText), sql, e.text(), e.nativeErrorCode());
    if (connectionLost(db, e)) {
        const QString code = lostCode(e.nativeErrorCode()) ? e.nativeErrorCode() : QString::fromLatin1(kLostCode);
        return DbError(QString::fromUtf8(kConnectionCutText), sql, e.text(), code);
    }
    return DbError(e.text(), sql, {}, e.nativeErrorCode());
}

bool conflict(const DbError& e)
{
    return e.code() == QLatin1String("40P01") || e.code() == QLatin1String("40001");
}

namespace {

bool runOnce(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    if (binds.isEmpty()) {
        // Without values the text runs as it is: the server cannot prepare statements such
        // as SET, BEGIN or CREATE.
        return q.exec(sql);
    }
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool forwardOnly)
{
    constexpr int kSchemaTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlQuery q(db);
        q.setForwardOnly(forwardOnly);
        if (runOnce(q, sql, binds))
            return q;
        const QSqlError e = q.lastError();
        if (attempt >= kSchemaTries || !schemaChanged(db, e))
            throw failure(db, e, sql);
    }
}

} // namespace Sql

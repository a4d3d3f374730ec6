#include "QtSqlStatements.h"

QtSqlStatements::QtSqlStatements(QSqlDatabase& db, Engine engine, int& prepared)
    : m_db(db), m_engine(engine), m_prepared(prepared), m_kept(Sql::kKeptStatements)
{
}

bool QtSqlStatements::staleOnServer(const QSqlDatabase& db, const QSqlError& e)
{
    return db.driverName() == QLatin1String("QPSQL")
           && (e.nativeErrorCode() == QLatin1String("0A000") || e.nativeErrorCode() == QLatin1String("26000"));
}

QSqlQuery* QtSqlStatements::statement(const QString& sql, QSqlError& error)
{
    if (QSqlQuery* const kept = m_kept.find(sql))
        return kept;
    QSqlQuery q(m_db);
    // SQLite steps row by row and is reset after reading; the server's result comes whole,
    // so that nothing of it is left pending on the connection after the call.
    q.setForwardOnly(m_engine == Engine::Sqlite);
    if (!q.prepare(sql)) {
        error = q.lastError();
        return nullptr;
    }
    ++m_prepared;
    return &m_kept.add(sql, std::move(q));
}

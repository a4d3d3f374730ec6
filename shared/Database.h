#pragma once

#include "ConnectionSettings.h"
#include "DbError.h"
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

namespace Sql {
// Prepares and runs one statement with bound values on a connection; the query is
// forward-only and positioned before its first row. Throws DbError with the driver's text.
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
} // namespace Sql

// The one database connection of a program run, with the dialect of its engine.
// Owned by the program's context; every subsystem issues its SQL through it.
// Used on the thread that opened it only.
class Database
{
public:
    // Opens the connection and prepares the session (WAL and busy timeout on SQLite,
    // statement time-out on the server). Throws DbError with the driver's description.
    static std::unique_ptr<Database> open(const ConnectionSettings& settings, int commandTimeoutSeconds = 300);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return m_dialect->engine(); }
    const SqlDialect& dialect() const { return *m_dialect; }
    const ConnectionSettings& settings() const { return m_settings; }
    QSqlDatabase& qdb() { return m_db; }

    // Runs a statement with bound values; see Sql::exec.
    QSqlQuery query(const QString& sql, const QVariantList& binds = {});
    // Runs a statement and gives the number of rows it changed.
    int execute(const QString& sql, const QVariantList& binds = {});
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    // True when the statement returns at least one row.
    bool exists(const QString& sql, const QVariantList& binds = {});

    bool tableExists(const QString& table) { return m_dialect->tableExists(m_db, table); }
    bool columnExists(const QString& table, const QString& column) { return m_dialect->columnExists(m_db, table, column); }
    bool indexExists(const QString& table, const QString& index) { return m_dialect->indexExists(m_db, table, index); }

    bool inTransaction() const { return m_depth > 0; }
    void close();

private:
    friend class TransactionScope;
    Database(const ConnectionSettings& settings, std::unique_ptr<SqlDialect> dialect, QSqlDatabase db, QString name);

    ConnectionSettings m_settings;
    std::unique_ptr<SqlDialect> m_dialect;
    QSqlDatabase m_db;
    QString m_connectionName;
    int m_depth = 0;
    int m_savepoint = 0;
};

// One database transaction, rolled back unless commit() is called. Scopes nest: an inner
// scope becomes a savepoint of the outer one. An outermost scope given an exclusive name
// also holds that database-wide lock until it ends (the upgrade, the key counters, the
// first-start seeding), so that programs starting together take turns.
class TransactionScope
{
public:
    explicit TransactionScope(Database& db, const QString& exclusiveName = {});
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();

private:
    Database& m_db;
    QString m_savepoint; // empty for the outermost scope
    bool m_done = false;
};

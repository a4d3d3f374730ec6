#pragma once

#include "KeptStatements.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite writes with values (INSERT, UPDATE, DELETE) that Database binds on the engine
// itself, through a statement prepared on it and kept per connection (at most
// Sql::kKeptStatements, the least recently used going first): QtSql's binding costs more
// than the write itself. Values bind as QtSql's SQLite driver binds them (SqliteValues), so a
// row is stored with the same types and values whichever way it was written. Owned by its Database
// and used on its thread.
class SqliteBinder
{
public:
    // `db` is the owner's connection and `prepared` its count of statements prepared for
    // keeping; both outlive this.
    SqliteBinder(const QSqlDatabase& db, int& prepared);
    SqliteBinder(const SqliteBinder&) = delete;
    SqliteBinder& operator=(const SqliteBinder&) = delete;

    // Whether a statement of this text is kept.
    bool keeps(const QString& sql) const { return m_kept.contains(sql); }
    // Runs the write on the engine's handle of the connection and gives the count of changed
    // rows. A failed statement is dropped and prepared again at its next call. Throws DbError
    // as execute: a changed schema is tried again up to 50 times.
    int write(sqlite3* handle, const QString& sql, const QVariantList& binds);
    // Finalises every kept statement (before the connection closes, after DDL).
    void clear() { m_kept.clear(); }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* s) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;
    // The kept statement of `sql`, made the most recently used; prepared when missing, null
    // with `error` set when it cannot be prepared.
    sqlite3_stmt* statement(sqlite3* handle, const QString& sql, QSqlError& error);

    const QSqlDatabase& m_db;
    int& m_prepared;
    KeptStatements<Statement> m_kept;
};

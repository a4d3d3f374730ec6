#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>

class NativeRow;
class PostgresPipeline;
class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The reads of Database::forEachNativeRow: each through a statement prepared on the engine
// itself (SQLite's C interface, libpq) and kept by its text until the connection closes or
// runs DDL, its rows handed out as NativeRow. Values bind as execute binds them (SqliteValues,
// PostgresValues; on the server a type the table does not name goes as its text). Throws DbError as
// Database::forEachRow. Owned by its Database and used on its thread.
class NativeRowStatements
{
public:
    using Row = std::function<void(const NativeRow&)>;
    // `db` is the owner's connection, `names` names the server's statements, `prepared` counts
    // the statements prepared for keeping and `rowsHandedOut` is set when a row reaches `row`;
    // all outlive this.
    NativeRowStatements(const QSqlDatabase& db, PostgresPipeline& names, int& prepared, bool& rowsHandedOut);
    NativeRowStatements(const NativeRowStatements&) = delete;
    NativeRowStatements& operator=(const NativeRowStatements&) = delete;

    // Reads on the embedded engine's handle of the connection.
    int liteRows(sqlite3* handle, const QString& sql, const QVariantList& binds, const Row& row);
    // Reads on the server; a plan the server finds stale after DDL is prepared again, once,
    // outside a transaction.
    int serverRows(const QString& sql, const QVariantList& binds, bool inTransaction, const Row& row);
    // Forgets every kept statement (SQLite's are finalised).
    void clear();

private:
    const QSqlDatabase& m_db;
    PostgresPipeline& m_names;
    int& m_prepared;
    bool& m_rowsHandedOut;
    QHash<QString, sqlite3_stmt*> m_lite;     // by text
    QHash<QString, QByteArray> m_server;      // their names on the server, by text
};

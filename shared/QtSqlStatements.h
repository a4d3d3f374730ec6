#pragma once

#include "KeptStatements.h"
#include "RowsRead.h"
#include "SqlDialect.h"
#include "SqlErrors.h"
#include "SqlText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// The statements with values that Database runs through QtSql and reads itself (execute,
// scalar, exists, forEachRow): each prepared once per connection and kept for the next call of
// the same text, at most Sql::kKeptStatements, the least recently used going first.
// Throws DbError as Sql::exec. Owned by its Database and used on its thread.
class QtSqlStatements
{
public:
    // `db` is the owner's connection and `prepared` its count of statements prepared for
    // keeping; both outlive this.
    QtSqlStatements(QSqlDatabase& db, Engine engine, int& prepared);
    QtSqlStatements(const QtSqlStatements&) = delete;
    QtSqlStatements& operator=(const QtSqlStatements&) = delete;

    // Whether the statement runs through a kept one: it has values, and its columns are fixed
    // by its text (or it is kept already).
    bool keepable(const QString& sql, const QVariantList& binds) const
    {
        return !binds.isEmpty() && (m_kept.contains(sql) || SqlText::fixedColumns(sql));
    }
    // Runs the kept statement of `sql` with `binds` and hands it to `read` while its result is
    // current; the statement is reset afterwards. A failed statement is dropped (on SQLite, or a
    // stale one on the server) and prepared again at its next call; a stale plan is tried afresh
    // once outside a transaction, a changed schema up to 50 times.
    template <typename Read>
    auto run(const QString& sql, const QVariantList& binds, bool inTransaction, Read read);

    int size() const { return m_kept.size(); }
    bool empty() const { return m_kept.empty(); }
    void clear() { m_kept.clear(); }

    // A kept statement on the server whose plan no longer fits the tables ("cached plan must
    // not change result type" after a column was added or dropped by another program) or that
    // the server no longer knows. A fresh one works.
    static bool staleOnServer(const QSqlDatabase& db, const QSqlError& e);

private:
    // The kept statement of `sql`, made the most recently used; prepared when missing. Null
    // with `error` set when it cannot be prepared.
    QSqlQuery* statement(const QString& sql, QSqlError& error);

    QSqlDatabase& m_db;
    Engine m_engine;
    int& m_prepared;
    KeptStatements<QSqlQuery> m_kept;
};

template <typename Read>
auto QtSqlStatements::run(const QString& sql, const QVariantList& binds, bool inTransaction, Read read)
{
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlError error;
        if (QSqlQuery* const kept = statement(sql, error)) {
            QSqlQuery& q = *kept;
            for (qsizetype i = 0; i < binds.size(); ++i)
                q.bindValue(int(i), binds.at(i));
            if (q.exec()) {
                if (m_engine == Engine::Postgres && q.isSelect())
                    RowsRead::resultRead(sql, q.size());
                auto result = read(q);
                // Resets the SQLite statement, so that it holds no read lock until its next use.
                q.finish();
                return result;
            }
            error = q.lastError();
            // The server keeps a statement that failed (a violated key, a conflict, an aborted
            // transaction) and runs it again as it is; SQLite's may have been finalised by the
            // driver, and a stale one is of no further use.
            if (m_engine == Engine::Sqlite || staleOnServer(m_db, error))
                m_kept.remove(sql);
        }
        // A stale plan is found before the statement does anything, so a fresh one is tried
        // once; inside a transaction the server has aborted the transaction already.
        const bool again = Sql::schemaChanged(m_db, error) || (attempt == 1 && staleOnServer(m_db, error) && !inTransaction);
        if (attempt >= kTries || !again)
            throw Sql::failure(m_db, error, sql);
    }
}

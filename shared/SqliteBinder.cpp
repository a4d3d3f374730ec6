/*
 * Runs one write with its values on SQLite's own handle. write gets the statement by its text,
 * then binds, steps and resets it; statement does the lookup, prepares what is missing and hands
 * it to m_kept, which owns it. A statement that fails to bind or run is dropped, so after a schema
 * change the next attempt prepares a fresh one.
 */
#include "SqliteBinder.h"

#include "SqlErrors.h"
#include "SqliteValues.h"

#include <QSqlError>
#include <sqlite3.h>

SqliteBinder::SqliteBinder(const QSqlDatabase& db, int& prepared)
    : m_db(db), m_prepared(prepared), m_kept(Sql::kKeptStatements)
{
}

void SqliteBinder::Finalize::operator()(sqlite3_stmt* s) const
{
    sqlite3_finalize(s);
}

int SqliteBinder::write(sqlite3* handle, const QString& sql, const QVariantList& binds)
{
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlError error;
        if (sqlite3_stmt* const s = statement(handle, sql, error)) {
            // Checked first because SQLite takes a value left unbound as NULL without an error.
            if (sqlite3_bind_parameter_count(s) != binds.size())
                throw DbError(QStringLiteral("Parameter count mismatch"), sql);
            int rc = SQLITE_OK;
            for (qsizetype i = 0; i < binds.size() && rc == SQLITE_OK; ++i)
                rc = SqliteValues::bind(s, int(i) + 1, binds.at(i));
            const bool bound = rc == SQLITE_OK;
            if (bound) {
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                }
                // Some failures (one reported after the commit was carried out among them)
                // step gives only as SQLITE_ERROR; the reset gives their own code.
                if (rc == SQLITE_ERROR) {
                    const int own = sqlite3_reset(s);
                    if (own != SQLITE_OK)
                        rc = own;
                }
            }
            if (rc == SQLITE_DONE) {
                const int changed = sqlite3_changes(handle);
                // The values bound point into `binds`.
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
                return changed;
            }
            // rc goes in as the native code, which Sql::schemaChanged and Sql::failure read to
            // tell a retry, a busy database and a lost file apart.
            error = QSqlError(bound ? QStringLiteral("Unable to fetch row") : QStringLiteral("Unable to bind parameters"),
                              QString::fromUtf8(sqlite3_errmsg(handle)),
                              bound ? QSqlError::ConnectionError : QSqlError::StatementError, QString::number(rc));
            m_kept.remove(sql);
        }
        if (attempt >= kTries || !Sql::schemaChanged(m_db, error))
            throw Sql::failure(m_db, error, sql);
    }
}

sqlite3_stmt* SqliteBinder::statement(sqlite3* handle, const QString& sql, QSqlError& error)
{
    if (const Statement* const kept = m_kept.find(sql))
        return kept->get();
    sqlite3_stmt* s = nullptr;
    const void* tail = nullptr;
    // The length is in bytes, two for each QChar. SQLITE_PREPARE_PERSISTENT tells SQLite that the
    // statement will be held for long.
    const int rc = sqlite3_prepare16_v3(handle, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))),
                                        SQLITE_PREPARE_PERSISTENT, &s, &tail);
    // tail points just past the first statement in the text: "DELETE FROM T; " leaves one space
    // and passes, a second statement is refused.
    const bool alone =
        !tail || QStringView(static_cast<const QChar*>(tail), sql.constData() + sql.size()).trimmed().isEmpty();
    // An empty text or a mere comment gives SQLITE_OK with a null statement, hence the test of s.
    if (rc != SQLITE_OK || !s || !alone) {
        error = rc != SQLITE_OK || !s
            ? QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(handle)),
                        QSqlError::StatementError, QString::number(rc))
            : QSqlError(QStringLiteral("Unable to execute multiple statements at a time"), QString(),
                        QSqlError::StatementError, QString::number(SQLITE_MISUSE));
        sqlite3_finalize(s);
        return nullptr;
    }
    ++m_prepared;
    return m_kept.add(sql, Statement(s)).get();
}

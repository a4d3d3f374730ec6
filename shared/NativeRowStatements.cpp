/*
 * Runs reads directly on SQLite or PostgreSQL and passes each row to a callback as a NativeRow,
 * returning the number of rows. Statements are prepared on first use and found again by their SQL
 * text, until clear() drops them. SQLite rows are stepped one at a time, so an error can come
 * after some were handed out; the server's result arrives whole before its first row is passed on.
 * Both paths report through the owner's prepared count and rows-handed-out flag.
 */
#include "NativeRowStatements.h"

#include "NativeRow.h"
#include "PostgresPipeline.h"
#include "PostgresValues.h"
#include "QtSqlStatements.h"
#include "RowsRead.h"
#include "SqlErrors.h"
#include "SqlText.h"
#include "SqliteValues.h"

#include <QSqlError>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

NativeRowStatements::NativeRowStatements(const QSqlDatabase& db, PostgresPipeline& names, int& prepared,
                                         bool& rowsHandedOut)
    : m_db(db), m_names(names), m_prepared(prepared), m_rowsHandedOut(rowsHandedOut)
{
}

// The SQLite statements are owned here and must be finalised. For the server only the names are
// forgotten and nothing is sent, so its prepared statements last as long as the session does.
void NativeRowStatements::clear()
{
    for (sqlite3_stmt* s : std::as_const(m_lite))
        sqlite3_finalize(s);
    m_lite.clear();
    m_server.clear();
}

int NativeRowStatements::liteRows(sqlite3* handle, const QString& sql, const QVariantList& binds, const Row& row)
{
    const auto fail = [this, handle, &sql](int rc) {
        throw Sql::failure(m_db, QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(handle)),
                                           QSqlError::StatementError, QString::number(rc)),
                           sql);
    };
    sqlite3_stmt*& s = m_lite[sql];
    if (!s) {
        const QByteArray text = sql.toUtf8();
        // The persistent flag tells SQLite that the statement will be kept for a long time.
        const int rc = sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            // Takes out the null entry that operator[] made for this text above.
            m_lite.remove(sql);
            fail(rc);
        }
        ++m_prepared;
    }
    // Copied out of the hash, because a callback that reads another text inserts into m_lite, and
    // a rehash would leave the reference `s` dangling.
    sqlite3_stmt* const statement = s;
    // Reset however the read ends, so that the statement holds no read lock until its next use.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset()
        {
            sqlite3_reset(s);
            // A reset alone keeps the bindings, and the kept statement would go on pointing into
            // `binds` after the caller has let them go.
            sqlite3_clear_bindings(s);
        }
    } reset{statement};
    // The strings and bytes bound point into `binds`, which outlive the reset.
    for (qsizetype i = 0; i < binds.size(); ++i) {
        // SQLite counts parameters from 1, the list from 0.
        const int rc = SqliteValues::bind(statement, int(i) + 1, binds.at(i));
        if (rc != SQLITE_OK)
            fail(rc);
    }
    // One object serves all rows, since it reads whatever row the statement stands on; views taken
    // from it end with the next step.
    const NativeRow current(statement, nullptr);
    int rows = 0;
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Set before the callback, so it is true even when the callback throws.
        m_rowsHandedOut = true;
        row(current);
        ++rows;
    }
    // The error text is read while the exception is built, before unwinding runs the reset.
    if (rc != SQLITE_DONE)
        fail(rc);
    return rows;
}

int NativeRowStatements::serverRows(const QString& sql, const QVariantList& binds, bool inTransaction, const Row& row)
{
    PGconn* pg = PostgresPipeline::connectionOf(m_db);
    // What the driver left of a forward-only result goes first, as before held writes.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE && PQpipelineStatus(pg) == PQ_PIPELINE_OFF) {
        // The connection takes a new command only once PQgetResult has returned null.
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    }
    std::vector<PostgresValues::Value> values;
    PostgresValues::toValuesOrText(binds, values);
    // The parallel arrays libpq expects. The text pointers lead into `values`, which must stay
    // unchanged until the statement has run; a null pointer is an SQL NULL.
    std::vector<const char*> texts;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    for (const PostgresValues::Value& v : values) {
        texts.push_back(v.null ? nullptr : v.bytes.constData());
        lengths.push_back(int(v.bytes.size()));
        formats.push_back(v.format);
        types.push_back(v.type);
    }
    // Takes over the result and clears it, after copying its code and message. Without a result
    // the message comes from the connection and the code is empty.
    const auto failure = [this](PGresult* r) {
        const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        const QString message =
            QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(PostgresPipeline::connectionOf(m_db))).trimmed();
        PQclear(r);
        return QSqlError(QStringLiteral("Unable to create query"), message, QSqlError::StatementError, code);
    };
    for (int attempt = 1;; ++attempt) {
        QByteArray name = m_server.value(sql);
        if (name.isEmpty()) {
            int count = 0;
            const QByteArray text = SqlText::numberedPlaceholders(sql, count);
            name = m_names.nextName("ordolin_r");
            PGresult* r = PQprepare(pg, name.constData(), text.constData(), int(types.size()), types.data());
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                throw Sql::failure(m_db, failure(r), sql);
            PQclear(r);
            ++m_prepared;
            m_server.insert(sql, name);
        }
        // The final 0 asks for results in text form, which is what NativeRow parses.
        PGresult* r = PQexecPrepared(pg, name.constData(), int(texts.size()), texts.data(), lengths.data(),
                                     formats.data(), 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            // Frees the result also when a callback throws; text views handed out from its rows
            // end here.
            const std::unique_ptr<PGresult, void (*)(PGresult*)> result(r, PQclear);
            const int count = PQntuples(r);
            RowsRead::resultRead(sql, count);
            NativeRow current(nullptr, r);
            if (count > 0)
                m_rowsHandedOut = true;
            for (; current.m_row < count; ++current.m_row)
                row(current);
            return count;
        }
        const QSqlError error = failure(r);
        // A plan made stale by DDL fails before it does anything: prepared afresh once, where
        // no transaction was aborted by it.
        if (QtSqlStatements::staleOnServer(m_db, error)) {
            // Forgotten even when the error is thrown on, so that the next call prepares the text
            // again.
            m_server.remove(sql);
            // A retry cannot hand out a row twice, as none was passed on before the failure. In a
            // transaction it would be useless: PostgreSQL refuses further commands until the
            // rollback.
            if (attempt == 1 && !inTransaction)
                continue;
        }
        throw Sql::failure(m_db, error, sql);
    }
}

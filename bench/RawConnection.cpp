/*
 * Runs prepared SQL straight on sqlite3 or libpq, with one of the two handles open per object, and
 * throws when a call fails. Statements are numbered in the order they are prepared; the number is
 * an index into the statement list on SQLite and part of the statement's name on the server.
 * SQLite gets its values through bindLite, the server as text made by pgText. exec and step drive
 * one statement, transaction repeats exec between BEGIN and COMMIT, and pipelined queues a whole
 * batch before it reads the first answer.
 */
#include "RawConnection.h"

#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// The callers put a null pointer in place of a Null's text, which libpq sends as SQL NULL, so what
// the default branch gives for it is never sent.
std::string pgText(const RawConnection::Value& v)
{
    switch (v.kind) {
    case RawConnection::Value::Int:
        return std::to_string(v.i);
    case RawConnection::Value::Real: {
        char buf[32];
        // Seventeen significant digits bring a finite double back unchanged when the server parses
        // the text. The longest one, with sign and exponent, takes 24 characters and fits the
        // buffer.
        std::snprintf(buf, sizeof buf, "%.17g", v.d);
        return buf;
    }
    default:
        return v.t;
    }
}

} // namespace

RawConnection::RawConnection(const benchdb::Place& place)
{
    if (place.engine() == Engine::Sqlite) {
        // Without SQLITE_OPEN_CREATE a missing file is an error, so the database must have been
        // made before.
        if (sqlite3_open_v2(place.path().toUtf8().constData(), &m_lite, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite3_open_v2: ") + sqlite3_errmsg(m_lite));
        // Waits up to 30 seconds for a lock. Set first, so that it covers the journal change too.
        sqlite3_busy_timeout(m_lite, 30000);
        run("PRAGMA journal_mode = WAL");
        return;
    }
    m_pg = PQconnectdb(place.path().toUtf8().constData());
    if (PQstatus(m_pg) != CONNECTION_OK)
        throw std::runtime_error(std::string("PQconnectdb: ") + PQerrorMessage(m_pg));
}

RawConnection::~RawConnection()
{
    // sqlite3_close refuses with SQLITE_BUSY while a statement is left, so they go first.
    for (sqlite3_stmt* s : m_liteStatements)
        sqlite3_finalize(s);
    if (m_lite)
        sqlite3_close(m_lite);
    if (m_pg)
        PQfinish(m_pg);
}

int RawConnection::prepare(const std::string& sql)
{
    if (m_lite) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(m_lite, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(m_lite));
        m_liteStatements.push_back(s);
        return int(m_liteStatements.size()) - 1;
    }
    // libpq wants numbered places: "a = ? AND b = ?" becomes "a = $1 AND b = $2" with n = 2. A
    // question mark inside a quoted text would be counted as well.
    std::string text;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            text += '$' + std::to_string(++n);
        else
            text += c;
    }
    // The count before push_back is the number returned below; runPg and pipelined rebuild the
    // name from it.
    const std::string name = "raw" + std::to_string(m_pgParams.size());
    PGresult* r = PQprepare(m_pg, name.c_str(), text.c_str(), n, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok)
        throw std::runtime_error(std::string("PQprepare: ") + PQerrorMessage(m_pg));
    m_pgParams.push_back(n);
    return int(m_pgParams.size()) - 1;
}

// Bindings outlive a reset, so each call must give the full list: a shorter one would run with the
// previous call's values in the remaining places.
sqlite3_stmt* RawConnection::bindLite(int statement, const std::vector<Value>& values)
{
    sqlite3_stmt* s = m_liteStatements.at(size_t(statement));
    for (size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        const int at = int(i) + 1;
        switch (v.kind) {
        case Value::Null: sqlite3_bind_null(s, at); break;
        case Value::Int: sqlite3_bind_int64(s, at, v.i); break;
        case Value::Real: sqlite3_bind_double(s, at, v.d); break;
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
        // caller's values later.
        case Value::Text: sqlite3_bind_text(s, at, v.t.data(), int(v.t.size()), SQLITE_TRANSIENT); break;
        }
    }
    return s;
}

PGresult* RawConnection::runPg(int statement, const std::vector<Value>& values)
{
    // params points into texts, so all texts are in place before the first address is taken.
    std::vector<std::string> texts;
    std::vector<const char*> params;
    texts.reserve(values.size());
    for (const Value& v : values)
        texts.push_back(pgText(v));
    for (size_t i = 0; i < values.size(); ++i)
        params.push_back(values[i].kind == Value::Null ? nullptr : texts[i].c_str());
    const std::string name = "raw" + std::to_string(statement);
    // The last 0 asks for results as text, which is why step sees numbers as digits on the server.
    return PQexecPrepared(m_pg, name.c_str(), int(params.size()), params.data(), nullptr, nullptr, 0);
}

void RawConnection::exec(int statement, const std::vector<Value>& values)
{
    if (m_lite) {
        sqlite3_stmt* s = bindLite(statement, values);
        const int rc = sqlite3_step(s);
        // Reset before the check, so the statement can run again even after a failure;
        // sqlite3_errmsg still describes the failed step.
        sqlite3_reset(s);
        // A statement that returns a row gives SQLITE_ROW and is refused, just as the server
        // branch refuses tuples.
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(m_lite));
        return;
    }
    PGresult* r = runPg(statement, values);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok)
        throw std::runtime_error(std::string("PQexecPrepared: ") + PQerrorMessage(m_pg));
}

int RawConnection::rows(int statement, const std::vector<Value>& values)
{
    return step(statement, values, nullptr);
}

int RawConnection::read(int statement, const std::vector<Value>& values, std::uint64_t& sum)
{
    return step(statement, values, &sum);
}

int RawConnection::step(int statement, const std::vector<Value>& values, std::uint64_t* sum)
{
    // A text is read as its pointer and length: the least any caller does with it.
    auto bytes = [sum](const char* text, int length) {
        *sum += static_cast<std::uint64_t>(length) + (length > 0 ? static_cast<unsigned char>(text[0]) : 0u);
    };
    // "abc" adds 3 + 97 = 100 and an empty text nothing. A NULL adds 1 here but 0 on the server,
    // where numbers are summed as texts too, so the sums of the two engines cannot be compared.
    if (m_lite) {
        sqlite3_stmt* s = bindLite(statement, values);
        const int columns = sum ? sqlite3_column_count(s) : 0;
        int n = 0, rc = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++n;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    *sum += static_cast<std::uint64_t>(sqlite3_column_int64(s, c));
                    break;
                case SQLITE_FLOAT:
                    *sum += static_cast<std::uint64_t>(sqlite3_column_double(s, c) * 10000.0);
                    break;
                case SQLITE_NULL:
                    ++*sum;
                    break;
                default: {
                    // The text is fetched before its size, so that the size is that of the UTF-8
                    // form.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    bytes(text, sqlite3_column_bytes(s, c));
                }
                }
            }
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(m_lite));
        return n;
    }
    PGresult* r = runPg(statement, values);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const int n = ok ? PQntuples(r) : 0;
    const int columns = ok && sum ? PQnfields(r) : 0;
    for (int row = 0; row < n; ++row)
        for (int c = 0; c < columns; ++c)
            bytes(PQgetvalue(r, row, c), PQgetlength(r, row, c));
    PQclear(r);
    if (!ok)
        throw std::runtime_error(std::string("PQexecPrepared: ") + PQerrorMessage(m_pg));
    return n;
}

void RawConnection::run(const std::string& sql)
{
    if (m_lite) {
        char* error = nullptr;
        if (sqlite3_exec(m_lite, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + text);
        }
        return;
    }
    PGresult* r = PQexec(m_pg, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    if (!ok)
        throw std::runtime_error(sql + ": " + PQerrorMessage(m_pg));
}

void RawConnection::transaction(const std::vector<Row>& rows)
{
    // IMMEDIATE takes SQLite's write lock at once, so any waiting happens here and not at the
    // first row.
    run(m_lite ? "BEGIN IMMEDIATE" : "BEGIN");
    for (const Row& row : rows)
        exec(row.first, row.second);
    run("COMMIT");
}

void RawConnection::pipelined(const std::vector<Row>& rows)
{
    if (!m_pg)
        throw std::runtime_error("pipeline mode is the server's");
    if (PQenterPipelineMode(m_pg) != 1)
        throw std::runtime_error(std::string("PQenterPipelineMode: ") + PQerrorMessage(m_pg));
    auto send = [this](const char* sql) {
        if (PQsendQueryParams(m_pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            throw std::runtime_error(std::string("PQsendQueryParams: ") + PQerrorMessage(m_pg));
    };
    send("BEGIN");
    std::vector<std::string> texts;
    std::vector<const char*> params;
    for (const Row& row : rows) {
        // libpq has copied the parameters into its own buffer when the send returns, so both
        // vectors can be reused for the next row.
        texts.clear();
        params.clear();
        for (const Value& v : row.second)
            texts.push_back(pgText(v));
        for (size_t i = 0; i < row.second.size(); ++i)
            params.push_back(row.second[i].kind == Value::Null ? nullptr : texts[i].c_str());
        const std::string name = "raw" + std::to_string(row.first);
        if (PQsendQueryPrepared(m_pg, name.c_str(), int(params.size()), params.data(), nullptr, nullptr, 0) != 1)
            throw std::runtime_error(std::string("PQsendQueryPrepared: ") + PQerrorMessage(m_pg));
    }
    send("COMMIT");
    if (PQpipelineSync(m_pg) != 1)
        throw std::runtime_error(std::string("PQpipelineSync: ") + PQerrorMessage(m_pg));
    // One result and a NULL per statement, then the sync's.
    std::string failure;
    // A null ends one statement's results, not the pipeline; only the sync's result ends the loop.
    // After an error the server skips the rest up to the sync, so the first fatal error holds the
    // cause.
    for (;;) {
        PGresult* r = PQgetResult(m_pg);
        if (!r)
            continue;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR && failure.empty())
            failure = PQresultErrorMessage(r);
        PQclear(r);
        if (status == PGRES_PIPELINE_SYNC)
            break;
    }
    // Pipeline mode can be left only when all results have been taken, so the failure is thrown
    // after it.
    PQexitPipelineMode(m_pg);
    if (!failure.empty())
        throw std::runtime_error("pipeline: " + failure);
}

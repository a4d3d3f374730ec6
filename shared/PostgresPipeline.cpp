/*
 * Gathers statements and sends them to PostgreSQL in one round trip. The hold methods fill
 * m_queued; each way of sending ends in sendHeld, which empties the queue, hands the statements to
 * libpq, adds one sync and reads the answers in the same order. Answers are matched to statements
 * by their position in a local list. Names of confirmed prepares stay in m_statements for later
 * batches. The server's error for a held write comes out of the later call that sends it, not out
 * of hold.
 */
#include "PostgresPipeline.h"

#include "Database.h"
#include "NativeRow.h"
#include "RowsRead.h"
#include "SqlText.h"

#include <QSqlError>
#include <algorithm>
#include <libpq-fe.h>
#include <memory>
#include <utility>

PostgresPipeline::PostgresPipeline(Database& owner, const QSqlDatabase& db) : m_owner(owner), m_db(db) {}

bool PostgresPipeline::hold(const QString& sql, const QVariantList& binds)
{
    Queued held{sql, binds, {}};
    // Values are converted before anything is sent or queued, so a false result leaves the batch
    // as it was.
    if (!PostgresValues::toValues(binds, held.values))
        return false;
    // With 512 statements waiting, the next hold sends those first. If that throws, the new write
    // is not held.
    if (m_queued.size() >= kMostQueued)
        send(QString());
    m_queued.push_back(std::move(held));
    return true;
}

bool PostgresPipeline::sendWith(const QString& sql, const QVariantList& binds, int& changed)
{
    Queued last{sql, binds, {}};
    if (!PostgresValues::toValues(binds, last.values))
        return false;
    m_queued.push_back(std::move(last));
    // The write just added is the last one held, so the count that send gives is its own.
    changed = send(QString());
    return true;
}

bool PostgresPipeline::forgetBegin()
{
    return !std::exchange(m_begin, QString()).isEmpty();
}

void PostgresPipeline::forget()
{
    m_queued.clear();
    m_begin.clear();
}

int PostgresPipeline::writesHeld() const
{
    return int(std::count_if(m_queued.begin(), m_queued.end(), [](const Queued& q) { return !q.command; }));
}

void PostgresPipeline::holdCommand(const QString& sql)
{
    Queued held{sql, {}, {}};
    held.command = true;
    m_queued.push_back(std::move(held));
}

bool PostgresPipeline::commandHeld(const QString& sql) const
{
    return std::any_of(m_queued.begin(), m_queued.end(), [&](const Queued& q) { return q.command && q.sql == sql; });
}

void PostgresPipeline::forgetFrom(const QString& sql)
{
    const auto at = std::find_if(m_queued.begin(), m_queued.end(), [&](const Queued& q) { return q.command && q.sql == sql; });
    // Without a match this is end() and nothing is erased. With SAVEPOINT a, a write and SAVEPOINT
    // b held, forgetting a drops all three.
    m_queued.erase(at, m_queued.end());
}

bool PostgresPipeline::forgetLast(const QString& sql)
{
    // A write held after the command keeps it in the queue, because the command then still has
    // something to guard.
    if (m_queued.empty() || !m_queued.back().command || m_queued.back().sql != sql)
        return false;
    m_queued.pop_back();
    return true;
}

QByteArray PostgresPipeline::nextName(const char* prefix)
{
    // The counter is shared by all prefixes and goes on after forgetStatements, so a name the
    // server may still know is not used twice.
    return QByteArray(prefix) + QByteArray::number(++m_names);
}

int PostgresPipeline::send(const QString& tail)
{
    return sendHeld(tail, nullptr);
}

int PostgresPipeline::sendWithRead(const QString& sql, const QVariantList& binds,
                                   const std::function<void(const NativeRow&)>& row)
{
    // Holds references only, which is enough because sendHeld is done with them before it returns.
    const Read read{sql, binds, row};
    return sendHeld(QString(), &read);
}

int PostgresPipeline::sendHeld(const QString& tail, const Read* read)
{
    std::vector<Queued> held;
    // The queue and the BEGIN are taken out before anything can fail, so after an exception
    // nothing is left to be sent twice.
    held.swap(m_queued);
    const QString begin = std::exchange(m_begin, QString());
    PGconn* pg = connectionOf(m_db);
    // The driver reads a forward-only result's end only when its next statement runs; running
    // one, it drops what is left of that result, and so is it dropped here.
    if (pg && PQtransactionStatus(pg) == PQTRANS_ACTIVE && PQpipelineStatus(pg) == PQ_PIPELINE_OFF) {
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    }
    // Only a connection idle inside its transaction (or before the BEGIN held) takes a
    // pipeline; otherwise (a failed transaction) the statements run one by one and fail as they
    // would have.
    if (!pg || PQtransactionStatus(pg) != (begin.isEmpty() ? PQTRANS_INTRANS : PQTRANS_IDLE)
        || PQpipelineStatus(pg) != PQ_PIPELINE_OFF) {
        if (!begin.isEmpty())
            m_owner.query(begin);
        int changed = 0;
        for (const Queued& q : held)
            changed = q.command ? (m_owner.query(q.sql), 0) : m_owner.execute(q.sql, q.binds);
        if (!tail.isEmpty())
            m_owner.query(tail);
        return read ? m_owner.forEachNativeRow(read->sql, read->binds, read->row) : changed;
    }
    // Always throws, so nothing after a call of it runs.
    const auto fail = [this](const QString& sql, const QString& message, const QString& code) {
        throw Sql::failure(m_db, QSqlError(QStringLiteral("Unable to create query"), message.trimmed(),
                                           QSqlError::StatementError, code),
                           sql);
    };
    if (PQenterPipelineMode(pg) != 1)
        fail(held.empty() ? (begin.isEmpty() ? tail : begin) : held.front().sql, QString::fromUtf8(PQerrorMessage(pg)), QString());
    ++m_batches;
    // What each result answers: its statement's text; for a prepare the name to keep, for a
    // run whether it used a kept one.
    struct Sent {
        // Points into held, begin, tail or the read's text, which all outlive the list; held must
        // not change while it is in use.
        const QString* sql;
        QByteArray prepared;
        bool kept = false;
    };
    std::vector<Sent> sent;
    // A write takes up to two places, prepare and run. The other four are for BEGIN, the tail and
    // the read's two: 3 writes reserve 10.
    sent.reserve(held.size() * 2 + 4);
    // An index no answer reaches, meaning that the batch has no write.
    size_t lastWrite = size_t(-1);
    bool sendFailed = false;
    if (!begin.isEmpty()) {
        // libpq doesn't allow PQsendQuery in pipeline mode, so even text without values goes
        // through the call with parameters.
        sendFailed = PQsendQueryParams(pg, begin.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1;
        sent.push_back({&begin, {}});
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    // Runs a statement through its kept name, prepared in the same pipeline the first time.
    const auto sendPrepared = [&](const QString& sql, const std::vector<PostgresValues::Value>& bound) {
        // A name is kept only once the server has confirmed the prepare, so the same new text
        // twice in one batch is prepared twice, under two names.
        QByteArray name = m_statements.value(sql);
        const bool kept = !name.isEmpty();
        if (!kept) {
            // A count that does not match the values is the server's to refuse, as for execute.
            int count = 0;
            const QByteArray text = SqlText::numberedPlaceholders(sql, count);
            name = nextName("ordolin_w");
            types.assign(bound.size(), 0);
            for (size_t i = 0; i < bound.size(); ++i)
                types[i] = bound[i].type;
            sendFailed = PQsendPrepare(pg, name.constData(), text.constData(), int(types.size()), types.data()) != 1;
            // The prepare has an answer of its own and so needs its own place, before the run's.
            sent.push_back({&sql, name});
        }
        values.clear();
        lengths.clear();
        formats.clear();
        for (const PostgresValues::Value& v : bound) {
            // A null pointer is how libpq is told of an SQL null. The others point into the bound
            // values, which must live until the send call below.
            values.push_back(v.null ? nullptr : v.bytes.constData());
            lengths.push_back(int(v.bytes.size()));
            formats.push_back(v.format);
        }
        if (!sendFailed)
            sendFailed = PQsendQueryPrepared(pg, name.constData(), int(values.size()), values.data(), lengths.data(),
                                             formats.data(), 0) != 1;
        sent.push_back({&sql, {}, kept});
    };
    for (const Queued& q : held) {
        if (sendFailed)
            break;
        if (q.command) {
            sendFailed = PQsendQueryParams(pg, q.sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1;
            sent.push_back({&q.sql, {}});
            continue;
        }
        sendPrepared(q.sql, q.values);
        // The place of the run, not of the prepare: after a BEGIN at 0, a first new write is
        // prepared at 1 and run at 2, so this is 2.
        lastWrite = sent.size() - 1;
    }
    if (!tail.isEmpty() && !sendFailed) {
        sendFailed = PQsendQueryParams(pg, tail.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1;
        sent.push_back({&tail, {}});
    }
    size_t readIndex = size_t(-1);
    if (read && !sendFailed) {
        std::vector<PostgresValues::Value> bound;
        PostgresValues::toValuesOrText(read->binds, bound);
        sendPrepared(read->sql, bound);
        readIndex = sent.size() - 1;
    }
    QString failedSql, message, code;
    // The sync makes the server send its answers and marks where it takes up work again after an
    // error; the reading loop below ends on it.
    if (sendFailed || PQpipelineSync(pg) != 1) {
        // Nothing more can be read from a connection that could not send.
        message = QString::fromUtf8(PQerrorMessage(pg));
        PQexitPipelineMode(pg);
        fail(sent.empty() ? tail : *sent.back().sql, message, QString());
    }
    // Each statement's result and a null after it, then the sync's. The count of the last held
    // write is given back, and the read's result kept for its rows.
    int changed = 0;
    std::unique_ptr<PGresult, void (*)(PGresult*)> rows(nullptr, PQclear);
    size_t index = 0;
    for (;;) {
        PGresult* r = PQgetResult(pg);
        if (!r) {
            // A null closes one statement's answers, so only here does the index move to the next
            // statement.
            ++index;
            // A lost connection gives nulls without end and no sync, so the loop has to stop here.
            if (PQstatus(pg) != CONNECTION_OK)
                break;
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status == PGRES_COMMAND_OK && index == lastWrite)
            changed = QByteArray(PQcmdTuples(r)).toInt();
        if (status == PGRES_TUPLES_OK && index == readIndex) {
            // The result now belongs to rows, so the PQclear at the end of the loop must be
            // skipped.
            rows.reset(r);
            continue;
        }
        if (status == PGRES_COMMAND_OK && index < sent.size() && !sent[index].prepared.isEmpty())
            m_statements.insert(*sent[index].sql, sent[index].prepared);
        // A kept statement that failed is prepared afresh next time, in case it went stale.
        if (status == PGRES_FATAL_ERROR && index < sent.size() && sent[index].kept)
            m_statements.remove(*sent[index].sql);
        // After an error the server skips the rest up to the sync and libpq reports those
        // statements as aborted, not as fatal errors. The first failure is therefore the one to
        // report.
        if (status == PGRES_FATAL_ERROR && failedSql.isEmpty()) {
            failedSql = index < sent.size() ? *sent[index].sql : tail;
            message = QString::fromUtf8(PQresultErrorMessage(r));
            code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        }
        PQclear(r);
    }
    // Done before any throw below, so that the connection is back in normal mode for the driver;
    // it works only once the answers have been read.
    PQexitPipelineMode(pg);
    if (PQstatus(pg) != CONNECTION_OK && failedSql.isEmpty()) {
        failedSql = sent.empty() ? tail : *sent.back().sql;
        message = QString::fromUtf8(PQerrorMessage(pg));
    }
    if (!failedSql.isEmpty())
        fail(failedSql, message, code);
    if (!read)
        return changed;
    // A read that finds no rows still has a result, with a count of 0; null means that no result
    // set came at all.
    if (!rows)
        fail(read->sql, QStringLiteral("Okumanın sonucu gelmedi."), QString());
    const int count = PQntuples(rows.get());
    RowsRead::resultRead(read->sql, count);
    // One object is moved from row to row, so a callback must not keep a reference to it for
    // later. The result is freed by rows even if the callback throws.
    NativeRow current(nullptr, rows.get());
    for (; current.m_row < count; ++current.m_row)
        read->row(current);
    return count;
}

#include "PostgresPipeline.h"

#include "Database.h"
#include "SqlText.h"

#include <QSqlError>
#include <libpq-fe.h>
#include <utility>

PostgresPipeline::PostgresPipeline(Database& owner, const QSqlDatabase& db) : m_owner(owner), m_db(db) {}

bool PostgresPipeline::hold(const QString& sql, const QVariantList& binds)
{
    Queued held{sql, binds, {}};
    if (!PostgresValues::toValues(binds, held.values))
        return false;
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

QByteArray PostgresPipeline::nextName(const char* prefix)
{
    return QByteArray(prefix) + QByteArray::number(++m_names);
}

int PostgresPipeline::send(const QString& tail)
{
    std::vector<Queued> held;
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
            changed = m_owner.execute(q.sql, q.binds);
        if (!tail.isEmpty())
            m_owner.query(tail);
        return changed;
    }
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
        const QString* sql;
        QByteArray prepared;
        bool kept = false;
    };
    std::vector<Sent> sent;
    sent.reserve(held.size() * 2 + 2);
    bool sendFailed = false;
    if (!begin.isEmpty()) {
        sendFailed = PQsendQueryParams(pg, begin.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1;
        sent.push_back({&begin, {}});
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    for (const Queued& q : held) {
        if (sendFailed)
            break;
        QByteArray name = m_statements.value(q.sql);
        const bool kept = !name.isEmpty();
        if (!kept) {
            // A count that does not match the values is the server's to refuse, as for execute.
            int count = 0;
            const QByteArray text = SqlText::numberedPlaceholders(q.sql, count);
            name = nextName("ordolin_w");
            types.assign(q.values.size(), 0);
            for (size_t i = 0; i < q.values.size(); ++i)
                types[i] = q.values[i].type;
            sendFailed = PQsendPrepare(pg, name.constData(), text.constData(), int(types.size()), types.data()) != 1;
            sent.push_back({&q.sql, name});
        }
        values.clear();
        lengths.clear();
        formats.clear();
        for (const PostgresValues::Value& v : q.values) {
            values.push_back(v.null ? nullptr : v.bytes.constData());
            lengths.push_back(int(v.bytes.size()));
            formats.push_back(v.format);
        }
        if (!sendFailed)
            sendFailed = PQsendQueryPrepared(pg, name.constData(), int(values.size()), values.data(), lengths.data(),
                                             formats.data(), 0) != 1;
        sent.push_back({&q.sql, {}, kept});
    }
    if (!tail.isEmpty() && !sendFailed) {
        sendFailed = PQsendQueryParams(pg, tail.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1;
        sent.push_back({&tail, {}});
    }
    QString failedSql, message, code;
    if (sendFailed || PQpipelineSync(pg) != 1) {
        // Nothing more can be read from a connection that could not send.
        message = QString::fromUtf8(PQerrorMessage(pg));
        PQexitPipelineMode(pg);
        fail(sent.empty() ? tail : *sent.back().sql, message, QString());
    }
    // Each statement's result and a null after it, then the sync's. The count of the last held
    // write is given back.
    const size_t lastWrite = held.empty() ? size_t(-1) : sent.size() - (tail.isEmpty() ? 1 : 2);
    int changed = 0;
    size_t index = 0;
    for (;;) {
        PGresult* r = PQgetResult(pg);
        if (!r) {
            ++index;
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
        if (status == PGRES_COMMAND_OK && index < sent.size() && !sent[index].prepared.isEmpty())
            m_statements.insert(*sent[index].sql, sent[index].prepared);
        // A kept statement that failed is prepared afresh next time, in case it went stale.
        if (status == PGRES_FATAL_ERROR && index < sent.size() && sent[index].kept)
            m_statements.remove(*sent[index].sql);
        if (status == PGRES_FATAL_ERROR && failedSql.isEmpty()) {
            failedSql = index < sent.size() ? *sent[index].sql : tail;
            message = QString::fromUtf8(PQresultErrorMessage(r));
            code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        }
        PQclear(r);
    }
    PQexitPipelineMode(pg);
    if (PQstatus(pg) != CONNECTION_OK && failedSql.isEmpty()) {
        failedSql = sent.empty() ? tail : *sent.back().sql;
        message = QString::fromUtf8(PQerrorMessage(pg));
    }
    if (!failedSql.isEmpty())
        fail(failedSql, message, code);
    return changed;
}

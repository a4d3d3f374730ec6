#include "Database.h"

#include "DatabaseConnection.h"
#include "NativeRow.h"
#include "NativeRowStatements.h"
#include "PostgresPipeline.h"
#include "QtSqlStatements.h"
#include "RowsRead.h"
#include "SqlText.h"
#include "SqliteBinder.h"
#include "SqliteDialect.h"
#include "WaitNotice.h"
#include "WriterTurn.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Reports the rows the embedded engine steps out to the count of RowsRead; a trigger's own
// statements are part of the run of the statement that fired them.
int traceRows(unsigned event, void*, void* statement, void* text)
{
    if (!RowsRead::counting())
        return 0;
    if (event == SQLITE_TRACE_STMT && !QByteArrayView(static_cast<const char*>(text)).startsWith("--"))
        RowsRead::runStarted(statement);
    else if (event == SQLITE_TRACE_ROW)
        RowsRead::rowRead(statement, sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

// Of the statements that cannot write, the reads (transaction control is none).
bool readsOnly(const QString& sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char* word : {"SELECT", "WITH", "VALUES", "EXPLAIN", "PRAGMA"})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

class Database::StatementTurn
{
public:
    StatementTurn(Database& db, const QString& sql) : m_db(db)
    {
        if (db.statementWantsTurn(sql)) {
            db.acquireTurn(sql);
            m_taken = true;
        }
    }
    ~StatementTurn()
    {
        if (m_taken)
            m_db.releaseTurn();
    }
    StatementTurn(const StatementTurn&) = delete;
    StatementTurn& operator=(const StatementTurn&) = delete;

private:
    Database& m_db;
    bool m_taken = false;
};

namespace {

// Counts the calls of a connection in progress while one runs.
struct Nesting {
    explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    int& m_depth;
};

} // namespace

Database::Database(const ConnectionSettings& settings, int commandTimeoutSeconds)
    : m_settings(settings),
      m_commandTimeout(commandTimeoutSeconds),
      m_dialect(SqlDialect::create(settings.kind == ConnectionSettings::Kind::Server ? Engine::Postgres : Engine::Sqlite)),
      // A session opened again is set up inside the call that found the loss.
      m_connection(std::make_unique<DatabaseConnection>(settings, commandTimeoutSeconds,
                                                        DatabaseConnection::Session{[this] { forgetSession(); },
                                                                                    [this] {
                                                                                        const Nesting nesting(m_guarding);
                                                                                        setUpSession();
                                                                                    }})),
      m_db(m_connection->db()),
      m_statements(std::make_unique<QtSqlStatements>(m_db, m_dialect->engine(), m_prepared)),
      m_binder(std::make_unique<SqliteBinder>(m_db, m_prepared)),
      m_pipeline(std::make_unique<PostgresPipeline>(*this, m_db)),
      m_native(std::make_unique<NativeRowStatements>(m_db, *m_pipeline, m_prepared, m_rowsHandedOut))
{
}

// SQLite's statement journals keep their usual size in memory (64 KiB) before they go to a
// temporary file: with a larger one set (SQLITE_CONFIG_STMTJRNL_SPILL, 1 MiB and up) the
// library of this system (3.40) failed a statement whose journal outgrew it with "database or
// disk is full", such as one moving the dates of some 300,000 orders late in a transaction.

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings, int commandTimeoutSeconds)
{
    std::unique_ptr<Database> out(new Database(settings, commandTimeoutSeconds));
    if (out->engine() == Engine::Sqlite) {
        // Every program must find the same side file, whatever path it was given.
        const QFileInfo file(settings.embeddedPath);
        const QString canonical = file.canonicalFilePath();
        out->m_turn = std::make_unique<WriterTurn>(canonical.isEmpty() ? file.absoluteFilePath() : canonical);
    }
    try {
        out->setUpSession();
    } catch (const DbError& e) {
        out->close();
        // At the start nothing was lost: the driver's own words say what is wrong.
        if (Sql::connectionLost(e) && !e.detail().isEmpty())
            throw DbError(e.detail(), e.sql(), {}, e.code());
        throw;
    } catch (...) {
        out->close();
        throw;
    }
    return out;
}

Database::~Database()
{
    close();
}

void Database::setUpSession()
{
    ++m_opened;
    if (engine() == Engine::Sqlite) {
        m_sqlite = SqliteDialect::engineHandle(m_db);
        if (m_sqlite && RowsRead::armed())
            sqlite3_trace_v2(m_sqlite, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, traceRows, nullptr);
    }
    // A file that is not a database, or cannot be read, fails here rather than at the first
    // real query.
    query(engine() == Engine::Sqlite ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master") : QStringLiteral("SELECT 1"));
    if (engine() == Engine::Sqlite)
        m_digitsFunction = SqliteDialect::Register_Functions(m_db);
    for (const QString& stmt : dialect().sessionSetup(m_commandTimeout))
        query(stmt);
    if (engine() == Engine::Postgres) {
        // The server, not the program, ends a session left inside a transaction: the program may
        // be the one that stalled, and its row locks stop every other writer meanwhile. A bound
        // the connection string's options give is kept.
        const bool given = std::any_of(m_settings.options.cbegin(), m_settings.options.cend(), [](const QString& option) {
            return option.contains(QLatin1String("idle_in_transaction_session_timeout"));
        });
        if (!given)
            query(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(std::max(0, m_settings.idleInTransactionMs)));
        m_lockWait = 0;
    }
}

void Database::forgetSession()
{
    if (!m_native)
        return; // the connection closes while this is made
    m_pipeline->forget();
    dropAllKept();
    m_sqlite = nullptr;
    m_busyWait = -1;
}

void Database::shortenBusyWait()
{
    if (!m_sqlite)
        return;
    const qint64 shortWait = ShortTurnWait::current().count();
    const int wait = shortWait >= 0 && shortWait < m_settings.busyTimeoutMs ? int(shortWait) : m_settings.busyTimeoutMs;
    // A handle opened anew has the driver's busy timeout: the program's handler takes its place.
    if (m_busyWait < 0)
        sqlite3_busy_handler(m_sqlite, &Database::busyPause, this);
    m_busyWait = wait;
}

int Database::reconnects() const
{
    return m_connection->reconnects();
}

int Database::statementsGivenUp() const
{
    return m_connection->statementsGivenUp();
}

int Database::statementsEnded() const
{
    return m_connection->statementsEnded();
}

void Database::keepLockWait()
{
    if (engine() != Engine::Postgres || m_depth > 0)
        return;
    const qint64 shortWait = ShortTurnWait::current().count();
    const int wait = shortWait >= 0 ? int(std::clamp<qint64>(shortWait, 1, m_settings.busyTimeoutMs)) : 0;
    if (wait == m_lockWait)
        return;
    const QString sql = QStringLiteral("SET lock_timeout = %1").arg(wait);
    guarded(sql, [&] {
        // The call's own watch may have set it already.
        if (wait != m_lockWait)
            runText(sql);
        m_lockWait = wait;
    }, true);
}

int Database::busyPause(void* self, int count)
{
    auto* db = static_cast<Database*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        db->m_busySince = now;
        db->m_busyNotice = std::make_unique<WaitNotice>(std::chrono::milliseconds(db->m_settings.serverNoticeMs),
                                                        std::chrono::milliseconds(db->m_busyWait),
                                                        ServerWaitNotice::Wait::WriteTurn);
    }
    const qint64 left =
        db->m_busyWait - std::chrono::duration_cast<std::chrono::milliseconds>(now - db->m_busySince).count();
    if (left <= 0)
        return 0;
    if (db->m_busyNotice && db->m_busyNotice->cancelled()) {
        db->m_waitCancelled = true;
        return 0;
    }
    // SQLite's own pauses.
    static constexpr int kPausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int last = int(std::size(kPausesMs)) - 1;
    sqlite3_sleep(int(std::min<qint64>(kPausesMs[std::min(count, last)], left)));
    return 1;
}

void Database::checkConnection(const QString& sql, bool writes, bool reads)
{
    if (m_connection->closed())
        return;
    if (m_depth > 0) {
        if (m_cut)
            throw DbError(QString::fromUtf8(Sql::kConnectionLostText), sql, {}, QStringLiteral("08006"));
        return;
    }
    m_connection->check(sql, writes, reads);
}

template <typename Run>
auto Database::guarded(const QString& sql, Run run, bool read) -> decltype(run())
{
    if (m_guarding > 0)
        return run();
    const Nesting nesting(m_guarding);
    // What a loss did to a write outside a transaction depends on whether it was sent: one
    // found lost before (the server ended the idle connection) runs on the new connection.
    const bool write = !read && !sql.isEmpty() && m_depth == 0 && SqlText::mayWrite(sql);
    // The outermost commit may have been carried out when its answer was lost.
    const bool commit = m_depth == 1 && sql == QLatin1String("COMMIT");
    // A read outside a transaction stores nothing: its failure says nothing of what was stored.
    // Known by its text: a session setting run before a save is part of that save.
    const bool readOnly = m_depth == 0 && !sql.isEmpty() && !write && readsOnly(sql);
    checkConnection(sql, write, readOnly);
    shortenBusyWait();
    m_rowsHandedOut = false;
    m_waitCancelled = false;
    // The notice of a busy wait ends with the call.
    struct BusyNoticeEnd {
        std::unique_ptr<WaitNotice>& notice;
        ~BusyNoticeEnd() { notice.reset(); }
    } busyNoticeEnd{m_busyNotice};
    const auto watched = [&] {
        const DatabaseConnection::Watch watch(*m_connection);
        keepLockWait();
        return run();
    };
    // Opens the connection again after a loss, and throws unless the statement may run again.
    const DatabaseConnection::Mark before = m_connection->mark();
    const auto call = write || commit ? DatabaseConnection::Call::Write
                      : readOnly      ? DatabaseConnection::Call::Read
                                      : DatabaseConnection::Call::Other;
    const auto recover = [&](const DbError& e, bool mayRunAgain) {
        if (m_depth > 0)
            m_cut = true;
        m_connection->recover(e, sql, before, call, mayRunAgain && m_depth == 0 && !m_rowsHandedOut);
    };
    // A write refused for a busy database under a short wait tells the thread's scope so; one
    // whose wait was given up through "İptal" says that.
    const auto passOn = [this](const DbError& e) {
        const bool busy = e.message() == QString::fromUtf8(Sql::kBusyText);
        if (busy && ShortTurnWait::current().count() >= 0)
            ShortTurnWait::noteRefused();
        if (busy && m_waitCancelled)
            throw DbError(QString::fromUtf8(Sql::kWaitCancelledText), e.sql(), e.detail(), e.code());
    };
    try {
        return watched();
    } catch (const DbError& e) {
        if (!Sql::connectionLost(e) || m_connection->closed()) {
            passOn(e);
            throw;
        }
        recover(e, true);
    }
    m_rowsHandedOut = false;
    try {
        return watched();
    } catch (const DbError& e) {
        if (!Sql::connectionLost(e) || m_connection->closed())
            throw;
        recover(e, false);
        throw;
    }
}

void Database::close()
{
    if (m_connection->closed())
        return;
    m_keys.reset();
    m_onRollback.clear();
    m_pipeline->forget();
    m_keysHere = false;
    m_cut = false;
    // Closing the side file gives back whatever turn is held.
    m_turn.reset();
    m_connection->close(m_depth > 0);
}

bool Database::turnToTake() const
{
    // A connection inside a transaction begun as text, or still reading the rows of a write,
    // may hold SQLite's lock already: waiting for the turn then could wait for the writer that
    // holds the turn and waits for that lock.
    return m_turn && m_turn->active() && !m_turn->held()
        && (!m_sqlite || (sqlite3_get_autocommit(m_sqlite) != 0 && sqlite3_txn_state(m_sqlite, nullptr) != SQLITE_TXN_WRITE));
}

bool Database::statementWantsTurn(const QString& sql) const
{
    return m_depth == 0 && turnToTake() && SqlText::mayWrite(sql);
}

void Database::acquireTurn(const QString& sql)
{
    const qint64 shortWait = ShortTurnWait::current().count();
    const bool shortened = shortWait >= 0 && shortWait < m_settings.busyTimeoutMs;
    const qint64 wait = shortened ? shortWait : qint64(m_settings.busyTimeoutMs);
    WaitNotice notice(std::chrono::milliseconds(m_settings.serverNoticeMs), std::chrono::milliseconds(wait),
                      ServerWaitNotice::Wait::WriteTurn);
    if (m_turn->acquire(std::chrono::milliseconds(wait), [&notice] { return notice.cancelled(); }))
        return;
    if (shortened)
        ShortTurnWait::noteRefused();
    if (notice.cancelled())
        throw DbError(QString::fromUtf8(Sql::kWaitCancelledText), sql, QStringLiteral("Yazma sırası beklemesi iptal edildi."));
    throw DbError(QString::fromUtf8(Sql::kBusyText), sql, QStringLiteral("Yazma sırası %1 ms içinde alınamadı.").arg(wait));
}

void Database::releaseTurn()
{
    if (m_turn)
        m_turn->release();
}

QSqlDatabase& Database::qdb()
{
    guarded(QString(), [this] {
        sendHeld();
    });
    return m_db;
}

void Database::queue(const QString& sql, const QVariantList& binds)
{
    guarded(sql, [&] {
        if (engine() == Engine::Postgres && inTransaction() && m_pipeline->hold(sql, binds))
            return;
        execute(sql, binds);
    });
}

bool Database::transactionFailed() const
{
    PGconn* pg = engine() == Engine::Postgres ? PostgresPipeline::connectionOf(m_db) : nullptr;
    return pg && PQtransactionStatus(pg) == PQTRANS_INERROR;
}

void Database::command(const QString& sql)
{
    guarded(sql, [&] {
        if (m_pipeline->holding())
            m_pipeline->send(sql);
        else if (m_sqlite && sql == QLatin1String("COMMIT"))
            m_binder->write(m_sqlite, sql, {}); // with the engine's own code of a failure
        else
            query(sql);
    });
}

QSqlQuery Database::query(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        sendHeld();
        const StatementTurn turn(*this, sql);
        // While rows are counted the server's result comes whole, so that its size is known.
        const bool counted = engine() == Engine::Postgres && RowsRead::counting();
        QSqlQuery q = binds.isEmpty() ? runText(sql, !counted) : Sql::exec(m_db, sql, binds, !counted);
        if (counted && q.isSelect())
            RowsRead::resultRead(sql, q.size());
        return q;
    });
}

bool Database::tableExists(const QString& table)
{
    return guarded(table, [&] { return m_dialect->tableExists(qdb(), table); }, true);
}

bool Database::columnExists(const QString& table, const QString& column)
{
    return guarded(table, [&] { return m_dialect->columnExists(qdb(), table, column); }, true);
}

bool Database::indexExists(const QString& table, const QString& index)
{
    return guarded(table, [&] { return m_dialect->indexExists(qdb(), table, index); }, true);
}

int Database::boundValuesLimit() const
{
    if (engine() == Engine::Postgres)
        return 65535;
    // SQLite before 3.32 allowed 999; the handle tells what this build allows.
    return m_sqlite ? sqlite3_limit(m_sqlite, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

int Database::execute(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        // After held statements a write goes in their round trip, and its count comes back.
        int changed = 0;
        if (m_pipeline->holding() && !binds.isEmpty() && SqlText::isWrite(sql) && m_pipeline->sendWith(sql, binds, changed))
            return changed;
        sendHeld();
        const StatementTurn turn(*this, sql);
        if (m_sqlite && !binds.isEmpty()
            && (m_binder->keeps(sql) || (SqlText::isWrite(sql) && SqlText::fixedColumns(sql))))
            return m_binder->write(m_sqlite, sql, binds);
        if (!m_statements->keepable(sql, binds))
            return query(sql, binds).numRowsAffected();
        return m_statements->run(sql, binds, inTransaction(), [](QSqlQuery& q) { return q.numRowsAffected(); });
    });
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        sendHeld();
        const StatementTurn turn(*this, sql);
        auto first = [](QSqlQuery& q) { return q.next() ? q.value(0) : QVariant(); };
        if (!m_statements->keepable(sql, binds)) {
            QSqlQuery q = query(sql, binds);
            return first(q);
        }
        return m_statements->run(sql, binds, inTransaction(), first);
    });
}

bool Database::exists(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        sendHeld();
        const StatementTurn turn(*this, sql);
        if (!m_statements->keepable(sql, binds))
            return query(sql, binds).next();
        return m_statements->run(sql, binds, inTransaction(), [](QSqlQuery& q) { return q.next(); });
    });
}

int Database::forEachRow(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row)
{
    return guarded(sql, [&] {
        sendHeld();
        const StatementTurn turn(*this, sql);
        auto each = [this, &row](QSqlQuery& q) {
            int rows = 0;
            try {
                while (q.next()) {
                    rowHandedOut();
                    row(q);
                    ++rows;
                }
            } catch (...) {
                // The kept statement is reset, as after a whole read.
                q.finish();
                throw;
            }
            return rows;
        };
        if (!m_statements->keepable(sql, binds)) {
            QSqlQuery q = query(sql, binds);
            return each(q);
        }
        return m_statements->run(sql, binds, inTransaction(), each);
    });
}

int Database::forEachNativeRow(const QString& sql, const QVariantList& binds,
                               const std::function<void(const NativeRow&)>& row)
{
    return guarded(sql, [&] {
        // After held statements the read goes in their round trip.
        if (m_pipeline->holding() && PostgresPipeline::connectionOf(m_db))
            return m_pipeline->sendWithRead(sql, binds, [&](const NativeRow& r) {
                rowHandedOut();
                row(r);
            });
        sendHeld();
        const StatementTurn turn(*this, sql);
        if (m_sqlite)
            return m_native->liteRows(m_sqlite, sql, binds, row);
        if (engine() == Engine::Postgres && PostgresPipeline::connectionOf(m_db))
            return m_native->serverRows(sql, binds, inTransaction(), row);
        throw DbError(QStringLiteral("Bağlantı kapalı."), sql, {}, QStringLiteral("08003"));
    });
}

std::optional<Database::ContentMark> Database::contentMark()
{
    if (inTransaction())
        return std::nullopt;
    ContentMark mark;
    const auto add = [&mark](quint64 n) { mark.append(reinterpret_cast<const char*>(&n), sizeof n); };
    add(m_opened);
    if (engine() == Engine::Postgres) {
        // The statement's snapshot names the last transaction that ended and those still running:
        // any commit on the server, of any connection, moves it.
        forEachNativeRow(QStringLiteral("SELECT pg_current_snapshot()::text"), {},
                         [&mark](const NativeRow& r) { mark.append(r.text(0)); });
        pg_conn* pg = PostgresPipeline::connectionOf(m_db);
        if (!pg || PQtransactionStatus(pg) != PQTRANS_IDLE)
            return std::nullopt;
        return mark;
    }
    // The statement begins a read, which sees what other connections committed; the file's own
    // count then follows this connection's writes too, and the changed rows those left uncounted.
    qint64 others = 0;
    forEachNativeRow(QStringLiteral("PRAGMA data_version"), {}, [&others](const NativeRow& r) { others = r.integer(0); });
    unsigned int file = 0;
    if (!m_sqlite || sqlite3_get_autocommit(m_sqlite) == 0
        || sqlite3_file_control(m_sqlite, "main", SQLITE_FCNTL_DATA_VERSION, &file) != SQLITE_OK)
        return std::nullopt;
    add(quint64(others));
    add(file);
    add(quint64(sqlite3_total_changes64(m_sqlite)));
    return mark;
}

QSqlQuery Database::runText(const QString& sql, bool forwardOnly)
{
    QSqlQuery q = Sql::exec(m_db, sql, {}, forwardOnly);
    if (!m_statements->empty() && SqlText::isDdl(sql))
        dropAllKept();
    return q;
}

void Database::begin(const QStringList& statements)
{
    // Begun again as a whole on a connection opened again after a loss.
    guarded(statements.constFirst(), [&] {
        for (const QString& stmt : statements) {
            try {
                query(stmt);
            } catch (...) {
                if (stmt != statements.constFirst())
                    query(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    });
}

void Database::runTransaction(const std::function<void()>& body)
{
    for (int attempt = 1;; ++attempt) {
        try {
            TransactionScope tx(*this);
            body();
            tx.commit();
            return;
        } catch (const DbError& e) {
            if (attempt >= kTransactionTries || inTransaction() || !Sql::conflict(e))
                throw;
            ++m_retried;
        }
    }
}

Database& Database::keyConnection()
{
    if (!inTransaction() || m_dialect->oneWriterAtATime() || m_keysHere)
        return *this;
    if (!m_keys) {
        m_keys = open(m_settings, m_commandTimeout);
        // A key's commit need not wait for the disk: the save that stores the key flushes the
        // log up to its own commit, which comes after this one; a key lost in a crash before
        // that was stored nowhere.
        m_keys->execute(QStringLiteral("SET synchronous_commit = off"));
    }
    return *m_keys;
}

void Database::onRollback(const QString& sql, const QVariantList& binds)
{
    m_onRollback.emplace_back(sql, binds);
}

void Database::keepKeysHere()
{
    m_keysHere = inTransaction();
}

void Database::transactionEnded(bool committed)
{
    m_keysHere = false;
    std::vector<std::pair<QString, QVariantList>> undo;
    undo.swap(m_onRollback);
    if (committed || !m_keys)
        return;
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        try {
            m_keys->execute(it->first, it->second);
        } catch (const DbError&) {
            // What cannot be given back stays a gap in the keys.
        }
    }
}

void Database::dropAllKept()
{
    m_native->clear();
    m_binder->clear();
    m_pipeline->forgetStatements();
    m_statements->clear();
}

void Database::sendHeld()
{
    if (m_pipeline->holding())
        m_pipeline->send(QString());
}

int Database::writesQueued() const
{
    return m_pipeline->writesHeld();
}

int Database::batchesSent() const
{
    return m_pipeline->batchesSent();
}

int Database::statementsKept() const
{
    return m_statements->size();
}


#pragma once

#include "ConnectionSettings.h"
#include "DbError.h"
#include "SqlDialect.h"
#include "SqlErrors.h"
#include "TransactionScope.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DatabaseConnection;
class NativeRow;
class NativeRowStatements;
class PostgresPipeline;
class QtSqlStatements;
class SqliteBinder;
class WaitNotice;
class WriterTurn;
struct sqlite3;

// The one database connection of a program run, with the dialect of its engine.
// Owned by the program's context; every subsystem issues its SQL through it.
// Used on the thread that opened it only.
//
// The connection's life (opening, the checks before a statement, opening again, the bound of
// the server's silence) is DatabaseConnection's; what a caller meets of it is said here.
//
// A statement that fails because the connection was lost (Sql::connectionLost) opens it again,
// with its session set up as at the start and every kept statement prepared afresh at its
// next use. Outside a transaction a read then runs once more (only when no row of it was
// handed out yet); a write that was sent may have been stored before the answer was lost, so
// it is not run again: it throws DbError (Sql::kWriteUnknownText, a code of the lost
// connection), and a caller that can tell its row looks for it before writing again. Inside a
// transaction, the transaction is refused whole: the statement and every later one of it,
// and its commit, throw DbError (Sql::kConnectionLostText) until the outermost scope ends,
// and nothing of it is stored. When the connection cannot be opened again the statement
// throws Sql::kConnectionDownText (a write that was sent: kWriteUnknownDownText), and the next
// statement tries again (after a server that did not answer at all, not before two
// ConnectionSettings::serverSilenceMs passed).
// A read outside a transaction says so instead (kReadLostText, kReadDownText): it stored
// nothing, and a window that reads again right after a save must not say that nothing was.
// A connection the server ended while it was idle is found before a statement outside a
// transaction, or a transaction, is sent, and opened again first: that write runs.
//
// Every wait on the server is bounded by serverSilenceMs: the connection is made within it,
// sent data unacknowledged that long and keepalives unanswered end it, and while a statement
// waits, a server that no longer takes a connection within it is given up (ServerWatch).
// A statement the server itself runs long is bounded by the statement time-out; every statement
// also has an end kept on the program's clock (ConnectionSettings::windowStatementMs on the
// window thread, a ShortTurnWait's wait and a second under one, else the statement time-out and
// a silence), past which it is given up as after a loss and the connection is opened again.
// Under a ShortTurnWait a row lock is waited for no longer than its wait (lock_timeout), then
// the statement throws kBusyText; the server ends a session left idle inside a transaction
// after ConnectionSettings::idleInTransactionMs.
//
// On the embedded engine a file at the path that is no longer the one opened (replaced by
// another, moved away) counts as a lost connection, checked before every write outside a
// transaction and every transaction: nothing is written, the path is opened again, and the
// write throws kConnectionLostText (kConnectionDownText when nothing can be opened there).
// The log and index beside the path belong to every program on either file; while another
// program uses them, they are left alone and every write throws kFileReplacedText until this
// program is started again. The last program on the file that is gone empties the log into
// it when it closes, so that the file at the path never reads the other's log.
//
// On the embedded engine the shared-memory index beside the file, which the engine keeps
// mapped, is checked before every statement outside a transaction and every transaction: one
// that can no longer be written (a file system turned read-only, files made unchangeable) would
// end the program at the engine's next write to it. The connection is then opened again for
// reading only, which reads the index without writing it, and says so on the error output:
// reads go on and writes throw kReadOnlyText; it is opened for writing again once the index
// can be written. When it cannot be opened so either, statements throw kConnectionDownText.
//
// On the embedded engine every write waits for its turn (WriterTurn) before SQLite's lock:
// a transaction from before its BEGIN to after its end, a statement outside a transaction
// that may write (all but SELECT, VALUES, EXPLAIN, PRAGMA reads, VACUUM INTO and
// transaction control) while it runs. Past busyTimeoutMs it throws DbError with kBusyText.
// A wait of the window thread for the turn or for SQLite's lock shows the notice after
// serverNoticeMs (WaitNotice); its "İptal" ends the wait and the write throws
// kWaitCancelledText with nothing of it written.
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
    // Sends the held writes first (see queue), so that what runs on it sees them.
    QSqlDatabase& qdb();
    // True when the embedded engine has the program's own SQL functions (SqliteDialect).
    bool hasDigitsFunction() const { return m_digitsFunction; }

    // Runs a statement with bound values; see Sql::exec. The caller reads the rows, so the
    // statement is prepared for this call only.
    QSqlQuery query(const QString& sql, const QVariantList& binds = {});
    // The three below read their result themselves. A statement with bound values is
    // prepared once per connection and kept for the next call of the same text (on the server
    // one round trip per call instead of three); statements without values, DDL among them,
    // run as text, and so do statements whose columns depend on the table (SELECT *). After
    // DDL the kept statements are dropped, as their plans may be stale; a kept statement that
    // the server finds stale after another program's DDL is prepared again, once.
    // A failed statement is dropped and prepared again at its next call.
    //
    // Runs a statement and gives the number of rows it changed. After held writes (see queue)
    // an INSERT, UPDATE or DELETE with values goes in their round trip.
    int execute(const QString& sql, const QVariantList& binds = {});
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    // True when the statement returns at least one row.
    bool exists(const QString& sql, const QVariantList& binds = {});
    // Calls `row` for each row of the result while it is current and gives the number of rows:
    // for reads repeated often, which then skip the prepare. `row` must not run this same
    // statement again; an exception from it ends the read and passes on.
    int forEachRow(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row);
    // As forEachRow, for the few reads that run every few seconds on every till (the floor's
    // states): the row is read as the engine holds it (NativeRow), through a statement prepared
    // on the engine itself and kept until the connection closes or runs DDL. The columns must be
    // named (no SELECT *). Values bind as execute binds them: null, bool, whole numbers, double,
    // QString, QByteArray; other types bind as their text. `row` must not run this statement nor
    // DDL on this connection. Throws DbError as forEachRow; a plan
    // the server finds stale after DDL is prepared again, once, outside a transaction. After
    // held writes (see queue) the read goes in their round trip, its rows handed out once every
    // answer is in.
    int forEachNativeRow(const QString& sql, const QVariantList& binds, const std::function<void(const NativeRow&)>& row);

    // Runs a write (INSERT, UPDATE, DELETE) whose count of changed rows nobody reads, or a
    // locking read (FOR UPDATE) whose rows nobody reads. Inside a
    // transaction on the server it is held, and the writes held go to the server together in
    // one round trip (libpq pipeline mode) before any other statement of this connection runs,
    // so every read sees them, or with the COMMIT; a rollback forgets them. A held write that
    // fails throws DbError there, with the text and code execute would have given, and the
    // transaction is rolled back as after any failure. Outside a transaction, on SQLite, and
    // with a value of a type other than null, bool, whole numbers, double, QString, QByteArray,
    // QDate, QTime or QDateTime it runs at once, as execute.
    void queue(const QString& sql, const QVariantList& binds = {});
    // How many writes are held now, and how many batches of held writes were sent since the
    // connection opened (for tests).
    int writesQueued() const;
    int batchesSent() const;

    // The most values one statement may bind: SQLite's compiled limit (32766 since 3.32),
    // the server's 65535.
    int boundValuesLimit() const;

    // How many statements were prepared for keeping since the connection opened (for tests).
    int statementsPrepared() const { return m_prepared; }
    // How many prepared statements are kept now for QtSql (reads and the server's writes).
    int statementsKept() const;
    // The most kept at once; the least recently used goes first.
    static constexpr int kKeptStatements = Sql::kKeptStatements;

    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    bool indexExists(const QString& table, const QString& index);

    bool inTransaction() const { return m_depth > 0; }
    // A mark of what the database holds, for a read to be kept while nothing changed: two equal
    // marks mean nothing was committed in between, by this connection or any other, in this
    // program or another. On the server other databases' commits move it too. None inside a
    // transaction, whose writes may yet be rolled back. One small statement (it sends the held
    // writes first).
    using ContentMark = QByteArray;
    std::optional<ContentMark> contentMark();
    // How many times the connection was opened again after it was lost (for tests).
    int reconnects() const;
    // How many statements were given up because the server stopped answering or they reached
    // their end (for tests).
    int statementsGivenUp() const;
    // How many of them reached their end while the server answered pings (for tests).
    int statementsEnded() const;
    // True when the server refuses every statement of the open transaction until it is rolled
    // back (a statement of it failed outside any savepoint still open); never on SQLite.
    bool transactionFailed() const;
    void close();

    // Runs `body` in one transaction and commits it. When the server rolled the transaction
    // back for a conflict (Sql::conflict), the body runs again from the start, at most
    // kTransactionTries times in all, so it must keep nothing of a run that was rolled back.
    // Other failures, and the last conflict, throw. Inside an open transaction it runs once,
    // as a savepoint: only the owner of the outermost transaction can run it all again.
    void runTransaction(const std::function<void()>& body);
    static constexpr int kTransactionTries = 5;
    // How many transactions runTransaction ran again since the connection opened (for tests).
    int transactionsRetried() const { return m_retried; }

    // The connection that takes keys from the counters (ModuleSequencer) for this one. Inside
    // a transaction on the server it is a second connection of its own, opened at the first
    // need, where a key is committed at once: the counter row is then locked for that one
    // statement and not until the save commits, so that saves never wait for each other's
    // counters nor deadlock over two counters taken in opposite orders. SQLite writes one
    // transaction at a time, and outside a transaction nothing is held: this connection then.
    // Throws DbError when the second connection cannot be opened.
    Database& keyConnection();
    // A statement that the key connection runs when this connection's outermost transaction
    // rolls back (a key taken for a save that did not happen is given back); forgotten when it
    // commits. Run in reverse order of registration; their failures are ignored.
    void onRollback(const QString& sql, const QVariantList& binds);
    // The open transaction changed a counter row itself (it made a missing one): until it ends
    // its keys are taken on this connection, as the key connection would wait for that row.
    void keepKeysHere();

private:
    friend class TransactionScope;
    // Opens the connection (DatabaseConnection) without setting up its session.
    Database(const ConnectionSettings& settings, int commandTimeoutSeconds);

    // Runs one public call of this connection, `run`, with the reconnect described above; calls
    // made inside it (one public call running another) pass their failures to the outermost.
    // `read`: the call only reads, whatever its text looks like.
    template <typename Run>
    auto guarded(const QString& sql, Run run, bool read = false) -> decltype(run());
    // Before a statement outside a transaction: a connection known lost or found closed by
    // the server while idle is opened again; throws kConnectionDownText when it cannot be.
    // Inside a transaction cut by a loss it throws kConnectionLostText. Before a write or
    // a transaction (`writes`), a replaced database file is opened again and the write
    // refused with kConnectionLostText. A read outside a transaction (`reads`) that cannot run
    // is refused with kReadDownText.
    void checkConnection(const QString& sql, bool writes = false, bool reads = false);
    // The embedded engine's own busy wait, as short as the thread's ShortTurnWait wants.
    void shortenBusyWait();
    // SQLite's busy handler: pauses as its busy timeout would, and ends on the notice's "İptal".
    static int busyPause(void* self, int count);
    // The server's lock wait (lock_timeout), as short as the thread's ShortTurnWait wants;
    // set outside a transaction only, so that a rollback never takes it back.
    void keepLockWait();
    // What follows the opening of the connection: the engine's handle, the program's functions
    // and the session's settings. Throws DbError.
    void setUpSession();
    // Forgets what is kept of the connection: the held writes, the kept statements, the
    // engine's handle (the connection closes or opens again).
    void forgetSession();
    // Marks that a row was handed to a caller's reader, so that the read is not run again.
    void rowHandedOut() { m_rowsHandedOut = true; }
    // Forgets every kept statement of every way of running one.
    void dropAllKept();
    // Runs a statement without values as text; drops the kept statements after DDL.
    QSqlQuery runText(const QString& sql, bool forwardOnly = true);
    // Sends the held writes, if any, before a statement that is not held.
    void sendHeld();

    // Holds the write turn around one statement outside a transaction, when it wants one.
    class StatementTurn;
    // Whether a statement wants the turn taken for it alone: outside any transaction, and
    // one that may write.
    bool statementWantsTurn(const QString& sql) const;
    // Whether the turn is to be taken for a transaction or statement: the embedded engine,
    // not held yet, and SQLite's lock not had without it.
    bool turnToTake() const;
    // Takes the turn or throws DbError (kBusyText) when busyTimeoutMs passes first.
    void acquireTurn(const QString& sql);
    void releaseTurn();

    // The outermost transaction ended: after a rollback the statements registered with
    // onRollback run; either way they are forgotten and keys go to the key connection again.
    void transactionEnded(bool committed);
    // Runs the statements that begin the outermost transaction, as a whole again on a
    // connection opened again after a loss; a failure after the first rolls back.
    void begin(const QStringList& statements);
    // Runs a command without result (COMMIT, SAVEPOINT, RELEASE): after the held writes, in
    // their round trip.
    void command(const QString& sql);

    ConnectionSettings m_settings;
    int m_commandTimeout = 300;
    std::unique_ptr<SqlDialect> m_dialect;
    // The connection's life: opening, the checks before a statement, opening again after a loss.
    std::unique_ptr<DatabaseConnection> m_connection;
    QSqlDatabase& m_db; // the connection's own
    int m_depth = 0;
    int m_savepoint = 0;
    bool m_digitsFunction = false;
    int m_prepared = 0;
    quint64 m_opened = 0; // sessions set up since the connection was made
    std::unique_ptr<WriterTurn> m_turn; // embedded engine only
    sqlite3* m_sqlite = nullptr;
    std::unique_ptr<Database> m_keys; // the server's key connection, once needed
    std::vector<std::pair<QString, QVariantList>> m_onRollback;
    int m_retried = 0;
    bool m_keysHere = false;
    int m_guarding = 0; // depth of guarded calls
    bool m_rowsHandedOut = false;
    bool m_cut = false;  // the open transaction lost its connection
    int m_busyWait = -1; // the busy wait set on the engine's handle now
    std::chrono::steady_clock::time_point m_busySince; // the busy wait's start
    std::unique_ptr<WaitNotice> m_busyNotice;          // the notice of the busy wait, if any
    bool m_waitCancelled = false; // the call's wait was given up through "İptal"
    int m_lockWait = 0;           // the server's lock_timeout set now (ms; 0: none)
    // The ways of running a statement, each in a file of its own: kept QtSql statements, the
    // SQLite writes bound on the engine, the server's held writes, the native rows' reads.
    std::unique_ptr<QtSqlStatements> m_statements;
    std::unique_ptr<SqliteBinder> m_binder;
    std::unique_ptr<PostgresPipeline> m_pipeline;
    std::unique_ptr<NativeRowStatements> m_native;
};


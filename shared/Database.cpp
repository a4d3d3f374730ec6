#include "Database.h"

#include "PrivateFiles.h"
#include "RowsRead.h"
#include "SqliteDialect.h"
#include "WriterTurn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The connection's own libpq handle, or null.
PGconn* serverHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Named after the struct behind libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace

namespace Sql {

// SQLite's "database schema has changed": another program changed the schema while this
// statement was being prepared or started. The statement did nothing, and a fresh one sees
// the new schema, so it is run again.
bool schemaChanged(const QSqlDatabase& db, const QSqlError& e)
{
    return db.driverName() == QLatin1String("QSQLITE")
           && (e.nativeErrorCode() == QLatin1String("17")
               || e.databaseText().contains(QLatin1String("database schema has changed")));
}

bool busy(const QSqlDatabase& db, const QSqlError& e)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return false;
    bool numeric = false;
    const int code = e.nativeErrorCode().toInt(&numeric);
    return (numeric && (code & 0xff) == SQLITE_BUSY) || e.databaseText().contains(QLatin1String("database is locked"));
}

namespace {

// SQLite's codes that say the file could not be read, opened or written.
bool fileLost(int code)
{
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_FULL:
        return true;
    default:
        return false;
    }
}

bool lostCode(const QString& code)
{
    // SQLite's codes are numbers of at most four digits; the server's are five characters.
    bool numeric = false;
    const int number = code.toInt(&numeric);
    if (numeric && code.size() < 5)
        return fileLost(number);
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03");
}

// Without a code of its own a lost server connection carries "connection failure".
constexpr char kLostCode[] = "08006";

} // namespace

bool connectionLost(const QSqlDatabase& db, const QSqlError& e)
{
    if (db.driverName() == QLatin1String("QSQLITE")) {
        bool numeric = false;
        const int code = e.nativeErrorCode().toInt(&numeric);
        return numeric && fileLost(code);
    }
    if (lostCode(e.nativeErrorCode()))
        return true;
    PGconn* pg = serverHandle(db);
    return pg ? PQstatus(pg) != CONNECTION_OK : !db.isOpen();
}

bool connectionLost(const DbError& e)
{
    return lostCode(e.code());
}

DbError failure(const QSqlDatabase& db, const QSqlError& e, const QString& sql)
{
    if (busy(db, e))
        return DbError(QString::fromUtf8(kBusyText), sql, e.text(), e.nativeErrorCode());
    if (connectionLost(db, e)) {
        const QString code = lostCode(e.nativeErrorCode()) ? e.nativeErrorCode() : QString::fromLatin1(kLostCode);
        return DbError(QString::fromUtf8(kConnectionCutText), sql, e.text(), code);
    }
    return DbError(e.text(), sql, {}, e.nativeErrorCode());
}

bool conflict(const DbError& e)
{
    return e.code() == QLatin1String("40P01") || e.code() == QLatin1String("40001");
}

namespace {

bool runOnce(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    if (binds.isEmpty()) {
        // Without values the text runs as it is: the server cannot prepare statements such
        // as SET, BEGIN or CREATE.
        return q.exec(sql);
    }
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds, bool forwardOnly)
{
    constexpr int kSchemaTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlQuery q(db);
        q.setForwardOnly(forwardOnly);
        if (runOnce(q, sql, binds))
            return q;
        const QSqlError e = q.lastError();
        if (attempt >= kSchemaTries || !schemaChanged(db, e))
            throw failure(db, e, sql);
    }
}

} // namespace Sql

namespace {

// A kept statement on the server whose plan no longer fits the tables ("cached plan must not
// change result type" after a column was added or dropped by another program) or that the
// server no longer knows. A fresh one works.
bool staleOnServer(const QSqlDatabase& db, const QSqlError& e)
{
    return db.driverName() == QLatin1String("QPSQL")
           && (e.nativeErrorCode() == QLatin1String("0A000") || e.nativeErrorCode() == QLatin1String("26000"));
}

// The "?" placeholders of a statement as the server's $1, $2, ...; a "?" inside a quoted
// literal or name stays. `count` is the number of placeholders.
QByteArray numberedPlaceholders(const QString& sql, int& count)
{
    QString out;
    out.reserve(sql.size() + 32);
    QChar quote;
    count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote closes and opens again, which comes to the same.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++count);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// An INSERT, UPDATE or DELETE, whose count of changed rows is all its result.
bool isWrite(const QString& sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char* word : {"INSERT", "UPDATE", "DELETE"}) {
        const QLatin1StringView w(word);
        if (text.startsWith(w, Qt::CaseInsensitive) && text.size() > w.size() && text.at(w.size()).isSpace())
            return !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
    }
    return false;
}

constexpr unsigned kByteaType = 17;
constexpr unsigned kTimestampTzType = 1184;
// Held writes sent at once at most; a longer run of them goes in several batches, so that
// neither side's buffers fill while the other waits.
constexpr size_t kMostQueued = 512;

// Statements that change the schema; what was prepared before them may be stale.
bool isDdl(const QString& sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char* word : {"CREATE", "ALTER", "DROP"}) {
        const QLatin1StringView w(word);
        if (text.startsWith(w, Qt::CaseInsensitive) && (text.size() == w.size() || text.at(w.size()).isSpace()))
            return true;
    }
    return false;
}

// Whether the result columns of a statement are fixed by its text. A star takes the columns
// the table has when it runs, and Qt's SQLite driver cannot run a kept statement whose columns
// changed under it (another program added one): such statements are prepared for each call.
bool fixedColumns(const QString& sql)
{
    static const QRegularExpression star(QStringLiteral("(^|[\\s,])(\\w+\\.)?\\*\\s*(,|FROM\\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !star.match(sql).hasMatch();
}

bool firstWordIs(QStringView word, const char* keyword)
{
    return word.compare(QLatin1StringView(keyword), Qt::CaseInsensitive) == 0;
}

// Whether a statement may write, by its first word. Transaction control is left out: a
// TransactionScope takes the turn itself, and a transaction begun as text takes SQLite's
// lock without it. Settings of the connection (PRAGMA x = y) count as writes, which costs
// nothing when nobody else writes.
bool mayWrite(const QString& sql)
{
    QStringView text = QStringView(sql).trimmed();
    while (text.startsWith(QLatin1Char('(')))
        text = text.mid(1).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QStringView word = text.left(end);
    for (const char* read : {"SELECT", "VALUES", "EXPLAIN", "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (firstWordIs(word, read))
            return false;
    if (firstWordIs(word, "PRAGMA"))
        return text.contains(QLatin1Char('='));
    if (firstWordIs(word, "VACUUM")) {
        // VACUUM INTO copies the database out (the backup) and only reads it.
        static const QRegularExpression into(QStringLiteral("^VACUUM\\s+(\\w+\\s+)?INTO\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        return !into.match(text.toString()).hasMatch();
    }
    return true;
}

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("ordolin-%1").arg(++counter);
}

// The embedded database holds the outside services' passwords: it and its side files are
// readable by their owner only. A new file is created so before SQLite opens it (the side
// files take the database file's mode); one made under a looser mode by an older version is
// tightened. A file of another owner keeps its mode.
void keepPrivate(const QString& path)
{
    if (path == QLatin1String(":memory:"))
        return;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd); // an empty file is an empty database to SQLite
    for (const char* suffix : {"", "-wal", "-shm"})
        PrivateFiles::Tighten(path + QLatin1String(suffix));
}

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

// Binds one value at `at` (from 1) as QtSql's SQLite driver binds it, so that a row is stored
// the same whichever way it was written: a null string or byte array and an invalid date, time
// or date-time as NULL, int and bool as int, unsigned int and 64-bit as int64, double as real,
// bytes as a blob, a date-time as ISO text with milliseconds, a time as "hh:mm:ss.zzz", any
// other type as its text. Strings and bytes are not copied: `v` must outlive the statement's
// next reset.
int bindLite(sqlite3_stmt* s, int at, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(s, at);
    const auto copied = [s, at](const QString& text) {
        return sqlite3_bind_text16(s, at, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
    };
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString* text = static_cast<const QString*>(v.constData());
        if (text->isNull())
            return sqlite3_bind_null(s, at);
        return sqlite3_bind_text16(s, at, text->unicode(), int(text->size() * qsizetype(sizeof(QChar))), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray* bytes = static_cast<const QByteArray*>(v.constData());
        if (bytes->isNull())
            return sqlite3_bind_null(s, at);
        return sqlite3_bind_blob(s, at, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(s, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(s, at, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(s, at, v.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime* time = static_cast<const QDateTime*>(v.constData());
        return time->isValid() ? copied(time->toString(Qt::ISODateWithMs)) : sqlite3_bind_null(s, at);
    }
    case QMetaType::QTime: {
        const QTime* time = static_cast<const QTime*>(v.constData());
        return time->isValid() ? copied(time->toString(QStringLiteral("hh:mm:ss.zzz"))) : sqlite3_bind_null(s, at);
    }
    case QMetaType::QDate:
        if (!static_cast<const QDate*>(v.constData())->isValid())
            return sqlite3_bind_null(s, at);
        break;
    default:
        break;
    }
    return copied(v.toString());
}

QString driverError(const QSqlDatabase& db)
{
    const QSqlError e = db.lastError();
    QString text = e.driverText();
    if (!e.databaseText().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + e.databaseText();
    return maskPassword(text.trimmed());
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

Database::Database(const ConnectionSettings& settings, std::unique_ptr<SqlDialect> dialect, QSqlDatabase db, QString name)
    : m_settings(settings), m_dialect(std::move(dialect)), m_db(std::move(db)), m_connectionName(std::move(name))
{
}

namespace {

// A save runs inside savepoints, and SQLite keeps the pages' old images of each one in a
// statement journal, written to a temporary file once it passes 64 KiB: a delivered order
// created, wrote and removed such a file at every save. Up to 16 MiB they stay in memory. The
// setting is the library's, so it is made before its first connection (a call after that is
// refused and changes nothing).
void keepStatementJournalsInMemory()
{
    static const int once = [] {
        constexpr int kSpillBytes = 16 << 20;
        return sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kSpillBytes);
    }();
    (void)once;
}

} // namespace

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings, int commandTimeoutSeconds)
{
    const QString name = nextConnectionName();
    const Engine engine = settings.kind == ConnectionSettings::Kind::Server ? Engine::Postgres : Engine::Sqlite;
    std::unique_ptr<SqlDialect> dialect = SqlDialect::create(engine);
    QString failure;
    {
        QSqlDatabase db;
        if (engine == Engine::Sqlite) {
            const QFileInfo file(settings.embeddedPath);
            if (settings.embeddedPath.trimmed().isEmpty() || !file.absoluteDir().exists()) {
                failure = QStringLiteral("Veri tabanı dosyasının klasörü bulunamadı.");
            } else {
                keepPrivate(settings.embeddedPath);
                keepStatementJournalsInMemory();
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(settings.embeddedPath);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs));
            }
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            if (!settings.host.isEmpty())
                db.setHostName(settings.host);
            if (settings.port > 0)
                db.setPort(settings.port);
            if (!settings.databaseName.isEmpty())
                db.setDatabaseName(settings.databaseName);
            if (!settings.user.isEmpty())
                db.setUserName(settings.user);
            if (!settings.password.isEmpty())
                db.setPassword(settings.password);
            QStringList opts = settings.options;
            if (!settings.connectionString.contains(QLatin1String("connect_timeout"), Qt::CaseInsensitive))
                opts << QStringLiteral("connect_timeout=15");
            db.setConnectOptions(opts.join(QLatin1Char(';')));
        }
        if (failure.isEmpty() && !db.open())
            failure = driverError(db);
    }
    if (failure.isEmpty()) {
        std::unique_ptr<Database> out(new Database(settings, std::move(dialect), QSqlDatabase::database(name, false), name));
        out->m_commandTimeout = commandTimeoutSeconds;
        if (engine == Engine::Sqlite) {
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
    QSqlDatabase::removeDatabase(name);
    throw DbError(failure);
}

Database::~Database()
{
    close();
}

void Database::setUpSession()
{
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
}

namespace {

// Counts the calls of a connection in progress while one runs.
struct Nesting {
    explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    int& m_depth;
};

QString driverWords(const DbError& e)
{
    return e.detail().isEmpty() ? e.message() : e.detail();
}

} // namespace

bool Database::reopen()
{
    const Nesting nesting(m_guarding);
    m_queued.clear();
    m_begin.clear();
    dropAllKept();
    m_sqlite = nullptr;
    m_db.close();
    // A file that is gone (a share no longer mounted) is not made anew and empty.
    if (engine() == Engine::Sqlite && !QFileInfo::exists(m_settings.embeddedPath))
        return false;
    if (!m_db.open())
        return false;
    try {
        setUpSession();
    } catch (const DbError&) {
        dropAllKept();
        m_sqlite = nullptr;
        m_db.close();
        return false;
    }
    m_down = false;
    ++m_reconnects;
    return true;
}

bool Database::serverClosed()
{
    if (engine() != Engine::Postgres)
        return false;
    PGconn* pg = serverHandle(m_db);
    if (!pg)
        return true;
    if (PQstatus(pg) != CONNECTION_OK)
        return true;
    if (PQpipelineStatus(pg) != PQ_PIPELINE_OFF)
        return false;
    // What the driver left of a forward-only result goes first, as before held writes.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    }
    if (PQtransactionStatus(pg) != PQTRANS_IDLE)
        return PQstatus(pg) != CONNECTION_OK;
    // What the server sent to an idle connection is read without waiting (the notice that it
    // ends the session); the end of the stream behind it then shows on the socket. Over TLS
    // libpq itself cannot tell that end from data still to come.
    for (int i = 0; i < 3 && PQstatus(pg) == CONNECTION_OK; ++i) {
        if (PQconsumeInput(pg) != 1)
            break;
        pollfd socket{PQsocket(pg), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, 0) != 1)
            return PQstatus(pg) != CONNECTION_OK;
        if (socket.revents & (POLLHUP | POLLERR))
            return true;
        char byte = 0;
        const ssize_t peeked = ::recv(socket.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
    }
    return PQstatus(pg) != CONNECTION_OK;
}

void Database::checkConnection(const QString& sql)
{
    if (m_connectionName.isEmpty())
        return;
    if (m_depth > 0) {
        if (m_cut)
            throw DbError(QString::fromUtf8(Sql::kConnectionLostText), sql, {}, QStringLiteral("08006"));
        return;
    }
    if ((m_down || serverClosed()) && !reopen()) {
        m_down = true;
        throw DbError(QString::fromUtf8(Sql::kConnectionDownText), sql, driverError(m_db), QStringLiteral("08006"));
    }
}

template <typename Run>
auto Database::guarded(const QString& sql, Run run) -> decltype(run())
{
    if (m_guarding > 0)
        return run();
    const Nesting nesting(m_guarding);
    checkConnection(sql);
    m_rowsHandedOut = false;
    // Opens the connection again after a loss, and throws unless the statement may run again.
    const auto recover = [this, &sql](const DbError& e, bool mayRunAgain) {
        if (m_depth > 0)
            m_cut = true;
        if (!reopen()) {
            m_down = true;
            throw DbError(QString::fromUtf8(Sql::kConnectionDownText), sql, driverWords(e), e.code());
        }
        if (!mayRunAgain || m_depth > 0 || m_rowsHandedOut)
            throw DbError(QString::fromUtf8(Sql::kConnectionLostText), sql, driverWords(e), e.code());
    };
    try {
        return run();
    } catch (const DbError& e) {
        if (!Sql::connectionLost(e) || m_connectionName.isEmpty())
            throw;
        recover(e, true);
    }
    m_rowsHandedOut = false;
    try {
        return run();
    } catch (const DbError& e) {
        if (!Sql::connectionLost(e) || m_connectionName.isEmpty())
            throw;
        recover(e, false);
        throw;
    }
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    m_keys.reset();
    m_onRollback.clear();
    m_queued.clear();
    m_begin.clear();
    m_keysHere = false;
    m_cut = false;
    m_down = false;
    // Closing the side file gives back whatever turn is held.
    m_turn.reset();
    m_sqlite = nullptr;
    dropAllKept();
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

template <typename Read>
auto Database::runKept(const QString& sql, const QVariantList& binds, Read read)
{
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlError error;
        const KeptList::iterator it = keptStatement(sql, error);
        if (it != m_statements.end()) {
            QSqlQuery& q = it->query;
            for (qsizetype i = 0; i < binds.size(); ++i)
                q.bindValue(int(i), binds.at(i));
            if (q.exec()) {
                if (engine() == Engine::Postgres && q.isSelect())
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
            if (engine() == Engine::Sqlite || staleOnServer(m_db, error))
                dropKept(it);
        }
        // A stale plan is found before the statement does anything, so a fresh one is tried
        // once; inside a transaction the server has aborted the transaction already.
        const bool again = Sql::schemaChanged(m_db, error) || (attempt == 1 && staleOnServer(m_db, error) && !inTransaction());
        if (attempt >= kTries || !again)
            throw Sql::failure(m_db, error, sql);
    }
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
    return m_depth == 0 && turnToTake() && mayWrite(sql);
}

void Database::acquireTurn(const QString& sql)
{
    const qint64 shortWait = ShortTurnWait::current().count();
    const bool shortened = shortWait >= 0 && shortWait < m_settings.busyTimeoutMs;
    const qint64 wait = shortened ? shortWait : qint64(m_settings.busyTimeoutMs);
    if (m_turn->acquire(std::chrono::milliseconds(wait)))
        return;
    if (shortened)
        ShortTurnWait::noteRefused();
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
        if (holding())
            sendQueued(QString());
    });
    return m_db;
}

bool Database::toServerValue(const QVariant& v, ServerValue& out)
{
    if (!v.isValid() || v.isNull()) {
        out.null = true;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.bytes = v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        return true;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        out.bytes = QByteArray::number(v.toLongLong());
        return true;
    case QMetaType::ULongLong:
        out.bytes = QByteArray::number(v.toULongLong());
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            out.bytes = QByteArrayLiteral("NaN");
        else if (std::isinf(d))
            out.bytes = d < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
        else
            out.bytes = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        out.null = text.isNull();
        out.bytes = text.toUtf8();
        return true;
    }
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
        out.null = bytes.isNull();
        out.bytes = bytes;
        out.type = kByteaType;
        out.format = 1;
        return true;
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        out.null = !date.isValid();
        out.bytes = date.toString(Qt::ISODate).toLatin1();
        return true;
    }
    case QMetaType::QTime: {
        const QTime time = v.toTime();
        out.null = !time.isValid();
        out.bytes = time.toString(Qt::ISODateWithMs).toLatin1();
        return true;
    }
    case QMetaType::QDateTime: {
        // With its offset from UTC, read as a moment and turned into the column's type by the
        // server's time zone, as QtSql sends it.
        const QDateTime moment = v.toDateTime();
        out.null = !moment.isValid();
        out.bytes = moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
        out.type = kTimestampTzType;
        return true;
    }
    default:
        return false;
    }
}

bool Database::toServer(const QVariantList& binds, std::vector<ServerValue>& out)
{
    out.resize(size_t(binds.size()));
    for (qsizetype i = 0; i < binds.size(); ++i)
        if (!toServerValue(binds.at(i), out[size_t(i)]))
            return false;
    return true;
}

void Database::queue(const QString& sql, const QVariantList& binds)
{
    guarded(sql, [&] {
        if (engine() == Engine::Postgres && inTransaction()) {
            Queued held{sql, binds, {}};
            if (toServer(binds, held.values)) {
                if (m_queued.size() >= kMostQueued)
                    sendQueued(QString());
                m_queued.push_back(std::move(held));
                return;
            }
        }
        execute(sql, binds);
    });
}

bool Database::transactionFailed() const
{
    PGconn* pg = engine() == Engine::Postgres ? serverHandle(m_db) : nullptr;
    return pg && PQtransactionStatus(pg) == PQTRANS_INERROR;
}

void Database::command(const QString& sql)
{
    guarded(sql, [&] {
        if (holding())
            sendQueued(sql);
        else
            query(sql);
    });
}

int Database::sendQueued(const QString& tail)
{
    std::vector<Queued> held;
    held.swap(m_queued);
    const QString begin = std::exchange(m_begin, QString());
    PGconn* pg = serverHandle(m_db);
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
            query(begin);
        int changed = 0;
        for (const Queued& q : held)
            changed = execute(q.sql, q.binds);
        if (!tail.isEmpty())
            query(tail);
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
        QByteArray name = m_pipelineStatements.value(q.sql);
        const bool kept = !name.isEmpty();
        if (!kept) {
            // A count that does not match the values is the server's to refuse, as for execute.
            int count = 0;
            const QByteArray text = numberedPlaceholders(q.sql, count);
            name = QByteArrayLiteral("ordolin_w") + QByteArray::number(++m_pipelineNames);
            types.assign(q.values.size(), 0);
            for (size_t i = 0; i < q.values.size(); ++i)
                types[i] = q.values[i].type;
            sendFailed = PQsendPrepare(pg, name.constData(), text.constData(), int(types.size()), types.data()) != 1;
            sent.push_back({&q.sql, name});
        }
        values.clear();
        lengths.clear();
        formats.clear();
        for (const ServerValue& v : q.values) {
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
            m_pipelineStatements.insert(*sent[index].sql, sent[index].prepared);
        // A kept statement that failed is prepared afresh next time, in case it went stale.
        if (status == PGRES_FATAL_ERROR && index < sent.size() && sent[index].kept)
            m_pipelineStatements.remove(*sent[index].sql);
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

QSqlQuery Database::query(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        if (holding())
            sendQueued(QString());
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
    return guarded(table, [&] { return m_dialect->tableExists(qdb(), table); });
}

bool Database::columnExists(const QString& table, const QString& column)
{
    return guarded(table, [&] { return m_dialect->columnExists(qdb(), table, column); });
}

bool Database::indexExists(const QString& table, const QString& index)
{
    return guarded(table, [&] { return m_dialect->indexExists(qdb(), table, index); });
}

int Database::boundValuesLimit() const
{
    if (engine() == Engine::Postgres)
        return 65535;
    // SQLite before 3.32 allowed 999; the handle tells what this build allows.
    return m_sqlite ? sqlite3_limit(m_sqlite, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

bool Database::keepable(const QString& sql, const QVariantList& binds) const
{
    return !binds.isEmpty() && (m_keptBySql.contains(sql) || fixedColumns(sql));
}

int Database::execute(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        // After held statements a write goes in their round trip, and its count comes back.
        if (holding() && !binds.isEmpty() && isWrite(sql)) {
            Queued last{sql, binds, {}};
            if (toServer(binds, last.values)) {
                m_queued.push_back(std::move(last));
                return sendQueued(QString());
            }
        }
        if (holding())
            sendQueued(QString());
        const StatementTurn turn(*this, sql);
        if (m_sqlite && !binds.isEmpty() && (m_liteWriteBySql.contains(sql) || (isWrite(sql) && fixedColumns(sql))))
            return liteWrite(sql, binds);
        if (!keepable(sql, binds))
            return query(sql, binds).numRowsAffected();
        return runKept(sql, binds, [](QSqlQuery& q) { return q.numRowsAffected(); });
    });
}

int Database::liteWrite(const QString& sql, const QVariantList& binds)
{
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlError error;
        if (sqlite3_stmt* const s = liteWriteStatement(sql, error)) {
            if (sqlite3_bind_parameter_count(s) != binds.size())
                throw DbError(QStringLiteral("Parameter count mismatch"), sql);
            int rc = SQLITE_OK;
            for (qsizetype i = 0; i < binds.size() && rc == SQLITE_OK; ++i)
                rc = bindLite(s, int(i) + 1, binds.at(i));
            const bool bound = rc == SQLITE_OK;
            if (bound) {
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                }
            }
            if (rc == SQLITE_DONE) {
                const int changed = sqlite3_changes(m_sqlite);
                // The values bound point into `binds`.
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
                return changed;
            }
            error = QSqlError(bound ? QStringLiteral("Unable to fetch row") : QStringLiteral("Unable to bind parameters"),
                              QString::fromUtf8(sqlite3_errmsg(m_sqlite)),
                              bound ? QSqlError::ConnectionError : QSqlError::StatementError, QString::number(rc));
            dropLiteWrite(sql);
        }
        if (attempt >= kTries || !Sql::schemaChanged(m_db, error))
            throw Sql::failure(m_db, error, sql);
    }
}

sqlite3_stmt* Database::liteWriteStatement(const QString& sql, QSqlError& error)
{
    const auto found = m_liteWriteBySql.constFind(sql);
    if (found != m_liteWriteBySql.constEnd()) {
        m_liteWrites.splice(m_liteWrites.begin(), m_liteWrites, *found);
        return m_liteWrites.front().second;
    }
    sqlite3_stmt* s = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v3(m_sqlite, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))),
                                        SQLITE_PREPARE_PERSISTENT, &s, &tail);
    const bool alone =
        !tail || QStringView(static_cast<const QChar*>(tail), sql.constData() + sql.size()).trimmed().isEmpty();
    if (rc != SQLITE_OK || !s || !alone) {
        error = rc != SQLITE_OK || !s
            ? QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(m_sqlite)),
                        QSqlError::StatementError, QString::number(rc))
            : QSqlError(QStringLiteral("Unable to execute multiple statements at a time"), QString(),
                        QSqlError::StatementError, QString::number(SQLITE_MISUSE));
        sqlite3_finalize(s);
        return nullptr;
    }
    ++m_prepared;
    m_liteWrites.emplace_front(sql, s);
    m_liteWriteBySql.insert(sql, m_liteWrites.begin());
    if (m_liteWrites.size() > size_t(kKeptStatements))
        dropLiteWrite(m_liteWrites.back().first);
    return s;
}

void Database::dropLiteWrite(const QString& sql)
{
    const auto found = m_liteWriteBySql.constFind(sql);
    if (found == m_liteWriteBySql.constEnd())
        return;
    const auto it = *found;
    m_liteWriteBySql.erase(found);
    sqlite3_finalize(it->second);
    m_liteWrites.erase(it);
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        if (holding())
            sendQueued(QString());
        const StatementTurn turn(*this, sql);
        auto first = [](QSqlQuery& q) { return q.next() ? q.value(0) : QVariant(); };
        if (!keepable(sql, binds)) {
            QSqlQuery q = query(sql, binds);
            return first(q);
        }
        return runKept(sql, binds, first);
    });
}

bool Database::exists(const QString& sql, const QVariantList& binds)
{
    return guarded(sql, [&] {
        if (holding())
            sendQueued(QString());
        const StatementTurn turn(*this, sql);
        if (!keepable(sql, binds))
            return query(sql, binds).next();
        return runKept(sql, binds, [](QSqlQuery& q) { return q.next(); });
    });
}

int Database::forEachRow(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row)
{
    return guarded(sql, [&] {
        if (holding())
            sendQueued(QString());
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
        if (!keepable(sql, binds)) {
            QSqlQuery q = query(sql, binds);
            return each(q);
        }
        return runKept(sql, binds, each);
    });
}

int Database::forEachNativeRow(const QString& sql, const QVariantList& binds,
                               const std::function<void(const NativeRow&)>& row)
{
    return guarded(sql, [&] {
        if (holding())
            sendQueued(QString());
        const StatementTurn turn(*this, sql);
        if (m_sqlite)
            return nativeLiteRows(sql, binds, row);
        if (engine() == Engine::Postgres && serverHandle(m_db))
            return nativeServerRows(sql, binds, row);
        throw DbError(QStringLiteral("Bağlantı kapalı."), sql, {}, QStringLiteral("08003"));
    });
}

int Database::nativeLiteRows(const QString& sql, const QVariantList& binds,
                             const std::function<void(const NativeRow&)>& row)
{
    const auto fail = [this, &sql](int rc) {
        throw Sql::failure(m_db, QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(m_sqlite)),
                                           QSqlError::StatementError, QString::number(rc)),
                           sql);
    };
    sqlite3_stmt*& s = m_nativeLite[sql];
    if (!s) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(m_sqlite, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(s);
            m_nativeLite.remove(sql);
            fail(rc);
        }
        ++m_prepared;
    }
    sqlite3_stmt* const statement = s;
    // Reset however the read ends, so that the statement holds no read lock until its next use.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{statement};
    for (qsizetype i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds.at(i);
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(statement, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(statement, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(statement, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(statement, at, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(statement, at, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
    const NativeRow current(statement, nullptr);
    int rows = 0;
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        rowHandedOut();
        row(current);
        ++rows;
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return rows;
}

int Database::nativeServerRows(const QString& sql, const QVariantList& binds,
                               const std::function<void(const NativeRow&)>& row)
{
    PGconn* pg = serverHandle(m_db);
    // What the driver left of a forward-only result goes first, as before held writes.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE && PQpipelineStatus(pg) == PQ_PIPELINE_OFF) {
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    }
    std::vector<ServerValue> values;
    if (!toServer(binds, values)) {
        // A type without its own conversion goes as its text, as SQLite binds it.
        values.resize(size_t(binds.size()));
        for (qsizetype i = 0; i < binds.size(); ++i)
            if (!toServerValue(binds.at(i), values[size_t(i)]))
                values[size_t(i)] = {binds.at(i).toString().toUtf8(), false, 0, 0};
    }
    std::vector<const char*> texts;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    for (const ServerValue& v : values) {
        texts.push_back(v.null ? nullptr : v.bytes.constData());
        lengths.push_back(int(v.bytes.size()));
        formats.push_back(v.format);
        types.push_back(v.type);
    }
    const auto failure = [this, &sql](PGresult* r) {
        const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        const QString message =
            QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(serverHandle(m_db))).trimmed();
        PQclear(r);
        return QSqlError(QStringLiteral("Unable to create query"), message, QSqlError::StatementError, code);
    };
    for (int attempt = 1;; ++attempt) {
        QByteArray name = m_nativeServer.value(sql);
        if (name.isEmpty()) {
            int count = 0;
            const QByteArray text = numberedPlaceholders(sql, count);
            name = QByteArrayLiteral("ordolin_r") + QByteArray::number(++m_pipelineNames);
            PGresult* r = PQprepare(pg, name.constData(), text.constData(), int(types.size()), types.data());
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                throw Sql::failure(m_db, failure(r), sql);
            PQclear(r);
            ++m_prepared;
            m_nativeServer.insert(sql, name);
        }
        PGresult* r = PQexecPrepared(pg, name.constData(), int(texts.size()), texts.data(), lengths.data(),
                                     formats.data(), 0);
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            const std::unique_ptr<PGresult, void (*)(PGresult*)> result(r, PQclear);
            const int count = PQntuples(r);
            RowsRead::resultRead(sql, count);
            NativeRow current(nullptr, r);
            if (count > 0)
                rowHandedOut();
            for (; current.m_row < count; ++current.m_row)
                row(current);
            return count;
        }
        const QSqlError error = failure(r);
        // A plan made stale by DDL fails before it does anything: prepared afresh once, where
        // no transaction was aborted by it.
        if (staleOnServer(m_db, error)) {
            m_nativeServer.remove(sql);
            if (attempt == 1 && !inTransaction())
                continue;
        }
        throw Sql::failure(m_db, error, sql);
    }
}

QSqlQuery Database::runText(const QString& sql, bool forwardOnly)
{
    QSqlQuery q = Sql::exec(m_db, sql, {}, forwardOnly);
    if (!m_statements.empty() && isDdl(sql))
        dropAllKept();
    return q;
}

Database::KeptList::iterator Database::keptStatement(const QString& sql, QSqlError& error)
{
    const auto found = m_keptBySql.constFind(sql);
    if (found != m_keptBySql.constEnd()) {
        m_statements.splice(m_statements.begin(), m_statements, *found);
        return m_statements.begin();
    }
    QSqlQuery q(m_db);
    // SQLite steps row by row and is reset after reading; the server's result comes whole,
    // so that nothing of it is left pending on the connection after the call.
    q.setForwardOnly(engine() == Engine::Sqlite);
    if (!q.prepare(sql)) {
        error = q.lastError();
        return m_statements.end();
    }
    ++m_prepared;
    m_statements.push_front({sql, std::move(q)});
    m_keptBySql.insert(sql, m_statements.begin());
    if (m_statements.size() > size_t(kKeptStatements))
        dropKept(std::prev(m_statements.end()));
    return m_statements.begin();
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

void Database::dropKept(KeptList::iterator it)
{
    m_keptBySql.remove(it->sql);
    m_statements.erase(it);
}

void Database::dropAllKept()
{
    for (sqlite3_stmt* s : std::as_const(m_nativeLite))
        sqlite3_finalize(s);
    m_nativeLite.clear();
    for (const auto& [sql, s] : m_liteWrites)
        sqlite3_finalize(s);
    m_liteWrites.clear();
    m_liteWriteBySql.clear();
    m_nativeServer.clear();
    m_pipelineStatements.clear();
    m_keptBySql.clear();
    m_statements.clear();
}

TransactionScope::TransactionScope(Database& db, const QString& exclusiveName) : m_db(db)
{
    if (m_db.m_depth == 0) {
        const QStringList begin = m_db.dialect().beginTransaction(exclusiveName);
        // A connection that the server closed while idle is opened again before the
        // transaction rather than refusing it at its first statement.
        m_db.checkConnection(begin.constFirst());
        // The turn first: a transaction that cannot have it has begun nothing.
        if (m_db.turnToTake()) {
            m_db.acquireTurn(begin.constFirst());
            m_turn = true;
        }
        // On the server a plain BEGIN waits for the transaction's first statement, and goes
        // in its round trip when that one is held or a write.
        if (m_db.engine() == Engine::Postgres && begin.size() == 1) {
            m_db.m_begin = begin.constFirst();
            ++m_db.m_depth;
            return;
        }
        try {
            // Begun again as a whole on a connection opened again after a loss.
            m_db.guarded(begin.constFirst(), [&] {
                for (const QString& stmt : begin) {
                    try {
                        m_db.query(stmt);
                    } catch (...) {
                        if (stmt != begin.constFirst())
                            m_db.query(QStringLiteral("ROLLBACK"));
                        throw;
                    }
                }
            });
        } catch (...) {
            if (m_turn)
                m_db.releaseTurn();
            throw;
        }
    } else {
        m_savepoint = QStringLiteral("sp_%1").arg(++m_db.m_savepoint);
        m_db.command(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++m_db.m_depth;
}

TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    --m_db.m_depth;
    // What was held since this scope began is rolled back unsent: whatever began an inner
    // scope sent what was held before it.
    m_db.m_queued.clear();
    // A transaction cut by a lost connection ended with it: nothing is left to roll back.
    const bool cut = std::exchange(m_db.m_cut, m_db.m_cut && !m_savepoint.isEmpty());
    try {
        if (m_savepoint.isEmpty()) {
            // A transaction whose BEGIN was never sent has nothing to roll back.
            if (std::exchange(m_db.m_begin, QString()).isEmpty() && !cut)
                m_db.query(QStringLiteral("ROLLBACK"));
        } else if (!cut) {
            m_db.query(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            m_db.query(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
    } catch (const DbError&) {
        // The connection is gone or the engine already ended the transaction.
    }
    if (m_turn)
        m_db.releaseTurn();
    if (m_savepoint.isEmpty())
        m_db.transactionEnded(false);
}

void TransactionScope::commit()
{
    if (m_done)
        return;
    if (m_db.m_cut)
        throw DbError(QString::fromUtf8(Sql::kConnectionLostText), QStringLiteral("COMMIT"), {}, QStringLiteral("08006"));
    if (m_savepoint.isEmpty()) {
        // The server answers such a COMMIT as a rollback, without an error.
        if (m_db.transactionFailed())
            throw DbError(QString::fromUtf8(Sql::kFailedTransactionText), QStringLiteral("COMMIT"), {},
                          QStringLiteral("25P02"));
        // One that ran nothing has nothing to commit.
        if (m_db.m_queued.empty() && !m_db.m_begin.isEmpty())
            m_db.m_begin.clear();
        else
            m_db.command(QStringLiteral("COMMIT"));
        m_db.transactionEnded(true);
    } else
        m_db.command(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    m_done = true;
    --m_db.m_depth;
    if (m_turn)
        m_db.releaseTurn();
}

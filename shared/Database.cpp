#include "Database.h"

#include "FileLockHolders.h"
#include "NativeRowStatements.h"
#include "PostgresPipeline.h"
#include "PrivateFiles.h"
#include "QtSqlStatements.h"
#include "RowsRead.h"
#include "SqlText.h"
#include "SqliteBinder.h"
#include "ServerWatch.h"
#include "SqliteDialect.h"
#include "WaitNotice.h"
#include "WriterTurn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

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

QString driverError(const QSqlDatabase& db)
{
    const QSqlError e = db.lastError();
    QString text = e.driverText();
    if (!e.databaseText().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + e.databaseText();
    return maskPassword(text.trimmed());
}

// Whole seconds of the silence, as libpq's connect_timeout counts them (2 at least).
int silenceSeconds(const ConnectionSettings& settings)
{
    return std::max(2, (settings.serverSilenceMs + 999) / 1000);
}

bool hasKeyword(const ConnectionSettings& settings, const char* key)
{
    for (const QString& option : settings.options)
        if (option.startsWith(QLatin1String(key) + QLatin1Char('=')))
            return true;
    return false;
}

// The connection's libpq keywords, each bound by the silence unless the connection string
// sets it: the connection is made within it, keepalives find a peer that is gone, and data
// sent but not acknowledged that long ends the connection.
QStringList silenceOptions(const ConnectionSettings& settings)
{
    QStringList opts = settings.options;
    const int seconds = silenceSeconds(settings);
    const int idle = std::max(1, seconds / 2);
    const std::pair<const char*, int> bounds[] = {
        {"connect_timeout", seconds},
        {"keepalives", 1},
        {"keepalives_idle", idle},
        {"keepalives_interval", 1},
        {"keepalives_count", std::max(1, seconds - idle)},
        {"tcp_user_timeout", settings.serverSilenceMs},
    };
    for (const auto& [key, value] : bounds)
        if (!hasKeyword(settings, key))
            opts << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    return opts;
}

// The keywords of a ping of the same server: no password (a ping does not log in), and
// libpq's least connect_timeout: a server that answers takes a new connection in far less.
QByteArray pingText(const ConnectionSettings& settings)
{
    QStringList words;
    if (!settings.host.isEmpty())
        words << QStringLiteral("host=") + quoteKeywordValue(settings.host);
    if (settings.port > 0)
        words << QStringLiteral("port=%1").arg(settings.port);
    if (!settings.databaseName.isEmpty())
        words << QStringLiteral("dbname=") + quoteKeywordValue(settings.databaseName);
    if (!settings.user.isEmpty())
        words << QStringLiteral("user=") + quoteKeywordValue(settings.user);
    for (const QString& option : settings.options)
        if (!option.startsWith(QLatin1String("connect_timeout=")))
            words << option;
    words << QStringLiteral("connect_timeout=2");
    return words.join(QLatin1Char(' ')).toUtf8();
}

// Past a ShortTurnWait's wait the server has said that a lock is not to be had: the program
// gives the statement up this much later.
constexpr qint64 kShortWaitMarginMs = 1000;

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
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

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
    : m_settings(settings),
      m_dialect(std::move(dialect)),
      m_db(std::move(db)),
      m_connectionName(std::move(name)),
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
            db.setConnectOptions(silenceOptions(settings).join(QLatin1Char(';')));
        }
        if (failure.isEmpty() && !db.open())
            failure = driverError(db);
    }
    if (failure.isEmpty()) {
        std::unique_ptr<Database> out(new Database(settings, std::move(dialect), QSqlDatabase::database(name, false), name));
        out->m_commandTimeout = commandTimeoutSeconds;
        if (engine == Engine::Postgres)
            out->m_watch = std::make_unique<ServerWatch>(pingText(settings),
                                                         std::chrono::milliseconds(std::max(settings.serverSilenceMs, 100)),
                                                         std::chrono::milliseconds(settings.serverNoticeMs));
        else
            out->noteFile();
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

namespace {

// Watches the server while one call waits on it.
class Watching
{
public:
    Watching(ServerWatch* watch, const QSqlDatabase& db, std::chrono::milliseconds end) : m_watch(watch)
    {
        PGconn* pg = m_watch ? PostgresPipeline::connectionOf(db) : nullptr;
        const int fd = pg ? PQsocket(pg) : -1;
        if (fd >= 0)
            m_watch->arm(fd, end);
        else
            m_watch = nullptr;
    }
    ~Watching()
    {
        if (m_watch)
            m_watch->disarm();
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

private:
    ServerWatch* m_watch;
};

} // namespace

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
    m_pipeline->forget();
    dropAllKept();
    m_sqlite = nullptr;
    m_busyWait = -1;
    m_db.close();
    // A file that is gone (a share no longer mounted) is not made anew and empty.
    if (engine() == Engine::Sqlite && !QFileInfo::exists(m_settings.embeddedPath))
        return false;
    if (engine() == Engine::Sqlite)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_settings.busyTimeoutMs)
                               + (m_readOnlyIndex ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    // After a server that did not answer, a connection is tried for libpq's least time, so that
    // a window waits for each try as little as can be.
    if (engine() == Engine::Postgres) {
        QStringList opts = silenceOptions(m_settings);
        if (m_retryAfter > 0 && !hasKeyword(m_settings, "connect_timeout"))
            opts.replaceInStrings(QRegularExpression(QStringLiteral("^connect_timeout=\\d+$")),
                                  QStringLiteral("connect_timeout=2"));
        m_db.setConnectOptions(opts.join(QLatin1Char(';')));
    }
    const qint64 started = steadyMs();
    // A server that did not answer at all within the silence is not tried again before
    // another silence passed: meanwhile statements are refused at once, and a server that
    // terminals reach serves what needs no database.
    const auto unanswered = [&] {
        if (engine() == Engine::Postgres && steadyMs() - started >= std::min(1000, m_settings.serverSilenceMs))
            m_retryAfter = steadyMs() + 2 * qint64(m_settings.serverSilenceMs);
        return false;
    };
    if (!m_db.open())
        return unanswered();
    try {
        // A server that takes the connection and then says nothing is bounded here too.
        const Watching watching(m_watch.get(), m_db, statementEnd());
        setUpSession();
    } catch (const DbError&) {
        dropAllKept();
        m_sqlite = nullptr;
        m_db.close();
        return unanswered();
    }
    if (engine() == Engine::Sqlite)
        noteFile();
    m_down = false;
    m_retryAfter = 0;
    ++m_reconnects;
    return true;
}

void Database::giveUpServer()
{
    m_pipeline->forget();
    dropAllKept();
    m_db.close();
    m_down = true;
    m_retryAfter = steadyMs() + 2 * qint64(m_settings.serverSilenceMs);
}

void Database::noteFile()
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_settings.embeddedPath).constData(), &info) != 0)
        return;
    m_fileDevice = quint64(info.st_dev);
    m_fileInode = quint64(info.st_ino);
}

bool Database::othersUseLog() const
{
    return FileLockHolders::Held_By_Others(m_fileDevice, m_fileInode)
        || FileLockHolders::Path_Held_By_Others(m_settings.embeddedPath + QLatin1String("-shm"));
}

bool Database::indexWritable() const
{
    // access() tells what a write would meet: a file made unchangeable, a read-only mount.
    const QByteArray index = QFile::encodeName(m_settings.embeddedPath + QLatin1String("-shm"));
    return ::access(index.constData(), W_OK) == 0 || errno == ENOENT;
}

void Database::turnIndexMode(const QString& sql)
{
    m_readOnlyIndex = !m_readOnlyIndex;
    const QString path = m_settings.embeddedPath;
    if (m_readOnlyIndex) {
        qWarning("%s", qUtf8Printable(QStringLiteral("Veri tabanının paylaşılan bellek dizinine yazılamıyor (%1-shm); "
                                                     "veri tabanı salt okunur açılıyor.").arg(path)));
        // Closing would empty the log into the file, writing the index.
        if (m_sqlite)
            sqlite3_db_config(m_sqlite, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    if (!reopen()) {
        m_down = true;
        qWarning("%s", qUtf8Printable(QStringLiteral("Veri tabanı %1 açılamadı (%2).")
                                          .arg(m_readOnlyIndex ? QStringLiteral("salt okunur da") : QStringLiteral("yeniden"), path)));
        throw DbError(QString::fromUtf8(Sql::kConnectionDownText), sql,
                      QStringLiteral("Veri tabanının paylaşılan bellek dizini tutulamıyor."), QStringLiteral("14"));
    }
    if (!m_readOnlyIndex)
        qWarning("%s", qUtf8Printable(QStringLiteral("Veri tabanına yeniden yazılabiliyor (%1).").arg(path)));
}

bool Database::fileReplaced() const
{
    if (engine() != Engine::Sqlite || m_fileInode == 0)
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(m_settings.embeddedPath).constData(), &info) != 0)
        return true;
    return quint64(info.st_dev) != m_fileDevice || quint64(info.st_ino) != m_fileInode;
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

int Database::statementsGivenUp() const
{
    return m_watch ? m_watch->givenUp() : 0;
}

int Database::statementsEnded() const
{
    return m_watch ? m_watch->endsReached() : 0;
}

std::chrono::milliseconds Database::statementEnd() const
{
    const qint64 shortWait = ShortTurnWait::current().count();
    if (shortWait >= 0)
        return std::chrono::milliseconds(shortWait + kShortWaitMarginMs);
    qint64 end = m_commandTimeout > 0 ? qint64(m_commandTimeout) * 1000 + m_settings.serverSilenceMs : 0;
    if (m_settings.windowStatementMs > 0 && onWindowThread())
        end = end > 0 ? std::min<qint64>(end, m_settings.windowStatementMs) : m_settings.windowStatementMs;
    return std::chrono::milliseconds(end);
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

bool Database::serverClosed()
{
    if (engine() != Engine::Postgres)
        return false;
    PGconn* pg = PostgresPipeline::connectionOf(m_db);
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

void Database::checkConnection(const QString& sql, bool writes, bool reads)
{
    if (m_connectionName.isEmpty())
        return;
    if (m_depth > 0) {
        if (m_cut)
            throw DbError(QString::fromUtf8(Sql::kConnectionLostText), sql, {}, QStringLiteral("08006"));
        return;
    }
    // Before anything else touches the index: its next write would end the program.
    if (engine() == Engine::Sqlite && indexWritable() == m_readOnlyIndex)
        turnIndexMode(sql);
    const QString down = QString::fromUtf8(reads ? Sql::kReadDownText : Sql::kConnectionDownText);
    if (m_down && m_retryAfter > 0 && steadyMs() < m_retryAfter)
        throw DbError(down, sql, QStringLiteral("Sunucu yanıt vermedi."), QStringLiteral("08006"));
    if ((m_down || serverClosed()) && !reopen()) {
        m_down = true;
        throw DbError(down, sql, driverError(m_db), QStringLiteral("08006"));
    }
    // A write never goes to a file that the path no longer names: a restore or a copy put
    // another file there, and what went to the old one would be stored nowhere.
    if (writes && (m_fileLeft || fileReplaced())) {
        // The log beside the path is found by its name by every program on the file that is
        // gone and by any that opened the new one: emptied into the old file, it could take
        // another's commit with it; read by the new file, it could mix the old file's pages in.
        if (m_fileLeft || othersUseLog()) {
            m_fileLeft = true;
            throw DbError(QString::fromUtf8(Sql::kFileReplacedText), sql,
                          QStringLiteral("Veri tabanı dosyası değişti; başka programlar da açık."), QStringLiteral("14"));
        }
        // Alone on it, the log was this connection's, of the file that is gone: it is emptied
        // into that file first, so that the file now at the path never reads it.
        if (m_sqlite)
            sqlite3_exec(m_sqlite, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        if (!reopen()) {
            m_down = true;
            throw DbError(down, sql, QStringLiteral("Veri tabanı dosyası değişti."), QStringLiteral("14"));
        }
        throw DbError(QString::fromUtf8(Sql::kConnectionLostText), sql, QStringLiteral("Veri tabanı dosyası değişti."),
                      QStringLiteral("14"));
    }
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
        const Watching watching(m_watch.get(), m_db, statementEnd());
        keepLockWait();
        return run();
    };
    // Opens the connection again after a loss, and throws unless the statement may run again.
    const int givenUp = statementsGivenUp();
    const int ended = statementsEnded();
    const auto recover = [this, &sql, write, commit, readOnly, givenUp, ended](const DbError& e, bool mayRunAgain) {
        if (m_depth > 0)
            m_cut = true;
        // A statement past its own end on a server that answers pings is not run again, but the
        // connection is opened again at once: a stalled path is not the server's silence.
        const bool pastEnd = statementsEnded() > ended;
        // A server that took no new connection within the silence is not waited for again now.
        const bool unanswered = !pastEnd && statementsGivenUp() > givenUp;
        if (unanswered)
            giveUpServer();
        if (unanswered || !reopen()) {
            m_down = true;
            throw DbError(QString::fromUtf8(write || commit ? Sql::kWriteUnknownDownText
                                            : readOnly     ? Sql::kReadDownText
                                                           : Sql::kConnectionDownText),
                          sql, driverWords(e), e.code());
        }
        if (write || commit)
            throw DbError(QString::fromUtf8(Sql::kWriteUnknownText), sql, driverWords(e), e.code());
        if (!mayRunAgain || m_depth > 0 || m_rowsHandedOut || pastEnd)
            throw DbError(QString::fromUtf8(readOnly && m_depth == 0 ? Sql::kReadLostText : Sql::kConnectionLostText), sql,
                          driverWords(e), e.code());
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
        if (!Sql::connectionLost(e) || m_connectionName.isEmpty()) {
            passOn(e);
            throw;
        }
        recover(e, true);
    }
    m_rowsHandedOut = false;
    try {
        return watched();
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
    m_pipeline->forget();
    m_keysHere = false;
    m_cut = false;
    m_down = false;
    m_watch.reset();
    // Closing the side file gives back whatever turn is held.
    m_turn.reset();
    // The engine leaves the log of a file replaced under its path as it is when it closes;
    // the last program on that file empties it into it, or the file at the path would read it
    // as its own at the next start.
    // The engine's own emptying at the close writes the index: not to one that cannot be.
    if (m_sqlite && !indexWritable())
        sqlite3_db_config(m_sqlite, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    else if (m_sqlite && m_depth == 0 && !m_readOnlyIndex && fileReplaced() && !othersUseLog())
        sqlite3_exec(m_sqlite, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    m_sqlite = nullptr;
    dropAllKept();
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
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


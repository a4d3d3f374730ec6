#include "DatabaseConnection.h"

#include "FileLockHolders.h"
#include "PrivateFiles.h"
#include "ServerWatch.h"
#include "SqlErrors.h"
#include "SqliteDialect.h"
#include "WriterTurn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

QString driverError(const QSqlDatabase& db)
{
    const QSqlError e = db.lastError();
    QString text = e.driverText();
    if (!e.databaseText().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + e.databaseText();
    return maskPassword(text.trimmed());
}

QString driverWords(const DbError& e)
{
    return e.detail().isEmpty() ? e.message() : e.detail();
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

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString busyTimeoutOption(const ConnectionSettings& settings)
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs);
}

} // namespace

DatabaseConnection::DatabaseConnection(const ConnectionSettings& settings, int commandTimeoutSeconds, Session session)
    : m_settings(settings),
      m_engine(settings.kind == ConnectionSettings::Kind::Server ? Engine::Postgres : Engine::Sqlite),
      m_commandTimeout(commandTimeoutSeconds),
      m_session(std::move(session)),
      m_indexPath(QFile::encodeName(settings.embeddedPath + QLatin1String("-shm")))
{
    const QString name = nextConnectionName();
    QString failure;
    {
        QSqlDatabase db;
        if (m_engine == Engine::Sqlite) {
            const QFileInfo file(settings.embeddedPath);
            if (settings.embeddedPath.trimmed().isEmpty() || !file.absoluteDir().exists()) {
                failure = QStringLiteral("Veri tabanı dosyasının klasörü bulunamadı.");
            } else {
                keepPrivate(settings.embeddedPath);
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(settings.embeddedPath);
                db.setConnectOptions(busyTimeoutOption(settings));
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
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        throw DbError(failure);
    }
    m_db = QSqlDatabase::database(name, false);
    m_name = name;
    if (m_engine == Engine::Postgres)
        m_watch = std::make_unique<ServerWatch>(pingText(settings),
                                                std::chrono::milliseconds(std::max(settings.serverSilenceMs, 100)),
                                                std::chrono::milliseconds(settings.serverNoticeMs));
    else
        noteFile();
}

DatabaseConnection::~DatabaseConnection()
{
    close(false);
}

void DatabaseConnection::close(bool inTransaction)
{
    if (closed())
        return;
    m_down = false;
    m_watch.reset();
    // The engine leaves the log of a file replaced under its path as it is when it closes;
    // the last program on that file empties it into it, or the file at the path would read it
    // as its own at the next start.
    // The engine's own emptying at the close writes the index: not to one that cannot be.
    if (sqlite3* handle = fileHandle(); handle && !indexWritable())
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Its side files go only once all of the log is in the file (a busy checkpoint is no error
    // to the pragma, so the call itself is asked).
    else if (handle && !inTransaction && !m_readOnlyIndex && fileReplaced() && !othersUseLog()
             && sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
        leaveNoLog();
    if (m_session.forget)
        m_session.forget();
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

DatabaseConnection::Watch::Watch(DatabaseConnection& connection)
{
    PGconn* pg = connection.m_watch ? Sql::serverConnection(connection.m_db) : nullptr;
    const int fd = pg ? PQsocket(pg) : -1;
    if (fd < 0)
        return;
    m_watch = connection.m_watch.get();
    m_watch->arm(fd, connection.statementEnd());
}

DatabaseConnection::Watch::~Watch()
{
    if (m_watch)
        m_watch->disarm();
}

bool DatabaseConnection::reopen()
{
    if (m_session.forget)
        m_session.forget();
    m_db.close();
    // A file that is gone (a share no longer mounted) is not made anew and empty.
    if (m_engine == Engine::Sqlite && !QFileInfo::exists(m_settings.embeddedPath))
        return false;
    if (m_engine == Engine::Sqlite)
        m_db.setConnectOptions(busyTimeoutOption(m_settings)
                               + (m_readOnlyIndex ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    // After a server that did not answer, a connection is tried for libpq's least time, so that
    // a window waits for each try as little as can be.
    if (m_engine == Engine::Postgres) {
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
        if (m_engine == Engine::Postgres && steadyMs() - started >= std::min(1000, m_settings.serverSilenceMs))
            m_retryAfter = steadyMs() + 2 * qint64(m_settings.serverSilenceMs);
        return false;
    };
    if (!m_db.open())
        return unanswered();
    try {
        // A server that takes the connection and then says nothing is bounded here too.
        const Watch watch(*this);
        if (m_session.setUp)
            m_session.setUp();
    } catch (const DbError&) {
        if (m_session.forget)
            m_session.forget();
        m_db.close();
        return unanswered();
    }
    if (m_engine == Engine::Sqlite)
        noteFile();
    m_down = false;
    m_retryAfter = 0;
    ++m_reconnects;
    return true;
}

void DatabaseConnection::giveUpServer()
{
    if (m_session.forget)
        m_session.forget();
    m_db.close();
    m_down = true;
    m_retryAfter = steadyMs() + 2 * qint64(m_settings.serverSilenceMs);
}

void DatabaseConnection::recover(const DbError& e, const QString& sql, const Mark& before, Call call, bool mayRunAgain)
{
    // A statement past its own end on a server that answers pings is not run again, but the
    // connection is opened again at once: a stalled path is not the server's silence.
    const bool pastEnd = statementsEnded() > before.ended;
    // A server that took no new connection within the silence is not waited for again now.
    const bool unanswered = !pastEnd && statementsGivenUp() > before.givenUp;
    if (unanswered)
        giveUpServer();
    if (unanswered || !reopen()) {
        m_down = true;
        throw DbError(QString::fromUtf8(call == Call::Write  ? Sql::kWriteUnknownDownText
                                        : call == Call::Read ? Sql::kReadDownText
                                                             : Sql::kConnectionDownText),
                      sql, driverWords(e), e.code());
    }
    if (call == Call::Write)
        throw DbError(QString::fromUtf8(Sql::kWriteUnknownText), sql, driverWords(e), e.code());
    if (!mayRunAgain || pastEnd)
        throw DbError(QString::fromUtf8(call == Call::Read ? Sql::kReadLostText : Sql::kConnectionLostText), sql,
                      driverWords(e), e.code());
}

sqlite3* DatabaseConnection::fileHandle()
{
    return m_engine == Engine::Sqlite && m_db.isOpen() ? SqliteDialect::engineHandle(m_db) : nullptr;
}

void DatabaseConnection::noteFile()
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_settings.embeddedPath).constData(), &info) != 0)
        return;
    m_fileDevice = quint64(info.st_dev);
    m_fileInode = quint64(info.st_ino);
}

bool DatabaseConnection::othersUseLog() const
{
    return FileLockHolders::Held_By_Others(m_fileDevice, m_fileInode)
        || FileLockHolders::Path_Held_By_Others(m_settings.embeddedPath + QLatin1String("-shm"));
}

void DatabaseConnection::leaveNoLog() const
{
    // Only the log and index this connection has open, the old file's: one that another
    // program made for the file now at the path is its own.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = m_settings.embeddedPath + QLatin1String(suffix);
        if (FileLockHolders::Path_Open_Here(side))
            ::unlink(QFile::encodeName(side).constData());
    }
}

bool DatabaseConnection::indexWritable() const
{
    // access() tells what a write would meet: a file made unchangeable, a read-only mount.
    return ::access(m_indexPath.constData(), W_OK) == 0 || errno == ENOENT;
}

void DatabaseConnection::turnIndexMode(const QString& sql)
{
    m_readOnlyIndex = !m_readOnlyIndex;
    const QString path = m_settings.embeddedPath;
    if (m_readOnlyIndex) {
        qWarning("%s", qUtf8Printable(QStringLiteral("Veri tabanının paylaşılan bellek dizinine yazılamıyor (%1-shm); "
                                                     "veri tabanı salt okunur açılıyor.").arg(path)));
        // Closing would empty the log into the file, writing the index.
        if (sqlite3* handle = fileHandle())
            sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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

bool DatabaseConnection::fileReplaced() const
{
    if (m_engine != Engine::Sqlite || m_fileInode == 0)
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(m_settings.embeddedPath).constData(), &info) != 0)
        return true;
    return quint64(info.st_dev) != m_fileDevice || quint64(info.st_ino) != m_fileInode;
}

int DatabaseConnection::statementsGivenUp() const
{
    return m_watch ? m_watch->givenUp() : 0;
}

int DatabaseConnection::statementsEnded() const
{
    return m_watch ? m_watch->endsReached() : 0;
}

std::chrono::milliseconds DatabaseConnection::statementEnd() const
{
    const qint64 shortWait = ShortTurnWait::current().count();
    if (shortWait >= 0)
        return std::chrono::milliseconds(shortWait + kShortWaitMarginMs);
    qint64 end = m_commandTimeout > 0 ? qint64(m_commandTimeout) * 1000 + m_settings.serverSilenceMs : 0;
    if (m_settings.windowStatementMs > 0 && onWindowThread())
        end = end > 0 ? std::min<qint64>(end, m_settings.windowStatementMs) : m_settings.windowStatementMs;
    return std::chrono::milliseconds(end);
}

bool DatabaseConnection::serverClosed()
{
    if (m_engine != Engine::Postgres)
        return false;
    PGconn* pg = Sql::serverConnection(m_db);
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

void DatabaseConnection::check(const QString& sql, bool writes, bool reads)
{
    if (closed())
        return;
    // Before anything else touches the index: its next write would end the program.
    if (m_engine == Engine::Sqlite && indexWritable() == m_readOnlyIndex)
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
        // Alone on it, the log was this connection's, of the file that is gone: it is emptied
        // into that file first, so that the file now at the path never reads it. A log that
        // could not be emptied whole counts as another's.
        sqlite3* handle = fileHandle();
        if (m_fileLeft || othersUseLog()
            || (handle && sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)) {
            m_fileLeft = true;
            throw DbError(QString::fromUtf8(Sql::kFileReplacedText), sql,
                          QStringLiteral("Veri tabanı dosyası değişti; başka programlar da açık."), QStringLiteral("14"));
        }
        if (!reopen()) {
            m_down = true;
            throw DbError(down, sql, QStringLiteral("Veri tabanı dosyası değişti."), QStringLiteral("14"));
        }
        throw DbError(QString::fromUtf8(Sql::kConnectionLostText), sql, QStringLiteral("Veri tabanı dosyası değişti."),
                      QStringLiteral("14"));
    }
}

#pragma once

#include "ConnectionSettings.h"
#include "DbError.h"
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class ServerWatch;
struct sqlite3;

// The life of a Database's connection: opened, found closed by the server or lost, opened again
// with its session set up as at the start, given up while a server does not answer, and on the
// embedded engine checked for a file replaced under the path and for a shared-memory index that
// can no longer be written. Every wait on the server is bounded by
// ConnectionSettings::serverSilenceMs: the connection is made within it, sent data
// unacknowledged that long and keepalives unanswered end it, and while a statement waits, a
// server that no longer takes a connection within it is given up (ServerWatch). What the
// connection runs belongs to the statements' roles; the rules of Database.h say what a caller
// is told. Owned by its Database and used on its thread.
class DatabaseConnection
{
public:
    // What the owner does around an opening. `forget` drops what it keeps of the connection
    // (kept statements, held writes, the engine's handle); `setUp` prepares a session just
    // opened (throws DbError). Neither is called by the constructor.
    struct Session {
        std::function<void()> forget;
        std::function<void()> setUp;
    };

    // Opens the connection. Throws DbError with the driver's words, a password masked, or
    // "Veri tabanı dosyasının klasörü bulunamadı." for an embedded file without its folder.
    // An embedded file and its side files are kept readable by their owner only.
    DatabaseConnection(const ConnectionSettings& settings, int commandTimeoutSeconds, Session session);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    Engine engine() const { return m_engine; }
    // The driver's connection; the same object for the whole life, open or not.
    QSqlDatabase& db() { return m_db; }
    const QSqlDatabase& db() const { return m_db; }
    bool closed() const { return m_name.isEmpty(); }
    // Forgets the session and closes the connection for good. The log of an embedded file
    // replaced under the path is emptied into that file when no other program uses it (and
    // nothing of it is left beside the path), and not when `inTransaction` (what it holds is
    // not committed) or when it cannot be told whether another program uses it.
    void close(bool inTransaction);

    // Before a statement or a transaction outside a transaction. A shared-memory index that
    // turned unwritable (or writable again) opens the file again for reading only (or for
    // writing). A connection known lost or found closed by the server while idle is opened
    // again; throws kConnectionDownText (a read, `reads`: kReadDownText) when it cannot be, at
    // once while a server that did not answer is not to be tried yet. Before a write or a
    // transaction (`writes`), a file no longer at the path is opened again and the write refused
    // with kConnectionLostText; while other programs use its log, kFileReplacedText until the
    // program is started again.
    void check(const QString& sql, bool writes, bool reads);

    // Watches the server while one statement waits on it, until its end (statementEnd).
    class Watch
    {
    public:
        explicit Watch(DatabaseConnection& connection);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        ServerWatch* m_watch = nullptr;
    };

    // What a statement was, for what a loss tells its caller: a read outside a transaction, a
    // write whose fate a loss leaves unknown (outside a transaction, or the outermost commit),
    // or another.
    enum class Call { Read, Write, Other };
    // The watch's counts before a statement, to tell what ended it.
    struct Mark {
        int givenUp = 0;
        int ended = 0;
    };
    Mark mark() const { return {statementsGivenUp(), statementsEnded()}; }
    // After a loss of the statement `sql` begun at `before`: a server that did not answer is
    // given up, otherwise the connection is opened again. Throws the text the caller is told,
    // unless the statement may run once more: only one that is no Write, `mayRunAgain`, and did
    // not reach its own end.
    void recover(const DbError& e, const QString& sql, const Mark& before, Call call, bool mayRunAgain);

    // Closes what is left of the connection and opens it again; false when it cannot be.
    bool reopen();

    // How many times the connection was opened again after it was lost.
    int reconnects() const { return m_reconnects; }
    // How many statements were given up because the server stopped answering or they reached
    // their end, and how many of them reached their end while the server answered pings.
    int statementsGivenUp() const;
    int statementsEnded() const;
    // The end of a statement begun now, kept on the program's clock; zero: none.
    std::chrono::milliseconds statementEnd() const;
    // True while the embedded file is open for reading only, its index not writable.
    bool readOnlyIndex() const { return m_readOnlyIndex; }

private:
    // Whether the server closed this idle connection (read without waiting).
    bool serverClosed();
    // Closes what is left of the connection, without opening it again: the server did not
    // answer, and is not tried again before another two silences passed.
    void giveUpServer();
    // The engine's handle of the embedded file while it is open, else null.
    sqlite3* fileHandle();
    // Whether the embedded file at the path is no longer the one opened.
    bool fileReplaced() const;
    // Notes which file the path names now (after the file was opened).
    void noteFile();
    // Whether another program holds the file opened or the index beside the path; true when
    // that cannot be told.
    bool othersUseLog() const;
    // After the log of a file replaced under the path was emptied into it by the last program
    // on it: its log and index beside the path go, as the engine's own last close removes them.
    void leaveNoLog() const;
    // Whether the shared-memory index beside the path can be written (true when there is none).
    bool indexWritable() const;
    // Opens the embedded file again for reading only, or for writing again (m_readOnlyIndex
    // turned); throws kConnectionDownText when it cannot be opened.
    void turnIndexMode(const QString& sql);

    const ConnectionSettings m_settings;
    const Engine m_engine;
    const int m_commandTimeout;
    Session m_session;
    QSqlDatabase m_db;
    QString m_name;
    bool m_down = false;     // lost and not opened again yet
    qint64 m_retryAfter = 0; // a server that did not answer is not tried before this (ms, steady)
    int m_reconnects = 0;
    std::unique_ptr<ServerWatch> m_watch; // the server only
    quint64 m_fileDevice = 0;             // the embedded file opened
    quint64 m_fileInode = 0;
    bool m_fileLeft = false;      // replaced while others used the log: no write until restarted
    bool m_readOnlyIndex = false; // opened for reading only: the index could not be written
    const QByteArray m_indexPath; // the embedded file's index, asked before every statement
};

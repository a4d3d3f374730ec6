#pragma once

#include <QString>
#include <QStringList>

// Where the database of the run lives: the embedded file, or a PostgreSQL server given by
// a libpq connection string ("host=… port=… dbname=… user=… password=…" or a
// "postgresql://" address), parsed into its fields rather than handed on as one text.
struct ConnectionSettings {
    enum class Kind { Embedded, Server };

    Kind kind = Kind::Embedded;
    QString embeddedPath;     // the SQLite file
    QString connectionString; // the server text as stored (may hold a password)

    // Server fields, filled by parseServer.
    QString host;
    int port = -1;
    QString databaseName;
    QString user;
    QString password;
    QStringList options; // further libpq keywords, each "key='value'"

    // Milliseconds the embedded engine waits for its write turn, and then again for SQLite's
    // lock, before a write gives up with nothing written. Long: a save that meets a busy
    // database waits its turn rather than fail.
    int busyTimeoutMs = 300000;
    // Milliseconds the server may stay silent before the connection counts as lost: sent data
    // not acknowledged (tcp_user_timeout), no answer to keepalives, no answer to a new
    // connection while a statement waits (ServerWatch), a connection not made. The
    // connection string's tcp_user_timeout sets it.
    int serverSilenceMs = 4000;
    // Milliseconds a statement of a program's window thread waits on the server before a
    // notice says that it waits and offers "İptal" (ServerWaitNotice).
    int serverNoticeMs = 1000;
    // Milliseconds a statement of a program's window thread may wait on the server in all,
    // kept on the program's own clock: a connection that stalls while the server answers
    // others (a stuck path, a pooler that hangs) passes every ping, and the server's statement
    // time-out cannot end a wait of the program's. Past it the statement is given up as after
    // a lost connection. Statements of other threads are given the statement time-out and one
    // silence; those of a ShortTurnWait its wait and one second.
    int windowStatementMs = 60000;
    // Milliseconds the server lets a session of the program stay idle inside a transaction
    // before it ends the session (idle_in_transaction_session_timeout): a program stalled
    // inside a save, or a path that swallows the close, holds its row locks no longer. 0: never.
    // A bound the connection string's options set is kept instead.
    int idleInTransactionMs = 60000;

    static ConnectionSettings embedded(const QString& path);
    // Parses a server connection string. On error returns false and says why in `error`
    // (the message never contains the password).
    static bool parseServer(const QString& text, ConnectionSettings& out, QString* error = nullptr);

    // The connection text for messages: the path, or the server string with its password masked.
    QString displayText() const;
};

// A value of a libpq keyword text, quoted so that blanks, quotes and backslashes stay in it.
QString quoteKeywordValue(const QString& value);

// Replaces the value of every password in a connection text with "***"
// (keyword form, quoted or not, and the password part of an address).
QString maskPassword(const QString& connectionText);

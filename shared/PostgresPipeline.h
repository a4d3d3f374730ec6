#pragma once

#include "PostgresValues.h"
#include "SqlErrors.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstddef>
#include <functional>
#include <vector>

class Database;
class NativeRow;
class QSqlDatabase;
struct pg_conn;

// The server's writes held inside a transaction (Database::queue), its plain BEGIN held until
// the transaction's first statement and a SAVEPOINT held where a scope asked for it: sent
// together in one round trip in libpq's pipeline mode, each write through a statement prepared
// on the server and kept for the connection's life under a name of its own; a read that follows
// them may go in the same round trip (sendWithRead). Owned by its Database and used on its
// thread.
class PostgresPipeline
{
public:
    // `owner` runs what cannot go in a pipeline; `db` is its connection. Both outlive this.
    PostgresPipeline(Database& owner, const QSqlDatabase& db);
    PostgresPipeline(const PostgresPipeline&) = delete;
    PostgresPipeline& operator=(const PostgresPipeline&) = delete;

    // The connection's own libpq handle, or null (Sql::serverConnection).
    static pg_conn* connectionOf(const QSqlDatabase& db) { return Sql::serverConnection(db); }

    // Holds a write; a full batch is sent first. False, with nothing held, when a value is of
    // a type PostgresValues does not convert. Throws DbError as send.
    bool hold(const QString& sql, const QVariantList& binds);
    // Holds a write as the last of the batch and sends the batch; gives the write's count of
    // changed rows. False, with nothing sent, when a value is of a type PostgresValues does not
    // convert.
    bool sendWith(const QString& sql, const QVariantList& binds, int& changed);
    // Sends the held BEGIN and writes in one pipeline, followed by `tail` (COMMIT, SAVEPOINT,
    // RELEASE) when given, and gives the count of rows the last held write changed. A
    // connection that cannot take a pipeline (a failed transaction) runs them one by one
    // through the owner. Throws DbError for the first statement that failed.
    int send(const QString& tail);
    // Sends the held statements as send does, followed in the same round trip by a read, whose
    // rows go to `row` once every answer is in (an exception from `row` passes on); gives the
    // count of rows. Values bind as Database::forEachNativeRow binds them. Throws DbError for
    // the first statement that failed, the read among them, and then hands out no row.
    int sendWithRead(const QString& sql, const QVariantList& binds, const std::function<void(const NativeRow&)>& row);

    // Holds a command without values (a SAVEPOINT) in its place among the held writes.
    void holdCommand(const QString& sql);
    // Whether `sql` is held still, unsent.
    bool commandHeld(const QString& sql) const;
    // Forgets the held command `sql` and whatever was held after it (its scope rolled back).
    void forgetFrom(const QString& sql);
    // Forgets the held command `sql` when nothing was held after it; true when it did.
    bool forgetLast(const QString& sql);

    // Whether a BEGIN or writes wait to be sent.
    bool holding() const { return !m_queued.empty() || !m_begin.isEmpty(); }
    int writesHeld() const;
    int batchesSent() const { return m_batches; }
    void holdBegin(const QString& begin) { m_begin = begin; }
    bool beginHeld() const { return !m_begin.isEmpty(); }
    // Forgets the held BEGIN; true when there was one.
    bool forgetBegin();
    // Forgets the held writes (a rollback, which sends nothing of them).
    void forgetWrites() { m_queued.clear(); }
    // Forgets the held BEGIN and writes.
    void forget();
    // Forgets the names of the prepared writes (the connection closed, or ran DDL).
    void forgetStatements() { m_statements.clear(); }
    // A new name for a statement prepared on this connection, after `prefix`.
    QByteArray nextName(const char* prefix);

private:
    struct Queued {
        QString sql;
        QVariantList binds;
        std::vector<PostgresValues::Value> values;
        bool command = false; // text without values, sent unprepared
    };
    struct Read {
        const QString& sql;
        const QVariantList& binds;
        const std::function<void(const NativeRow&)>& row;
    };
    // send, with `read` after the held statements and the tail.
    int sendHeld(const QString& tail, const Read* read);
    // Held writes sent at once at most; a longer run of them goes in several batches, so that
    // neither side's buffers fill while the other waits.
    static constexpr size_t kMostQueued = 512;

    Database& m_owner;
    const QSqlDatabase& m_db;
    std::vector<Queued> m_queued;
    QString m_begin; // the outermost transaction's BEGIN while it waits to be sent
    // The held writes' texts prepared on the server, by the name they were prepared under.
    QHash<QString, QByteArray> m_statements;
    int m_names = 0;
    int m_batches = 0;
};

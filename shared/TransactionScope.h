#pragma once

#include <QString>

class Database;

// One database transaction, rolled back unless commit() is called. Scopes nest: an inner
// scope becomes a savepoint of the outer one. An outermost scope given an exclusive name
// also holds that database-wide lock until it ends (the upgrade, the key counters, the
// first-start seeding), so that programs starting together take turns. On the embedded
// engine the outermost scope waits for the write turn before it begins and gives it back
// after its commit or rollback; one that cannot have it throws and has begun nothing. On the
// server a plain BEGIN is sent with the transaction's first statement (one that runs none costs
// no round trip), and a commit after a failure the server kept (caught inside without a
// savepoint) throws DbError (Sql::kFailedTransactionText) instead of passing as stored.
class TransactionScope
{
public:
    explicit TransactionScope(Database& db, const QString& exclusiveName = {});
    // When an inner scope's SAVEPOINT goes to the server: at once, sending the writes held
    // before it, or on the server with the next round trip. Then a held write of the outer
    // transaction that the server refuses fails inside this scope, and the transaction with it
    // (Database::transactionFailed); a scope that ran nothing costs no round trip.
    enum class Savepoint { AtOnce, WithNext };
    TransactionScope(Database& db, Savepoint savepoint);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();

private:
    void start(const QString& exclusiveName, Savepoint savepoint);
    QString savepointCommand() const;

    Database& m_db;
    QString m_savepoint; // empty for the outermost scope
    bool m_done = false;
    bool m_turn = false; // the outermost scope holds the write turn until it ends
};

#include "TransactionScope.h"

#include "Database.h"
#include "PostgresPipeline.h"

#include <QStringList>
#include <utility>

TransactionScope::TransactionScope(Database& db, const QString& exclusiveName) : m_db(db)
{
    start(exclusiveName, Savepoint::AtOnce);
}

TransactionScope::TransactionScope(Database& db, Savepoint savepoint) : m_db(db)
{
    start(QString(), savepoint);
}

QString TransactionScope::savepointCommand() const
{
    return QStringLiteral("SAVEPOINT ") + m_savepoint;
}

void TransactionScope::start(const QString& exclusiveName, Savepoint savepoint)
{
    if (m_db.m_depth == 0) {
        const QStringList begin = m_db.dialect().beginTransaction(exclusiveName);
        // A connection that the server closed while idle, or a database file replaced under
        // the path, is opened again before the transaction rather than at its first statement
        // (the replaced file refuses it: it was meant for the file that is gone).
        m_db.checkConnection(begin.constFirst(), true);
        // A lock wait of the thread's ShortTurnWait holds for the whole transaction.
        m_db.keepLockWait();
        // The turn first: a transaction that cannot have it has begun nothing.
        if (m_db.turnToTake()) {
            m_db.acquireTurn(begin.constFirst());
            m_turn = true;
        }
        // On the server a plain BEGIN waits for the transaction's first statement, and goes
        // in its round trip when that one is held or a write.
        if (m_db.engine() == Engine::Postgres && begin.size() == 1) {
            m_db.m_pipeline->holdBegin(begin.constFirst());
            ++m_db.m_depth;
            return;
        }
        try {
            m_db.begin(begin);
        } catch (...) {
            if (m_turn)
                m_db.releaseTurn();
            throw;
        }
    } else {
        m_savepoint = QStringLiteral("sp_%1").arg(++m_db.m_savepoint);
        if (savepoint == Savepoint::WithNext && m_db.engine() == Engine::Postgres)
            m_db.m_pipeline->holdCommand(savepointCommand());
        else
            m_db.command(savepointCommand());
    }
    ++m_db.m_depth;
}

TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    --m_db.m_depth;
    // What was held since this scope began is rolled back unsent: whatever began an inner
    // scope sent what was held before it, unless its SAVEPOINT is held still.
    const bool unsent = !m_savepoint.isEmpty() && m_db.m_pipeline->commandHeld(savepointCommand());
    if (unsent)
        m_db.m_pipeline->forgetFrom(savepointCommand());
    else
        m_db.m_pipeline->forgetWrites();
    // A transaction cut by a lost connection ended with it: nothing is left to roll back.
    const bool cut = std::exchange(m_db.m_cut, m_db.m_cut && !m_savepoint.isEmpty());
    try {
        if (m_savepoint.isEmpty()) {
            // A transaction whose BEGIN was never sent has nothing to roll back.
            if (!m_db.m_pipeline->forgetBegin() && !cut)
                m_db.query(QStringLiteral("ROLLBACK"));
        } else if (!cut && !unsent) {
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
        if (m_db.m_pipeline->writesHeld() == 0 && m_db.m_pipeline->beginHeld())
            m_db.m_pipeline->forgetBegin();
        else {
            try {
                m_db.command(QStringLiteral("COMMIT"));
            } catch (const DbError& e) {
                // A commit whose answer was lost may have stored the transaction: the keys it
                // took are not given back, as they may be in use.
                if (Sql::writeUnknown(e))
                    m_db.m_onRollback.clear();
                throw;
            }
        }
        m_db.transactionEnded(true);
    } else if (!m_db.m_pipeline->forgetLast(savepointCommand())) {
        // A SAVEPOINT held still with nothing after it had nothing to release.
        m_db.command(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    m_done = true;
    --m_db.m_depth;
    if (m_turn)
        m_db.releaseTurn();
}

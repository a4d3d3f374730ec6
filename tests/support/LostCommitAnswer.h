#pragma once

#include "Database.h"
#include "SqliteDialect.h"
#include "TcpProxy.h"

#include <atomic>
#include <memory>
#include <sqlite3.h>

// The answer to a connection's next COMMIT, lost after the engine committed it: on the server by
// a proxy between the connection and the server (a cut, or a server that hangs and takes no new
// connection until resume), on SQLite by the commit's own hook reporting a failure once (a cut:
// the engine has no hang of its own). Connections made with through() are the ones it reaches.
class LostCommitAnswer
{
public:
    using How = TcpProxy::AfterCommit;

    explicit LostCommitAnswer(const ConnectionSettings& direct) : m_direct(direct), m_failedBefore(failed())
    {
        if (direct.kind == ConnectionSettings::Kind::Server)
            m_proxy = std::make_unique<TcpProxy>();
    }

    bool server() const { return m_proxy != nullptr; }
    // The settings of a connection it reaches; on the server `silenceMs` bounds its waits.
    ConnectionSettings through(int silenceMs = 1000) const
    {
        ConnectionSettings s = m_direct;
        if (m_proxy) {
            s.host = QStringLiteral("127.0.0.1");
            s.port = m_proxy->port();
            s.serverSilenceMs = silenceMs;
        }
        return s;
    }
    // Loses the answer to the next COMMIT of `connection` (on SQLite: of that connection only).
    void arm(Database& connection, How how)
    {
        if (m_proxy) {
            m_proxy->loseNextCommitAnswer(how);
            return;
        }
        sqlite3_wal_hook(SqliteDialect::engineHandle(connection.qdb()), failOnce, nullptr);
        failNext() = true;
    }
    // How many answers were lost (on SQLite: commits failed by the hook).
    int lost() const { return m_proxy ? m_proxy->commitAnswersLost() : failed() - m_failedBefore; }
    // A hung server answers again.
    void resume()
    {
        if (m_proxy)
            m_proxy->resume();
    }

private:
    static std::atomic<bool>& failNext()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static int& failed()
    {
        static int count = 0;
        return count;
    }
    static int failOnce(void*, sqlite3*, const char*, int)
    {
        if (!failNext().exchange(false))
            return SQLITE_OK;
        ++failed();
        return SQLITE_IOERR;
    }

    ConnectionSettings m_direct;
    int m_failedBefore = 0;
    std::unique_ptr<TcpProxy> m_proxy;
};

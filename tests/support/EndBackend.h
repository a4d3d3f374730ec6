#pragma once

#include "Database.h"
#include "TestDatabase.h"

#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>

// The server ends the backend of `db` from a second connection, as an administrator or a
// restarted server would, and the call waits until its process has ended (and so closed its
// end of the connection). Only for a connection to the test's server on this machine.
inline void End_Backend(Database& db, const TestDatabase& test)
{
    const qint64 pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    auto other = test.openAnother();
    ASSERT_TRUE(other->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !other->exists(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid})
                && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        },
        60000))
        << "waiting for the ended backend to go";
}

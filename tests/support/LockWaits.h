#pragma once

#include "TestDatabase.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <sys/types.h>

// Seeing, from a test's own thread, that a connection of another thread or program waits for a
// lock that the test holds: the server tells it for a backend; on SQLite a writer that waits
// for the database's write turn holds the turn's entrance (WriterTurn).
namespace LockWaits {

// Whether anyone holds the lock on `byte` of a write turn's side file, seen from a description
// of its own (byte 0 is the entrance, byte 1 the turn).
bool byteHeld(const QString& sideFile, off_t byte);

// The server's process of a connection, 0 on SQLite; asked on the connection's own thread.
qint64 backendOf(Database& db);

// Whether the connection of `backend` waits for a lock (on SQLite: whether a writer waits for
// the test database's write turn). `observer` is a connection of the calling thread.
bool waiting(const TestDatabase& test, Database& observer, qint64 backend);

// Waits, without a time limit of its own, until `done` holds or `gaveUp` says to stop. Looks
// soon, then less often: each look is a system call or a query on the server, dear on a busy
// machine, and the state waited for stays until the test ends it.
template <typename Done, typename GaveUp>
bool waitUntil(Done done, GaveUp gaveUp)
{
    unsigned long pauseUs = 200;
    while (!done()) {
        if (gaveUp())
            return false;
        QThread::usleep(pauseUs);
        pauseUs = std::min(pauseUs * 3 / 2, 5000ul);
    }
    return true;
}

} // namespace LockWaits

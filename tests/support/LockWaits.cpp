/*
 * Tells whether a lock is being waited for right now: on SQLite by probing a byte lock in a side
 * file, otherwise by asking the server about one backend.
 */
#include "LockWaits.h"

#include "WriterTurn.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace LockWaits {

bool byteHeld(const QString& sideFile, off_t byte)
{
    const int fd = ::open(QFile::encodeName(sideFile).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = byte;
    l.l_len = 1;
    // Only asks and takes nothing: the kernel sets l_type to F_UNLCK when the byte is free. The
    // fresh open also shows locks held by this same process.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

qint64 backendOf(Database& db)
{
    if (db.engine() == Engine::Sqlite)
        return 0;
    return db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
}

bool waiting(const TestDatabase& test, Database& observer, qint64 backend)
{
    // The backend number plays no part here; backendOf gives 0 for SQLite.
    if (test.engine() == Engine::Sqlite)
        return byteHeld(WriterTurn::sideFile(QFileInfo(test.settings().embeddedPath).canonicalFilePath()), 0);
    return observer.exists(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'"),
                           {backend});
}

} // namespace LockWaits

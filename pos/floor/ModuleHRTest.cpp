/*
 * Walks the numeric directories of /proc anew for each call and hands every process it can read to
 * a visitor as pid, short name and owner. One function looks for two fixed names, the other sends
 * SIGTERM to the matches, so each answer holds only for the moment of the walk.
 */
#include "ModuleHRTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace ModuleHRTest {

namespace {

struct Process {
    pid_t pid;
    QString name;
    uint owner;
};

template <typename Visit>
void forEachProcess(Visit visit)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qlonglong pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        // For a user process the kernel keeps at most 15 characters of the name in comm, so a
        // longer name given to Kill_Process matches nothing.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        QString name = QString::fromUtf8(comm.readAll());
        if (name.endsWith(u'\n'))
            name.chop(1);
        const QFileInfo info(QStringLiteral("/proc/%1").arg(entry));
        visit(Process{pid_t(pid), name, info.ownerId()});
    }
}

} // namespace

bool Is_Host_Running()
{
    bool running = false;
    forEachProcess([&running](const Process& p) {
        const QString upper = p.name.toUpper();
        if (upper == u"HOSTREL.EXE" || upper == u"KAYDRON.EXE")
            running = true;
    });
    return running;
}

int Kill_Process(const QString& name)
{
    if (name.isEmpty())
        return 0;
    // Only the user's own processes of exactly that name: a suffix match could end others.
    const uint me = uint(getuid());
    const pid_t self = getpid();
    int signalled = 0;
    forEachProcess([&](const Process& p) {
        // Counts only signals the kernel accepted. SIGTERM can be handled or ignored, so a counted
        // process may still be running on return.
        if (p.pid != self && p.owner == me && p.name == name && kill(p.pid, SIGTERM) == 0)
            ++signalled;
    });
    return signalled;
}

} // namespace ModuleHRTest

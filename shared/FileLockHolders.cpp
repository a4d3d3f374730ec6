#include "FileLockHolders.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace FileLockHolders {

bool Held_By_Others(quint64 device, quint64 inode)
{
    std::FILE* list = std::fopen("/proc/locks", "re");
    if (!list)
        return false;
    // "1: POSIX  ADVISORY  READ 24597 fe:00:10954211 128 128"; a waiting lock's line has "->"
    // before its kind, and its process holds nothing yet.
    const pid_t self = ::getpid();
    bool held = false;
    char line[512];
    while (!held && std::fgets(line, sizeof line, list)) {
        char kind[32] = {}, mode[32] = {}, access[32] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long ino = 0;
        if (std::sscanf(line, "%*[^:]: %31s %31s %31s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &ino) != 7)
            continue;
        // The device is compared only where the numbers can be: a file system between (an
        // overlay) shows the lock under its own device, and a lock counted wrongly only refuses.
        held = pid != self && ino == inode && (::makedev(major, minor) == device || major == 0);
    }
    std::fclose(list);
    return held;
}

bool Path_Held_By_Others(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return Held_By_Others(quint64(info.st_dev), quint64(info.st_ino));
}

} // namespace FileLockHolders

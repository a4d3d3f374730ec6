#include "FileLockHolders.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace FileLockHolders {

namespace {

QByteArray g_list; // empty: /proc/locks

enum class Answer { Free, Held, Unknown };

bool sameFile(int fd, quint64 device, quint64 inode)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && quint64(info.st_dev) == device && quint64(info.st_ino) == inode;
}

// Calls `ask` with each descriptor of this process that names the file until it gives an answer.
template<typename Ask>
Answer eachDescriptor(quint64 device, quint64 inode, Ask ask)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return Answer::Unknown;
    Answer answer = Answer::Unknown;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds) || !sameFile(int(fd), device, inode))
            continue;
        answer = ask(int(fd));
        if (answer != Answer::Unknown)
            break;
    }
    ::closedir(fds);
    return answer;
}

// Asked through a descriptor of this process that names the file: whether a lock of another
// process stands in the way of a write lock on the whole file. A process's own locks never do.
Answer askKernel(quint64 device, quint64 inode)
{
    return eachDescriptor(device, inode, [&](int fd) {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0; // to the end, however far: the engine's lock bytes lie past the data
        // Another descriptor is asked when this one was closed and its number reused meanwhile.
        if (::fcntl(fd, F_GETLK, &probe) != 0 || !sameFile(fd, device, inode))
            return Answer::Unknown;
        return probe.l_type == F_UNLCK ? Answer::Free : Answer::Held;
    });
}

// The second look: a line of the list naming another process's lock on the file.
bool listed(quint64 device, quint64 inode)
{
    std::FILE* list = std::fopen(g_list.isEmpty() ? "/proc/locks" : g_list.constData(), "re");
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

} // namespace

bool Held_By_Others(quint64 device, quint64 inode)
{
    return askKernel(device, inode) != Answer::Free || listed(device, inode);
}

bool Path_Held_By_Others(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno != ENOENT;
    return Held_By_Others(quint64(info.st_dev), quint64(info.st_ino));
}

bool Path_Open_Here(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return eachDescriptor(quint64(info.st_dev), quint64(info.st_ino), [](int) { return Answer::Held; }) == Answer::Held;
}

void Use_Lock_List_For_Tests(const QString& path)
{
    g_list = QFile::encodeName(path);
}

} // namespace FileLockHolders

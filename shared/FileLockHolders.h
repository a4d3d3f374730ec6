#pragma once

#include <QString>
#include <QtGlobal>

// Whether processes other than this one hold POSIX locks on a file that this one has open: the
// embedded engine holds a lock on its database file and on its shared-memory index for as long
// as a connection has them open, so this tells whether another program still uses a file that
// this one opened. The kernel is asked through this process's own descriptor of the file
// (F_GETLK), which sees every process whatever its PID namespace; /proc/locks, which shows only
// the processes of this one's namespace, is a second look. What cannot be told counts as held:
// the caller then leaves the file and its log as they are. Linux only; asking takes no lock and
// disturbs none, and no descriptor of this process is opened or closed (closing one would drop
// the engine's locks on the file).
namespace FileLockHolders {
// True when another process holds a lock on the file of that device and inode, or when that
// cannot be told (this process has no descriptor of it, the kernel does not answer).
bool Held_By_Others(quint64 device, quint64 inode);
// The same for the file a path names now; false when there is none.
bool Path_Held_By_Others(const QString& path);
// Whether this process has a descriptor of the file the path names now.
bool Path_Open_Here(const QString& path);
// The list read as the second look instead of /proc/locks (empty: /proc/locks again), for tests.
void Use_Lock_List_For_Tests(const QString& path);
} // namespace FileLockHolders

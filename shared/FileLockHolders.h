#pragma once

#include <QtGlobal>

// Which processes hold POSIX locks on a file, as the kernel lists them (/proc/locks): the
// embedded engine holds a lock on its database file and on its shared-memory index for as long
// as a connection has them open, so this tells whether another program still uses a file that
// this one opened. Linux only; reading the list takes no lock of its own and disturbs none.
namespace FileLockHolders {
// True when a process other than this one holds a lock on the file of that device and inode.
// False when the list cannot be read.
bool Held_By_Others(quint64 device, quint64 inode);
// The same for the file a path names now; false when there is none.
bool Path_Held_By_Others(const QString& path);
} // namespace FileLockHolders

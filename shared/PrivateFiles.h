#pragma once
// Files that only their owner may read: the embedded database, the settings, the logs and the
// orders received from outside (names, addresses, telephone numbers, passwords). New ones are
// made owner-only whatever the umask; ones an older version left open to others are tightened.
// A file or folder of another owner keeps its mode. Plain calls, any thread; none throws.

#include <QIODevice>
#include <QString>

class QFile;

namespace PrivateFiles {

// Drops the group's and others' permission bits of a file or folder of ours. True when it is
// closed to others now or is missing.
bool Tighten(const QString& path);
// The same for an open descriptor.
bool Tighten(int fd);
// Tightens `folder` and everything below it but links.
void Tighten_Tree(const QString& folder);
// Makes `folder` and its missing parents (new ones mode 0700) and tightens `folder` itself.
bool Make_Folder(const QString& folder);
// Opens the file named in `file` with `mode`: created with mode 0600, tightened when it exists.
bool Open(QFile& file, QIODevice::OpenMode mode);

} // namespace PrivateFiles

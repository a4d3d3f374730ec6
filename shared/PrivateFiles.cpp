#include "PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

constexpr mode_t kOthers = S_IRWXG | S_IRWXO;

// Only a regular file or a folder of ours with bits for others is changed.
bool needsTightening(const struct stat& st)
{
    return (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && st.st_uid == ::geteuid() && (st.st_mode & kOthers) != 0;
}

} // namespace

bool Tighten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!needsTightening(st))
        return (st.st_mode & kOthers) == 0;
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
}

bool Tighten(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    if (!needsTightening(st))
        return (st.st_mode & kOthers) == 0;
    return ::fchmod(fd, st.st_mode & 07700) == 0;
}

void Tighten_Tree(const QString& folder)
{
    if (!Tighten(folder) || !QFileInfo(folder).isDir())
        return;
    // Links below are neither followed nor changed: what they point at may be shared on purpose.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (!it.fileInfo().isSymLink())
            Tighten(entry);
    }
}

bool Make_Folder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QFileInfo(path).isDir()) {
        // Parents first, each new one owner-only; a parent that exists is left as it is.
        QStringList missing;
        for (QString at = path; !QFileInfo::exists(at) && at != QDir::rootPath(); at = QFileInfo(at).path())
            missing.prepend(at);
        for (const QString& at : missing)
            if (::mkdir(QFile::encodeName(at).constData(), 0700) != 0 && errno != EEXIST)
                return false;
    }
    return QFileInfo(path).isDir() && Tighten(path);
}

bool Open(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    Tighten(file.handle());
    return true;
}

} // namespace PrivateFiles

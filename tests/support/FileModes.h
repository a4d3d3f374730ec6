#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// For the tests of files that must stay private to their owner.
namespace FileModes {

// The umask most systems start with (022), for one test; the old one comes back at its end.
class UsualUmask
{
public:
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_old;
};

// The permission bits of a file (0600 ...), or -1 when it is missing.
inline int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace FileModes

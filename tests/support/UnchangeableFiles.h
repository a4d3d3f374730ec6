#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

// Files made unchangeable (chattr +i) for a while, as a file system turned read-only leaves
// them to every program, and changeable again at the latest when this ends. Making them so
// needs root and a file system that has the flag: a test skips where lock() fails.
class UnchangeableFiles
{
public:
    static constexpr char kCannot[] =
        "files cannot be made unchangeable here (chattr needs root and a file system that has the flag)";

    explicit UnchangeableFiles(QStringList files) : m_files(std::move(files)) {}
    ~UnchangeableFiles()
    {
        if (m_locked)
            unlock();
    }
    UnchangeableFiles(const UnchangeableFiles&) = delete;
    UnchangeableFiles& operator=(const UnchangeableFiles&) = delete;

    bool lock() { return m_locked = chattr(QStringLiteral("+i")); }
    bool unlock()
    {
        if (chattr(QStringLiteral("-i")))
            m_locked = false;
        return !m_locked;
    }

private:
    bool chattr(const QString& flag) const
    {
        QProcess p;
        p.start(QStringLiteral("chattr"), QStringList{flag} + m_files);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QStringList m_files;
    bool m_locked = false;
};

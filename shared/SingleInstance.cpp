#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>

namespace SingleInstance {

std::unique_ptr<QLockFile> acquire(const QString& tempFolder, const QString& executableName)
{
    auto lock = std::make_unique<QLockFile>(QDir(tempFolder).filePath(executableName + QStringLiteral(".instance.lock")));
    // A lock is stale only when its process is gone, never by age: a program runs for days.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace SingleInstance

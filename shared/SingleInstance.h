#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running instance per executable name and user: a lock file in the private temporary
// folder, released when the process ends (also when it is killed).
namespace SingleInstance {

// The lock when this is the only instance; nullptr when another instance holds it.
std::unique_ptr<QLockFile> acquire(const QString& tempFolder, const QString& executableName);

} // namespace SingleInstance

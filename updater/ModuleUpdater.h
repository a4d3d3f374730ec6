#pragma once

#include <QByteArray>

// The updater's start: the argument, the wait for the program to end, its build number, the
// window.
namespace ModuleUpdater {

// `publicKey`: the key the update-info file must be signed with.
int Updater_Main(int argc, char** argv, const QByteArray& publicKey);

} // namespace ModuleUpdater

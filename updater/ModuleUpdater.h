#pragma once

// The updater's start: the argument, the wait for the program to end, its build number, the
// window.
namespace ModuleUpdater {

// The update server and the key the update-info file must be signed with come from the
// program's settings group ("Update Server", "Update Public Key").
int Updater_Main(int argc, char** argv);

} // namespace ModuleUpdater

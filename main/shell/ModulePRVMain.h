#pragma once

// The entry point of the main program: run mode by executable name, the shared start-up,
// the login and the first window of the mode.
namespace ModulePRVMain {

int Main(int argc, char** argv);

} // namespace ModulePRVMain

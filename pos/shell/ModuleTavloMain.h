#pragma once

// The entry of the point of sale: run modes, start-up, the chosen windows.
namespace ModuleTavloMain {
int Main(int argc, char** argv);
}

#pragma once

// The entry of the point of sale: run modes, start-up, the chosen windows.
namespace ModuleTavloMain {
// The exit code that asks a starter which restarts the program (run.sh) to start it again with
// the same run-mode words: the handheld server's "Yeniden Başlat" under it.
inline constexpr int kExitForRestart = 4;
int Main(int argc, char** argv);
}

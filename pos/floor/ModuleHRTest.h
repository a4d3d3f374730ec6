#pragma once
// Process-list helpers around the caller-ID host program, read from /proc. Plain functions on
// any thread; an unreadable process list reads as "not running".

#include <QString>

namespace ModuleHRTest {

// True when some process is named "HOSTREL.EXE" or "KAYDRON.EXE" (compared upper-cased).
bool Is_Host_Running();

// Ends (SIGTERM) the current user's processes named exactly `name`, never this process itself.
// Does nothing for an empty name. Returns how many processes were signalled.
int Kill_Process(const QString& name);

} // namespace ModuleHRTest

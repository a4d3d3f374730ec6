#pragma once

// Whether the program was asked to stop (SIGTERM, SIGINT or SIGHUP; see StopSignals): a wait on
// the database server or for the write turn then ends as by its notice's "İptal", so that the
// program closes without waiting for a bound. Safe on any thread and in a signal handler.
namespace StopRequest {
void Note();
bool Noted();
// Forgets the stop (for tests that make one in a process that goes on).
void Clear_For_Tests();
} // namespace StopRequest

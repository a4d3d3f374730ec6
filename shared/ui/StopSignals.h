#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (Ctrl+C in a terminal, the end of a session, a shutdown, run.sh
// ending) end a program as its own close does, never in the midst of a save: the handler only
// notes the stop and writes a byte to a pipe, and the window thread's event loop reads it.
// There every window that waits for a person is answered as its close button would answer it
// (a question gets its cautious answer, also one asked while the program closes), then the
// program's own close runs from the main loop once every other loop ended (by default
// QCoreApplication::quit(), which closes every window as its close button does); a stop during
// the start runs it when the start is done (Exec). A window that still refuses to close does not
// keep the program: its loops are left (exit code 0, as after the program's own close) and what
// follows exec() in the main, and the destructors, close the database. Further signals while it
// closes change nothing. Used on the window thread.
namespace StopSignals {

// Installs the handlers, once, after the application object is made. `close`: the program's
// own close (its main window's, without the question), run once; none: quit().
void Install(std::function<void()> close = {});
// Whether a stop signal came; safe on any thread.
bool Requested();
// QApplication::exec(); a stop that came before it runs the close at once and gives 0.
int Exec();

} // namespace StopSignals

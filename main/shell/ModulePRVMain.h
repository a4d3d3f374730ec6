#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class QWidget;
struct PravikContext;

// The entry point of the main program: run mode by executable name, the shared start-up,
// the login and the first window of the mode.
namespace ModulePRVMain {

// The exit code of the main program when the first-run wizard has set up a new database.
// The program ends with the wizard; a starter that sees this code starts it again, and the
// user lands on the login (run.sh does).
inline constexpr int kExitAfterFirstRun = 3;
// The exit code when the settings asked for a restart and a starter waits to restart it
// (run.sh sets ORDOLIN_STARTER_RESTARTS=1): it starts the program again with "RESTART", on
// the same display, instead of the program starting its own successor.
inline constexpr int kExitForRestart = 4;
// The exit code of a second start while this user's program runs (after its message).
inline constexpr int kExitAlreadyRunning = 5;

// The message of a second start: the program runs already for this user.
QString Already_Running_Text(const QString& program);

int Main(int argc, char** argv);

// The shared start-up with the main program's own caches; false when the program must end
// (after its message, if any).
bool Initialise(PravikContext& ctx);

// Shows the first-run wizard modally. Returns kExitAfterFirstRun when it was finished, 0 when
// it was closed before (the database is not set up and the wizard opens again at next start).
int First_Run(Database& db, const QStringList& styleCaptions, const QString& commandLine, const QString& unitsLegend = {},
              int unitCount = 1);
// The first window of the run mode, shown: the order-services window (top-most, the routers in
// it) in the order-services mode, the main window otherwise. The program runs while it lives.
std::unique_ptr<QWidget> Open_First_Window(PravikContext& ctx);

// The boxes of the start-up, made but not shown (Main shows them modal).
// A failure of the shared start-up: titled "Veri Tabanı Hatası", no icon, one OK button;
// the text of ModuleGeneral::Startup_Failure_Text (passwords masked).
std::unique_ptr<QMessageBox> Startup_Failure_Box(const QString& errorText, const QString& connectionText);
// The question before the key-counter check deletes rows whose key is 0: OK goes on, Cancel
// ends the program.
std::unique_ptr<QMessageBox> Counter_Repair_Box(const QString& title, const QString& text);

} // namespace ModulePRVMain

#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

// The entry point of the main program: run mode by executable name, the shared start-up,
// the login and the first window of the mode.
namespace ModulePRVMain {

int Main(int argc, char** argv);

// The boxes of the start-up, made but not shown (Main shows them modal).
// A failure of the shared start-up: titled "Veri Tabanı Hatası", no icon, one OK button;
// the text of ModuleGeneral::Startup_Failure_Text (passwords masked).
std::unique_ptr<QMessageBox> Startup_Failure_Box(const QString& errorText, const QString& connectionText);
// The question before the key-counter check deletes rows whose key is 0: OK goes on, Cancel
// ends the program.
std::unique_ptr<QMessageBox> Counter_Repair_Box(const QString& title, const QString& text);

} // namespace ModulePRVMain

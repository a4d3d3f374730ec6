#pragma once

#include "TablomanPrompts.h"

class TablomanLogic;
class QWidget;

// The start-up of the set-up tool: login, database window (with the transfer), then the
// connection record of the programs.
namespace ModuleTabloman {

int Main(int argc, char** argv);

// Turkish formats and Qt's own texts in Turkish (the standard buttons of the boxes), as in the
// other programs. Needs the application object.
void Prepare_Application();

// The wizard on a logic object: the three windows in turn, then the record offer.
void Run_Wizard(TablomanLogic& logic, const TablomanPrompts& prompts);

// Points Pravik and Tavlo at the server database: asks, writes the connection record into each
// program's settings group that does not point there yet (creating the group) and reads it back
// as the programs do. The move is told as done only when both programs then open the server
// database; otherwise the box says what is missing and how to finish. Nothing is written while
// the database holds no completed copy. The role's password comes from this run or from a
// record already written; it is asked for only when neither has it, and never shown.
// Returns true when both programs point at the server database.
bool Offer_Connection_Record(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent = nullptr);

// What each program opens at its next start when it does not open the server database: the
// embedded file, or another database its record names. Empty when both open this one.
QString Where_Programs_Stay(const TablomanLogic& logic);

// The texts of the outcome, for the windows and the tests.
inline constexpr char kMoveDoneText[] =
    "Taşıma tamamlandı: Pravik ve Tavlo bundan sonra sunucudaki PostgreSQL veri tabanını kullanacak.\n\n"
    "Açık olan Pravik ve Tavlo programlarını kapatıp yeniden açın.";
inline constexpr char kMoveNotDoneText[] = "Taşıma tamamlanmadı.";

} // namespace ModuleTabloman

#pragma once

#include "TablomanPrompts.h"

class TablomanLogic;
class QWidget;

// The start-up of the set-up tool: login, database window (with the transfer), then the
// connection record of the programs.
namespace ModuleTabloman {

int Main(int argc, char** argv);

// The wizard on a logic object: the three windows in turn, then the record offer.
void Run_Wizard(TablomanLogic& logic, const TablomanPrompts& prompts);

// Asks whether to write the connection record into the groups that lack one and writes it;
// asks for the role's password first when this run did not create the database.
void Offer_Connection_Record(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent = nullptr);

} // namespace ModuleTabloman

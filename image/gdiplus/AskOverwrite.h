#pragma once

#include <string>

// The overwrite question of the picture savers (c32bppDIB::SetOverwriteQuestion) as a message
// box over the active window: "Overwrite existing file?", titled "Overwrite Confirmation",
// buttons Yes and No with No the default, the question icon. True for Yes. Needs a running
// QApplication; call on its thread.
bool AskOverwrite(const std::string& fileName);

// Makes AskOverwrite the savers' question. A program with windows calls it once at start-up.
void InstallOverwriteQuestion();

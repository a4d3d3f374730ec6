#pragma once

#include "TablomanPrompts.h"
#include "WizardPage.h"

class QPushButton;
class TablomanLogic;

// Copies the embedded database's rows into the server's, after asking when the server already
// holds records; tells the outcome.
class FormDBTransfer : public WizardPage
{
    Q_OBJECT
public:
    FormDBTransfer(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent = nullptr);

    QPushButton* transferButton() const { return m_transfer; }

    void Transfer_Clicked();

private:
    TablomanLogic& m_logic;
    const TablomanPrompts& m_prompts;
    QPushButton* m_transfer;
};

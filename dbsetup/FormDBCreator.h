#pragma once

#include "TablomanPrompts.h"
#include "WizardPage.h"

class QLabel;
class QPushButton;
class TablomanLogic;

// Tells whether the programs' database exists and creates it when asked; "İleri  >>" goes on
// to the transfer window.
class FormDBCreator : public WizardPage
{
    Q_OBJECT
public:
    FormDBCreator(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent = nullptr);

    QPushButton* createButton() const { return m_create; }
    QLabel* label3() const { return m_label3; }

private:
    void Create_Clicked();
    void Next_Clicked();

    TablomanLogic& m_logic;
    const TablomanPrompts& m_prompts;
    QPushButton* m_create;
    QLabel* m_label3;
};

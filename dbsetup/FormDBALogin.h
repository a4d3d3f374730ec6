#pragma once

#include "TablomanPrompts.h"
#include "WizardPage.h"

class QLineEdit;
class QPushButton;
class TablomanLogic;

// The administrator's login to the server. Closes with Accepted once connected; "Vazgeç"
// closes it without a connection. A failed login is told and may be tried again.
class FormDBALogin : public WizardPage
{
    Q_OBJECT
public:
    FormDBALogin(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent = nullptr);

    QLineEdit* serverBox() const { return m_text[0]; }
    QLineEdit* userBox() const { return m_text[1]; }
    QLineEdit* passwordBox() const { return m_text[2]; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void Connect_Clicked();

    TablomanLogic& m_logic;
    const TablomanPrompts& m_prompts;
    QLineEdit* m_text[3];
    QPushButton* m_connect;
    QPushButton* m_cancel;
};

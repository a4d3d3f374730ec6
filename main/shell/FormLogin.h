#pragma once

#include "LoginLogic.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: choose an employee, type the program password. An account without a
// password is asked for its first one here. Result: the chosen employee, or -1 on cancel.
class FormLogin : public QDialog
{
    Q_OBJECT
public:
    FormLogin(LoginLogic& logic, bool consoleMode, QWidget* parent = nullptr);

    int operatorSequence() const { return m_operator; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void logIn();
    void cancel();
    void employeeChanged();
    void showNotice(); // the no-password line of the chosen account, and the window's size
    bool askFirstPassword(int employee);
    int chosenEmployee() const; // while an entry is chosen

    LoginLogic& m_logic;
    LoginLogic::Employee_Choices m_choices;
    QComboBox* m_employee = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_buttons = nullptr;
    int m_operator = -1;
};

/*
 * Shows the login dialog: an employee list, a password box and a notice line that depends on the
 * chosen employee. Each change of employee refreshes the notice and empties the password box.
 * logIn() lets the logic object judge the entry and either accepts the dialog, asks for a first
 * password in a nested dialog, or shows an error and waits for another try. m_operator receives
 * the employee's number before the dialog is accepted, and -1 after a wrong password or a cancel.
 */
#include "FormLogin.h"

#include "LoginLogic.h"
#include "ModuleGeneralUi.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

FormLogin::FormLogin(LoginLogic& logic, bool consoleMode, QWidget* parent) : QDialog(parent), m_logic(logic)
{
    setWindowTitle(consoleMode ? QStringLiteral("Giriş / Tavlo Yönetim Modülü") : QStringLiteral("Giriş / Pravik Sipariş Takibi"));
    // No close box: the window ends with "Oturum Aç" or "Vazgeç".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(consoleMode ? QStringLiteral("Tavlo Yönetim") : QStringLiteral("Pravik Sipariş Takibi"), this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    m_employee = new QComboBox(this);
    m_employee->setObjectName(QStringLiteral("employee"));
    // Kept as a member because the combo box rows and Entries share their index: chosenEmployee()
    // looks up the row here. Sorting the combo box or inserting rows would pick the wrong
    // employee.
    m_choices = m_logic.Login_Choices();
    for (const LoginLogic::Employee_Choice& e : m_choices.Entries)
        m_employee->addItem(e.Name, e.Code);
    // Filling and presetting the list happens before currentIndexChanged is connected, as its
    // handler needs the notice label that is created further down.
    m_employee->setCurrentIndex(m_choices.Default_Index);
    form->addRow(QStringLiteral("Kullanıcı"), m_employee);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Şifre"), m_password);
    layout->addLayout(form);

    // Said before the user types a password that an account without one would not use.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setVisible(false);
    layout->addWidget(m_notice);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    m_buttons = buttons;
    auto* ok = buttons->addButton(QStringLiteral("Oturum Aç"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("login"));
    ok->setDefault(true);
    auto* cancelButton = buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &FormLogin::logIn);
    connect(cancelButton, &QPushButton::clicked, this, &FormLogin::cancel);
    connect(m_password, &QLineEdit::returnPressed, this, &FormLogin::logIn);
    connect(m_employee, &QComboBox::currentIndexChanged, this, &FormLogin::employeeChanged);
    // The preset employee raised no connected signal, so the notice is filled in by hand.
    showNotice();
}

// Without a selection the notice is empty; asking the logic would be misleading then, because
// chosenEmployee() answers 0 for the administrator.
void FormLogin::showNotice()
{
    const QString notice = m_employee->currentIndex() < 0 ? QString() : m_logic.Login_Notice(chosenEmployee());
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
    // The window has a fixed size; it follows the line that comes and goes.
    layout()->activate();
    // The layout must be activated first so that the size hint already counts the label shown or
    // hidden above. The width never falls below 360: a hint of 300 by 240 gives 360 by 240.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// Draws on the dialog's own surface, beneath the child widgets. Positions come from the current
// widget geometry, so the drawing follows the window when the notice changes its height.
void FormLogin::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // A light grey band behind the buttons, across the whole width.
    const int bandTop = m_buttons->geometry().top() - 8;
    // The band starts 8 pixels above the buttons and runs to the bottom edge: with the buttons at
    // 200 in a window 250 high, it starts at 192 and is 58 high.
    p.fillRect(0, bandTop, width(), height() - bandTop, QColor(0xF0, 0xF0, 0xF0));
    // A white panel with a grey outline around the password box.
    const QRect box = m_password->geometry().adjusted(-3, -3, 3, 3);
    int left = box.left(), top = box.top(), w = box.width(), h = box.height();
    ModuleGeneral::Draw_Panel_Frame(p, left, top, w, h, QColor(0x9A, 0x9A, 0x9A), Qt::white);
}

// Each showing starts with an empty, focused password box and a current notice.
void FormLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    employeeChanged();
}

// Returns the employee's Sequence, the number the logic calls work with, not the Code stored as
// item data.
int FormLogin::chosenEmployee() const
{
    const int index = m_employee->currentIndex();
    // An empty list leaves the built-in administrator, as the joined list text did.
    return index >= 0 && index < m_choices.Entries.size() ? m_choices.Entries[index].Sequence : 0;
}

// A password typed for one employee is not carried over to the next.
void FormLogin::employeeChanged()
{
    showNotice();
    m_password->clear();
    m_password->setFocus();
}

void FormLogin::logIn()
{
    // Needed because chosenEmployee() returns 0 for an empty selection, which would otherwise be
    // checked as the administrator.
    if (m_employee->currentIndex() < 0)
        return;
    const int employee = chosenEmployee();
    switch (m_logic.Check(employee, m_password->text())) {
    case LoginLogic::Result::Accepted:
        m_operator = employee;
        accept();
        return;
    case LoginLogic::Result::PasswordNotSet:
        // The text in the password box plays no part here. If the nested dialog is cancelled, the
        // login window stays open without an error message.
        if (askFirstPassword(employee)) {
            m_operator = employee;
            accept();
        }
        return;
    case LoginLogic::Result::WrongPassword:
        // Only this result reaches the lines after the switch; the other two return above.
        break;
    }
    m_operator = -1;
    m_error->setText(QStringLiteral("Hatalı Şifre. Lütfen tekrar deneyin."));
    m_password->clear();
    m_password->setFocus();
}

// Returns true only when the logic has taken the new password. Cancelling the dialog returns
// false.
bool FormLogin::askFirstPassword(int employee)
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Ordolin"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Bu kullanıcı için henüz bir şifre belirlenmemiş.\n"
                                                "Devam etmek için yeni bir şifre belirleyin."),
                                 &dlg));
    auto* form = new QFormLayout;
    auto* first = new QLineEdit(&dlg);
    first->setEchoMode(QLineEdit::Password);
    auto* second = new QLineEdit(&dlg);
    second->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Yeni şifre"), first);
    form->addRow(QStringLiteral("Yeni şifre (tekrar)"), second);
    layout->addLayout(form);
    auto* error = new QLabel(&dlg);
    error->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // An empty message means the password was accepted; any other text is shown and the dialog
    // stays open for a correction. Capturing by reference works because exec() keeps this
    // function's locals alive while the dialog runs.
    connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        const QString message = m_logic.Set_First_Password(employee, first->text(), second->text());
        if (message.isEmpty())
            dlg.accept();
        else
            error->setText(message);
    });
    return dlg.exec() == QDialog::Accepted;
}

void FormLogin::cancel()
{
    m_operator = -1;
    reject();
}

/*
 * Collects server name, user and password and passes them to the TablomanLogic that the later
 * windows also use, so the connection opened here serves the rest of the wizard. The window closes
 * with Accepted only after Connect_Server succeeds; ModuleTabloman's Run_Wizard goes no further
 * without that.
 */
#include "FormDBALogin.h"

#include "TablomanLogic.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FormDBALogin::FormDBALogin(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent)
    : WizardPage(QStringLiteral(" PostgreSQL Sunucusuna Giriş"), parent), m_logic(logic), m_prompts(prompts)
{
    setPanelText(QStringLiteral("Lütfen bağlanmak istediğiniz PostgreSQL sunucusunun adını, yönetici kullanıcının (postgres) "
                                "adını ve şifresini girin"));
    auto* form = new QFormLayout;
    const QString labels[3] = {QStringLiteral("PostgreSQL sunucu adı"), QStringLiteral("PostgreSQL kullanıcı adı (postgres)"),
                               QStringLiteral("PostgreSQL kullanıcı şifresi")};
    // The index is the contract: 0 server, 1 user, 2 password, as in labels, the header's
    // accessors and the argument order of Connect_Server.
    for (int i = 0; i < 3; ++i) {
        m_text[i] = new QLineEdit(this);
        form->addRow(labels[i], m_text[i]);
    }
    m_text[0]->setText(TablomanLogic::defaultServerName());
    m_text[1]->setText(QStringLiteral("postgres"));
    // No preset password: each server's administrator has an own one.
    m_text[2]->setEchoMode(QLineEdit::Password);
    body()->addLayout(form);
    body()->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_connect = new QPushButton(QStringLiteral("Sunucuya Bağlan >>"), this);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    // Enter in a text box then presses this button.
    m_connect->setDefault(true);
    buttons->addWidget(m_connect);
    buttons->addWidget(m_cancel);
    body()->addLayout(buttons);
    connect(m_connect, &QPushButton::clicked, this, &FormDBALogin::Connect_Clicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormDBALogin::Connect_Clicked()
{
    // The call blocks the event loop. The cursor is restored before the outcome is handled, so the
    // failure box doesn't appear under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_logic.Connect_Server(m_text[0]->text(), m_text[1]->text(), m_text[2]->text());
    QApplication::restoreOverrideCursor();
    if (ok) {
        accept();
        return;
    }
    // The window stays open with its entries kept, for another try.
    m_prompts.critical(this, QStringLiteral("Tabloman"),
                       QStringLiteral("Sunucuya bağlantı başarısız.\n\nLütfen bağlantı parametrelerini gözden geçirin."));
}

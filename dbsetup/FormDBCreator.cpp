/*
 * Asks the connected server for the database as the window is built, and lets the user go on only
 * once it exists, found there or created here. Creation takes one or two calls of Create_Database,
 * the second only after the user agrees to reuse an existing role. Going on runs the transfer
 * window nested inside this one's slot; results stay in the shared TablomanLogic, not in the
 * dialog's return code.
 */
#include "FormDBCreator.h"

#include "FormDBTransfer.h"
#include "TablomanLogic.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FormDBCreator::FormDBCreator(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent)
    : WizardPage(QStringLiteral("Tavlo PostgreSQL Veri Tabanı Yaratma"), parent), m_logic(logic), m_prompts(prompts)
{
    m_label3 = panelLabel();
    m_create = addStepButtons(QStringLiteral("ORDOLIN Veri Tabanını Yarat"));
    connect(m_create, &QPushButton::clicked, this, &FormDBCreator::Create_Clicked);
    connect(nextButton(), &QPushButton::clicked, this, &FormDBCreator::Next_Clicked);

    QString error;
    // Three outcomes: found enables only the next button, absent enables only creation, and a
    // failed read disables both, since false with an error text doesn't prove the database is
    // absent.
    const bool ready = m_logic.Database_Exists(&error);
    m_create->setEnabled(!ready && error.isEmpty());
    nextButton()->setEnabled(ready);
    if (ready)
        setPanelText(QStringLiteral("Veri tabanı mevcut (daha önce yaratılmış). Devam etmek için \"İleri\" butonuna tıklayın."));
    else if (error.isEmpty())
        setPanelText(QStringLiteral("Belirttiğiniz sunucu üzerinde \"ORDOLIN\" veri tabanı bulunamadı. Veri tabanını şimdi yaratmak "
                                    "ister misiniz?"));
    else
        setPanelText(QStringLiteral("Sunucudaki veri tabanları okunamadı.\n\n") + error);
}

void FormDBCreator::Create_Clicked()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This first call carries no consent. If it reports roleExists, the question follows; on a
    // refusal, step keeps this first result and is judged below.
    TablomanLogic::Step step = m_logic.Create_Database();
    QApplication::restoreOverrideCursor();
    if (step.roleExists
        && m_prompts.question(this, QStringLiteral("Tabloman"),
                              QStringLiteral("Sunucuda \"%1\" kullanıcısı (rolü) zaten var.\n\nVeri tabanı bu kullanıcıya ait "
                                             "olarak yaratılsın ve kullanıcının parolası yenilensin mi?\nBu kullanıcıyla "
                                             "bağlanan başka programlar varsa yeni parola ile yeniden ayarlanmaları gerekir.")
                                  .arg(m_logic.names().role))) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // True carries the user's consent to take over the role and renew its password.
        step = m_logic.Create_Database(true);
        QApplication::restoreOverrideCursor();
    }
    if (!step.ok) {
        m_prompts.critical(this, QStringLiteral("Tabloman"), QStringLiteral("\"ORDOLIN\" veri tabanı yaratılamadı.\n\n") + step.message);
        return;
    }
    m_create->setEnabled(false);
    nextButton()->setEnabled(true);
    setPanelText(QStringLiteral("\"ORDOLIN\" Veri Tabanı başarı ile yaratıldı. Devam etmek için \"İleri\" butonunu tıklayın."));
}

void FormDBCreator::Next_Clicked()
{
    // Hidden first so that only one wizard window shows. The transfer window gets this window's
    // parent, not this hidden window. accept() runs however the transfer ended.
    hide();
    FormDBTransfer transfer(m_logic, m_prompts, parentWidget());
    transfer.exec();
    accept();
}

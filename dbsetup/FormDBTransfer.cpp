#include "FormDBTransfer.h"

#include "TablomanLogic.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

FormDBTransfer::FormDBTransfer(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent)
    : WizardPage(QStringLiteral("Veri Transferi"), parent), m_logic(logic), m_prompts(prompts)
{
    setPanelText(QStringLiteral("Local (Access) veri tabanında yer alan verilerinizin, yeni oluşturduğunuz SQL Server veri "
                                "tabanına transfer edilmesini istiyor musunuz?"));
    m_transfer = addStepButtons(QStringLiteral("Kayıtları SQL Server Veri  Tabanına TRANSFER ET"));
    // The last window: there is no step after it.
    nextButton()->setEnabled(false);
    connect(m_transfer, &QPushButton::clicked, this, &FormDBTransfer::Transfer_Clicked);
}

void FormDBTransfer::Transfer_Clicked()
{
    QString error;
    const bool filled = m_logic.Has_Existing_Rows(&error);
    if (!error.isEmpty()) {
        m_prompts.critical(this, QStringLiteral("Tabloman"), QStringLiteral("Veri aktarımı yapılamadı.\n\n") + error);
        return;
    }
    if (filled
        && !m_prompts.question(this, QStringLiteral("Tavlo"),
                               QStringLiteral("SQL Veri Tabanında mevcut bir takım kayıtlar bulundu.\n\nYeniden aktarım yapmanız "
                                              "bu (mevcut) kayıtların silinmesine yol açacaktır.\n\nAktarımı yine de onaylıyor "
                                              "musunuz?")))
        return;
    m_transfer->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TablomanLogic::Step step = m_logic.Transfer();
    QApplication::restoreOverrideCursor();
    if (step.ok) {
        m_prompts.information(this, QStringLiteral("Tabloman"), QStringLiteral("Kayıtlar SQL Server veri tabanına aktarıldı."));
        return;
    }
    // Nothing of the copy stayed on the server: it may be tried again.
    m_transfer->setEnabled(true);
    m_prompts.critical(this, QStringLiteral("Tabloman"),
                       QStringLiteral("Veri aktarımı başarısız oldu; sunucudaki kayıtlar değişmedi.\n\n") + step.message);
}

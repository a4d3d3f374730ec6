#include "FormDBTransfer.h"

#include "ModuleTabloman.h"
#include "TablomanLogic.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

FormDBTransfer::FormDBTransfer(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent)
    : WizardPage(QStringLiteral("Veri Transferi"), parent), m_logic(logic), m_prompts(prompts)
{
    setPanelText(QStringLiteral("Yerel veri tabanı dosyasında yer alan verilerinizin, yeni oluşturduğunuz PostgreSQL veri "
                                "tabanına transfer edilmesini istiyor musunuz?"));
    m_transfer = addStepButtons(QStringLiteral("Kayıtları PostgreSQL Veri  Tabanına TRANSFER ET"));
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
        && !m_prompts.question(this, QStringLiteral("Tabloman"),
                               QStringLiteral("PostgreSQL Veri Tabanında mevcut bir takım kayıtlar bulundu.\n\nYeniden aktarım yapmanız "
                                              "bu (mevcut) kayıtların silinmesine yol açacaktır.\n\nAktarımı yine de onaylıyor "
                                              "musunuz?")))
        return;
    m_transfer->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TablomanLogic::Step step = m_logic.Transfer();
    QApplication::restoreOverrideCursor();
    if (step.ok) {
        // The move is finished only once the programs point at the server; that step tells it.
        ModuleTabloman::Offer_Connection_Record(m_logic, m_prompts, this);
        return;
    }
    // Nothing of the copy stayed on the server, and no program was pointed at it: it may be
    // tried again.
    m_transfer->setEnabled(true);
    QString text = QStringLiteral("Veri aktarımı başarısız oldu; sunucudaki kayıtlar değişmedi.\n\n") + step.message;
    const QString stay = ModuleTabloman::Where_Programs_Stay(m_logic);
    if (!stay.isEmpty())
        text += QStringLiteral("\n\n") + QString::fromUtf8(ModuleTabloman::kMoveNotDoneText) + QLatin1Char(' ') + stay;
    m_prompts.critical(this, QStringLiteral("Tabloman"), text);
}

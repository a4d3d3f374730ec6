/*
 * Deletes one dispatch in stages: it checks the status, asks the user, sends the router a deletion
 * message for each order already taken, and deletes the record when the router reports state 9.
 * Without the integration or a router that state is delivered directly, so both ways end in
 * deleteDispatch(). Set_Dispatch_Number must be called before the deletion is started, since
 * m_dispatch begins at 0.
 */
#include "FormMDispatchDelete.h"

#include "DbError.h"
#include "MessageRouter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDeleteTitle = QStringLiteral("Ordolin");
constexpr int kOrderDeleted = 5;

} // namespace

// CustomizeWindowHint with only the title hint leaves the title bar without a close button; VAZGEÇ
// and, at the end, KAPAT serve instead.
FormMDispatchDelete::FormMDispatchDelete(Mass_Dispatch_Environment env, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_env(std::move(env)),
      m_logic(m_env.Ctx->db())
{
    setWindowTitle(QStringLiteral("Toplu Sevk Silme"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QVBoxLayout(this);
    auto* first = new QLabel(QStringLiteral("Silme işlemini Zestro sisteminde buluanan kayıtlardan başlatılarak "
                                            "yürütülecektir. Eğer silme sırasında bir aksaklık yaşarsanız, sile işlemini "
                                            "tekrar deneyebilirsiniz."),
                             this);
    first->setWordWrap(true);
    box->addWidget(first);
    auto* second = new QLabel(QStringLiteral("Seçilen toplu sevk kaydını silmek için SIL butonuna basın."), this);
    second->setWordWrap(true);
    box->addWidget(second);
    m_bar = new QProgressBar(this);
    m_bar->hide();
    box->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_delete = new QPushButton(QStringLiteral("SİL"), this);
    m_cancel = new QPushButton(QStringLiteral("VAZGEÇ"), this);
    m_close = new QPushButton(QStringLiteral("KAPAT"), this);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    box->addLayout(buttons);
    m_close->hide();
    setFixedSize(460, 200);

    connect(m_delete, &QPushButton::clicked, this, &FormMDispatchDelete::start);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
}

FormMDispatchDelete::~FormMDispatchDelete()
{
    detach();
}

// Clears the router's callback only if this window set it, so one that belongs to another window
// survives.
void FormMDispatchDelete::detach()
{
    if (m_attached && m_env.Router)
        m_env.Router->SetCallBack_Sonexa({});
    m_attached = false;
}

void FormMDispatchDelete::closeEvent(QCloseEvent* event)
{
    detach();
    QDialog::closeEvent(event);
}

// Nothing is changed until the user agrees. The dispatch is read at the click, so the status
// tested is the current one.
void FormMDispatchDelete::start()
{
    std::optional<MDispatchDeleteLogic::Dispatch> d;
    try {
        d = m_logic.Read_Dispatch(m_dispatch);
    } catch (const DbError& e) {
        m_env.error(kDeleteTitle, e.message());
        return;
    }
    if (!d || !MDispatchDeleteLogic::Deletable(d->Status))
        return;
    if (!m_env.ask(kDeleteTitle, QStringLiteral("Sevkiyat Kaydı Silinecektir. Silme işlemi Zestro sistemine gönderilmiş olan "
                                          "kayıtlar için de geçerli olacaktır.\n\nOnaylıyor musunuz")))
        return;
    // With both buttons hidden, the withdrawal cannot be started a second time or cancelled
    // halfway.
    m_delete->hide();
    m_cancel->hide();
    m_bar->show();
    withdraw();
}

void FormMDispatchDelete::withdraw()
{
    const bool integration = m_env.integration() && m_env.Router;
    // The router is paused before the orders are read and stays so until their messages are queued
    // and the callback is set. Each way out of this method must restart it, as the error branch
    // does.
    if (integration)
        m_env.Router->Pause_Sonexa();
    std::vector<long> taken;
    try {
        taken = m_logic.Withdrawal_Orders(m_dispatch);
    } catch (const DbError& e) {
        if (integration)
            m_env.Router->Restart_Sonexa();
        m_env.error(kDeleteTitle, e.message());
        m_close->show();
        return;
    }
    if (integration)
        for (long order : taken)
            m_env.Router->Message_Routing(kOrderDeleted, order, 0, 0, true);
    const int k = int(taken.size());
    // A range of 0 to 0 would show a busy animation, so with no orders the bar gets 0 to 1 and
    // stands full. With three orders it runs from 0 to 3 and starts empty.
    m_bar->setRange(0, k > 0 ? k : 1);
    m_bar->setValue(k > 0 ? 0 : 1);
    if (integration) {
        // The QPointer turns a late report into a no-op once the dialog is gone.
        QPointer<FormMDispatchDelete> self(this);
        m_env.Router->SetCallBack_Sonexa([self](int state) {
            if (self)
                self->CallBack_Sonexa_Send_Progress(state);
        });
        m_attached = true;
        m_env.Router->Restart_Sonexa();
    } else {
        CallBack_Sonexa_Send_Progress(9);
    }
}

// State 1 moves the bar up to its maximum; state 9, the end of the pass, starts the deletion
// itself.
void FormMDispatchDelete::CallBack_Sonexa_Send_Progress(int state)
{
    if (state == 1) {
        if (m_bar->value() < m_bar->maximum())
            m_bar->setValue(m_bar->value() + 1);
        repaint();
    } else if (state == 9) {
        deleteDispatch();
    }
}

void FormMDispatchDelete::deleteDispatch()
{
    // The first pass end after the restart deletes; later ones find the window done.
    if (m_deleting)
        return;
    // Set before the work starts and never reset, so a window makes one attempt at most; trying
    // again takes a new window.
    m_deleting = true;
    detach();
    const MDispatchDeleteLogic::Outcome outcome = m_logic.Delete_Dispatch(m_dispatch);
    if (outcome == MDispatchDeleteLogic::Outcome::Closed_Orders)
        m_env.error(kDeleteTitle, QStringLiteral("Bu sevkiyatta teslim edilmiş veya iptal edilmiş siparişler var; silinemez."));
    else if (outcome == MDispatchDeleteLogic::Outcome::Failed)
        m_env.error(kDeleteTitle, QStringLiteral("Sevkiyat kaydı silinemedi; hiçbir değişiklik yapılmadı. Silme işlemini tekrar "
                                           "deneyebilirsiniz."));
    // Runs after failures too, so the list page is refreshed whatever the outcome.
    if (Deletion_Ended)
        Deletion_Ended();
    m_close->show();
}

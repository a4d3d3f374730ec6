/*
 * Shows whether order messages are still going out and passes each order's status change to
 * SMSDispatchLogic, which decides on and sends the message. The constructor gives that logic the
 * account, one template per status and a sender: the caller's own, or one that starts an exchange
 * with the gateway. The answer comes back through a callback that updates only the log and the
 * tooltip. The icon follows separately, because a timer redraws it from the logic's state.
 */
#include "UCSMSDispatcher.h"

#include "DbError.h"
#include "ModuleGeneral.h"
#include "ModuleKobiKom.h"
#include "ModulePreferences.h"
#include "TavloContext.h"

#include <QImage>
#include <QPainter>

UCSMSDispatcher::UCSMSDispatcher(TavloContext& ctx, SMSDispatchLogic::Sender send, QWidget* parent,
                                 const ModuleKobiKom::Gateway* gatewayFor)
    : QLabel(parent), m_ctx(ctx)
{
    auto pref = [&](int n) { return ModulePreferences::Get_Preference(ctx.Prefs, n); };
    std::array<SMSDispatchLogic::Template, SMSDispatchLogic::kStatuses> templates;
    // Templates sit in consecutive preferences: status 0 reads 901, status 1 reads 902, and so on.
    for (int s = 0; s < SMSDispatchLogic::kStatuses; ++s)
        templates[size_t(s)] = SMSDispatchLogic::Parse_Template(pref(901 + s));
    if (send) {
        m_logic = std::make_unique<SMSDispatchLogic>(ctx.POS.SMS_Information_Enabled, pref(201), pref(202), pref(207),
                                                     templates, std::move(send));
    } else {
        // The gateway's answer is awaited without holding the till.
        const ModuleKobiKom::Gateway gateway =
            gatewayFor ? *gatewayFor : ModuleKobiKom::Gateway_From_Settings(ctx.Settings, ctx.settingsGroup(), ctx.Data_Folder);
        // The gateway is captured by value because messages are sent long after this constructor's
        // locals are gone. Passing `this` to Start_SMS ties the exchange to the control's life.
        m_logic = std::make_unique<SMSDispatchLogic>(
            ctx.POS.SMS_Information_Enabled, pref(201), pref(202), pref(207), templates,
            SMSDispatchLogic::Async_Sender([this, gateway](const QString& user, const QString& password, const QString& to,
                                                           const QString& from, const QString& text,
                                                           std::function<void(qint16)> done) {
                ModuleKobiKom::Start_SMS(gateway, user, password, to, from, text, QStringLiteral("ORDER-SEND"), this,
                                         std::move(done));
            }));
    }
    m_good.Load(ctx.Icon_Folder, QStringLiteral("aGood.png"));
    m_bad.Load(ctx.Icon_Folder, QStringLiteral("aBad.png"));
    setFixedSize(80, 70);
    setToolTip(QStringLiteral("Bilgilendirme Mesajları"));
    setVisible(ctx.POS.SMS_Information_Enabled);
    // addMessage does not redraw, so a refusal turns the icon red at the next tick, within about a
    // second.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &UCSMSDispatcher::DisplayStatus);
    m_timer.start();
    DisplayStatus();
}

void UCSMSDispatcher::DisplayStatus()
{
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    (m_logic->enabled() ? m_good : m_bad).Draw(canvas, QRect(28, 23, 24, 24));
    setPixmap(QPixmap::fromImage(canvas));
}

void UCSMSDispatcher::addMessage(qint32 order, qint32 customer, int newStatus, int oldStatus)
{
    // Called with the answer: at once, or later by the gateway's exchange (only while this
    // control lives: the exchange ends with it).
    const auto answered = [this](qint16 result) {
        // An unreadable reply is logged as an unconfirmed sending; the check of the logic's state
        // below still runs for it.
        if (result == ModuleKobiKom::kReplyUnusable)
            ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCSMSDispatcher.addMessage()"), result,
                                     QStringLiteral("SMS yanıtı okunamadı, gönderim doğrulanmadı"));
        if (!m_logic->enabled())
            setToolTip(QStringLiteral("Son Mesaj Gönderilemedi : ") + m_logic->refusal());
    };
    try {
        // The catch covers only what is thrown during this call. A later answer runs `answered`
        // after the try block has been left.
        m_logic->addMessage(m_ctx.db(), order, customer, newStatus, oldStatus, answered);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("UCSMSDispatcher.addMessage()"), 0, e.message());
    }
}

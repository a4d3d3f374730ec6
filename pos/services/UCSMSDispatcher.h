#pragma once

#include "SMSDispatchLogic.h"
#include "TouchPicture.h"

#include <QLabel>
#include <QTimer>
#include <memory>

struct TavloContext;
namespace ModuleKobiKom {
struct Gateway;
}

// The status icon of the order messages on the dine-out window, and the sender behind it:
// green while messages go out, red after the first refusal (its reason in the tooltip).
// A database failure while looking for the number is logged. UI thread.
class UCSMSDispatcher : public QLabel
{
    Q_OBJECT
public:
    // Reads preference 900, the account and the templates; `send` replaces the gateway (tests),
    // `gateway` the settings' one. Without `send` the gateway's answer is awaited without
    // holding the window.
    explicit UCSMSDispatcher(TavloContext& ctx, SMSDispatchLogic::Sender send = {}, QWidget* parent = nullptr,
                             const ModuleKobiKom::Gateway* gateway = nullptr);

    void DisplayStatus();
    void addMessage(qint32 order, qint32 customer, int newStatus, int oldStatus);
    const SMSDispatchLogic& logic() const { return *m_logic; }

private:
    TavloContext& m_ctx;
    std::unique_ptr<SMSDispatchLogic> m_logic;
    TouchPicture m_good, m_bad;
    QTimer m_timer;
};

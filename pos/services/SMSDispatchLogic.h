#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>

class Database;

// The order status messages of the point of sale without their control: the templates and
// account read once, the customer's mobile number found, one message sent at once, its answer
// awaited without holding the caller's thread when the sender does not wait. The first
// refusal stops sending for the rest of the run. UI thread.
class SMSDispatchLogic
{
public:
    static constexpr int kStatuses = 10;
    struct Template {
        bool Enabled = false;
        QString Text;
    };
    // A template preference: enabled when its first character is "1", the text from the third
    // character on, at most 255, trailing blanks removed.
    static Template Parse_Template(const QString& value);

    // One send: (user, password, recipients, originator, text) → the gateway's result.
    using Sender = std::function<qint16(const QString&, const QString&, const QString&, const QString&, const QString&)>;
    // One send that hands the gateway's result to its last argument, later or at once.
    using Async_Sender = std::function<void(const QString&, const QString&, const QString&, const QString&,
                                            const QString&, std::function<void(qint16)>)>;
    // addMessage: sent, the gateway's answer still awaited.
    static constexpr qint16 kWaiting = -1000;

    SMSDispatchLogic(bool enabled, QString user, QString password, QString originator,
                     std::array<Template, kStatuses> templates, Sender send);
    SMSDispatchLogic(bool enabled, QString user, QString password, QString originator,
                     std::array<Template, kStatuses> templates, Async_Sender send);

    bool enabled() const { return m_enabled; }
    // The result text of the refusal that stopped sending; "" while sending goes on.
    const QString& refusal() const { return m_refusal; }

    // The number of the order's call when it is 11 characters starting with "0", else the
    // customer's first such number; "" when none. Throws DbError.
    static QString Find_Mobile_Number(Database& db, qint32 order, qint32 customer);

    // Sends the template of the new status to the order's number, when enabled. The old
    // status is not used. Gives the gateway's result, kWaiting while it is awaited (then
    // `answered` gets it), or 0 when nothing was sent. A result other than 0 disables sending,
    // a negative status of the gateway too; -88 (an unreadable reply) counts as sent. Throws DbError.
    qint16 addMessage(Database& db, qint32 order, qint32 customer, int newStatus, int oldStatus,
                      std::function<void(qint16)> answered = {});

private:
    bool m_enabled;
    QString m_user, m_password, m_originator;
    std::array<Template, kStatuses> m_templates;
    Async_Sender m_send;
    QString m_refusal;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

/*
 * Turns a change of order status into a text message: the new status picks a template, the
 * database gives a mobile number, and the sender passed to the constructor takes both. Both
 * constructors end in one sender that reports through a callback, so addMessage has a single path
 * for waiting and non-waiting senders. The callback clears the enabled flag on a refusal, and
 * every later addMessage call tests that flag before it touches the database.
 */
#include "SMSDispatchLogic.h"

#include "Database.h"
#include "ModuleKobiKom.h"
#include "Texts.h"

#include <QSqlQuery>
#include <memory>

namespace {

// Eleven digits from "0": a text of eleven characters with a blank inside would reach the
// gateway as a broken number, and its refusal would stop every later message.
bool Mobile(const QString& number)
{
    return number.size() == 11 && number.startsWith(QLatin1Char('0'))
           && ModuleKobiKom::Digits_Only(number) == number;
}

} // namespace

SMSDispatchLogic::Template SMSDispatchLogic::Parse_Template(const QString& value)
{
    Template t;
    t.Enabled = value.startsWith(QLatin1Char('1'));
    // The second character is skipped whatever it is: "1;Ready  " gives an enabled template with
    // the text "Ready". A value of two characters or fewer gives an empty text.
    t.Text = Texts::rightTrimmed(value.mid(2, 255));
    return t;
}

SMSDispatchLogic::SMSDispatchLogic(bool enabled, QString user, QString password, QString originator,
                                   std::array<Template, kStatuses> templates, Sender send)
    : SMSDispatchLogic(enabled, std::move(user), std::move(password), std::move(originator), std::move(templates),
                       Async_Sender([send = std::move(send)](const QString& u, const QString& p, const QString& to,
                                                             const QString& from, const QString& text,
                                                             std::function<void(qint16)> done) {
                           // The callback runs before this wrapper returns, so addMessage gives
                           // back the real result, not kWaiting.
                           done(send(u, p, to, from, text));
                       }))
{
}

SMSDispatchLogic::SMSDispatchLogic(bool enabled, QString user, QString password, QString originator,
                                   std::array<Template, kStatuses> templates, Async_Sender send)
    : m_enabled(enabled), m_user(std::move(user)), m_password(std::move(password)),
      m_originator(std::move(originator)), m_templates(std::move(templates)), m_send(std::move(send))
{
}

QString SMSDispatchLogic::Find_Mobile_Number(Database& db, qint32 order, qint32 customer)
{
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT CAL_Telekom_ID FROM CALLS WHERE CAL_Order_Sequence = ? "
                                              "ORDER BY CAL_Sequence"),
                               {qlonglong(order)});
        // Only the order's first call row is looked at; when its number is no mobile, the search
        // goes on with the customer's numbers.
        if (q.next()) {
            const QString n = q.value(0).toString().trimmed();
            if (Mobile(n))
                return n;
        }
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ? "
                                          "ORDER BY CLI_Sub_Sequence"),
                           {qlonglong(customer)});
    while (q.next()) {
        const QString n = q.value(0).toString().trimmed();
        if (Mobile(n))
            return n;
    }
    return QString();
}

qint16 SMSDispatchLogic::addMessage(Database& db, qint32 order, qint32 customer, int newStatus, int,
                                    std::function<void(qint16)> answered)
{
    // The range test must stay ahead of the array access, since newStatus is used as the index.
    if (!m_enabled || newStatus < 0 || newStatus >= kStatuses || !m_templates[size_t(newStatus)].Enabled)
        return 0;
    const QString number = Find_Mobile_Number(db, order, customer);
    if (number.isEmpty())
        return 0;
    // Shared with the callback, which may run after this method has returned.
    const auto result = std::make_shared<qint16>(kWaiting);
    m_send(m_user, m_password, ModuleKobiKom::Recipient_Element(number), m_originator, m_templates[size_t(newStatus)].Text,
           [this, alive = std::weak_ptr<int>(m_alive), result, answered = std::move(answered)](qint16 r) {
               // Must come before any use of the object: m_alive dies with it, and a later answer
               // is then dropped without calling `answered`.
               if (alive.expired())
                   return;
               *result = r;
               // Any status of the gateway but success refuses, a negative one too; an
               // unreadable reply counts as sent.
               if (r != ModuleKobiKom::kSuccess && r != ModuleKobiKom::kReplyUnusable && m_enabled) {
                   // Messages already handed over can still be refused after this; the m_enabled
                   // test above keeps the first refusal's text.
                   m_enabled = false;
                   m_refusal = ModuleKobiKom::SMS_Result_Text(r);
               }
               // Also called when the sender answers at once, before addMessage returns that same
               // result.
               if (answered)
                   answered(r);
           });
    return *result;
}

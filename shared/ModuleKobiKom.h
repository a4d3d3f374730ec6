#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;
class QTimer;
class SettingsStore;

// The SMS gateway client: one message to one or more mobile numbers as the gateway's XML
// request over HTTP, the reply read into one result code, and the last exchange kept in
// "SMS-SEND-LOG.LOG". Keeps no state between calls; runs on the caller's (UI) thread.
namespace ModuleKobiKom {

// Result codes besides the gateway's own status numbers.
constexpr qint16 kSuccess = 0;
constexpr qint16 kReplyUnusable = -88;  // no declaration, not XML, no results or status
constexpr qint16 kWebFailure = 199;     // no reply, HTTP status other than 200, time-out
constexpr qint16 kBadCredentials = 5;   // also given, without a request, for an empty password

inline constexpr char kLogFileName[] = "SMS-SEND-LOG.LOG";
inline constexpr char kReplyDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Where and how the client talks to the gateway.
struct Gateway {
    QString url;             // the gateway's XML address; empty: every send fails with 199
    int timeoutMs = 30000;   // the whole exchange; a stalled gateway gives 199
    QString logFolder;       // the running program's log folder; empty: no send log
    // Tests: handed the exchange's time limit once it runs, so that a test whose peer stalls
    // can let it run out when the peer has the request instead of waiting on the clock.
    std::function<void(QTimer& limit)> limitStarted;
};

// The value of the program's settings group that holds the gateway's address; the address is
// the provider's, so no address is built in.
inline constexpr char kGatewayUrlSetting[] = "SMS Gateway URL";
Gateway Gateway_From_Settings(const SettingsStore& settings, const QString& group, const QString& logFolder);

// The form body: "XML=" and the request element, percent-encoded as a form field. The user
// name, password, originator and text are XML-escaped; `recipients` is the caller's markup
// ("<gsm>9…</gsm>" elements built with Recipient_Element, or a bare number) and is taken
// as it is.
QByteArray Build_Request_Body(const QString& user, const QString& password, const QString& recipients,
                              const QString& originator, const QString& text);
// The request element alone, before form encoding (what the gateway reads).
QString Build_Request_Xml(const QString& user, const QString& password, const QString& recipients,
                          const QString& originator, const QString& text);
// "<gsm>9" + the number's digits + "</gsm>".
QString Recipient_Element(const QString& nationalNumber);

// Sends, reads the reply and rewrites the send log. Never throws; the password goes into
// the request only. An empty password sends nothing and gives kBadCredentials.
qint16 Send_SMS(const Gateway& gateway, const QString& user, const QString& password, const QString& recipients,
                const QString& originator, const QString& text, const QString& logTag);
// The same send without waiting: `done` gets the result on this thread once the gateway
// answered or the limit ran out, never from within this call; logged as Send_SMS. Nothing is
// called once `context` is gone.
void Start_SMS(const Gateway& gateway, const QString& user, const QString& password, const QString& recipients,
               const QString& originator, const QString& text, const QString& logTag, QObject* context,
               std::function<void(qint16)> done);

// The result code of a reply body (bytes as received, UTF-8): 0, kReplyUnusable, or the status
// of the first recipient that failed with its sign as written ("-5" gives -5). A status counts
// by its size: -3 does not fail the send, as 3 does not.
qint16 Parse_SMS_Result(const QByteArray& reply);
// The Turkish text of a code, looked up by its absolute value; "" for an unknown code.
QString SMS_Result_Text(int code);
// The characters "0" to "9" of the text, in their order.
QString Digits_Only(const QString& text);
// The send log's one line, without its CR LF.
QString Send_Log_Line(const QString& logTag, const QString& recipients, const QString& text, int result);

} // namespace ModuleKobiKom

/*
 * Sends a text message through an HTTP gateway and turns the gateway's XML answer into one signed
 * result code. A send goes from credentials and recipient markup to an XML document, then to a
 * form field, then to a POST whose reply is parsed for a status per recipient. Two entries share
 * these steps: Send_SMS waits in a local event loop, while Start_SMS returns and reports through a
 * callback. Both skip the network when the password or the address is empty, and both write the
 * outcome to the log before handing it on. Recipients have to be turned into elements with
 * Recipient_Element before a send.
 */
#include "ModuleKobiKom.h"

#include "BoundedXmlReader.h"
#include "PrivateFiles.h"
#include "SettingsStore.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace ModuleKobiKom {

namespace {

// Works character by character on the input, so the "&" of an entity just written is not escaped
// again: "a<b&c" becomes "a&lt;b&amp;c".
QString xmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// The number at the start of a status text with its sign, its size at most 32767; nullopt when
// there is none.
std::optional<int> leadingNumber(const QString& text)
{
    // The cap is applied after each digit, so a long run of digits cannot overflow and the result
    // fits the qint16 that Parse_SMS_Result returns: "-40000" gives -32767. Text after the digits
    // is ignored, so "13 x" gives 13, while "x 13" or a lone "-" gives nullopt.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 value = 0;
    bool any = false;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        any = true;
        value = std::min<qint64>(value * 10 + (t[i].unicode() - '0'), 32767);
    }
    if (!any)
        return std::nullopt;
    return int(negative ? -value : value);
}

// An empty log folder switches the log off. Truncate replaces the earlier content, so the file
// holds only the latest send.
void writeLog(const Gateway& gateway, const QString& line)
{
    if (gateway.logFolder.isEmpty())
        return;
    QFile file(gateway.logFolder + u'/' + QLatin1String(kLogFileName));
    if (!PrivateFiles::Open(file, QIODevice::WriteOnly | QIODevice::Truncate))
        return; // the send keeps its result
    file.write(line.toUtf8() + "\r\n");
}

} // namespace

Gateway Gateway_From_Settings(const SettingsStore& settings, const QString& group, const QString& logFolder)
{
    Gateway g;
    // Trimming turns a blank setting into an empty address, which is what unasked tests for.
    g.url = settings.value(group, QLatin1String(kGatewayUrlSetting)).trimmed();
    g.logFolder = logFolder;
    return g;
}

// `recipients` goes in as it stands because it is already markup, one or more gsm elements;
// escaping it would turn the elements into text. The other four values are plain text and are
// escaped here, so callers must not escape them beforehand.
QString Build_Request_Xml(const QString& user, const QString& password, const QString& recipients,
                          const QString& originator, const QString& text)
{
    return QLatin1String("<SMS><dogrulama><kullanici>") + xmlEscaped(user) + QLatin1String("</kullanici><parola>")
        + xmlEscaped(password) + QLatin1String("</parola></dogrulama><mesajiniz><baslik>") + xmlEscaped(originator)
        + QLatin1String("</baslik><metin>") + xmlEscaped(text) + QLatin1String("</metin><alicilar>") + recipients
        + QLatin1String("</alicilar></mesajiniz></SMS>");
}

// Two encodings are stacked: a "&" in the message is first "&amp;" in the XML and then "%26amp%3B"
// in the form field. The receiver undoes them in the reverse order.
QByteArray Build_Request_Body(const QString& user, const QString& password, const QString& recipients,
                              const QString& originator, const QString& text)
{
    // The content type is a form: "&" or "+" inside the XML must not split or change the field.
    return "XML=" + QUrl::toPercentEncoding(Build_Request_Xml(user, password, recipients, originator, text));
}

// Only the "9" is added, so the number must bring its own leading 0 to form the country code 90:
// "0555 000 00 00" becomes "<gsm>905550000000</gsm>". Keeping digits only also means that no
// markup character can reach the unescaped recipients part.
QString Recipient_Element(const QString& nationalNumber)
{
    return QLatin1String("<gsm>9") + Digits_Only(nationalNumber) + QLatin1String("</gsm>");
}

// Reduces the statuses of all recipients to one code. The first status that counts as a failure
// ends the walk and wins over successes before it: 0, 3, -2 gives -2. An entry without a readable
// status makes the whole reply unusable, even after successes.
qint16 Parse_SMS_Result(const QByteArray& reply)
{
    // Whatever precedes the declaration is dropped, since an XML document cannot have other
    // content in front of its declaration.
    const qsizetype at = reply.indexOf(kReplyDeclaration);
    if (at < 0)
        return kReplyUnusable;
    const QByteArray xml = reply.mid(at);
    QDomDocument doc;
    // The limits are checked first, so a document beyond them is not built into a tree.
    if (!BoundedXmlReader::Within_Limits(xml) || !doc.setContent(xml))
        return kReplyUnusable;
    const QDomNodeList found = doc.elementsByTagName(QStringLiteral("results"));
    if (found.isEmpty())
        return kReplyUnusable; // loads as XML but says nothing: not a success
    const QDomElement results = found.at(0).toElement();
    // This starting value stands when "results" has no child elements, so an empty list is not
    // taken for a success.
    qint16 result = kReplyUnusable;
    for (QDomElement child = results.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QDomElement status = child.firstChildElement(QStringLiteral("status"));
        if (status.isNull())
            return kReplyUnusable;
        const std::optional<int> number = leadingNumber(status.text());
        if (!number)
            return kReplyUnusable;
        // Not covered, incomplete or unknown numbers do not fail the send. A status counts by
        // its size and is given with its sign, as the gateway wrote it.
        const int size = std::abs(*number);
        if (size == 0 || size == 3 || size == 6 || size == 13) {
            result = kSuccess;
            continue;
        }
        return qint16(*number);
    }
    return result;
}

// The sign is ignored, so 2 and -2 share a text. An unknown code gives an empty string, and the
// log line then shows the number alone.
QString SMS_Result_Text(int code)
{
    switch (code < 0 ? -code : code) {
    case 0: return QStringLiteral("İşlem başarılı");
    case 1: return QStringLiteral("Gönderim başarısız");
    case 2: return QStringLiteral("Hesapta yeterli kredi yok");
    case 3: return QStringLiteral("Hedeflenen ağ kapsamında değil");
    case 5: return QStringLiteral("Kullanıcı adı ve şifre geçersiz");
    case 6: return QStringLiteral("Gönderim numarasında eksiklik");
    case 10: return QStringLiteral("Kullanıcı Adı hatalı");
    case 11: return QStringLiteral("Parola hatalı");
    case 13: return QStringLiteral("Bilinmeyen gönderim numarası / KobiKom dışı gönderim operatörü");
    case 22: return QStringLiteral("XML syntax error hata");
    case 23: return QStringLiteral("Genel hata");
    case 26: return QStringLiteral("API baglanti hatası");
    case 27: return QStringLiteral("İleri gönderim tarih hatası");
    case 33: return QStringLiteral("Birden fazla MessageID durum hatası");
    case 34: return QStringLiteral("Mesaj iletilemedi");
    case 88: return QStringLiteral("RESULT-XML yükleme hatası");
    case 99: return QStringLiteral("Birden çok gönderim hatası nedeni");
    case 199: return QStringLiteral("WEB Bağlantı Hatası");
    default: return {};
    }
}

QString Digits_Only(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

QString Send_Log_Line(const QString& logTag, const QString& recipients, const QString& text, int result)
{
    return logTag + QLatin1String("\t\"") + recipients + QLatin1String("\"\t\"") + text + QLatin1String("\"\t RESULT : ")
        + QString::number(result) + u':' + SMS_Result_Text(result) + u'\t';
}

namespace {

// Posts the send's form; the reply belongs to `manager`.
QNetworkReply* postSend(QNetworkAccessManager& manager, const Gateway& gateway, const QString& user,
                        const QString& password, const QString& recipients, const QString& originator,
                        const QString& text)
{
    QNetworkRequest request{QUrl(gateway.url)};
    request.setRawHeader("Accept", "application/x-www-form-urlencoded,text/xml,application/xml,application/xhtml+xml,"
                                   "text/html;q=0.9,text/plain;q=0.8,image/png,*/*;");
    request.setRawHeader("Accept-Language", "tr-tr,tr;");
    request.setRawHeader("Accept-Charset", "utf-8;");
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded,text/xml,application/xml;");
    // A redirect is not followed, so the body with the credentials is not posted on to another
    // address. The redirect status itself comes back and, not being 200, ends as kWebFailure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This limit concerns a transfer that stalls; the callers' own timer of the same length bounds
    // the whole wait.
    request.setTransferTimeout(gateway.timeoutMs);
    // Content-Length is the body's true byte count, set by the network layer.
    return manager.post(request, Build_Request_Body(user, password, recipients, originator, text));
}

// The result of a send whose wait ended (aborted when unanswered).
qint16 sendResult(QNetworkReply* reply)
{
    // Aborting finishes the reply with an error, so a send that ran out of time falls through to
    // kWebFailure. It also emits `finished` at once, which the callers must tolerate.
    if (!reply->isFinished())
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200)
        return Parse_SMS_Result(reply->readAll());
    return kWebFailure;
}

// A send that asks nothing: its result; kWebFailure otherwise.
qint16 unasked(const Gateway& gateway, const QString& password, bool& asks)
{
    // The empty password is reported ahead of the empty address when both are missing. With `asks`
    // true the returned value is only a placeholder and must not be used as the result.
    asks = !password.isEmpty() && !gateway.url.isEmpty();
    return password.isEmpty() ? kBadCredentials : kWebFailure; // not configured: the gateway is not asked
}

} // namespace

qint16 Send_SMS(const Gateway& gateway, const QString& user, const QString& password, const QString& recipients,
                const QString& originator, const QString& text, const QString& logTag)
{
    bool asks = false;
    qint16 result = unasked(gateway, password, asks);
    if (asks) {
        QNetworkAccessManager manager;
        QNetworkReply* reply = postSend(manager, gateway, user, password, recipients, originator, text);
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(gateway.timeoutMs);
        if (gateway.limitStarted)
            gateway.limitStarted(limit);
        // A quit before exec has no effect, so entering the loop with a finished reply would wait
        // until the limit runs out.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        result = sendResult(reply);
        // The reply is deleted while its manager still exists; as the manager's child it is then
        // no longer deleted a second time.
        delete reply;
    }
    writeLog(gateway, Send_Log_Line(logTag, recipients, text, result));
    return result;
}

void Start_SMS(const Gateway& gateway, const QString& user, const QString& password, const QString& recipients,
               const QString& originator, const QString& text, const QString& logTag, QObject* context,
               std::function<void(qint16)> done)
{
    bool asks = false;
    const qint16 early = unasked(gateway, password, asks);
    // Captures copies, because the caller's arguments may be gone when the answer arrives. The log
    // is written before `done` runs, so the callback can rely on that order.
    const auto finish = [gateway, recipients, text, logTag, done](qint16 result) {
        writeLog(gateway, Send_Log_Line(logTag, recipients, text, result));
        if (done)
            done(result);
    };
    if (!asks) {
        // Goes through the event loop so that `done` does not run inside this call. If `context`
        // is destroyed first, there is neither a log line nor a callback.
        QTimer::singleShot(0, context, [finish, early] { finish(early); });
        return;
    }
    // The manager holds the reply and the limit; it goes with `context` or once answered.
    auto* manager = new QNetworkAccessManager(context);
    QNetworkReply* reply = postSend(*manager, gateway, user, password, recipients, originator, text);
    auto* limit = new QTimer(manager);
    limit->setSingleShot(true);
    // The closure is copied into both connections, so the flag is shared through a pointer; a
    // plain bool would exist once per copy. Whichever of answer and limit comes first sets it, and
    // the other returns without logging or calling back again.
    const auto ended = [manager, reply, finish, over = std::make_shared<bool>(false)] {
        if (std::exchange(*over, true))
            return;
        const qint16 result = sendResult(reply);
        // Deletion is deferred because the reply or the timer, both children of the manager, may
        // be the sender of the signal being handled.
        manager->deleteLater();
        finish(result);
    };
    // Queued: an abort emits `finished` inside the call that aborts.
    QObject::connect(reply, &QNetworkReply::finished, manager, ended, Qt::QueuedConnection);
    QObject::connect(limit, &QTimer::timeout, manager, ended);
    limit->start(gateway.timeoutMs);
    if (gateway.limitStarted)
        gateway.limitStarted(*limit);
}

} // namespace ModuleKobiKom

/*
 * Posts a request as hex text and gives back the reply decoded from windows-1254, or an empty text
 * when none came. The public sends and the login differ in wait, log lines and hooks, but they all
 * end in exchangeBody, which keeps the busy flag, the failure text and the count of unanswered
 * tries. Requests and replies are masked before they are logged, and log() then hides the
 * remembered passwords as well. The sends and the counters belong to one thread, whose event loop
 * runs on during a wait.
 */
#include "ZestroTransport.h"

#include "LogSecrets.h"
#include "PrivateFiles.h"
#include "ZestroWire.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

bool Append_Daily_Log(const QString& folder, const QString& prefix, const QDateTime& now, const QString& separator,
                      const QString& text)
{
    QFile file(QDir(folder).filePath(prefix + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".LOG")));
    if (!PrivateFiles::Open(file, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The same `now` gives the file name and the line's time, so a line written around midnight
    // lands in the file of its own day.
    const QString line = now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + separator + text + QStringLiteral("\r\n");
    return file.write(line.toUtf8()) >= 0;
}

bool Write_Comm_Log(const QString& folder, const QDateTime& now, const QString& text)
{
    return Append_Daily_Log(folder, QStringLiteral("QZR-COMM-LOG-"), now, QStringLiteral("\t"), text);
}

ZestroTransport::ZestroTransport(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

ZestroTransport::~ZestroTransport() = default;

// The request object carries the address, so it is rebuilt here with its header. Redirects are not
// followed: a 302 comes back as it is, and exchangeBody counts it as no reply because it lies
// above 299.
void ZestroTransport::setServer(const QString& address)
{
    m_server = address.trimmed();
    m_request = QNetworkRequest{QUrl(url())};
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

QString ZestroTransport::url() const
{
    return m_server + QStringLiteral("/php/execute-query-v13.php");
}

void ZestroTransport::log(const QString& text) const
{
    if (m_hooks.log)
        m_hooks.log(LogSecrets::Hidden(text, m_secrets));
}

// Keeps the last eight different passwords, so that a late echo of an earlier one is still hidden.
// A ninth pushes out the oldest; a known one is not added again and keeps its place.
void ZestroTransport::rememberSecrets(const QString& request)
{
    constexpr qsizetype kKept = 8;
    for (const QString& value : ZestroWire::Password_Values(request)) {
        if (value.isEmpty() || m_secrets.contains(value))
            continue;
        m_secrets.append(value);
        if (m_secrets.size() > kKept)
            m_secrets.removeFirst();
    }
}

std::optional<QString> ZestroTransport::exchange(const QString& request, int waitMs, bool logBody)
{
    return exchangeBody(ZestroWire::Hex_Encode(request), request, waitMs, logBody);
}

// Every path without a reply sets m_failure, but not every one raises m_unanswered: a refusal
// while busy, a timeout, a missing status and a 5xx do, an overlong reply or a 404 does not.
// Callers compare that count to decide whether to try again.
std::optional<QString> ZestroTransport::exchangeBody(const QByteArray& body, const QString& request, int waitMs,
                                                     bool logBody)
{
    if (m_busy) {
        // Asked from an event handled during another wait: the transport posts one at a time.
        log(QStringLiteral("Inet1 ERROR: another exchange waits"));
        m_failure = QStringLiteral("önceki istek henüz yanıt bekliyor");
        // Nothing was sent, so it counts as unanswered; otherwise the caller would take the empty
        // reply for the service's refusal.
        ++m_unanswered;
        return std::nullopt;
    }
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    if (m_request.url().isEmpty())
        setServer(m_server);
    // The wait below bounds the whole exchange; a transfer timeout of the same length could
    // never fire first and would cost a timer per request.
    rememberSecrets(request);
    QNetworkReply* reply = m_manager->post(m_request, body);
    if (m_hooks.packetSent)
        m_hooks.packetSent();
    if (m_hooks.log) {
        // The password never reaches the log, neither in the text nor in its hex.
        const QString shown = ZestroWire::Masked_For_Log(request);
        log(QStringLiteral("Inet1 POST:\t") + shown
            + (logBody ? u'\t' + QString::fromLatin1(ZestroWire::Hex_Encode(shown)) : QString()));
    }

    QByteArray received;
    bool tooLong = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // With the loop as context the connection ends with this call, so the lambda cannot touch its
    // locals afterwards. A reply of exactly replyCap bytes is kept, one byte more aborts it;
    // abort() emits finished, which ends the loop.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        received += reply->readAll();
        if (received.size() > replyCap) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(waitMs);
    // Input goes on meanwhile; the caller's state is guarded against what it may start.
    m_busy = true;
    // For a reply that is already finished the signal has passed, and the loop would run until the
    // limit.
    if (!reply->isFinished())
        loop.exec();
    m_busy = false;
    // Read before abort(), which finishes the reply itself and would hide the timeout.
    const bool finished = reply->isFinished();
    if (!finished)
        reply->abort();
    else if (!tooLong)
        received += reply->readAll();
    // Without an HTTP status the attribute is empty and toInt() gives 0, used below as the sign of
    // a failed or cut connection. Status and error must be read before the reply is deleted.
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    delete reply;

    if (tooLong) {
        log(QStringLiteral("Inet1 ERROR: reply over %1 bytes").arg(replyCap));
        m_failure = QStringLiteral("yanıt %1 baytı aştı").arg(replyCap);
        return std::nullopt;
    }
    if (!finished) {
        log(QStringLiteral("Inet1 ERROR: timeout"));
        // Rounds up to whole seconds: 9000 ms gives 9999 / 1000 = 9, and 8500 ms gives 9499 / 1000
        // = 9 too.
        m_failure = QStringLiteral("servis %1 sn içinde yanıt vermedi").arg((waitMs + 999) / 1000);
        ++m_unanswered;
        m_slow = true;
        return std::nullopt;
    }
    // A connection that failed or was cut, or a server that failed, delivered nothing.
    if (code == 0 || code >= 500)
        ++m_unanswered;
    // The exchange ended before the limit, so even an error status clears the slow mark.
    m_slow = false;
    if (error != QNetworkReply::NoError || code < 200 || code > 299) {
        log(QStringLiteral("Inet1 StateChanged:11"));
        m_failure = code == 0 ? QStringLiteral("bağlantı kurulamadı veya kesildi")
                              : QStringLiteral("servis HTTP %1 durumu ile yanıt verdi").arg(code);
        if (m_hooks.notice)
            m_hooks.notice(0, QStringLiteral("INET:Internet bağlantı problemi. Lütfen internet bağlantınızı kontrol edin"));
        return std::nullopt;
    }
    log(QStringLiteral("Inet1 StateChanged:12"));
    m_failure.clear();
    // Made once per thread; being stateless, it carries nothing from one reply into the next.
    thread_local QStringDecoder decoder("windows-1254", QStringConverter::Flag::Stateless);
    return QString(decoder.decode(received));
}

QString ZestroTransport::SendTheData(const QString& request)
{
    return sendTheData(request, shortWaitMs);
}

QString ZestroTransport::Send_Order_Data(const QString& request)
{
    return sendTheData(request, longWaitMs);
}

// Of the sends, only this one moves m_linked. An answered but empty reply looks the same to the
// caller as a failure; lastFailure() tells them apart.
QString ZestroTransport::sendTheData(const QString& request, int waitMs)
{
    const std::optional<QString> reply = exchange(request, waitMs, true);
    if (!reply) {
        log(QStringLiteral("Inet1 ERROR: SendTheData()"));
        if (m_hooks.status)
            m_hooks.status(QStringLiteral("İletişim Hatası"), true);
        m_linked = false;
        return {};
    }
    // Spares masking a whole reply, which may be megabytes, when nobody logs.
    if (m_hooks.log)
        log(QStringLiteral("Inet1 RECEIVED:\t") + ZestroWire::Masked_For_Log(*reply));
    if (m_hooks.status)
        m_hooks.status(QStringLiteral("Transfer Tamamlandı"), false);
    m_linked = true;
    return *reply;
}

QString ZestroTransport::SendDataToZestro(const QString& request, const QString& operation)
{
    return SendBodyToZestro(ZestroWire::Hex_Encode(request), request, operation);
}

// Always takes the long wait and leaves the linked state and status line alone. `shown` also feeds
// the password memory, so a body made by the caller is masked only as far as `shown` names its
// passwords.
QString ZestroTransport::SendBodyToZestro(const QByteArray& body, const QString& shown, const QString& operation)
{
    const std::optional<QString> reply = exchangeBody(body, shown, longWaitMs, false);
    if (!reply) {
        if (m_hooks.notice)
            m_hooks.notice(0, QStringLiteral("Internet Bağlantı Problemi : ") + operation);
        log(QStringLiteral("Inet1 Receive ERROR : ") + operation);
        return {};
    }
    if (m_hooks.log)
        log(QStringLiteral("Inet1 RECEIVED:\t") + ZestroWire::Masked_For_Log(*reply));
    return *reply;
}

// Checks the beginning of the reply, not whether the login was accepted. Any other reply is logged
// but leaves the previous m_lastLogin in place, so lastLoginReply() belongs to this call only when
// it returns true.
bool ZestroTransport::Get_Parameters_From_Site(const QString& memberId, const QString& userName,
                                               const QString& password)
{
    if (m_hooks.status)
        m_hooks.status(QStringLiteral("Parametreler ") + m_server + QStringLiteral(" adresinden isteniyor"), false);
    const std::optional<QString> reply
        = exchange(ZestroWire::Login_Request(memberId, userName, password), shortWaitMs, true);
    bool answer = false;
    if (!reply) {
        if (m_hooks.notice)
            m_hooks.notice(0, QStringLiteral("Internet Bağlantı Problemi / Login Error : Zestro Sistemine erişirken hata "
                                             "oluştu. Login ve Parametre bilgileri alınamadı. (GetParametersFromSite)"));
        log(QStringLiteral("Inet1 ERROR:Get_Parameters_From_Site()"));
    } else {
        if (reply->startsWith(QLatin1String(":LOGIN:"))) {
            m_lastLogin = *reply;
            answer = true;
        }
        log(QStringLiteral("Inet1 RECEIVED:\t") + ZestroWire::Masked_For_Log(*reply));
    }
    // Clears the line set at the start, after a failure too.
    if (m_hooks.status)
        m_hooks.status(QString(), false);
    return answer;
}

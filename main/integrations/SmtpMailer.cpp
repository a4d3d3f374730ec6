/*
 * Sends one HTML mail at a time over SMTP with libcurl and reports whether the server took it.
 * Send checks the addresses, has Compose build the whole message in memory, and lets libcurl pull
 * it through readChunk while a loop keeps the Qt events running. The curl handles are made at the
 * first Send and stay with the object, so a later mail can use a connection that is still open. At
 * the end the reply code, the curl code and the amount uploaded decide whether a failure is
 * permanent.
 */
#include "SmtpMailer.h"

#include <QCoreApplication>
#include <QUuid>
#include <curl/curl.h>
#include <cstring>

namespace {

// The function-local static runs the initialisation once per process, however many mailers are
// made. The constructor calls it because it has to come before the first curl handle.
void globalInit()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// A line break in an address would start a new header line, and an angle bracket would end the
// "<...>" around it. This is no syntax check: "abc" passes.
bool headerSafe(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    for (const QChar c : address)
        if (c.unicode() < 32 || c == u'<' || c == u'>')
            return false;
    return true;
}

QByteArray wrapped(const QByteArray& base64)
{
    QByteArray out;
    // Two bytes for each 76 characters is size / 38, and 2 more cover a last short line: 100
    // characters need 100 + 2 + 2 = 104 bytes.
    out.reserve(base64.size() + base64.size() / 38 + 2);
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

// `at` is read again after the transfer, to tell whether the whole message went out.
struct Upload {
    QByteArray data;
    qsizetype at = 0;
};

// libcurl calls this until it returns 0, which happens once nothing is left.
size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const size_t left = size_t(up->data.size() - up->at);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, up->data.constData() + up->at, n);
    up->at += qsizetype(n);
    return n;
}

} // namespace

QString Mail_Result::failureText() const
{
    return QLatin1String(" Hata (") + QString::number(number) + QLatin1String(") : ") + description;
}

struct SmtpMailer::Handle {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    ~Handle()
    {
        // The easy handle goes first, as it may have been used with the multi handle.
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }
};

SmtpMailer::SmtpMailer(Smtp_Account account, Smtp_Options options)
    : m_account(std::move(account))
    , m_options(std::move(options))
    , m_handle(std::make_unique<Handle>())
{
    globalInit();
}

// Defined here because the unique_ptr needs the complete Handle type to delete it.
SmtpMailer::~SmtpMailer() = default;

// Port 465 gives smtps even without the ssl flag. With the flag off, a port of 0 gives smtp on
// 587.
QString SmtpMailer::Server_Url(const Smtp_Account& account)
{
    const bool implicitTls = account.ssl || account.port == 465;
    return (implicitTls ? QLatin1String("smtps://") : QLatin1String("smtp://")) + account.server.trimmed() + u':'
        + QString::number(account.port > 0 ? account.port : 587);
}

QByteArray SmtpMailer::Encode_Subject(const QString& subject)
{
    QString clean = subject;
    // A line break in the subject would otherwise end the header early.
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    // Encoded words of at most 39 bytes each (52 characters of base64), never splitting a letter.
    QList<QByteArray> words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (qsizetype i = 0; i < clean.size();) {
        // A surrogate pair is taken as one unit, since half of it has no valid UTF-8 form.
        const qsizetype len = clean[i].isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, len).toUtf8();
        // With 38 bytes collected, a two-byte "ş" would make 40, so the word is closed first and
        // the letter opens the next. A full word is 52 characters plus 12 of framing, 64 in all,
        // below the limit of 75 for an encoded word.
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk += bytes;
        i += len;
    }
    flush();
    // The line break and blank fold the header; mail readers drop them between two encoded words,
    // so the subject joins up again.
    return words.join("\r\n ");
}

// The addresses go into the headers as they are, so the caller has to check them first, as Send
// does.
QByteArray SmtpMailer::Compose(const QString& from, const QString& to, const QString& subject, const QString& html,
                               const QDateTime& date)
{
    QByteArray m;
    m += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: <" + from.toUtf8() + ">\r\n";
    m += "To: <" + to.toUtf8() + ">\r\n";
    m += "Subject: " + Encode_Subject(subject) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@ordolin>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\n";
    // The second line break makes the empty line that separates the headers from the body.
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += wrapped(html.toUtf8().toBase64());
    return m;
}

Mail_Result SmtpMailer::Send(const QString& to, const QString& subject, const QString& html)
{
    Mail_Result result;
    if (!headerSafe(to) || !headerSafe(m_account.sender)) {
        result.description = QStringLiteral("Geçersiz e-posta adresi");
        // A bad recipient will fail again, so it is permanent; a bad sender alone is a matter of
        // the account settings, and the mail may go out once they change.
        result.permanent = !headerSafe(to);
        return result;
    }
    // The event processing in the loop below can lead to another Send on this object, which would
    // disturb the handle in use.
    if (m_busy) {
        result.description = QStringLiteral("Önceki e-posta gönderimi sürüyor");
        return result;
    }
    m_busy = true;
    // Clears the flag on every way out from here on, the early return below included.
    const struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{m_busy};
    if (!m_handle->multi)
        m_handle->multi = curl_multi_init();
    if (!m_handle->easy)
        m_handle->easy = curl_easy_init();
    CURL* easy = m_handle->easy;
    if (!m_handle->multi || !easy) {
        result.description = QStringLiteral("libcurl başlatılamadı");
        return result;
    }
    // Drops the options of the previous mail but keeps open connections.
    curl_easy_reset(easy);

    // libcurl gets a pointer to this object, so it has to live until the transfer is over. The
    // same holds for the recipient list and the error buffer.
    Upload upload{Compose(m_account.sender, to, subject, html, QDateTime::currentDateTime())};
    const QByteArray url = Server_Url(m_account).toUtf8();
    const QByteArray from = "<" + m_account.sender.toUtf8() + ">";
    const QByteArray rcpt = "<" + to.toUtf8() + ">";
    const QByteArray user = m_account.user.toUtf8();
    const QByteArray password = m_account.password.toUtf8();
    const QByteArray caFile = m_options.caFile.toLocal8Bit();
    curl_slist* recipients = curl_slist_append(nullptr, rcpt.constData());
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    // STARTTLS is required on the plain port: the login never goes out in clear.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(m_options.timeoutMs));
    // Without a file of its own the mailer leaves libcurl's default certificates in place.
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    // An empty user name means that no login is attempted.
    if (!user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(easy, CURLOPT_READDATA, &upload);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));

    CURLM* multi = m_handle->multi;
    curl_multi_add_handle(multi, easy);
    int running = 1;
    CURLcode code = CURLE_OK;
    bool finished = false;
    while (!finished) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                code = msg->data.result;
                finished = true;
            }
        }
        // No transfer running and no result message also ends the loop, which would otherwise not
        // stop.
        if (finished || running == 0)
            break;
        // Waits at most 20 ms, so the events below are served often. Their handlers must not
        // destroy this mailer before Send returns.
        curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        // The program's timers and windows go on while the server answers.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    if (!finished && code == CURLE_OK)
        code = CURLE_GOT_NOTHING; // never reported as accepted without libcurl saying so
    long reply = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
    // The transfer is detached before its recipient list is freed, because libcurl does not copy
    // that list.
    curl_multi_remove_handle(multi, easy);
    curl_slist_free_all(recipients);
    // The handle keeps no pointers into this frame for its next use.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

    if (code == CURLE_OK) {
        result.accepted = true;
        return result;
    }
    // A server refusal such as 550 is reported by its own number; without one the curl code stands
    // in, for instance 7 when no connection could be made.
    result.number = reply >= 400 ? reply : long(code);
    result.description = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
    // A 5xx to RCPT (libcurl names it) or to the end of DATA refuses this mail; one to the
    // greeting, the login or MAIL FROM is about the server or the settings, and may pass.
    const bool wholeMailSent = upload.at == upload.data.size();
    // A 550 to RCPT is permanent, and so is a 5xx after the full upload; a 535 at the login is
    // not.
    result.permanent = reply >= 500 && reply < 600 && code != CURLE_LOGIN_DENIED
        && ((code == CURLE_SEND_ERROR && std::strncmp(error, "RCPT", 4) == 0) || wholeMailSent);
    return result;
}

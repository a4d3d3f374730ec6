/*
 * Downloads a small file over HTTP and then its signature, one after the other, holding both in
 * memory. start() arms one timer for the pair and calls request(), whose reply feeds onReadyRead()
 * and onFinished(); onFinished() judges the reply and either issues the second request or calls
 * end(), which emits finished(). An abort for size or deadline writes its reason to m_failure
 * first, and onFinished() picks it up from there.
 */
#include "UpdateInfoFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateInfoFetch::UpdateInfoFetch(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kTimeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, &UpdateInfoFetch::Time_Out);
}

UpdateInfoFetch::~UpdateInfoFetch()
{
    // A reply still running is aborted without reaching a fetch that is gone.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdateInfoFetch::start(const QUrl& infoUrl)
{
    if (m_running)
        return;
    m_running = true;
    m_result = {};
    m_url = infoUrl;
    m_signaturePart = false;
    if (!infoUrl.isValid() || (infoUrl.scheme() != QLatin1String("http") && infoUrl.scheme() != QLatin1String("https"))) {
        m_result.error = QStringLiteral("Güncelleme adresi geçersiz.");
        QMetaObject::invokeMethod(this, &UpdateInfoFetch::end, Qt::QueuedConnection);
        return;
    }
    m_deadline.start();
    request(infoUrl, kMaxBytes);
}

void UpdateInfoFetch::request(const QUrl& url, qint64 cap)
{
    m_cap = cap;
    m_received = 0;
    m_body.clear();
    m_failure.clear();
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // http may be redirected to https, but https is not followed down to http.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(5);
    m_reply = m_network->get(r);
    // Nothing is buffered beyond what the cap lets through.
    m_reply->setReadBufferSize(cap + 1);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this, reply = m_reply] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > m_cap) {
            m_failure = QStringLiteral("Dosya çok büyük.");
            reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateInfoFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateInfoFetch::onFinished);
}

void UpdateInfoFetch::onReadyRead()
{
    if (!m_reply || !m_failure.isEmpty())
        return;
    // Asks for one byte more than the cap has left, so that an overrun shows: with a cap of 65536
    // and 65000 received, up to 537 bytes are read, and only the 537th brings the total to 65537
    // and fails the request. A file of exactly the cap passes.
    const QByteArray chunk = m_reply->read(m_cap + 1 - m_received);
    m_received += chunk.size();
    if (m_received > m_cap) {
        m_failure = QStringLiteral("Dosya çok büyük.");
        m_reply->abort();
        return;
    }
    m_body += chunk;
}

void UpdateInfoFetch::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // What is left unread when the reply finished.
    while (m_failure.isEmpty() && reply->bytesAvailable() > 0 && m_received <= m_cap) {
        const QByteArray chunk = reply->read(m_cap + 1 - m_received);
        if (chunk.isEmpty())
            break;
        m_received += chunk.size();
        m_body += chunk;
    }
    // An abort leaves its own error on the reply too, so the noted reason goes first and the
    // checks below are skipped.
    QString error = m_failure;
    if (error.isEmpty() && m_received > m_cap)
        error = QStringLiteral("Dosya çok büyük.");
    // The server's status first, then a body shorter than announced (with or without an error
    // of the connection), then whatever else the connection reports.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error.isEmpty() && status != 0 && status != 200)
        error = QStringLiteral("HTTP %1").arg(status);
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (error.isEmpty() && announced.isValid() && announced.toLongLong() != m_received)
        error = QStringLiteral("Dosya eksik indi.");
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    // Only status 0 gets this far, a reply that ended without an HTTP status and without a
    // connection error.
    if (error.isEmpty() && status != 200)
        error = QStringLiteral("Sunucu yanıt vermedi.");
    // The reply is still emitting finished() here, so it must not be deleted directly.
    reply->deleteLater();
    if (!m_signaturePart) {
        if (!error.isEmpty()) {
            m_result.error = error;
            end();
            return;
        }
        m_result.ok = true;
        m_result.info = m_body;
        m_signaturePart = true;
        // Only the path grows, so a query stays behind it: /a/X.INFO?v=1 becomes
        // /a/X.INFO.SIG?v=1.
        QUrl signature = m_url;
        signature.setPath(m_url.path() + QStringLiteral(".SIG"));
        request(signature, kMaxSignatureBytes);
        return;
    }
    // A failed signature request is not reported in the result: ok stays true and the signature
    // stays empty.
    if (error.isEmpty())
        m_result.signature = m_body;
    end();
}

void UpdateInfoFetch::Time_Out()
{
    if (!m_running)
        return;
    // Running without a reply is the state after start() has refused an address and before its
    // queued end() runs; that later call then finds m_running false and does nothing.
    if (!m_reply) {
        end();
        return;
    }
    m_failure = QStringLiteral("Süre doldu.");
    // The reply's finished() ends the fetch; the info file, if it arrived, stays.
    m_reply->abort();
}

void UpdateInfoFetch::end()
{
    if (!m_running)
        return;
    m_deadline.stop();
    m_running = false;
    m_body.clear();
    emit finished(m_result);
}

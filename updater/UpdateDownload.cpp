/*
 * Fetches one file over the network while the caller waits, hashing the bytes as they are written
 * to a ".part" file. A local event loop runs until the reply finishes, and two timers can end it
 * early: one for the whole transfer, one for silence. After the loop a chain of checks looks at
 * length, status, network error, hash and disk. The first reason found is kept in result.error,
 * and each later check runs only while that is empty. The final name is given by a rename once the
 * chain has passed.
 */
#include "UpdateDownload.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cstdio>

namespace UpdateDownload {

namespace {

// Why the reply failed, in the words the window shows.
QString networkFailure(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("sunucuya ulaşılamadı");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("sunucu bağlantıyı kesti");
    case QNetworkReply::ContentNotFoundError: return QStringLiteral("sunucuda bulunamadı (HTTP 404)");
    default: return QStringLiteral("ağ hatası (kod %1)").arg(int(reply.error()));
    }
}

} // namespace

Result fetch(QNetworkAccessManager& network, const QUrl& url, const QString& path, const QString& expectedSha256,
             const Limits& limits, const std::function<void(qint64, qint64)>& progress)
{
    Result result;
    // Lies in the same folder as the target, so the closing rename stays within one file system
    // and puts the whole file in place in one step.
    const QString part = path + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.error = QStringLiteral("dosya yazılamadı: %1").arg(part);
        return result;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    // Bounded: the network waits while the disk catches up, so memory stays flat.
    reply->setReadBufferSize(1 << 20);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    QEventLoop loop;
    QTimer total;
    QTimer stall;
    total.setSingleShot(true);
    stall.setSingleShot(true);
    auto abort = [&](const QString& why) {
        // The first reason wins: aborting makes the reply report an error of its own, which must
        // not replace the real cause. The abort also makes the reply finish, and that ends the
        // loop.
        if (result.error.isEmpty())
            result.error = why;
        reply->abort();
    };
    QObject::connect(&total, &QTimer::timeout, &loop, [&] { abort(QStringLiteral("indirme süresi doldu")); });
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] { abort(QStringLiteral("sunucu yanıt vermiyor")); });
    // The loop is the context object of these connections, so they end with it and cannot run
    // later on the local variables they capture.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Each arrival restarts the silence timer, so a slow but steady transfer is bounded by the
        // total time alone.
        stall.start(limits.stallMs);
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > limits.maxBytes) {
            abort(QStringLiteral("dosya %1 bayt sınırından büyük").arg(limits.maxBytes));
            return;
        }
        hash.addData(chunk);
        if (out.write(chunk) != chunk.size())
            abort(QStringLiteral("dosya yazılamadı: %1").arg(part));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64 size) {
        if (progress)
            progress(got, size);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    total.start(limits.totalMs);
    stall.start(limits.stallMs);
    // A reply that has already finished will not signal again, and the loop would then wait for a
    // quit that never comes. User input is held back, so no click is handled in the middle of a
    // download.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    total.stop();
    stall.stop();
    // What is left unread when the reply finished.
    const QByteArray rest = reply->readAll();
    received += rest.size();
    hash.addData(rest);
    out.write(rest);
    // Stays 0 when no HTTP answer arrived; the checks below rely on that to tell a network failure
    // from a server's refusal.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body cut short: the announced length tells, whether or not the connection's end was an error.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes announced and 600 received, the transfer fails here even if the reply
    // reports no error.
    if (result.error.isEmpty() && status == 200 && announced.isValid() && announced.toLongLong() != received)
        result.error = QStringLiteral("boyutu tutmuyor: %1 bayt bildirildi, %2 bayt geldi").arg(announced.toLongLong()).arg(received);
    // Comes before the general error check, which would word a 404 like other HTTP failures.
    if (result.error.isEmpty() && status == 404)
        result.error = QStringLiteral("sunucuda bulunamadı (HTTP 404)");
    if (result.error.isEmpty() && reply->error() != QNetworkReply::NoError)
        result.error = status > 0 && status != 200 ? QStringLiteral("sunucu HTTP %1 ile yanıt verdi").arg(status) : networkFailure(*reply);
    if (result.error.isEmpty() && status != 200)
        result.error = QStringLiteral("sunucu HTTP %1 ile yanıt verdi").arg(status);
    reply->deleteLater();
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    // The computed hash is lower-case hex, so the expected one is lowered before comparing. An
    // empty expected hash skips the check.
    if (result.error.isEmpty() && !expectedSha256.isEmpty() && result.sha256 != expectedSha256.toLower())
        result.error = QStringLiteral("özeti (SHA-256) güncelleme bilgisindekiyle tutmuyor");
    // Written data may still sit in the buffer, so a full disk can show up only at this flush. The
    // error state also covers the last write above, whose result is not tested there.
    if (result.error.isEmpty() && !(out.flush() && out.error() == QFileDevice::NoError))
        result.error = QStringLiteral("dosya yazılamadı: %1").arg(part);
    out.close();
    if (result.error.isEmpty()
        && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        result.error = QStringLiteral("dosya yazılamadı: %1").arg(path);
    if (!result.error.isEmpty()) {
        QFile::remove(part);
        // Removes an earlier file of that name as well, so a failed transfer cannot be taken for a
        // finished one.
        QFile::remove(path);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace UpdateDownload

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// One download of the updater: streamed to disk and hashed on the way, never from a cache,
// bounded in time. Runs a local event loop on the caller's thread, so the window stays painted.
namespace UpdateDownload {

struct Limits {
    int totalMs = 10 * 60 * 1000; // the whole transfer
    int stallMs = 30 * 1000;      // without a byte arriving
    qint64 maxBytes = qint64(1) << 30;
};

struct Result {
    bool ok = false;
    QString error;  // why it failed, in Turkish: not found, no answer, size or hash differs...
    QString sha256; // lower-case hex of what arrived
};

// Fetches `url` into `path`. The file appears only when the whole body arrived with status 200
// and, when `expectedSha256` is not empty, its SHA-256 matches; otherwise nothing is left at
// `path`. `progress` gets the bytes received and the total (-1 when unknown).
Result fetch(QNetworkAccessManager& network, const QUrl& url, const QString& path, const QString& expectedSha256 = {},
             const Limits& limits = {}, const std::function<void(qint64, qint64)>& progress = {});

} // namespace UpdateDownload

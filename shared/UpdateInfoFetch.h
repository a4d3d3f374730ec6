#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The update-info file of a program and its signature ("….SIG"), fetched from the update server
// into memory, never to disk. Each is refused once it passes its cap, at once when the server
// announces more; the whole exchange is bounded by kTimeoutMs. Asynchronous: start() returns at
// once and finished() comes once, on the owner's thread, after both requests ended. The
// updater reads the info file with the same cap and deadline. Used on the thread that owns it.
class UpdateInfoFetch : public QObject
{
    Q_OBJECT
public:
    // An info file is a few lines; anything near this is not one.
    static constexpr qint64 kMaxBytes = 64 * 1024;
    // An Ed25519 signature is 64 bytes.
    static constexpr qint64 kMaxSignatureBytes = 1024;
    // The whole exchange: both files of a few hundred bytes.
    static constexpr int kTimeoutMs = 15 * 1000;

    explicit UpdateInfoFetch(QObject* parent = nullptr);
    ~UpdateInfoFetch() override;

    struct Result {
        bool ok = false;      // the info file arrived whole with status 200
        QByteArray info;      // empty unless ok
        QByteArray signature; // empty when it did not arrive whole
        QString error;        // why the info file did not arrive (for the log)
    };

    // Fetches `infoUrl`, then `infoUrl` + ".SIG". An address that is not http or https ends at
    // once (finished() still comes, from the event loop). Starting again while running is ignored.
    void start(const QUrl& infoUrl);
    bool running() const { return m_running; }
    // The deadline that start() armed, in milliseconds.
    int timeoutMs() const { return m_deadline.interval(); }
    // What the deadline does when it runs out: the request under way is aborted and the fetch
    // ends. Tests call it instead of waiting.
    void Time_Out();
    // Bytes received of the request under way or the last one (tests: the read stopped).
    qint64 bytesReceived() const { return m_received; }

signals:
    void finished(const UpdateInfoFetch::Result& result);

private:
    void request(const QUrl& url, qint64 cap);
    void onReadyRead();
    void onFinished();
    void end();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    QTimer m_deadline;
    QUrl m_url;
    bool m_running = false;
    bool m_signaturePart = false;
    qint64 m_cap = 0;
    qint64 m_received = 0;
    QByteArray m_body;
    QString m_failure; // why the request under way was aborted
    Result m_result;
};

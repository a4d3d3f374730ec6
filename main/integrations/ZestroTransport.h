#pragma once
// One POST at a time to the web ordering service, waiting in a local event loop that handles
// every event meanwhile, keys and clicks too: a slow service never holds a window's input. The
// wait is bounded (shortWaitMs, longWaitMs). A failed exchange is logged and noticed here and
// reaches the caller as an empty reply; an exchange asked for while one waits (from an event
// handled meanwhile) is refused at once the same way.

#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class QNetworkAccessManager;

// Appends one line to the daily log `prefix` + "yyyy-MM-dd.LOG" in `folder` (opened and closed
// for every line): the time as "dd.MM.yyyy HH:MM:SS", `separator`, the text. False when the
// file cannot be written.
bool Append_Daily_Log(const QString& folder, const QString& prefix, const QDateTime& now, const QString& separator,
                      const QString& text);
// The exchange log "QZR-COMM-LOG-…".
bool Write_Comm_Log(const QString& folder, const QDateTime& now, const QString& text);

class ZestroTransport
{
public:
    struct Hooks {
        std::function<void(const QString&)> log;                // one exchange-log line; none: no lines built
        std::function<void(int type, const QString&)> notice;   // 0 error, 1 warning
        std::function<void()> packetSent;
        std::function<void(const QString& text, bool error)> status; // the status line
    };

    explicit ZestroTransport(Hooks hooks);
    ~ZestroTransport();

    // Preference 225, blanks trimmed.
    void setServer(const QString& address);
    QString url() const;

    int shortWaitMs = 9000;
    int longWaitMs = 39000;
    qsizetype replyCap = 8 * 1024 * 1024; // a longer reply counts as none

    QString SendTheData(const QString& request);
    // The same with the uploads' wait (longWaitMs): an order's records, which the service may
    // take long to store; given up sooner, they would be sent again though they may be stored.
    QString Send_Order_Data(const QString& request);
    QString SendDataToZestro(const QString& request, const QString& operation);
    // The same with a hex body made by the caller (a picture's bytes that must not pass through
    // the codec); `shown` is the text the log gets instead of the body.
    QString SendBodyToZestro(const QByteArray& body, const QString& shown, const QString& operation);
    // True when a reply beginning ":LOGIN:" arrived; it is kept as lastLoginReply().
    bool Get_Parameters_From_Site(const QString& memberId, const QString& userName, const QString& password);

    QString lastLoginReply() const { return m_lastLogin; }
    // How many exchanges got no answer within their wait (cut, refused connection, timeout),
    // since this transport was made: a caller compares it around its sends to tell a service
    // that did not answer from one that said no.
    quint64 unanswered() const { return m_unanswered; }
    // The last exchange ran out of its wait without an answer; the next answer clears it.
    bool slow() const { return m_slow; }
    // An exchange is waiting for its answer.
    bool waiting() const { return m_busy; }
    bool linked() const { return m_linked; }
    // Why the last exchange brought no reply, in Turkish ("servis 9 sn içinde yanıt vermedi");
    // empty after an answer.
    QString lastFailure() const { return m_failure; }
    void setLinked(bool on) { m_linked = on; }

private:
    // The reply, or nothing when no complete reply came in time.
    std::optional<QString> exchange(const QString& request, int waitMs, bool logBody);
    QString sendTheData(const QString& request, int waitMs);
    std::optional<QString> exchangeBody(const QByteArray& body, const QString& request, int waitMs, bool logBody);
    // Every line, whatever a reply echoed: the passwords this transport sent are masked.
    void log(const QString& text) const;
    void rememberSecrets(const QString& request);

    Hooks m_hooks;
    // One manager for every exchange: its thread and connections are made once, not per request.
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QString m_server;
    // The request of every POST, made again only when the server changes.
    QNetworkRequest m_request;
    QString m_lastLogin;
    bool m_linked = false;
    QStringList m_secrets; // the last few passwords sent
    quint64 m_unanswered = 0;
    bool m_slow = false;
    bool m_busy = false;
    QString m_failure;

};

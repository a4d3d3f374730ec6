#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

// The preferences page's test of the caller-ID host: connects, sends "HALO" and "STATUS" and
// waits for the replies that begin "HALO=" and "STATUS=". Each wait ends at the reply, a
// socket error, the host closing the link, or after `waitMs`. Nothing waits on the caller's
// (UI) thread: the outcome comes later through `done`; a test destroyed first calls nothing.
class HostConnectionTest : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Success, Error, Closed, Timeout, Cancelled };
    struct Result {
        Outcome outcome = Outcome::Timeout;
        QString errorText;   // the socket's description (Error)
        int errorNumber = 0; // QAbstractSocket::SocketError (Error)
    };
    using Done = std::function<void(const Result& result)>;

    static constexpr int kDefaultWaitMs = 5000;

    explicit HostConnectionTest(QObject* parent = nullptr);
    ~HostConnectionTest() override;

    // Starts a test (one at a time); `done` gets its outcome, never from within this call.
    void start(const QString& host, quint16 port, Done done, int waitMs = kDefaultWaitMs);
    // Ends the running test: `done` gets Cancelled from within this call.
    void cancel();
    bool running() const { return static_cast<bool>(m_done); }

    // Tests: handed the wait's time limit each time a request starts it, so that a test whose
    // host stays silent can let it run out when the host has the request.
    std::function<void(QTimer& limit)> limitStarted;

    // The text of the message box that reports an outcome other than an error.
    static QString Outcome_Text(Outcome outcome);

private:
    void request(const char* word, const char* reply);
    void readReply();
    void end(Outcome outcome);

    std::unique_ptr<QTcpSocket> m_socket;
    QTimer* m_timer = nullptr;
    Done m_done;
    Result m_result;
    QString m_awaited; // the prefix of the reply being waited for
    int m_waitMs = kDefaultWaitMs;
};

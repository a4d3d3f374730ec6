#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

// The preferences page's test of the caller-ID host: connects, sends "HALO" and "STATUS" and
// waits for the replies that begin "HALO=" and "STATUS=". Each wait keeps the event loop
// running and ends at the reply, a socket error, the host closing the link, or after
// `waitMs`. The UI thread; the socket exists only during run().
class HostConnectionTest : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Success, Error, Closed, Timeout };
    struct Result {
        Outcome outcome = Outcome::Timeout;
        QString errorText;   // the socket's description (Error)
        int errorNumber = 0; // QAbstractSocket::SocketError (Error)
    };

    static constexpr int kDefaultWaitMs = 5000;

    using QObject::QObject;
    Result run(const QString& host, quint16 port, int waitMs = kDefaultWaitMs);

    // Tests: handed the wait's time limit each time a request starts it, so that a test whose
    // host stays silent can let it run out when the host has the request.
    std::function<void(QTimer& limit)> limitStarted;

    // The text of the message box that reports an outcome other than an error.
    static QString Outcome_Text(Outcome outcome);
};

#pragma once
// The point of sale's client of the caller-ID host: greets it ("HALO", then "STATUS"), fetches
// its buffered calls with the "COUNT" / "KILL 0" cycle, answers "NEWCALL=" with "KILL <index>",
// and raises CallArrived for every call record the host sends. Lines come through the shared
// line splitter, so a line cut between two reads is read once, whole.
//
// Failures are states, never messages: a socket error, a greeting reply that does not come in
// time and a link the host closed all bring a new connection attempt every reconnect interval
// until DisConnect. Everything runs on the UI thread; the intervals are injectable for tests.

#include "CallerIdProtocol.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

class HRConnector : public QObject
{
    Q_OBJECT
public:
    // Intervals in milliseconds.
    struct Timing {
        int greetingMs = 3000;   // wait for each greeting reply
        int reconnectMs = 3000;  // retry while the link is down
        int firstFetchMs = 3000; // from the greeting to the first "COUNT"
        int fetchPauseMs = 500;  // from "KILL 0" to the next "COUNT"
    };
    static constexpr int kQuietTicks = 600;   // TimedOperations ticks without host data
    static constexpr int kQueueLimit = 2047;  // calls counted in CallCountInQueue at most

    // One call as the host reported it; the four time fields are 0..255.
    struct Host_Call_Record {
        QString callerNumber;
        QString deviceSerial;
        QString port;
        quint8 month = 0, day = 0, hour = 0, minute = 0;
    };

    // What the status icon shows at this moment.
    enum class Icon { Good, Bad, None };

    explicit HRConnector(QObject* parent = nullptr);
    ~HRConnector() override;

    void setTiming(const Timing& timing) { m_timing = timing; }

    qint16 ConnectionStatus() const { return m_status; }  // 0 down, 1 linked, -1 error
    bool DevicePlugged() const { return m_plugged; }
    qint16 CallCountInQueue() const { return qint16(m_queue.size()); }
    const QList<Host_Call_Record>& queue() const { return m_queue; }
    Icon iconShown() const;

    // Starts connecting when the socket is closed; does nothing otherwise.
    void Connect(const QString& host, qint32 port);
    // Closes the link for good (no reconnecting until Connect).
    void DisConnect();
    // The bar's periodic tick: icon blink and the quiet-link "COUNT".
    void TimedOperations();
    // Runs the pending step (reconnect or fetch) now rather than at the end of its interval;
    // false when none is pending. Tests step the connector with it instead of waiting.
    bool Run_Pending_Step_For_Tests();

signals:
    void CallArrived(const QString& port, quint8 month, quint8 day, quint8 hour, quint8 minute,
                     const QString& callerNumber, const QString& deviceSerial);
    void ConnectionError(qint16 errorNumber, const QString& errorText);
    void Connected();
    void Disconnected();
    void DevicePluggedIn();
    void DeviceUnplugged();
    void iconChanged();

private:
    enum class Tag { None, TryReconnect, FetchCalls };
    enum class Greeting { Idle, Halo, Status };

    void onConnected();
    void onReadyRead();
    void onSocketError();
    void onHostClosed();
    void onTimer();
    void onGreetingTimeout();
    void handleLine(const QString& line);
    void processCallRecord(const QString& text);
    void send(const QString& request);
    void arm(Tag tag, int ms);
    void linkDown();
    void drawIcon(bool blink);

    QTcpSocket* m_socket;
    QTimer m_timer;     // the one pending step, named by m_tag
    QTimer m_greeting;  // the greeting reply's time limit
    Tag m_tag = Tag::None;
    Greeting m_greetingStep = Greeting::Idle;
    Timing m_timing;
    CallerIdProtocol::HostLineSplitter m_splitter;
    QString m_host;
    quint16 m_port = 0;
    qint16 m_status = 0;
    bool m_plugged = false;
    bool m_blink = true;
    bool m_closing = false;  // our own close: the socket's disconnect is no loss of the link
    int m_pollTicks = 0;
    quint8 m_blinkCounter = 0;
    QList<Host_Call_Record> m_queue;
};

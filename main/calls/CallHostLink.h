#pragma once
// The main program's TCP client of the caller-ID host: greets it, drains its call buffer
// oldest first with "KILL 0 ", takes pushed calls and line events, and hands every call record
// and line event to the call intake. Reconnects by itself while the link is down.
//
// Everything runs on the UI thread. A request waits for its own reply (matched by the reply's
// prefix) in a local event loop with a time limit, so window messages, timers and further host
// lines are handled meanwhile; one request is outstanding at a time. A reply that does not
// come in time closes the link, and the reconnect timer takes over.

#include "CallIntake.h"
#include "CallerIdProtocol.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

class CallHostLink : public QObject
{
    Q_OBJECT
public:
    // Intervals in milliseconds; tests and the benchmark shorten them.
    struct Timing {
        int reconnectMs = 10000;     // retry interval while the link is down
        int replyTimeoutMs = 5000;   // how long a request waits for its reply
        int recordPauseMs = 250;     // pause after each record fetched from the buffer
        int newCallPauseMs = 500;    // pause after the drain that a "NEWCALL=" line started
    };

    // The intake must outlive the link.
    explicit CallHostLink(CallIntake& intake, QObject* parent = nullptr);
    ~CallHostLink() override;

    void setTiming(const Timing& timing);
    const Timing& timing() const { return m_timing; }
    // Longest host line accepted, in bytes; longer lines are refused and logged.
    void setLineLimit(qsizetype bytes);
    // Where the link writes its log lines (timeouts, refused lines). Default: qWarning.
    void setLogger(std::function<void(const QString& text)> logger);

    // Connects to the host (UCCalls.OpenClientPort). Failures show nothing: the link state
    // stays down and the reconnect timer retries.
    void OpenClientPort(const QString& hostAddress, qint32 port);
    // Closes the link for good: no reconnecting until OpenClientPort is called again.
    void closeLink();

    bool isConnected() const { return m_connected; }        // Host_Link_Connected
    bool isDevicePlugged() const { return m_plugged; }      // Host_Device_Plugged
    bool isReconnectPending() const { return m_reconnect.isActive(); }
    // The greeting or a drain runs, or a drain waits for the event loop; false once the link
    // has nothing more to ask the host.
    bool isConversing() const { return m_conversing || m_drainScheduled; }
    qsizetype refusedLines() const { return m_splitter.refusedLines(); }

signals:
    // The link went up or down, or the host's device state changed.
    void linkStateChanged(bool connected, bool devicePlugged);
    // The intake stored a call: the call list is rebuilt.
    void callStored();
    // Internal: a reply, or the loss of the link, ends a wait.
    void waitEnded();

private:
    void onConnected();
    void onReadyRead();
    void onLinkLost();
    void runAnnouncedDrain();
    void handleLine(const QString& line);
    void deliverCall(const QString& recordText);
    // Sends a request and waits for the host line of the given kind; false when the link went
    // down or the reply did not come in time (the link is then closed).
    bool request(const QByteArray& text, CallerIdProtocol::HostLineKind reply);
    // Processes window messages for a while; false when the link went down meanwhile.
    bool pause(int ms);
    // "KILL 0 " until the host's buffer is empty, again while "NEWCALL=" lines came after the
    // last request was sent. False when the link went down.
    bool drain();
    void log(const QString& text);

    CallIntake& m_intake;
    QTcpSocket* m_socket;
    QTimer m_reconnect;
    Timing m_timing;
    std::function<void(const QString&)> m_logger;
    CallerIdProtocol::HostLineSplitter m_splitter;
    QString m_host;
    qint32 m_port = 0;
    bool m_connected = false;
    bool m_plugged = false;
    bool m_stopped = false;
    bool m_conversing = false;      // the greeting or a drain runs
    bool m_newCallPending = false;  // a "NEWCALL=" line came since the last "KILL 0 " went out
    bool m_drainScheduled = false;
    bool m_awaiting = false;
    bool m_replied = false;
    CallerIdProtocol::HostLineKind m_awaited = CallerIdProtocol::HostLineKind::Ignored;
    bool m_lastKilledNoData = false;
};

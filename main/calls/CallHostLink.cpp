/*
 * Keeps a line-based conversation with the caller-ID host over one socket. Received bytes pass
 * from onReadyRead through the splitter to handleLine, which updates the link state, hands calls
 * and events to the intake and ends the wait of a matching request. Requests and pauses run nested
 * event loops, so other slots, or even deletion of the link, can happen in the middle of a method;
 * hence the QPointer checks after such calls. m_conversing keeps an announced drain from starting
 * while another conversation runs.
 */
#include "CallHostLink.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QtDebug>

using CallerIdProtocol::HostLineKind;

CallHostLink::CallHostLink(CallIntake& intake, QObject* parent)
    : QObject(parent), m_intake(intake), m_socket(new QTcpSocket(this))
{
    m_reconnect.setSingleShot(false);
    m_reconnect.setInterval(m_timing.reconnectMs);
    connect(&m_reconnect, &QTimer::timeout, this, [this] { OpenClientPort(m_host, m_port); });
    connect(m_socket, &QTcpSocket::connected, this, &CallHostLink::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &CallHostLink::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &CallHostLink::onLinkLost);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CallHostLink::onLinkLost);
}

CallHostLink::~CallHostLink()
{
    m_stopped = true;
    // Cut before the abort, which could otherwise call onLinkLost on an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void CallHostLink::setTiming(const Timing& timing)
{
    m_timing = timing;
    m_reconnect.setInterval(timing.reconnectMs);
}

void CallHostLink::setLineLimit(qsizetype bytes)
{
    // The old splitter goes with any partly received line it holds, so set the limit before
    // connecting.
    m_splitter = CallerIdProtocol::HostLineSplitter(bytes);
}

void CallHostLink::setLogger(std::function<void(const QString&)> logger)
{
    m_logger = std::move(logger);
}

void CallHostLink::log(const QString& text)
{
    if (m_logger)
        m_logger(text);
    else
        qWarning().noquote() << "caller-ID host link:" << text;
}

void CallHostLink::OpenClientPort(const QString& hostAddress, qint32 port)
{
    m_stopped = false;
    // Stored before the state check, so an address given while the link is up is used at the next
    // reconnect.
    m_host = hostAddress;
    m_port = port;
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        if (m_connected)
            return; // already up
        // An attempt still in progress is dropped, so the timer's next try starts afresh.
        m_socket->abort();
    }
    if (port <= 0 || port > 65535) {
        // No host to reach; the timer keeps trying, as with any failed connection.
        if (!m_reconnect.isActive())
            m_reconnect.start();
        return;
    }
    m_socket->connectToHost(hostAddress, quint16(port));
}

void CallHostLink::closeLink()
{
    // Set first, so that loss handling set off by the abort does not start the timer again.
    m_stopped = true;
    m_reconnect.stop();
    m_socket->abort();
    // Called directly because abort emits no disconnected signal for a socket that was not yet
    // connected.
    onLinkLost();
}

void CallHostLink::onConnected()
{
    m_connected = true;
    m_plugged = false;
    m_reconnect.stop();
    m_splitter.reset();
    m_newCallPending = false;
    emit linkStateChanged(true, false);

    QPointer<CallHostLink> self(this);
    m_conversing = true;
    const bool ok = request("HALO", HostLineKind::Halo) && request("STATUS", HostLineKind::Status)
        && drain();
    if (!self)
        return;
    // Lines that announced calls while the greeting ran are served by the same drain loop.
    while (ok && m_connected && m_newCallPending && drain()) {
    }
    if (self)
        m_conversing = false;
}

void CallHostLink::onLinkLost()
{
    // One loss can arrive twice, as an error and as a disconnect. The old state is read before the
    // flags are cleared, so linkStateChanged goes out only the first time.
    const bool wasUp = m_connected || m_plugged;
    m_connected = false;
    m_plugged = false;
    m_newCallPending = false;
    m_splitter.reset();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    if (!m_stopped && !m_reconnect.isActive())
        m_reconnect.start();
    // Wakes a waiting request, which then finds m_connected false and gives up.
    emit waitEnded();
    if (wasUp)
        emit linkStateChanged(false, false);
}

void CallHostLink::onReadyRead()
{
    QPointer<CallHostLink> self(this);
    // The socket does not signal again while this slot runs (the intake may run event loops
    // here): read until nothing is left.
    while (m_socket->bytesAvailable() > 0) {
        const qsizetype refusedBefore = m_splitter.refusedLines();
        const QList<QString> lines = m_splitter.feed(m_socket->readAll());
        if (m_splitter.refusedLines() > refusedBefore)
            log(QStringLiteral("host line longer than the limit refused"));
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            handleLine(line);
            if (!self)
                return;
        }
    }
    // A "NEWCALL=" line starts a drain, unless one runs already: that one fetches the call.
    // It runs after this slot, so that its replies are signalled.
    if (m_newCallPending && !m_conversing && m_connected && !m_drainScheduled) {
        m_drainScheduled = true;
        QTimer::singleShot(0, this, &CallHostLink::runAnnouncedDrain);
    }
}

void CallHostLink::runAnnouncedDrain()
{
    m_drainScheduled = false;
    // The link or the conversation may have changed since the drain was scheduled, so the
    // conditions are tested again.
    if (!m_newCallPending || m_conversing || !m_connected)
        return;
    QPointer<CallHostLink> self(this);
    m_conversing = true;
    while (self && m_connected && m_newCallPending) {
        if (!drain() || !self || !pause(m_timing.newCallPauseMs))
            break;
    }
    if (self)
        m_conversing = false;
}

void CallHostLink::handleLine(const QString& line)
{
    QPointer<CallHostLink> self(this);
    const CallerIdProtocol::HostLine h = CallerIdProtocol::Parse_Host_Line(line);
    switch (h.kind) {
    case HostLineKind::Status:
        if (m_plugged != h.plugged) {
            m_plugged = h.plugged;
            emit linkStateChanged(m_connected, m_plugged);
        }
        break;
    case HostLineKind::Killed:
        // Tells drain, once its request returns, whether the host's buffer is empty.
        m_lastKilledNoData = h.noData;
        if (!h.noData)
            deliverCall(h.payload);
        break;
    case HostLineKind::NewCall:
        m_newCallPending = true;
        break;
    case HostLineKind::RptCall:
        deliverCall(h.payload);
        break;
    case HostLineKind::LineEvent: {
        CallerIdProtocol::Line_Event_Record event;
        if (CallerIdProtocol::Parse_Line_Event(h.payload, event))
            m_intake.Take_Line_Event(event);
        break;
    }
    default:
        break;
    }
    // Comes after the delivery, so a drain asks for the next record only once the intake has
    // returned from this one.
    if (self && m_awaiting && h.kind == m_awaited) {
        m_replied = true;
        emit waitEnded();
    }
}

void CallHostLink::deliverCall(const QString& recordText)
{
    const CallerIdProtocol::CallParse p = CallerIdProtocol::Parse_Call_Record(recordText);
    if (p.status != CallerIdProtocol::RecordStatus::Call)
        return;
    QPointer<CallHostLink> self(this);
    const bool stored = m_intake.Take_Call(p.record);
    if (self && stored)
        emit callStored();
}

bool CallHostLink::request(const QByteArray& text, HostLineKind reply)
{
    if (!m_connected)
        return false;
    QPointer<CallHostLink> self(this);
    if (reply == HostLineKind::Killed)
        m_newCallPending = false; // this request sees every call announced so far
    m_awaited = reply;
    m_awaiting = true;
    m_replied = false;
    m_socket->write(text + "\r\n");

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &CallHostLink::waitEnded, &loop, &QEventLoop::quit);
    limit.start(m_timing.replyTimeoutMs);
    // A failed write may have ended the wait already, and a quit sent before exec would be lost.
    if (m_connected && !m_replied)
        loop.exec();
    if (!self)
        return false;
    m_awaiting = false;
    // The flag decides, not what ended the loop: if the limit fires while the intake runs a loop
    // of its own, the reply is still marked before control gets back here.
    if (m_replied)
        return m_connected;
    if (m_connected) {
        log(QStringLiteral("no reply to \"%1\" within %2 ms; the link is closed")
                .arg(QString::fromUtf8(text.trimmed()))
                .arg(m_timing.replyTimeoutMs));
        // Closing the link keeps a late reply from being taken for the answer to a later request.
        m_socket->abort();
        onLinkLost();
    }
    return false;
}

bool CallHostLink::pause(int ms)
{
    if (ms <= 0)
        return m_connected;
    QPointer<CallHostLink> self(this);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Losing the link does not cut the pause short; it is noticed afterwards.
    loop.exec();
    return self && m_connected;
}

bool CallHostLink::drain()
{
    QPointer<CallHostLink> self(this);
    // Two buffered records take three requests: the first two bring a call and are each followed
    // by a pause, 250 ms by default, and the third reports no data and ends the loop.
    for (;;) {
        if (!request("KILL 0 ", HostLineKind::Killed))
            return false;
        if (m_lastKilledNoData)
            return self && m_connected;
        if (!pause(m_timing.recordPauseMs))
            return false;
    }
}

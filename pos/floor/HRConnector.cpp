/*
 * Runs the caller-ID conversation as a state machine driven by socket signals and two single-shot
 * timers. A link counts as up only after both greeting replies; then COUNT replies keep the fetch
 * cycle going until the host reports nothing buffered. Received lines go from the splitter through
 * handleLine, and call records end as a signal and a queue entry. Failures and closes end in
 * arming a reconnect, except a deliberate close, which m_closing marks while the socket is
 * aborted.
 */
#include "HRConnector.h"

#include <QTcpSocket>

using namespace CallerIdProtocol;

namespace {

// A time field of a record: blanks around it allowed, then 1..3 digits up to 255.
bool timeByte(const QString& text, quint8& out)
{
    // " 7 " and "007" both give 7, while "256", "1234" and "-1" are refused. Three digits at most
    // keep value below 1000, so it cannot overflow, and out is left untouched on refusal.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 3)
        return false;
    int value = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255)
        return false;
    out = quint8(value);
    return true;
}

} // namespace

HRConnector::HRConnector(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    m_timer.setSingleShot(true);
    m_greeting.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HRConnector::onTimer);
    connect(&m_greeting, &QTimer::timeout, this, &HRConnector::onGreetingTimeout);
    connect(m_socket, &QTcpSocket::connected, this, &HRConnector::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &HRConnector::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HRConnector::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &HRConnector::onHostClosed);
    m_queue.reserve(kQueueLimit);
}

HRConnector::~HRConnector()
{
    // abort() can emit disconnected at once; without the flag onHostClosed would raise signals and
    // arm a reconnect on an object being destroyed.
    m_closing = true;
    m_socket->abort();
}

HRConnector::Icon HRConnector::iconShown() const
{
    // A linked host with an unplugged device still shows the bad icon. The blink phase matters
    // only in that case, alternating Bad and None.
    if (m_status == 1 && m_plugged)
        return Icon::Good;
    return m_blink ? Icon::Bad : Icon::None;
}

void HRConnector::Connect(const QString& host, qint32 port)
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    // Kept because onTimer reconnects with the same host and port.
    m_host = host;
    m_port = quint16(port);
    // Half a line left from an earlier link must not be joined to the first line of the new one.
    m_splitter.reset();
    m_socket->connectToHost(m_host, m_port);
}

void HRConnector::DisConnect()
{
    // Both timers stop before the abort, so neither a reconnect nor a greeting timeout can reopen
    // the link afterwards. The queued calls are kept.
    m_timer.stop();
    m_tag = Tag::None;
    m_greeting.stop();
    m_greetingStep = Greeting::Idle;
    // Keeps onHostClosed out during the abort; Disconnected is emitted once, below, and no
    // reconnect is armed.
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    m_splitter.reset();
    m_status = 0;
    m_plugged = false;
    emit Disconnected();
    drawIcon(true);
}

void HRConnector::TimedOperations()
{
    m_blinkCounter = quint8((m_blinkCounter + 1) % 255);
    drawIcon(m_blinkCounter % 2 == 0);
    // onReadyRead sets this count back to 0, so the COUNT goes out on the 600th tick in a row
    // without data. Its reply restarts the fetch cycle if calls are waiting.
    if (++m_pollTicks >= kQuietTicks) {
        m_pollTicks = 0;
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            send(QStringLiteral("COUNT"));
    }
}

bool HRConnector::Run_Pending_Step_For_Tests()
{
    if (!m_timer.isActive())
        return false;
    // The timer is stopped first so the step does not run a second time when its interval ends.
    // The greeting limit is not a pending step here.
    m_timer.stop();
    onTimer();
    return true;
}

void HRConnector::onConnected()
{
    // Stays 0 although the socket is open: the link is reported as up only when the STATUS reply
    // arrives.
    m_status = 0;
    drawIcon(true);
    m_timer.stop();
    m_tag = Tag::None;
    m_greetingStep = Greeting::Halo;
    send(QStringLiteral("HALO"));
    m_greeting.start(m_timing.greetingMs);
}

void HRConnector::onGreetingTimeout()
{
    // The host answered only part of the greeting: start afresh rather than keep a link that
    // never fetches a call.
    m_greetingStep = Greeting::Idle;
    // The abort's own disconnected signal is ignored, so linkDown runs once, from here.
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    linkDown();
}

void HRConnector::onHostClosed()
{
    if (m_closing)
        return;
    m_greeting.stop();
    m_greetingStep = Greeting::Idle;
    linkDown();
}

void HRConnector::linkDown()
{
    m_splitter.reset();
    m_status = 0;
    m_plugged = false;
    emit Disconnected();
    drawIcon(true);
    // Replaces a pending fetch, which would be pointless on a closed link.
    arm(Tag::TryReconnect, m_timing.reconnectMs);
}

void HRConnector::onSocketError()
{
    // The host closing the link is reported as an error too; the disconnect handles it.
    if (m_closing || m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    // Number and text are taken before abort(), which closes the device and may clear them.
    const qint16 number = qint16(m_socket->error());
    const QString text = m_socket->errorString();
    m_greeting.stop();
    m_greetingStep = Greeting::Idle;
    m_status = -1;
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    m_splitter.reset();
    m_plugged = false;
    drawIcon(true);
    // Listeners get ConnectionError here instead of Disconnected. A host that stays unreachable
    // raises it again at each failed attempt.
    emit ConnectionError(number, text);
    arm(Tag::TryReconnect, m_timing.reconnectMs);
}

void HRConnector::onTimer()
{
    // The tag is cleared before acting, so a step armed while this one runs is not wiped out
    // afterwards.
    const Tag tag = m_tag;
    m_tag = Tag::None;
    if (tag == Tag::TryReconnect) {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            m_socket->connectToHost(m_host, m_port);
    } else if (tag == Tag::FetchCalls && m_socket->state() == QAbstractSocket::ConnectedState) {
        send(QStringLiteral("COUNT"));
    }
}

void HRConnector::arm(Tag tag, int ms)
{
    // One timer serves both kinds of step, so arming one cancels the other.
    m_timer.stop();
    m_tag = tag;
    m_timer.start(ms);
}

void HRConnector::onReadyRead()
{
    // Even part of a line counts as a sign of life.
    m_pollTicks = 0;
    const QList<QString> lines = m_splitter.feed(m_socket->readAll());
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        handleLine(line);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            break; // a handler closed the link: the rest belongs to it
    }
}

void HRConnector::handleLine(const QString& line)
{
    const HostLine h = Parse_Host_Line(line);
    switch (h.kind) {
    case HostLineKind::Halo:
        // A HALO outside this step is ignored, so it cannot restart the greeting. Sending STATUS
        // restarts the limit, giving the second reply its full time.
        if (m_greetingStep == Greeting::Halo) {
            m_greetingStep = Greeting::Status;
            send(QStringLiteral("STATUS"));
            m_greeting.start(m_timing.greetingMs);
        }
        break;
    case HostLineKind::Status:
        // The state sits at characters 8 to 23; more may follow it.
        m_plugged = line.mid(7, 16) == u"[DEVICE PLUGGED]";
        if (m_plugged)
            emit DevicePluggedIn();
        else
            emit DeviceUnplugged();
        drawIcon(true);
        // STATUS lines may also come later and then only update the plug state; this part
        // completes the greeting once.
        if (m_greetingStep == Greeting::Status) {
            m_greeting.stop();
            m_greetingStep = Greeting::Idle;
            m_status = 1;
            drawIcon(true);
            emit Connected();
            arm(Tag::FetchCalls, m_timing.firstFetchMs);
        }
        break;
    case HostLineKind::Count:
        // Ends the cycle when nothing is buffered. With a count of 2, one KILL 0 is sent and COUNT
        // is asked again 500 ms later, so calls are fetched one at a time.
        if (h.count < 1) {
            m_timer.stop();
            m_tag = Tag::None;
        } else {
            send(QStringLiteral("KILL 0"));
            arm(Tag::FetchCalls, m_timing.fetchPauseMs);
        }
        break;
    case HostLineKind::NewCall:
        send(QStringLiteral("KILL ") + h.payload);
        break;
    case HostLineKind::Killed:
    case HostLineKind::RptCall:
        processCallRecord(h.payload);
        break;
    default:
        break;
    }
}

void HRConnector::processCallRecord(const QString& text)
{
    const CallParse parsed = Parse_Call_Record(text);
    // Lines that carry no call are dropped silently.
    if (parsed.status == RecordStatus::NotACall)
        return;
    const Call_Record& r = parsed.record;
    Host_Call_Record call;
    call.callerNumber = r.callerNumber;
    call.deviceSerial = r.deviceSerial;
    call.port = r.port;
    // A time that is no byte would store a wrong date: no call at all.
    if (!timeByte(r.month, call.month) || !timeByte(r.day, call.day)
        || !timeByte(r.hour, call.hour) || !timeByte(r.minute, call.minute))
        return;
    // Emitted before the call is queued, so a listener reading CallCountInQueue does not see it
    // counted yet. With 2047 queued, further calls are still announced but not stored.
    emit CallArrived(call.port, call.month, call.day, call.hour, call.minute, call.callerNumber,
                     call.deviceSerial);
    if (m_queue.size() < kQueueLimit)
        m_queue.append(call);
}

void HRConnector::send(const QString& request)
{
    m_socket->write(Encode_Host_Text(request) + "\r\n");
}

void HRConnector::drawIcon(bool blink)
{
    // State changes pass true, so a bad icon shows at once instead of waiting for the next tick.
    m_blink = blink;
    emit iconChanged();
}

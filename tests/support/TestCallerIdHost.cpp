/*
 * Serves one client at a time with a line protocol over TCP, driven by the Qt event loop. Arriving
 * bytes gather in m_input; onReadyRead cuts them into lines, records them, and offers them to the
 * onRequest hook before answer replies. Replies and pushed lines leave through sendRaw, so they go
 * to the newest client. The free function waitUntil keeps the event loop turning while a test
 * waits for a result.
 */
#include "TestCallerIdHost.h"

#include "CallerIdProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

TestCallerIdHost::TestCallerIdHost(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestCallerIdHost::onNewConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
    // Kept apart from the server, which no longer reports a port once it is closed; listenAgain
    // needs the same number.
    m_port = m_server->serverPort();
}

TestCallerIdHost::~TestCallerIdHost() = default;

quint16 TestCallerIdHost::port() const
{
    return m_port;
}

bool TestCallerIdHost::clientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void TestCallerIdHost::onNewConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        // A newer connection replaces the current one. The old socket is disconnected first
        // because onReadyRead reads from m_client, which by then is the new socket.
        if (m_client) {
            m_client->disconnect(this);
            m_client->deleteLater();
        }
        m_client = s;
        // Each line goes out at once, not held back until the previous one is acknowledged.
        m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Half a line from the previous client must not run into the first line of this one.
        m_input.clear();
        ++m_connections;
        connect(s, &QTcpSocket::readyRead, this, &TestCallerIdHost::onReadyRead);
    }
}

void TestCallerIdHost::onReadyRead()
{
    QTcpSocket* s = m_client;
    m_input += s->readAll();
    // One read may hold several lines or part of one. With STATUS, CR LF and COU in the buffer,
    // STATUS is handled and COU waits for its rest.
    for (qsizetype end; (end = m_input.indexOf("\r\n")) >= 0;) {
        const QString request = CallerIdProtocol::Decode_Host_Text(m_input.left(end));
        // Removed before the hook runs, since a hook that turns the event loop can lead back into
        // this method, which must not see the same line again.
        m_input.remove(0, end + 2);
        requests.append(request);
        if (onRequest && onRequest(request))
            continue;
        answer(request);
    }
}

// Replies by the request's first word, so KILL in silentFor silences KILL with whatever index
// follows. A word not known here gets no reply.
void TestCallerIdHost::answer(const QString& request)
{
    const QString word = request.section(u' ', 0, 0);
    if (silentFor.contains(word))
        return;
    if (word == QStringLiteral("HALO")) {
        sendLine(QStringLiteral("HALO=Test host 1.0"));
    } else if (word == QStringLiteral("STATUS")) {
        sendLine(QStringLiteral("STATUS=") + status);
    } else if (word == QStringLiteral("COUNT")) {
        sendLine(QStringLiteral("COUNT=") + QString::number(buffer.size()));
    } else if (word == QStringLiteral("KILL")) {
        bool ok = false;
        const int index = request.mid(5).trimmed().toInt(&ok);
        // Taking a record out moves the later ones down, so KILL 0 sent twice removes the two
        // oldest. With three records, KILL 7 is answered with index 7 and the invalid text; an
        // index that is not a number is reported as 0.
        if (ok && index >= 0 && index < buffer.size())
            sendLine(killedLine(index, buffer.takeAt(index)));
        else
            sendLine(killedLine(ok ? index : 0, QStringLiteral("NO DATA/INVALID INDEX")));
    }
}

QString TestCallerIdHost::killedLine(int index, const QString& record)
{
    return QStringLiteral("KILLED[") + QString::number(index) + QStringLiteral("]=[") + record + QStringLiteral("]");
}

void TestCallerIdHost::sendLine(const QString& line)
{
    sendRaw(CallerIdProtocol::Encode_Host_Text(line) + "\r\n");
}

void TestCallerIdHost::sendRaw(const QByteArray& bytes)
{
    if (!m_client)
        return;
    m_client->write(bytes);
    // Hands the bytes to the system now, without waiting for the event loop to turn.
    m_client->flush();
}

// The position counts encoded bytes, with CR LF included: COUNT=1 has 7 bytes, so splitting at 8
// separates CR from LF.
void TestCallerIdHost::sendLineSplit(const QString& line, qsizetype at)
{
    const QByteArray bytes = CallerIdProtocol::Encode_Host_Text(line) + "\r\n";
    sendRaw(bytes.left(at));
    // Let the first part travel and be read before the rest follows.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    sendRaw(bytes.mid(at));
}

void TestCallerIdHost::closeClient()
{
    if (m_client) {
        m_client->disconnectFromHost();
        // Bytes still unsent keep the socket in its closing state; aborting drops them and ends
        // the connection at once.
        if (m_client->state() != QAbstractSocket::UnconnectedState)
            m_client->abort();
    }
}

void TestCallerIdHost::stopListening()
{
    // Only the listener closes; a client already connected stays connected.
    m_server->close();
}

bool TestCallerIdHost::listenAgain()
{
    return m_server->listen(QHostAddress::LocalHost, m_port);
}

bool waitUntil(const std::function<bool()>& condition, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    // Sleeps in the event loop until something arrives; the tick looks again at what another
    // thread may have changed. A loop of short sleeps woke a thousand times a second.
    QTimer tick;
    // Without this tick the wait for events below could sleep past the deadline when nothing
    // arrives.
    tick.start(10);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // bound of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/*
 * Runs a two-step exchange over a socket, driven entirely by signals. start connects, the
 * connected signal sends the first request, and readReply either sends the second or reports
 * success. Every way out goes through end, which acts only once per test because a set m_done is
 * what marks a test as running.
 */
#include "HostConnectionTest.h"

#include "CallerIdProtocol.h"

#include <QTcpSocket>
#include <QTimer>
#include <utility>

HostConnectionTest::HostConnectionTest(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { end(Outcome::Timeout); });
}

HostConnectionTest::~HostConnectionTest()
{
    // Clearing the callback first turns end into a no-op, so nothing is reported while the socket
    // is aborted.
    m_done = nullptr;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HostConnectionTest::start(const QString& host, quint16 port, Done done, int waitMs)
{
    if (running())
        return;
    m_done = std::move(done);
    m_result = Result();
    m_awaited.clear();
    m_waitMs = waitMs;
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = m_socket.get();
    connect(socket, &QTcpSocket::connected, this, [this] { request("HALO", "HALO="); });
    connect(socket, &QTcpSocket::readyRead, this, &HostConnectionTest::readReply);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // The host hanging up arrives as a socket error but is reported as Closed, without error
        // text. The disconnected signal that follows finds no running test.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            end(Outcome::Closed);
            return;
        }
        m_result.errorText = socket->errorString();
        m_result.errorNumber = int(error);
        end(Outcome::Error);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] { end(Outcome::Closed); });
    m_timer->start(waitMs);
    // Later, so that an outcome is never handed over from within this call.
    QTimer::singleShot(0, socket, [socket, host, port] { socket->connectToHost(host, port); });
}

void HostConnectionTest::cancel()
{
    end(Outcome::Cancelled);
}

void HostConnectionTest::request(const char* word, const char* reply)
{
    if (!running())
        return;
    m_awaited = QLatin1String(reply);
    m_socket->write(QByteArray(word) + "\r\n");
    // Restarts the limit, so connecting and each reply get the full wait of their own.
    m_timer->start(m_waitMs);
    if (limitStarted)
        limitStarted(*m_timer);
}

void HostConnectionTest::readReply()
{
    if (!running())
        return;
    QString chunk;
    // Drops control characters such as line ends, which could otherwise stand before the expected
    // prefix.
    for (const QChar c : CallerIdProtocol::Decode_Host_Text(m_socket->readAll()))
        if (c.unicode() >= 0x20)
            chunk += c;
    if (m_awaited.isEmpty() || !chunk.startsWith(m_awaited))
        return;
    if (m_awaited == QLatin1String("HALO="))
        request("STATUS", "STATUS=");
    else
        end(Outcome::Success);
}

void HostConnectionTest::end(Outcome outcome)
{
    if (!running())
        return;
    m_timer->stop();
    m_result.outcome = outcome;
    // The socket's signals may still be queued: it goes later, with nothing connected.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    // Emptied before the call, so running() is already false inside the callback.
    const Done done = std::exchange(m_done, nullptr);
    done(m_result);
}

QString HostConnectionTest::Outcome_Text(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success: return QStringLiteral("Soket başarı ile bağlandı.");
    case Outcome::Closed: return QStringLiteral("Sunucu bağlantıyı kapattı.");
    case Outcome::Timeout: return QStringLiteral("Sunucudan zamanında yanıt alınamadı.");
    case Outcome::Error:
    case Outcome::Cancelled: break;
    }
    return QString();
}

#include "HostConnectionTest.h"

#include "CallerIdProtocol.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

HostConnectionTest::Result HostConnectionTest::run(const QString& host, quint16 port, int waitMs)
{
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    Result result;
    bool finished = false;
    QString awaited; // the prefix of the reply being waited for
    const auto end = [&](Outcome outcome) {
        if (finished)
            return;
        finished = true;
        result.outcome = outcome;
        loop.quit();
    };
    const auto request = [&](const char* word, const char* reply) {
        awaited = QLatin1String(reply);
        socket.write(QByteArray(word) + "\r\n");
        timer.start(waitMs);
        if (limitStarted)
            limitStarted(timer);
    };
    connect(&timer, &QTimer::timeout, &loop, [&] { end(Outcome::Timeout); });
    connect(&socket, &QTcpSocket::connected, &loop, [&] { request("HALO", "HALO="); });
    connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        QString chunk;
        for (const QChar c : CallerIdProtocol::Decode_Host_Text(socket.readAll()))
            if (c.unicode() >= 0x20)
                chunk += c;
        if (awaited.isEmpty() || !chunk.startsWith(awaited))
            return;
        if (awaited == QLatin1String("HALO="))
            request("STATUS", "STATUS=");
        else
            end(Outcome::Success);
    });
    connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            end(Outcome::Closed);
            return;
        }
        result.errorText = socket.errorString();
        result.errorNumber = int(error);
        end(Outcome::Error);
    });
    connect(&socket, &QTcpSocket::disconnected, &loop, [&] { end(Outcome::Closed); });
    timer.start(waitMs);
    socket.connectToHost(host, port);
    if (!finished)
        loop.exec();
    // The handlers refer to this frame: none may run while the socket goes away.
    socket.disconnect();
    timer.disconnect();
    socket.abort();
    return result;
}

QString HostConnectionTest::Outcome_Text(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success: return QStringLiteral("Soket başarı ile bağlandı.");
    case Outcome::Closed: return QStringLiteral("Sunucu bağlantıyı kapattı.");
    case Outcome::Timeout: return QStringLiteral("Sunucudan zamanında yanıt alınamadı.");
    case Outcome::Error: break;
    }
    return QString();
}

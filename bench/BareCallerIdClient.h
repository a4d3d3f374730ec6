#pragma once
// The bare client of the caller-ID host benchmarks: answers the announcement with "KILL 0 " and
// hands every record line over as it came; nothing parsed beyond the line's first word. While
// draining it asks again after every record until the empty answer.

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <functional>

class BareCallerIdClient : public QObject
{
public:
    BareCallerIdClient(quint16 port, bool drain) : m_drain(drain)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            while (socket.canReadLine()) {
                const QByteArray line = socket.readLine();
                const bool record = line.startsWith("KILLED[") && !line.contains("NO DATA/INVALID INDEX");
                if (record && onRecord)
                    onRecord(line);
                if (line.startsWith("NEWCALL=[") || (record && m_drain))
                    socket.write("KILL 0 \r\n");
            }
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(5000);
    }

    QTcpSocket socket;
    std::function<void(const QByteArray& line)> onRecord;

private:
    bool m_drain;
};

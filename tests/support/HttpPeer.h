#pragma once
// The listening half of the HTTP peers of the tests: accepts connections on 127.0.0.1, reads
// each request with its Content-Length body and hands it to the peer, which answers on the
// socket (or leaves it waiting).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

struct Http_Request {
    QByteArray head;                      // request line and headers
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

// True when `data` (what a connection received so far) holds a whole request: it is read into
// `request` and `data` is emptied.
inline bool Take_Http_Request(QByteArray& data, Http_Request& request)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    Http_Request read;
    read.head = data.left(end);
    const QList<QByteArray> lines = read.head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            read.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = read.headers.value("content-length").toLongLong();
    if (data.size() < end + 4 + length)
        return false;
    read.body = data.mid(end + 4, length);
    data.clear();
    request = read;
    return true;
}

class HttpPeer : public QObject
{
public:
    // `server`: another kind of listener (a TLS one, say), made ready to listen; the peer owns it.
    explicit HttpPeer(QObject* parent = nullptr, QTcpServer* server = nullptr)
        : QObject(parent)
        , m_server(server ? server : new QTcpServer)
    {
        m_server->setParent(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        // A TLS listener hands a connection over once its handshake is done.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { acceptPending(); });
        connect(m_server, &QTcpServer::newConnection, this, [this] { acceptPending(); });
    }

    quint16 port() const { return m_server->serverPort(); }

protected:
    virtual void onRequest(QTcpSocket* socket, const Http_Request& request) = 0;

private:
    void acceptPending()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                QByteArray& data = m_pending[socket];
                data += socket->readAll();
                Http_Request request;
                if (!Take_Http_Request(data, request))
                    return;
                m_pending.remove(socket);
                onRequest(socket, request);
            });
        }
    }

    QTcpServer* m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
};

#include "TestSmsGateway.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

TestSmsGateway::TestSmsGateway(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &TestSmsGateway::onNewConnection);
}

TestSmsGateway::~TestSmsGateway() = default;

QString TestSmsGateway::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/sendsms/xml/").arg(m_server->serverPort());
}

QByteArray TestSmsGateway::Reply_With(const QList<QByteArray>& statuses)
{
    QByteArray r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><results>";
    for (const QByteArray& s : statuses)
        r += "<result><status>" + s + "</status><msgid>1</msgid></result>";
    return r + "</results>";
}

QString TestSmsGateway::Request::xml() const
{
    if (!body.startsWith("XML="))
        return {};
    // Form decoding: "+" is a blank, then percent escapes.
    QByteArray value = body.mid(4);
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

void TestSmsGateway::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void TestSmsGateway::onReadyRead(QTcpSocket* socket)
{
    QByteArray& data = m_pending[socket];
    data += socket->readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    request.head = data.left(end);
    const QList<QByteArray> lines = request.head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (data.size() < end + 4 + length)
        return;
    request.body = data.mid(end + 4, length);
    m_pending.remove(socket);
    requests.append(request);
    if (stall)
        return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
        + "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.size())
        + "\r\n\r\n" + reply;
    socket->write(answer);
    socket->disconnectFromHost();
}

/*
 * Plays the SMS service for tests: each request handed to onRequest is recorded in requests, then
 * answered from status and reply, which a test sets beforehand, for instance with Reply_With.
 */
#include "TestSmsGateway.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

TestSmsGateway::TestSmsGateway(QObject* parent)
    : HttpPeer(parent)
{
}

TestSmsGateway::~TestSmsGateway() = default;

QString TestSmsGateway::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/sendsms/xml/").arg(port());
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
    // Must come before percent decoding: "a+b%2Bc" becomes "a b+c", while the other order would
    // turn the escaped plus into a blank too.
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

void TestSmsGateway::onRequest(QTcpSocket* socket, const Http_Request& read)
{
    Request request;
    request.head = read.head;
    request.headers = read.headers;
    request.body = read.body;
    requests.append(request);
    if (stall) {
        if (stalled)
            stalled();
        // The socket stays open and unanswered, but the request is already in requests.
        return;
    }
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
        + "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.size())
        + "\r\n\r\n" + reply;
    socket->write(answer);
    // Qt closes the connection only after the pending answer has been written.
    socket->disconnectFromHost();
}

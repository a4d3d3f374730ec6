#include "TestZestroPeer.h"

#include "ZestroWire.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTimer>

TestZestroPeer::TestZestroPeer(QObject* parent)
    : HttpPeer(parent)
{
}

QString TestZestroPeer::server() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QByteArray TestZestroPeer::answerFor(const Exchange& e) const
{
    if (!garbage.isEmpty())
        return garbage;
    QString text;
    if (e.verb == u"LOGIN") {
        if (e.fields.value(QStringLiteral("sx_member_id")) == memberId
            && e.fields.value(QStringLiteral("sx_user_name")) == userName
            && e.fields.value(QStringLiteral("sx_user_password")) == password) {
            text = QStringLiteral(":LOGIN:");
            for (const QString& record : accountRecords)
                text += QStringLiteral("RESULT:") + record;
        } else {
            text = QStringLiteral(":LOGIN:ERROR:") + refusalText;
        }
    } else {
        return replies.value(e.verb);
    }
    QStringEncoder encoder("windows-1254");
    return encoder.encode(text);
}

void TestZestroPeer::onRequest(QTcpSocket* socket, const Http_Request& read)
{
    Exchange e;
    e.head = read.head;
    e.headers = read.headers;
    e.body = read.body;
    e.text = ZestroWire::Hex_Decode(read.body).value;
    const qsizetype verbEnd = e.text.indexOf(QLatin1String("$$"));
    e.verb = verbEnd < 0 ? QString() : e.text.left(verbEnd);
    static const QRegularExpression field(QStringLiteral("\\{(sx_[^=}]*)=([^}]*)\\}"));
    for (const QRegularExpressionMatch& m : field.globalMatch(e.text))
        e.fields.insert(m.captured(1), m.captured(2));
    exchanges.append(e);
    if (stall)
        return;
    const QByteArray reply = answerFor(e);
    const QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
        + "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.size())
        + "\r\n\r\n" + reply;
    QPointer<QTcpSocket> target(socket);
    auto send = [target, answer] {
        if (!target)
            return;
        target->write(answer);
        target->disconnectFromHost();
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, send);
    else
        send();
}

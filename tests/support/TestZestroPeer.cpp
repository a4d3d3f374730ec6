/*
 * Answers a client's HTTP requests from state held in memory, so a test can check both what was
 * sent and what the exchange left behind. onRequest turns the body into an Exchange, records it,
 * then picks the answer: none when stalled, else the garbage bytes, else a canned reply for the
 * verb, else serviceAnswer. Only that last choice touches the orders, details, pending changes and
 * acknowledgements.
 */
#include "TestZestroPeer.h"

#include "ZestroTransport.h"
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

void TestZestroPeer::Set_Waits(ZestroTransport& transport, int waitMs)
{
    transport.shortWaitMs = waitMs;
    transport.longWaitMs = waitMs;
}

void TestZestroPeer::Serve(ZestroTransport& transport, int waitMs) const
{
    transport.setServer(server());
    Set_Waits(transport, waitMs);
}

QString TestZestroPeer::serviceAnswer(const Exchange& e)
{
    const QString& verb = e.verb;
    if (verb == u"LOGIN") {
        if (e.fields.value(QStringLiteral("sx_member_id")) != memberId
            || e.fields.value(QStringLiteral("sx_user_name")) != userName
            || e.fields.value(QStringLiteral("sx_user_password")) != password)
            return QStringLiteral(":LOGIN:ERROR:") + refusalText;
        // Records follow one another with no separator but the marker: two of them give
        // ":LOGIN:RESULT:{…}RESULT:{…}", and none gives ":LOGIN:" alone.
        QString text = QStringLiteral(":LOGIN:");
        for (const QString& record : accountRecords)
            text += QStringLiteral("RESULT:") + record;
        return text;
    }
    // Create and update share one path: insert replaces the fields stored under the same sequence,
    // and an update of an unknown order adds it.
    if (verb == u"ORDCRT" || verb == u"ORDUPT") {
        orders.insert(e.fields.value(QStringLiteral("sx_orh_sequence")), e.fields);
        return QStringLiteral(":ORDER:SUCCESS:");
    }
    if (verb == u"ORDDEL") {
        orders.remove(e.fields.value(QStringLiteral("sx_orh_sequence")));
        return QStringLiteral(":ORDER:SUCCESS:");
    }
    if (verb == u"ORDDTL") {
        // Lines accumulate in arrival order; neither a repeated ORDUPT nor ORDDEL clears them.
        details[e.fields.value(QStringLiteral("sx_ord_order_sequence"))].append(e.fields);
        return QStringLiteral(":DETAIL:SUCCESS:");
    }
    if (verb == u"GETCHANGES")
        return pendingChanges.isEmpty() ? QStringLiteral("{NO-RECORD-CHANGED}") : pendingChanges.join(u'\r');
    if (verb == u"SETCHANGES") {
        // Walks allFields because one request can acknowledge several records under the same name,
        // of which the fields map keeps only the last.
        for (const auto& [name, value] : e.allFields) {
            if (name == u"sx_cst_sequence") {
                // "local,received,code": the customer line of the received id goes.
                acknowledged.append(value);
                // The value "7,120,OK" gives "120", the second part.
                const QString id = value.section(u',', 1, 1);
                pendingChanges.removeIf([&](const QString& line) {
                    return ZestroWire::Tag_Value(line, QStringLiteral("CHANGED-CUSTOMER:"), 35) == id;
                });
                continue;
            }
            if (name != u"sx_orh_order_sequence")
                continue;
            acknowledged.append(value);
            // For orders the id is the first part: "45,1" gives "45", and a value without a comma
            // is taken whole.
            const QString id = value.section(u',', 0, 0);
            pendingChanges.removeIf([&](const QString& line) {
                return ZestroWire::Tag_Value(line, QStringLiteral("CHANGED-ORDER:"), 15) == id;
            });
        }
        return QStringLiteral("OK");
    }
    if (verb == u"CLRITM" || verb == u"SETAPITYPE" || verb == u"LDYCLI" || verb == u"ITEMIMAGEASSET")
        return QStringLiteral("tResult:1");
    if (verb == u"LDYITM")
        return QStringLiteral("tResult:1\\Item:") + e.fields.value(QStringLiteral("sx_itm_item_sequence"));
    if (verb == u"LDYCST") {
        // One accepted line per record, each ended by a carriage return.
        QString text;
        for (const auto& [name, value] : e.allFields)
            if (name == u"sx_cst_sequence")
                text += QStringLiteral("OK CSEQ=") + value + u'\r';
        return text;
    }
    return {};
}

void TestZestroPeer::onRequest(QTcpSocket* socket, const Http_Request& read)
{
    Exchange e;
    e.head = read.head;
    e.headers = read.headers;
    e.body = read.body;
    e.text = ZestroWire::Hex_Decode(read.body).value;
    // "LOGIN$$…" gives the verb "LOGIN"; a text without "$$" gets an empty verb, which the service
    // answers with an empty body.
    const qsizetype verbEnd = e.text.indexOf(QLatin1String("$$"));
    e.verb = verbEnd < 0 ? QString() : e.text.left(verbEnd);
    // A value ends at the first closing brace but may hold an equals sign: "{sx_a=b=c}" gives
    // "sx_a" and "b=c".
    static const QRegularExpression field(QStringLiteral("\\{(sx_[^=}]*)=([^}]*)\\}"));
    for (const QRegularExpressionMatch& m : field.globalMatch(e.text)) {
        e.fields.insert(m.captured(1), m.captured(2));
        e.allFields.append({m.captured(1), m.captured(2)});
    }
    // Recorded before the stall check, so a test can still see a request that got no answer.
    exchanges.append(e);
    if (stall)
        return;
    QByteArray reply;
    if (!garbage.isEmpty()) {
        reply = garbage;
    } else if (replies.contains(e.verb)) {
        reply = replies.value(e.verb);
    } else {
        // Only the service's own text is encoded here; garbage and canned replies go out byte for
        // byte. Content-Length below counts the encoded bytes.
        QStringEncoder encoder("windows-1254");
        reply = encoder.encode(serviceAnswer(e));
    }
    const QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
        + "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.size())
        + "\r\n\r\n" + reply;
    // The client may give up during the delay and its socket be deleted; the guarded pointer then
    // turns null and nothing is written.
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

#pragma once
// The web ordering service for the tests on 127.0.0.1: decodes each hex body, keeps a small
// service (accounts, orders and their lines, pending changes, acknowledgements), answers each
// verb as the service does, and records every exchange. Set replies, delay, stall and garbage
// on demand.

#include "HttpPeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

class ZestroTransport;

class TestZestroPeer : public HttpPeer
{
public:
    struct Exchange {
        QByteArray head;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;                      // as received: hex digits
        QString text;                         // the decoded request text
        QString verb;
        QMap<QString, QString> fields;        // sx_ name to value (the last of a name)
        QList<QPair<QString, QString>> allFields; // every field in request order
    };

    explicit TestZestroPeer(QObject* parent = nullptr);

    // The server address the client is given (without the script's path).
    QString server() const;
    // The transport's waits: a minute while the peer answers, however busy the machine; the
    // short one only where a test makes the peer stall or answer late, so that it ends soon.
    static constexpr int kAnswerWaitMs = 60000;
    static constexpr int kStallWaitMs = 1500;
    static void Set_Waits(ZestroTransport& transport, int waitMs);
    // Points the transport here, with the given waits.
    void Serve(ZestroTransport& transport, int waitMs = kAnswerWaitMs) const;

    // LOGIN succeeds for this member id, user name and password with these records.
    QString memberId = QStringLiteral("12");
    QString userName = QStringLiteral("firma");
    QString password = QStringLiteral("gizli");
    QStringList accountRecords;            // each "{sx_…=…}…", without the "RESULT:" marker
    QString refusalText = QStringLiteral("Kullanıcı adı veya şifre hatalı");

    // Orders by "sx_orh_sequence" (the fields of their last ORDCRT/ORDUPT; ORDDEL removes) and
    // their lines by "sx_ord_order_sequence".
    QMap<QString, QMap<QString, QString>> orders;
    QMap<QString, QList<QMap<QString, QString>>> details;
    // Lines GETCHANGES answers with; a line goes once SETCHANGES acknowledges its order id.
    QStringList pendingChanges;
    QStringList acknowledged;              // every "sx_orh_order_sequence" and "sx_cst_sequence" value of SETCHANGES

    QMap<QString, QByteArray> replies;     // by verb: answers that replace the service's own
    int status = 200;
    int delayMs = 0;                       // answer after this long
    bool stall = false;                    // read the request, answer nothing
    QByteArray garbage;                    // when set, the answer to every request
    QList<Exchange> exchanges;

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& request) override;

private:
    QString serviceAnswer(const Exchange& exchange);
};

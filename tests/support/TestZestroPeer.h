#pragma once
// The web ordering service for the tests on 127.0.0.1: decodes each hex body, answers LOGIN from
// its accounts and other verbs from set replies, and records every exchange. Delay, stall and
// garbage on demand.

#include "HttpPeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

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
    };

    explicit TestZestroPeer(QObject* parent = nullptr);

    // The server address the client is given (without the script's path).
    QString server() const;

    // LOGIN succeeds for this member id, user name and password with these records.
    QString memberId = QStringLiteral("12");
    QString userName = QStringLiteral("firma");
    QString password = QStringLiteral("gizli");
    QStringList accountRecords;            // each "{sx_…=…}…", without the "RESULT:" marker
    QString refusalText = QStringLiteral("Kullanıcı adı veya şifre hatalı");

    QMap<QString, QByteArray> replies;     // by verb, for verbs other than LOGIN
    int status = 200;
    int delayMs = 0;                       // answer after this long
    bool stall = false;                    // read the request, answer nothing
    QByteArray garbage;                    // when set, the answer to every request
    QList<Exchange> exchanges;

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& request) override;

private:
    QByteArray answerFor(const Exchange& exchange) const;
};

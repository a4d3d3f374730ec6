#pragma once
// An HTTP peer for the SMS tests on 127.0.0.1: keeps every request it receives and answers
// each with the status and body set, or not at all.

#include "HttpPeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <functional>

class TestSmsGateway : public HttpPeer
{
public:
    struct Request {
        QByteArray head;                  // request line and headers
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        // The XML of the form field "XML", decoded.
        QString xml() const;
    };

    explicit TestSmsGateway(QObject* parent = nullptr);
    ~TestSmsGateway() override;

    QString url() const;
    int status = 200;
    QByteArray reply;
    bool stall = false;                 // read the request, answer nothing
    std::function<void()> stalled;      // called when a stalled request has been read
    QList<Request> requests;

    // A reply of the gateway's form with one status per recipient.
    static QByteArray Reply_With(const QList<QByteArray>& statuses);

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& request) override;
};

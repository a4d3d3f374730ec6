#pragma once
// A delivery-platform peer on 127.0.0.1 for the SOAP client's tests: reads each envelope with
// its namespaces, keeps what it was asked, and answers per operation: the menu and the payment
// types as data-set diffgrams, queued order messages until they are acknowledged, "ok", "true"
// or "false"; or, on demand for one operation, a 500 fault, garbage, an envelope without the
// response element, a body of the test's own, or nothing at all.

#include "HttpPeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class SoapPeer : public HttpPeer
{
public:
    static constexpr char kNamespace[] = "http://peer.test/";

    struct Request {
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        bool wellFormed = false;              // the envelope read without an XML error
        bool namespacesRight = false;         // soap:Envelope/Body, AuthHeader and operation in kNamespace
        QString userName, password;
        QString operation;                    // the local name of the Body's first element
        QMap<QString, QString> params;        // its children's texts
    };

    enum class Answer { Normal, Fault500, Garbage, NoResponse, Stall, Raw };

    struct Product { QString id, name, title, price, description; };
    struct Option { QString id, productId, name, price, type; };
    struct PaymentType { QString id, name, commerceName, description; };
    struct Message { QString messageId, xml; };

    explicit SoapPeer(QObject* parent = nullptr);
    ~SoapPeer() override;

    QString url() const;

    QList<Product> products;
    QList<Option> options;
    QList<PaymentType> paymentTypes;
    QList<Message> queue;                    // sent first to last; removed by MessageSuccessful
    QString updateOrderText = QStringLiteral("ok");
    QString restaurantStateText = QStringLiteral("OK");
    QString acknowledgeText = QStringLiteral("true");
    bool restaurantOpen = true;
    QMap<QString, Answer> answers;           // by operation; Normal when absent
    QByteArray rawReply;                     // the body of Answer::Raw, with status 200
    std::function<void()> stalled;           // called when a stalled request has been read
    QList<Request> requests;

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& read) override;

private:
    void answer(QTcpSocket* socket, const Request& request);
    QString resultOf(const Request& request, bool& asMarkup);
};

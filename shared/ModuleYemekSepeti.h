#pragma once

#include "Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class Database;
class QNetworkAccessManager;
class QObject;
class QTimer;
class SettingsStore;

// The delivery platform's SOAP 1.1 client, linked by both programs: one envelope per
// operation, the reply's response element kept for the readers of the menu, the payment
// types and the forwarded orders, and every exchange in "YS-WEBSERVICE.LOG". Runs on the
// caller's (UI) thread; shows no message. Call_Delivery_Service waits for its exchange (at
// most `timeoutMs`, user input held back); Start_Delivery_Service does not wait, and is what
// a window's timers use so that a peer that does not answer never holds the window.
namespace ModuleYemekSepeti {

enum Operation : qint16 {
    GetMenu = 0,
    GetPaymentTypes = 1,
    GetMessageV2 = 2,
    MessageSuccessful = 3,
    UpdateOrder = 4,
    IsRestaurantOpen = 5,
    UpdateRestaurantState = 6,
};
// The element name of an operation ("GetMenu"); empty above 6.
QString Operation_Name(int operation);

// Results of Call_Delivery_Service.
constexpr qint16 kSuccess = 1;
constexpr qint16 kNegative = 0;         // empty or negative answer
constexpr qint16 kNotEnvelope = -1;     // the reply is not readable as a SOAP envelope
constexpr qint16 kRequestFailed = -2;   // no reply, HTTP status other than 200, time-out, reply too large
constexpr qint16 kNoResponse = 255;     // the envelope lacks the operation's response element
constexpr qint16 kUnknownOperation = 254;

inline constexpr char kLogFileName[] = "YS-WEBSERVICE.LOG";
inline constexpr char kReceivedFolder[] = "ReceivedXML";
inline constexpr char kMenuFileName[] = "PRODUCTS.XML";
inline constexpr char kNothingInList[] = "NOTHING IN LIST";

// Values of the program's settings group, with the platform's own as defaults.
inline constexpr char kEndpointSetting[] = "Delivery Platform URL";
inline constexpr char kNamespaceSetting[] = "Delivery Platform Namespace";
inline constexpr char kWebDomainSetting[] = "Delivery Platform Web Domain";
inline constexpr char kDefaultEndpoint[] = "http://messaging.yemeksepeti.com/messagingwebservice/integration.asmx";
inline constexpr char kDefaultNamespace[] = "http://tempuri.org/";
inline constexpr char kDefaultWebDomain[] = "YemekSepeti.com";

// Where and as whom the client talks to the platform.
struct Service {
    QString endpoint = QLatin1String(kDefaultEndpoint);
    QString serviceNamespace = QLatin1String(kDefaultNamespace);
    QString webDomain = QLatin1String(kDefaultWebDomain); // heads the callers' status texts
    int timeoutMs = 60000;                  // the whole exchange
    qint64 maxReplyBytes = 64ll << 20;      // larger replies are refused unread
    QString dataFolder;                     // the log and "ReceivedXML"; empty: neither is written
    QString userName;                       // YS_User_Name
    QString password;                       // YS_Password: into the envelope only
    QString catalogName;                    // YS_Catalog_Name
    QString categoryName;                   // YS_Category_Name
    std::function<QDateTime()> now;         // the clock; empty: the system's
    // Tests: handed an exchange's time limit once it runs, so that a test whose peer stalls
    // can let it run out when the peer has the request instead of waiting on the clock.
    std::function<void(QTimer& limit)> limitStarted;
};
// Endpoint, namespace and web domain from the settings group; the rest stays as it is.
void Service_From_Settings(Service& service, const SettingsStore& settings, const QString& group);

struct Platform_Product {
    QString Id, Name, Title;
    Money Price;
    QString Description;
    qint32 Item_Sequence = -1;
    QString Item_Text;
    qint16 Grid_Row = -1;
};

struct Platform_Option {
    QString Id, ProductId, Name;
    Money Price;
    QString Type;
};

struct Platform_Payment_Type {
    QString Id, Name, Commerce_Name, Description;
    qint16 Own_Pay_Type = 0; // token-3 relation; -1 when none was chosen
};

struct Platform_Order_Product {
    QString Id = QLatin1String(kNothingInList);
    QString Name;
    Money Price;
    float Quantity = 0;
    QString Options, OptionIds, OrderIndex, ParentIndex, PromoParentIndex, ProductOptionId;
    bool Joker = false;
};

struct Platform_Order_Option {
    QString Id = QLatin1String(kNothingInList);
    QString Name;
    qint16 ProductOrderId = 0;
};

struct Platform_Order {
    QString Id, MessageId, RestaurantName, RestaurantCatalog, RestaurantCategory;
    QString CustomerName, CustomerId, CustomerType, PaymentNote;
    Money OrderTotal;
    QString CustomerPhone, CustomerPhone2, City, Region, Organization, Address, AddressDescription, AddressId;
    qint16 PaymentMethodId = 0;
    QDateTime DeliveryTime;
    QString ChangeInTotal, Currency, OrderNote;
    // The first number of the order outside the column it goes to ("QUANTITY=-5"); empty when
    // every one fits. An order with one is refused whole.
    QString Refused_Number;
    // One entry more than the elements read: the last holds only "NOTHING IN LIST".
    QList<Platform_Order_Product> Products;
    QList<Platform_Order_Option> Options;
};

// One row of a data-set reply (a menu's product, a payment type): its element name and its
// child elements' texts in the order they came.
struct Platform_Record {
    QString Kind;
    QList<std::pair<QString, QString>> Fields;
    // The text of the first field of that name; empty when there is none.
    QString field(QStringView name) const;
};

// What grading kept of a reply's response element: the rows of a menu or payment-type reply,
// the text of any other; its XML as received (the response element as root) where asked.
struct Platform_Response {
    qint16 Operation = -1;              // -1: no response element was read
    QString Text;                       // every operation but GetMenu and GetPaymentTypes
    QList<Platform_Record> Records;     // GetMenu and GetPaymentTypes
    QByteArray Xml;
    bool isNull() const { return Operation < 0; }
};

class Client
{
public:
    explicit Client(Service service);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const Service& service() const { return m_service; }
    Service& service() { return m_service; }

    // Builds, posts and grades one operation (results above); keeps the response element.
    // An empty password asks nothing and gives 0; a call while one is waiting gives -2.
    qint16 Call_Delivery_Service(int operation, const QString& text1 = {}, const QString& text2 = {},
                                 const QString& reason = {});
    // The same exchange without waiting: `done` gets what Call_Delivery_Service would have
    // returned, on this thread, never from within this call; the readers may then read the
    // reply. Logs as Call_Delivery_Service. A client destroyed meanwhile drops `done` uncalled.
    using Done = std::function<void(qint16 result)>;
    void Start_Delivery_Service(int operation, const QString& text1, const QString& text2, const QString& reason,
                                Done done);
    // Ends the waiting exchange as unanswered: its `done` gets -2 from within this call.
    void Cancel();
    // An exchange is waiting for its answer.
    bool Waiting() const { return m_busy; }
    // True when the service answered with HTTP status 200 within the limits; the reply body
    // is then in lastReply(). Logs the exchange.
    bool Post_Soap_Request(const QString& address, const QString& soapAction, const QByteArray& envelope);
    void Write_Delivery_Service_Log(const QString& where, qint32 number, const QString& text);

    // Readers of the last reply, each after its operation returned 1.
    void Read_Platform_Menu(Database& db);
    void Read_Platform_Payment_Types(Database& db);
    // 1 an order was read, 0 the message holds none, -1 it cannot be read. An empty path reads
    // the last GetMessageV2 reply.
    int Read_Platform_Orders(const QString& filePath = {});
    bool Check_Order_Relations(Database& db);

    Platform_Response Platform_Reply;       // the last operation's response element
    QList<Platform_Product> Platform_Menu_Products;
    QList<Platform_Option> Platform_Menu_Options;
    QList<Platform_Payment_Type> Platform_Payment_Types;
    Platform_Order Received_Platform_Order;

    const QByteArray& lastReply() const { return m_reply; }
    // Why the last call's reply or order message was refused (too large, not readable, a
    // DTD), without its content; empty when it was not. The log has the same line.
    const QString& lastRefusal() const { return m_refusal; }

private:
    struct Exchange;
    QDateTime now() const;
    QString receivedFolder() const;
    // The result of an operation that asks nothing (unknown, no password, one waiting), or
    // kAsk when it is to be asked; clears what the last one kept.
    static constexpr qint16 kAsk = -100;
    qint16 precheck(int operation);
    // Posts the envelope; the size limit and the time limit are armed on `x`.
    void post(Exchange& x, const QString& address, const QByteArray& envelope);
    // Closes the exchange (aborted when unanswered), logs it and keeps the reply; true when
    // the service answered with 200 within the limits.
    bool finish(Exchange& x);
    // Grades the kept reply of an exchange that ended.
    qint16 grade(int operation, const QString& action, bool posted);
    void complete();

    Service m_service;
    void refuse(const QString& where, const QString& reason);

    QByteArray m_reply;
    QString m_refusal;
    bool m_busy = false;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<Exchange> m_exchange;      // the one Start_Delivery_Service waits for
    std::unique_ptr<QObject> m_queued;         // context of results handed over later
};

// The whole envelope of an operation, values escaped.
QByteArray Build_Envelope(const Service& service, int operation, const QString& text1, const QString& text2,
                          const QString& reason);
// The grade of a reply body for an operation, read in one pass; `response` receives what the
// readers need of the response element (all but its Xml). A reply with a DTD is not read
// (a SOAP message has none; its entities could grow without bound): -1, as for any reply that
// is not well-formed, with the reason in `refusal`.
qint16 Grade_Reply(int operation, const QByteArray& reply, Platform_Response* response = nullptr,
                   QString* refusal = nullptr);
// The response element of a well-formed reply as a document of its own; empty when none.
QByteArray Response_Xml(int operation, const QByteArray& reply);
// Reads one order message (the XML text the platform sends as the result). 1, 0 or -1 as
// Read_Platform_Orders, the reason of a -1 in `refusal`; `order` is replaced only when 1. A
// message with a DTD is not read.
int Parse_Order_Message(const QString& message, Platform_Order& order, const QDateTime& now,
                        QString* refusal = nullptr);
// Digits only; "0" in front of more than 7 digits that do not start with 0.
QString Clean_Phone_Number(const QString& text);
// The leading number of a text ("12.5 TL" → 12.5, "abc" → 0).
double Leading_Number(const QString& text);
// The external code of a payment type's relation: the text of its Id's numeric value ("07" → "7").
QString Payment_Type_Code(const QString& id);
// A file-name part from an outside id: kept when it is only [A-Za-z0-9_-], else a digest.
QString Safe_File_Part(const QString& id);

} // namespace ModuleYemekSepeti

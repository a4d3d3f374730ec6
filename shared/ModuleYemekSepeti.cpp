#include "ModuleYemekSepeti.h"

#include "Database.h"
#include "DbError.h"
#include "Regional.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace ModuleYemekSepeti {

namespace {

constexpr char kSoapNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr int kLogTries = 128;
constexpr int kLoggedReplyChars = 1024;
constexpr qint64 kMaxMessageFileBytes = 64ll << 20;

QString localName(const QDomNode& node)
{
    const QString local = node.localName();
    if (!local.isEmpty())
        return local;
    const QString name = node.nodeName();
    return name.mid(name.indexOf(u':') + 1);
}

QDomElement childNamed(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            return e;
    return {};
}

QString childText(const QDomElement& parent, const QString& name)
{
    return childNamed(parent, name).text();
}

// The element at the end of a path of local names below `from`.
QDomElement pathOf(QDomElement from, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (from.isNull())
            break;
        from = childNamed(from, QLatin1String(name));
    }
    return from;
}

// The numeric prefix of a text: blanks, a sign, digits, a point and digits.
QString leadingText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const auto digits = [&] {
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
    };
    digits();
    if (i < text.size() && text[i] == u'.') {
        ++i;
        digits();
    }
    return text.mid(start, i - start);
}

Money leadingMoney(const QString& text)
{
    const QString prefix = leadingText(text);
    bool ok = false;
    const Money exact = Money::fromString(prefix, &ok);
    return ok ? exact : Money::fromDouble(Leading_Number(text));
}

// A price of the menu: the value when the whole text is a number, else 0.
Money menuPrice(const QString& text)
{
    bool ok = false;
    const Money exact = Money::fromString(text, &ok);
    if (ok)
        return exact;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? Money::fromDouble(value) : Money();
}

qint16 small(double value)
{
    return qint16(std::clamp(std::round(value), -32768.0, 32767.0));
}

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

QDateTime readDate(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    for (const char* format : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "yyyy-MM-dd HH:mm:ss",
                               "M/d/yyyy h:mm:ss AP", "M/d/yyyy H:mm:ss"}) {
        if (d.isValid())
            break;
        d = QDateTime::fromString(t, QLatin1String(format));
    }
    return d;
}

void readHeaderAttribute(Platform_Order& o, const QString& name, const QString& v, const QDateTime& now)
{
    if (name == u"ID") o.Id = v;
    else if (name == u"MESSAGEID") o.MessageId = v;
    else if (name == u"RESTAURANTNAME") o.RestaurantName = v;
    else if (name == u"RESTAURANTCATALOG") o.RestaurantCatalog = v;
    else if (name == u"RESTAURANTCATEGORY") o.RestaurantCategory = v;
    else if (name == u"CUSTOMERNAME") o.CustomerName = v;
    else if (name == u"CUSTOMERID") o.CustomerId = QLatin1String("YS.") + v;
    else if (name == u"CUSTOMERTYPE") o.CustomerType = v;
    else if (name == u"PAYMENTNOTE") o.PaymentNote = v;
    else if (name == u"ORDERTOTAL") o.OrderTotal = leadingMoney(v);
    else if (name == u"CUSTOMERPHONE") o.CustomerPhone = Clean_Phone_Number(v);
    else if (name == u"CUSTOMERPHONE2") o.CustomerPhone2 = Clean_Phone_Number(v);
    else if (name == u"CITY") o.City = v;
    else if (name == u"REGION") o.Region = v;
    else if (name == u"ORGANIZATION") o.Organization = v;
    else if (name == u"ADDRESS") o.Address = v;
    else if (name == u"ADDRESSDESCRIPTION") o.AddressDescription = v;
    else if (name == u"ADDRESSID") o.AddressId = v;
    else if (name == u"PAYMENTMETHODID") o.PaymentMethodId = small(Leading_Number(v));
    else if (name == u"DELIVERYTIME") {
        const QDateTime d = readDate(v);
        o.DeliveryTime = d.isValid() ? d : now;
    } else if (name == u"CHANGEINTOTAL") o.ChangeInTotal = numberText(Leading_Number(v));
    else if (name == u"CURRENCY") o.Currency = v;
    else if (name == u"ORDERNOTE") o.OrderNote = v;
}

void readProductAttribute(Platform_Order_Product& p, const QString& name, const QString& v)
{
    if (name == u"ID") p.Id = v;
    else if (name == u"NAME") p.Name = v;
    else if (name == u"PRICE") p.Price = leadingMoney(v);
    else if (name == u"QUANTITY") p.Quantity = float(Leading_Number(v));
    else if (name == u"OPTIONS") p.Options = v;
    else if (name == u"OPTIONIDS") p.OptionIds = v;
    else if (name == u"ORDERINDEX") p.OrderIndex = v;
    else if (name == u"PARENTINDEX") p.ParentIndex = v;
    else if (name == u"PROMOPARENTINDEX") p.PromoParentIndex = v;
    else if (name == u"PRODUCTOPTIONID") p.ProductOptionId = v;
}

void readOptionAttribute(Platform_Order_Option& o, const QString& name, const QString& v)
{
    if (name == u"ID") o.Id = v;
    else if (name == u"NAME") o.Name = v;
    else if (name == u"PRODUCTORDERID") o.ProductOrderId = small(Leading_Number(v));
}

// The message without an XML declaration of its own, so that it can sit in a wrapper element.
QString withoutDeclaration(QString message)
{
    message = message.trimmed();
    if (message.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = message.indexOf(QLatin1String("?>"));
        message = end < 0 ? QString() : message.mid(end + 2);
    }
    return message;
}

} // namespace

QString Operation_Name(int operation)
{
    static const char* const names[] = {"GetMenu", "GetPaymentTypes", "GetMessageV2", "MessageSuccessful",
                                        "UpdateOrder", "IsRestaurantOpen", "UpdateRestaurantState"};
    return operation >= 0 && operation <= 6 ? QLatin1String(names[operation]) : QString();
}

void Service_From_Settings(Service& service, const SettingsStore& settings, const QString& group)
{
    service.endpoint = settings.value(group, QLatin1String(kEndpointSetting), QLatin1String(kDefaultEndpoint)).trimmed();
    service.serviceNamespace =
        settings.value(group, QLatin1String(kNamespaceSetting), QLatin1String(kDefaultNamespace)).trimmed();
    service.webDomain = settings.value(group, QLatin1String(kWebDomainSetting), QLatin1String(kDefaultWebDomain)).trimmed();
}

QByteArray Build_Envelope(const Service& service, int operation, const QString& text1, const QString& text2,
                          const QString& reason)
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    // Declared ahead of the start tag, so the envelope element itself carries all three.
    x.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    x.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    x.writeNamespace(QLatin1String(kSoapNamespace), QStringLiteral("soap"));
    const QString soap = QLatin1String(kSoapNamespace);
    const QString ns = service.serviceNamespace;
    x.writeStartElement(soap, QStringLiteral("Envelope"));
    x.writeStartElement(soap, QStringLiteral("Header"));
    x.writeStartElement(QStringLiteral("AuthHeader"));
    x.writeDefaultNamespace(ns);
    x.writeTextElement(QStringLiteral("UserName"), service.userName);
    x.writeTextElement(QStringLiteral("Password"), service.password);
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(soap, QStringLiteral("Body"));
    QList<std::pair<const char*, QString>> children;
    switch (operation) {
    case MessageSuccessful: children = {{"messageId", text1}}; break;
    case UpdateOrder: children = {{"orderId", text1}, {"orderState", text2}, {"reason", reason}}; break;
    case IsRestaurantOpen:
        children = {{"catalogName", service.catalogName}, {"categoryName", service.categoryName}};
        break;
    case UpdateRestaurantState:
        children = {{"catalogName", service.catalogName}, {"categoryName", service.categoryName},
                    {"restaurantState", text2}};
        break;
    default: break;
    }
    if (children.isEmpty()) {
        x.writeEmptyElement(Operation_Name(operation));
        x.writeDefaultNamespace(ns);
    } else {
        x.writeStartElement(Operation_Name(operation));
        x.writeDefaultNamespace(ns);
        for (const auto& [name, value] : children)
            x.writeTextElement(QLatin1String(name), value);
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + out;
}

qint16 Grade_Reply(int operation, const QByteArray& reply, QDomDocument* response)
{
    if (operation < 0 || operation > 6)
        return kUnknownOperation;
    QDomDocument doc;
    if (!doc.setContent(reply, true))
        return kNotEnvelope;
    const QDomElement envelope = doc.documentElement();
    if (localName(envelope) != u"Envelope" || envelope.namespaceURI() != QLatin1String(kSoapNamespace))
        return kNotEnvelope;
    const QDomElement body = childNamed(envelope, QStringLiteral("Body"));
    const QDomElement element = childNamed(body, Operation_Name(operation) + QLatin1String("Response"));
    if (element.isNull())
        return kNoResponse;
    const QString text = element.text().trimmed();
    if (response) {
        // The element moves up to be the root: no copy of a large menu.
        doc.removeChild(envelope);
        doc.appendChild(element);
        *response = doc;
    }
    const QString upper = text.toUpper();
    switch (operation) {
    case MessageSuccessful: return upper == u"TRUE" || upper == u"OK" ? kSuccess : kNegative;
    case UpdateOrder:
    case UpdateRestaurantState: return upper == u"OK" ? kSuccess : kNegative;
    case IsRestaurantOpen: return upper == u"TRUE" ? kSuccess : kNegative;
    default: return text.isEmpty() ? kNegative : kSuccess;
    }
}

Client::Client(Service service)
    : m_service(std::move(service))
{
}

QDateTime Client::now() const
{
    return m_service.now ? m_service.now() : QDateTime::currentDateTime();
}

QString Client::receivedFolder() const
{
    if (m_service.dataFolder.isEmpty())
        return {};
    const QString folder = QDir(m_service.dataFolder).filePath(QLatin1String(kReceivedFolder));
    QDir().mkpath(folder);
    return folder;
}

void Client::Write_Delivery_Service_Log(const QString& where, qint32 number, const QString& text)
{
    if (m_service.dataFolder.isEmpty())
        return;
    // A service that echoes the request never puts the password in the log, raw or escaped.
    QString shown = text;
    if (!m_service.password.isEmpty()) {
        const QString& p = m_service.password;
        const QString escaped = p.toHtmlEscaped();
        QString bare = p;
        bare.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
        for (const QString& form : {p, escaped, bare})
            shown.replace(form, QStringLiteral("********"));
    }
    const QDateTime at = now();
    const QByteArray line = (Regional::Short_Date(at.date()) + QLatin1String("  ") + at.toString(QStringLiteral("HH:mm"))
                             + QLatin1String(" : ") + where + QLatin1String(" : ") + QString::number(number)
                             + QLatin1String(" : ") + shown + QLatin1String("\r\n"))
                                .toUtf8();
    QFile file(QDir(m_service.dataFolder).filePath(QLatin1String(kLogFileName)));
    for (int tries = 0; tries < kLogTries; ++tries) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.write(line);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // another writer may let go
    }
}

bool Client::Post_Soap_Request(const QString& address, const QString& soapAction, const QByteArray& envelope)
{
    m_reply.clear();
    Write_Delivery_Service_Log(QStringLiteral("Request"), 0, QLatin1String("REQUEST / ACTION :  ") + soapAction);
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    request.setRawHeader("SOAPAction", soapAction.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_service.timeoutMs);
    QNetworkReply* reply = manager.post(request, envelope);
    bool refused = false;
    const qint64 cap = m_service.maxReplyBytes;
    const auto checkSize = [&] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!refused && (announced > cap || reply->bytesAvailable() > cap)) {
            refused = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(m_service.timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool finished = reply->isFinished() && !refused;
    if (!reply->isFinished())
        reply->abort();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    const bool answered = finished && statusValue.isValid() && reply->error() != QNetworkReply::OperationCanceledError
        && reply->error() != QNetworkReply::TimeoutError;
    bool ok = false;
    if (answered) {
        const QString action = soapAction + QLatin1String(" ANSWER");
        if (status == 200 && reply->error() == QNetworkReply::NoError) {
            m_reply = reply->readAll();
            if (m_reply.size() > cap) {
                m_reply.clear();
            } else {
                ok = true;
                Write_Delivery_Service_Log(action, status,
                                           QLatin1String("OKEY  HttpStat : ") + QString::number(status)
                                               + QLatin1String(", Response :")
                                               + QString::fromUtf8(m_reply).left(kLoggedReplyChars));
            }
        } else {
            Write_Delivery_Service_Log(action, status,
                                       QLatin1String("ERROR HttpStat : ") + QString::number(status)
                                           + QLatin1String(", Action :") + soapAction);
        }
        Write_Delivery_Service_Log(QString(121, u'-'), 0, {});
    }
    delete reply;
    return ok;
}

qint16 Client::Call_Delivery_Service(int operation, const QString& text1, const QString& text2, const QString& reason)
{
    if (operation < 0 || operation > 6)
        return kUnknownOperation;
    // The wait below runs the event loop: a timer must not start a second exchange whose
    // reply would replace the one the first caller is about to read.
    if (m_busy)
        return kRequestFailed;
    Platform_Reply_Document = QDomDocument();
    if (m_service.password.isEmpty())
        return kNegative; // not configured: the platform is not asked
    m_busy = true;
    const QString action = m_service.serviceNamespace + Operation_Name(operation);
    const bool posted =
        Post_Soap_Request(m_service.endpoint, action, Build_Envelope(m_service, operation, text1, text2, reason));
    m_busy = false;
    if (!posted)
        return kRequestFailed;
    const qint16 grade = Grade_Reply(operation, m_reply, &Platform_Reply_Document);
    if (operation == GetMenu && !Platform_Reply_Document.isNull()) {
        const QString folder = receivedFolder();
        QFile file(QDir(folder).filePath(QLatin1String(kMenuFileName)));
        if (!folder.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(Platform_Reply_Document.toByteArray());
    }
    return grade;
}

void Client::Read_Platform_Menu(Database& db)
{
    Platform_Menu_Products.clear();
    Platform_Menu_Options.clear();
    const QDomElement menu = pathOf(Platform_Reply_Document.documentElement(), {"GetMenuResult", "diffgram", "Menu"});
    for (QDomElement e = menu.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString kind = localName(e);
        if (kind.startsWith(QLatin1String("Products"))) {
            Platform_Product p;
            p.Id = childText(e, QStringLiteral("Id"));
            p.Name = childText(e, QStringLiteral("Name"));
            p.Title = childText(e, QStringLiteral("Title"));
            p.Price = menuPrice(childText(e, QStringLiteral("Price")));
            p.Description = childText(e, QStringLiteral("Description"));
            Platform_Menu_Products.append(p);
        } else if (kind.startsWith(QLatin1String("Options"))) {
            Platform_Option o;
            o.Id = childText(e, QStringLiteral("Id"));
            o.ProductId = childText(e, QStringLiteral("ProductId"));
            o.Name = childText(e, QStringLiteral("Name"));
            o.Price = menuPrice(childText(e, QStringLiteral("Price")));
            o.Type = childText(e, QStringLiteral("Type"));
            Platform_Menu_Options.append(o);
        }
    }
    // Titles descending by character codes.
    std::stable_sort(Platform_Menu_Products.begin(), Platform_Menu_Products.end(),
                     [](const Platform_Product& a, const Platform_Product& b) { return a.Title > b.Title; });
    // All product relations in one statement: a menu has thousands of products.
    QHash<QString, std::pair<qint32, QString>> related;
    try {
        db.forEachRow(QStringLiteral("SELECT CRF_External_Code, ITM_Sequence, ITM_User_Code, ITM_Description FROM ITEMS "
                                     "INNER JOIN CROSSREFS ON ITM_Sequence = CRF_Internal_Sequence WHERE CRF_Token_Type = 1"),
                      {}, [&](const QSqlQuery& q) {
                          related.insert(q.value(0).toString(),
                                         {q.value(1).toInt(), q.value(2).toString() + u' ' + q.value(3).toString()});
                      });
    } catch (const DbError&) {
        related.clear(); // the products stay unrelated
    }
    for (Platform_Product& p : Platform_Menu_Products) {
        const auto found = related.constFind(p.Id);
        if (found != related.constEnd()) {
            p.Item_Sequence = found->first;
            p.Item_Text = found->second;
        }
    }
}

void Client::Read_Platform_Payment_Types(Database& db)
{
    Platform_Payment_Types.clear();
    const QDomElement set =
        pathOf(Platform_Reply_Document.documentElement(), {"GetPaymentTypesResult", "diffgram", "NewDataSet"});
    for (QDomElement e = set.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!localName(e).startsWith(QLatin1String("PaymentMethods")))
            continue;
        Platform_Payment_Type t;
        t.Id = childText(e, QStringLiteral("Id"));
        t.Name = childText(e, QStringLiteral("name"));
        t.Commerce_Name = childText(e, QStringLiteral("commerceName"));
        t.Description = childText(e, QStringLiteral("description"));
        Platform_Payment_Types.append(t);
    }
    std::stable_sort(Platform_Payment_Types.begin(), Platform_Payment_Types.end(),
                     [](const Platform_Payment_Type& a, const Platform_Payment_Type& b) {
                         return Leading_Number(a.Id) < Leading_Number(b.Id);
                     });
    for (Platform_Payment_Type& t : Platform_Payment_Types) {
        try {
            const QVariant own = db.scalar(QStringLiteral("SELECT CRF_Internal_Sequence FROM CROSSREFS "
                                                          "WHERE CRF_Token_Type = 3 AND CRF_External_Code = ?"),
                                           {Payment_Type_Code(t.Id)});
            if (own.isValid() && !own.isNull())
                t.Own_Pay_Type = qint16(own.toInt());
        } catch (const DbError&) {
            // no relation read: pay type 0
        }
    }
}

int Parse_Order_Message(const QString& message, Platform_Order& order, const QDateTime& now)
{
    const QString body = withoutDeclaration(message);
    if (body.isEmpty())
        return 0;
    QXmlStreamReader r(QLatin1String("<message>") + body + QLatin1String("</message>"));
    bool found = false;
    QXmlStreamAttributes header;
    QList<QXmlStreamAttributes> products, options;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = r.name().toString().toLower();
        if (name == u"order") {
            // A later order replaces an earlier one with its lines.
            found = true;
            header = r.attributes();
            products.clear();
            options.clear();
        } else if (found && name == u"product") {
            products.append(r.attributes());
        } else if (found && name == u"option") {
            options.append(r.attributes());
        }
    }
    if (r.hasError())
        return -1;
    if (!found)
        return 0;
    Platform_Order read;
    bool identified = false;
    for (const QXmlStreamAttribute& a : header) {
        const QString name = a.name().toString().toUpper();
        identified = identified || name == u"ID" || name == u"MESSAGEID" || name == u"RESTAURANTNAME"
            || name == u"RESTAURANTCATALOG";
        readHeaderAttribute(read, name, a.value().toString(), now);
    }
    if (!identified)
        return -1;
    read.Products.resize(products.size() + 1);
    read.Options.resize(options.size() + 1);
    for (qsizetype i = 0; i < products.size(); ++i) {
        Platform_Order_Product& p = read.Products[i];
        for (const QXmlStreamAttribute& a : products[i])
            readProductAttribute(p, a.name().toString().toUpper(), a.value().toString());
        p.Joker = p.Name.toUpper().contains(QLatin1String("JOKER")) && p.Price == Money();
    }
    for (qsizetype i = 0; i < options.size(); ++i)
        for (const QXmlStreamAttribute& a : options[i])
            readOptionAttribute(read.Options[i], a.name().toString().toUpper(), a.value().toString());
    order = read;
    return 1;
}

int Client::Read_Platform_Orders(const QString& filePath)
{
    QDomDocument doc;
    if (filePath.isEmpty()) {
        const QDomElement response = Platform_Reply_Document.documentElement();
        if (response.isNull() || localName(response) != u"GetMessageV2Response")
            return -1;
        doc = Platform_Reply_Document;
    } else {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMessageFileBytes || !doc.setContent(&file, true))
            return -1;
    }
    const int result = Parse_Order_Message(doc.documentElement().text(), Received_Platform_Order, now());
    if (result != 1)
        return result;
    const QString folder = receivedFolder();
    if (!folder.isEmpty()) {
        QFile file(QDir(folder).filePath(now().toString(QStringLiteral("yyyy-MM-dd")) + u'-'
                                         + Safe_File_Part(Received_Platform_Order.Id) + QLatin1String(".XML")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(doc.toByteArray());
    }
    return 1;
}

bool Client::Check_Order_Relations(Database& db)
{
    // A relation to a deleted item or item option counts as missing: the join finds no row.
    const auto allRelated = [&db](const QStringList& ids, const QString& sql) {
        for (const QString& id : ids)
            if (!id.trimmed().isEmpty() && !db.exists(sql, {id}))
                return false;
        return true;
    };
    QStringList products, options;
    for (const Platform_Product& p : Platform_Menu_Products)
        products.append(p.Id);
    for (const Platform_Option& o : Platform_Menu_Options)
        options.append(o.Id);
    return allRelated(products, QStringLiteral("SELECT 1 FROM ITEMS INNER JOIN CROSSREFS ON ITM_Sequence = "
                                               "CRF_Internal_Sequence WHERE CRF_Token_Type = 1 AND CRF_External_Code = ?"))
        && allRelated(options, QStringLiteral("SELECT 1 FROM IPROPERTIES INNER JOIN CROSSREFS ON IPR_Item_Sequence = "
                                              "CRF_Internal_Sequence AND IPR_Sub_Sequence = CRF_Internal_SubSequence "
                                              "WHERE CRF_Token_Type = 2 AND CRF_External_Code = ?"));
}

QString Clean_Phone_Number(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.size() > 7 && digits[0] != u'0')
        digits.prepend(u'0');
    return digits;
}

double Leading_Number(const QString& text)
{
    const QString prefix = leadingText(text);
    bool ok = false;
    const double value = prefix.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString Payment_Type_Code(const QString& id)
{
    return numberText(Leading_Number(id));
}

QString Safe_File_Part(const QString& id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (plain.match(id).hasMatch())
        return id;
    return QLatin1String("X") + QString::fromLatin1(
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

} // namespace ModuleYemekSepeti

/*
 * Exchanges SOAP messages with a food delivery platform over HTTP and turns the replies into
 * menus, payment types and orders. A call passes through precheck, Build_Envelope and post; finish
 * then collects the reply bytes, and grade hands them to Grade_Reply, which fills Platform_Reply.
 * The Read_ methods work on that last reply, so the matching operation has to run first, though an
 * order can also be read from a saved file. Check_Order_Relations in turn needs the lists that
 * Read_Platform_Menu fills. The blocking and the queued way of calling share m_busy, m_reply and
 * m_refusal, so both let one exchange run at a time.
 */
#include "ModuleYemekSepeti.h"

#include "BoundedXmlReader.h"
#include "Database.h"
#include "DbError.h"
#include "OutsideNumber.h"
#include "LogSecrets.h"
#include "PrivateFiles.h"
#include "Regional.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace ModuleYemekSepeti {

namespace {

// Written into each request and also demanded of a reply's root element, so an envelope of another
// SOAP version, which has its own namespace, is refused.
constexpr char kSoapNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
// Attempts at opening the log file before a line is given up.
constexpr int kLogTries = 128;
// Counted in characters after decoding from UTF-8, not in bytes.
constexpr int kLoggedReplyChars = 1024;
// 64 shifted by 20 bits is 67,108,864 bytes; a larger saved message is turned down before it is
// read into memory.
constexpr qint64 kMaxMessageFileBytes = 64ll << 20;

// The numeric prefix of a text: blanks, a sign, digits, a point and digits.
QString leadingText(const QString& text)
{
    // For example " -12.50 TL" gives "-12.50", "12,5" gives "12" and "abc" gives an empty text. An
    // exponent is not part of the prefix, so "1e5" gives "1".
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // Moves the shared index and accepts no digits at all, so a lone sign or point can be
    // returned; callers have to cope with a prefix that does not convert.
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

// Tries the decimal text itself first, so that an amount need not pass through a binary double.
// When that is refused, the double of Leading_Number is taken, which is 0 for a text that does not
// begin with a number.
Money leadingMoney(const QString& text)
{
    const QString prefix = leadingText(text);
    bool ok = false;
    const Money exact = Money::fromString(prefix, &ok);
    return ok ? exact : Money::fromDouble(Leading_Number(text));
}

// A price of the menu: the value when the whole text is a number the price columns hold (a
// negative one is an option's discount), else 0.
Money menuPrice(const QString& text)
{
    return OutsideNumber::Read_Money(text, OutsideNumber::Signed_Price).value_or(Money());
}

qint16 small(double value)
{
    // Rounds first (2.5 becomes 3) and clamps before the cast, because casting a double outside
    // the range of qint16 is undefined: 40000 becomes 32767.
    return qint16(std::clamp(std::round(value), -32768.0, 32767.0));
}

QString numberText(double value)
{
    // Fifteen significant digits hide binary rounding noise and trailing zeros: 12.50 gives "12.5"
    // and 3.0 gives "3". From 1e15 on the text takes the exponent form.
    return QString::number(value, 'g', 15);
}

QDateTime readDate(const QString& text)
{
    // ISO is tried first, then the formats in the order listed, and the first that fits wins.
    // Dotted dates are day first and slashed ones month first, so "3/4/2024 5:06:07 PM" is the 4th
    // of March at 17:06:07. When nothing fits, the result is invalid and the caller has to test
    // it.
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

// Notes the first number outside its column: the order is refused whole, never stored with it.
void checkNumber(QString& refused, const QString& name, const QString& v, const OutsideNumber::Column& column)
{
    // The check sees the numeric prefix, so a text without a number is checked as 0. At most 32
    // characters of the outside value are kept.
    if (refused.isEmpty() && !OutsideNumber::Check(Leading_Number(v), column).ok())
        refused = name + u'=' + v.left(32);
}

// Expects the name in upper case, which Parse_Order_Message sees to. Unknown names are ignored,
// and a field whose attribute is absent keeps its default. The customer id gets a prefix: "123" is
// kept as "YS.123".
void readHeaderAttribute(Platform_Order& o, const QString& name, const QString& v, const QDateTime& now)
{
    // Only notes the bad number; the total is still stored below. Whoever uses the order has to
    // look at Refused_Number.
    if (name == u"ORDERTOTAL")
        checkNumber(o.Refused_Number, name, v, OutsideNumber::Price);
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
        // An unreadable time is replaced by the `now` of the caller, so a delivery time that was
        // sent ends up as a valid date.
        const QDateTime d = readDate(v);
        o.DeliveryTime = d.isValid() ? d : now;
    } else if (name == u"CHANGEINTOTAL") o.ChangeInTotal = numberText(Leading_Number(v));
    else if (name == u"CURRENCY") o.Currency = v;
    else if (name == u"ORDERNOTE") o.OrderNote = v;
}

// `refused` is the one text shared by the header and all product lines of an order, so the first
// bad number overall is the one reported.
void readProductAttribute(Platform_Order_Product& p, const QString& name, const QString& v, QString& refused)
{
    // A product's price is checked against the signed column, as menu prices are, while the order
    // total is checked against the unsigned one.
    if (name == u"QUANTITY")
        checkNumber(refused, name, v, OutsideNumber::Quantity);
    else if (name == u"PRICE")
        checkNumber(refused, name, v, OutsideNumber::Signed_Price);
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

// Works like the product reader but without a number check: a ProductOrderId that is out of range
// is clamped by small, and one without a number becomes 0.
void readOptionAttribute(Platform_Order_Option& o, const QString& name, const QString& v)
{
    if (name == u"ID") o.Id = v;
    else if (name == u"NAME") o.Name = v;
    else if (name == u"PRODUCTORDERID") o.ProductOrderId = small(Leading_Number(v));
}

// Why a reader stopped, for the log: where, never what.
QString xmlRefusal(const BoundedXmlReader& r)
{
    // Asked first, so that the log names the limit that was hit and not a mere position in the
    // text.
    if (r.tooManyAttributes())
        return QStringLiteral("bir öğede %1 nitelikten fazlası var, okunmadı").arg(BoundedXmlReader::kMaxAttributes);
    return QStringLiteral("XML okunamadı (satır %1, sütun %2)").arg(r.lineNumber()).arg(r.columnNumber());
}

QString dtdRefusal()
{
    return QStringLiteral("DTD içeriyor, okunmadı");
}

QString sizeRefusal(qint64 cap)
{
    return QStringLiteral("yanıt %1 bayt sınırını aşıyor, okunmadı").arg(cap);
}

// The message without an XML declaration of its own, so that it can sit in a wrapper element.
QString withoutDeclaration(QString message)
{
    // An XML declaration may stand only at the very start of a document; left inside the wrapper
    // it would make the whole message unreadable. Trimming comes first so that leading blanks do
    // not hide it.
    message = message.trimmed();
    if (message.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = message.indexOf(QLatin1String("?>"));
        // A declaration that is never closed leaves nothing to read; the empty text makes
        // Parse_Order_Message answer 0, no order.
        message = end < 0 ? QString() : message.mid(end + 2);
    }
    return message;
}

} // namespace

// The name serves three times: as the request element, as the end of the SOAPAction and, with
// "Response" added, as the reply element to look for. The array is indexed by the operation
// number, so its order and the bound of 6 have to follow the operation constants. Other numbers
// give a null text.
QString Operation_Name(int operation)
{
    static const char* const names[] = {"GetMenu", "GetPaymentTypes", "GetMessageV2", "MessageSuccessful",
                                        "UpdateOrder", "IsRestaurantOpen", "UpdateRestaurantState"};
    return operation >= 0 && operation <= 6 ? QLatin1String(names[operation]) : QString();
}

// Fills just the three address fields; credentials, limits and folders of `service` stay as they
// are. Each value is trimmed, since a stray blank in a setting would become part of the address or
// the namespace.
void Service_From_Settings(Service& service, const SettingsStore& settings, const QString& group)
{
    service.endpoint = settings.value(group, QLatin1String(kEndpointSetting), QLatin1String(kDefaultEndpoint)).trimmed();
    // The operation name is appended to this text directly to form the SOAPAction, so a separating
    // slash has to be part of the setting.
    service.serviceNamespace =
        settings.value(group, QLatin1String(kNamespaceSetting), QLatin1String(kDefaultNamespace)).trimmed();
    service.webDomain = settings.value(group, QLatin1String(kWebDomainSetting), QLatin1String(kDefaultWebDomain)).trimmed();
}

// The meaning of the texts depends on the operation: text1 is the message or order id, text2 the
// new order or restaurant state. Operations that have no use for a text ignore it, so
// UpdateRestaurantState takes its state from text2 and leaves text1 unread.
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
    // The writer keeps a start tag open until the next content, so this declaration lands on
    // AuthHeader and also covers UserName and Password inside it.
    x.writeDefaultNamespace(ns);
    x.writeTextElement(QStringLiteral("UserName"), service.userName);
    x.writeTextElement(QStringLiteral("Password"), service.password);
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(soap, QStringLiteral("Body"));
    // Parameter names with their values, written in this order; the writer escapes the values, so
    // they are passed in raw.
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
    // GetMenu, GetPaymentTypes and GetMessageV2 have no parameters. Their empty element is still
    // open when the next line adds the namespace to it.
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
    // The declaration is put in front by hand because the document was never started through the
    // writer.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + out;
}

// Compares names exactly, case included, and takes the first of equal names. A field that is
// missing gives a null text, which callers treat like an empty one.
QString Platform_Record::field(QStringView name) const
{
    for (const auto& [key, text] : Fields)
        if (key == name)
            return text;
    return {};
}

namespace {

// The data set below a data-set reply's response element: <op>Result / diffgram / set.
const char* dataSetName(int operation)
{
    // A null result marks an operation whose reply is plain text; Grade_Reply takes its whole
    // course from that.
    return operation == GetMenu ? "Menu" : operation == GetPaymentTypes ? "NewDataSet" : nullptr;
}

// Gets the text already trimmed and ignores its case. "true" confirms a message but is a negative
// answer to UpdateOrder, which wants "OK". For GetMessageV2 any text counts as success, and an
// empty one is negative.
qint16 gradeText(int operation, const QString& text)
{
    const QString upper = text.toUpper();
    switch (operation) {
    case MessageSuccessful: return upper == u"TRUE" || upper == u"OK" ? kSuccess : kNegative;
    case UpdateOrder:
    case UpdateRestaurantState: return upper == u"OK" ? kSuccess : kNegative;
    case IsRestaurantOpen: return upper == u"TRUE" ? kSuccess : kNegative;
    default: return text.isEmpty() ? kNegative : kSuccess;
    }
}

} // namespace

// Collects everything in the local `read` and moves it to `response` at the very end, so a refused
// reply leaves the caller's object as it was. `refusal` is written only together with
// kNotEnvelope. Both pointers may be null.
qint16 Grade_Reply(int operation, const QByteArray& reply, Platform_Response* response, QString* refusal)
{
    const auto refused = [refusal](const QString& reason) {
        if (refusal)
            *refusal = reason;
        return kNotEnvelope;
    };
    if (operation < 0 || operation > 6)
        return kUnknownOperation;
    // One streaming pass: a menu reply holds tens of thousands of elements, and a tree of
    // them costs several times the reading itself. The first element of each name counts,
    // at every level, whatever its namespace prefix.
    const QString responseName = Operation_Name(operation) + QLatin1String("Response");
    const char* const setName = dataSetName(operation);
    // The chain of elements that must be open before rows are read, for example GetMenuResult,
    // diffgram, Menu. It is not consulted for a plain text reply.
    const QLatin1String path[] = {QLatin1String(operation == GetMenu ? "GetMenuResult" : "GetPaymentTypesResult"),
                                  QLatin1String("diffgram"), QLatin1String(setName ? setName : "")};
    BoundedXmlReader r(reply);
    Platform_Response read;
    bool nonBlank = false;       // any text but blanks in the response element
    bool bodySeen = false, responseSeen = false;
    bool inBody = false, inResponse = false;
    // Counts open elements: the envelope is 1, the body 2, the response element 3. In a data-set
    // reply the rows therefore sit at depth 7 and their fields at depth 8.
    int depth = 0;
    int pathDepth = 0;           // levels of `path` entered below the response element
    bool pathTaken[3] = {false, false, false};
    Platform_Record* record = nullptr;
    const Platform_Record* previous = nullptr;
    QString* field = nullptr;
    // Row and field names repeat in every row: one shared copy of each (of the first few,
    // so a reply of ever new names costs no search through all of them).
    QList<QString> names;
    const auto shared = [&names](QStringView name) {
        for (const QString& known : names)
            if (known == name)
                return known;
        if (names.size() >= 32)
            return name.toString();
        names.append(name.toString());
        return names.last();
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = r.name();
            if (depth == 1) {
                if (name != u"Envelope" || r.namespaceUri() != QLatin1String(kSoapNamespace))
                    return refused(QStringLiteral("SOAP zarfı değil"));
            } else if (depth == 2) {
                inBody = !bodySeen && name == u"Body";
                bodySeen = bodySeen || inBody;
            } else if (depth == 3) {
                inResponse = inBody && !responseSeen && name == responseName;
                responseSeen = responseSeen || inResponse;
                if (inResponse)
                    read.Operation = qint16(operation);
            } else if (inResponse && setName) {
                const int level = depth - 4; // 0 result, 1 diffgram, 2 set, 3 row, 4 field
                // A step is taken only when all its parents have been taken and it is the first of
                // its name. If an element of another name stands beside diffgram at depth 5,
                // pathDepth stays 1, and whatever lies at depth 7 below it is not taken for a row.
                if (level < 3 && pathDepth == level && !pathTaken[level] && name == path[level]) {
                    pathTaken[level] = true;
                    ++pathDepth;
                } else if (level == 3 && pathDepth == 3) {
                    // Rows of a set are alike: the row before gives the room and the names.
                    const bool first = read.Records.isEmpty();
                    read.Records.append(Platform_Record{shared(name), {}});
                    // Both pointers are fetched after the append, since growing the list may move
                    // its elements; they hold until the next row is added.
                    previous = first ? nullptr : &read.Records[read.Records.size() - 2];
                    record = &read.Records.last();
                    record->Fields.reserve(previous ? previous->Fields.size() : 0);
                } else if (level == 4 && record) {
                    const qsizetype at = record->Fields.size();
                    // Compares with the field at the same position one row up. When the names
                    // agree, that shared copy is reused and the search through `names` is saved.
                    const bool asBefore = previous && at < previous->Fields.size() && previous->Fields[at].first == name;
                    record->Fields.append({asBefore ? previous->Fields[at].first : shared(name), QString()});
                    // Points into the list just extended and is set anew for each field, because
                    // the next append may move the storage.
                    field = &record->Fields.last().second;
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (inResponse && setName) {
                // `depth` is lowered only at the end of this case, so here it still belongs to the
                // element being closed.
                const int level = depth - 4;
                if (level == 4)
                    field = nullptr;
                else if (level == 3)
                    record = nullptr;
                else if (level >= 0 && level < 3 && pathDepth == level + 1)
                    pathDepth = level; // a taken level closes; its later namesakes stay out
            }
            if (depth == 3)
                inResponse = false;
            else if (depth == 2)
                inBody = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (inResponse) {
                if (!setName)
                    read.Text += r.text();
                else if (field) { // a field's text, its child elements' included
                    // The reader may deliver one text in several pieces. A null text means that no
                    // piece has come yet, so the first is assigned and later ones are appended.
                    if (field->isNull())
                        *field = r.text().toString(); // mostly the only piece: no spare room
                    else
                        field->append(r.text());
                }
                nonBlank = nonBlank || !r.isWhitespace();
            }
            break;
        // Stops at the declaration itself, so entities it defines are not used for any later text.
        case QXmlStreamReader::DTD: return refused(dtdRefusal());
        default: break;
        }
    }
    // The error may come after many good rows; they are dropped with the local result, so a reply
    // cut off halfway is not taken for a short menu.
    if (r.hasError())
        return refused(xmlRefusal(r));
    if (read.isNull())
        return kNoResponse;
    // A data-set reply is graded on any non-blank text below the response element, so kSuccess
    // does not promise that Records holds a row.
    const qint16 grade = setName ? (nonBlank ? kSuccess : kNegative) : gradeText(operation, read.Text.trimmed());
    if (response)
        *response = std::move(read);
    return grade;
}

// Makes a second pass over the reply and copies its first response element into a document of its
// own. The reading goes on to the end even after the copy is complete, so an error further down
// also voids it. Empty bytes mean an unreadable reply or one without that element.
QByteArray Response_Xml(int operation, const QByteArray& reply)
{
    const QString responseName = Operation_Name(operation) + QLatin1String("Response");
    BoundedXmlReader r(reply);
    QByteArray out;
    QXmlStreamWriter w(&out);
    int depth = 0;
    bool bodySeen = false, inBody = false, copying = false, copied = false;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2) {
                inBody = !bodySeen && r.name() == u"Body";
                bodySeen = bodySeen || inBody;
            } else if (depth == 3 && inBody && !copied && r.name() == responseName) {
                copying = true;
                w.writeStartDocument();
            }
        }
        // The writer declares each namespace where the copy first needs it, so prefixes
        // declared above the response element stay bound.
        if (copying && token != QXmlStreamReader::Comment && token != QXmlStreamReader::ProcessingInstruction
            && token != QXmlStreamReader::Invalid)
            w.writeCurrentToken(r.stream());
        // Handled after the token has been written, so that the closing tag of the response
        // element still gets into the copy before copying stops.
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 3 && copying) {
                copying = false;
                copied = true;
                w.writeEndDocument();
            } else if (depth == 2) {
                inBody = false;
            }
            --depth;
        }
    }
    return r.hasError() || !copied ? QByteArray() : out;
}

Client::Client(Service service)
    : m_service(std::move(service))
{
}

// The clock can be replaced through the service; log lines, file names and the fallback delivery
// time all follow it.
QDateTime Client::now() const
{
    return m_service.now ? m_service.now() : QDateTime::currentDateTime();
}

// Makes the folder on demand. The result is empty both without a data folder and when the folder
// cannot be made, and callers test for that before they write.
QString Client::receivedFolder() const
{
    if (m_service.dataFolder.isEmpty())
        return {};
    const QString folder = QDir(m_service.dataFolder).filePath(QLatin1String(kReceivedFolder));
    return PrivateFiles::Make_Folder(folder) ? folder : QString();
}

// Appends one line made of date, time, place, number and text, for example "14:05 : Request : 0 :
// ..." after the date, ended by CR LF. Without a data folder nothing is logged.
void Client::Write_Delivery_Service_Log(const QString& where, qint32 number, const QString& text)
{
    if (m_service.dataFolder.isEmpty())
        return;
    // A service that echoes the request never puts the password in the log, in any form.
    const QString shown = LogSecrets::Hidden(text, {m_service.password});
    const QDateTime at = now();
    const QByteArray line = (Regional::Short_Date(at.date()) + QLatin1String("  ") + at.toString(QStringLiteral("HH:mm"))
                             + QLatin1String(" : ") + where + QLatin1String(" : ") + QString::number(number)
                             + QLatin1String(" : ") + shown + QLatin1String("\r\n"))
                                .toUtf8();
    QFile file(QDir(m_service.dataFolder).filePath(QLatin1String(kLogFileName)));
    // When every try fails the line is dropped and the caller is not told; a locked log does not
    // stop an exchange.
    for (int tries = 0; tries < kLogTries; ++tries) {
        if (PrivateFiles::Open(file, QIODevice::WriteOnly | QIODevice::Append)) {
            file.write(line);
            return;
        }
        // Timers and network events are served here, so code that logs has to expect other
        // handlers to run before it continues.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // another writer may let go
    }
}

// The state of one request. It lives on the stack of Post_Soap_Request or, for a queued call, on
// the heap in m_exchange. The size check keeps its address, so it must stay in place for as long
// as the reply exists.
struct Client::Exchange {
    QNetworkReply* reply = nullptr; // deleted by finish
    QTimer limit;
    bool refused = false;           // over the size limit: aborted
    // Set for queued calls only; the blocking call passes its operation to grade directly.
    int operation = -1;
    QString soapAction;
    Done done;
};

// Sends the request and returns without waiting. The size check is wired here, but what happens
// when the reply finishes or the time runs out is left to the caller to connect.
void Client::post(Exchange& x, const QString& address, const QByteArray& envelope)
{
    // Emptied before anything is sent, so that a failed exchange cannot be read as the answer of
    // the one before.
    m_reply.clear();
    m_refusal.clear();
    Write_Delivery_Service_Log(QStringLiteral("Request"), 0, QLatin1String("REQUEST / ACTION :  ") + x.soapAction);
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    request.setRawHeader("SOAPAction", x.soapAction.toUtf8());
    // A redirect is not followed, so the envelope with its password is not sent on to another
    // address. Its 3xx status reaches finish, where it counts as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This limit concerns a transfer that stalls and starts again with each progress; the
    // single-shot timer below bounds the whole exchange, however steadily bytes trickle in.
    request.setTransferTimeout(m_service.timeoutMs);
    x.reply = m_manager->post(request, envelope);
    const qint64 cap = m_service.maxReplyBytes;
    Exchange* e = &x;
    // Nothing is read from the reply before finish, so bytesAvailable grows to the full size
    // received. With a cap of 1000 and no announced length, which reads as 0, the abort comes once
    // more than 1000 bytes are waiting.
    const auto checkSize = [e, cap] {
        QNetworkReply* reply = e->reply;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!e->refused && (announced > cap || reply->bytesAvailable() > cap)) {
            // Set before the abort, because abort emits signals at once, and their handlers have
            // to find the exchange already marked.
            e->refused = true;
            reply->abort();
        }
    };
    // The first signal catches an announced length before the body arrives; the second is needed
    // for replies that announce none or send more than they said.
    QObject::connect(x.reply, &QNetworkReply::metaDataChanged, x.reply, checkSize);
    QObject::connect(x.reply, &QNetworkReply::readyRead, x.reply, checkSize);
    x.limit.setSingleShot(true);
    x.limit.start(m_service.timeoutMs);
    if (m_service.limitStarted)
        m_service.limitStarted(x.limit);
}

// Ends the exchange however it came to its end and deletes the reply. True means status 200, no
// network error and a body within the cap, which is then in m_reply.
bool Client::finish(Exchange& x)
{
    QNetworkReply* reply = x.reply;
    x.limit.stop();
    const QString& soapAction = x.soapAction;
    const bool refused = x.refused;
    const qint64 cap = m_service.maxReplyBytes;
    // Noted before the abort below, since an aborted reply reports itself as finished too.
    const bool finished = reply->isFinished() && !refused;
    if (!reply->isFinished())
        reply->abort();
    if (refused)
        refuse(soapAction + QLatin1String(" ANSWER"), sizeRefusal(cap));
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    // Separates a server that answered, with whatever status, from a cancelled, timed out or
    // failed connection. A status 500 is answered and logged as an error, yet the result stays
    // false.
    const bool answered = finished && statusValue.isValid() && reply->error() != QNetworkReply::OperationCanceledError
        && reply->error() != QNetworkReply::TimeoutError;
    bool ok = false;
    if (answered) {
        const QString action = soapAction + QLatin1String(" ANSWER");
        if (status == 200 && reply->error() == QNetworkReply::NoError) {
            m_reply = reply->readAll();
            // Measures the bytes really read once more, so that a body above the cap does not get
            // to the parser even when neither signal caught it.
            if (m_reply.size() > cap) {
                m_reply.clear();
                refuse(action, sizeRefusal(cap));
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
        // A rule of 121 dashes closes each answered exchange in the log.
        Write_Delivery_Service_Log(QString(121, u'-'), 0, {});
    }
    x.reply = nullptr;
    // Deleted at once and not later, so this must not run inside one of the reply's own signals:
    // the blocking call gets here after its loop has ended, the queued one through a queued
    // connection.
    delete reply;
    return ok;
}

// Blocks the caller in a local event loop until the reply finishes or the limit runs out. User
// input is held back meanwhile, but timers and other events still run and may call into this
// object again.
bool Client::Post_Soap_Request(const QString& address, const QString& soapAction, const QByteArray& envelope)
{
    Exchange x;
    x.soapAction = soapAction;
    post(x, address, envelope);
    QEventLoop loop;
    QObject::connect(x.reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&x.limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A reply that has already finished emits nothing more; entering the loop then would wait for
    // the whole time limit.
    if (!x.reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finish(x);
}

// Keeps the bare reason for the caller in m_refusal and logs it together with the place. The next
// precheck or post clears it again.
void Client::refuse(const QString& where, const QString& reason)
{
    m_refusal = reason;
    Write_Delivery_Service_Log(where, 0, QStringLiteral("ERROR Yanıt reddedildi : ") + reason);
}

// Defined here because destroying the unique_ptr to Exchange needs the complete type, which exists
// only in this source.
Client::~Client() = default;

// Returns kAsk when the request may be sent; any other value is already the final result of the
// call. The busy test stands before Platform_Reply is emptied, so a turned down second call does
// not touch that reply.
qint16 Client::precheck(int operation)
{
    m_refusal.clear();
    if (operation < 0 || operation > 6)
        return kUnknownOperation;
    // A second exchange would replace the reply the first caller is about to read.
    if (m_busy)
        return kRequestFailed;
    Platform_Reply = Platform_Response();
    // Platform_Reply has already been emptied here, so the caller sees the code of a negative
    // answer and no data of an earlier call.
    if (m_service.password.isEmpty())
        return kNegative; // not configured: the platform is not asked
    return kAsk;
}

qint16 Client::Call_Delivery_Service(int operation, const QString& text1, const QString& text2, const QString& reason)
{
    if (const qint16 early = precheck(operation); early != kAsk)
        return early;
    // Held during the whole wait, because events served by the loop may lead to another call; that
    // one gets kRequestFailed from precheck.
    m_busy = true;
    const QString action = m_service.serviceNamespace + Operation_Name(operation);
    const bool posted =
        Post_Soap_Request(m_service.endpoint, action, Build_Envelope(m_service, operation, text1, text2, reason));
    m_busy = false;
    return grade(operation, action, posted);
}

// Returns without waiting and reports through `done` from the event loop. Results known at once
// take that way too, so the caller meets the same order of events in both cases.
void Client::Start_Delivery_Service(int operation, const QString& text1, const QString& text2, const QString& reason,
                                    Done done)
{
    // Serves as the context of the timers. It is destroyed with the client, and callbacks still
    // pending on it are then dropped instead of reaching a client that is gone.
    if (!m_queued)
        m_queued = std::make_unique<QObject>();
    if (const qint16 early = precheck(operation); early != kAsk) {
        QTimer::singleShot(0, m_queued.get(), [done = std::move(done), early] {
            if (done)
                done(early);
        });
        return;
    }
    m_busy = true;
    // On the heap, because the exchange has to outlive this call.
    m_exchange = std::make_unique<Exchange>();
    Exchange& x = *m_exchange;
    x.operation = operation;
    x.soapAction = m_service.serviceNamespace + Operation_Name(operation);
    x.done = std::move(done);
    post(x, m_service.endpoint, Build_Envelope(m_service, operation, text1, text2, reason));
    // Queued: an abort for size emits `finished` inside the reply's own signal.
    QObject::connect(x.reply, &QNetworkReply::finished, x.reply, [this] { complete(); }, Qt::QueuedConnection);
    QObject::connect(&x.limit, &QTimer::timeout, m_queued.get(), [this] { complete(); });
}

// Ends a queued exchange at once: its `done` runs before this returns, with kRequestFailed unless
// the reply had already finished, whose own result is then delivered. It does nothing when no
// exchange is running, and it does not end a blocking call.
void Client::Cancel()
{
    complete();
}

void Client::complete()
{
    // The finished reply, the time limit and Cancel all lead here. The first to come takes the
    // exchange, and the others find nothing left to do.
    if (!m_exchange)
        return;
    const std::unique_ptr<Exchange> x = std::move(m_exchange);
    const bool posted = finish(*x);
    // Released together with m_exchange before `done` runs, so the callback can start the next
    // exchange itself. The local `x` keeps the old one alive until this method returns.
    m_busy = false;
    const qint16 result = grade(x->operation, x->soapAction, posted);
    if (x->done)
        x->done(result);
}

// Turns the outcome of an exchange into the result code and fills Platform_Reply. After a failed
// request that reply stays empty, as precheck left it.
qint16 Client::grade(int operation, const QString& action, bool posted)
{
    if (!posted)
        return kRequestFailed;
    QString refusal;
    const qint16 result = Grade_Reply(operation, m_reply, &Platform_Reply, &refusal);
    if (result == kNotEnvelope)
        refuse(action + QLatin1String(" ANSWER"), refusal);
    if (Platform_Reply.isNull())
        return result;
    // Kept for the copies in "ReceivedXML": the menu now, an order once it is read.
    if (operation == GetMenu || operation == GetMessageV2)
        Platform_Reply.Xml = Response_Xml(operation, m_reply);
    // One menu copy under a fixed name, overwritten each time. The folder has to be tested, since
    // an empty one would make the path relative to the working directory. A failed write does not
    // change the result.
    if (operation == GetMenu) {
        const QString folder = receivedFolder();
        QFile file(QDir(folder).filePath(QLatin1String(kMenuFileName)));
        if (!folder.isEmpty() && PrivateFiles::Open(file, QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(Platform_Reply.Xml);
    }
    return result;
}

// Builds both lists anew from the last reply and then looks up our own item for each product. A
// reply of any other operation leaves the lists empty.
void Client::Read_Platform_Menu(Database& db)
{
    Platform_Menu_Products.clear();
    Platform_Menu_Options.clear();
    if (Platform_Reply.Operation != GetMenu)
        return;
    for (const Platform_Record& e : Platform_Reply.Records) {
        // Matches the beginning of the row's element name, so a row called Products1 would count
        // as well.
        if (e.Kind.startsWith(QLatin1String("Products"))) {
            Platform_Product p;
            p.Id = e.field(u"Id");
            p.Name = e.field(u"Name");
            p.Title = e.field(u"Title");
            p.Price = menuPrice(e.field(u"Price"));
            p.Description = e.field(u"Description");
            Platform_Menu_Products.append(std::move(p));
        } else if (e.Kind.startsWith(QLatin1String("Options"))) {
            Platform_Option o;
            o.Id = e.field(u"Id");
            o.ProductId = e.field(u"ProductId");
            o.Name = e.field(u"Name");
            o.Price = menuPrice(e.field(u"Price"));
            o.Type = e.field(u"Type");
            Platform_Menu_Options.append(std::move(o));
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
                          // Maps the external code to our item's number and to its user code and
                          // description joined by a blank. When a code occurs twice, the later row
                          // replaces the earlier.
                          related.insert(q.value(0).toString(),
                                         {q.value(1).toInt(), q.value(2).toString() + u' ' + q.value(3).toString()});
                      });
    } catch (const DbError&) {
        // The error may strike halfway through the rows; clearing keeps a partial map from
        // relating some products and not others.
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

// Follows the pattern of Read_Platform_Menu: reset, check the operation, collect, sort, relate.
// Here each type gets its own query.
void Client::Read_Platform_Payment_Types(Database& db)
{
    Platform_Payment_Types.clear();
    if (Platform_Reply.Operation != GetPaymentTypes)
        return;
    for (const Platform_Record& e : Platform_Reply.Records) {
        if (!e.Kind.startsWith(QLatin1String("PaymentMethods")))
            continue;
        Platform_Payment_Type t;
        t.Id = e.field(u"Id");
        t.Name = e.field(u"name");
        t.Commerce_Name = e.field(u"commerceName");
        t.Description = e.field(u"description");
        Platform_Payment_Types.append(t);
    }
    std::stable_sort(Platform_Payment_Types.begin(), Platform_Payment_Types.end(),
                     [](const Platform_Payment_Type& a, const Platform_Payment_Type& b) {
                         // Compares the ids as numbers, so "9" comes before "10", which a text
                         // order would reverse. An id without a number sorts as 0.
                         return Leading_Number(a.Id) < Leading_Number(b.Id);
                     });
    for (Platform_Payment_Type& t : Platform_Payment_Types) {
        // Caught for each type by itself, so one failed lookup leaves the other types related. The
        // code is looked up in the form of Payment_Type_Code, so relations have to be stored in
        // that form too.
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

// Returns 1 with `order` filled, 0 when the message holds no order and -1 when it is refused.
// `order` is written only in the first case. Attributes are merely collected while reading and
// interpreted once the whole text has proved readable.
int Parse_Order_Message(const QString& message, Platform_Order& order, const QDateTime& now, QString* refusal)
{
    const auto refused = [refusal](const QString& reason) {
        if (refusal)
            *refusal = reason;
        return -1;
    };
    const QString body = withoutDeclaration(message);
    if (body.isEmpty())
        return 0;
    // The wrapper gives the message a single root; without it, elements standing side by side
    // would be an XML error.
    BoundedXmlReader r(QString(QLatin1String("<message>") + body + QLatin1String("</message>")));
    bool found = false;
    QXmlStreamAttributes header;
    QList<QXmlStreamAttributes> products, options;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Element names are compared in lower case and attribute names in upper case, so the
        // spelling of the sender does not matter. Product and option elements are taken at any
        // depth, but not before the first order.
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
    // Inside the wrapper a DTD is an error of its own; it is named as what it is.
    if (r.hasError())
        return refused(body.contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive) ? dtdRefusal() : xmlRefusal(r));
    if (!found)
        return 0;
    Platform_Order read;
    // One of these four attributes has to be present, even if its value is empty. An order
    // carrying just a customer name is refused.
    bool identified = false;
    for (const QXmlStreamAttribute& a : header) {
        const QString name = a.name().toString().toUpper();
        identified = identified || name == u"ID" || name == u"MESSAGEID" || name == u"RESTAURANTNAME"
            || name == u"RESTAURANTCATALOG";
        readHeaderAttribute(read, name, a.value().toString(), now);
    }
    if (!identified)
        return refused(QStringLiteral("siparişte kimlik alanı yok"));
    // Both lists end with one blank entry beyond the lines read: two products give a size of 3,
    // and index 2 keeps its defaults. Code that walks them must not take the last entry for a
    // line.
    read.Products.resize(products.size() + 1);
    read.Options.resize(options.size() + 1);
    for (qsizetype i = 0; i < products.size(); ++i) {
        Platform_Order_Product& p = read.Products[i];
        for (const QXmlStreamAttribute& a : products[i])
            readProductAttribute(p, a.name().toString().toUpper(), a.value().toString(), read.Refused_Number);
        // Decided after all attributes are in, since it needs the name and the price, which may
        // come in either order. "Joker Menu" at price 0 is one; the same name at price 5 is not.
        p.Joker = p.Name.toUpper().contains(QLatin1String("JOKER")) && p.Price == Money();
    }
    for (qsizetype i = 0; i < options.size(); ++i)
        for (const QXmlStreamAttribute& a : options[i])
            readOptionAttribute(read.Options[i], a.name().toString().toUpper(), a.value().toString());
    // Reached with a noted Refused_Number as well, so a result of 1 does not yet mean that the
    // order may be stored.
    order = read;
    return 1;
}

// With an empty path the last GetMessageV2 reply is read, else a saved file. The results are those
// of Parse_Order_Message; -1 also stands for a reply of another operation and for a file that
// cannot be used.
int Client::Read_Platform_Orders(const QString& filePath)
{
    QString message;
    QByteArray xml;
    if (filePath.isEmpty()) {
        if (Platform_Reply.Operation != GetMessageV2)
            return -1;
        message = Platform_Reply.Text;
        xml = Platform_Reply.Xml;
    } else {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxMessageFileBytes)
            return -1;
        xml = file.readAll();
        QDomDocument doc;
        // The limits are checked on the raw bytes before the tree is built, because QDomDocument
        // holds the whole document in memory.
        if (!BoundedXmlReader::Within_Limits(xml) || !doc.setContent(xml, true))
            return -1;
        // The order sits as escaped text inside the saved response element, so the root's text
        // gives back the inner XML, matching what Platform_Reply.Text holds for a live reply.
        message = doc.documentElement().text();
    }
    m_refusal.clear();
    QString refusal;
    const int result = Parse_Order_Message(message, Received_Platform_Order, now(), &refusal);
    if (result < 0)
        refuse(QStringLiteral("Read_Platform_Orders()"), QStringLiteral("sipariş mesajı ") + refusal);
    if (result != 1)
        return result;
    // The copy is named by day and order id, as in a date followed by "-12345.XML", so reading the
    // same order again that day overwrites it. A copy that cannot be written leaves the result at
    // 1.
    const QString folder = receivedFolder();
    if (!folder.isEmpty() && !xml.isEmpty()) {
        QFile file(QDir(folder).filePath(now().toString(QStringLiteral("yyyy-MM-dd")) + u'-'
                                         + Safe_File_Part(Received_Platform_Order.Id) + QLatin1String(".XML")));
        if (PrivateFiles::Open(file, QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(xml);
    }
    return 1;
}

// True when each non-blank id of the menu lists has a relation; with empty lists it is true as
// well, so the menu has to be read before. The search ends at the first id without one. Database
// errors are not caught here, unlike in the reading methods.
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
    // Options are checked only if all products are related. Their relation needs two keys, the
    // item and its sub sequence, where a product needs one.
    return allRelated(products, QStringLiteral("SELECT 1 FROM ITEMS INNER JOIN CROSSREFS ON ITM_Sequence = "
                                               "CRF_Internal_Sequence WHERE CRF_Token_Type = 1 AND CRF_External_Code = ?"))
        && allRelated(options, QStringLiteral("SELECT 1 FROM IPROPERTIES INNER JOIN CROSSREFS ON IPR_Item_Sequence = "
                                              "CRF_Internal_Sequence AND IPR_Sub_Sequence = CRF_Internal_SubSequence "
                                              "WHERE CRF_Token_Type = 2 AND CRF_External_Code = ?"));
}

// Keeps the ASCII digits and adds a leading 0 to numbers of more than 7 digits that lack it:
// "(212) 000 00 00" becomes "02120000000", while the 7 digits of "444 0 000" stay as they are.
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

// The point is the decimal sign whatever the locale, so "12,50" gives 12 and ".5" gives 0.5. A
// missing number or one too large for a double gives 0, so the result is always finite, which
// small relies on.
double Leading_Number(const QString& text)
{
    const QString prefix = leadingText(text);
    bool ok = false;
    const double value = prefix.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Brings different spellings of an id to one form for the relation lookup: "3", "03" and "3.0" all
// give "3". An id without a number gives "0".
QString Payment_Type_Code(const QString& id)
{
    return numberText(Leading_Number(id));
}

// A plain id is used as it is. One that is empty, longer than 64 characters or holds, say, a slash
// becomes "X" and the first 32 hex digits of its SHA-256; the same id gives the same name each
// time, so a repeated order still finds its file.
QString Safe_File_Part(const QString& id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (plain.match(id).hasMatch())
        return id;
    return QLatin1String("X") + QString::fromLatin1(
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

} // namespace ModuleYemekSepeti

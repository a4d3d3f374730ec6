/*
 * Turns an incoming HTTP request into a recorded Request and writes one HTTP reply for it.
 * onRequest runs the steps in order: readEnvelope fills the Request from the body, the Request
 * joins the requests list, and answer picks the reply by operation name. For a normal reply answer
 * asks resultOf for the content, which comes from the public lists and texts that a test sets
 * beforehand. The message queue is the one piece of that state which requests change, since an
 * acknowledgement removes an entry.
 */
#include "SoapPeer.h"

#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

constexpr char kSoap[] = "http://schemas.xmlsoap.org/soap/envelope/";

// Walks the body once, using the depth of the element path to know what it is looking at: 1 is the
// envelope, 2 its Header or Body, 3 the AuthHeader or the operation, 4 their fields. For a
// MessageSuccessful call the path Envelope, Body, MessageSuccessful, messageId has size 4, so the
// text lands in params under messageId.
void readEnvelope(SoapPeer::Request& request)
{
    QXmlStreamReader r(request.body);
    const QString ns = QLatin1String(SoapPeer::kNamespace);
    QStringList path; // local names from the root
    // These start out false, so an envelope without an AuthHeader or without an operation ends
    // with namespacesRight false.
    bool envelopeRight = false, authRight = false, operationRight = false;
    QString field;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = r.name().toString();
            const QString uri = r.namespaceUri().toString();
            path.append(name);
            if (path.size() == 1)
                envelopeRight = name == u"Envelope" && uri == QLatin1String(kSoap);
            else if (path.size() == 2 && uri != QLatin1String(kSoap))
                envelopeRight = false;
            else if (path.size() == 3 && path[1] == u"Header" && name == u"AuthHeader")
                authRight = uri == ns;
            else if (path.size() == 3 && path[1] == u"Body" && request.operation.isEmpty()) {
                // The check for an empty operation above lets the Body's first child alone name
                // the operation; a later sibling changes neither the name nor its namespace
                // verdict.
                request.operation = name;
                operationRight = uri == ns;
            }
            // A field outside the peer's namespace, or at another depth, leaves this empty, and
            // its text is then ignored. A non-empty field therefore implies four path entries,
            // which makes path[1] valid below.
            field = path.size() == 4 && uri == ns ? name : QString();
        } else if (token == QXmlStreamReader::Characters && !field.isEmpty()) {
            // Text is appended because the reader may deliver one element's text in several
            // pieces.
            if (path[1] == u"Header" && field == u"UserName")
                request.userName += r.text();
            else if (path[1] == u"Header" && field == u"Password")
                request.password += r.text();
            else if (path[1] == u"Body")
                request.params[field] += r.text();
        } else if (token == QXmlStreamReader::EndElement) {
            // An empty element produces no Characters token, so its key would be missing.
            // Inserting the current value again creates the key with an empty text and leaves a
            // filled one as it was. It must happen before the path loses its last entry.
            if (path.size() == 4 && path[1] == u"Body")
                request.params.insert(path[3], request.params.value(path[3]));
            path.removeLast();
            field.clear();
        }
    }
    // An XML error also ends the loop, so whatever was read before it stays in the request.
    request.wellFormed = !r.hasError();
    request.namespacesRight = envelopeRight && authRight && operationRight;
}

// Writes one data row as an element named after its table, with one child per field in the order
// given. The row index counts from 0 but the id from 1: row 0 of Products gets the id Products1.
void writeRow(QXmlStreamWriter& w, const QString& table, int row, const QList<std::pair<const char*, QString>>& fields)
{
    w.writeStartElement(table);
    w.writeAttribute(QStringLiteral("urn:schemas-microsoft-com:xml-diffgram-v1"), QStringLiteral("id"),
                     table + QString::number(row + 1));
    for (const auto& [name, value] : fields)
        w.writeTextElement(QLatin1String(name), value);
    w.writeEndElement();
}

} // namespace

SoapPeer::SoapPeer(QObject* parent)
    : HttpPeer(parent)
{
}

SoapPeer::~SoapPeer() = default;

QString SoapPeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/messagingwebservice/integration.asmx").arg(port());
}

void SoapPeer::onRequest(QTcpSocket* socket, const Http_Request& read)
{
    Request request;
    request.headers = read.headers;
    request.body = read.body;
    readEnvelope(request);
    // Recorded before the reply, so that the stalled callback already finds the request in the
    // list.
    requests.append(request);
    answer(socket, request);
}

// Gives the content of the operation's Result element. asMarkup tells the caller whether it is XML
// to insert as it stands (true) or plain text that the writer must escape (false). An operation
// not handled here gives an empty text.
QString SoapPeer::resultOf(const Request& request, bool& asMarkup)
{
    asMarkup = false;
    const QString& op = request.operation;
    // Reading leaves the message in place, so the same one comes again until MessageSuccessful
    // names its id.
    if (op == u"GetMessageV2")
        return queue.isEmpty() ? QString() : queue.first().xml;
    if (op == u"MessageSuccessful") {
        const QString id = request.params.value(QStringLiteral("messageId"));
        for (qsizetype i = 0; i < queue.size(); ++i)
            if (queue[i].messageId == id) {
                // Just the first match goes. An id that is not in the queue changes nothing, and
                // the answer is the same text either way.
                queue.removeAt(i);
                break;
            }
        return acknowledgeText;
    }
    if (op == u"UpdateOrder")
        return updateOrderText;
    if (op == u"IsRestaurantOpen")
        return restaurantOpen ? QStringLiteral("true") : QStringLiteral("false");
    if (op == u"UpdateRestaurantState")
        return restaurantStateText;
    if (op != u"GetMenu" && op != u"GetPaymentTypes")
        return {};
    // A .NET data set in diffgram form.
    asMarkup = true;
    // This writer starts no document, so the output has no XML declaration and can stand inside
    // another element.
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:xml-diffgram-v1"), QStringLiteral("diffgr"));
    w.writeStartElement(QStringLiteral("urn:schemas-microsoft-com:xml-diffgram-v1"), QStringLiteral("diffgram"));
    if (op == u"GetMenu") {
        w.writeStartElement(QStringLiteral("Menu"));
        // The markup ends up inside an element whose default namespace is kNamespace. Resetting
        // the default here keeps the rows from inheriting it.
        w.writeDefaultNamespace(QString());
        for (int i = 0; i < products.size(); ++i) {
            const Product& p = products[i];
            writeRow(w, QStringLiteral("Products"), i,
                     {{"Id", p.id}, {"Name", p.name}, {"Title", p.title}, {"Price", p.price}, {"Description", p.description}});
        }
        for (int i = 0; i < options.size(); ++i) {
            const Option& o = options[i];
            writeRow(w, QStringLiteral("Options"), i,
                     {{"Id", o.id}, {"ProductId", o.productId}, {"Name", o.name}, {"Price", o.price}, {"Type", o.type}});
        }
    } else {
        w.writeStartElement(QStringLiteral("NewDataSet"));
        w.writeDefaultNamespace(QString());
        for (int i = 0; i < paymentTypes.size(); ++i) {
            const PaymentType& t = paymentTypes[i];
            writeRow(w, QStringLiteral("PaymentMethods"), i,
                     {{"Id", t.id}, {"name", t.name}, {"commerceName", t.commerceName}, {"description", t.description}});
        }
    }
    w.writeEndElement();
    w.writeEndElement();
    return QString::fromUtf8(out);
}

// Replies as the answers map says for this operation. Apart from a stall, the paths meet at the
// single write at the end, and only Fault500 changes the status from 200.
void SoapPeer::answer(QTcpSocket* socket, const Request& request)
{
    const Answer how = answers.value(request.operation, Answer::Normal);
    if (how == Answer::Stall) {
        if (stalled)
            stalled();
        // Nothing is written and the socket is not closed here, so the client is left waiting.
        return;
    }
    int status = 200;
    QByteArray body;
    QByteArray markup;
    if (how == Answer::Garbage) {
        body = "Service Unavailable <html><body>not an envelope";
    } else if (how == Answer::Raw) {
        body = rawReply;
    } else {
        // NoResponse matches neither branch below and so yields a well-formed envelope with an
        // empty Body.
        QXmlStreamWriter w(&body);
        w.writeStartDocument();
        w.writeNamespace(QLatin1String(kSoap), QStringLiteral("soap"));
        w.writeStartElement(QLatin1String(kSoap), QStringLiteral("Envelope"));
        w.writeStartElement(QLatin1String(kSoap), QStringLiteral("Body"));
        if (how == Answer::Fault500) {
            status = 500;
            w.writeStartElement(QLatin1String(kSoap), QStringLiteral("Fault"));
            w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Server"));
            w.writeTextElement(QStringLiteral("faultstring"), QStringLiteral("Server was unable to process request."));
            w.writeEndElement();
        } else if (how == Answer::Normal) {
            bool asMarkup = false;
            const QString result = resultOf(request, asMarkup);
            w.writeStartElement(request.operation + QStringLiteral("Response"));
            // Declared after the start tag, this applies to the Response element and to the Result
            // inside it.
            w.writeDefaultNamespace(QLatin1String(kNamespace));
            w.writeStartElement(request.operation + QStringLiteral("Result"));
            // A data set goes in as markup: a mark now, replaced once the writer is done.
            w.writeCharacters(asMarkup ? QStringLiteral("@@DATASET@@") : result);
            if (asMarkup)
                markup = result.toUtf8();
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        // The writer would have escaped the markup's angle brackets, hence the swap afterwards. It
        // has to come before Content-Length is taken from the body's size.
        body.replace("@@DATASET@@", markup);
    }
    socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Internal Server Error")
                  + "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Qt sends the bytes still waiting to be written before it closes the connection.
    socket->disconnectFromHost();
}

/*
 * Drives the delivery platform's SOAP client against a SoapPeer started inside the test, then
 * checks what was sent, how the answer was graded and what reached the disk and the database. A
 * call sends an envelope and grades the reply as a small number; the Read_Platform functions then
 * turn the kept reply into orders, menu rows or payment types, so they need a call, or a saved
 * file, before them. Peer and client share one event loop, and a fixed clock makes file names and
 * log lines predictable. Parsing that needs no network is tested directly, and the menu tests also
 * use a database.
 */
#include "FileModes.h"
#include "ModuleYemekSepeti.h"
#include "SettingsStore.h"
#include "SoapPeer.h"
#include "StallLimit.h"
#include "TestDatabase.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace ModuleYemekSepeti;

namespace {

// Holds all five characters XML reserves, plus Turkish letters outside ASCII. A missing escape
// makes the envelope ill-formed, and a wrong encoding makes the value the peer reads back differ
// from this one.
const QString kHard = QStringLiteral("a&b<c>\"d'e şğİ");
// Expected texts further down are derived from this moment: the log's 12:34, the 2026-03-07 at the
// start of order file names, and the delivery time of an order whose own time cannot be read.
// Change them together.
const QDateTime kNow(QDate(2026, 3, 7), QTime(12, 34, 56));

// User name and password carry markup characters themselves, so each call made with these settings
// also exercises the escaping of the credentials. The log tests look for the word Gizli, which has
// to remain part of the password.
Service serviceFor(const SoapPeer& peer, const QString& folder)
{
    Service s;
    s.endpoint = peer.url();
    s.serviceNamespace = QLatin1String(SoapPeer::kNamespace);
    s.timeoutMs = 60000; // the peer answers; the cases that make it stall shorten it
    s.dataFolder = folder;
    s.userName = QStringLiteral("kullanıcı&<1>");
    s.password = QStringLiteral("Gizli\"Parola<&>");
    s.catalogName = QStringLiteral("TR_ANKARA");
    s.categoryName = QStringLiteral("kat&\"egori");
    s.now = [] { return kNow; };
    return s;
}

// A file that cannot be opened reads as empty, so a caller that must tell a missing file from an
// empty one has to check that it exists.
QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An order message as the platform sends it.
QString orderXml(const QString& attributes, const QString& lines = {})
{
    // Both arguments are pasted in as they are, so the caller supplies text that is already
    // escaped. The lines land inside the order element, beside its attributes.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><orders><order ") + attributes + u'>' + lines
        + QStringLiteral("</order></orders>");
}

} // namespace

class SoapClient : public testing::Test
{
protected:
    QTemporaryDir dir;
    SoapPeer peer;
    // Has to stay below dir and peer: members are initialised in the order of their declaration,
    // and this one needs the peer's address and the folder's path. It is also destroyed before
    // them.
    Client client{serviceFor(peer, dir.path())};
    QString logText() const { return QString::fromUtf8(fileText(dir.filePath(QLatin1String(kLogFileName)))); }
};

// Each operation gets the same kinds of arguments, and the table lists the parameters that may
// come out of them. GetMenu, for example, is handed three values and must send none, while
// UpdateOrder sends all three.
TEST_F(SoapClient, EveryEnvelopeIsWellFormedWithMarkupInItsValues)
{
    struct Case {
        int op;
        QMap<QString, QString> params;
    };
    // Changed after the client was built: the settings are read when a call is made, so the change
    // shows up as catalogName in the restaurant operations.
    client.service().catalogName = kHard;
    const Case cases[] = {
        {GetMenu, {}},
        {GetPaymentTypes, {}},
        {GetMessageV2, {}},
        {MessageSuccessful, {{"messageId", kHard}}},
        {UpdateOrder, {{"orderId", kHard}, {"orderState", QStringLiteral("2")}, {"reason", kHard}}},
        {IsRestaurantOpen, {{"catalogName", kHard}, {"categoryName", QStringLiteral("kat&\"egori")}}},
        {UpdateRestaurantState,
         {{"catalogName", kHard}, {"categoryName", QStringLiteral("kat&\"egori")}, {"restaurantState", QStringLiteral("1")}}},
    };
    for (const Case& c : cases) {
        const QString name = Operation_Name(c.op);
        // The second argument is the state, which ends up as orderState 2 for UpdateOrder and
        // restaurantState 1 for UpdateRestaurantState. The first and third carry the markup.
        client.Call_Delivery_Service(c.op, kHard, c.op == UpdateOrder ? QStringLiteral("2") : QStringLiteral("1"), kHard);
        ASSERT_FALSE(peer.requests.isEmpty()) << name.toStdString();
        // Taking the request out empties the list again, so the check above proves in the next
        // round that the new call really sent something.
        const SoapPeer::Request r = peer.requests.takeLast();
        EXPECT_TRUE(r.wellFormed) << name.toStdString();
        EXPECT_TRUE(r.namespacesRight) << name.toStdString();
        EXPECT_EQ(r.operation, name);
        // The action is the namespace followed directly by the operation name, with nothing put
        // between them, so the namespace must bring its own closing slash.
        EXPECT_EQ(r.headers.value("soapaction"), QByteArray(SoapPeer::kNamespace) + name.toUtf8());
        EXPECT_EQ(r.headers.value("content-type"), "text/xml; charset=utf-8");
        EXPECT_EQ(r.userName, client.service().userName);
        EXPECT_EQ(r.password, client.service().password);
        EXPECT_EQ(r.params, c.params) << name.toStdString();
        EXPECT_TRUE(r.body.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope"));
    }
}

// Pins the grades callers branch on: 1 for yes or something received, 0 for no or nothing there,
// -1 for a reply that is no SOAP envelope, -2 for a request that failed or met a fault, and 255
// for an envelope that lacks the operation's response.
TEST_F(SoapClient, GradesByOperationAndAnswer)
{
    using A = SoapPeer::Answer;
    struct Case {
        const char* name;
        int op;
        A answer;
        std::function<void(SoapPeer&)> setUp;
        qint16 expected;
    };
    // Leaves the peer at its defaults, which the rows below rely on: an empty menu and queue,
    // acknowledgements accepted and the restaurant open.
    const auto none = [](SoapPeer&) {};
    const Case cases[] = {
        {"menu with a product", GetMenu, A::Normal, [](SoapPeer& p) { p.products = {{"1", "Pide", "Pide", "5", ""}}; }, 1},
        {"empty menu", GetMenu, A::Normal, none, 0},
        {"payment types", GetPaymentTypes, A::Normal, [](SoapPeer& p) { p.paymentTypes = {{"1", "Nakit", "", ""}}; }, 1},
        {"no message", GetMessageV2, A::Normal, none, 0},
        {"a message", GetMessageV2, A::Normal, [](SoapPeer& p) { p.queue = {{"m1", orderXml("ID=\"1\"")}}; }, 1},
        {"acknowledged true", MessageSuccessful, A::Normal, none, 1},
        {"acknowledgement refused", MessageSuccessful, A::Normal, [](SoapPeer& p) { p.acknowledgeText = "false"; }, 0},
        {"acknowledgement without response", MessageSuccessful, A::NoResponse, none, 255},
        {"update ok lower case", UpdateOrder, A::Normal, none, 1},
        {"update OK", UpdateOrder, A::Normal, [](SoapPeer& p) { p.updateOrderText = "OK"; }, 1},
        {"update refused", UpdateOrder, A::Normal, [](SoapPeer& p) { p.updateOrderText = "Hata"; }, 0},
        {"restaurant open", IsRestaurantOpen, A::Normal, none, 1},
        {"restaurant closed", IsRestaurantOpen, A::Normal, [](SoapPeer& p) { p.restaurantOpen = false; }, 0},
        {"state ok", UpdateRestaurantState, A::Normal, [](SoapPeer& p) { p.restaurantStateText = "ok"; }, 1},
        {"fault 500", UpdateOrder, A::Fault500, none, -2},
        {"not XML", GetMenu, A::Garbage, none, -1},
        {"missing response", GetMenu, A::NoResponse, none, 255},
        {"missing response state", UpdateRestaurantState, A::NoResponse, none, 255},
        {"stalled peer", IsRestaurantOpen, A::Stall, none, -2},
    };
    for (const Case& c : cases) {
        // Each case has a peer of its own, so products, queued messages and prepared answers
        // cannot leak into the next one. The client is pointed at it through the endpoint.
        SoapPeer fresh;
        fresh.answers.insert(Operation_Name(c.op), c.answer);
        c.setUp(fresh);
        client.service().endpoint = fresh.url();
        // A peer that answers has a minute, however busy the machine; a stalled one never
        // answers, so a short limit gives the same result sooner.
        client.service().timeoutMs = c.answer == A::Stall ? 300 : 60000;
        EXPECT_EQ(client.Call_Delivery_Service(c.op, QStringLiteral("m1"), QStringLiteral("1")), c.expected) << c.name;
    }
    // The operation numbers on both sides of the known range. The peer of the last case is already
    // gone here, so this result has to come from the number itself and not from an exchange.
    EXPECT_EQ(client.Call_Delivery_Service(7), kUnknownOperation);
    EXPECT_EQ(client.Call_Delivery_Service(-1), kUnknownOperation);
}

// The reply read in one pass: which elements count, and what the readers get of them.
TEST(ReplyGrading, StructureOfTheReply)
{
    // The prefix d is bound here on the envelope, above the response element. The copy checked at
    // the end of this test has to carry that binding along, or it could not be parsed alone.
    const auto envelope = [](const QByteArray& body, const QByteArray& after = {}) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:d=\"urn:schemas-microsoft-com:xml-diffgram-v1\">"
            + body + "</soap:Envelope>" + after;
    };
    // Holds more rows than may be read: p1 and o1 are in the first Menu, p2 in a second Menu of
    // the same diffgram and p3 in a second GetMenuResult. The first row also has two Id fields, p1
    // and x, of which the first counts, and a name split by nested markup.
    const QByteArray menu = "<GetMenuResult><d:diffgram><Menu>"
                            "<Products d:id=\"1\"><Id>p1</Id><Name>Pide <b>kıymalı</b></Name><Id>x</Id></Products>"
                            "<Options><Id>o1</Id></Options></Menu><Menu><Products><Id>p2</Id></Products></Menu>"
                            "</d:diffgram></GetMenuResult><GetMenuResult><d:diffgram><Menu><Products><Id>p3</Id>"
                            "</Products></Menu></d:diffgram></GetMenuResult>";
    struct Case {
        const char* name;
        int op;
        QByteArray reply;
        qint16 expected;
        QStringList ids; // the rows' first Id fields
    };
    // Grade and rows are checked apart because they can differ: rows outside the diffgram still
    // make the response non-blank, hence 1, yet none of them is read. The reply cut at 300 bytes
    // already contains p1 with its name, and still no row may be left from it. In the last case a
    // blank, a CDATA o and a k with a blank join and trim to ok.
    const Case cases[] = {
        {"menu rows of the first set only", GetMenu,
         envelope("<soap:Body><GetMenuResponse xmlns=\"http://tempuri.org/\">" + menu + "</GetMenuResponse></soap:Body>"),
         1, {"p1", "o1"}},
        {"response under a prefix", GetMenu,
         envelope("<soap:Body><t:GetMenuResponse xmlns:t=\"http://tempuri.org/\">" + menu
                  + "</t:GetMenuResponse></soap:Body>"),
         1, {"p1", "o1"}},
        {"blank menu", GetMenu, envelope("<soap:Body><GetMenuResponse> \n <GetMenuResult/> </GetMenuResponse></soap:Body>"),
         0, {}},
        {"rows outside the data set", GetMenu,
         envelope("<soap:Body><GetMenuResponse><Menu><Products><Id>p1</Id></Products></Menu></GetMenuResponse>"
                  "</soap:Body>"),
         1, {}},
        {"response in a second body", GetMenu,
         envelope("<soap:Body/><soap:Body><GetMenuResponse>" + menu + "</GetMenuResponse></soap:Body>"), 255, {}},
        {"response of another operation", GetMenu,
         envelope("<soap:Body><GetPaymentTypesResponse>x</GetPaymentTypesResponse></soap:Body>"), 255, {}},
        {"root in another namespace", GetMenu,
         "<Envelope xmlns=\"urn:other\"><Body><GetMenuResponse>x</GetMenuResponse></Body></Envelope>", -1, {}},
        {"text after the envelope", GetMenu,
         envelope("<soap:Body><GetMenuResponse>" + menu + "</GetMenuResponse></soap:Body>", "<x/>"), -1, {}},
        {"cut short", GetMenu, envelope("<soap:Body><GetMenuResponse>" + menu).left(300), -1, {}},
        {"answer in pieces", UpdateOrder,
         envelope("<soap:Body><UpdateOrderResponse><UpdateOrderResult> <![CDATA[o]]>k </UpdateOrderResult>"
                  "</UpdateOrderResponse></soap:Body>"),
         1, {}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the rows found belong to this reply alone.
        Platform_Response response;
        EXPECT_EQ(Grade_Reply(c.op, c.reply, &response), c.expected) << c.name;
        QStringList ids;
        for (const Platform_Record& row : response.Records)
            ids.append(row.field(u"Id"));
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    Platform_Response response;
    const QByteArray reply =
        envelope("<soap:Body><GetMenuResponse xmlns=\"http://tempuri.org/\">" + menu + "</GetMenuResponse></soap:Body>");
    ASSERT_EQ(Grade_Reply(GetMenu, reply, &response), kSuccess);
    EXPECT_EQ(response.Records[0].Kind, QStringLiteral("Products"));
    // The text inside the nested b element belongs to the field, so the name comes out as one
    // string with the markup gone.
    EXPECT_EQ(response.Records[0].field(u"Name"), QStringLiteral("Pide kıymalı"));
    // A field the row does not have reads as an empty string, not as an error.
    EXPECT_EQ(response.Records[0].field(u"Title"), QString());
    // The copy kept on disk: the response element as root, the prefix declared above it bound.
    const QByteArray copy = Response_Xml(GetMenu, reply);
    // This reader resolves namespaces, so a prefix left unbound in the copy would end the loop
    // with an error.
    QXmlStreamReader r(copy);
    QStringList names;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            names.append(r.name().toString() + u'@' + r.namespaceUri().toString());
    // The loop also stops at an error, so the names collected mean something only once this check
    // has passed.
    ASSERT_FALSE(r.hasError()) << copy.constData();
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names[0], QStringLiteral("GetMenuResponse@http://tempuri.org/"));
    // Elements are collected in document order: 0 is the response, 1 is GetMenuResult and 2 is the
    // diffgram, whose prefix was declared on the envelope.
    EXPECT_EQ(names[2], QStringLiteral("diffgram@urn:schemas-microsoft-com:xml-diffgram-v1"));
    // No response element, or no readable XML, gives an empty copy, which leaves the caller
    // nothing to save.
    EXPECT_TRUE(Response_Xml(GetMenu, envelope("<soap:Body/>")).isEmpty());
    EXPECT_TRUE(Response_Xml(GetMenu, "<nicht").isEmpty());
}

TEST_F(SoapClient, LogsTheExchangeWithoutThePassword)
{
    peer.updateOrderText = client.service().password; // a service that echoes what it was sent
    // The echoed password is not the word ok, so the update counts as refused and gives 0. The
    // exchange is nevertheless complete and is logged with its response.
    EXPECT_EQ(client.Call_Delivery_Service(UpdateOrder, QStringLiteral("7"), QStringLiteral("2")), 0);
    peer.answers.insert(QStringLiteral("UpdateOrder"), SoapPeer::Answer::Fault500);
    EXPECT_EQ(client.Call_Delivery_Service(UpdateOrder, QStringLiteral("7"), QStringLiteral("2")), -2);
    const QString log = logText();
    EXPECT_FALSE(log.contains(client.service().password));
    // The whole password holds quotes and markup that XML would escape, so the check above could
    // miss an escaped copy. This plain part of it would survive the escaping.
    EXPECT_FALSE(log.contains(QStringLiteral("Gizli")));
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    const QString action = QLatin1String(SoapPeer::kNamespace) + QStringLiteral("UpdateOrder");
    // The time comes from the fixed clock, 12:34:56 without its seconds.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  12:34 : Request : 0 : REQUEST / ACTION :  ") + action)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(action + QStringLiteral(" ANSWER : 200 : OKEY  HttpStat : 200, Response :")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" : ") + QString(121, u'-') + QStringLiteral(" : 0 : ")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("ANSWER : 500 : ERROR HttpStat : 500, Action :") + action));
}

// A service may echo the password encoded: hex digits of either case, Base64, percent-encoded.
TEST_F(SoapClient, AnEncodedEchoLeavesNoPasswordInTheLog)
{
    const QString password = client.service().password;
    const QByteArray utf8 = password.toUtf8();
    // The encodings are taken from the UTF-8 bytes of the password, because those are what a
    // service receives. Upper and lower case hex are separate entries, as a plain text search for
    // one would not find the other.
    const QStringList echoes{QString::fromLatin1(utf8.toHex()), QString::fromLatin1(utf8.toHex().toUpper()),
                             QString::fromLatin1(utf8.toBase64()), QString::fromLatin1(QUrl::toPercentEncoding(password))};
    for (const QString& echo : echoes) {
        // Starts each round with no log, so that neither the mask nor the echo of an earlier
        // encoding can decide this one.
        QFile::remove(dir.filePath(QLatin1String(kLogFileName)));
        peer.updateOrderText = QStringLiteral("bilinmeyen: ") + echo;
        EXPECT_EQ(client.Call_Delivery_Service(UpdateOrder, QStringLiteral("7"), QStringLiteral("2")), 0);
        const QString log = logText();
        // Only the echo is masked, with eight asterisks; the words in front of it stay, so the log
        // still tells why the service refused.
        EXPECT_TRUE(log.contains(QStringLiteral("bilinmeyen: ********"))) << log.toStdString();
        EXPECT_FALSE(log.contains(echo, Qt::CaseInsensitive)) << log.toStdString();
    }
}

TEST_F(SoapClient, ARequestThatCannotBeMadeLeavesOnlyItsRequestLine)
{
    // A folder apart from the fixture's, so the count below sees the lines of this one client.
    QTemporaryDir other;
    Service s = serviceFor(peer, other.path());
    // Port 1 on the local machine, where normally nothing listens, so the connection is refused
    // and no HTTP status exists to log.
    s.endpoint = QStringLiteral("http://127.0.0.1:1/messagingwebservice/integration.asmx");
    Client lonely(s);
    EXPECT_EQ(lonely.Call_Delivery_Service(GetMenu), kRequestFailed);
    // One line end means one line. An answered exchange writes three, so neither the answer nor
    // the rule is written when no answer came.
    EXPECT_EQ(QString::fromUtf8(fileText(other.filePath(QLatin1String(kLogFileName)))).count(QStringLiteral("\r\n")), 1);
}

// A missing password is a plain no, the same grade as a closed restaurant, and is decided before
// anything is sent.
TEST_F(SoapClient, NoPasswordAsksNothing)
{
    client.service().password.clear();
    EXPECT_EQ(client.Call_Delivery_Service(IsRestaurantOpen), kNegative);
    EXPECT_TRUE(peer.requests.isEmpty());
}

TEST_F(SoapClient, ASecondCallWhileOneWaitsIsRefused)
{
    peer.answers.insert(QStringLiteral("GetMenu"), SoapPeer::Answer::Stall);
    peer.products = {{"1", "Pide", "Pide", "5", ""}};
    // The limit runs out once the peer has the request, however busy the machine.
    Stall_Limit limit;
    client.service().limitStarted = limit.started();
    peer.stalled = limit.runOut();
    qint16 nested = 0;
    // The blocking call runs an event loop while it waits. This timer fires in that loop, which is
    // how a second call can start while the first is still open.
    QTimer::singleShot(0, [&] { nested = client.Call_Delivery_Service(IsRestaurantOpen); });
    EXPECT_EQ(client.Call_Delivery_Service(GetMenu), kRequestFailed);
    EXPECT_EQ(nested, kRequestFailed);
    // The nested call was turned away before it sent anything; the one request is the menu's.
    ASSERT_EQ(peer.requests.size(), 1);
    peer.answers.clear();
    EXPECT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess) << "free again after the time-out";
}

// The exchange that does not wait: the call returns before the peer is asked, the result comes
// through the event loop, one at a time; a cancel ends it unanswered, and a client that is gone
// calls nothing.
TEST_F(SoapClient, AnExchangeStartedWithoutWaitingAnswersLater)
{
    peer.products = {{"1", "Pide", "Pide", "5", ""}};
    std::optional<qint16> menu, second;
    client.Start_Delivery_Service(GetMenu, {}, {}, {}, [&](qint16 r) { menu = r; });
    EXPECT_TRUE(client.Waiting());
    EXPECT_FALSE(menu.has_value()) << "never answered from within the call";
    // Refused, because the menu exchange is still open, but the refusal too is delivered to its
    // own callback. A caller can therefore count on being told.
    client.Start_Delivery_Service(IsRestaurantOpen, {}, {}, {}, [&](qint16 r) { second = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.has_value() && second.has_value(); }, 60000)) << "the peer's menu";
    EXPECT_EQ(*menu, kSuccess);
    EXPECT_EQ(*second, kRequestFailed) << "asked while the menu waited";
    EXPECT_FALSE(client.Waiting());
    // The refused exchange must not touch the reply of the one in progress: the menu's single
    // product is still there.
    EXPECT_EQ(client.Platform_Reply.Records.size(), 1);
    ASSERT_EQ(peer.requests.size(), 1);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        qint16 expected;
    };
    const Case cases[] = {
        {"no password", [&] { client.service().password.clear(); }, kNegative},
        {"unknown operation", [] {}, kUnknownOperation},
    };
    for (const Case& c : cases) {
        // The first case clears the password. Without putting the settings back at the end of the
        // round, the next case would no longer test the operation number alone.
        const Service kept = client.service();
        c.arrange();
        std::optional<qint16> r;
        client.Start_Delivery_Service(std::string_view(c.name) == "unknown operation" ? 9 : IsRestaurantOpen, {}, {}, {},
                                      [&](qint16 v) { r = v; });
        // These results are known without asking the peer, and still they may not arrive inside
        // the call. The caller can finish its own set-up before the callback runs, whatever the
        // outcome.
        EXPECT_FALSE(r.has_value()) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.has_value(); }, 60000)) << c.name;
        EXPECT_EQ(*r, c.expected) << c.name;
        client.service() = kept;
    }

    // A peer that holds its answer: the cancel ends the wait at once, unanswered.
    peer.answers.insert(QStringLiteral("GetMenu"), SoapPeer::Answer::Stall);
    // Set by the peer once it has the request, so that the cancel below hits an exchange under way
    // and not one still connecting.
    bool held = false;
    peer.stalled = [&] { held = true; };
    std::optional<qint16> stalled;
    client.Start_Delivery_Service(GetMenu, {}, {}, {}, [&](qint16 r) { stalled = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 60000)) << "the stalled request";
    EXPECT_FALSE(stalled.has_value());
    client.Cancel();
    // No event loop runs between the cancel and this line, so the callback has to be called from
    // within Cancel itself.
    ASSERT_TRUE(stalled.has_value());
    EXPECT_EQ(*stalled, kRequestFailed);
    EXPECT_FALSE(client.Waiting());

    // Gone while the peer holds the answer: nothing is called.
    held = false;
    bool called = false;
    {
        // The client's scope ends with its request still open, which is the state in which a
        // callback kept too long would run.
        Client gone(serviceFor(peer, dir.path()));
        gone.Start_Delivery_Service(GetMenu, {}, {}, {}, [&](qint16) { called = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 60000)) << "the stalled request";
    }
    // Lets pending events run once; a callback queued at destruction would show here.
    QTest::qWait(0);
    EXPECT_FALSE(called);
    // The peer belongs to the fixture and outlives this function, while the callback refers to a
    // local variable. It is removed so that nothing can call it after the variable is gone.
    peer.stalled = {};
}

TEST_F(SoapClient, AnUnwritableLogFolderDoesNotFailTheCall)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Neither a folder nor a log file can be created under a path that is itself a file, so each
    // attempt to write fails while the exchange goes through.
    client.service().dataFolder = blocker.fileName(); // a file where the folder should be
    EXPECT_EQ(client.Call_Delivery_Service(IsRestaurantOpen), kSuccess);
}

TEST_F(SoapClient, AReplyOverTheCapIsRefused)
{
    for (int i = 0; i < 50; ++i)
        peer.products.append({QString::number(i), QStringLiteral("Ürün"), QStringLiteral("Başlık"), QStringLiteral("1"), {}});
    // Fifty products take far more than 1000 bytes. The second call asks for the same menu with a
    // cap of 1048576 bytes, so the cap alone decides between the two results.
    client.service().maxReplyBytes = 1000;
    EXPECT_EQ(client.Call_Delivery_Service(GetMenu), kRequestFailed);
    client.service().maxReplyBytes = 1 << 20;
    EXPECT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess);
}

namespace {

// Entities that nest ten deep, each ten of the one before: read out, a billion "ha".
QByteArray nestedEntities(const QByteArray& root)
{
    QByteArray dtd = "<!DOCTYPE " + root + " [<!ENTITY a0 \"ha\">";
    // Each round defines one entity as ten uses of the one before: a1 stands for 10 times ha, a2
    // for 100, and a9 for 1000000000. The text itself stays below a kilobyte, so a size limit
    // alone would let it through.
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += "&a" + QByteArray::number(i - 1) + ';';
        dtd += "\">";
    }
    return dtd + "]>";
}

} // namespace

// Every reply or order message refused leaves one line with the reason in the log, never its
// content; nothing of it is kept in "ReceivedXML".
TEST_F(SoapClient, RefusedRepliesLeaveTheirReasonInTheLog)
{
    const QString order = orderXml(QStringLiteral("ID=\"o-1\" MESSAGEID=\"m1\" CUSTOMERNAME=\"Ayşe Yılmaz\""));
    // The DTD goes between the XML declaration and the root element, the place where XML allows
    // it, and the order's ID becomes a use of the largest entity. The message is then well-formed
    // and can be refused only for its DTD.
    QString inner = order;
    inner.replace(QStringLiteral("<orders>"), QString::fromUtf8(nestedEntities("orders")) + QStringLiteral("<orders>"))
        .replace(QStringLiteral("ID=\"o-1\""), QStringLiteral("ID=\"&a9;\""));
    const QByteArray outer = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + nestedEntities("soap:Envelope")
        + "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
          "<GetMessageV2Response xmlns=\"http://peer.test/\"><GetMessageV2Result>&a9;</GetMessageV2Result>"
          "</GetMessageV2Response></soap:Body></soap:Envelope>";
    // A reply is refused during the call, which then fails. A message is refused later: the reply
    // around it is sound, the call succeeds, and Read_Platform_Orders is what returns -1.
    enum Where { Reply, Message };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        qint16 grade;        // of GetMessageV2
        Where where;         // what was refused: the reply, or the order message it carried
        const char* reason;
    };
    const Case cases[] = {
        {"entities nested in the reply's DTD",
         [&] {
             peer.answers.insert(QStringLiteral("GetMessageV2"), SoapPeer::Answer::Raw);
             peer.rawReply = outer;
         },
         kNotEnvelope, Reply, "DTD içeriyor, okunmadı"},
        {"entities nested in the order message's DTD",
         [&] { peer.queue = {{QStringLiteral("m1"), inner}}; }, kSuccess, Message, "sipariş mesajı DTD içeriyor, okunmadı"},
        {"a reply over the limit",
         [&] {
             // The padding follows the order's closing tag, so the message would be readable if it
             // fitted. The limit applies to the whole reply in bytes.
             peer.queue = {{QStringLiteral("m1"), order + QString(4000, u' ')}};
             client.service().maxReplyBytes = 2000;
         },
         kRequestFailed, Reply, "yanıt 2000 bayt sınırını aşıyor, okunmadı"},
        {"80 MiB under the usual limit",
         [&] {
             peer.answers.insert(QStringLiteral("GetMessageV2"), SoapPeer::Answer::Raw);
             // 80 MiB is 83886080 bytes, above the usual limit of 64 MiB, which is the 67108864
             // named in the reason.
             peer.rawReply = QByteArray(80 << 20, ' ');
         },
         kRequestFailed, Reply, "yanıt 67108864 bayt sınırını aşıyor, okunmadı"},
        {"not an envelope",
         [&] { peer.answers.insert(QStringLiteral("GetMessageV2"), SoapPeer::Answer::Garbage); }, kNotEnvelope, Reply,
         "XML okunamadı (satır 1, sütun 1)"},
        {"an envelope of another namespace",
         [&] {
             peer.answers.insert(QStringLiteral("GetMessageV2"), SoapPeer::Answer::Raw);
             peer.rawReply = "<Envelope xmlns=\"urn:other\"><Body/></Envelope>";
         },
         kNotEnvelope, Reply, "SOAP zarfı değil"},
    };
    const QString log = dir.filePath(QLatin1String(kLogFileName));
    for (const Case& c : cases) {
        // Client and peer are shared by the cases, so answers, queue, limit and log go back to
        // their start each time. Otherwise the low limit of one case, or a reason it logged, would
        // count in the next.
        peer.answers.clear();
        peer.queue.clear();
        client.service().maxReplyBytes = 64ll << 20;
        QFile::remove(log);
        c.arrange();
        EXPECT_EQ(client.Call_Delivery_Service(GetMessageV2), c.grade) << c.name;
        if (c.where == Message) {
            // The call itself refused nothing, so no reason may stand yet. It appears with the
            // reading that fails, and the check after this block covers both ways.
            EXPECT_TRUE(client.lastRefusal().isEmpty()) << c.name;
            EXPECT_EQ(client.Read_Platform_Orders(), -1) << c.name;
        }
        EXPECT_EQ(client.lastRefusal(), QString::fromUtf8(c.reason)) << c.name;
        const QStringList lines = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const QStringList reasons = lines.filter(QStringLiteral("ERROR Yanıt reddedildi : "));
        // Exactly one line, so a refusal is neither lost nor reported by two layers in turn.
        ASSERT_EQ(reasons.size(), 1) << c.name << logText().toStdString();
        // The line must end with the reason, which shows that nothing of the refused content was
        // appended to it.
        EXPECT_TRUE(reasons[0].endsWith(QStringLiteral(" : 0 : ERROR Yanıt reddedildi : ") + QString::fromUtf8(c.reason)))
            << c.name << reasons[0].toStdString();
        // A folder that was never created lists as empty too, so this holds whether or not the
        // client made one.
        EXPECT_TRUE(QDir(dir.filePath(QLatin1String(kReceivedFolder))).entryList({QStringLiteral("*.XML")}, QDir::Files).isEmpty())
            << c.name;
    }
    // A call that is not refused clears the reason.
    peer.rawReply.clear();
    peer.answers.clear();
    client.service().maxReplyBytes = 64ll << 20;
    EXPECT_EQ(client.Call_Delivery_Service(IsRestaurantOpen), kSuccess);
    EXPECT_TRUE(client.lastRefusal().isEmpty());
}

// Under the usual umask the log, the received folder and each order kept in it are readable by
// their owner only, and ones an older version left open are closed by the next write.
TEST_F(SoapClient, TheLogAndTheReceivedOrdersArePrivate)
{
    const FileModes::UsualUmask usualUmask;
    peer.products = {{"1", "Pide", "Pide", "5", ""}};
    peer.queue = {{QStringLiteral("m1"), orderXml(QStringLiteral("ID=\"o-1\" MESSAGEID=\"m1\" CUSTOMERNAME=\"Ayşe\""))}};
    const QString received = dir.filePath(QLatin1String(kReceivedFolder));
    // The order's file name is built from the clock's date and the order's ID, here 2026-03-07 and
    // o-1. The folder holds customer names, hence the interest in its mode.
    const QStringList files{dir.filePath(QLatin1String(kLogFileName)), QDir(received).filePath(QLatin1String(kMenuFileName)),
                            QDir(received).filePath(QStringLiteral("2026-03-07-o-1.XML"))};
    // An ASSERT inside a lambda leaves the lambda, not the test. The message is not acknowledged,
    // so the second run gets the same order and writes the same files again.
    const auto exchange = [&] {
        ASSERT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess);
        ASSERT_EQ(client.Call_Delivery_Service(GetMessageV2), kSuccess);
        ASSERT_EQ(client.Read_Platform_Orders(), 1);
    };
    exchange();
    EXPECT_EQ(FileModes::mode(received), 0700);
    for (const QString& file : files)
        EXPECT_EQ(FileModes::mode(file), 0600) << file.toStdString();

    // The folder needs its search bit, so it is opened to 0755 and the files to 0644. The second
    // exchange must bring each of them back, which fails if modes are set only when a file is
    // created.
    const QStringList loose = QStringList(files) << received;
    for (const QString& path : loose)
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == received ? 0755 : 0644), 0);
    exchange();
    EXPECT_EQ(FileModes::mode(received), 0700);
    for (const QString& file : files)
        EXPECT_EQ(FileModes::mode(file), 0600) << file.toStdString();
}

TEST_F(SoapClient, OrdersStayQueuedUntilAcknowledged)
{
    peer.queue = {{QStringLiteral("m1"), orderXml(QStringLiteral("ID=\"o-1\" MESSAGEID=\"m1\""))},
                  {QStringLiteral("m2"), orderXml(QStringLiteral("ID=\"o-2\" MESSAGEID=\"m2\""))}};
    // Fetching alone does not take a message off the queue. That protects an order from being lost
    // if the program ends between receiving and storing it.
    const auto next = [&] {
        EXPECT_EQ(client.Call_Delivery_Service(GetMessageV2), kSuccess);
        EXPECT_EQ(client.Read_Platform_Orders(), 1);
        return client.Received_Platform_Order.Id;
    };
    EXPECT_EQ(next(), QStringLiteral("o-1"));
    EXPECT_EQ(next(), QStringLiteral("o-1")) << "not acknowledged: sent again";
    EXPECT_EQ(client.Call_Delivery_Service(MessageSuccessful, client.Received_Platform_Order.MessageId), kSuccess);
    EXPECT_EQ(next(), QStringLiteral("o-2"));
    const QString file = dir.filePath(QStringLiteral("ReceivedXML/2026-03-07-o-2.XML"));
    ASSERT_TRUE(QFile::exists(file));
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(fileText(file)));
    // This text leaves out attributes, yet the ID is in it: the order message is kept as text
    // inside the response, not as elements of the saved document.
    EXPECT_TRUE(saved.documentElement().text().contains(QStringLiteral("o-2")));
    // A saved message reads back as the same order.
    Client reader(serviceFor(peer, {}));
    // This client has made no call and has no data folder, so whatever it reads comes from the
    // file.
    EXPECT_EQ(reader.Read_Platform_Orders(file), 1);
    EXPECT_EQ(reader.Received_Platform_Order.Id, QStringLiteral("o-2"));
    EXPECT_EQ(reader.Read_Platform_Orders(dir.filePath(QStringLiteral("missing.XML"))), -1);
    // Nothing left: 0, and the last order stays as it was.
    EXPECT_EQ(client.Call_Delivery_Service(MessageSuccessful, QStringLiteral("m2")), kSuccess);
    EXPECT_EQ(client.Call_Delivery_Service(GetMessageV2), kNegative);
    // No message is not a failure. Since the previous order stays in place, a caller has to look
    // at the result before using Received_Platform_Order.
    EXPECT_EQ(client.Read_Platform_Orders(), 0);
    EXPECT_EQ(client.Received_Platform_Order.Id, QStringLiteral("o-2"));
}

TEST_F(SoapClient, OrderFileNamesKeepOnlySafeCharacters)
{
    // The ID comes from the platform and becomes part of a path. With its slashes and dots kept,
    // the file could land in some other folder.
    peer.queue = {{QStringLiteral("m1"), orderXml(QStringLiteral("ID=\"../../evil/x\""))}};
    ASSERT_EQ(client.Call_Delivery_Service(GetMessageV2), kSuccess);
    ASSERT_EQ(client.Read_Platform_Orders(), 1);
    const QStringList written = QDir(dir.filePath(QStringLiteral("ReceivedXML"))).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2026-03-07-[A-Za-z0-9_-]+\\.XML$")).match(written[0]).hasMatch())
        << written[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil"))));
    EXPECT_EQ(Safe_File_Part(QStringLiteral("AB-12_x")), QStringLiteral("AB-12_x"));
    // Replacing each unwanted character with the same sign would make these two equal, and one
    // order's file would overwrite the other's. Names that need no change, as above, stay
    // readable.
    EXPECT_NE(Safe_File_Part(QStringLiteral("a/b")), Safe_File_Part(QStringLiteral("a.b")));
}

// The result is 1 when an order was read, 0 when the message holds none, and -1 when it is not XML
// or the order has no ID.
TEST(OrderMessage, ReadersCases)
{
    struct Case {
        const char* name;
        QString message;
        int result;
        std::function<void(const Platform_Order&)> check;
    };
    // An option names its product by ORDERINDEX, not by ID: a and b belong to p1, c to p2, d and e
    // to p3.
    const QString three = QStringLiteral(
        "<product ID=\"p1\" NAME=\"Pide\" PRICE=\"10.50\" QUANTITY=\"2\" ORDERINDEX=\"1\"/>"
        "<product ID=\"p2\" NAME=\"Ayran\" PRICE=\"3\" QUANTITY=\"1\" ORDERINDEX=\"2\"/>"
        "<product ID=\"p3\" NAME=\"Su\" PRICE=\"1\" QUANTITY=\"1\" ORDERINDEX=\"3\"/>"
        "<option ID=\"a\" NAME=\"Acı\" PRODUCTORDERID=\"1\"/><option ID=\"b\" PRODUCTORDERID=\"1\"/>"
        "<option ID=\"c\" PRODUCTORDERID=\"2\"/><option ID=\"d\" PRODUCTORDERID=\"3\"/><option ID=\"e\" PRODUCTORDERID=\"3\"/>");
    const Case cases[] = {
        {"empty message", QString(), 0, {}},
        {"blank message", QStringLiteral("  "), 0, {}},
        {"no order element", QStringLiteral("<orders/>"), 0, {}},
        {"not XML", QStringLiteral("<order ID=\"1\""), -1, {}},
        {"order without identity", orderXml(QStringLiteral("CITY=\"Ankara\"")), -1, {}},
        {"two orders: the last with its own lines",
         QStringLiteral("<orders><order ID=\"1\"><product ID=\"x\"/></order><order ID=\"2\"><product ID=\"y\"/></order></orders>"), 1,
         [](const Platform_Order& o) {
             EXPECT_EQ(o.Id, QStringLiteral("2"));
             // One product gives two entries, because a filled list ends with an extra one. The
             // first order's product x must not be among them.
             ASSERT_EQ(o.Products.size(), 2);
             EXPECT_EQ(o.Products[0].Id, QStringLiteral("y"));
         }},
        {"three products and five options", orderXml(QStringLiteral("ID=\"9\""), three), 1,
         [](const Platform_Order& o) {
             // Three products and five options give lists of 4 and 6. The last entry carries
             // kNothingInList as its Id, so code that walks these lists must not take it for a
             // line of the order.
             ASSERT_EQ(o.Products.size(), 4);
             ASSERT_EQ(o.Options.size(), 6);
             EXPECT_EQ(o.Products[3].Id, QLatin1String(kNothingInList));
             EXPECT_EQ(o.Options[5].Id, QLatin1String(kNothingInList));
             EXPECT_EQ(o.Products[0].Price, Money::fromString(QStringLiteral("10.50")));
             EXPECT_EQ(o.Products[0].Quantity, 2.0f);
             EXPECT_EQ(o.Products[0].OrderIndex, QStringLiteral("1"));
             EXPECT_EQ(o.Options[0].Name, QStringLiteral("Acı"));
             EXPECT_EQ(o.Options[4].ProductOrderId, 3);
         }},
        {"header fields", orderXml(QStringLiteral(
             "id=\"77\" MESSAGEID=\"m\" CUSTOMERID=\"12345\" CUSTOMERPHONE=\"(212) 555 12 34\" CUSTOMERPHONE2=\"5551234\" "
             "ORDERTOTAL=\"45.90\" PAYMENTMETHODID=\"2.6\" CHANGEINTOTAL=\"50.00\" DELIVERYTIME=\"2026-03-07T19:30:00\" "
             "ADDRESS=\"Atatürk Cd. No:5\" PROMOCODE=\"X\" UNKNOWN=\"Y\"")), 1,
         [](const Platform_Order& o) {
             // The message spells this attribute id in lower case, so names are matched without
             // regard to case. The attribute UNKNOWN is passed over without failing the order.
             EXPECT_EQ(o.Id, QStringLiteral("77"));
             EXPECT_EQ(o.CustomerId, QStringLiteral("YS.12345"));
             // The digits of (212) 555 12 34 are 2125551234, and a 0 is put in front. The seven
             // digits of the second number are a local number and stay as they are.
             EXPECT_EQ(o.CustomerPhone, QStringLiteral("02125551234"));
             EXPECT_EQ(o.CustomerPhone2, QStringLiteral("5551234"));
             EXPECT_EQ(o.OrderTotal, Money::fromString(QStringLiteral("45.90")));
             // The text 2.6 is rounded to the nearest whole number, not cut down to 2.
             EXPECT_EQ(o.PaymentMethodId, 3);
             // The change amount stays text, but in its short form: 50.00 becomes 50.
             EXPECT_EQ(o.ChangeInTotal, QStringLiteral("50"));
             EXPECT_EQ(o.DeliveryTime, QDateTime(QDate(2026, 3, 7), QTime(19, 30)));
             EXPECT_EQ(o.Address, QStringLiteral("Atatürk Cd. No:5"));
         }},
        {"delivery time that is no date", orderXml(QStringLiteral("ID=\"1\" DELIVERYTIME=\"hemen\"")), 1,
         [](const Platform_Order& o) { EXPECT_EQ(o.DeliveryTime, kNow); }},
        {"last attribute of an element with content", orderXml(QStringLiteral("ID=\"1\" ORDERNOTE=\"kapıda öde\""),
                                                               QStringLiteral("<product ID=\"p\" NAME=\"Lahmacun\"></product>")), 1,
         [](const Platform_Order& o) {
             EXPECT_EQ(o.OrderNote, QStringLiteral("kapıda öde"));
             EXPECT_EQ(o.Products[0].Name, QStringLiteral("Lahmacun"));
         }},
        {"equals sign inside a value", orderXml(QStringLiteral("ID=\"1\" ORDERNOTE=\"zil ID=5 çalmıyor\" CITY=\"İzmir\"")), 1,
         [](const Platform_Order& o) {
             // The note contains ID=5. Attributes must be taken from the parsed XML, since a
             // search through the text could pick up that 5 as the order's ID.
             EXPECT_EQ(o.Id, QStringLiteral("1"));
             EXPECT_EQ(o.OrderNote, QStringLiteral("zil ID=5 çalmıyor"));
             EXPECT_EQ(o.City, QStringLiteral("İzmir"));
         }},
        {"joker lines", orderXml(QStringLiteral("ID=\"1\""), QStringLiteral(
             "<product NAME=\"Menü jOkEr\" PRICE=\"0\"/><product NAME=\"Joker Menü\" PRICE=\"5.00\"/><product NAME=\"Pide\" PRICE=\"0\"/>")), 1,
         [](const Platform_Order& o) {
             // Both conditions are needed: the name contains joker in any mix of cases, and the
             // price is zero. The next two lines each lack one of them.
             EXPECT_TRUE(o.Products[0].Joker);
             EXPECT_FALSE(o.Products[1].Joker);
             EXPECT_FALSE(o.Products[2].Joker);
         }},
    };
    for (const Case& c : cases) {
        Platform_Order order;
        // A marker from before the call. On 0 and -1 the order handed in must keep it, so a bad
        // message cannot damage the order shown last.
        order.Id = QStringLiteral("önceki");
        EXPECT_EQ(Parse_Order_Message(c.message, order, kNow), c.result) << c.name;
        if (c.result != 1)
            EXPECT_EQ(order.Id, QStringLiteral("önceki")) << c.name;
        else if (c.check)
            c.check(order);
    }
}

TEST(OrderMessage, ASecondOrderInheritsNothingFromTheFirst)
{
    Platform_Order order;
    ASSERT_EQ(Parse_Order_Message(orderXml(QStringLiteral("ID=\"1\" CUSTOMERPHONE2=\"0532 111 22 33\" ORDERNOTE=\"zil\"")), order, kNow), 1);
    EXPECT_EQ(order.CustomerPhone2, QStringLiteral("05321112233"));
    // Read into the same object on purpose: the attributes this message lacks have to be emptied,
    // or the first customer's phone and note would be attached to the second order.
    ASSERT_EQ(Parse_Order_Message(orderXml(QStringLiteral("ID=\"2\"")), order, kNow), 1);
    EXPECT_EQ(order.CustomerPhone2, QString());
    EXPECT_EQ(order.OrderNote, QString());
}

TEST(OrderMessage, PhoneNumbersAndLeadingNumbers)
{
    // Everything but digits is dropped, then a 0 is put in front unless one is there already or
    // the number is as short as 5551234. The country code is not removed: +90 532 111 22 33 has
    // twelve digits and becomes 0905321112233.
    const std::pair<const char*, const char*> phones[] = {
        {"(0212) 555 12 34", "02125551234"}, {"212 555 12 34", "02125551234"}, {"5551234", "5551234"},
        {"+90 532 111 22 33", "0905321112233"}, {"", ""}, {"abc", ""}};
    for (const auto& [in, out] : phones)
        EXPECT_EQ(Clean_Phone_Number(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // Reads the number at the start, after blanks, and ignores the rest; with none there the
    // result is 0. A comma ends the number, so 7,5 gives 7, unlike a menu price, where 12,5 means
    // 12.5.
    const std::pair<const char*, double> numbers[] = {{"12.5 TL", 12.5}, {" -3", -3}, {"abc", 0}, {"", 0}, {"7,5", 7}, {".5", 0.5}};
    for (const auto& [in, out] : numbers)
        EXPECT_DOUBLE_EQ(Leading_Number(QString::fromUtf8(in)), out) << in;
}

TEST(DeliverySettings, DefaultsAndOverrides)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    Service s;
    // The store is still empty, so the defaults have to come from here. The second call then
    // writes over the same Service, and a stored value wins over what it held.
    Service_From_Settings(s, settings, QStringLiteral("Ordolin/Tavlo"));
    EXPECT_EQ(s.endpoint, QLatin1String(kDefaultEndpoint));
    EXPECT_EQ(s.serviceNamespace, QLatin1String(kDefaultNamespace));
    EXPECT_EQ(s.webDomain, QLatin1String(kDefaultWebDomain));
    // The blanks around the address are deliberate: a stored value is trimmed before it is used.
    settings.setValue(QStringLiteral("Ordolin/Tavlo"), QLatin1String(kEndpointSetting), QStringLiteral(" http://127.0.0.1:9/x "));
    settings.setValue(QStringLiteral("Ordolin/Tavlo"), QLatin1String(kNamespaceSetting), QStringLiteral("http://peer.test/"));
    Service_From_Settings(s, settings, QStringLiteral("Ordolin/Tavlo"));
    EXPECT_EQ(s.endpoint, QStringLiteral("http://127.0.0.1:9/x"));
    EXPECT_EQ(s.serviceNamespace, QStringLiteral("http://peer.test/"));
}

// The client asks the peer for a menu or payment types, and reading them joins the rows with the
// relations stored in a new database. Tests therefore insert their relations before reading.
class DeliveryMenuTest : public NewDatabaseTest
{
protected:
    QTemporaryDir dir;
    SoapPeer peer;
    Client client{serviceFor(peer, dir.path())};

    // The token tells what the external code names: 1 a product, 2 an option, 3 a payment type.
    // For an option the sequence and sub-sequence point at an item's property; for a payment type
    // the sequence is the own pay type.
    void relate(int token, const QString& code, int seq, int sub = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (?, ?, ?, ?)"),
                     {token, code, seq, sub});
    }
    void item(int seq, const QString& code, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Order_Default) "
                                    "VALUES (?, ?, ?, 0)"),
                     {seq, code, description});
    }
    // The pair of keys must match the sequence and sub-sequence of a relation with token 2,
    // otherwise that relation counts as pointing at nothing.
    void itemOption(int seq, int sub)
    {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_isExternal) VALUES (?, ?, 'Acı', 0)"),
                     {seq, sub});
    }
};

TEST_P(DeliveryMenuTest, MenuSortedByTitleWithItsRelations)
{
    peer.products = {{"p1", "Margarita", "Pizza", "45.50", "ince"},
                     {"p2", "Hamburger", "Burger", "abc", ""},
                     {"p3", "Künefe", "Tatlı", "30", ""}};
    peer.options = {{"o1", "p1", "Acı sos", "2.5", "Extra"}};
    item(11, QStringLiteral("PZ1"), QStringLiteral("Margarita Pizza"));
    relate(1, QStringLiteral("p1"), 11);
    ASSERT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess);
    client.Read_Platform_Menu(db());
    const auto& products = client.Platform_Menu_Products;
    ASSERT_EQ(products.size(), 3);
    // The order is descending by title: Tatlı, Pizza, Burger. The peer sent them as Pizza, Burger,
    // Tatlı, so neither the sent order nor an ascending sort would pass.
    EXPECT_EQ(products[0].Title, QStringLiteral("Tatlı"));
    EXPECT_EQ(products[1].Title, QStringLiteral("Pizza"));
    EXPECT_EQ(products[2].Title, QStringLiteral("Burger"));
    EXPECT_EQ(products[1].Item_Sequence, 11);
    // User code and description joined by one blank, taken from the related item and not from the
    // platform's names.
    EXPECT_EQ(products[1].Item_Text, QStringLiteral("PZ1 Margarita Pizza"));
    EXPECT_EQ(products[1].Price, Money::fromString(QStringLiteral("45.50")));
    EXPECT_EQ(products[2].Price, Money());
    // A product without a relation gets -1 as its item, so -1 must not be used as a key to look
    // one up.
    EXPECT_EQ(products[0].Item_Sequence, -1);
    EXPECT_EQ(products[0].Grid_Row, -1);
    ASSERT_EQ(client.Platform_Menu_Options.size(), 1);
    EXPECT_EQ(client.Platform_Menu_Options[0].ProductId, QStringLiteral("p1"));
    EXPECT_EQ(client.Platform_Menu_Options[0].Price, Money::fromString(QStringLiteral("2.5")));
    QDomDocument saved;
    // The second argument turns on namespace processing; without it localName would be empty.
    ASSERT_TRUE(saved.setContent(fileText(dir.filePath(QStringLiteral("ReceivedXML/PRODUCTS.XML"))), true));
    EXPECT_EQ(saved.documentElement().localName(), QStringLiteral("GetMenuResponse"));
}

// A menu price that is no number the price columns hold reads as no price, as text does: an
// imported item never gets a price of 461 trillion.
TEST_P(DeliveryMenuTest, MenuPricesOutsideThePriceColumnsReadAsNone)
{
    peer.products = {{"p1", "A", "T1", "1e30", ""},   {"p2", "B", "T2", "nan", ""},
                     {"p3", "C", "T3", "-inf", ""},   {"p4", "D", "T4", "999999999999999", ""},
                     {"p5", "E", "T5", "1e3", ""},    {"p6", "F", "T6", "99999999.9999", ""},
                     {"p7", "G", "T7", "12,5", ""}};
    peer.options = {{"o1", "p1", "Acı", "-1e30", ""}, {"o2", "p1", "İndirim", "-2.5", ""}};
    ASSERT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess);
    client.Read_Platform_Menu(db());
    // Keyed by Id because the products come back sorted by title, not in the order they were sent.
    QHash<QString, Money> prices;
    for (const auto& p : client.Platform_Menu_Products)
        prices.insert(p.Id, p.Price);
    // Exponents are read, so 1e3 is 1000 while 1e30 is too large. The largest value kept here has
    // eight digits before the point and four after it, and a decimal comma is accepted.
    const std::pair<const char*, const char*> expected[] = {{"p1", "0"}, {"p2", "0"}, {"p3", "0"}, {"p4", "0"},
                                                             {"p5", "1000"}, {"p6", "99999999.9999"}, {"p7", "12.5"}};
    ASSERT_EQ(prices.size(), 7);
    for (const auto& [id, price] : expected)
        EXPECT_EQ(prices.value(QString::fromLatin1(id)), Money::fromString(QString::fromLatin1(price))) << id;
    ASSERT_EQ(client.Platform_Menu_Options.size(), 2);
    EXPECT_EQ(client.Platform_Menu_Options[0].Price, Money());
    // A negative option price is valid as a discount; only the one out of range above reads as
    // none.
    EXPECT_EQ(client.Platform_Menu_Options[1].Price, Money::fromString(QStringLiteral("-2.5")));
}

// A menu price with more decimals than the price columns keep reads as no price, not as a
// rounded one.
TEST_P(DeliveryMenuTest, MenuPricesWithMoreDecimalsThanTheColumnsReadAsNone)
{
    peer.products = {{"p1", "A", "T1", "12.34567", ""}, {"p2", "B", "T2", "12.3456", ""},
                     {"p3", "C", "T3", "12.345600", ""}};
    peer.options = {{"o1", "p1", "Acı", "-2.50001", ""}, {"o2", "p1", "İndirim", "-2.5001", ""}};
    ASSERT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess);
    client.Read_Platform_Menu(db());
    QHash<QString, Money> prices;
    for (const auto& p : client.Platform_Menu_Products)
        prices.insert(p.Id, p.Price);
    // Significant decimals count, not written ones: 12.345600 has six, but the last two are zeros,
    // so it equals 12.3456 and is kept. 12.34567 would need a fifth and is dropped.
    const std::pair<const char*, const char*> expected[] = {{"p1", "0"}, {"p2", "12.3456"}, {"p3", "12.3456"}};
    ASSERT_EQ(prices.size(), 3);
    for (const auto& [id, price] : expected)
        EXPECT_EQ(prices.value(QString::fromLatin1(id)), Money::fromString(QString::fromLatin1(price))) << id;
    ASSERT_EQ(client.Platform_Menu_Options.size(), 2);
    EXPECT_EQ(client.Platform_Menu_Options[0].Price, Money());
    EXPECT_EQ(client.Platform_Menu_Options[1].Price, Money::fromString(QStringLiteral("-2.5001")));
}

TEST_P(DeliveryMenuTest, RelationCheckWantsEveryProductAndOption)
{
    // The second product has a blank Id and never gets a relation. The check still succeeds
    // further down, so such a row must not hold it back.
    peer.products = {{"p1", "Margarita", "Pizza", "45", ""}, {" ", "", "", "", ""}};
    peer.options = {{"o1", "p1", "Acı", "0", ""}};
    ASSERT_EQ(client.Call_Delivery_Service(GetMenu), kSuccess);
    client.Read_Platform_Menu(db());
    EXPECT_FALSE(client.Check_Order_Relations(db()));
    item(11, QStringLiteral("PZ1"), QStringLiteral("Pizza"));
    relate(1, QStringLiteral("p1"), 11);
    EXPECT_FALSE(client.Check_Order_Relations(db())) << "option unrelated";
    relate(2, QStringLiteral("o1"), 11, 3);
    // The relation exists, but the property 11/3 it points at does not. A relation counts only
    // while its target is there.
    EXPECT_FALSE(client.Check_Order_Relations(db())) << "related option deleted";
    itemOption(11, 3);
    EXPECT_TRUE(client.Check_Order_Relations(db()));
    // The relation row itself remains. The menu is not read again, so the check has to ask the
    // database afresh for the item.
    db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = 11"));
    EXPECT_FALSE(client.Check_Order_Relations(db())) << "related item deleted";
}

TEST_P(DeliveryMenuTest, PaymentTypesSortedByNumberAndLookedUpByIt)
{
    // Sorted as text these would come out as 02, 1, 10; by number they are 1, 02, 10.
    peer.paymentTypes = {{"10", "Ticket", "Ticket Restaurant", "yemek kartı"},
                         {"02", "Kredi Kartı", "Kapıda Kredi Kartı", ""},
                         {"1", "Nakit", "Kapıda Nakit", "nakit & bozuk"}};
    // Stored as 2 while the platform sends 02. The lookup goes by the number, so the leading zero
    // must not matter.
    relate(3, QStringLiteral("2"), 4);
    relate(3, QStringLiteral("10"), -1);
    ASSERT_EQ(client.Call_Delivery_Service(GetPaymentTypes), kSuccess);
    client.Read_Platform_Payment_Types(db());
    const auto& types = client.Platform_Payment_Types;
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types[0].Id, QStringLiteral("1"));
    EXPECT_EQ(types[1].Id, QStringLiteral("02"));
    EXPECT_EQ(types[2].Id, QStringLiteral("10"));
    // Without a relation a payment type gets 0, not the -1 that products use. The -1 two lines
    // below is a stored value and has to stay distinct from it.
    EXPECT_EQ(types[0].Own_Pay_Type, 0);
    EXPECT_EQ(types[1].Own_Pay_Type, 4);
    EXPECT_EQ(types[2].Own_Pay_Type, -1);
    EXPECT_EQ(types[0].Description, QStringLiteral("nakit & bozuk"));
    EXPECT_EQ(types[1].Commerce_Name, QStringLiteral("Kapıda Kredi Kartı"));
}

TEST_P(DeliveryMenuTest, AFailedCallLeavesNothingToRead)
{
    peer.answers.insert(QStringLiteral("GetMenu"), SoapPeer::Answer::NoResponse);
    ASSERT_EQ(client.Call_Delivery_Service(GetMenu), kNoResponse);
    client.Read_Platform_Menu(db());
    EXPECT_TRUE(client.Platform_Menu_Products.isEmpty());
    // True for an empty menu, since no product lacks a relation. The result alone therefore does
    // not show that a menu was received.
    EXPECT_TRUE(client.Check_Order_Relations(db()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ReceivedXML/PRODUCTS.XML"))));
}

// Supplies the database engines to the TEST_P cases above, which do not run without parameters.
ORDOLIN_ENGINE_TESTS(DeliveryMenuTest);

/*
 * Checks how orders of a food platform become orders, customers and calls in the database. A SOAP
 * peer inside the test holds a queue of messages and records each request; the logic polls it,
 * stores the order, acknowledges the message by its id and reports through hooks. Most tests start
 * the logic, fill the queue, run a poll, tick or pass that waits for the answers, and then compare
 * the tables, the recorded requests and the hook results. A message leaves the queue once it is
 * acknowledged, so what remains there shows what was not taken.
 */
#include "PlatformPanelLogic.h"
#include "BoundedXmlReader.h"
#include "PlatformAnswers.h"
#include "OldestDatabase.h"
#include "PlatformPeerService.h"
#include "SalesFixture.h"
#include "SoapPeer.h"
#include "Texts.h"

#include "Worker.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace ModuleYemekSepeti;

namespace {

// The attributes and lines go in as raw XML, without escaping. That lets tests pass character
// references or leave attributes out, but the caller must supply well-formed text.
QString orderXml(const QString& attributes, const QString& lines)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><orders><order ") + attributes + u'>' + lines
        + QStringLiteral("</order></orders>");
}

// An order of the customer 77: 2 × 10.00 of the related item, a related joker, an unrelated
// joker, options 1, 1, 2 by ORDERINDEX (the last one unrelated).
QString sampleOrder(const QString& id, const QString& messageId)
{
    // An option belongs to the product whose ORDERINDEX equals its PRODUCTORDERID: O1 and O2 to
    // the first line, OX to the second. The total of 25.00 is 2 × 10.00 plus 5.00 for the joker,
    // which the platform sends with price 0 and which gets its price from the till's own item.
    return orderXml(QStringLiteral("ID=\"%1\" MESSAGEID=\"%2\" CUSTOMERID=\"77\" CUSTOMERNAME=\"Ayşe Yılmaz\" "
                                   "ADDRESS=\"Çiçek Sok. 5\" ADDRESSDESCRIPTION=\"Kapı zili bozuk\" CUSTOMERPHONE=\"5321112233\" "
                                   "ORDERNOTE=\"Acısız\" PAYMENTNOTE=\"Bozuk para\" PAYMENTMETHODID=\"6\" "
                                   "DELIVERYTIME=\"2026-03-07T13:45:00\" ORDERTOTAL=\"25.00\"")
                        .arg(id, messageId),
                    QStringLiteral("<product ID=\"P1\" NAME=\"Lahmacun\" PRICE=\"10.00\" QUANTITY=\"2\" ORDERINDEX=\"1\"/>"
                                   "<product ID=\"PJ\" NAME=\"Joker\" PRICE=\"0\" QUANTITY=\"3\" ORDERINDEX=\"2\"/>"
                                   "<product ID=\"PX\" NAME=\"Joker yeni\" PRICE=\"0\" QUANTITY=\"1\" ORDERINDEX=\"3\"/>"
                                   "<option ID=\"O1\" NAME=\"Peynirli\" PRODUCTORDERID=\"1\"/>"
                                   "<option ID=\"O2\" NAME=\"Soğansız\" PRODUCTORDERID=\"1\"/>"
                                   "<option ID=\"OX\" NAME=\"Bilinmeyen\" PRODUCTORDERID=\"2\"/>"));
}

// A fixed clock, handed to the logic through its `now` hook, so that a due time taken from "now"
// can be compared exactly.
const QDateTime kNow(QDate(2026, 3, 7), QTime(12, 0));

} // namespace

// The hooks set in makeLogic() fill `arrived`, `failures` and `refused`, which tell apart a stored
// order, an import that may be tried again and a message that was turned down. Tests clear them
// before the step they look at.
class PlatformPanelTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        client = std::make_unique<Client>(Peer_Service(peer));
        logic = makeLogic(*ctx, *client);
        // The own price of 12 differs on purpose from the platform's 10.00, so a stored line shows
        // which of the two was used. The joker's 5 is used because the platform sends it with
        // price 0.
        item({.sequence = 501, .code = QStringLiteral("L1"), .price1 = 12, .vat = 8});
        item({.sequence = 502, .code = QStringLiteral("J1"), .price1 = 5, .vat = 0});
        option(501, 1, QStringLiteral("Peynirli"), 1, 1.5);
        option(501, 2, QStringLiteral("Soğansız"), 0, 0);
        // The first number is the kind of relation: 1 for products, 2 for options, 3 for payment
        // types. Option O1 thus means option 1 of item 501, and the platform's payment type "6"
        // means the till's payment method 1.
        for (const auto& [token, code, internal, sub] :
             {std::tuple{1, "P1", 501, 0}, {1, "PJ", 502, 0}, {2, "O1", 501, 1}, {2, "O2", 501, 2}, {3, "6", 1, 0}})
            db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                        "CRF_Internal_SubSequence) VALUES (?, ?, ?, ?)"),
                         {token, QString::fromLatin1(code), internal, sub});
        // Each product offered here has a relation above, as a start with an unrelated product is
        // refused. PX and OX of the sample order are left out of these lists, so they first turn
        // up inside an order.
        peer.products = {{"P1", "Lahmacun", "A", "10", ""}, {"PJ", "Joker", "A", "0", ""}};
        peer.options = {{"O1", "P1", "Peynirli", "1.5", ""}, {"O2", "P1", "Soğansız", "0", ""}};
        peer.paymentTypes = {{"6", "Kredi", "K", ""}};
    }

    // Also used for a second terminal: both logics then report into the same lists, so `arrived`
    // shows the orders of both in the order they came.
    std::unique_ptr<PlatformPanelLogic> makeLogic(TavloContext& c, Client& cl)
    {
        PlatformPanelLogic::Hooks hooks;
        hooks.newOrder = [this](qint32 order, qint32 call) { arrived << std::pair{order, call}; };
        hooks.importFailed = [this] { ++failures; };
        hooks.orderRefused = [this](const QString& reason) { refused << reason; };
        hooks.now = [] { return kNow; };
        return std::make_unique<PlatformPanelLogic>(c, cl, hooks);
    }
    // Turns the recorded requests into short texts: the operation, followed by "=" and the message
    // id when the request carries one. A poll reads "GetMessageV2" and an acknowledgement
    // "MessageSuccessful=m1".
    QStringList asked() const
    {
        QStringList out;
        for (const SoapPeer::Request& r : peer.requests)
            out << r.operation + (r.params.contains(QStringLiteral("messageId")) ? u'=' + r.params.value("messageId") : QString());
        return out;
    }
    // Despite its name this reads any single value as a number; tests use it for a status or a
    // quantity too.
    int count(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds).toInt(); }
    // Tests take 0 as "not stored", which is why they ask for a result above 0 before using it as
    // an order's sequence.
    qint32 orderOf(const QString& platformId)
    {
        return db().scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_ysOrderId = ?"), {platformId}).toInt();
    }

    // Finds the log only in tests that have set the data folder and the program name "Tavlo"
    // themselves.
    QString programLog() const
    {
        QFile f(QDir(ctx->Data_Folder).filePath(QStringLiteral("TAVLO.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Declared ahead of the client and the logic, so it is destroyed after them, as both still
    // refer to it until then.
    SoapPeer peer;
    std::unique_ptr<Client> client;
    std::unique_ptr<PlatformPanelLogic> logic;
    QList<std::pair<qint32, qint32>> arrived;
    int failures = 0;
    QStringList refused;
};

// The net is the total divided by 1 + VAT/100 and rounded to two places; the VAT is total minus
// net and not rounded by itself, so the two parts add up to the total again.
TEST(PlatformPanelAmounts, NetIsRoundedHalfEvenAndVatIsTheRest)
{
    struct Case {
        const char* unit;
        double qty, vat;
        const char *total, *net, *vatAmount;
    };
    // The first case: 2 × 10.00 = 20.00, divided by 1.08 is 18.5185, so the net is 18.52 and the
    // VAT 1.48. The last two cases lie exactly on a half, where rounding half up would give 0.01
    // instead of 0.00 for the first of them.
    const Case cases[] = {{"10.00", 2, 8, "20.00", "18.52", "1.48"},
                          {"5.00", 1, 0, "5.00", "5.00", "0.00"},
                          {"1.08", 1, 8, "1.08", "1.00", "0.08"},
                          {"0.01", 1, 100, "0.01", "0.00", "0.01"}, // 0.005 to even
                          {"0.03", 1, 100, "0.03", "0.02", "0.01"}}; // 0.015 to even
    for (const Case& c : cases) {
        const auto a = PlatformPanelLogic::Amounts_Of(Money::fromString(QLatin1String(c.unit)), c.qty, c.vat);
        EXPECT_EQ(a.total.toString(2), QLatin1String(c.total)) << c.unit;
        EXPECT_EQ(a.net.toString(2), QLatin1String(c.net)) << c.unit;
        EXPECT_EQ(a.vat.toString(2), QLatin1String(c.vatAmount)) << c.unit;
    }
}

TEST_P(PlatformPanelTest, AnOrderWithoutADeliveryTimeIsDueNow)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    QString xml = sampleOrder(QStringLiteral("o-9"), QStringLiteral("m9"));
    xml.remove(QStringLiteral("DELIVERYTIME=\"2026-03-07T13:45:00\" "));
    // Makes sure the text above was really found and removed; if the sample order changes its
    // wording, the test stops here and not at a puzzling hour further down.
    ASSERT_FALSE(xml.contains(QStringLiteral("DELIVERYTIME")));
    peer.queue = {{QStringLiteral("m9"), xml}};
    PlatformAnswers::tick(*logic);
    const qint32 order = orderOf(QStringLiteral("o-9"));
    ASSERT_GT(order, 0);
    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute FROM ORDERS_H "
                                            "WHERE ORH_Sequence = ?"),
                             {order});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(db().dialect().readDate(h.value(0)), kNow.date());
    // The hour and minute are those of kNow, 12:00, where the sample order would have asked for
    // 13:45.
    EXPECT_EQ(h.value(1).toInt(), 12);
    EXPECT_EQ(h.value(2).toInt(), 0);
}

TEST_P(PlatformPanelTest, StartThenPollImportsAnOrderWithLinesAndOptions)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    EXPECT_TRUE(logic->Connected());
    EXPECT_TRUE(logic->Restaurant_Open());
    peer.queue = {{QStringLiteral("m1"), sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1"))}};
    // The start has asked the platform for its lists already. Clearing them leaves the requests of
    // this tick alone in asked().
    peer.requests.clear();
    PlatformAnswers::tick(*logic); // the first tick polls
    // A pass goes on polling until the platform has nothing left: m1 is stored and acknowledged,
    // then the next poll brings an empty message, which is answered with "0" and ends the pass.
    EXPECT_EQ(asked(), (QStringList{"GetMessageV2", "MessageSuccessful=m1", "GetMessageV2", "MessageSuccessful=0"}));
    const qint32 order = orderOf(QStringLiteral("o-1"));
    ASSERT_GT(order, 0);
    ASSERT_EQ(arrived.size(), 1);
    // The hook hands over the order and its call together; the second number is used below to find
    // the call's row.
    EXPECT_EQ(arrived[0].first, order);
    EXPECT_EQ(count(QStringLiteral("SELECT CAL_Call_Type FROM CALLS WHERE CAL_Sequence = ?"), {arrived[0].second}), 3);

    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Type, ORH_Status, ORH_Note, ORH_Order_Total, ORH_Order_VAT, "
                                            "ORH_Grand_Total, ORH_PayMethod, ORH_Target_Hour, ORH_Target_Minute, "
                                            "ORH_Delivery_Address FROM ORDERS_H WHERE ORH_Sequence = ?"),
                             {order});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 3);
    EXPECT_EQ(h.value(1).toInt(), 1);
    // The order note and the payment note share one column, joined with nothing between them.
    EXPECT_EQ(h.value(2).toString(), QStringLiteral("AcısızBozuk para"));
    EXPECT_EQ(Money::fromVariant(h.value(3)).toString(2), QStringLiteral("23.52")); // 18.52 + 5.00 + 0.00
    EXPECT_EQ(Money::fromVariant(h.value(4)).toString(2), QStringLiteral("1.48"));
    EXPECT_EQ(Money::fromVariant(h.value(5)).toString(2), QStringLiteral("25.00"));
    // The platform sent payment type "6"; the relation set up in the fixture turns it into 1.
    EXPECT_EQ(h.value(6).toInt(), 1);
    EXPECT_EQ(h.value(7).toInt(), 13);
    EXPECT_EQ(h.value(8).toInt(), 45);
    EXPECT_EQ(h.value(9).toString(), QStringLiteral("Çiçek Sok. 5"));
    // The query is ended here because an open SELECT can keep a cursor or lock on the connection,
    // in the way of the statements that follow.
    h.finish();

    QStringList lines;
    db().forEachRow(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Unit_Price, ORD_Qty_2, "
                                   "ORD_Total_Price, ORD_Total_VAT, ORD_Unique_Identifier FROM ORDERS_D "
                                   "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                    {order}, [&](const QSqlQuery& q) {
                        lines << QStringLiteral("%1 %2 %3 %4x%5 = %6 / %7")
                                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          Money::fromVariant(q.value(3)).toString(2), q.value(4).toString(),
                                          Money::fromVariant(q.value(5)).toString(2),
                                          Money::fromVariant(q.value(6)).toString(2));
                    });
    // Three ways to fill a line: the related product keeps the platform's price of 10.00 though
    // the item costs 12; the related joker is written as 1 × 5.00 from the own item, not as 3 × 0;
    // the unrelated one gets item 0, no code and the platform's name.
    EXPECT_EQ(lines, (QStringList{"1 501 L1 10.00x2 = 20.00 / 1.48", "2 502 J1 5.00x1 = 5.00 / 0.00",
                                  "3 0 Joker yeni 0.00x1 = 0.00 / 0.00"}));
    QStringList options;
    db().forEachRow(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index, OPR_Description "
                                   "FROM OPROPERTIES WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, "
                                   "OPR_Sub_Sequence"),
                    {order}, [&](const QSqlQuery& q) {
                        options << QStringLiteral("%1.%2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                                    q.value(2).toString(), q.value(3).toString().trimmed());
                    });
    EXPECT_EQ(options, (QStringList{"1.1 1 Peynirli", "1.2 2 Soğansız", "2.1 -1 Bilinmeyen"}));
    // Line identifiers come from the shared generator: no two alike.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT ORD_Unique_Identifier) FROM ORDERS_D WHERE ORD_Sequence = ?"),
                    {order}),
              3);

    // The customer made for the first order is found by its code for the next one.
    peer.queue = {{QStringLiteral("m2"), sampleOrder(QStringLiteral("o-2"), QStringLiteral("m2"))}};
    // A pass is run directly, since a further tick would not poll yet: the first tick has just
    // done so.
    PlatformAnswers::pass(*logic);
    ASSERT_GT(orderOf(QStringLiteral("o-2")), 0);
    // The customer's code is "YS." followed by the platform's customer id, so both orders lead to
    // the same row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = ?"), {QStringLiteral("YS.77")}), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {orderOf("o-1")}),
              db().scalar(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {orderOf("o-2")}));
}

// The order is known by its own id, not by the message's: o-1 comes back under message m9 and must
// keep its sequence and status. Its lines and options are replaced and not added to, and the
// postings made in between stay single.
TEST_P(PlatformPanelTest, AResentOrderIsReplacedOnceWithoutDuplicatePostings)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    peer.queue = {{QStringLiteral("m1"), sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1"))}};
    PlatformAnswers::pass(*logic);
    const qint32 order = orderOf(QStringLiteral("o-1"));
    ASSERT_GT(order, 0);
    // Delivered and posted, with a kitchen snapshot.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {order});
    // Vouchers and stock entries now exist for the order. Their numbers are noted below, so that a
    // second posting by the import would show as a higher count.
    TavloAccounting::Post_Order(db(), TavloAccounting::Environment_Of(*ctx), order);
    db().execute(QStringLiteral("INSERT INTO WORKSHOPLIST (WSL_Order_Sequence, WSL_Sub_Sequence) VALUES (?, 1)"), {order});
    // Cleared as if the call had been seen; the repeated import has to set it to 1 again, which is
    // checked at the end.
    db().execute(QStringLiteral("UPDATE CALLS SET CAL_New_Added = 0 WHERE CAL_Order_Sequence = ?"), {order});
    const int vouchers = count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS"));
    const int fiches = count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D"));
    ASSERT_GT(vouchers, 0);

    arrived.clear();
    peer.queue = {{QStringLiteral("m9"), sampleOrder(QStringLiteral("o-1"), QStringLiteral("m9"))}};
    PlatformAnswers::pass(*logic);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_ysOrderId = 'o-1'")), 1);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0].first, order);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 8);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), vouchers);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), fiches);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WORKSHOPLIST WHERE WSL_Order_Sequence = ?"), {order}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT CAL_New_Added FROM CALLS WHERE CAL_Order_Sequence = ?"), {order}), 1);
    EXPECT_TRUE(peer.queue.isEmpty());
}

// The import is all or nothing: whichever table is out of reach, no order, line, call or customer
// may remain. Without an acknowledgement the platform keeps the message, so the order is not lost.
TEST_P(PlatformPanelTest, AFailedStatementLeavesNoHalfOrderAndNoAcknowledgement)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // Each table missing makes a different statement of the import fail.
    for (const char* table : {"CROSSREFS", "ORDERS_D", "OPROPERTIES", "CALLS"}) {
        const QString name = QLatin1String(table);
        // Renaming, unlike dropping, lets the same table come back with its structure and rows for
        // the next round.
        db().execute(QStringLiteral("ALTER TABLE ") + name + QStringLiteral(" RENAME TO GONE_") + name);
        peer.queue = {{QStringLiteral("m1"), sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1"))}};
        peer.requests.clear();
        failures = 0;
        EXPECT_FALSE(PlatformAnswers::poll(*logic)) << table;
        // The table has to be back before the checks below, as some of them count rows in the very
        // table that was moved away.
        db().execute(QStringLiteral("ALTER TABLE GONE_") + name + QStringLiteral(" RENAME TO ") + name);
        EXPECT_EQ(failures, 1) << table;
        // The poll is the one request made: there is no acknowledgement and no second poll after
        // the failure.
        EXPECT_EQ(asked(), QStringList{"GetMessageV2"}) << table;
        EXPECT_EQ(peer.queue.size(), 1) << table;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), 0) << table;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 0) << table;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 0) << table;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'YS.77'")), 0) << table;
    }
    EXPECT_TRUE(arrived.isEmpty());
    // Sent again, it is stored.
    PlatformAnswers::pass(*logic);
    EXPECT_GT(orderOf(QStringLiteral("o-1")), 0);
    EXPECT_TRUE(peer.queue.isEmpty());
}

// Here the two terminals poll one after the other; the case of truly simultaneous imports is
// tested with two processes further down.
TEST_P(PlatformPanelTest, TwoTerminalsPollingOneMessageMakeOneOrder)
{
    auto other = std::make_unique<TavloContext>();
    other->DB_Connection = testDb().openAnother();
    // The second terminal works with the same profile and differs by its name, its connection and
    // its client.
    other->Profile = ctx->Profile;
    other->Terminal_ID = QStringLiteral("KASA2");
    Client otherClient(Peer_Service(peer));
    auto second = makeLogic(*other, otherClient);
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    ASSERT_EQ(PlatformAnswers::start(*second), PlatformPanelLogic::Start_Result::Started);
    // The first terminal's acknowledgement is lost: the platform hands the message on.
    peer.queue = {{QStringLiteral("m1"), sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1"))}};
    // The fault hits the acknowledgement and not the poll, so the order is already stored when the
    // message stays in the queue for the second terminal.
    peer.answers[QStringLiteral("MessageSuccessful")] = SoapPeer::Answer::Fault500;
    PlatformAnswers::poll(*logic);
    peer.answers.clear();
    PlatformAnswers::poll(*second);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_ysOrderId = 'o-1'")), 1);
    // Three lines and not six: the second import replaced the lines of the first.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'YS.77'")), 1);
    EXPECT_TRUE(peer.queue.isEmpty());
    // Both terminals tell of an arrival, and both name the same order.
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_EQ(arrived[0].first, arrived[1].first);
}

// Two counters are followed here: one decides which tick polls, the other counts the watchdog's
// ticks since the platform last answered and drops the link when it grows too high.
TEST_P(PlatformPanelTest, TicksPollAndTheWatchdogFollowsTheExchanges)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // Counts the polls since the requests were last cleared, leaving out acknowledgements and
    // state questions.
    const auto polls = [this] { return asked().filter(QStringLiteral("GetMessageV2")).size(); };
    peer.requests.clear();
    PlatformAnswers::tick(*logic);
    EXPECT_EQ(polls(), 1);
    // An empty message is acknowledged with "0".
    EXPECT_TRUE(asked().contains(QStringLiteral("MessageSuccessful=0")));
    // After the poll of the first tick, 60 ticks pass quietly and the next one polls, so the polls
    // lie 61 ticks apart.
    for (int i = 0; i < 60; ++i)
        PlatformAnswers::tick(*logic);
    EXPECT_EQ(polls(), 1);
    PlatformAnswers::tick(*logic);
    EXPECT_EQ(polls(), 2);

    // Every request fails: 120 ticks keep the link, the 121st drops it.
    peer.answers[QStringLiteral("GetMessageV2")] = SoapPeer::Answer::Fault500;
    for (int i = 0; i < 120; ++i)
        logic->Watchdog_Tick();
    EXPECT_TRUE(logic->Connected());
    logic->Watchdog_Tick();
    EXPECT_FALSE(logic->Connected());
    // A pass that gets no answer must not bring the link back by itself.
    PlatformAnswers::pass(*logic);
    EXPECT_FALSE(logic->Connected());
    // Without a link the status change is not even tried, and the caller learns this from the
    // result.
    EXPECT_EQ(PlatformAnswers::orderStatus(*logic, QStringLiteral("o-1"), 2), PlatformPanelLogic::kNotSent);
    peer.answers.clear();
    // One answered pass is enough to restore the link and to set the watchdog back to 0, without a
    // new start.
    PlatformAnswers::pass(*logic);
    EXPECT_TRUE(logic->Connected());
    EXPECT_EQ(logic->watchdogCounter(), 0);
}

TEST_P(PlatformPanelTest, StateEverySixthPassKeepsTheLastKnownOnFailure)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    const auto questions = [this] { return asked().filter(QStringLiteral("IsRestaurantOpen")).size(); };
    peer.requests.clear();
    // Closed at the platform while the logic still has "open" from the start, so the change can be
    // seen only after the question has been asked.
    peer.restaurantOpen = false;
    // Six rounds of 61 ticks hold six polls, 366 ticks in all. The state question goes along with
    // one of them, so exactly one is expected.
    for (int pass = 0; pass < 6; ++pass)
        for (int i = 0; i < 61; ++i)
            PlatformAnswers::tick(*logic);
    EXPECT_EQ(questions(), 1);
    EXPECT_FALSE(logic->Restaurant_Open());
    PlatformAnswers::setState(*logic, 0);
    EXPECT_TRUE(logic->Restaurant_Open());
    // A state question that fails is no news: the restaurant stays open as last known instead of
    // being shown as closed.
    peer.answers[QStringLiteral("IsRestaurantOpen")] = SoapPeer::Answer::Fault500;
    PlatformAnswers::queryState(*logic);
    EXPECT_TRUE(logic->Restaurant_Open());
    peer.answers.clear();
    // Button 2 stands for too much demand at the platform. The result 1 is success, and the
    // restaurant then counts as closed while the link stays up.
    EXPECT_EQ(PlatformAnswers::setState(*logic, 2), 1);
    EXPECT_FALSE(logic->Restaurant_Open());
    EXPECT_TRUE(logic->Connected());
    EXPECT_EQ(peer.requests.last().params.value(QStringLiteral("restaurantState")), QStringLiteral("HugeDemand"));
}

TEST_P(PlatformPanelTest, OrderStatusesMapToPlatformStates)
{
    // Not started: nothing is sent and the caller must not confirm.
    EXPECT_EQ(PlatformAnswers::orderStatus(*logic, QStringLiteral("o-1"), 2), PlatformPanelLogic::kNotSent);
    EXPECT_TRUE(peer.requests.isEmpty());
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    struct Case {
        int status;
        // A null state marks a status for which no request may be sent; a null reason goes with
        // it.
        const char *state, *reason;
        int result;
    };
    // Statuses 2, 4, 8 and 9 have a platform state, and 9 also carries a reason text. For 3 and 1
    // the result is 1 as well, so the caller may go on although the platform was told nothing.
    const Case cases[] = {{2, "Accepted", "", 1},        {4, "OnDelivery", "", 1}, {8, "Delivered", "", 1},
                          {9, "Cancelled", "Sipariş Müşteri Tarafından İptal Edildi/Reddedildi", 1},
                          {3, nullptr, nullptr, 1},      {1, nullptr, nullptr, 1}};
    for (const Case& c : cases) {
        peer.requests.clear();
        EXPECT_EQ(PlatformAnswers::orderStatus(*logic, QStringLiteral("o-1"), c.status), c.result) << c.status;
        // This check also protects the lines below, which would otherwise build strings from a
        // null pointer and read the first entry of an empty list.
        if (!c.state) {
            EXPECT_TRUE(peer.requests.isEmpty()) << c.status;
            continue;
        }
        ASSERT_EQ(peer.requests.size(), 1);
        EXPECT_EQ(peer.requests[0].params.value(QStringLiteral("orderState")), QLatin1String(c.state));
        EXPECT_EQ(peer.requests[0].params.value(QStringLiteral("reason")), QString::fromUtf8(c.reason));
    }
    // A request that was sent and failed is reported as kRequestFailed, not as the kNotSent of a
    // logic without a link.
    peer.answers[QStringLiteral("UpdateOrder")] = SoapPeer::Answer::Fault500;
    EXPECT_EQ(PlatformAnswers::orderStatus(*logic, QStringLiteral("o-1"), 2), kRequestFailed);
}

TEST_P(PlatformPanelTest, StartRefusals)
{
    struct Case {
        const char* name;
        // Spoils one thing in the client or the peer just before the start; the loop puts
        // everything back afterwards, so each case has a single cause.
        std::function<void()> arrange;
        PlatformPanelLogic::Start_Result result;
    };
    const Case cases[] = {
        {"no password", [this] { client->service().password.clear(); }, PlatformPanelLogic::Start_Result::Not_Configured},
        {"fault", [this] { peer.answers[QStringLiteral("GetMenu")] = SoapPeer::Answer::Fault500; },
         PlatformPanelLogic::Start_Result::No_Link},
        {"garbage", [this] { peer.answers[QStringLiteral("GetMenu")] = SoapPeer::Answer::Garbage; },
         PlatformPanelLogic::Start_Result::No_Link},
        {"unrelated", [this] { peer.products.append({"PZ", "Yeni", "A", "1", ""}); },
         PlatformPanelLogic::Start_Result::Unrelated},
        {"payment types", [this] { peer.answers[QStringLiteral("GetPaymentTypes")] = SoapPeer::Answer::Fault500; },
         PlatformPanelLogic::Start_Result::No_Payment_Types},
    };
    for (const Case& c : cases) {
        // These copies are needed because some cases change the service settings or the product
        // list, which clearing the peer's answers would not restore.
        const Service kept = client->service();
        const auto products = peer.products;
        c.arrange();
        peer.requests.clear();
        EXPECT_EQ(PlatformAnswers::start(*logic), c.result) << c.name;
        EXPECT_FALSE(logic->Connected()) << c.name;
        // A refused start must leave the timers off; otherwise a logic that is not connected would
        // begin to poll.
        EXPECT_FALSE(logic->Timers_On()) << c.name;
        client->service() = kept;
        peer.products = products;
        peer.answers.clear();
    }
    // After all the refusals a normal start still works, so none of them leaves a state behind
    // that blocks it. A second start is then told that it is already running.
    EXPECT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    EXPECT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Already);
}

// The relations of a long order are read in slices: no statement passes the engines' limits.
TEST_P(PlatformPanelTest, ALongOrderFindsEveryRelation)
{
    Platform_Order o;
    o.Id = QStringLiteral("long");
    for (int i = 0; i < 1200; ++i) {
        Platform_Order_Product p;
        // Every odd index is the related product, the even ones have ids of their own without a
        // relation: 600 of the 1200 lines must find item 501.
        p.Id = i % 2 ? QStringLiteral("P1") : QStringLiteral("NONE%1").arg(i);
        p.Name = QStringLiteral("Ürün");
        p.Price = Money::fromInt(1);
        p.Quantity = 1;
        p.OrderIndex = QString::number(i + 1);
        o.Products.append(p);
        Platform_Order_Option op;
        op.Id = QStringLiteral("O1");
        // Matches the line's OrderIndex of i + 1, which gives each of the 1200 lines one option.
        op.ProductOrderId = qint16(i + 1);
        o.Options.append(op);
    }
    o.Products.append(Platform_Order_Product());
    o.Options.append(Platform_Order_Option());
    // The order is placed where a received message would end up and the import is called directly,
    // so neither a start nor the peer takes part.
    client->Received_Platform_Order = o;
    const qint32 order = logic->Import_Platform_Order();
    ASSERT_GT(order, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Item_Sequence = 501"),
                    {order}),
              600);
    // Options are matched by themselves: all 1200 are found, including those on the lines whose
    // product has no relation.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = ? AND OPR_Property_Index = 1"),
                    {order}),
              1200);
}

// An order of one line, qty × 40.00 of the related item, for a platform customer of its own.
QString oneLineOrder(const QString& id, const QString& messageId, const QString& customerId, const QString& name, int qty)
{
    // The total follows from the quantity, so 2 pieces give 80. There is no delivery time, which
    // makes the order due at the clock's "now".
    return orderXml(QStringLiteral("ID=\"%1\" MESSAGEID=\"%2\" CUSTOMERID=\"%3\" CUSTOMERNAME=\"%4\" ADDRESS=\"Moda\" "
                                   "PAYMENTMETHODID=\"6\" ORDERTOTAL=\"%5\"")
                        .arg(id, messageId, customerId, name)
                        .arg(qty * 40),
                    QStringLiteral("<product ID=\"P1\" NAME=\"Lahmacun\" PRICE=\"40.00\" QUANTITY=\"%1\" ORDERINDEX=\"1\"/>")
                        .arg(qty));
}

// Two ids that share their first 16 characters are two orders, each with its own customer and
// lines, and each message is acknowledged only after its order was stored.
TEST_P(PlatformPanelTest, LongIdsSharingTheirStartAreTwoOrders)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // Both ids begin with "LONGPLATFORMID-0", which is 16 characters, and differ in the last digit
    // alone. A comparison or a column that cut them there would merge the two orders.
    const QString first = QStringLiteral("LONGPLATFORMID-000001"), second = QStringLiteral("LONGPLATFORMID-000002");
    peer.queue = {{QStringLiteral("m1"), oneLineOrder(first, QStringLiteral("m1"), QStringLiteral("101"),
                                                      QStringLiteral("Uzun Kimlik 1"), 1)},
                  {QStringLiteral("m2"), oneLineOrder(second, QStringLiteral("m2"), QStringLiteral("102"),
                                                      QStringLiteral("Uzun Kimlik 2"), 2)}};
    peer.requests.clear();
    // What the peer had been asked when each order was stored.
    QList<QStringList> askedWhenStored;
    PlatformPanelLogic::Hooks hooks;
    // The copy of the requests is taken at the moment the hook runs, so it shows whether the
    // acknowledgement went out before or after the order was stored.
    hooks.newOrder = [&](qint32, qint32) { askedWhenStored << asked(); };
    hooks.now = [] { return kNow; };
    // A second logic on the same client and context, because the fixture's hooks do not record the
    // requests.
    PlatformPanelLogic watched(*ctx, *client, hooks);
    watched.ysClearWDT();
    PlatformAnswers::pass(watched);

    // Every order is acknowledged before the next poll, and the third poll finds the queue empty.
    EXPECT_EQ(asked(), (QStringList{"GetMessageV2", "MessageSuccessful=m1", "GetMessageV2", "MessageSuccessful=m2",
                                    "GetMessageV2", "MessageSuccessful=0"}));
    ASSERT_EQ(askedWhenStored.size(), 2);
    EXPECT_EQ(askedWhenStored[0], QStringList{"GetMessageV2"});
    // When the second order is stored, m1 has been acknowledged and m2 has not.
    EXPECT_EQ(askedWhenStored[1], (QStringList{"GetMessageV2", "MessageSuccessful=m1", "GetMessageV2"}));
    EXPECT_TRUE(peer.queue.isEmpty());

    struct Expected {
        QString id, code, name;
        int qty;
        const char* total;
    };
    // The stored names are in capitals by Turkish rules, so "Kimlik" becomes "KİMLİK" with dotted
    // capitals.
    const Expected orders[] = {{first, QStringLiteral("YS.101"), QStringLiteral("UZUN KİMLİK 1"), 1, "40.00"},
                               {second, QStringLiteral("YS.102"), QStringLiteral("UZUN KİMLİK 2"), 2, "80.00"}};
    for (const Expected& e : orders) {
        const qint32 order = orderOf(e.id);
        ASSERT_GT(order, 0) << e.id.toStdString();
        QSqlQuery q = db().query(QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, ORH_Grand_Total FROM ORDERS_H "
                                                "INNER JOIN CUSTOMERS ON CST_Sequence = ORH_Customer WHERE ORH_Sequence = ?"),
                                 {order});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), e.code);
        EXPECT_EQ(q.value(1).toString().trimmed(), e.name);
        EXPECT_EQ(Money::fromVariant(q.value(2)).toString(2), QLatin1String(e.total));
        q.finish();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), e.qty);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), 2);

    // The first sent again stays one order.
    peer.queue = {{QStringLiteral("m3"), oneLineOrder(first, QStringLiteral("m3"), QStringLiteral("101"),
                                                      QStringLiteral("Uzun Kimlik 1"), 1)}};
    PlatformAnswers::pass(watched);
    EXPECT_TRUE(peer.queue.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), 2);
    // The hook runs for the repeated order too, the third time in all, while the number of orders
    // stays at 2.
    EXPECT_EQ(askedWhenStored.size(), 3);
}

// An order that can never be stored as itself writes nothing, is said once with its reason (the
// log and the box) and is acknowledged, so that the orders behind it come in the same pass. A
// message that does not name itself cannot be acknowledged: said once, it holds the pass.
TEST_P(PlatformPanelTest, OrdersRefusedForGoodAreSaidOnceAndDoNotHoldTheOthers)
{
    ctx->Data_Folder = icons.path();
    ctx->Executable_Name = QStringLiteral("Tavlo");
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // W and 63 nines make 64 characters, the full width of the column. One more character, in the
    // cases below, is refused.
    const QString widest = QStringLiteral("W") + QString(63, u'9');
    peer.queue = {{QStringLiteral("m1"), oneLineOrder(QStringLiteral("o-1"), QStringLiteral("m1"), QStringLiteral("77"),
                                                      QStringLiteral("Ayşe"), 1)},
                  {QStringLiteral("m2"), oneLineOrder(widest, QStringLiteral("m2"), QStringLiteral("78"),
                                                      QStringLiteral("Geniş"), 1)}};
    PlatformAnswers::pass(*logic);
    ASSERT_TRUE(peer.queue.isEmpty()) << programLog().toStdString();
    // The whole width of the column takes an id whole, on both engines.
    EXPECT_GT(orderOf(widest), 0);

    struct Case {
        const char* name;
        QString id, customerId;
        const char* logged;
    };
    const Case cases[] = {
        {"longer than the column", widest + u'0', QStringLiteral("79"), "karakterden uzun"},
        {"empty", QString(), QStringLiteral("79"), "Id boş"},
        {"stored for another customer", QStringLiteral("o-1"), QStringLiteral("79"), "başka bir siparişte kayıtlı"},
    };
    int next = 10;
    for (const Case& c : cases) {
        const QString behind = QStringLiteral("b-%1").arg(next++);
        // A copy of all rows before the refusal, against which the whole database is compared
        // afterwards.
        const QString stored = dumpAllRows(db());
        // Cleared once for both rounds, so that a second notice in round 1 would show as a size of
        // 2.
        refused.clear();
        failures = 0;
        for (int round = 0; round < 2; ++round) {
            // Alone first: nothing of it is written. Then the platform sends it again with an
            // order behind it: it is not said again, and the order behind it is taken.
            peer.queue = {{QStringLiteral("m9"), oneLineOrder(c.id, QStringLiteral("m9"), c.customerId,
                                                              QStringLiteral("Başka"), 3)}};
            if (round == 1)
                peer.queue.append({QStringLiteral("m-") + behind,
                                   oneLineOrder(behind, QStringLiteral("m-") + behind, QStringLiteral("80"),
                                                QStringLiteral("Arkada"), 1)});
            peer.requests.clear();
            arrived.clear();
            PlatformAnswers::pass(*logic);
            EXPECT_TRUE(peer.queue.isEmpty()) << c.name << round;
            // Just the first two requests are compared, since round 1 goes on with the order
            // behind; what matters is that the refused message is acknowledged at once.
            EXPECT_EQ(asked().first(2), (QStringList{"GetMessageV2", "MessageSuccessful=m9"})) << c.name << round;
            // The round number is also the expected count: nothing arrives in round 0, and one
            // order, the one behind, in round 1.
            EXPECT_EQ(arrived.size(), round) << c.name;
            // In round 1 the order behind is stored and changes the tables, so the comparison
            // makes sense for round 0 alone.
            if (round == 0)
                EXPECT_EQ(dumpAllRows(db()), stored) << c.name;
        }
        EXPECT_GT(orderOf(behind), 0) << c.name;
        ASSERT_EQ(refused.size(), 1) << c.name;
        EXPECT_TRUE(refused[0].contains(QString::fromUtf8(c.logged))) << c.name << refused[0].toStdString();
        // "yeniden" means "again": the notice must not promise another try for an order that is
        // refused for good.
        EXPECT_FALSE(refused[0].contains(QStringLiteral("yeniden"))) << c.name;
        EXPECT_EQ(failures, 0) << c.name;
        // Counted over both rounds, so the log too says it a single time.
        EXPECT_EQ(programLog().count(QString::fromUtf8(c.logged)), 1) << c.name << programLog().toStdString();
    }

    // Without its message id it cannot be acknowledged: the platform keeps it in front, and
    // it is said once however often it comes.
    refused.clear();
    // Both the order id and the message id are empty, which leaves nothing to acknowledge it by.
    QString nameless = oneLineOrder(QString(), QString(), QStringLiteral("79"), QStringLiteral("Adsız"), 1);
    peer.queue = {{QString(), nameless},
                  {QStringLiteral("m-b"), oneLineOrder(QStringLiteral("b-1"), QStringLiteral("m-b"), QStringLiteral("81"),
                                                       QStringLiteral("Arkada"), 1)}};
    for (int round = 0; round < 3; ++round) {
        peer.requests.clear();
        PlatformAnswers::pass(*logic);
        // Each pass ends after the one poll. Polling on would bring the same message again and
        // again, since it stays in front.
        EXPECT_EQ(asked(), QStringList{"GetMessageV2"}) << round;
    }
    EXPECT_EQ(peer.queue.size(), 2);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(failures, 0);
}

// A quantity, price or total outside its column refuses the whole order: nothing is written, the
// log and the box name the number, and the message is acknowledged.
TEST_P(PlatformPanelTest, OrdersWithNumbersOutsideTheirColumnsAreRefused)
{
    ctx->Data_Folder = icons.path();
    ctx->Executable_Name = QStringLiteral("Tavlo");
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    const QString stored = dumpAllRows(db());
    // A 1 followed by 40 zeros, far beyond the columns for quantity, price and total.
    const QString huge = QStringLiteral("1") + QString(40, u'0');
    struct Case {
        QString total, price, quantity;
        // Compared as a part of the log text, so for the huge number its beginning is enough.
        const char* logged;
    };
    // The quantity must be above 0 and below 10000, and four decimals are too many for it; a price
    // with five decimals is refused as well. "nan" is in the list because it can be read as a
    // floating-point number and then fails every ordinary comparison.
    const Case cases[] = {
        {"40", "40.00", "-5", "QUANTITY=-5"},
        {"40", "40.00", "0", "QUANTITY=0"},
        {"40", "40.00", "nan", "QUANTITY=nan"},
        {"40", "40.00", "10000", "QUANTITY=10000"},
        {"40", "40.00", huge, "QUANTITY=1000000000"},
        {"40", "40.00", "1.0005", "QUANTITY=1.0005"},
        {"40", QStringLiteral("-") + huge, "1", "PRICE=-1000000000"}, // a discount line may be negative, not this
        {"40", huge, "1", "PRICE=1000000000"},
        {"40", "40.00001", "1", "PRICE=40.00001"},
        {huge, "40.00", "1", "ORDERTOTAL=1000000000"},
    };
    for (const Case& c : cases) {
        const QString xml = orderXml(QStringLiteral("ID=\"n-1\" MESSAGEID=\"m9\" CUSTOMERID=\"90\" CUSTOMERNAME=\"Sayı\" "
                                                    "ADDRESS=\"Moda\" PAYMENTMETHODID=\"6\" ORDERTOTAL=\"%1\"")
                                         .arg(c.total),
                                     QStringLiteral("<product ID=\"P1\" NAME=\"Lahmacun\" PRICE=\"%1\" QUANTITY=\"%2\" "
                                                    "ORDERINDEX=\"1\"/>")
                                         .arg(c.price, c.quantity));
        peer.queue = {{QStringLiteral("m9"), xml}};
        failures = 0;
        refused.clear();
        arrived.clear();
        // Refused for good: acknowledged, so that what follows may come.
        EXPECT_TRUE(PlatformAnswers::poll(*logic)) << c.logged;
        EXPECT_TRUE(peer.queue.isEmpty()) << c.logged;
        EXPECT_EQ(failures, 0) << c.logged;
        EXPECT_EQ(refused.size(), 1) << c.logged;
        EXPECT_TRUE(arrived.isEmpty()) << c.logged;
        // The number at fault may sit in a line, so comparing all tables also shows that no header
        // or customer was written ahead of it.
        EXPECT_EQ(dumpAllRows(db()), stored) << c.logged;
        EXPECT_TRUE(programLog().contains(QStringLiteral("n-1 geçersiz sayı içeriyor : ") + QString::fromUtf8(c.logged)))
            << c.logged << programLog().toStdString();
    }
    // The same order with good numbers is taken.
    peer.queue = {{QStringLiteral("m9"), oneLineOrder(QStringLiteral("n-1"), QStringLiteral("m9"), QStringLiteral("90"),
                                                      QStringLiteral("Sayı"), 2)}};
    // The id n-1 was refused in every case above and is accepted now, so a refusal is not held
    // against the id.
    EXPECT_TRUE(PlatformAnswers::poll(*logic));
    EXPECT_GT(orderOf(QStringLiteral("n-1")), 0);
}

// A reply or order message refused (entities nested in a DTD, too many attributes on one
// element, too large) is neither stored nor acknowledged: the platform keeps it, and every later
// order waits behind it. The program's log says why at each pass, the till says it once with the
// orders waiting behind it, the pass ends on it instead of asking again at once, and the next
// pass asks for it again.
TEST_P(PlatformPanelTest, RefusedMessagesAreLoggedAndKeptByThePlatform)
{
    ctx->Data_Folder = icons.path();
    ctx->Executable_Name = QStringLiteral("Tavlo");
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // a0 is "ha" and each further entity repeats the one before ten times, so &a9; would unfold to
    // a billion times "ha", two billion characters, from a message of a few hundred bytes.
    QByteArray dtd = "<!DOCTYPE orders [<!ENTITY a0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY a" + QByteArray::number(i) + " \"" + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    dtd += "]>";
    const QString order = sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1"));
    QString nested = order;
    // The entity is put into the customer's name, so a reader that unfolded it would meet the full
    // size as soon as it read the order's attributes.
    nested.replace(QStringLiteral("<orders>"), QString::fromLatin1(dtd) + QStringLiteral("<orders>"))
        .replace(QStringLiteral("CUSTOMERNAME=\"Ayşe Yılmaz\""), QStringLiteral("CUSTOMERNAME=\"&a9;\""));
    QByteArray envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + dtd;
    // The name in a DOCTYPE is that of the document's root element, which is a different one in
    // the envelope than in the order message.
    envelope.replace("DOCTYPE orders", "DOCTYPE soap:Envelope");
    envelope += "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                "<GetMessageV2Response xmlns=\"http://peer.test/\"><GetMessageV2Result>&a9;</GetMessageV2Result>"
                "</GetMessageV2Response></soap:Body></soap:Envelope>";
    QString crowded = order;
    QString attributes;
    // The loop runs up to and including the limit, which makes one attribute more than allowed
    // even before the product's own are counted.
    for (int i = 0; i <= BoundedXmlReader::kMaxAttributes; ++i)
        attributes += QStringLiteral("A%1=\"%1\" ").arg(i);
    crowded.replace(QStringLiteral("<product ID=\"P1\""), QStringLiteral("<product ") + attributes + QStringLiteral("ID=\"P1\""));
    struct Case {
        const char* name;
        QString message;         // queued
        bool rawEnvelope;        // the reply itself carries the DTD
        // 64ll << 20 is 64 MiB. The last case sets 1000 bytes, which an ordinary order already
        // exceeds, so no huge reply has to be built.
        qint64 cap;
        const char* logged;
    };
    const Case cases[] = {
        {"entities nested in the reply", order, true, 64ll << 20, "DTD içeriyor, okunmadı"},
        {"entities nested in the order message", nested, false, 64ll << 20, "sipariş mesajı DTD içeriyor, okunmadı"},
        {"too many attributes on one element", crowded, false, 64ll << 20, "nitelikten fazlası var, okunmadı"},
        {"a reply over the limit", order, false, 1000, "yanıt 1000 bayt sınırını aşıyor, okunmadı"},
    };
    const QString stored = dumpAllRows(db());
    for (const Case& c : cases) {
        peer.queue = {{QStringLiteral("m1"), c.message}};
        peer.answers.clear();
        if (c.rawEnvelope) {
            peer.answers.insert(QStringLiteral("GetMessageV2"), SoapPeer::Answer::Raw);
            peer.rawReply = envelope;
        }
        client->service().maxReplyBytes = c.cap;
        peer.requests.clear();
        failures = 0;
        refused.clear();
        // The log is removed for each case, so the counts below belong to this case's two passes.
        QFile::remove(QDir(ctx->Data_Folder).filePath(QStringLiteral("TAVLO.LOG")));
        for (int pass = 0; pass < 2; ++pass) {
            PlatformAnswers::pass(*logic);
            // One poll and no acknowledgement: the pass stops at the message it could not read.
            EXPECT_EQ(asked(), QStringList{"GetMessageV2"}) << c.name;
            peer.requests.clear();
        }
        EXPECT_EQ(peer.queue.size(), 1) << c.name;
        EXPECT_TRUE(arrived.isEmpty()) << c.name;
        // Said once, with the reason and the orders waiting behind it.
        ASSERT_EQ(refused.size(), 1) << c.name;
        // The notice holds the reason and then says that the later orders are waiting, so the till
        // knows that more than this one message is affected.
        EXPECT_TRUE(refused[0].contains(QString::fromUtf8(c.logged))) << c.name;
        EXPECT_TRUE(refused[0].endsWith(QStringLiteral("Platformun sonraki siparişleri, platform bu okunamayan mesajı "
                                                       "kaldırana kadar onun arkasında bekliyor ve alınamıyor.")))
            << c.name << refused[0].toStdString();
        EXPECT_EQ(failures, 0) << c.name; // no promise that asking again brings it
        EXPECT_EQ(dumpAllRows(db()), stored) << c.name;
        const QString log = programLog();
        const QString line = QStringLiteral("Yemek Sepeti mesajı reddedildi ve onaylanmadı : ");
        EXPECT_TRUE(log.contains(line)) << c.name << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << c.name << log.toStdString();
        EXPECT_EQ(log.count(line), 2) << c.name << log.toStdString(); // at each pass
        // The log gives the reason without quoting the message: neither its entity declarations
        // nor the customer's name may appear there.
        EXPECT_FALSE(log.contains(QStringLiteral("ENTITY"))) << c.name;
        EXPECT_FALSE(log.contains(QStringLiteral("Ayşe"))) << c.name;
    }
    // Readable again, the kept message is stored and acknowledged by the next pass.
    peer.queue = {{QStringLiteral("m1"), order}};
    peer.answers.clear();
    client->service().maxReplyBytes = 64ll << 20;
    PlatformAnswers::pass(*logic);
    EXPECT_GT(orderOf(QStringLiteral("o-1")), 0);
    EXPECT_TRUE(peer.queue.isEmpty());
}

// A readable message without an order is answered "0", as "no message", never by its own id:
// the platform keeps it in front and the orders behind it wait. That is not silent: the till says
// it once with the orders waiting behind it, the program's log at each pass. Once the platform
// drops it, the order behind it is taken and acknowledged in the next pass.
TEST_P(PlatformPanelTest, AMessageWithoutAnOrderIsSaidOnceAndTheOrderBehindItComesWhenItIsGone)
{
    ctx->Data_Folder = icons.path();
    ctx->Executable_Name = QStringLiteral("Tavlo");
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // Well-formed and with a MESSAGEID, but without an order element, so reading it succeeds and
    // yields nothing to store.
    const QString notice = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><orders><notice MESSAGEID=\"n-1\" "
                                          "TEXT=\"Bakım çalışması\"/></orders>");
    peer.queue = {{QStringLiteral("n-1"), notice}, {QStringLiteral("m1"), sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1"))}};
    const QString stored = dumpAllRows(db());
    for (int pass = 0; pass < 2; ++pass) {
        peer.requests.clear();
        PlatformAnswers::pass(*logic);
        // Acknowledged as "0" and not as n-1, so the notice stays in front; the pass ends there
        // instead of polling it again.
        EXPECT_EQ(asked(), (QStringList{"GetMessageV2", "MessageSuccessful=0"})) << pass;
    }
    EXPECT_EQ(peer.queue.size(), 2);
    EXPECT_TRUE(arrived.isEmpty());
    EXPECT_EQ(dumpAllRows(db()), stored);
    EXPECT_TRUE(logic->Connected()); // the platform answers
    // The message's own id is part of the text, so the till and the log say which message is in
    // the way.
    const QString line = QStringLiteral("Yemek Sepeti mesajında sipariş yok, onaylanmadı (mesaj n-1)");
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0], line + QStringLiteral("\r\n\r\nPlatformun sonraki siparişleri, platform bu mesajı kaldırana "
                                                "kadar onun arkasında bekliyor ve alınamıyor."));
    // The log has it twice, once for each pass, while the till was told a single time.
    EXPECT_EQ(programLog().count(line), 2); // at each pass

    // The platform drops it: the order behind it comes.
    peer.queue.removeFirst();
    peer.requests.clear();
    PlatformAnswers::pass(*logic);
    EXPECT_EQ(asked().mid(0, 2), (QStringList{"GetMessageV2", "MessageSuccessful=m1"}));
    EXPECT_GT(orderOf(QStringLiteral("o-1")), 0);
    EXPECT_EQ(arrived.size(), 1);
    EXPECT_TRUE(peer.queue.isEmpty());
    EXPECT_EQ(refused.size(), 1);

    // An empty message is no message: nothing is said.
    peer.queue = {{QStringLiteral("e-1"), QString()}};
    PlatformAnswers::pass(*logic);
    EXPECT_EQ(refused.size(), 1);
}

// Names and addresses from the platform are stored on one line; call cards and lists show one.
TEST_P(PlatformPanelTest, NamesAndAddressesAreStoredOnOneLine)
{
    ASSERT_EQ(PlatformAnswers::start(*logic), PlatformPanelLogic::Start_Result::Started);
    // Character references: an attribute's own line breaks would reach the reader as blanks.
    peer.queue = {{QStringLiteral("m1"),
                   orderXml(QStringLiteral("ID=\"o-1\" MESSAGEID=\"m1\" CUSTOMERID=\"77\" CUSTOMERNAME=\"Ayşe&#13;&#10;Yılmaz\" "
                                           "ADDRESS=\" Çiçek Sok.&#13;&#10;&#13;&#10;No 5 \" "
                                           "ADDRESSDESCRIPTION=\"Kapı&#9;zili&#10;bozuk\" ORDERNOTE=\"Acısız&#13;&#10;\" "
                                           "PAYMENTNOTE=\"&#10;Bozuk para\" PAYMENTMETHODID=\"6\" ORDERTOTAL=\"40\""),
                            QStringLiteral("<product ID=\"P1\" NAME=\"Lahmacun\" PRICE=\"40.00\" QUANTITY=\"1\" ORDERINDEX=\"1\"/>"))}};
    PlatformAnswers::pass(*logic);
    const qint32 order = orderOf(QStringLiteral("o-1"));
    ASSERT_GT(order, 0);
    // Reads the customer's columns and the order's together, as the same address is stored in
    // both, under different rules.
    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Name, CST_Invoice_Address, CST_Distinc_Address, CST_Path_Defination, "
                                            "ORH_Delivery_Address, ORH_Address_Description, ORH_Note FROM ORDERS_H "
                                            "INNER JOIN CUSTOMERS ON CST_Sequence = ORH_Customer WHERE ORH_Sequence = ?"),
                             {order});
    ASSERT_TRUE(q.next());
    QStringList values;
    // Blanks at the end are cut off, so a column that pads its text does not disturb the
    // comparison.
    for (int i = 0; i < 7; ++i)
        values << Texts::rightTrimmed(q.value(i).toString());
    // The customer's name and addresses upper-cased with Turkish rules, as every platform customer.
    EXPECT_EQ(values, (QStringList{"AYŞE YILMAZ", "Çiçek Sok. No 5", "ÇİÇEK SOK. NO 5", "KAPI ZİLİ BOZUK", "Çiçek Sok. No 5",
                                   "Kapı zili bozuk", "Acısız Bozuk para"}));
}

// Both processes import at the same time on connections of their own, so no state inside one
// program can keep them apart; only what they do in the database can.
TEST_P(PlatformPanelTest, TwoProcessesImportingOneOrderMakeOne)
{
    const QString message = icons.filePath(QStringLiteral("order.xml"));
    {
        // The inner block closes the file, so the text is fully written before the workers open
        // it.
        QFile f(message);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sampleOrder(QStringLiteral("o-1"), QStringLiteral("m1")).toUtf8());
    }
    const QStringList args{QStringLiteral("import"), Worker::databaseArg(testDb()), message};
    QByteArray failure;
    // Both workers get the same arguments, and so the same database and the same order.
    const auto workers = Worker::startTogether(QStringLiteral(PLATFORM_WORKER), {args, args}, &failure);
    ASSERT_FALSE(workers.empty()) << failure.constData();
    for (auto& w : workers) {
        // A worker that does not report DONE ends the test with its error output, instead of
        // letting the counts below fail without a reason.
        ASSERT_TRUE(Worker::waitForLine(*w, "DONE")) << w->readAllStandardError().constData();
        w->waitForFinished();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_ysOrderId = 'o-1'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'YS.77'")), 1);
    // A single call as well: the process that came second used the call of the first and did not
    // add its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 1);
}

ORDOLIN_ENGINE_TESTS(PlatformPanelTest);

// The changes the web ordering service reports, applied on both engines against the test peer:
// orders it created (with lines, payment and call) exactly once, acknowledgements of exactly
// the applied lines, customers and courier positions, and changes that fail or are hostile
// leaving everything as it was.

#include "AppContext.h"
#include "DbError.h"
#include "KitchenCooked.h"
#include "KitchenWorkList.h"
#include "LostCommitAnswer.h"
#include "TemplatePrinting.h"
#include "JournalLines.h"
#include "ModuleAccounting.h"
#include "Money.h"
#include "OrderRows.h"
#include "TestDatabase.h"
#include "TestZestroPeer.h"
#include "ZestroChanges.h"
#include "ZestroTransport.h"
#include "ZestroUploadedLines.h"

#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace ZestroChanges;
using How = LostCommitAnswer::How;

// A voice-response order with the service's own number. Two of its lines name the fixture's items
// 10 and 11; the third names item 99, which does not exist here. So the lines stored are two, and
// their totals 20.00 and 10.00 match the collected 30.00. The courier name K9 belongs to no
// service account of the fixture, which does not matter for an order of type 9.
const QString kNewIvrOrder = QStringLiteral(
    "{CHANGED-ORDER:(2000000001)&NEW-STATUS:(2)&ORD-CUSTOMER:(5)&NEW-LAT:(41.25)&NEW-LON:(29.5)&DET-CHANGED:(1)"
    "&TOLL-COLLECTED:(1)&PORTER:(K9)&MESS-ONOTE:(Zili çalmayın)&MESS-CRSN:()&MESS-NCOMP:()&ADDR-DLVR:(Moda Cd. 5)"
    "&ADDR-DESC:(Kat 2)&TRGT-TIM:(2026-03-20 19:45:00)&OTYPE:(9)&OCALLER:(05321234567)"
    "&ORD-DTLS:([1,10,1.48,20.00,2,0,0,0,0][2,11,0.74,10.00,1,0,0,0,0][3,99,1,1,1,0,0,0,0])"
    "&TOTAL-COLLECTED:(30.00)}");

// Sets up one member with one courier, one customer, two items and two open orders, and a context
// whose hooks write into lists the tests compare. A test either puts lines into the peer and calls
// Poll_Changes(), which covers the acknowledgement too, or hands one line to a Manuplate function
// and checks the acknowledgement it returns, which is empty when the line is refused.
class ZestroChangesTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // The base class may have skipped the test; without this check the code below would go on
        // to use a database that is not there.
        if (IsSkipped())
            return;
        peer.Serve(transport);
        ctx.db = &db();
        ctx.transport = &transport;
        ctx.Member = 12;
        // Time comes from the fixture's member, so stamps such as a delivery or a call are known:
        // 20 March 2026, 18:05.
        ctx.Now = [this] { return now; };
        ctx.Orders.db = &db();
        ctx.Orders.Terminal_ID = QStringLiteral("T1");
        ctx.Quantity_Formula = QStringLiteral("1");
        ctx.Undefined_Call_Region = QStringLiteral("R9");
        // Place and text become one string. That is why expected log lines start with the
        // function's name.
        ctx.Log = [this](const QString& place, const QString& text) { logged << place + u' ' + text; };
        ctx.New_Order_Received = [this](long order) { events << QStringLiteral("new %1").arg(order); };
        ctx.Order_Status_Changed = [this](long order, int from, int to) {
            events << QStringLiteral("status %1 %2>%3").arg(order).arg(from).arg(to);
        };
        // Throws when the statement with the number in breakAt is reached. At 0, the default, no
        // statement is hit; AFailureAtAnyStatementLeavesEverythingAsBefore raises it from 1
        // upwards.
        ctx.Statement_Hook = [this](int statement) {
            if (statement == breakAt)
                throw DbError(QStringLiteral("kesildi"));
        };
        // Two accounts of the same member: the owner without a user name, and courier K1 bound to
        // employee 7. PORTER texts are looked up among these names.
        ZestroWire::Service_Account_Record owner;
        owner.Sequence = 12;
        ZestroWire::Service_Account_Record courier;
        courier.Sequence = 12;
        courier.Sub_Sequence = 1;
        courier.User_Name = QStringLiteral("K1");
        courier.Employee = 7;
        ctx.Service_Accounts = {owner, courier};

        // Clears both tables first, so that the fixed keys below cannot meet rows that are already
        // there.
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        db().execute(QStringLiteral("DELETE FROM ITEMS"));
        // Employee 7 owns the region of customer 5. Orders of type 8 and 9 take their courier from
        // here and not from the PORTER tag.
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Description, RGN_Owner_Employee) "
                                    "VALUES ('R1', 'Moda', 7)"));
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Record_Type, CST_Live_Status, CST_Lat, CST_Lon) "
                                    "VALUES (5, 'A5', 'Ayşe', 'R1', 0, 0, 0, 0)"));
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_VAT_Ratio, "
                                    "ITM_VAT_Included) VALUES (10, 'P10', 'Pide', 8, 1), (11, 'P11', 'Ayran', 8, 1)"));
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_LiveID) VALUES (7, 'Kurye', 'K1')"));
        // Both orders start in status 1 for customer 5. Order 50 has one line of item 10 for 10,
        // order 51 has none and serves as the untouched or harmless neighbour in several tests.
        Write_Order_Row(db(), {50, 5, QDate(2026, 3, 20), 1, {{10, Money::fromInt(10), Money::fromInt(1)}}});
        Write_Order_Row(db(), {51, 5, QDate(2026, 3, 20), 1, {}});
        // The target of 21 March, 21:30 and the note "eski" are there to be kept or replaced; they
        // differ from the day of the order and from the fixture's time.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Target_Date = ?, ORH_Target_Hour = 21, ORH_Target_Minute = 30, "
                                    "ORH_Note = 'eski' WHERE ORH_Sequence = 50"),
                     {db().dialect().bindDate(QDate(2026, 3, 21))});
        // Order 50's lines are those the service was given.
        uploaded(50);
    }

    // As an upload of the order's lines records them.
    void uploaded(qint32 order)
    {
        // Marks the order's present lines as the ones the service knows. Any direct edit of
        // ORDERS_D after this makes the order count as changed here, and a test that wants the
        // service's change applied has to call it again.
        ZestroUploadedLines::Record_Stored(db(), order);
    }

    // Each row becomes its values joined by "|". An unset column and an empty text look the same
    // in it, so a test that must tell them apart has to ask the database with IS NULL.
    QStringList rows(const QString& sql)
    {
        QStringList list;
        QSqlQuery q = db().query(sql);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            list << values.join(u'|');
        }
        return list;
    }

    // Everything a change may write.
    QStringList snapshot()
    {
        QStringList all;
        // The ORDER BY clauses make two snapshots comparable as lists. Vouchers and stock records
        // are not in the list; tests that need them read those tables themselves.
        for (const char* sql :
             {"SELECT * FROM ORDERS_H ORDER BY ORH_Sequence", "SELECT * FROM ORDERS_D ORDER BY ORD_Sequence, ORD_Sub_Sequence",
              "SELECT * FROM OPAYMENTS ORDER BY OPY_Order_Sequence", "SELECT * FROM CALLS ORDER BY CAL_Sequence",
              "SELECT * FROM TRNSCONTROL ORDER BY TRC_Time", "SELECT * FROM CUSTOMERS ORDER BY CST_Sequence",
              "SELECT * FROM CLIDATA ORDER BY CLI_Customer_Sequence, CLI_Sub_Sequence",
              "SELECT * FROM OPROPERTIES ORDER BY OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence",
              "SELECT * FROM CROSSREFS ORDER BY CRF_Token_Type, CRF_External_Code"})
            all << rows(QString::fromLatin1(sql));
        return all;
    }

    // Collects the texts of the SETCHANGES exchanges as the peer received them, with the verb and
    // the member header. An acknowledgement without any order still appears here.
    QStringList acknowledgementsSent() const
    {
        QStringList list;
        for (const TestZestroPeer::Exchange& e : peer.exchanges)
            if (e.verb == u"SETCHANGES")
                list << e.text;
        return list;
    }

    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }

    // The context points at the transport and its hooks write into the lists below, so the objects
    // live together in the fixture, and the context goes before the transport when it is
    // destroyed.
    TestZestroPeer peer;
    ZestroTransport transport{ZestroTransport::Hooks{}};
    ZestroChanges::Context ctx;
    QDateTime now{QDate(2026, 3, 20), QTime(18, 5)};
    int breakAt = 0;
    QStringList logged;
    QStringList events;
};

TEST_P(ZestroChangesTest, AServiceOrderIsCreatedWithItsCallOnce)
{
    peer.pendingChanges = {kNewIvrOrder};
    const Poll_Result first = Poll_Changes(ctx);
    ASSERT_EQ(first.Orders_Applied, 1);
    // The service's number is kept in ORH_Common_Sequence beside the number drawn here. Looking
    // the order up by it is the only way for the test to learn its own number.
    const long order = value(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Common_Sequence = ?"),
                             {2000000001})
                           .toLongLong();
    ASSERT_GT(order, 0);
    // The acknowledgement pairs the service's number with the one given here. For an order that
    // already has a number here, as 50, both halves are equal.
    EXPECT_EQ(first.Acknowledgements, QStringList{QStringLiteral("{sx_orh_order_sequence=2000000001,%1}").arg(order)});
    EXPECT_EQ(acknowledgementsSent(),
              QStringList{QStringLiteral("SETCHANGES$${sx_orh_member_sequence=12}{sx_orh_order_sequence=2000000001,%1}")
                              .arg(order)});
    // The peer drops a change once it is acknowledged, so an empty list shows that the
    // acknowledgement named the right order.
    EXPECT_TRUE(peer.pendingChanges.isEmpty());
    EXPECT_EQ(events, QStringList{QStringLiteral("new %1").arg(order)});

    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Type, ORH_Status, ORH_Customer, ORH_Porter_Employee, "
                                            "ORH_Toll_Collected, ORH_Total_Collected, ORH_Note, ORH_Delivery_Address, "
                                            "ORH_Target_Hour, ORH_Target_Minute, ORH_Grand_Total, ORH_Order_VAT, "
                                            "ORH_Order_Total FROM ORDERS_H WHERE ORH_Sequence = ?"),
                             {qlonglong(order)});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 9);
    EXPECT_EQ(h.value(1).toInt(), 2);
    EXPECT_EQ(h.value(2).toInt(), 5);
    EXPECT_EQ(h.value(3).toInt(), 7); // the region's owner for a voice-response order
    EXPECT_EQ(h.value(4).toInt(), 1);
    EXPECT_EQ(Money::fromVariant(h.value(5)), Money::fromInt(30));
    EXPECT_EQ(h.value(6).toString(), QStringLiteral("Zili çalmayın"));
    EXPECT_EQ(h.value(7).toString(), QStringLiteral("Moda Cd. 5"));
    EXPECT_EQ(h.value(8).toInt(), 19);
    EXPECT_EQ(h.value(9).toInt(), 45);
    EXPECT_EQ(Money::fromVariant(h.value(10)), Money::fromInt(30));
    // 1.48 + 0.74 = 2.22, and 30.00 - 2.22 = 27.78. The unknown third line sent VAT 1 and total 1;
    // if it were counted, both numbers would be off.
    EXPECT_EQ(Money::fromVariant(h.value(11)), Money::fromString(QStringLiteral("2.22")));
    EXPECT_EQ(Money::fromVariant(h.value(12)), Money::fromString(QStringLiteral("27.78")));
    // Unknown item dropped; unit price = total / quantity 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Qty_1, ORD_Qty_6 "
                                  "FROM ORDERS_D WHERE ORD_Sequence = %1 ORDER BY ORD_Sub_Sequence")
                       .arg(order)),
              QStringList({QStringLiteral("1|10|P10|2|2"), QStringLiteral("2|11|P11|1|1")}));
    EXPECT_EQ(Money::fromVariant(value(QStringLiteral("SELECT ORD_Unit_Price FROM ORDERS_D WHERE ORD_Sequence = ? "
                                                      "AND ORD_Sub_Sequence = 1"),
                                       {qlonglong(order)})),
              Money::fromInt(10));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {qlonglong(order)}).toInt(),
              1);
    // The call is built from the change: the caller's number, the customer and the new order, with
    // the hour and minute of the fixture's time. An order of type 9 has to leave exactly one.
    EXPECT_EQ(rows(QStringLiteral("SELECT CAL_Telekom_ID, CAL_Port_Number, CAL_Device_Serial, CAL_Call_Type, "
                                  "CAL_Caller_Customer, CAL_Order_Sequence, CAL_Last_Event, CAL_Hour, CAL_Minute "
                                  "FROM CALLS")),
              QStringList{QStringLiteral("05321234567|I|IVR|6|5|%1|ANSWER|18|5").arg(order)});
    // A change that went through leaves no row behind in this table.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")).toInt(), 0);
    // The position sent with the order goes to its customer. 41.25 has an exact binary form, so it
    // survives storing and reading.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT CST_Lat FROM CUSTOMERS WHERE CST_Sequence = 5")).toDouble(), 41.25);

    // The same change again finds the order: nothing new, no call, no event.
    events.clear();
    const QStringList before = snapshot();
    peer.pendingChanges = {kNewIvrOrder};
    const Poll_Result again = Poll_Changes(ctx);
    // A repeated change counts as applied and is acknowledged again, even though no order is made.
    // Otherwise the service would go on sending it.
    EXPECT_EQ(again.Orders_Applied, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Common_Sequence = ?"), {2000000001}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CALLS")).toInt(), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}).toInt(), 2);
    // Compares only the number of rows: a second pass may rewrite columns but must not add an
    // order, a line, a payment or a call.
    EXPECT_EQ(before.size(), snapshot().size());
}

TEST_P(ZestroChangesTest, TypeAndCourierOfServiceOrders)
{
    // Without a type the order stays a web change (7) with the courier of its user name; 8 and
    // 9 get a call and the region's owner; a service customer unknown here is the hot-sale one.
    const struct {
        const char* type;
        const char* customer;
        int storedType;
        int calls;
        bool hotSale;
        int courier;
    } cases[] = {
        {"", "5", 7, 0, false, 7},
        {"5", "5", 7, 0, false, 7},
        {"8", "5", 8, 1, false, 7},
        {"8", "2000000999", 8, 1, true, 0},
    };
    // Raised before each use, so every case creates an order of its own (2000000101 and up) and
    // none runs into the one before.
    int number = 2000000100;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.customer);
        ++number;
        // Calls of the previous case are removed, so the count at the end belongs to this case
        // alone.
        db().execute(QStringLiteral("DELETE FROM CALLS"));
        // K1 and the region's owner are both employee 7, so the first three cases cannot tell the
        // two sources apart. The last one does: with type 8 and the hot-sale customer the courier
        // is 0, although PORTER still says K1.
        const QString line = QStringLiteral("{CHANGED-ORDER:(%1)&NEW-STATUS:(1)&ORD-CUSTOMER:(%2)&PORTER:(K1)&OTYPE:(%3)"
                                            "&OCALLER:(0555)}")
                                 .arg(number)
                                 .arg(QString::fromLatin1(c.customer), QString::fromLatin1(c.type));
        ASSERT_FALSE(Manuplate_Order_String(ctx, line).isEmpty());
        QSqlQuery q = db().query(QStringLiteral("SELECT H.ORH_Type, H.ORH_Porter_Employee, C.CST_Record_Type "
                                                "FROM ORDERS_H H INNER JOIN CUSTOMERS C ON C.CST_Sequence = H.ORH_Customer "
                                                "WHERE H.ORH_Common_Sequence = ?"),
                                 {number});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.storedType);
        EXPECT_EQ(q.value(1).toInt(), c.courier);
        // The joined customer row tells which customer the order got: record type 2 marks the
        // hot-sale one that stands in for the unknown number 2000000999.
        EXPECT_EQ(q.value(2).toInt() == 2, c.hotSale);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CALLS")).toInt(), c.calls);
    }
}

TEST_P(ZestroChangesTest, OnlyTheAppliedLinesAreAcknowledged)
{
    // Nine lines: two end in an acknowledgement (50 and the unknown 777), five are refused, one is
    // a position, and the last has a tag nobody handles. That last one is neither refused nor
    // logged, which is why the log holds five entries.
    peer.pendingChanges = {
        QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(4)&PORTER:(K1)&DET-CHANGED:(0)}"),
        QStringLiteral("{CHANGED-ORDER:()&NEW-STATUS:(4)}"),             // no order id
        QStringLiteral("{CHANGED-ORDER:(50 OR 1=1)&NEW-STATUS:(4)}"),     // not a plain id
        QStringLiteral("{CHANGED-ORDER:(51)&NEW-STATUS:(12)}"),           // no such status
        QStringLiteral("{CHANGED-ORDER:(51)&NEW-STATUS:(300)}"),
        QStringLiteral("{CHANGED-ORDER:(51)&NEW-STATUS:(4;DROP TABLE ORDERS_H)}"),
        QStringLiteral("{CHANGED-ORDER:(777)&NEW-STATUS:(3)}"),           // unknown here: acknowledged, no change
        QStringLiteral("{VEHICLE-POSITION:(K1)&LAT:(40,9)&LON:(29.1)&LUT:(2026-03-20 18:00:00)}"),
        QStringLiteral("{SOMETHING-ELSE:(1)}"),
    };
    const Poll_Result result = Poll_Changes(ctx);
    EXPECT_EQ(result.Lines, 9);
    EXPECT_EQ(result.Refused, 5);
    EXPECT_EQ(result.Positions, 1);
    EXPECT_EQ(result.Acknowledgements, QStringList({QStringLiteral("{sx_orh_order_sequence=50,50}"),
                                                    QStringLiteral("{sx_orh_order_sequence=777,777}")}));
    EXPECT_EQ(logged.size(), 5);
    // Nine lines less the two acknowledged ones.
    EXPECT_EQ(peer.pendingChanges.size(), 7); // the refused ones stay to be sent again (and the two others)
    // Only a status that really changed raises an event; the acknowledged order 777 has none, as
    // it does not exist here.
    EXPECT_EQ(events, QStringList{QStringLiteral("status 50 1>4")});
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 51")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 7);
    // DET-CHANGED:(0) says the lines are the same, so the stored line has to survive the change.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 50")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = 777")).toInt(), 0);
    // The latitude was sent as "40,9": a comma is read as the decimal sign in a position.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT EMP_Last_Location_Lat FROM EMPLOYEES WHERE EMP_Sequence = 7")).toDouble(),
                     40.9);
}

TEST_P(ZestroChangesTest, TargetTimeChangesOnlyWithADateTime)
{
    const struct {
        const char* target;
        QDate date;
        int hour;
        int minute;
    } cases[] = {
        {"", QDate(2026, 3, 20), 21, 30},
        {"2026-03-22", QDate(2026, 3, 22), 21, 30},
        {"dün", QDate(2026, 3, 20), 21, 30},
        {"2026-03-23 20:15:00", QDate(2026, 3, 23), 20, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Only the hour and minute are put back. The date carries over from the case before, so
        // the unreadable "dün" meets a stored 22 March and shows that it is overwritten.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Target_Hour = 21, ORH_Target_Minute = 30 WHERE ORH_Sequence = 50"));
        const QString line = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(1)&TRGT-TIM:(%1)}").arg(QString::fromUtf8(c.target));
        EXPECT_EQ(Manuplate_Order_String(ctx, line), QStringLiteral("{sx_orh_order_sequence=50,50}"));
        QSqlQuery q = db().query(QStringLiteral("SELECT ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute FROM ORDERS_H "
                                                "WHERE ORH_Sequence = 50"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(db().dialect().readDate(q.value(0)), c.date);
        EXPECT_EQ(q.value(1).toInt(), c.hour);
        EXPECT_EQ(q.value(2).toInt(), c.minute);
    }
}

TEST_P(ZestroChangesTest, OrderValuesAsTheServiceSendsThem)
{
    // Delivered: stamped now; collected with an empty amount: 0 and one payment of 0; an empty
    // courier name: no courier (-1); an empty latitude leaves the customer's alone.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = 7 WHERE ORH_Sequence = 50"));
    // DET-CHANGED:(1) with an empty list is a statement of its own: the order has no lines any
    // more. Its stored line goes and the three totals become zero, as checked below.
    const QString line = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(8)&PORTER:()&TOLL-COLLECTED:(1)"
                                        "&TOTAL-COLLECTED:()&NEW-LAT:()&NEW-LON:(2)&DET-CHANGED:(1)&ORD-DTLS:()}");
    EXPECT_FALSE(Manuplate_Order_String(ctx, line).isEmpty());
    QSqlQuery q = db().query(QStringLiteral("SELECT ORH_Delivery_Date, ORH_Delivery_Hour, ORH_Delivery_Minute, "
                                            "ORH_Porter_Employee, ORH_Toll_Collected, ORH_Total_Collected, ORH_Grand_Total, "
                                            "ORH_Order_VAT, ORH_Order_Total FROM ORDERS_H WHERE ORH_Sequence = 50"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(db().dialect().readDate(q.value(0)), now.date());
    // Hour and minute come from the context's clock, 18:05, not from the machine's.
    EXPECT_EQ(q.value(1).toInt(), 18);
    EXPECT_EQ(q.value(2).toInt(), 5);
    // -1 replaces the 7 set above. An empty PORTER removes the courier, whereas a missing one
    // keeps it.
    EXPECT_EQ(q.value(3).toInt(), -1);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_TRUE(Money::fromVariant(q.value(5)).isZero());
    for (int i = 6; i <= 8; ++i)
        EXPECT_TRUE(Money::fromVariant(q.value(i)).isZero()) << i;
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 50")).toInt(), 0);
    // Collected without an amount still writes a payment row, so the payments agree with the
    // collection mark in the header.
    EXPECT_EQ(rows(QStringLiteral("SELECT OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = 50")).size(), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT CST_Lon FROM CUSTOMERS WHERE CST_Sequence = 5")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT CST_Lat FROM CUSTOMERS WHERE CST_Sequence = 5")).toDouble(), 0);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

// A change carries the tags of what changed. One without a tag leaves that column as stored;
// a tag sent empty still empties (or, for the courier and the collection, clears) it.
TEST_P(ZestroChangesTest, MissingTagsLeaveTheirColumnsAlone)
{
    // Reads the eleven columns in a fixed order that the checks below use by index: 0 to 6 can be
    // compared with the case, 7 to 10 are never sent. If the row were gone, the split would give
    // one empty text, and the size check would stop the case before any index is used.
    const auto header = [this] {
        return rows(QStringLiteral("SELECT ORH_Status, ORH_Note, ORH_Delivery_Address, ORH_Address_Description, "
                                   "ORH_Porter_Employee, ORH_Toll_Collected, ORH_Total_Collected, ORH_Cancel_Reason, "
                                   "ORH_Note_Complaint, ORH_Target_Hour, ORH_Grand_Total FROM ORDERS_H "
                                   "WHERE ORH_Sequence = 50"))
            .value(0)
            .split(u'|');
    };
    // The fields are the header as it should be afterwards; an event of null means that none may
    // be raised. The last case sends the status the order already has, so there is no event, and a
    // collection mark without an amount, so the stored 25 stays.
    const struct {
        const char* line;
        int status;
        const char *note, *address, *description;
        int courier;
        bool collected;
        int amount;
        const char* event;
    } cases[] = {
        {"{CHANGED-ORDER:(50)&NEW-STATUS:(8)}", 8, "eski", "Moda Cd. 5", "Kat 2", 7, true, 25, "status 50 1>8"},
        {"{CHANGED-ORDER:(50)&MESS-ONOTE:(yeni not)}", 1, "yeni not", "Moda Cd. 5", "Kat 2", 7, true, 25, nullptr},
        {"{CHANGED-ORDER:(50)&NEW-STATUS:(3)&MESS-ONOTE:()&ADDR-DLVR:()&PORTER:()}", 3, "", "", "Kat 2", -1, true, 25,
         "status 50 1>3"},
        {"{CHANGED-ORDER:(50)&NEW-STATUS:(1)&TOLL-COLLECTED:(1)}", 1, "eski", "Moda Cd. 5", "Kat 2", 7, true, 25, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Puts the same starting values back before each case, since the cases write to the same
        // order.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 1, ORH_Note = 'eski', ORH_Delivery_Address = ?, "
                                    "ORH_Address_Description = 'Kat 2', ORH_Porter_Employee = 7, ORH_Toll_Collected = 1, "
                                    "ORH_Total_Collected = 25, ORH_Cancel_Reason = 'iptal değil', "
                                    "ORH_Note_Complaint = 'şikâyet' WHERE ORH_Sequence = 50"),
                     {QStringLiteral("Moda Cd. 5")});
        events.clear();
        const QStringList before = header();
        const QString lines = rows(QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = 50")).join(u'\n');
        EXPECT_EQ(Manuplate_Order_String(ctx, QString::fromUtf8(c.line)), QStringLiteral("{sx_orh_order_sequence=50,50}"));
        const QStringList after = header();
        ASSERT_EQ(after.size(), 11);
        EXPECT_EQ(after[0].toInt(), c.status);
        EXPECT_EQ(after[1], QString::fromUtf8(c.note));
        EXPECT_EQ(after[2], QString::fromUtf8(c.address));
        EXPECT_EQ(after[3], QString::fromUtf8(c.description));
        EXPECT_EQ(after[4].toInt(), c.courier);
        EXPECT_EQ(SqlDialect::readBool(after[5]), c.collected);
        // Compared as money and not as text, because an engine may return 25 with or without
        // decimals.
        EXPECT_EQ(Money::fromString(after[6]), Money::fromInt(c.amount));
        for (int i = 7; i <= 10; ++i) // never sent: cancel reason, complaint, target hour, totals
            EXPECT_EQ(after[i], before[i]) << i;
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = 50")).join(u'\n'), lines);
        EXPECT_EQ(events, c.event ? QStringList{QString::fromUtf8(c.event)} : QStringList());
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

// A courier name no service account carries keeps the order's courier, with a logged reason;
// a known one sets its employee.
TEST_P(ZestroChangesTest, UnknownCourierKeepsTheCourier)
{
    // Employee 3 is not the one K1 stands for, so a kept courier and a newly set one give
    // different numbers.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = 3 WHERE ORH_Sequence = 50"));
    EXPECT_FALSE(Manuplate_Order_String(ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(4)&PORTER:(YOK)}")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 3);
    // The unknown courier costs only the courier: the rest of the change is applied and
    // acknowledged.
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 4);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Manuplate_Order_String() Kurye hesabı bulunamadı"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("YOK")));
    EXPECT_FALSE(Manuplate_Order_String(ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(4)&PORTER:(K1)}")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 7);
}

// A number that cannot be stored as sent (not a number, not finite, out of its column's range
// or precision, not positive where it counts) refuses the whole change: nothing is written, one
// line is logged, and it is not acknowledged, so the service sends it again.
TEST_P(ZestroChangesTest, BadNumbersRefuseTheChange)
{
    // Grouped by what is wrong: the collected amount and its mark, the position, the ids, then
    // single fields of a line. In a line the fifth field has to be above zero, while the later
    // ones may be 0 but must be finite, in range and not finer than their column holds.
    const char* const cases[] = {
        "&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(abc)",
        "&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(-5)",
        "&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(1.234567)",
        "&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(99999999999999999999)",
        "&TOLL-COLLECTED:(evet)",
        "&NEW-LAT:(1 OR 1=1)&NEW-LON:(2)",
        "&NEW-LAT:(91)&NEW-LON:(2)",
        "&NEW-LAT:(41)&NEW-LON:(inf)",
        "&NEW-LAT:(nan)&NEW-LON:(29)",
        "&ORD-CUSTOMER:(5x)",
        "&OTYPE:(9;)",
        "&OTYPE:(300)",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,1,0,0,0,0][2,1 OR 1=1,1,100,1,0,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,0,0,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,-2,0,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,1e9,0,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,1e-20,0,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,1,0.0000001,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,1,nan,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,1,0,0,0,150])",
        "&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,12.345678,1,0,0,0,0])",
        "&DET-CHANGED:(1)&ORD-DTLS:([40000,10,1,10,1,0,0,0,0])",
    };
    // Taken once before the loop: no case may write, so the same picture has to hold after each of
    // them.
    const QStringList before = snapshot();
    for (const char* tags : cases) {
        SCOPED_TRACE(tags);
        logged.clear();
        // The bad tag stands between a good status and a good note. If either of them were stored,
        // the snapshot would show that the change had been applied in part.
        const QString line = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(8)%1&MESS-ONOTE:(yeni)}").arg(QString::fromUtf8(tags));
        EXPECT_TRUE(Manuplate_Order_String(ctx, line).isEmpty());
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Manuplate_Order_String() Değişiklik alınmadı"))) << logged[0].toStdString();
    }
    EXPECT_TRUE(events.isEmpty());

    // Through the service: the refused change is left out of the acknowledgement.
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(8)&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(abc)}"),
                           QStringLiteral("{CHANGED-ORDER:(51)&NEW-STATUS:(2)}")};
    const Poll_Result result = Poll_Changes(ctx);
    EXPECT_EQ(result.Refused, 1);
    EXPECT_EQ(result.Acknowledgements, QStringList{QStringLiteral("{sx_orh_order_sequence=51,51}")});
    EXPECT_EQ(peer.pendingChanges.size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 1);
}

// A status this program has no name for (the style names 0 to 4 and 8, 9 here) is refused as
// any bad number: nothing stored, not acknowledged; a named one is applied.
TEST_P(ZestroChangesTest, AStatusWithNoNameHereIsRefused)
{
    // The position is the status. Places 5 and 6 are empty and 7 is a single blank; a blank name
    // counts as no name, so the three are refused alike.
    ctx.Status_Names = {QStringLiteral("Anons Edildi"), QStringLiteral("Onaylandı"), QStringLiteral("Mutfakta"),
                        QStringLiteral("Hazır"),        QStringLiteral("Yolda"),     QString(),
                        QString(),                      QStringLiteral(" "),         QStringLiteral("Teslim Edildi"),
                        QStringLiteral("İptal")};
    const QStringList before = snapshot();
    for (const char* status : {"5", "6", "7"}) {
        SCOPED_TRACE(status);
        logged.clear();
        const QString line = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(%1)&MESS-ONOTE:(yeni)}").arg(QLatin1String(status));
        EXPECT_TRUE(Manuplate_Order_String(ctx, line).isEmpty());
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Manuplate_Order_String() Geçersiz sipariş durumu: ")))
            << logged[0].toStdString();
    }
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(Manuplate_Order_String(ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(4)}")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 4);
    // Without the style's names every status 0 to 9 is taken, as before.
    EXPECT_TRUE(Read_Order_Change(QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(5)}")).Change);
    // The same line is read with and without the names. They are an optional argument of the
    // reading, so the refusal is decided before the database is touched.
    EXPECT_FALSE(Read_Order_Change(QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(5)}"), ctx.Status_Names).Change);
}

// The lines of a change are read and written together, in blocks: more items than one read
// takes and more lines than one write takes. A line whose item is unknown is left out, and out
// of the totals (a line that cannot be read refuses the change: BadNumbersRefuseTheChange).
TEST_P(ZestroChangesTest, ManyLinesWithTheirItemsAndTotals)
{
    // Items 100 to 169. Their VAT ratio alternates between 8 and 18, and VAT is included in every
    // third one, so a line given the item data of its neighbour would be noticed.
    const int items = 70;
    for (int i = 0; i < items; ++i)
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_VAT_Ratio, "
                                    "ITM_VAT_Included) VALUES (?, ?, 'Ürün', ?, ?)"),
                     {100 + i, QStringLiteral("U%1").arg(100 + i), i % 2 == 0 ? 8 : 18, SqlDialect::bindBool(i % 3 == 0)});
    QString details;
    // Line i + 1 costs i + 1, has VAT 0.5 and a quantity of 2. The totals of the order can then be
    // worked out as a sum from 1 to 70.
    for (int i = 0; i < items; ++i)
        details += QStringLiteral("[%1,%2,0.5,%3,2,0,0,0,0]").arg(i + 1).arg(100 + i).arg(i + 1);
    details += QStringLiteral("[71,99,1,100,1,0,0,0,0]");  // no such item
    details += QStringLiteral("[73,100,0.25,3,1,0,0,0,0]");     // an item of another line again
    const QString line = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(2)&DET-CHANGED:(1)&ORD-DTLS:(%1)}").arg(details);
    ASSERT_FALSE(Manuplate_Order_String(ctx, line).isEmpty());

    const QStringList written = rows(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                                    "ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_Price, ORD_Qty_1 "
                                                    "FROM ORDERS_D WHERE ORD_Sequence = 50 ORDER BY ORD_Sub_Sequence"));
    ASSERT_EQ(written.size(), items + 1);
    for (int i = 0; i < items; ++i) {
        const QStringList v = written[i].split(u'|');
        EXPECT_EQ(v[0].toInt(), i + 1);
        EXPECT_EQ(v[1].toInt(), 100 + i);
        EXPECT_EQ(v[2], QStringLiteral("U%1").arg(100 + i));
        // Code, ratio and the included mark come from the item, because the line itself does not
        // carry them; price and quantity come from the line.
        EXPECT_EQ(v[3].toDouble(), i % 2 == 0 ? 8 : 18) << i;
        EXPECT_EQ(SqlDialect::readBool(v[4]), i % 3 == 0) << i;
        EXPECT_EQ(v[5].toDouble(), i + 1) << i;
        EXPECT_EQ(v[6].toDouble(), 2) << i;
    }
    EXPECT_TRUE(written.last().startsWith(QStringLiteral("73|100|U100|")));
    // 1 + 2 + ... + 70 and the repeated item's 3; VAT 70 * 0.5 + 0.25.
    EXPECT_EQ(Money::fromVariant(value(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = 50"))),
              Money::fromInt(items * (items + 1) / 2 + 3));
    // The order's VAT is the sum of the amounts the service sent, not worked out from the items'
    // ratios; those would give other numbers.
    EXPECT_EQ(Money::fromVariant(value(QStringLiteral("SELECT ORH_Order_VAT FROM ORDERS_H WHERE ORH_Sequence = 50"))),
              Money::fromString(QStringLiteral("35.25")));
}

// Received lines replace the stored ones with their options: an option of a replaced line never
// attaches to the new line that takes its number.
TEST_P(ZestroChangesTest, ReplacedLinesTakeTheirOptionsWithThem)
{
    db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                "VALUES (50, 1, 1, 3, 'Acılı', 0, 0, 0), (51, 1, 1, 2, 'Bol', 0, 0, 0)"));
    ASSERT_FALSE(Manuplate_Order_String(ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(2)&DET-CHANGED:(1)"
                                                            "&ORD-DTLS:([1,11,0.74,10.00,1,0,0,0,0])}"))
                     .isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence FROM ORDERS_D WHERE ORD_Sequence = 50")),
              QStringList{QStringLiteral("1|11")});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 50")).toInt(), 0);
    // Another order's options stay.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 51")).toInt(), 1);
}

// A customer line changes only what it carries; a tag sent empty empties its column.
TEST_P(ZestroChangesTest, CustomerLineLeavesWhatItDoesNotCarry)
{
    ctx.Migrate_Mode = true;
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Distinc_Address = 'Moda Cd. 5', CST_Path_Defination = 'köşe', "
                                "CST_EMail_Address = 'a@x.tr' WHERE CST_Sequence = 5"));
    const QString read = QStringLiteral("SELECT CST_Name, CST_Distinc_Address, CST_Path_Defination, CST_EMail_Address "
                                        "FROM CUSTOMERS WHERE CST_Sequence = 5");
    // Only the name was sent, so the address, the path and the mail have to read as stored.
    EXPECT_FALSE(Manuplate_Customer_String(ctx, QStringLiteral("{CHANGED-CUSTOMER:(5)&CNAM:(Ayşe Y)}")).isEmpty());
    EXPECT_EQ(rows(read), QStringList{QStringLiteral("Ayşe Y|Moda Cd. 5|köşe|a@x.tr")});
    EXPECT_FALSE(Manuplate_Customer_String(ctx, QStringLiteral("{CHANGED-CUSTOMER:(5)&CADR:(Bahariye 3)&CPAT:()}")).isEmpty());
    EXPECT_EQ(rows(read), QStringList{QStringLiteral("Ayşe Y|Bahariye 3||a@x.tr")});
    // A new customer gets the texts it was not sent empty, never unset.
    const QString made = Manuplate_Customer_String(ctx, QStringLiteral("{CHANGED-CUSTOMER:(901)&CMSEQ:(77)&CNAM:(Ali)}"));
    // 901 is the number on the line and belongs to no customer here; 77 is the one stored in
    // CST_Common_Sequence, so the new row is found by it.
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT CST_Name, CST_Distinc_Address, CST_Path_Defination, CST_EMail_Address "
                                  "FROM CUSTOMERS WHERE CST_Common_Sequence = 77")),
              QStringList{QStringLiteral("Ali|||")});
    // Asked in SQL, because rows() shows an unset column as an empty text and the check above
    // would pass for both.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Common_Sequence = 77 AND "
                                   "(CST_Distinc_Address IS NULL OR CST_EMail_Address IS NULL OR CST_Path_Defination IS NULL)"))
                  .toInt(),
              0);
}

// The voucher and stock fiche numbers follow the status; a number never written is written.
TEST_P(ZestroChangesTest, VoucherAndFicheNumbersFollowTheStatus)
{
    // Starts from unset numbers, as in an order that was never posted.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = NULL, ORH_Stock_Fiche = NULL "
                                "WHERE ORH_Sequence = 50"));
    const auto numbers = [this] {
        return rows(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = 50"))
            .value(0);
    };
    const auto change = [this](int status) {
        return Manuplate_Order_String(
            ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(%1)&DET-CHANGED:(0)}").arg(status));
    };
    ASSERT_FALSE(change(2).isEmpty());
    // Status 2 has neither a voucher nor a fiche, and the unset columns become 0.
    EXPECT_EQ(numbers(), QStringLiteral("0|0"));
    // A status without a fiche leaves the stored number as it is (never -1 over it), so a
    // removed fiche's number is taken again by the next delivery.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Stock_Fiche = 4711 WHERE ORH_Sequence = 50"));
    ASSERT_FALSE(change(3).isEmpty());
    EXPECT_EQ(numbers(), QStringLiteral("0|4711"));
    // Set back to 0, so that a positive fiche number after the delivery must be a new one and not
    // the 4711 from the step before.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Stock_Fiche = 0 WHERE ORH_Sequence = 50"));
    ASSERT_FALSE(change(8).isEmpty());
    const QStringList delivered = numbers().split(u'|');
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_GT(delivered[0].toLongLong(), 0);
    EXPECT_GT(delivered[1].toLongLong(), 0);
    // A number in the header is not enough: the voucher it names has to exist as rows.
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = ?"), {delivered[0].toLongLong()})
                  .toInt(),
              0);
    // A delivered order is not reopened from outside: its numbers and postings stay.
    ASSERT_FALSE(change(2).isEmpty());
    // The change to status 2 returned an acknowledgement, yet both numbers are those of the
    // delivery. An acknowledgement therefore does not prove that a change was applied.
    EXPECT_EQ(numbers().split(u'|'), delivered);
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = ?"), {delivered[0].toLongLong()})
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Sequence = ?"), {delivered[1].toLongLong()})
                  .toInt(),
              1);
}

TEST_P(ZestroChangesTest, AnOrderPaidOnlineIsNoCashOfTheCourier)
{
    // Collected by the service, carried by courier 7: the payment is the web's online pay type,
    // so the courier's box holds it under that type and no cash.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_PayMethod = 0, ORH_Porter_Employee = 7 WHERE ORH_Sequence = 50"));
    ASSERT_FALSE(Manuplate_Order_String(ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(8)&TOLL-COLLECTED:(1)"
                                                            "&TOTAL-COLLECTED:(10)&DET-CHANGED:(0)}"))
                     .isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT OPY_PayType FROM OPAYMENTS WHERE OPY_Order_Sequence = 50")),
              QStringList{QStringLiteral("4")});
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_PayMethod FROM ORDERS_H WHERE ORH_Sequence = 50")).toInt(), 4);
    // The courier's side of the posting: account 100 with pay type 4, and no second row for him.
    EXPECT_EQ(rows(QStringLiteral("SELECT VCH_GL_Account, VCH_Payment_Type FROM VOUCHERS "
                                  "WHERE VCH_Relevant_Type = 'EMPLOYEE' AND VCH_Relevant_ID = 7")),
              QStringList{QStringLiteral("100|4")});
    // The sum over no rows is unset in SQL and has to read as zero money.
    EXPECT_EQ(Money::fromVariant(value(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = "
                                                      "'EMPLOYEE' AND VCH_Relevant_ID = 7 AND VCH_Payment_Type = 0"))),
              Money());
}

// An order delivered, collected or cancelled here is not reopened from outside: the change is
// acknowledged (the service has no refusal and would send it forever), nothing stored changes,
// postings included, and it is logged once and shown once.
TEST_P(ZestroChangesTest, AnOrderClosedHereIsNotReopened)
{
    // Brings order 50 into the state a close in this program leaves: status and collection in the
    // header, the payment row, the postings, and their numbers written back to the header. Without
    // the postings the comparison below would have nothing to protect.
    const auto close = [this](int status, bool collected) {
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ?, ORH_Toll_Collected = ?, ORH_Total_Collected = ? "
                                    "WHERE ORH_Sequence = 50"),
                     {status, collected ? 1 : 0, Money::fromInt(collected ? 10 : 0).toVariant()});
        if (collected)
            db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) "
                                        "VALUES (50, 0, ?)"),
                         {Money::fromInt(10).toVariant()});
        const ModuleAccounting::Posted_Order posted = ModuleAccounting::Post_Order(db(), ctx.Books, 50, status);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ?, ORH_Stock_Fiche = ? WHERE ORH_Sequence = 50"),
                     {qlonglong(posted.voucher), qlonglong(posted.fiche)});
    };
    const struct {
        const char* name;
        int status;
        bool collected;
        const char* reason;
    } cases[] = {
        {"delivered on account", 8, false, "teslim edildi"},
        {"delivered and collected", 8, true, "teslim edildi"},
        {"collected before delivery", 2, true, "tahsil edildi"},
        {"cancelled", 9, false, "iptal edildi"},
    };
    // Back on the road with other lines and no collection.
    const QString reopen = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(2)&ORD-CUSTOMER:(5)&DET-CHANGED:(1)"
                                          "&ORD-DTLS:([1,11,0.74,10.00,1,0,0,0,0][2,10,2.00,24.00,2,0,0,0,0])"
                                          "&TOLL-COLLECTED:(0)&MESS-ONOTE:(yeni)}");
    QStringList notices;
    ctx.Notice = [&](const QString& text) { notices << text; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        close(c.status, c.collected);
        // Makes sure a delivered order really has vouchers; otherwise "nothing changed" would be
        // true of an empty table.
        if (c.status == 8)
            ASSERT_GT(value(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toInt(), 0);
        // Adds vouchers and stock records to the snapshot, since a reopened order would take its
        // postings back.
        const auto everything = [this] {
            QStringList all = snapshot();
            for (const char* sql : {"SELECT * FROM VOUCHERS ORDER BY VCH_Sequence, VCH_Sub_Sequence",
                                    "SELECT * FROM STOCKS_H ORDER BY STH_Sequence",
                                    "SELECT * FROM STOCKS_D ORDER BY STD_Sequence, STD_Sub_Sequence"})
                all << rows(QString::fromLatin1(sql));
            return all;
        };
        const QStringList before = everything();
        logged.clear();
        notices.clear();
        events.clear();
        peer.exchanges.clear();
        peer.pendingChanges = {reopen};
        const Poll_Result result = Poll_Changes(ctx);
        // A third outcome beside applied and refused. It is counted apart, is acknowledged like an
        // applied change and stores nothing, like a refused one.
        EXPECT_EQ(result.Closed_Here, 1);
        EXPECT_EQ(result.Orders_Applied, 0);
        EXPECT_EQ(result.Refused, 0);
        EXPECT_EQ(result.Acknowledgements, QStringList{QStringLiteral("{sx_orh_order_sequence=50,50}")});
        EXPECT_TRUE(peer.pendingChanges.isEmpty()); // not asked for again
        EXPECT_EQ(everything(), before);
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        // The log and the notice begin with the same sentence. The log goes on to say that the
        // change was reported to the service as received, which the notice leaves out.
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Manuplate_Order_String() Sipariş 50 burada %1; web siparişinden "
                                                        "gelen değişiklik uygulanmadı. Serviste ret bildirimi "
                                                        "olmadığından değişiklik alındı olarak bildirildi")
                                             .arg(QString::fromUtf8(c.reason))))
            << logged[0].toStdString();
        EXPECT_EQ(notices, QStringList{QStringLiteral("Sipariş 50 burada %1; web siparişinden gelen değişiklik uygulanmadı.")
                                           .arg(QString::fromUtf8(c.reason))});
        EXPECT_TRUE(events.isEmpty());
        // Back to the open order for the next case.
        close(1, false);
        // close() adds a payment for a collected case but does not remove one, so the row has to
        // go here or the next case would find it.
        db().execute(QStringLiteral("DELETE FROM OPAYMENTS"));
    }
}

// A collection does not freeze the order: the service's courier may still deliver it, with the
// collection as stored, and change what is not money.
TEST_P(ZestroChangesTest, ACollectedOrderMovesOnWithItsCollection)
{
    // Collected but still in status 2. The amount 10 equals the bill of the order's single line,
    // which the change below confirms.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 2, ORH_Toll_Collected = 1, ORH_Total_Collected = 10 "
                                "WHERE ORH_Sequence = 50"));
    const QString lines = rows(QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = 50")).join(u'\n');
    EXPECT_EQ(Manuplate_Order_String(ctx, QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(8)&TOLL-COLLECTED:(1)"
                                                         "&TOTAL-COLLECTED:(10.00)&MESS-ONOTE:(kapıda)}")),
              QStringLiteral("{sx_orh_order_sequence=50,50}"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ORH_Status, ORH_Note FROM ORDERS_H WHERE ORH_Sequence = 50")),
              QStringList{QStringLiteral("8|kapıda")});
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = 50")).join(u'\n'), lines);
    // The delivery is posted even though the money was taken before it.
    EXPECT_GT(value(QStringLiteral("SELECT ORH_Voucher_Sequence FROM ORDERS_H WHERE ORH_Sequence = 50")).toLongLong(), 0);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    // What only the money's side may not do, table by table.
    const struct {
        // The tags are judged against an order that was collected; refused tells what should
        // happen there. A changed or cleared amount, a bill of another total, a cancellation and
        // another customer are refused. A new list of lines with the same total passes, even when
        // it names another item.
        const char* tags;
        bool refused;
    } cases[] = {
        {"&TOLL-COLLECTED:(0)", true},
        {"&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(12.00)", true},
        {"&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(10.00)", false},
        {"&DET-CHANGED:(1)&ORD-DTLS:([1,11,0.74,12.00,1,0,0,0,0])", true},
        {"&DET-CHANGED:(1)&ORD-DTLS:([1,11,0.74,10.00,1,0,0,0,0])", false}, // the same bill again
        {"&DET-CHANGED:(0)", false},
        {"&NEW-STATUS:(9)", true},
        {"&NEW-STATUS:(5)", false},
        {"&ORD-CUSTOMER:(6)", true},
        {"&ORD-CUSTOMER:(5)", false},
        {"&PORTER:(K1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        const Order_Change_Reading reading = Read_Order_Change(QStringLiteral("{CHANGED-ORDER:(50)%1}").arg(QString::fromUtf8(c.tags)));
        ASSERT_TRUE(reading.Change);
        const Order_Change& change = *reading.Change;
        const long customer = change.Customer.value_or(0);
        // Stays unset when the change carries no lines. That means "the bill is unchanged" and
        // must not be confused with a total of zero.
        std::optional<Money> total;
        if (change.Details) {
            total = Money();
            for (const Received_Line& r : *change.Details)
                total = *total + r.total;
        }
        const Money ten = Money::fromInt(10);
        // The braces describe the stored order: status, collected, amount collected, customer and
        // bill. The same change is then held against an order not collected, where nothing is
        // refused, against a delivered one and against a cancelled one, where the reason does not
        // depend on the change. The cancelled order is also collected, and cancellation is the
        // reason given.
        EXPECT_EQ(Closed_Order_Refusal(change, {2, true, ten, 5, ten}, customer, total).isEmpty(), !c.refused);
        EXPECT_EQ(Closed_Order_Refusal(change, {2, false, Money(), 5, ten}, customer, total), QString());
        EXPECT_EQ(Closed_Order_Refusal(change, {8, false, Money(), 5, ten}, customer, total), QStringLiteral("teslim edildi"));
        EXPECT_EQ(Closed_Order_Refusal(change, {9, true, ten, 5, ten}, customer, total), QStringLiteral("iptal edildi"));
    }
}

TEST_P(ZestroChangesTest, AFailureAtAnyStatementLeavesEverythingAsBefore)
{
    // Touches as much as one change can: status, customer, lines, collection and position.
    // Together with the new order this covers both the insert and the update path.
    const QString existing = QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(8)&ORD-CUSTOMER:(5)&DET-CHANGED:(1)"
                                            "&ORD-DTLS:([1,11,0.74,10.00,1,0,0,0,0])&TOLL-COLLECTED:(1)"
                                            "&TOTAL-COLLECTED:(10)&NEW-LAT:(1)&NEW-LON:(2)}");
    for (const QString& line : {kNewIvrOrder, existing}) {
        int statement = 1;
        // Runs the same change again and again and lets it fail one statement later each time. The
        // first run that gets through ends the loop, which happens when breakAt lies beyond the
        // last statement.
        for (;; ++statement) {
            SCOPED_TRACE(statement);
            breakAt = statement;
            events.clear();
            peer.exchanges.clear();
            peer.pendingChanges = {line};
            // Taken anew for each run. If a failed run left something behind, the comparison would
            // show it at that very statement.
            const QStringList before = snapshot();
            const Poll_Result result = Poll_Changes(ctx);
            if (result.Orders_Applied == 1)
                break; // past the last statement
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(result.Acknowledgements.isEmpty());
            // The reply was answered, so an acknowledgement still goes out, but it holds only the
            // member header and no order. The service therefore keeps the change, as the next
            // check shows.
            EXPECT_EQ(acknowledgementsSent(), QStringList{QStringLiteral("SETCHANGES$${sx_orh_member_sequence=12}")});
            EXPECT_EQ(peer.pendingChanges, QStringList{line});
            EXPECT_TRUE(events.isEmpty());
            // Keeps the loop from running forever if the change never gets through.
            ASSERT_LT(statement, 60);
        }
        // More than eight statements must have been interrupted. A hook that is no longer called
        // would let the first run through and end the loop at 1.
        EXPECT_GT(statement, 8);
        breakAt = 0;
    }
}

TEST_P(ZestroChangesTest, CustomerLinesOnlyInMigrateMode)
{
    // The first number is a blank and is left out. The other two, sent as 2 and 5, are stored as 0
    // and 1, so the stored places follow the numbers kept and not the tags.
    const QString unknown = QStringLiteral("{CHANGED-CUSTOMER:(900)&CMSEQ:(2000000044)&CNAM:(Mehmet)&CADR:(Kadıköy)"
                                           "&CPAT:(köşe)&CMAIL:(m@x.tr)&CNUM0:( )&CNUM2:(05321112233)&CNUM5:(02161112233)}");
    peer.pendingChanges = {unknown};
    Poll_Result result = Poll_Changes(ctx);
    EXPECT_EQ(result.Customers_Applied, 0);
    EXPECT_TRUE(result.Acknowledgements.isEmpty());

    ctx.Migrate_Mode = true;
    // The list is not filled again: the first poll neither applied nor acknowledged the line, so
    // the peer still holds it.
    result = Poll_Changes(ctx);
    ASSERT_EQ(result.Customers_Applied, 1);
    const long made = value(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Common_Sequence = ?"),
                            {2000000044})
                          .toLongLong();
    ASSERT_GT(made, 0);
    const QString code = value(QStringLiteral("SELECT CST_Subscriber_Code FROM CUSTOMERS WHERE CST_Sequence = ?"),
                               {qlonglong(made)})
                             .toString();
    // The customer's code is drawn here: "M." and at least four digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^M\\.\\d{4,}$")).match(code).hasMatch()) << code.toStdString();
    // A customer's acknowledgement has three parts: the number made here, the number from the
    // line, and the new code.
    EXPECT_EQ(result.Acknowledgements, QStringList{QStringLiteral("{sx_cst_sequence=%1,900,%2}").arg(made).arg(code)});
    // The region comes from Undefined_Call_Region in the context, since the line carries none.
    EXPECT_EQ(rows(QStringLiteral("SELECT CST_Name, CST_Region_Code, CST_Live_Status, CST_Record_Type, CST_Bad_Fields "
                                  "FROM CUSTOMERS WHERE CST_Sequence = %1")
                       .arg(made)),
              QStringList{QStringLiteral("Mehmet|R9|128|0|") + QString(32, u'0')});
    EXPECT_EQ(rows(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = %1 "
                                  "ORDER BY CLI_Sub_Sequence")
                       .arg(made)),
              QStringList({QStringLiteral("0|05321112233"), QStringLiteral("1|02161112233")}));

    // A known customer without numbers keeps its numbers and its other columns.
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (5, 0, '02120000000')"));
    EXPECT_FALSE(Manuplate_Customer_String(ctx, QStringLiteral("{CHANGED-CUSTOMER:(5)&CNAM:(Ayşe Y)}")).isEmpty());
    // Code and region are as the fixture stored them. The name is the new one, and the live status
    // has gone from 0 to 128, as for the new customer.
    EXPECT_EQ(rows(QStringLiteral("SELECT CST_Name, CST_Subscriber_Code, CST_Region_Code, CST_Live_Status FROM CUSTOMERS "
                                  "WHERE CST_Sequence = 5")),
              QStringList{QStringLiteral("Ayşe Y|A5|R1|128")});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Customer_Sequence = 5")).toInt(), 1);
    // An id that is no plain number is neither applied nor acknowledged.
    EXPECT_TRUE(Manuplate_Customer_String(ctx, QStringLiteral("{CHANGED-CUSTOMER:(5}{x)&CNAM:(X)}")).isEmpty());
}

// Names and addresses from the service are stored on one line: call cards and lists show one.
TEST_P(ZestroChangesTest, NamesAndAddressesAreStoredOnOneLine)
{
    // Called directly, a customer line is applied without Migrate_Mode; the poll further down
    // needs it switched on.
    EXPECT_FALSE(Manuplate_Customer_String(ctx, QStringLiteral("{CHANGED-CUSTOMER:(5)&CNAM:(Ayşe\r\nYılmaz)"
                                                               "&CADR:( Moda Cd.\r\n\r\nNo 5 )&CPAT:(köşe\tbaşı\x01)}"))
                     .isEmpty());
    // A run of line breaks becomes one blank, a tab becomes a blank, and blanks or a control
    // character at the ends disappear.
    EXPECT_EQ(rows(QStringLiteral("SELECT CST_Name, CST_Distinc_Address, CST_Path_Defination FROM CUSTOMERS "
                                  "WHERE CST_Sequence = 5")),
              QStringList{QStringLiteral("Ayşe Yılmaz|Moda Cd. No 5|köşe başı")});

    // Through the poll a line ends at CR, so a value there can hold a line feed alone.
    ctx.Migrate_Mode = true;
    peer.pendingChanges = {QStringLiteral("{CHANGED-CUSTOMER:(5)&CNAM:(Ayşe\nYıldız)&CADR:(Moda)}"),
                           QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(2)&MESS-ONOTE:(Zili\nçalmayın)"
                                          "&ADDR-DLVR:(Moda Cd.\n5)&ADDR-DESC:(Kat\t2\n)}")};
    const Poll_Result result = Poll_Changes(ctx);
    EXPECT_EQ(result.Customers_Applied, 1);
    EXPECT_EQ(result.Orders_Applied, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = 5")).toString(),
              QStringLiteral("Ayşe Yıldız"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ORH_Note, ORH_Delivery_Address, ORH_Address_Description FROM ORDERS_H "
                                  "WHERE ORH_Sequence = 50")),
              QStringList{QStringLiteral("Zili çalmayın|Moda Cd. 5|Kat 2")});
}

TEST_P(ZestroChangesTest, RepliesThatCarryNoChanges)
{
    // Nothing changed: no acknowledgement.
    Poll_Result result = Poll_Changes(ctx);
    // The peer has no changes here, and this case is told apart from an acknowledgement without
    // records: nothing is sent back at all.
    EXPECT_TRUE(result.Nothing_Changed);
    EXPECT_TRUE(acknowledgementsSent().isEmpty());
    // Only positions: an acknowledgement without records.
    peer.pendingChanges = {QStringLiteral("{VEHICLE-POSITION:(K1)&LAT:(x)&LON:(29.1)&LUT:(dün)}"),
                           QStringLiteral("{VEHICLE-POSITION:(YOK)&LAT:(1)&LON:(1)&LUT:()}")};
    result = Poll_Changes(ctx);
    // Two position lines, one counted. Neither the unreadable values of the first nor the unknown
    // name of the second stops the poll or appears in the acknowledgement.
    EXPECT_EQ(result.Positions, 1);
    EXPECT_EQ(acknowledgementsSent(), QStringList{QStringLiteral("SETCHANGES$${sx_orh_member_sequence=12}")});
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT EMP_Last_Location_Lat FROM EMPLOYEES WHERE EMP_Sequence = 7")).toDouble(), 0);
    // A failed exchange, or a reply of garbage: nothing applied, nothing acknowledged.
    peer.exchanges.clear();
    // One snapshot for the three disturbed replies that follow: a wrong status, a peer that does
    // not answer, and garbage.
    const QStringList before = snapshot();
    peer.status = 300;
    EXPECT_FALSE(Poll_Changes(ctx).Answered);
    peer.status = 200;
    peer.stall = true;
    // Shortens the transport's waits, so the stalled exchange ends soon; they are set back below,
    // because the reply of garbage has to be read with the normal ones.
    TestZestroPeer::Set_Waits(transport, TestZestroPeer::kStallWaitMs);
    EXPECT_FALSE(Poll_Changes(ctx).Answered);
    peer.stall = false;
    TestZestroPeer::Set_Waits(transport, TestZestroPeer::kAnswerWaitMs);
    peer.garbage = QByteArray(100000, 'x');
    result = Poll_Changes(ctx);
    EXPECT_EQ(result.Orders_Applied, 0);
    EXPECT_EQ(snapshot(), before);
    // Garbage may or may not lead to an acknowledgement. If one is sent, it must not name an
    // order.
    for (const TestZestroPeer::Exchange& e : peer.exchanges)
        if (e.verb == u"SETCHANGES")
            EXPECT_EQ(e.text, QStringLiteral("SETCHANGES$${sx_orh_member_sequence=12}"));
}

// A change line read into its values, without a database: what it carries, what it leaves
// unset, and the log line that refuses a malformed one.
TEST(OrderChangeReading, ReadsWhatTheLineCarriesAndRefusesTheRest)
{
    // A case either names the start of its refusal or has a check for the values read; the loop at
    // the end uses one or the other, so a refused case can leave the check empty.
    struct Case {
        const char* name;
        QString line;
        const char* refusal; // the start of the refusal; null: read
        std::function<void(const Order_Change&)> check;
    };
    // Finds a text by its column name, comparing the characters and not the pointers. A name that
    // is not in the list fails the test, so a misspelt column cannot pass as "not sent".
    const auto text = [](const Order_Change& c, const char* column) {
        for (const Order_Change::Text_Column& t : c.Texts)
            if (QLatin1String(t.Column) == QLatin1String(column))
                return t.Value;
        ADD_FAILURE() << column;
        return std::optional<QString>();
    };
    const Case cases[] = {
        {"order only", QStringLiteral("{CHANGED-ORDER:(50)}"), nullptr,
         [&](const Order_Change& c) {
             EXPECT_EQ(c.Order, 50);
             EXPECT_FALSE(c.Status || c.Customer || c.Order_Type || c.Collected || c.Amount || c.Latitude
                          || c.Longitude || c.Details || c.Porter || c.Target_Text);
             // The five text columns are listed even when the line carries none of them; what was
             // not sent shows as an unset value, not as a missing entry.
             EXPECT_EQ(c.Texts.size(), 5u);
             for (const Order_Change::Text_Column& t : c.Texts)
                 EXPECT_FALSE(t.Value) << t.Column;
         }},
        {"no order number", QStringLiteral("{CHANGED-ORDER:(abc)&NEW-STATUS:(2)}"), "Sipariş numarası okunamadı: {CHANGED", {}},
        {"no order tag", QStringLiteral("{NEW-STATUS:(2)}"), "Sipariş numarası okunamadı", {}},
        {"status past 9", QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:(10)}"), "Geçersiz sipariş durumu", {}},
        {"status sent empty", QStringLiteral("{CHANGED-ORDER:(50)&NEW-STATUS:()}"), "Geçersiz sipariş durumu", {}},
        {"customer not a number", QStringLiteral("{CHANGED-ORDER:(50)&ORD-CUSTOMER:(5x)}"),
         "Değişiklik alınmadı, müşteri numarası geçersiz: \"5x\"", {}},
        {"order type too big", QStringLiteral("{CHANGED-ORDER:(50)&OTYPE:(300)}"),
         "Değişiklik alınmadı, sipariş tipi geçersiz", {}},
        {"collection mark", QStringLiteral("{CHANGED-ORDER:(50)&TOLL-COLLECTED:(evet)}"),
         "Değişiklik alınmadı, tahsilat işareti geçersiz", {}},
        {"latitude off the globe", QStringLiteral("{CHANGED-ORDER:(50)&NEW-LAT:(91)}"), "Değişiklik alınmadı, konum geçersiz",
         {}},
        {"negative amount", QStringLiteral("{CHANGED-ORDER:(50)&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:(-5)}"),
         "Değişiklik alınmadı, tahsil edilen tutar geçersiz", {}},
        {"bad line", QStringLiteral("{CHANGED-ORDER:(50)&DET-CHANGED:(1)&ORD-DTLS:([1,10,1,10,0,0,0,0,0])}"),
         "Değişiklik alınmadı, sipariş satırı geçersiz: \"[1,10,1,10,0,0,0,0,0]\"", {}},
        {"empty values keep their meaning",
         QStringLiteral("{CHANGED-ORDER:(50)&PORTER:()&MESS-ONOTE:()&NEW-LAT:()&TOLL-COLLECTED:(1)&TOTAL-COLLECTED:()"
                        "&ORD-CUSTOMER:()}"),
         nullptr,
         [&](const Order_Change& c) {
             // Comparing an optional with a value also proves that it is set. Sent empty gives an
             // empty text, which clears the column, while ORH_Cancel_Reason was not sent and stays
             // unset.
             EXPECT_EQ(c.Porter, QString());
             EXPECT_EQ(text(c, "ORH_Note"), QString());
             EXPECT_FALSE(text(c, "ORH_Cancel_Reason"));
             EXPECT_EQ(c.Latitude, 0.0);
             EXPECT_FALSE(c.Longitude);
             EXPECT_EQ(c.Collected, true);
             EXPECT_EQ(c.Amount, Money());
             // A customer number sent empty counts as not sent, unlike the courier and the note
             // above.
             EXPECT_FALSE(c.Customer);
         }},
        {"not collected drops the amount", QStringLiteral("{CHANGED-ORDER:(50)&TOLL-COLLECTED:(0)&TOTAL-COLLECTED:(abc)}"),
         nullptr,
         [&](const Order_Change& c) {
             EXPECT_EQ(c.Collected, false);
             // The amount "abc" would refuse the change if it were read. With the mark at 0 it is
             // not looked at, so the change stands and carries no amount.
             EXPECT_FALSE(c.Amount);
         }},
        {"lines unchanged are not read", QStringLiteral("{CHANGED-ORDER:(50)&DET-CHANGED:(0)&ORD-DTLS:(x)}"), nullptr,
         [&](const Order_Change& c) { EXPECT_FALSE(c.Details); }},
        {"date without a time", QStringLiteral("{CHANGED-ORDER:(50)&TRGT-TIM:(2026-03-22)}"), nullptr,
         [&](const Order_Change& c) {
             EXPECT_EQ(c.Target.date(), QDate(2026, 3, 22));
             // Tells the writer to leave the stored hour and minute alone. Without this flag a
             // date alone would look like midnight.
             EXPECT_FALSE(c.Target_Time);
         }},
        {"date unreadable", QStringLiteral("{CHANGED-ORDER:(50)&TRGT-TIM:(dün)}"), nullptr,
         [&](const Order_Change& c) {
             // The text is kept although no date could be read from it, so a target that was sent
             // can be told from one that was not.
             EXPECT_EQ(c.Target_Text, QStringLiteral("dün"));
             EXPECT_FALSE(c.Target.isValid());
             EXPECT_FALSE(c.Target_Time);
         }},
        {"a new order with everything", kNewIvrOrder, nullptr,
         [&](const Order_Change& c) {
             EXPECT_EQ(c.Order, 2000000001);
             EXPECT_EQ(c.Status, 2);
             EXPECT_EQ(c.Customer, 5);
             EXPECT_EQ(c.Order_Type, 9);
             EXPECT_EQ(c.Latitude, 41.25);
             EXPECT_EQ(c.Longitude, 29.5);
             EXPECT_EQ(c.Collected, true);
             EXPECT_EQ(c.Amount, Money::fromString(QStringLiteral("30")));
             EXPECT_EQ(c.Porter, QStringLiteral("K9"));
             EXPECT_EQ(text(c, "ORH_Note"), QStringLiteral("Zili çalmayın"));
             EXPECT_EQ(text(c, "ORH_Delivery_Address"), QStringLiteral("Moda Cd. 5"));
             EXPECT_EQ(c.Target, QDateTime(QDate(2026, 3, 20), QTime(19, 45)));
             EXPECT_TRUE(c.Target_Time);
             EXPECT_EQ(c.Caller, QStringLiteral("05321234567"));
             ASSERT_TRUE(c.Details);
             // Three lines, the one with the unknown item 99 included: reading has no database,
             // and the line is dropped only when the change is applied.
             ASSERT_EQ(c.Details->size(), 3u);
             EXPECT_EQ((*c.Details)[0].item, 10);
             EXPECT_EQ((*c.Details)[0].total, Money::fromString(QStringLiteral("20")));
             EXPECT_EQ((*c.Details)[1].q1, 1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Order_Change_Reading r = Read_Order_Change(c.line);
        if (c.refusal) {
            // The reading gives either a change or a refusal text, not both.
            EXPECT_FALSE(r.Change);
            EXPECT_TRUE(r.Refusal.startsWith(QString::fromUtf8(c.refusal))) << r.Refusal.toStdString();
        } else {
            EXPECT_TRUE(r.Refusal.isEmpty()) << r.Refusal.toStdString();
            ASSERT_TRUE(r.Change);
            c.check(*r.Change);
        }
    }
}

// An order of three lines as the service was given it (line 1 with an option, line 3 too), on
// the road; a change of its lines from the service.
class ZestroLineChangesTest : public ZestroChangesTest
{
protected:
    void SetUp() override
    {
        ZestroChangesTest::SetUp();
        if (IsSkipped())
            return;
        // Written without lines. They are inserted by hand below, so that their identifiers are
        // known and can be followed through a change.
        Write_Order_Row(db(), {52, 5, QDate(2026, 3, 20), 2, {}});
        struct {
            int sub, item;
            const char *vat, *total;
            double q1;
        } lines[] = {{1, 10, "1.48", "20.00", 2}, {2, 11, "0.74", "10.00", 1}, {3, 10, "0.74", "10.00", 1}};
        // Sums for the header: the lines come to 40.00 with VAT 2.96, which leaves 37.04 as the
        // order total.
        Money vat, grand;
        for (const auto& l : lines) {
            // The identifier is 5200 plus the line number. The quantity goes into both ORD_Qty_1
            // and ORD_Qty_6, and -1 stands for no promotion.
            db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                        "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, "
                                        "ORD_Total_VAT, ORD_Total_Price, ORD_Total_Discount, ORD_Discount_Ratio, ORD_Qty_1, "
                                        "ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, "
                                        "ORD_Promo_Type, ORD_Promo_Price1, ORD_Promo_Price2, ORD_Promo_Name, "
                                        "ORD_Detail_Status, ORD_Unique_Identifier) VALUES (52, ?, ?, 'P', 10, 10, 8, 1, "
                                        "?, ?, 0, 0, ?, 0, 0, 0, 0, ?, -1, 0, 0, 0, '', 0, ?)"),
                         {l.sub, l.item, Money::fromString(QString::fromLatin1(l.vat)).toVariant(),
                          Money::fromString(QString::fromLatin1(l.total)).toVariant(), l.q1, l.q1, 5200 + l.sub});
            vat += Money::fromString(QString::fromLatin1(l.vat));
            grand += Money::fromString(QString::fromLatin1(l.total));
        }
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_VAT = ?, ORH_Grand_Total = ?, ORH_Order_Total = ? "
                                    "WHERE ORH_Sequence = 52"),
                     {vat.toVariant(), grand.toVariant(), (grand - vat).toVariant()});
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                    "VALUES (52, 1, 1, 3, 'Acılı', 0, 0, 0), (52, 3, 1, 2, 'Bol', 0, 0, 0)"));
        // Comes after the lines are written, because it records them as they are stored at this
        // moment.
        uploaded(52);
        ctx.Notice = [this](const QString& text) { notices << text; };
    }

    // Delivered by the service's courier: line 1 as it was, line 2 doubled, line 3 taken off,
    // line 4 new.
    const QString change = QStringLiteral("{CHANGED-ORDER:(52)&NEW-STATUS:(8)&DET-CHANGED:(1)"
                                          "&ORD-DTLS:([1,10,1.48,20.00,2,0,0,0,0][2,11,1.48,20.00,2,0,0,0,0]"
                                          "[4,11,0.74,10.00,1,0,0,0,0])}");
    QStringList notices;
};

TEST_P(ZestroLineChangesTest, AChangeToTheLinesTheServiceWasGivenIsAppliedLineByLine)
{
    peer.pendingChanges = {change};
    const Poll_Result result = Poll_Changes(ctx);
    EXPECT_EQ(result.Orders_Applied, 1);
    EXPECT_EQ(result.Closed_Here, 0);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(notices.isEmpty());
    // The unchanged line keeps its row, identifier and option; the changed one its identifier;
    // the one taken off goes with its option.
    const QStringList lines = rows(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Total_Price, "
                                                  "ORD_Unique_Identifier FROM ORDERS_D WHERE ORD_Sequence = 52 "
                                                  "ORDER BY ORD_Sub_Sequence"));
    ASSERT_EQ(lines.size(), 3);
    // Picks a column of a row; a column that is missing gives an empty text instead of stopping
    // the test.
    const auto field = [&](int row, int column) { return lines[row].split(u'|').value(column); };
    EXPECT_EQ(field(0, 0).toInt(), 1);
    EXPECT_EQ(field(0, 2).toDouble(), 2);
    EXPECT_EQ(Money::fromString(field(0, 3)), Money::fromInt(20));
    EXPECT_EQ(field(0, 4).toInt(), 5201);
    EXPECT_EQ(field(1, 0).toInt(), 2);
    EXPECT_EQ(field(1, 2).toDouble(), 2);
    EXPECT_EQ(Money::fromString(field(1, 3)), Money::fromInt(20));
    EXPECT_EQ(field(1, 4).toInt(), 5202);
    EXPECT_EQ(field(2, 0).toInt(), 4);
    EXPECT_EQ(field(2, 1).toInt(), 11);
    // The new line must not inherit the identifier of the line taken off, or it would pass for
    // that line.
    EXPECT_NE(field(2, 4).toInt(), 5203);
    // The lines written carry no promotion, as every other writer stores them (a till would
    // price a line of promotion 0 at 0,00).
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT ORD_Promo_Sequence FROM ORDERS_D WHERE ORD_Sequence = 52")),
              QStringList{QStringLiteral("-1")});
    EXPECT_EQ(rows(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES WHERE OPR_Order_Sequence = 52")),
              QStringList{QStringLiteral("1|Acılı")});
    // The header and the postings of the delivery follow the new bill: 50,00, VAT 3,70.
    EXPECT_EQ(rows(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 52")), QStringList{QStringLiteral("8")});
    // 20.00 + 20.00 + 10.00, and for the VAT 1.48 + 1.48 + 0.74.
    EXPECT_EQ(Money::fromVariant(value(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = 52"))),
              Money::fromInt(50));
    EXPECT_EQ(Money::fromVariant(value(QStringLiteral("SELECT ORH_Order_VAT FROM ORDERS_H WHERE ORH_Sequence = 52"))),
              Money::fromString(QStringLiteral("3.70")));
    const long voucher = value(QStringLiteral("SELECT ORH_Voucher_Sequence FROM ORDERS_H WHERE ORH_Sequence = 52")).toLongLong();
    ASSERT_GT(voucher, 0);
    Money debit, credit;
    // Adds up both sides of the voucher. They have to balance, and at the new bill of 50, not at
    // the 40 from before the change.
    for (const Journal_Line& l : Read_Journal_Lines(db(), voucher)) {
        debit += l.debit;
        credit += l.credit;
    }
    EXPECT_EQ(debit, Money::fromInt(50));
    EXPECT_EQ(credit, Money::fromInt(50));
    // What the service holds now is recorded: its next change of the lines applies too.
    EXPECT_EQ(ZestroUploadedLines::Recorded(db(), 52), ZestroUploadedLines::Stored_Digest(db(), 52));
}

// Lines changed here after the service was given them, or never given to it, are not replaced
// by the service's: the whole change is refused, logged and shown once, nothing stored changes.
TEST_P(ZestroLineChangesTest, AChangeToLinesChangedHereSinceTheUploadIsRefused)
{
    // The cases build on one another: each alters the order as the one before left it, after it
    // has been recorded as uploaded again.
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a line counted up here", [this] {
             // Changes the line after the upload was recorded, so the stored lines no longer match
             // the recorded ones.
             db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_1 = 3, ORD_Qty_6 = 3, ORD_Total_Price = 30 "
                                         "WHERE ORD_Sequence = 52 AND ORD_Sub_Sequence = 2"));
         }},
        {"a line added here", [this] {
             db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                         "ORD_Item_Code, ORD_Total_Price, ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, "
                                         "ORD_Unique_Identifier) VALUES (52, 5, 11, 'P11', 10, 0.74, 1, 0, 1, 5205)"));
         }},
        {"never given to the service", [this] {
             // Removes the record itself. Without one there is nothing to compare with, and the
             // order is treated as changed here.
             db().execute(QStringLiteral("DELETE FROM CROSSREFS WHERE CRF_Token_Type = ?"), {ZestroUploadedLines::kTokenType});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Taken after the arrangement, so that only the effect of the service's change is
        // measured.
        const QStringList before = snapshot();
        logged.clear();
        notices.clear();
        events.clear();
        peer.exchanges.clear();
        peer.pendingChanges = {change};
        const Poll_Result result = Poll_Changes(ctx);
        // The order is still open, yet the refusal is counted as for a closed one, and the change
        // is acknowledged in the same way.
        EXPECT_EQ(result.Closed_Here, 1);
        EXPECT_EQ(result.Orders_Applied, 0);
        EXPECT_EQ(result.Acknowledgements, QStringList{QStringLiteral("{sx_orh_order_sequence=52,52}")});
        EXPECT_EQ(snapshot(), before);
        // The change would also have delivered the order. No voucher shows that the status was
        // held back together with the lines.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toInt(), 0);
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Manuplate_Order_String() Sipariş 52 burada son gönderimden sonra "
                                                        "değiştirildi; web siparişinden gelen değişiklik uygulanmadı.")))
            << logged[0].toStdString();
        EXPECT_EQ(notices, QStringList{QStringLiteral("Sipariş 52 burada son gönderimden sonra değiştirildi; web "
                                                      "siparişinden gelen değişiklik uygulanmadı.")});
        EXPECT_TRUE(events.isEmpty());
        // Given to the service again, its next change applies.
        uploaded(52);
    }
    peer.pendingChanges = {change};
    EXPECT_EQ(Poll_Changes(ctx).Orders_Applied, 1);
}

// A line list that is not whole groups to the end of its value (a group of eight fields or one
// holding a ")", a quantity written "1,5", text between groups or after the last "]", a last
// group without its "]", a control byte), however long, is no line taken off the order: the
// whole change is refused, logged once however many passes bring it, with the group quoted as
// received, and not acknowledged; nothing stored changes and the kitchen gets no sheet.
TEST_P(ZestroLineChangesTest, ALineListNotWholeRefusesTheWholeChange)
{
    QStringList kitchen;
    ctx.Kitchen_Changes = [&kitchen](long order, bool cancelled) {
        kitchen << QStringLiteral("%1 %2").arg(order).arg(cancelled);
    };
    // Remembers across polls which refusals were logged. The context only points to the set, so it
    // belongs to the caller and has to outlive the polls.
    QSet<QByteArray> refusals;
    ctx.Refusals_Logged = &refusals;
    const QString first = QStringLiteral("[1,10,1.48,20.00,2,0,0,0,0]");
    const QString second = QStringLiteral("[2,11,0.74,10.00,1,0,0,0,0]");
    // Past the 8,192 characters a fixed window once took.
    QString longList;
    // 400 groups of 27 to 29 characters make more than 11,000, so the fault at the end lies well
    // beyond that length.
    for (int i = 1; i <= 400; ++i)
        longList += QStringLiteral("[%1,11,0.74,10.00,1,0,0,0,0]").arg(i);
    // The quote starts where the reading stopped and goes to the next "]" or, without one, to the
    // end. Text in front of a group is therefore quoted together with it. "1,5" turns nine fields
    // into ten, and a NUL is written out as "\\x00", so that the log line stays whole.
    const struct {
        const char* name;
        QString details;
        QString quoted; // the group as the log line quotes it
    } cases[] = {
        {"a group of eight fields", first + QStringLiteral("[2,11,0.74,10.00,1,0,0,0]"),
         QStringLiteral("[2,11,0.74,10.00,1,0,0,0]")},
        {"a quantity written 1,5", first + QStringLiteral("[2,11,1.11,15.00,1,5,0,0,0,0]"),
         QStringLiteral("[2,11,1.11,15.00,1,5,0,0,0,0]")},
        {"text between groups", first + QStringLiteral(" ve ") + second, QStringLiteral(" ve ") + second},
        {"text between groups without a comma", first + u'x' + second, u'x' + second},
        {"text after the last group", first + second + QStringLiteral("x"), QStringLiteral("x")},
        {"a last group without its ]", first + second.chopped(1), second.chopped(1)},
        {"a ) inside a group", first + QStringLiteral("[2,11,0.74,10.0)0,1,0,0,0,0][4,11,0.74,10.00,1,0,0,0,0]"),
         QStringLiteral("[2,11,0.74,10.0)0,1,0,0,0,0]")},
        {"a ) between groups", first + u')' + second, u')' + second},
        {"a NUL between groups", first + QChar(0) + second, QStringLiteral("\\x00") + second},
        {"a long list cut in its last group", longList + second.chopped(1), second.chopped(1)},
        {"a long list with text after it", longList + QStringLiteral("x"), QStringLiteral("x")},
    };
    const QStringList before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        events.clear();
        kitchen.clear();
        peer.exchanges.clear();
        // Good tags before and after the list: a status that would deliver the order and a note.
        // Neither may be stored.
        const QString line = QStringLiteral("{CHANGED-ORDER:(52)&NEW-STATUS:(8)&DET-CHANGED:(1)&ORD-DTLS:(%1)&MESS-ONOTE:(yeni)}")
                                 .arg(c.details);
        peer.pendingChanges = {line};
        // The service sends the same change twice. Both passes refuse it and count it, but only
        // the first one may write to the log.
        for (int pass = 0; pass < 2; ++pass) {
            const Poll_Result result = Poll_Changes(ctx);
            EXPECT_EQ(result.Refused, 1);
            EXPECT_EQ(result.Orders_Applied, 0);
            EXPECT_TRUE(result.Acknowledgements.isEmpty());
        }
        // Each pass sends its own acknowledgement, and both are without an order.
        EXPECT_EQ(acknowledgementsSent(), QStringList(2, QStringLiteral("SETCHANGES$${sx_orh_member_sequence=12}")));
        EXPECT_EQ(peer.pendingChanges, QStringList{line}); // the service keeps it
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toInt(), 0);
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Manuplate_Order_String() Değişiklik alınmadı, sipariş satırı "
                                                        "geçersiz: \"")
                                         + c.quoted + QStringLiteral("\" (")))
            << logged[0].toStdString();
        EXPECT_FALSE(logged[0].contains(QChar(0)));
        EXPECT_TRUE(kitchen.isEmpty());
        EXPECT_TRUE(events.isEmpty());
        EXPECT_TRUE(notices.isEmpty());
    }
    // A change the service stopped sending is forgotten: sent again, it is logged again.
    logged.clear();
    // A poll in which the refused line does not come; this is what makes the context forget it.
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(51)&NEW-STATUS:(2)}")};
    Poll_Changes(ctx);
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(52)&DET-CHANGED:(1)&ORD-DTLS:(%1x)}").arg(first)};
    Poll_Changes(ctx);
    EXPECT_EQ(logged.size(), 1);
    // The same change with whole groups applies.
    peer.pendingChanges = {change};
    // Order 52 was left untouched by all the refusals, so it still matches what the service was
    // given and the proper change goes through.
    EXPECT_EQ(Poll_Changes(ctx).Orders_Applied, 1);
    // One entry: only the applied change reached the kitchen, and 0 says it is no cancellation.
    EXPECT_EQ(kitchen, QStringList{QStringLiteral("52 0")});
}

// A line list is read whole however long it is: a new order of 500 groups is stored with its 500
// lines, and a change of 300 lines written with three decimals keeps every line.
TEST_P(ZestroLineChangesTest, ALongLineListIsStoredWhole)
{
    QString list;
    // Items 11 and 10 take turns, and each line costs 11.00, so 500 lines make 5500. A list cut
    // anywhere would show in the count and in the total.
    for (int i = 1; i <= 500; ++i)
        list += QStringLiteral("[%1,%2,0.81,11.00,1,0,0,0,0]").arg(i).arg(i % 2 == 0 ? 10 : 11);
    // Checks the test itself: the list must really be long.
    ASSERT_GT(list.size(), 12000);
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(2000000007)&NEW-STATUS:(1)&DET-CHANGED:(1)&ORD-DTLS:(%1)"
                                          "&MESS-ONOTE:(uzun)}")
                               .arg(list)};
    Poll_Result result = Poll_Changes(ctx);
    ASSERT_EQ(result.Orders_Applied, 1);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    const long order =
        value(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Common_Sequence = ?"), {2000000007}).toLongLong();
    ASSERT_GT(order, 0);
    const QString lines = QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?");
    EXPECT_EQ(value(lines, {qlonglong(order)}).toInt(), 500);
    const QString total = QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?");
    EXPECT_EQ(Money::fromVariant(value(total, {qlonglong(order)})), Money::fromInt(5500));
    EXPECT_TRUE(peer.pendingChanges.isEmpty());

    // 300 lines, the last one doubled, every number with three decimals.
    list.clear();
    for (int i = 1; i <= 300; ++i)
        list += QStringLiteral("[%1,%2,%3,%4,%5,0.000,0.000,0.000,0.000]")
                    .arg(i)
                    .arg(i % 2 == 0 ? 10 : 11)
                    .arg(i == 300 ? QStringLiteral("1.620") : QStringLiteral("0.810"))
                    .arg(i == 300 ? QStringLiteral("22.000") : QStringLiteral("11.000"))
                    .arg(i == 300 ? QStringLiteral("2.000") : QStringLiteral("1.000"));
    ASSERT_GT(list.size(), 13000);
    // Uses the service's number again, which now leads to the order made above. It carries no
    // status, so only the lines change, from 500 to 300.
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(2000000007)&DET-CHANGED:(1)&ORD-DTLS:(%1)}").arg(list)};
    result = Poll_Changes(ctx);
    ASSERT_EQ(result.Orders_Applied, 1);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    EXPECT_EQ(value(lines, {qlonglong(order)}).toInt(), 300);
    // 3289 + 22 = 3311.
    EXPECT_EQ(Money::fromVariant(value(total, {qlonglong(order)})), Money::fromInt(299 * 11 + 22));
    EXPECT_EQ(value(QStringLiteral("SELECT ORD_Qty_1 FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = 300"),
                    {qlonglong(order)})
                  .toDouble(),
              2.0);
}

// The nine fields of a line are its stored columns, as an upload sends them: a received line is
// read as every program reads a stored line of its item (pieces and portions by the tills' rule,
// the count in quantity 2; a line only the style's formula explains by the formula), charged
// and priced by that reading, and a change of the lines of an order the kitchen was sent raises
// its kitchen sheet once, after the commit.
TEST_P(ZestroLineChangesTest, AReceivedLineIsReadAsEveryWriterReadsAStoredLine)
{
    ModuleLocalization::Localization profile;
    // Unit 0 keeps its defaults and serves item 10, sold by the piece; unit 1 gets buttons for
    // 0.5, 1, 1.5 and 2 and serves item 11, sold in portions.
    profile.Units.resize(2);
    ModuleLocalization::Unit_Record& portions = profile.Units[1];
    portions.Has_Buttons = true;
    portions.Range_Low = portions.Range_High = -999;
    portions.Range_Values = {0.5, 1, 1.5, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 0 WHERE ITM_Sequence = 10"));
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 1 WHERE ITM_Sequence = 11"));
    ctx.Profile = &profile;
    QStringList kitchen;
    ctx.Kitchen_Changes = [&kitchen](long order, bool cancelled) {
        kitchen << QStringLiteral("%1 %2").arg(order).arg(cancelled);
    };
    const struct {
        const char* name;
        const char* arrange; // the line as stored before the upload
        const char* details;
        int sub;
        float charged;
        const char* unit;
    } cases[] = {
        {"a till's line of 2 raised to 3", "UPDATE ORDERS_D SET ORD_Qty_1 = 1, ORD_Qty_2 = 2, ORD_Qty_6 = 2 "
                                           "WHERE ORD_Sequence = 52 AND ORD_Sub_Sequence = 1",
         "[1,10,2.22,30.00,1,3,0,0,0]", 1, 3, "10.00"},
        {"a line only the formula explains", "UPDATE ORDERS_D SET ORD_Qty_1 = 2, ORD_Qty_2 = 5, ORD_Qty_6 = 2 "
                                             "WHERE ORD_Sequence = 52 AND ORD_Sub_Sequence = 1",
         "[1,10,2.22,30.00,3,5,0,0,0]", 1, 3, "10.00"},
        {"a new portion line", nullptr, "[8,11,1.48,20.00,0.5,2,0,0,0]", 8, 2, "10.00"},
        {"a new piece line with its count", nullptr, "[9,10,2.22,30.00,1,3,0,0,0]", 9, 3, "10.00"},
        {"a new line without a count", nullptr, "[9,10,1.48,20.00,2,0,0,0,0]", 9, 2, "10.00"},
        {"a discounted line", nullptr, "[10,10,0.67,9.00,1,1,0,1.00,10]", 10, 1, "10.00"},
        {"a line priced before VAT", nullptr, "[11,10,1.60,21.60,1,2,0,0,0]", 11, 2, "10.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arrange)
            db().execute(QString::fromLatin1(c.arrange));
        // Only the last case needs a price without VAT; the mark is set back at the end of the
        // loop.
        if (c.sub == 11)
            db().execute(QStringLiteral("UPDATE ITEMS SET ITM_VAT_Included = 0 WHERE ITM_Sequence = 10"));
        uploaded(52);
        const qint32 identifier =
            value(QStringLiteral("SELECT ORD_Unique_Identifier FROM ORDERS_D WHERE ORD_Sequence = 52 AND ORD_Sub_Sequence = ?"),
                  {c.sub})
                .toInt();
        kitchen.clear();
        // Called in place of the poll, because its outcome tells applied from refused directly.
        const Order_Change_Outcome outcome = Apply_Order_Change(
            ctx, QStringLiteral("{CHANGED-ORDER:(52)&DET-CHANGED:(1)&ORD-DTLS:(%1)}").arg(QString::fromLatin1(c.details)));
        ASSERT_EQ(outcome.Status, Order_Change_Outcome::Applied) << logged.join(u'\n').toStdString();
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Qty_6, ORD_Unit_Price, ORD_Unique_Identifier FROM ORDERS_D "
                                                "WHERE ORD_Sequence = 52 AND ORD_Sub_Sequence = ?"),
                                 {c.sub});
        ASSERT_TRUE(q.next());
        EXPECT_FLOAT_EQ(q.value(0).toFloat(), c.charged);
        EXPECT_EQ(Money::fromVariant(q.value(1)), Money::fromString(QString::fromLatin1(c.unit)));
        if (identifier != 0)
            EXPECT_EQ(q.value(2).toInt(), identifier); // the same line, for the kitchen
        // One entry per change, though the hook is wired for the whole test: a second sheet for
        // the same change would show here.
        EXPECT_EQ(kitchen, QStringList{QStringLiteral("52 0")});
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_VAT_Included = 1 WHERE ITM_Sequence = 10"));
    }
    // A change that leaves the lines alone prints nothing; a cancellation is the kitchen's too.
    uploaded(52);
    // Only the status changes here, so the hook must stay silent.
    kitchen.clear();
    ASSERT_EQ(Apply_Order_Change(ctx, QStringLiteral("{CHANGED-ORDER:(52)&NEW-STATUS:(3)}")).Status,
              Order_Change_Outcome::Applied);
    EXPECT_TRUE(kitchen.isEmpty());
    ASSERT_EQ(Apply_Order_Change(ctx, QStringLiteral("{CHANGED-ORDER:(52)&NEW-STATUS:(9)}")).Status,
              Order_Change_Outcome::Applied);
    EXPECT_EQ(kitchen, QStringList{QStringLiteral("52 1")});
    // An order the service made here was never sent to the kitchen.
    kitchen.clear();
    ASSERT_EQ(Apply_Order_Change(ctx, kNewIvrOrder).Status, Order_Change_Outcome::Applied);
    EXPECT_TRUE(kitchen.isEmpty());
}

// What the service holds after a change is kept as the digest of the lines as stored, so each
// next change of the lines applies: prices divided out to four places, quantities with more
// places than a request sends, lines kept, replaced, dropped and added, and an order the
// service made here (its own number on the wire).
TEST_P(ZestroLineChangesTest, EachChangeLeavesTheDigestOfTheLinesAsStored)
{
    // Run in this order on the same orders: each case starts from the lines the one before stored.
    // It could not be applied if that case had left a wrong digest, so the sequence itself is part
    // of the test.
    const struct {
        const char* name;
        const char* order;
        const char* details;
    } cases[] = {
        {"kept, doubled, dropped and added", "52", "[1,10,1.48,20.00,2,0,0,0,0][2,11,1.48,20.00,2,0,0,0,0][4,11,0.74,10.00,1,0,0,0,0]"},
        {"a price divided by three", "52", "[1,10,1.48,20.00,2,0,0,0,0][2,11,0.7407,10.00,3,0,0,0,0]"},
        {"quantities of many places", "52", "[1,10,0.0001,3.33,0.333,1.23456,0.69995,0.01,12.5][4,11,0.74,10.00,2.5,0,0,0,0]"},
        {"every line dropped but one", "52", "[4,11,0.74,10.00,2.5,0,0,0,0]"},
        {"made here by the service", "2000000007", "[1,10,1.48,20.00,2,0,0,0,0][2,11,0.74,10.00,1,0,0,0,0]"},
        {"its lines changed", "2000000007", "[2,11,1.48,20.00,2,0,0,0,0][3,10,0.37,5.55,0.5,0,0,0,0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Order_Change_Outcome outcome = Apply_Order_Change(
            ctx, QStringLiteral("{CHANGED-ORDER:(%1)&DET-CHANGED:(1)&ORD-DTLS:(%2)}")
                     .arg(QString::fromLatin1(c.order), QString::fromLatin1(c.details)));
        ASSERT_EQ(outcome.Status, Order_Change_Outcome::Applied) << logged.join(u'\n').toStdString();
        // The number given here and not the one on the line. For 2000000007 the two differ, and
        // the record is kept under the own number.
        const qint32 order = qint32(outcome.Order);
        // The record has to be made from the lines as read back. A digest of the received values
        // would differ where a column rounds, as with 10.00 / 3 stored as 3.3333.
        EXPECT_EQ(ZestroUploadedLines::Recorded(db(), order), ZestroUploadedLines::Stored_Digest(db(), order));
        EXPECT_TRUE(ZestroUploadedLines::Stored_Are_Uploaded(db(), order));
    }
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
}

// A change of the lines of an order the kitchen was sent, applied on a connection through a
// proxy to the server, its sheet wired as the main program wires it: compared in the change's
// transaction (owed with it), taken by a printer after the commit.
class ZestroKitchenLostAnswerTest : public ZestroLineChangesTest
{
protected:
    void SetUp() override
    {
        ZestroLineChangesTest::SetUp();
        if (IsSkipped())
            return;
        // Stands between the program's connection and the server, so that the answer to a COMMIT
        // can be lost. Where the engine has no server there is nothing to hang, and the test is
        // skipped.
        lost = std::make_unique<LostCommitAnswer>(testDb().settings());
        if (!lost->server())
            GTEST_SKIP() << "only a server hangs";
        // Counts as the tills store them: items sold by the piece, a portion of 1, the count in
        // quantity 2, and a received line read so.
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 0"));
        db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_2 = ORD_Qty_1, ORD_Qty_1 = 1 WHERE ORD_Sequence = 52"));
        // The base class recorded the lines before this UPDATE; without a new record the service's
        // change would be refused.
        uploaded(52);
        ConnectionSettings settings = lost->through();
        settings.windowStatementMs = 1500;
        // The kitchen and the changes use this connection through the proxy, while the fixture's
        // db() goes straight to the server and can check what was stored.
        kitchenCtx.DB_Connection = Database::open(settings);
        wire(kitchenCtx);
        // The first sheet of the order, from a till: every line sent.
        const auto first = kitchen->Prepare_Work_Orders(52, false);
        ASSERT_TRUE(first);
        Kitchen_Take(*kitchen, kitchenCtx.db(), *first, sheets);
        // The starting point: one sheet, and the kitchen has made what is stored. The later checks
        // count on exactly one sheet being here.
        ASSERT_EQ(Kitchen_Cooked(sheets), Stored_Counts(db(), 52));
    }
    void TearDown() override
    {
        // Runs after a skipped SetUp() too, when these are still empty. The order matters: the
        // work list uses the connection, and the connection runs through the proxy.
        kitchen.reset();
        kitchenCtx.DB_Connection.reset();
        lost.reset();
        ZestroLineChangesTest::TearDown();
    }
    // The changes and the kitchen on `program`'s connection (a program started again has its own).
    void wire(AppContext& program)
    {
        kitchen = std::make_unique<KitchenWorkList>(program, engine, One_Kitchen_Printer);
        program.Profile.Units.resize(1);
        ctx.Profile = &program.Profile;
        Database* connection = program.DB_Connection.get();
        // The change and its order writes get the same connection, the one the kitchen uses as
        // well. Only then can the owed sheet be part of the change's transaction.
        ctx.db = connection;
        ctx.Orders.db = connection;
        // Called while the change is being applied: compares the order with what the kitchen was
        // sent and returns the sheet that is due.
        ctx.Prepare_Kitchen = [this](long order, bool cancelled) -> std::shared_ptr<const Prepared_Work_Orders> {
            return kitchen->Prepare_Sent_Changes(qint32(order), cancelled);
        };
        // Called after the commit. A database error is noted and goes no further, because the
        // change is already stored and must not be reported as failed; the sheet stays owed for a
        // later sweep.
        ctx.Print_Kitchen = [this, connection](const Prepared_Work_Orders& sheet) {
            try {
                Kitchen_Take(*kitchen, *connection, dynamic_cast<const Work_Order_Sheet&>(sheet), sheets);
            } catch (const DbError& failure) {
                kitchenFailures << failure.message();
            }
        };
    }

    // A change of the lines (line 2 counted 1 -> 2, line 3 taken off, line 4 new) applied while
    // its COMMIT's answer is lost by `how`; a hang is taken as a restart. The change's sheet was
    // owed with it: a sweep sends it once the server answers, nobody touching the order; the
    // service's resend of the change (it was not acknowledged after a hang) sends nothing more.
    void expectOwedSheetSweptOnce(How how);

    // The sheets taken so far pile up in one list, from the till, the change and the sweeps alike,
    // so the size of the list shows whether one was sent twice.
    std::unique_ptr<LostCommitAnswer> lost;
    AppContext kitchenCtx;
    TemplatePrinting engine;
    std::unique_ptr<KitchenWorkList> kitchen;
    std::vector<Work_Order_Sheet> sheets;
    QStringList kitchenFailures;
};

void ZestroKitchenLostAnswerTest::expectOwedSheetSweptOnce(How how)
{
    const QString lines = QStringLiteral("{CHANGED-ORDER:(52)&DET-CHANGED:(1)&ORD-DTLS:([1,10,1.48,20.00,1,2,0,0,0]"
                                         "[2,11,1.48,20.00,1,2,0,0,0][4,11,0.74,10.00,1,1,0,0,0])}");
    const std::map<int, float> before = Stored_Counts(db(), 52);
    // Armed just before the change, so that the change's own COMMIT is the one hit; the count of 1
    // below confirms it.
    lost->arm(kitchenCtx.db(), how);
    const Order_Change_Outcome outcome = Apply_Order_Change(ctx, lines);
    EXPECT_EQ(lost->lost(), 1);
    // When the answer came before the hang, the change is known to be stored. Without an answer it
    // has to count as refused, although the server did store it; the service will then send it
    // again.
    EXPECT_EQ(outcome.Status, how == How::Answered_Then_Hang ? Order_Change_Outcome::Applied : Order_Change_Outcome::Refused)
        << logged.join(u'\n').toStdString();
    EXPECT_EQ(sheets.size(), 1u) << "nothing taken while the server hangs";
    lost->resume();
    // Read past the proxy on the fixture's connection, after the server runs again: the change is
    // there in both cases, also in the one reported as refused.
    ASSERT_NE(Stored_Counts(db(), 52), before) << "the change was stored";

    // The program started again, or another one, on a connection of its own: its sweep sends
    // what is owed, nobody touching the order.
    AppContext program;
    program.DB_Connection = testDb().openAnother();
    if (how == How::Hang)
        wire(program); // memory gone
    // A work list of its own that knows nothing of the change. What it sends can only come from
    // what the database says is owed.
    KitchenWorkList sweeper(program, engine, One_Kitchen_Printer);
    // Sweeps until there are two sheets, the till's and the owed one.
    EXPECT_TRUE(Kitchen_Sweep_Until(sweeper, program.db(), sheets, 2)) << "the owed sheet is sent once the server answers";
    EXPECT_EQ(Kitchen_Cooked(sheets), Stored_Counts(db(), 52)) << "the kitchen makes what is stored";

    // The change as the service sends it again: stored as it is, nothing more for the kitchen.
    if (how == How::Hang) {
        // The lines are compared whole, identifiers included: the repeated change must find them
        // as it would have written them.
        const QString stored = QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = 52 ORDER BY ORD_Sub_Sequence");
        const QStringList storedBefore = rows(stored);
        ASSERT_EQ(Apply_Order_Change(ctx, lines).Status, Order_Change_Outcome::Applied) << logged.join(u'\n').toStdString();
        EXPECT_EQ(rows(stored), storedBefore) << "the lines are stored once";
    }
    // One more sweep after everything is settled. It must find nothing, so the list stays at two.
    Kitchen_Take_Owed(sweeper, program.db(), 0, sheets);
    EXPECT_EQ(sheets.size(), 2u) << "once";
    EXPECT_EQ(Kitchen_Cooked(sheets), Stored_Counts(db(), 52)) << "no line twice";
    // Checked for this case only: when the COMMIT was answered, the program goes on to print and
    // can meet the hung server, which leaves an entry here.
    if (how == How::Hang)
        EXPECT_TRUE(kitchenFailures.isEmpty()) << kitchenFailures.join(u'\n').toStdString();
}

// The change's COMMIT was answered, then the server hung at once: no sheet could be taken.
TEST_P(ZestroKitchenLostAnswerTest, AChangeStoredBeforeTheServerHungReachesTheKitchenOnceWithoutTheOrderTouched)
{
    expectOwedSheetSweptOnce(How::Answered_Then_Hang);
}

// The change's outcome was left unknown (the server hung before answering its COMMIT), then the
// program ended and started again.
TEST_P(ZestroKitchenLostAnswerTest, AChangeStoredBeforeTheServerHungAndARestartReachesTheKitchenOnce)
{
    expectOwedSheetSweptOnce(How::Hang);
}

// One line per suite: a derived fixture brings along the set-up of its base, but not the base's
// tests, so each of the three needs its own.
ORDOLIN_ENGINE_TESTS(ZestroChangesTest);
ORDOLIN_ENGINE_TESTS(ZestroLineChangesTest);
ORDOLIN_ENGINE_TESTS(ZestroKitchenLostAnswerTest);

} // namespace

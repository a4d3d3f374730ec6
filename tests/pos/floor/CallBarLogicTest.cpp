// The call bar's handling of new calls, its order writes and its buttons, on both engines.
#include "CallBarLogic.h"
#include "DbError.h"
#include "SalesFixture.h"

#include <gtest/gtest.h>

namespace {
// The list and the bar both get this fixed time, so ages in minutes come out the same on every
// run. At 14:30 the two-hour window also stays within one day.
const QDateTime kBarNow(QDate(2026, 3, 10), QTime(14, 30));
constexpr int kBarFastSale = 900;
constexpr int kBarCustomer = 7;
} // namespace

// The tests write calls and orders as rows, let a bar handle them and then check three places: the
// returned result, the stored rows and the shared list of recent calls.
class CallBarLogicTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        // The list needs the context's connection, which exists only after the base SetUp; hence
        // the optional that is filled here.
        list.emplace(*ctx->DB_Connection, [] { return kBarNow; });
        ctx->Fast_Sale_Customer = kBarFastSale;
        // The context holds just a number; the customer behind it has to exist as a row too.
        customer(kBarFastSale, QStringLiteral("HIZLI SATIŞ"));
        customer(kBarCustomer, QStringLiteral("Ayşe Çelik"));
    }
    void customer(int sequence, const QString& name)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name) "
                                    "VALUES (?, 0, ?, ?)"),
                     {sequence, QStringLiteral("K%1").arg(sequence), name});
    }
    // Customer 0 is an unknown caller and order 0 a call without an order. The default time is one
    // minute before kBarNow.
    void call(int sequence, int customer, int order = 0, QTime at = QTime(14, 29))
    {
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                                    "CAL_Order_Sequence, CAL_Caller_Customer, CAL_Call_Type, CAL_New_Added) "
                                    "VALUES (?, ?, ?, ?, '05321112233', ?, ?, 0, ?)"),
                     {sequence, db().dialect().bindDate(kBarNow.date()), at.hour(), at.minute(), order, customer,
                      SqlDialect::bindBool(true)});
    }
    void order(int sequence, int customer, int status, QTime taken, QDate date = kBarNow.date())
    {
        const QVariant d = db().dialect().bindDate(date);
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Customer, ORH_Status, ORH_Action_Date, "
                                    "ORH_Target_Date, ORH_Order_Hour, ORH_Order_Minute) VALUES (?, 0, ?, ?, ?, ?, ?, ?)"),
                     {sequence, customer, status, d, d, taken.hour(), taken.minute()});
    }
    // A column name cannot be bound, so it is put into the text; pass literals only. The value is
    // read from the database and not from the list, so it shows what the bar really stored.
    QVariant callValue(const char* column, int call)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM CALLS WHERE CAL_Sequence = ?").arg(QLatin1String(column)), {call});
    }
    int orders() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toInt(); }

    std::optional<ModuleCalls> list;
    // Each use makes a new bar, so nothing carries over from one step to the next but the context,
    // the list and the database.
    CallBarLogic bar() { return CallBarLogic(*ctx, *list, [] { return kBarNow; }); }
};

TEST_P(CallBarLogicTest, UnknownNumberRule)
{
    struct Case {
        const char* name;
        int behavior;
        bool autoStart;
        int caller;
        bool customerWindow;
        bool orderOpened;
    };
    // With behavior 0 the caller stays 0, and then even Auto_Start_Order opens no order. Behavior
    // 2 writes the fast-sale customer to the call, which gives the automatic order a customer to
    // start with.
    const Case cases[] = {
        {"NONE", 0, true, 0, false, false},
        {"USER", 1, true, 0, true, false},
        {"AUTO", 2, false, kBarFastSale, false, false},
        {"AUTO with automatic order", 2, true, kBarFastSale, false, true},
    };
    int sequence = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->POS.Call_Definition_Behavior = c.behavior;
        ctx->POS.Auto_Start_Order = c.autoStart;
        call(++sequence, 0);
        // Counted anew for each case, because calls and orders of earlier cases stay in the
        // database.
        const int before = orders();
        const CallBarLogic::New_Call_Result r = bar().New_Call_Arrived(sequence);
        EXPECT_EQ(r.index, 0);
        EXPECT_EQ(callValue("CAL_Caller_Customer", sequence).toInt(), c.caller);
        EXPECT_EQ(r.openCustomerWindow, c.customerWindow);
        EXPECT_EQ(r.openOrder > 0, c.orderOpened);
        EXPECT_EQ(orders() - before, c.orderOpened ? 1 : 0);
        if (c.orderOpened) {
            EXPECT_EQ(callValue("CAL_Order_Sequence", sequence).toInt(), r.openOrder);
            // The entry in memory has to carry the new order as well, not just the stored row.
            EXPECT_EQ(list->Recent_Calls[0].orderSequence, r.openOrder);
        }
    }
}

TEST_P(CallBarLogicTest, FurtherCallJoinsTheOpenOrderOfTheLastTwoHours)
{
    struct Case {
        const char* name;
        int status;
        QTime taken;
        QDate date;
        bool joins;
    };
    // The limit itself is outside: at 14:30 an order of 12:31 is 119 minutes old and joins, one of
    // 12:30 is 120 and does not. Yesterday's order would be 30 minutes old by its time of day
    // alone, so that case shows that the date counts.
    const Case cases[] = {
        {"119 minutes ago", 1, QTime(12, 31), kBarNow.date(), true},
        {"120 minutes ago", 1, QTime(12, 30), kBarNow.date(), false},
        {"status 3", 3, QTime(14, 0), kBarNow.date(), true},
        {"status 4", 4, QTime(14, 0), kBarNow.date(), false},
        {"yesterday", 1, QTime(14, 0), kBarNow.date().addDays(-1), false},
    };
    int sequence = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int o = sequence;
        const int who = sequence; // a customer of its own per case
        customer(who, QString::fromUtf8(c.name));
        order(o, who, c.status, c.taken, c.date);
        // The earlier call holds the order, the further one comes without. In the first case call
        // 102 takes over order 100 and call 101 gets type 5; without a join both keep what they
        // had.
        call(sequence + 1, who, o, QTime(14, 0));
        call(sequence + 2, who);
        const CallBarLogic::New_Call_Result r = bar().New_Call_Arrived(sequence + 2);
        EXPECT_EQ(callValue("CAL_Order_Sequence", sequence + 2).toInt(), c.joins ? o : 0);
        EXPECT_EQ(callValue("CAL_Call_Type", sequence + 1).toInt(), c.joins ? 5 : 0);
        EXPECT_EQ(callValue("CAL_Call_Type", sequence + 2).toInt(), 0);
        // Joining alone opens nothing, so this is -1 in the joined cases too.
        EXPECT_EQ(r.openOrder, -1);
        ASSERT_GE(r.index, 0);
        EXPECT_EQ(list->Recent_Calls[r.index].callSequence, sequence + 2);
        // A case uses three numbers, such as 100, 101 and 102, so steps of ten keep the cases
        // apart.
        sequence += 10;
    }
}

TEST_P(CallBarLogicTest, AutomaticOrderOpensTheJoinedOrderInsteadOfANewOne)
{
    ctx->POS.Auto_Start_Order = true;
    // No earlier call points to order 50, so the bar has to find it by its customer.
    order(50, kBarCustomer, 1, QTime(14, 0));
    call(11, kBarCustomer);
    const CallBarLogic::New_Call_Result r = bar().New_Call_Arrived(11);
    EXPECT_EQ(r.openOrder, 50);
    // A second order here would mean that the bar started a new one although it could join.
    EXPECT_EQ(orders(), 1);
}

TEST_P(CallBarLogicTest, TwoTerminalsTakingOneCustomersCallsKeepTheNewestOnTheBar)
{
    call(11, kBarCustomer);
    call(12, kBarCustomer);
    // The terminal with the newer call finishes first; the older one's handling comes last.
    bar().New_Call_Arrived(12);
    // Call 11 has to mark itself as the older one. Both calls have the same minute, so the
    // sequence decides, and neither the time nor the order of handling does.
    bar().New_Call_Arrived(11);
    EXPECT_EQ(callValue("CAL_Call_Type", 11).toInt(), 5);
    EXPECT_EQ(callValue("CAL_Call_Type", 12).toInt(), 0);
    // The older call is marked but stays in the list, behind the newer one.
    ASSERT_EQ(list->Recent_Calls.size(), 2);
    EXPECT_EQ(list->Recent_Calls[0].callSequence, 12);
}

TEST_P(CallBarLogicTest, NobodyLoggedOnStoresTheCallOnly)
{
    ctx->Current_Operator.EMP_Sequence = -1;
    ctx->POS.Call_Definition_Behavior = 2;
    ctx->POS.Auto_Start_Order = true;
    order(50, kBarCustomer, 1, QTime(14, 0));
    // Call 11 holds the open order, so with an operator call 13 would join it and set call 11 to
    // type 5. Call 12 would get the fast-sale customer. The checks below show that none of this is
    // written.
    call(11, kBarCustomer, 50);
    call(12, 0);
    call(13, kBarCustomer);
    for (int c : {12, 13}) {
        const CallBarLogic::New_Call_Result r = bar().New_Call_Arrived(c);
        // The call still appears in the list, so an operator who logs on later can find it.
        EXPECT_GE(r.index, 0);
        EXPECT_FALSE(r.openCustomerWindow);
        EXPECT_EQ(r.openOrder, -1);
    }
    EXPECT_EQ(callValue("CAL_Caller_Customer", 12).toInt(), 0);
    EXPECT_EQ(callValue("CAL_Order_Sequence", 13).toInt(), 0);
    EXPECT_EQ(callValue("CAL_Call_Type", 11).toInt(), 0);
    EXPECT_EQ(orders(), 1);
}

TEST_P(CallBarLogicTest, AFailureInTheNewCallWritesChangesNothing)
{
    ctx->POS.Call_Definition_Behavior = 2;
    ctx->POS.Auto_Start_Order = true;
    call(11, kBarCustomer);
    call(12, 0);
    // The automatic order is the last write; without its table it fails after the others.
    db().execute(QStringLiteral("DROP TABLE ORDERS_H"));
    EXPECT_THROW(bar().New_Call_Arrived(12), DbError);
    // Behavior 2 would have put the fast-sale customer here; 0 shows that the writes stand or fall
    // together.
    EXPECT_EQ(callValue("CAL_Caller_Customer", 12).toInt(), 0);
    EXPECT_EQ(callValue("CAL_Order_Sequence", 12).toInt(), 0);
}

TEST_P(CallBarLogicTest, CallOrderRemovalAndHotSale)
{
    call(11, kBarCustomer);
    // A call that does not exist gives -1 and no order.
    EXPECT_EQ(bar().Create_Call_Order(99), -1);
    const qint32 o = bar().Create_Call_Order(11);
    ASSERT_GT(o, 0);
    EXPECT_EQ(callValue("CAL_Order_Sequence", 11).toInt(), o);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {o}).toInt(), kBarCustomer);

    bar().Remove_Call(11);
    // The reload makes the check rest on the stored rows and not on what the list still held in
    // memory.
    list->Load_Recent_Calls();
    EXPECT_EQ(list->Find_Call_Index(11), -1);

    ctx->POS.Fast_Sale_Customer_Selection = true;
    EXPECT_TRUE(bar().Hot_Sale().chooseCustomer);
    // The one order is that of call 11, which outlives the removal of its call. Asking for a
    // customer first must not write an order yet.
    EXPECT_EQ(orders(), 1);
    ctx->POS.Fast_Sale_Customer_Selection = false;
    const CallBarLogic::Hot_Sale_Result hot = bar().Hot_Sale();
    EXPECT_FALSE(hot.chooseCustomer);
    ASSERT_GT(hot.order, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Type FROM ORDERS_H WHERE ORH_Sequence = ?"), {hot.order}).toInt(), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {hot.order}).toInt(),
              kBarFastSale);
}

TEST_P(CallBarLogicTest, ACardLeavesWhenItsOrderIsClosed)
{
    struct Case {
        const char* name;
        const char* change; // what the closed window left, on order 21 and call 12
        int leftIndex;      // the newest call is index 0: call 12 is index 1
    };
    // A card leaves for three reasons: its order has status 8 or 9, its call has type 6, or its
    // call row is gone. The result is the index the card had before it left, or -1 when it stays.
    const Case cases[] = {
        {"still open", "UPDATE ORDERS_H SET ORH_Status = 2 WHERE ORH_Sequence = 21", -1},
        {"delivered", "UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 21", 1},
        {"cancelled", "UPDATE ORDERS_H SET ORH_Status = 9 WHERE ORH_Sequence = 21", 1},
        {"taken off the bar", "UPDATE CALLS SET CAL_Call_Type = 6 WHERE CAL_Sequence = 12", 1},
        {"empty hot sale removed with its call", "DELETE FROM CALLS WHERE CAL_Sequence = 12", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that each case can use the same numbers again.
        db().execute(QStringLiteral("DELETE FROM CALLS"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        order(20, kBarCustomer, 1, QTime(14, 0));
        order(21, kBarCustomer, 1, QTime(14, 1));
        order(22, kBarCustomer, 1, QTime(14, 2));
        call(11, kBarCustomer, 20, QTime(14, 0));
        call(12, kBarCustomer, 21, QTime(14, 1));
        call(13, kBarCustomer, 22, QTime(14, 2));
        // The list has to be loaded before the change; the bar finds the card that left by what
        // the list held until then.
        list->Load_Recent_Calls();
        ASSERT_EQ(list->Find_Call_Index(12), 1);
        db().execute(QString::fromUtf8(c.change));
        EXPECT_EQ(bar().Order_Window_Closed(), c.leftIndex);
        EXPECT_EQ(list->Find_Call_Index(12) >= 0, c.leftIndex < 0);
        // Call 12 is the middle card, so its going shows on one side: call 11 moves up from 2 to 1
        // while call 13 stays at 0.
        EXPECT_EQ(list->Find_Call_Index(11), c.leftIndex < 0 ? 2 : 1);
        EXPECT_EQ(list->Find_Call_Index(13), 0);
    }
}

// The tests above run once per engine; those below work on values in memory and need no database.
ORDOLIN_ENGINE_TESTS(CallBarLogicTest);

TEST(CallBarButtons, ShownForTheSelectedEntry)
{
    struct Case {
        const char* name;
        int caller, type, order, status;
        const char* open;
        bool platform, mayCollect;
        QList<int> shown;
    };
    // In these cases 8 goes with an entry without an order and 6 with one that has an order. 7
    // stands for a caller who is unknown or the fast-sale customer, 4 for a customer of his own. 9
    // needs type 3, the panel and status 0 or 1; 11 needs an open amount, the right to collect and
    // a status other than 8.
    const Case cases[] = {
        {"unknown caller", 0, 0, 0, -1, "0", true, true, {7, 8}},
        {"known, no order", kBarCustomer, 0, 0, -1, "0", true, true, {3, 4, 5, 8}},
        {"fast-sale caller with order", kBarFastSale, 0, 5, 0, "0", true, true, {6, 7}},
        {"platform order, new", kBarCustomer, 3, 5, 0, "0", true, true, {4, 6, 9}},
        {"platform order, announced", kBarCustomer, 3, 5, 1, "0", true, true, {4, 6, 9}},
        {"platform order without the panel", kBarCustomer, 3, 5, 0, "0", false, true, {4, 6}},
        {"platform order confirmed", kBarCustomer, 3, 5, 2, "0", true, true, {4, 6}},
        {"telephone order, new", kBarCustomer, 0, 5, 0, "0", true, true, {3, 4, 6}},
        {"delivered, open amount", kBarCustomer, 1, 5, 2, "100,50", true, true, {4, 6, 11}},
        {"open amount, may not collect", kBarCustomer, 1, 5, 2, "100,50", true, false, {4, 6}},
        {"status 8", kBarCustomer, 1, 5, 8, "100,50", true, true, {4, 6}},
    };
    TavloContext ctx;
    ctx.Fast_Sale_Customer = kBarFastSale;
    ctx.POS.Common_Numbers_Enabled = true;
    // Without a selected entry there are no buttons, even with the platform panel on.
    EXPECT_TRUE(CallBarLogic::Action_Buttons(ctx, nullptr, true).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, because all cases share one context.
        ctx.Current_Operator.May_Collect = c.mayCollect;
        Recent_Call_Record e;
        e.callSequence = 11;
        e.callerCustomer = c.caller;
        e.callType = quint8(c.type);
        e.orderSequence = c.order;
        e.orderStatus = qint16(c.status);
        e.grandTotal = Money::fromString(QString::fromLatin1(c.open));
        EXPECT_EQ(CallBarLogic::Action_Buttons(ctx, &e, c.platform), c.shown);
    }
}

TEST(CallBarClose, QuestionNamesTheRunningServices)
{
    // With no service running there is no question at all, which the caller must tell apart from
    // an empty text.
    EXPECT_FALSE(CallBarLogic::Close_Question(false, false).has_value());
    struct Case {
        bool host, platform;
        const char* start;
        const char* suffix;
    };
    // One service takes the singular and two the plural. "servis de" is not contained in
    // "servisler de", so the check catches a wrong form.
    const Case cases[] = {
        {true, false, "Ordolin Caller Id Sistemi bağlı", "servis de"},
        {false, true, "YemekSepeti entegrasyonu bağlı", "servis de"},
        {true, true, "Ordolin Caller Id Sistemi ve YemekSepeti entegrasyonu bağlı", "servisler de"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> q = CallBarLogic::Close_Question(c.host, c.platform);
        // The lines below read through q, so an empty result has to end the test here.
        ASSERT_TRUE(q.has_value());
        EXPECT_TRUE(q->startsWith(QString::fromUtf8(c.start))) << q->toStdString();
        EXPECT_TRUE(q->contains(QString::fromUtf8(c.suffix))) << q->toStdString();
        EXPECT_TRUE(q->endsWith(QStringLiteral("Programı kapatmak istiyor musunuz?")));
    }
}

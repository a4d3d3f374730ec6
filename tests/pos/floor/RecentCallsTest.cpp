// The call bar's recent calls on both engines, on a fixed clock.
#include "ModuleCalls.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {
// Noon-side reference for the whole suite: with the clock at 14:30, a call without an order stays
// on the bar only if it came after 13:30 on this date.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 30));
} // namespace

// Fixture that writes calls, orders, customers and phone numbers as plain rows and then lets
// ModuleCalls read them back. The helpers go past ModuleCalls on purpose of the tests' design: a
// row changed after a load is a change the loaded list has not seen yet.
class RecentCallsTest : public NewDatabaseTest
{
protected:
    // Tests fill this by position, so the order of the fields is part of how they read; a new
    // field belongs at the end. Passing {} for number gives an empty string, not the default
    // number, which applies only when the list of values stops before it.
    struct Call {
        int sequence;
        QDate date = kNow.date();
        int hour = 14, minute = 0;
        QString number = QStringLiteral("05321112233");
        int order = 0;
        int customer = 0;
        int type = 0;
        bool isNew = true;
    };
    // Stores one call. The date and the flag go through the dialect's bind functions, and the
    // bound values must stay in the order of the column list, since the placeholders are
    // positional.
    void call(const Call& c)
    {
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                                    "CAL_Order_Sequence, CAL_Caller_Customer, CAL_Call_Type, CAL_New_Added) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {c.sequence, db().dialect().bindDate(c.date), c.hour, c.minute, c.number, c.order, c.customer,
                      c.type, SqlDialect::bindBool(c.isNew)});
    }
    // Stores an order with fixed amounts (100,50 in total, 20 collected) and a fixed target time
    // of 15:45 on the clock's date; FieldsOfOrderCustomerAndCourier expects exactly these values,
    // so they change together. Courier 0 stands for an order without a courier.
    void order(int sequence, int status, int courier = 0, const QString& address = QString())
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Grand_Total, "
                                    "ORH_Total_Collected, ORH_Porter_Employee, ORH_Delivery_Address, "
                                    "ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute) "
                                    "VALUES (?, 2, ?, ?, ?, ?, ?, ?, 15, 45)"),
                     {sequence, status, Money::fromString(QStringLiteral("100,50")).toVariant(),
                      Money::fromString(QStringLiteral("20")).toVariant(), courier, address,
                      db().dialect().bindDate(kNow.date())});
    }
    // The subscriber code is derived from the sequence, so customer 7 gets K7 and a test can
    // expect the code without passing it.
    void customer(int sequence, int recordType, const QString& name, const QString& notes = QString())
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name, CST_Notes) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {sequence, recordType, QStringLiteral("K%1").arg(sequence), name, notes});
    }
    // The number is stored as given; one customer may hold several rows, told apart by sub.
    void phone(int customer, int sub, const QString& number)
    {
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) VALUES (?, ?, ?)"),
                     {customer, sub, number});
    }
    // Reduces the list to its call numbers in list order. The empty slot at the end carries 0,
    // which is why the expected lists of a whole load end in 0.
    QList<int> sequences(const ModuleCalls& m)
    {
        QList<int> out;
        for (const Recent_Call_Record& r : m.Recent_Calls)
            out << r.callSequence;
        return out;
    }
    // A member and not a constant, so that a test can move the clock after its ModuleCalls was
    // built.
    QDateTime now = kNow;
    // The clock function holds a pointer to the fixture and reads now at the moment it is asked,
    // so the returned object must not outlive the test.
    ModuleCalls calls() { return ModuleCalls(db(), [this] { return now; }); }
};

// Asks the static rule directly with its own times, so it needs neither a database nor the
// fixture.
TEST(RecentCallsRule, ActiveForOneHourAndUntilMidnightAfter23)
{
    // An empty status stands for a call without an order; with a status present, the expected
    // results follow the status and not the age.
    struct Case {
        const char* name;
        std::optional<int> status;
        QDate date;
        int hour, minute;
        QTime now;
        bool active;
    };
    const QDate today(2026, 3, 10);
    // The hour is a strict bound: 13:31 at 14:30 is 59 minutes and active, 13:30 is exactly 60 and
    // is not. Statuses 3 and 7 keep a call hours or days old, while status 8 drops one that is a
    // single minute old.
    const Case cases[] = {
        {"59 minutes ago", std::nullopt, today, 13, 31, QTime(14, 30), true},
        {"61 minutes ago", std::nullopt, today, 13, 29, QTime(14, 30), false},
        {"exactly an hour", std::nullopt, today, 13, 30, QTime(14, 30), false},
        {"yesterday", std::nullopt, today.addDays(-1), 14, 0, QTime(14, 30), false},
        {"after 23:00, at 23:59", std::nullopt, today, 23, 5, QTime(23, 59), true},
        {"22:30 at 23:31", std::nullopt, today, 22, 30, QTime(23, 31), false},
        {"open order, old call", 3, today.addDays(-5), 8, 0, QTime(14, 30), true},
        {"status 7", 7, today, 8, 0, QTime(14, 30), true},
        {"delivered order", 8, today, 14, 29, QTime(14, 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModuleCalls::Is_Call_Active(c.status, c.date, c.hour, c.minute, QDateTime(today, c.now)), c.active);
    }
}

// Covers the filter and the order of a whole load. Calls 3 and 4 are half an hour old and have no
// order, so their types 5 and 6 alone keep them out.
TEST_P(RecentCallsTest, LoadsActiveCallsNewestFirstWithOneEmptySlot)
{
    call({1, kNow.date(), 13, 31});
    call({2, kNow.date(), 13, 29});               // 61 minutes ago
    call({3, kNow.date(), 14, 0, {}, 0, 0, 5});   // a further call of a customer
    call({4, kNow.date(), 14, 0, {}, 0, 0, 6});   // removed from the bar
    call({5, kNow.date(), 14, 10});
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    EXPECT_EQ(sequences(m), (QList<int>{5, 1, 0}));
    EXPECT_EQ(m.Find_Call_Index(1), 1);
    EXPECT_EQ(m.Find_Call_Index(0), 2);   // the empty slot is searched too
    EXPECT_EQ(m.Find_Call_Index(2), -1);

    // The same object loads again a day later. The clock is read anew, every stored call is now
    // yesterday's, and the empty slot alone remains.
    now = kNow.addDays(1);
    m.Load_Recent_Calls();
    EXPECT_EQ(sequences(m), (QList<int>{0}));
}

// The caller is customer 7 while the number is registered to customer 8, which makes it a common
// number for calls 1 and 2.
TEST_P(RecentCallsTest, KnownCallersDoNotCutTheListShort)
{
    // The common-number check of a known caller once ran while the list was still being read.
    customer(7, 0, QStringLiteral("Ayşe"));
    customer(8, 0, QStringLiteral("Mehmet"));
    phone(8, 0, QStringLiteral("05321112233"));
    call({1, kNow.date(), 14, 0, QStringLiteral("05321112233"), 0, 7});
    call({2, kNow.date(), 14, 5, QStringLiteral("05321112233"), 0, 7});
    call({3, kNow.date(), 14, 10});
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    EXPECT_EQ(sequences(m), (QList<int>{3, 2, 1, 0}));
    EXPECT_TRUE(m.Recent_Calls[1].commonNumber);
    // The first argument is a position in the list: 1 is the entry of call 2. Reading a single
    // entry again must work out the common-number mark as the whole load did.
    m.Load_Recent_Calls(1);
    EXPECT_TRUE(m.Recent_Calls[1].commonNumber);
}

// The limit of 50 applies to the calls read, before inactive ones are dropped. Calls 61 down to 12
// are read, 61 falls out for its age, and the 49 left plus the empty slot make 50 entries.
TEST_P(RecentCallsTest, OnlyTheFiftyNewestAreConsidered)
{
    for (int i = 1; i <= 60; ++i)
        call({i, kNow.date(), 14, 0});
    call({61, kNow.date(), 12, 0}); // newest but no longer active: still one of the 50 read
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    ASSERT_EQ(m.Recent_Calls.size(), 50);
    EXPECT_EQ(m.Recent_Calls.first().callSequence, 60);
    // Entry 0 is call 60 and the numbers fall by one, so entry 48 is call 60 - 48 = 12, the oldest
    // one read.
    EXPECT_EQ(m.Recent_Calls.at(48).callSequence, 12);
}

// The call is from yesterday, so its open order is the sole reason it is listed.
TEST_P(RecentCallsTest, DeliveredOrderLeavesAtTheNextWholeLoadOnly)
{
    order(10, 2, 0, QStringLiteral("Çiçek Sk. 5"));
    call({1, kNow.date().addDays(-1), 9, 0, {}, 10});
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    ASSERT_EQ(sequences(m), (QList<int>{1, 0}));
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8, ORH_Delivery_Address = ? WHERE ORH_Sequence = 10"),
                 {QStringLiteral("Yeni Adres")});
    // A refresh by call number that finds the order delivered leaves the entry as it was, the old
    // address included; taking the card away is left to the whole load below.
    m.Load_Recent_Calls(-1, 1);
    EXPECT_EQ(sequences(m), (QList<int>{1, 0}));
    EXPECT_EQ(m.Recent_Calls.at(0).orderStatus, 2);
    EXPECT_EQ(m.Recent_Calls.at(0).deliveryAddress, QStringLiteral("Çiçek Sk. 5"));
    m.Load_Recent_Calls();
    EXPECT_EQ(sequences(m), (QList<int>{0}));
}

// A card of an unknown number follows what another program stores for its call: a number
// registered or an order taken there is seen by the look the bar runs, so the card is read
// again; a card whose call has neither yet, or a link to a row that is gone, asks nothing.
TEST_P(RecentCallsTest, AnUnknownNumbersCardSeesItsNumberRegisteredElsewhere)
{
    // The change is a statement run straight on the database between the load and the question, in
    // place of the other program.
    struct Case {
        const char* name;
        const char* change; // %1: the call
        bool changed;
    };
    const Case cases[] = {
        {"nothing stored", "UPDATE CALLS SET CAL_Hour = 14 WHERE CAL_Sequence = %1", false},
        {"a link to a customer that is gone", "UPDATE CALLS SET CAL_Caller_Customer = 999 WHERE CAL_Sequence = %1", false},
        {"the number registered", "UPDATE CALLS SET CAL_Caller_Customer = 5 WHERE CAL_Sequence = %1", true},
        {"an order taken and delivered", "UPDATE CALLS SET CAL_Caller_Customer = 5, CAL_Order_Sequence = 10 "
                                         "WHERE CAL_Sequence = %1", true},
    };
    // Order 10 is already delivered (status 8), so the last case shows that a delivered order also
    // counts as news for the card.
    customer(5, 0, QStringLiteral("Ayşe Kaya"));
    order(10, 8);
    int sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh call number, and the table is emptied at the end of the round, so
        // the list holds this one call.
        call({++sequence, kNow.date(), 14, 10});
        ModuleCalls m = calls();
        m.Load_Recent_Calls();
        // Find_Call_Index gives -1 for a call that is not listed, so this must hold before the
        // result is used as a position.
        ASSERT_GE(m.Find_Call_Index(sequence), 0);
        ASSERT_EQ(m.Recent_Calls.at(m.Find_Call_Index(sequence)).callerCustomer, 0);
        db().execute(QString::fromLatin1(c.change).arg(sequence));
        // Compares the loaded list with what is stored now. Customer 999 has no row, so that link
        // alone does not count as a change.
        EXPECT_EQ(m.Listed_Orders_Changed(), c.changed);
        db().execute(QStringLiteral("DELETE FROM CALLS"));
    }
    // Registered: the whole load the bar then runs shows the customer's name.
    call({++sequence, kNow.date(), 14, 10, {}, 0, 5});
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    EXPECT_EQ(m.Recent_Calls.at(0).customerName, QStringLiteral("Ayşe Kaya"));
    // The card was loaded with customer 5 already linked, so list and database agree and a further
    // load is not asked for.
    EXPECT_FALSE(m.Listed_Orders_Changed());
}

// Tells apart the two arguments of Load_Recent_Calls: the first is a position in the list, the
// second a call number, and -1 leaves either one out.
TEST_P(RecentCallsTest, SingleRefreshReadsTheEntryAgain)
{
    order(10, 2);
    call({1, kNow.date(), 14, 0, {}, 10});
    call({2, kNow.date(), 14, 5});
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 4, ORH_Grand_Total = ? WHERE ORH_Sequence = 10"),
                 {Money::fromString(QStringLiteral("7,25")).toVariant()});
    call({3, kNow.date(), 14, 20}); // a new call is no part of a single refresh
    m.Load_Recent_Calls(-1, 1);
    EXPECT_EQ(sequences(m), (QList<int>{2, 1, 0}));
    EXPECT_EQ(m.Recent_Calls.at(1).orderStatus, 4);
    EXPECT_EQ(m.Recent_Calls.at(1).grandTotal, Money::fromString(QStringLiteral("7,25")));
    // A call the list does not hold reloads the whole list; an index past it does nothing.
    m.Load_Recent_Calls(7, -1);
    // Position 7 lies past the three entries, so nothing is read and call 3, stored above, still
    // does not show.
    EXPECT_EQ(sequences(m), (QList<int>{2, 1, 0}));
    // Here 3 is a call number. The list does not hold call 3, so the whole list is read and the
    // call appears at the top.
    m.Load_Recent_Calls(-1, 3);
    EXPECT_EQ(sequences(m), (QList<int>{3, 2, 1, 0}));
}

// Follows the stored columns into the fields of an entry, for a call with all its links and for
// one whose order row does not exist.
TEST_P(RecentCallsTest, FieldsOfOrderCustomerAndCourier)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (4, ?)"), {QStringLiteral("Şükrü")});
    customer(7, 0, QStringLiteral("Ayşe Yılmaz"), QStringLiteral("  "));
    order(10, 3, 4, QStringLiteral("  "));
    call({1, kNow.date(), 14, 0, QStringLiteral("05321112233"), 10, 7});
    call({2, kNow.date(), 14, 1, QStringLiteral("02161112233"), 99, 0}); // its order row was deleted
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    ASSERT_EQ(m.Recent_Calls.size(), 3);
    // Call 2 is the newer one and comes first. A missing order gives -1 for sequence and status
    // and an empty address, whereas missing notes give the three dots.
    const Recent_Call_Record& gone = m.Recent_Calls.at(0);
    EXPECT_EQ(gone.orderSequence, -1);
    EXPECT_EQ(gone.orderStatus, -1);
    EXPECT_EQ(gone.deliveryAddress, QString());
    EXPECT_EQ(gone.customerNotes, QStringLiteral("..."));
    EXPECT_EQ(gone.courierSequence, 0);
    // Notes and address were stored as two blanks, and both come out as three dots: blank text is
    // treated like no text.
    const Recent_Call_Record& r = m.Recent_Calls.at(1);
    EXPECT_EQ(r.orderSequence, 10);
    EXPECT_EQ(r.orderStatus, 3);
    EXPECT_EQ(r.callerCustomer, 7);
    EXPECT_EQ(r.customerCode, QStringLiteral("K7"));
    EXPECT_EQ(r.customerName, QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(r.customerNotes, QStringLiteral("..."));
    EXPECT_EQ(r.deliveryAddress, QStringLiteral("..."));
    EXPECT_EQ(r.addressDescription, QStringLiteral("..."));
    EXPECT_EQ(r.grandTotal, Money::fromString(QStringLiteral("100,50")));
    EXPECT_EQ(r.totalCollected, Money::fromString(QStringLiteral("20")));
    EXPECT_EQ(r.targetTime, QDateTime(kNow.date(), QTime(15, 45)));
    EXPECT_EQ(r.courierSequence, 4);
    EXPECT_EQ(r.courierName, QStringLiteral("Şükrü"));
    EXPECT_TRUE(r.isNew);
    EXPECT_EQ(r.hour, 14);
    EXPECT_EQ(r.callerNumber, QStringLiteral("05321112233"));
}

// Customer 3 has record type 2. For such an account the stored name and notes must not reach the
// card; a marker text chosen by call type replaces the name, and the notes stay empty.
TEST_P(RecentCallsTest, SystemAccountsShowMarkerTexts)
{
    struct Case {
        int type;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {0, "", "*** Numara Kaydedilmedi ***"},
        {1, "FASTSALE", "*** Müşteri Seçilmedi ***"},
        {2, "FASTSALE", "*** Müşteri Seçilmedi ***"},
    };
    customer(3, 2, QStringLiteral("Hızlı Satış"), QStringLiteral("not"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each round stores call 1 again, so the one from the round before has to go first.
        db().execute(QStringLiteral("DELETE FROM CALLS"));
        call({1, kNow.date(), 14, 0, {}, 0, 3, c.type});
        ModuleCalls m = calls();
        m.Load_Recent_Calls();
        ASSERT_EQ(m.Recent_Calls.size(), 2);
        EXPECT_EQ(m.Recent_Calls.at(0).customerCode, QString::fromUtf8(c.code));
        EXPECT_EQ(m.Recent_Calls.at(0).customerName, QString::fromUtf8(c.name));
        EXPECT_EQ(m.Recent_Calls.at(0).customerNotes, QString());
        EXPECT_EQ(m.Recent_Calls.at(0).customerRecordType, 2);
    }
}

// Customers 7 and 8 share one number, and 8 has a second one of its own, so each case differs from
// the shared one in the point its name gives.
TEST_P(RecentCallsTest, CommonNumberOnlyForAKnownCallersCallOfType0)
{
    customer(7, 0, QStringLiteral("Ali"));
    customer(8, 0, QStringLiteral("Veli"));
    phone(7, 1, QStringLiteral("05321112233"));
    phone(8, 1, QStringLiteral("05321112233"));
    phone(8, 2, QStringLiteral("02120000000"));
    struct Case {
        const char* name;
        int customer, type;
        const char* number;
        bool common;
    };
    // The first number is passed with blanks around it and must still match the stored one.
    const Case cases[] = {
        {"shared number", 7, 0, " 05321112233 ", true},
        {"call type 1", 7, 1, "05321112233", false},
        {"unknown caller", 0, 0, "05321112233", false},
        {"own number only", 8, 0, "02120000000", false},
    };
    ModuleCalls m = calls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.Is_Common_Number(c.customer, c.type, QString::fromLatin1(c.number)), c.common);
    }
    call({1, kNow.date(), 14, 0, QStringLiteral("05321112233"), 0, 7, 0});
    call({2, kNow.date(), 14, 1, QStringLiteral("05321112233"), 0, 7, 1});
    m.Load_Recent_Calls();
    ASSERT_EQ(m.Recent_Calls.size(), 3);
    // Call 2 has type 1 and stands first, unmarked; call 1 has the same caller and number but type
    // 0, and is marked.
    EXPECT_FALSE(m.Recent_Calls.at(0).commonNumber);
    EXPECT_TRUE(m.Recent_Calls.at(1).commonNumber);
}

// The whole load marks every entry as the single question does.
TEST_P(RecentCallsTest, WholeLoadMarksCommonNumbersAsTheSingleQuestion)
{
    customer(7, 0, QStringLiteral("Ali"));
    customer(8, 0, QStringLiteral("Veli"));
    customer(9, 0, QStringLiteral("Ayşe"));
    phone(7, 1, QStringLiteral("05321112233"));
    phone(8, 1, QStringLiteral("05321112233"));
    phone(8, 2, QStringLiteral("02120000000"));
    phone(9, 1, QStringLiteral("05330000000"));
    phone(9, 2, QStringLiteral("05330000000")); // the same customer twice: not common
    // Rows 1, 2 and 8 are the common ones. The others fail by a number of their own, a number held
    // twice by one customer, call type 1, an unknown caller, or a number nobody registered.
    const struct {
        int customer, type;
        const char* number;
    } rows[] = {
        {7, 0, "05321112233"}, {8, 0, " 05321112233 "}, {8, 0, "02120000000"}, {9, 0, "05330000000"},
        {7, 1, "05321112233"}, {0, 0, "05321112233"},   {9, 0, "05329999999"}, {7, 0, "05321112233"},
    };
    int sequence = 0;
    for (const auto& c : rows) {
        ++sequence;
        // The sequence also serves as the minute, so the calls run from 14:01 to 14:08 and stay
        // within the hour.
        call({sequence, kNow.date(), 14, sequence, QString::fromLatin1(c.number), 0, c.customer, c.type});
    }
    ModuleCalls m = calls();
    m.Load_Recent_Calls();
    ASSERT_EQ(m.Recent_Calls.size(), sequence + 1);
    int common = 0;
    for (int i = 0; i < sequence; ++i) {
        const Recent_Call_Record& r = m.Recent_Calls.at(i);
        SCOPED_TRACE(r.callSequence);
        EXPECT_EQ(r.commonNumber, m.Is_Common_Number(r.callerCustomer, r.callType, r.callerNumber));
        common += r.commonNumber ? 1 : 0;
    }
    // Agreement alone would also hold if both ways answered false throughout, so the number of
    // marked entries is fixed as well.
    EXPECT_EQ(common, 3);
    EXPECT_FALSE(m.Recent_Calls.last().commonNumber);
}

// The TEST_P tests above run only through an instantiation of their suite; RecentCallsRule is a
// plain TEST and does not depend on it.
ORDOLIN_ENGINE_TESTS(RecentCallsTest);

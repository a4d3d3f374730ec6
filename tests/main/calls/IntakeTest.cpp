/*
 * Drives the call intake against a test database: the tests hand it call records, line events,
 * assignments and reopen requests, then compare the stored rows and what the fixture collected in
 * routes, opened, ordersMade, lineEvents and logged. The settings behavior, autoOrder and popups
 * and the clock now are fixture members; a test that changes one calls makeIntake() afterwards, so
 * that the intake works with the new value. Lookup_And_Store_Call() gives the key of the new CALLS
 * row, or 0 when nothing was stored, and most checks start from that key.
 */
#include "IntakeFixture.h"
#include "SchemaCatalogue.h"

namespace {

using namespace ModuleCallManuplate;

constexpr long kKnown = 1001;
const QString kKnownNumber = QStringLiteral("5321234567");
const QString kSharedNumber = QStringLiteral("5559876543");
const QString kUnknownNumber = QStringLiteral("5550000000");
constexpr long kOpenOrder = 500;
constexpr long kNewCustomer = -2; // the automatic customer, whatever its key

class IntakeTest : public IntakeFixture
{
protected:
    void SetUp() override
    {
        IntakeFixture::SetUp();
        // A skip raised in the base SetUp() only returns from that function, so this one has to
        // leave by itself before it touches the database.
        if (IsSkipped())
            return;
        // Two numbers, with the one the tests call from in second place, so a lookup that only
        // tried a customer's first number would fail. The amounts 112.5 and 100 give the balance
        // of 12.50 checked later.
        storeCustomer(kKnown, QStringLiteral("Ayşe Yılmaz"), {QStringLiteral("02121112233"), kKnownNumber}, 112.5, 100);
        // Two customers with one number make the ambiguous caller: the lookup finds someone but
        // cannot tell which of them is calling.
        storeCustomer(1002, QStringLiteral("Ali Demir"), {kSharedNumber});
        storeCustomer(1003, QStringLiteral("Veli Demir"), {kSharedNumber});
    }

    // Finds the automatic customer by the name the intake builds from the number, since its key is
    // not known beforehand. The text has to match the intake's wording exactly, and it only works
    // for kUnknownNumber.
    long newCustomer()
    {
        return value(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Name = ?"),
                     {QStringLiteral("BİLİNMEYEN MÜŞTERİ / YENİ NUMARA (%1)").arg(kUnknownNumber)})
            .toLongLong();
    }
};

// Who called × preferences 102 and 150 × an open order of today × call type: what is stored,
// which orders are made, what is routed and which window opens.
TEST_P(IntakeTest, CallerKindPreferencesOpenOrderAndTypeDecideRowOrderRoutingAndWindow)
{
    struct Case {
        const char* name;
        char caller; // K known, U unknown, D number of two customers
        const char* pref102;
        bool pref150;
        bool popup;
        bool openOrder;
        int type;
        long customer; // kNewCustomer for the automatic one
        // An existing open order appears as kOpenOrder. Without an order the column holds -1 for
        // an identified customer and 0 for an unidentified or newly made one.
        long order;    // 9001 is the first order made
        int storedType;
        int ordersMade;
        std::vector<int> routeCodes; // 1 routes the call, 3 the order
        char window;                 // P pop-up, D unknown-number window, duplicated mode for D callers, 0 none
    };
    // Rules the rows pin down: an open order of today is linked instead of making a second one,
    // and an ordinary call then gets type 5. A call of type 6 keeps its type, opens no window and
    // routes its order even if that order was already there. Preference 102 matters only for
    // unknown numbers, and a word other than NONE, USER or AUTO just stores the call. A shared
    // number gets no customer, except that a web order call takes 1002, the lower key.
    const Case cases[] = {
        {"known, no order, 150 off", 'K', "NONE", false, true, false, 0, kKnown, -1, 0, 0, {}, 'P'},
        {"known, no order, 150 on", 'K', "NONE", true, true, false, 0, kKnown, 9001, 0, 1, {3}, 'P'},
        {"known, pop-ups off", 'K', "NONE", true, false, false, 0, kKnown, 9001, 0, 1, {3}, 0},
        {"known, open order, 150 on", 'K', "AUTO", true, true, true, 0, kKnown, kOpenOrder, 5, 0, {}, 'P'},
        {"known, open order, 150 off", 'K', "USER", false, true, true, 0, kKnown, kOpenOrder, 5, 0, {}, 'P'},
        {"known, web order call", 'K', "NONE", true, true, false, 6, kKnown, 9001, 6, 1, {3}, 0},
        {"known, web order call, open order", 'K', "NONE", true, true, true, 6, kKnown, kOpenOrder, 6, 0, {3}, 0},
        {"unknown, NONE", 'U', "NONE", true, true, false, 0, 0, 0, 0, 0, {1}, 0},
        {"unknown, USER", 'U', "USER", true, true, false, 0, 0, 0, 0, 0, {}, 'D'},
        {"unknown, AUTO, 150 off", 'U', "AUTO", false, true, false, 0, kNewCustomer, 0, 0, 0, {}, 'P'},
        {"unknown, AUTO, 150 on", 'U', "AUTO", true, true, false, 0, kNewCustomer, 9001, 0, 1, {3}, 'P'},
        {"unknown, AUTO, web order call", 'U', "AUTO", true, true, false, 6, kNewCustomer, 9001, 6, 1, {3}, 0},
        {"unknown, other word", 'U', "MAYBE", true, true, false, 0, 0, 0, 0, 0, {}, 0},
        {"shared number, AUTO", 'D', "AUTO", true, true, false, 0, 0, 0, 0, 0, {}, 'D'},
        {"shared number, NONE", 'D', "NONE", false, true, false, 0, 0, 0, 0, 0, {}, 'D'},
        {"shared number, web order call", 'D', "NONE", false, true, false, 6, 1002, -1, 6, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM CALLS"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        // The automatic customer of one case must be gone before the next, together with its
        // number in CLIDATA; otherwise the second AUTO case would meet a known caller and make no
        // customer.
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence > 1003"));
        db().execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence > 1003"));
        routes.clear();
        opened.clear();
        ordersMade.clear();
        windowsMade.clear();
        // Restarting the counter lets every case that makes an order expect 9001, whatever the
        // cases before it did.
        nextOrder = 9001;
        behavior = QString::fromLatin1(c.pref102);
        autoOrder = c.pref150;
        popups = c.popup;
        // Has to follow the three settings above.
        makeIntake();
        if (c.openOrder)
            storeOrder(kOpenOrder, kKnown, 3, now.date());
        const QString number = c.caller == 'K' ? kKnownNumber : c.caller == 'D' ? kSharedNumber : kUnknownNumber;

        const long call = intake->Lookup_And_Store_Call(record(number), false, c.type);

        ASSERT_GT(call, 0);
        // Turns the placeholder -2 into the real key, which can only be looked up after the call
        // has made the customer. It must lie above 1003, the last key stored by SetUp().
        const long customer = c.customer == kNewCustomer ? newCustomer() : c.customer;
        if (c.customer == kNewCustomer)
            EXPECT_GT(customer, 1003);
        EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), customer);
        EXPECT_EQ(callValue(call, "CAL_Order_Sequence").toLongLong(), c.order);
        EXPECT_EQ(callValue(call, "CAL_Call_Type").toInt(), c.storedType);
        EXPECT_EQ(int(ordersMade.size()), c.ordersMade);
        std::vector<Route> expectedRoutes;
        // The record that is routed depends on the code: code 1 carries the call's key, code 3 the
        // order's. The row "unknown, NONE" therefore expects {1, call}, and "known, no order, 150
        // on" expects {3, 9001}.
        for (int code : c.routeCodes)
            expectedRoutes.push_back({code, code == 1 ? call : c.order});
        EXPECT_EQ(routes, expectedRoutes);
        if (c.window == 0) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].kind, c.window);
            EXPECT_EQ(opened[0].call, call);
            EXPECT_EQ(opened[0].duplicated, c.caller == 'D');
            // Customer, order and call type are compared for the pop-up alone; for the
            // unknown-number window the call and the duplicated mode are what counts.
            if (c.window == 'P') {
                EXPECT_EQ(opened[0].customer, customer);
                EXPECT_EQ(opened[0].order, c.order);
                EXPECT_EQ(opened[0].callType, c.storedType);
            }
        }
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

// Stores one call with every optional field filled and compares the row column by column. The
// record brings month, day, hour and minute but no year, so 2026 comes from the clock.
TEST_P(IntakeTest, StoredRowCarriesTheRecordAndTheCallerValuesAreRead)
{
    auto r = record(kKnownNumber);
    r.uniqueCallId = QStringLiteral("C-0001");
    r.lastStatus = QStringLiteral("RING");
    r.duration = 4;
    const long call = intake->Lookup_And_Store_Call(r, false, 0);
    ASSERT_GT(call, 0);
    QSqlQuery q = db().query(QStringLiteral("SELECT CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                                            "CAL_New_Added, CAL_Port_Number, CAL_Operator, CAL_Terminal, CAL_Device_Serial, "
                                            "CAL_IVR_Encoded_Items, CAL_Unique_Id, CAL_Last_Event, CAL_Duration, "
                                            "CAL_Valid_Date FROM CALLS WHERE CAL_Sequence = ?"),
                             {qlonglong(call)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2026);
    EXPECT_EQ(q.value(1).toInt(), 5);
    EXPECT_EQ(q.value(2).toInt(), 17);
    EXPECT_EQ(q.value(3).toInt(), 9);
    EXPECT_EQ(q.value(4).toInt(), 7);
    EXPECT_EQ(q.value(5).toString(), kKnownNumber);
    EXPECT_EQ(q.value(6).toInt(), 1);
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("A"));
    EXPECT_EQ(q.value(8).toInt(), 0);
    // Trimmed because a fixed-width column may come back padded with blanks.
    EXPECT_EQ(q.value(9).toString().trimmed(), QStringLiteral("KASA-1"));
    EXPECT_EQ(q.value(10).toString().trimmed(), QStringLiteral("TESTCALL"));
    EXPECT_EQ(q.value(11).toString(), QString());
    EXPECT_EQ(q.value(12).toString(), QStringLiteral("C-0001"));
    EXPECT_EQ(q.value(13).toString(), QStringLiteral("RING"));
    EXPECT_EQ(q.value(14).toInt(), 4);
    EXPECT_EQ(db().dialect().readDateTime(q.value(15)).date(), QDate(2026, 5, 17));
    EXPECT_EQ(intake->Caller.Sequence, kKnown);
    EXPECT_EQ(intake->Caller.Name, QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(intake->Caller.Address, QStringLiteral("Adres 1001"));
    // 12.50 equals 125000 units, so one currency unit is 10000 of them.
    EXPECT_EQ(intake->Caller.Balance, Money::fromUnits(125000)); // 112.50 - 100
}

// The number is reduced to its digits before it is looked up and stored, so all three spellings
// end as 5321234567 in the row. The first one is padded to 25 characters, the width the number has
// in a fixed-column record.
TEST_P(IntakeTest, PaddedOrSeparatedNumbersMeetTheStoredNumber)
{
    for (const QString& sent : {kKnownNumber + QString(15, QLatin1Char(' ')), QStringLiteral(" 532 123 45 67 "),
                                QStringLiteral("532-123-4567")}) {
        SCOPED_TRACE(sent.toStdString());
        opened.clear();
        const long call = intake->Lookup_And_Store_Call(record(sent), false, 0);
        ASSERT_GT(call, 0);
        EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), kKnown);
        EXPECT_EQ(callValue(call, "CAL_Telekom_ID").toString(), kKnownNumber);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].kind, 'P');
    }
}

// Covers the whole way from the host's text line through the parser and the intake to the window.
// The columns are positional: the device name is filled up to 16 characters and the number to 25,
// so a changed width shifts everything behind it.
TEST_P(IntakeTest, AFixedColumnRecordFromTheHostReachesItsCustomer)
{
    const QString line = QStringLiteral("_PV:3_") + QStringLiteral("TESTCALL").leftJustified(16) + QStringLiteral("_A_05_17_09_07_")
        + kKnownNumber.leftJustified(25) + QStringLiteral("_");
    const auto parsed = CallerIdProtocol::Parse_Call_Record(line);
    ASSERT_EQ(parsed.status, CallerIdProtocol::RecordStatus::Call);
    CallIntake& link = *intake;
    // Take_Call() answers with a bool and not with a key, so the checks below get the call's key
    // from the window that was opened.
    EXPECT_TRUE(link.Take_Call(parsed.record));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, 'P');
    EXPECT_EQ(opened[0].customer, kKnown);
    EXPECT_EQ(callValue(opened[0].call, "CAL_Telekom_ID").toString(), kKnownNumber);
    EXPECT_EQ(callValue(opened[0].call, "CAL_Device_Serial").toString(), QStringLiteral("TESTCALL"));
    EXPECT_EQ(callValue(opened[0].call, "CAL_Hour").toInt(), 9);
    EXPECT_EQ(callValue(opened[0].call, "CAL_Minute").toInt(), 7);
}

// Zero is a valid hour and minute and must not be taken for a missing value. Blank or non-numeric
// text also becomes 0.
TEST_P(IntakeTest, HourAndMinuteZeroAreKeptAndOnlyOutOfRangeValuesReplaced)
{
    struct Case {
        const char* hour;
        const char* minute;
        int storedHour;
        int storedMinute;
    };
    const Case cases[] = {
        {"00", "00", 0, 0},
        {"23", "59", 23, 59},
        {"24", "60", 0, 8}, // the minute of the moment of storing
        {"", "  ", 0, 0},
        {"ab", "07", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hour) + ":" + c.minute);
        const long call = intake->Lookup_And_Store_Call(
            record(kUnknownNumber, QStringLiteral("05"), QStringLiteral("17"), QString::fromLatin1(c.hour),
                   QString::fromLatin1(c.minute)),
            false, 0);
        ASSERT_GT(call, 0);
        EXPECT_EQ(callValue(call, "CAL_Hour").toInt(), c.storedHour);
        EXPECT_EQ(callValue(call, "CAL_Minute").toInt(), c.storedMinute);
    }
}

// A record has no year, so the intake tries the current one and steps back a year if the date
// would lie in the future. A month and day that form no date store nothing and give 0.
TEST_P(IntakeTest, ACallDatedAfterTodayBelongsToLastYearAndNoDateStoresNothing)
{
    // Five seconds into the new year, a call of 31 December would be dated 2027-12-31, after
    // today, and so belongs to 2026. The call of 1 January is not after today and stays in 2027.
    now = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 5));
    makeIntake();
    const long lastYear = intake->Lookup_And_Store_Call(record(kUnknownNumber, QStringLiteral("12"), QStringLiteral("31"),
                                                               QStringLiteral("23"), QStringLiteral("59")),
                                                        false, 0);
    ASSERT_GT(lastYear, 0);
    EXPECT_EQ(callValue(lastYear, "CAL_Year").toInt(), 2026);
    EXPECT_EQ(db().dialect().readDateTime(callValue(lastYear, "CAL_Valid_Date")).date(), QDate(2026, 12, 31));
    const long today = intake->Lookup_And_Store_Call(record(kUnknownNumber, QStringLiteral("01"), QStringLiteral("01"),
                                                            QStringLiteral("00"), QStringLiteral("00")),
                                                     false, 0);
    ASSERT_GT(today, 0);
    EXPECT_EQ(callValue(today, "CAL_Year").toInt(), 2027);
    EXPECT_EQ(callValue(today, "CAL_Hour").toInt(), 0);

    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CALLS"));
    // The first pair fixes the element type of the list, which the bare braces after it rely on.
    // 30 February and months 13 and 00 are numbers but no dates; the last pair is not numeric at
    // all.
    for (auto [month, day] : {std::pair{"02", "30"}, {"13", "01"}, {"00", "10"}, {"xx", "yy"}})
        EXPECT_EQ(intake->Lookup_And_Store_Call(record(kUnknownNumber, QString::fromLatin1(month), QString::fromLatin1(day)),
                                                false, 0),
                  0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), before);
}

// A number needs digits with a value above zero. Blanks, plain zeros, a signed zero and the text
// sent in place of a withheld number leave neither a row nor a route.
TEST_P(IntakeTest, NumbersWithoutAPositiveNumberAreDropped)
{
    for (const char* number : {"", "   ", "0", "000", "+0", "Gizli Numara"})
        EXPECT_EQ(intake->Lookup_And_Store_Call(record(QString::fromLatin1(number)), false, 0), 0) << number;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 0);
    EXPECT_TRUE(routes.empty());
}

// A caller number longer than its column is stored cut to the column's width, keeping its
// start, on both engines (the server would refuse it whole), and the cut is logged; one of
// the width is stored as it came.
TEST_P(IntakeTest, OverlongNumberIsStoredCutToItsColumn)
{
    // Read from the schema catalogue, so the test follows the column if its width changes. It has
    // to stay below 60, or the first case would no longer be cut.
    const int width = Schema::findColumn("CALLS", "CAL_Telekom_ID")->width;
    const QString sixty = QStringLiteral("9012345678").repeated(6);
    struct Case {
        QString number;
        bool cut;
    };
    // The second case sits exactly on the limit: a number of the full width is not cut and must
    // not be logged.
    const Case cases[] = {{sixty, true}, {sixty.left(width), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.size());
        logged.clear();
        const long call = intake->Lookup_And_Store_Call(record(c.number), false, Ordinary_Call);
        ASSERT_GT(call, 0);
        EXPECT_EQ(callValue(call, "CAL_Telekom_ID").toString(), c.number.left(width));
        EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), 0);
        // The size is asserted before logged[0] is read. The message quotes the whole number of 60
        // digits, so the part missing from the row can still be found in the log.
        ASSERT_EQ(logged.size(), c.cut ? 1 : 0) << logged.join(QLatin1Char('\n')).toStdString();
        if (c.cut)
            EXPECT_EQ(logged[0], QStringLiteral("Create_OCALSS_Record(): Arayan numara 60 karakter; CAL_Telekom_ID "
                                                "alanına ilk %1 karakteri yazıldı: %2")
                                     .arg(width)
                                     .arg(sixty));
    }
}

// SQL text in a record or an event must stay plain data. The row counts are taken first and
// compared at the end, and the first call's customer and last event show whether any of the text
// was executed.
TEST_P(IntakeTest, InjectionStringsInNumberCallIdAndEventChangeNothing)
{
    const int customers = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    const int numbers = count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA"));
    auto first = record(kKnownNumber);
    first.uniqueCallId = QStringLiteral("C-1");
    const long stored = intake->Lookup_And_Store_Call(first, false, 0);
    ASSERT_GT(stored, 0);

    // No digits left: dropped without a row.
    EXPECT_EQ(intake->Lookup_And_Store_Call(record(QStringLiteral("' OR 'a'='a")), false, 0), 0);
    EXPECT_EQ(intake->Lookup_And_Store_Call(record(QStringLiteral("x'; DROP TABLE CUSTOMERS; --")), false, 0), 0);
    // Digits around SQL: only the digits are kept and matched, as one plain value.
    auto injected = record(QStringLiteral("1'); DELETE FROM CLIDATA; UPDATE CALLS SET CAL_Caller_Customer = 7 --"));
    injected.uniqueCallId = QStringLiteral("x' OR '1'='1");
    injected.deviceSerial = QStringLiteral("'); DELETE FROM CALLS; --");
    const long other = intake->Lookup_And_Store_Call(injected, false, 0);
    ASSERT_GT(other, 0);
    // The digits 1 and 7 are all that remains of the text, joined to 17, which no customer has.
    // The call identifier is not reduced like this and is stored character for character.
    EXPECT_EQ(callValue(other, "CAL_Telekom_ID").toString(), QStringLiteral("17"));
    EXPECT_EQ(callValue(other, "CAL_Caller_Customer").toInt(), 0);
    EXPECT_EQ(callValue(other, "CAL_Unique_Id").toString(), QStringLiteral("x' OR '1'='1"));

    // Refused because the word as a whole is none of the known events, although it begins with
    // BYE.
    EXPECT_FALSE(intake->Apply_Line_Event({QString(), QStringLiteral("C-1"), QStringLiteral("A"),
                                           QStringLiteral("BYE', CAL_Caller_Customer = 0 --"), 5}));
    // True although no call has this identifier: the result tells that the event was accepted, not
    // that a row changed. Read as SQL the condition would match every call, so both rows must
    // still say RING below.
    EXPECT_TRUE(intake->Apply_Line_Event({QString(), QStringLiteral("' OR '1'='1"), QStringLiteral("A"),
                                          QStringLiteral("ANSWER"), 5}));

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), customers);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")), numbers);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 2);
    EXPECT_EQ(callValue(stored, "CAL_Caller_Customer").toLongLong(), kKnown);
    EXPECT_EQ(callValue(stored, "CAL_Last_Event").toString(), QStringLiteral("RING"));
    EXPECT_EQ(callValue(other, "CAL_Last_Event").toString(), QStringLiteral("RING"));
}

// Event words are compared exactly, including upper case. An accepted event updates the row found
// by its call identifier and is passed to the window of that call, if it is still open.
TEST_P(IntakeTest, OnlyTheFiveEventWordsUpdateTheCallAndReachItsWindow)
{
    auto r = record(kKnownNumber);
    r.uniqueCallId = QStringLiteral("C-7");
    const long call = intake->Lookup_And_Store_Call(r, false, 0);
    ASSERT_EQ(opened.size(), 1u);
    // Kept as a bare address for the comparison further down; windowsMade owns the window, so the
    // pointer is no longer valid once that list is cleared.
    QObject* window = windowsMade.back().get();
    for (const char* word : {"RING", "ANSWER", "BYE", "REJECT", "CANCEL"}) {
        EXPECT_TRUE(intake->Apply_Line_Event({QString(), QStringLiteral("C-7"), QStringLiteral("A"),
                                              QString::fromLatin1(word), 125}));
        EXPECT_EQ(callValue(call, "CAL_Last_Event").toString(), QString::fromLatin1(word));
    }
    for (const char* word : {"HANGUP", "bye", "", "ANSWERED"})
        EXPECT_FALSE(intake->Apply_Line_Event({QString(), QStringLiteral("C-7"), QStringLiteral("A"),
                                               QString::fromLatin1(word), 1}));
    EXPECT_EQ(callValue(call, "CAL_Last_Event").toString(), QStringLiteral("CANCEL"));
    // The refused events carried a duration of 1, so 125 shows that they changed nothing in the
    // row.
    EXPECT_EQ(callValue(call, "CAL_Duration").toInt(), 125);
    // Five accepted words give five entries and the four refused ones none. Index 1 is ANSWER, the
    // second word sent.
    ASSERT_EQ(lineEvents.size(), 5u);
    EXPECT_EQ(lineEvents[1].window, window);
    EXPECT_EQ(lineEvents[1].event, QStringLiteral("ANSWER"));

    // A fixed-column call has no identifier: an event without one touches no call.
    const long plain = intake->Lookup_And_Store_Call(record(kUnknownNumber), false, 0);
    // BYE is a known word, so the empty identifier alone is the reason for the refusal. If it were
    // matched against the row, every call without an identifier would be updated.
    EXPECT_FALSE(intake->Apply_Line_Event({QString(), QString(), QStringLiteral("A"), QStringLiteral("BYE"), 3}));
    EXPECT_EQ(callValue(plain, "CAL_Last_Event").toString(), QStringLiteral("RING"));

    // A closed window hears nothing more.
    windowsMade.clear();
    // The event is still accepted, as the row does not depend on a window, but lineEvents stays at
    // five.
    EXPECT_TRUE(intake->Apply_Line_Event({QString(), QStringLiteral("C-7"), QStringLiteral("A"),
                                          QStringLiteral("BYE"), 9}));
    EXPECT_EQ(lineEvents.size(), 5u);
}

// In AUTO mode an unknown number makes its own customer. The call is sent with trailing blanks,
// and both the name and the CLIDATA row must hold the number without them, or the next call would
// not find the customer.
TEST_P(IntakeTest, AutomaticCustomerCarriesTheNumberTheCodeAndTheRegion)
{
    behavior = QStringLiteral("AUTO");
    makeIntake();
    const long call = intake->Lookup_And_Store_Call(record(kUnknownNumber + QStringLiteral("   ")), false, 0);
    ASSERT_GT(call, 0);
    const long customer = newCustomer();
    ASSERT_GT(customer, 0);
    EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), customer);
    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Subscriber_Code, CST_Distinc_Address, CST_Path_Defination, "
                                            "CST_Region_Code, CST_Bad_Fields, CST_TV_Price_Rank, CST_Record_Type "
                                            "FROM CUSTOMERS WHERE CST_Sequence = ?"),
                             {qlonglong(customer)});
    ASSERT_TRUE(q.next());
    // Only the shape is fixed, an M, a dot and exactly four digits, for instance M.0042; the test
    // does not depend on the digits themselves.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^M\\.\\d{4}$")).match(q.value(0).toString()).hasMatch())
        << q.value(0).toString().toStdString();
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("BİLİNMEYEN ADRES"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("BİLİNMEYEN ADRES"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral(".009"));
    EXPECT_EQ(q.value(4).toString(), QString(32, QLatin1Char('0')));
    EXPECT_EQ(q.value(5).toInt(), 1);
    EXPECT_EQ(q.value(6).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ?"),
                    {qlonglong(customer)})
                  .toString(),
              kUnknownNumber);
    // Checked before the second call, so the single recount belongs to the customer made by the
    // first.
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(intake->Caller.Sequence, customer);

    // The next call of the number is a known caller's.
    opened.clear();
    const long again = intake->Lookup_And_Store_Call(record(kUnknownNumber), false, 0);
    EXPECT_EQ(callValue(again, "CAL_Caller_Customer").toLongLong(), customer);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Sequence > 1003")), 1);
}

// A call whose row is refused is not stored, and the customer made for its number goes with it.
TEST_P(IntakeTest, ARefusedCallRowStoresNeitherTheCallNorItsNewCustomer)
{
    behavior = QStringLiteral("AUTO");
    makeIntake();
    // A known caller is used here, so this call makes no customer and only reveals which key comes
    // next.
    const long first = intake->Lookup_And_Store_Call(record(kKnownNumber), false, 0);
    ASSERT_GT(first, 0);
    // The next call's key is taken already.
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence) VALUES (?)"), {qlonglong(first + 1)});
    const int customers = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    EXPECT_EQ(intake->Lookup_And_Store_Call(record(kUnknownNumber), false, 0), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), customers);
    // The two rows are the first call and the planted one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 2);
}

// The pop-up registry has a fixed number of slots. Running out of them costs the call its window
// but not its row, and First_Free() reports the full state as -1.
TEST_P(IntakeTest, AFullRegistryStoresTheCallButOpensNoWindow)
{
    // No window exists yet, so the window in slot k is also windowsMade[k]; the reset of entry 37
    // below relies on that.
    for (int k = 0; k < Call_Popup_Registry::kSlots; ++k)
        intake->Popups.Take(k, newWindow(), QString());
    EXPECT_EQ(intake->Popups.First_Free(), -1);
    const long call = intake->Lookup_And_Store_Call(record(kKnownNumber), false, 0);
    EXPECT_GT(call, 0);
    EXPECT_TRUE(opened.empty());

    // A window that goes away frees its slot; the lowest free slot is taken first.
    windowsMade[37].reset();
    intake->Popups.ReleasePopupSlot(300);
    EXPECT_EQ(intake->Popups.First_Free(), 37);
    intake->Lookup_And_Store_Call(record(kKnownNumber), false, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].slot, 37);
    EXPECT_EQ(intake->Popups.First_Free(), 300);
}

// Assigning gives a stored call its customer and its order and returns the order's key, or -1 if
// the call does not exist. Pop-ups are switched off, so a window can only come from the last
// argument.
TEST_P(IntakeTest, AssigningACallLinksTheCustomerAndTheOrder)
{
    popups = false;
    makeIntake();
    // Minute 5 differs from the 7 of an ordinary test record and from the clock's 8, so the
    // order's time can only have come from the stored call.
    const long call = intake->Lookup_And_Store_Call(record(kUnknownNumber, QStringLiteral("05"), QStringLiteral("17"),
                                                           QStringLiteral("09"), QStringLiteral("05")),
                                                    false, 0);
    ASSERT_GT(call, 0);
    EXPECT_EQ(intake->AssignCallToCustomer(call + 100, kKnown, true, 0, -1, false), -1);

    // Creating: a new order at the call's time, type 0, routed.
    routes.clear();
    EXPECT_EQ(intake->AssignCallToCustomer(call, kKnown, true, 0, -1, false), 9001);
    ASSERT_EQ(ordersMade.size(), 1u);
    EXPECT_EQ(ordersMade[0].hour, 9);
    EXPECT_EQ(ordersMade[0].minute, 5);
    EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), kKnown);
    EXPECT_EQ(callValue(call, "CAL_Order_Sequence").toLongLong(), 9001);
    EXPECT_EQ(callValue(call, "CAL_Call_Type").toInt(), 0);
    EXPECT_EQ(routes, (std::vector<Route>{{3, 9001}}));
    EXPECT_TRUE(opened.empty());

    // A given order is linked as it is; call type -1 keeps the stored type.
    db().execute(QStringLiteral("UPDATE CALLS SET CAL_Call_Type = 4 WHERE CAL_Sequence = ?"), {qlonglong(call)});
    // No order 777 is stored here: the given key is written to the call without an order being
    // made. The customer set by the assignment before is replaced.
    EXPECT_EQ(intake->AssignCallToCustomer(call, 1002, false, -1, 777, false), 777);
    EXPECT_EQ(callValue(call, "CAL_Call_Type").toInt(), 4);
    EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), 1002);

    // Neither the setting nor the caller asks for an order: order 0, type 5; a forced pop-up
    // shows the customer's values.
    routes.clear();
    // Type 0 is passed but 5 is stored, because the call ends without an order. The window opens
    // although popups is false.
    EXPECT_EQ(intake->AssignCallToCustomer(call, kKnown, false, 0, -1, true), 0);
    EXPECT_EQ(callValue(call, "CAL_Call_Type").toInt(), 5);
    EXPECT_TRUE(routes.empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].customer, kKnown);
    EXPECT_EQ(intake->Caller.Name, QStringLiteral("Ayşe Yılmaz"));
}

// Binding touches calls that have this number and no customer yet. Call b already belongs to 1002
// and keeps it, and c has another number. The differing blanks show that numbers are compared in
// their reduced form.
TEST_P(IntakeTest, BindingANumberGivesOnlyItsUnboundCallsToTheCustomer)
{
    const long a = intake->Lookup_And_Store_Call(record(kUnknownNumber), false, 0);
    const long b = intake->Lookup_And_Store_Call(record(kUnknownNumber + QStringLiteral("  ")), false, 0);
    const long c = intake->Lookup_And_Store_Call(record(QStringLiteral("5551112222")), false, 0);
    intake->AssignCallToCustomer(b, 1002, false, -1, 0, false);
    intake->Bind_Number_To_Customer(kUnknownNumber + QStringLiteral(" "), kKnown);
    EXPECT_EQ(callValue(a, "CAL_Caller_Customer").toLongLong(), kKnown);
    EXPECT_EQ(callValue(b, "CAL_Caller_Customer").toLongLong(), 1002);
    EXPECT_EQ(callValue(c, "CAL_Caller_Customer").toLongLong(), 0);
}

// A click on the order cell of a customer's call without an order: the call's pop-up opens again
// with the caller's values and the open order of today, whatever the pop-up setting.
TEST_P(IntakeTest, TheCallListOpensTheCallsPopupAgainWithTheOpenOrderOfToday)
{
    popups = false;
    makeIntake();
    // Its key is higher than that of order 11, so choosing by key alone would wrongly find this
    // one later.
    storeOrder(12, kKnown, 8, now.date()); // delivered: not open
    EXPECT_TRUE(intake->Reopen_Call_Popup(40, kKnown, kKnownNumber));
    EXPECT_EQ(intake->Caller.Name, QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(intake->Caller.Balance, Money::fromUnits(125000));
    storeOrder(11, kKnown, 3, now.date());
    EXPECT_TRUE(intake->Reopen_Call_Popup(41, kKnown, kKnownNumber));
    ASSERT_EQ(opened.size(), 2u);
    struct Want {
        int slot;
        long call;
        long order;
        int callType;
    };
    // The first reopening sees only the delivered order and shows -1; the second finds order 11
    // and counts as a repeat call. The first window is still open, so the second gets slot 1.
    const Want want[] = {{0, 40, -1, Ordinary_Call}, {1, 41, 11, Repeat_Call}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(opened[i].kind, 'P');
        EXPECT_EQ(opened[i].slot, want[i].slot);
        EXPECT_EQ(opened[i].call, want[i].call);
        EXPECT_EQ(opened[i].customer, kKnown);
        EXPECT_EQ(opened[i].order, want[i].order);
        EXPECT_EQ(opened[i].callType, want[i].callType);
        EXPECT_EQ(opened[i].number, kKnownNumber);
        // The clock's time: calls 40 and 41 have no row in CALLS from which a time could be read.
        EXPECT_EQ(opened[i].timeText, QStringLiteral("09:08"));
    }
    // Nothing is stored or routed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 0);
    EXPECT_TRUE(routes.empty());
}

// Each order fails on one condition at most: 12 by its status, 13 by its day and 14 by its
// customer. Of 10 and 11, which both qualify, the higher key wins. A customer without such an
// order gives -1.
TEST_P(IntakeTest, TheOpenOrderOfTodayIsTheNewestBelowStatusEight)
{
    storeOrder(10, kKnown, 3, now.date());
    storeOrder(12, kKnown, 8, now.date());
    storeOrder(11, kKnown, 7, now.date());
    storeOrder(13, kKnown, 1, now.date().addDays(-1));
    storeOrder(14, 1002, 1, now.date());
    EXPECT_EQ(intake->Find_Open_Order_Today(kKnown), 11);
    EXPECT_EQ(intake->Find_Open_Order_Today(1003), -1);
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so the tests above depend on this
// line.
ORDOLIN_ENGINE_TESTS(IntakeTest);

} // namespace

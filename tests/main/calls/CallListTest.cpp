// The call list: which calls each list type selects, the cells, the limit label and the
// resolution of calls without a customer, on both engines.
#include "CallListLogic.h"
#include "CallsFixture.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace CallList;

namespace {

// Every date and clock time in these tests is built from this fixed day and passed in as an
// argument, so what a list selects does not depend on when the tests run.
const QDate kToday(2026, 5, 17);

QDateTime at(const QDate& day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// Keeps the order of the rows, so comparing its result checks the sorting as well as the
// selection.
QList<qint64> sequences(const Result& r)
{
    QList<qint64> out;
    for (const Row& row : r.rows)
        out << row.sequence;
    return out;
}

class CallListTest : public NewDatabaseTest
{
protected:
    // One call per (day, hour, minute); sequences in the order given.
    void calls(const QList<std::tuple<QDate, int, int>>& times)
    {
        for (const auto& [day, hour, minute] : times) {
            StoredCall c;
            // Incremented before use, so the first call of a test is 1. Expected values elsewhere
            // are these sequences, and inserting a call earlier in a list shifts the ones after
            // it.
            c.sequence = ++m_next;
            // Pads the sequence to two digits: call 7 gets 5320000007 and call 73 gets 5320000073,
            // so the numbers stay ten digits long up to 99 calls.
            c.number = QStringLiteral("53200000%1").arg(m_next, 2, 10, QLatin1Char('0'));
            c.date = day;
            c.hour = hour;
            c.minute = minute;
            insertCall(db(), c);
        }
    }
    Environment env;
    qint64 m_next = 0;
};

} // namespace

TEST_P(CallListTest, LimitLabelAndTheListOfAll)
{
    // The minutes wrap after 60 calls: call 60 is at 10:59 and call 73 at 10:12. Finding 73 first
    // therefore shows that the newest call is the one with the highest sequence, not the latest
    // minute. Fifty rows down from 73 end at 73 - 49 = 24.
    for (int i = 0; i < 73; ++i)
        calls({{kToday, 10, i % 60}});
    // Sequence 74 lies outside the period. The total of 73 shows that the count follows the dates
    // and not the whole table.
    calls({{kToday.addDays(-1), 10, 0}});
    const Result fifty = Build_CallList(db(), env, kPeriod, kToday, kToday, kDefaultLimit, at(kToday, 12, 0));
    EXPECT_EQ(fifty.total, 73);
    ASSERT_EQ(fifty.rows.size(), 50);
    EXPECT_EQ(fifty.rows.first().sequence, 73); // newest first
    EXPECT_EQ(fifty.rows.last().sequence, 24);
    EXPECT_TRUE(fifty.labelIsLink);
    EXPECT_EQ(fifty.label,
              QStringLiteral("50 / 73 adet kayıt listelendi.Tümünü listelemek için bu linke tıklayın"));

    // Repeats the query from the type and dates held in the first result, so a result must carry
    // enough to list the same period again without the limit.
    const Result all = Build_CallList(db(), env, fifty.listType, fifty.from, fifty.to, kAllLimit, at(kToday, 12, 0));
    EXPECT_EQ(all.rows.size(), 73);
    EXPECT_FALSE(all.labelIsLink);
    EXPECT_EQ(all.label, QStringLiteral("73 adet kayıt listelendi"));

    // A limit of 0 falls back to the default one, and an empty period still yields a label.
    const Result none = Build_CallList(db(), env, kPeriod, kToday.addDays(1), kToday.addDays(1), 0, at(kToday, 12, 0));
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.limit, kDefaultLimit);
    EXPECT_EQ(none.label, QStringLiteral("Hiç bir kayıt listelenmedi"));
}

TEST(CallListLabel, Texts)
{
    // Starts as true so that the first expectation of false proves that the function writes the
    // flag even when there is no link.
    bool link = true;
    EXPECT_EQ(Limit_Label(50, 50, &link), QStringLiteral("50 adet kayıt listelendi"));
    EXPECT_FALSE(link);
    EXPECT_EQ(Limit_Label(51, 50, &link),
              QStringLiteral("50 / 51 adet kayıt listelendi.Tümünü listelemek için bu linke tıklayın"));
    EXPECT_TRUE(link);
    // A total above the limit is not enough for a link: 80 calls at a limit of 60 get the plain
    // count, while 51 at a limit of 50 get the link.
    EXPECT_EQ(Limit_Label(80, 60, &link), QStringLiteral("80 adet kayıt listelendi"));
    EXPECT_FALSE(link);
    // The flag pointer may be left out.
    EXPECT_EQ(Limit_Label(0, 50), QStringLiteral("Hiç bir kayıt listelenmedi"));
}

// The call-history pop-up's buttons list their periods, and a list shows the button of its period.
TEST(CallListHistory, ButtonsAndTheirPeriods)
{
    const QDate yesterday = kToday.addDays(-1);
    struct Case {
        int button;
        int type;
        QDate from, to;
    };
    const Case cases[] = {
        {0, kLastHour, kToday, kToday},
        {1, kLastFourHours, kToday, kToday},
        {2, kPeriod, kToday, kToday},
        {3, kPeriod, yesterday, kToday},
    };
    for (const Case& c : cases) {
        const std::optional<Period> p = History_Period(c.button, kToday);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(p) << c.button;
        EXPECT_EQ(p->listType, c.type) << c.button;
        EXPECT_EQ(p->from, c.from) << c.button;
        EXPECT_EQ(p->to, c.to) << c.button;
        // The way back: a result that carries just the type and dates of a button's period must
        // lead to the same button again, so the two functions have to change together.
        Result shown;
        shown.listType = p->listType;
        shown.from = p->from;
        shown.to = p->to;
        EXPECT_EQ(History_Button(shown, kToday), c.button);
    }
    // The valid buttons are 0 to 3; a number on either side gives no period.
    EXPECT_FALSE(History_Period(-1, kToday));
    EXPECT_FALSE(History_Period(4, kToday));
    // Lists that no button makes mark none: a week, yesterday alone, any list type 2 to 9 of
    // today counts as today.
    struct Other {
        int type;
        QDate from, to;
        int button;
    };
    const Other others[] = {
        {kPeriod, kToday.addDays(-6), kToday, -1},
        {kPeriod, yesterday, yesterday, -1},
        {5, kToday, kToday, 2},
    };
    for (const Other& o : others) {
        Result shown;
        shown.listType = o.type;
        shown.from = o.from;
        shown.to = o.to;
        EXPECT_EQ(History_Button(shown, kToday), o.button) << o.from.toString().toStdString();
    }
}

TEST_P(CallListTest, ListTypesSelectTheirCalls)
{
    const QDate yesterday = kToday.addDays(-1);
    // The times sit in pairs around the hour boundaries: 22:59 and 23:00, 9:59 and 10:00, 12:59
    // and 13:00. A bound that is off by one minute changes an expected list.
    calls({{yesterday.addDays(-1), 23, 30}, // 1
           {yesterday, 22, 59},             // 2
           {yesterday, 23, 0},              // 3
           {yesterday, 23, 59},             // 4
           {kToday, 0, 5},                  // 5
           {kToday, 2, 0},                  // 6
           {kToday, 9, 59},                 // 7
           {kToday, 10, 0},                 // 8
           {kToday, 12, 59},                // 9
           {kToday, 13, 0},                 // 10
           {kToday, 14, 10},                // 11
           {kToday.addDays(1), 0, 1}});     // 12: another day's list
    struct Case {
        const char* name;
        int type;
        QDateTime now;
        QDate from, to;
        QList<qint64> want;
    };
    // The hour lists start at a full hour. At 14:20 the last hour starts at 13:00, so call 10 is
    // in and call 9 at 12:59 is out; four hours start at 10:00, which keeps call 8 and drops call
    // 7. At 00:20 the previous hour is yesterday's 23:00, hence call 3. The four-hour list does
    // not cross midnight: at 03:00 it starts with today's first call. The empty dates show that
    // these types work from the given time, while the last two cases work from the dates.
    const Case cases[] = {
        {"last hour at 14:20", kLastHour, at(kToday, 14, 20), {}, {}, {11, 10}},
        // No upper bound, as during the day: later calls of the day stay listed.
        {"last hour at 00:20 reaches yesterday 23:00", kLastHour, at(kToday, 0, 20), {}, {}, {11, 10, 9, 8, 7, 6, 5, 4, 3}},
        {"last hour at 00:00", kLastHour, at(kToday, 0, 0), {}, {}, {11, 10, 9, 8, 7, 6, 5, 4, 3}},
        {"last hour at 01:00", kLastHour, at(kToday, 1, 0), {}, {}, {11, 10, 9, 8, 7, 6, 5}},
        {"last hour at 10:30", kLastHour, at(kToday, 10, 30), {}, {}, {11, 10, 9, 8, 7}},
        {"last four hours at 14:20", kLastFourHours, at(kToday, 14, 20), {}, {}, {11, 10, 9, 8}},
        {"last four hours at 03:00 is all of today", kLastFourHours, at(kToday, 3, 0), {}, {}, {11, 10, 9, 8, 7, 6, 5}},
        {"today", kPeriod, at(kToday, 14, 20), kToday, kToday, {11, 10, 9, 8, 7, 6, 5}},
        {"two days", 5, at(kToday, 14, 20), yesterday, kToday, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sequences(Build_CallList(db(), env, c.type, c.from, c.to, kAllLimit, c.now)), c.want) << c.name;
}

TEST_P(CallListTest, RowCells)
{
    insertCustomer(db(), 7, QStringLiteral("M.0007"), QStringLiteral("Ayşe Öztürk"), QStringLiteral("Çiçek Sk. 3"));
    StoredCall known;
    known.sequence = 1;
    known.number = QStringLiteral("2121234567");
    known.date = kToday;
    known.hour = 9;
    known.minute = 7;
    known.port = QStringLiteral("B");
    known.customer = 7;
    known.order = 0;
    known.isNew = false;
    insertCall(db(), known);
    // Copies the first call and changes its sequence, customer, order and new flag. With equal
    // times, the higher sequence puts this call in row 0.
    StoredCall unknown = known;
    unknown.sequence = 2;
    unknown.customer = 0;
    unknown.order = 42;
    unknown.isNew = true;
    insertCall(db(), unknown);

    // The valid mask accepts ten digits and the display mask groups them, so 2121234567 is shown
    // as 212 123 45 67 while the row's plain number stays as stored.
    env.Phone_Display_Mask = QStringLiteral("XXX XXX XX XX");
    env.Phone_Valid_Masks = {QStringLiteral("XXXXXXXXXX")};
    const Result r = Build_CallList(db(), env, kPeriod, kToday, kToday, kDefaultLimit, at(kToday, 10, 0));
    ASSERT_EQ(r.rows.size(), 2);
    const Row& u = r.rows.at(0);
    EXPECT_EQ(u.sequence, 2);
    EXPECT_FALSE(u.hasCustomer());
    EXPECT_TRUE(u.name.isEmpty());
    EXPECT_TRUE(u.isNew);
    EXPECT_EQ(u.orderText(), "42");
    const Row& k = r.rows.at(1);
    EXPECT_EQ(k.date, kToday);
    EXPECT_EQ(k.timeText(), "09:07");
    EXPECT_EQ(k.port, "B");
    EXPECT_EQ(k.number, "2121234567");
    EXPECT_EQ(k.formattedNumber, QStringLiteral("212 123 45 67"));
    EXPECT_TRUE(k.hasCustomer());
    EXPECT_EQ(k.subscriberCode, "M.0007");
    EXPECT_EQ(k.name, QStringLiteral("Ayşe Öztürk"));
    EXPECT_EQ(k.address, QStringLiteral("Çiçek Sk. 3"));
    EXPECT_FALSE(k.isNew);
    // An order sequence of 0 means no order and shows as a dash, where the other row shows its 42.
    EXPECT_EQ(k.orderText(), "-");

    EXPECT_TRUE(Mark_Seen(db(), 2));
    // Reports false when no call has the sequence.
    EXPECT_FALSE(Mark_Seen(db(), 99));
    // Builds the list again, because the change is made in the database and the rows already held
    // are not touched by it.
    EXPECT_FALSE(Build_CallList(db(), env, kPeriod, kToday, kToday, 0, at(kToday, 10, 0)).rows.at(0).isNew);
}

TEST_P(CallListTest, ResolvingAnUndefinedNumber)
{
    auto call = [this](qint64 seq, const QString& number, qint64 customer) {
        StoredCall c;
        c.sequence = seq;
        c.number = number;
        c.date = kToday;
        c.customer = customer;
        insertCall(db(), c);
    };
    auto number = [this](qint64 customer, int sub, const QString& phone) {
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, "
                                    "CLI_Phone_Number) VALUES (?, ?, ?)"),
                     {customer, sub, phone});
    };
    insertCustomer(db(), 5, QStringLiteral("M.0005"), QStringLiteral("Tek Müşteri"), QStringLiteral("Adres"));
    insertCustomer(db(), 6, QStringLiteral("M.0006"), QStringLiteral("İkinci"), QStringLiteral("Adres"));
    call(1, QStringLiteral("2120000001"), 0);  // number given to customer 5 since
    call(2, QStringLiteral("2120000001"), 0);  // another call of it
    call(3, QStringLiteral("2120000001"), 9);  // a call of it already bound elsewhere
    call(4, QStringLiteral("2120000002"), 0);  // a number of two customers
    call(5, QStringLiteral("2120000003"), 0);  // nobody's
    number(5, 0, QStringLiteral("2120000001"));
    // Owners are counted by customer, not by row. Were the two rows counted, call 1 would come out
    // as shared instead of bound.
    number(5, 1, QStringLiteral("2120000001")); // the same number twice on one card
    number(5, 2, QStringLiteral("2120000002"));
    number(6, 0, QStringLiteral("2120000002"));

    // Binding goes by number: resolving call 1 also binds call 2, which has the same number and no
    // customer, while call 3 keeps customer 9.
    const Resolution bound = Resolve_Undefined_Number(db(), env, 1);
    ASSERT_EQ(bound.kind, Resolution::Bound);
    EXPECT_EQ(bound.row.customer, 5);
    EXPECT_EQ(bound.row.name, QStringLiteral("Tek Müşteri"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = 2")).toInt(), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = 3")).toInt(), 9);

    EXPECT_EQ(Resolve_Undefined_Number(db(), env, 4).kind, Resolution::Shared);
    EXPECT_EQ(Resolve_Undefined_Number(db(), env, 5).kind, Resolution::Unknown);
    EXPECT_EQ(Resolve_Undefined_Number(db(), env, 99).kind, Resolution::NoCall);
    // A number with two owners is left for someone to decide, so the call stays without a
    // customer.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = 4")).toInt(), 0);
}

ORDOLIN_ENGINE_TESTS(CallListTest);

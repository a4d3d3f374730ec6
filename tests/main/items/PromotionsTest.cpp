/*
 * Tests promotions on three levels: which of several rules holds at a given moment, what the
 * editor accepts or refuses, and whether an item card stores and reloads its promotions. Weekdays
 * are indexes from 0 for Monday, and clock times are minutes since midnight. The first two levels
 * run without a database. The last one passes an editor entry through Apply, Delete, Save_Item and
 * Load_Item and then asks PromotionRules::In_Force about the reloaded rules, which ties the levels
 * together.
 */
#include "ItemsFixture.h"
#include "PromotionRules.h"
#include "PromotionsLogic.h"

namespace {

using PromotionRules::Promotion;

// Monday 2026-03-16 and the days after it.
QDateTime at(int dayFromMonday, const char* hhmm)
{
    return QDateTime(QDate(2026, 3, 16).addDays(dayFromMonday), QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("hh:mm")));
}

// An active rule with a window on a single day. `start` and `end` must be valid clock texts, since
// the optional from Clock_Minutes is dereferenced directly.
Promotion promotion(int sub, int day, const char* start, const char* end, int type = 0, double v1 = 5, double v2 = 0)
{
    Promotion p;
    p.subSequence = sub;
    p.active = true;
    p.days[size_t(day)] = true;
    p.start[size_t(day)] = *PromotionRules::Clock_Minutes(QString::fromLatin1(start));
    p.end[size_t(day)] = *PromotionRules::Clock_Minutes(QString::fromLatin1(end));
    p.type = type;
    p.value1 = v1;
    p.value2 = v2;
    return p;
}

// `winner` is a position in `rows`, not a sub-sequence, and nullopt means that no rule holds. A
// rule needs to be active, to have the weekday and to satisfy start <= minute <= end, both ends
// included.
TEST(PromotionInForce, TableOfCases)
{
    Promotion inactive = promotion(1, 0, "08:00", "12:00");
    inactive.active = false;
    const Promotion mondayMorning = promotion(1, 0, "08:00", "12:00");
    const Promotion tuesday = promotion(2, 1, "14:00", "18:00");
    // Start 1320 is greater than end 120, so no minute of the day lies between them and the rule
    // never holds.
    const Promotion midnight = promotion(1, 4, "22:00", "02:00");
    // 24:00 is minute 1440, beyond the last minute 1439, so 23:59 is still inside.
    const Promotion wholeSunday = promotion(1, 6, "00:00", "24:00");
    const Promotion free31 = promotion(1, 2, "00:00", "23:59", 2, 3, 1);
    // Its sub-sequence 3 is higher than the 1 of free31, yet free31 wins in the table: a rule
    // worth no units is passed over before the ranking.
    const Promotion freeZero = promotion(3, 2, "00:00", "23:59", 2, 0.4, 0); // N counts as 0 units
    const Promotion freeHalf = promotion(3, 2, "00:00", "23:59", 2, 0.5, 0); // ties to even: 0 too
    const Promotion late = promotion(5, 0, "10:00", "11:00");
    const Promotion earlyHigh = promotion(7, 0, "07:00", "09:00");

    struct Case {
        const char* what;
        QDateTime moment;
        std::vector<Promotion> rows;
        std::optional<size_t> winner;
    } cases[] = {
        {"inside the window", at(0, "09:30"), {mondayMorning}, 0},
        {"start included", at(0, "08:00"), {mondayMorning}, 0},
        {"end included", at(0, "12:00"), {mondayMorning}, 0},
        {"a minute after the end", at(0, "12:01"), {mondayMorning}, std::nullopt},
        {"seconds dropped", QDateTime(QDate(2026, 3, 16), QTime(12, 0, 59)), {mondayMorning}, 0},
        {"other weekday", at(1, "09:30"), {mondayMorning}, std::nullopt},
        {"inactive", at(0, "09:30"), {inactive}, std::nullopt},
        {"Tuesday window on Tuesday", at(1, "18:00"), {mondayMorning, tuesday}, 1},
        {"window across midnight, before it", at(4, "23:00"), {midnight}, std::nullopt},
        {"window across midnight, after it", at(5, "01:00"), {midnight}, std::nullopt},
        {"hour 24 holds to the last minute", at(6, "23:59"), {wholeSunday}, 0},
        {"several in force: highest sub-sequence", at(0, "10:30"), {late, mondayMorning}, 0},
        {"highest sub-sequence, stored first", at(0, "08:30"), {earlyHigh, mondayMorning}, 0},
        {"N/n in force", at(2, "12:00"), {free31}, 0},
        {"N rounding to 0 is no promotion", at(2, "12:00"), {free31, freeZero}, 0},
        {"N of one half rounds to 0", at(2, "12:00"), {freeHalf}, std::nullopt},
        {"no rows", at(0, "09:00"), {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PromotionRules::In_Force(c.moment, c.rows), c.winner) << c.what;
}

// Two digits, a colon and two digits are required. Hour 24 is still taken, even as 24:59, which
// gives 24 × 60 + 59 = 1499, while 25 is refused.
TEST(PromotionClock, Texts)
{
    struct Case {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {{"00:00", 0}, {"08:30", 510}, {"24:00", 1440}, {"24:59", 1499}, {"25:00", std::nullopt},
                 {"12:60", std::nullopt}, {"1:00", std::nullopt}, {"12-00", std::nullopt}, {"ab:cd", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(PromotionRules::Clock_Minutes(QString::fromLatin1(c.text)), c.minutes) << c.text;
    EXPECT_EQ(PromotionRules::Clock_Text(510), QStringLiteral("08:30"));
}

class PromotionEditor : public testing::Test
{
protected:
    PromotionsLogic logic{QLocale(QLocale::Turkish, QLocale::Turkey)};
    // No day is ticked, so no window is checked and the value decides the outcome.
    PromotionsLogic::Editor editor(int type, const char* value)
    {
        PromotionsLogic::Editor e;
        e.name = QStringLiteral("P");
        e.type = type;
        e.value = QString::fromUtf8(value);
        return e;
    }
};

// Type 0 is a fixed price, 1 a percentage from 0 to 100 with both limits allowed, and 2 the form
// N/n, where n must be smaller than N: 3/1 passes, 3/3 does not. Point and comma are read the
// Turkish way, so 1.234,50 is one valid price.
TEST_F(PromotionEditor, ValueChecks)
{
    struct Case {
        int type;
        const char* value;
        QString error; // empty: accepted
    } cases[] = {
        {2, "3/1", {}},
        {2, "10/2", {}},
        {2, "3/3", PromotionsLogic::kFreeUnitsError},
        {2, "1/3", PromotionsLogic::kFreeUnitsError},
        {2, "5", PromotionsLogic::kFreeUnitsError},
        {2, "3/", PromotionsLogic::kFreeUnitsError},
        {2, "a/b", PromotionsLogic::kFreeUnitsError},
        {2, "0,4/0", PromotionsLogic::kFreeUnitsError}, // N counts as no unit
        {1, "0", {}},
        {1, "100", {}},
        {1, "12,5", {}},
        {1, "100,5", PromotionsLogic::kPercentError},
        {1, "-1", PromotionsLogic::kPercentError},
        {0, "1.234,50", {}},
        {0, "on", PromotionsLogic::kFixedPriceError},
    };
    for (const Case& c : cases) {
        PromotionsLogic::Editor e = editor(c.type, c.value);
        const auto check = logic.Validate_Promotion(e);
        EXPECT_EQ(check.ok, c.error.isEmpty()) << c.value;
        EXPECT_EQ(check.message, c.error) << c.value;
        EXPECT_EQ(check.valueMark, c.error.isEmpty() ? PromotionsLogic::Mark::Good : PromotionsLogic::Mark::Bad) << c.value;
    }
}

TEST_F(PromotionEditor, WindowsAndName)
{
    ASSERT_TRUE(logic.Add());
    PromotionsLogic::Editor e = editor(1, "10");
    e.name = QString(60, u'n');
    e.days[0] = true;
    e.windows[0] = QStringLiteral("08:00-12:00");
    e.days[3] = true;
    e.windows[3] = QStringLiteral("08:00-1200");
    e.windows[5] = QStringLiteral("rubbish"); // not ticked: not checked
    auto check = logic.Apply(0, e);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.message, PromotionsLogic::kWindowError);
    EXPECT_EQ(check.windowMarks[0], PromotionsLogic::Mark::Good);
    EXPECT_EQ(check.windowMarks[3], PromotionsLogic::Mark::Bad);
    // Apply shortens the name in the caller's editor to 50 characters, even though this attempt is
    // refused for its window.
    EXPECT_EQ(e.name.size(), 50);
    EXPECT_EQ(logic.Slots[0].name, QStringLiteral("Promosyon #1")); // the slot keeps its contents

    // A window that ends before it starts is taken, with a warning.
    e.windows[3] = QStringLiteral("22:00-02:00");
    check = logic.Apply(0, e);
    EXPECT_TRUE(check.ok);
    EXPECT_EQ(check.message, PromotionsLogic::kWindowOrderWarning);
    // Stored as 1320 minutes; by the table of cases above, such a window never holds.
    EXPECT_EQ(logic.Slots[0].rule.start[3], 22 * 60);
    EXPECT_TRUE(logic.Changed);

    // A percentage keeps its decimals when shown again.
    e.windows[3] = QStringLiteral("14:00-18:00");
    e.value = QStringLiteral("12,5");
    ASSERT_TRUE(logic.Apply(0, e).ok);
    const auto shown = logic.Show(0);
    EXPECT_EQ(shown.value, QStringLiteral("12,5"));
    EXPECT_EQ(shown.windows[0], QStringLiteral("08:00-12:00"));
    EXPECT_EQ(shown.windows[3], QStringLiteral("14:00-18:00"));
    // Day 1 was not set, so the default window is shown for it.
    EXPECT_EQ(shown.windows[1], QStringLiteral("00:00-23:59"));
}

// Deleting index 1 removes "#2" and moves the rest up: "#3" keeps its name but takes sub-sequence
// 2, so the numbers stay without gaps.
TEST_F(PromotionEditor, SlotsHold128AndMoveUpOnDelete)
{
    for (int i = 0; i < PromotionsLogic::kSlots; ++i)
        ASSERT_TRUE(logic.Add());
    EXPECT_FALSE(logic.Add());
    EXPECT_EQ(logic.Slots.size(), 128u);
    logic.Delete(1);
    EXPECT_EQ(logic.Slots.size(), 127u);
    EXPECT_EQ(logic.Slots[1].name, QStringLiteral("Promosyon #3"));
    EXPECT_EQ(logic.Slots[1].rule.subSequence, 2);
}

class PromotionsTest : public ItemsFixture
{
};

// The edited slot starts as the third and, after Delete(1), is stored as the second, so the
// renumbering has to reach the table too.
TEST_P(PromotionsTest, RoundTrip)
{
    const long s = savedItem();
    PromotionsLogic& p = card->Promotions;
    for (int i = 0; i < 3; ++i)
        p.Add();
    PromotionsLogic::Editor e;
    // These 43 characters pass the editor's limit of 50 but come back from the table as 30. The
    // apostrophe would end an SQL literal if the text were pasted into the statement.
    e.name = QStringLiteral("Öğle'ye özel ") + QString(30, u'x');
    e.active = true;
    e.days[0] = true;
    e.windows[0] = QStringLiteral("08:00-12:00");
    e.days[1] = true;
    e.windows[1] = QStringLiteral("14:00-24:00");
    e.type = 2;
    e.value = QStringLiteral("3/1");
    ASSERT_TRUE(p.Apply(2, e).ok);
    p.Delete(1);
    card->Save_Item(s);

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONS WHERE PRM_Item_Sequence = ?"), {qlonglong(s)}).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT PRM_Stt_Time_0 FROM PROMOTIONS WHERE PRM_Item_Sequence = ? AND PRM_Sub_Sequence = 2"),
                    {qlonglong(s)}).toString().trimmed(),
              QStringLiteral("08:00"));

    card->Load_Item(s);
    ASSERT_EQ(p.Slots.size(), 2u);
    EXPECT_EQ(p.Slots[0].name, QStringLiteral("Promosyon #1"));
    EXPECT_EQ(p.Slots[1].name, e.name.left(30));
    const auto shown = p.Show(1);
    EXPECT_EQ(shown.windows[0], QStringLiteral("08:00-12:00"));
    EXPECT_EQ(shown.windows[1], QStringLiteral("14:00-24:00"));
    EXPECT_EQ(shown.value, QStringLiteral("3/1"));
    EXPECT_TRUE(shown.active);
    // In_Force wants the bare rules; pushed in slot order, they make the index it returns a slot
    // index.
    std::vector<Promotion> rules;
    for (const auto& slot : p.Slots)
        rules.push_back(slot.rule);
    // Tuesday 23:59 is minute 1439 of a window ending at 1440; Monday 12:01 is one minute past the
    // end at 12:00.
    EXPECT_EQ(PromotionRules::In_Force(at(1, "23:59"), rules), 1u);
    EXPECT_EQ(PromotionRules::In_Force(at(0, "12:01"), rules), std::nullopt);
}

ORDOLIN_ENGINE_TESTS(PromotionsTest);

} // namespace

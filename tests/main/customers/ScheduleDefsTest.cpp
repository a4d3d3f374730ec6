/*
 * Tests the schedule editor's logic without its widget by making the calls the grid would make:
 * load a customer's rows into Lines, enter cells, leave them with a text, check the line and save.
 * The grid always ends in an entry row while a customer is loaded, and giving that row an item
 * turns it into a normal line with a new entry row below. Saving replaces the customer's rows with
 * the valid lines, numbered from 1. Further tests cover the shared suspension, saving together
 * with the customer card, and the formatting and parsing of quantities and dates.
 */
#include "CustomerCardLogic.h"
#include "DbError.h"
#include "ScheduleDefsFixture.h"

#include <gtest/gtest.h>

namespace {

using Defs = ScheduleDefsLogic;

class ScheduleDefsTest : public ScheduleDefsFixture
{
protected:
    // Adds a line through the entry row as the operator would: item, quantity, period, timing.
    int addLine(const QString& code, const QString& quantity, int period, const std::optional<QString>& typed = {},
                int weekday = -1)
    {
        // The last line is the entry row. Leave_Item with a found item makes it an ordinary line
        // at the same index, so row stays valid for the calls that follow.
        const int row = int(logic->Lines.size()) - 1;
        EXPECT_TRUE(logic->Lines.back().Entry);
        const auto match = logic->Look_Up_Item(code);
        EXPECT_TRUE(match.has_value()) << code.toStdString();
        logic->Leave_Item(row, match ? match->Text : code, match ? match->Sequence : 0);
        logic->Leave_Quantity(row, quantity);
        // Has to come before the day or the typed timing, because choosing a new period empties
        // the timing.
        logic->Choose_Period(row, period);
        if (weekday >= 0)
            logic->Choose_Day(row, weekday);
        // Without a value in typed the operator left the cell without typing, which is not the
        // same as typing something wrong: the cell then shows no question marks.
        logic->Leave_Timing(row, typed);
        // Sets the line's description or marks it as invalid, depending on what the earlier calls
        // stored.
        logic->Check_Line(row);
        return row;
    }
};

TEST_P(ScheduleDefsTest, EveryPeriodLoadsAndSavesAgainUnchanged)
{
    // Covers the periods 0 to 5 and the edges of their timings: Sunday as 6, day 31 of a month, 1
    // January as 31 + 1 = 32, and 29 February as 2 * 31 + 29 = 91, which must be accepted although
    // no year goes with it.
    const std::vector<Row> rows = {
        {1, 11, 2, 0, 0},
        {2, 12, 1.5, 1, 1, 4711, QDate(2026, 3, 10)},
        {3, 11, 3, 2, 6},
        {4, 11, 1, 3, 31},
        {5, 12, 0.25, 4, 124},
        {6, 11, 4, 4, 32},
        {7, 11, 1, 4, 31 * 2 + 29},
        {8, 13, 2, 5, 0}, // added to every order of the customer
    };
    for (const Row& r : rows)
        store(7, r);
    logic->Load_Schedule_Data(7);

    // Period and timing cells start with a space, while the description is built without it.
    // Quantities follow the format of the item's unit, so 1.5 Kg is shown as 1,500 but 2 Adet as
    // 2.
    struct Shown {
        const char* item;
        const char* unit;
        const char* quantity;
        const char* period;
        const char* timing;
        const char* description;
    } shown[] = {
        {"SU19 Damacana Su 19 lt", "Adet", "2", " Her gün", "", "Her gün"},
        {"PEY Beyaz Peynir", "Kg", "1,500", " Haftada bir gün", " Salı", "Her Hafta Salı günleri"},
        {"SU19 Damacana Su 19 lt", "Adet", "3", " İki haftada bir gün", " Pazar", "İki haftada bir Pazar günleri"},
        {"SU19 Damacana Su 19 lt", "Adet", "1", " Her ayın bir günü", " 31", "Her ayın 31. günü"},
        {"PEY Beyaz Peynir", "Kg", "0,250", " Her yılın bir günü", " 31/03", "Her yıl 31/03"},
        {"SU19 Damacana Su 19 lt", "Adet", "4", " Her yılın bir günü", " 01/01", "Her yıl 01/01"},
        {"SU19 Damacana Su 19 lt", "Adet", "1", " Her yılın bir günü", " 29/02", "Her yıl 29/02"},
        {"A'1 Ayran", "Adet", "2", " Her Siparişte / Varsayılan", "", "Her Siparişte / Varsayılan"},
    };
    // One more than the stored rows because of the entry row at the end.
    ASSERT_EQ(logic->Lines.size(), std::size(shown) + 1);
    for (size_t i = 0; i < std::size(shown); ++i) {
        const Defs::Line& line = logic->Lines[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(line.Item_Text, QString::fromUtf8(shown[i].item));
        EXPECT_EQ(line.Unit_Text, QString::fromUtf8(shown[i].unit));
        EXPECT_EQ(line.Quantity_Text, QString::fromUtf8(shown[i].quantity));
        EXPECT_EQ(line.Period_Text, QString::fromUtf8(shown[i].period));
        EXPECT_EQ(line.Timing_Text, QString::fromUtf8(shown[i].timing));
        EXPECT_EQ(line.Description, QString::fromUtf8(shown[i].description));
        EXPECT_FALSE(line.Entry);
    }
    EXPECT_EQ(logic->Lines[1].Last_Order_Text(), QStringLiteral("4711"));
    EXPECT_EQ(logic->Lines[1].Last_Action_Text(), QStringLiteral("10.03.2026"));
    // A last order of 0 and a last action of 1 January 1900 mean "never" and are shown as empty
    // cells.
    EXPECT_EQ(logic->Lines[0].Last_Order_Text(), QString());
    EXPECT_EQ(logic->Lines[0].Last_Action_Text(), QString());
    EXPECT_TRUE(logic->Lines.back().Entry);
    EXPECT_TRUE(logic->Editing);

    // Nothing was edited, so the rewritten rows must equal the first ones in each field, including
    // the last order and last action that the operator can't type.
    logic->Save_Schedule_Data(7);
    expectStored(7, rows);
}

TEST_P(ScheduleDefsTest, LinesOfOtherCustomersAndGoneItemsAndUnknownPeriods)
{
    store(7, {1, 11, 1, 0, 0});
    store(7, {2, 99, 1, 0, 0}); // the item was deleted
    store(7, {3, 12, 1, 9, 0}); // a period the editor has no caption for
    store(8, {1, 12, 5, 3, 15});
    logic->Load_Schedule_Data(7);
    // Two loaded lines and the entry row. The row with item 99 finds no item and is left out, so
    // the row with period 9 moves up to index 1.
    ASSERT_EQ(logic->Lines.size(), 3u);
    EXPECT_EQ(logic->Lines[1].Item_Text, QStringLiteral("PEY Beyaz Peynir"));
    EXPECT_EQ(logic->Lines[1].Period_Text, QString());
    EXPECT_EQ(logic->Lines[1].Timing_Text, QString());
    EXPECT_EQ(logic->Lines[1].Description, QString());

    // Saving writes back only valid lines of the grid. The row of the deleted item was never
    // loaded and period 9 isn't valid, so both disappear from the table, while customer 8 keeps
    // its row.
    logic->Save_Schedule_Data(7);
    const std::vector<Row> rows = stored(7);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].item, 11);
    const std::vector<Row> other = stored(8);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].timing, 15);
}

TEST_P(ScheduleDefsTest, NewCardAndDiscard)
{
    // -1 is the number of a card not yet saved. A row stored under it must not appear, so the grid
    // opens with just the entry row.
    store(-1, {1, 11, 1, 0, 0});
    logic->Load_Schedule_Data(-1);
    ASSERT_EQ(logic->Lines.size(), 1u);
    EXPECT_TRUE(logic->Lines[0].Entry);
    EXPECT_EQ(logic->Enter_Cell(0, Defs::Col_Item), Defs::Cell_Action::Edit_Box);
    // The entry row accepts nothing but an item at first: there is no line to delete, and a period
    // needs an item to belong to.
    EXPECT_EQ(logic->Enter_Cell(0, Defs::Col_Delete), Defs::Cell_Action::None);
    EXPECT_EQ(logic->Enter_Cell(0, Defs::Col_Period), Defs::Cell_Action::None); // no item yet

    logic->Discard_Schedule_Data();
    EXPECT_TRUE(logic->Lines.empty());
    // Row 0 no longer exists after the discard, so a late cell event from the grid has to be
    // answered without touching Lines.
    EXPECT_EQ(logic->Enter_Cell(0, Defs::Col_Item), Defs::Cell_Action::None);
}

TEST_P(ScheduleDefsTest, LinesTypedInAreSavedInGridOrder)
{
    logic->Load_Schedule_Data(7);
    // Weekday 3 is Thursday, counted from Monday as 0.
    addLine(QStringLiteral("SU19"), QStringLiteral("2"), 1, std::nullopt, 3);
    addLine(QStringLiteral("PEY"), QStringLiteral("0,75"), 3, QStringLiteral("5"));
    // Point and comma both work as the decimal sign here, and a date without a year or leading
    // zeros is enough: 1/3 is shown as 01/03 and stored as 3 * 31 + 1 = 94.
    addLine(QStringLiteral("A'1"), QStringLiteral("1.5"), 4, QStringLiteral("1/3"));
    // A quantity that can't be read counts as 0 and doesn't make the line invalid, so this line is
    // saved with quantity 0.
    addLine(QStringLiteral("SU19"), QStringLiteral("x"), 0);
    addLine(QStringLiteral("PEY"), QStringLiteral("1"), 5);
    ASSERT_EQ(logic->Lines.size(), 6u);
    EXPECT_EQ(logic->Lines[0].Description, QStringLiteral("Her Hafta Perşembe günleri"));
    EXPECT_EQ(logic->Lines[1].Timing_Text, QStringLiteral(" 5"));
    EXPECT_EQ(logic->Lines[1].Description, QStringLiteral("Her ayın 5. günü"));
    EXPECT_EQ(logic->Lines[1].Unit_Text, QString()); // the widget shows the unit while typing
    EXPECT_EQ(logic->Lines[2].Timing_Text, QStringLiteral(" 01/03"));
    EXPECT_EQ(logic->Lines[2].Description, QStringLiteral("Her yıl 01/03"));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(logic->Lines[i].Invalid) << i;

    logic->Save_Schedule_Data(7);
    // Never ordered: last action 1 January 1900.
    expectStored(7, {{1, 11, 2, 1, 3}, {2, 12, 0.75, 3, 5}, {3, 13, 1.5, 4, 94}, {4, 11, 0, 0, 0}, {5, 12, 1, 5, 0}});
}

TEST_P(ScheduleDefsTest, BadLinesAreMarkedAndNotSaved)
{
    // A wrong timing text turns the cell into question marks, while a timing or period that was
    // never given leaves it empty. Both end in an invalid line, so the mark can't be judged by the
    // cell alone.
    struct Case {
        const char* name;
        int period; // -1: none chosen
        std::optional<QString> typed;
        int weekday;
        const char* timingCell;
    } cases[] = {
        {"monthly day 32", 3, QStringLiteral("32"), -1, " ??"},
        {"monthly day 0", 3, QStringLiteral("0"), -1, " ??"},
        {"monthly letters", 3, QStringLiteral("beş"), -1, " ??"},
        {"monthly never typed", 3, std::nullopt, -1, ""},
        {"yearly 30 February", 4, QStringLiteral("30/02"), -1, " ??"},
        {"yearly no date", 4, QStringLiteral("yarın"), -1, " ??"},
        {"weekly without a day", 1, std::nullopt, -1, ""},
        {"fortnightly without a day", 2, std::nullopt, -1, ""},
        {"no period", -1, std::nullopt, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table so that the rows counted below come from this case and not from the
        // one before.
        db().execute(QStringLiteral("DELETE FROM SCHEDULES"));
        logic->Load_Schedule_Data(7);
        addLine(QStringLiteral("SU19"), QStringLiteral("1"), 0); // a good line before the bad one
        const int row = addLine(QStringLiteral("PEY"), QStringLiteral("1"), c.period, c.typed, c.weekday);
        const Defs::Line& line = logic->Lines[size_t(row)];
        EXPECT_EQ(line.Timing_Text, QString::fromUtf8(c.timingCell));
        EXPECT_TRUE(line.Invalid);
        EXPECT_EQ(line.Description, QStringLiteral("Hatalı Bilgi !"));
        EXPECT_FALSE(logic->Lines[0].Invalid);
        // The save goes through in spite of the bad line, which is skipped; the good line before
        // it is the only row stored.
        logic->Save_Schedule_Data(7);
        const std::vector<Row> rows = stored(7);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].item, 11);
    }
}

TEST_P(ScheduleDefsTest, AFixedLineLosesItsMark)
{
    logic->Load_Schedule_Data(7);
    const int row = addLine(QStringLiteral("PEY"), QStringLiteral("1"), 3, QStringLiteral("40"));
    EXPECT_TRUE(logic->Lines[size_t(row)].Invalid);
    EXPECT_EQ(logic->Enter_Cell(row, Defs::Col_Timing), Defs::Cell_Action::Edit_Box);
    // The editor gets the question marks without the cell's leading space.
    EXPECT_EQ(logic->Edit_Text(row, Defs::Col_Timing), QStringLiteral("??"));
    EXPECT_TRUE(logic->Leave_Timing(row, QStringLiteral("30")));
    // Returns whether the line is valid. The check has to run again after the correction, as it
    // decides the mark and the description from the new timing.
    EXPECT_TRUE(logic->Check_Line(row));
    EXPECT_FALSE(logic->Lines[size_t(row)].Invalid);
    EXPECT_EQ(logic->Lines[size_t(row)].Description, QStringLiteral("Her ayın 30. günü"));
}

TEST_P(ScheduleDefsTest, ChangesAreReported)
{
    logic->Load_Schedule_Data(7);
    const int row = addLine(QStringLiteral("PEY"), QStringLiteral("1"), 1, std::nullopt, 2);
    // The return value tells whether something really changed, so giving the same value again must
    // yield false. The pairs below repeat what addLine set (quantity 1, Wednesday, weekly) and
    // then change it.
    EXPECT_FALSE(logic->Leave_Quantity(row, QStringLiteral("1")));
    EXPECT_TRUE(logic->Leave_Quantity(row, QStringLiteral("2")));
    EXPECT_FALSE(logic->Choose_Day(row, 2));
    EXPECT_TRUE(logic->Choose_Day(row, 4));
    EXPECT_FALSE(logic->Choose_Period(row, 1));
    EXPECT_TRUE(logic->Choose_Period(row, 2));
    EXPECT_EQ(logic->Lines[size_t(row)].Timing_Text, QString()); // a new period empties the timing
    // Same text and same sequence, so leaving the item cell without an edit is no change.
    EXPECT_FALSE(logic->Leave_Item(row, logic->Lines[size_t(row)].Item_Text, 12));
    EXPECT_FALSE(logic->Set_Suspend(false));
    EXPECT_TRUE(logic->Set_Suspend(true));
    EXPECT_TRUE(logic->Set_Suspend_Date(QStringLiteral("01.04.2026")));
    EXPECT_TRUE(logic->Delete_Line(row));
    // The only line was just deleted, so index 0 is now the entry row.
    EXPECT_FALSE(logic->Delete_Line(0)); // the entry row is no line

    // While the editor fills or saves the grid nothing is reported.
    logic->Editing = false;
    // Either call would otherwise be a change, since the suspension is on and row 0 has no item;
    // the flag alone makes them return false.
    EXPECT_FALSE(logic->Set_Suspend(false));
    EXPECT_FALSE(logic->Leave_Item(0, QStringLiteral("x"), 11));
}

TEST_P(ScheduleDefsTest, AnItemTextThatMatchesNothingKeepsThePreviousItem)
{
    logic->Load_Schedule_Data(7);
    EXPECT_FALSE(logic->Look_Up_Item(QStringLiteral("YOK")).has_value());
    EXPECT_FALSE(logic->Look_Up_Item(QStringLiteral("   ")).has_value());
    EXPECT_FALSE(logic->Look_Up_Item(QStringLiteral("' OR 1=1 --")).has_value());
    // Only the part before the first space is compared with the item codes, so A'1 is found
    // whatever follows it. The apostrophe belongs to the code, and the returned text is the item's
    // own description, not the typed one.
    const auto ayran = logic->Look_Up_Item(QStringLiteral("A'1 yazılan"));
    ASSERT_TRUE(ayran.has_value());
    EXPECT_EQ(ayran->Text, QStringLiteral("A'1 Ayran"));
    EXPECT_EQ(ayran->Sequence, 13);
    EXPECT_EQ(ayran->Unit_Text, QStringLiteral("Adet"));

    // A new row without an item stays the entry row.
    logic->Leave_Item(0, QStringLiteral("YOK"), 0);
    EXPECT_EQ(logic->Lines.size(), 1u);
    EXPECT_TRUE(logic->Lines[0].Entry);

    const int row = addLine(QStringLiteral("PEY"), QStringLiteral("1"), 0);
    // When the lookup fails on an existing line, the caller passes the line's present item as the
    // sequence. Item 12 therefore stays behind the unknown text and is what gets saved.
    logic->Leave_Item(row, QStringLiteral("YOK"), logic->Lines[size_t(row)].Item);
    EXPECT_EQ(logic->Lines[size_t(row)].Item, 12);
    logic->Save_Schedule_Data(7);
    ASSERT_EQ(stored(7).size(), 1u);
    EXPECT_EQ(stored(7)[0].item, 12);
}

TEST_P(ScheduleDefsTest, DeletingRenumbersAndKeepsLastOrders)
{
    store(7, {1, 11, 1, 0, 0, 501, QDate(2026, 3, 1)});
    store(7, {2, 12, 1, 3, 15, 502, QDate(2026, 2, 15)});
    store(7, {3, 13, 1, 1, 0});
    store(7, {4, 11, 2, 4, 403, 503, QDate(2025, 12, 31)});
    logic->Load_Schedule_Data(7);
    EXPECT_EQ(logic->Enter_Cell(1, Defs::Col_Delete), Defs::Cell_Action::Delete_Question);
    EXPECT_TRUE(logic->Delete_Line(1));
    // The lines below move up after a delete, so the second call with index 1 removes what was
    // stored as row 3. Rows 1 and 4 remain.
    EXPECT_TRUE(logic->Delete_Line(1));
    logic->Save_Schedule_Data(7);
    const std::vector<Row> rows = stored(7);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sub, 1);
    EXPECT_EQ(rows[0].lastOrder, 501);
    EXPECT_EQ(rows[0].lastAction, QDate(2026, 3, 1));
    // The former row 4 is now number 2 but keeps its own last order and date. Its timing 403 is 12
    // * 31 + 31, that is 31 December.
    EXPECT_EQ(rows[1].sub, 2);
    EXPECT_EQ(rows[1].timing, 403);
    EXPECT_EQ(rows[1].lastOrder, 503);
    EXPECT_EQ(rows[1].lastAction, QDate(2025, 12, 31));
}

TEST_P(ScheduleDefsTest, OneSuspensionForAllLines)
{
    // The two rows disagree, which shows how one form-wide suspension is made from several rows.
    // After a save they can't differ any more, as the loop below checks.
    store(7, {1, 11, 1, 0, 0});
    store(7, {2, 12, 1, 0, 0, 0, QDate(1900, 1, 1), true, QDate(2026, 4, 20)});
    logic->Load_Schedule_Data(7);
    EXPECT_TRUE(logic->Suspend); // the last row read decides
    EXPECT_TRUE(logic->Suspend_Box_Enabled);
    EXPECT_EQ(logic->Suspend_Date_Text, QStringLiteral("20.04.2026"));

    // A ticked suspension always gets a date: an unreadable or empty text falls back to today.
    // Without the tick the typed date is ignored and 1 January 1900 is stored.
    struct Case {
        const char* name;
        bool on;
        const char* text;
        bool suspend;
        QDate due;
    } cases[] = {
        {"typed date", true, "05.05.2026", true, QDate(2026, 5, 5)},
        {"not a date: today", true, "32.05.2026", true, QDate(2026, 3, 14)},
        {"empty: today", true, "", true, QDate(2026, 3, 14)},
        {"not ticked", false, "05.05.2026", false, QDate(1900, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from what the previous case saved, so the last case also has to clear a
        // suspension that is really in the table.
        logic->Load_Schedule_Data(7);
        logic->Set_Suspend(c.on);
        logic->Set_Suspend_Date(QString::fromUtf8(c.text));
        logic->Save_Schedule_Data(7);
        for (const Row& r : stored(7)) {
            EXPECT_EQ(r.suspend, c.suspend);
            EXPECT_EQ(r.suspendDue, c.due);
        }
    }

    logic->Load_Schedule_Data(7);
    // The last case stored no suspension. The form then offers today as the date instead of
    // showing the stored 1 January 1900.
    EXPECT_FALSE(logic->Suspend);
    EXPECT_FALSE(logic->Suspend_Box_Enabled);
    EXPECT_EQ(logic->Suspend_Date_Text, QStringLiteral("14.03.2026"));
}

TEST_P(ScheduleDefsTest, SavedWithTheCardOrNotAtAll)
{
    CustomerCardLogic::Environment env;
    env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    env.Today = [this] { return today; };
    env.Update_Customer_Totals = [](Database&, long) {};
    CustomerCardLogic card(db(), env);
    // The card calls this during its own save with the customer's final sequence. That is how
    // lines typed under -1 get their customer number.
    card.Save_Schedules = [this](long customer) { logic->Save_Schedule_Data(customer); };
    card.Add_New_Customer();
    card.Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Çizelgeli Müşteri");
    logic->Load_Schedule_Data(-1);
    addLine(QStringLiteral("SU19"), QStringLiteral("2"), 1, std::nullopt, 0);
    const long s = card.Save_Customer(0).Sequence;
    ASSERT_GT(s, 0);
    ASSERT_EQ(stored(s).size(), 1u);
    EXPECT_EQ(stored(s)[0].timing, 0);

    // A schedule save that fails takes the card's changes back with it.
    card.Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Yeni Ad");
    addLine(QStringLiteral("PEY"), QStringLiteral("1"), 0);
    // The hook writes the new schedule first and throws afterwards, so at that point both the new
    // name and the second line are in the database. Finding the old name and one row shows that
    // both saves share one transaction.
    card.Save_Schedules = [this](long customer) {
        logic->Save_Schedule_Data(customer);
        throw DbError(QStringLiteral("kesildi"));
    };
    EXPECT_THROW(card.Save_Customer(s), DbError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("Çizelgeli Müşteri"));
    EXPECT_EQ(stored(s).size(), 1u);
}

ORDOLIN_ENGINE_TESTS(ScheduleDefsTest);

// The functions tested here are static and need no database, so this is a plain test outside the
// fixture and runs once.
TEST(ScheduleDefsFormats, QuantitiesAndDates)
{
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // A 0 in the format is a digit that is always shown, a # only when needed: #0.0# gives 0,25
    // but 0,2, and #0.## drops the decimal sign for 3. Thousands aren't grouped, and the locale
    // supplies the decimal sign.
    struct Quantity {
        double value;
        const char* format;
        const char* text;
    } quantities[] = {
        {2, "#0", "2"},         {2.5, "#0.000", "2,500"}, {1234.5, "#0.00", "1234,50"},
        {0.25, "#0.0#", "0,25"}, {0.2, "#0.0#", "0,2"},  {3, "#0.##", "3"},
    };
    for (const Quantity& q : quantities)
        EXPECT_EQ(ScheduleDefsLogic::Format_Quantity(q.value, QString::fromLatin1(q.format), tr), QString::fromUtf8(q.text))
            << q.format;
    EXPECT_EQ(ScheduleDefsLogic::Format_Quantity(2.5, QStringLiteral("#0.000"), QLocale::c()), QStringLiteral("2.500"));

    // Either decimal sign is read and spaces around the number are ignored. Empty text, words and
    // more than one separator give 0 rather than an error.
    struct Typed {
        const char* text;
        double value;
    } typed[] = {{"2,500", 2.5}, {"2.5", 2.5}, {" 3 ", 3}, {"", 0}, {"iki", 0}, {"1,2,3", 0}};
    for (const Typed& t : typed)
        EXPECT_DOUBLE_EQ(ScheduleDefsLogic::Parse_Quantity(QString::fromUtf8(t.text)), t.value) << t.text;

    // Points and slashes both separate the parts, and leading zeros are optional. The date must
    // exist in its year: 29 February passes for 2024 but not for 2026.
    EXPECT_EQ(ScheduleDefsLogic::Parse_Date(QStringLiteral("05.04.2026")), QDate(2026, 4, 5));
    EXPECT_EQ(ScheduleDefsLogic::Parse_Date(QStringLiteral("5.4.2026")), QDate(2026, 4, 5));
    EXPECT_EQ(ScheduleDefsLogic::Parse_Date(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
    EXPECT_FALSE(ScheduleDefsLogic::Parse_Date(QStringLiteral("29.02.2026")).has_value());
    EXPECT_FALSE(ScheduleDefsLogic::Parse_Date(QStringLiteral("yarın")).has_value());
}

} // namespace

/*
 * Runs tables of order lines through the OrderQuantities functions, which relate the quantities
 * entered on a line to the one quantity it is charged by. The main program and the point of sale
 * read the same columns differently: one applies the item's formula, the other multiplies a
 * measure by a count or counts portions. The cases check that a line written by either side keeps
 * its charged quantity when the other shows it, and what is charged when none is stored. The last
 * tests cover the float comparison and the printed text.
 */
#include "ModuleLocalization.h"
#include "OrderQuantities.h"

#include <gtest/gtest.h>

using namespace OrderQuantities;

// A stored charged quantity wins over the other columns. Only a null one is derived, and then the
// reader matters: quantities 3 and 2 give 3 in the main program but 3 × 2 = 6 at the point of
// sale.
TEST(OrderQuantities, TheChargedQuantityIsQty6AndANullOneReadsAsTheUpgradeFillsIt)
{
    struct Case {
        const char* name;
        // A QVariant, because null and 0 mean different things: 0 is a real charged quantity and
        // must not fall back to Qty_1, which is 4 in that case.
        QVariant qty6;
        float qty1, qty2;
        bool pointOfSale;
        float charged;
    };
    const Case cases[] = {
        {"platform line in the main program", 2.0, 1, 2, false, 2},
        {"platform line in the console", 2.0, 1, 2, true, 2},
        {"main program line read by the point of sale", 3.5, 3.5, 1, true, 3.5},
        {"a zero charged quantity stays zero", 0.0, 4, 2, false, 0},
        {"old line, main program", QVariant(), 3, 2, false, 3},
        {"old line, point of sale", QVariant(), 3, 2, true, 6},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Charged(c.qty6, c.qty1, c.qty2, c.pointOfSale), c.charged) << c.name;
}

// The digits in a formula name quantity columns, not constants. The stored quantities are shown if
// the formula turns them into the charged one; otherwise (charged, 1, 0) is tried. With "Q=1*2-3",
// {0.5, 4, 0} gives 2 and stays, but {0.5, 3, 0} gives 1.5 against a charged 3, so {3, 1, 0} is
// shown.
TEST(OrderQuantities, TheMainProgramShowsEnteredQuantitiesItsFormulaTurnsIntoTheChargedOne)
{
    struct Case {
        const char* name;
        const char* formula;
        std::array<float, 3> stored;
        QVariant charged; // ORD_Qty_6
        std::array<float, 3> shown;
        // True when neither set of quantities gives the charged one. "Q=1+2+3" makes 3 of both {1,
        // 2, 0} and {2, 1, 0}, not 2, so the stored quantities are shown and the charged one must
        // be kept apart.
        bool keeps;
    };
    const Case cases[] = {
        {"own line, Q=1", "Q=1", {2, 1, 0}, 2, {2, 1, 0}, false},
        {"point-of-sale line, Q=1", "Q=1", {1, 2, 0}, 2, {2, 1, 0}, false},
        {"point-of-sale line, Q=1*2", "Q=1*2", {1, 2, 0}, 2, {1, 2, 0}, false},
        {"measured point-of-sale line, Q=1", "Q=1", {1.5f, 2, 0}, 3, {3, 1, 0}, false},
        {"own line, Q=1*2-3", "Q=1*2-3", {5, 2, 1}, 9, {5, 2, 1}, false},
        {"point-of-sale line, Q=1*2-3", "Q=1*2-3", {0.5f, 4, 0}, 2, {0.5f, 4, 0}, false},
        {"point-of-sale portion line, Q=1*2-3", "Q=1*2-3", {0.5f, 3, 0}, 3, {3, 1, 0}, false},
        // 2 / 0 cannot be evaluated, nor (charged, 1, 0): the stored line keeps its quantity.
        {"a formula that divides by zero", "Q=1/3", {2, 1, 0}, 2, {2, 1, 0}, true},
        {"a formula that never gives it", "Q=1+2+3", {1, 2, 0}, 2, {1, 2, 0}, true},
        {"an old line without a charged quantity", "Q=1", {2, 3, 0}, QVariant(), {2, 3, 0}, false},
    };
    for (const Case& c : cases) {
        const Main_Entry e = Main_Program_Entry(QString::fromLatin1(c.formula), c.stored, c.charged);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(e.Entered[size_t(i)], c.shown[size_t(i)]) << c.name << " quantity " << i + 1;
        EXPECT_EQ(e.Keeps_Charged, c.keeps) << c.name;
    }
}

// For a measured or piece unit the two shown values must multiply to the charged quantity: 0.75 ×
// 2 = 1.5 stays, while 2 and 2 charged as 2 become 2 and 1. For a portion unit the second value is
// itself the charged count, and the first is the portion's size.
TEST(OrderQuantities, ThePointOfSaleShowsAPortionOrAnAmountWithACountThatGiveTheChargedOne)
{
    const std::array<double, 6> portions{0.5, 1, 1.5, -1, -1, -1};
    // Starts with 0.5 and not 1, so the case with Qty_1 = 3 shows that the fallback is the first
    // listed portion rather than a whole one.
    const std::array<double, 6> halfFirst{-1, 0.5, 1, -1, -1, -1};
    struct Case {
        const char* name;
        bool portionUnit;
        const std::array<double, 6>* units;
        float qty1, qty2;
        QVariant charged; // ORD_Qty_6
        float shown1, shown2;
    };
    const Case cases[] = {
        {"platform line, piece unit", false, &portions, 1, 2, 2, 1, 2},
        {"own portion line", true, &portions, 1.5f, 2, 2, 1.5f, 2},
        {"own measured line", false, &portions, 0.75f, 2, 1.5f, 0.75f, 2},
        {"main program line, piece unit", false, &portions, 3, 1, 3, 3, 1},
        {"main program line, measured, two entered", false, &portions, 2, 2, 2, 2, 1},
        {"main program line, portion unit, a portion", true, &portions, 1, 1, 3, 1, 3},
        {"main program line, portion unit, not a portion", true, &halfFirst, 3, 1, 3, 0.5f, 3},
        {"portion unit without portions keeps Qty_1", true, nullptr, 3, 1, 3, 3, 3},
        // The upgrade would fill 1.5 × 2 = 3, which is no count of portions.
        {"an old portion line without a charged quantity", true, &portions, 1.5f, 2, QVariant(), 1.5f, 2},
    };
    for (const Case& c : cases) {
        // A case without a list passes an empty span. Both branches name the span type because a
        // null pointer and an array have no common type for the conditional.
        const std::span<const double> units = c.units ? std::span<const double>(*c.units) : std::span<const double>();
        const Point_Of_Sale_Entry e = Point_Of_Sale_Reading(c.portionUnit, units, c.qty1, c.qty2, c.charged);
        EXPECT_FLOAT_EQ(e.Qty_1, c.shown1) << c.name;
        EXPECT_FLOAT_EQ(e.Qty_2, c.shown2) << c.name;
    }
}

// For an item the tills sell, the count decides: {1, 0.75, 0} is charged 1 × 0.75, and a portion
// line {0.5, 2, 0} is charged 2, not 1. The formula takes over when the count is 0, when the tills
// do not sell the item, or when the replaced line followed it.
TEST(OrderQuantities, ALineWithoutItsChargedQuantityIsChargedAsAStoredLineOfItsItemReads)
{
    struct Case {
        const char* name;
        bool sold, portion;
        std::array<float, 3> columns;
        // The rule that the line being replaced was charged by; empty for a new line. Under
        // Main_Program, {3, 5, 0} stays at 3 instead of becoming 15, except on a portion line.
        std::optional<Line_Rule> replaced;
        float charged;
    };
    const Case cases[] = {
        {"a new till line: the count", true, false, {1, 3, 0}, std::nullopt, 3},
        {"a new weighed line: measure by count", true, false, {1, 0.75f, 0}, std::nullopt, 0.75f},
        {"a new portion line: the count", true, true, {0.5f, 2, 0}, std::nullopt, 2},
        {"a till line raised", true, false, {1, 4, 0}, Line_Rule::Point_Of_Sale, 4},
        {"a line of the formula keeps it", true, false, {3, 5, 0}, Line_Rule::Main_Program, 3},
        {"a portion line is always the tills'", true, true, {2, 3, 0}, Line_Rule::Main_Program, 3},
        {"no count: the formula", true, false, {2, 0, 0}, std::nullopt, 2},
        {"an item the tills do not sell: the formula", false, false, {1, 3, 0}, std::nullopt, 1},
        {"a portion line without a count: the formula", true, true, {1, 0, 0}, std::nullopt, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Received_Charged(QStringLiteral("Q=1"), c.sold, c.portion, c.columns, c.replaced), c.charged)
            << c.name;
    // A formula that gives nothing above 0: quantity 1.
    EXPECT_FLOAT_EQ(Received_Charged(QString(), false, false, {2.5f, 0, 0}, std::nullopt), 2.5f);
    // The item is sold at the tills but has no count, so the formula is asked. It reads the second
    // quantity, 0, and the first one, 2.5, is charged instead.
    EXPECT_FLOAT_EQ(Received_Charged(QStringLiteral("Q=2"), true, false, {2.5f, 0, 0}, std::nullopt), 2.5f);
}

// The tolerance has to stay below 0.001 around 1 and below 0.0001 at zero, so that a tiny quantity
// is not taken for none.
TEST(OrderQuantities, SameQuantityToleratesOnlyTheLastPlaces)
{
    EXPECT_TRUE(Same_Quantity(2.0f, 2.0f));
    EXPECT_TRUE(Same_Quantity(0.1f * 3.0f, 0.3f));
    EXPECT_FALSE(Same_Quantity(1.0f, 1.001f));
    EXPECT_FALSE(Same_Quantity(0.0f, 0.0001f));
}

// The unit's format sets the number of decimals, and the decimal sign is a comma. Only units 0 and
// 1 exist here; index 7 falls back to three decimals instead of reading past the list.
TEST(OrderQuantities, AQuantityTextFollowsTheUnitsFormat)
{
    ModuleLocalization::Localization profile;
    profile.Units.resize(2);
    profile.Units[0].FORMAT = QStringLiteral("#0");
    profile.Units[1].FORMAT = QStringLiteral("#0.000");
    EXPECT_EQ(Quantity_Text(2, profile, 0), QStringLiteral("2"));
    EXPECT_EQ(Quantity_Text(1.5, profile, 1), QStringLiteral("1,500"));
    EXPECT_EQ(Quantity_Text(1.25, profile, 7), QStringLiteral("1,250")); // no such unit
}

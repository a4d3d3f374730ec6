/*
 * Checks how order lines are priced. A table of worked examples goes through Calculate_Order_Line,
 * which turns quantities, chosen options, a promotion, a discount and VAT into net, VAT and gross
 * amounts. Further tests cover the price rank picked for a portion, the building of a complete
 * line by New_Line from an item and a request, and fresh line identifiers. The pricing tests share
 * the profile from Sales_Profile, which decides what a unit number means, and take their items
 * from one helper.
 */
#include "ModuleOrderHandler.h"
#include "MoneyOf.h"
#include "SalesFixture.h"

#include <gtest/gtest.h>
#include <set>

using namespace ModuleOrderHandler;

namespace {

// Gives the six price ranks rising values, so an expected price tells which rank was read:
// Item("10.00") has 10.00 at rank 1 and 15.00 at rank 6.
ModuleItemTree::Tree_Item Item(const char* price, int unit = 0, std::vector<ModuleItemTree::Tree_Property> options = {})
{
    ModuleItemTree::Tree_Item item;
    item.Sequence = 1;
    item.Unit = quint8(unit);
    for (int k = 0; k < 6; ++k)
        item.Prices[size_t(k)] = M(price) + Money::fromInt(k);
    item.Properties = std::move(options);
    return item;
}

struct Example {
    const char* name;
    const char* unitPrice;
    int unit;
    std::vector<ModuleItemTree::Tree_Property> options;
    std::vector<bool> chosen;
    float qty1;
    float qty2;
    int promoType; // -1 none
    float promo1;
    float promo2;
    int discountRatio;
    float vat;
    bool included;
    const char* net;
    const char* vatAmount;
    const char* gross;
};

// In the examples procedure 1 adds the value as an amount and procedure 3 adds it as a percentage.
ModuleItemTree::Tree_Property Opt(int procedure, float value)
{
    ModuleItemTree::Tree_Property p;
    p.Procedure = quint8(procedure);
    p.Price_Or_Ratio = value;
    return p;
}

// Worked amounts: 20.00 with 8 % VAT included is 20.00 / 1.08 = 18.52 net and 1.48 VAT. The 10 %
// option is taken of 10.00, not of 11.50, hence 12.50. 10.125 goes to the even 10.12. Of seven
// portions two are free, but the 1.00 option is paid on all seven: 5 x 5.00 + 7 x 1.00 = 32.00.
// For 12.35 less 10 % the reduction of 1.235 becomes 1.24, which leaves 11.11.
const Example kExamples[] = {
    {"TwoUnitsVatIncluded", "10.00", 0, {}, {}, 1, 2, -1, 0, 0, 0, 8, true, "18.52", "1.48", "20.00"},
    {"AmountAndPercentOptions", "10.00", 0, {Opt(1, 1.5f), Opt(3, 10)}, {true, true}, 1, 1, -1, 0, 0, 0, 0, false,
     "12.50", "0.00", "12.50"},
    {"SurchargeTieToEven", "10.00", 0, {Opt(1, 0.125f)}, {true}, 1, 1, -1, 0, 0, 0, 0, false, "10.12", "0.00", "10.12"},
    {"PortionCountWithEveryThreeOneFree", "5.00", 1, {Opt(1, 1)}, {true}, 1, 7, 2, 3, 1, 0, 0, false, "32.00", "0.00",
     "32.00"},
    {"PercentPromotionTie", "12.35", 0, {}, {}, 1, 1, 1, 10, 0, 0, 0, false, "11.11", "0.00", "11.11"},
    {"FixedPricePromotion", "99.00", 0, {}, {}, 1, 3, 0, 8.5f, 0, 0, 0, false, "25.50", "0.00", "25.50"},
    {"RatioDiscountVatAdded", "20.00", 0, {}, {}, 1, 1, -1, 0, 0, 10, 8, false, "18.00", "1.44", "19.44"},
    {"MeasuredAmountTimesCount", "10.00", 0, {}, {}, 1.5f, 2, -1, 0, 0, 0, 0, false, "30.00", "0.00", "30.00"},
};

class PosExamples : public testing::TestWithParam<Example>
{
};

TEST_P(PosExamples, PricedExactly)
{
    const Example& e = GetParam();
    const ModuleLocalization::Localization profile = Sales_Profile();
    Order_Line line;
    Clear_Order_Line(line);
    line.Item = Item(e.unitPrice, e.unit, e.options);
    line.Option_Flags = e.chosen;
    // The flags need one entry per option of the item; an example that names fewer gets false for
    // the rest.
    line.Option_Flags.resize(size_t(line.Item.Option_Count()), false);
    // The calculation starts from this price and does not look one up by portion: quantity 1 of
    // unit 1 would be rank 2, 6.00, yet the example with free portions reaches its 32.00 with
    // 5.00.
    line.Unit_Price = M(e.unitPrice);
    line.Qty_1 = e.qty1;
    line.Qty_2 = e.qty2;
    // -1 must not reach the cast, where quint8 would turn it into 255. Without a promotion the
    // line keeps what Clear_Order_Line set.
    if (e.promoType >= 0) {
        line.Promo_Index = 0;
        line.Promo_Type = quint8(e.promoType);
        line.Promo_Value_1 = e.promo1;
        line.Promo_Value_2 = e.promo2;
    }
    line.Discount_Ratio = qint16(e.discountRatio);
    line.VAT_Ratio = e.vat;
    line.VAT_Included = e.included;
    Calculate_Order_Line(line, profile);
    EXPECT_EQ(line.Net_Amount, M(e.net));
    EXPECT_EQ(line.VAT_Amount, M(e.vatAmount));
    EXPECT_EQ(line.Gross_Amount, M(e.gross));
}

// The example's name becomes part of the test's name, so GoogleTest needs it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, PosExamples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

TEST(PosPricing, RatioDiscountIsWrittenBack)
{
    Order_Line line;
    Clear_Order_Line(line);
    line.Item = Item("20.00");
    line.Unit_Price = M("20.00");
    line.Qty_1 = line.Qty_2 = 1;
    line.Discount_Ratio = 10;
    // Both a ratio and an amount are given: the ratio wins, and 10 % of 20.00 replaces the 5.00.
    line.Discount_Amount = M("5.00");
    Calculate_Order_Line(line, Sales_Profile());
    EXPECT_EQ(line.Discount_Amount, M("2.00"));
    EXPECT_FLOAT_EQ(line.Effective_Qty, 1);
}

// Portions map to price ranks by their place in the unit's list: only the first six count.
TEST(PosPricing, PortionPriceByPlaceInTheList)
{
    const ModuleLocalization::Localization profile = Sales_Profile();
    const ModuleItemTree::Tree_Item portion = Item("10.00", 1);
    // By these prices 0.5 is first in the list of unit 1, 1 second, 2.5 fifth and 3 sixth. 0.7 is
    // not in the list and falls back to rank 1, as does 4.
    const struct {
        float portion;
        const char* price;
    } cases[] = {{0.5f, "10.00"}, {1, "11.00"}, {2.5f, "14.00"}, {3, "15.00"}, {4, "10.00"}, {0.7f, "10.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(Portion_Price(portion, c.portion, profile), M(c.price)) << c.portion;
    // A list without buttons, a range and a unit past the profile price at rank 1.
    EXPECT_EQ(Portion_Price(Item("10.00", 2), 2, profile), M("10.00"));
    EXPECT_EQ(Portion_Price(Item("10.00", 0), 2, profile), M("10.00"));
    EXPECT_EQ(Portion_Price(Item("10.00", 40), 1, profile), M("10.00"));
    EXPECT_TRUE(Is_Portion_Unit(profile, 1));
    EXPECT_FALSE(Is_Portion_Unit(profile, 2));
    EXPECT_FALSE(Is_Portion_Unit(profile, 40));
}

TEST(PosPricing, NewLineTakesItsInputs)
{
    const ModuleLocalization::Localization profile = Sales_Profile();
    ModuleItemTree::Tree_Item item = Item("10.00", 1);
    item.VAT_Ratio = 8;
    item.VAT_Ratio2 = 18;
    item.VAT_Included = true;
    ModuleItemTree::Tree_Promotion p;
    p.Name = QStringLiteral("Öğle");
    p.Rule.active = true;
    // Open on every day from minute 0 to minute 1440, so the promotion applies whatever day and
    // time `now` holds.
    p.Rule.days.fill(true);
    p.Rule.start.fill(0);
    p.Rule.end.fill(24 * 60);
    p.Rule.type = 1;
    p.Value_1 = 10;
    p.Rule.value1 = 10;
    item.Promotions = {p};
    const QDateTime now(QDate(2024, 3, 4), QTime(12, 0));

    New_Line_Request r;
    r.Qty_1 = 1; // second value of the list: price rank 2
    r.Qty_2 = 2;
    r.VAT_Index = 2;
    r.Discount_Ratio = 0;
    r.Discount_Amount = M("1.00");
    Order_Line line = New_Line(item, r, now, profile);
    EXPECT_EQ(line.List_Price, M("11.00"));
    EXPECT_EQ(line.Unit_Price, M("11.00"));
    EXPECT_FLOAT_EQ(line.VAT_Ratio, 18);
    EXPECT_EQ(line.Promo_Index, 0);
    EXPECT_EQ(line.Promo_Name, QStringLiteral("Öğle"));
    // 2 x 11.00 = 22.00, 10 % off 19.80, 1.00 discount: 18.80.
    EXPECT_EQ(line.Gross_Amount, M("18.80"));

    // The request is reused with changes: a given unit price replaces the rank price while
    // List_Price stays at 11.00, and VAT index 3 yields a ratio of 0 instead of the item's 8 or
    // 18.
    r.Unit_Price = M("7.00");
    r.VAT_Index = 3;
    r.Discount_Ratio = 5;
    line = New_Line(item, r, now, profile);
    EXPECT_EQ(line.Unit_Price, M("7.00"));
    EXPECT_EQ(line.List_Price, M("11.00"));
    EXPECT_FLOAT_EQ(line.VAT_Ratio, 0);
    EXPECT_EQ(line.Discount_Ratio, 5);
}

TEST(PosPricing, NewIdentifiersAvoidTheOrdersOwn)
{
    Order_Lines lines;
    Clear_Order_Lines(lines);
    for (int i = 0; i < 50; ++i) {
        Order_Line l;
        l.Unique_Identifier = New_Line_Identifier(lines);
        // The line goes in before the last element, so Clear_Order_Lines must leave at least one.
        // Line_Count leaves that closing element out: fifty inserts give 50.
        lines.insert(lines.end() - 1, l);
    }
    std::set<qint32> seen;
    for (int i = 0; i < Line_Count(lines); ++i)
        EXPECT_TRUE(seen.insert(lines[size_t(i)].Unique_Identifier).second);
    EXPECT_EQ(Line_Count(lines), 50);
}

} // namespace

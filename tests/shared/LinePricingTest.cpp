#include "LineIdentifiers.h"
#include "LinePricing.h"
#include "MoneyOf.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace LinePricing;

namespace {

struct LineCase {
    const char* name;
    Rule_Set rules;
    const char* unit;
    double quantity;
    bool byRatio;
    int ratio;
    const char* typedDiscount;
    float vat;
    bool included;
    const char* discount;
    const char* net;
    const char* vatAmount;
    const char* total;
};

const LineCase kLines[] = {
    // 2 x 12.50, the order's 10 percent, 8 percent added and included.
    {"RatioVatAdded", Rule_Set::Main_Program, "12.50", 2, true, 10, "0", 8, false, "2.50", "22.50", "1.80", "24.30"},
    {"RatioVatIncluded", Rule_Set::Main_Program, "12.50", 2, true, 10, "0", 8, true, "2.50", "22.50", "1.67", "22.50"},
    // 15 percent of 12.30 is 1.845: ties to even gives 1.84.
    {"RatioTieToEven", Rule_Set::Main_Program, "12.30", 1, true, 15, "0", 0, false, "1.84", "10.46", "0.00", "10.46"},
    // 25 percent of 0.30 is 0.075: even gives 0.08.
    {"RatioTieUpToEven", Rule_Set::Main_Program, "0.30", 1, true, 25, "0", 0, false, "0.08", "0.22", "0.00", "0.22"},
    // A typed discount stays as typed whatever the order's ratio.
    {"TypedDiscount", Rule_Set::Main_Program, "10.00", 3, false, 50, "1.25", 18, false, "1.25", "28.75", "5.18", "33.93"},
    // VAT half up: 0.125 x 18 % = 0.0225 -> 0.02; 10.05 x 10 % = 1.005 -> 1.01.
    {"VatHalfUp", Rule_Set::Main_Program, "10.05", 1, false, 0, "0", 10, false, "0.00", "10.05", "1.01", "11.06"},
    {"IncludedEighteen", Rule_Set::Main_Program, "10.00", 1, false, 0, "0", 18, true, "0.00", "10.00", "1.53", "10.00"},
    // A quantity with decimals: 1.5 x 3.33 = 4.995, the amount rounds half up to 5.00.
    {"FractionalQuantity", Rule_Set::Main_Program, "3.33", 1.5, false, 0, "0", 0, false, "0.00", "4.995", "0.00", "5.00"},
    {"ZeroQuantity", Rule_Set::Main_Program, "12.50", 0, true, 10, "0", 8, false, "0.00", "0.00", "0.00", "0.00"},
    // Point of sale: 10.00 x 2 with 8 % included; 20.00 with 10 % off and 8 % added.
    {"PosIncluded", Rule_Set::Point_Of_Sale, "10.00", 2, false, 0, "0", 8, true, "0.00", "20.00", "1.48", "20.00"},
    {"PosRatioAdded", Rule_Set::Point_Of_Sale, "20.00", 1, true, 10, "0", 8, false, "2.00", "18.00", "1.44", "19.44"},
    // Point of sale: a ratio of 0 leaves the amount handed over.
    {"PosZeroRatioKeepsAmount", Rule_Set::Point_Of_Sale, "20.00", 1, true, 0, "0.50", 0, false, "0.50", "19.50", "0.00", "19.50"},
};

class LinePricingCases : public testing::TestWithParam<LineCase>
{
};

TEST_P(LinePricingCases, PricesAsTheRuleSetSays)
{
    const LineCase& c = GetParam();
    Line_Input in;
    in.Unit_Price = M(c.unit);
    in.Quantity = c.quantity;
    in.Ratio_Discount = c.byRatio;
    in.Discount_Ratio = c.ratio;
    in.Discount_Amount = M(c.typedDiscount);
    in.VAT_Ratio = c.vat;
    in.VAT_Included = c.included;
    const Line_Amounts a = Price_Line(in, c.rules);
    EXPECT_EQ(a.Discount, M(c.discount));
    EXPECT_EQ(a.Net, M(c.net));
    EXPECT_EQ(a.VAT, M(c.vatAmount));
    EXPECT_EQ(a.Total, M(c.total));
    EXPECT_EQ(a.Gross, a.Net + a.Discount);
}

INSTANTIATE_TEST_SUITE_P(Lines, LinePricingCases, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(LinePricing, OptionsApplyToTheBasePrice)
{
    // Base 20.00 with +2.00 and +10 %: 24.00; the percent is never taken of the adjusted price.
    const std::vector<Option_Effect> plus = {{1, 2.0f}, {3, 10.0f}};
    EXPECT_EQ(Price_With_Options(M("20.00"), plus), M("24.00"));
    const std::vector<Option_Effect> minus = {{2, 1.5f}, {4, 25.0f}, {0, 99.0f}, {7, 5.0f}};
    EXPECT_EQ(Price_With_Options(M("20.00"), minus), M("13.50"));
    EXPECT_EQ(Price_With_Options(M("20.00"), {}), M("20.00"));
    // Main program: each effect at four decimals; point of sale: the surcharge to cents, even.
    const std::vector<Option_Effect> eighth = {{1, 0.125f}};
    EXPECT_EQ(Price_With_Options(M("10.00"), eighth), M("10.125"));
    EXPECT_EQ(Price_With_Options(M("10.00"), eighth, Rule_Set::Point_Of_Sale), M("10.12"));
    const std::vector<Option_Effect> pos = {{1, 1.5f}, {3, 10.0f}};
    EXPECT_EQ(Price_With_Options(M("10.00"), pos, Rule_Set::Point_Of_Sale), M("12.50"));
}

TEST(LinePricing, RankOutsideTheSixColumnsPricesAtTheFirst)
{
    const int cases[][2] = {{0, 0}, {2, 2}, {5, 5}, {6, 0}, {-1, 0}, {255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Price_Rank_Index(c[0]), c[1]) << c[0];
}

TEST(LinePricing, HeaderTotalsAreSumsOfTheStoredAmounts)
{
    Line_Amounts a, b;
    a.Total = M("24.30");
    a.VAT = M("1.80");
    b.Total = M("22.50");
    b.VAT = M("1.67");
    const std::vector<Line_Amounts> lines = {a, b};
    const Order_Totals t = Sum_Lines(lines);
    EXPECT_EQ(t.Order_Total, M("43.33"));
    EXPECT_EQ(t.VAT, M("3.47"));
    EXPECT_EQ(t.Grand_Total, M("46.80"));
    EXPECT_EQ(Sum_Lines({}).Grand_Total, Money());
}

TEST(LineIdentifiers, InRangeAndNotRepeatedWithinOneTick)
{
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int id = LineIdentifiers::Next_Line_Identifier();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 2000000000);
        seen.insert(id);
    }
    // A clock-seeded generator drawn 1000 times in one tick gives one value; ours gives many.
    EXPECT_GT(seen.size(), 990u);
}

} // namespace

namespace {

// One line priced by both rule sets. Where the two agree the expected columns are equal;
// each other row shows one of their differences.
struct BothRulesCase {
    const char* name;
    const char* listPrice;
    const char* unitPrice;
    std::vector<Option_Effect> options;
    double quantity;
    int ratio;
    float vat;
    bool included;
    // main program, then point of sale: price with options, VAT, line amount with VAT
    const char* mainPrice;
    const char* mainVat;
    const char* mainTotal;
    const char* posPrice;
    const char* posVat;
    const char* posTotal;
};

const BothRulesCase kBothRules[] = {
    {"IncludedAgree", "10.00", "10.00", {}, 2, 0, 8, true, "10.00", "1.48", "20.00", "10.00", "1.48", "20.00"},
    {"RatioAddedAgree", "20.00", "20.00", {}, 1, 10, 8, false, "20.00", "1.44", "19.44", "20.00", "1.44", "19.44"},
    {"OptionsAgree", "10.00", "10.00", {{1, 1.5f}, {3, 10}}, 1, 0, 0, false, "12.50", "0.00", "12.50", "12.50", "0.00",
     "12.50"},
    // 6.25 x 10 % = 0.625: half up 0.63, ties to even 0.62.
    {"HalfCentVatTie", "6.25", "6.25", {}, 1, 0, 10, false, "6.25", "0.63", "6.88", "6.25", "0.62", "6.87"},
    // +0.125: the point of sale rounds the surcharge to 0.12; the main program keeps 10.125 and
    // rounds the line amount half up.
    {"SurchargeRounding", "10.00", "10.00", {{1, 0.125f}}, 1, 0, 0, false, "10.125", "0.00", "10.13", "10.12", "0.00",
     "10.12"},
    // +10 % of the base price 10.00 in the main program, of the unit price 12.00 at the point of sale.
    {"PercentBase", "10.00", "12.00", {{3, 10}}, 1, 0, 0, false, "11.00", "0.00", "11.00", "13.20", "0.00", "13.20"},
    // 1.5 x 3.333 = 4.9995: the main program rounds the amount, the point of sale keeps it.
    {"AmountRounding", "3.333", "3.333", {}, 1.5, 0, 0, false, "3.333", "0.00", "5.00", "3.333", "0.00", "4.9995"},
};

class BothRuleSets : public testing::TestWithParam<BothRulesCase>
{
};

TEST_P(BothRuleSets, PriceAlikeExceptWhereTheRulesDiffer)
{
    const BothRulesCase& c = GetParam();
    Order_Line_Input in;
    in.List_Price = M(c.listPrice);
    in.Unit_Price = M(c.unitPrice);
    in.Options = c.options;
    in.Quantity = c.quantity;
    in.Count = float(c.quantity);
    in.Ratio_Discount = c.ratio > 0;
    in.Discount_Ratio = c.ratio;
    in.VAT_Ratio = c.vat;
    in.VAT_Included = c.included;
    const Order_Line_Result main = Price_Order_Line(in, Rule_Set::Main_Program);
    const Order_Line_Result pos = Price_Order_Line(in, Rule_Set::Point_Of_Sale);
    EXPECT_EQ(main.Price_With_Options, M(c.mainPrice));
    EXPECT_EQ(main.Amounts.VAT, M(c.mainVat));
    EXPECT_EQ(main.Amounts.Total, M(c.mainTotal));
    EXPECT_EQ(pos.Price_With_Options, M(c.posPrice));
    EXPECT_EQ(pos.Amounts.VAT, M(c.posVat));
    EXPECT_EQ(pos.Amounts.Total, M(c.posTotal));
}

INSTANTIATE_TEST_SUITE_P(Lines, BothRuleSets, testing::ValuesIn(kBothRules),
                         [](const testing::TestParamInfo<BothRulesCase>& info) { return std::string(info.param.name); });

struct PromotionCase {
    const char* name;
    Promotion_Terms promotion;
    float count;
    const char* amount;
    const char* freeUnit;
    const char* expected;
};

const PromotionCase kPromotions[] = {
    {"None", {false, 0, 8.5f, 0}, 3, "30.00", "10.00", "30.00"},
    {"FixedPrice", {true, 0, 8.5f, 0}, 3, "30.00", "10.00", "25.50"},
    // 1.235 off: the cents round to even, 124.
    {"PercentTieToEven", {true, 1, 10, 0}, 1, "12.35", "12.35", "11.11"},
    {"PercentTieStaysEven", {true, 1, 10, 0}, 1, "12.25", "12.25", "11.03"},
    {"EveryThreeOneFree", {true, 2, 3, 1}, 7, "42.00", "5.00", "32.00"},
    // N of 0.4 rounds to 0 units: no promotion rather than a division by zero.
    {"EveryZeroUnitsFreesNothing", {true, 2, 0.4f, 1}, 7, "42.00", "5.00", "42.00"},
    // The count rounds to even before the division: 2.5 -> 2 units, 2 div 2 = 1 free.
    {"CountRoundsToEven", {true, 2, 2, 1}, 2.5f, "25.00", "10.00", "15.00"},
    {"UnknownType", {true, 7, 3, 1}, 7, "42.00", "5.00", "42.00"},
};

class PromotionCases : public testing::TestWithParam<PromotionCase>
{
};

TEST_P(PromotionCases, ApplyToTheLineAmount)
{
    const PromotionCase& c = GetParam();
    EXPECT_EQ(Apply_Promotion(M(c.amount), c.promotion, c.count, M(c.freeUnit)), M(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Lines, PromotionCases, testing::ValuesIn(kPromotions),
                         [](const testing::TestParamInfo<PromotionCase>& info) { return std::string(info.param.name); });

TEST(LinePricing, MainProgramIgnoresPromotions)
{
    Order_Line_Input in;
    in.List_Price = in.Unit_Price = M("10.00");
    in.Quantity = 3;
    in.Count = 3;
    in.Promotion = {true, 0, 1, 0};
    EXPECT_EQ(Price_Order_Line(in, Rule_Set::Main_Program).Amounts.Total, M("30.00"));
    EXPECT_EQ(Price_Order_Line(in, Rule_Set::Point_Of_Sale).Amounts.Total, M("3.00"));
}

TEST(LinePricing, PointOfSaleQuantityCountsPortions)
{
    EXPECT_FLOAT_EQ(Point_Of_Sale_Quantity(true, 0.5f, 3), 3);
    EXPECT_FLOAT_EQ(Point_Of_Sale_Quantity(false, 1.5f, 2), 3);
}

} // namespace

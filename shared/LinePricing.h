#pragma once

#include "Money.h"

#include <span>

// The money of one order line: options on the unit price, gross, discount, VAT and the line
// amount. Pure functions over Money; no database, no state, any thread. The main program and
// the point of sale price with the same routine and differ only where their rule sets say so.
namespace LinePricing {

enum class Rule_Set {
    // Main program: ratio discount ties to even, VAT and the line amount half up to cents,
    // option percents of the base price, no promotions.
    Main_Program,
    // Point of sale: option surcharges, ratio discount and VAT ties to even, option percents of
    // the unit price, the line's promotion applied to the amount before the discount.
    Point_Of_Sale,
};

// One chosen option of a line: its price procedure (1 +amount, 2 -amount, 3 +percent,
// 4 -percent, anything else no effect) and its amount or percent.
struct Option_Effect {
    int Procedure = 0;
    float Price_Or_Ratio = 0;
};

// The unit price with the chosen options: the base price plus each option's effect, each
// converted to four decimals on its own; percents always of the base price. The point of sale
// rounds the sum of the effects to cents (ties to even) before adding it.
Money Price_With_Options(Money basePrice, std::span<const Option_Effect> options,
                         Rule_Set rules = Rule_Set::Main_Program);

// The price column of a rank: 0 to 5 name ITM_Price_Rank_1 to _6; a rank outside that range
// prices at the first column. Returns the column index 0 to 5.
int Price_Rank_Index(int rank);

// The promotion held by a point-of-sale line (ignored by the main program's rules).
struct Promotion_Terms {
    bool Applied = false; // the line holds a promotion (its index is 0 or more)
    int Type = 0;         // 0 fixed unit price, 1 percent off, 2 "N/n": of every N units n free
    float Value_1 = 0;
    float Value_2 = 0;
};

struct Line_Input {
    Money Unit_Price;           // with its options
    double Quantity = 0;        // the effective quantity
    // Point of sale only: the promotion, the count it works on (Qty_2) and the price of one
    // free unit (the unit price without options).
    Promotion_Terms Promotion;
    float Count = 0;
    Money Free_Unit_Price;
    // When true the discount is Discount_Ratio percent of the gross, otherwise Discount_Amount.
    bool Ratio_Discount = false;
    int Discount_Ratio = 0;     // whole percent
    Money Discount_Amount;
    float VAT_Ratio = 0;        // percent
    bool VAT_Included = false;  // VAT inside the price, or added on top
};

struct Line_Amounts {
    Money Gross;    // quantity x unit price (point of sale: after its promotion)
    Money Discount;
    Money Net;      // gross less discount, before VAT is split off or added
    Money VAT;
    Money Total;    // the line amount the customer pays, VAT included
    Money Without_VAT() const { return Total - VAT; }
};

// Prices one line by the rule set.
//  Main program: D = ratio ? even2(ratio x G / 100) : the amount; N = G - D; r = VAT/100 in
//  single precision; added: V = up2(N x r), T = N + V; included: V = up2(N - N / (1 + r)),
//  T = N; T = up2(T).
//  Point of sale: D = ratio > 0 ? even2(G x ratio / 100) : the amount; N = G - D; included:
//  V = N - even2(N / (1 + r/100)); added: V = even2(N x r / 100); T = (N - V) + V for included,
//  N + V for added.
Line_Amounts Price_Line(const Line_Input& line, Rule_Set rules = Rule_Set::Main_Program);

// The point of sale's promotion on a line amount T:
//  0: money(count x value 1); 1: T - even0(T x value 1 in cents) / 100;
//  2: k = even0(count) div even0(value 1), T - money((k x value 2 in single) x free unit price);
//  a type-2 promotion whose value 1 rounds to 0 units, and any other type, leave T as it is.
Money Apply_Promotion(Money amount, const Promotion_Terms& promotion, float count, Money freeUnitPrice);

// The charged quantity of a point-of-sale line: the count for a portion unit, otherwise the
// measured amount times the count (in single precision).
float Point_Of_Sale_Quantity(bool portionUnit, float qty1, float qty2);

// One order line as both programs price it: the unit price with options, then the amounts.
struct Order_Line_Input {
    // Main program: the base price that option percents are taken of and that the options
    // are added to. The point of sale takes both from Unit_Price.
    Money List_Price;
    Money Unit_Price;
    std::span<const Option_Effect> Options;
    // Main program: false keeps Unit_Price as it is (its options were priced before).
    bool Price_Options = true;
    double Quantity = 0;   // effective quantity
    float Count = 0;       // point of sale: Qty_2, which promotions count
    Promotion_Terms Promotion;
    bool Ratio_Discount = false;
    int Discount_Ratio = 0;
    Money Discount_Amount;
    float VAT_Ratio = 0;
    bool VAT_Included = false;
};
struct Order_Line_Result {
    Money Price_With_Options;
    Line_Amounts Amounts;
};
Order_Line_Result Price_Order_Line(const Order_Line_Input& line, Rule_Set rules);

// Header totals from stored line amounts: order total = sum(T - V), VAT = sum(V), grand
// total = order total + VAT. No rounding at the header.
struct Order_Totals {
    Money Order_Total;
    Money VAT;
    Money Grand_Total;
};
Order_Totals Sum_Lines(std::span<const Line_Amounts> lines);

} // namespace LinePricing

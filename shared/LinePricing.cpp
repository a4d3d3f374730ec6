#include "LinePricing.h"

#include <cmath>

namespace LinePricing {

namespace {

Money Option_Amount(Money base, const Option_Effect& option)
{
    const double p = double(option.Price_Or_Ratio);
    switch (option.Procedure) {
    case 1:
        return Money::fromDouble(p);
    case 2:
        return Money::fromDouble(-p);
    case 3:
        return (base * p) / 100.0;
    case 4:
        return -((base * p) / 100.0);
    default:
        return {};
    }
}

// units / divisor rounded straight to cents, ties to even, in whole numbers.
Money Cents_Half_Even(std::int64_t units, std::int64_t divisor)
{
    const std::int64_t den = divisor * (Money::kScale / 100);
    std::int64_t q = units / den;
    std::int64_t r = units % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return Money::fromUnits(q * (Money::kScale / 100));
}

} // namespace

Money Price_With_Options(Money basePrice, std::span<const Option_Effect> options, Rule_Set rules)
{
    Money surcharge;
    for (const Option_Effect& option : options)
        surcharge += Option_Amount(basePrice, option);
    if (rules == Rule_Set::Point_Of_Sale)
        surcharge = surcharge.roundHalfEven2();
    return basePrice + surcharge;
}

int Price_Rank_Index(int rank)
{
    return rank >= 0 && rank <= 5 ? rank : 0;
}

Line_Amounts Price_Line(const Line_Input& line, Rule_Set rules)
{
    Line_Amounts a;
    a.Gross = line.Unit_Price * line.Quantity;
    if (rules == Rule_Set::Point_Of_Sale)
        a.Gross = Apply_Promotion(a.Gross, line.Promotion, line.Count, line.Free_Unit_Price);
    if (rules == Rule_Set::Main_Program) {
        // The ratio is a whole number, so ratio x G is exact; the division rounds to four
        // decimals before the cents are taken, as the stored lines were priced.
        a.Discount = line.Ratio_Discount
                         ? (Money::fromUnits(a.Gross.units() * line.Discount_Ratio) / 100.0).roundHalfEven2()
                         : line.Discount_Amount;
    } else {
        a.Discount = line.Ratio_Discount && line.Discount_Ratio > 0
                         ? Cents_Half_Even(a.Gross.units() * line.Discount_Ratio, 100)
                         : line.Discount_Amount;
    }
    a.Net = a.Gross - a.Discount;
    if (rules == Rule_Set::Main_Program) {
        // The stored lines were priced with the ratio in single precision; keep it so.
        const float r = line.VAT_Ratio / 100.0f;
        if (line.VAT_Included) {
            a.VAT = (a.Net - a.Net / double(1.0f + r)).roundHalfUp2();
            a.Total = a.Net;
        } else {
            a.VAT = (a.Net * double(r)).roundHalfUp2();
            a.Total = a.Net + a.VAT;
        }
        a.Total = a.Total.roundHalfUp2();
    } else {
        const double r = double(line.VAT_Ratio);
        if (line.VAT_Included) {
            const Money withoutVat = (a.Net / (1.0 + r / 100.0)).roundHalfEven2();
            a.VAT = a.Net - withoutVat;
        } else {
            a.VAT = (a.Net * (r / 100.0)).roundHalfEven2();
        }
        a.Total = line.VAT_Included ? a.Net : a.Net + a.VAT;
    }
    return a;
}

Money Apply_Promotion(Money amount, const Promotion_Terms& promotion, float count, Money freeUnitPrice)
{
    if (!promotion.Applied)
        return amount;
    switch (promotion.Type) {
    case 0:
        return Money::fromDouble(double(count) * double(promotion.Value_1));
    case 1: {
        // The reduction in cents, T x value: units are exact in a double and the division by
        // 10^4 is correctly rounded, so a half-cent tie is seen as one.
        const double cents = std::nearbyint(double(amount.units()) * double(promotion.Value_1) / 10000.0);
        return amount - Money::fromUnits(std::int64_t(cents) * (Money::kScale / 100));
    }
    case 2: {
        const double every = std::nearbyint(double(promotion.Value_1));
        // "N/n" with N below half a unit frees nothing instead of dividing by zero.
        if (every == 0)
            return amount;
        const double units = std::nearbyint(double(count));
        const auto groups = std::int64_t(std::trunc(units / every));
        const float free = float(groups) * promotion.Value_2;
        return amount - freeUnitPrice * double(free);
    }
    default:
        return amount;
    }
}

float Point_Of_Sale_Quantity(bool portionUnit, float qty1, float qty2)
{
    return portionUnit ? qty2 : qty1 * qty2;
}

Order_Line_Result Price_Order_Line(const Order_Line_Input& line, Rule_Set rules)
{
    Order_Line_Result r;
    Line_Input in;
    if (rules == Rule_Set::Point_Of_Sale) {
        r.Price_With_Options = Price_With_Options(line.Unit_Price, line.Options, rules);
        in.Promotion = line.Promotion;
        in.Count = line.Count;
        in.Free_Unit_Price = line.Unit_Price;
    } else {
        r.Price_With_Options =
            line.Price_Options ? Price_With_Options(line.List_Price, line.Options, rules) : line.Unit_Price;
    }
    in.Unit_Price = r.Price_With_Options;
    in.Quantity = line.Quantity;
    in.Ratio_Discount = line.Ratio_Discount;
    in.Discount_Ratio = line.Discount_Ratio;
    in.Discount_Amount = line.Discount_Amount;
    in.VAT_Ratio = line.VAT_Ratio;
    in.VAT_Included = line.VAT_Included;
    r.Amounts = Price_Line(in, rules);
    return r;
}

Order_Totals Sum_Lines(std::span<const Line_Amounts> lines)
{
    Order_Totals t;
    for (const Line_Amounts& l : lines) {
        t.Order_Total += l.Total - l.VAT;
        t.VAT += l.VAT;
    }
    t.Grand_Total = t.Order_Total + t.VAT;
    return t;
}

} // namespace LinePricing

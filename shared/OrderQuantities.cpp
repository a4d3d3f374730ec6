/*
 * Decides how the quantity columns of an order line are read, edited, charged and printed. Stored
 * lines pass through the reading functions, which look for entered quantities that give back the
 * charged quantity in ORD_Qty_6, by the main program's formula or by the point of sale's rule. The
 * rule found then selects the charge in Editor_Charged and the column in Editor_Column. The unit's
 * record in the profile tells portion units from amount units. The functions keep no state between
 * calls.
 */
#include "OrderQuantities.h"

#include "LinePricing.h"
#include "ModuleLocalization.h"
#include "Regional.h"

#include <algorithm>
#include <cmath>

namespace OrderQuantities {

float Charged(const QVariant& qty6, float qty1, float qty2, bool pointOfSaleQuantities)
{
    if (!qty6.isNull())
        return qty6.toFloat();
    return pointOfSaleQuantities ? qty1 * qty2 : qty1;
}

// The tolerance grows with the larger value but never falls below 0.00001: around 500 a difference
// of 0.005 still counts as equal, around 0.25 only 0.00001.
bool Same_Quantity(float a, float b)
{
    // The columns are REAL: a value written by one engine or program comes back within a few
    // units of the last place, never further.
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
}

Main_Entry Main_Program_Entry(const QString& formula, const std::array<float, 3>& stored, const QVariant& qty6)
{
    if (qty6.isNull())
        return {stored, false};
    const float charged = qty6.toFloat();
    // A formula that cannot be evaluated counts as no match, so such a line falls through to the
    // last return and keeps its stored charge.
    const auto gives = [&](const std::array<float, 3>& q) {
        const std::optional<float> v = ModuleLocalization::Evaluate_Quantity_Formula(formula, q[0], q[1], q[2]);
        return v && Same_Quantity(*v, charged);
    };
    if (gives(stored))
        return {stored, false};
    // With a formula of first times second, stored (0.5, 3, 0) and a charge of 3 do not agree, but
    // (3, 1, 0) gives 3 and is shown instead.
    const std::array<float, 3> plain{charged, 1, 0};
    if (gives(plain))
        return {plain, false};
    return {stored, true};
}

bool Is_Portion_Unit(const ModuleLocalization::Unit_Record& unit)
{
    // A list RANGE is marked by its low bound -999.
    return !unit.Is_Range && unit.Range_Low == -999 && unit.Has_Buttons;
}

bool Is_Portion_Unit(const ModuleLocalization::Localization& profile, int unit)
{
    // The index check must come first, as it guards the access to Units on its right.
    return Is_Point_Of_Sale_Unit(profile, unit) && Is_Portion_Unit(profile.Units[size_t(unit)]);
}

bool Is_Point_Of_Sale_Unit(const ModuleLocalization::Localization& profile, int unit)
{
    return unit >= 0 && unit < int(profile.Units.size());
}

int Portion_Price_Index(const ModuleLocalization::Unit_Record& unit, float portion)
{
    // Compared as floats because the portion comes from a single precision column. With values 1,
    // 1.5, 2 a portion of 1.5 gives index 1. An unlisted portion gives 0, the same as a match on
    // the first value.
    if (Is_Portion_Unit(unit))
        for (size_t k = 0; k < 6; ++k)
            if (float(unit.Range_Values[k]) == portion)
                return int(k);
    return 0;
}

int Portion_Price_Index(const ModuleLocalization::Localization& profile, int unit, float portion)
{
    return unit >= 0 && unit < int(profile.Units.size()) ? Portion_Price_Index(profile.Units[size_t(unit)], portion) : 0;
}

Point_Of_Sale_Entry Point_Of_Sale_Reading(bool portionUnit, std::span<const double> portions, float qty1, float qty2,
                                          const QVariant& qty6)
{
    if (qty6.isNull())
        return {qty1, qty2};
    const float charged = qty6.toFloat();
    if (Same_Quantity(LinePricing::Point_Of_Sale_Quantity(portionUnit, qty1, qty2), charged))
        return {qty1, qty2};
    // Without portions to choose from, the whole charge moves into the first quantity with a count
    // of 1, so a charge of 2.5 reads as (2.5, 1).
    if (!portionUnit)
        return {charged, 1};
    std::optional<float> first;
    // Looks for the stored portion while remembering the first used place as a fallback. With
    // portions 1, 1.5, 2 and a charge of 4 that the stored columns do not give, a stored 1.5 reads
    // as (1.5, 4) and a stored 0.7 as (1, 4). If all places are negative, the stored portion
    // stays.
    for (double p : portions) {
        if (p < 0)
            continue;
        if (float(p) == qty1)
            return {qty1, charged};
        if (!first)
            first = float(p);
    }
    return {first.value_or(qty1), charged};
}

Editor_Reading Editor_Line_Reading(const QString& formula, bool pointOfSaleUnit, bool portionUnit,
                                   std::span<const double> portions, const std::array<float, 3>& stored,
                                   const QVariant& qty6)
{
    // Portion units are settled before the formula is looked at. The third column passes through
    // unchanged, so writing the line back does not lose it.
    if (portionUnit) {
        const Point_Of_Sale_Entry e = Point_Of_Sale_Reading(true, portions, stored[0], stored[1], qty6);
        return {Line_Rule::Point_Of_Sale, {e.Qty_1, e.Qty_2, stored[2]}, false};
    }
    // With a NULL charge there is nothing to compare the two rules against, so the line goes on to
    // Main_Program_Entry, which shows the stored columns.
    if (pointOfSaleUnit && !qty6.isNull()) {
        const float charged = qty6.toFloat();
        const std::optional<float> byFormula =
            ModuleLocalization::Evaluate_Quantity_Formula(formula, stored[0], stored[1], stored[2]);
        // If both rules give 3 from (1, 3, 0), the line is the tills'; if both give 6 from (2, 3,
        // 0), it stays with the formula, because its first quantity is not 1.
        const bool tills = Same_Quantity(LinePricing::Point_Of_Sale_Quantity(false, stored[0], stored[1]), charged);
        // A line both rules read alike (one of one) is taken by the tills' rule when it has
        // their form, so a change goes into the count, not into the first quantity.
        if (tills && (!(byFormula && Same_Quantity(*byFormula, charged)) || stored[0] == 1.0f))
            return {Line_Rule::Point_Of_Sale, stored, false};
    }
    const Main_Entry e = Main_Program_Entry(formula, stored, qty6);
    return {Line_Rule::Main_Program, e.Entered, e.Keeps_Charged};
}

Line_Rule New_Line_Rule(bool pointOfSaleUnit)
{
    return pointOfSaleUnit ? Line_Rule::Point_Of_Sale : Line_Rule::Main_Program;
}

std::optional<float> Editor_Charged(Line_Rule rule, const QString& formula, bool portionUnit,
                                    const std::array<float, 3>& columns)
{
    if (rule == Line_Rule::Point_Of_Sale)
        return LinePricing::Point_Of_Sale_Quantity(portionUnit, columns[0], columns[1]);
    return ModuleLocalization::Evaluate_Quantity_Formula(formula, columns[0], columns[1], columns[2]);
}

float Received_Charged(const QString& formula, bool pointOfSaleUnit, bool portionUnit,
                       const std::array<float, 3>& columns, std::optional<Line_Rule> replaced)
{
    // A new line has no replaced rule and counts as a till line when the tills sell its unit. For
    // a portion unit the replaced rule makes no difference.
    const bool tills = portionUnit || (pointOfSaleUnit && replaced.value_or(Line_Rule::Point_Of_Sale) == Line_Rule::Point_Of_Sale);
    if (tills) {
        const float charged = LinePricing::Point_Of_Sale_Quantity(portionUnit, columns[0], columns[1]);
        if (charged > 0)
            return charged;
    }
    const std::optional<float> byFormula =
        ModuleLocalization::Evaluate_Quantity_Formula(formula, columns[0], columns[1], columns[2]);
    if (byFormula && *byFormula > 0)
        return *byFormula;
    return columns[0];
}

int Editor_Column(Line_Rule rule, Shown_Quantity shown)
{
    // A till line keeps its count in column 1 and its portion or measure in column 0, so the first
    // shown quantity does not map to the first column.
    if (rule == Line_Rule::Point_Of_Sale) {
        switch (shown) {
        case Shown_Quantity::First:
            return 1;
        case Shown_Quantity::Portion:
            return 0;
        default:
            return -1;
        }
    }
    // The cast relies on First, Second and Third being the enumerators 0, 1 and 2; reordering them
    // would send edits to the wrong column.
    return shown == Shown_Quantity::Portion ? -1 : int(shown);
}

QString Quantity_Text(double quantity, const ModuleLocalization::Localization& profile, int unit)
{
    return Regional::Pattern_Number(quantity, ModuleLocalization::Unit_Format(profile, unit));
}

Point_Of_Sale_Entry Point_Of_Sale_Reading(const ModuleLocalization::Localization& profile, int unit, float qty1,
                                          float qty2, const QVariant& qty6)
{
    // Stays empty for an index outside the profile. Is_Portion_Unit is false for the same index,
    // so the overload called below does not walk the list.
    std::span<const double> portions;
    // The six places that portion prices follow.
    if (unit >= 0 && unit < int(profile.Units.size()))
        portions = std::span<const double>(profile.Units[size_t(unit)].Range_Values).first(6);
    return Point_Of_Sale_Reading(Is_Portion_Unit(profile, unit), portions, qty1, qty2, qty6);
}

bool Is_Amount_Unit(const ModuleLocalization::Localization& profile, int unit)
{
    if (!Is_Point_Of_Sale_Unit(profile, unit))
        return false;
    const ModuleLocalization::Unit_Record& u = profile.Units[size_t(unit)];
    return u.Is_Range && u.Has_Buttons;
}

Point_Of_Sale_Entry Stored_Form(const ModuleLocalization::Localization& profile, int unit, float qty1, float qty2)
{
    // Moves the whole amount into the second column: (0.5, 3) becomes (1, 1.5). The product is
    // unchanged, and a line already in this form is left alone.
    if (Is_Amount_Unit(profile, unit) && qty1 != 1.0f)
        return {1, qty1 * qty2};
    return {qty1, qty2};
}

Shown_Columns Shown_Texts(const ModuleLocalization::Localization& profile, int unit, float qty1, float qty2)
{
    const QString format = ModuleLocalization::Unit_Format(profile, unit);
    if (Is_Portion_Unit(profile, unit))
        return {Regional::Pattern_Number(double(qty1), format),
                Regional::Kept_Quantity_Text(double(qty2), QStringLiteral("#0"))};
    return {QString(), Regional::Kept_Quantity_Text(double(qty1 * qty2), format)};
}

double Pieces(const ModuleLocalization::Localization& profile, int unit, float qty2)
{
    // Expects the form Stored_Form gives, with the amount in qty2: 0.25 of an amount unit counts
    // as 1 piece, 3 counts as 3.
    if (Is_Amount_Unit(profile, unit) && qty2 != std::floor(qty2))
        return 1;
    return double(qty2);
}

} // namespace OrderQuantities

#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <span>

namespace ModuleLocalization {
struct Localization;
struct Unit_Record;
}

// The one reading of an order line's quantity columns, for every program, window, report and
// mail. Pure functions; any thread.
//
// The programs enter quantities by different rules: the main program has three entered
// quantities and its application style's formula; the point of sale keeps the portion or the
// measured amount in Qty_1 and the count in Qty_2. Whoever wrote a line, ORD_Qty_6 is the
// quantity its money was computed from, so it is what every reader takes as the charged
// quantity; nobody computes it again from Qty_1..Qty_3. An editor shows a stored line with
// entered quantities that its own rule turns into that same charged quantity.
namespace OrderQuantities {

// The charged quantity of a stored line. A NULL ORD_Qty_6 (a line from before the column)
// reads as the upgrade fills it: Qty_1 × Qty_2 for point-of-sale quantities, else Qty_1.
float Charged(const QVariant& qty6, float qty1, float qty2, bool pointOfSaleQuantities);

// Whether two quantities are the same charged quantity (single precision, read back from REAL
// columns of either engine).
bool Same_Quantity(float a, float b);

// ---- The main program's editor -------------------------------------------------------------

struct Main_Entry {
    std::array<float, 3> Entered{1, 1, 0};
    // The formula cannot give the charged quantity from the entered ones: the line keeps its
    // stored charged quantity and money until its quantities are changed.
    bool Keeps_Charged = false;
};

// The entered quantities the main program shows for a stored line of charged quantity `qty6`
// (ORD_Qty_6): its own when the formula gives qty6 from them, else (qty6, 1, 0) when the formula
// gives qty6 from those, else its own, keeping the stored charged quantity. A NULL qty6 records
// no charged quantity: the stored ones are shown as they are.
Main_Entry Main_Program_Entry(const QString& formula, const std::array<float, 3>& stored, const QVariant& qty6);

// ---- The point of sale ---------------------------------------------------------------------

// A portion unit: its RANGE is a list of values and it has quick buttons. An index past the
// profile's units is no portion unit. Its six item prices are the prices of its first six
// portions, whichever program enters the line.
bool Is_Portion_Unit(const ModuleLocalization::Localization& profile, int unit);
bool Is_Portion_Unit(const ModuleLocalization::Unit_Record& unit);
// A unit of the profile, which the tills sell by their rule (portion or measure and a count).
bool Is_Point_Of_Sale_Unit(const ModuleLocalization::Localization& profile, int unit);
// The price column (0 to 5) of a portion: k when the portion equals the k-th value (k 0 to 5) of
// a portion unit's list, compared in single precision; otherwise the first column.
int Portion_Price_Index(const ModuleLocalization::Localization& profile, int unit, float portion);
int Portion_Price_Index(const ModuleLocalization::Unit_Record& unit, float portion);

struct Point_Of_Sale_Entry {
    float Qty_1 = 1; // the portion or the measured amount
    float Qty_2 = 1; // the count
};

// The (Qty_1, Qty_2) the point of sale shows for a stored line of charged quantity `qty6`
// (ORD_Qty_6): the stored ones when its rule (LinePricing::Point_Of_Sale_Quantity) gives qty6
// from them; else for a portion unit the stored portion when it is one of `portions` (else the
// first of them) with count qty6; for another unit (qty6, 1). `portions` are the unit's portion
// values; negative values are unused places. A NULL qty6 records no charged quantity: the
// stored ones are shown as they are (the upgrade's fill, Qty_1 × Qty_2, is no count for a
// portion unit).
Point_Of_Sale_Entry Point_Of_Sale_Reading(bool portionUnit, std::span<const double> portions, float qty1, float qty2,
                                          const QVariant& qty6);

// ---- The main program's editor, for every writer's lines ---------------------------------------

// Whose rule a line's stored quantity columns follow, as the main program's editor reads them.
enum class Line_Rule {
    Main_Program,  // the entered quantities of the active style, charged by its formula
    Point_Of_Sale, // Qty_1 the portion or measure, Qty_2 the count (LinePricing::Point_Of_Sale_Quantity)
};

struct Editor_Reading {
    Line_Rule Rule = Line_Rule::Main_Program;
    std::array<float, 3> Columns{1, 1, 0}; // Qty_1..Qty_3 as the editor holds and writes them
    bool Keeps_Charged = false;            // Main_Program_Entry's: the stored charged quantity stays
};

// How the main program's editor holds a stored line so that each shown value is the one every
// other writer reads and goes back into the column it came from. An item of a portion unit
// follows the point of sale's rule (Point_Of_Sale_Reading); an item of another unit the tills
// sell (`pointOfSaleUnit`) follows the formula when the formula gives ORD_Qty_6 from the stored
// columns, else the point of sale's rule when that gives it; anything else is read by
// Main_Program_Entry.
Editor_Reading Editor_Line_Reading(const QString& formula, bool pointOfSaleUnit, bool portionUnit,
                                   std::span<const double> portions, const std::array<float, 3>& stored,
                                   const QVariant& qty6);

// The rule a line made in the main program's editor is stored by: the point of sale's for an item
// the tills sell, so that a till's "+1" adds one to what the editor entered; else the formula's.
Line_Rule New_Line_Rule(bool pointOfSaleUnit);

// The charged quantity of the editor's columns by the line's rule; nothing when the formula
// cannot be evaluated.
std::optional<float> Editor_Charged(Line_Rule rule, const QString& formula, bool portionUnit,
                                    const std::array<float, 3>& columns);

// The editor's shown quantities: the style's quantities 0 to 2 (0 is "Miktar") and the portion.
enum class Shown_Quantity { First, Second, Third, Portion };

// The column (0 to 2) a shown quantity of a line is read from and written back to; -1 when the
// line does not show it. A point-of-sale line shows its count as the first quantity and its
// portion or measure apart; a main-program line shows its three entered quantities.
int Editor_Column(Line_Rule rule, Shown_Quantity shown);

// ---- Lines that come without their charged quantity -------------------------------------------

// The charged quantity of a line that comes with its stored columns Qty_1..Qty_3 but without
// ORD_Qty_6 (a line the web ordering service sends back as an upload gave it), read as a stored
// line of that item is read. `replaced`: the rule the stored line it takes the place of follows
// (Editor_Line_Reading's), none for a new line. A line of a portion unit, and of another unit
// the tills sell unless the line it replaces follows the formula, is charged by the point of
// sale's rule when that gives a quantity above 0 (a count of 0 is no till line); otherwise by the
// formula when that gives one above 0; otherwise quantity 1, as a NULL ORD_Qty_6 of a line of
// the formula reads.
float Received_Charged(const QString& formula, bool pointOfSaleUnit, bool portionUnit,
                       const std::array<float, 3>& columns, std::optional<Line_Rule> replaced);

// ---- Text ----------------------------------------------------------------------------------

// A quantity as the programs show it: in the number format of the item's unit (0 to its
// last unit; anything else, or a line without an item, "#0.000").
QString Quantity_Text(double quantity, const ModuleLocalization::Localization& profile, int unit);

// ---- One reading of a line on paper and on screen ------------------------------------------

// A unit measured in from-to steps with quick buttons (pieces, a weight, a length): the tills
// keep a line's whole amount in Qty_2 and 1 in Qty_1, and the kitchen reads the amount there.
bool Is_Amount_Unit(const ModuleLocalization::Localization& profile, int unit);

// The columns every writer stores for a line of the unit: for an amount unit (1, Qty_1 × Qty_2),
// so that a handheld's "0,5 kg of one piece" is stored as the till's "500 g" button stores it;
// for any other unit the columns as given.
Point_Of_Sale_Entry Stored_Form(const ModuleLocalization::Localization& profile, int unit, float qty1, float qty2);

// A line's two quantity columns ("Por." and "Adet" or "Mikt.") as every slip, kitchen sheet and
// line list prints them: a portion line its portion in the unit's format and its count; any
// other line no portion and its amount (Qty_1 × Qty_2) in the unit's format, so that a weight
// reads as the weight whichever form holds it (1 and 0.25, or 0.25 and 1).
struct Shown_Columns {
    QString Portion;
    QString Quantity;
};
Shown_Columns Shown_Texts(const ModuleLocalization::Localization& profile, int unit, float qty1, float qty2);

// The pieces a line counts for in a list's total: its count, and one for a line of an amount
// unit whose amount is no whole number (a weighed piece).
double Pieces(const ModuleLocalization::Localization& profile, int unit, float qty2);

// ---- Stored lines --------------------------------------------------------------------------

// Point_Of_Sale_Reading for a line of an item of unit `unit` of the profile (an index past its
// units, or -1 for a line without its item, is no portion unit): every program that reads a
// stored line as the point of sale does (the tills, the kitchen's work list) reads it so.
Point_Of_Sale_Entry Point_Of_Sale_Reading(const ModuleLocalization::Localization& profile, int unit, float qty1,
                                          float qty2, const QVariant& qty6);

} // namespace OrderQuantities

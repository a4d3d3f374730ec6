#pragma once

#include "Revisions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct AppContext;

// The localisation profile "LOCAL.XML" beside the programs: currency, telephone masks, item
// units, VAT indexes, application styles, account types, search time-out and label printer.
// Read once at start-up; nothing writes the file.
namespace ModuleLocalization {

constexpr int kMaxUnits = 65;
constexpr int kMaxStyles = 16;
constexpr int kRangeValueCount = 16;
constexpr int kStatusCount = 10;
// Profiles larger than this are refused before they are read (the shipped one is a few KiB).
constexpr qint64 kMaxProfileBytes = 1024 * 1024;

struct Unit_Button {
    QString CAPTION;
    double VALUE = -1;
};

struct Unit_Record {
    QString DESC;
    QString FORMAT; // number format of quantities in the unit ("#0.000")
    QString RANGE;  // "", "low-high" or "v1,v2,..."
    bool Is_Range = false;
    bool Depending_Price = false;
    bool Has_Buttons = false;
    std::vector<Unit_Button> Buttons{Unit_Button{}}; // one empty button of value -1 until read
    double Range_Low = -1;  // -999 when the range is a list
    double Range_High = -1; // -999 when the range is a list
    std::array<double, kRangeValueCount> Range_Values{-1, -1, -1, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, -1, -1, -1};
};

struct App_Style_Record {
    QString DESC;
    std::array<QString, kStatusCount> OSTDESCS; // texts of order statuses 0 to 9
    std::array<QString, 3> QTYDESCS;            // captions of quantities 1 to 3
    int Caption_Count = 0;                      // non-empty captions
    QString METHOD;                             // the quantity formula
};

// Everything the profile gives the programs.
struct Localization {
    QString Profile_Country;
    QString Currency_Symbol;
    QString Currency_Symbol_2; // at most 10 characters; empty when the profile has one symbol
    long Search_Timeout = 0;   // seconds
    quint8 VAT_Index_On_Buy = 1;
    quint8 VAT_Index_On_Sale_Inner = 1;
    quint8 VAT_Index_On_Sale_Outer = 1;
    QString Phone_Display_Mask; // "X" for one digit
    QStringList Phone_Valid_Masks;
    // One record per unit of the profile, in document order (at most 65); a profile without
    // units still has one empty unit. ITM_Unit is the position in this list.
    std::vector<Unit_Record> Units{Unit_Record{}};
    // New for each profile made or loaded; what is built from its units is kept by it.
    quint64 Revision = Next_Revision();
    std::array<App_Style_Record, kMaxStyles> App_Styles; // styles the file lacks stay empty
    QString Units_List_Source;        // "00|Adet" items joined by TAB
    QString Units_Legend;             // "0=Adet, 1=Kg, " (ends with ", ")
    QString Account_Types_List_Source; // "00|text" items joined by TAB
    // The label printer's device name and port as the profile gives them ("NONE" when it names
    // none). The printing side looks the device up among the installed printers.
    QString Label_Printer_Name = QStringLiteral("NONE");
    QString Label_Printer_Port = QStringLiteral("NONE");
};

enum class Load_Status {
    Ok,
    Not_Loaded,   // missing, too large, not well-formed, or carrying a document type
    Old_Version,  // VERSION missing or not "1.2"
    No_Cli_Rules, // CLI_RULES missing
    Corrupt,      // a unit RANGE holds a character other than digits, ".", "-" and ","
};

struct Load_Result {
    Load_Status status = Load_Status::Not_Loaded;
    Localization value;
};

// Reads a profile from its bytes. Pure: no file, no message. A document with a document type
// declaration (entities) is refused unread, as is one over `maxBytes`.
Load_Result Parse_Localization(const QByteArray& bytes, qint64 maxBytes = kMaxProfileBytes);

// Reads "LOCAL.XML" of ctx.Program_Folder into ctx.Profile. A profile that cannot be used
// throws ProgramEnd with the title and text of Profile_Failure_Title/Text.
void Load_Localization(AppContext& ctx, qint64 maxBytes = kMaxProfileBytes);
QString Profile_Failure_Title(Load_Status status);
QString Profile_Failure_Text(Load_Status status);

// The unit's name and number format; "--" and "#0.000" for an index past the last unit.
QString Unit_Name(const Localization& profile, int unitIndex);
QString Unit_Format(const Localization& profile, int unitIndex);
// The order statuses of a style as a list source: "0|text" for each status whose text is not
// blank, each followed by a TAB except status 9.
QString Order_Status_List(const Localization& profile, int styleIndex);
// Parses the unit's RANGE into Is_Range, Range_Low/High and Range_Values; false when the
// text holds a character other than digits, ".", "-" and ",".
bool Parse_Unit_Range(Unit_Record& unit);

// The number a text begins with, blanks (space, tab, line feed) ignored wherever they stand,
// "." as the decimal point whatever the locale; 0 when the text does not begin with a number.
double Numeric_Value(const QString& text);
// A value rounded to the nearest whole number (ties to even, as the stored settings were
// written); nothing when it falls outside [low, high].
std::optional<qint64> Round_Whole(double value, qint64 low, qint64 high);

// The effective quantity of an order line: the formula is read left to right; "1", "2", "3"
// bring in quantity 1, 2 or 3 under the pending operator ("*", "/", "+", "-"; none at first),
// every other character is skipped. No digit gives 0. Nothing (no value) when the formula
// divides by zero or leaves the range of a float; callers keep the line as it was.
std::optional<float> Evaluate_Quantity_Formula(const QString& formula, float quantity1, float quantity2,
                                               float quantity3);
// The quantity formula of an application style: its METHOD, or "Q=1*2" when the style has none
// or the index lies outside the profile's styles.
QString Style_Quantity_Formula(const Localization& profile, int style);
// One step of the formula: '?' (no operator yet) gives the right operand, an unknown one 0.
std::optional<float> Apply_Quantity_Operator(QChar op, float left, float right);

} // namespace ModuleLocalization

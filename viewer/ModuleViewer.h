#pragma once

#include "Money.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

class SettingsStore;

// The report viewer's settings, its reading of numbers and formats, and its start procedure.
// Everything runs on the viewer's one thread.
namespace ModuleViewer {

// Title of every message box of the viewer.
inline constexpr char kBoxTitle[] = "Marvane Yazılım";
// Settings group of the viewer in the per-user settings file.
inline constexpr char kSettingsGroup[] = "Raporix";

// The twelve print settings. Sizes in twips (1/1440 inch), margins in millimetres, the font
// size in points.
struct ViewerSettings {
    int PageSizeX = 11906;
    int PageSizeY = 16838;
    int PageOrient = 1; // 1 portrait, 2 landscape
    int SpaceX1 = 15;   // left
    int SpaceX2 = 15;   // right
    int SpaceY1 = 15;   // top
    int SpaceY2 = 15;   // bottom
    QString FontName = QStringLiteral("Times New Roman");
    int FontSize = 10;
    bool pTotals = true;  // a totals line for each page
    bool aTotals = true;  // carried totals
    bool pNumbers = true; // page numbers
    bool operator==(const ViewerSettings&) const = default;
};

// The defaults, with the orientation of the system's current printer (1 or 2).
ViewerSettings Default_Settings(int printerOrientation);

// Reads the settings of the group "Raporix"; when the group is missing, writes the defaults
// there in the fixed order of the values. A value that is missing, or holds no number where a
// number belongs, or a size, margin or font size that cannot be used (below 1, a margin below
// 0, a font size that Parse_Font_Size refuses) takes its default. Failures to write are not
// reported: the defaults then hold for the run.
ViewerSettings Load_Settings(SettingsStore& store, int printerOrientation);
// Writes all twelve values. False when the file cannot be written.
bool Save_Settings(SettingsStore& store, const ViewerSettings& settings);
// In portrait the width is not larger than the height; in landscape not smaller.
void Apply_Orientation_Rule(ViewerSettings& settings);

// The leading number of a text (blanks before it skipped, an optional sign, digits, a point
// and more digits); nullopt when the text does not start with a number.
std::optional<double> Leading_Number(QStringView text);
// The nearest whole number, a half going to the even neighbour.
qint64 Round_Half_Even(double value);
// A font size in points from a text (the stored value, the page setup's size box): its leading
// number rounded to a whole number; nullopt when there is none or it is not 1 to 1000.
std::optional<int> Parse_Font_Size(QStringView text);

// The separators of the regional settings, taken once for many cells.
struct NumberSyntax {
    explicit NumberSyntax(const QLocale& locale);
    QString group;
    QString point;
    QString minus;
    QString plus;
};

// A number written by the main program, read by the regional settings: blanks around it, a
// sign or parentheses for a negative amount, group separators anywhere in the whole part, one
// decimal separator. Kept to four decimals (ties to even); nullopt for any other text and for
// amounts beyond the money range.
std::optional<Money> Parse_Amount(QStringView text, const NumberSyntax& syntax);
std::optional<Money> Parse_Amount(QStringView text, const QLocale& locale);
// The same number as a double (the spreadsheet export), without the money range.
std::optional<double> Parse_Number(QStringView text, const NumberSyntax& syntax);
std::optional<double> Parse_Number(QStringView text, const QLocale& locale);
// The amount of a cell for the page totals: 0 when the text is no number.
Money To_Currency(QStringView text, const NumberSyntax& syntax);
Money To_Currency(QStringView text, const QLocale& locale);
// Logs a warning for a field of a numeric or totalled column that reads as no number (rows and
// columns from 1): it is shown and exported as written and adds nothing to the totals. Only the
// first `kLoggedUnreadable` fields of a `count` are logged one by one; the next one logs that
// further fields are not logged.
inline constexpr qint64 kLoggedUnreadable = 20;
void Log_Unreadable_Number(qint64 count, qint64 row, int column, QStringView text);

// A cell's text as the page shows it: a number under one of the number patterns ("#,##0",
// "#,##0.00", "#,##0.00;(#,##0.00)" …) is formatted by it with the separators of the regional
// settings; every other text, and every text under "@", "" and the zero masks, comes out as
// written. The page's cells take the syntax made once for them.
QString Format_Field(const QString& text, const QString& format, const NumberSyntax& syntax);
QString Format_Field(const QString& text, const QString& format, const QLocale& locale);
// An amount under a column format (the totals lines). "@", "" and the zero masks give the
// amount with the decimals it needs.
QString Format_Amount(Money amount, const QString& format, const NumberSyntax& syntax);
QString Format_Amount(Money amount, const QString& format, const QLocale& locale);
// True for the patterns whose cells are right-aligned (they begin with "#,#").
bool Is_Number_Format(const QString& format);

// The title editor's apply: the non-blank boxes, right-trimmed, become titles 1, 2, …
// in their order; the rest of titles 1 to 3 become empty; titles 4 to 10 stay.
void Apply_Titles(std::array<QString, 10>& titles, const std::array<QString, 3>& boxes);

// Right-trims blanks (only U+0020), as the format's readers do.
QString Trim_Right(const QString& text);

// The start procedure of the program (defined with the windows).
int Main(int argc, char** argv);

} // namespace ModuleViewer

#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <vector>

struct AppContext;
class Database;

// The catalogue of the main program's numbered settings with their descriptions and
// defaults, and the routines that seed a database with it at every start.
namespace ModulePreferences {

struct Preferences;

struct Catalogue_Entry {
    int number;
    QString description;
    QString value;
};

// The database-wide lock under which the seeding and the printer rows are written, so that
// workstations starting together take turns.
inline constexpr char kPreferencesLock[] = "PREFERENCES";
// This workstation's three printer rows are numbered within this range (30 terminals).
constexpr int kFirstPrinterRow = 711;
constexpr int kLastPrinterRow = 800;

// The catalogue in the order of insertion (117 rows). The template rows name the templates
// shipped in the program folder by file name (Resolve_Template_File); `applicationStyle` is
// the default of row 101; `today` the default of rows 10 and 11 (short date). Passwords of
// outside services are seeded empty.
std::vector<Catalogue_Entry> Preference_Catalogue(const QString& applicationStyle, const QDate& today);

// The file name of the template shipped for a template row (301 to 305 and 308); "" for the
// other rows.
QString Shipped_Template_File(int number);
// Gives each template row whose file is empty the template shipped for it, when that file is
// in `programFolder`; the rest of the value (orientation, copies, paper) is kept. A row changed
// by another workstation since the cache was loaded is left as it is. Sets
// Preferences_Added when a row was filled. Throws DbError.
void Fill_Empty_Templates(Database& db, Preferences& prefs, const QString& programFolder);
// Gives each row that a later version named (pay type 4, "Web Online Ödeme") and the cache holds
// empty its name from `catalogue`; a row holding any text is never overwritten, nor one another
// workstation filled meanwhile. Sets Preferences_Added when a row was filled. Throws DbError.
void Fill_Empty_Named_Rows(Database& db, Preferences& prefs, const std::vector<Catalogue_Entry>& catalogue);

// Clears ctx.Prefs.Preferences_Added, inserts every catalogue row that the cache lacks,
// converts the old form of row 102, fills empty template rows (Fill_Empty_Templates) and empty
// rows named later (Fill_Empty_Named_Rows), and gives this workstation its printer rows; sets
// Preferences_Added when the cache is out of date. Rows holding a value are never overwritten.
// Uses the cache as loaded, ctx's connection, terminal name, run mode (row 101 takes style 1
// of the profile in the console mode, else style 0) and program folder. Throws DbError.
void Write_Default_Preferences(AppContext& ctx);
// The same with another program's catalogue (the point of sale seeds its own subset).
void Write_Preferences(AppContext& ctx, const std::vector<Catalogue_Entry>& catalogue);
// Inserts the row unless the cache or the table already has it (a row another workstation
// inserted meanwhile is left as it is).
void Add_Preference_If_Missing(Database& db, Preferences& prefs, int number, const QString& description,
                               const QString& value);
// Row 102 used to be a flag described "Use Call Defination Form": "TRUE" becomes "USER",
// anything else "NONE". Runs once: a converted row is not converted again.
void Migrate_Call_Definition_Preference(Database& db, Preferences& prefs);
// Gives this terminal three printer rows unless it has them, taking their values from the
// old rows 701 to 706. When the range is full a log line is written and the program runs
// without printer rows.
void Add_Terminal_Printer_Preference(AppContext& ctx);
// Writes the three rows "Printer For : <terminal>" with `values` at the first three
// consecutive free numbers of the range, under the seeding lock. Gives the first number,
// -1 when the terminal has its rows already, 0 when the range is full.
int Allocate_Terminal_Printer_Rows(Database& db, const QString& terminalId, const std::array<QString, 3>& values);

} // namespace ModulePreferences

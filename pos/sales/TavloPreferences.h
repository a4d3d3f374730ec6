#pragma once

#include "ModulePreferences.h"
#include "PreferenceCatalogue.h"

#include <QDate>
#include <functional>
#include <vector>

#include <QString>
#include <array>

struct AppContext;
class Database;

// The point of sale's seeding of PREFERENCES (a subset of the main program's catalogue, with
// its own differences), the settings it decodes from the cache and the logged-on operator.
// Used on the thread that owns the program's connection.
namespace TavloPreferences {

// The logged-on operator of this terminal; EMP_Sequence -1 while nobody is logged on.
struct Operator_Record {
    qint32 EMP_Sequence = -1;
    QString Name;
    bool Is_User = false;
    bool May_Collect = false;
    bool May_Set_Price = false;
};

struct POS_Settings {
    int Call_Definition_Behavior = 0; // 102: 0 NONE, 1 USER, 2 AUTO
    bool Auto_Start_Order = false;    // 104
    bool Merge_Order_Items = false;   // 112
    bool Auto_Open_Properties = false; // 113
    std::array<ModulePreferences::Pay_Type, 9> Pay_Type_List; // 400 to 408
    QString W_Item_Flag;              // 501
    QString C_Item_Flag;              // 502
    std::array<QString, 3> Order_Slip_Printers; // this terminal's printer rows
    std::array<ModulePreferences::Print_Document_Setting, 8> Print_Document_Settings; // 301 to 308
    QString Order_Fiche_Template;     // 305
    QString Work_Order_Template;      // 308
    QString Work_Order_Printer;       // 707
    int Work_Order_Printing_Style = 0; // 708
    bool AutoPrint_Dine_Out = false;  // 350
    bool AutoPrint_Dine_In = false;   // 351
    bool AutoPrint_Terminal = false;  // 352
    bool Delivery_Platform_Enabled = false; // 801
    QString YS_User_Name;             // 802
    QString YS_Password;              // 803: never logged or shown
    QString YS_Catalog_Name;          // 804
    QString YS_Category_Name;         // 805
    bool Fast_Sale_Customer_Selection = false; // 110
    bool Addition_Customer_Selection = false;  // 111
    bool Common_Numbers_Enabled = false;       // 115
    bool Console_Search_Button = false;        // 167
    bool Porter_Debit_Dine_Out = false;        // 130
    bool Porter_Debit_Dine_In = false;         // 131
    bool User_Sets_Price = false;              // 135
    bool Autostart_Sonexa = false;             // 223
    bool Autostart_Mail_Router = false;        // 210
    bool SMS_Information_Enabled = false;      // 900
    int Application_Style_Index = 1;           // always style 1 of the profile
};

// The rows the point of sale seeds, in order, with their descriptions and defaults.
// `cachedBefore` is the cache as loaded before seeding (row 150 follows its row 103).
std::vector<ModulePreferences::Catalogue_Entry> Seed_Catalogue(const ModulePreferences::Preferences& cachedBefore,
                                                               const QDate& today);

// Loads the cache, seeds the missing rows, converts an old row 102 and gives this terminal
// its printer rows (the shared bounded allocation), and loads again when rows were added.
// Existing rows are never overwritten. Throws DbError.
void Init_Preferences(AppContext& ctx);

// Decodes the cached rows into the settings; copies fields that are out of range or broken
// fall back to their defaults and are reported through `log` (one line each). Pure apart
// from `log`. Template files are resolved in `programFolder` (Resolve_Template_File).
POS_Settings Load_POS_Settings(const ModulePreferences::Preferences& prefs, const QString& terminalId,
                               const std::function<void(const QString&)>& log = {},
                               const QString& programFolder = QString());

// Reads the kitchen printer and its style (707, 708) again into `s`, so that a choice made in
// TavloConsole while the till runs is taken at its next save. Throws DbError.
void Reload_Work_Order_Printer(Database& db, POS_Settings& s);

// Fills the operator record of an employee from EMPLOYEES (setting 135 decides the price
// right of employee 0). A missing row leaves the name empty and the flags false.
Operator_Record Operator_Logged_On(Database& db, qint32 employeeSequence, bool userSetsPrice);

} // namespace TavloPreferences

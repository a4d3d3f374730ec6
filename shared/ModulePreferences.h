#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

struct AppContext;
class Database;
class SettingsStore;

namespace ModuleLocalization {
struct Localization;
}

// The numbered settings shared by all workstations (table PREFERENCES), cached at start-up,
// the settings decoded from them and the other lookup caches of the start-up.
// Used on the thread that owns the program's connection only.
namespace ModulePreferences {

struct Preference_Record {
    int PRF_Sequence = 0;
    QString PRF_Description; // first 255 characters, untrimmed
    QString PRF_Value;       // first 255 characters, untrimmed
};

// The cache of one program run, in ascending PRF_Sequence.
struct Preferences {
    std::vector<Preference_Record> Preferences_Cache;
    bool Preferences_Added = false;
};

// Values and descriptions are cut to this many characters, on both engines alike.
constexpr int kMaxText = 255;

// The description of this workstation's slip-printer rows: this text and the terminal name.
inline constexpr char kPrinterRowPrefix[] = "Printer For : ";

struct Pay_Type {
    QString Name;
    QString Ledger_Account;
};

struct Print_Document_Setting {
    QString Template_Path;
    QString Orientation = QStringLiteral("Dikey"); // "Dikey" portrait, "Yatay" landscape
    quint8 Copies = 1;
    QString Paper = QStringLiteral("NS");           // "NS" the printer's own, "A4", "A5"
};

struct Target_Time_Offset_Record {
    bool Enabled = false;
    qint32 Minutes = 0;
    qint32 Hours = 0;
    qint32 Days = 0;
};

// The settings that the program reads often, decoded once at start-up (preference numbers in
// the comments).
struct Decoded_Preferences {
    quint8 Application_Style_Index = 0;       // 101: index into the profile's styles; 10 none
    QString Call_Definition_Behavior;         // 102: "NONE", "USER" or "AUTO"
    bool Auto_Order_On_Call = false;          // 150
    bool Defined_Call_Popup = false;          // 105
    bool AutoPrint_Order_Slip = false;        // 353
    std::array<Pay_Type, 9> Pay_Type_List;    // 400 to 408
    QString Pay_Type_List_Source;             // pay types 0 to 7 with a name
    bool Barcode_Support = false;             // 500
    QString Weighed_Item_Flag;                // 501
    QString Counted_Item_Flag;                // 502
    std::array<QString, 3> Order_Slip_Printers; // this workstation's printer rows
    QString Work_Order_Printer;               // 707
    quint8 Work_Order_Printing_Style = 0;     // 708: 0 none, 1 one printer, 2 per category
    std::array<Print_Document_Setting, 8> Print_Document_Settings; // 301 to 308
    QString YS_User_Name;                     // 802
    QString YS_Password;                      // 803 (never logged or shown)
    Target_Time_Offset_Record Target_Time_Offset; // 160 to 163
    bool MassDispatch_Mode = false;           // 151
    bool MassDispatch_Service_Integration = false; // 152
    QString Services_Terminal_ID;             // 200
    bool Address_Completion = false;          // 165
    bool Autostart_Sonexa = false;            // 223
    bool Run_Zestro_As_Service = false;       // 227
    bool Autostart_Mail_Router = false;       // 210
    bool SMS_Information_Enabled = false;     // 900
    bool Show_Calls_List = false;             // 120
    qint16 Zestro_Interval = 120;             // 226, seconds
    qint16 Zestro_Delay_Time = 120;           // 226, seconds
    double Central_Latitude = 0;              // 255
    double Central_Longitude = 0;             // 255
    bool Order_Detail_Module = false;         // 180
    bool Collection_Detail_Module = false;    // 181
    bool Scan_Pieces = false;                 // 182
};

struct Warehouse_Record {
    qint32 WRH_Sequence = 0;
    QString WRH_Description;
};

// The other caches of the start-up: the caller-ID host address and the lists of couriers,
// warehouses and stock document types. A list source is "key|text" items joined by TAB.
struct Start_Caches {
    QString Host_IP_Address = QStringLiteral("127.0.0.1");
    qint32 Host_Port_Number = 1468;
    QHash<int, QString> Porter_Names; // EMP_Sequence -> name; Porter_Name() for a lookup
    QString Porter_List_Source;
    QString Porter_Only_List_Source;
    QString First_Porter_Code;        // "000" form; empty without couriers
    std::vector<Warehouse_Record> Warehouses_Cache;
    QString Warehouses_List_Source;
    std::array<QString, 16> Stock_Type_Names;
    QString Stock_Type_List_Source;
};

// ---- The store ---------------------------------------------------------------------------

// Fills the cache from the table (replacing what it held). Throws DbError.
void Load_Preferences(Database& db, Preferences& prefs);
// Loads the cache, inserts the catalogue's missing rows and this workstation's printer rows,
// and loads again when rows were added. Uses ctx's connection, terminal name, run mode,
// program folder and localisation profile. Throws DbError.
void Init_Preferences(AppContext& ctx);
// The cached value with trailing blanks removed; "" when the row is missing.
QString Get_Preference(const Preferences& prefs, int number);
// Updates an existing row (value right-trimmed, cut to 255 characters); a missing row is left
// missing. The cache is not touched: readers see the new value at the next start.
// Does nothing without an open connection. Throws DbError.
void Set_Preference(Database* db, int number, const QString& value);
// ---- A settings page's save ------------------------------------------------------------
//
// A page keeps the rows as it read them (`stored`, untrimmed) and the values it would write
// right after reading them (`shownAtLoad`): a value shown in another form than stored ("Not
// Selected" shown as "Seçilmedi") is then not written back unless it is changed.
struct Preference_Change {
    int Row = 0;
    QString Loaded; // the row as the page read it
    QString Value;  // what the page writes now
};
// The rows whose value now differs from the one the page showed when it read them, in the
// order of `order` (rows not in it follow in ascending number); a row the page did not find
// in the table is never written.
std::vector<Preference_Change> Changed_Preferences(const QHash<int, QString>& stored, const QHash<int, QString>& shownAtLoad,
                                                   const QHash<int, QString>& shownNow, const std::vector<int>& order = {});
// Writes the changes in one transaction, each only where its row still holds what the page
// read (a row that holds the very value written meanwhile counts as written). When another
// writer saved a changed row meanwhile, nothing of the save is stored and those rows are
// returned, in the order of `changes`; an empty list when all were written. Values are
// right-trimmed and cut to 255 characters as by Set_Preference. Throws DbError.
std::vector<int> Save_Changed_Preferences(Database& db, const std::vector<Preference_Change>& changes);
// These rows of the cache as stored (untrimmed), by number: what a page read. A row missing
// from the cache is left out, and so never written.
QHash<int, QString> Preference_Rows(const Preferences& prefs, const std::vector<int>& rows);
// The refusal of a save whose rows, by these names, were saved elsewhere meanwhile.
QString Preference_Conflict_Message(const QStringList& names);
// Rows a window or router shows, kept as it read them (`loaded`) and as it showed them then
// (`shownAtLoad`): Save writes only the rows changed since, through Save_Changed_Preferences,
// and what it wrote is what the next save compares with. Not thread-safe.
class Kept_Preference_Rows
{
public:
    Kept_Preference_Rows() = default;
    Kept_Preference_Rows(QHash<int, QString> loaded, QHash<int, QString> shownAtLoad, std::vector<int> order = {});
    // The rows saved elsewhere meanwhile (nothing written then); empty when all were written or
    // nothing changed. Throws DbError (nothing written).
    std::vector<int> Save(Database& db, const QHash<int, QString>& shownNow);

private:
    QHash<int, QString> m_loaded, m_shown;
    std::vector<int> m_order;
};

// The one form of a date kept in a preference row (last update check, last backup and the
// like): "yyyy-MM-dd hh:mm:ss", whatever the machine's locale.
QString Preference_Date_Text(const QDateTime& when);
// Reads such a date back: the one form, and the short forms that rows written before it may
// hold ("dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy", "yyyy-MM-dd", each with or without the
// time). Blanks around the text are ignored. An invalid QDateTime when the text is no date.
QDateTime Preference_Date_Value(const QString& text);
// Preference 11, the time of the last completed backup: written by the backup, read by the
// backup window and by the health panel's reminder.
void Set_Last_Backup(Database* db, const QDateTime& when);
QDateTime Last_Backup(const Preferences& prefs);

// ---- Decoded settings and caches ------------------------------------------------------------

// Template settings (rows 301 to 310) name a file of the program folder by its name alone, so
// that a moved program folder still finds the templates shipped beside it. An absolute path (a
// file chosen elsewhere, rows written by older versions) is read as written; an empty name stays
// empty.
QString Resolve_Template_File(const QString& file, const QString& programFolder);
// The form a chosen template file is stored in: its name alone when it lies in the program
// folder, else the path as given.
QString Stored_Template_File(const QString& path, const QString& programFolder);

// This workstation's slip-printer rows: those above 710 described kPrinterRowPrefix and the
// terminal name (trailing blanks aside), the first three in number order.
std::vector<const Preference_Record*> Own_Printer_Rows(const Preferences& prefs, const QString& terminalId);

// Decodes the cached rows. Pure. `consoleMode`: the point-of-sale management console, which
// always uses application style 1; `terminalId` finds this workstation's printer rows;
// `programFolder` resolves the template files (Resolve_Template_File).
Decoded_Preferences Decode_Preferences(const Preferences& prefs, const ModuleLocalization::Localization& profile,
                                       bool consoleMode, const QString& terminalId,
                                       const QString& programFolder = QString());

// Reads the caller-ID host address from the program's settings group; a missing value is
// written back with its default when the group exists, and the group is never created.
void Load_Host_Address(SettingsStore& settings, const QString& group, Start_Caches& caches);
// The couriers (employees flagged as couriers, sequence above 0). Nothing without a
// connection. Throws DbError.
void Load_Porters(Database* db, Start_Caches& caches);
QString Porter_Name(const Start_Caches& caches, int employeeSequence);
// The warehouses in sequence order; emptied first, nothing more without a connection.
void Load_Warehouses(Database* db, Start_Caches& caches);
void Load_Stock_Type_Names(Start_Caches& caches);
// The description of the warehouse at that position of the cache (from 0); "" past the end.
QString Warehouse_Name(const Start_Caches& caches, int position);

} // namespace ModulePreferences

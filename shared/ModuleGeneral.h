#pragma once

#include <QDate>
#include <QUrl>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct AppContext;
class Database;
class ProgramVersion;

// The shared start-up of the main program and the small routines every subsystem calls.
namespace ModuleGeneral {

// ---- Start-up -------------------------------------------------------------------------

// Steps of the start-up that belong to the main program's own subsystems; each runs at its
// place in INIT_PROJECT when set.
struct StartupHooks {
    std::function<void(AppContext&)> loadMDGroupsCache;   // dispatch groups
    std::function<void(AppContext&)> loadCodeTrees;       // region and category trees
    std::function<long(AppContext&)> getSystemCustomer3;  // the automatically assigned account
    // The thumbnail of an item picture for the schema upgrade; without it the picture suite's
    // own maker (ModuleDBConvert::Make_Item_Thumbnail) is used.
    std::function<std::optional<QByteArray>(const QByteArray& picture)> makeThumbnail;
    // Asked before the key-counter check deletes rows whose key is 0 (title, text); false
    // ends the program. Without it the check goes on.
    std::function<bool(const QString& title, const QString& text)> confirmCounterRepair;
};

enum class InitResult { Started, AlreadyRunning };

// The shared initialisation, in its fixed order. Returns AlreadyRunning (and does nothing
// else) when another instance of the same executable runs and the command line is not
// exactly "RESTART". Throws DbError for any failure (shown with Startup_Failure_Text) and
// ProgramEnd where a step refuses to go on with its own message. The settings file is made
// private to its owner first; the localisation profile is read before the log folder and the
// database, so that a refused profile writes neither.
InitResult INIT_PROJECT(AppContext& ctx, const StartupHooks& hooks = {});

// The text of the start-up failure box: "Veri tabanı, Disk veya Ağ hatası.", two line
// breaks, the error, two line breaks, the connection text (passwords masked).
QString Startup_Failure_Text(const QString& errorText, const QString& connectionText);
inline constexpr char kStartupFailureTitle[] = "Veri Tabanı Hatası";

// Reads the server connection string of the program's settings group into
// ctx.SQL_Connection_String ("NOTFOUND" when there is none); true when it is not blank.
bool Read_SQL_Connection_String(AppContext& ctx);
// The embedded database file: the setting "ORDOLIN Database" with control characters
// dropped and right-trimmed; the program folder's "ORDOLIN.MDB" when the group is missing.
QString Get_Database_Path(const AppContext& ctx);
// Opens the connection of the run into ctx.DB_Connection: the server when the settings hold
// a connection string, else the embedded file `embeddedPath`; sets Is_SQL_Server and the
// connection text of the failure box first. A database without any table gets the whole
// schema. Throws DbError.
void Open_Program_Database(AppContext& ctx, const QString& embeddedPath);
// Creates Documents_Folder/Ordolin/Logs as needed and returns it. Throws DbError when it
// cannot be made.
QString Make_Log_Folder(const AppContext& ctx);
bool Has_Order_Default_Items(Database& db);
bool Has_Region_Default_Items(Database& db);
// Deletes the received data files "DATA-*.XML" of the data folder's "ReceivedXML", where the
// delivery platform keeps its copies; the folder is made by the platform when it first
// writes, never here. Never reports.
void Delete_Received_Files(const AppContext& ctx);
// Preference 2 is "TRUE": the first-run wizard has finished.
bool Is_Database_Set_Up(const AppContext& ctx);

// ---- Log ------------------------------------------------------------------------------

// The log line: short date ("dd.MM.yyyy"), two blanks, "hh:mm:ss" ("hh:mm" with
// `minutesOnly`), then place, number and text each after " : ", ended by CR LF.
QString Log_Line(const QDateTime& when, const QString& place, long number, const QString& text,
                 bool minutesOnly = false);
// Appends one line to Data_Folder/<EXECUTABLE>.LOG (time form by ctx.Log_Minutes_Only); retries up to 128 times, keeping
// events flowing, then drops the entry. Never fails its caller. Never pass secrets.
void Write_Log(const AppContext& ctx, const QString& place, long number, const QString& text);

// ---- Telephone numbers, codes, times ------------------------------------------------------

QString Phone_Digits(const QString& text);
// A number as the imports store it: digits only; past 8 digits a leading "9" (of the country
// code 90) goes; ten digits without a leading "0" get one; then cut to the 25 characters of
// the numbers column.
QString Normalize_Phone_Number(const QString& text);
// Trims `number` in place, fills `formatted` from the display mask (walked from the right)
// and returns whether the number is valid for one of the masks.
bool Format_Phone_Number(QString& number, QString& formatted, const QString& displayMask,
                         const QStringList& validMasks);
bool Is_Valid_Phone_Number(const QString& number, const QStringList& validMasks);
// Right-trims `code` in place; collects one CR LF-ended line per failed check in `message`.
// `table`, `codeColumn` and `keyColumn` must be names of the schema (else DbError).
bool Validate_User_Code(Database& db, QString& code, QString& message, const QString& table,
                        const QString& codeColumn, const QString& keyColumn, long ownKey);
bool Is_Valid_Clock_Time(const QString& text);

// ---- Counters and lists ---------------------------------------------------------------------

// Kind 0 all, 1 calls, 2 customers, 3 items, 4 employees, 5 orders, 6 today's orders. The
// customers are only marked to be counted again (Customer_Count_Of).
void Refresh_Record_Counts(AppContext& ctx, int kind, const QDate& today = QDate::currentDate());
// The number of customers, counted at the first call after a refresh; 0 without a connection.
long Customer_Count_Of(AppContext& ctx);
// Every order and every call, counted when asked rather than at start.
long Order_Count(Database& db);
long Call_Count(Database& db);
long Daily_Order_Number(Database& db, const QDate& actionDate, long orderSequence);
QString Item_List_Source(Database* db);

// ---- Other programs and files ------------------------------------------------------------

// The report viewer of the program folder.
QString Report_Viewer_Path(const AppContext& ctx);
// Starts the report viewer of the program folder with the report path as its only argument.
bool Open_Report_Viewer(const AppContext& ctx, const QString& reportPath);
// Starts the updater of the program folder with this program's executable name as its only
// argument, asking for administrator rights where the folder needs them. The caller ends
// the program right after.
bool Start_Updater(const AppContext& ctx);
// Writes a table as XML (declaration for Windows-1254, bytes in Windows-1254, values
// escaped). The names must be of the schema. Throws DbError.
void Export_Table_To_Xml(Database& db, const QString& path, const QString& table, const QString& rowElement,
                         const QString& orderColumn);
// Rewrites an item's option rows: own options first, then external ones, numbered from 1.
void Reorder_Item_Properties(Database& db, long itemSequence);
// Writes the map page "single-location.html" into the temporary folder, with the map key
// (preference 256) put into the map script's address. Throws DbError when a key is set but
// the program folder has no template.
void Prepare_Map_Page(const AppContext& ctx, const QString& mapKey);

// A file of an update: its name as the "DOWNLOAD:" line gives it, and the SHA-256 of its bytes
// (lower-case hex) from the "SHA256:" line right after it; empty when there is none.
struct Update_File {
    QString name;
    QString sha256;
};
struct Update_Info {
    QString version;
    long compile = -1;
    std::vector<Update_File> files; // the 16 slots: the first 16 "DOWNLOAD:" lines
    int downloadLines = 0;          // every "DOWNLOAD:" line, the ones past the slots too
};
// Reads the lines of an update-info file ("VERSION:", "COMPILE:", "DOWNLOAD:", "SHA256:"); a
// value is the text after the key's colon, at most 100 characters. Other lines are passed over.
Update_Info Parse_Update_Info(const QByteArray& bytes);
// The address of this program's update-info file in the update server's folder; empty for a
// program that has none or a blank server.
QUrl Update_Info_Url(const AppContext& ctx, const QString& serverBaseUrl);
// Whether an update-info file, signed as the updater wants it, offers a version newer than
// `running` (ProgramVersion::Compare). A refused signature or a version that cannot be read is
// logged as one line ("Read_Update_Info()").
bool Newer_Build_In(const AppContext& ctx, const QByteArray& info, const QByteArray& signature, const ProgramVersion& running);
// Fetches the update-info file of this program (UpdateInfoFetch: into memory, capped, bounded
// in time) and says whether it offers a version newer than `running`. Any failure offers
// nothing. Waits in a local event loop; the main window asks without waiting (UpdateInfoFetch).
bool Read_Update_Info(const AppContext& ctx, const QString& serverBaseUrl, const ProgramVersion& running);

} // namespace ModuleGeneral

#pragma once

#include <QByteArray>
#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Database;

// The schema version check and upgrade that every start runs before anything else reads the
// database, with the data conversions of its steps. Runs on the thread that owns the
// connection. Every step runs in a transaction of its own under the database-wide schema
// lock and tests again inside it whether its work is still needed, so that programs that
// start together take turns and a second run finds nothing to do.
namespace ModuleDBConvert {

// The tag that runs every step whatever version the database holds.
inline constexpr char kUpgradeAnyway[] = "UPGRADEANYWAY";
// The refusals: title and texts of the boxes shown before the program ends.
inline constexpr char kRefusalTitle[] = "Ordolin";
extern const QString kMissingVersionText;
extern const QString kNewerDatabaseText;

// Makes the PNG thumbnail of an item picture from the picture's stored bytes (any format the
// picture suite reads), its longer side cut to 64 pixels (Thumbnail_Size); nothing when the
// picture cannot be loaded.
using Thumbnail_Maker = std::function<std::optional<QByteArray>(const QByteArray& picture)>;

// The thumbnail maker of the programs: the picture suite loads the bytes (any format it reads),
// copies the picture at its own size, resizes the copy to Thumbnail_Size and saves it as PNG,
// all in memory. Smooth when the picture bridge is installed, nearest pixel otherwise.
std::optional<QByteArray> Make_Item_Thumbnail(const QByteArray& picture);

struct Upgrade_Options {
    QDate today = QDate::currentDate();
    // The point of sale and its console count the effective quantity of an order line as
    // quantity 1 × quantity 2; the main program as quantity 1.
    bool pointOfSaleQuantities = false;
    // Without a maker the thumbnails of an upgraded item table stay empty.
    Thumbnail_Maker makeThumbnail = Make_Item_Thumbnail;
    // Called after each table creation and column addition, so that windows stay painted.
    std::function<void()> keepResponsive;
    // One line per notable event (a skipped picture, a repaired table).
    std::function<void(const QString&)> log;
    // Called when a step that found work has committed, with its number (0: indexes, see
    // Upgrade_Result::stepsRun).
    std::function<void(int)> stepDone;
};

struct Upgrade_Result {
    QString storedVersion;     // PREFERENCES row 1 as read, trimmed
    bool upgraded = false;     // the steps ran and the tag was recorded
    std::vector<int> stepsRun; // numbers of the steps that found work to do (0: indexes of the
                               // catalogue made before and after the numbered steps)
    QStringList repairs;       // what the closing checks and the layout check changed
};

// Brings the database up to the schema of `tag` ("00803", or kUpgradeAnyway). Throws
// ProgramEnd with kRefusalTitle and one of the texts above when the database has no version
// row or is newer than the tag (nothing is changed then), and DbError when a statement
// fails (the steps already done stay done; the tag is recorded only after the last one).
Upgrade_Result Upgrade_Database(Database& db, const QString& tag, const Upgrade_Options& options = {});

// Existence tests, without regard to case on both engines.
bool Table_Exists(Database& db, const QString& table);
bool Column_Exists(Database& db, const QString& table, const QString& column);
bool Index_Exists(Database& db, const QString& table, const QString& index);

// Adds a column of the schema catalogue with the catalogue's type and fills it in every row
// by the first three letters of its upgrade type: INT, FLO, BIT, SMA 0; VAR, CHA empty text;
// DAT `today`; anything else (MONEY, TINYINT, IMAGE, REAL) no fill. A column that the base
// tables always had is filled by its type in the same way. The server takes the fill in the
// statement that adds the column, without writing the rows; no default stays behind on either
// engine. Throws DbError for a name that is not in the catalogue.
void Add_Column(Database& db, const QString& table, const QString& column, const QDate& today);
// Creates a table of the catalogue with its indexes; the warehouse table gets its main
// warehouse row.
void Create_Table(Database& db, const QString& table);

// ---- Conversions of the steps (each runs inside its step's transaction) -------------------

// Creates OPAYMENTS and gives every order with a collected total above 0 one payment row of
// its pay method (0 when the method is outside 0 to 7, empty or not yet a column).
void Create_Payments_Table(Database& db);
// Stores a thumbnail of every item picture; returns how many were stored. Items whose
// picture the maker cannot read keep their thumbnail as it was.
int Build_Item_Thumbnails(Database& db, const Thumbnail_Maker& makeThumbnail, const std::function<void(const QString&)>& log = {});
// The thumbnail size of a picture: the longer side becomes 64 pixels when either side is
// longer, proportions kept (single precision, halves to even); otherwise the size itself.
QSize Thumbnail_Size(int width, int height);
void Fill_Empty_Order_Notes(Database& db);
// Each customer's last order date; 1 January 1900 for customers without orders.
void Fill_Last_Action_Dates(Database& db);
// Port number "X" in every call. This conversion and the quantity split, promotion and deposit
// conversions below add the columns they fill when the table lacks them, with their values in
// the adding statement where the engine allows it, and write a column already there only in the
// rows that differ.
void Convert_Port_Numbers(Database& db);
void Convert_Call_Types(Database& db);
// A random identifier from 0 to 1000000 per employee, from one generator.
void Assign_Employee_Identifiers(Database& db);
// Quantities 1 to 5 from the old quantity and return (0 where there was none); the effective
// quantity stays empty. Drops the old columns.
void Split_Order_Quantities(Database& db);
void Convert_Grand_Total(Database& db);
void Drop_Obsolete_Voucher_Columns(Database& db);
// Promotion sequence -1, name empty, type and prices 0.
void Fill_Promotion_Columns(Database& db);
// Deposit type 1 for the items of the old deposit flag, else 0; mirror 0. Drops the old flag.
void Convert_Deposit_Types(Database& db);
void Check_Phone_Number_Width(Database& db);
void Check_Device_Serial_Width(Database& db);
// ORH_ysOrderId to the 64 characters of a whole platform order id (it held 16).
void Check_Platform_Order_Id_Width(Database& db);
// Maps the old status codes 6 and 5 to 9 and 8 when `storedVersion` sorts before "00788"
// and records "00788" in row 1, so that the codes are never mapped twice. True when mapped.
bool Map_Old_Statuses(Database& db, const QString& storedVersion);
// Fills the effective quantity of the order lines that have none.
void Compute_Effective_Quantity(Database& db, bool pointOfSaleQuantities);
// Gives every employee who owns a warehouse that warehouse (the largest, when several).
void Link_Employee_Warehouses(Database& db);

// ---- Checks of every start -----------------------------------------------------------------

// Creates SEQUENCER when missing; when it lacks its index INX_SEQ_Seq_Field, adds the index,
// or re-creates a table of another layout keeping its counters. True when it changed
// anything.
bool Check_Sequencer_Table(Database& db);
// Creates MSGQUEUE when missing. True when it did.
bool Check_Message_Queue(Database& db);
// Brings every table to the catalogue: creates missing tables, columns and indexes, converts
// columns of another type and restores a missing primary key. Returns one line per change.
// Throws DbError naming the table when a table cannot be brought to the catalogue (values
// that do not convert, duplicate keys).
QStringList Check_Table_Layouts(Database& db, const QDate& today, const std::function<void()>& keepResponsive = {});

} // namespace ModuleDBConvert

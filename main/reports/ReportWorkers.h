#pragma once

#include "ReportFiller.h"
#include "ReportFilters.h"
#include "ReportTable.h"

#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <map>
#include <vector>

class Database;

// The report workers of the report centre: one per code, each reading the filters, running
// its statements with bound values and shaping the table. A worker only reads: nothing of the
// database changes by running a report. They throw DbError when a statement fails. UI thread.
namespace ReportWorkers {

using Worker = ReportTable::Table (*)(Database& db, const ReportFilters& filters);

struct Entry {
    Worker worker = nullptr;
    bool sortable = true; // whether the grid may be sorted after the run
};

// The codes whose workers exist, and theirs.
const std::map<int, Entry>& Dispatch_Table();

// Runs one of a report's statements (through the filters' watch, when one is set).
QSqlQuery Query(Database& db, const ReportFilters& f, const QString& sql, const QVariantList& binds);
// The same for the long listings, each row read as the engine holds it (Database::forEachNativeRow).
void For_Each_Native_Row(Database& db, const ReportFilters& f, const QString& sql, const QVariantList& binds,
                         const std::function<void(const NativeRow&)>& row);
// Fills `t` from one statement read natively (ReportFiller::Fill_Native_Report_Grid).
void Fill_Native(ReportTable::Table& t, Database& db, const ReportFilters& f, const QString& sql, const QVariantList& binds,
                 const ReportFiller::Columns& columns, const ReportFiller::Native_After_Row& afterRow = {});

// Shared filter texts; each appends its values to `binds`, so two of them must not stand in
// one expression (C++ leaves the order of its operands open).
QString Status_Clause(int status);
QString Date_Column(int dateBasis);
QString Date_Clauses(const QString& lead, const QString& column, Database& db, const ReportFilters& f,
                     QVariantList& binds);
// " AND column >= min AND column < the day after max": a time of day on the last day counts.
QString Whole_Days(const QString& column, Database& db, const ReportFilters& f, QVariantList& binds);
// The courier (or dispatch group with mass dispatch) and region filters of the order lists.
QString Courier_Region_Clauses(const ReportFilters& f, QVariantList& binds);
// The courier and region filters, whatever the dispatch mode: the panels of 111 and 112 show these.
QString Shown_Courier_Region_Clauses(const ReportFilters& f, QVariantList& binds);
// The order source of the console ("ORH_Type = k - 1" for a key k above 0).
QString Order_Source_Clause(const ReportFilters& f, QVariantList& binds);

// The unit format of an item unit ("#" without a profile or a unit).
QString Unit_Format(const ReportFilters& f, const QVariant& unit);

ReportTable::Table Product_Distribution(Database& db, const ReportFilters& f); // 106
ReportTable::Table Order_Totals(Database& db, const ReportFilters& f);         // 107
ReportTable::Table Order_Fiche_List(Database& db, const ReportFilters& f);     // 111
ReportTable::Table Item_Order_Details(Database& db, const ReportFilters& f);   // 113
ReportTable::Table Delivery_Plan(Database& db, const ReportFilters& f, bool byTargetDate); // 150, 112
ReportTable::Table Delivery_Plan_By_Target(Database& db, const ReportFilters& f);   // 150
ReportTable::Table Delivery_Plan_By_Order(Database& db, const ReportFilters& f);    // 112
ReportTable::Table Delivery_Plan_Summary(Database& db, const ReportFilters& f);     // 151
ReportTable::Table Customer_Accounts(Database& db, const ReportFilters& f);  // 201
ReportTable::Table Customer_Statement(Database& db, const ReportFilters& f); // 202
ReportTable::Table Customer_Deposits(Database& db, const ReportFilters& f);  // 203
ReportTable::Table Ordering_Trends(Database& db, const ReportFilters& f);    // 301
ReportTable::Table Cross_Sales(Database& db, const ReportFilters& f);        // 302
ReportTable::Table Warehouse_Status(Database& db, const ReportFilters& f);   // 501
ReportTable::Table Stock_Cost_Profit(Database& db, const ReportFilters& f);  // 502
ReportTable::Table Stock_Movements(Database& db, const ReportFilters& f);    // 503
ReportTable::Table Stock_Fiche_List(Database& db, const ReportFilters& f);   // 504

// The items of the first item-code box, in box order (a range by code): one code, every item
// of a range, or the items of a list's codes; codes without an item take no place.
struct Selected_Item {
    qint64 sequence = -1;
    int unit = 0;
};
std::vector<Selected_Item> Collect_Selected_Items(Database& db, const ReportFilters& f);

// Sets the type codes, the "++" flags of the summed columns and text kinds for the captions set.
void Shape_Columns(ReportTable::Table& t, const QString& types, const std::vector<int>& summed);

// A customer's telephone number through the profile's masks; empty without a number.
QString Phone_Text(const ReportFilters& f, const QVariant& number);
// A sub-select of the customer's first telephone number (lowest line).
QString First_Phone(const QString& customerColumn);
ReportTable::Table Cash_Book(Database& db, const ReportFilters& f);                 // 401
ReportTable::Table Cash_Movements(Database& db, const ReportFilters& f);            // 402
ReportTable::Table Day_Summary(Database& db, const ReportFilters& f);               // 403
ReportTable::Table VAT_Postings(Database& db, const ReportFilters& f);              // 410
ReportTable::Table VAT_Totals(Database& db, const ReportFilters& f);                // 411
ReportTable::Table Sales_By_VAT_Ratio(Database& db, const ReportFilters& f);        // 412

// Report 412 has room for this many VAT ratios.
inline constexpr int kMaxVatRatios = 16;

// The name report 402 shows for a cash operation 1 to 7; other numbers as they are.
QString Cash_Operation_Name(int operation);

// The name report 111 shows for an order type under an application style.
QString Order_Type_Name(int type, int styleIndex);

// Thrown by a report that cannot be made of the data: the grid is cleared and the user told.
struct Refusal {
    QString message;
};

// Thrown by 113 when no item has the chosen code: the grid is cleared and the user told.
struct Unknown_Item {};
// Thrown when the report has nothing to show and the previous grid stays as it was.
struct Keep_Grid {};

} // namespace ReportWorkers

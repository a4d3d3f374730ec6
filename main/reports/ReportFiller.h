#pragma once

#include "ReportTable.h"

#include <QDate>
#include <QSqlQuery>
#include <functional>
#include <map>
#include <set>

class Database;
class NativeRow;
class SqlDialect;

// The generic grid filler of the report centre. Used on the UI thread.
namespace ReportFiller {

// What a worker tells the filler about its result fields.
struct Columns {
    QStringList captions;        // by field: field k is grid column k + 1
    std::vector<ReportTable::Kind> kinds; // by field; the query may hold more fields after them
    std::map<int, QChar> types;  // by grid column; "T" where missing
    std::set<int> summed;        // grid columns flagged "++"
};

// Called after each data row is filled, while the query is on its record.
using After_Row = std::function<void(const QSqlQuery& query, ReportTable::Table& table, int row)>;

// Fills the table from a forward-only query: column 0 the row count ("Sıra No"), one column per
// field of `kinds`, an empty last column. A field is read as its kind says; a Null shows empty
// and adds 0 to its sum. After the rows, a totals row (not exported) when a whole, double or
// money field was read at all, with the money sums of the flagged columns. Throws DbError from
// the query's reading; the table is then incomplete and must not be shown.
void Fill_Report_Grid(ReportTable::Table& table, QSqlQuery& query, const SqlDialect& dialect, const Columns& columns,
                      const After_Row& afterRow = {});

// As Fill_Report_Grid, for the reports that list up to a million rows: `sql` runs through
// Database::forEachNativeRow and each field is read as the engine holds it (NativeRow), with
// the same values and texts as through QSqlQuery. `afterRow` gets the native row. Throws
// DbError as Fill_Report_Grid.
using Native_After_Row = std::function<void(const NativeRow& row, ReportTable::Table& table, int index)>;
void Fill_Native_Report_Grid(ReportTable::Table& table, Database& db, const QString& sql, const QVariantList& binds,
                             const Columns& columns, const Native_After_Row& afterRow = {});

// A date column of a native row: the day of the engine's own text, else as the dialect reads it.
QDate Native_Date(const NativeRow& row, int column, const SqlDialect& dialect);

// Writes a label into the closing totals row, bold; nothing when the table has none.
void Label_Totals(ReportTable::Table& table, int column, const QString& text);

} // namespace ReportFiller

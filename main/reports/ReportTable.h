#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The report centre's result: typed cells whose texts are made when shown, the column type
// codes and totals flags the hand-off writes, and the rows in grid order (data rows first,
// then the totals or footer row). Pure; used on the UI thread.
namespace ReportTable {

// Cell alignments; 0 leaves it to the column's kind.
inline constexpr int kLeft = 1;
inline constexpr int kRight = 2;
inline constexpr int kCentred = 3;

// How a field is read and shown: the worker names it for each column, so both engines fill alike.
enum class Kind { Whole, Double, Money, Date, Text };

// The flags sit together so that a cell takes 64 bytes: a plan of a week holds half a million.
struct Cell {
    QVariant value;     // qint64, double, Money units (qint64), QDate or QString; null shows empty
    QString text;       // set by a worker's post-processing: shown instead of the value
    int align = 0;      // 0 by kind, 1 left, 2 right, 3 centred
    bool hasText = false;
    bool bold = false;
};

enum class RowRole { Data, Totals, Footer };

struct Row {
    std::vector<Cell> cells;
    RowRole role = RowRole::Data;
    bool exported = true; // carries the data-row mark (blank rows of a plan are exported too)
};

struct Table {
    QString title;
    QStringList captions;     // per grid column
    QString types;            // one type code per grid column
    QStringList sumFlags;     // "++" or "??" per grid column
    std::vector<Kind> kinds;  // per grid column
    std::vector<Row> rows;    // grid rows 1 to the last
    std::vector<double> widths; // fractions of the grid width per column; empty: measured
    bool sorted = false;        // the closing row shows as the sorted footer from then on
    int columns() const { return int(captions.size()); }
    void setText(int row, int column, const QString& text, int align = 0, bool bold = false);
};

// A double as the filler shows it: rounded to three decimals, with the decimal comma (a point
// there made a quantity of 4 read as four thousand beside the Turkish amounts).
QString Double_Text(double value);
// Money as the filler shows it ("#0.00" with the decimal comma, sign in front).
QString Money_Text(Money value);
// Money with thousands groups ("#,##0.00", Turkish marks).
QString Money_Grouped(Money value);

// The text of a cell as the grid shows it.
QString Cell_Text(const Table& table, int row, int column);
// The texts of a row, one per grid column.
QStringList Row_Texts(const Table& table, int row);
// 1 left, 2 right, 3 centred.
int Cell_Align(const Table& table, int row, int column);

// Sorts the data rows by a column (ties by the columns to its right, each by its own type),
// keeping a closing totals or footer row last. False when refused: fewer than two rows in
// the grid below the header, or a type code that does not sort.
bool Sort_Rows(Table& table, int column, bool descending);

} // namespace ReportTable

#pragma once

#include "ReportFile.h"

#include <QList>
#include <QString>
#include <QStringList>

struct AppContext;

// The report centre's grid as it is shown (after any sort), as the hand-off writes it.
struct ReportGrid {
    // Rows that go into the report file carry this mark; the grid's own totals row does not.
    static constexpr int Data_Row_Mark = 1370;

    QString title;         // the report's title above the grid
    QStringList captions;  // the header row: one caption per grid column
    QString columnTypes;   // one type code per grid column ("T" where missing)
    QStringList sumFlags;  // "++" or "??" per grid column ("??" where missing)
    struct Row {
        QStringList cells; // one text per grid column, as shown
        int mark = 0;
    };
    QList<Row> rows;       // grid rows 1 to the last, in grid order
};

// Hands a report from the main program to the report viewer.
namespace ReportHandOff {

// The report file of a grid: one title record, the four column records with one field per
// grid column ("15" as every width), and one data record per marked row.
ReportFile::Report Build_Report_File(const ReportGrid& grid);

struct Result {
    bool ok = false;
    QString path;    // the report file
    QString message; // what to tell the user when it failed (title "Ordolin")
};

// Writes the grid as "RAPTEMP.TXT" into the private temporary folder, replacing the previous
// hand-off in one step (a viewer still open on it keeps its report), and starts Raporix from
// the program folder with the file's path as its only argument, without waiting. When the
// file cannot be written no viewer starts. Never throws; the main program goes on either way.
Result Send_Report_To_Viewer(const AppContext& ctx, const ReportGrid& grid);

} // namespace ReportHandOff

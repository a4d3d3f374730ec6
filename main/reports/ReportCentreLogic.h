#pragma once

#include "ReportFilters.h"
#include "ReportTable.h"

#include <QString>
#include <optional>

class Database;

// What "Raporu Hazırla" and a header click do, apart from the window: the run dispatch by
// report code, the sort permission and the shared sort direction. UI thread.
class ReportCentreLogic
{
public:
    struct Run_Result {
        enum Status { NoReport, Done, Refused, Failed } status = NoReport;
        std::optional<ReportTable::Table> table; // Done: the new grid, complete
        QString message;                          // Refused or Failed: the box's text (title "Ordolin")
        bool clearGrid = false;                   // Refused: the previous grid goes too
    };

    // Runs the report of the filters' code in one read. A failing statement gives Failed with
    // "Rapor hazırlanamadı." and the engine's text; the caller keeps its previous grid.
    Run_Result Run_Report(Database& db, const ReportFilters& filters);

    bool Sort_Enabled() const { return m_sortEnabled; }
    bool Sort_Descending() const { return m_sortDescending; }
    // Sorts when allowed; the direction flips after every sort, for every column and report.
    bool Sort_Report_Grid(ReportTable::Table& table, int column);

private:
    bool m_sortEnabled = false;
    bool m_sortDescending = false;
};

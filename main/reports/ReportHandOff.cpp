/*
 * Writes a report grid to a file and starts the viewer on it. Build_Report_File makes the records;
 * Send_Report_To_Viewer stops at the first step that fails and leaves the user's message in
 * Result.
 */
#include "ReportHandOff.h"

#include "AppContext.h"
#include "ModuleGeneral.h"

namespace ReportHandOff {

ReportFile::Report Build_Report_File(const ReportGrid& grid)
{
    ReportFile::Report report;
    report.titles << grid.title;
    const qsizetype columns = grid.captions.size();
    for (qsizetype c = 0; c < columns; ++c) {
        report.headers << grid.captions[c];
        report.widths << QStringLiteral("15");
        report.totals << grid.sumFlags.value(c, QStringLiteral("??"));
        report.kinds << (c < grid.columnTypes.size() ? QString(grid.columnTypes[c]) : QStringLiteral("T"));
    }
    for (const ReportGrid::Row& row : grid.rows) {
        if (row.mark != ReportGrid::Data_Row_Mark)
            continue;
        QStringList cells;
        for (qsizetype c = 0; c < columns; ++c)
            cells << row.cells.value(c);
        report.rows << cells;
    }
    return report;
}

Result Send_Report_To_Viewer(const AppContext& ctx, const ReportGrid& grid)
{
    Result result;
    if (ctx.Temp_Folder.isEmpty()) {
        result.message = QStringLiteral("Rapor dosyası yazılamadı: geçici klasör bulunamadı.");
        return result;
    }
    // Joined as they stand, so the separator has to be part of one of the two.
    result.path = ctx.Temp_Folder + QLatin1String(ReportFile::kFileName);
    QString error;
    if (!ReportFile::Write_Report_File(result.path, Build_Report_File(grid), &error)) {
        result.message = QStringLiteral("Rapor dosyası yazılamadı:\n%1\n%2").arg(result.path, error);
        return result;
    }
    // Started only once the file is written, as the viewer gets its path.
    if (!ModuleGeneral::Open_Report_Viewer(ctx, result.path)) {
        result.message = QStringLiteral("Rapor görüntüleyici başlatılamadı:\n%1").arg(ModuleGeneral::Report_Viewer_Path(ctx));
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace ReportHandOff

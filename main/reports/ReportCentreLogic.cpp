#include "ReportCentreLogic.h"

#include "Database.h"
#include "ReportWorkers.h"

ReportCentreLogic::Run_Result ReportCentreLogic::Run_Report(Database& db, const ReportFilters& filters)
{
    Run_Result result;
    m_sortEnabled = false;
    const auto& dispatch = ReportWorkers::Dispatch_Table();
    const auto entry = dispatch.find(filters.code);
    if (entry == dispatch.end())
        return result;
    const int code = filters.code;
    if ((code == 113 || (code >= 501 && code <= 503)) && filters.item.error) {
        result.status = Run_Result::Refused;
        result.message = QStringLiteral("Hatalı Ürün Kodu : ") + filters.item.message;
        return result;
    }
    try {
        result.table = entry->second.worker(db, filters);
    } catch (const DbError& e) {
        result.status = Run_Result::Failed;
        result.message = QStringLiteral("Rapor hazırlanamadı.\n") + e.message();
        return result;
    }
    result.status = Run_Result::Done;
    m_sortEnabled = entry->second.sortable;
    return result;
}

bool ReportCentreLogic::Sort_Report_Grid(ReportTable::Table& table, int column)
{
    if (!m_sortEnabled || !ReportTable::Sort_Rows(table, column, m_sortDescending))
        return false;
    m_sortDescending = !m_sortDescending;
    return true;
}

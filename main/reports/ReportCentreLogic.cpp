#include "ReportCentreLogic.h"

#include "Database.h"
#include "ReportWorkers.h"

namespace {

// One read for a report's statements: begun as text, so that it takes no write turn and no
// write lock; ended with its commit, or rolled back when a statement failed.
class Read_Transaction
{
public:
    explicit Read_Transaction(Database& db) : m_db(db), m_own(!db.inTransaction())
    {
        if (m_own)
            m_db.query(QStringLiteral("BEGIN"));
    }
    ~Read_Transaction()
    {
        if (!m_own)
            return;
        try {
            m_db.query(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // The connection is closing or the read had ended; nothing was written.
        }
    }
    void end()
    {
        if (m_own)
            m_db.query(QStringLiteral("COMMIT"));
        m_own = false;
    }

private:
    Database& m_db;
    bool m_own;
};

} // namespace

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
        // An item list must not stay under the header of another item.
        result.clearGrid = code == 113;
        return result;
    }
    if (code == 302 && (filters.item.error || filters.moreItems[0].error)) {
        result.status = Run_Result::Refused;
        result.message = QStringLiteral("Bu rapor için, kısaylama yapılacak en az iki ürün seçilmelidir.");
        return result;
    }
    try {
        Read_Transaction read(db);
        result.table = entry->second.worker(db, filters);
        read.end();
    } catch (const ReportWorkers::Unknown_Item&) {
        result.status = Run_Result::Refused;
        result.message = QStringLiteral("Hatalı Ürün Kodu : Tanımsız ürün kodu");
        result.clearGrid = true;
        return result;
    } catch (const ReportWorkers::Keep_Grid&) {
        return result;
    } catch (const ReportWorkers::Refusal& refusal) {
        result.status = Run_Result::Refused;
        result.message = refusal.message;
        result.clearGrid = true;
        return result;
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

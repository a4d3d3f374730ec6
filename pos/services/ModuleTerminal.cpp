/*
 * Carries out the print requests that terminals leave in the live status of an order. A poll
 * copies the pending rows into memory, takes each one with a conditional update, and prints
 * through the callbacks of Printing when that update succeeds. A code meant for the next poll is
 * stepped down by one instead of being printed. Print_Terminal_Order does the work for a single
 * order and reads its status afresh.
 */
#include "ModuleTerminal.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleTavlo.h"
#include "TavloContext.h"

#include <QSqlQuery>
#include <QTime>
#include <vector>

namespace ModuleTerminal {

namespace {

struct Request {
    qint32 order;
    int status;
    QString terminal;
};

// Moves the order's live status from `from` to `to`; false when another poll took it first.
bool Take(Database& db, qint32 order, int from, int to)
{
    // The old status in the WHERE clause makes the check and the write one statement. If two polls
    // both read 136, the first update changes one row and the second matches none, so its caller
    // skips the printing.
    return db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = ? WHERE ORH_Sequence = ? AND "
                                     "ORH_Live_Status = ?"),
                      {to, order, from})
           == 1;
}

QString Describe(const Request& r, const char* action)
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - Term:") + r.terminal
           + QStringLiteral(" Sip:") + QString::number(r.order) + QStringLiteral(" --> ")
           + QString::fromLatin1(action) + QLatin1Char(' ');
}

} // namespace

QString Poll_Terminal_Orders(TavloContext& ctx, const Printing& printing)
{
    QString last;
    try {
        Database& db = ctx.db();
        std::vector<Request> requests;
        QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Live_Status, ORH_Terminal FROM ORDERS_H "
                                              "WHERE ORH_Live_Status >= ? ORDER BY ORH_Sequence"),
                               {int(Execute_Request)});
        while (q.next())
            requests.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
        // The reading ends here, so no result set is open while the loop below updates the same
        // table.
        q.finish();

        for (const Request& r : requests) {
            switch (r.status) {
            case Execute_Request:
                if (Take(db, r.order, r.status, 0)) {
                    Print_Terminal_Order(ctx, printing, r.order, ctx.POS.AutoPrint_Terminal);
                    last = Describe(r, "ExecuteOrder");
                }
                break;
            case Fiche_Request:
                if (Take(db, r.order, r.status, 0)) {
                    if (printing.Order_Fiche)
                        printing.Order_Fiche(r.order);
                    last = Describe(r, "PrintOrderFiche");
                }
                break;
            case Execute_Next_Poll:
            case Fiche_Next_Poll:
                // 137 becomes 136 and 139 becomes 138. The copied list still holds the old code,
                // so the request waits for the next poll, and `last` is left alone.
                Take(db, r.order, r.status, r.status - 1);
                break;
            default:
                // Not a request of a terminal: left as it is.
                break;
            }
        }
    } catch (const DbError& err) {
        ModuleTavlo::Write_Log(ctx, QStringLiteral("Poll_Terminal_Orders()"), 0, err.message().simplified());
    }
    return last;
}

void Print_Terminal_Order(TavloContext& ctx, const Printing& printing, qint32 order, bool fiche)
{
    const QVariant status =
        ctx.db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    if (!status.isValid())
        return;
    if (ctx.POS.Work_Order_Printing_Style > 0 && printing.Work_Orders)
        printing.Work_Orders(order, status.toInt(), nullptr);
    if (status.toInt() < 8 && fiche && printing.Order_Fiche)
        printing.Order_Fiche(order);
}

} // namespace ModuleTerminal

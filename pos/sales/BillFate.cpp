/*
 * Looks up one order with a single query and turns its row into a Fate by a chain of tests in
 * which the first match wins. Each outcome but the last sets a sentence; only the last sets Open.
 */
#include "BillFate.h"

#include "CountedOrders.h"
#include "Database.h"
#include "Texts.h"

#include <QSqlQuery>

namespace BillFate {

Fate Read(Database& db, qint32 order, const QString& table)
{
    Fate f;
    QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Status, ORH_Cancel_Reason, ORH_Table_Code, TBL_Description "
                                          "FROM ORDERS_H LEFT JOIN TABLEDEFS ON TBL_Code = ORH_Table_Code "
                                          "WHERE ORH_Sequence = ?"),
                           {qlonglong(order)});
    // Status stays -1 here, which tells a deleted order from a stored one.
    if (!q.next()) {
        f.Sentence = QStringLiteral("Adisyon bu arada silindi.");
        return f;
    }
    f.Status = q.value(0).toInt();
    const QString reason = Texts::rightTrimmed(q.value(1).toString());
    const QString now = Texts::rightTrimmed(q.value(2).toString());
    const QString description = Texts::rightTrimmed(q.value(3).toString());
    if (f.Status == 8) {
        f.Sentence = QStringLiteral("Adisyon bu arada başka bir terminalde kapatıldı.");
    } else if (CountedOrders::Is_Merged_Away(f.Status, reason)) {
        // Tested before the general 9-and-above case, which would otherwise report a merged bill
        // with such a status as cancelled.
        f.Sentence = QStringLiteral("Adisyon bu arada ") + reason + QLatin1Char('.');
    } else if (f.Status >= 9) {
        f.Sentence = QStringLiteral("Adisyon bu arada başka bir terminalde iptal edildi.");
    } else if (!table.trimmed().isEmpty() && !now.isEmpty() && now != table.trimmed()) {
        // The left join leaves the description empty for a code without a table definition, so the
        // code itself is shown.
        f.Sentence = QStringLiteral("Adisyon bu arada ") + (description.isEmpty() ? now : description)
                     + QStringLiteral(" masasına taşındı.");
    } else {
        f.Open = true;
    }
    return f;
}

} // namespace BillFate

/*
 * Reads the terminal name stamped on an order's header and blanks it when it matches the caller's
 * own trimmed name.
 */
#include "BillWriter.h"

#include "Database.h"

namespace BillWriter {

BillLines::Writer Stored(Database& db, qint64 order, const QString& self)
{
    const QString name =
        db.scalar(QStringLiteral("SELECT ORH_Last_Writer FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}).toString().trimmed();
    return {BillLines::Header_Writer::Other_Terminal, name == self.trimmed() ? QString() : name};
}

} // namespace BillWriter

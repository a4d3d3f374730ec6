#pragma once
// The ORDDTL requests of an order's lines: what an upload sends of each line, and what the digest
// of the lines the service holds is taken over (ZestroUploadedLines). One text per line, built
// from the line's values in the columns of Select(), in that order. Pure but for Stored.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class Database;
class Money;
class QSqlQuery;

namespace ZestroDetailRequests {

// ORH_Sequence, ORH_Common_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Unit_Price,
// ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, ORD_Qty_1 to ORD_Qty_6.
inline constexpr int kColumns = 15;
using Values = std::array<QVariant, kColumns>;

// "SELECT <the kColumns columns><more> FROM ORDERS_H INNER JOIN ORDERS_D ..."; a WHERE clause
// follows. `more` (", ORD_...") adds columns after them.
QString Select(const QString& more = QString());

// One line's request, with the member number given (none for the digest).
QString Request(const QString& member, const Values& line);
// The same from a row of Select(): its first kColumns columns.
QString Request(const QString& member, const QSqlQuery& row);
Values Values_Of(const QSqlQuery& row);

// Whole part and hundredths, both truncated toward zero: 12.3456 -> "12.34", 8 -> "8.00".
QString Two_Decimals(const Money& value);
// The order's number on the wire: the service's own above 2,000,000,000, else ours.
qint64 Wire_Order_Id(qint64 sequence, qint64 commonSequence);

// The order's stored lines as an upload sends them, in their order. DbError passes to the caller.
QStringList Stored(Database& db, qint32 order, const QString& member = QString());

} // namespace ZestroDetailRequests

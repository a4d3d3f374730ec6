#pragma once

#include "Money.h"

#include <QString>

// Which stored orders the reports, the dashboard and the lists count, one rule for both
// programs. A table bill merged into another keeps its lines and the cancelled status 9, with the
// reason "<table> adisyonuna birleştirildi"; its lines are counted on the bill they were copied
// to, so the merged bill is neither counted again nor taken for a cancellation. Orders merged by
// an earlier version carry the same reason and are recognised alike. Pure; any thread.
namespace CountedOrders {

inline constexpr int kDelivered = 8;
inline constexpr int kCancelled = 9;

// The reason a merge records on the bill it empties; `into` names the bill's new table.
QString Merge_Reason(const QString& into);
// Whether an order of this status and reason was merged into another bill.
bool Is_Merged_Away(int status, const QString& reason);
// The table a merged bill's reason names ("MASA 5" of "MASA 5 adisyonuna birleştirildi"); empty
// for any other reason.
QString Merged_Into(const QString& reason);

// SQL conditions on ORDERS_H, with its columns prefixed by `table` ("" or an alias with its
// dot, "H."); each yields true or false, never NULL, and binds nothing.
// The order was merged into another bill.
QString Merged_Away(const QString& table = {});
// Every order but a merged one: "all orders" counts these.
QString Not_Merged_Away(const QString& table = {});
// A cancellation: cancelled and not merged.
QString Cancelled(const QString& table = {});
// What was sold: open or delivered, neither cancelled nor merged.
QString Sold(const QString& table = {});

// What is still owed on an order: nothing on a cancelled or merged one, else its total less
// what was collected.
Money Owed(int status, Money grandTotal, Money collected);

} // namespace CountedOrders

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class Database;
struct TavloContext;

// The records the point of sale makes on its own: a table's pseudo-customer, the fast-sale
// customer, delivery-platform customers and their numbers, orders started by hand with the
// call row that stands for them; the daily order number and the telephone masks. UI thread;
// the context's connection. Each maker runs in one transaction and throws DbError (nothing
// written) when a statement fails.
namespace ModuleTavlo {

inline constexpr char kStaticSubscriber[] = "FS-STATIC";
inline constexpr char kFastSaleName[] = "TAVLO HIZLI SATIS KAYDI";
inline constexpr char kFastSalePhone[] = "FASTSALE";
// Held while a customer or number is found or made, so that terminals take turns.
inline constexpr char kRecordsLock[] = "tavlo-shared-records";

// The first fixed region's code, "" when there is none.
QString Get_Fixed_Region(TavloContext& ctx);

// The pseudo-customer of a table, created when missing. Found or made under a database-wide
// lock, so two terminals never make two.
qint32 Get_Table_Customer(TavloContext& ctx, const QString& tableCode, const QDate& today);
// The one fast-sale customer, created when missing; under the same lock.
qint32 Get_Fast_Sale_Customer(TavloContext& ctx, const QDate& today);
// A customer of a delivery-platform order with its numbers (an empty number is not stored);
// -1 when no key could be had.
qint32 Create_Web_Customer(TavloContext& ctx, const QString& subscriberCode, const QString& name,
                           const QString& invoiceAddress, const QString& pathDefinition, const QString& phone1,
                           const QString& phone2, const QDate& today);
// Adds one number (the next sub-sequence, 0 for the first) under the same lock; an empty
// number, or one the customer holds already, is not stored.
void Add_Customer_Phone(TavloContext& ctx, qint32 customer, const QString& number);

struct Manual_Order {
    qint32 Order = -1;
    qint32 Call = 0;
    bool Default_Lines_Added = false;
};
// An order started by hand: type 1 with the table code and no call; types 2, 3, 5 and 6 as
// take-away with a call row (the customer's first number, or "FASTSALE"); other types make
// nothing. Order and call in one transaction. Sets ctx.Manual_Created_Order and _Call.
Manual_Order Create_Manual_Order(TavloContext& ctx, int orderType, qint32 customer, const QString& tableCode,
                                 const QDateTime& now);

// The order's number within its action day: order - the day's first key + 1; 1 when the day
// has no order; 0 without a row.
qint32 Daily_Order_Number(TavloContext& ctx, const QDate& date, qint32 order);

// The profile's telephone masks applied (see ModuleGeneral); `number` is trimmed.
bool Format_Phone_Number(const TavloContext& ctx, QString& number, QString& formatted);
bool Is_Valid_Phone_Number(const TavloContext& ctx, const QString& number);

} // namespace ModuleTavlo

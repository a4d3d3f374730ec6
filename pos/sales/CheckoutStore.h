#pragma once

#include "CheckoutLogic.h"

class Database;

// The stored payments (OPAYMENTS) of the point of sale's checkout. Used on the connection's
// thread; every function throws DbError when a statement fails.
namespace CheckoutStore {

using Payments = CheckoutLogic::Payments;

// The order's stored payments per pay type 0 to 8; rows of another pay type are ignored.
Payments Read_Payments(Database& db, qint32 order);

enum class Lock_State {
    Unchanged,           // the stored payments are the ones the checkout started from
    Collected_Elsewhere, // another terminal wrote payments of the order since then
    Order_Missing,       // the order has no header row
};
struct Lock_Result {
    Lock_State State = Lock_State::Unchanged;
    Payments Stored{}; // as stored now
};
// Inside the caller's transaction: locks the order's header row until the transaction ends
// (the server's row lock; the embedded engine's write transaction holds the whole file) and
// reads the payments again, comparing them with `loaded` (Close_Result::Loaded). Writes
// nothing. Outside a transaction it runs in one of its own, which ends before it returns.
Lock_Result Lock_Payments(Database& db, qint32 order, const Payments& loaded);

// Inside the caller's transaction, after Lock_Payments found them unchanged: the order's
// payments become the rows of the accepted result (CheckoutLogic::Payment_Rows).
void Write_Payments(Database& db, qint32 order, const CheckoutLogic::Close_Result& result);

// In one transaction of its own: Lock_Payments and, when they are unchanged, Write_Payments.
// Nothing is written otherwise.
Lock_Result Collect(Database& db, qint32 order, const CheckoutLogic::Close_Result& result);

} // namespace CheckoutStore

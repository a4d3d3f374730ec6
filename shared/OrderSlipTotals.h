#pragma once

#include "Money.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class Database;

// What an order slip tells a courier: what the lines add up to, the order-end discount, what
// the customer owes and the pay types the order was paid by, read from the stored order. The
// main program's slip and the point of sale's read it alike.
namespace OrderSlipTotals {

struct Payment {
    int Pay_Type = 0; // 0 to 7
    Money Amount;
};

struct Totals {
    Money Lines;    // the lines' ORD_Total_Price, VAT included
    Money Discount; // the order-end discount (its payment row); 0 when there is none
    std::vector<Payment> Payments; // money taken, in pay type order; none before collection
    Money Owed() const { return Lines - Discount; }
};

// Throws DbError when a read fails.
Totals Read(Database& db, qint64 order);

// The pay types the order was paid by: one by its name, several each with its amount
// ("Kredi Kartı 600,00 / Nakit 560,00"); before collection the order's pay method by name.
// "--" for a pay type outside 0 to 7 or one without a name. `name` gives a pay type's name.
QString Paid_By(const Totals& totals, int payMethod, const std::function<QString(int)>& name);

// The text of the discount's row under the lines.
QString Discount_Caption();

} // namespace OrderSlipTotals

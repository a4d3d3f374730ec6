#pragma once

#include "SqlDialect.h"

#include <vector>

class Database;

// The folded-text indexes of the searched columns (see TextIndexDef). The engine keeps them
// with every write of their tables, whichever program writes, so that the order list's and the
// customer searches through them find at every moment what the plain LIKE over the rows finds.
// Used on the thread of the connection; failures throw DbError.
class TextIndexes
{
public:
    // Delivery address and address note of an order header.
    static const TextIndexDef& orders();
    // The customer's name.
    static const TextIndexDef& customerNames();
    // The customer's code, delivery address, path and invoice address.
    static const TextIndexDef& customerDetails();
    // A customer's numbers (CLIDATA), not folded, one entry per customer.
    static const TextIndexDef& customerNumbers();
    // The caller's number of a call.
    static const TextIndexDef& callers();
    static const std::vector<const TextIndexDef*>& all();

    // Makes every index that is missing or incomplete and fills it from the rows there, in
    // one transaction under the schema lock. Returns how many were made.
    static int ensure(Database& db);
    // Makes every index inside the caller's transaction (a new database).
    static void create(Database& db);
};

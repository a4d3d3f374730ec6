/*
 * Defines the text indexes and makes them with SQL written by the connection's dialect. create()
 * and ensure() both walk all(), so a definition left out of that list is made by neither. create()
 * opens no transaction of its own, while ensure() does and makes just what it finds missing.
 */
#include "TextIndexes.h"

#include "Database.h"
#include "SchemaBuilder.h"

const TextIndexDef& TextIndexes::orders()
{
    static const TextIndexDef def{"TXT_ORDERS", "ORDERS_H", "ORH_Sequence",
                                  {"ORH_Delivery_Address", "ORH_Address_Description"}};
    return def;
}

const TextIndexDef& TextIndexes::customerNames()
{
    static const TextIndexDef def{"TXT_CUSTOMER_NAMES", "CUSTOMERS", "CST_Sequence", {"CST_Name"}};
    return def;
}

const TextIndexDef& TextIndexes::customerDetails()
{
    static const TextIndexDef def{"TXT_CUSTOMER_DETAILS", "CUSTOMERS", "CST_Sequence",
                                  {"CST_Subscriber_Code", "CST_Distinc_Address", "CST_Path_Defination", "CST_Invoice_Address"}};
    return def;
}

const TextIndexDef& TextIndexes::customerNumbers()
{
    // Searched as stored: the lists compare the numbers with the engine's own LIKE.
    static const TextIndexDef def{"TXT_CUSTOMER_NUMBERS", "CLIDATA", "CLI_Customer_Sequence", {"CLI_Phone_Number"}, false, true};
    return def;
}

const TextIndexDef& TextIndexes::callers()
{
    static const TextIndexDef def{"TXT_CALLERS", "CALLS", "CAL_Sequence", {"CAL_Telekom_ID"}};
    return def;
}

const std::vector<const TextIndexDef*>& TextIndexes::all()
{
    // The pointers stay good until the program ends, as each definition is a static of its
    // function.
    static const std::vector<const TextIndexDef*> list{&orders(), &customerNames(), &callers(), &customerDetails(),
                                                        &customerNumbers()};
    return list;
}

void TextIndexes::create(Database& db)
{
    for (const TextIndexDef* index : all())
        for (const QString& sql : db.dialect().createTextIndexStatements(db.qdb(), *index))
            db.execute(sql);
}

int TextIndexes::ensure(Database& db)
{
    // An index whose table does not exist is passed over, not reported as missing.
    auto missing = [&db] {
        std::vector<const TextIndexDef*> out;
        for (const TextIndexDef* index : all())
            if (db.tableExists(QLatin1StringView(index->table)) && !db.dialect().textIndexPresent(db.qdb(), *index))
                out.push_back(index);
        return out;
    };
    // Checked first without the lock: on nearly every start nothing is missing.
    if (missing().empty())
        return 0;
    TransactionScope tx(db, QLatin1StringView(SchemaBuilder::kSchemaLock));
    // Looked up again under the lock, since another program may have made some meanwhile: with 2
    // missing before and none now, nothing is made and 0 is returned.
    const std::vector<const TextIndexDef*> make = missing();
    for (const TextIndexDef* index : make)
        for (const QString& sql : db.dialect().createTextIndexStatements(db.qdb(), *index))
            db.execute(sql);
    // If a statement above throws, this is not reached and the scope's destructor rolls the work
    // back.
    tx.commit();
    return int(make.size());
}

/*
 * Builds the subquery and bind values that narrow a customer search to the keys named by three
 * text indexes.
 */
#include "CustomerSearchKeys.h"

#include "SqlDialect.h"
#include "TextIndexes.h"

std::optional<CustomerSearchKeys> CustomerSearchKeys::Of(const SqlDialect& dialect, const QString& details, const QString& name,
                                                         const QString& number)
{
    // All three texts must suit their index: leaving one out of the union would lose customers
    // that match only there.
    if (!SqlDialect::textIndexServes(details) || !SqlDialect::textIndexServes(name) || !SqlDialect::textIndexServes(number))
        return std::nullopt;
    const TextIndexDef& detailsIndex = TextIndexes::customerDetails();
    const TextIndexDef& namesIndex = TextIndexes::customerNames();
    const TextIndexDef& numbersIndex = TextIndexes::customerNumbers();
    CustomerSearchKeys keys;
    keys.Sql = dialect.textIndexKeys(detailsIndex) + QStringLiteral(" UNION ") + dialect.textIndexKeys(namesIndex)
        + QStringLiteral(" UNION ") + dialect.textIndexKeys(numbersIndex);
    // Binds follow the order of the subqueries in Sql: details, names, numbers.
    keys.Binds << dialect.textIndexBinds(detailsIndex, details) << dialect.textIndexBinds(namesIndex, name)
               << dialect.textIndexBinds(numbersIndex, number);
    return keys;
}

#include "CustomerSearchKeys.h"

#include "SqlDialect.h"
#include "TextIndexes.h"

namespace {

bool hasCase(const QString& text)
{
    for (QChar ch : text)
        if (ch.toUpper() != ch.toLower())
            return true;
    return false;
}

} // namespace

std::optional<CustomerSearchKeys> CustomerSearchKeys::Of(const SqlDialect& dialect, const QString& details, const QString& name,
                                                         const QString& number)
{
    if (!SqlDialect::textIndexServes(details) || !SqlDialect::textIndexServes(name) || !SqlDialect::textIndexServes(number))
        return std::nullopt;
    CustomerSearchKeys keys;
    keys.add(dialect, TextIndexes::customerDetails(), details);
    keys.add(dialect, TextIndexes::customerNames(), name);
    keys.add(dialect, TextIndexes::customerNumbers(), number);
    return keys;
}

std::optional<CustomerSearchKeys> CustomerSearchKeys::Folded(const SqlDialect& dialect, const QString& folded)
{
    if (!hasCase(folded))
        return Of(dialect, folded, folded, folded);
    if (!SqlDialect::textIndexServes(folded))
        return std::nullopt;
    CustomerSearchKeys keys;
    keys.add(dialect, TextIndexes::customerDetails(), folded);
    keys.add(dialect, TextIndexes::customerNames(), folded);
    // A number made of digits and the signs written between them has nothing to fold and
    // cannot hold a cased letter; the cheap test goes first so that few are folded.
    keys.Sql += QStringLiteral(" UNION SELECT CLI_Customer_Sequence AS K FROM CLIDATA WHERE TRIM(CLI_Phone_Number, ?) <> '' AND ")
        + SqlDialect::likeClause(SqlDialect::upperTr(QStringLiteral("CLI_Phone_Number")));
    keys.Binds << QStringLiteral("0123456789 +-()./") << SqlDialect::likePattern(folded, true, true);
    return keys;
}

void CustomerSearchKeys::add(const SqlDialect& dialect, const TextIndexDef& index, const QString& text)
{
    if (!Sql.isEmpty())
        Sql += QStringLiteral(" UNION ");
    Sql += dialect.textIndexKeys(index);
    Binds << dialect.textIndexBinds(index, text);
}

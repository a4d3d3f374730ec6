#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

class SqlDialect;
struct TextIndexDef;

// The customers that the customer searches (the customers page, the picker, the touch lists)
// may find, looked up in the folded-text indexes of the customer's code and addresses, name
// and numbers: every customer whose columns hold the text, perhaps a few more, so the caller
// still applies its own LIKE to them. Pure; the statement is run by the caller, on its
// connection's thread.
class CustomerSearchKeys
{
public:
    QString Sql; // "SELECT ... UNION ..." of customer sequences, one column K
    QVariantList Binds;

    // `details` as the code and addresses are searched, `name` as the name is (both already
    // upper-cased by SqlDialect::turkishUpper, neither escaped), `number` as the numbers are
    // (not escaped). Nothing when one of them is too short for the indexes: the caller scans.
    static std::optional<CustomerSearchKeys> Of(const SqlDialect& dialect, const QString& details, const QString& name,
                                                const QString& number);
    // For the touch lists, which compare every column, the numbers too, Turkish upper-cased
    // with `folded` (already upper-cased, not escaped). The numbers' index holds them as
    // stored: it serves a text without cased letters, which matches the same characters
    // either way; a text with one scans the numbers (folded) and looks the rest up.
    static std::optional<CustomerSearchKeys> Folded(const SqlDialect& dialect, const QString& folded);

private:
    void add(const SqlDialect& dialect, const TextIndexDef& index, const QString& text);
};

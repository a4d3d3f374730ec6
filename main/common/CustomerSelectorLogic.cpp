/*
 * Finds customers by a typed text, holds the chosen one with its balance, and moves the list
 * selection by key. Search runs the statement from Search_Statement and turns each record into a
 * display row. Set_Value goes through Load_Customer, which fills the box text, the value and the
 * balance label together.
 */
#include "CustomerSelectorLogic.h"

#include "CustomerSearchKeys.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "MoneyText.h"
#include "Regional.h"

#include <QSqlQuery>

namespace {

// "#,##0.00" with the Turkish separators, of the absolute value.
QString groupedAmount(Money amount)
{
    // The sign is dropped here because List_Balance shows the direction by brackets and letter.
    if (amount < Money())
        amount = -amount;
    return MoneyText::Text(amount, MoneyText::Grouped_Half_Up());
}

constexpr quint32 kRed = 0xFF0000;

} // namespace

CustomerSelectorLogic::CustomerSelectorLogic(Database& db, QString displayMask, QStringList validMasks)
    : m_db(db), m_displayMask(std::move(displayMask)), m_validMasks(std::move(validMasks))
{
}

// Debit 100 and credit 250,50 give "(150,50) A" in red; debit 1500 and credit 0 give "1.500,00 B"
// in dark grey. Equal totals get two blanks in place of the blank and letter. The colour pointer
// may be null.
QString CustomerSelectorLogic::List_Balance(Money debit, Money credit, quint32* colour)
{
    const Money balance = debit - credit;
    quint32 c = 0x404040;
    QString text;
    if (credit > debit) {
        text = QLatin1Char('(') + groupedAmount(balance) + QStringLiteral(") A");
        c = kRed;
    } else if (debit > credit) {
        text = groupedAmount(balance) + QStringLiteral(" B");
    } else {
        text = groupedAmount(balance) + QStringLiteral("  ");
    }
    if (colour)
        *colour = c;
    return text;
}

QString CustomerSelectorLogic::Label_Balance(Money debit, Money credit, quint32* colour)
{
    // Equal totals count as not owed to the customer, so a zero balance is labelled "B" in black
    // here, while the list shows it without a letter.
    const bool owedToCustomer = credit > debit;
    if (colour)
        *colour = owedToCustomer ? kRed : 0x000000;
    return Regional::Plain_Amount(debit - credit) + (owedToCustomer ? QStringLiteral("A") : QStringLiteral("B"));
}

CustomerSelectorLogic::Statement CustomerSelectorLogic::Search_Statement(const QString& text) const
{
    // The code and the address fields take the text as typed, the name and the number the
    // trimmed text. Customers are found whether their region row exists or not, and the limit
    // counts customers, not customer-and-number pairs. A text long enough for the folded-text
    // indexes compares only the customers they name.
    auto match = [](const QString& column) { return SqlDialect::likeClause(SqlDialect::upperTr(column)); };
    const QString typed = SqlDialect::turkishUpper(SqlDialect::likePattern(text, true, true));
    // The number's pattern is upper-cased too, though the number is not.
    const QString trimmed = SqlDialect::turkishUpper(SqlDialect::likePattern(text.trimmed(), true, true));
    QVariantList binds;
    QString candidates;
    const QString upperTrimmed = SqlDialect::turkishUpper(text.trimmed());
    // The index texts are upper-cased like the patterns but are not LIKE patterns themselves.
    // Without keys, candidates and binds stay empty and the LIKE conditions alone decide.
    if (const auto keys = CustomerSearchKeys::Of(m_db.dialect(), SqlDialect::turkishUpper(text), upperTrimmed, upperTrimmed)) {
        // Only a prefilter: the LIKE conditions after the AND still check each candidate. It
        // stands before them in the statement, so its binds must also come first in the list.
        candidates = QStringLiteral("C.CST_Sequence IN (") + keys->Sql + QStringLiteral(") AND ");
        binds = keys->Binds;
    }
    // The phone subquery yields one number per customer, the one with the lowest CLI_Sub_Sequence,
    // or null. Searching the numbers through EXISTS keeps a customer with several matching numbers
    // to a single row. When more than kMaxCustomers match, those with the lowest sequences are
    // returned.
    const QString sql =
        QStringLiteral("SELECT C.CST_Sequence, C.CST_Subscriber_Code, C.CST_Name, R.RGN_Description, "
                       "C.CST_Distinc_Address, C.CST_Total_Debit, C.CST_Total_Credit, "
                       "(SELECT L.CLI_Phone_Number FROM CLIDATA L WHERE L.CLI_Customer_Sequence = C.CST_Sequence "
                       "ORDER BY L.CLI_Sub_Sequence LIMIT 1) "
                       "FROM CUSTOMERS C LEFT JOIN REGIONS R ON R.RGN_Code = C.CST_Region_Code "
                       "WHERE C.CST_Record_Type = 0 AND ")
        + candidates + QStringLiteral("(") + match(QStringLiteral("C.CST_Subscriber_Code")) + QStringLiteral(" OR ")
        + match(QStringLiteral("C.CST_Distinc_Address")) + QStringLiteral(" OR ")
        + match(QStringLiteral("C.CST_Path_Defination")) + QStringLiteral(" OR ")
        + match(QStringLiteral("C.CST_Invoice_Address")) + QStringLiteral(" OR ")
        + match(QStringLiteral("C.CST_Name"))
        + QStringLiteral(" OR EXISTS (SELECT 1 FROM CLIDATA P WHERE P.CLI_Customer_Sequence = C.CST_Sequence AND ")
        + SqlDialect::likeClause(QStringLiteral("P.CLI_Phone_Number"))
        + QStringLiteral(")) ORDER BY C.CST_Sequence LIMIT %1").arg(kMaxCustomers);
    // One value for each LIKE in the order they are written: code, three address fields, then name
    // and phone number. Moving a condition above means moving its value here.
    binds << typed << typed << typed << typed << trimmed << trimmed;
    return {sql, binds};
}

std::vector<CustomerSelectorLogic::Row> CustomerSelectorLogic::Search(const QString& text)
{
    const Statement statement = Search_Statement(text);
    QSqlQuery q = m_db.query(statement.Sql, statement.Binds);
    std::vector<Row> rows;
    while (q.next()) {
        Row row;
        row.Sequence = long(q.value(0).toLongLong());
        row.Code = q.value(1).toString();
        row.Name = q.value(2).toString();
        row.Region = q.value(3).toString();
        row.Address = q.value(4).toString();
        // Columns are read by position, so this loop depends on the order of the SELECT list in
        // Search_Statement.
        row.Balance = List_Balance(Money::fromVariant(q.value(5)), Money::fromVariant(q.value(6)), &row.Balance_Colour);
        const QString stored = q.value(7).toString();
        // A customer without a number keeps the row's default phone values.
        if (!stored.isEmpty()) {
            QString digits = ModuleGeneral::Phone_Digits(stored);
            QString formatted;
            row.Phone_Valid = ModuleGeneral::Format_Phone_Number(digits, formatted, m_displayMask, m_validMasks);
            // A number that fits no valid mask is still shown, exactly as stored, with Phone_Valid
            // false.
            row.Phone = row.Phone_Valid ? formatted : stored;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool CustomerSelectorLogic::Load_Customer(long sequence)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Total_Debit, "
                                            "CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"),
                             {qlonglong(sequence)});
    // An unknown customer clears only the balance part; Box_Text and Value are written only when a
    // record is found, and the false result tells the caller so.
    if (!q.next()) {
        Balance_Label.clear();
        Balance_Label_Colour = 0x000000;
        Balance_Visible = false;
        return false;
    }
    Box_Text = q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    Value = long(q.value(0).toLongLong());
    Balance_Label = Label_Balance(Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4)), &Balance_Label_Colour);
    Balance_Visible = true;
    return true;
}

void CustomerSelectorLogic::Set_Value(long value)
{
    // Zero means no customer and resets the fields without a query.
    if (value == 0) {
        Value = 0;
        Box_Text.clear();
        Balance_Label.clear();
        Balance_Visible = false;
        return;
    }
    // Load_Customer sets Value itself on success; for a number without a record, the number is
    // still kept as the value.
    if (!Load_Customer(value))
        Value = value;
}

int CustomerSelectorLogic::Key_Up(int selected, int count)
{
    // Without a selection, moving up selects nothing; the first row stays selected, with no wrap
    // to the end.
    if (selected < 0 || count <= 0)
        return selected;
    return selected > 0 ? selected - 1 : selected;
}

int CustomerSelectorLogic::Key_Down(int selected, int count)
{
    if (count <= 0)
        return selected;
    // Moving down from no selection enters the list at its first row. After that it stops at the
    // end: with 3 rows, 1 becomes 2 and 2 stays 2.
    if (selected < 0)
        return 0;
    return selected < count - 1 ? selected + 1 : selected;
}

/*
 * Loads and stores a customer's card, which is spread over one CUSTOMERS row and up to kPhoneBoxes
 * CLIDATA rows, and supplies the regions and default region for it. Save first makes sure the
 * customer row exists, then writes the card's fields through the same UPDATE for new and known
 * customers, and replaces the phone rows. All of that is committed together at its end.
 */
#include "CustomerCardLogic.h"

#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <QSqlQuery>

namespace CustomerCardLogic {

// Gives nullopt when the customer has no row; NULL columns read as empty text or 0. Phones fill
// the boxes in order without gaps: rows with sub sequences 0 and 2 land in boxes 0 and 1.
std::optional<Card> Load(Database& db, qint32 customer)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT CST_Name, CST_Distinc_Address, CST_Path_Defination, CST_EMail_Address, "
                                          "CST_Notes, CST_TV_Price_Rank, CST_Region_Code, CST_LoyalityId "
                                          "FROM CUSTOMERS WHERE CST_Sequence = ?"),
                           {qlonglong(customer)});
    if (!q.next())
        return std::nullopt;
    Card c;
    c.Name = q.value(0).toString();
    c.Address = q.value(1).toString();
    c.Path = q.value(2).toString();
    c.EMail = q.value(3).toString();
    c.Notes = q.value(4).toString();
    c.Price_Rank = q.value(5).toInt();
    c.Region = q.value(6).toString();
    c.Loyalty_Id = q.value(7).toString();
    q.finish();
    QSqlQuery p = db.query(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ? "
                                          "ORDER BY CLI_Sub_Sequence"),
                           {qlonglong(customer)});
    for (int i = 0; i < kPhoneBoxes && p.next(); ++i)
        c.Phones[size_t(i)] = p.value(0).toString();
    return c;
}

// Returns the customer's number, which a caller passing 0 or less learns only from here. The hook,
// if set, runs inside the transaction ahead of the database steps; an exception from it leaves
// before the commit.
qint32 Save(Database& db, qint32 customer, const Card& card, const QDate& today, const std::function<void()>& hook)
{
    auto step = [&hook] {
        if (hook)
            hook();
    };
    TransactionScope tx(db);
    step();
    // The row is read with the dialect's lock clause, as the UPDATE below relies on it still being
    // there.
    bool exists = false;
    if (customer > 0)
        exists = db.query(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Sequence = ?")
                              + db.dialect().rowLockClause(),
                          {qlonglong(customer)})
                     .next();
    if (!exists) {
        // A positive number without a row is not replaced: the customer is inserted under that
        // very number. Only 0 or less draws a new one.
        if (customer <= 0) {
            step();
            customer = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence")));
        }
        step();
        const QString code = Subscriber_Code(ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Subscriber_Code")));
        step();
        // Sets starting values only. Name, address and the other card fields follow in the UPDATE,
        // which also overwrites the loyalty id and price rank given here.
        db.execute(QStringLiteral(
                       "INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Total_Debit, CST_Total_Credit, "
                       "CST_Common_Sequence, CST_Lat, CST_Lon, CST_Carried_Debit, CST_Carried_Credit, "
                       "CST_Avg_Ordering_Trend, CST_Default_Item, CST_Discount_Ratio_1, CST_Live_Status, "
                       "CST_Card_Type, CST_Last_Action_Date, CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, "
                       "CST_Table_Code, CST_LoyalityId, CST_GL_Account, CST_Use_Invoice, CST_Record_Type, "
                       "CST_TV_Price_Rank, CST_Bad_Fields) "
                       "VALUES (?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, '', '', '', '', '', '', ?, 0, 1, ?)"),
                   {qlonglong(customer), code, db.dialect().bindDate(today), SqlDialect::bindBool(false),
                    QString(32, QLatin1Char('0'))});
    }
    step();
    // Name, address and path lose trailing blanks and are cut to 255 characters, the mail address
    // to 100; the loyalty id is cut to 20 untrimmed. Empty notes are stored as a single blank.
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ?, CST_Distinc_Address = ?, CST_Path_Defination = ?, "
                              "CST_Region_Code = ?, CST_TV_Price_Rank = ?, CST_EMail_Address = ?, CST_Notes = ?, "
                              "CST_LoyalityId = ? WHERE CST_Sequence = ?"),
               {Texts::bound(Texts::rightTrimmed(card.Name).left(255)), Texts::bound(Texts::rightTrimmed(card.Address).left(255)),
                Texts::bound(Texts::rightTrimmed(card.Path).left(255)), Texts::bound(card.Region), card.Price_Rank,
                Texts::bound(Texts::rightTrimmed(card.EMail).left(100)),
                card.Notes.isEmpty() ? QStringLiteral(" ") : card.Notes, Texts::bound(card.Loyalty_Id.left(20)),
                qlonglong(customer)});
    step();
    // Removing the box rows first lets a cleared box lose its number and keeps the inserts below
    // from meeting old rows. Rows with a sub sequence of kPhoneBoxes or more stay untouched.
    db.execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ? AND CLI_Sub_Sequence < ?"),
               {qlonglong(customer), kPhoneBoxes});
    for (int i = 0; i < kPhoneBoxes; ++i) {
        // A box without digits gets no row, yet the others keep their box index as sub sequence.
        const QString digits = ModuleGeneral::Phone_Digits(card.Phones[size_t(i)]);
        if (digits.isEmpty())
            continue;
        step();
        db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                  "VALUES (?, ?, ?)"),
                   {qlonglong(customer), i, digits});
    }
    tx.commit();
    return customer;
}

// Pads to at least four digits and never cuts: 7 gives M.0007, 12345 gives M.12345.
QString Subscriber_Code(long counter)
{
    return QStringLiteral("M.") + QString::number(counter).rightJustified(4, QLatin1Char('0'));
}

// Only this exact marker selects the first region; an empty preference is returned as it is.
QString Default_Region(const QString& preferred, const QString& firstRegion)
{
    return preferred == QLatin1String("NOPREFEREDREGION") ? firstRegion : preferred;
}

// Lists regions without an owner code, each code once. Sorting brings equal codes together, so
// comparing with the last one kept is enough: A, A, B gives A and B, with the description of the
// first A row.
std::vector<Region> Load_Regions(Database& db)
{
    std::vector<Region> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT RGN_Code, RGN_Description FROM REGIONS "
                                          "WHERE RGN_Owner_Code = '' OR RGN_Owner_Code IS NULL ORDER BY RGN_Code"));
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (!out.empty() && out.back().Code == code)
            continue;
        out.push_back({code, q.value(1).toString()});
    }
    return out;
}

} // namespace CustomerCardLogic

/*
 * Builds the card under test on a fresh database and wires it to callbacks that write into the
 * fixture's own members. SetUp creates the card from environment(); a test that needs other
 * settings changes them and replaces card with a newly built one. Afterwards a test can compare
 * routes, totals, journalOpen and recounts with what it expects the card to have reported.
 */
#pragma once

#include "CustomerCardLogic.h"
#include "TestDatabase.h"

#include <QLocale>
#include <memory>
#include <vector>

// A fresh database per engine with a card on it. The books and the routing entry are fakes
// that note what they were asked; the books also note whether the save's journal row was open
// while they ran.
class CustomerCardFixture : public NewDatabaseTest
{
protected:
    struct Route {
        int code;
        long record;
        bool operator==(const Route&) const = default;
    };

    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        card = std::make_unique<CustomerCardLogic>(db(), environment());
    }

    CustomerCardLogic::Environment environment()
    {
        CustomerCardLogic::Environment env;
        env.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        env.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX"), QStringLiteral("XXXXXXXXXX"), QStringLiteral("XXXXXXX")};
        env.Address_Completion = true;
        env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
        env.Today = [this] { return today; };
        // Only the code and the record are noted; the two trailing arguments are dropped.
        env.Message_Routing = [this](int code, long record, int, int) { routes.push_back({code, record}); };
        env.Refresh_Customer_Count = [this] { ++recounts; };
        // Read once, while the environment is built: changing withBooks later has no effect until
        // a new card is made. In contrast, today is read at each call.
        if (withBooks)
            env.Update_Customer_Totals = [this](Database& d, long customer) {
                totals.push_back(customer);
                // Counts through the database handed in by the save, so 1 means that the
                // customer's journal row exists at that moment.
                journalOpen.push_back(d.scalar(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL WHERE TRC_Operation = 9999 "
                                                              "AND TRC_Operand = ?"),
                                               {qlonglong(customer)})
                                          .toInt());
            };
        return env;
    }

    int count(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds).toInt(); }
    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }

    // A stored customer with a name and numbers, as another card would have saved it.
    void storeCustomer(long sequence, const QString& name, const QStringList& numbers = {})
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code) "
                                    "VALUES (?, ?, ?, '.001')"),
                     {qlonglong(sequence), QStringLiteral("K%1").arg(sequence), name});
        // Sub-sequences start at 0; an empty list stores a customer without numbers.
        for (int i = 0; i < numbers.size(); ++i)
            db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "VALUES (?, ?, ?)"),
                         {qlonglong(sequence), i, numbers[i]});
    }

    QDate today = QDate(2026, 3, 14);
    bool withBooks = true;
    std::vector<Route> routes;
    std::vector<long> totals;
    std::vector<int> journalOpen;
    int recounts = 0;
    // Declared last, so it is destroyed before the vectors that its callbacks write to.
    std::unique_ptr<CustomerCardLogic> card;
};

/*
 * Base for the accounting tests. SetUp fills `env`, whose callbacks append to `routes` and
 * `logged`, so a test can compare what the accounting code announced. Tests seed rows with the
 * small writers, post an order through saveOrder or saveOrderOn, and check the outcome with the
 * scalar readers and voucherLines. The helpers work on the fixture's own connection, except
 * saveOrderOn, which takes the connection to post on.
 */
#pragma once

#include "JournalLines.h"
#include "ModuleAccounting.h"
#include "MoneyOf.h"
#include "OrderRows.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <vector>

// A fresh database per engine, the books' environment with a routing entry and a log that
// note what they were given, and writers of the rows the books read.
class BooksFixture : public NewDatabaseTest
{
protected:
    // Keeps the first two callback arguments and drops the other two. The defaulted comparison
    // lets a test compare whole vectors of routes.
    struct Route {
        int code;
        long record;
        bool operator==(const Route&) const = default;
    };

    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before going on. Derived fixtures need the same check.
        if (IsSkipped())
            return;
        // Both callbacks capture the fixture, so a copy of `env` must not be called after the test
        // has ended.
        env.Message_Routing = [this](int code, long record, int, int) { routes.push_back({code, record}); };
        env.Write_Log = [this](const QString& place, long, const QString&) { logged.push_back(place); };
        env.Pay_Type_Names = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki")};
        env.Stock_Type_Names[0] = QStringLiteral("Satış Hareketi");
        env.Stock_Type_Names[1] = QStringLiteral("Stok Çıkış fişi");
        env.Stock_Type_Names[2] = QStringLiteral("Stok Giriş Fişi ");
        env.Stock_Type_Names[3] = QStringLiteral("İade (Depodan) Fişi");
        env.Stock_Type_Names[4] = QStringLiteral("İade (Depoya) Fişi");
    }

    // The connected database's dialect decides how a day is bound, so the SQL in the tests can
    // stay the same for each engine.
    QVariant date(const QDate& d) { return db().dialect().bindDate(d); }

    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }
    // A null result reads as 0, since that is what QVariant::toInt gives for it.
    int count(const QString& sql, const QVariantList& binds = {}) { return value(sql, binds).toInt(); }
    Money money(const QString& sql, const QVariantList& binds = {}) { return Money::fromVariant(value(sql, binds)); }

    // The running totals start at 0 even when carried amounts are given. A test that expects a
    // total after a posting has to count the carried part in: carried credit 4 and a collection of
    // 50 are expected as 54 in CaseEditTest.
    void customer(long sequence, Money carriedDebit = {}, Money carriedCredit = {})
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Carried_Debit, CST_Carried_Credit, "
                                    "CST_Total_Debit, CST_Total_Credit, CST_Live_Status, CST_Avg_Ordering_Trend, "
                                    "CST_Last_Action_Date) VALUES (?, ?, ?, ?, 0, 0, 1, 0, ?)"),
                     {qlonglong(sequence), QStringLiteral("Müşteri %1").arg(sequence), carriedDebit.toVariant(),
                      carriedCredit.toVariant(), date(QDate(1900, 1, 1))});
    }
    // A second call for the same sequence only moves the employee to another warehouse; the name
    // and the porter flag stay.
    void employee(long sequence, long warehouse)
    {
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Associated_Warehouse) "
                                    "VALUES (?, ?, 1, ?) ON CONFLICT (EMP_Sequence) DO UPDATE SET "
                                    "EMP_Associated_Warehouse = excluded.EMP_Associated_Warehouse"),
                     {qlonglong(sequence), QStringLiteral("Kurye %1").arg(sequence), qlonglong(warehouse)});
    }
    void item(long sequence, Money price = {}, double vat = 0, bool included = true, int depositType = 0, long mirror = 0)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                    "ITM_VAT_Ratio, ITM_VAT_Included, ITM_Deposit_Type, ITM_Deposit_Mirror) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), QStringLiteral("S%1").arg(sequence), QStringLiteral("Ürün %1").arg(sequence),
                      price.toVariant(), vat, included ? 1 : 0, depositType, qlonglong(mirror)});
    }

    using OrderLine = Order_Row_Line;
    // A stored order whose header totals are the sums of its lines.
    void order(long sequence, long customerKey, const QDate& day, int status, const std::vector<OrderLine>& lines = {},
               long courier = 0, bool collected = false, Money collectedAmount = {})
    {
        // The braces fill the row by position, so this order must follow the field order of the
        // row type in OrderRows.h.
        Write_Order_Row(db(), {sequence, customerKey, day, status, lines, courier, collected, collectedAmount});
    }
    // Adds one row per call, so an order paid in several ways takes several calls.
    void payment(long orderKey, int payType, Money amount)
    {
        db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, ?, ?)"),
                     {qlonglong(orderKey), payType, amount.toVariant()});
    }

public:
    // One journal line as the tests compare it.
    using Line = Journal_Line;

protected:
    std::vector<Line> voucherLines(long voucher) { return Read_Journal_Lines(db(), voucher); }

    // The order save's posting bracket: voucher, then fiche with the new voucher number, both
    // stored in the header, inside journal operation 2008 and one transaction.
    struct Posted {
        long voucher;
        long fiche;
    };
    Posted saveOrder(long orderKey, int status, Money collected = Money::fromInt(-1))
    {
        return saveOrderOn(db(), orderKey, status, collected);
    }
    // The same on another connection, as another workstation saves.
    Posted saveOrderOn(Database& on, long orderKey, int status, Money collected = Money::fromInt(-1))
    {
        TransactionScope tx(on);
        // The new status is stored first, so the posting calls below find it in the header when
        // they read the order on this connection.
        on.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ? WHERE ORH_Sequence = ?"), {status, qlonglong(orderKey)});
        ModuleCheckIntegrations::Begin_Operation(on, ModuleCheckIntegrations::Order_Postings, orderKey);
        // The voucher comes before the fiche because the fiche call takes its number. The header
        // is updated last, when both numbers are known.
        const long voucher = ModuleAccounting::Post_Order_Vouchers(on, env, orderKey, status, collected);
        const long fiche = ModuleAccounting::Create_Order_Stock_Fiche(on, env, orderKey, status, voucher);
        on.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ?, ORH_Stock_Fiche = ? WHERE ORH_Sequence = ?"),
                   {qlonglong(voucher), qlonglong(fiche), qlonglong(orderKey)});
        // Closes the operation with the same kind and key it was opened with, still inside the
        // transaction, so the bracket and the postings are committed together.
        ModuleCheckIntegrations::End_Operation(on, ModuleCheckIntegrations::Order_Postings, orderKey);
        tx.commit();
        return {voucher, fiche};
    }

    ModuleAccounting::Environment env;
    // Both lists grow over the whole test. Clear them between steps to see only what the last step
    // reported.
    std::vector<Route> routes;
    std::vector<QString> logged;
};

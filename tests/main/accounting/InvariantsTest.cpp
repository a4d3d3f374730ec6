#include "BooksFixture.h"

#include "Database.h"

#include <QRandomGenerator>
#include <map>
#include <set>

namespace {

using namespace ModuleAccounting;
using namespace ModuleCheckIntegrations;

// A generated history of order saves at every status, re-saves, stock fiches of types 1 to 7
// and deletions of both, written the way their editors do; then the books' invariants over
// everything that is left.
class InvariantsTest : public BooksFixture
{
protected:
    QRandomGenerator rng{20260314};

    Money cents(int low, int high) { return Money::fromUnits(qint64(rng.bounded(low, high)) * 100); }

    void setUpWorld()
    {
        for (long c = 1; c <= 6; ++c)
            customer(c, cents(0, 5000), cents(0, 5000));
        for (long e = 1; e <= 3; ++e)
            employee(e, e == 3 ? 0 : e + 1);
        item(20, M("7.5"), 18, true);
        item(21, M("4"), 8, false);
        for (long i = 1; i <= 6; ++i)
            item(i, {}, 0, true, i % 2, i % 2 ? 20 + i % 4 / 2 : 0);
    }

    void newOrder(long key, const QDate& day)
    {
        std::vector<OrderLine> lines;
        const int n = rng.bounded(0, 4);
        for (int i = 0; i < n; ++i) {
            const Money total = cents(1, 30000);
            lines.push_back({long(rng.bounded(1, 7)), total, (total * (18.0 / 118.0)).roundHalfUp2(),
                             double(rng.bounded(1, 4)), double(rng.bounded(0, 3))});
        }
        // Collected equals the sum of the positive payment rows, as the order save keeps it.
        Money collected;
        std::set<int> types;
        for (int i = rng.bounded(0, 3); i > 0; --i)
            types.insert(rng.bounded(0, 9));
        for (int type : types) {
            const Money paid = rng.bounded(4) == 0 ? Money() : cents(1, 20000);
            payment(key, type, paid);
            collected += paid;
        }
        order(key, rng.bounded(1, 7), day, 0, lines, rng.bounded(0, 4), !collected.isZero(), collected);
    }

    void deleteOrder(long key)
    {
        const long customerKey = value(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(key)}).toLongLong();
        TransactionScope tx(db());
        Begin_Operation(db(), Account_Change, customerKey);
        QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                 {qlonglong(key)});
        ASSERT_TRUE(h.next());
        const QVariant voucher = h.value(0), fiche = h.value(1);
        h.finish();
        db().execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {voucher});
        db().execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {fiche});
        db().execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {fiche});
        for (const char* table : {"DELETE FROM ORDERS_D WHERE ORD_Sequence = ?", "DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?",
                                  "DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"})
            db().execute(QString::fromUtf8(table), {qlonglong(key)});
        Update_Customer_Totals(db(), env, customerKey);
        End_Operation(db(), Account_Change, customerKey);
        tx.commit();
    }

    void newStockFiche(long key)
    {
        TransactionScope tx(db());
        const int type = rng.bounded(1, 8);
        Money vat, grand;
        const int n = rng.bounded(0, 4);
        for (int i = 1; i <= n; ++i) {
            const Money total = cents(1, 20000), lineVat = (total * (8.0 / 108.0)).roundHalfUp2();
            vat += lineVat;
            grand += total;
            db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Total_VAT, "
                                        "STD_Total_Price, STD_Operand, STD_IsMirror) VALUES (?, ?, ?, ?, ?, 1, 0)"),
                         {qlonglong(key), i, rng.bounded(1, 7), lineVat.toVariant(), total.toVariant()});
        }
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, STH_Total_Net, "
                                    "STH_Total_VAT, STH_Grand_Total, STH_Voucher_Sequence, STH_Source_Order) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                     {qlonglong(key), type, rng.bounded(1, 7), date(QDate(2026, 2, 1)), (grand - vat).toVariant(),
                      vat.toVariant(), grand.toVariant()});
        Begin_Operation(db(), Stock_Fiche_Second, key);
        const long voucher = Post_Stock_Fiche_Vouchers(db(), env, key);
        db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Voucher_Sequence = ? WHERE STH_Sequence = ?"),
                     {qlonglong(voucher), qlonglong(key)});
        End_Operation(db(), Stock_Fiche_Second, key);
        tx.commit();
    }

    void deleteStockFiche(long key)
    {
        const long account = value(QStringLiteral("SELECT STH_Account FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(key)}).toLongLong();
        TransactionScope tx(db());
        Begin_Operation(db(), Account_Change, account);
        db().execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = (SELECT STH_Voucher_Sequence FROM STOCKS_H "
                                    "WHERE STH_Sequence = ?)"),
                     {qlonglong(key)});
        db().execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(key)});
        db().execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(key)});
        Update_Customer_Totals(db(), env, account);
        End_Operation(db(), Account_Change, account);
        tx.commit();
    }
};

TEST_P(InvariantsTest, TheBooksHoldOverAGeneratedHistory)
{
    setUpWorld();
    std::vector<long> orders, fiches;
    long nextOrder = 1, nextFiche = 100000;
    const int statuses[] = {0, 1, 7, 8, 8, 8, 9};
    for (int step = 0; step < 120; ++step) {
        const int what = rng.bounded(10);
        if (what < 4 || orders.empty()) {
            const long key = nextOrder++;
            newOrder(key, QDate(2026, 1, 1).addDays(rng.bounded(60)));
            orders.push_back(key);
            saveOrder(key, statuses[rng.bounded(7)]);
        } else if (what < 7) {
            saveOrder(orders[rng.bounded(qsizetype(orders.size()))], statuses[rng.bounded(7)]);
        } else if (what == 7) {
            const size_t i = rng.bounded(qsizetype(orders.size()));
            deleteOrder(orders[i]);
            orders.erase(orders.begin() + qsizetype(i));
        } else if (what == 8 || fiches.empty()) {
            newStockFiche(nextFiche);
            fiches.push_back(nextFiche++);
        } else {
            const size_t i = rng.bounded(qsizetype(fiches.size()));
            deleteStockFiche(fiches[i]);
            fiches.erase(fiches.begin() + qsizetype(i));
        }
    }
    ASSERT_GT(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Status = 8")), 3);

    // Every voucher balances, each line fills at most one side and none is NULL, lines run 1..k.
    std::map<long, std::vector<std::tuple<int, Money, Money>>> vouchers;
    QSqlQuery v = db().query(QStringLiteral("SELECT VCH_Sequence, VCH_Sub_Sequence, VCH_Debit, VCH_Credit FROM VOUCHERS "
                                            "ORDER BY VCH_Sequence, VCH_Sub_Sequence"));
    while (v.next()) {
        EXPECT_FALSE(v.value(2).isNull() || v.value(3).isNull());
        vouchers[long(v.value(0).toLongLong())].emplace_back(v.value(1).toInt(), Money::fromVariant(v.value(2)),
                                                            Money::fromVariant(v.value(3)));
    }
    v.finish();
    ASSERT_FALSE(vouchers.empty());
    for (const auto& [number, lines] : vouchers) {
        SCOPED_TRACE(number);
        Money debit, credit;
        int expectedSub = 0;
        for (const auto& [sub, d, c] : lines) {
            EXPECT_EQ(sub, ++expectedSub);
            EXPECT_TRUE(d.isZero() || c.isZero());
            debit += d;
            credit += c;
        }
        EXPECT_EQ(debit, credit);
    }

    // A customer's totals are the carried values plus the sums of their lines.
    QSqlQuery c = db().query(QStringLiteral("SELECT CST_Sequence, CST_Carried_Debit, CST_Carried_Credit, CST_Total_Debit, "
                                            "CST_Total_Credit FROM CUSTOMERS"));
    while (c.next()) {
        const long key = long(c.value(0).toLongLong());
        SCOPED_TRACE(key);
        Money debit = Money::fromVariant(c.value(1)), credit = Money::fromVariant(c.value(2));
        QSqlQuery l = db().query(QStringLiteral("SELECT VCH_Debit, VCH_Credit FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' "
                                                "AND VCH_Relevant_ID = ?"),
                                 {qlonglong(key)});
        while (l.next()) {
            debit += Money::fromVariant(l.value(0));
            credit += Money::fromVariant(l.value(1));
        }
        EXPECT_EQ(Money::fromVariant(c.value(3)), debit);
        EXPECT_EQ(Money::fromVariant(c.value(4)), credit);
    }
    c.finish();

    // One voucher and one stock fiche per delivered order with lines and none otherwise; the
    // fiche copies the order's totals, which are the sums of the order's own lines.
    for (long key : orders) {
        SCOPED_TRACE(key);
        QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Status, ORH_Voucher_Sequence, ORH_Stock_Fiche, ORH_Grand_Total "
                                                "FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                 {qlonglong(key)});
        ASSERT_TRUE(h.next());
        const bool delivered = h.value(0).toInt() == 8;
        const long voucher = long(h.value(1).toLongLong()), fiche = long(h.value(2).toLongLong());
        const Money grand = Money::fromVariant(h.value(3));
        h.finish();
        const int lines = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(key)});
        EXPECT_EQ(voucher > 0, delivered);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS WHERE VCH_Source_Record_Type = 'ORDERS' "
                                       "AND VCH_Source_Record_Sequence = ?"),
                        {qlonglong(key)}),
                  delivered ? 1 : 0);
        const int fiches = count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Source_Order = ?"), {qlonglong(key)});
        EXPECT_EQ(fiches, delivered && lines > 0 ? 1 : 0);
        EXPECT_EQ(fiche > 0, delivered && lines > 0);
        if (fiche > 0) {
            EXPECT_EQ(value(QStringLiteral("SELECT STH_Voucher_Sequence FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)}).toLongLong(),
                      voucher);
            EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)}), grand);
            EXPECT_EQ(money(QStringLiteral("SELECT SUM(STD_Total_Price) FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Operand = -1"),
                            {qlonglong(fiche)}),
                      grand);
        }
    }
    // Stock fiches of types 1 to 7: header totals are the sums of the lines, and one voucher each.
    for (long key : fiches) {
        SCOPED_TRACE(key);
        EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(key)}),
                  money(QStringLiteral("SELECT COALESCE(SUM(STD_Total_Price), 0) FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(key)}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS WHERE VCH_Source_Record_Type = 'STOCKS' "
                                       "AND VCH_Source_Record_Sequence = ?"),
                        {qlonglong(key)}),
                  1);
    }
    // Nothing outlives its source; the journal is empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Source_Record_Type = 'ORDERS' AND NOT EXISTS "
                                   "(SELECT 1 FROM ORDERS_H WHERE ORH_Sequence = VCH_Source_Record_Sequence AND ORH_Status = 8)")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Type = 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM ORDERS_H WHERE ORH_Sequence = STH_Source_Order AND ORH_Stock_Fiche = STH_Sequence)")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);
}

ORDOLIN_ENGINE_TESTS(InvariantsTest);

} // namespace

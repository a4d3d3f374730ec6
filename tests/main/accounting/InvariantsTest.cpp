/*
 * Generates a repeatable random history of orders, stock fiches and cash movements and checks
 * accounting rules over whatever is left of it. The history goes through the order save, the
 * voucher posting and the cash editor, while the fixture keeps the keys of the surviving records
 * for the checks to walk through. The first test checks vouchers, customer totals and the links
 * between records; the second compares the cash list and two reports with sums it queries from
 * VOUCHERS itself. Each draw shifts all later ones, so a change to the generator gives a different
 * history, and some assertions only make sure that it is rich enough.
 */
#include "BooksFixture.h"

#include "CaseEditLogic.h"
#include "CaseListLogic.h"
#include "Database.h"
#include "ModuleSequencer.h"
#include "ReportCentreLogic.h"
#include "ReportTable.h"

#include <QRandomGenerator>
#include <map>
#include <set>

namespace {

using namespace ModuleAccounting;
using namespace ModuleCheckIntegrations;

// A generated history of order saves at every status, re-saves, stock fiches of types 1 to 7,
// cash movements of every operation in the central and the employees' boxes, and deletions of
// all three, written the way their editors do; then the books' invariants over everything
// that is left.
class InvariantsTest : public BooksFixture
{
protected:
    // The seed is fixed, so a failure comes back on the next run and the key in the trace can be
    // looked up again.
    QRandomGenerator rng{20260314};

    // The upper bound is exclusive: cents(0, 5000) gives 0 to 4999. Multiplying by 100 keeps every
    // amount a multiple of 100 units, so a draw of 123 becomes 12300.
    Money cents(int low, int high) { return Money::fromUnits(qint64(rng.bounded(low, high)) * 100); }

    void setUpWorld()
    {
        ModuleSequencer::Check_Sequencer(db());
        CaseEditLogic::Environment e;
        e.Db = &db();
        e.Books = env;
        // The editor reports its saves through this callback; nothing listens here, but it has to
        // be callable.
        e.Message_Routing = [](int, long, int, int) {};
        e.Auto_Assigned_Account = 1;
        cash = std::make_unique<CaseEditLogic>(e);
        // The opening amounts are drawn for both sides, so the later check on totals also covers
        // what was carried over.
        for (long c = 1; c <= 6; ++c)
            customer(c, cents(0, 5000), cents(0, 5000));
        for (long e = 1; e <= 3; ++e)
            employee(e, e == 3 ? 0 : e + 1);
        item(20, M("7.5"), 18, true);
        item(21, M("4"), 8, false);
        // Odd items refer to item 20 or 21 and even ones to none. The operators run left to right:
        // item 3 gives 3 % 4 = 3, then 3 / 2 = 1, so 21, while items 1 and 5 give 20.
        for (long i = 1; i <= 6; ++i)
            item(i, {}, 0, true, i % 2, i % 2 ? 20 + i % 4 / 2 : 0);
    }

    void newOrder(long key, const QDate& day)
    {
        std::vector<OrderLine> lines;
        // Zero to three lines. An order without lines is wanted, because its delivery makes a
        // voucher but no stock fiche.
        const int n = rng.bounded(0, 4);
        for (int i = 0; i < n; ++i) {
            const Money total = cents(1, 30000);
            // The tax is taken out of a total that includes it, so 118.00 holds 18.00. The item is
            // one of 1 to 6.
            lines.push_back({long(rng.bounded(1, 7)), total, (total * (18.0 / 118.0)).roundHalfUp2(),
                             double(rng.bounded(1, 4)), double(rng.bounded(0, 3))});
        }
        // Collected equals the sum of the positive payment rows, as the order save keeps it.
        Money collected;
        // A set, so that the same type drawn twice gives a single payment row.
        std::set<int> types;
        for (int i = rng.bounded(0, 3); i > 0; --i)
            types.insert(rng.bounded(0, 9));
        for (int type : types) {
            // About one payment in four is zero. Its row is still written but adds nothing to the
            // collected sum.
            const Money paid = rng.bounded(4) == 0 ? Money() : cents(1, 20000);
            payment(key, type, paid);
            collected += paid;
        }
        // The collected flag and amount both come from the rows above, so they cannot disagree.
        // The status is set afterwards, when the caller runs saveOrder.
        order(key, rng.bounded(1, 7), day, 0, lines, rng.bounded(0, 4), !collected.isZero(), collected);
    }

    void deleteOrder(long key)
    {
        // Read before anything is deleted, as the customer is needed for the totals at the end and
        // the order row is gone by then.
        const long customerKey = value(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(key)}).toLongLong();
        TransactionScope tx(db());
        // Begin_Operation and End_Operation must be paired with the same key inside the
        // transaction; the first test ends by expecting TRNSCONTROL to be empty.
        Begin_Operation(db(), Account_Change, customerKey);
        QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                 {qlonglong(key)});
        ASSERT_TRUE(h.next());
        const QVariant voucher = h.value(0), fiche = h.value(1);
        // The two numbers are copied first, then the select is closed so that it is not left open
        // while the same connection deletes.
        h.finish();
        // An undelivered order has no voucher number above 0, so the deletes by voucher and fiche
        // find nothing and do no harm.
        db().execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {voucher});
        db().execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {fiche});
        db().execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {fiche});
        for (const char* table : {"DELETE FROM ORDERS_D WHERE ORD_Sequence = ?", "DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?",
                                  "DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"})
            db().execute(QString::fromUtf8(table), {qlonglong(key)});
        // Runs after the deletes, so that the totals no longer include the lines of this order.
        Update_Customer_Totals(db(), env, customerKey);
        End_Operation(db(), Account_Change, customerKey);
        tx.commit();
    }

    void newStockFiche(long key)
    {
        TransactionScope tx(db());
        const int type = rng.bounded(1, 8);
        Money vat, grand;
        // A fiche may have no lines. Its header totals are then zero, and it is still expected to
        // get a voucher.
        const int n = rng.bounded(0, 4);
        for (int i = 1; i <= n; ++i) {
            // Again a share of an inclusive total: 108.00 holds 8.00. The header below adds up the
            // rounded line amounts, so header and lines agree to the cent.
            const Money total = cents(1, 20000), lineVat = (total * (8.0 / 108.0)).roundHalfUp2();
            vat += lineVat;
            grand += total;
            db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Total_VAT, "
                                        "STD_Total_Price, STD_Operand, STD_IsMirror) VALUES (?, ?, ?, ?, ?, 1, 0)"),
                         {qlonglong(key), i, rng.bounded(1, 7), lineVat.toVariant(), total.toVariant()});
        }
        // The header goes in with voucher 0 and gets its number after posting. The date lies
        // within the range the second test reports on, and source order 0 keeps these fiches apart
        // from those made by order saves.
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, STH_Total_Net, "
                                    "STH_Total_VAT, STH_Grand_Total, STH_Voucher_Sequence, STH_Source_Order) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                     {qlonglong(key), type, rng.bounded(1, 7), date(QDate(2026, 2, 1)), (grand - vat).toVariant(),
                      vat.toVariant(), grand.toVariant()});
        Begin_Operation(db(), Stock_Fiche_Second, key);
        // Posting receives only the key, so lines and header have to be in the database before
        // this call.
        const long voucher = Post_Stock_Fiche_Vouchers(db(), env, key);
        db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Voucher_Sequence = ? WHERE STH_Sequence = ?"),
                     {qlonglong(voucher), qlonglong(key)});
        End_Operation(db(), Stock_Fiche_Second, key);
        tx.commit();
    }

    // A movement as the editor saves it: every operation in the central box, 01, 02 and 05 in
    // an employee's box; now and then without a customer.
    struct Cash_Move {
        long voucher;
        int operation;
        long box;
        // The employee named in the movement, which is independent of the box it was entered in.
        long employee;
    };
    void newMovement()
    {
        static const int employeeOps[] = {1, 2, 5};
        CaseEditLogic::Movement m;
        m.Voucher = cash->New_Voucher_Number();
        // Sixty days from 1 January reach to 1 March, so movements fall before, inside and after
        // the range of the second test.
        m.Date = QDate(2026, 1, 1).addDays(rng.bounded(60));
        // Half of the movements go to box 0, the central one, and the rest to the boxes of
        // employees 1 to 3.
        m.Box = rng.bounded(2) == 0 ? 0 : rng.bounded(1, 4);
        // The central box takes the operations in turn, so that every one is in the history.
        m.Operation = m.Box == 0 ? 1 + int(centralMoves++ % 7) : employeeOps[rng.bounded(3)];
        m.Pay_Type = rng.bounded(0, 3);
        // A draw of 0 stands for a movement without a customer.
        m.Customer = rng.bounded(0, 7);
        m.Employee = rng.bounded(1, 4);
        m.Statement = QStringLiteral("Hareket %1").arg(m.Voucher);
        // Gives texts from 0.01 to 4999.99. QString::number writes a point whatever the locale,
        // and the editor has to parse it.
        m.Amount_Text = QString::number(double(rng.bounded(1, 500000)) / 100, 'f', 2);
        // A failed assertion leaves only this helper. The history goes on, the test counts as
        // failed, and the movement is not added to the list.
        ASSERT_TRUE(cash->Save_CaseRecord(m).ok()) << m.Voucher;
        moves.push_back({m.Voucher, m.Operation, m.Box, m.Employee});
    }
    void deleteMovement()
    {
        // Needs at least one movement; the caller turns the step into a new movement when the list
        // is empty.
        const size_t i = rng.bounded(qsizetype(moves.size()));
        ASSERT_TRUE(cash->Delete_CaseRecord(moves[i].voucher, 0).ok());
        moves.erase(moves.begin() + qsizetype(i));
    }

    void generateHistory()
    {
        setUpWorld();
        // Both counters only go up, so the key of a deleted record is never used again and
        // leftovers cannot hide behind a new one.
        long nextOrder = 1, nextFiche = 100000;
        // Three of the seven entries are 8, so delivered orders are frequent and re-saves often
        // move an order into or out of delivery.
        const int statuses[] = {0, 1, 7, 8, 8, 8, 9};
        for (int step = 0; step < 160; ++step) {
            // Of the values 0 to 13, 0 to 3 add an order, 4 to 6 save one again, 7 deletes one, 8
            // adds a stock fiche, 9 deletes one, 10 to 12 add a movement and 13 deletes one. When
            // there is nothing to save again or delete, the step adds a record instead.
            const int what = rng.bounded(14);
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
                // The key leaves the list together with the record, because the checks treat every
                // key in it as existing.
                orders.erase(orders.begin() + qsizetype(i));
            } else if (what == 8 || (what == 9 && fiches.empty())) {
                newStockFiche(nextFiche);
                fiches.push_back(nextFiche++);
            } else if (what == 9) {
                const size_t i = rng.bounded(qsizetype(fiches.size()));
                deleteStockFiche(fiches[i]);
                fiches.erase(fiches.begin() + qsizetype(i));
            } else if (what < 13 || moves.empty()) {
                newMovement();
            } else {
                deleteMovement();
            }
        }
    }

    std::unique_ptr<CaseEditLogic> cash;
    // Keys of the records that still exist. Only fiches written directly are listed; those made by
    // order saves are found through their order.
    std::vector<long> orders, fiches;
    std::vector<Cash_Move> moves;
    // Counts only movements in the central box: the first gets operation 1, the seventh 7 and the
    // eighth 1 again.
    unsigned centralMoves = 0;

    void deleteStockFiche(long key)
    {
        const long account = value(QStringLiteral("SELECT STH_Account FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(key)}).toLongLong();
        TransactionScope tx(db());
        Begin_Operation(db(), Account_Change, account);
        // The voucher number is looked up in the header, so the header has to be deleted after the
        // voucher.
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
    generateHistory();
    // A history with hardly any deliveries or movements would pass the checks below without
    // testing much.
    ASSERT_GT(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Status = 8")), 3);
    ASSERT_GT(moves.size(), 10u);

    // Every voucher balances, each line fills at most one side and none is NULL, lines run 1..k.
    std::map<long, std::vector<std::tuple<int, Money, Money>>> vouchers;
    // The order by line number matters, since the lines are later compared with a running count.
    QSqlQuery v = db().query(QStringLiteral("SELECT VCH_Sequence, VCH_Sub_Sequence, VCH_Debit, VCH_Credit FROM VOUCHERS "
                                            "ORDER BY VCH_Sequence, VCH_Sub_Sequence"));
    while (v.next()) {
        // Checked on the raw values, before they are converted to amounts.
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
            // The counter starts at 1 for every voucher, so a gap, a duplicate or a voucher that
            // begins at 2 fails here.
            EXPECT_EQ(sub, ++expectedSub);
            // A line with zero on both sides passes; one with amounts on both does not.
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
        // Starts from the carried amounts and adds the lines on top, without using the stored
        // totals that are under test.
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
        // Delivery alone decides about the voucher, while a fiche also needs lines: a delivered
        // order with no lines has one voucher and no fiche.
        EXPECT_EQ(voucher > 0, delivered);
        // A voucher has several lines, so distinct numbers are counted. A second save that added a
        // voucher instead of replacing the old one would give 2.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS WHERE VCH_Source_Record_Type = 'ORDERS' "
                                       "AND VCH_Source_Record_Sequence = ?"),
                        {qlonglong(key)}),
                  delivered ? 1 : 0);
        // This local count hides the fixture's list of the same name until the end of the loop
        // body.
        const int fiches = count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Source_Order = ?"), {qlonglong(key)});
        EXPECT_EQ(fiches, delivered && lines > 0 ? 1 : 0);
        EXPECT_EQ(fiche > 0, delivered && lines > 0);
        if (fiche > 0) {
            EXPECT_EQ(value(QStringLiteral("SELECT STH_Voucher_Sequence FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)}).toLongLong(),
                      voucher);
            EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)}), grand);
            // Only lines with operand -1 are summed, so a line written with another sign makes the
            // sum fall short of the order's total.
            EXPECT_EQ(money(QStringLiteral("SELECT SUM(STD_Total_Price) FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Operand = -1"),
                            {qlonglong(fiche)}),
                      grand);
        }
    }
    // Stock fiches of types 1 to 7: header totals are the sums of the lines, and one voucher each.
    for (long key : fiches) {
        SCOPED_TRACE(key);
        // COALESCE is needed for a fiche without lines, where SUM gives NULL but the header holds
        // zero.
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
    // The link is checked both ways. A fiche left over from an earlier save would still name its
    // order, but the order would point to another one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Type = 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM ORDERS_H WHERE ORH_Sequence = STH_Source_Order AND ORH_Stock_Fiche = STH_Sequence)")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);
}

// The cash book and the cash and VAT reports over the same kind of history, each checked
// against sums of the journal taken apart from them.
TEST_P(InvariantsTest, TheCashBookAndReportsAddUpOverAGeneratedHistory)
{
    generateHistory();
    // The range begins and ends inside the sixty generated days, so there is something to carry
    // forward and something to leave out.
    const QDate from(2026, 1, 15), to(2026, 2, 15);
    struct Sums {
        Money debit, credit;
        int lines = 0;
    };
    // An empty selection gives zeros through COALESCE, so boxes without lines need no special
    // case.
    auto sums = [this](const QString& where, const QVariantList& binds) {
        QSqlQuery q = db().query(QStringLiteral("SELECT COALESCE(SUM(VCH_Debit), 0), COALESCE(SUM(VCH_Credit), 0), COUNT(*) "
                                                "FROM VOUCHERS WHERE ")
                                     + where,
                                 binds);
        Sums out;
        if (q.next()) {
            out.debit = Money::fromVariant(q.value(0));
            out.credit = Money::fromVariant(q.value(1));
            out.lines = q.value(2).toInt();
        }
        return out;
    };
    // A text that cannot be read fails the test and counts as zero, so the remaining comparisons
    // still run.
    auto amount = [](const QString& text) {
        const std::optional<Money> m = CaseEditLogic::Parse_Amount(text);
        EXPECT_TRUE(m.has_value()) << text.toStdString();
        return m.value_or(Money());
    };

    // Per box and pay type: DEVREDEN and GÜN TOPLAMI are the journal's sums before and in the
    // range, and BAKİYE shows their sum on the side it falls, unsigned.
    int listed = 0;
    for (long box = 0; box <= 3; ++box) {
        // X leaves the pay type open, which is why the condition is added to the query only for
        // the other codes.
        for (const char* pay : {"X", "0", "1", "2", "7"}) {
            SCOPED_TRACE(QStringLiteral("box %1 pay %2").arg(box).arg(QLatin1String(pay)).toStdString());
            const QString code = QString::fromLatin1(pay);
            QString where = QStringLiteral("VCH_Relevant_Type = 'EMPLOYEE' AND VCH_Relevant_ID = ?");
            QVariantList binds{qlonglong(box)};
            if (code != QLatin1String("X")) {
                where += QStringLiteral(" AND VCH_Payment_Type = ?");
                binds << code.toInt();
            }
            // Strictly before the first day, while the next sum includes both end days; no line is
            // counted twice or lost between them.
            const Sums carried = sums(where + QStringLiteral(" AND VCH_Date < ?"), binds + QVariantList{date(from)});
            const Sums day = sums(where + QStringLiteral(" AND VCH_Date >= ? AND VCH_Date <= ?"),
                                  binds + QVariantList{date(from), date(to)});
            const CaseListLogic::Listing l = CaseListLogic::Load_Case_List(db(), CaseListLogic::kListRange, box, from, to, code);
            // Stops here if rows are missing, because the code below takes the first, the last but
            // one and the last by position.
            ASSERT_GE(l.rows.size(), 5u);
            const QStringList& dev = l.rows.front().cells;
            const QStringList& gun = l.rows[l.rows.size() - 2].cells;
            const QStringList& bak = l.rows.back().cells;
            EXPECT_EQ(dev[3], QStringLiteral("DEVREDEN"));
            EXPECT_EQ(gun[3], QStringLiteral("GÜN TOPLAMI"));
            EXPECT_EQ(bak[3], QStringLiteral("BAKİYE"));
            EXPECT_EQ(amount(dev[4]), carried.debit);
            EXPECT_EQ(amount(dev[5]), carried.credit);
            EXPECT_EQ(amount(gun[4]), day.debit);
            EXPECT_EQ(amount(gun[5]), day.credit);
            EXPECT_EQ(l.lines, day.lines);
            Money lineDebits, lineCredits;
            for (const auto& r : l.rows)
                if (r.kind == CaseListLogic::Row_Kind::Line) {
                    // Adds up the single lines as well, so the day total is checked against the
                    // rows shown and not only against the database.
                    lineDebits += amount(r.cells[4]);
                    lineCredits += amount(r.cells[5]);
                }
            EXPECT_EQ(lineDebits, day.debit);
            EXPECT_EQ(lineCredits, day.credit);
            // With 100 debit and 40 credit carried and 10 debit and 90 credit in the range, this
            // is 110 - 130 = -20, and the list must show 20 on the credit side with the debit side
            // empty.
            const Money balance = (amount(dev[4]) + amount(gun[4])) - (amount(dev[5]) + amount(gun[5]));
            if (balance.isZero())
                EXPECT_EQ((QStringList{bak[4], bak[5]}), (QStringList{"-", "-"}));
            else if (balance > Money())
                EXPECT_EQ((QStringList{bak[4], bak[5]}), (QStringList{CaseEditLogic::Format_Amount(balance), ""}));
            else
                EXPECT_EQ((QStringList{bak[4], bak[5]}), (QStringList{"", CaseEditLogic::Format_Amount(-balance)}));
            listed += l.lines;
        }
    }
    // Guards against all lists being empty, in which case the sums would agree at zero.
    EXPECT_GT(listed, 0);

    // A 03 is listed in the box it was entered in and in the employee's own box.
    auto vouchersOf = [this](long box) {
        std::set<long> out;
        // This range is wider than all generated days, so a voucher can only be missing because of
        // its box.
        for (const auto& r : CaseListLogic::Load_Case_List(db(), CaseListLogic::kListRange, box, QDate(2025, 12, 1),
                                                          QDate(2026, 4, 1), QStringLiteral("X"))
                                 .rows)
            if (r.kind == CaseListLogic::Row_Kind::Line)
                out.insert(CaseListLogic::Parse_Row_Key(r.cells[7]).voucher);
        // A set, since one voucher may show more than one line in a list.
        return out;
    };
    int advances = 0;
    for (const Cash_Move& m : moves) {
        // Operation 3 is drawn only for the central box, so box and employee are always two
        // different lists here.
        if (m.operation != 3)
            continue;
        ++advances;
        EXPECT_TRUE(vouchersOf(m.box).count(m.voucher)) << m.voucher;
        EXPECT_TRUE(vouchersOf(m.employee).count(m.voucher)) << m.voucher;
    }
    EXPECT_GT(advances, 0);

    // 403's collections are the boxes' lines of operation 01 in the range; 410's totals the
    // VAT account's lines.
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEES WHERE EMP_Sequence BETWEEN 0 AND 3")), 4);
    ReportCentreLogic reports;
    ReportFilters f;
    f.min = from;
    f.max = to;
    f.cashBoxKey = QStringLiteral("XX");
    f.operationKey = QStringLiteral("00");
    f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki")};
    f.checks = {false, false};
    f.code = 403;
    const auto summary = reports.Run_Report(db(), f);
    ASSERT_EQ(summary.status, ReportCentreLogic::Run_Result::Done);
    // Neither box nor pay type is restricted, which is what the report's XX filter has to match.
    const Sums collections = sums(QStringLiteral("VCH_Relevant_Type = 'EMPLOYEE' AND VCH_Case_Operation_ID = 1 AND VCH_Date >= ? "
                                                 "AND VCH_Date <= ?"),
                                  {date(from), date(to)});
    ASSERT_GT(collections.lines, 0);
    QStringList totals;
    for (int r = 0; r < int(summary.table->rows.size()); ++r) {
        const QStringList row = ReportTable::Row_Texts(*summary.table, r);
        if (row.value(0) == QStringLiteral("TOPLAM") || row.value(0) == QStringLiteral("TOPLAM TAHSİLAT")) {
            // The count is printed with points between thousands, so 1.024 has to become 1024
            // before it can be read as a number.
            EXPECT_EQ(row.value(1).remove(QLatin1Char('.')).toInt(), collections.lines) << row.value(0).toStdString();
            EXPECT_EQ(amount(row.value(2)), collections.debit) << row.value(0).toStdString();
            totals << row.value(0);
        }
    }
    // The loop checks only rows it finds. This line makes sure that both were there, once each and
    // in this order.
    EXPECT_EQ(totals, (QStringList{"TOPLAM", "TOPLAM TAHSİLAT"}));

    f.code = 410;
    const auto vat = reports.Run_Report(db(), f);
    ASSERT_EQ(vat.status, ReportCentreLogic::Run_Result::Done);
    // Both sides of the account are summed; the report shows the credit in column 3 and the debit
    // in column 4.
    const Sums vatLines = sums(QStringLiteral("VCH_GL_Account = '360' AND VCH_Date >= ? AND VCH_Date <= ?"), {date(from), date(to)});
    ASSERT_GT(vatLines.lines, 0);
    int data = 0;
    for (int r = 0; r < int(vat.table->rows.size()); ++r) {
        const auto role = vat.table->rows[size_t(r)].role;
        if (role == ReportTable::RowRole::Data)
            ++data;
        if (role == ReportTable::RowRole::Totals) {
            const QStringList row = ReportTable::Row_Texts(*vat.table, r);
            EXPECT_EQ(amount(row.value(3)), vatLines.credit);
            EXPECT_EQ(amount(row.value(4)), vatLines.debit);
        }
    }
    // Every line of the account in the range must appear as its own data row, so a merged or
    // dropped line shows up here even if the totals agree.
    EXPECT_EQ(data, vatLines.lines);
}

ORDOLIN_ENGINE_TESTS(InvariantsTest);

} // namespace

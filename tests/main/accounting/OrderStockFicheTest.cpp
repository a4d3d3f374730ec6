/*
 * Checks the stock fiche that saving a delivered order writes, together with the voucher posted
 * beside it. A test sets up customer, courier, items and order, saves the order through the
 * fixture, and reads the resulting header and lines back from the stock tables. Saving again
 * rewrites or removes what the first save left, so many tests save the same order twice. Others
 * compare the combined posting call with the separate ones, and run two connections against each
 * other over one fiche. The container amounts at the end are checked without a database.
 */
#include "BooksFixture.h"

#include "Database.h"
#include "InvoiceWizardLogic.h"
#include "LockWaits.h"

#include <atomic>
#include <thread>

namespace {

using namespace ModuleAccounting;

const QDate kDay(2026, 3, 14);

// Most tests share one order with a returnable crate, because its fiche has both outgoing lines
// and an incoming one.
class OrderStockFicheTest : public BooksFixture
{
protected:
    // Order 50 of customer 5 with courier 3: two bottles of water and three of a drink that
    // comes in a returnable crate (item 23, 10 with 18 % VAT included), all three crates back.
    void orderWithContainers(long courierWarehouse)
    {
        customer(5);
        employee(3, courierWarehouse);
        item(21);
        item(22, {}, 0, true, 1, 23);
        // The arguments that matter here are the deposit type 1 and the mirror item 23, the crate
        // itself. Without both, the returned crates would get no line.
        item(23, M("10"), 18, true);
        // The order's lines come to 118 + 59 = 177 with 18 + 9 = 27 VAT. The final 3 of the second
        // line is the number of crates returned. The crates are no order line of their own.
        order(50, 5, kDay, 0, {{21, M("118"), M("18"), 2}, {22, M("59"), M("9"), 3, 3}}, 3);
    }
    struct StockLine {
        int sub;
        long item;
        double quantity;
        Money vat;
        Money total;
        int operand;
        long warehouse;
        // Comparing whole lines this way also compares the quantity exactly, which works because
        // the tests use whole numbers.
        bool operator==(const StockLine&) const = default;
    };
    // Rows flagged as mirrors are left out; the crate line is not one of them and is returned like
    // the others. Sorting by sub sequence lets the tests check the position of each line too.
    std::vector<StockLine> stockLines(long fiche)
    {
        std::vector<StockLine> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT STD_Sub_Sequence, STD_Item_Sequence, STD_Quantity, STD_Total_VAT, "
                                                "STD_Total_Price, STD_Operand, STD_WareHouse FROM STOCKS_D "
                                                "WHERE STD_Sequence = ? AND STD_IsMirror = 0 ORDER BY STD_Sub_Sequence"),
                                 {qlonglong(fiche)});
        while (q.next())
            out.push_back({q.value(0).toInt(), long(q.value(1).toLongLong()), q.value(2).toDouble(),
                           Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4)), q.value(5).toInt(),
                           long(q.value(6).toLongLong())});
        return out;
    }
    // A placeholder can bind a value but not a column name, so the name is put into the SQL text.
    // Pass literals from the test code here, nothing else.
    QVariant header(const char* column, long fiche)
    {
        return value(QStringLiteral("SELECT %1 FROM STOCKS_H WHERE STH_Sequence = ?").arg(QString::fromUtf8(column)),
                     {qlonglong(fiche)});
    }
};

TEST_P(OrderStockFicheTest, ContainerLinesFollowTheirOrderLineInTheCouriersWarehouse)
{
    orderWithContainers(3);
    const Posted p = saveOrder(50, 8);
    ASSERT_GT(p.fiche, 0);
    // Operand -1 takes the sold goods out of the courier's warehouse and 1 brings the crates back
    // into the same one, although the header names it as outlet alone.
    const std::vector<StockLine> expected = {
        {1, 21, 2, M("18"), M("118"), -1, 3},
        {2, 22, 3, M("9"), M("59"), -1, 3},
        // 10 × 3 with VAT included: net 25.4237 rounds to 25.42.
        {3, 23, 3, M("4.58"), M("30"), 1, 3},
    };
    EXPECT_EQ(stockLines(p.fiche), expected);
    EXPECT_EQ(header("STH_Type", p.fiche).toInt(), 0);
    EXPECT_EQ(header("STH_Account", p.fiche).toInt(), 5);
    EXPECT_EQ(header("STH_Outlet_WareHouse", p.fiche).toInt(), 3);
    EXPECT_EQ(header("STH_Inlet_WareHouse", p.fiche).toInt(), 0);
    EXPECT_EQ(header("STH_Porter_Employee", p.fiche).toInt(), 3);
    EXPECT_EQ(header("STH_Source_Order", p.fiche).toInt(), 50);
    // The order's totals, not the sums of the lines with the crates.
    EXPECT_EQ(Money::fromVariant(header("STH_Grand_Total", p.fiche)), M("177"));
    EXPECT_EQ(Money::fromVariant(header("STH_Total_Net", p.fiche)), M("150"));
    // The fiche carries the voucher of this very save.
    EXPECT_EQ(header("STH_Voucher_Sequence", p.fiche).toLongLong(), p.voucher);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Unit_Price = 10 "
                                   "AND STD_Unique_Identifier = 5002"),
                    {qlonglong(p.fiche)}),
              1);
}

TEST_P(OrderStockFicheTest, ACourierWithoutAWarehouseUsesTheMainOne)
{
    orderWithContainers(0);
    const Posted p = saveOrder(50, 8);
    EXPECT_EQ(header("STH_Outlet_WareHouse", p.fiche).toInt(), 1);
    for (const StockLine& l : stockLines(p.fiche))
        EXPECT_EQ(l.warehouse, 1);
    // The last argument is the fallback. It is used for a courier whose warehouse is 0 and for an
    // unknown employee such as 777, while employee 8 has warehouse 6 and keeps it.
    EXPECT_EQ(Get_Courier_Warehouse(db(), 3, 1), 1);
    EXPECT_EQ(Get_Courier_Warehouse(db(), 777, 4), 4);
    employee(8, 6);
    EXPECT_EQ(Get_Courier_Warehouse(db(), 8, 1), 6);
}

TEST_P(OrderStockFicheTest, ResavingKeepsTheNumberAndTheDocumentNumbersPrintedOnIt)
{
    orderWithContainers(3);
    const Posted first = saveOrder(50, 8);
    // Stands in for numbers printed after the first save. They exist on the fiche header alone, so
    // a save that deleted and inserted that header anew would lose them.
    db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_WayBill_Number = 'İ-17', STH_Invoice_Number = 'F-99' "
                                "WHERE STH_Sequence = ?"),
                 {qlonglong(first.fiche)});
    // The crate line follows ORD_Qty_2: with that at 0 it must go, and the 4 in ORD_Qty_6 does not
    // bring it back.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_2 = 0, ORD_Qty_6 = 4 WHERE ORD_Sequence = 50 AND ORD_Sub_Sequence = 2"));
    const Posted second = saveOrder(50, 8);
    EXPECT_EQ(second.fiche, first.fiche);
    EXPECT_EQ(header("STH_WayBill_Number", first.fiche).toString(), QStringLiteral("İ-17"));
    EXPECT_EQ(header("STH_Invoice_Number", first.fiche).toString(), QStringLiteral("F-99"));
    // No crates back this time: the container line is gone.
    EXPECT_EQ(stockLines(first.fiche).size(), 2u);
    // Still one header, so the second save reused the fiche instead of adding another.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")), 1);
}

TEST_P(OrderStockFicheTest, AnOrderLeftWithoutLinesLosesItsOldFiche)
{
    orderWithContainers(3);
    const Posted first = saveOrder(50, 8);
    ASSERT_GT(first.fiche, 0);
    // Removes the items of both order lines. The order keeps its delivered status and its rows,
    // but nothing is left to put on a fiche, so the result is 0 and the old fiche goes.
    db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence IN (21, 22)"));
    EXPECT_EQ(saveOrder(50, 8).fiche, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 0);
}

// A delivered order saved again with another status loses its fiche and voucher, and its
// customer's totals go back; the fiche number tells whether lines with items are left.
TEST_P(OrderStockFicheTest, AnOrderNoLongerDeliveredLosesItsFicheAndVoucher)
{
    struct Case {
        const char* name;
        bool itemsLeft;
        bool oneCall; // Post_Order instead of the two calls
        // The number expected from the second save: -1 when the order still has lines with items,
        // 0 when it has none. In neither case is there a fiche behind it.
        long fiche;
    };
    for (const Case& c : {Case{"lines left", true, false, -1}, Case{"no item left", false, false, 0},
                          Case{"lines left, one call", true, true, -1}, Case{"no item left, one call", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        // Clears what the round before set up, since the same numbers are used again. The voucher
        // and stock tables are not cleared, because that round has to have emptied them itself.
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_D"));
        db().execute(QStringLiteral("DELETE FROM ITEMS"));
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        db().execute(QStringLiteral("DELETE FROM EMPLOYEES"));
        orderWithContainers(3);
        const Posted first = saveOrder(50, 8);
        ASSERT_GT(first.fiche, 0);
        ASSERT_GT(first.voucher, 0);
        // Makes sure the delivery did charge the customer; otherwise the zero expected at the end
        // would prove nothing.
        ASSERT_NE(money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = 5")), Money());
        if (!c.itemsLeft)
            db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence IN (21, 22)"));
        Posted again{};
        if (c.oneCall) {
            // The posting and its commit are separate steps: the changes last once the scope is
            // committed, so leaving out the commit would lose them.
            TransactionScope tx(db());
            const Posted_Order p = Post_Order(db(), env, 50, 9);
            tx.commit();
            again = {p.voucher, p.fiche};
        } else {
            again = saveOrder(50, 9);
        }
        EXPECT_EQ(again.fiche, c.fiche);
        EXPECT_EQ(again.voucher, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 0);
        EXPECT_EQ(money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = 5")), Money());
    }
    // Order 77 does not exist. Each of the three calls answers 0 without failing, and the fiche
    // call gives 0 rather than -1, as no line with an item is found.
    EXPECT_EQ(Post_Order_Vouchers(db(), env, 77, 9, Money::fromInt(-1)), 0);
    EXPECT_EQ(Create_Order_Stock_Fiche(db(), env, 77, 9, 0), 0);
    const Posted_Order none = Post_Order(db(), env, 77, 9);
    EXPECT_EQ(none.voucher, 0);
    EXPECT_EQ(none.fiche, 0);
}

// The order editor posts a delivered order with one call that reads the order once: it writes
// what the voucher's and the fiche's own calls write, for a first delivery and a second one,
// with payments, a container line and a line whose item no longer exists (a voucher line, no
// fiche line).
TEST_P(OrderStockFicheTest, OneCallPostsWhatTheTwoCallsPost)
{
    // Everything a posting leaves behind that must not depend on which calls were used.
    struct Written {
        std::vector<Line> voucher;
        std::vector<StockLine> fiche;
        QVariantList header;
        Money debit, credit;
    };
    // Does one delivery from status to commit. In the two-call form the voucher has to come first,
    // because its number is passed on to the fiche.
    const auto post = [&](bool oneCall, Money collected) {
        TransactionScope tx(db());
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 50"));
        Posted p{};
        if (oneCall) {
            const Posted_Order o = Post_Order(db(), env, 50, 8, collected);
            p = {o.voucher, o.fiche};
        } else {
            p.voucher = Post_Order_Vouchers(db(), env, 50, 8, collected);
            p.fiche = Create_Order_Stock_Fiche(db(), env, 50, 8, p.voucher);
        }
        // Stores both numbers on the order, so that the second delivery finds the first one's
        // voucher and fiche and rewrites them.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ?, ORH_Stock_Fiche = ? WHERE ORH_Sequence = 50"),
                     {qlonglong(p.voucher), qlonglong(p.fiche)});
        tx.commit();
        Written w{voucherLines(p.voucher), stockLines(p.fiche), {}, {}, {}};
        for (const char* column : {"STH_Type", "STH_Account", "STH_Action_Date", "STH_Total_Net", "STH_Total_VAT",
                                   "STH_Grand_Total", "STH_Porter_Employee", "STH_Source_Order", "STH_Outlet_WareHouse"})
            w.header << header(column, p.fiche).toString();
        // Records whether the fiche points to its voucher, not the number itself, so the two runs
        // can be compared even if they number differently.
        w.header << (header("STH_Voucher_Sequence", p.fiche).toLongLong() == p.voucher);
        w.debit = money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = 5"));
        w.credit = money(QStringLiteral("SELECT CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = 5"));
        return w;
    };
    // Indexed by the flag: 0 holds the results of the two calls, 1 those of the single call.
    std::vector<Written> written[2];
    for (const bool oneCall : {false, true}) {
        SCOPED_TRACE(oneCall ? "one call" : "two calls");
        // Both runs start from empty tables, so any difference between them comes from the calls
        // and not from leftovers.
        for (const char* table : {"ORDERS_H", "ORDERS_D", "OPAYMENTS", "ITEMS", "CUSTOMERS", "EMPLOYEES", "VOUCHERS",
                                  "STOCKS_H", "STOCKS_D"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        customer(5);
        employee(3, 4);
        item(21);
        item(22, {}, 0, true, 1, 23);
        item(23, M("10"), 18, true);
        item(24);
        // The lines add up to 118 + 20 + 59 = 197, and the payments of 97 and 100 cover that
        // amount exactly.
        order(50, 5, kDay, 0, {{21, M("118"), M("18"), 2}, {24, M("20"), {}}, {22, M("59"), M("9"), 3, 3}}, 3, true,
              M("197"));
        payment(50, 2, M("97"));
        payment(50, 0, M("100"));
        // Deleted after the order is written, so its line stays on the order while its item is
        // gone.
        db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = 24"));
        // With -1 the payments stored on the order count and the customer's credit becomes 197.
        // The zero passed the second time means that nothing was collected, and the credit returns
        // to 0.
        written[oneCall].push_back(post(oneCall, Money::fromInt(-1)));
        // Delivered again, collected nothing this time: the same numbers, rewritten.
        written[oneCall].push_back(post(oneCall, Money()));
    }
    ASSERT_EQ(written[0].size(), 2u);
    EXPECT_EQ(written[0][0].voucher.size(), 8u); // 2 + 3 lines + collection + 2 payments
    EXPECT_EQ(written[0][0].fiche.size(), 3u);   // the line of item 24 left out, the crates back
    // The collection and the two payments have gone, 8 - 3 = 5, and the lines of the sale stay.
    EXPECT_EQ(written[0][1].voucher.size(), 5u);
    EXPECT_EQ(written[0][0].debit, M("197"));
    EXPECT_EQ(written[0][0].credit, M("197"));
    EXPECT_EQ(written[0][1].credit, Money());
    ASSERT_EQ(written[1].size(), written[0].size());
    // The values above pin down the two-call result; this loop then holds the single call to it,
    // so an error common to both would still be caught for the figures checked there.
    for (size_t i = 0; i < written[0].size(); ++i) {
        SCOPED_TRACE(i == 0 ? "first delivery" : "second delivery");
        EXPECT_EQ(written[1][i].voucher, written[0][i].voucher);
        EXPECT_EQ(written[1][i].fiche, written[0][i].fiche);
        EXPECT_EQ(written[1][i].header, written[0][i].header);
        EXPECT_EQ(written[1][i].debit, written[0][i].debit);
        EXPECT_EQ(written[1][i].credit, written[0][i].credit);
    }
}

TEST_P(OrderStockFicheTest, ContainerLinesNeedADepositItemAMirrorAndReturnedContainers)
{
    customer(5);
    item(23, M("10"), 18, true);
    item(31, {}, 0, true, 1, 23); // qualifies
    item(32, {}, 0, true, 2, 23); // not deposit type 1
    item(33, {}, 0, true, 1, 0);  // no mirror
    item(34, {}, 0, true, 1, 99); // mirror does not exist
    // Each line misses one condition except the last: the first 31 has no crates returned, 32 has
    // the wrong deposit type, 33 has no mirror and the mirror of 34 does not exist.
    order(51, 5, kDay, 0,
          {{31, M("10"), {}, 1, 0}, {32, M("10"), {}, 1, 2}, {33, M("10"), {}, 1, 2}, {34, M("10"), {}, 1, 2}, {31, M("10"), {}, 1, 1}});
    const Posted p = saveOrder(51, 8);
    std::vector<long> items;
    for (const StockLine& l : stockLines(p.fiche))
        items.push_back(l.item);
    // One crate line, 23, directly after the second 31, which is the line that earned it.
    EXPECT_EQ(items, (std::vector<long>{31, 32, 33, 34, 31, 23}));
}

// The invoice and waybill wizard writes a number on the fiche of an order while another
// workstation saves that order again: one of the two holds the fiche and the other waits for
// it. Both the waybill number and the invoice number written after it stay on the fiche.
TEST_P(OrderStockFicheTest, WaybillThenInvoiceNumbersSurviveTheOrderSavedAgainAtTheSameTime)
{
    orderWithContainers(3);
    order(51, 5, kDay, 0, {{21, M("118"), M("18"), 2}}, 3);
    struct Case {
        long order;
        bool saveHolds; // else the number's write holds the fiche
    };
    // Each round has its own order, and so its own fiche, and reverses which side takes the lock
    // first.
    for (const Case c : {Case{50, true}, Case{51, false}}) {
        SCOPED_TRACE(c.saveHolds ? "the save holds the fiche" : "the number holds the fiche");
        const long fiche = saveOrder(c.order, 8).fiche;
        ASSERT_GT(fiche, 0);
        // The spaces around the invoice number are deliberate test data: the number has to come
        // back with them unchanged.
        const QString numbers[2] = {QStringLiteral("İ-%1").arg(c.order), QStringLiteral(" F-%1 ").arg(c.order)};
        // The mode doubles as the index into the numbers, so the waybill mode must be 0 and the
        // invoice mode 1.
        for (const int mode : {InvoiceWizard::kWaybill, InvoiceWizard::kInvoice}) {
            SCOPED_TRACE(mode);
            // The holder, the observer and the thread each have their own connection. The holder
            // is in the middle of a transaction, so the waiting is watched from a different one.
            std::unique_ptr<Database> observer = testDb().openAnother();
            std::unique_ptr<Database> held = testDb().openAnother();
            // Shared with the thread while it runs, hence atomic. The failure text is a plain
            // string and may be read after the join alone.
            std::atomic<qint64> backend{0};
            std::atomic<bool> started{false}, done{false};
            std::string failure;
            // Stays open while the other side tries to write, which keeps the fiche locked.
            // Declared after its connection, so it is destroyed first.
            TransactionScope hold(*held);
            if (c.saveHolds)
                saveOrderOn(*held, c.order, 8);
            else
                InvoiceWizard::Write_Document_Number(*held, mode, numbers[mode], {fiche});
            std::thread other([&] {
                // An exception leaving a thread function would end the whole test program, so it
                // is turned into text and checked after the join.
                try {
                    std::unique_ptr<Database> own = testDb().openAnother();
                    // Set before the started flag, so whoever sees the flag also sees a valid
                    // backend.
                    backend = LockWaits::backendOf(*own);
                    started = true;
                    if (c.saveHolds)
                        InvoiceWizard::Write_Document_Number(*own, mode, numbers[mode], {fiche});
                    else
                        saveOrderOn(*own, c.order, 8);
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                // Reached after a failure too, so the wait below ends instead of watching for a
                // lock that will never come.
                done = true;
            });
            const bool sqlite = testDb().engine() == Engine::Sqlite;
            // Ends when the second side is seen waiting, or when it has finished without having
            // waited. Except on SQLite, the check holds off until the thread has published its
            // backend.
            const bool waited = LockWaits::waitUntil(
                [&] { return (sqlite || started) && LockWaits::waiting(testDb(), *observer, backend); },
                [&] { return bool(done); });
            // The commit has to come before the join: the thread may be waiting for this very
            // lock, and joining first would block both for good. Keep returning assertions out of
            // the stretch between starting and joining, since destroying a joinable thread ends
            // the program.
            hold.commit();
            other.join();
            EXPECT_EQ(failure, "");
            EXPECT_TRUE(waited) << "the second workstation did not meet the first";
        }
        // Checked after both modes have run, so the waybill number must also have outlived the
        // save that raced with the invoice number.
        EXPECT_EQ(header("STH_WayBill_Number", fiche).toString(), numbers[0]);
        EXPECT_EQ(header("STH_Invoice_Number", fiche).toString(), numbers[1]);
        EXPECT_EQ(header("STH_Source_Order", fiche).toLongLong(), c.order);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Source_Order = ?"), {qlonglong(c.order)}), 1);
    }
}

TEST_P(OrderStockFicheTest, TheConsoleWritesAndDeletesNothing)
{
    orderWithContainers(3);
    const Posted first = saveOrder(50, 8);
    // Set after the first save, so there is a fiche that could be deleted. Status 9 would normally
    // remove it; in console mode the call returns 0 and all three lines stay.
    env.Is_Console_Mode = true;
    EXPECT_EQ(Create_Order_Stock_Fiche(db(), env, 50, 9, 0), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(first.fiche)}), 3);
}

ORDOLIN_ENGINE_TESTS(OrderStockFicheTest);

// The flag tells whether the amount already contains the VAT. If so the total equals the amount;
// if not, the VAT is added on top.
struct AmountCase {
    const char* amount;
    double ratio;
    bool included;
    const char* vat;
    const char* total;
};

// A plain test, as the calculation takes its inputs as arguments and needs no database engine.
TEST(ContainerAmountsTest, VatOrNetIsRoundedToTwoDecimalsWithTiesToEven)
{
    // With VAT included the net is rounded and the VAT is the remainder: 30 / 1.18 gives 25.42,
    // leaving 4.58. In the third row the net goes to four decimals first, which turns 1.04504 into
    // a tie that falls to the even 1.04; rounding straight to two would give 1.05. The VAT is then
    // 1.3063 - 1.04 = 0.2663, with all its decimals.
    const AmountCase cases[] = {
        {"30", 18, true, "4.58", "30"},
        {"30", 18, false, "5.40", "35.40"},
        {"1.3063", 25, true, "0.2663", "1.3063"}, // net 1.04504 → 1.0450 → 1.04
        {"10.25", 10, false, "1.02", "11.27"},    // 1.025 → 1.02
        {"10.35", 10, false, "1.04", "11.39"},    // 1.035 → 1.04
        {"0", 18, true, "0", "0"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.amount);
        const Container_Amounts a = Container_Line_Amounts(Money::fromString(QString::fromUtf8(c.amount)), c.ratio, c.included);
        // The expected text passes through Money as well, so 5.40 and 5.4 count as the same
        // amount.
        EXPECT_EQ(a.Total_VAT.toString(), Money::fromString(QString::fromUtf8(c.vat)).toString());
        EXPECT_EQ(a.Total_Price.toString(), Money::fromString(QString::fromUtf8(c.total)).toString());
    }
}

} // namespace

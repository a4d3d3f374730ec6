/*
 * Drives the order editor through saving, delivering, printing and deleting, and compares the
 * tables, the announced events and the editor's own state with exact expected values. A test fills
 * the editor, mostly through saveNew or enterTypicalOrder, lets it write, and then reads the rows
 * back with its own SQL instead of trusting what the editor shows. Announcements collect in the
 * shared events list, so tests clear it after their setup. The failure tests take a snapshot of
 * the database before the attempt and compare it afterwards, and the shared clock, now, can be
 * moved to control order and delivery times.
 */
#include "OrderEditFixture.h"

#include "ModuleCheckIntegrations.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

using Event = OrderEditFixture::Event;

// The helpers read the database and not the editor, so a value that the editor shows but did not
// store is caught.
class OrderEditSaveTest : public OrderEditFixture
{
protected:
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failed save it therefore still returns the editor's current key, and a test that
    // depends on a real order should check that the key is above 0.
    long saveNew()
    {
        enterTypicalOrder();
        const OrderEditLogic::Result r = editor->Save_Order();
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        return editor->Current_Order();
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; pass literals
    // here. The order key is bound.
    QVariant header(const char* column, long order)
    {
        return value(QStringLiteral("SELECT %1 FROM ORDERS_H WHERE ORH_Sequence = ?").arg(QLatin1String(column)),
                     {qlonglong(order)});
    }
    // Debit minus credit over the voucher's rows, zero when it balances. SQL's SUM over no rows is
    // NULL, so a caller must check separately that the voucher has rows before taking a zero as
    // proof.
    Money balanceOf(long voucher)
    {
        return money(QStringLiteral("SELECT SUM(VCH_Debit) - SUM(VCH_Credit) FROM VOUCHERS WHERE VCH_Sequence = ?"),
                     {qlonglong(voucher)});
    }
};

// Event codes as these tests pin them: 21 carries the customer, 3 an order stored as new, 4 a
// changed order, 5 a deleted one, and 11 the order with its old and new status.
TEST_P(OrderEditSaveTest, ANewOrderWritesHeaderLinesOptionsAndRoutes21Then3Then11)
{
    const long order = saveNew();
    ASSERT_GT(order, 0);
    // Header: the insertion values, then the fields and the sums of the stored lines.
    EXPECT_EQ(header("ORH_Customer", order).toLongLong(), 5);
    EXPECT_EQ(header("ORH_Type", order).toInt(), 3);
    EXPECT_EQ(header("ORH_Status", order).toInt(), 0);
    EXPECT_EQ(header("ORH_Terminal", order).toString(), QStringLiteral("KASA-1"));
    EXPECT_EQ(header("ORH_Live_Status", order).toInt(), 0);
    EXPECT_EQ(header("ORH_Order_Hour", order).toInt(), 23);
    EXPECT_EQ(header("ORH_Order_Minute", order).toInt(), 50);
    EXPECT_EQ(header("ORH_Target_Hour", order).toInt(), 0);
    EXPECT_EQ(header("ORH_Target_Minute", order).toInt(), 1);
    EXPECT_EQ(header("ORH_Delivery_Hour", order).toInt(), 0);
    EXPECT_EQ(header("ORH_TV_Price_Rank", order).toInt(), 1);
    EXPECT_EQ(header("ORH_Total_Pieces", order).toInt(), -1);
    EXPECT_EQ(header("ORH_Note", order).toString(), QStringLiteral("Zile basmayın"));
    EXPECT_EQ(header("ORH_Delivery_Address", order).toString(), QStringLiteral("Çiçek Sokak 5"));
    // The three totals follow from the two lines below: 27.22 + 31.50 = 58.72 to pay, 2.02 + 4.81
    // = 6.83 VAT in it, and 58.72 - 6.83 = 51.89 without VAT.
    EXPECT_EQ(Money::fromVariant(header("ORH_Order_Total", order)), M("51.89"));
    EXPECT_EQ(Money::fromVariant(header("ORH_Order_VAT", order)), M("6.83"));
    EXPECT_EQ(Money::fromVariant(header("ORH_Grand_Total", order)), M("58.72"));
    EXPECT_EQ(header("ORH_Voucher_Sequence", order).toInt(), 0);
    // No fiche for an open order: the inserted 0 stays.
    EXPECT_EQ(header("ORH_Stock_Fiche", order).toInt(), 0);

    // Lines at rank 3 with the customer's 10 %: S11 2 x 14.00; S12 30.00 + 2.00 + 10 %.
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Unit_Price, "
                                            "ORD_Price_In_Parameter, ORD_Total_Discount, ORD_Total_VAT, ORD_Total_Price, "
                                            "ORD_Qty_1, ORD_Qty_6, ORD_Discount_Ratio, ORD_Promo_Sequence "
                                            "FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                             {qlonglong(order)});
    struct Row {
        int sub;
        long item;
        const char *code, *unit, *base, *discount, *vat, *total;
        double qty1, qty6;
    };
    // S11: 2 x 14.00 = 28.00, less 10 % (2.80) is 25.20, and its VAT of 2.02 comes on top: 27.22.
    // S12: 30.00 + 2.00 + 3.00 (10 % of 30.00) = 35.00, less 3.50 is 31.50, and its VAT of 4.81 is
    // already inside that total.
    const Row expected[] = {{1, 11, "S11", "14.00", "14.00", "2.80", "2.02", "27.22", 2, 2},
                            {2, 12, "S12", "35.00", "30.00", "3.50", "4.81", "31.50", 1, 1}};
    for (const Row& e : expected) {
        // Stops the test when a row is missing, since the values below cannot be read without a
        // current row.
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), e.sub);
        EXPECT_EQ(q.value(1).toLongLong(), e.item);
        EXPECT_EQ(q.value(2).toString(), QString::fromUtf8(e.code));
        EXPECT_EQ(Money::fromVariant(q.value(3)), M(e.unit));
        EXPECT_EQ(Money::fromVariant(q.value(4)), M(e.base));
        EXPECT_EQ(Money::fromVariant(q.value(5)), M(e.discount));
        EXPECT_EQ(Money::fromVariant(q.value(6)), M(e.vat));
        EXPECT_EQ(Money::fromVariant(q.value(7)), M(e.total));
        EXPECT_DOUBLE_EQ(q.value(8).toDouble(), e.qty1);
        EXPECT_DOUBLE_EQ(q.value(9).toDouble(), e.qty6);
        EXPECT_EQ(q.value(10).toInt(), 10);
        EXPECT_EQ(q.value(11).toInt(), -1);
    }
    // No third line: the loop alone would not notice surplus rows.
    EXPECT_FALSE(q.next());
    EXPECT_EQ(rows("OPROPERTIES", "OPR_Order_Sequence = ? AND OPR_OrdLine_Sequence = 2", {qlonglong(order)}), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT OPR_Description FROM OPROPERTIES WHERE OPR_Order_Sequence = ? "
                                   "AND OPR_Sub_Sequence = 2"),
                    {qlonglong(order)})
                  .toString(),
              QStringLiteral("Büyük boy"));
    // An open order has no payment, voucher or stock rows yet; those appear in the delivery test.
    // The journal table must be empty too, because a finished save leaves no row of its own
    // behind.
    EXPECT_EQ(rows("OPAYMENTS"), 0);
    EXPECT_EQ(rows("VOUCHERS"), 0);
    EXPECT_EQ(rows("STOCKS_H"), 0);
    EXPECT_EQ(rows("TRNSCONTROL"), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT CST_Live_Status FROM CUSTOMERS WHERE CST_Sequence = 5")), 0);
    // Comparing whole vectors pins the order and the number of the events as well. The old status
    // of a new order is given as -1, which sets it apart from a change that starts at status 0.
    EXPECT_EQ(events, (std::vector<Event>{{21, 5, 0, 0}, {3, order, 0, 0}, {11, order, -1, 0}}));
    EXPECT_EQ(editor->Loaded_Status(), 0);
    EXPECT_EQ(editor->Edit_State(), 1);
}

// With no customer chosen, the save puts the configured account into the header, and event 21
// names that account rather than 0.
TEST_P(OrderEditSaveTest, NoCustomerStoresTheAutoAssignedAccount)
{
    editor->Start_New_Order();
    editor->Lines.Enter_Item(0, QStringLiteral("S11"));
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    EXPECT_EQ(header("ORH_Customer", order).toLongLong(), kAutoAccount);
    EXPECT_EQ(count(QStringLiteral("SELECT CST_Live_Status FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(kAutoAccount)}), 0);
    EXPECT_EQ(events.front(), (Event{21, kAutoAccount, 0, 0}));
}

// Two saves in a row on one loaded order: the first changes a quantity only, the second the status
// only. Code 11 may come with the second alone.
TEST_P(OrderEditSaveTest, ChangingWithoutStatusRoutes4OnlyAndAStatusChangeAdds11)
{
    const long order = saveNew();
    events.clear();
    ASSERT_TRUE(editor->Load_Order(order));
    EXPECT_EQ(editor->Lines.Count(), 2);
    EXPECT_EQ(editor->Lines.Total(), M("58.72"));
    // The save writes this change although the test never calls Mark_Changed.
    editor->Lines.Set_Quantity(0, 0, 3);
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(events, (std::vector<Event>{{21, 5, 0, 0}, {4, order, 0, 0}}));
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ?", {qlonglong(order)}), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT ORD_Qty_1 FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = 1"),
                    {qlonglong(order)})
                  .toDouble(),
              3.0);

    events.clear();
    // The editor still counts 0 as the loaded status after the save above, so the event must
    // report 0 as the old status and 3 as the new one.
    editor->Header.Status = 3;
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(events, (std::vector<Event>{{21, 5, 0, 0}, {4, order, 0, 0}, {11, order, 0, 3}}));
    EXPECT_EQ(header("ORH_Status", order).toInt(), 3);
}

// Follows an order to delivery and back again, because undoing a delivery has to remove what the
// delivery posted.
TEST_P(OrderEditSaveTest, DeliveringPostsABalancedVoucherAndTheStockFiche)
{
    const long order = saveNew();
    events.clear();
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Header.Courier = 3;
    // Collected is set before the amounts. Set_Collected(true) on its own leads to one payment of
    // the whole total, as a later test shows, and the three calls below then replace that with a
    // split: 12.50 + 0 + 46.22 = 58.72.
    editor->Set_Collected(true);
    QString message;
    ASSERT_TRUE(editor->Set_Payment(0, M("12.50"), &message));
    ASSERT_TRUE(editor->Set_Payment(1, M("0"), &message));
    ASSERT_TRUE(editor->Set_Payment(2, M("46.22"), &message));
    // Moves the clock past midnight. The order was taken on 30 April at 23:50, so 00:20 on 1 May
    // makes 30 minutes; a calculation from the hours alone would get this wrong.
    now = QDateTime(QDate(2026, 5, 1), QTime(0, 20));
    const OrderEditLogic::Result r = editor->Deliver();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();

    EXPECT_EQ(header("ORH_Status", order).toInt(), 8);
    EXPECT_EQ(header("ORH_Delivery_Hour", order).toInt(), 0);
    EXPECT_EQ(header("ORH_Delivery_Minute", order).toInt(), 20);
    // The date is read through the dialect, because the raw column value can differ between the
    // engines these tests run on.
    EXPECT_EQ(db().dialect().readDateTime(header("ORH_Delivery_Date", order)).date(), QDate(2026, 5, 1));
    EXPECT_EQ(editor->Delivery_Text(), QStringLiteral("01.05.2026 00:20 / 30 dk."));
    EXPECT_EQ(Money::fromVariant(header("ORH_Total_Collected", order)), M("58.72"));
    // Three amounts were set but two rows are stored: a payment of zero gets no row.
    EXPECT_EQ(rows("OPAYMENTS", "OPY_Order_Sequence = ?", {qlonglong(order)}), 2);

    const long voucher = header("ORH_Voucher_Sequence", order).toLongLong();
    const long fiche = header("ORH_Stock_Fiche", order).toLongLong();
    ASSERT_GT(voucher, 0);
    ASSERT_GT(fiche, 0);
    // Checked before the balance, since a voucher without rows could not prove anything by its
    // sum.
    EXPECT_GT(rows("VOUCHERS", "VCH_Sequence = ?", {qlonglong(voucher)}), 0);
    EXPECT_EQ(balanceOf(voucher), Money());
    EXPECT_EQ(rows("STOCKS_H", "STH_Sequence = ?", {qlonglong(fiche)}), 1);
    // One stock line for each of the two order lines.
    EXPECT_EQ(rows("STOCKS_D", "STD_Sequence = ?", {qlonglong(fiche)}), 2);
    EXPECT_EQ(rows("TRNSCONTROL"), 0);
    // The books' own 21 comes first, then the editor's 21, 4 and 11 from 0 to 8.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].code, 21);
    EXPECT_EQ((std::vector<Event>(events.begin() + 1, events.end())),
              (std::vector<Event>{{21, 5, 0, 0}, {4, order, 0, 0}, {11, order, 0, 8}}));

    // Back to 3: the voucher and fiche go, the delivery time is cleared, the next load shows none.
    editor->Ask.Save_Closed_Order = [] { return true; };
    editor->Set_Collected(false);
    editor->Header.Status = 3;
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(header("ORH_Voucher_Sequence", order).toInt(), 0);
    EXPECT_EQ(rows("VOUCHERS"), 0);
    EXPECT_EQ(rows("STOCKS_H"), 0);
    // The delivery hour was already 0 at 00:20, so it is the minute, going from 20 back to 0, that
    // shows the time was cleared.
    EXPECT_EQ(header("ORH_Delivery_Hour", order).toInt() + header("ORH_Delivery_Minute", order).toInt(), 0);
    ASSERT_TRUE(editor->Load_Order(order));
    EXPECT_EQ(editor->Delivery_Text(), QString());
}

// "Müşteri varsayılanı ata": the item of a line becomes the shown customer's default item, which
// the customer's next new order gets; the order itself is not changed. No item line, or no
// customer shown: nothing is written.
TEST_P(OrderEditSaveTest, ALinesItemBecomesTheShownCustomersDefaultItem)
{
    const long order = saveNew();
    ASSERT_TRUE(editor->Load_Order(order));
    ASSERT_EQ(editor->Lines.Count(), 2);
    const QString before = snapshot();
    // One index before the first line and one past the last of a two-line order, whose valid
    // indexes are 0 and 1.
    for (const int line : {-1, 2}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(editor->Can_Set_Customer_Default(line));
        // Declined, not Failed: the call does nothing and reports no error, even if the caller did
        // not ask Can_Set_Customer_Default first.
        EXPECT_EQ(editor->Set_Customer_Default(line).Status, OrderEditLogic::Outcome::Declined);
    }
    EXPECT_EQ(snapshot(), before);

    ASSERT_TRUE(editor->Can_Set_Customer_Default(1));
    const OrderEditLogic::Result r = editor->Set_Customer_Default(1);
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    // Index 1 is the S12 line, whose item key is 12. The customer stores the item key, not the
    // code or the line number.
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Default_Item FROM CUSTOMERS WHERE CST_Sequence = 5")).toInt(), 12);
    EXPECT_EQ(editor->Edit_State(), 1);
    // Drops whatever was announced so far, so the last check of this test covers only the steps
    // from here on.
    events.clear();

    // The customer's next order starts with it.
    editor->Start_New_Order();
    editor->Lines.Enter_Item(0, QStringLiteral("S11"));
    ASSERT_TRUE(editor->Lines.Line(0).Is_Item());
    // The line does hold an item here, so the missing customer is the one reason left for the
    // refusal.
    EXPECT_FALSE(editor->Can_Set_Customer_Default(0)); // no customer yet
    EXPECT_EQ(editor->Set_Customer_Default(0).Status, OrderEditLogic::Outcome::Declined);
    editor->Start_New_Order();
    editor->Header.Customer = 5;
    // Setting the header field alone is not enough: this call is what brings the customer's
    // default item into the order as an automatic line.
    editor->Customer_Selected(5);
    ASSERT_GE(editor->Lines.Count(), 1);
    EXPECT_EQ(editor->Lines.Line(0).Item, 12);
    EXPECT_TRUE(editor->Lines.Line(0).Automatic);

    // Nothing else was written.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Default_Item = 0 WHERE CST_Sequence = 5"));
    // The default item was put back to 0 just above, so the snapshot from before the call must
    // match completely. A fixture whose customer starts with another default would break this
    // comparison.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(events.empty());
}

// The header row is deleted behind the editor's back while the order is still open in it. The next
// save must not fail or take a new key, and the two lines must be neither lost nor doubled.
TEST_P(OrderEditSaveTest, AHeaderThatVanishedIsAddedAgainUnderItsKey)
{
    const long order = saveNew();
    db().execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)});
    events.clear();
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(editor->Current_Order(), order);
    EXPECT_EQ(rows("ORDERS_H", "ORH_Sequence = ?", {qlonglong(order)}), 1);
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ?", {qlonglong(order)}), 2);
    // Announced as new, with the status the editor had loaded.
    EXPECT_EQ(events, (std::vector<Event>{{21, 5, 0, 0}, {3, order, 0, 0}, {11, order, 0, 0}}));
}

// A counter left behind a stored open header hands out its key: the new order's lines join
// that order's rows, and the header's totals are the sums of all of them.
TEST_P(OrderEditSaveTest, AKeyAlreadyStoredJoinsThatOrderAndTotalsEveryRow)
{
    // Sets the counter one below the stored key, so the next key handed out is the stored order's
    // own again.
    const long order = saveNew();
    db().execute(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = ? WHERE SEQ_Table_Name = 'ORDERS_H' "
                                "AND SEQ_Seq_Field = 'ORH_Sequence'"),
                 {qlonglong(order - 1)});
    events.clear();
    enterTypicalOrder();
    // Makes three lines in the second order, so that 2 stored + 3 new = 5 rows. The different
    // counts also show that the old lines were kept and not replaced.
    editor->Lines.Enter_Item(editor->Lines.Count(), QStringLiteral("S11"));
    const OrderEditLogic::Result r = editor->Save_Order();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(editor->Current_Order(), order);
    EXPECT_EQ(rows("ORDERS_H"), 1);
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ?", {qlonglong(order)}), 5);
    // The header must equal the sum over all five rows. The comparison with 58.72 further down
    // rules out that only the first order's lines were counted.
    EXPECT_EQ(Money::fromVariant(header("ORH_Grand_Total", order)),
              money(QStringLiteral("SELECT SUM(ORD_Total_Price) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)}));
    EXPECT_EQ(Money::fromVariant(header("ORH_Order_VAT", order)),
              money(QStringLiteral("SELECT SUM(ORD_Total_VAT) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)}));
    EXPECT_GT(Money::fromVariant(header("ORH_Grand_Total", order)), M("58.72"));
    // Not announced as new: the header was there.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.code == 3; }), 0);
}

// Journal rows an older run left for the order are cleared by its save; another order's stay.
TEST_P(OrderEditSaveTest, ASaveClearsTheOrdersLeftJournalRowsOnly)
{
    // Two different operations are left open for this order and one for the next key, all started
    // a minute earlier, as an interrupted run would leave them. No order has the key order + 1;
    // the journal row alone is enough for the check.
    const long order = saveNew();
    namespace CI = ModuleCheckIntegrations;
    CI::Begin_Operation(db(), CI::Order_Save, order, now.addSecs(-60));
    CI::Begin_Operation(db(), CI::Order_Postings, order, now.addSecs(-60));
    CI::Begin_Operation(db(), CI::Order_Save, order + 1, now.addSecs(-60));
    editor->Header.Note = QStringLiteral("değişti");
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Order().ok());
    // The count covers every operation of this order, so it also proves that the save removed the
    // journal rows it may have written itself.
    EXPECT_EQ(rows("TRNSCONTROL", "TRC_Operand = ?", {qlonglong(order)}), 0);
    EXPECT_EQ(rows("TRNSCONTROL", "TRC_Operand = ? AND TRC_Operation = ?", {qlonglong(order + 1), int(CI::Order_Save)}), 1);
}

TEST_P(OrderEditSaveTest, AClosedOrderIsSavedOnlyWhenTheOperatorSaysSo)
{
    const long order = saveNew();
    // This first save closes the order; the next one then meets an order that is stored as closed.
    editor->Header.Status = 9;
    ASSERT_TRUE(editor->Save_Order().ok());
    editor->Header.Note = QStringLiteral("değişti");
    editor->Ask.Save_Closed_Order = [] { return false; };
    EXPECT_EQ(editor->Save_Order().Status, OrderEditLogic::Outcome::Declined);
    EXPECT_EQ(header("ORH_Note", order).toString(), QStringLiteral("Zile basmayın"));
    // After a No the editor goes back to the stored note, so the typed text is dropped and the
    // screen agrees with the table.
    EXPECT_EQ(editor->Header.Note, QStringLiteral("Zile basmayın"));
}

// Collected together with an open status makes the save ask whether to mark the order delivered. A
// No does not cancel the save: the status stays 3 and the money is still stored, as one payment of
// the full 58.72.
TEST_P(OrderEditSaveTest, CollectedButNotDeliveredAsksAndNoKeepsTheStatusWithThePayments)
{
    enterTypicalOrder();
    editor->Header.Status = 3;
    editor->Set_Collected(true);
    int asked = 0;
    editor->Ask.Mark_Delivered = [&] {
        ++asked;
        return false;
    };
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(header("ORH_Status", order).toInt(), 3);
    EXPECT_EQ(Money::fromVariant(header("ORH_Total_Collected", order)), M("58.72"));
    EXPECT_EQ(rows("OPAYMENTS", "OPY_Order_Sequence = ?", {qlonglong(order)}), 1);
}

TEST_P(OrderEditSaveTest, PaymentsNegativeRefusedAndTheCollectedTotalIsTheStoredRows)
{
    enterTypicalOrder();
    // Sets the field directly instead of calling Set_Collected(true), which would fill in the
    // whole total as a payment. Here only the amounts set below may count.
    editor->Header.Collected = true;
    QString message;
    EXPECT_TRUE(editor->Set_Payment(0, M("12.50"), &message));
    EXPECT_TRUE(editor->Set_Payment(1, M("0"), &message));
    EXPECT_FALSE(editor->Set_Payment(2, M("-5"), &message));
    EXPECT_EQ(message, OrderEditLogic::kNegativePaymentText);
    // A refused amount leaves the old one in place, here zero.
    EXPECT_EQ(editor->Header.Payments[2], Money());
    EXPECT_EQ(editor->Collected_Total(), M("12.50"));
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    // Only 12.50 gets a row: the zero is not stored and the negative amount was never taken over.
    EXPECT_EQ(rows("OPAYMENTS", "OPY_Order_Sequence = ?", {qlonglong(order)}), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = ? AND OPY_PayType = 0"),
                    {qlonglong(order)}),
              M("12.50"));
    // The stored collected total is what was paid, 12.50, and not the 58.72 due, even though the
    // order is marked collected.
    EXPECT_EQ(Money::fromVariant(header("ORH_Total_Collected", order)), M("12.50"));
    ASSERT_TRUE(editor->Load_Order(order));
    EXPECT_EQ(editor->Header.Payments[0], M("12.50"));
    EXPECT_TRUE(editor->Header.Collected);
}

TEST_P(OrderEditSaveTest, PiecesWithScanningReplaceEveryLinesFirstQuantity)
{
    // Builds the environment by hand to switch piece scanning on. The router must be this fixture,
    // or events would not be collected, and the clock is read at each call, so later changes to
    // now take effect.
    OrderEditLogic::Environment e;
    e.Db = &db();
    e.Books = env;
    e.Router = this;
    e.Auto_Assigned_Account = kAutoAccount;
    e.Scan_Pieces = true;
    e.Now = [this] { return now; };
    editor = std::make_unique<OrderEditLogic>(e);
    enterTypicalOrder();
    editor->Header.Pieces_Text = QStringLiteral("3");
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    EXPECT_EQ(header("ORH_Total_Pieces", order).toInt(), 3);
    // Both lines get 3 in their first and sixth quantity, whatever they held before: S11 had 2 and
    // S12 had 1.
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ? AND ORD_Qty_1 = 3 AND ORD_Qty_6 = 3", {qlonglong(order)}), 2);
    editor->Header.Pieces_Text = QStringLiteral("12345");
    ASSERT_TRUE(editor->Save_Order().ok());
    // Only the first four digits are used, so 12345 is stored as 1234.
    EXPECT_EQ(header("ORH_Total_Pieces", order).toInt(), 1234);
}

TEST_P(OrderEditSaveTest, AnInvalidOrderTimeBlocksTheSave)
{
    // 24:30 has an hour outside the day, and 7:30 lacks the leading zero; both are refused.
    for (const char* text : {"24:30", "7:30"}) {
        enterTypicalOrder();
        editor->Header.Order_Time_Text = QString::fromUtf8(text);
        QString message;
        EXPECT_FALSE(editor->Can_Save(&message)) << text;
        EXPECT_EQ(message, OrderEditLogic::kInvalidTimeText);
        // The save makes the same check itself, so a caller that skips Can_Save still cannot store
        // a bad time. The result is Refused, which means that nothing was attempted, as opposed to
        // Failed.
        EXPECT_EQ(editor->Save_Order().Status, OrderEditLogic::Outcome::Refused) << text;
    }
    EXPECT_EQ(rows("ORDERS_H"), 0);
    EXPECT_TRUE(events.empty());
}

TEST_P(OrderEditSaveTest, PrintingSavesUnsavedChangesFirst)
{
    // Stands in for the print window and records each request, so the test can tell what was
    // handed over and how often.
    struct Preview : Order_Print_Handoff {
        std::vector<std::pair<long, int>> calls;
        void Order_Fiche_Selector(long order, int templateIndex) override { calls.emplace_back(order, templateIndex); }
    } preview;
    enterTypicalOrder();
    editor->Mark_Changed();
    // Edit state 2 means unsaved changes; it is 1 after a save or a load and 0 once the order is
    // deleted.
    ASSERT_EQ(editor->Edit_State(), 2);
    ASSERT_TRUE(editor->Print_Order_Slip(2, preview).ok());
    const long order = editor->Current_Order();
    ASSERT_GT(order, 0);
    EXPECT_EQ(rows("ORDERS_H", "ORH_Sequence = ?", {qlonglong(order)}), 1);
    // The key passed on is the one the save has just taken. Printing before saving would have had
    // no key to give.
    EXPECT_EQ(preview.calls, (std::vector<std::pair<long, int>>{{order, 2}}));

    // A save that fails prints nothing.
    editor->Header.Order_Time_Text = QStringLiteral("24:30");
    editor->Mark_Changed();
    EXPECT_EQ(editor->Print_Order_Slip(0, preview).Status, OrderEditLogic::Outcome::Refused);
    EXPECT_EQ(preview.calls.size(), 1u);
}

// ---- Delete ---------------------------------------------------------------------------------

TEST_P(OrderEditSaveTest, DeletingADeliveredOrderRemovesEverythingAndTouchesNoKeyZero)
{
    // Rows of other documents under key 0 must survive.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Debit, VCH_Credit) VALUES (0, 1, 0, 0)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence) VALUES (0)"));
    const long order = saveNew();
    editor->Header.Courier = 3;
    ASSERT_TRUE(editor->Deliver().ok());
    // The voucher and fiche keys are read before the deletion, because the header row that holds
    // them disappears with it.
    const long voucher = header("ORH_Voucher_Sequence", order).toLongLong();
    const long fiche = header("ORH_Stock_Fiche", order).toLongLong();
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence) VALUES (70, ?)"), {qlonglong(order)});
    events.clear();

    int asked = 0;
    editor->Ask.Delete_Closed_Order = [&] {
        ++asked;
        return true;
    };
    QString question;
    editor->Ask.Confirm_Delete = [&](const QString& text) {
        question = text;
        return true;
    };
    // Both questions are answered yes: the one for a closed order, which must come exactly once,
    // and the general one, which names the order by its date and time.
    const OrderEditLogic::Result r = editor->Delete_Order_Record();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, QStringLiteral("Sipariş Kaydı Kaydı : \n\"30.04.2026 - 23:50\"\nSilinecektir. Onaylıyor musunuz?"));
    const QVariantList key = {qlonglong(order)};
    EXPECT_EQ(rows("ORDERS_H", "ORH_Sequence = ?", key), 0);
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ?", key), 0);
    EXPECT_EQ(rows("OPROPERTIES", "OPR_Order_Sequence = ?", key), 0);
    EXPECT_EQ(rows("OPAYMENTS", "OPY_Order_Sequence = ?", key), 0);
    EXPECT_EQ(rows("VOUCHERS", "VCH_Sequence = ?", {qlonglong(voucher)}), 0);
    EXPECT_EQ(rows("STOCKS_H", "STH_Sequence = ?", {qlonglong(fiche)}), 0);
    EXPECT_EQ(rows("STOCKS_D", "STD_Sequence = ?", {qlonglong(fiche)}), 0);
    // The call record outlives the order; only its link is set back to 0.
    EXPECT_EQ(rows("CALLS", "CAL_Sequence = 70 AND CAL_Order_Sequence = 0"), 1);
    EXPECT_EQ(rows("VOUCHERS", "VCH_Sequence = 0"), 1);
    EXPECT_EQ(rows("STOCKS_H", "STH_Sequence = 0"), 1);
    EXPECT_EQ(rows("TRNSCONTROL"), 0);
    ASSERT_FALSE(events.empty());
    // Only the last event is pinned, since removing the postings may announce events of its own
    // before it.
    EXPECT_EQ(events.back(), (Event{5, order, 0, 0}));
    EXPECT_EQ(editor->Current_Order(), 0);
    EXPECT_EQ(editor->Edit_State(), 0);
}

// An open order holds 0 as its voucher and its fiche. Deleting by those values without a check
// would take the rows of other documents stored under key 0.
TEST_P(OrderEditSaveTest, DeleteOfAnOpenOrderWithoutVoucherOrFicheLeavesKeyZeroRows)
{
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Debit, VCH_Credit) VALUES (0, 1, 0, 0)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence) VALUES (0)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence) VALUES (0, 1)"));
    const long order = saveNew();
    ASSERT_TRUE(editor->Delete_Order_Record().ok());
    EXPECT_EQ(rows("ORDERS_H", "ORH_Sequence = ?", {qlonglong(order)}), 0);
    EXPECT_EQ(rows("VOUCHERS", "VCH_Sequence = 0"), 1);
    EXPECT_EQ(rows("STOCKS_H", "STH_Sequence = 0"), 1);
    EXPECT_EQ(rows("STOCKS_D", "STD_Sequence = 0"), 1);
}

TEST_P(OrderEditSaveTest, DeleteRefusals)
{
    const long order = saveNew();
    events.clear();

    // Another employee: refused in the logic itself, whatever the window does.
    auto other = makeEditor(4);
    ASSERT_TRUE(other->Load_Order(order));
    OrderEditLogic::Result r = other->Delete_Order_Record();
    EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused);
    EXPECT_EQ(r.Message, QStringLiteral("Sipariş Kaydı Sadece Administartor kullanıcı tarafından silinebilir"));

    // A table holds the order.
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Active_Order) VALUES ('M01', 1, ?)"),
                 {qlonglong(order)});
    r = editor->Delete_Order_Record();
    EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused);
    EXPECT_EQ(r.Message, QStringLiteral("Sipariş masa kaydı açık.\nMasa kapanmadan sipariş kaydını silemezsiniz."));
    // Frees the order again; otherwise the table check would refuse first and the operator would
    // never be asked.
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));

    // The operator says No.
    editor->Ask.Confirm_Delete = [](const QString&) { return false; };
    EXPECT_EQ(editor->Delete_Order_Record().Status, OrderEditLogic::Outcome::Declined);

    EXPECT_EQ(rows("ORDERS_H", "ORH_Sequence = ?", {qlonglong(order)}), 1);
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ?", {qlonglong(order)}), 2);
    EXPECT_TRUE(events.empty());
}

// An order of more lines than one statement writes (300 lines, every other one with two
// options): every line is stored under its number with its own values and options, as one
// INSERT per row stored them; an edit then merges with them, and the delivery writes the
// stock fiche's 300 lines.
TEST_P(OrderEditSaveTest, AnOrderOfManyLinesIsStoredRowForRow)
{
    constexpr int kLines = 300;
    editor->Start_New_Order();
    editor->Header.Customer = 5;
    editor->Customer_Selected(5);
    for (int i = 0; i < kLines; ++i) {
        if (i % 2 == 0) {
            editor->Lines.Enter_Item(editor->Lines.Count(), QStringLiteral("S11"));
            // i is even here, so the quantity is 1 or 3 in turn and neighbouring S11 lines differ,
            // which exposes swapped rows. Using i as the line index holds only while the order
            // starts without lines of its own.
            editor->Lines.Set_Quantity(i, 0, float(1 + i % 4));
        } else {
            editor->Lines.Item_Selected(editor->Lines.Count(), QStringLiteral("S12"), mask({1, 2}));
        }
    }
    editor->Header.Target_Window_Text = QStringLiteral("00-01");
    // A copy of what the editor shows before the save; the stored rows are compared with it twice,
    // the second time without the first line.
    const std::vector<Order_Line> shown = editor->Lines.Lines();
    const OrderEditLogic::Result saved = editor->Save_Order();
    ASSERT_TRUE(saved.ok()) << saved.Message.toStdString();
    const long order = editor->Current_Order();

    // Used for the full order and again after the edit. An ASSERT inside a lambda leaves only the
    // lambda, so the test itself goes on after a missing row.
    const auto checkLines = [&](const std::vector<Order_Line>& expected) {
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Code, ORD_Qty_1, ORD_Unit_Price, "
                                                "ORD_Total_Price, ORD_Total_VAT, ORD_Unique_Identifier FROM ORDERS_D "
                                                "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                                 {qlonglong(order)});
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(q.next()) << i;
            EXPECT_EQ(q.value(0).toInt(), int(i) + 1);
            EXPECT_EQ(q.value(1).toString(), expected[i].Item_Code) << i;
            EXPECT_EQ(q.value(2).toFloat(), expected[i].Quantities[0]) << i;
            EXPECT_EQ(Money::fromVariant(q.value(3)), expected[i].Unit_Price) << i;
            EXPECT_EQ(Money::fromVariant(q.value(4)), expected[i].Total) << i;
            EXPECT_EQ(Money::fromVariant(q.value(5)), expected[i].VAT) << i;
            EXPECT_EQ(q.value(6).toInt(), expected[i].Identifier) << i;
        }
        EXPECT_FALSE(q.next());
        // Options 1 and 2, numbered 1 and 2, under every S12 line.
        QSqlQuery o = db().query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index "
                                                "FROM OPROPERTIES WHERE OPR_Order_Sequence = ? "
                                                "ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                                 {qlonglong(order)});
        // Walks the option rows in step with the lines. A line without options is skipped, so an
        // option stored under a wrong line shifts the sequence and fails at once.
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i].Option_Mask.isEmpty())
                continue;
            for (int k = 1; k <= 2; ++k) {
                ASSERT_TRUE(o.next()) << i;
                EXPECT_EQ(o.value(0).toInt(), int(i) + 1);
                EXPECT_EQ(o.value(1).toInt(), k);
                EXPECT_EQ(o.value(2).toInt(), k);
            }
        }
        EXPECT_FALSE(o.next());
    };
    checkLines(shown);
    // 150 S12 lines with two options each give 300 rows, which happens to equal the number of
    // lines.
    EXPECT_EQ(rows("OPROPERTIES", "OPR_Order_Sequence = ?", {qlonglong(order)}), kLines);

    // The first line deleted: the other 299 are numbered again and keep their identifiers.
    ASSERT_TRUE(editor->Load_Order(order));
    ASSERT_EQ(editor->Lines.Count(), kLines);
    editor->Lines.Remove_Line(0);
    const std::vector<Order_Line> edited(shown.begin() + 1, shown.end());
    editor->Header.Courier = 3;
    // Deliver stores the edit as well, so the merge of the lines and the posting of the stock
    // fiche are tested in one save.
    const OrderEditLogic::Result delivered = editor->Deliver();
    ASSERT_TRUE(delivered.ok()) << delivered.Message.toStdString();
    checkLines(edited);
    const long fiche = header("ORH_Stock_Fiche", order).toLongLong();
    ASSERT_GT(fiche, 0);
    EXPECT_EQ(rows("STOCKS_D", "STD_Sequence = ?", {qlonglong(fiche)}), kLines - 1);
    // 299 different numbers, all between 1 and 299, leave no room for a gap or a repeat across the
    // statements that wrote them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT STD_Sub_Sequence) FROM STOCKS_D WHERE STD_Sequence = ? "
                                   "AND STD_Sub_Sequence BETWEEN 1 AND ?"),
                    {qlonglong(fiche), kLines - 1}),
              kLines - 1);
}

// ---- Failures -------------------------------------------------------------------------------

// A save or deletion broken at statement k, for every k it runs: the tables are as before,
// no event was announced, and the recovery pass finds nothing to repair.
TEST_P(OrderEditSaveTest, ABreakAtAnyStatementLeavesTheOrderAsItWas)
{
    // Runs the recovery with a time one hour after the test's clock; an empty result means it
    // found nothing to act on.
    const auto nothingToRepair = [this] {
        return ModuleCheckIntegrations::Recover_Operations(db(), now.addSecs(3600), nullptr).empty();
    };
    struct Step {
        const char* name;
        std::function<void()> prepare;
        std::function<OrderEditLogic::Result()> run;
    };
    // The lambdas capture this by reference, so the later steps see the key that the first step
    // stores. The steps build on each other: the order is created, delivered and then deleted, and
    // their sequence must stay like this.
    long order = 0;
    const Step steps[] = {
        {"new", [&] { enterTypicalOrder(); }, [&] { return editor->Save_Order(); }},
        {"deliver",
         [&] {
             editor->Load_Order(order);
             editor->Header.Courier = 3;
             editor->Set_Collected(true);
         },
         [&] { return editor->Deliver(); }},
        {"delete",
         [&] {
             editor->Load_Order(order);
             editor->Ask.Delete_Closed_Order = [] { return true; };
         },
         [&] { return editor->Delete_Order_Record(); }},
    };
    for (const Step& step : steps) {
        bool completed = false;
        // A step of 12 statements fails for k = 1 to 12 and succeeds at k = 13. The limit of 200
        // keeps the loop finite, and a step that needs more fails the check after the loop.
        for (int k = 1; k < 200 && !completed; ++k) {
            const QString before = snapshot();
            events.clear();
            // The preparation runs before the failure is armed and the counter reset, so the
            // statements of its own loading are not counted. The snapshot is older still, so a
            // preparation that wrote something would show up as a difference.
            step.prepare();
            failAt = k;
            statements = 0;
            const OrderEditLogic::Result r = step.run();
            // Disarmed before the checks, whose own statements must not be broken.
            failAt = 0;
            if (r.ok()) {
                completed = true;
                // Success is accepted only if statement k was never reached. Otherwise the step
                // would have swallowed the failure and reported success over an incomplete write.
                ASSERT_LT(statements, k) << step.name;
                break;
            }
            ASSERT_EQ(r.Status, OrderEditLogic::Outcome::Failed) << step.name << " at " << k;
            EXPECT_EQ(snapshot(), before) << step.name << " broken at statement " << k;
            EXPECT_TRUE(events.empty()) << step.name << " at " << k;
            EXPECT_TRUE(nothingToRepair()) << step.name << " at " << k;
        }
        ASSERT_TRUE(completed) << step.name;
        // Taken once, after the first step. The editor's current key is 0 after the deletion and
        // must not replace it.
        if (order == 0)
            order = editor->Current_Order();
        EXPECT_TRUE(nothingToRepair());
    }
    EXPECT_EQ(rows("ORDERS_H"), 0);
}

// A failure inside the books (a statement of the stock fiche refused by the database) rolls back
// the whole save, the lines and the journal rows included.
TEST_P(OrderEditSaveTest, AFailureInsideTheBooksRollsBackTheWholeSave)
{
    const long order = saveNew();
    // Both triggers refuse the stock fiche's lines, which are written late in the delivery, when
    // other rows already stand in the transaction. PostgreSQL needs a separate function for the
    // trigger, while SQLite takes the body in the trigger itself.
    if (GetParam() == Engine::Sqlite) {
        db().execute(QStringLiteral("CREATE TRIGGER NO_FICHE BEFORE INSERT ON STOCKS_D BEGIN SELECT RAISE(ABORT, 'yok'); END"));
    } else {
        db().execute(QStringLiteral("CREATE FUNCTION no_fiche() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'yok'; END $$ "
                                    "LANGUAGE plpgsql"));
        db().execute(QStringLiteral("CREATE TRIGGER NO_FICHE BEFORE INSERT ON STOCKS_D FOR EACH ROW EXECUTE FUNCTION no_fiche()"));
    }
    // Taken after the trigger is in place and before the edit, so it describes the stored order
    // alone.
    const QString before = snapshot();
    events.clear();
    // Gives the save a changed line to write, so the rollback has to undo more than the postings.
    editor->Lines.Set_Quantity(0, 0, 5);
    editor->Header.Courier = 3;
    const OrderEditLogic::Result r = editor->Deliver();
    EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Failed);
    EXPECT_FALSE(r.Message.isEmpty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ModuleCheckIntegrations::Recover_Operations(db(), now.addSecs(3600), nullptr).empty());
    // The editor stays on the order after the failure, so the operator can try again.
    EXPECT_EQ(editor->Current_Order(), order);
}

// Parameterized tests run only once they are instantiated. The parameter is the database engine,
// which the trigger test above reads with GetParam.
ORDOLIN_ENGINE_TESTS(OrderEditSaveTest);

} // namespace

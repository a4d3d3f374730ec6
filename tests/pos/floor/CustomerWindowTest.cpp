/*
 * Checks what the customer window writes when a caller's number is defined, a customer or courier
 * is assigned, or a new order is made. Each action starts with Set_Form_Parameters, which fixes
 * the mode and the call or order the next method works on. The tests then read calls, orders, bill
 * lines and numbers back with plain SQL. The same actions are repeated from a second workstation,
 * a thread and separate processes, with order windows open on the same bill, to show that each
 * line and number stays single. Failures are forced through Statement_Hook.
 */
#include "OrderWindowFixture.h"

#include "CustomerWindowLogic.h"
#include "Database.h"
#include "DbError.h"
#include "LockWaits.h"
#include "Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Mode = CustomerWindowLogic::Mode;
using Opener = CustomerWindowLogic::Opener;

// Adds the customer window to the order window setup, so one test can drive both on the same bill.
class CustomerWindowTest : public OrderWindowTest
{
protected:
    void SetUp() override
    {
        OrderWindowTest::SetUp();
        // A skip in the base setup returns from that function alone, so it has to be asked for
        // here before ctx is used.
        if (IsSkipped())
            return;
        logic = std::make_unique<CustomerWindowLogic>(*ctx);
        // With a fixed time, orders and dates written by the window come out the same on every
        // run.
        logic->Set_Clock([] { return kNow; });
    }
    void TearDown() override
    {
        // The window works on the context of the base class, so it has to go before the base tears
        // that down.
        logic.reset();
        OrderWindowTest::TearDown();
    }
    // An order of 0 is a call without an order, and a customer of 0 a call not yet linked to
    // anybody.
    void call(qint32 sequence, const QString& number, qint32 order, qint32 customer = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence, "
                                    "CAL_Caller_Customer) VALUES (?, ?, ?, ?)"),
                     {sequence, number, order, customer});
    }
    qint32 callCustomer(qint32 sequence)
    {
        return count(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = ?"), {sequence});
    }
    qint32 orderCustomer(qint32 order)
    {
        return count(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    }
    // Updates an existing customer, so tests can change ratio and loyalty id between two
    // assignments.
    void discount(qint32 customer, int ratio, const QString& loyalty)
    {
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = ?, CST_LoyalityId = ? WHERE CST_Sequence = ?"),
                     {ratio, loyalty, customer});
    }
    // A table bill of M3 with two pizzas saved through the order window.
    qint32 savedBill()
    {
        // Type 1 is a table bill, opened here without a customer.
        const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
        open(*main.window, order);
        // Two of item 10 come to 20.00 at ratio 0, the base for the totals expected further down.
        add(*main.lines, 10, 2);
        EXPECT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
        return order;
    }
    std::unique_ptr<CustomerWindowLogic> logic;
};

// The working mode can move away from the opening mode when the new button is pressed. Who is told
// on closing follows the working mode, and Restore_Mode returns to the opening one.
TEST_P(CustomerWindowTest, WindowKeyAndWhoIsTold)
{
    EXPECT_EQ(CustomerWindowLogic::Window_Key(0, 1234), 1234);
    // The mode is weighted by a million and the sequence added: 6 * 1000000 + 77 = 6000077. In
    // mode 0 the key is the bare sequence, so two calls get two windows.
    EXPECT_EQ(CustomerWindowLogic::Window_Key(6, 77), 6000077);
    EXPECT_NE(CustomerWindowLogic::Window_Key(0, 1), CustomerWindowLogic::Window_Key(0, 2));
    struct Case {
        int mode;
        QString tag;
        int after;
        Opener told;
    };
    // A null tag means the button is not pressed. From 4 or 5 a new customer leads to mode 9, and
    // from 3 the common number leads to 10.
    const Case cases[] = {
        {0, {}, 0, Opener::Define_Number},
        {1, {}, 1, Opener::None},
        {2, {}, 2, Opener::Edit_Customer},
        {3, {}, 3, Opener::Common_Number},
        {4, {}, 4, Opener::Dine_Out_Order},
        {5, {}, 5, Opener::Dine_In_Order},
        {6, {}, 6, Opener::None},
        {20, {}, 20, Opener::None},
        // Cancelling after "Yeni": the working mode is in force and nobody is told.
        {4, QStringLiteral("AddNewCustomer"), 9, Opener::None},
        {5, QStringLiteral("AddNewCustomer"), 9, Opener::None},
        {3, QStringLiteral("CommonNumber"), 10, Opener::None},
        {6, QStringLiteral(""), 6, Opener::None},
    };
    for (const Case& c : cases) {
        // A new window per case, so no mode is carried over from the case before.
        CustomerWindowLogic w(*ctx);
        w.Set_Form_Parameters(c.mode, 0, -1, QString());
        if (!c.tag.isNull())
            w.New_Pressed(c.tag);
        EXPECT_EQ(w.mode(), c.after) << c.mode;
        EXPECT_EQ(w.Notify_Target(), c.told) << c.mode;
        // Modes 9 and 10 have several possible origins or none of their own, so the opening mode
        // must have been kept apart from the working one.
        w.Restore_Mode();
        EXPECT_EQ(w.mode(), c.mode);
    }
}

// A mode-0 window for a number that another terminal gave a customer meanwhile links the call
// to that customer on its activation.
TEST_P(CustomerWindowTest, UnknownNumberLinksTheOwnerFoundOnActivation)
{
    // The call starts without order or customer, so any link found later was written by the
    // window.
    call(300, QStringLiteral("05321112233"), 0);
    logic->Set_Form_Parameters(Mode::Unknown_Number, 300, 2, QString(), QStringLiteral("05321112233"),
                               QStringLiteral("Gül sok. 3"), 0);
    EXPECT_EQ(logic->knownOwner(), -1);
    EXPECT_EQ(logic->deliveryAddress(), QStringLiteral("Gül sok. 3"));
    // Nobody owns the number yet: the attempt reports false and leaves the call as it is.
    EXPECT_FALSE(logic->Link_Known_Owner());
    EXPECT_EQ(callCustomer(300), 0);
    Workstation other = second();
    // The owner appears after the window was set up. The next attempt must therefore look the
    // number up again instead of trusting the -1 found at the start.
    ModuleTavlo::Add_Customer_Phone(*other.ctx, 7, QStringLiteral("05321112233"));
    EXPECT_TRUE(logic->Link_Known_Owner());
    EXPECT_EQ(logic->knownOwner(), 7);
    EXPECT_EQ(callCustomer(300), 7);
}

// Defining the number from two terminals for one customer stores it once; the call and its
// order get the customer.
TEST_P(CustomerWindowTest, NumberDefinedFromTwoTerminalsStoredOnce)
{
    const qint32 order = newOrder(6, 7);
    call(301, QStringLiteral("02124445566"), order);
    Workstation other = second();
    CustomerWindowLogic there(*other.ctx);
    there.Set_Clock([] { return kNow; });
    // Both windows are set up before either one stores the number, so the second works from a view
    // that is out of date by the time it writes.
    for (CustomerWindowLogic* w : {logic.get(), &there})
        w->Set_Form_Parameters(Mode::Unknown_Number, 301, 0, QString(), QStringLiteral("02124445566"), QString(), order);
    logic->Define_Number(7, false);
    there.Define_Number(7, false);
    // The second definition has to notice the stored row; a plain insert would make the count 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Phone_Number = '02124445566'")), 1);
    EXPECT_EQ(callCustomer(301), 7);
    EXPECT_EQ(orderCustomer(order), 7);
    // No customer: nothing at all.
    call(302, QStringLiteral("02120000000"), 0);
    logic->Set_Form_Parameters(Mode::Unknown_Number, 302, 0, QString(), QStringLiteral("02120000000"), QString(), 0);
    // Customer 0 means nobody was chosen, so the number must not be stored without an owner.
    logic->Define_Number(0, false);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Phone_Number = '02120000000'")), 0);
}

// Assigning a customer prices every line again with the customer's ratio and stores the
// customer, its loyalty id and the new totals in the header.
TEST_P(CustomerWindowTest, AssigningACustomerRepricesTheBill)
{
    struct Case {
        int ratio;
        const char* grand;
    };
    // The bill is 20.00, so 10 percent leaves 18.00 and 25 percent leaves 15.00. Ratio 0 shows
    // that the customer is stored even when no price moves.
    for (const Case c : {Case{0, "20.00"}, Case{10, "18.00"}, Case{25, "15.00"}}) {
        const qint32 order = savedBill();
        discount(7, c.ratio, QStringLiteral("SK-%1").arg(c.ratio));
        logic->Set_Form_Parameters(Mode::Assign_Table_Customer, order, -1, QString());
        logic->Assign_To_Table_Bill(7);
        EXPECT_EQ(row(QStringLiteral("SELECT ORH_Customer, ORH_LoyalityId FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}),
                  (QVariantList{7, QStringLiteral("SK-%1").arg(c.ratio)}));
        EXPECT_EQ(storedGrand(order), Money::fromString(QString::fromLatin1(c.grand))) << c.ratio;
        // The header total is compared with the lines as well, since a discount applied to the
        // header alone would pass the check above.
        EXPECT_EQ(storedGrand(order), linesGrand(order));
        // Counts lines whose ratio differs from the customer's, so 0 means that no line was left
        // out.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Discount_Ratio <> ?"),
                        {order, c.ratio}),
                  0);
    }
    // A customer without a row and an order without a row change nothing.
    const qint32 order = savedBill();
    // Taken after the bill is saved, so it covers three attempts in a row: an unknown customer, an
    // unknown order and customer 0.
    const QString before = snapshot();
    logic->Set_Form_Parameters(Mode::Assign_Table_Customer, order, -1, QString());
    logic->Assign_To_Table_Bill(999);
    logic->Assign_Customer_To_Order(88888, 7);
    logic->Assign_To_Table_Bill(0);
    EXPECT_EQ(snapshot(), before);
}

// One terminal assigns the customer while an order window on the bill holds a line not yet
// saved: the window's save keeps every line once and the totals match the lines.
TEST_P(CustomerWindowTest, AssigningWhileAnOrderWindowEditsKeepsEachLineOnce)
{
    const qint32 order = savedBill();
    open(*main.window, order);
    // Item 11 exists in the open window alone; the database still holds just the line for item 10.
    add(*main.lines, 11);
    discount(7, 10, QStringLiteral("SK"));
    Workstation other = second();
    CustomerWindowLogic there(*other.ctx);
    there.Set_Form_Parameters(Mode::Assign_Table_Customer, order, -1, QString());
    there.Assign_To_Table_Bill(7);
    // The same customer is assigned a second time, from this workstation, before the open window
    // saves.
    logic->Set_Form_Parameters(Mode::Assign_Table_Customer, order, -1, QString());
    logic->Assign_To_Table_Bill(7);
    EXPECT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    // The window saves from lines it loaded before the assignments. Item 10 must not be stored a
    // second time, nor the new item 11 be lost.
    EXPECT_EQ(storedItems(order), (std::vector<int>{10, 11}));
    EXPECT_EQ(storedGrand(order), linesGrand(order));
}

// The customer is assigned from another terminal while the order window's save holds the
// bill: the assignment waits, then prices the saved lines, each once.
TEST_P(CustomerWindowTest, AssignmentWaitsForAnOrderWindowSave)
{
    const qint32 order = savedBill();
    open(*main.window, order);
    add(*main.lines, 11);
    discount(7, 10, QStringLiteral("SK"));
    // A third connection, apart from the saving and the waiting one, is used to look at who is
    // waiting for a lock.
    auto observer = testDb().openAnother();
    const ModuleItemTree::Item_Tree tree = ctx->Tree;
    // The flags pass control between the threads: ready says the other side is set up, go releases
    // the assignment, and done says it has ended.
    std::atomic<bool> ready{false}, go{false}, done{false};
    std::atomic<qint64> backend{0};
    // Written by the thread and read after the join, so it needs no lock of its own.
    std::string failure;
    std::thread other([&] {
        try {
            TavloContext c;
            // A Qt database connection may be used only in the thread that opened it, so this one
            // is opened here.
            c.DB_Connection = testDb().openAnother();
            c.Profile = ctx->Profile;
            c.Tree = tree;
            // Identifies this connection at the server, so the observer can ask whether this very
            // session is blocked.
            backend = LockWaits::backendOf(c.db());
            CustomerWindowLogic there(c);
            there.Set_Clock([] { return kNow; });
            there.Set_Form_Parameters(Mode::Assign_Table_Customer, order, -1, QString());
            ready = true;
            LockWaits::waitUntil([&] { return go.load(); }, [] { return false; });
            there.Assign_To_Table_Bill(7);
        } catch (const std::exception& e) {
            // An exception leaving a thread function would end the whole program, so the text is
            // kept and checked after the join.
            failure = e.what();
        }
        // Set again for the case where an exception came before the first time; otherwise the main
        // thread would wait for a sign that never comes.
        ready = true;
        done = true;
    });
    LockWaits::waitUntil([&] { return ready.load(); }, [] { return false; });
    // SQLite is let through without a backend number; the other engines need one before a wait can
    // be recognised.
    const bool sqlite = testDb().engine() == Engine::Sqlite;
    int calls = 0;
    bool waited = false;
    main.window->Statement_Hook = [&] {
        // Acts at the second call alone, so the assignment is released while the save is under way
        // and not before it starts.
        if (++calls != 2)
            return;
        go = true;
        // Holds the save open until the assignment is seen waiting. The second condition ends this
        // early if the assignment finishes without waiting, and waited should then be false.
        waited = LockWaits::waitUntil(
            [&] { return (sqlite || backend != 0) && LockWaits::waiting(testDb(), *observer, backend); },
            [&] { return done.load(); });
    };
    EXPECT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    // If the hook was never called a second time, the thread would still be waiting for go and the
    // join could hang.
    go = true;
    other.join();
    EXPECT_EQ(failure, "");
    // Proves that the two really overlapped; without it the totals below could also come from one
    // simply running after the other.
    EXPECT_TRUE(waited);
    EXPECT_EQ(storedItems(order), (std::vector<int>{10, 11}));
    EXPECT_EQ(storedGrand(order), linesGrand(order));
    EXPECT_EQ(orderCustomer(order), 7);
    // Item 11 was saved by the order window without the customer, so its ratio of 10 shows that
    // the assignment read the lines after its wait.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Discount_Ratio <> 10"),
                    {order}),
              0);
}

// One number shared by several customers: the chosen customer replaces the one on the call and,
// where the call has an order, on that order too.
TEST_P(CustomerWindowTest, CommonNumberLinksTheCallAndItsOrder)
{
    const qint32 order = newOrder(6, 7);
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Discount_Ratio_1) "
                                "VALUES (8, 'Mehmet Öz', 0, 0)"));
    // Both calls and the order begin with customer 7, so a link to 8 can only come from the
    // assignment.
    call(310, QStringLiteral("02121234567"), order, 7);
    call(311, QStringLiteral("02121234567"), 0, 7);
    logic->Set_Form_Parameters(Mode::Common_Number, 310, 1, QString(), QStringLiteral("02121234567"));
    logic->Assign_To_Call_Order(8);
    EXPECT_EQ(callCustomer(310), 8);
    EXPECT_EQ(orderCustomer(order), 8);
    // A call without an order: only the call.
    logic->Set_Form_Parameters(Mode::Common_Number, 311, 1, QString(), QStringLiteral("02121234567"));
    logic->Assign_To_Call_Order(8);
    EXPECT_EQ(callCustomer(311), 8);
    // A missing call row: nothing.
    logic->Set_Form_Parameters(Mode::Common_Number, 399, 1, QString(), QStringLiteral("02121234567"));
    const QString before = snapshot();
    // Call 399 has no row, so there is nothing to link and no order to reach through it.
    logic->Assign_To_Call_Order(8);
    EXPECT_EQ(snapshot(), before);
}

// The courier makes the order status 4 whatever it was and the SMS learns the old status.
TEST_P(CustomerWindowTest, CourierSetsStatusFourAndTellsTheOldOne)
{
    // An order already at 4 is included: it is reported too, with 4 as both the new and the old
    // status.
    for (const int old : {0, 2, 4, 6}) {
        const qint32 order = newOrder(6, 7);
        // Sets the old status directly, so the change to 4 made by the window is the one step
        // under test.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ? WHERE ORH_Sequence = ?"), {old, order});
        sent.clear();
        logic->Set_Form_Parameters(Mode::Assign_Courier_Mode, order, 0, QString());
        logic->Assign_Courier(77);
        EXPECT_EQ(row(QStringLiteral("SELECT ORH_Status, ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}),
                  (QVariantList{4, 77}));
        // The recorded text reads order, customer, new status, old status. The old status has to
        // be read before the update overwrites it.
        EXPECT_EQ(sent, QStringList{QStringLiteral("%1 7 4 %2").arg(order).arg(old)});
    }
    sent.clear();
    logic->Set_Form_Parameters(Mode::Assign_Courier_Mode, 88888, 0, QString());
    // The order 88888 does not exist, and the next call names no courier; neither may send a
    // message.
    logic->Assign_Courier(77);
    logic->Assign_Courier(0);
    EXPECT_TRUE(sent.isEmpty());
}

// The window keeps the order it made: another window's load clearing the shared globals does
// not lose it.
TEST_P(CustomerWindowTest, OrdersByChoiceKeptByTheirWindow)
{
    // Filled in before the windows are made, because choice 0 in mode 4 puts this customer on the
    // order.
    ctx->Fast_Sale_Customer = ModuleTavlo::Get_Fast_Sale_Customer(*ctx, kNow.date());
    struct Case {
        int mode;
        QString tag;
        int choice;
        qint32 customer;
        int type;   // -1: nothing made
        bool tableCustomer;
    };
    const Case cases[] = {
        {5, {}, 0, 0, 1, true},
        {4, {}, 0, 0, 6, false},
        {5, {}, 1, 7, 1, false},
        {4, {}, 1, 7, 6, false},
        {4, {}, 1, 0, -1, false},
        {5, QStringLiteral("AddNewCustomer"), 2, 7, 1, false},
        {4, {}, -1, 7, -1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a table of its own, T1 to T7, so a bill left on one table cannot affect
        // the next case.
        const QString table = QStringLiteral("T%1").arg(++n);
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Active_Order) VALUES (?, ?, 0)"),
                     {table, QStringLiteral("Bahçe ") + table});
        CustomerWindowLogic w(*ctx);
        w.Set_Clock([] { return kNow; });
        w.Set_Form_Parameters(c.mode, -1, 0, c.mode == 5 ? table : QString());
        if (!c.tag.isNull())
            w.New_Pressed(c.tag);
        w.Create_Order_For_Choice(c.choice, c.customer);
        ctx->Manual_Created_Order = -1; // another window loading
        // For these cases the window must still report -1, and there is no header to read.
        if (c.type < 0) {
            EXPECT_EQ(w.createdOrder(), -1) << c.mode << " " << c.choice;
            continue;
        }
        ASSERT_GT(w.createdOrder(), 0) << c.mode << " " << c.choice;
        const QVariantList header = row(QStringLiteral("SELECT ORH_Type, ORH_Customer, ORH_Table_Code FROM ORDERS_H "
                                                       "WHERE ORH_Sequence = ?"),
                                        {w.createdOrder()});
        EXPECT_EQ(header.value(0).toInt(), c.type);
        // Choice 0 on a table expects the customer kept for that table, choice 0 elsewhere the
        // fast sale customer, and any other choice the customer passed in.
        const qint32 expected = c.choice == 0 ? (c.tableCustomer ? ModuleTavlo::Get_Table_Customer(*ctx, table, kNow.date())
                                                                 : ctx->Fast_Sale_Customer)
                                              : c.customer;
        EXPECT_EQ(header.value(1).toInt(), expected);
        // Orders of type 6 come with a call record; table bills have none.
        EXPECT_EQ(w.createdCall() > 0, c.type == 6);
        // A table bill is stored on its table with the bill.
        EXPECT_EQ(count(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?"), {table}),
                  c.type == 1 ? w.createdOrder() : 0);
    }
}

// The card text must match in full, so the start of a code finds nobody. Text with quotes is
// compared as data and does not become part of the statement.
TEST_P(CustomerWindowTest, LoyaltyCardFindsTheFirstHolder)
{
    discount(7, 0, QStringLiteral("SK-1"));
    EXPECT_EQ(logic->Find_Customer_By_Card(QStringLiteral("SK-1")), 7);
    EXPECT_EQ(logic->Find_Customer_By_Card(QStringLiteral("SK-")), -1);
    EXPECT_EQ(logic->Find_Customer_By_Card(QStringLiteral("' OR 1=1 --")), -1);
}

// A failure at any statement of an OK leaves everything as it was and sends nothing.
TEST_P(CustomerWindowTest, FailureAtAnyStatementChangesNothing)
{
    // One bill, one customer and one call tied to that bill serve all four actions below, which is
    // possible because none of them may leave a change behind.
    const qint32 order = savedBill();
    discount(7, 10, QStringLiteral("SK"));
    call(320, QStringLiteral("05329998877"), order);
    struct Case {
        const char* name;
        // Takes the window as an argument, so the same action runs once to count statements and
        // again for each failure.
        std::function<void(CustomerWindowLogic&)> run;
    };
    const Case cases[] = {
        {"define", [order](CustomerWindowLogic& w) {
             w.Set_Form_Parameters(Mode::Unknown_Number, 320, 0, QString(), QStringLiteral("05329998877"), QString(), order);
             w.Define_Number(7, false);
         }},
        {"bill", [order](CustomerWindowLogic& w) {
             w.Set_Form_Parameters(Mode::Assign_Table_Customer, order, -1, QString());
             w.Assign_To_Table_Bill(7);
         }},
        {"common", [](CustomerWindowLogic& w) {
             w.Set_Form_Parameters(Mode::Common_Number, 320, 0, QString(), QStringLiteral("05329998877"));
             w.Assign_To_Call_Order(7);
         }},
        {"courier", [order](CustomerWindowLogic& w) {
             w.Set_Form_Parameters(Mode::Assign_Courier_Mode, order, 0, QString());
             w.Assign_Courier(77);
         }},
    };
    for (const Case& c : cases) {
        int statements = 0;
        {
            // Count the statements on a copy of the work that is rolled back.
            CustomerWindowLogic w(*ctx);
            w.Set_Clock([] { return kNow; });
            w.Statement_Hook = [&] { ++statements; };
            // The scope is never committed, so the counted work disappears at the closing brace
            // and the failing runs start from the same data.
            TransactionScope dryRun(ctx->db()); // rolled back
            c.run(w);
        }
        // An action without statements would skip the loop below and seem to pass.
        ASSERT_GT(statements, 0) << c.name;
        for (int failAt = 1; failAt <= statements; ++failAt) {
            // The number of phone rows is added to the snapshot because defining a number writes
            // to that table.
            const QString before = snapshot() + QStringLiteral("\n") +
                                   row(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")).value(0).toString();
            // Also drops a message that the counting run may have recorded, so the check below
            // sees this attempt alone.
            sent.clear();
            // A new window for each failure, so nothing remembered by the one that broke off helps
            // or hinders the next.
            CustomerWindowLogic w(*ctx);
            w.Set_Clock([] { return kNow; });
            int n = 0;
            w.Statement_Hook = [&] {
                // With failAt 2 the first statement goes through and the second throws, so there
                // is real work to undo.
                if (++n == failAt)
                    throw DbError(QStringLiteral("disk dolu"));
            };
            EXPECT_THROW(c.run(w), DbError) << c.name << " " << failAt;
            EXPECT_EQ(snapshot() + QStringLiteral("\n") +
                          row(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")).value(0).toString(),
                      before)
                << c.name << " " << failAt;
            // A message cannot be rolled back, so it must not go out before the last statement has
            // succeeded.
            EXPECT_TRUE(sent.isEmpty()) << c.name;
        }
    }
}

// Two point-of-sale processes each assign the customer to one bill and define one unknown
// number for one customer at the same moment: each line stays once, the totals match the
// lines, and the number is stored once.
TEST_P(CustomerWindowTest, TwoProcessesAssigningAndDefiningAtOnce)
{
    const qint32 bill = savedBill();
    discount(7, 10, QStringLiteral("SK"));
    const qint32 callOrder = newOrder(6, 7);
    call(303, QStringLiteral("02125550011"), callOrder);
    // The argument order is action, database, bill and customer.
    const QStringList assign{QStringLiteral("assign"), Worker::databaseArg(testDb()), QString::number(bill),
                             QStringLiteral("7")};
    // The argument order is action, database, call, number, order and customer.
    const QStringList define{QStringLiteral("define"), Worker::databaseArg(testDb()), QStringLiteral("303"),
                             QStringLiteral("02125550011"), QString::number(callOrder), QStringLiteral("7")};
    QByteArray failure;
    // Each action is listed twice, which makes four processes: two compete for the bill and two
    // for the number.
    const auto workers = Worker::startTogether(QStringLiteral(POS_WORKER), {assign, assign, define, define}, &failure);
    // An empty result means that the workers did not start, with the reason in failure.
    ASSERT_FALSE(workers.empty()) << failure.constData();
    for (auto& w : workers) {
        ASSERT_TRUE(Worker::waitForLine(*w, "DONE")) << w->readAllStandardError().constData();
        // The exit code is valid only once the process has ended, and DONE is printed before that.
        w->waitForFinished();
        EXPECT_EQ(w->exitCode(), 0);
    }
    EXPECT_EQ(storedItems(bill), (std::vector<int>{10}));
    // Two assignments still give 18.00: the discount is worked out from the full price. Taken off
    // the reduced price a second time, it would give 16.20.
    EXPECT_EQ(storedGrand(bill), Money::fromString(QStringLiteral("18.00")));
    EXPECT_EQ(storedGrand(bill), linesGrand(bill));
    EXPECT_EQ(orderCustomer(bill), 7);
    // Both workers start with the number unknown, so one row means that the later one saw what the
    // earlier one had stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Phone_Number = '02125550011'")), 1);
    EXPECT_EQ(callCustomer(303), 7);
    EXPECT_EQ(orderCustomer(callOrder), 7);
}

ORDOLIN_ENGINE_TESTS(CustomerWindowTest);

} // namespace

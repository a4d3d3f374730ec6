#include "OrderWindowFixture.h"

#include "Database.h"
#include "DbError.h"

#include "LockWaits.h"
#include "MoneyOf.h"
#include "Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Outcome = OrderWindowLogic::Outcome;
using Source = OrderWindowLogic::Source;

// What loading shows, by order type: the header text, the VAT index of the lines and the
// service of a hot sale.
TEST_P(OrderWindowTest, LoadingShowsTheOrderByItsType)
{
    struct Case {
        int type;
        const char* header;
        int vatIndex;
        int service;
    };
    const Case cases[] = {
        {1, "Bahçe 3", 2, 0}, {2, "SICAK SATIŞ", 1, 2}, {6, "SICAK SATIŞ", 2, 6},
        {0, "", 1, 0},        {4, "ÇİZELGELİ SİPARİŞ", 1, 0},
    };
    for (const Case& c : cases) {
        const qint32 order = newOrder(c.type, 7, c.type == 1 ? QStringLiteral("M3") : QString());
        open(*main.window, order);
        EXPECT_EQ(main.window->headerText(), QString::fromUtf8(c.header)) << c.type;
        EXPECT_EQ(main.window->vatIndex(), c.vatIndex) << c.type;
        EXPECT_EQ(main.window->fields().Service, c.service) << c.type;
        EXPECT_TRUE(main.window->current().Editable);
        if (c.type != 1) {
            EXPECT_EQ(main.window->customerText(), QStringLiteral("Ayşe Yılmaz")) << c.type;
        }
    }
}

// An order number without a row, or whose customer row is gone, leaves nothing of the order
// shown before: no lines, no order to write under the new number.
TEST_P(OrderWindowTest, FailedLoadClearsTheWindow)
{
    const qint32 shown = newOrder(2);
    open(*main.window, shown);
    add(*main.lines, 10);
    const qint32 orphan = newOrder(2, 99);
    for (const qint32 missing : {shown + 1000, orphan}) {
        main.window->Set_Form_Parameters(0, missing, -1, true, Source::Search);
        EXPECT_FALSE(main.window->Load_Order()) << missing;
        EXPECT_FALSE(main.window->loaded());
        EXPECT_EQ(main.lines->Line_Count(), 0);
        EXPECT_FALSE(main.window->current().Editable);
        EXPECT_FALSE(main.window->Close_Needs_Question());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 0);
}

// The header as a save from the point of sale writes it.
TEST_P(OrderWindowTest, SaveWritesTheHeaderColumns)
{
    const qint32 order = newOrder(2);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_TV_Price_Rank = 3, ORH_Lat = 1.5, ORH_Total_Pieces = 4 "
                                "WHERE ORH_Sequence = ?"),
                 {order});
    open(*main.window, order);
    add(*main.lines, 10, 2);
    auto& f = main.window->fields();
    f.Delivery_Address = QString(300, QLatin1Char('a'));
    f.Note = QStringLiteral("Zile çalışmıyor");
    f.Loyalty_Id = QStringLiteral("123456789012345678901234");
    EXPECT_EQ(main.window->Service_Changed(6), 2);
    const Outcome r = main.window->Save_Order(true, false).Status;
    EXPECT_EQ(r, Outcome::Saved);
    const QVariantList row = this->row(
        QStringLiteral("SELECT ORH_Status, ORH_Type, ORH_TV_Price_Rank, ORH_Lat, ORH_Total_Pieces, ORH_Status_Changed, "
                       "ORH_Delivery_Address, ORH_Note, ORH_LoyalityId, ORH_Grand_Total FROM ORDERS_H "
                       "WHERE ORH_Sequence = ?"),
        {order});
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_EQ(row[1].toInt(), 6);
    EXPECT_EQ(row[2].toInt(), 0);
    EXPECT_EQ(row[3].toDouble(), 0.0);
    EXPECT_EQ(row[4].toInt(), 0);
    EXPECT_TRUE(SqlDialect::readBool(row[5]));
    EXPECT_EQ(row[6].toString().size(), 255);
    EXPECT_EQ(row[7].toString(), QStringLiteral("Zile çalışmıyor"));
    EXPECT_EQ(row[8].toString().size(), 20);
    EXPECT_EQ(Money::fromVariant(row[9]), linesGrand(order));
    EXPECT_EQ(Money::fromVariant(row[9]), main.lines->GrandTotal());
}

// When the fiche and the kitchen work orders are printed, and the SMS sent.
TEST_P(OrderWindowTest, PrintTable)
{
    struct Step {
        const char* what; // "add", "save", "cancel", "courier"
        QStringList printed;
    };
    struct Case {
        const char* name;
        int type;
        int style; // kitchen work orders
        bool autoPrint;
        bool defaults;
        int startStatus;
        std::vector<Step> steps;
    };
    const auto fiche = [](const char* more = nullptr) {
        QStringList l{QStringLiteral("fiche #")};
        if (more)
            l << QString::fromLatin1(more);
        return l;
    };
    const std::vector<Case> cases = {
        {"table bill: first save prints, unchanged second not", 1, 0, true, false, 0,
         {{"add", {}}, {"save", fiche()}, {"save", {}}}},
        {"no automatic print", 1, 0, false, false, 0, {{"add", {}}, {"save", {}}}},
        {"default lines print once", 2, 0, true, true, 0, {{"save", fiche()}, {"save", {}}}},
        {"work orders on every save", 2, 1, true, false, 0,
         {{"add", {}}, {"save", fiche("work #")}, {"save", {"work #"}}}},
        {"status 3 prints work orders only", 2, 2, true, false, 3, {{"add", {}}, {"save", {"work #"}}}},
        {"a courier moves to 4: work orders only", 0, 1, true, false, 0,
         {{"courier", {}}, {"add", {}}, {"save", {"work #"}}}},
        {"platform order: nothing", 3, 1, true, true, 0, {{"add", {}}, {"save", {}}}},
        // The kitchen has a confirmed platform order: a change reaches it, no fiche.
        {"confirmed platform order: work orders only", 3, 1, true, false, 2, {{"add", {}}, {"save", {"work #"}}}},
        // The print buttons' save prints nothing, and leaves the kitchen's part for the next save.
        {"print buttons' save: nothing now, the change at the next save", 2, 1, true, false, 2,
         {{"add", {}}, {"silent", {}}, {"save", {"work #"}}}},
        {"cancel: cancelled work order, no fiche", 2, 1, true, false, 0, {{"add", {}}, {"cancel", {"work # iptal"}}}},
    };
    for (const Case& c : cases) {
        ctx->POS.Work_Order_Printing_Style = c.style;
        const qint32 order = newOrder(c.type, 7, c.type == 1 ? QStringLiteral("M3") : QString());
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ?, ORH_Delivery_Address = 'Adres' "
                                    "WHERE ORH_Sequence = ?"),
                     {c.startStatus, order});
        open(*main.window, order, Source::Search, c.autoPrint);
        main.window->Set_Default_Lines_Added(c.defaults);
        for (const Step& s : c.steps) {
            printing.calls.clear();
            const QString what = QString::fromLatin1(s.what);
            if (what == QLatin1String("add"))
                add(*main.lines, 10);
            else if (what == QLatin1String("courier"))
                main.window->Courier_Changed(3);
            else if (what == QLatin1String("save"))
                EXPECT_EQ(main.window->Save_Order(true, false).Status, Outcome::Saved) << c.name;
            else if (what == QLatin1String("silent"))
                EXPECT_EQ(main.window->Save_Order(false, true).Status, Outcome::Saved) << c.name;
            else
                EXPECT_EQ(main.window->Cancel_Order().Status, Outcome::Saved) << c.name;
            QStringList expected = s.printed;
            expected.replaceInStrings(QStringLiteral("#"), QString::number(order));
            EXPECT_EQ(printing.printed(), expected) << c.name << " / " << s.what;
            // What the window prepares is recorded as sent to the kitchen: it is printed too.
            EXPECT_EQ(printing.calls.filter(QStringLiteral("prepare")).size(),
                      printing.calls.filter(QStringLiteral("work")).size())
                << c.name << " / " << s.what;
        }
    }
}

// A save that puts an order at a kitchen stage while no kitchen printer is chosen (a new
// database) tells it once a run; the stage stays. A printer chosen, a save that prints nothing
// by itself or an order that is not at a kitchen stage tells nothing.
TEST_P(OrderWindowTest, NoKitchenPrinterIsToldOnceARun)
{
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        ctx->Kitchen_Printer_Notice_Given = false;
        printing.Kitchen_Printer = chosen;
        const qint32 order = newOrder(6);
        open(*main.window, order);
        add(*main.lines, 10);
        const OrderWindowLogic::Result first = main.window->Save_Order(false, false);
        ASSERT_EQ(first.Status, Outcome::Saved);
        EXPECT_EQ(first.No_Kitchen_Printer, !chosen);
        EXPECT_EQ(status(order), 2);
        // Once a run: the next save, here or in another window, says nothing more.
        add(*main.lines, 10);
        EXPECT_FALSE(main.window->Save_Order(false, false).No_Kitchen_Printer);
        const qint32 next = newOrder(6);
        open(*main.window, next);
        add(*main.lines, 10);
        EXPECT_FALSE(main.window->Save_Order(false, false).No_Kitchen_Printer);
    }
    // Not a kitchen stage, or a save of the print buttons: nothing said yet.
    printing.Kitchen_Printer = false;
    ctx->Kitchen_Printer_Notice_Given = false;
    const qint32 platform = newOrder(3);
    open(*main.window, platform);
    add(*main.lines, 10);
    EXPECT_FALSE(main.window->Save_Order(false, false).No_Kitchen_Printer);
    const qint32 hot = newOrder(6);
    open(*main.window, hot);
    add(*main.lines, 10);
    EXPECT_FALSE(main.window->Save_Order(false, true).No_Kitchen_Printer);
    EXPECT_FALSE(ctx->Kitchen_Printer_Notice_Given);
}

// A kitchen printer chosen in TavloConsole while the till runs without one is taken at the
// till's next save: its sheet goes out then, without a restart. A printer already chosen is not
// read again.
TEST_P(OrderWindowTest, KitchenPrinterChosenMeanwhileIsTakenAtTheNextSave)
{
    const auto setting = [this](int number, const QString& value) {
        db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = ?"), {number});
        db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                     {number, QStringLiteral("Work Order Printer"), value});
    };
    setting(707, QStringLiteral("Seçilmedi"));
    setting(708, QStringLiteral("0"));
    ctx->POS.Work_Order_Printing_Style = 0;
    ctx->POS.Work_Order_Printer.clear();
    ctx->Kitchen_Printer_Notice_Given = false;
    printing.Kitchen_Printer = false;
    const qint32 order = newOrder(6);
    open(*main.window, order);
    add(*main.lines, 10);
    const OrderWindowLogic::Result first = main.window->Save_Order(false, false);
    ASSERT_EQ(first.Status, Outcome::Saved);
    EXPECT_TRUE(first.No_Kitchen_Printer);
    EXPECT_TRUE(printing.calls.filter(QStringLiteral("work")).isEmpty());

    // Chosen elsewhere meanwhile.
    setting(707, QStringLiteral("Mutfak  "));
    setting(708, QStringLiteral("1"));
    printing.calls.clear();
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    EXPECT_EQ(ctx->POS.Work_Order_Printing_Style, 1);
    EXPECT_EQ(ctx->POS.Work_Order_Printer, QStringLiteral("Mutfak"));
    EXPECT_EQ(printing.calls.filter(QStringLiteral("work")), QStringList{QStringLiteral("work %1").arg(order)});

    // Once the till has a printer, what it holds stands until the next start.
    printing.Kitchen_Printer = true;
    setting(707, QStringLiteral("Bar"));
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    EXPECT_EQ(ctx->POS.Work_Order_Printer, QStringLiteral("Mutfak"));
}

// Statuses and the SMS: a save of an open order sends status 2 (from the dine-out bar only);
// a platform order keeps 0; a telephone order without an address is written but not closed.
TEST_P(OrderWindowTest, StatusMovesAndMessages)
{
    const qint32 hot = newOrder(2);
    open(*main.window, hot, Source::Dine_Out);
    add(*main.lines, 10);
    EXPECT_EQ(main.window->Save_Order(true, false).Status, Outcome::Saved);
    EXPECT_EQ(status(hot), 2);
    EXPECT_EQ(sent, QStringList{QStringLiteral("%1 7 2 0").arg(hot)});

    sent.clear();
    const qint32 searched = newOrder(2);
    open(*main.window, searched, Source::Search);
    add(*main.lines, 10);
    EXPECT_EQ(main.window->Save_Order(true, false).Status, Outcome::Saved);
    EXPECT_TRUE(sent.isEmpty());

    const qint32 phone = newOrder(0);
    open(*main.window, phone, Source::Dine_Out);
    add(*main.lines, 11);
    EXPECT_EQ(main.window->Save_Order(true, false).Status, Outcome::Address_Missing);
    EXPECT_EQ(status(phone), 2);
    EXPECT_EQ(storedItems(phone), std::vector<int>{11});
    EXPECT_TRUE(sent.isEmpty());
    // Without the address check (the print buttons) the same save succeeds.
    EXPECT_EQ(main.window->Save_Order(false, true).Status, Outcome::Saved);

    const qint32 platform = newOrder(3);
    open(*main.window, platform, Source::Dine_Out);
    add(*main.lines, 10);
    EXPECT_EQ(main.window->Save_Order(true, false).Status, Outcome::Saved);
    EXPECT_EQ(status(platform), 0);
}

// Cancelling writes status 9 and collected 0, keeps the payments and gives the save's result.
TEST_P(OrderWindowTest, CancelKeepsPaymentsAndReportsTheSave)
{
    const qint32 order = newOrder(2);
    db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, 0, ?)"),
                 {order, M("5").toVariant()});
    open(*main.window, order);
    add(*main.lines, 10);
    EXPECT_EQ(main.window->Cancel_Order().Status, Outcome::Saved);
    EXPECT_EQ(status(order), 9);
    EXPECT_EQ(Money::fromVariant(db().scalar(
                  QStringLiteral("SELECT ORH_Total_Collected FROM ORDERS_H WHERE ORH_Sequence = ?"), {order})),
              Money());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order}), 1);

    // The order's row deleted meanwhile: the cancel says so.
    const qint32 gone = newOrder(2);
    open(*main.window, gone);
    db().execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {gone});
    add(*main.lines, 10);
    EXPECT_EQ(main.window->Cancel_Order().Status, Outcome::Order_Missing);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {gone}), 0);
}

// A paid close: cash above the bill stores the bill, status 8, the delivery stamp, the
// postings; a partial payment writes the payments and the paid ticks only.
TEST_P(OrderWindowTest, PaidCloseDeliversTheOrder)
{
    const qint32 order = newOrder(2);
    open(*main.window, order);
    for (int i = 0; i < 10; ++i)
        add(*main.lines, 10); // merged into one line of 10
    ASSERT_EQ(main.lines->GrandTotal(), M("100"));
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    const auto close = checkout(db(), order, M("100"), {{0, QStringLiteral("120")}});
    EXPECT_EQ(main.window->Close_Paid_Order(close).Status, Outcome::Saved);
    const QVariantList row = this->row(QStringLiteral("SELECT ORH_Status, ORH_Total_Collected, ORH_Toll_Collected, "
                                                      "ORH_Delivery_Hour, ORH_Delivery_Minute, ORH_Voucher_Sequence, "
                                                      "ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                       {order});
    EXPECT_EQ(row[0].toInt(), 8);
    EXPECT_EQ(Money::fromVariant(row[1]), M("100"));
    EXPECT_TRUE(SqlDialect::readBool(row[2]));
    EXPECT_EQ(row[3].toInt(), 12);
    EXPECT_EQ(row[4].toInt(), 30);
    EXPECT_GT(row[5].toInt(), 0);
    EXPECT_GT(row[6].toInt(), 0);
    EXPECT_EQ(Money::fromVariant(db().scalar(QStringLiteral("SELECT SUM(VCH_Debit) - SUM(VCH_Credit) FROM VOUCHERS "
                                                            "WHERE VCH_Sequence = ?"),
                                             {row[5]})),
              Money());
    EXPECT_FALSE(main.window->current().Editable);

    const qint32 partial = newOrder(1, 0, QStringLiteral("M3"));
    open(*main.window, partial);
    add(*main.lines, 10);
    add(*main.lines, 11);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    const auto part = checkout(db(), partial, main.lines->GrandTotal(), {{0, QStringLiteral("5")}},
                               CheckoutLogic::Option::Partial_Payment);
    EXPECT_EQ(main.window->Close_Paid_Order(part).Status, Outcome::Partial);
    EXPECT_EQ(status(partial), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {partial}), 1);
    EXPECT_TRUE(main.window->changed());
}

// A failing statement anywhere in a save, a cancel or a checkout leaves every table as it was,
// and nothing is printed or sent.
TEST_P(OrderWindowTest, FailureAtAnyStatementWritesNothing)
{
    struct Refusal {
        const char* table;
        const char* event;
    };
    const Refusal refusals[] = {{"ORDERS_D", "INSERT"},  {"ORDERS_D", "DELETE"},    {"OPROPERTIES", "INSERT"},
                                {"ORDERS_H", "UPDATE"},  {"OPAYMENTS", "INSERT"},   {"VOUCHERS", "INSERT"},
                                {"STOCKS_D", "INSERT"},  {"STOCKS_H", "INSERT"},    {"CUSTOMERS", "UPDATE"}};
    ctx->POS.Work_Order_Printing_Style = 1;
    enum class Act { Save, Cancel, Checkout };
    int refused = 0;
    for (const Act act : {Act::Save, Act::Cancel, Act::Checkout}) {
        for (const Refusal& r : refusals) {
            const qint32 order = newOrder(2);
            open(*main.window, order, Source::Dine_Out);
            add(*main.lines, 10);
            ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
            main.lines->AddByShortCut(cat(10), idx(10), QStringLiteral("PZ B A"));
            refuse(r.table, r.event);
            const QString before = snapshot();
            printing.calls.clear();
            sent.clear();
            Outcome got = Outcome::Saved;
            if (act == Act::Save)
                got = main.window->Save_Order(false, false).Status;
            else if (act == Act::Cancel)
                got = main.window->Cancel_Order().Status;
            else
                got = main.window->Close_Paid_Order(
                              checkout(db(), order, main.lines->GrandTotal(), {{0, QStringLiteral("100")}}))
                          .Status;
            db().execute(QStringLiteral("DROP TRIGGER REFUSE_") + QLatin1String(r.table)
                         + (testDb().engine() == Engine::Postgres ? QStringLiteral(" ON ") + QLatin1String(r.table)
                                                                  : QString()));
            // A refusal of a table the act never writes lets it through.
            if (got == Outcome::Saved)
                continue;
            ++refused;
            EXPECT_EQ(got, Outcome::Failed) << r.table << " " << r.event << " " << int(act);
            EXPECT_EQ(snapshot(), before) << r.table << " " << r.event << " " << int(act);
            EXPECT_TRUE(printing.printed().isEmpty()) << r.table;
            EXPECT_TRUE(sent.isEmpty()) << r.table;
            EXPECT_EQ(main.lines->Line_Count(), 2) << "the window keeps its lines";
        }
    }
    // Saves and cancels write the added line, its options and the header; a checkout every
    // table. A save that removes no line deletes no row.
    EXPECT_EQ(refused, 3 + 3 + 8);
    // The kitchen snapshot failing rolls the save back too.
    const qint32 order = newOrder(2);
    open(*main.window, order);
    add(*main.lines, 10);
    printing.Fail_Prepare = true;
    const QString before = snapshot();
    EXPECT_EQ(main.window->Save_Order(false, false).Status, Outcome::Failed);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(printing.printed().isEmpty());
}

// Which buttons an order allows and how a courier moves its status, by type, status and
// operator.
TEST_P(OrderWindowTest, ButtonsAndCourierRule)
{
    struct Case {
        int type;
        int status;
        bool mayCollect;
        bool checkout; // "Hesap Kapat" with a total above 0
        bool cancel;
        int afterCourier;
    };
    const Case cases[] = {
        {0, 0, true, true, true, 4},   {0, 3, true, true, true, 4},  {0, 4, true, true, true, 4},
        {2, 2, false, false, true, 4}, {1, 0, true, true, true, 0},  {1, 2, true, true, true, 2},
        {0, 8, true, false, false, 8}, {2, 9, true, false, false, 9},
    };
    for (const Case& c : cases) {
        ctx->Current_Operator.May_Collect = c.mayCollect;
        const qint32 order = newOrder(c.type, 7, c.type == 1 ? QStringLiteral("M3") : QString());
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ? WHERE ORH_Sequence = ?"), {c.status, order});
        open(*main.window, order);
        EXPECT_EQ(main.window->current().Editable, c.status <= 4) << c.type << "/" << c.status;
        EXPECT_EQ(main.window->Checkout_Enabled(M("10")), c.checkout) << c.type << "/" << c.status;
        EXPECT_FALSE(main.window->Checkout_Enabled(Money()));
        EXPECT_EQ(main.window->Cancel_Enabled(), c.cancel) << c.type << "/" << c.status;
        main.window->Courier_Changed(3);
        EXPECT_EQ(main.window->current().Status, c.afterCourier) << c.type << "/" << c.status;
        EXPECT_TRUE(main.window->changed());
        // Nothing is written by the choice itself.
        EXPECT_EQ(status(order), c.status);
    }
}

// The fiche preview raises the window's status to 2 without writing it: closing with "Kapat"
// afterwards leaves the new bill in the database at status 0.
TEST_P(OrderWindowTest, FichePreviewRaisesTheStatusInMemoryOnly)
{
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    open(*main.window, order);
    main.window->Fiche_Preview();
    main.window->Print_Labels();
    EXPECT_EQ(printing.calls, (QStringList{QStringLiteral("preview %1").arg(order), QStringLiteral("labels %1").arg(order)}));
    EXPECT_EQ(main.window->current().Status, 2);
    main.window->Close_Window(true, false);
    EXPECT_EQ(status(order), 0);
    EXPECT_EQ(main.window->order(), order);
}

// Saving a delivered order again replaces its postings: one voucher and one stock fiche,
// under the same numbers.
TEST_P(OrderWindowTest, DeliveredOrderSavedAgainKeepsOneFiche)
{
    const qint32 order = newOrder(2);
    open(*main.window, order);
    add(*main.lines, 10);
    add(*main.lines, 11);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    ASSERT_EQ(main.window->Close_Paid_Order(checkout(db(), order, main.lines->GrandTotal(), {{0, QStringLiteral("50")}}))
                  .Status,
              Outcome::Saved);
    const QVariantList first =
        row(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    // The window's own delivery is no close by another workstation.
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    open(*main.window, order);
    EXPECT_FALSE(main.window->current().Editable);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    EXPECT_EQ(row(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"),
                  {order}),
              first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Sequence = ?"), {first[1]}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS WHERE VCH_Source_Record_Sequence = ?"),
                    {order}),
              1);
    EXPECT_EQ(Money::fromVariant(db().scalar(
                  QStringLiteral("SELECT SUM(VCH_Debit) - SUM(VCH_Credit) FROM VOUCHERS WHERE VCH_Sequence = ?"), {first[0]})),
              Money());
    EXPECT_EQ(status(order), 8);
}

// Two workstations add a line to one order each and save in either order: each line is stored
// once and the header's total is the lines' sum.
TEST_P(OrderWindowTest, TwoWorkstationsSavingOneOrderKeepBothLines)
{
    for (const bool otherFirst : {false, true}) {
        Workstation b = second();
        const qint32 order = savedBillOnBoth(b);
        add(*main.lines, 11);
        add(*b.lines, 12);
        // The other one also deletes nothing it did not load, and this one removes a line it loaded.
        // The line stored first comes first.
        if (otherFirst) {
            EXPECT_EQ(b.window->Save_Order(false, false).Status, Outcome::Saved);
            EXPECT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
            EXPECT_EQ(storedItems(order), (std::vector<int>{10, 12, 11}));
        } else {
            EXPECT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
            EXPECT_EQ(b.window->Save_Order(false, false).Status, Outcome::Saved);
            EXPECT_EQ(storedItems(order), (std::vector<int>{10, 11, 12}));
        }
        EXPECT_EQ(storedGrand(order), linesGrand(order));
        // The later saver's window shows the lines stored meanwhile.
        EXPECT_EQ((otherFirst ? main.lines : b.lines)->Line_Count(), 3);
        // A line this window loaded and deleted stays deleted.
        main.lines->Select_Line(0);
        main.lines->Delete_Line();
        open(*b.window, order);
        EXPECT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
        EXPECT_EQ(storedItems(order).size(), 2u);
        EXPECT_EQ(storedGrand(order), linesGrand(order));
    }
}

// A till's save names it as the bill's last writer and leaves the order's terminal as it was;
// a till refused for a line another till changed names that till. A refusal after this till's
// own last stamped save names nobody.
TEST_P(OrderWindowTest, ARefusalNamesTheTillThatChangedTheLine)
{
    ctx->Terminal_ID = QStringLiteral("KASA1");
    Workstation b = second();
    const qint32 order = savedBillOnBoth(b);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Terminal = 'MERKEZ' WHERE ORH_Sequence = ?"), {order});
    const auto plus = [](OrderLinesLogic& l) {
        l.Select_Line(0);
        l.Button_Action(0);
    };
    const auto header = [&](const char* column) {
        return db().scalar(QStringLiteral("SELECT %1 FROM ORDERS_H WHERE ORH_Sequence = ?").arg(QLatin1String(column)),
                           {order}).toString().trimmed();
    };
    plus(*b.lines);
    ASSERT_EQ(b.window->Save_Order(false, false).Status, Outcome::Saved);
    EXPECT_EQ(header("ORH_Last_Writer"), QStringLiteral("KASA2"));
    EXPECT_EQ(header("ORH_Terminal"), QStringLiteral("MERKEZ"));
    plus(*main.lines);
    const OrderWindowLogic::Result refused = main.window->Save_Order(false, false);
    EXPECT_EQ(refused.Status, Outcome::Line_Conflict);
    EXPECT_TRUE(refused.Error.contains(QStringLiteral("adisyon açıldıktan sonra KASA2 terminalinde değiştirildi.")))
        << refused.Error.toStdString();

    // This till saved last by its stamp; a writer that does not stamp changed the line since.
    open(*main.window, order);
    plus(*main.lines);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    EXPECT_EQ(header("ORH_Last_Writer"), QStringLiteral("KASA1"));
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_2 = 9, ORD_Qty_6 = 9 WHERE ORD_Sequence = ?"), {order});
    plus(*main.lines);
    const OrderWindowLogic::Result unnamed = main.window->Save_Order(false, false);
    EXPECT_EQ(unnamed.Status, Outcome::Line_Conflict);
    EXPECT_TRUE(unnamed.Error.contains(QStringLiteral("adisyon açıldıktan sonra başka bir terminalde değiştirildi.")))
        << unnamed.Error.toStdString();
}

// One workstation closes the bill while the other saves: the save is refused and writes
// nothing; both accepting a checkout of one bill: the second is refused, no payment doubled.
TEST_P(OrderWindowTest, ClosedOrCollectedElsewhereIsRefused)
{
    Workstation b = second();
    const qint32 order = savedBillOnBoth(b);
    const auto mine = checkout(db(), order, M("10"), {{0, QStringLiteral("10")}});
    const auto theirs = checkout(b.ctx->db(), order, M("10"), {{1, QStringLiteral("10")}});
    EXPECT_EQ(main.window->Close_Paid_Order(mine).Status, Outcome::Saved);
    const QString closed = snapshot();
    EXPECT_EQ(b.window->Close_Paid_Order(theirs).Status, Outcome::Closed_Elsewhere);
    add(*b.lines, 11);
    EXPECT_EQ(b.window->Save_Order(false, false).Status, Outcome::Closed_Elsewhere);
    EXPECT_EQ(b.window->Cancel_Order().Status, Outcome::Closed_Elsewhere);
    EXPECT_EQ(snapshot(), closed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order}), 1);

    // Both collecting part of an open bill: the second checkout began before the first was written.
    const qint32 open2 = newOrder(1, 0, QStringLiteral("M3"));
    open(*main.window, open2);
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    open(*b.window, open2);
    const auto first = checkout(db(), open2, M("10"), {{0, QStringLiteral("4")}}, CheckoutLogic::Option::Partial_Payment);
    const auto late = checkout(b.ctx->db(), open2, M("10"), {{0, QStringLiteral("10")}});
    EXPECT_EQ(main.window->Close_Paid_Order(first).Status, Outcome::Partial);
    EXPECT_EQ(b.window->Close_Paid_Order(late).Status, Outcome::Collected_Elsewhere);
    EXPECT_EQ(Money::fromVariant(db().scalar(
                  QStringLiteral("SELECT SUM(OPY_Payment) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {open2})),
              M("4"));
    EXPECT_EQ(status(open2), 2);

    // A line added elsewhere after the checkout began: the bill is not closed for less.
    const auto stale = checkout(db(), open2, M("10"), {{0, QStringLiteral("6")}});
    open(*b.window, open2);
    add(*b.lines, 12);
    ASSERT_EQ(b.window->Save_Order(false, false).Status, Outcome::Saved);
    const QString before = snapshot();
    EXPECT_EQ(main.window->Close_Paid_Order(stale).Status, Outcome::Changed_Elsewhere);
    EXPECT_EQ(snapshot(), before);
}

// Closing the window: a never-saved table bill or hot sale is removed (its call and the table's
// link too), a hot sale whose changes were discarded as well; a telephone order and a discarded
// table bill stay, and a platform order reports its new status unless closed with "Kapat".
TEST_P(OrderWindowTest, ClosingRemovesOnlyNeverSavedBills)
{
    struct Case {
        int type;
        bool discarded;
        bool removed;
    };
    for (const Case c : {Case{1, false, true}, Case{2, false, true}, Case{6, false, true}, Case{0, false, false},
                         Case{1, true, false}, Case{6, true, true}, Case{2, true, true}}) {
        const qint32 order = newOrder(c.type, 7, c.type == 1 ? QStringLiteral("M3") : QString());
        const qint32 call = c.type == 1 || c.type == 0 ? -1 : ctx->Manual_Created_Call;
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ?"), {order});
        main.window->Set_Form_Parameters(0, order, call, false, Source::Dine_In);
        ASSERT_TRUE(main.window->Load_Order());
        main.window->Close_Window(false, c.discarded);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), c.removed ? 0 : 1)
            << c.type;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TABLEDEFS WHERE TBL_Active_Order = ?"), {order}),
                  c.removed ? 0 : 1)
            << c.type;
        EXPECT_EQ(main.window->order(), c.removed ? -1 : order);
        if (call > 0) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS WHERE CAL_Sequence = ?"), {call}),
                      c.removed ? 0 : 1);
        }
    }
    // A bill another workstation saved since the load is no longer never-saved.
    const qint32 bill = newOrder(1, 0, QStringLiteral("M3"));
    open(*main.window, bill);
    Workstation b = second();
    open(*b.window, bill);
    add(*b.lines, 10);
    ASSERT_EQ(b.window->Save_Order(false, false).Status, Outcome::Saved);
    main.window->Close_Window(false, false);
    EXPECT_EQ(storedItems(bill), std::vector<int>{10});

    QStringList reported;
    ctx->Update_Platform_Status = [&](const QString& id, int s) {
        reported << id + QLatin1Char(' ') + QString::number(s);
        return 1;
    };
    for (const bool byKapat : {true, false}) {
        const qint32 platform = newOrder(3);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_ysOrderId = 'YS42' WHERE ORH_Sequence = ?"), {platform});
        open(*main.window, platform);
        add(*main.lines, 10);
        ASSERT_EQ(main.window->Cancel_Order().Status, Outcome::Saved);
        main.window->Close_Window(byKapat, false);
    }
    EXPECT_EQ(reported, QStringList{QStringLiteral("YS42 9")});
}

// The other workstation saves while this one holds the order in its save: it waits for the
// lock, then merges, so both lines are stored once and the total is their sum.
TEST_P(OrderWindowTest, SaveWaitingForAnotherSaveMergesAfterIt)
{
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    open(*main.window, order);
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    open(*main.window, order);
    add(*main.lines, 11);
    auto observer = testDb().openAnother();
    const ModuleItemTree::Item_Tree tree = ctx->Tree;
    std::atomic<bool> loaded{false}, go{false}, done{false};
    std::atomic<qint64> backend{0};
    std::atomic<int> theirs{-1};
    std::string failure;
    std::thread other([&] {
        try {
            TavloContext c;
            c.DB_Connection = testDb().openAnother();
            c.Profile = ctx->Profile;
            c.Tree = tree;
            backend = LockWaits::backendOf(c.db());
            Attached b = attach(c);
            b.window->Set_Form_Parameters(0, order, -1, false, Source::Search);
            if (!b.window->Load_Order())
                failure = "not loaded";
            b.lines->AddToOrderList(cat(12), idx(12), 1, 1);
            loaded = true;
            LockWaits::waitUntil([&] { return go.load(); }, [] { return false; });
            theirs = int(b.window->Save_Order(false, false).Status);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        loaded = true;
        done = true;
    });
    LockWaits::waitUntil([&] { return loaded.load(); }, [] { return false; });
    int calls = 0;
    const bool sqlite = testDb().engine() == Engine::Sqlite;
    bool waited = false;
    main.window->Statement_Hook = [&] {
        // Once the order is locked: let the other one try, and go on when it waits.
        if (++calls != 2)
            return;
        go = true;
        waited = LockWaits::waitUntil(
            [&] { return (sqlite || backend != 0) && LockWaits::waiting(testDb(), *observer, backend); },
            [&] { return done.load(); });
    };
    EXPECT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    go = true;
    other.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(waited);
    EXPECT_EQ(theirs.load(), int(Outcome::Saved));
    EXPECT_EQ(storedItems(order), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(storedGrand(order), linesGrand(order));
}

// Two point-of-sale processes add a line each to one order and save at the same moment: each
// line is stored once and the total is their sum.
TEST_P(OrderWindowTest, TwoProcessesSavingOneOrderKeepBothLines)
{
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    open(*main.window, order);
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const int item : {11, 12}) {
        workers.push_back(Worker::startProgram(
            QStringLiteral(POS_WORKER),
            {QStringLiteral("save"), Worker::databaseArg(testDb()), QString::number(order), QString::number(item)}));
        ASSERT_TRUE(Worker::waitForLine(*workers.back(), "LOADED")) << workers.back()->readAllStandardError().constData();
    }
    for (auto& w : workers)
        w->write("\n");
    for (auto& w : workers) {
        ASSERT_TRUE(Worker::waitForLine(*w, QStringLiteral("SAVED %1").arg(int(Outcome::Saved)).toUtf8()))
            << w->readAllStandardError().constData();
        w->waitForFinished();
    }
    std::vector<int> items = storedItems(order);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(storedGrand(order), linesGrand(order));
}

// Two point-of-sale processes change one bill at the same moment: a line changed on both is
// saved by one and refused to the other, a line deleted on one leaves the other's new line.
TEST_P(OrderWindowTest, TwoProcessesChangingOneLineNeverBothWin)
{
    struct Case {
        const char* first;
        const char* second;
        std::vector<int> outcomes; // sorted
        std::vector<std::pair<int, int>> stored; // item, count, sorted
    };
    const Case cases[] = {
        {"plus", "plus", {int(Outcome::Saved), int(Outcome::Line_Conflict)}, {{10, 2}}},
        {"delete", "add", {int(Outcome::Saved), int(Outcome::Saved)}, {{12, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
        open(*main.window, order);
        add(*main.lines, 10);
        ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
        std::vector<std::unique_ptr<QProcess>> workers;
        for (const char* action : {c.first, c.second}) {
            workers.push_back(Worker::startProgram(QStringLiteral(POS_WORKER),
                                                   {QStringLiteral("save"), Worker::databaseArg(testDb()),
                                                    QString::number(order), QStringLiteral("12"),
                                                    QLatin1String(action)}));
            ASSERT_TRUE(Worker::waitForLine(*workers.back(), "LOADED")) << workers.back()->readAllStandardError().constData();
        }
        for (auto& w : workers)
            w->write("\n");
        std::vector<int> outcomes;
        for (auto& w : workers) {
            // The worker ends after its save; its last line tells the outcome.
            ASSERT_TRUE(w->waitForFinished(60000)) << "a worker's save did not end";
            const QList<QByteArray> said = w->readAllStandardOutput().trimmed().split('\n');
            ASSERT_TRUE(said.last().startsWith("SAVED ")) << said.last().constData() << w->readAllStandardError().constData();
            outcomes.push_back(said.last().mid(6).trimmed().toInt());
        }
        std::sort(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, c.outcomes);
        std::vector<std::pair<int, int>> stored;
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"),
                                 {order});
        while (q.next())
            stored.emplace_back(q.value(0).toInt(), int(q.value(1).toDouble()));
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(storedGrand(order), linesGrand(order));
    }
}

ORDOLIN_ENGINE_TESTS(OrderWindowTest);

} // namespace

#include "FirstTimeSetupLogic.h"
#include "ModuleLocalization.h"
#include "OrderEditFixture.h"
#include "PortionLines.h"

#include <QFile>
#include <QSqlQuery>
#include <set>

namespace {

class OrderEditLinesTest : public OrderEditFixture
{
protected:
    OrderEditLines& lines() { return editor->Lines; }
    std::vector<long> items()
    {
        std::vector<long> out;
        for (const Order_Line& l : lines().Lines())
            out.push_back(l.Item);
        return out;
    }
    // A new order of the customer with one line of the item, saved; its sequence.
    long savedOneLineOrder(long customer, const QString& itemCode)
    {
        editor->Start_New_Order();
        editor->Header.Customer = customer;
        editor->Customer_Selected(customer);
        lines().Enter_Item(0, itemCode);
        editor->Header.Target_Window_Text = QStringLiteral("00-01");
        EXPECT_TRUE(editor->Save_Order().ok());
        return editor->Current_Order();
    }
    void schedule(long customerKey, int sub, long itemKey, double quantity, int period)
    {
        db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, "
                                    "SCH_Period, SCH_Timing) VALUES (?, ?, ?, ?, ?, 0)"),
                     {qlonglong(customerKey), sub, qlonglong(itemKey), quantity, period});
    }
};

TEST_P(OrderEditLinesTest, AutomaticLinesComeInTheirOrderAtTheRegionsRankWithoutDiscount)
{
    // Customer 7: default item 12, two order-default items, a region whose default is 12 and an
    // every-order schedule of 3 pieces of item 40 (and a weekly one that does not count).
    rankedItem(20, "D20", {"1.00", "2.00", "3.00", "4.00", "5.00", "6.00"}, 0, false, true);
    rankedItem(21, "D21", {"1.50", "2.50", "3.50", "4.50", "5.50", "6.50"}, 0, false, true);
    rankedItem(40, "S40", {"5.00", "6.00", "7.00", "8.00", "9.00", "10.00"}, 0, false);
    region(QStringLiteral("R3"), 1, 12, 0);
    customerIn(7, QStringLiteral("R3"), 25, 12);
    schedule(7, 1, 40, 3, 5);
    schedule(7, 2, 11, 1, 1);

    editor->Start_New_Order();
    // Before a customer: the order-default lines at the first rank, as a line picked by hand.
    EXPECT_EQ(items(), (std::vector<long>{20, 21}));
    EXPECT_EQ(lines().Total(), M("2.50"));

    editor->Customer_Selected(7);
    lines().Enter_Item(lines().Count(), QStringLiteral("S11"));
    EXPECT_EQ(items(), (std::vector<long>{12, 20, 21, 12, 40, 11}));
    const std::vector<Order_Line>& l = lines().Lines();
    EXPECT_EQ(l[0].Unit_Price, M("21.00"));
    EXPECT_EQ(l[1].Unit_Price, M("2.00"));
    EXPECT_EQ(l[2].Unit_Price, M("2.50"));
    EXPECT_EQ(l[3].Unit_Price, M("21.00"));
    EXPECT_EQ(l[4].Unit_Price, M("6.00"));
    EXPECT_FLOAT_EQ(l[4].Quantities[0], 3.0f);
    EXPECT_EQ(l[4].Total, M("18.00"));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(l[i].Automatic) << i;
        EXPECT_EQ(l[i].Discount, Money()) << i;
    }
    // The typed line follows the customer's 25 %: 13.00 - 3.25 = 9.75, VAT 8 % added.
    EXPECT_FALSE(l[5].Automatic);
    EXPECT_EQ(l[5].Discount, M("3.25"));
    EXPECT_EQ(l[5].Total, M("10.53"));

    // Another customer: exactly the automatic lines go; the typed line stays, repriced at rank
    // 1 with that customer's ratio of 0, and the new automatic lines follow it.
    editor->Customer_Selected(6);
    EXPECT_EQ(items(), (std::vector<long>{11, 20, 21}));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("12.50"));
    EXPECT_EQ(lines().Line(0).Discount, Money());
    EXPECT_EQ(lines().Line(1).Unit_Price, M("1.00"));
}

TEST_P(OrderEditLinesTest, AStoredOrdersCustomerChangeRepricesButAddsNoLines)
{
    rankedItem(20, "D20", {"1.00", "2.00", "3.00", "4.00", "5.00", "6.00"}, 0, false, true);
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    ASSERT_TRUE(editor->Load_Order(editor->Current_Order()));
    ASSERT_EQ(lines().Count(), 3);
    editor->Customer_Selected(6);
    EXPECT_EQ(items(), (std::vector<long>{20, 11, 12}));
    // Rank 1 now; the options are priced again on the new base: 20.00 + 2.00 + 10 %.
    EXPECT_EQ(lines().Line(1).Unit_Price, M("12.50"));
    EXPECT_EQ(lines().Line(2).Unit_Price, M("24.00"));
    EXPECT_EQ(lines().Line(2).Base_Price, M("20.00"));
}

TEST_P(OrderEditLinesTest, OptionsPriceOnTheBaseAndChoosingTheSameAgainKeepsATypedPrice)
{
    editor->Start_New_Order();
    lines().Item_Selected(0, QStringLiteral("S12"), mask({1, 2}));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("24.00"));
    lines().Set_Unit_Price(0, M("22.00"));
    lines().Item_Selected(0, QStringLiteral("S12"), mask({1, 2}));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("22.00"));
    // Another choice prices again: 20.00 + 10 % - 1.00.
    lines().Item_Selected(0, QStringLiteral("S12"), mask({2, 3}));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("21.00"));
    // An option numbered above 32 never counts.
    option(12, 33, 1, 50.0f, QStringLiteral("Dışarıda"));
    lines().Item_Selected(0, QStringLiteral("S12"), mask({1}) + QStringLiteral("1"));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("22.00"));
}

TEST_P(OrderEditLinesTest, ARankOutsideZeroToFivePricesAtTheFirstRank)
{
    editor->Start_New_Order();
    lines().Set_Price_Rank(7);
    lines().Enter_Item(0, QStringLiteral("S11"));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("12.50"));
    lines().Set_Price_Rank(4);
    lines().Change_Table_Prices();
    EXPECT_EQ(lines().Line(0).Unit_Price, M("16.00"));
    lines().Set_Price_Rank(-1);
    lines().Change_Table_Prices();
    EXPECT_EQ(lines().Line(0).Unit_Price, M("12.50"));
}

TEST_P(OrderEditLinesTest, AFreeTextLineClearsVatAndDiscountAndKeepsItsPriceThroughRepricing)
{
    editor->Start_New_Order();
    lines().Set_Discount_Ratio(10);
    lines().Enter_Item(0, QStringLiteral("S11"));
    ASSERT_GT(lines().Line(0).VAT, Money());
    // The same row retyped as text that is no item's code.
    lines().Enter_Item(0, QStringLiteral("Servis ücreti"));
    const Order_Line& l = lines().Line(0);
    EXPECT_EQ(l.Item, -1);
    EXPECT_EQ(l.Item_Code, QStringLiteral("Servis ücreti"));
    EXPECT_EQ(l.VAT_Ratio, 0.0f);
    EXPECT_FALSE(l.VAT_Included);
    EXPECT_EQ(l.Discount, Money());
    EXPECT_EQ(l.Ratio_Flag, 0);
    lines().Set_Unit_Price(0, M("5.00"));
    EXPECT_EQ(lines().Line(0).Total, M("5.00"));
    lines().Change_Table_Prices();
    EXPECT_EQ(lines().Line(0).Unit_Price, M("5.00"));
    // An empty text on a new row adds nothing; a blank one is no free-text line.
    EXPECT_EQ(lines().Enter_Item(lines().Count(), QString()), -1);
    EXPECT_EQ(lines().Count(), 1);
}

TEST_P(OrderEditLinesTest, ATypedDiscountStaysWhenTheRatioChanges)
{
    editor->Start_New_Order();
    lines().Set_Discount_Ratio(10);
    lines().Enter_Item(0, QStringLiteral("S11"));
    lines().Enter_Item(1, QStringLiteral("S11"));
    lines().Set_Discount(1, M("1.00"));
    lines().Set_Discount_Ratio(20);
    lines().Recalculate_Line(0);
    lines().Recalculate_Line(1);
    EXPECT_EQ(lines().Line(0).Discount, M("2.50"));
    EXPECT_EQ(lines().Line(1).Discount, M("1.00"));
}

TEST_P(OrderEditLinesTest, LinesLoadInTheirStoredOrderWithTheirOptions)
{
    enterTypicalOrder();
    lines().Enter_Item(lines().Count(), QStringLiteral("Not: acı olsun"));
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    // Written back in reverse, so that the table's own order is not the lines' order.
    db().execute(QStringLiteral("CREATE TABLE ORDERS_D_COPY AS SELECT * FROM ORDERS_D"));
    db().execute(QStringLiteral("DELETE FROM ORDERS_D"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D SELECT * FROM ORDERS_D_COPY ORDER BY ORD_Sub_Sequence DESC"));
    ASSERT_TRUE(editor->Load_Order(order));
    ASSERT_EQ(lines().Count(), 3);
    EXPECT_EQ(items(), (std::vector<long>{11, 12, -1}));
    EXPECT_EQ(lines().Line(1).Option_Mask, mask({1, 2}));
    EXPECT_EQ(lines().Line(2).Item_Code, QStringLiteral("Not: acı olsun"));
    EXPECT_EQ(lines().Total(), M("58.72"));
}

// A stored line whose charged quantity the style's formula cannot give from any quantities shown
// keeps that quantity and its money; a new price is charged on it, new quantities end it.
TEST_P(OrderEditLinesTest, AStoredChargedQuantityTheFormulaCannotGiveIsKeptUntilTheQuantitiesChange)
{
    editor = makeEditor(0, [](OrderEditLogic::Environment& e) { e.Lines.Quantity_Formula = QStringLiteral("Q=1+2+3"); });
    const long order = savedOneLineOrder(6, QStringLiteral("S11"));
    // As the point of sale writes two pieces: portion 1, count 2, charged 2, 2 × 12.50 + 8%.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_1 = 1, ORD_Qty_2 = 2, ORD_Qty_3 = 0, ORD_Qty_6 = 2, "
                                "ORD_Total_Price = 27, ORD_Total_VAT = 2 WHERE ORD_Sequence = ?"),
                 {qlonglong(order)});
    ASSERT_TRUE(editor->Load_Order(order));
    EXPECT_EQ(lines().Line(0).Quantities, (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(lines().Line(0).Total, M("27.00"));
    lines().Set_Unit_Price(0, M("10.00"));
    EXPECT_EQ(lines().Line(0).Total, M("21.60")); // 2 × 10 + 8%
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(count(QStringLiteral("SELECT ORD_Qty_6 FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)}), 2);
    lines().Set_Quantity(0, 0, 4);
    EXPECT_EQ(lines().Line(0).Total, M("64.80")); // (4 + 2 + 0) × 10 + 8%
}

TEST_P(OrderEditLinesTest, PastedLinesGetNewIdentifiers)
{
    editor->Start_New_Order();
    lines().Enter_Item(0, QStringLiteral("S11"));
    lines().Enter_Item(1, QStringLiteral("S12"));
    lines().Paste(lines().Copy({0, 1}));
    ASSERT_EQ(lines().Count(), 4);
    std::set<int> ids;
    for (const Order_Line& l : lines().Lines())
        ids.insert(l.Identifier);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(lines().Total(), (lines().Line(0).Total + lines().Line(1).Total) + (lines().Line(0).Total + lines().Line(1).Total));
}

TEST_P(OrderEditLinesTest, AnOrderWithoutLinesLeavesNoOldRows)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    lines().Remove_Line(1);
    lines().Remove_Line(0);
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(rows("ORDERS_D", "ORD_Sequence = ?", {qlonglong(order)}), 0);
    EXPECT_EQ(rows("OPROPERTIES", "OPR_Order_Sequence = ?", {qlonglong(order)}), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}), Money());
}

TEST_P(OrderEditLinesTest, TickingCollectedFillsBoxZeroAndUntickingEmptiesEveryBox)
{
    editor->Start_New_Order();
    rankedItem(30, "S30", {"125.40", "0", "0", "0", "0", "0"}, 18, true);
    lines().Enter_Item(0, QStringLiteral("S30"));
    ASSERT_EQ(lines().Total(), M("125.40"));
    editor->Set_Collected(true);
    EXPECT_EQ(editor->Header.Payments[0], M("125.40"));
    EXPECT_EQ(editor->Balance(), Money());
    editor->Set_Payment(3, M("4.60"));
    editor->Set_Collected(true);
    EXPECT_EQ(editor->Header.Payments[0], M("125.40")); // not zero: kept
    editor->Set_Collected(false);
    for (const Money& m : editor->Header.Payments)
        EXPECT_EQ(m, Money());
    EXPECT_EQ(editor->Balance(), M("125.40"));
}

// A line of an item sold by portions is entered and stored as the tills, handhelds and the
// platform store it: the portion in quantity 1, the count in quantity 2 and as the charged
// quantity, the portion's rank price whatever the customer's rank.
TEST_P(OrderEditLinesTest, APortionIsStoredAsEveryOtherWriterStoresIt)
{
    ModuleLocalization::Localization profile;
    profile.Units.clear();
    for (const auto& [desc, range] : {std::pair{"Adet", "1-999"}, std::pair{"Porsiyon", "0.5,1,1.5,2,2.5,3"}}) {
        ModuleLocalization::Unit_Record u;
        u.DESC = QString::fromUtf8(desc);
        u.RANGE = QString::fromUtf8(range);
        ModuleLocalization::Parse_Unit_Range(u);
        u.Has_Buttons = true;
        profile.Units.push_back(u);
    }
    editor = makeEditor(0, [&](OrderEditLogic::Environment& e) {
        e.Lines.Quantity_Formula = QStringLiteral("Q=1*2");
        e.Lines.Profile = &profile;
    });
    customerIn(8, QStringLiteral("R1"), 0);
    rankedItem(30, "K30", {"10.00", "20.00", "30.00", "40.00", "50.00", "60.00"}, 8, true);
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 1 WHERE ITM_Sequence = 30"));
    const Money prices[] = {M("10.00"), M("20.00"), M("30.00"), M("40.00")};
    for (size_t i = 0; i < std::size(kPortionCases); ++i) {
        const Portion_Case& p = kPortionCases[i];
        SCOPED_TRACE(p.name);
        const Stored_Line want = Portion_Row(30, p.portion, prices[i]);
        // Customer 8's region prices at rank 3: a portion item takes its portion's price all the same.
        editor->Start_New_Order();
        editor->Header.Customer = 8;
        editor->Customer_Selected(8);
        const int row = lines().Enter_Item(lines().Count(), QStringLiteral("K30"));
        ASSERT_GE(row, 0);
        lines().Set_Quantity(row, 0, p.portion);
        EXPECT_EQ(lines().Line(row).Unit_Price, prices[i]);
        EXPECT_EQ(lines().Line(row).Total, prices[i]);
        editor->Header.Target_Window_Text = QStringLiteral("00-01");
        ASSERT_TRUE(editor->Save_Order().ok());
        const long order = editor->Current_Order();
        std::vector<Stored_Line> stored = Read_Stored_Lines(db(), order);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0], want);

        // Opened again it shows the portion and count; two of them are charged twice.
        ASSERT_TRUE(editor->Load_Order(order));
        ASSERT_EQ(lines().Count(), 1);
        EXPECT_EQ(lines().Line(0).Quantities, (std::array<float, 3>{p.portion, 1, 0}));
        EXPECT_EQ(lines().Total(), prices[i]);
        lines().Set_Quantity(0, 1, 2);
        EXPECT_EQ(lines().Total(), prices[i] + prices[i]);
        ASSERT_TRUE(editor->Save_Order().ok());
        stored = Read_Stored_Lines(db(), order);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0], (Stored_Line{30, p.portion, 2, 2, prices[i], prices[i] + prices[i]}));
    }

    // A line a till stored ("Duble" of it, VAT included as its item's) opens with its portion and
    // count; the customer's rank does not change its price.
    const long order = savedOneLineOrder(6, QStringLiteral("S11"));
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Item_Sequence = 30, ORD_Item_Code = 'K30', ORD_Qty_1 = 2, "
                                "ORD_Qty_2 = 1, ORD_Qty_3 = 0, ORD_Qty_6 = 1, ORD_Unit_Price = 40, ORD_Total_Price = 40, "
                                "ORD_VAT_Ratio = 8, ORD_VAT_Included = ? WHERE ORD_Sequence = ?"),
                 {SqlDialect::bindBool(true), qlonglong(order)});
    ASSERT_TRUE(editor->Load_Order(order));
    EXPECT_EQ(lines().Line(0).Quantities, (std::array<float, 3>{2, 1, 0}));
    EXPECT_EQ(lines().Total(), M("40.00"));
    editor->Customer_Selected(8);
    EXPECT_EQ(lines().Line(0).Unit_Price, M("40.00"));
    // Collected here, it collects the stored total.
    editor->Set_Collected(true);
    ASSERT_TRUE(editor->Save_Order().ok());
    EXPECT_EQ(Read_Stored_Lines(db(), order), (std::vector<Stored_Line>{Portion_Row(30, 2, M("40.00"))}));
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(OPY_Payment) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {qlonglong(order)}),
              M("40.00"));
}

// The menu the first-run wizard gives a new database: its first sample is added to every new
// order. Saved before any customer is chosen, that line is charged the item's first price, as
// a line picked by hand and as the till writes an order's default line.
TEST_P(OrderEditLinesTest, ANewDatabasesDefaultItemIsChargedItsPriceWithoutACustomer)
{
    QFile file(QStringLiteral(SHIPPED_LOCAL_XML));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ModuleLocalization::Load_Result profile = ModuleLocalization::Parse_Localization(file.readAll());
    ASSERT_EQ(profile.status, ModuleLocalization::Load_Status::Ok);
    db().execute(QStringLiteral("DELETE FROM IPROPERTIES"));
    db().execute(QStringLiteral("DELETE FROM ITEMS"));
    // The restaurant: ÇORBA 11 (the order default), PİDE 12 and LAHMACUN 13.
    FirstTimeSetupLogic(db()).Finish(1);
    editor = makeEditor(0, [&](OrderEditLogic::Environment& e) {
        e.Lines.Quantity_Formula = QStringLiteral("Q=1*2");
        e.Lines.Profile = &profile.value;
    });
    editor->Start_New_Order();
    ASSERT_EQ(items(), (std::vector<long>{1}));
    EXPECT_EQ(lines().Line(0).Unit_Price, M("11.00"));
    lines().Enter_Item(lines().Count(), QStringLiteral("02"));
    EXPECT_EQ(lines().Line(1).Unit_Price, M("12.00"));
    EXPECT_EQ(lines().Total(), M("23.00"));
    editor->Header.Target_Window_Text = QStringLiteral("00-01");
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    EXPECT_EQ(Read_Stored_Lines(db(), order),
              (std::vector<Stored_Line>{{1, 1, 1, 1, M("11.00"), M("11.00")}, {2, 1, 1, 1, M("12.00"), M("12.00")}}));
    EXPECT_EQ(money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}),
              M("23.00"));

    // The shop's item in "Porsiyon" is priced by its portion, as the till prices it: its half
    // portion at its first price, a whole one at its second (none on the sample).
    db().execute(QStringLiteral("DELETE FROM ITEMS"));
    FirstTimeSetupLogic(db()).Finish(5);
    editor->Start_New_Order();
    EXPECT_EQ(lines().Line(0).Unit_Price, M("11.00"));
    const int row = lines().Enter_Item(lines().Count(), QStringLiteral("02"));
    EXPECT_EQ(lines().Line(row).Unit_Price, Money());
    lines().Set_Quantity(row, 0, 0.5f);
    EXPECT_EQ(lines().Line(row).Unit_Price, M("12.00"));
}

ORDOLIN_ENGINE_TESTS(OrderEditLinesTest);

// ---- Checks and texts without a database ------------------------------------------------------

TEST(OrderEditTexts, PiecesValue)
{
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QStringLiteral("12345"), true), 1234);
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QStringLiteral("3"), true), 3);
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QStringLiteral("abc"), true), 0);
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QStringLiteral("12345"), false), -1);
    // An empty field means the pieces were not counted, scanning or not.
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QString(), true), -1);
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QStringLiteral("  "), true), -1);
    EXPECT_EQ(OrderEditLogic::Pieces_Value(QString(), false), -1);
}

TEST(OrderEditTexts, PiecesFieldText)
{
    const std::pair<int, const char*> cases[] = {{-1, ""}, {0, "0"}, {1, "1"}, {1234, "1234"}};
    for (const auto& [pieces, text] : cases)
        EXPECT_EQ(OrderEditLogic::Pieces_Field_Text(pieces), QString::fromUtf8(text)) << pieces;
}

TEST(OrderEditTexts, DurationsAndDeliveryMinutes)
{
    const std::pair<long, const char*> cases[] = {
        {85, "1 s, 25 dk."}, {1500, "1 g, 1 s, "}, {30, "30 dk."}, {0, ""}, {1440, "1 g, "}, {2881, "2 g, 1 dk."}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(OrderEditLogic::Format_Duration(minutes), QString::fromUtf8(text)) << minutes;
    EXPECT_EQ(OrderEditLogic::Delivery_Minutes(QDate(2026, 5, 1), 0, 20, QDate(2026, 4, 30), 23, 50), 30);
    EXPECT_EQ(OrderEditLogic::Delivery_Minutes(QDate(2026, 4, 30), 10, 0, QDate(2026, 4, 30), 11, 0), 0);
    EXPECT_EQ(OrderEditLogic::Delivery_Minutes(QDate(2026, 4, 30), 12, 25, QDate(2026, 4, 30), 11, 0), 85);
}

TEST(OrderEditTexts, OrderTimeCheck)
{
    const std::pair<const char*, bool> cases[] = {{"00:00", true},  {"23:59", true},  {"12:30", true},
                                                  {"24:30", false}, {"24:00", false}, {"7:30", false},
                                                  {"07:60", false}, {"07.30", false}, {"ab:cd", false},
                                                  {"", false},      {"07:30 ", false}, {"٠٧:٣٠", false}};
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(OrderEditLogic::Time_Text_Valid(QString::fromUtf8(text)), valid) << text;
}

TEST(OrderEditTexts, TheTemplatesThatAreSetArePrinted)
{
    using V = std::vector<int>;
    EXPECT_EQ(OrderEditLogic::Print_Templates({QString(), QStringLiteral("/t/fis2.prt"), QString()}), V{1});
    EXPECT_EQ(OrderEditLogic::Print_Templates({QStringLiteral("a"), QString(), QStringLiteral("c")}), (V{0, 2}));
    EXPECT_EQ(OrderEditLogic::Print_Templates({QStringLiteral("  "), QString(), QString()}), V{});
}

} // namespace

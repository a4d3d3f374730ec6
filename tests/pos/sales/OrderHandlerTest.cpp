/*
 * Checks how order lines are loaded, priced and saved, how order headers are created with their
 * default and scheduled lines, and how incoming calls and customers are matched. Tests mostly
 * write rows straight into the tables, call ModuleOrderHandler and read the tables back, so both
 * directions are checked against the stored data. The functions under test take their items from
 * ctx->Tree, which has to be reloaded after a test adds items. Dates and times are passed in,
 * which keeps the results independent of the clock.
 */
#include "DbError.h"
#include "ModuleOrderHandler.h"
#include "MoneyOf.h"
#include "SalesFixture.h"

#include <gtest/gtest.h>
#include <set>
#include <tuple>

using namespace ModuleOrderHandler;

namespace {

// Noon lies inside the 11:00 to 14:00 promotion of the fixture; tests that need it out of force
// pass 20:00 instead.
const QDateTime kNow(QDate(2024, 3, 4), QTime(12, 0));

class OrderHandlerTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        category(QStringLiteral(".002"), QStringLiteral("B"));
        item({.sequence = 10, .code = QStringLiteral("PIZZA"), .category = QStringLiteral(".002")});
        // The option numbers count from 1 while Option_Flags counts from 0: "Peynirli" is option 3
        // and flag 2.
        option(10, 1, QStringLiteral("Büyük"), 3, 10, 55);
        option(10, 2, QStringLiteral("Acılı"), 1, 1.5);
        option(10, 3, QStringLiteral("Peynirli"), 1, 2, 66);
        promotion(10, 1, QStringLiteral("Öğle"), true, QStringLiteral("11:00"), QStringLiteral("14:00"), 1, 10, 0);
        reloadTree();
    }
    // Builds ctx->Tree anew from the database. Items inserted after the last call are not in the
    // tree, so a test adding some calls this before it creates an order.
    void reloadTree()
    {
        ModuleItemTree::Load_Settings s;
        s.Profile = &ctx->Profile;
        ctx->Tree = ModuleItemTree::Load_Item_Tree(ctx->db(), s);
    }
    // Writes a line without going through Save_Order_Lines. The total is free to disagree with 2
    // pieces at 5, so a load that recalculated instead of reading would be noticed. The identifier
    // is 1000 + sub, for example 1001 for the first line.
    void storedLine(int order, int sub, int item, const QString& code, const char* total, int promo = -1)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                    "ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Total_VAT, ORD_Total_Price, "
                                    "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, "
                                    "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                                    "ORD_Promo_Price2, ORD_Unique_Identifier, ORD_Detail_Status, ORD_Discount_Ratio, "
                                    "ORD_Total_Discount) VALUES (?, ?, ?, ?, 1, 2, 2, 0.74, ?, 5, 5, 8, ?, ?, '', 0, "
                                    "0, 0, ?, 0, NULL, 0)"),
                     {order, sub, item, code, Money::fromString(QString::fromUtf8(total)).toVariant(), B(true), promo,
                      1000 + sub});
    }
    // The procedure, price and stock link are fixed and differ from those of the fixture's "Acılı"
    // and "Peynirli", so a row kept as stored can be told from one rebuilt from the menu.
    void storedOption(int order, int line, int sub, int index, const QString& text)
    {
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, "
                                    "OPR_Sub_Sequence, OPR_Property_Index, OPR_Description, OPR_Procedure, "
                                    "OPR_PriceOrRatio, OPR_Stock_Link) VALUES (?, ?, ?, ?, ?, 1, 2.5, 9)"),
                     {order, line, sub, index, text});
    }
    // The region is bound before the discount, following the column list and not the parameter
    // order.
    void customer(int sequence, int discount, const QString& region)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Distinc_Address, "
                                    "CST_Path_Defination, CST_Region_Code, CST_Discount_Ratio_1, CST_LoyalityId) "
                                    "VALUES (?, 'ALİ', 'Cadde 1', 'Köşe', ?, ?, 'L9')"),
                     {sequence, region, discount});
    }
    void region(const QString& code, int owner)
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Owner_Employee, RGN_Price_Range, RGN_Fix) "
                                    "VALUES (?, ?, 3, ?)"),
                     {code, owner, B(false)});
    }
};

TEST_P(OrderHandlerTest, LoadingAnOrderWithoutLines)
{
    // Starts with three lines to show that loading replaces what the vector held. The return value
    // counts stored lines, so it is 0 although one blank line remains in the vector.
    Order_Lines lines(3);
    EXPECT_EQ(Load_Order_Lines(*ctx, 77, lines, kNow), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Line_No, 0);
    EXPECT_EQ(lines[0].Promo_Index, -1);
    EXPECT_EQ(lines[0].Item.Unit, 9);
}

TEST_P(OrderHandlerTest, TextOptionsWinOverPositions)
{
    storedLine(5, 1, 10, QStringLiteral("PIZZA"), "20.00");
    storedOption(5, 1, 1, 0, QStringLiteral("Az pişmiş"));
    // Property index 2 is a position counted from 1 and sets the second flag; index 0 in the row
    // above marks free text, which goes to Text_Options.
    storedOption(5, 1, 2, 2, QStringLiteral("Acılı"));
    Order_Lines lines;
    ASSERT_EQ(Load_Order_Lines(*ctx, 5, lines, kNow), 1);
    const Order_Line& l = lines[0];
    EXPECT_TRUE(l.Has_Text_Options);
    EXPECT_EQ(l.Text_Options, QStringList{QStringLiteral("Az pişmiş")});
    EXPECT_EQ(l.Option_Flags, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(l.Gross_Amount, M("20.00"));
    // Net is the stored total less the stored VAT: 20.00 - 0.74 = 19.26.
    EXPECT_EQ(l.Net_Amount, M("19.26"));
    EXPECT_EQ(l.Unique_Identifier, 1001);
    // With text options present the save writes the texts alone. Two option rows were stored, and
    // one comes back, with index -1 and procedure 0; the flag for "Acılı" leaves no row.
    Save_Order_Lines(*ctx, 5, lines);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 5")), 1);
    EXPECT_EQ(row(QStringLiteral("SELECT OPR_Property_Index, OPR_Description, OPR_Procedure FROM OPROPERTIES "
                                 "WHERE OPR_Order_Sequence = 5"),
                  {}),
              (QVariantList{-1, QStringLiteral("Az pişmiş"), 0}));
}

TEST_P(OrderHandlerTest, SavingSkipsLinesWithoutItemAndNumbersByPosition)
{
    Order_Lines lines;
    Clear_Order_Lines(lines);
    const ModuleItemTree::Tree_Item& pizza = *ModuleItemTree::Find_Tree_Item(ctx->Tree, 10);
    New_Line_Request r;
    Order_Line first = New_Line(pizza, r, kNow, ctx->Profile);
    first.Option_Flags[2] = true; // "Peynirli", position 3
    // Setting a flag by hand does not change the amounts, so the line has to be calculated again
    // before it is saved.
    Calculate_Order_Line(first, ctx->Profile);
    first.Unique_Identifier = 1;
    Order_Line empty;
    Clear_Order_Line(empty);
    // Created at 20:00, outside the promotion, so it is stored with promotion -1 at the full
    // 10.00.
    Order_Line third = New_Line(pizza, r, QDateTime(QDate(2024, 3, 4), QTime(20, 0)), ctx->Profile);
    third.Unique_Identifier = 2;
    // Whatever Clear_Order_Lines left in the vector now stands behind these three and must not
    // produce a row either.
    lines.insert(lines.begin(), {first, empty, third});
    const Saved_Totals t = Save_Order_Lines(*ctx, 6, lines);
    // The sub-sequence is the line's position, not a running count: the blank second line is
    // skipped and leaves a gap, giving 1 and 3.
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Promo_Sequence, ORD_Total_Price FROM ORDERS_D "
                                            "WHERE ORD_Sequence = 6 ORDER BY ORD_Sub_Sequence"));
    std::vector<std::tuple<int, int, Money>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toInt(), q.value(1).toInt(), Money::fromVariant(q.value(2)));
    // 10.00 + 2.00 with 10 % off at noon: 10.80; 10.00 in the evening.
    EXPECT_EQ(rows, (std::vector<std::tuple<int, int, Money>>{{1, 0, M("10.80")}, {3, -1, M("10.00")}}));
    // The option's own number counts the rows written, so it is 1, while the property index keeps
    // the menu position 3.
    EXPECT_EQ(row(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index, OPR_Description, "
                                 "OPR_Stock_Link FROM OPROPERTIES WHERE OPR_Order_Sequence = 6"),
                  {}),
              (QVariantList{1, 1, 3, QStringLiteral("Peynirli"), 66}));
    EXPECT_EQ(t.Grand, M("20.80"));
    EXPECT_EQ(t.Net + t.VAT, t.Grand);
}

// A line whose item left the menu keeps its item, amounts and options through a load and save.
TEST_P(OrderHandlerTest, UnknownItemLineSurvivesASave)
{
    // Item 999 is in no tree. The pizza line stored next to it makes sure that known and unknown
    // lines can share one order.
    storedLine(8, 1, 999, QStringLiteral("ESKİ"), "7.40");
    storedOption(8, 1, 1, 2, QStringLiteral("Ekstra"));
    storedOption(8, 1, 2, 0, QStringLiteral("Not"));
    storedLine(8, 2, 10, QStringLiteral("PIZZA"), "20.00");
    const QString lineSql = QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Total_Price, "
                                           "ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Unique_Identifier FROM ORDERS_D "
                                           "WHERE ORD_Sequence = 8 AND ORD_Sub_Sequence = 1");
    const QString optionSql = QStringLiteral("SELECT OPR_Sub_Sequence, OPR_Property_Index, OPR_Description, "
                                             "OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link FROM OPROPERTIES "
                                             "WHERE OPR_Order_Sequence = 8 AND OPR_OrdLine_Sequence = 1 ORDER BY 1");
    const QVariantList before = row(lineSql, {});
    const int optionsBefore = count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 8"));
    Order_Lines lines;
    ASSERT_EQ(Load_Order_Lines(*ctx, 8, lines, kNow), 2);
    EXPECT_TRUE(lines[0].Not_In_Tree);
    // The loaded item has sequence 0, yet 999 must be written back below. Code that saves such a
    // line cannot rely on Item.Sequence for the stored item number.
    EXPECT_EQ(lines[0].Item.Sequence, 0);
    EXPECT_EQ(lines[0].Item.Description, QStringLiteral("ESKİ"));
    EXPECT_EQ(lines[0].Item.Prices[0], M("7.40"));
    // Recalculating must leave the amount alone. The stored line has 2 in ORD_Qty_2, so
    // multiplying the 7.40 in the price slot by it would give 14.80.
    Calculate_Order_Line(lines[0], ctx->Profile);
    EXPECT_EQ(lines[0].Gross_Amount, M("7.40"));
    Save_Order_Lines(*ctx, 8, lines);
    const QVariantList after = row(lineSql, {});
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1].toInt(), 999);
    EXPECT_EQ(after[2].toString(), QStringLiteral("ESKİ"));
    EXPECT_EQ(Money::fromVariant(after[3]), M("7.40"));
    EXPECT_EQ(after[7].toInt(), before[7].toInt());
    // Unlike a line whose item is on the menu, this one keeps its text and its positional option
    // side by side, so both rows survive the save.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = 8")), optionsBefore);
    EXPECT_EQ(row(optionSql, {}), (QVariantList{1, 2, QStringLiteral("Ekstra"), 1, 2.5, 9}));
}

TEST_P(OrderHandlerTest, StoredPromotionAskingForTheOneInForce)
{
    // -99 is resolved on load with the time passed in: index 0 at noon, -1 at 20:00. The same
    // stored row is loaded twice, so the difference comes from the time alone.
    storedLine(9, 1, 10, QStringLiteral("PIZZA"), "20.00", -99);
    Order_Lines lines;
    Load_Order_Lines(*ctx, 9, lines, kNow);
    EXPECT_EQ(lines[0].Promo_Index, 0);
    EXPECT_EQ(lines[0].Promo_Name, QStringLiteral("Öğle"));
    Load_Order_Lines(*ctx, 9, lines, QDateTime(QDate(2024, 3, 4), QTime(20, 0)));
    EXPECT_EQ(lines[0].Promo_Index, -1);
}

// One kind of order with the courier and the presence of default lines expected for it; name only
// labels failures.
struct HeaderCase {
    const char* name;
    int type;
    const char* table;
    int courier;
    bool defaults;
};

TEST_P(OrderHandlerTest, HeaderCourierAndDefaultLines)
{
    region(QStringLiteral("R1"), 7);
    customer(50, 10, QStringLiteral("R1"));
    // Prices exclude VAT, and the two ratios, 18 and 1, are far enough apart to show which one a
    // type of order used.
    item({.sequence = 30, .code = QStringLiteral("SU"), .category = QStringLiteral(".002"), .price1 = 10, .vat = 18, .vat2 = 1, .included = false,
          .orderDefault = true});
    reloadTree();
    ASSERT_TRUE(ctx->Tree.Has_Default_Items);
    const QDate day(2024, 3, 4);
    // Courier 7 is the owner of the customer's region; 4 is the number also expected as the
    // order's operator, so a table order takes the operator instead. Default lines are expected
    // for types 1 and 2 and not for 3 and 5.
    const HeaderCase cases[] = {
        {"TakeAway", 2, "FASTSALEORDINEOUT", 7, true},
        {"Table", 1, "M12", 4, true},
        {"Platform", 3, "FASTSALEORDINEOUT", 7, false},
        {"Type5", 5, "FASTSALEORDINEOUT", 7, false},
    };
    for (const HeaderCase& c : cases) {
        const Created_Order made = Create_Order_Header(*ctx, 50, day, 9, 5, c.type, QString::fromUtf8(c.table), day);
        ASSERT_GT(made.Sequence, 0) << c.name;
        EXPECT_EQ(made.Default_Lines_Added, c.defaults) << c.name;
        const QVariantList h = row(QStringLiteral("SELECT ORH_Porter_Employee, ORH_Table_Code, ORH_Type, ORH_Status, "
                                                  "ORH_Delivery_Address, ORH_Operator, ORH_Terminal, ORH_LoyalityId, "
                                                  "ORH_Grand_Total, ORH_Order_VAT, ORH_Order_Total, ORH_TV_Price_Rank "
                                                  "FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                   {made.Sequence});
        ASSERT_EQ(h.size(), 12) << c.name;
        EXPECT_EQ(h[0].toInt(), c.courier) << c.name;
        EXPECT_EQ(h[1].toString(), QString::fromUtf8(c.table));
        EXPECT_EQ(h[2].toInt(), c.type);
        EXPECT_EQ(h[3].toInt(), 0);
        // The trailing space belongs to the stored address and is compared exactly, whereas the
        // terminal below is trimmed first so that padding does not matter.
        EXPECT_EQ(h[4].toString(), QStringLiteral("Cadde 1 "));
        EXPECT_EQ(h[5].toInt(), 4);
        EXPECT_EQ(h[6].toString().trimmed(), QStringLiteral("KASA1"));
        EXPECT_EQ(h[7].toString(), QStringLiteral("L9"));
        EXPECT_EQ(h[11].toInt(), 0);
        const int lines = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {made.Sequence});
        EXPECT_EQ(lines, c.defaults ? 1 : 0) << c.name;
        if (c.type == 2) {
            // 10.00 with 18 % added for a customer with 10 % off: the discount comes off first.
            const QVariantList d = row(QStringLiteral("SELECT ORD_Total_VAT, ORD_Total_Discount, ORD_Total_Price, "
                                                      "ORD_Discount_Ratio, ORD_Promo_Sequence, ORD_Qty_6 FROM ORDERS_D "
                                                      "WHERE ORD_Sequence = ?"),
                                       {made.Sequence});
            // 10 % off 10.00 leaves 9.00, and 18 % of that is 1.62. VAT taken before the discount
            // would have been 1.80.
            EXPECT_EQ(Money::fromVariant(d[0]), M("1.62"));
            EXPECT_EQ(Money::fromVariant(d[1]), M("1.00"));
            EXPECT_EQ(Money::fromVariant(d[2]), M("10.62"));
            EXPECT_EQ(d[3].toInt(), 10);
            EXPECT_EQ(d[4].toInt(), -1);
            // The order has this single line, so the header's totals must equal it: 9.00 + 1.62 =
            // 10.62.
            EXPECT_EQ(Money::fromVariant(h[8]), M("10.62"));
            EXPECT_EQ(Money::fromVariant(h[9]), M("1.62"));
            EXPECT_EQ(Money::fromVariant(h[10]), M("9.00"));
        }
        if (c.type == 1) {
            // Eaten in: the profile's index 2 picks the second ratio, 1 %: 9.00 + 0.09.
            EXPECT_EQ(Money::fromVariant(h[8]), M("9.09"));
        }
    }
}

TEST_P(OrderHandlerTest, EveryOrderScheduleItemsFollowTheDefaults)
{
    customer(51, 0, QString());
    item({.sequence = 30, .code = QStringLiteral("SU"), .category = QStringLiteral(".002"), .orderDefault = true});
    item({.sequence = 31, .code = QStringLiteral("EKMEK")});
    // Two schedule rows that differ in their period: item 31 with period 5 is expected on the
    // order, item 10 with period 1 is not.
    db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, "
                                "SCH_Period) VALUES (51, 1, 31, 3, 5), (51, 2, 10, 1, 1)"));
    reloadTree();
    const Created_Order made = Create_Order_Header(*ctx, 51, QDate(2024, 3, 4), 9, 5, 2,
                                                   QString::fromLatin1(kFastSaleOrDineOut), QDate(2024, 3, 4));
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_2, ORD_Unique_Identifier "
                                            "FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                             {made.Sequence});
    std::vector<std::pair<int, int>> rows;
    std::set<int> ids;
    while (q.next()) {
        rows.emplace_back(q.value(0).toInt(), q.value(1).toInt());
        // Both lines carry 1 here; the schedule's quantity of 3 is not taken over into ORD_Qty_2.
        EXPECT_EQ(q.value(2).toDouble(), 1.0);
        ids.insert(q.value(3).toInt());
    }
    // Default items are numbered first and scheduled ones continue the count, so item 30 gets 1
    // and item 31 gets 2. Their unique identifiers must differ as well.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 30}, {2, 31}}));
    EXPECT_EQ(ids.size(), 2u);
    // No courier without a region.
    EXPECT_EQ(row(QStringLiteral("SELECT ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = ?"), {made.Sequence}),
              QVariantList{0});
}

TEST_P(OrderHandlerTest, TakenKeyWritesNothingAndTheNextOrderGetsAFreeOne)
{
    customer(50, 0, QString());
    const Created_Order first = Create_Order_Header(*ctx, 50, QDate(2024, 3, 4), 9, 5, 2,
                                                    QString::fromLatin1(kFastSaleOrDineOut), QDate(2024, 3, 4));
    ASSERT_GT(first.Sequence, 0);
    // Another program stored the next key without its counter.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Type) VALUES (?, 99, 4)"),
                 {first.Sequence + 1});
    const Created_Order taken = Create_Order_Header(*ctx, 50, QDate(2024, 3, 4), 9, 5, 2,
                                                    QString::fromLatin1(kFastSaleOrDineOut), QDate(2024, 3, 4));
    // A key already in use is reported as -1 and not by an exception, and the row that holds it
    // keeps its customer and type.
    EXPECT_EQ(taken.Sequence, -1);
    EXPECT_EQ(row(QStringLiteral("SELECT ORH_Customer, ORH_Type FROM ORDERS_H WHERE ORH_Sequence = ?"),
                  {first.Sequence + 1}),
              (QVariantList{99, 4}));
    const Created_Order next = Create_Order_Header(*ctx, 50, QDate(2024, 3, 4), 9, 5, 2,
                                                   QString::fromLatin1(kFastSaleOrDineOut), QDate(2024, 3, 4));
    // The failed attempt has to move the counter past the taken key; otherwise the following
    // orders would keep running into the same row.
    EXPECT_GT(next.Sequence, first.Sequence + 1);
}

TEST_P(OrderHandlerTest, RegisterCall)
{
    customer(60, 0, QString());
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (60, 0, '05321234567')"));
    std::vector<qint32> announced;
    // The callback stands in for whoever waits for new calls. It captures a local by reference, so
    // it must not be called after this test body ends.
    ctx->New_Call_Arrived = [&](qint32 call) { announced.push_back(call); };
    const QDate today(2024, 5, 17);
    const struct {
        int month, day, hour, minute;
        bool written;
    } cases[] = {{2, 29, 23, 59, true}, {2, 30, 10, 0, false}, {13, 1, 10, 0, false},
                 {5, 17, 24, 0, false}, {5, 17, 0, 60, false}, {5, 17, 0, 0, true}};
    int written = 0;
    for (const auto& c : cases) {
        const qint32 call = ModuleOrderHandler::Register_Call(*ctx, QStringLiteral("B"), c.month, c.day, c.hour,
                                                              c.minute, QStringLiteral("05321234567"),
                                                              QStringLiteral("PSDOCALL"), QString(), today);
        EXPECT_EQ(call > 0, c.written) << c.month << "/" << c.day << " " << c.hour << ":" << c.minute;
        written += c.written;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), written);
    // Rejected calls must be neither stored nor announced, so two of the six cases reach both the
    // table and the callback.
    ASSERT_EQ(int(announced.size()), written);
    const QVariantList r = row(QStringLiteral("SELECT CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                                              "CAL_Caller_Customer, CAL_New_Added, CAL_Port_Number, CAL_Call_Type, "
                                              "CAL_Operator, CAL_Device_Serial, CAL_Order_Sequence FROM CALLS "
                                              "WHERE CAL_Sequence = ?"),
                               {announced[0]});
    // Customer 60 was found through the phone number, and the year was filled in from today.
    EXPECT_EQ(r, (QVariantList{2024, 2, 29, 23, 59, QStringLiteral("05321234567"), 60, 1, QStringLiteral("B"), 0, 4,
                               QStringLiteral("PSDOCALL"), 0}));
    // The text is compared as a whole with the stored numbers, so its quotes have no effect and
    // nobody is found.
    EXPECT_EQ(Find_Customer_By_Phone(*ctx, QStringLiteral("' OR '1'='1")), 0);

    // The stored caller is the one Find_Customer_By_Phone gives: the lowest customer holding
    // the number, 0 for a number nobody holds or held only by a missing customer.
    customer(58, 0, QString());
    // Customer 60 gets the shared number before 58 does, so picking the first row inserted would
    // give the wrong caller. Customer 99 has a number here but no row in CUSTOMERS.
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (60, 1, '02161112233'), (58, 0, '02161112233'), (99, 0, '02164445566')"));
    const struct {
        const char* number;
        qint32 caller;
    } callers[] = {{"02161112233", 58}, {"02164445566", 0}, {"02167778899", 0}, {"' OR '1'='1", 0}};
    for (const auto& c : callers) {
        const QString number = QString::fromUtf8(c.number);
        const qint32 call = ModuleOrderHandler::Register_Call(*ctx, QStringLiteral("B"), 5, 17, 10, 0, number,
                                                              QStringLiteral("PSDOCALL"), QString(), today);
        ASSERT_GT(call, 0) << c.number;
        // count() simply reads the single integer the query returns, here the stored caller and
        // not a number of rows.
        EXPECT_EQ(count(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = ?"), {call}), c.caller)
            << c.number;
        EXPECT_EQ(Find_Customer_By_Phone(*ctx, number), c.caller) << c.number;
    }
}

TEST_P(OrderHandlerTest, CustomerByCode)
{
    customer(61, 0, QString());
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'YS-1' WHERE CST_Sequence = 61"));
    EXPECT_EQ(Find_Customer_By_Code(*ctx, QStringLiteral("YS-1")), 61);
    // The percent sign is an ordinary character: as a pattern, "YS-%" would have matched "YS-1".
    EXPECT_EQ(Find_Customer_By_Code(*ctx, QStringLiteral("YS-%")), 0);
}

// A statement failing half-way leaves what was stored before.
TEST_P(OrderHandlerTest, FailedSavesChangeNothing)
{
    storedLine(5, 1, 10, QStringLiteral("PIZZA"), "20.00");
    storedOption(5, 1, 1, 2, QStringLiteral("Acılı"));
    Order_Lines lines;
    Load_Order_Lines(*ctx, 5, lines, kNow);
    // The line is doubled so that a half-finished save would be visible: two new rows where one
    // was stored.
    lines.insert(lines.begin(), lines.front());
    // Dropping the options table makes the save fail. The one remaining line shows that its
    // changes to ORDERS_D were undone.
    ctx->db().execute(QStringLiteral("DROP TABLE OPROPERTIES"));
    EXPECT_THROW(Save_Order_Lines(*ctx, 5, lines), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 5")), 1);

    // The second default line meets a line left under the next key: the first is undone too.
    customer(50, 0, QString());
    item({.sequence = 30, .code = QStringLiteral("SU"), .category = QStringLiteral(".002"), .orderDefault = true});
    item({.sequence = 31, .code = QStringLiteral("TUZ"), .category = QStringLiteral(".002"), .orderDefault = true});
    reloadTree();
    const int next = count(QStringLiteral("SELECT COALESCE(MAX(ORH_Sequence), 0) FROM ORDERS_H")) + 1;
    // Works out the key the next order will get: one past the larger of the highest stored header
    // and the counter. With no headers and a counter at 4, that is max(1, 5) = 5.
    const int key = qMax(next, count(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = 'ORH_Sequence'")) + 1);
    // Occupies sub-sequence 2 under that key, so the first default line can be written as 1 and
    // the second one collides.
    storedLine(key, 2, 10, QStringLiteral("PIZZA"), "1.00");
    const int linesBefore = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D"));
    EXPECT_THROW(Create_Order_Header(*ctx, 50, QDate(2024, 3, 4), 9, 5, 2, QString::fromLatin1(kFastSaleOrDineOut),
                                     QDate(2024, 3, 4)),
                 DbError);
    // The count takes in the planted line, so it must be unchanged, and the header written for the
    // order has to be gone too. A clash on a line throws DbError, while a taken header key returns
    // -1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), linesBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {key}), 0);
}

ORDOLIN_ENGINE_TESTS(OrderHandlerTest);

} // namespace

/*
 * Checks the list, detail, summary, route list and deletion of mass dispatches. Dispatches and
 * orders are mostly written straight into the tables, then the logic works out statuses, shares
 * and report rows from them. The deletion test instead builds its dispatch through the creation
 * logic, so that a real stock fiche and header exist to be removed. Where the logic also writes,
 * the tables are read again with SQL rather than trusting the returned values.
 */
#include "DispatchFixture.h"
#include "MDispatchCreateLogic.h"
#include "MDispatchDeleteLogic.h"
#include "MassDispatchsLogic.h"

namespace {

using List = MassDispatchsLogic;

class MassDispatchsTest : public DispatchFixture
{
protected:
    // Writes the header alone, so a test can store a status that disagrees with the orders.
    // Operator 8 is the creator whom the list is expected to show as Deniz.
    void dispatch(long sequence, int status, const QDate& day = kToday, long fiche = 0)
    {
        db().execute(QStringLiteral("INSERT INTO MASSDISPATCHS (MDP_Sequence, MDP_Status, MDP_Creation_Time, "
                                    "MDP_Creator_Operator, MDP_Stock_Fiche, MDP_Target_Porter, MDP_Inlet_WareHouse, "
                                    "MDP_Outlet_WareHouse) VALUES (?, ?, ?, 8, ?, 7, 3, 1)"),
                     {qlonglong(sequence), status, db().dialect().bindDate(day), qlonglong(fiche)});
    }
    // Reads the table directly, which shows whether a status was really saved or just worked out
    // for the returned row.
    int storedStatus(long sequence)
    {
        return scalar(QStringLiteral("SELECT MDP_Status FROM MASSDISPATCHS WHERE MDP_Sequence = ?"), {qlonglong(sequence)})
            .toInt();
    }
    // The index fills both the sub sequence and the property index, so several options on one line
    // stay distinct. The line is the position within the order, counted from 1.
    void option(long order, int line, int index, const char* text)
    {
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Property_Index, OPR_Description) VALUES (?, ?, ?, ?, ?)"),
                     {qlonglong(order), line, index, index, QString::fromUtf8(text)});
    }
    List& logic()
    {
        if (!m_logic)
            m_logic = std::make_unique<List>(db());
        return *m_logic;
    }

private:
    std::unique_ptr<List> m_logic;
};

TEST_P(MassDispatchsTest, StatusAndShareFollowTheOrdersExceptForThree)
{
    // The stored status is what the table holds beforehand; the other status is expected both in
    // the returned row and in the table afterwards. Except for 3, the stored value has no say: a
    // dispatch stored as 1 with no orders left falls to 0, and one stored as 2 with open orders
    // does too.
    struct Case {
        const char* name;
        int stored;
        std::vector<int> orders; // statuses
        int status;
        const char* share;
    };
    // A cancelled order does not hold the share down, so 8, 9, 8 gives %100. One delivered out of
    // four gives %25, and having no orders gives %0 instead of a division by zero.
    const Case cases[] = {
        {"all delivered or cancelled", 0, {8, 9, 8}, 2, "%100"},
        {"none left", 1, {}, 0, "%0"},
        {"some delivered", 0, {8, 0, 5, 1}, 1, "%25"},
        {"none delivered yet", 2, {0, 5}, 0, "%0"},
        {"unconfirmed stays", 3, {8, 9}, 3, "%100"},
        {"a third", 0, {8, 0, 0}, 1, "%33,33"},
    };
    long order = 100;
    long sequence = 0;
    for (const Case& c : cases) {
        // The cases take the numbers 1 to 6 in turn, and the dispatch outside the period uses 9,
        // so the table has room for two more cases before the numbers collide.
        ++sequence;
        dispatch(sequence, c.stored);
        // The qualified name is needed because the local counter called order hides the fixture's
        // method.
        for (int s : c.orders)
            DispatchFixture::order({++order, 10, 1, kToday, 14, 5, {}, s, sequence});
    }
    // Another period's dispatch is neither listed nor touched.
    dispatch(9, 1, kToday.addDays(-3));
    const auto rows = logic().Prepare_Dispatchs_List(kToday.addDays(-1), kToday);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // All the listed dispatches carry the same day, so the higher number comes first: the
        // first case is found at rows[5] and the last at rows[0].
        const List::Dispatch_Row& r = rows[rows.size() - 1 - i]; // newest first
        EXPECT_EQ(r.Sequence, long(i + 1)) << c.name;
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_EQ(storedStatus(r.Sequence), c.status) << c.name;
        EXPECT_EQ(r.Orders.Total, int(c.orders.size())) << c.name;
        EXPECT_EQ(List::Share_Text(r.Orders), QString::fromUtf8(c.share)) << c.name;
        EXPECT_EQ(r.Creator, QStringLiteral("Deniz")) << c.name;
        EXPECT_EQ(r.Created.date(), kToday) << c.name;
    }
    // This dispatch has no orders, so a refresh would have turned its 1 into 0, as in the case
    // with none left. Staying at 1 shows it was not touched.
    EXPECT_EQ(storedStatus(9), 1);
}

// The detail's counts write their share as every rate is written: the decimal comma, "%" first.
TEST(MassDispatchsTexts, CountsCarryTheirShareInTurkish)
{
    struct Case {
        int n, total;
        const char* text;
    };
    // Shares are rounded to two decimals and trailing zeros are dropped: 3 of 8 is 37,5 and 2 of 3
    // is 66,67. One in a million is 0,0001 percent, which rounds to a plain 0, and a total of 0
    // must not be divided by.
    const Case cases[] = {
        {0, 0, "0 (%0)"},      {2, 2, "2 (%100)"},     {1, 2, "1 (%50)"},
        {3, 8, "3 (%37,5)"},   {1, 3, "1 (%33,33)"},   {2, 3, "2 (%66,67)"},
        {1, 10000, "1 (%0,01)"}, {1, 1000000, "1 (%0)"}, {1200, 1200, "1200 (%100)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List::Count_Text(c.n, c.total), QString::fromUtf8(c.text)) << c.n << "/" << c.total;
}

TEST_P(MassDispatchsTest, DetailShowsGroupsCountsAndDeletableState)
{
    dispatch(1, 0, kToday, 44);
    order({101, 10, 1, kToday, 14, 5, {}, 0, 1});
    order({102, 11, 2, kToday, 14, 5, {}, 8, 1});
    order({103, 11, 2, kToday, 14, 5, {}, 9, 1});
    order({104, 11, 2, kToday, 14, 5, {}, 0, 1});
    const auto d = logic().Display_Detail(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Fiche, 44);
    // Four orders give two names, so a group is listed once however many orders name it.
    EXPECT_EQ(d->Groups, (QStringList{QStringLiteral("Güney"), QStringLiteral("Kuzey")}));
    EXPECT_EQ(d->Orders.Total, 4);
    EXPECT_EQ(d->Orders.Delivered, 1);
    EXPECT_EQ(d->Orders.Cancelled, 1);
    // The table says 0, but one of the four orders is delivered, so the state shown comes from the
    // orders.
    EXPECT_EQ(d->State, 1); // "Sil / İptal Et" only in state 0
    EXPECT_EQ(List::Dispatch_Label(1, QDateTime(kToday, QTime(0, 0))), QStringLiteral("#1  (10.03.2026 00:00)"));
    EXPECT_FALSE(logic().Display_Detail(2));
}

TEST_P(MassDispatchsTest, SummaryMergesByItemAndOptions)
{
    dispatch(1, 0);
    // Su: twice without options and once with one; Ekmek once.
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}}, 0, 1});
    order({102, 11, 1, kToday, 14, 5, {{1, 3, "15", "1.11"}, {1, 1, "6", "0.44"}}, 0, 1});
    // Belongs to the second line of order 102, the single Su. This is what keeps that line apart
    // from the two Su lines without options.
    option(102, 2, 3, "Soğuk  ");
    // An order of another dispatch counts nothing.
    order({103, 11, 1, kToday, 14, 5, {{1, 9, "45", "3"}}, 0, 2});
    const auto lines = logic().Dispatch_Summary(1);
    // Dispatch 1 has four order lines. The two Su lines without options merge, which leaves three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Description, QStringLiteral("Ekmek"));
    EXPECT_EQ(lines[1].Description, QStringLiteral("Su 19 L"));
    // Quantities 2 and 3 make 5, amounts 10 and 15 make 25, and the unit price is 25 / 5 = 5.
    EXPECT_DOUBLE_EQ(lines[1].Quantity, 5);
    EXPECT_EQ(lines[1].Total, Money::fromInt(25));
    EXPECT_EQ(lines[1].Unit_Price, Money::fromInt(5));
    EXPECT_EQ(lines[1].Option_Text, QString());
    EXPECT_DOUBLE_EQ(lines[2].Quantity, 1);
    // The stored text ends in two spaces; they are trimmed and one space is put in front.
    EXPECT_EQ(lines[2].Option_Text, QStringLiteral(" Soğuk"));
    EXPECT_EQ(lines[2].Option_Mask.size(), 65);
    // The mask marks an option by its property index: index 3 puts the 1 at position 3, counted
    // from 0.
    EXPECT_EQ(lines[2].Option_Mask.indexOf(QLatin1Char('1')), 3);

    const auto report = logic().Summary_Report(1, QStringLiteral("Can Kurye"), QStringLiteral("#1"),
                                             [](int) { return QStringLiteral("#0.000"); });
    EXPECT_EQ(report.titles, (QStringList{QStringLiteral("TOPLU SEVK ICMALI"), QStringLiteral("ARAC : Can Kurye"),
                                          QStringLiteral("SEVK NO : #1")}));
    ASSERT_EQ(report.rows.size(), 3);
    // The callback's format shows in the value with three decimals, 5,000; the other two figures
    // keep two decimals. All of them use the decimal comma.
    EXPECT_EQ(report.rows[1], (QStringList{QStringLiteral(" 2 "), QStringLiteral("S1"), QStringLiteral("Su 19 L"), QString(),
                                           QStringLiteral("5,00"), QStringLiteral("5,000"), QStringLiteral("25,00")}));
    // The merged-away line keeps its place in the numbering.
    EXPECT_EQ(report.rows[2][0], QStringLiteral(" 4 "));
}

// A line whose item was deleted since (a platform line kept with item 0, or an item deleted
// after the order) is listed with the code it kept, in the summary and on the route list.
TEST_P(MassDispatchsTest, LinesOfItemsGoneAreListedWithTheirCode)
{
    dispatch(1, 0);
    // Two ways of losing the item: the second line has item 0, and the last two name item 99,
    // which is not in the item table.
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {0, 1, "50", "3.70"}, {99, 2, "8", "0.59"}, {99, 1, "4", "0.30"}},
           0, 1});
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Item_Code = ? WHERE ORD_Sequence = 101 AND ORD_Sub_Sequence = 2"),
                 {QStringLiteral("Silinecek Ürün")});
    const auto lines = logic().Dispatch_Summary(1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Description, QStringLiteral("C99"));
    // The lines of a missing item still merge with each other: 2 + 1 = 3 pieces and 8 + 4 = 12.
    EXPECT_DOUBLE_EQ(lines[0].Quantity, 3);
    EXPECT_EQ(lines[0].Total, Money::fromInt(12));
    EXPECT_EQ(lines[1].Description, QStringLiteral("Silinecek Ürün"));
    EXPECT_EQ(lines[1].Total, Money::fromInt(50));
    EXPECT_EQ(lines[2].Description, QStringLiteral("Su 19 L"));
    Money total;
    for (const auto& l : lines)
        total += l.Total;
    // 12 + 50 + 10 equals the sum of the four order lines, so no amount is lost when an item is
    // missing.
    EXPECT_EQ(total, Money::fromInt(72));
    QStringList items;
    // Column 4 holds the item text and is empty on rows without one. The route list does not
    // merge, so C99 appears twice here although the summary shows it once.
    for (const QStringList& row : logic().Route_List_Report(1, QStringLiteral("Can"), QStringLiteral("#1"), {}).rows)
        if (!row.value(4).isEmpty())
            items << row.value(4);
    EXPECT_EQ(items, (QStringList{QStringLiteral("S1 Su 19 L"), QStringLiteral("Silinecek Ürün"), QStringLiteral("C99"),
                                  QStringLiteral("C99")}));
}

TEST_P(MassDispatchsTest, RouteListBreaksByRegionAndCarriesTheNote)
{
    dispatch(1, 0);
    // Puts a second customer in region 001, so that the region heading has to appear once above
    // two customers.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                "CST_Total_Debit, CST_Total_Credit, CST_Record_Type) VALUES (12, 'C03', 'Cem', '001', 0, 0, 0)"));
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (10, 1, '2165550011')"));
    // Ayşe (region 001) three lines, Cem (001) one line, Bora (002) one line.
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}, {1, 1, "5", "0.37"}}, 0, 1});
    order({102, 12, 1, kToday, 14, 5, {{2, 4, "10", "0.1"}}, 0, 1});
    order({103, 11, 1, kToday, 14, 5, {{1, 1, "5", "0.37"}}, 0, 1});
    // The tab inside the note is expected to vanish, giving Zilbozuk in the row.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Note = ? WHERE ORH_Sequence = 101"), {QStringLiteral("Zil\tbozuk")});
    const auto report = logic().Route_List_Report(1, QStringLiteral("Can"), QStringLiteral("#1"),
                                                [](const QString& n) { return QStringLiteral("(") + n + QLatin1Char(')'); });
    const QString e;
    // A region row opens each region. A customer's first row carries the address and first item,
    // the second the note beside the next item, if there is one, and further items follow alone.
    // One empty row separates customers and a second one separates regions, while nothing trails
    // the last customer. Even an order with one line takes two rows, because the note needs its
    // own.
    const QList<QStringList> expected{
        {QStringLiteral("K Kadıköy"), e, e, e, e, e},
        {QStringLiteral("         A01 Ayşe Işık"), QStringLiteral("(2165550011)"), QStringLiteral(" 60 "),
         QStringLiteral("Adres 101"), QStringLiteral("S1 Su 19 L"), QStringLiteral(" 2 ")},
        {e, e, e, QStringLiteral("S.NOT : Zilbozuk"), QStringLiteral("E2 Ekmek"), QStringLiteral(" 1 ")},
        {e, e, e, e, QStringLiteral("S1 Su 19 L"), QStringLiteral(" 1 ")},
        {e, e, e, e, e, e},
        {QStringLiteral("         C03 Cem"), e, QStringLiteral(" 0 "), QStringLiteral("Adres 102"), QStringLiteral("E2 Ekmek"),
         QStringLiteral(" 4 ")},
        {e, e, e, QStringLiteral("S.NOT : Not 102"), e, e},
        {e, e, e, e, e, e},
        {e, e, e, e, e, e},
        {QStringLiteral("M Moda"), e, e, e, e, e},
        {QStringLiteral("         B02 Bora Çelik"), e, QStringLiteral(" 0 "), QStringLiteral("Adres 103"),
         QStringLiteral("S1 Su 19 L"), QStringLiteral(" 1 ")},
        {e, e, e, QStringLiteral("S.NOT : Not 103"), e, e},
    };
    EXPECT_EQ(report.rows, expected);
    // One kind for each of the six columns, not for each row; the two C columns are those whose
    // numbers are padded with spaces.
    EXPECT_EQ(report.kinds, (QStringList{QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("T"),
                                         QStringLiteral("T"), QStringLiteral("C")}));
}

TEST_P(MassDispatchsTest, DeletionResetsTheOrdersAndRemovesFicheAndHeader)
{
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}}});
    order({102, 11, 2, kToday, 14, 5, {{2, 1, "2.5", "0.02"}}});
    // Both orders start without a dispatch. Creating it through the logic gives the deletion a
    // fiche and a header that belong together.
    MDispatchCreateLogic create(db());
    create.Load_Items();
    MDispatchCreateLogic::Apply_Request r;
    r.Courier = 7;
    r.Inlet_WareHouse = 3;
    r.Outlet_WareHouse = 1;
    r.Today = kToday;
    r.Orders = {101, 102};
    const auto applied = create.Apply(r);
    ASSERT_EQ(applied.Status, MDispatchCreateLogic::Outcome::Applied);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 1, ORH_Live_Status = 1 WHERE ORH_Sequence = 102"));

    MDispatchDeleteLogic del(db());
    // Order 102 alone has a live status other than 0, so it alone is listed for withdrawal.
    EXPECT_EQ(del.Withdrawal_Orders(applied.Dispatch), std::vector<long>{102});
    // Delivered meanwhile: nothing changes.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 101"));
    // Equal snapshots before and after show that the refusal left no half-finished change, not
    // even on order 102, which by itself would not block the deletion.
    const QString before = snapshot();
    EXPECT_EQ(del.Delete_Dispatch(applied.Dispatch), MDispatchDeleteLogic::Outcome::Closed_Orders);
    EXPECT_EQ(snapshot(), before);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 0 WHERE ORH_Sequence = 101"));

    // Order 102 still has status 1 here and the deletion goes through, so it is order 101 being
    // delivered that blocked it before.
    EXPECT_EQ(del.Delete_Dispatch(applied.Dispatch), MDispatchDeleteLogic::Outcome::Deleted);
    // A single count over all four conditions, so each order must have every field reset,
    // including the live status that 102 had.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Status = 0 AND ORH_MDP_Sequence = 0 "
                                    "AND ORH_Porter_Employee = 0 AND ORH_Live_Status = 0"))
                  .toInt(),
              2);
    // The group survives the reset, so both orders still belong to their routes.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_MDP_Group > 0")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MASSDISPATCHS")).toInt(), 0);
    // Already gone, and dispatches whose orders are on their way or closed, are left alone.
    EXPECT_EQ(del.Delete_Dispatch(applied.Dispatch), MDispatchDeleteLogic::Outcome::Gone);
    dispatch(5, 1);
    // Dispatch 5 has no orders at all, so its stored status 1 is what refuses the deletion, and
    // the refusal leaves that status as it is.
    EXPECT_EQ(del.Delete_Dispatch(5), MDispatchDeleteLogic::Outcome::Not_Deletable);
    EXPECT_EQ(storedStatus(5), 1);
}

ORDOLIN_ENGINE_TESTS(MassDispatchsTest);

} // namespace

/*
 * Checks how a new order gets its header, its default lines and its amounts. The first tests need
 * no database: they fix the two ways of rounding a line, for default lines and for scheduled
 * lines, and the range of line identifiers. The others call Global_Add_New_Order through create(),
 * with customers, regions and items prepared by f, and read back the stored rows. The context ctx
 * is shared by all calls of a test, so its flags, groups and date have to be set before create().
 * Failures show as a result of -1 or as entries in log.
 */
#include "LineIdentifiers.h"
#include "ModuleMDGroups.h"
#include "ModuleOrderManuplate.h"
#include "ModuleScheduler.h"
#include "ModuleSequencer.h"
#include "OrderFixture.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <QSqlRecord>
#include <set>

using namespace ModuleOrderManuplate;

namespace {

// Goes through text and not through double, so that a price such as 12.35 starts out exact and the
// checks measure only the rounding of the line.
Money money(const char* text)
{
    return Money::fromString(QString::fromLatin1(text));
}
// Two decimals as shown to the user; the further decimals of an amount are rounded away here and
// do not show up in a comparison.
std::string s(Money m)
{
    return m.toString(2).toStdString();
}

TEST(LineRoundings, DefaultLinesTruncateTheDiscountAndRoundHalfUp)
{
    struct Case {
        const char* price;
        float quantity;
        int discount;
        float vat;
        bool included;
        const char *gross, *disc, *net, *vatAmount, *total;
    } cases[] = {
        {"10.00", 1, 15, 8, false, "10.00", "1.50", "8.50", "0.68", "9.18"},
        {"9.99", 1, 33, 0, false, "9.99", "3.29", "6.70", "0.00", "6.70"},   // 3.2967 cut, not 3.30
        {"10.00", 1, 0, 18, true, "10.00", "0.00", "10.00", "1.53", "10.00"}, // 10 - 8.4746
        {"12.35", 3, 10, 8, true, "37.05", "3.70", "33.35", "2.47", "33.35"}, // 2.4704 half up
        {"12.35", 3, 10, 8, false, "37.05", "3.70", "33.35", "2.67", "36.02"}, // 2.668 half up
        {"0.05", 0.5f, 0, 10, false, "0.03", "0.00", "0.03", "0.00", "0.03"},   // 0.025 stays four-decimal
        {"7.00", 0, 50, 8, false, "0.00", "0.00", "0.00", "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        // Row four step by step: 12.35 * 3 = 37.05, 10 % of it is 3.705 and is cut to 3.70, which
        // leaves 33.35. With the VAT included, 33.35 - 33.35 / 1.08 = 2.4704 becomes 2.47 and the
        // total stays 33.35; in row five 2.67 is added on top instead, giving 36.02.
        const Line_Amounts a = Price_Default_Line(money(c.price), c.quantity, c.discount, c.vat, c.included);
        EXPECT_EQ(a.Gross.toString(2).toStdString(), c.gross) << c.price;
        EXPECT_EQ(s(a.Discount), c.disc) << c.price;
        EXPECT_EQ(s(a.Net), c.net) << c.price;
        EXPECT_EQ(s(a.VAT), c.vatAmount) << c.price;
        EXPECT_EQ(s(a.Total), c.total) << c.price;
    }
    // Gross keeps its four decimals: 0.05 × 0.5.
    EXPECT_EQ(Price_Default_Line(money("0.05"), 0.5f, 0, 0, false).Gross.toString().toStdString(), "0.0250");
}

TEST(LineRoundings, ScheduledLinesFloorTheirVat)
{
    struct Case {
        const char* price;
        float quantity;
        int discount;
        float vat;
        bool included;
        const char *disc, *net, *without, *vatAmount, *total;
    } cases[] = {
        {"12.35", 3, 10, 8, true, "3.70", "33.35", "30.87", "2.48", "33.35"},
        {"12.35", 3, 10, 8, false, "3.70", "33.35", "33.35", "2.66", "36.01"},
        {"10.00", 1, 15, 8, false, "1.50", "8.50", "8.50", "0.68", "9.18"},
        {"12.50", 1, 0, 8, false, "0.00", "12.50", "12.50", "1.00", "13.50"}, // 0.08 as single precision
        {"9.99", 1, 33, 18, true, "3.29", "6.70", "5.67", "1.03", "6.70"},
    };
    for (const Case& c : cases) {
        // The same input gives other cents than a default line. With the VAT included, 33.35 /
        // 1.08 = 30.8796 is cut to 30.87 and the VAT is the rest, 2.48 instead of 2.47. With the
        // VAT added, 2.668 is cut to 2.66, so the total is 36.01 and not 36.02. Cutting makes
        // small errors visible: 0.9999999 in place of 1.00 would end as 0.99.
        const ModuleScheduler::Scheduled_Line_Amounts a =
            ModuleScheduler::Price_Scheduled_Line(money(c.price), c.quantity, c.discount, c.vat, c.included);
        EXPECT_EQ(s(a.Discount), c.disc) << c.price;
        EXPECT_EQ(s(a.Net), c.net) << c.price;
        EXPECT_EQ(s(a.Without_VAT), c.without) << c.price;
        EXPECT_EQ(s(a.VAT), c.vatAmount) << c.price;
        EXPECT_EQ(s(a.Total), c.total) << c.price;
    }
}

TEST(LineIdentifiers, StayInRangeAndDiffer)
{
    // A set keeps each value once, so its size at the end is the number of different identifiers.
    std::set<qint32> seen;
    for (int i = 0; i < 1000; ++i) {
        const qint32 id = LineIdentifiers::Next_Line_Identifier();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, LineIdentifiers::kLargestIdentifier);
        seen.insert(id);
    }
    // A generator reseeded from the clock would repeat itself within one tick.
    EXPECT_GT(seen.size(), 990u);
}

class OrderCreationTest : public OrdersDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base class has to prepare the database and the context first; the fixed date is then
        // put over whatever it has set.
        OrdersDatabaseTest::SetUp();
        ctx.Today = kToday;
    }
    // target and common go in and come back: the call may move the target date to a dispatch
    // route's day, and it fills in the common sequence when that is -1. The order time is 10:45
    // throughout.
    long create(long customer, QDate& target, long courier, bool defaults, long& common)
    {
        return Global_Add_New_Order(ctx, customer, kActionDate, target, 10, 45, courier, 0, QString(), common, defaults);
    }
    // For tests that need only the order number; the target date and common sequence written back
    // are dropped. A courier of -1 leaves the choice to the customer's region.
    long create(long customer, long courier = -1, bool defaults = true)
    {
        QDate target = kActionDate;
        long common = -1;
        return create(customer, target, courier, defaults, common);
    }
    // Returns the values in the order of the given columns, or an empty list when the order does
    // not exist; check the size before using an index. The column text goes into the SQL as it is,
    // only the number is bound.
    QVariantList header(long order, const QString& columns)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                 {qlonglong(order)});
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }

    const QDate kToday{2024, 1, 3}; // a Wednesday
    // One day before kToday, so that a column filled from the wrong one of the two dates is
    // noticed.
    const QDate kActionDate{2024, 1, 2};
};

TEST_P(OrderCreationTest, DefaultLinesComeInTheirFourGroups)
{
    // Each of the four sources adds its lines in turn: the customer's default item, the order
    // defaults, the region's default item, then the every-order schedule lines. The customer's
    // discount of 15 % applies to all of them.
    f.item(501, QStringLiteral("KDV8"), "10.00", 1, 8, false);            // the customer's default item
    f.item(502, QStringLiteral("SU"), "2.50", 1, 8, true, true);         // an order default
    f.item(503, QStringLiteral("EKMEK"), "1.25", 1, 1, false, true);     // order default and the region's
    f.item(504, QStringLiteral("YOĞURT"), "12.35", 1, 8, true);          // every-order schedule items
    f.item(505, QStringLiteral("AYRAN"), "3.00", 1, 18, false);
    f.region(QStringLiteral(".900"), 0, 7, 503);
    f.customer(9001, QStringLiteral(".900"), 15, 501);
    f.schedule(9001, 1, 504, 3, 5, 0, QDate(1900, 1, 1));
    f.schedule(9001, 2, 502, 1, 0, 0, QDate(1900, 1, 1)); // a daily line is no default line
    f.schedule(9001, 3, 505, 2, 5, 0, QDate(1900, 1, 1));
    ctx.Items_Have_Order_Defaults = true;
    ctx.Regions_Have_Default_Items = true;

    const long order = create(9001);
    ASSERT_GT(order, 0);
    EXPECT_EQ(f.lines(order), QStringList({
                                  QStringLiteral("1 501 x1 9.18 0.68"),  // 10.00, 15 %: 1.50 off, VAT added
                                  QStringLiteral("2 502 x1 2.13 0.16"),  // 0.375 off cut to 0.37, VAT in it
                                  QStringLiteral("3 503 x1 1.08 0.01"),  // 0.1875 off cut to 0.18
                                  QStringLiteral("4 503 x1 1.08 0.01"),  // the same item again for the region
                                  QStringLiteral("5 504 x3 31.50 2.33"), // with the schedule's quantity
                                  QStringLiteral("6 505 x2 6.02 0.92"),
                              }))
        << f.lines(order).join(QLatin1Char('|')).toStdString();
    // The header sums the stored lines.
    EXPECT_EQ(f.totals(order), QStringLiteral("46.88 / 4.11 / 50.99"));
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
}

// The start-up decides whether order defaults and region default items are looked for.
TEST_P(OrderCreationTest, DefaultsFlaggedAfterTheStartWaitForTheNext)
{
    f.item(502, QStringLiteral("SU"), "2.50", 1, 8, true, true);
    f.region(QStringLiteral(".900"), 0, 0, 502);
    f.customer(9001, QStringLiteral(".900"));
    // Item and region are both prepared for default lines, but the two flags in ctx are left
    // unset, so neither is looked for.
    const long order = create(9001);
    ASSERT_GT(order, 0);
    EXPECT_TRUE(f.lines(order).isEmpty());
    EXPECT_EQ(f.totals(order), QStringLiteral("0.00 / 0.00 / 0.00"));
}

TEST_P(OrderCreationTest, TheHeaderTakesItsColumns)
{
    f.region(QStringLiteral(".900"), 2, 7, 0, 3);
    f.customer(9001, QStringLiteral(".900"));
    // Three days after the action date and different from kToday as well, so each date column can
    // be traced to its source.
    QDate target(2024, 1, 5);
    long common = -1;
    const long order = create(9001, target, -1, false, common);
    ASSERT_GT(order, 0);
    // With -1 passed in, the order becomes the head of its own group and its number is returned as
    // the common sequence.
    EXPECT_EQ(common, order);
    EXPECT_EQ(target, QDate(2024, 1, 5));
    const QVariantList h = header(order,
                                  QStringLiteral("ORH_Type, ORH_Status, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, "
                                                 "ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_Delivery_Date, "
                                                 "ORH_Delivery_Address, ORH_Address_Description, ORH_Grand_Total, "
                                                 "ORH_Customer, ORH_Porter_Employee, ORH_Terminal, ORH_Common_Sequence, "
                                                 "ORH_MDP_Group, ORH_Lat, ORH_Lon, ORH_Table_Code"));
    // The values are read by index below, and a missing row would give an empty list.
    ASSERT_EQ(h.size(), 20);
    const SqlDialect& d = db().dialect();
    EXPECT_EQ(h[0].toInt(), 0);
    EXPECT_EQ(h[1].toInt(), 0);
    // Dates are read through the dialect because the engines do not hand them over in the same
    // form.
    EXPECT_EQ(d.readDateTime(h[2]).date(), kActionDate);
    EXPECT_EQ(h[3].toInt(), 10);
    EXPECT_EQ(h[4].toInt(), 45);
    EXPECT_EQ(d.readDateTime(h[5]).date(), QDate(2024, 1, 5));
    // The target time repeats the order time; only the target's date is passed in separately.
    EXPECT_EQ(h[6].toInt(), 10);
    EXPECT_EQ(h[7].toInt(), 45);
    EXPECT_EQ(d.readDateTime(h[8]).date(), kToday);
    EXPECT_EQ(h[9].toString(), QStringLiteral("Çiçek Sk. 9001"));
    EXPECT_EQ(h[10].toString(), QStringLiteral("Köşe"));
    EXPECT_TRUE(Money::fromVariant(h[11]).isZero()); // no defaults, no lines
    EXPECT_EQ(h[12].toInt(), 9001);
    EXPECT_EQ(h[13].toInt(), 7); // the region's courier
    EXPECT_EQ(h[14].toString().trimmed(), QStringLiteral("KASA-Ş1"));
    EXPECT_EQ(h[15].toInt(), order);
    EXPECT_EQ(h[16].toInt(), 0); // no groups outside dispatch-group mode
    EXPECT_DOUBLE_EQ(h[17].toDouble(), 41.5);
    EXPECT_DOUBLE_EQ(h[18].toDouble(), 29.25);
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_D")), 0);

    // A given courier and common sequence are kept.
    common = 77;
    // The courier 12 wins over the region's 7, and 77 stays in place of the order's own number.
    const long second = create(9001, target, 12, false, common);
    EXPECT_EQ(common, 77);
    EXPECT_EQ(header(second, QStringLiteral("ORH_Porter_Employee, ORH_Common_Sequence")), QVariantList({12, 77}));
}

TEST_P(OrderCreationTest, AMissingCustomerGetsAnEmptyOrder)
{
    f.item(501, QStringLiteral("SU"), "2.50", 1, 8, true, true);
    ctx.Items_Have_Order_Defaults = true;
    // No customer row has this number. The header keeps the number but has no address, and the
    // courier 5 passed in is stored as 0.
    const long order = create(424242, 5);
    ASSERT_GT(order, 0);
    EXPECT_EQ(header(order, QStringLiteral("ORH_Customer, ORH_Porter_Employee, ORH_Delivery_Address")),
              QVariantList({424242, 0, QString()}));
    // The order defaults do not depend on the customer.
    EXPECT_EQ(f.lines(order), QStringList({QStringLiteral("1 501 x1 2.50 0.19")}));
}

TEST_P(OrderCreationTest, DispatchGroupsRouteTheOrder)
{
    ModuleMDGroups::MDGroups_Caches groups;
    // Group 4 drives on weekday 4, Thursday, and serves region .901 only.
    groups.MDGroups_Cache.push_back({4, QStringLiteral("Perşembe"), 4, {QStringLiteral(".901")}});
    // The context keeps a pointer to this local object, which therefore has to live as long as
    // orders are created.
    ctx.MDGroups = &groups;
    ctx.MassDispatch_Mode = true;
    f.region(QStringLiteral(".900"), 0, 7, 0, 3); // no route serves it
    f.region(QStringLiteral(".901"), 0, 7, 0, 3);
    f.customer(9001, QStringLiteral(".900"));
    f.customer(9002, QStringLiteral(".901"));
    // In this mode the courier argument means a dispatch group: -1 looks for a route and falls
    // back to the region's group 3, 0 means none and any other value is taken as it is. Only a
    // route that was looked up moves the date, from 2 January to Thursday, 4 January; the chosen
    // group 6 leaves it.
    struct Case {
        long customer;
        long courier;
        QDate target;
        long group;
    } cases[] = {
        {9001, -1, kActionDate, 3},               // the region's group; the caller's date stays
        {9002, -1, kToday.addDays(1), 4},         // Thursday's route and its date
        {9002, 6, kActionDate, 6},                // a chosen group
        {9002, 0, kActionDate, 0},
    };
    for (const Case& c : cases) {
        // Set again for each case, since the call may have changed it in the round before.
        QDate target = kActionDate;
        long common = -1;
        const long order = create(c.customer, target, c.courier, false, common);
        ASSERT_GT(order, 0);
        EXPECT_EQ(target, c.target) << c.customer << " " << c.courier;
        const SqlDialect& d = db().dialect();
        const QVariantList h = header(order, QStringLiteral("ORH_MDP_Group, ORH_Porter_Employee, ORH_Target_Date"));
        EXPECT_EQ(h[0].toInt(), c.group) << c.customer << " " << c.courier;
        // The regions name courier 7, yet with dispatch groups no courier is stored.
        EXPECT_EQ(h[1].toInt(), 0);
        EXPECT_EQ(d.readDateTime(h[2]).date(), c.target);
    }
}

TEST_P(OrderCreationTest, AnExistingRowUnderTheFreshKeyIsAFailure)
{
    f.item(501, QStringLiteral("SU"), "2.50", 1, 8, true, true);
    ctx.Items_Have_Order_Defaults = true;
    f.region(QStringLiteral(".900"), 0);
    f.customer(9001, QStringLiteral(".900"));
    // The number of this order tells which key comes next, so the row that blocks it can be placed
    // at first + 1.
    const long first = create(9001);
    ASSERT_GT(first, 0);
    // Someone else's order under the next key, with a line of its own.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Grand_Total) VALUES (?, 5, 99)"),
                 {qlonglong(first + 1)});
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence) VALUES (?, 1, 77)"),
                 {qlonglong(first + 1)});
    QDate target = kActionDate;
    long common = -1;
    // The fresh key is already taken, so the insert fails and the call must give up before adding
    // lines; they would otherwise land in the other order. The key is used up all the same, which
    // is why the next order gets first + 2.
    EXPECT_EQ(create(9001, target, -1, true, common), -1);
    EXPECT_EQ(common, -1);
    EXPECT_EQ(log.size(), 1);
    // Nothing was added to that order, and nothing else was written.
    EXPECT_EQ(header(first + 1, QStringLiteral("ORH_Customer")), QVariantList{5});
    EXPECT_EQ(f.lines(first + 1).size(), 1);
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_H")), 2);
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_D")), 2);
    // The next key is free again.
    EXPECT_EQ(create(9001), first + 2);
}

TEST_P(OrderCreationTest, AFailingLineEndsItsGroupOnly)
{
    f.item(501, QStringLiteral("A"), "10.00", 1, 8, false);
    f.item(502, QStringLiteral("B"), "2.00", 1, 8, false, true);
    f.item(503, QStringLiteral("C"), "3.00", 1, 8, false, true);
    f.region(QStringLiteral(".900"), 0, 0, 503);
    f.customer(9001, QStringLiteral(".900"), 0, 501);
    ctx.Items_Have_Order_Defaults = true;
    ctx.Regions_Have_Default_Items = true;
    // A line left without its header under the key the order will take holds line number 2.
    const long next = ModuleSequencer::Get_Sequence(db(), QStringLiteral("ORH_Sequence")) + 1;
    // Line number 2 is the one the order defaults will try after the customer's item has taken 1.
    // The amounts of 50 and 4 would show in the header's totals if lines not added by this order
    // were summed as well.
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                "ORD_Total_Price, ORD_Total_VAT) VALUES (?, 2, 77, 50, 4)"),
                 {qlonglong(next)});
    const long order = create(9001);
    ASSERT_EQ(order, next);
    // The default item's line; the order defaults stop at their first line, the region's line
    // too; each failed group is logged.
    EXPECT_EQ(f.lines(order), QStringList({QStringLiteral("1 501 x1 10.80 0.80"), QStringLiteral("2 77 x0 50.00 4.00")}));
    // One entry for the order defaults and one for the region's item; two entries also show that
    // the first failure did not stop the later group.
    EXPECT_EQ(log.size(), 2);
    for (const QString& line : log)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Insert_Order_Defaults()"))) << line.toStdString();
    // The header holds the sums of the lines it added.
    EXPECT_EQ(f.totals(order), QStringLiteral("10.00 / 0.80 / 10.80"));
}

// Covers the tests with a database; the rounding and identifier tests above run once, without an
// engine.
ORDOLIN_ENGINE_TESTS(OrderCreationTest);

} // namespace

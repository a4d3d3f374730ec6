/*
 * Checks the texts, pictures, links and typed export cells of the customer history grids and
 * figures against rows stored for one small case at a time. The database tests fill tables through
 * the fixture's helpers, ask a fresh logic object for a grid and compare whole columns as string
 * lists, so that row order, separators and totals fall under one comparison. The link and gauge
 * tests call static functions and need no database. The export tests write a grid to a workbook in
 * the test folder and read it back. Expected texts follow the Turkish locale, with a comma before
 * the decimals and a point at thousands.
 */
#include "CustomerHistoryLogic.h"
#include "CustomerPagesFixture.h"
#include "ModuleLocalization.h"
#include "Spreadsheet.h"

namespace {

using H = CustomerHistoryLogic;

// Turns grids into plain string lists. A mismatch then prints the whole expected and actual column
// instead of one cell.
class CustomerHistoryTest : public CustomerPagesFixture
{
protected:
    // Built anew for each call with a null localization profile and the Turkish locale. The test
    // of unit formats makes its own object, because it needs a profile.
    H history() { return H(db(), {nullptr, 0, QLocale(QLocale::Turkish, QLocale::Turkey)}); }
    static QStringList column(const H::Grid& g, int c)
    {
        // A separator row becomes "|" before its cells are looked at. The cell access uses at(),
        // which throws when a row has fewer cells than the column asked for.
        QStringList out;
        for (const H::Row& r : g.Rows)
            out << (r.Kind == H::Row_Kind::Separator ? QStringLiteral("|") : r.Cells.at(size_t(c)).Text);
        return out;
    }
};

// The running balance is the carried balance plus debits less credits, in voucher order: 10 - 30 =
// -20, shown as "20,00(A)", then -20 + 50 = 30.
TEST_P(CustomerHistoryTest, TheStatementOpensWithTheCarriedBalanceAndMarksCredit)
{
    storeCustomer(1, QStringLiteral("A"));
    // The last two amounts are the carried debit and credit. The opening row shows them, and they
    // count in the totals: debit 10 + 50 = 60, credit 30.
    customerTotals(1, 0, 0, 10, 0);
    voucher(1, 1, 1, 0, 30, QStringLiteral("CASH"), 5);  // -20: the customer is in credit
    voucher(2, 1, 1, 50, 0, QStringLiteral("ORDERS"), 77); // 30
    voucher(3, 1, 2, 999, 0);                             // another customer
    const H::Grid g = history().Load_Customer_Statement(1);
    // The opening row has a dash for its number but still takes up the first place, so the first
    // voucher is numbered 2. Customer 2's voucher of 999 is absent from rows and totals.
    EXPECT_EQ(column(g, 1), (QStringList{"-", "2", "3", "|", ""}));
    EXPECT_EQ(column(g, 4), (QStringList{"HESAP AÇILIŞI", "Satış", "Satış", "|", ""}));
    // The CASH voucher was stored with 5 as its last value, yet shows a dash. The ORDERS voucher
    // shows its 77, and the link checks below agree with that.
    EXPECT_EQ(column(g, 5), (QStringList{"", "-", "77", "|", ""}));
    EXPECT_EQ(column(g, 6), (QStringList{"10,00", "0,00", "50,00", "|", "60,00"}));
    EXPECT_EQ(column(g, 7), (QStringList{"0,00", "30,00", "0,00", "|", "30,00"}));
    EXPECT_EQ(column(g, 8), (QStringList{"10,00", "20,00(A)", "30,00", "|", "30,00B"}));
    EXPECT_TRUE(g.Rows[2].Cells[5].Link);
    EXPECT_FALSE(g.Rows[1].Cells[5].Link);
    EXPECT_TRUE(g.Rows.back().Cells[8].Bold);

    // The final balance: "B" from zero up, "(A)" below; the opening row keeps its minus sign.
    const struct {
        double carriedDebit, carriedCredit;
        const char* opening;
        const char* final;
    } cases[] = {{0, 0, "0,00", "0,00B"}, {0, 1234.5, "-1.234,50", "1.234,50(A)"}};
    // Starts at 10 so that the customers made here, 11 and 12, do not meet customer 1 and its
    // vouchers.
    long customer = 10;
    for (const auto& c : cases) {
        storeCustomer(++customer, QStringLiteral("K"));
        customerTotals(customer, 0, 0, c.carriedDebit, c.carriedCredit);
        const H::Grid e = history().Load_Customer_Statement(customer);
        // With no vouchers the grid still has three rows: opening, separator and closing. A
        // carried credit of 1234.5 reads "-1.234,50" in the first and "1.234,50(A)" in the last.
        EXPECT_EQ(column(e, 8), (QStringList{QString::fromUtf8(c.opening), "|", QString::fromUtf8(c.final)}));
    }
}

// The three orders share one day, so the order sequence decides which is newest.
TEST_P(CustomerHistoryTest, OrdersAreListedNewestFirstWithTheirTotals)
{
    storeCustomer(1, QStringLiteral("A"));
    order(5, 1, 8, today, 100);
    order(6, 1, 9, today, 40);
    order(7, 1, 2, today, 10.5);
    const H::Grid g = history().Load_Customer_Orders(1);
    EXPECT_EQ(column(g, 3), (QStringList{"7", "6", "5", "|", ""}));
    // The cancelled order, status 9, is part of the total: 10.5 + 40 + 100 = 150.5.
    EXPECT_EQ(column(g, 7), (QStringList{"10,50", "40,00", "100,00", "|", "150,50"}));
    EXPECT_EQ(g.Rows[0].Cells[0].Image, H::Picture::Down);
    EXPECT_EQ(g.Rows[1].Cells[0].Image, H::Picture::Cancel);
    EXPECT_EQ(g.Rows[2].Cells[0].Image, H::Picture::Up);
    EXPECT_EQ(g.Link_Column, 3);
}

// The average is the summed amount over the summed quantity, for P1 (30 + 15) / (2 + 1) = 15. Item
// H has a line but a quantity of 0, so its average is a dash and no division is shown, while its
// amount stays "0,00".
TEST_P(CustomerHistoryTest, AnAveragePriceOfNoQuantityIsADash)
{
    storeCustomer(1, QStringLiteral("A"));
    item(10, QStringLiteral("P1"), QStringLiteral("Pide"), false);
    item(11, QStringLiteral("H"), QStringLiteral("Hediye"), false);
    order(5, 1, 8, today);
    line(5, 0, 10, 2, 0, 2, 30);
    line(5, 1, 11, 0, 0, 0, 0);
    order(6, 1, 9, today); // every status counts
    line(6, 0, 10, 1, 0, 1, 15);
    const H::Grid g = history().Load_Item_Totals(1);
    EXPECT_EQ(column(g, 1), (QStringList{"P1", "H"}));
    // Counts order lines, not pieces: P1 stands on orders 5 and 6, H on order 5 alone.
    EXPECT_EQ(column(g, 3), (QStringList{"2", "1"}));
    EXPECT_EQ(column(g, 4), (QStringList{"3,000", "0,000"}));
    EXPECT_EQ(column(g, 5), (QStringList{"45,00", "0,00"}));
    EXPECT_EQ(column(g, 6), (QStringList{"15,00", "-"}));
}

// Quantities keep the decimals their unit's format does not show and amounts are written as
// money is everywhere, so that 2,5 of a whole-number unit is not read as 3 and a thousand
// carries its point.
TEST_P(CustomerHistoryTest, ItemTotalsWriteQuantitiesAndAmountsOneWayEach)
{
    // Passed to the logic by address, so it has to outlive the call that loads the grid.
    ModuleLocalization::Localization profile;
    profile.Units.resize(2);
    profile.Units[0].DESC = QStringLiteral("Adet");
    profile.Units[0].FORMAT = QStringLiteral("#0");
    profile.Units[1].DESC = QStringLiteral("Kg");
    profile.Units[1].FORMAT = QStringLiteral("#0.000");
    storeCustomer(1, QStringLiteral("A"));
    // The last argument is the position in the profile's units: 0 is the whole-number unit, 1 the
    // one with three decimals.
    item(10, QStringLiteral("P1"), QStringLiteral("Pide"), false, 0);
    item(11, QStringLiteral("K"), QStringLiteral("Kıyma"), false, 1);
    item(12, QStringLiteral("S"), QStringLiteral("Su"), false, 0);
    order(5, 1, 8, today);
    line(5, 0, 10, 2.5, 0, 2.5, 1250);
    line(5, 1, 11, 1.25, 0, 1.25, 500);
    line(5, 2, 12, 3, 0, 3, 1234.5);
    const H::Grid g = H(db(), {&profile, 0, QLocale(QLocale::Turkish, QLocale::Turkey)}).Load_Item_Totals(1);
    EXPECT_EQ(column(g, 1), (QStringList{"P1", "K", "S"}));
    // With the same format "#0", 2.5 is widened to "2,500" while 3 stays "3". The decimals appear
    // when the value has a fraction.
    EXPECT_EQ(column(g, 4), (QStringList{"2,500", "1,250", "3"}));
    EXPECT_EQ(column(g, 5), (QStringList{"1.250,00", "500,00", "1.234,50"}));
    // Averages are taken from the stored quantities: 1250 / 2.5 = 500, 500 / 1.25 = 400 and 1234.5
    // / 3 = 411.5. Had 2.5 been rounded to 3 first, the first one would come out near 416,67.
    EXPECT_EQ(column(g, 6), (QStringList{"500,00", "400,00", "411,50"}));
}

// The last column is the opening deposit plus what was delivered less what came back: for TUP 5 +
// 12 - 10 = 7.
TEST_P(CustomerHistoryTest, DepositTrackingAgreesWithTheCard)
{
    storeCustomer(1, QStringLiteral("A"));
    item(10, QStringLiteral("DAM"), QStringLiteral("Damacana"), true);
    item(12, QStringLiteral("TUP"), QStringLiteral("Tüp"), true);
    item(13, QStringLiteral("KAS"), QStringLiteral("Kasa"), true);
    deposit(1, 10, 5, 0);
    deposit(1, 12, 5, 0);
    order(5, 1, 8, today);
    line(5, 0, 12, 12, 10);
    const H::Grid g = history().Load_Deposit_Tracking(1);
    // KAS has neither an opening deposit nor an order line and is still listed, with dashes. It
    // was stored last but comes second, so the rows do not follow the item sequence.
    EXPECT_EQ(column(g, 1), (QStringList{"DAM", "KAS", "TUP"}));
    EXPECT_EQ(column(g, 3), (QStringList{"5,000", "-", "5,000"}));
    EXPECT_EQ(column(g, 4), (QStringList{"-", "-", "12,000"}));
    EXPECT_EQ(column(g, 5), (QStringList{"-", "-", "10,000"}));
    EXPECT_EQ(column(g, 6), (QStringList{"5,000", "-", "7,000"}));
}

// Call 2 has type 1 and must be left out. All three calls carry the same day and minute, so call 3
// precedes call 1 by its sequence.
TEST_P(CustomerHistoryTest, CallsListOrdinaryCallsNewestFirst)
{
    storeCustomer(1, QStringLiteral("A"));
    const struct {
        int sequence, type, order;
    } calls[] = {{1, 0, 0}, {2, 1, 9}, {3, 0, 42}};
    for (const auto& c : calls)
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Caller_Customer, CAL_Call_Type, CAL_Day, CAL_Month, CAL_Year, "
                                    "CAL_Hour, CAL_Minute, CAL_Telekom_ID, CAL_Order_Sequence) VALUES (?, 1, ?, 5, 3, 2026, 9, 7, '0532', ?)"),
                     {c.sequence, c.type, c.order});
    const H::Grid g = history().Load_Customer_Calls(1);
    EXPECT_EQ(column(g, 5), (QStringList{"42", "0"}));
    EXPECT_EQ(column(g, 2), (QStringList{"05/03/2026", "05/03/2026"}));
    // Hour 9 and minute 7 are stored as bare numbers, so the padding to two digits is made when
    // the text is written.
    EXPECT_EQ(column(g, 3), (QStringList{"09:07", "09:07"}));
}

// Text without a leading number gives 0, the same result as the text "0". The largest 32-bit value
// passes, and a number beyond it gives 0 instead of a wrapped or cut one, even where long has 64
// bits.
TEST(CustomerHistoryLinks, OrderLinksTakeTheLeadingNumber)
{
    const struct {
        const char* text;
        long order;
    } cases[] = {{"42", 42}, {" 17 ", 17}, {"12-3", 12}, {"0", 0}, {"-", 0}, {"", 0}, {"99999999999", 0}, {"2147483647", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(H::Order_Link(QString::fromUtf8(c.text)), c.order) << c.text;
}

// One percent is 3.6 degrees, with the fraction dropped: 99 gives 356.4, so 356. The case of
// 2000000000 would overflow 32 bits if it were multiplied by 360 before being limited to 100.
TEST(CustomerHistoryGauges, TheSweepIsHeldWithinOneTurn)
{
    const struct {
        qint32 percent;
        int sweep;
    } cases[] = {{0, 0}, {50, 180}, {25, 90}, {99, 356}, {100, 360}, {250, 360}, {2000000000, 360}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(H::Sweep_Degrees(c.percent), c.sweep) << c.percent;
}

// A gauge writes its rate as every rate is written: the sign first.
TEST(CustomerHistoryGauges, TheTextIsARateInTurkish)
{
    const struct {
        qint32 percent;
        const char* text;
    } cases[] = {{0, "%0"}, {87, "%87"}, {100, "%100"}, {250, "%250"}, {-5, "%-5"}};
    for (const auto& c : cases)
        EXPECT_EQ(H::Gauge_Text(c.percent), QString::fromUtf8(c.text)) << c.percent;
}

// Both rates come from amounts. The tendency is cancelled over delivered plus cancelled, 100 /
// (300 + 100) = 25, where counting the two orders would give 50. The success is credit over debit,
// 80 / 100 = 80.
TEST_P(CustomerHistoryTest, FiguresGiveCancelTendencyAndCollectionSuccess)
{
    const struct {
        double delivered, cancelled; // one order each when above 0
        double debit, credit;
        qint32 tendency, success;
        const char* balance;
    } cases[] = {
        {100, 0, 100, 80, 0, 80, "20,00"},
        {300, 100, 100, 100, 25, 100, "0,00"},
        {70, 10, 8, 1, 12, 12, "7,00"},      // 12.5 and 12.5 round to even
        {0, 0, 0, 50, 0, 100, "-50,00"},     // no orders: balance from the customer, success 100
        {10, 0, 0.01, 1000000, 0, 2147483647, "-999.999,99"}, // far past 16 bits: held in 32
    };
    // Customers are numbered from 1 by the increment inside the loop. The trace is taken before
    // it, so it shows the zero-based position of the case.
    long customer = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(customer);
        storeCustomer(++customer, QStringLiteral("K"));
        customerTotals(customer, c.debit, c.credit);
        // Order sequences are the customer's number times ten, plus one for the cancelled order,
        // so they do not collide between cases.
        if (c.delivered > 0)
            order(customer * 10, customer, 8, QDate(2025, 11, 20), c.delivered);
        if (c.cancelled > 0)
            order(customer * 10 + 1, customer, 9, QDate(2026, 2, 3), c.cancelled, QStringLiteral("soğuk"));
        const H::Figures f = history().Calculate_Customer_Figures(customer);
        EXPECT_EQ(f.Cancel_Tendency, c.tendency);
        EXPECT_EQ(f.Collection_Success, c.success);
        // Stops the test here when the row count differs, since the checks below index up to row
        // 10.
        ASSERT_EQ(f.Rows.size(), 11u);
        EXPECT_EQ(f.Rows[0].Value, QString::fromUtf8(c.balance));
    }
    // Customer 2: two orders from November to February.
    const H::Figures f = history().Calculate_Customer_Figures(2);
    EXPECT_EQ(f.Rows[1].Suffix, QStringLiteral("   (2 Adet Sipariş)"));
    EXPECT_EQ(f.Rows[3].Value, QStringLiteral("100,00"));
    EXPECT_EQ(f.Rows[5].Value, QStringLiteral("20.11.2025"));
    EXPECT_EQ(f.Rows[6].Value, QStringLiteral("03.02.2026"));
    // Counts calendar months, November to February being 3, although the 75 days between the two
    // orders hold just two full months. The next row is 3 / 2 = 1,50 and the one after it 400 / 2
    // = 200,00.
    EXPECT_EQ(f.Rows[7].Value, QStringLiteral("3"));
    EXPECT_EQ(f.Rows[8].Value, QStringLiteral("1,50"));
    EXPECT_EQ(f.Rows[9].Value, QStringLiteral("200,00"));
    EXPECT_EQ(f.Rows[10].Value, QStringLiteral("1"));
    // Customer 4 has no orders: empty dates, age and averages 0.
    const H::Figures none = history().Calculate_Customer_Figures(4);
    EXPECT_EQ(none.Rows[5].Value, QString());
    EXPECT_EQ(none.Rows[6].Value, QString());
    EXPECT_EQ(none.Rows[7].Value, QStringLiteral("0"));
    // Money and the frequency are written as everywhere else: a digit before the comma.
    EXPECT_EQ(none.Rows[8].Value, QStringLiteral("0,00"));
    EXPECT_EQ(none.Rows[9].Value, QStringLiteral("0,00"));
    EXPECT_EQ(none.Rows[1].Value, QStringLiteral("0,00"));
    // A thousand carries its point.
    storeCustomer(++customer, QStringLiteral("B"));
    order(customer * 10, customer, 8, QDate(2025, 11, 20), 1500.5);
    order(customer * 10 + 1, customer, 9, QDate(2026, 2, 3), 150);
    const H::Figures big = history().Calculate_Customer_Figures(customer);
    EXPECT_EQ(big.Rows[1].Value, QStringLiteral("1.650,50"));
    EXPECT_EQ(big.Rows[2].Value, QStringLiteral("1.500,50"));
    // Averaged over both orders, the cancelled one included: 1650.5 / 2 = 825.25.
    EXPECT_EQ(big.Rows[9].Value, QStringLiteral("825,25"));
}

// In the sheet, row 0 holds the captions and the grid's first row lands on row 2, so a grid row is
// found two rows further down.
TEST_P(CustomerHistoryTest, TheExportWritesCaptionsAndEveryRow)
{
    storeCustomer(1, QStringLiteral("A"));
    voucher(1, 1, 1, 12.5, 0);
    const H::Grid g = history().Load_Customer_Statement(1);
    const QString path = testDb().folder() + QStringLiteral("/ekstre.xlsx");
    QString error;
    ASSERT_TRUE(H::Export_Grid(g, path, &error)) << error.toStdString();
    const auto sheets = Spreadsheet::read(path, &error);
    ASSERT_TRUE(sheets) << error.toStdString();
    const QList<QList<QVariant>>& rows = sheets->at(0).rows;
    // Guards the fixed indexes below, because operator[] on a list does not check its range. The
    // value() calls return an empty variant for a missing cell and then fail as a plain mismatch.
    ASSERT_GE(rows.size(), 5);
    EXPECT_EQ(rows[0].value(4).toString(), QStringLiteral("Açıklama"));
    EXPECT_EQ(rows[2].value(4).toString(), QStringLiteral("HESAP AÇILIŞI"));
    // Amounts and balances are numbers, not the grid's texts.
    EXPECT_EQ(rows[3].value(6), QVariant(12.5));
    EXPECT_EQ(rows.last().value(8), QVariant(12.5));
}

// Numbers are written as number cells and days as date cells, so that a spreadsheet sums and
// sorts them; texts stay texts. Checked on the orders, the statement and the item totals.
TEST_P(CustomerHistoryTest, TheExportWritesNumbersAndDaysAsTypedCells)
{
    storeCustomer(1, QStringLiteral("A"));
    customerTotals(1, 0, 0, 0, 1234.5);
    order(7, 1, 8, today, 1500.25);
    voucher(1, 1, 1, 1500.25, 0, QStringLiteral("ORDERS"), 7);
    voucher(2, 1, 1, 0, 300, QStringLiteral("CASH"), 0);
    item(10, QStringLiteral("P1"), QStringLiteral("Pide"), false);
    line(7, 0, 10, 2.5, 0, 2.5, 1500.25);
    const QString path = testDb().folder() + QStringLiteral("/gecmis.xlsx");
    // Writes to one shared path and reads it back at once, so the next call may replace the file.
    // EXPECT is used because ASSERT cannot return from a function that gives a value.
    auto exported = [&](const H::Grid& g) {
        QString error;
        EXPECT_TRUE(H::Export_Grid(g, path, &error)) << error.toStdString();
        const auto sheets = Spreadsheet::read(path, &error);
        EXPECT_TRUE(sheets) << error.toStdString();
        return sheets ? sheets->at(0).rows : QList<QList<QVariant>>();
    };
    struct Case {
        int row, column;
        QVariant value;
    };
    auto check = [](const QList<QList<QVariant>>& rows, const std::vector<Case>& cases, const char* grid) {
        for (const Case& c : cases) {
            ASSERT_LT(c.row, rows.size()) << grid;
            const QVariant cell = rows[c.row].value(c.column);
            // The type is compared on its own because QVariant treats numbers of different types
            // as equal: an int 7 would pass for a double 7.0.
            EXPECT_EQ(cell.typeId(), c.value.typeId()) << grid << " " << c.row << "/" << c.column << " "
                                                       << cell.toString().toStdString();
            EXPECT_EQ(cell, c.value) << grid << " " << c.row << "/" << c.column;
        }
    };
    // Orders: row number, day, order number, status text, amounts, the totals row.
    check(exported(history().Load_Customer_Orders(1)),
          {{2, 1, QVariant(1.0)},
           {2, 2, QVariant(today)},
           {2, 3, QVariant(7.0)},
           {2, 5, QVariant(1500.25)},
           {2, 7, QVariant(1500.25)},
           {2, 10, QVariant(1500.25)},
           {4, 7, QVariant(1500.25)}},
          "orders");
    // Statement: the opening row keeps its dashes as text and its credit as a negative amount;
    // running and closing balances are signed numbers.
    check(exported(history().Load_Customer_Statement(1)),
          {{2, 1, QVariant(QStringLiteral("-"))},
           {2, 4, QVariant(QStringLiteral("HESAP AÇILIŞI"))},
           {2, 8, QVariant(-1234.5)},
           {3, 1, QVariant(2.0)},
           {3, 2, QVariant(today)},
           {3, 3, QVariant(QStringLiteral("001-01"))},
           {3, 5, QVariant(7.0)},
           {3, 6, QVariant(1500.25)},
           {3, 8, QVariant(265.75)},
           {4, 5, QVariant(QStringLiteral("-"))},
           {4, 7, QVariant(300.0)},
           {4, 8, QVariant(-34.25)},
           {6, 6, QVariant(1500.25)},
           {6, 7, QVariant(1534.5)},
           {6, 8, QVariant(-34.25)}},
          "statement");
    // Item totals: codes as text, count, quantity and amounts as numbers.
    check(exported(history().Load_Item_Totals(1)),
          {{2, 1, QVariant(QStringLiteral("P1"))},
           {2, 3, QVariant(1.0)},
           {2, 4, QVariant(2.5)},
           {2, 5, QVariant(1500.25)},
           {2, 6, QVariant(600.1)}},
          "item totals");
}

// Googletest runs TEST_P bodies once their suite is instantiated with parameters. The plain TEST
// suites for links and gauges do not need this.
ORDOLIN_ENGINE_TESTS(CustomerHistoryTest);

} // namespace

/*
 * Checks the two lists of an item's past: the order lines that name it and its stock movements
 * with a running balance. The helpers insert rows by SQL, the logic turns them into tables of
 * finished texts with a kind for each row, and the cases compare these cell by cell. Order lines
 * come newest first and end in totals, while stock lines come oldest first because each balance
 * builds on the one before. The last case drives the page itself and compares an exported workbook
 * with the grid.
 */
#include "CountedOrders.h"
#include "ItemHistoryLogic.h"
#include "ItemHistoryModel.h"
#include "ItemsFixture.h"
#include "ModuleGeneralUi.h"
#include "Spreadsheet.h"
#include "UCItemHistory.h"

#include <QDateTime>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// The helpers write straight to the tables without any check, which lets a case create gaps on
// purpose, such as an order without a customer or a line in an unknown warehouse.
class ItemHistoryTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        // A skip raised in the base SetUp only leaves that function. Without this return the
        // inserts below would still run.
        if (IsSkipped())
            return;
        ModuleLocalization::Unit_Record adet;
        adet.DESC = QStringLiteral("Adet");
        // Three decimals, the form in which the cases expect quantities, for example "1,500".
        adet.FORMAT = QStringLiteral("#0.000");
        ItemHistoryLogic::Environment env{QLocale(QLocale::Turkish, QLocale::Turkey), {adet}, {}, {}};
        // Only statuses 0 and 8 are given a text, so a line of an order with status 9 is expected
        // with an empty status column.
        env.Status_Texts[0] = QStringLiteral("Alındı");
        env.Status_Texts[8] = QStringLiteral("Teslim Edildi");
        env.Stock_Type_Names[1] = QStringLiteral("Stok Çıkış fişi");
        env.Stock_Type_Names[2] = QStringLiteral("Stok Giriş Fişi");
        env.Stock_Type_Names[8] = QStringLiteral("Sayım Açılış Fişi");
        history = std::make_unique<ItemHistoryLogic>(db(), env);
        // Item 7 is the one whose history is read; item 8 exists so that lines of another item can
        // be mixed in.
        storeItem(7, QStringLiteral("CAY"), QStringLiteral("Çay"));
        storeItem(8, QStringLiteral("SU"), QStringLiteral("Su"));
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name) VALUES (3, 'A-1', 'Ayşe Işık')"));
        db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (2, 'BAR')"));
    }
    QVariant date(int day) const
    {
        // The cast is there because this helper is const while the connection is reached through a
        // non-const object. The dialect binds the date in the form its engine needs.
        return const_cast<ItemHistoryTest*>(this)->db().dialect().bindDateTime(QDateTime(QDate(2024, 3, day), QTime(12, 0)));
    }
    void order(long sequence, int status, long customer, long item, double qty1, double qty2, const char* price,
               bool included, double ratio, int sub = 1)
    {
        // The header is written with the first line only, so a call with sub 1 must come before
        // those with higher numbers, whose status and customer are ignored. All orders share one
        // date, which leaves the sequence to decide their order in the list.
        if (sub == 1)
            db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Action_Date, ORH_Customer, ORH_Status) "
                                        "VALUES (?, ?, ?, ?)"),
                         {qlonglong(sequence), date(5), qlonglong(customer), status});
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                    "ORD_Qty_2, ORD_Unit_Price, ORD_VAT_Included, ORD_VAT_Ratio) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), sub, qlonglong(item), qty1, qty2,
                      Money::fromString(QString::fromLatin1(price)).toVariant(), included ? 1 : 0, ratio});
    }
    void fiche(long sequence, int type, int day)
    {
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Action_Date) VALUES (?, ?, ?)"),
                     {qlonglong(sequence), type, date(day)});
    }
    // The quantity is passed without a sign; the operand says whether it enters (+1) or leaves
    // (-1). The total is derived from price and quantity, so 1.5 at 1.2 is stored as 1.80.
    void stockLine(long fiche, int sub, long item, int warehouse, int operand, double qty, const char* price = "2")
    {
        const Money p = Money::fromString(QString::fromLatin1(price));
        db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_WareHouse, "
                                    "STD_Operand, STD_Quantity, STD_Unit_Price, STD_Total_Price) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(fiche), sub, qlonglong(item), warehouse, operand, qty, p.toVariant(), (p * qty).toVariant()});
    }
    static QStringList column(const ItemHistoryLogic::Table& t, int c)
    {
        QStringList out;
        // value() yields an empty text when a row is too short, so a missing cell shows up as a
        // failed comparison and not as a crash.
        for (const QStringList& row : t.rows)
            out << row.value(c);
        return out;
    }
    std::unique_ptr<ItemHistoryLogic> history;
};

// VAT contained in the price is taken out first and the result cut to cents; net, VAT and gross
// all follow from that cut price.
TEST(ItemHistoryAmounts, PriceWithVatIsCutToCentsThenNetVatGross)
{
    // In the first case 10 / 1.08 = 9.259 becomes 9.25, its VAT is 0.74 and the gross 9.99, a cent
    // below the price given. In the fourth, 3.33 / 1.18 is cut to 2.82, times 1.5 makes 4.23, and
    // 18 percent of that is 0.7614.
    struct Case {
        const char* price;
        bool included;
        double ratio;
        double qty;
        const char *cut, *net, *vat, *gross;
    } cases[] = {
        {"10", true, 8, 1, "9.25", "9.25", "0.74", "9.99"},     // 9.259.. cut, not rounded
        {"10.80", true, 8, 1, "10", "10", "0.80", "10.80"},     // an exact quotient stays whole
        {"10", false, 8, 2, "10", "20", "1.60", "21.60"},
        {"3.33", true, 18, 1.5, "2.82", "4.23", "0.7614", "4.9914"}, // money kept to four places
        {"5", true, 0, 3, "5", "15", "0", "15"},
    };
    for (const Case& c : cases) {
        const auto a = ItemHistoryLogic::Line_Amounts(Money::fromString(QString::fromLatin1(c.price)), c.included, c.ratio, c.qty);
        EXPECT_EQ(a.price, Money::fromString(QString::fromLatin1(c.cut))) << c.price;
        EXPECT_EQ(a.net, Money::fromString(QString::fromLatin1(c.net))) << c.price;
        EXPECT_EQ(a.vat, Money::fromString(QString::fromLatin1(c.vat))) << c.price;
        EXPECT_EQ(a.gross, Money::fromString(QString::fromLatin1(c.gross))) << c.price;
    }
}

// Unlike the cut in Line_Amounts, showing an amount rounds halves away from zero: 0.125 gives
// "0,13" and -0.005 gives "-0,01". What rounds to nothing loses its sign, so -0.004 shows "0,00",
// and 999.995 carries over into a new thousands group.
TEST_P(ItemHistoryTest, AmountsShowGroupedWithTwoDecimals)
{
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {{"0", "0,00"},           {"9.25", "9,25"},          {"1234567.891", "1.234.567,89"},
                 {"999.995", "1.000,00"}, {"0.125", "0,13"},         {"-0.005", "-0,01"},
                 {"-0.004", "0,00"},      {"-1234.5", "-1.234,50"}, {"100", "100,00"}};
    for (const Case& c : cases)
        EXPECT_EQ(history->Amount_Text(Money::fromString(QString::fromLatin1(c.value))), QString::fromLatin1(c.text)) << c.value;
}

TEST_P(ItemHistoryTest, OrderLinesShowTheirTextsAndTotals)
{
    order(11, 8, 3, 7, 1, 0, "10", true, 8);
    order(12, 0, 3, 7, 2, 1, "10", false, 8);
    order(12, 0, 3, 8, 1, 0, "99", false, 8, 2); // another item
    order(13, 9, 0, 7, 1.5, 0, "4", false, 0);   // no account row: still listed
    order(14, 3, 3, 8, 1, 0, "1", false, 0);

    // The orders come back as 13, 12, 11. The second line of order 12 and the whole of order 14
    // name item 8 and must not appear.
    const auto t = history->Read_Order_Lines(7);
    ASSERT_EQ(t.rows.size(), 5); // three lines, the separator, the totals
    EXPECT_EQ(t.lines, 3);
    EXPECT_EQ(t.rows[0], (QStringList{"", "1", "05.03.2024", "SİP.(13):  ", "", "1,500", "0,000", "4,00", "6,00", "0,00", "6,00"}));
    EXPECT_EQ(t.rows[1], (QStringList{"", "2", "05.03.2024", "SİP.(12): A-1 Ayşe Işık", "Alındı", "2,000", "1,000", "10,00",
                                      "20,00", "1,60", "21,60"}));
    EXPECT_EQ(t.rows[2], (QStringList{"", "3", "05.03.2024", "SİP.(11): A-1 Ayşe Işık", "Teslim Edildi", "1,000", "0,000",
                                      "9,25", "9,25", "0,74", "9,99"}));
    // Marks run parallel to the rows and follow the status number, so order 13 is marked as
    // cancelled even though its status text is empty.
    EXPECT_EQ(t.marks[0], ItemHistoryLogic::Status_Mark::Cancelled);
    EXPECT_EQ(t.marks[1], ItemHistoryLogic::Status_Mark::Open);
    EXPECT_EQ(t.marks[2], ItemHistoryLogic::Status_Mark::Delivered);
    EXPECT_EQ(t.kinds[3], ItemHistoryLogic::Row_Kind::Separator);
    EXPECT_EQ(t.rows[3], QStringList(11, QString()));
    EXPECT_EQ(t.kinds[4], ItemHistoryLogic::Row_Kind::Totals);
    // The sums include the cancelled order: quantity 1.5 + 2 + 1 = 4.5, net 6 + 20 + 9.25 = 35.25,
    // VAT 1.60 + 0.74 = 2.34.
    EXPECT_EQ(t.rows[4], (QStringList{"", "", "", "", "", "4,500", "1,000", "", "35,25", "2,34", "37,59"}));
}

TEST_P(ItemHistoryTest, AMergedBillsLinesAreListedOnceWhereTheyWent)
{
    // Bill 22 was merged into bill 21 and kept its line, which 21 now holds as a copy; bill 23
    // is a plain cancellation and stays listed.
    order(21, 1, 3, 7, 1, 0, "10", false, 0);
    order(21, 1, 3, 7, 2, 0, "10", false, 0, 2);
    order(22, 9, 3, 7, 2, 0, "10", false, 0);
    order(23, 9, 3, 7, 1, 0, "10", false, 0);
    // A merged bill is recognised by its cancel reason alone, since bill 23 has the same status.
    // The added blanks check that a reason padded at the end is still matched.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Cancel_Reason = ? WHERE ORH_Sequence = ?"),
                 {CountedOrders::Merge_Reason(QStringLiteral("MASA 1")) + QStringLiteral("   "), 22});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Cancel_Reason = 'müşteri vazgeçti' WHERE ORH_Sequence = 23"));

    const auto t = history->Read_Order_Lines(7);
    EXPECT_EQ(t.lines, 3);
    EXPECT_EQ(column(t, 3).mid(0, 3), (QStringList{"SİP.(23): A-1 Ayşe Işık", "SİP.(21): A-1 Ayşe Işık",
                                                    "SİP.(21): A-1 Ayşe Işık"}));
    // 1 + 2 from bill 21 and 1 from bill 23. Counting bill 22 as well would give 6 and report the
    // moved quantity twice.
    EXPECT_EQ(t.rows.back()[5], QStringLiteral("4,000"));
}

TEST_P(ItemHistoryTest, OnlyTheNewestThousandOrderLinesAndTheirTotals)
{
    // One transaction around all the inserts spares a commit for each statement.
    db().runTransaction([&] {
        for (long s = 1; s <= 1500; ++s)
            order(s, 8, 3, 7, 1, 0, "1", false, 0);
    });
    const auto t = history->Read_Order_Lines(7);
    EXPECT_EQ(t.lines, ItemHistoryLogic::kOrderLineLimit);
    // A thousand lines plus separator and totals. With sequences up to 1500, the oldest line still
    // listed is 501.
    ASSERT_EQ(t.rows.size(), 1002);
    EXPECT_TRUE(t.rows[0][3].startsWith(QStringLiteral("SİP.(1500)")));
    EXPECT_TRUE(t.rows[999][3].startsWith(QStringLiteral("SİP.(501)")));
    EXPECT_EQ(t.rows[999][1], QStringLiteral("1000"));
    // The totals cover the listed lines only, so they come to 1000 and not to the 1500 that were
    // sold.
    EXPECT_EQ(t.net, Money::fromInt(1000));
    EXPECT_EQ(t.rows[1001][5], QStringLiteral("1.000,000"));
    EXPECT_EQ(t.rows[1001][10], QStringLiteral("1.000,00"));
}

// One balance runs over all warehouses: 5, then 5 - 2 = 3, then the count sets it to 10, then 10 -
// 4 = 6 and 6 + 1.5 = 7.5.
TEST_P(ItemHistoryTest, CountLineSetsTheBalanceAcrossWarehouses)
{
    fiche(1, 2, 1);
    stockLine(1, 1, 7, 1, +1, 5);
    stockLine(1, 2, 8, 1, +1, 50); // another item
    fiche(2, 1, 2);
    stockLine(2, 1, 7, 2, -1, 2);
    fiche(3, 8, 3);
    stockLine(3, 1, 7, 2, +1, 10); // count in another warehouse: sets the balance
    fiche(4, 8, 4);
    stockLine(4, 1, 7, 1, -1, 4);  // an exit line of a count fiche only subtracts
    fiche(5, 2, 5);
    stockLine(5, 1, 7, 3, +1, 1.5, "1.2"); // a warehouse without a row

    const auto t = history->Read_Stock_Lines(7);
    ASSERT_EQ(t.rows.size(), 7);
    // Column 7 is the running balance, while columns 5 and 6 hold the quantity in or out; the side
    // that does not apply stays empty.
    EXPECT_EQ(column(t, 7).mid(0, 5), (QStringList{"5,000", "3,000", "10,000", "6,000", "7,500"}));
    EXPECT_EQ(column(t, 5).mid(0, 5), (QStringList{"5,000", "", "10,000", "", "1,500"}));
    EXPECT_EQ(column(t, 6).mid(0, 5), (QStringList{"", "2,000", "", "4,000", ""}));
    EXPECT_EQ(t.rows[2], (QStringList{"3", "03.03.2024", "3", "Sayım Açılış Fişi", "BAR", "10,000", "", "10,000", "2,00", "20,00"}));
    // A warehouse number without a row leaves the name empty but does not drop the line, which
    // would falsify the balance.
    EXPECT_EQ(t.rows[4][4], QString());
    EXPECT_EQ(t.rows[4][9], QStringLiteral("1,80"));
    EXPECT_EQ(t.kinds[5], ItemHistoryLogic::Row_Kind::Separator);
    EXPECT_EQ(t.kinds[6], ItemHistoryLogic::Row_Kind::Closing);

    // Only type 8 with operand 1 replaces the balance, so 7 becomes 2. Otherwise operand times
    // quantity is added: 7 + 2 = 9, 7 - 2 = 5, and operand 0 leaves 7 as it is.
    struct Case {
        double balance;
        int type, operand;
        double qty, next;
    } cases[] = {{7, 8, 1, 2, 2}, {7, 2, 1, 2, 9}, {7, 8, -1, 2, 5}, {7, 9, -1, 2, 5}, {7, 1, 0, 2, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(ItemHistoryLogic::Next_Balance(c.balance, c.type, c.operand, c.qty), c.next) << c.type << " " << c.operand;
}

TEST_P(ItemHistoryTest, ExportedListReadsBackAsTheGrid)
{
    order(11, 8, 3, 7, 1, 0, "10", true, 8);
    order(12, 0, 3, 7, 2, 1, "10", false, 8);
    fiche(1, 2, 1);
    stockLine(1, 1, 7, 1, +1, 5);
    UCItemHistory page(*history);
    page.Reset(7);
    page.Page_Opened();
    // Two order lines, the separator and the totals.
    ASSERT_EQ(page.orderModel()->rowCount(), 4);
    QTemporaryDir dir;
    // The order list is exported first because the page opens on it; the click then switches to
    // stock, and nothing switches back.
    struct Case {
        bool stock;
        const char* file;
    } cases[] = {{false, "siparis.xlsx"}, {true, "stok.xlsx"}};
    for (const Case& c : cases) {
        if (c.stock)
            page.stockButton()->click();
        EXPECT_EQ(page.stockShown(), c.stock);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ModuleGeneral::Grid_Export_Dialogs dialogs;
        // The path is supplied without opening a dialog, and a failure message that would be shown
        // to the user fails the test instead.
        dialogs.Ask_Path = [&](QWidget*) { return path; };
        dialogs.Show_Failure = [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); };
        ASSERT_TRUE(page.Export(dialogs));
        QString error;
        const auto sheets = Spreadsheet::read(path, &error);
        ASSERT_TRUE(sheets.has_value()) << error.toStdString();
        const QList<QStringList> grid = ModuleGeneral::Grid_Texts(*(c.stock ? page.stockModel() : page.orderModel()));
        QList<QStringList> read;
        for (const auto& row : sheets->front().rows) {
            QStringList texts;
            for (const QVariant& cell : row)
                texts << cell.toString();
            // Empty cells at the end of a row may be absent after reading, so each row is filled
            // up to the width of the grid's first row before comparing.
            while (texts.size() < grid.front().size())
                texts << QString();
            read << texts;
        }
        // Trailing empty rows are not stored in the sheet.
        QList<QStringList> expected = grid;
        // Rows are dropped only from the end, only while empty and only while the sheet is
        // shorter, so an empty row lost in the middle still makes the comparison fail.
        while (!expected.isEmpty() && expected.back().join(QString()).isEmpty() && read.size() < expected.size())
            expected.removeLast();
        EXPECT_EQ(read, expected) << c.file;
        // The grid texts include a heading row: orders give 1 + 4, and stock gives 1 + 3 for one
        // line, the separator and the closing row.
        EXPECT_EQ(grid.size(), c.stock ? 4 : 5);
    }
}

ORDOLIN_ENGINE_TESTS(ItemHistoryTest);

} // namespace

/*
 * Runs reports through ReportCentreLogic on the fixture's orders and compares the finished grids
 * cell by cell: titles, captions, column types, sum flags, rows and the totals row. Most tests set
 * ReportFilters and call run(), which returns the table; those that sort, or expect a failure or
 * refusal, keep their own logic object because its state or its result is what they check. One
 * test follows a grid on into the viewer and the exported workbook.
 */
#include "ModuleViewer.h"
#include "ReportCentreLogic.h"
#include "ReportWorkers.h"
#include "ReportsFixture.h"
#include "ViewerHandOff.h"

#include <QTemporaryDir>

using ReportTable::Table;

class OrderReports : public ReportsFixture
{
protected:
    // Uses a new logic for each call, so no sort direction carries over from an earlier report.
    // The table is returned by value and outlives the result it came from.
    Table run(const ReportFilters& f)
    {
        ReportCentreLogic logic;
        auto r = logic.Run_Report(db(), f);
        // A fatal assertion cannot be used in a function that returns a value. After a failure the
        // caller therefore goes on with an empty table and must check the row count before it
        // reads cells.
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        return r.table ? *r.table : Table{};
    }
};

TEST_P(OrderReports, GridsOfTheDistributionAndTotalsReports)
{
    struct Case {
        int code, option, status;
        const char* title;
        QStringList captions;
        const char* types;
        QStringList flags; // the "++" columns
        std::vector<QStringList> rows; // every grid row below the header, the totals row last
    };
    // The grids describe the same orders, so their totals can be checked against each other. By
    // product the sum is 320,00. By region it is 280,00, because orders of 30,00 and 10,00 have no
    // region to go under; by department it is 290,00, without the 30,00 of Kola. Status 0 takes
    // all orders: the department total for status 2, 155,00, and for status 3, 135,00, add up to
    // those 290,00. Two couriers named Ali keep separate rows, so grouping must not go by name.
    const std::vector<Case> cases{
        {106, 0, 0, "ÜRÜN BAZINDA SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Ürün Kodu", "Ürün Tanımı", "Miktar", "Tutar", ""}, "TTT3CT", {"3", "4"},
         {{"1", " P1", " Pide", "6", "270,00", ""},
          {"2", " A1", " Ayran", "2,000", "20,00", ""},
          {"3", " K1", " Kola", "3", "30,00", ""},
          {"", "", "TOPLAM", "11,000", "320,00", ""}}},
        {106, 1, 0, "BÖLGE BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Bölge", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTT3CT", {"3", "4"},
         {{"1", "Merkez", "Ayran", "1,000", "10,00", ""},
          {"2", "Merkez", "Pide", "5,000", "225,00", ""},
          {"3", "Sahil", "Pide", "1,000", "45,00", ""},
          {"", "", "", "7,000", "280,00", ""}}},
        {106, 2, 2, "DEPARTMAN BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Departman", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTT3CT", {"3", "4"},
         {{"1", "Icecek", "Ayran", "2,000", "20,00", ""},
          {"2", "Yemek", "Pide", "3,000", "135,00", ""},
          {"", "", "", "5,000", "155,00", ""}}},
        {106, 2, 0, "DEPARTMAN BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Departman", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTT3CT", {"3", "4"},
         {{"1", "Icecek", "Ayran", "2,000", "20,00", ""},
          {"2", "Yemek", "Pide", "6,000", "270,00", ""},
          {"", "", "", "8,000", "290,00", ""}}},
        {106, 3, 2, "MÜŞTERİ BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Müşteri Kodu", "Müşteri ", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "NTTT3CT", {"4", "5"},
         {{"1", "M101", "Ayşe", "Ayran", "1,000", "10,00", ""},
          {"2", "M101", "Ayşe", "Pide", "2,000", "90,00", ""},
          {"3", "M102", "Bora", "Pide", "1,000", "45,00", ""},
          {"4", "??", "Müşteri Seçimi Yapılmamış", "Ayran", "1,000", "10,00", ""},
          {"", "", "", "", "5,000", "155,00", ""}}},
        {106, 4, 0, "TESLİMATÇI BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Teslimatçı", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTT3CT", {"3", "4"},
         {{"1", "Teslimatçı Atanmayan Siparişler", "Kola", "3,000", "30,00", ""},
          {"2", "Teslimatçı Atanmayan Siparişler", "Pide", "3,000", "135,00", ""},
          {"3", "Ali", "Ayran", "2,000", "20,00", ""},
          {"4", "Ali", "Pide", "2,000", "90,00", ""},
          {"5", "Ali", "Pide", "1,000", "45,00", ""},
          {"", "", "", "11,000", "320,00", ""}}},
        {107, 0, 0, "BÖLGE BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI",
         {"Sıra No", "Bölge Kodu", "Bölge Tanımı", "Sipariş Adedi", "Sipariş Toplamı", ""}, "NTTFCT", {"3", "4"},
         {{"1", " 001", " Merkez", "2", "235,00", ""},
          {"2", " 002", " Sahil", "1", "45,00", ""},
          {"", "", "TOPLAM", "3", "280,00", ""}}},
        {107, 1, 3, "DEPARTMAN BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI",
         {"Sıra No", "Departman Kodu", "Departman Tanımı", "Sip.Adedi", "Top.Miktar", "Top.Tutar", ""}, "NTTF3CT",
         {"3", "4", "5"},
         // One cancelled order of three lines: "Sip.Adedi" counts orders.
         {{"1", " 10", " Yemek", "1", "3,000", "135,00", ""},
          {"", "", "TOPLAM", "1", "3,000", "135,00", ""}}},
        {107, 2, 0, "TESLIMATCI BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI",
         {"Sıra No", "Teslimatci", "Sip.Adedi", "Top.Tutar", ""}, "TTFCT", {"2", "3"},
         {{"1", "Teslimatçı atanmamış siparişler", "2", "165,00", ""},
          {"2", "Ali", "2", "110,00", ""},
          {"3", "Ali", "1", "45,00", ""},
          {"", "TOPLAM", "5", "320,00", ""}}},
    };
    for (const Case& c : cases) {
        // Names the failing case, since the checks below are the same for all of them.
        SCOPED_TRACE(testing::Message() << c.code << " option " << c.option << " status " << c.status);
        const Table t = run(filters(c.code, c.option, c.status));
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
        EXPECT_EQ(t.captions, c.captions);
        EXPECT_EQ(t.types, QString::fromLatin1(c.types));
        for (int col = 0; col < t.columns(); ++col)
            EXPECT_EQ(t.sumFlags[col], c.flags.contains(QString::number(col)) ? QStringLiteral("++") : QStringLiteral("??"))
                << col;
        // Fatal, because the loop below reads t.rows by the indexes of the expected rows.
        ASSERT_EQ(t.rows.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(ReportTable::Row_Texts(t, int(r)), c.rows[r]) << r;
            // Only the last row, the totals, is kept out of the export.
            EXPECT_EQ(t.rows[r].exported, r + 1 < c.rows.size()) << r;
        }
    }
}

TEST_P(OrderReports, APeriodWithoutOrdersGivesTheHeaderOnly)
{
    // Report 106 has five options and 107 three; a new option needs its number raised here to be
    // covered.
    for (int code : {106, 107})
        for (int option = 0; option < (code == 106 ? 5 : 3); ++option) {
            ReportFilters f = filters(code, option);
            // The period starts the day after kDay, the day of the fixture's orders. With no data
            // there must not be a totals row either, while the columns are still set up; the
            // narrowest of these grids has five.
            f.min = kDay.addDays(1);
            f.max = kDay.addDays(2);
            const Table t = run(f);
            EXPECT_TRUE(t.rows.empty()) << code << " " << option;
            EXPECT_GE(t.columns(), 5) << code << " " << option;
        }
}

TEST_P(OrderReports, TheDateBasisAndTheHeaderSortShareOneDirection)
{
    // The date is bound through the dialect, because the engines may store dates in different
    // forms.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Target_Date = ? WHERE ORH_Sequence = 5"),
                 {db().dialect().bindDate(kDay)});
    ReportFilters f = filters(106);
    // Selects the period by the target date instead of the order date, which brings in order 5.
    f.dateBasis = 1;
    ReportCentreLogic logic;
    auto r = logic.Run_Report(db(), f);
    ASSERT_TRUE(r.table);
    // A reference into r, so the sorts below change the grid in place and r has to stay alive.
    Table& t = *r.table;
    ASSERT_EQ(t.rows.size(), 4u);
    // Pide is 6 by order date; order 5 adds 5.
    EXPECT_EQ(ReportTable::Cell_Text(t, 0, 3), QStringLiteral("11")); // order 5 counts by its delivery date
    EXPECT_TRUE(logic.Sort_Enabled());

    // Reads the product names in their current row order; the table is captured by reference, so
    // each call sees the latest sort.
    const auto names = [&t] {
        QStringList out;
        for (int row = 0; row < int(t.rows.size()); ++row)
            out << ReportTable::Cell_Text(t, row, 2);
        return out;
    };
    // By amount and by name the products come in the same order, Ayran, Kola, Pide, so the lists
    // below show the direction alone. The totals row must stay last in both directions.
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 4)); // ascending
    EXPECT_EQ(names(), (QStringList{" Ayran", " Kola", " Pide", "TOPLAM"}));
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 4)); // the same header again: descending
    EXPECT_EQ(names(), (QStringList{" Pide", " Kola", " Ayran", "TOPLAM"}));
    // The direction belongs to the grid and not to a column: each sort flips it, whichever header
    // is used. This one ascends because the sort before it descended.
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 2)); // another header: ascending, the direction flipped
    EXPECT_EQ(names(), (QStringList{" Ayran", " Kola", " Pide", "TOPLAM"}));
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 2));
    EXPECT_EQ(names(), (QStringList{" Pide", " Kola", " Ayran", "TOPLAM"}));
    // The mark that keeps the totals out of the export must still be on the last row after four
    // sorts.
    EXPECT_FALSE(t.rows.back().exported);
}

TEST_P(OrderReports, AFailingStatementAndARefusedItemCodeGiveMessagesAndNoGrid)
{
    ReportCentreLogic logic;
    // The department totals need this table, so their statement fails in the database itself.
    db().execute(QStringLiteral("DROP TABLE CATEGORIES"));
    auto r = logic.Run_Report(db(), filters(107, 1));
    EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Rapor hazırlanamadı.\n"))) << r.message.toStdString();
    // The fixed opening is 21 characters long with its line break, so more than 25 means that a
    // reason follows it.
    EXPECT_GT(r.message.size(), 25);
    EXPECT_FALSE(r.table);
    // With no grid there is nothing to sort, so sorting is switched off as well.
    EXPECT_FALSE(logic.Sort_Enabled());

    // Another report still runs on the same connection.
    r = logic.Run_Report(db(), filters(107, 0));
    EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done);

    // A code without its worker does nothing.
    r = logic.Run_Report(db(), filters(999));
    // An unknown code is not a failure: it has its own status, and sorting is off after it.
    EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::NoReport);
    EXPECT_FALSE(logic.Sort_Enabled());
}

// A quantity of three decimals goes from the grid through the report file to the viewer's page
// and its workbook as the same number: "1,000" beside "10,00", a number 1 in the sheet (shown
// "1.000" it became a thousand).
TEST_P(OrderReports, QuantitiesReachTheViewerAndTheWorkbookAsTheSameNumber)
{
    const Table t = run(filters(106, 1));
    ASSERT_GE(t.rows.size(), 2u);
    // Skips the row number and compares region, product, quantity and amount of the first row.
    EXPECT_EQ(ReportTable::Row_Texts(t, 0).mid(1, 4), (QStringList{"Merkez", "Ayran", "1,000", "10,00"}));
    // The handed-over files live in this folder, which is removed with its contents when the test
    // ends.
    QTemporaryDir dir;
    ReportModel viewer;
    const auto rows = Hand_Off_And_Export(t, dir.path(), viewer);
    const QLocale turkish = Regional::Turkish();
    // The viewer's row 1 is the grid's row 0.
    const QStringList first = viewer.Row(1);
    // The column format decides the decimals: three for the quantity and two for the amount, both
    // with the Turkish comma.
    EXPECT_EQ(ModuleViewer::Format_Field(first[3], viewer.Column_Formats[3], turkish), QStringLiteral("1,000"));
    EXPECT_EQ(ModuleViewer::Format_Field(first[4], viewer.Column_Formats[4], turkish), QStringLiteral("10,00"));
    ASSERT_EQ(rows.size(), 4); // the captions and three data rows; the totals row stays out
    // The same three rows as in the region grid: Ayran 1, Pide 5 and Pide 1, with their amounts.
    const double quantities[] = {1, 5, 1};
    const double amounts[] = {10, 225, 45};
    for (int r = 0; r < 3; ++r) {
        // The workbook starts with the captions, so data row r is at r + 1. Cells are compared
        // with numbers, not with formatted text.
        EXPECT_EQ(rows[r + 1].value(3), QVariant(quantities[r])) << r;
        EXPECT_EQ(rows[r + 1].value(4), QVariant(amounts[r])) << r;
    }
}

ORDOLIN_ENGINE_TESTS(OrderReports);

TEST_P(OrderReports, QuantitiesWithDecimalsAreNotCutToWholeNumbers)
{
    // Kola's unit is shown "#": 2,255 of it is no 2.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_6 = 2.255 WHERE ORD_Sequence = 3"));
    // Both reports show this quantity, and each must keep its three decimals.
    for (int code : {106, 151}) {
        ReportFilters f = filters(code);
        f.quantityCaptions = QStringList{"Adet", "Porsiyon"};
        const Table t = run(f);
        // Stays empty if no Kola row is found, so a missing row fails the check too. The cells
        // carry a leading space, which the comparison has to include.
        QString kola;
        for (int row = 0; row < int(t.rows.size()); ++row)
            if (ReportTable::Cell_Text(t, row, 2) == QStringLiteral(" Kola"))
                kola = ReportTable::Cell_Text(t, row, 3);
        EXPECT_EQ(kola, QStringLiteral("2,255")) << code;
    }
}

TEST(OrderTypeNames, EveryTypeByName)
{
    struct Case {
        int type, style;
        const char* name;
    };
    // The style changes some names: type 3 is "Elden Kayıt" in style 0 and "Yemek Spt." in style
    // 1, and type 6 loses its final dot. A type without a name, such as 12 or -1, is shown as its
    // number.
    const Case cases[] = {
        {0, 0, "Telefonla Sipariş"}, {1, 0, "Masa.Srv."},  {2, 0, "Sıcak Stş."},       {3, 0, "Elden Kayıt"},
        {3, 1, "Yemek Spt."},        {4, 0, "Çizelgeli Sip."}, {5, 0, "Yemek Mot."},   {6, 0, "Sıcak Stş."},
        {6, 1, "Sıcak Stş"},         {7, 0, "Web Srv.Sip."}, {8, 0, "Web Sip."},       {9, 1, "Sesli Yan.Sip."},
        {12, 0, "12"},               {-1, 1, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportWorkers::Order_Type_Name(c.type, c.style), QString::fromUtf8(c.name)) << c.type << " " << c.style;
}

TEST_P(OrderReports, OrderFicheListByCourierRegionAndSource)
{
    // Gives order 2 a type and a note of its own, so that the source filter and the note column
    // have something to show.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Type = 3, ORH_Note = 'kapıda' WHERE ORH_Sequence = 2"));
    const QString day = QStringLiteral("10.03.2026");
    // Builds the eleven cells of a list row. Both dates are the same day, and the empty cells and
    // the "0,00" are the same in all rows, so the cases name only what differs.
    const auto row = [&](const char* n, const char* order, const char* type, const char* customer, const char* note,
                         const char* total) {
        return QStringList{n, order, day, day, QString::fromUtf8(type), QString::fromUtf8(customer), "", "0,00",
                           QString::fromUtf8(note), total, ""};
    };
    struct Case {
        const char* courier;
        const char* region;
        const char* source;
        int style;
        std::vector<QStringList> rows; // data rows only
        // Null when no row is expected; then there must be no totals row either.
        const char* total;
    };
    // Courier key 999 takes all couriers, 000 the orders without one, and 005 courier 5. An empty
    // region takes all regions, and source 0 all sources, while source 4 finds the order of type
    // 3. Rows follow the customer and not the order number: 1, 4, 2, 3. Their total is 100 + 135 +
    // 45 + 30 = 310; the 10,00 order without a customer is not listed.
    const std::vector<Case> cases{
        {"999", "", "0", 0,
         {row("1", "1", "Telefonla Sipariş", "M101 Ayşe", "", "100,00"),
          row("2", "4", "Telefonla Sipariş", "M101 Ayşe", "", "135,00"),
          row("3", "2", "Elden Kayıt", "M102 Bora", "kapıda", "45,00"),
          row("4", "3", "Telefonla Sipariş", "M103 Cem", "", "30,00")},
         "310,00"},
        {"000", "", "0", 0,
         {row("1", "4", "Telefonla Sipariş", "M101 Ayşe", "", "135,00"),
          row("2", "3", "Telefonla Sipariş", "M103 Cem", "", "30,00")},
         "165,00"},
        {"005", "R1", "0", 0, {row("1", "1", "Telefonla Sipariş", "M101 Ayşe", "", "100,00")}, "100,00"},
        {"999", "R", "0", 0, {}, nullptr}, // a region is matched exactly
        {"999", "", "4", 1, {row("1", "2", "Yemek Spt.", "M102 Bora", "kapıda", "45,00")}, "45,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.courier << " " << c.region << " " << c.source);
        ReportFilters f = filters(111);
        f.courierKey = QString::fromLatin1(c.courier);
        f.regionCode = QString::fromLatin1(c.region);
        f.orderSourceKey = QString::fromLatin1(c.source);
        f.styleIndex = c.style;
        const Table t = run(f);
        EXPECT_EQ(t.title, QStringLiteral("SİPARİŞ FİŞ LİSTESİ"));
        EXPECT_EQ(t.types, QStringLiteral("TTTTTTTCTCT"));
        EXPECT_EQ(t.sumFlags[9], QStringLiteral("++"));
        // One row more than the data when there is a total.
        ASSERT_EQ(t.rows.size(), c.rows.size() + (c.total ? 1 : 0));
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(ReportTable::Row_Texts(t, int(r)), c.rows[r]) << r;
        if (c.total)
            EXPECT_EQ(ReportTable::Row_Texts(t, int(c.rows.size())),
                      (QStringList{"", "", "", "", "", "", "", "TOPLAM", "", c.total, ""}));
    }
}

TEST_P(OrderReports, ItemOrderDetailsAndUnknownCodes)
{
    ReportFilters f = filters(113);
    // The lookup passed in supplies the item's name, which the report puts into its title behind
    // the code.
    f.item = StockCodeExpression::Parse_Single(QStringLiteral("P1"), [](const QString&) { return QStringLiteral("Pide"); });
    Table t = run(f);
    EXPECT_EQ(t.title, QStringLiteral("ÜRÜN SİPARİŞ DETAYLARI LİSTESİ (P1 Pide)"));
    EXPECT_EQ(t.captions, (QStringList{"Sıra No", "Sip.Tarihi", "Sip.No", "Müşteri", "Miktar", "Net Tutar", "Kdv",
                                       "Brüt Tut.", ""}));
    EXPECT_EQ(t.types, QStringLiteral("NTTTCCCTT"));
    // Five order lines and the closing row.
    ASSERT_EQ(t.rows.size(), 6u);
    // Two pieces: 80,00 net and 10,00 Kdv make 90,00; the single piece in row 4 has half of each.
    EXPECT_EQ(ReportTable::Row_Texts(t, 0),
              (QStringList{"1", "10.03.2026", "1", "M101 Ayşe", "2", "80,00", "10,00", "90,00", ""}));
    EXPECT_EQ(ReportTable::Row_Texts(t, 4),
              (QStringList{"5", "10.03.2026", "4", "M101 Ayşe", "1", "40,00", "5,00", "45,00", ""}));
    // The closing row is still added, with its nine cells blank.
    EXPECT_EQ(ReportTable::Row_Texts(t, 5), QStringList(9, QString())); // no column is summed
    EXPECT_EQ(ReportTable::Cell_Align(t, 0, 4), 2);

    // A code nobody has, whether the box or the run finds that out.
    ReportCentreLogic logic;
    // In the first case the lookup finds no name, so the expression is already marked unknown. In
    // the second the lookup accepts the code and only the run can find that no such item exists.
    // The quote in it has to reach the database as data: a broken statement would end as Failed
    // instead of Refused.
    for (const bool boxKnowsIt : {true, false}) {
        f.item = boxKnowsIt ? StockCodeExpression::Parse_Single(QStringLiteral("ZZ"),
                                                                [](const QString&) { return std::nullopt; })
                            : StockCodeExpression::Parse_Single(QStringLiteral("Z'Z"),
                                                                [](const QString&) { return QStringLiteral("?"); });
        const auto r = logic.Run_Report(db(), f);
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Refused) << boxKnowsIt;
        EXPECT_EQ(r.message, QStringLiteral("Hatalı Ürün Kodu : Tanımsız ürün kodu")) << boxKnowsIt;
        // A refusal also tells the caller to empty the grid, so the rows of an earlier report do
        // not stay under the message.
        EXPECT_TRUE(r.clearGrid);
        EXPECT_FALSE(r.table);
    }
}

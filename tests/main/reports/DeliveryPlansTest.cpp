/*
 * Checks the delivery plan reports 150, 112 and 151, both as tables and, for the detailed plan, as
 * the grid model shows them. SetUp adds two orders on a day of their own, with the address, phone
 * numbers, note and line options that the detailed plan lays out in blocks. The tests get their
 * filters from plan and pass them to run, which also checks whether sorting is allowed. The
 * summary test works on kDay instead, with the orders that the base fixture provides.
 */
#include "ReportCentreLogic.h"
#include "ReportGridModel.h"
#include "ReportsFixture.h"

using ReportTable::Table;

class DeliveryPlans : public ReportsFixture
{
protected:
    // Twenty days after kDay, so that the detailed plan finds only orders 7 and 8.
    static inline const QDate kPlanDay = kDay.addDays(20);

    void SetUp() override
    {
        ReportsFixture::SetUp();
        if (IsSkipped())
            return;
        profile.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        // Accepts ten digits only, so the second number below, 123, is not valid.
        profile.Phone_Valid_Masks = {QStringLiteral("XXXXXXXXXX")};
        order(7, 101, kPlanDay, 8, 5, {{1, M(90), M(10), 2}});
        // Five lines make this block taller than the four cells on its left. Item 99 has no
        // description to show and appears as S99, and the repeated items must stay separate lines.
        order(8, 102, kPlanDay, 9, 6, {{1, M(10), M(1), 1}, {2, M(10), M(1), 1}, {99, M(10), M(1), 1},
                                      {1, M(10), M(1), 1}, {2, M(10), M(1), 1}});
        // Applies to all order lines present, so it has to come after the two orders. The first
        // quantity column then shows the ordered amount and the second shows 0.
        db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_1 = ORD_Qty_6, ORD_Qty_2 = 0"));
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Delivery_Address = 'Çarşı 1', ORH_Note = 'zile basma' "
                                    "WHERE ORH_Sequence = 7"));
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Delivery_Address = 'Liman 5', ORH_Note = 'arka kapı' "
                                    "WHERE ORH_Sequence = 8"));
        int sub = 0;
        for (const char* number : {"5321234567", "123", "5339876543"})
            db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "VALUES (101, ?, ?)"),
                         {++sub, QString::fromLatin1(number)});
        sub = 0;
        for (const char* option : {"acı", " az pişmiş "})
            db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                        "OPR_Description) VALUES (8, 2, ?, ?)"),
                         {++sub, QString::fromUtf8(option)});
    }

    // Sorting is expected for the summary 151 only; in the other plans the rows of a block depend
    // on their order.
    Table run(const ReportFilters& f)
    {
        ReportCentreLogic logic;
        auto r = logic.Run_Report(db(), f);
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        EXPECT_EQ(logic.Sort_Enabled(), f.code == 151);
        return r.table ? *r.table : Table{};
    }
    // Narrows the period to a single day and names the two quantity columns.
    ReportFilters plan(int code, const QDate& day)
    {
        ReportFilters f = filters(code);
        f.min = day;
        f.max = day;
        f.quantityCaptions = QStringList{"Adet", "Porsiyon"};
        return f;
    }
};

TEST_P(DeliveryPlans, BlocksOfOrdersWithTheirLinesAddressNumbersAndNote)
{
    // Both codes must give the same table here, since the orders carry the same order and delivery
    // date.
    for (int code : {150, 112}) {
        SCOPED_TRACE(code);
        const Table t = run(plan(code, kPlanDay));
        EXPECT_EQ(t.title, QStringLiteral("AYRINTILI TESLİMAT PLANI"));
        EXPECT_EQ(t.captions, (QStringList{"Sip.No", "Sip.Tarihi", "Tes.Tarihi", "Müşteri", "Hes.Baky.", "S", "Ürün Tanımı",
                                           "Adet", "Porsiyon", "Tutar", "Özellikler", ""}));
        EXPECT_EQ(t.types, QStringLiteral("TTTTCNTTTCTT"));
        EXPECT_EQ(t.sumFlags, QStringList(12, QStringLiteral("??")));
        // Stops before the rows are indexed. A block is as tall as the longer of its two sides:
        // customer, address, numbers and note take 4 rows, the lines plus the total take the rest.
        // Order 7 needs max(4, 1 + 1) = 4 rows, order 8 needs max(4, 5 + 1) = 6, and a blank row
        // between them makes 11.
        ASSERT_EQ(t.rows.size(), 11u); // 4 rows, a blank one, 6 rows
        const QString day = QStringLiteral("30.03.2026");
        const QStringList blank(12, QString());
        // Starts from a blank row and fills only the named columns, so each expected row shows
        // just what matters.
        auto with = [&blank](std::initializer_list<std::pair<int, QString>> cells) {
            QStringList row = blank;
            for (const auto& [c, text] : cells)
                row[c] = text;
            return row;
        };
        // The invalid number leaves an empty place between its separators instead of being
        // dropped. Order 8 has no numbers, so its third row is empty on the left. The total stands
        // on the last row of each block.
        const std::vector<QStringList> expected{
            {"7", day, day, "M101 Ayşe", "0,00", "1", "P1 Pide", "2", "0", "90,00", "", ""},
            with({{3, "Çarşı 1"}}),
            with({{3, "532 123 45 67 -  - 533 987 65 43"}}),
            with({{3, "zile basma"}, {6, "SİPARİŞ TOPLAMI"}, {9, "90,00"}}),
            blank,
            {"8", day, day, "M102 Bora", "0,00", "1", "P1 Pide", "1", "0", "10,00", "", ""},
            with({{3, "Liman 5"}, {5, "2"}, {6, "A1 Ayran"}, {7, "1,000"}, {8, "0,000"}, {9, "10,00"},
                  {10, "acı,az pişmiş"}}),
            with({{5, "3"}, {6, "S99"}, {7, "1"}, {8, "0"}, {9, "10,00"}}),
            with({{3, "arka kapı"}, {5, "4"}, {6, "P1 Pide"}, {7, "1"}, {8, "0"}, {9, "10,00"}}),
            with({{5, "5"}, {6, "A1 Ayran"}, {7, "1,000"}, {8, "0,000"}, {9, "10,00"}}),
            with({{6, "SİPARİŞ TOPLAMI"}, {9, "50,00"}}),
        };
        for (size_t r = 0; r < expected.size(); ++r) {
            EXPECT_EQ(ReportTable::Row_Texts(t, int(r)), expected[r]) << r;
            EXPECT_TRUE(t.rows[r].exported) << r;
        }
        // As the grid and the hand-off show it: every row as wide as the captions, blank and
        // padding rows included; only the totals' label and amount bold; amounts on the right.
        const ReportGridModel model{Table(t)};
        const ReportGrid grid = ReportGridModel::To_Report_Grid(t);
        ASSERT_EQ(grid.rows.size(), 11);
        for (int r = 0; r < model.rowCount(); ++r) {
            EXPECT_EQ(grid.rows[r].cells, expected[size_t(r)]) << r;
            for (int c = 0; c < model.columnCount(); ++c) {
                const bool bold = model.data(model.index(r, c), Qt::FontRole).isValid();
                // Rows 3 and 10 are the total rows of the two blocks.
                EXPECT_EQ(bold, (r == 3 || r == 10) && (c == 6 || c == 9)) << r << ',' << c;
            }
        }
        for (int r : {0, 3, 6})
            EXPECT_TRUE(model.data(model.index(r, 9), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight) << r;
        EXPECT_TRUE(model.data(model.index(2, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    }
}

TEST_P(DeliveryPlans, AnEmptyPeriodAndTheFiltersOfEachPanel)
{
    struct Case {
        int code;
        bool massDispatch;
        const char* courier;
        const char* group;
        size_t rows;
    };
    // 999 and 000 leave courier and group unfiltered. Order 8 alone takes 6 rows, and a plan
    // without orders still takes the 4 rows of one empty block.
    const std::vector<Case> cases{
        {150, false, "999", "000", 11},
        {150, false, "006", "000", 6},  // order 8 alone
        {150, true, "006", "001", 4},   // the dispatch group instead of the courier: none
        {112, true, "006", "001", 6},   // the list by order date filters by the courier it shows
    };
    for (const Case& c : cases) {
        ReportFilters f = plan(c.code, kPlanDay);
        f.massDispatchMode = c.massDispatch;
        f.courierKey = QString::fromLatin1(c.courier);
        f.groupKey = QString::fromLatin1(c.group);
        EXPECT_EQ(run(f).rows.size(), c.rows) << c.code << c.massDispatch << c.courier;
    }
    // Nothing is delivered on the next day, so the single block is blank except for a total of
    // 0,00 on its last row.
    const Table empty = run(plan(150, kPlanDay.addDays(1)));
    ASSERT_EQ(empty.rows.size(), 4u);
    EXPECT_EQ(ReportTable::Row_Texts(empty, 3)[6], QStringLiteral("SİPARİŞ TOPLAMI"));
    EXPECT_EQ(ReportTable::Row_Texts(empty, 3)[9], QStringLiteral("0,00"));
    EXPECT_EQ(ReportTable::Row_Texts(empty, 0), QStringList(12, QString()));
}

TEST_P(DeliveryPlans, SummaryCountsCancelledOrdersToo)
{
    struct Case {
        const char* courier;
        std::vector<QStringList> rows;
    };
    // One row per item, with quantities and amounts added up over the orders of kDay: 270 + 10 +
    // 30 = 310. Courier 000 narrows the list here and leaves 135 + 30 = 165.
    const std::vector<Case> cases{
        {"999",
         {{"1", " P1", " Pide", "6", "270,00", ""},
          {"2", " A1", " Ayran", "1,000", "10,00", ""},
          {"3", " K1", " Kola", "3", "30,00", ""},
          {"", "", "TOPLAM", "", "310,00", ""}}},
        {"000",
         {{"1", " P1", " Pide", "3", "135,00", ""}, {"2", " K1", " Kola", "3", "30,00", ""}, {"", "", "TOPLAM", "", "165,00", ""}}},
    };
    for (const Case& c : cases) {
        ReportFilters f = plan(151, kDay);
        f.courierKey = QString::fromLatin1(c.courier);
        const Table t = run(f);
        EXPECT_EQ(t.title, QStringLiteral("İCMAL TESLİMAT PLANI"));
        EXPECT_EQ(t.types, QStringLiteral("TTT3CT"));
        // Only the amount is summed; quantities of different items are not, so that cell of the
        // totals row stays empty.
        EXPECT_EQ(t.sumFlags, (QStringList{"??", "??", "??", "??", "++", "??"}));
        ASSERT_EQ(t.rows.size(), c.rows.size()) << c.courier;
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(ReportTable::Row_Texts(t, int(r)), c.rows[r]) << c.courier << r;
    }
}

ORDOLIN_ENGINE_TESTS(DeliveryPlans);

#include "ReportCentreLogic.h"
#include "ReportsFixture.h"

using ReportTable::Table;

class OrderReports : public ReportsFixture
{
protected:
    Table run(const ReportFilters& f)
    {
        ReportCentreLogic logic;
        auto r = logic.Run_Report(db(), f);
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
    const std::vector<Case> cases{
        {106, 0, 0, "ÜRÜN BAZINDA SİPARİŞ/SATIŞ DAGILIMLARI",
         {"Sıra No", "Ürün Kodu", "Ürün Tanımı", "Miktar", "Tutar", ""}, "TTTNCT", {"3", "4"},
         {{"1", " P1", " Pide", "6", "270,00", ""},
          {"2", " A1", " Ayran", "2,000", "20,00", ""},
          {"3", " K1", " Kola", "3", "30,00", ""},
          {"", "", "TOPLAM", "11,000", "320,00", ""}}},
        {106, 1, 0, "BÖLGE BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Bölge", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTTNCT", {"3", "4"},
         {{"1", "Merkez", "Ayran", "1.000", "10,00", ""},
          {"2", "Merkez", "Pide", "5.000", "225,00", ""},
          {"3", "Sahil", "Pide", "1.000", "45,00", ""},
          {"", "", "", "7,000", "280,00", ""}}},
        {106, 2, 2, "DEPARTMAN BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAGILIMLARI",
         {"Sıra No", "Departman", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTTNCT", {"3", "4"},
         {{"1", "Icecek", "Ayran", "2.000", "20,00", ""},
          {"2", "Yemek", "Pide", "3.000", "135,00", ""},
          {"", "", "", "5,000", "155,00", ""}}},
        {106, 2, 0, "DEPARTMAN BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAGILIMLARI",
         {"Sıra No", "Departman", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTTNCT", {"3", "4"},
         {{"1", "Icecek", "Ayran", "2.000", "20,00", ""},
          {"2", "Yemek", "Pide", "6.000", "270,00", ""},
          {"", "", "", "8,000", "290,00", ""}}},
        {106, 3, 2, "MÜŞTERİ BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAĞILIMLARI",
         {"Sıra No", "Müşteri Kodu", "Müşteri ", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "NTTTNCT", {"4", "5"},
         {{"1", "M101", "Ayşe", "Ayran", "1.000", "10,00", ""},
          {"2", "M101", "Ayşe", "Pide", "2.000", "90,00", ""},
          {"3", "M102", "Bora", "Pide", "1.000", "45,00", ""},
          {"4", "??", "Müşteri Seçimi Yapılmamış", "Ayran", "1.000", "10,00", ""},
          {"", "", "", "", "5,000", "155,00", ""}}},
        {106, 4, 0, "TESLİMATÇI BAZINDA ÜRÜN SİPARİŞ/SATIŞ DAGILIMLARI",
         {"Sıra No", "Teslimatçı", "Ürün", "Toplam Miktar", "Toplam Tutar", ""}, "TTTNCT", {"3", "4"},
         {{"1", "Teslimatçı Atanmayan Siparişler", "Kola", "3.000", "30,00", ""},
          {"2", "Teslimatçı Atanmayan Siparişler", "Pide", "3.000", "135,00", ""},
          {"3", "Ali", "Ayran", "2.000", "20,00", ""},
          {"4", "Ali", "Pide", "2.000", "90,00", ""},
          {"5", "Ali", "Pide", "1.000", "45,00", ""},
          {"", "", "", "11,000", "320,00", ""}}},
        {107, 0, 0, "BÖLGE BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI",
         {"Sıra No", "Bölge Kodu", "Bölge Tanımı", "Sipariş Adedi", "Sipariş Toplamı", ""}, "NTTFCT", {"3", "4"},
         {{"1", " 001", " Merkez", "2", "235,00", ""},
          {"2", " 002", " Sahil", "1", "45,00", ""},
          {"", "", "TOPLAM", "3", "280,00", ""}}},
        {107, 1, 3, "DEPARTMAN BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI",
         {"Sıra No", "Departman Kodu", "Departman Tanımı", "Sip.Adedi", "Top.Miktar", "Top.Tutar", ""}, "NTTFFCT",
         {"3", "4", "5"},
         {{"1", " 10", " Yemek", "3", "3.000", "135,00", ""},
          {"", "", "TOPLAM", "3", "3,000", "135,00", ""}}},
        {107, 2, 0, "TESLIMATCI BAZINDA SİPARİŞ/SATIŞ TOPLAMLARI",
         {"Sıra No", "Teslimatci", "Sip.Adedi", "Top.Tutar", ""}, "TTFCT", {"2", "3"},
         {{"1", "Teslimatçı atanmamış siparişler", "2", "165,00", ""},
          {"2", "Ali", "2", "110,00", ""},
          {"3", "Ali", "1", "45,00", ""},
          {"", "TOPLAM", "5", "320,00", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " option " << c.option << " status " << c.status);
        const Table t = run(filters(c.code, c.option, c.status));
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
        EXPECT_EQ(t.captions, c.captions);
        EXPECT_EQ(t.types, QString::fromLatin1(c.types));
        for (int col = 0; col < t.columns(); ++col)
            EXPECT_EQ(t.sumFlags[col], c.flags.contains(QString::number(col)) ? QStringLiteral("++") : QStringLiteral("??"))
                << col;
        ASSERT_EQ(t.rows.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(ReportTable::Row_Texts(t, int(r)), c.rows[r]) << r;
            EXPECT_EQ(t.rows[r].exported, r + 1 < c.rows.size()) << r;
        }
    }
}

TEST_P(OrderReports, APeriodWithoutOrdersGivesTheHeaderOnly)
{
    for (int code : {106, 107})
        for (int option = 0; option < (code == 106 ? 5 : 3); ++option) {
            ReportFilters f = filters(code, option);
            f.min = kDay.addDays(1);
            f.max = kDay.addDays(2);
            const Table t = run(f);
            EXPECT_TRUE(t.rows.empty()) << code << " " << option;
            EXPECT_GE(t.columns(), 5) << code << " " << option;
        }
}

TEST_P(OrderReports, TheDateBasisAndTheHeaderSortShareOneDirection)
{
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Target_Date = ? WHERE ORH_Sequence = 5"),
                 {db().dialect().bindDate(kDay)});
    ReportFilters f = filters(106);
    f.dateBasis = 1;
    ReportCentreLogic logic;
    auto r = logic.Run_Report(db(), f);
    ASSERT_TRUE(r.table);
    Table& t = *r.table;
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(ReportTable::Cell_Text(t, 0, 3), QStringLiteral("11")); // order 5 counts by its delivery date
    EXPECT_TRUE(logic.Sort_Enabled());

    const auto names = [&t] {
        QStringList out;
        for (int row = 0; row < int(t.rows.size()); ++row)
            out << ReportTable::Cell_Text(t, row, 2);
        return out;
    };
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 4)); // ascending
    EXPECT_EQ(names(), (QStringList{" Ayran", " Kola", " Pide", "TOPLAM"}));
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 4)); // the same header again: descending
    EXPECT_EQ(names(), (QStringList{" Pide", " Kola", " Ayran", "TOPLAM"}));
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 2)); // another header: ascending, the direction flipped
    EXPECT_EQ(names(), (QStringList{" Ayran", " Kola", " Pide", "TOPLAM"}));
    ASSERT_TRUE(logic.Sort_Report_Grid(t, 2));
    EXPECT_EQ(names(), (QStringList{" Pide", " Kola", " Ayran", "TOPLAM"}));
    EXPECT_FALSE(t.rows.back().exported);
}

TEST_P(OrderReports, AFailingStatementAndARefusedItemCodeGiveMessagesAndNoGrid)
{
    ReportCentreLogic logic;
    db().execute(QStringLiteral("DROP TABLE CATEGORIES"));
    auto r = logic.Run_Report(db(), filters(107, 1));
    EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Rapor hazırlanamadı.\n"))) << r.message.toStdString();
    EXPECT_GT(r.message.size(), 25);
    EXPECT_FALSE(r.table);
    EXPECT_FALSE(logic.Sort_Enabled());

    // Another report still runs on the same connection.
    r = logic.Run_Report(db(), filters(107, 0));
    EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done);

    // A code without its worker does nothing.
    r = logic.Run_Report(db(), filters(999));
    EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::NoReport);
    EXPECT_FALSE(logic.Sort_Enabled());
}

ORDOLIN_ENGINE_TESTS(OrderReports);

/*
 * Checks the stock reports 501 to 504 against a small set of stock movements whose results can be
 * worked out by hand. SetUp writes the movements, filters() and expression() describe what a user
 * would choose, table() runs the report through ReportCentreLogic, and shown() turns the result
 * into one text per row for comparison. Two tests go below the reports, to the selection of items
 * and to the balances since the last count, the latter with more keys than one statement takes.
 * Another follows a table on into the viewer and the exported workbook.
 */
#include "Database.h"
#include "ModuleViewer.h"
#include "Regional.h"
#include "ReportCentreLogic.h"
#include "ReportFilters.h"
#include "ReportWorkers.h"
#include "StockCountBalances.h"
#include "TestDatabase.h"
#include "ViewerHandOff.h"

#include <QTemporaryDir>

using ReportTable::Table;

// Two warehouses; water (item 1) bought, counted, taken out, sold and bought again into the
// second warehouse; juice (item 2) moved between the warehouses; tea (item 3) never moved.
class StockReports : public NewDatabaseTest
{
protected:
    // Fiche keys 1 to 6 are also their days in March 2026, so the order of keys is the order in
    // time. The count on day 2 comes after a purchase and before an exit, which lets the tests
    // tell stock reset by a count from stock that is summed up.
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("DELETE FROM WAREHOUSES"));
        db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (1, 'Ana'), (2, 'Şube')"));
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Record_Type) "
                                    "VALUES (5, 'SYS', 'Sistem', 3), (6, 'C6', 'Deniz', 0)"));
        item(1, "S002", "Su");
        item(2, "S001", "Meyve Suyu");
        item(3, "S003", "Çay");
        // The purchase of 4 at 2 lies before the count of 10, so the status report must leave it
        // out while the cost report and the movement list still use it.
        fiche(1, 2, 1, 1, 0, 0, 0);
        line(1, 1, 4, 1, 1, 2);
        fiche(2, 8, 2, 1, 0, 0, 0);
        line(2, 1, 10, 1, 1, 0);
        fiche(3, 1, 3, 0, 1, 5, 0);
        line(3, 1, 3, -1, 1, 0);
        // One transfer fiche with two lines, 2 out of warehouse 1 and 2 into warehouse 2. Juice
        // has no stock before it, so warehouse 1 ends at -2 and the total at 0.
        fiche(4, 9, 4, 2, 1, 0, 0);
        line(4, 2, 2, -1, 1, 0);
        line(4, 2, 2, 1, 2, 0);
        fiche(5, 0, 5, 0, 2, 6, 44);
        line(5, 1, 1, -1, 2, 5);
        fiche(6, 2, 6, 2, 0, 0, 0);
        line(6, 1, 6, 1, 2, 4);
    }

    // The texts are read as UTF-8, since names such as Çay are not plain ASCII.
    void item(long key, const char* code, const char* name)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                    "VALUES (?, ?, ?, 0)"),
                     {qlonglong(key), QString::fromUtf8(code), QString::fromUtf8(name)});
    }
    // The total is ten times the key, so fiche 4 shows 40,00 in the fiche list and a row with the
    // wrong fiche's amount stands out. Warehouse, account and order take 0 for none.
    void fiche(long key, int type, int day, long inlet, long outlet, long account, long order)
    {
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Action_Date, STH_Inlet_WareHouse, "
                                    "STH_Outlet_WareHouse, STH_Account, STH_Source_Order, STH_Grand_Total) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(key), type, db().dialect().bindDate(QDate(2026, 3, day)), qlonglong(inlet),
                      qlonglong(outlet), qlonglong(account), qlonglong(order), Money::fromInt(int(key) * 10).toVariant()});
    }
    // Adds a line to a fiche whose key the caller gives. The warehouse of the line is given apart
    // from the header's, and the line total is price times quantity, so 6 at 4 gives 24.
    void line(long fiche, long itemKey, double quantity, int operand, long warehouse, int price)
    {
        db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Quantity, "
                                    "STD_Operand, STD_WareHouse, STD_Unit_Price, STD_Total_Price) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(fiche), ++m_sub, qlonglong(itemKey), quantity, operand, qlonglong(warehouse),
                      Money::fromInt(price).toVariant(), Money::fromDouble(price * quantity).toVariant()});
    }
    // Builds a parsed item choice by hand, so the tests do not depend on the parser. Type 0 is one
    // code, 1 a range from the first node to the second and 2 a list.
    static StockCodeExpression::Result expression(int type, const QStringList& nodes)
    {
        StockCodeExpression::Result r;
        r.type = type;
        r.nodes = nodes;
        r.error = false;
        return r;
    }
    // The default choice covers the whole of March and the three items S001 to S003; tests replace
    // only what they are about.
    ReportFilters filters(int code, int option = 0)
    {
        ReportFilters f;
        f.code = code;
        f.option = option;
        f.min = {2026, 3, 1};
        f.max = {2026, 3, 31};
        f.item = expression(1, {"S001", "S003"});
        return f;
    }
    // Runs the report and hands back its table, or an empty one if there is none. The status is
    // checked with EXPECT, because ASSERT cannot be used in a function that returns a value.
    Table table(const ReportFilters& f)
    {
        ReportCentreLogic logic;
        auto r = logic.Run_Report(db(), f);
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        return r.table ? *r.table : Table{};
    }
    static std::vector<std::string> shown(const Table& t)
    {
        std::vector<std::string> lines;
        for (int r = 0; r < int(t.rows.size()); ++r)
            lines.push_back(ReportTable::Row_Texts(t, r).join(QLatin1Char('|')).toStdString());
        return lines;
    }
    // Expected dates go through the same formatting as the program's, so the tests do not hang on
    // one date pattern.
    static std::string day(int d) { return Regional::Short_Date(QDate(2026, 3, d)).toStdString(); }

    // Runs on over all fiches instead of starting again for each, so a line added later to an old
    // fiche cannot repeat a sub-sequence.
    int m_sub = 0;
};

TEST_P(StockReports, WarehouseStatusSinceTheLastCount)
{
    struct Case {
        int option;
        std::vector<std::string> rows;
    };
    // Nine bars join ten empty cells: the closing row has as many columns as the captions but no
    // figures.
    const std::string footer(9, '|');
    // Water in the first warehouse starts from the count: 10 in, 3 out, 7 left, without the 4
    // bought earlier. The second has 6 in and 1 out, so 5, and the total is 12. Option 1 drops
    // tea, which has no movement, and option 2 also drops juice, whose total is 0 although it
    // moved.
    const std::vector<Case> cases{
        {0,
         {"1|S001 Meyve Suyu|0|2|-2|2|0|2|0|", "2|S002 Su|10|3|7|6|1|5|12|", "3|S003 Çay|0|0|0|0|0|0|0|", footer}},
        {1, {"1|S001 Meyve Suyu|0|2|-2|2|0|2|0|", "2|S002 Su|10|3|7|6|1|5|12|", footer}},
        // Removed rows keep their numbers.
        {2, {"2|S002 Su|10|3|7|6|1|5|12|", footer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const Table t = table(filters(501, c.option));
        EXPECT_EQ(t.title, QStringLiteral("DEPO DURUM RAPORU"));
        EXPECT_EQ(t.captions, (QStringList{"S.No", "Ürün Tanımı", "Ana Giren", "Ana Çıkan", "Ana Kalan", "Şube Giren",
                                           "Şube Çıkan", "Şube Kalan", "GENEL MEVCUT", ""}));
        // One letter per column: the seven quantity columns have type 3, and the number, the name
        // and the empty last column are text.
        EXPECT_EQ(t.types, QStringLiteral("TT3333333T"));
        EXPECT_EQ(shown(t), c.rows);
    }
}

TEST_P(StockReports, PartsOfAUnitKeepTheirDecimals)
{
    // Tea: 2,5 in, 6 out of the first warehouse; its unit shows whole numbers, yet 2,5 is not 3
    // and -3,5 not -4: such a quantity has the three decimals of every quantity.
    fiche(7, 2, 7, 1, 0, 0, 0);
    line(7, 3, 2.5, 1, 1, 0);
    fiche(8, 1, 8, 0, 1, 0, 0);
    line(8, 3, 6, -1, 1, 0);
    ReportFilters f = filters(501);
    f.item = expression(0, {"S003"});
    const Table t = table(f);
    // Needed before front(), which is undefined on an empty table.
    ASSERT_FALSE(t.rows.empty());
    EXPECT_EQ(shown(t).front(), "1|S003 Çay|2,500|6|-3,500|0|0|0|-3,500|");
    // Typed as quantities, the viewer shows them so (-3,500, not the money form (3,50)) and
    // the workbook holds the number.
    QTemporaryDir dir;
    ReportModel viewer;
    const auto rows = Hand_Off_And_Export(t, dir.path(), viewer);
    // Row 1 is the tea row and column 4 what is left in the first warehouse, 2.5 - 6 = -3.5.
    EXPECT_EQ(ModuleViewer::Format_Field(viewer.Row(1)[4], viewer.Column_Formats[4], Regional::Turkish()),
              QStringLiteral("-3,500"));
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[1].value(2), QVariant(2.5));
    EXPECT_EQ(rows[1].value(4), QVariant(-3.5));
}

TEST_P(StockReports, SelectedItemsByCodeRangeAndList)
{
    struct Case {
        int type;
        QStringList nodes;
        std::vector<qint64> items;
    };
    // An unknown code gives no item and no error. A range comes back in the order of the codes, so
    // S001, which is item 2, stands before item 1. A list keeps the order in which it was given,
    // skips the unknown code and ignores the blank after S001.
    const std::vector<Case> cases{
        {0, {"S003"}, {3}},
        {0, {"NONE"}, {}},
        {1, {"S001", "S002"}, {2, 1}},
        {2, {"S003", "NONE", "S001 "}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes.join(QLatin1Char(',')).toStdString());
        ReportFilters f = filters(501);
        f.item = expression(c.type, c.nodes);
        std::vector<qint64> found;
        for (const auto& i : ReportWorkers::Collect_Selected_Items(db(), f))
            found.push_back(i.sequence);
        EXPECT_EQ(found, c.items);
    }
}

TEST_P(StockReports, ALongRangeListsEveryItem)
{
    {
        // One transaction holds the 1500 inserts, which is much faster than a commit for each. The
        // block ends it before the report reads the items.
        TransactionScope tx(db());
        // Codes are padded to four digits because they are compared as text: without the zeros R2
        // would sort after R1500 and fall outside the range.
        for (int k = 1; k <= 1500; ++k)
            item(100 + k, QStringLiteral("R%1").arg(k, 4, 10, QLatin1Char('0')).toUtf8().constData(), "Ürün");
        tx.commit();
    }
    // The line hangs on fiche 6, whose inlet is warehouse 2, but names warehouse 1 itself. The
    // stock is expected in warehouse 1, so the line's warehouse decides.
    line(6, 1600, 5, 1, 1, 0);
    ReportFilters f = filters(501);
    f.item = expression(1, {"R0001", "R1500"});
    const Table t = table(f);
    // The 1500 items and the closing row, which puts the last item at index 1499.
    ASSERT_EQ(t.rows.size(), 1501u);
    EXPECT_EQ(ReportTable::Row_Texts(t, 1499), (QStringList{"1500", "R1500 Ürün", "5", "0", "5", "0", "0", "0", "5", ""}));

    std::vector<qint64> keys;
    for (int k = 1; k <= 1500; ++k)
        keys.push_back(100 + k);
    const auto balances = StockCountBalances::Since_Last_Count(db(), keys);
    // Items without stock lines get no entry, so of 1500 keys one is left, made of item 1600 and
    // warehouse 1.
    ASSERT_EQ(balances.size(), 1u);
    EXPECT_EQ(balances.begin()->first, (std::pair<qint64, qint64>{1600, 1}));

    // More items than one statement takes: the item with lines is in the last of them.
    std::vector<qint64> many;
    for (qint64 k = 20000; k < 32000; ++k)
        many.push_back(k);
    many.push_back(1600);
    const auto spread = StockCountBalances::Since_Last_Count(db(), many);
    ASSERT_EQ(spread.size(), 1u);
    EXPECT_EQ(spread.begin()->first, (std::pair<qint64, qint64>{1600, 1}));
    EXPECT_EQ(spread.begin()->second.in, 5);
}

TEST_P(StockReports, CostProfitUsesPlainAverages)
{
    // Water shows 10 bought, 1 sold and 9 left, worth 27 at the average cost of 3 and 45 at the
    // sale price of 5. The exit of 3 and the count take no part, and neither does the transfer of
    // juice. The last row adds up the amounts but not the quantities or prices.
    const Table t = table(filters(502));
    EXPECT_EQ(t.title, QStringLiteral("STOK MALİYET/KARLILIK ANALİZİ"));
    // Purchases 4 at 2 and 6 at 4: the plain average is 3, not 3.2.
    EXPECT_EQ(shown(t), (std::vector<std::string>{"1|S001 Meyve Suyu|0|0,00|0,00|0|0,00|0,00|0|0,00|0,00|",
                                                  "2|S002 Su|10|3,00|30,00|1|5,00|5,00|9|27,00|45,00|",
                                                  "3|S003 Çay|0|0,00|0,00|0|0,00|0,00|0|0,00|0,00|",
                                                  "|TOPLAM|||30,00|||5,00||27,00|45,00|"}));
    // Water and the total row: option 1 leaves out the two items with neither purchase nor sale.
    EXPECT_EQ(shown(table(filters(502, 1))).size(), 2u);

    // An average between cents comes back from both engines as the same amount.
    fiche(7, 2, 7, 1, 0, 0, 0);
    // Purchases of 1 at 2 and 2 at 3 have the plain average 2.50, where weighting by quantity
    // would give 2.67. Three pieces are then worth 7.50.
    line(7, 3, 1, 1, 1, 2);
    line(7, 3, 2, 1, 1, 3);
    ReportFilters f = filters(502);
    f.item = expression(0, {"S003"});
    EXPECT_EQ(shown(table(f)), (std::vector<std::string>{"1|S003 Çay|3|2,50|7,50|0|0,00|0,00|3|7,50|0,00|",
                                                         "|TOPLAM|||7,50|||0,00||7,50|0,00|"}));
}

TEST_P(StockReports, MovementsRunFromZeroAndACountSetsTheStock)
{
    struct Case {
        const char* warehouse;
        std::vector<std::string> rows;
    };
    const std::string footer(10, '|');
    // Over all warehouses the stock runs 4, 10, 7, 6, 12: the count replaces the 4 instead of
    // making 14, and the sale in the second warehouse lowers the same running figure. For
    // warehouse 002 alone the run starts at 0, so the sale leads to -1 and the purchase of 6 to 5.
    const std::vector<Case> cases{
        {"000",
         {"1|" + day(1) + "|1|Stok Giriş Fişi|Ana|4||4|2,00|8,00|", "2|" + day(2) + "|2|Sayım Açılış Fişi|Ana|10||10|0,00|0,00|",
          "3|" + day(3) + "|3|Stok Çıkış fişi|Ana||3|7|0,00|0,00|", "4|" + day(5) + "|5|Satış Hareketi|Şube||1|6|5,00|5,00|",
          "5|" + day(6) + "|6|Stok Giriş Fişi|Şube|6||12|4,00|24,00|", footer}},
        {"002", {"1|" + day(5) + "|5|Satış Hareketi|Şube||1|-1|5,00|5,00|", "2|" + day(6) + "|6|Stok Giriş Fişi|Şube|6||5|4,00|24,00|", footer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warehouse);
        ReportFilters f = filters(503);
        f.item = expression(0, {"S002"});
        f.warehouseKey = QString::fromLatin1(c.warehouse);
        EXPECT_EQ(shown(table(f)), c.rows);
    }
}

TEST_P(StockReports, FicheListShowsWarehousesAndAccounts)
{
    struct Case {
        const char* type;
        std::vector<std::string> rows;
    };
    const std::string footer(11, '|');
    // Key 99 lists fiches of all types and 09 just type 9. A transfer names its inlet as the
    // warehouse and its outlet in the account column, and the sale names its customer there and
    // its order, 44, further on.
    const std::vector<Case> cases{
        {"99",
         {"1|" + day(1) + "|1|Stok Giriş Fişi|Ana||10,00|||||", "2|" + day(2) + "|2|Sayım Açılış Fişi|Ana||20,00|||||",
          // The automatically assigned system account stays blank.
          "3|" + day(3) + "|3|Stok Çıkış fişi|Ana||30,00|||||",
          "4|" + day(4) + "|4|Depolararası Sevk Fişi|Şube|Ana|40,00|||||",
          "5|" + day(5) + "|5|Satış Hareketi|Şube|C6 Deniz|50,00|||44||",
          "6|" + day(6) + "|6|Stok Giriş Fişi|Şube||60,00|||||", footer}},
        {"09", {"1|" + day(4) + "|4|Depolararası Sevk Fişi|Şube|Ana|40,00|||||", footer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ReportFilters f = filters(504);
        f.ficheTypeKey = QString::fromLatin1(c.type);
        const Table t = table(f);
        EXPECT_EQ(t.title, QStringLiteral("STOK FİŞ LİSTESİ"));
        EXPECT_EQ(shown(t), c.rows);
    }
}

ORDOLIN_ENGINE_TESTS(StockReports);

/*
 * Checks StockListLogic against a database: fiches go straight into STOCKS_H, Prepare_Stock_List
 * lists them, and the tests read back the keys, the column texts and the current row. The setup
 * gives the logic the database, the type names, three warehouses and a fixed day. The later tests
 * work on from one listing through sorting, stepping, refreshing, adding and removing, so their
 * expectations depend on the calls made before them. The last test takes its fiches from the
 * fixture's newFiche and editor instead of the direct insert.
 */
#include "StockFixture.h"
#include "Regional.h"
#include "StockListLogic.h"

// Googletest makes a new object of this class for each test, so rows, sort direction and current
// row do not carry over from one test to the next.
class StockListTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // A skip inside the base SetUp returns only from that function. Without this check the
        // rest would still run and use a database the skipped test may not have.
        if (IsSkipped())
            return;
        StockListLogic::Environment e;
        e.Db = &db();
        e.Type_Names = env.Stock_Type_Names;
        // Only 1 to 3 have names. The tests use 7 as a warehouse missing from this list and 0 for
        // the side of a fiche that has no warehouse.
        e.Warehouses = {{1, QStringLiteral("ANA DEPO")}, {2, QStringLiteral("Mutfak")}, {3, QStringLiteral("Bar")}};
        // The day is fixed, so a range with its dates left out falls on kToday whatever the clock
        // says.
        e.Today = [] { return kToday; };
        // Keeps just the place of each entry. The search test expects this to stay empty, so an
        // entry written while searching fails it.
        e.Write_Log = [this](const QString& place, long, const QString&) { logged.push_back(place); };
        list = std::make_unique<StockListLogic>(e);
    }

    // A stored fiche as another writer could have left it (the date may carry a time).
    void fiche(long key, int type, const QDateTime& when, long account, long inlet, long outlet,
               const QString& waybill = {}, const char* grand = "0")
    {
        // The invoice number is stored empty and the source order as 0; a test that needs them
        // sets them with an UPDATE afterwards. Keys are cast to qlonglong because QVariant has no
        // constructor for long and the call would be ambiguous.
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                                    "STH_Inlet_WareHouse, STH_Outlet_WareHouse, STH_WayBill_Number, STH_Invoice_Number, "
                                    "STH_Grand_Total, STH_Source_Order, STH_Voucher_Sequence) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, 0, 0)"),
                     {qlonglong(key), type, qlonglong(account), db().dialect().bindDateTime(when), qlonglong(inlet),
                      qlonglong(outlet), waybill, M(grand).toVariant()});
    }
    // Gives the keys in row order, so one comparison checks both which fiches are listed and how
    // they are sorted.
    std::vector<long> keys() const
    {
        std::vector<long> out;
        for (const auto& r : list->Rows())
            out.push_back(r.Key);
        return out;
    }

    std::unique_ptr<StockListLogic> list;
};

// The four fiches sit on both sides of the two midnights that bound kToday. A range that compared
// the stored value with the bare last date would lose fiche 3, stored at 18:30.
TEST_P(StockListTest, ADateRangeCountsItsLastDayWhole)
{
    fiche(1, 1, QDateTime(kToday.addDays(-1), QTime(23, 59, 59)), 5, 0, 1);
    fiche(2, 2, QDateTime(kToday, QTime(0, 0)), 5, 1, 0);
    fiche(3, 2, QDateTime(kToday, QTime(18, 30)), 5, 1, 0);
    // Midnight of the following day is the first moment outside the range, so the upper bound must
    // leave it out.
    fiche(4, 1, QDateTime(kToday.addDays(1), QTime(0, 0)), 5, 0, 1);
    // Dates left out stand for today; the later fiche comes first.
    EXPECT_EQ(list->Prepare_Stock_List(StockListLogic::kDateRange), 3);
    EXPECT_EQ(keys(), (std::vector<long>{3, 2}));
    EXPECT_EQ(list->Count_Text(), QStringLiteral("2 Kayıt Listelendi."));
    EXPECT_EQ(list->Prepare_Stock_List(StockListLogic::kDateRange, kToday.addDays(-1), kToday.addDays(-1)), 1);
    EXPECT_EQ(keys(), (std::vector<long>{1}));
    // The last argument is the key to make current. The rows are 3, 2, 1, so key 2 is returned and
    // stands at index 1.
    EXPECT_EQ(list->Prepare_Stock_List(StockListLogic::kDateRange, kToday.addDays(-1), kToday, 2), 2);
    EXPECT_EQ(list->Current(), 1);
    // An empty listing returns 0 as the key, while the current index is -1, because index 0 would
    // be a real row.
    EXPECT_EQ(list->Prepare_Stock_List(StockListLogic::kDateRange, kToday.addDays(5), kToday.addDays(6)), 0);
    EXPECT_EQ(list->Current(), -1);
    EXPECT_EQ(list->Count_Text(), QStringLiteral(" Hiç bir kayıt listelenmedi."));
    // All four fiches are listed, tomorrow's included, and its key 4 comes back since it is the
    // latest.
    EXPECT_EQ(list->Prepare_Stock_List(7), 4); // no condition
    EXPECT_EQ(list->Rows().size(), 4u);
}

// Each search text is chosen to match one fiche if taken literally and more, or none, if it were
// read as a pattern, as SQL or with the wrong case folding.
TEST_P(StockListTest, ASearchIsBoundEscapedAndFoldedTheTurkishWay)
{
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'IŞIK GIDA' WHERE CST_Sequence = 5"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Dağ %50 Ltd' WHERE CST_Sequence = 6"));
    // The dates lie in three different years, so a search that kept a condition on one day could
    // not find them all. An invalid QTime with a valid date gives midnight.
    fiche(1, 1, QDateTime(QDate(2020, 1, 1), QTime()), 5, 0, 1, QStringLiteral("IRS-2041"));
    fiche(2, 1, QDateTime(QDate(2021, 1, 1), QTime()), 6, 0, 1, QStringLiteral("A_1"));
    fiche(3, 1, QDateTime(QDate(2022, 1, 1), QTime()), kAutoAccount, 0, 1, QStringLiteral("AB1' OR '1'='1"));
    struct Case {
        const char* text;
        std::vector<long> found;
    };
    // Read as a LIKE wildcard, "%" or "_" would match all three fiches; escaped, "%" finds only
    // the customer name with %50 and "_" only the waybill A_1. The text with quotes finds fiche 3
    // because it stands in its waybill number, and would list everything if it were pasted into
    // the statement.
    const Case cases[] = {
        {"ışık", {1}},     // dotless i folds to I, not to İ
        {"2041", {1}},     // part of a waybill number, of any date
        {"%", {2}},        // a literal percent sign
        {"_", {2}},        // a literal underscore
        {"' OR '1'='1", {3}},
        {"yok", {}},
    };
    for (const Case& c : cases) {
        // The missing dates mean no date condition here, unlike in a range, where they stand for
        // today. The -1 matches no stored key, so no particular row is asked for.
        list->Prepare_Stock_List(StockListLogic::kSearch, StockListLogic::kNoDate, StockListLogic::kNoDate, -1,
                                 QString::fromUtf8(c.text));
        EXPECT_EQ(keys(), c.found) << c.text;
    }
    EXPECT_TRUE(logged.empty());
}

// The warehouse and account columns by type; a transfer reads: the warehouse the goods leave,
// " >>>", then the one they enter.
TEST_P(StockListTest, WarehouseAndAccountTexts)
{
    const QDateTime now(kToday, QTime(9, 0));
    struct Case {
        int type;
        long inlet, outlet;
        const char* warehouse;
        const char* account;
    };
    // Types 0, 1 and 3 name the outlet with ">>>", types 2 and 4 the inlet with "<<<", and 8 the
    // inlet without an arrow. Type 9 names the outlet here and the inlet in the account column.
    // Warehouse 7 has no name, so only the arrow remains, and type 5 shows no warehouse though
    // both numbers are set.
    const Case cases[] = {
        {0, 0, 2, "Mutfak >>>", "Müşteri 5"}, {1, 0, 2, "Mutfak >>>", "Müşteri 5"}, {3, 0, 3, "Bar >>>", "Müşteri 5"},
        {2, 3, 0, "Bar <<<", "Müşteri 5"},    {4, 2, 0, "Mutfak <<<", "Müşteri 5"}, {8, 3, 0, "Bar", "Müşteri 5"},
        {9, 2, 1, "ANA DEPO >>>", "Mutfak"},  {2, 7, 0, " <<<", "Müşteri 5"},       {5, 1, 1, "", "Müşteri 5"},
    };
    long key = 0;
    // Keys run from 1 in the order of the cases, which lets the check below find the case of a row
    // as Key - 1 whatever the row order is.
    for (const Case& c : cases)
        fiche(++key, c.type, now, 5, c.inlet, c.outlet, {}, "1234.565");
    list->Prepare_Stock_List(StockListLogic::kDateRange);
    ASSERT_EQ(list->Rows().size(), std::size(cases));
    for (const auto& row : list->Rows()) {
        const Case& c = cases[size_t(row.Key - 1)];
        EXPECT_EQ(row.Text(StockListLogic::Warehouse), QString::fromUtf8(c.warehouse)) << row.Key;
        EXPECT_EQ(row.Text(StockListLogic::Account), QString::fromUtf8(c.account)) << row.Key;
        // Half a cent goes up: 1234.565 is shown as 1.234,57, with a point between thousands and a
        // decimal comma.
        EXPECT_EQ(row.Text(StockListLogic::Amount), QStringLiteral("1.234,57"));
        // The stored source order is 0, which is shown as an empty text and not as "0".
        EXPECT_EQ(row.Text(StockListLogic::SourceOrder), QString());
    }
    // The fiches share one time, so the highest key comes first: key 9, the last case, of type 5.
    EXPECT_EQ(list->Rows().front().Text(StockListLogic::Type), env.Stock_Type_Names[5]);
}

// Every column of a row as the list shows it, made from the stored values when asked: also
// for rows added or refreshed after the listing, and for rows kept after the list is gone.
TEST_P(StockListTest, TheTextsOfEveryColumn)
{
    // The two trailing blanks are stored on purpose; the account column is expected without them.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Dağ Gıda  ' WHERE CST_Sequence = 6"));
    const QDateTime when(kToday, QTime(9, 0));
    fiche(1, 1, when, 6, 0, 2, QStringLiteral("IRS-1"), "12.345");
    // Halves round upwards, not away from zero: -0.005 becomes 0,00 without a minus sign, while
    // 12.345 above becomes 12,35.
    fiche(2, 9, when, 6, 3, 1, {}, "-0.005");
    fiche(3, 20, when, 77, 1, 1, QStringLiteral("x"), "1000000");
    fiche(4, 8, when, 77, 1, 0, {}, "0"); // no such account
    db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Invoice_Number = 'FT 9', STH_Source_Order = 4711 WHERE STH_Sequence = 1"));
    const QString day = Regional::Short_Date(kToday);
    // Indexed by fiche key, so entry 0 is a filler. The empty braces stand for empty texts, and
    // QString compares a null string equal to an empty one.
    const QStringList expected[] = {
        {},
        {QStringLiteral("1"), day, env.Stock_Type_Names[1], QStringLiteral("Mutfak >>>"), QStringLiteral("Dağ Gıda"),
         QStringLiteral("IRS-1"), QStringLiteral("FT 9"), QStringLiteral("12,35"), QStringLiteral("4711")},
        {QStringLiteral("2"), day, QStringLiteral("Depolararası Sevk Fişi"), QStringLiteral("ANA DEPO >>>"),
         QStringLiteral("Bar"), {}, {}, QStringLiteral("0,00"), {}},
        // A type without a name or a warehouse column; above 8 its account column names the inlet.
        {QStringLiteral("3"), day, {}, {}, QStringLiteral("ANA DEPO"), QStringLiteral("x"), {}, QStringLiteral("1.000.000,00"), {}},
        {QStringLiteral("4"), day, QStringLiteral("Sayım Açılış Fişi"), QStringLiteral("ANA DEPO"), {}, {}, {},
         QStringLiteral("0,00"), {}},
    };
    auto texts = [](const StockListLogic::Row& row) {
        QStringList out;
        for (int c = 0; c < StockListLogic::ColumnCount; ++c)
            out << row.Text(c);
        return out;
    };
    // The rows come as 4, 3, 2, 1 and key 2 is made current, which the refresh further down relies
    // on.
    ASSERT_EQ(list->Prepare_Stock_List(StockListLogic::kDateRange, kToday, kToday, 2), 2);
    ASSERT_EQ(list->Rows().size(), 4u);
    for (const auto& row : list->Rows())
        EXPECT_EQ(texts(row), expected[row.Key]) << row.Key;
    EXPECT_EQ(list->Warehouse_Text(9, 3, 1), QStringLiteral("ANA DEPO >>>"));
    EXPECT_EQ(list->Warehouse_Name(3), QStringLiteral("Bar"));

    // Changes fiche 2 behind the list. After the refresh its type is no longer above 8, so the
    // account column turns from the inlet's name to the customer's.
    db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Type = 2, STH_Inlet_WareHouse = 3 WHERE STH_Sequence = 2"));
    ASSERT_TRUE(list->Refresh_Current());
    EXPECT_EQ(list->Rows()[size_t(list->Current())].Text(StockListLogic::Warehouse), QStringLiteral("Bar <<<"));
    EXPECT_EQ(list->Rows()[size_t(list->Current())].Text(StockListLogic::Account), QStringLiteral("Dağ Gıda"));
    fiche(5, 4, when, 5, 2, 0);
    // The new row goes to the end and is not sorted in; the next line reads it from there.
    ASSERT_TRUE(list->Add_Row(5));
    EXPECT_EQ(list->Rows().back().Text(StockListLogic::Warehouse), QStringLiteral("Mutfak <<<"));

    // The rows are copied before the list is destroyed. Their texts must still come out right, so
    // a row may not depend on the list object staying alive.
    std::vector<StockListLogic::Row> kept = list->Rows();
    list.reset();
    EXPECT_EQ(texts(kept.front()), expected[kept.front().Key]);
}

// Text columns sort by their texts as shown (numbers too), stably, either way round.
TEST_P(StockListTest, SortingByTheShownTexts)
{
    const QDateTime when(kToday, QTime(9, 0));
    fiche(9, 2, when, 5, 3, 0);
    fiche(10, 1, when, 5, 0, 2);
    fiche(11, 1, when, 6, 0, 1);
    fiche(12, 9, when, 5, 3, 2);
    list->Prepare_Stock_List(StockListLogic::kDateRange);
    EXPECT_EQ(keys(), (std::vector<long>{12, 11, 10, 9}));
    list->Select(1);
    list->Sort(StockListLogic::FicheNo);
    EXPECT_EQ(keys(), (std::vector<long>{10, 11, 12, 9})); // "10" < "9" as text
    EXPECT_EQ(list->Current(), 1);
    list->Sort(StockListLogic::Warehouse);
    // "ANA DEPO >>>" (11), "Bar <<<" (9), "Mutfak >>>" (10, 12 in their former order)
    EXPECT_EQ(keys(), (std::vector<long>{11, 9, 10, 12}));
    EXPECT_EQ(list->Current(), 0);
    // The same column again turns the order round, but equal texts keep theirs: 10 stays before
    // 12. Simply reversing the rows would give 12, 10, 9, 11.
    list->Sort(StockListLogic::Warehouse);
    EXPECT_EQ(keys(), (std::vector<long>{10, 12, 9, 11}));
    // Another column starts ascending again, even though the last sort was descending.
    list->Sort(StockListLogic::Account);
    // "Bar" (12), "Müşteri 5" (10, 9), "Müşteri 6" (11)
    EXPECT_EQ(keys(), (std::vector<long>{12, 10, 9, 11}));
    EXPECT_EQ(list->Rows()[size_t(list->Current())].Key, 11);
}

TEST_P(StockListTest, FollowingTheEditorPagingAndSorting)
{
    // With S13 at 11.80 and S11 at 1.475 gross, the totals are 118.00 for a, 11.80 for b and 2.95
    // for c.
    const auto a = newFiche(2, {{"S13", 10}});
    const auto b = newFiche(2, {{"S13", 1}});
    const auto c = newFiche(1, {{"S11", 2}});
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    // Same date: the higher number first.
    list->Prepare_Stock_List(StockListLogic::kDateRange);
    EXPECT_EQ(keys(), (std::vector<long>{c.Key, b.Key, a.Key}));
    // The listing left the first row, c, current, so the first step leads to b. At the last row
    // Next returns 0 and the index stays at 2.
    EXPECT_EQ(list->Next(), b.Key);
    EXPECT_EQ(list->Next(), a.Key);
    EXPECT_EQ(list->Next(), 0);
    EXPECT_EQ(list->Current(), 2);
    EXPECT_EQ(list->Previous(), b.Key);

    // A save of the shown fiche refreshes its row.
    ASSERT_TRUE(editor->Load_Stock(b.Key));
    editor->Lines.Set_Quantity(0, 100);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    // Works on the row made current by Previous, which is b at index 1. Its total follows the
    // saved quantity: 100 times 11.80 is 1180.
    ASSERT_TRUE(list->Refresh_Current());
    EXPECT_EQ(list->Rows()[1].Grand_Total, M("1180"));

    // Amounts sort by value, not as text ("1.180,00" < "118,00" < "2,95" as text).
    list->Sort(StockListLogic::Amount);
    EXPECT_EQ(keys(), (std::vector<long>{c.Key, a.Key, b.Key}));
    EXPECT_EQ(list->Current(), 2); // the current fiche moved with its row
    list->Sort(StockListLogic::Amount);
    EXPECT_EQ(keys(), (std::vector<long>{b.Key, a.Key, c.Key}));

    const auto d = newFiche(4, {{"S11", 1}});
    ASSERT_TRUE(list->Add_Row(d.Key));
    // The added row is appended behind b, a, c and becomes current at index 3. Being the last one,
    // its removal highlights the row before it, index 2.
    EXPECT_EQ(list->Current(), 3);
    // After a delete: the next row is highlighted, else the previous; no row is current.
    EXPECT_EQ(list->Remove_Current(), 2);
    EXPECT_EQ(list->Current(), -1);
    // With no current row a step returns 0 and does not start from the top, so a row has to be
    // selected before each further removal.
    EXPECT_EQ(list->Next(), 0);
    list->Select(0);
    EXPECT_EQ(list->Remove_Current(), 0);
    list->Select(1);
    EXPECT_EQ(list->Remove_Current(), 0);
    list->Select(0);
    EXPECT_EQ(list->Remove_Current(), -1);
    EXPECT_TRUE(list->Rows().empty());
}

ORDOLIN_ENGINE_TESTS(StockListTest);

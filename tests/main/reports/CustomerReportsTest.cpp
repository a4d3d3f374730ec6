/*
 * Runs the customer reports 201, 202, 203, 301 and 302 against a small seeded database and
 * compares the finished tables cell by cell as formatted text. SetUp loads accounts, journal lines
 * and items and then computes the account totals, while orders are added by the tests that need
 * them. Each test takes the March 2026 filters, changes a few fields, and sends them through a new
 * ReportCentreLogic; texts and shown turn the result into lines that can be compared. The expected
 * figures all derive from the rows seeded in SetUp, so changing an amount there moves the results
 * of several tests at once.
 */
#include "CustomerTotals.h"
#include "OrderRows.h"
#include "Regional.h"
#include "ReportCentreLogic.h"
#include "ReportFilters.h"
#include "TestDatabase.h"

using ReportTable::Table;

// Customer accounts in two regions and a sub-region, a system account, journal lines in and
// before March 2026 (one entered late with an early date), and deposit, sold and other items.
class CustomerReports : public NewDatabaseTest
{
protected:
    // Gives C1 160 debit (100 carried + 40 + 20) and 30 credit, a balance of 130. C2 gets 15 debit
    // (10 + 5) against 50 carried credit, a balance of -35. C3 stays at zero, and SYS, with record
    // type 3, must not turn up in the lists.
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again here before the database is used.
        if (IsSkipped())
            return;
        customer(1, "C1", "Ali & Şükrü Öz", ".001", 100, 0);
        customer(2, "C2", "Bora", ".001.002", 0, 50);
        customer(3, "C3", "Cem", ".002", 0, 0);
        customer(4, "SYS", "Sistem", ".001", 0, 0, 3);
        line(1, 1, {2026, 3, 1}, 40, 0, "ORDERS", 77);
        line(2, 1, {2026, 3, 10}, 0, 30, "CASH", 5);
        line(3, 1, {2026, 3, 5}, 20, 0, "STOCKS", 9);
        line(4, 2, {2026, 3, 10}, 10, 0, "ORDERS", 78);
        line(5, 2, {2026, 2, 1}, 5, 0, "ORDERS", 79);
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Voucher_Sequence, STH_WayBill_Number) "
                                    "VALUES (9, 3, 'IR-1')"));
        // Has to follow the journal lines: customers are inserted with zero totals, and the
        // account lists without a period expect the totals that include those lines.
        for (long c : {1, 2, 3, 4})
            CustomerTotals::Update_Customer_Totals(db(), c);
        item(1, "P1", "Pide", 0);
        item(2, "P2", "Ayran", 0);
        item(3, "P3", "Kola", 0);
        item(10, "D1", "Damacana", 1);
        item(11, "D2", "Tüp", 1);
    }

    // Only the carried amounts are given; both totals start at 0 until SetUp updates them. Every
    // customer gets the same address, which the deposit and cross sales reports show.
    void customer(long key, const char* code, const char* name, const char* region, int carriedDebit,
                  int carriedCredit, int type = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Record_Type, CST_Carried_Debit, CST_Carried_Credit, CST_Total_Debit, "
                                    "CST_Total_Credit, CST_Distinc_Address) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 'Adres')"),
                     {qlonglong(key), QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(region), type,
                      Money::fromInt(carriedDebit).toVariant(), Money::fromInt(carriedCredit).toVariant()});
    }
    // The sub-sequence is fixed at 1, hence numbers such as 002-01 in the statement. The source
    // type decides what is shown beside the text: an ORDERS line shows its source key, the CASH
    // and STOCKS lines show a dash.
    void line(long sequence, long customerKey, const QDate& day, int debit, int credit, const char* source, long sourceKey)
    {
        db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Statement, "
                                    "VCH_Relevant_Type, VCH_Relevant_ID, VCH_Source_Record_Type, "
                                    "VCH_Source_Record_Sequence, VCH_Debit, VCH_Credit) "
                                    "VALUES (?, 1, ?, ?, 'CUSTOMER', ?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), db().dialect().bindDate(day), QStringLiteral("Satır %1").arg(sequence),
                      qlonglong(customerKey), QString::fromLatin1(source), qlonglong(sourceKey),
                      Money::fromInt(debit).toVariant(), Money::fromInt(credit).toVariant()});
    }
    // A deposit value of 1 gives the item its own column in report 203; the items with 0 get none.
    void item(long key, const char* code, const char* name, int deposit)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit, "
                                    "ITM_Deposit_Type) VALUES (?, ?, ?, 0, ?)"),
                     {qlonglong(key), QString::fromUtf8(code), QString::fromUtf8(name), deposit});
    }
    // The tests use status 8 for completed orders, 1 for open ones and 9 for cancelled ones. The
    // reports treat status 1 differently: 301 counts such orders, 203 and 302 do not.
    void order(long sequence, long customerKey, const QDate& day, int status, const std::vector<Order_Row_Line>& lines)
    {
        Write_Order_Row(db(), Order_Row{sequence, customerKey, day, status, lines});
    }
    // Builds by hand an expression holding one code and no error, so the tests don't depend on
    // parsing typed text.
    static StockCodeExpression::Result code(const char* text)
    {
        StockCodeExpression::Result r;
        r.nodes = {QString::fromUtf8(text)};
        r.error = false;
        return r;
    }
    // Both date ranges cover the whole of March 2026, and today is pinned to the 31st so that day
    // counts don't change with the clock.
    ReportFilters filters(int code)
    {
        ReportFilters f;
        f.code = code;
        f.min = {2026, 3, 1};
        f.max = {2026, 3, 31};
        f.min2 = f.min;
        f.max2 = f.max;
        f.today = {2026, 3, 31};
        return f;
    }
    // A new logic object for each run keeps state from one report out of the next.
    ReportCentreLogic::Run_Result run(const ReportFilters& f)
    {
        ReportCentreLogic logic;
        return logic.Run_Report(db(), f);
    }
    // For reports that must succeed. A failure is recorded with the report's message, and an empty
    // table is returned so that the caller can go on without reading a missing value.
    Table table(const ReportFilters& f)
    {
        auto r = run(f);
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        return r.table ? *r.table : Table{};
    }
    static std::vector<QStringList> texts(const Table& t)
    {
        std::vector<QStringList> rows;
        for (int r = 0; r < int(t.rows.size()); ++r)
            rows.push_back(ReportTable::Row_Texts(t, r));
        return rows;
    }
    // Rows as readable lines, so that a failure shows the texts.
    static std::vector<std::string> shown(const std::vector<QStringList>& rows)
    {
        std::vector<std::string> lines;
        for (const QStringList& row : rows)
            lines.push_back(row.join(QLatin1Char('|')).toStdString());
        return lines;
    }
    // Formats through Regional, so the expected dates follow the same short date format as the
    // application code.
    static QString day(int d) { return Regional::Short_Date(QDate(2026, 3, d)); }
};

TEST_P(CustomerReports, AccountListsByModeRegionAndPeriod)
{
    struct Case {
        // 0 lists all accounts, 1 those with a debit balance, 2 those with a credit balance.
        int mode;
        bool periodic;
        const char* region;
        const char* title;
        std::vector<QStringList> rows;
    };
    // Regions match by prefix: .001 also finds C2 in .001.002. A region without customers gives no
    // rows at all, not even a totals row. With a period, carried amounts and the February line
    // drop out, so C1 shows 60 instead of 160 and C2 shows 10 instead of 15.
    const std::vector<Case> cases{
        // The totals row adds up the customers' own totals.
        {0, false, "", "CARİ HESAP KAYITLARI",
         {{"1", "C1", "Ali & Şükrü Öz", "160,00", "30,00", "130,00", ""},
          {"2", "C2", "Bora", "15,00", "50,00", "-35,00", ""},
          {"3", "C3", "Cem", "0,00", "0,00", "0,00", ""},
          {"", "", "TOPLAM", "175,00", "80,00", "95,00", ""}}},
        {2, false, ".001", "ALACAKLI CARİ HESAPLAR",
         {{"1", "C2", "Bora", "15,00", "50,00", "-35,00", ""}, {"", "", "TOPLAM", "15,00", "50,00", "-35,00", ""}}},
        {1, false, ".009", "BORÇLU CARİ HESAPLAR", {}},
        // Periodic, debit balances: C2's period is in debit but its account is not.
        {1, true, "", "BORÇLU CARİ HESAPLAR",
         {{"1", "C1", "Ali & Şükrü Öz", "60,00", "30,00", "30,00", ""}, {"", "", "TOPLAM", "60,00", "30,00", "30,00", ""}}},
        {0, true, ".001", "CARİ HESAP KAYITLARI",
         {{"1", "C1", "Ali & Şükrü Öz", "60,00", "30,00", "30,00", ""},
          {"2", "C2", "Bora", "10,00", "0,00", "10,00", ""},
          {"", "", "TOPLAM", "70,00", "30,00", "40,00", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.periodic ? " periodic " : " ") + c.region);
        ReportFilters f = filters(201);
        f.accountMode = c.mode;
        f.periodic = c.periodic;
        f.regionCode = QString::fromUtf8(c.region);
        const Table t = table(f);
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
        EXPECT_EQ(t.captions, (QStringList{"Sıra No", "M.Kodu", "Ünvanı", "T.Borç", "T.Alacak", "Bakiye", ""}));
        // Both sides go through shown, so a mismatch prints readable rows.
        EXPECT_EQ(shown(texts(t)), shown(c.rows));
    }
}

TEST_P(CustomerReports, StatementCarriesTheOpeningAndRunsInJournalOrder)
{
    struct Case {
        long customer;
        QDate from;
        std::vector<QStringList> rows;
    };
    // The opening is the carried amounts plus all lines before the start date. From 2 March C1
    // opens with 100 + 40 = 140, then 140 - 30 = 110 and 110 + 20 = 130. C2 opens with 5 debit
    // from February against 50 credit, shown as 45,00(A), the mark for a credit balance. Customer
    // 0 means none chosen and gives only the totals row, without an opening.
    const std::vector<Case> cases{
        // The line entered later with an earlier date comes last; the last balance is the account's.
        {1, {2026, 3, 2},
         {{"-", "--", "--", "DEVREDEN", "", "", "", "140,00", "0,00", "140,00", ""},
          {"1", day(10), "002-01", "Satır 2", "-", "", "", "0,00", "30,00", "110,00", ""},
          {"2", day(5), "003-01", "Satır 3", "-", "IR-1", "", "20,00", "0,00", "130,00", ""},
          {"", "", "", "TOPLAM", "", "", "", "160,00", "30,00", "130,00", ""}}},
        {1, {2026, 3, 1},
         {{"-", "--", "--", "DEVREDEN", "", "", "", "100,00", "0,00", "100,00", ""},
          {"1", day(1), "001-01", "Satır 1", "77", "", "", "40,00", "0,00", "140,00", ""},
          {"2", day(10), "002-01", "Satır 2", "-", "", "", "0,00", "30,00", "110,00", ""},
          {"3", day(5), "003-01", "Satır 3", "-", "IR-1", "", "20,00", "0,00", "130,00", ""},
          {"", "", "", "TOPLAM", "", "", "", "160,00", "30,00", "130,00", ""}}},
        {2, {2026, 3, 1},
         {{"-", "--", "--", "DEVREDEN", "", "", "", "5,00", "50,00", "45,00(A)", ""},
          {"1", day(10), "004-01", "Satır 4", "78", "", "", "10,00", "0,00", "35,00(A)", ""},
          {"", "", "", "TOPLAM", "", "", "", "15,00", "50,00", "35,00(A)", ""}}},
        {0, {2026, 3, 1}, {{"", "", "", "TOPLAM", "", "", "", "0,00", "0,00", "0,00", ""}}},
        // A key without a row carries nothing.
        {99, {2026, 3, 1},
         {{"-", "--", "--", "DEVREDEN", "", "", "", "0,00", "0,00", "0,00", ""},
          {"", "", "", "TOPLAM", "", "", "", "0,00", "0,00", "0,00", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        ReportFilters f = filters(202);
        f.customer = c.customer;
        f.min = c.from;
        const Table t = table(f);
        EXPECT_EQ(t.title, QStringLiteral("CARİ HESAP EKSTRESİ"));
        // Column 7 holds the debit amounts.
        EXPECT_EQ(t.sumFlags[7], QStringLiteral("++"));
        EXPECT_EQ(shown(texts(t)), shown(c.rows));
    }
}

TEST_P(CustomerReports, DepositsHeldPerCustomerAndItem)
{
    // Three numbers are stored, but the report is expected to show only the first.
    for (int sub : {1, 2, 3})
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (1, ?, ?)"),
                     {sub, QStringLiteral("555000000%1").arg(sub)});
    db().execute(QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit) "
                                "VALUES (1, 10, 2)"));
    // Dated in January, outside the filter's period, yet its deposits count: what a customer still
    // holds does not depend on the period. Item 1 is not a deposit item, so its line adds no
    // column.
    order(1, 1, {2026, 1, 5}, 8, {{10, Money(), Money()}, {1, Money(), Money()}});
    order(2, 1, {2026, 3, 5}, 1, {{10, Money(), Money()}});
    order(3, 2, {2026, 3, 5}, 9, {{11, Money(), Money()}});
    order(4, 2, {2026, 3, 6}, 8, {{11, Money(), Money()}});
    // Without a WHERE clause this reaches all order lines, so it must run after the orders are
    // written. Orders 2 and 3 get the quantities too, which proves that they are left out because
    // of their status.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_1 = 3, ORD_Qty_2 = 1"));

    const Table t = table(filters(203));
    EXPECT_EQ(t.title, QStringLiteral("MÜŞTERİ ZİMMET LİSTESİ"));
    EXPECT_EQ(t.captions, (QStringList{"Müşteri", "Telefon", "Açık Adres", "Hes.Bakiyesi", "Damacana", "Tüp", ""}));
    // One type per column: three texts, the balance, one for each of the two deposit items, and
    // the empty last column.
    EXPECT_EQ(t.types, QStringLiteral("TTTCCCT"));
    // Carried 2 + 3 delivered - 1 returned; open and cancelled orders hold nothing.
    const std::vector<QStringList> rows{{"C1 Ali & Şükrü Öz", "5550000001", "Adres", "130,00", "4", "0", ""},
                                        {"C2 Bora", "", "Adres", "(35,00)", "0", "2", ""},
                                        {"C3 Cem", "", "Adres", "0,00", "0", "0", ""},
                                        {"", "", "", "", "", "", ""}};
    EXPECT_EQ(shown(texts(t)), shown(rows));

    // With no deposit item left, the item columns disappear and the closing blank row becomes
    // narrower as well. Region .002 leaves only C3.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Deposit_Type = 0"));
    ReportFilters f = filters(203);
    f.regionCode = QStringLiteral(".002");
    const Table plain = table(f);
    EXPECT_EQ(plain.captions, (QStringList{"Müşteri", "Telefon", "Açık Adres", "Hes.Bakiyesi", ""}));
    EXPECT_EQ(shown(texts(plain)), shown((std::vector<QStringList>{{"C3 Cem", "", "Adres", "0,00", ""}, {"", "", "", "", ""}})));
}

TEST_P(CustomerReports, OrderingTrendsCountDaysToTheGivenToday)
{
    // C1: orders 25 and 15 days ago (interval 5); C2: one order 16 days ago; C3: none.
    order(1, 1, {2026, 3, 6}, 8, {{1, Money(), Money()}});
    // Still open, but it counts as C1's latest order. The cancelled one on the 30th must not, or
    // the last date would be 30 March instead of the 16th.
    order(2, 1, {2026, 3, 16}, 1, {{1, Money(), Money()}});
    order(3, 1, {2026, 3, 30}, 9, {{1, Money(), Money()}});
    order(4, 2, {2026, 3, 15}, 8, {{1, Money(), Money()}});
    struct Case {
        int mode;
        const char* title;
        std::vector<QStringList> rows;
    };
    // These lists end with a blank row instead of totals.
    const QStringList empty(7, QString());
    // Days are whole numbers: an average of 5 days shows "5", never "5.000".
    const QStringList c1{"1", "C1", "Ali & Şükrü Öz", "5", day(16), "15", ""};
    // Without orders there is no average and no date, but the customer still belongs in the lists
    // of those who have not ordered for 15 or 60 days.
    const QStringList c3{"", "C3", "Cem", "?", "Veri Yok", "", ""};
    // Takes the row by value, so c3 stays unchanged while its number follows its place in each
    // list.
    const auto numbered = [](QStringList row, int n) {
        row[0] = QString::number(n);
        return row;
    };
    // C1's orders are 10 days apart and the expected average is 5, the span divided by the two
    // orders. The last column differs by mode: mode 0 shows 10 for C1, which is 15 days since the
    // last order less the average of 5, while mode 1 shows the full 15. C2 has no average, so
    // nothing is taken off its 16 days.
    const std::vector<Case> cases{
        {0, "ORTALAMA SİPARİŞ EĞİLİMİ ",
         {{"1", "C1", "Ali & Şükrü Öz", "5", day(16), "10", ""},
          {"2", "C2", "Bora", "?", day(15), "16", ""},
          numbered(c3, 3),
          empty}},
        {1, "ORTALAMA SİPARİŞ EĞİLİMİNİ AŞAN MÜŞTERİLER", {c1, empty}},
        // 16 days is over 15, 15 is not.
        {2, "15+ GÜNDÜR SİPARİŞ VERMEYENLER", {{"1", "C2", "Bora", "?", day(15), "16", ""}, numbered(c3, 2), empty}},
        {4, "60+ GÜNDÜR SİPARİŞ VERMEYENLER", {numbered(c3, 1), empty}},
        {5, "HİÇ SİPARİŞ VERMEYENLER", {numbered(c3, 1), empty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ReportFilters f = filters(301);
        f.option = c.mode;
        const Table t = table(f);
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
        EXPECT_EQ(shown(texts(t)), shown(c.rows));
    }
    // The figures listed come from the orders; the stored ones, made before the orders, stay.
    auto q = db().query(QStringLiteral("SELECT CST_Avg_Ordering_Trend, CST_Last_Action_Date FROM CUSTOMERS "
                                       "WHERE CST_Sequence = 1"));
    // Reading values needs a current row, so the test stops here if there is none.
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0);
    EXPECT_EQ(db().dialect().readDate(q.value(1)), QDate(1900, 1, 1));
}

TEST_P(CustomerReports, CrossSalesColumnsAndMeasures)
{
    // P1 stands on two lines of the same order. This separates the two measures: option 0 counts
    // lines and gives 2, option 1 adds quantities and gives 2 + 1 = 3.
    order(1, 1, {2026, 3, 10}, 8, {{1, Money(), Money(), 2}, {1, Money(), Money(), 1}, {2, Money(), Money(), 4}});
    order(2, 2, {2026, 3, 11}, 8, {{1, Money(), Money(), 1}, {3, Money(), Money(), 6}});
    // Open, so it must not count; otherwise C1's P1 quantity would be 4.
    order(3, 1, {2026, 3, 12}, 1, {{1, Money(), Money(), 1}});
    order(4, 2, {2026, 3, 12}, 9, {{1, Money(), Money(), 1}, {2, Money(), Money(), 1}});
    // C3 bought P2 in March but P1 only in April, after the period. Customers without the first
    // product are not listed, so C3 appears in none of the cases.
    order(5, 3, {2026, 3, 12}, 8, {{2, Money(), Money(), 1}});
    order(6, 3, {2026, 4, 2}, 8, {{1, Money(), Money(), 1}});
    struct Case {
        std::vector<const char*> boxes; // second to fourth; "" an empty box
        int option;
        QStringList captions;
        std::vector<QStringList> rows;
    };
    const QStringList fixed{"Sıra No", "Müşteri Kodu", "Müşteri Ünvanı", "Adresi", "Telefonu", "P1 Pide"};
    // Empty boxes after the last product add no column, while one between two products keeps its
    // place under the caption Ürün3. The unknown code XX adds no column either and does not stop
    // the report.
    const std::vector<Case> cases{
        {{"P2", "", ""}, 0, fixed + QStringList{"P2 Ayran"},
         {{"1", "C1", "Ali & Şükrü Öz", "Adres", "", "2", "1"}, {"2", "C2", "Bora", "Adres", "", "1", ""},
          {"", "", "", "", "", "", ""}}},
        {{"P2", "", ""}, 1, fixed + QStringList{"P2 Ayran"},
         {{"1", "C1", "Ali & Şükrü Öz", "Adres", "", "3,000", "4,000"}, {"2", "C2", "Bora", "Adres", "", "1,000", ""},
          {"", "", "", "", "", "", ""}}},
        // An empty third box keeps its column, empty; the fourth product has its own.
        {{"P2", "", "P3"}, 0, fixed + QStringList{"P2 Ayran", "Ürün3", "P3 Kola"},
         {{"1", "C1", "Ali & Şükrü Öz", "Adres", "", "2", "1", "", ""},
          {"2", "C2", "Bora", "Adres", "", "1", "", "", "1"},
          {"", "", "", "", "", "", "", "", ""}}},
        {{"P2", "XX", ""}, 0, fixed + QStringList{"P2 Ayran"},
         {{"1", "C1", "Ali & Şükrü Öz", "Adres", "", "2", "1"}, {"2", "C2", "Bora", "Adres", "", "1", ""},
          {"", "", "", "", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions.join(QLatin1Char('|')).toStdString() + std::to_string(c.option));
        ReportFilters f = filters(302);
        f.item = code("P1");
        // An empty string stands for an untouched box and gets the initial expression instead of a
        // code.
        for (size_t k = 0; k < 3; ++k)
            f.moreItems[k] = *c.boxes[k] ? code(c.boxes[k]) : StockCodeExpression::Initial();
        f.option = c.option;
        const Table t = table(f);
        EXPECT_EQ(t.title, QStringLiteral("ÇAPRAZ SATIŞ SORGULAMA"));
        EXPECT_EQ(t.captions, c.captions);
        EXPECT_EQ(shown(texts(t)), shown(c.rows));
    }

    ReportFilters f = filters(302);
    f.item = code("P1");
    // One product alone cannot be compared, so the run is refused with a message.
    const auto refused = run(f);
    EXPECT_EQ(refused.status, ReportCentreLogic::Run_Result::Refused);
    EXPECT_EQ(refused.message, QStringLiteral("Bu rapor için, kısaylama yapılacak en az iki ürün seçilmelidir."));
    // Unlike an unknown code in a later box, one in the first box gives no report and no table.
    f.item = code("NOPE");
    f.moreItems[0] = code("P2");
    const auto kept = run(f);
    EXPECT_EQ(kept.status, ReportCentreLogic::Run_Result::NoReport);
    EXPECT_FALSE(kept.table.has_value());
}

ORDOLIN_ENGINE_TESTS(CustomerReports);

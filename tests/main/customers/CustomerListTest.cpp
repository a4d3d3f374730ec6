/*
 * Checks the customer list: which customers a request finds, how its rows and label read, and how
 * the current, refresh and selected items move. Tests write customers and numbers straight into
 * the tables, send a request to a list object and compare the sequences in its rows. A request
 * lists at most 200 customers until the label's link is used. Searches are also held against plain
 * LIKE queries kept here as a reference, for both the list and the customer picker. The later
 * tests follow one list object through clicks, sorting, removals, additions and changes made
 * elsewhere, where the order of the calls matters.
 */
#include "CustomerListLogic.h"
#include "CustomerPagesFixture.h"
#include "CustomerSelectorLogic.h"

#include <QSqlQuery>
#include <functional>
#include <set>

namespace {

using C = CustomerListLogic;

// The helpers write table rows directly, so a test can store states such as a region code without
// a region row, or a last order date without an order.
class CustomerListTest : public CustomerPagesFixture
{
protected:
    // Today is a callback reading the fixture's date when asked, so a test may change that date
    // after making the list. It holds the fixture's address, so the list must not outlive the
    // test.
    C list()
    {
        C::Environment env;
        env.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        env.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX")};
        env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
        env.Today = [this] { return today; };
        return C(db(), env);
    }
    // Stores a customer of record type 0 with no balance. An empty code becomes "K" and the
    // sequence, which matters to searches: a term with a K or a digit can match it.
    void customer(long sequence, const QString& name, const QString& region = QStringLiteral(".001"), const QString& code = QString(),
                  const QString& address = QString())
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Distinc_Address, CST_Record_Type, CST_Last_Action_Date, CST_Total_Debit, CST_Total_Credit) "
                                    "VALUES (?, ?, ?, ?, ?, 0, ?, 0, 0)"),
                     {qlonglong(sequence), code.isEmpty() ? QStringLiteral("K%1").arg(sequence) : code, name, region, address,
                      db().dialect().bindDate(QDate(1900, 1, 1))});
    }
    // The sub sequence is the number's slot. A row of the list shows the number of the first slot.
    void number(long customer, int sub, const QString& phone)
    {
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) VALUES (?, ?, ?)"),
                     {qlonglong(customer), sub, phone});
    }
    void lastOrder(long customer, const QDate& date)
    {
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = ? WHERE CST_Sequence = ?"),
                     {db().dialect().bindDate(date), qlonglong(customer)});
    }
    // As a set it drops order and repeats, so a customer listed twice shows up just by comparing
    // its size with that of Rows.
    static std::set<long> sequences(const C& l)
    {
        std::set<long> out;
        for (const C::List_Row& r : l.Rows)
            out.insert(r.Sequence);
        return out;
    }
    // Keeps the row order and any repeats, for the tests where the order itself is checked.
    static std::vector<long> listed(const C& l)
    {
        std::vector<long> out;
        for (const C::List_Row& r : l.Rows)
            out.push_back(r.Sequence);
        return out;
    }
};

// Each customer has two numbers, so a join gives 500 rows for the 250 customers. The limit has to
// count customers: 200 rows with 200 different sequences, not 100 customers twice.
TEST_P(CustomerListTest, ARegionOf250ListsTwoHundredAndItsLinkListsAll)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) VALUES ('.001.002', 2, '.001', 'Sahil')"));
    // One transaction for several hundred inserts. It is committed before the list is loaded.
    TransactionScope tx(db());
    for (long s = 1; s <= 250; ++s) {
        customer(s, QStringLiteral("Müşteri %1").arg(s), QStringLiteral(".001.002"));
        number(s, 0, QStringLiteral("0532000%1").arg(s, 4, 10, QLatin1Char('0')));
        number(s, 1, QStringLiteral("0212000%1").arg(s, 4, 10, QLatin1Char('0')));
    }
    // Lies in the parent region, so it stays out of the 250 of the subregion and makes 251 in the
    // list of all.
    customer(251, QStringLiteral("Merkezde"), QStringLiteral(".001"));
    tx.commit();
    C l = list();
    // The return value is the sequence of the first customer listed, which also becomes the
    // current one and the one for the bill.
    EXPECT_EQ(l.Load_Customer_List(C::Kind_Region, QStringLiteral(".001.002")), 1);
    EXPECT_EQ(l.Rows.size(), 200u);
    EXPECT_EQ(l.Label_Text, QStringLiteral("200/250 Kayıt Listeleniyor. Tümünü Listelemek için bu linke tıklayın."));
    EXPECT_TRUE(l.Label_Enabled);
    EXPECT_EQ(l.Rows[0].Phone, QStringLiteral("0532 000 00 01")); // the first slot's number
    EXPECT_EQ(l.Current, 0);
    EXPECT_EQ(l.Bill_Customer, 1);

    // Repeats the last request without the limit. Afterwards the label is no longer a link, and a
    // second click gives an empty optional.
    ASSERT_EQ(l.Label_Clicked(), std::optional<long>(1));
    EXPECT_EQ(l.Rows.size(), 250u);
    EXPECT_EQ(sequences(l).size(), 250u);
    EXPECT_EQ(l.Label_Text, QStringLiteral("250 Kayıt Listelendi."));
    EXPECT_FALSE(l.Label_Enabled);
    EXPECT_FALSE(l.Label_Clicked());

    // A new request is limited again; lifting the limit held for the previous one alone.
    l.Load_Customer_List(C::Kind_All, QString());
    EXPECT_EQ(l.Label_Text, QStringLiteral("200/251 Kayıt Listeleniyor. Tümünü Listelemek için bu linke tıklayın."));
}

// A region takes in the codes below it: .001.002 also lists .001.002.004 but not its neighbour
// .001.003.
TEST_P(CustomerListTest, RegionSubtreesAndCustomersWithoutARegionRow)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) VALUES ('.001.002', 2, '.001', 'Sahil')"));
    customer(1, QStringLiteral("A"), QStringLiteral(".001.002"));
    customer(2, QStringLiteral("B"), QStringLiteral(".001.002.004"));
    customer(3, QStringLiteral("C"), QStringLiteral(".001.003"));
    customer(4, QStringLiteral("D"), QStringLiteral(".077")); // no such region
    C l = list();
    l.Load_Customer_List(C::Kind_Region, QStringLiteral(".001.002"));
    EXPECT_EQ(sequences(l), (std::set<long>{1, 2}));
    EXPECT_EQ(l.Rows[0].Region, QStringLiteral("Sahil"));
    l.Load_Customer_List(C::Kind_All, QString());
    // Customer 4 points to a region that has no row. It must still be listed, with an empty region
    // name, so the region may not decide whether a customer appears.
    EXPECT_EQ(sequences(l), (std::set<long>{1, 2, 3, 4}));
    EXPECT_EQ(l.Rows[3].Region, QString());
    l.Load_Customer_List(C::Kind_One, QStringLiteral("4"));
    EXPECT_EQ(listed(l), (std::vector<long>{4}));
    EXPECT_EQ(l.Label_Text, QStringLiteral("1 Kayıt Listelendi."));
    // With nothing found the request returns 0, no item is current and the bill's customer is
    // cleared.
    EXPECT_EQ(l.Load_Customer_List(C::Kind_One, QStringLiteral("99")), 0);
    EXPECT_EQ(l.Label_Text, QStringLiteral(" Hiç kayıt bulunamadı."));
    EXPECT_EQ(l.Current, -1);
    EXPECT_EQ(l.Bill_Customer, 0);
}

// Wildcards typed by the user are matched as plain characters: "%" finds the one name holding a
// percent sign, not all nine customers. Case folding follows Turkish, where i pairs with İ and ı
// with I, so "ismail" finds "İSMAİL" and "ı" does not.
TEST_P(CustomerListTest, TheSearchBindsItsTextAndFoldsTurkishCase)
{
    customer(1, QStringLiteral("Yüzde %10 Ltd"));
    customer(2, QStringLiteral("A_B Gıda"));
    customer(3, QStringLiteral("AxB Market"));
    customer(4, QStringLiteral("Kemal"), QStringLiteral(".001"), QString(), QStringLiteral("Ata'nın Sokağı 3"));
    customer(5, QStringLiteral("İSMAİL USTA"));
    customer(6, QStringLiteral("ılgaz kuru"));
    customer(7, QStringLiteral("Veli"), QStringLiteral(".001"), QStringLiteral("ZZ_9"));
    customer(8, QStringLiteral("Numaralı"));
    number(8, 0, QStringLiteral("05321234567"));
    customer(9, QStringLiteral("Back\\slash"));
    const struct {
        const char* text;
        std::set<long> found;
    } cases[] = {
        {"%", {1}},
        {"_", {2, 7}},
        {"'", {4}},
        {"ata'nın", {4}},
        {"ismail", {5}},
        {"İsmail", {5}},
        {"ı", {2, 4, 6, 8}},   // "Gıda", "Ata'nın", "ılgaz", "Numaralı": the dotless I only
        {"ILGAZ", {6}},
        {"zz_", {7}},
        {"  1234567 ", {8}},    // name and number without the outer blanks
        {"\\", {9}},
        {"x'; DROP TABLE CUSTOMERS; --", {}},
    };
    C l = list();
    for (const auto& c : cases) {
        l.Load_Customer_List(C::Kind_Search, QString::fromUtf8(c.text));
        EXPECT_EQ(sequences(l), c.found) << c.text;
    }
    // The text with the DROP statement was bound as a value, so the table still holds its nine
    // rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 9);
}

// Unlike the region list, which counts its matches and writes "200/250", a search that is cut
// writes "200+" because the full number is not known.
TEST_P(CustomerListTest, ASearchIsLimitedByCustomersAndOffersTheLink)
{
    TransactionScope tx(db());
    for (long s = 1; s <= 205; ++s) {
        customer(s, QStringLiteral("Öz Kardeşler %1").arg(s));
        // Three numbers per customer give 615 joined rows, so a limit on rows instead of customers
        // would stop after about 67 customers.
        for (int k = 0; k < 3; ++k)
            number(s, k, QStringLiteral("0532%1%2").arg(k).arg(s, 6, 10, QLatin1Char('0')));
    }
    tx.commit();
    C l = list();
    // Through the indexes and, for a term too short for them, by a scan: the search stops
    // after the 201st customer and does not count the rest.
    for (const char* term : {"öz kardeş", "öz"}) {
        SCOPED_TRACE(term);
        l.Load_Customer_List(C::Kind_Search, QString::fromUtf8(term));
        EXPECT_EQ(l.Rows.size(), 200u);
        EXPECT_EQ(sequences(l).size(), 200u);
        // The cut keeps the lowest sequences: the last one listed is 200, and 201 to 205 wait for
        // the link.
        EXPECT_EQ(listed(l).back(), 200);
        EXPECT_EQ(l.Label_Text, QStringLiteral("200+ Kayıt Listeleniyor. Tümünü Listelemek için bu linke tıklayın."));
        l.Label_Clicked();
        EXPECT_EQ(l.Rows.size(), 205u);
        EXPECT_EQ(l.Label_Text, QStringLiteral("205 Kayıt Listelendi."));
    }
}

// The searches as the page and the picker made them before the folded-text indexes: the LIKE
// of every searched column, over each customer-and-number row (the page) or each customer (the
// picker). The indexed searches must find exactly these.
using Joined = std::vector<std::pair<long, QString>>;

// Reads the customer from column 0 and the text from the column named by the caller, since the
// compared statements place the number differently. The picker's query has no number and passes 0,
// and its text is then ignored.
Joined joinedRows(Database& db, const QString& sql, const QVariantList& binds, int phoneColumn)
{
    Joined out;
    QSqlQuery q = db.query(sql, binds);
    while (q.next())
        out.emplace_back(long(q.value(0).toLongLong()), q.value(phoneColumn).toString());
    return out;
}

// The order is part of the contract with the callers, whose values are bound by position. The name
// stands last because it takes the trimmed text, while the four before it take the text with its
// outer blanks.
QStringList referenceClauses()
{
    QStringList parts;
    for (const char* column : {"C.CST_Subscriber_Code", "C.CST_Distinc_Address", "C.CST_Path_Defination", "C.CST_Invoice_Address",
                               "C.CST_Name"})
        parts << SqlDialect::likeClause(SqlDialect::upperTr(QLatin1StringView(column)));
    return parts;
}

// The left join keeps customers without numbers. A match in a customer column returns all of that
// customer's number rows, while a match in the number alone returns just the matching ones. The
// number is compared without folding its case.
Joined referenceListRows(Database& db, const QString& text)
{
    const QString raw = SqlDialect::likePattern(SqlDialect::turkishUpper(text), true, true);
    const QString trimmed = SqlDialect::likePattern(SqlDialect::turkishUpper(text.trimmed()), true, true);
    const QStringList parts = referenceClauses() << SqlDialect::likeClause(QStringLiteral("L.CLI_Phone_Number"));
    return joinedRows(db,
                      QStringLiteral("SELECT C.CST_Sequence, L.CLI_Phone_Number FROM CUSTOMERS C LEFT JOIN CLIDATA L "
                                     "ON C.CST_Sequence = L.CLI_Customer_Sequence WHERE C.CST_Record_Type = 0 AND (")
                          + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ORDER BY C.CST_Sequence, L.CLI_Sub_Sequence"),
                      {raw, raw, raw, raw, trimmed, SqlDialect::likePattern(text.trimmed(), true, true)}, 1);
}

// EXISTS gives one row per customer however many numbers match, so the LIMIT counts customers.
// Unlike the list's query, this one binds the number's pattern in upper case.
std::vector<long> referencePicked(Database& db, const QString& text)
{
    const QString typed = SqlDialect::turkishUpper(SqlDialect::likePattern(text, true, true));
    const QString trimmed = SqlDialect::turkishUpper(SqlDialect::likePattern(text.trimmed(), true, true));
    const QStringList parts = referenceClauses()
        << QStringLiteral("EXISTS (SELECT 1 FROM CLIDATA P WHERE P.CLI_Customer_Sequence = C.CST_Sequence AND ")
            + SqlDialect::likeClause(QStringLiteral("P.CLI_Phone_Number")) + QLatin1Char(')');
    std::vector<long> out;
    for (const auto& row : joinedRows(db,
                                      QStringLiteral("SELECT C.CST_Sequence FROM CUSTOMERS C WHERE C.CST_Record_Type = 0 AND (")
                                          + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ORDER BY C.CST_Sequence LIMIT %1")
                                                .arg(CustomerSelectorLogic::kMaxCustomers),
                                      {typed, typed, typed, typed, trimmed, trimmed}, 0))
        out.push_back(row.first);
    return out;
}

// Runs the same comparisons twice, after the first save and after updates, moves and deletions, so
// that an index left behind by a change shows up as a difference from the plain LIKE queries.
TEST_P(CustomerListTest, IndexedSearchesFindWhatTheColumnsHoldAlsoAfterCustomersChange)
{
    // Every Turkish letter in both cases, the characters LIKE and the index quoting treat
    // specially, and numbers with letters and blanks.
    const char* const texts[] = {
        "İstanbul Işık Sokak", "ıSPARTA iğne",   "ŞEKER şube",      "Ğİ ğı Dağ",    "Ümit ÜZÜM",  "Öykü öRDEK",
        "Çiçek ÇARŞI",         "Kâğıt KÂĞIT",    "Îmar İMAR",       "Ûmran ÛMRAN",  "Yüzde %50 _alt_", "O'Neil \\ters\\",
        "\"tırnak\" içi",      "abc",            "ABC def",         "Aynı aynı AYNI", " boşluklu ",  "iiı IİI",
    };
    const char* const numbers[] = {
        "0532 İ_% 12", "0212 abc DEF", "ıi Iİ 555", "0 5 3 2 1", "05321234567", "(0216) 444-55-66",
        "Ev: 0312 ÇŞĞ", "dahili 'x' \"y\"", "0544\\1%", "iş: 0533 IŞIK", "ABC-0312", "  0505 777 ",
    };
    const int n = int(std::size(texts));
    const int m = int(std::size(numbers));
    // The remainder lets the offsets below run past the end of the texts and start again from the
    // first.
    auto text = [&](int k) { return QString::fromUtf8(texts[k % n]); };
    TransactionScope tx(db());
    for (int k = 0; k < n; ++k) {
        const long key = 100 + k;
        // Name, code and address take texts 0, 3 and 5 places on, and the path and invoice address
        // 7 and 11, so one customer has different texts in its columns and a search must look at
        // the right one.
        customer(key, text(k), QStringLiteral(".001"), text(k + 3).left(20), text(k + 5));
        // Even positions get a NULL path and odd ones a text; every third customer gets an empty
        // invoice address. Missing values are thereby part of the comparison.
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Path_Defination = ?, CST_Invoice_Address = ? WHERE CST_Sequence = ?"),
                     {k % 2 ? text(k + 7) : QVariant(), k % 3 ? text(k + 11) : QString(), qlonglong(key)});
        // Customers get 0, 1 or 2 numbers in turn. Those with none check that a search does not
        // depend on a number row.
        for (int slot = 0; slot < k % 3; ++slot)
            number(key, slot, QString::fromUtf8(numbers[(k + 4 * slot) % m]));
    }
    // Customer 104 starts outside record type 0, so both searches must pass it over until its type
    // is set back before the second pass.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 2 WHERE CST_Sequence = 104"));
    tx.commit();

    // Mixes single letters, blanks, quotes, wildcards, backslashes and both cases. "yok böyle"
    // stands in none of the texts, so an empty result is compared as well.
    const char* const terms[] = {
        "i",       "I",      "ı",       "İ",      "ş",       "Ş",        "ğ",      "Ü",        "ö",       "ç",
        "â",       "Î",      "û",       "%",      "_",       "'",        "\\",     "\"",       "  ",      "%5",
        "işık",    "IŞIK",   "ısparta", "İĞNE",   "şeker",   "dağ",      "üzüm",   "ÖRDEK",    "çarşı",   "kâğıt",
        "KAĞIT",   "îmar",   "ûmran",   "%50",    "_alt_",   "o'neil",   "\\ters\\", "\"tırnak\"", "abc",    "ABC D",
        "aynı",    "AYNI",   "iiı",     "IİI",    " boşluklu ", "boşluklu ", " 0532",  "0532 i_%", "0532 İ_%", "abc def",
        "ıi iİ",   "IIİ",    "0 5 3",   "444-55", "(0216)",  "ev:",      "EV: 0312", "çşğ",     "ÇŞĞ",     "'x' \"y",
        "0544\\1%", "iş:",  "İŞ: 0533", "ışık", "abc-",    " 0505 777 ", "0505 777", "yok böyle",
    };
    auto checkAll = [&](const char* when) {
        for (const char* term : terms) {
            SCOPED_TRACE(std::string(when) + ": [" + term + "]");
            const QString t = QString::fromUtf8(term);
            const Joined expected = referenceListRows(db(), t);
            C l = list();
            const C::Query q = l.Statement(C::Kind_Search, t);
            // Both the full and the cut statement are compared. At most 18 customers exist, so the
            // cut one has nothing to leave out and must return the same rows. The number is column
            // 3 in these statements.
            EXPECT_EQ(joinedRows(db(), q.Sql, q.Binds, 3), expected);
            EXPECT_EQ(joinedRows(db(), q.Cut_Sql, q.Cut_Binds, 3), expected);
            std::vector<long> customers;
            // Comparing with the last entry is enough to drop repeats, since the reference rows
            // are ordered by customer.
            for (const auto& row : expected)
                if (customers.empty() || customers.back() != row.first)
                    customers.push_back(row.first);
            l.Load(q);
            EXPECT_EQ(listed(l), customers);

            CustomerSelectorLogic picker(db(), QStringLiteral("0XXX XXX XX XX"), {QStringLiteral("0XXXXXXXXXX")});
            std::vector<long> picked;
            for (const CustomerSelectorLogic::Row& r : picker.Search(t))
                picked.push_back(r.Sequence);
            // The picker has its own reference, as its result is one row per customer under its
            // own limit.
            EXPECT_EQ(picked, referencePicked(db(), t));
        }
    };
    checkAll("saved");

    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ? WHERE CST_Sequence = 101"), {QStringLiteral("Yeni Şirin İsim")});
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = ?, CST_Invoice_Address = ? WHERE CST_Sequence = 102"),
                 {QStringLiteral("ÇİFT_%"), QStringLiteral("Işıl Sokak")});
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Distinc_Address = NULL, CST_Path_Defination = ? WHERE CST_Sequence = 103"),
                 {QStringLiteral("Köşe başı")});
    // Adds a third number, in a free slot, to a customer that has two.
    number(105, 5, QStringLiteral("0555 ÖZEL iki"));
    db().execute(QStringLiteral("UPDATE CLIDATA SET CLI_Phone_Number = ? WHERE CLI_Customer_Sequence = 107 AND CLI_Sub_Sequence = 0"),
                 {QStringLiteral("0999 yeni İ")});
    // Moves a number from 108 to 106, which had none. The text must no longer find 108 through
    // this number and must start to find 106.
    db().execute(QStringLiteral("UPDATE CLIDATA SET CLI_Customer_Sequence = 106 WHERE CLI_Customer_Sequence = 108 AND CLI_Sub_Sequence = 1"));
    // Customer 110 had this one number, so it ends up with none. Here the slot is named, while for
    // 113 all numbers go by customer.
    db().execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = 110 AND CLI_Sub_Sequence = 0"));
    db().execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = 113"));
    db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence = 111"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0 WHERE CST_Sequence = 104"));
    checkAll("changed");

    // The changed texts themselves.
    for (const char* term : {"şirin", "çift_%", "ışıl", "köşe", "ÖZEL", "0999 yeni"}) {
        SCOPED_TRACE(term);
        C l = list();
        l.Load_Customer_List(C::Kind_Search, QString::fromUtf8(term));
        // The comparisons above would also pass if both sides found nothing, so this makes sure
        // that the new texts are really found.
        EXPECT_FALSE(l.Rows.empty());
    }
}

// List 0 takes the orders of 40 and 70 days ago but not that of 10, and list 1 just the one of 70.
// Customer 3 has the 1900 date, older than both, and must appear in neither but in list 2. Number
// 7 lists all four.
TEST_P(CustomerListTest, SpecialListsByLastOrderDate)
{
    customer(1, QStringLiteral("40 gün"));
    lastOrder(1, today.addDays(-40));
    customer(2, QStringLiteral("10 gün"));
    lastOrder(2, today.addDays(-10));
    customer(3, QStringLiteral("hiç"));
    customer(4, QStringLiteral("70 gün"));
    lastOrder(4, today.addDays(-70));
    C l = list();
    l.Special_List(0);
    EXPECT_EQ(sequences(l), (std::set<long>{1, 4}));
    l.Special_List(1);
    EXPECT_EQ(sequences(l), (std::set<long>{4}));
    l.Special_List(2);
    EXPECT_EQ(sequences(l), (std::set<long>{3}));
    EXPECT_EQ(l.Rows[0].Date_Text, QString()); // never ordered
    l.Special_List(7);
    EXPECT_EQ(sequences(l).size(), 4u);
    EXPECT_EQ(l.Rows[0].Date_Text, today.addDays(-40).toString(QStringLiteral("dd.MM.yyyy")));
}

// Customer 1 orders every 10 days and has been silent for 30, so it is overdue. Customer 2 has the
// same rhythm but ordered yesterday, and customer 3 has a single order and so no interval to
// measure.
TEST_P(CustomerListTest, TheOverdueListRecomputesTheOrderingFiguresFirst)
{
    customer(1, QStringLiteral("her 10 günde, 30 gündür yok"));
    customer(2, QStringLiteral("her 10 günde, dün"));
    customer(3, QStringLiteral("tek sipariş"));
    const QDate t = QDate::currentDate(); // the figures are made from today's date
    // Moves the fixture's date to the real one, because the list compares with it while the
    // figures use the current date. Both must mean the same day.
    today = t;
    order(11, 1, 8, t.addDays(-50));
    order(12, 1, 8, t.addDays(-40));
    order(13, 1, 8, t.addDays(-30));
    order(21, 2, 8, t.addDays(-21));
    order(22, 2, 8, t.addDays(-11));
    order(23, 2, 8, t.addDays(-1));
    order(31, 3, 8, t.addDays(-90));
    // The auto-assigned account, made on the day of its first use, keeps that day.
    customer(4, QStringLiteral("Otomatik Atanmış Hesap"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 3, CST_Last_Action_Date = ? WHERE CST_Sequence = 4"),
                 {db().dialect().bindDate(t.addDays(-3))});
    C l = list();
    // The customers were stored with the 1900 date and no trend, so customer 1 can appear just
    // because the figures are computed from the orders before the list is read.
    l.Special_List(3);
    EXPECT_EQ(sequences(l), (std::set<long>{1}));
    // Customer 2 is not listed, but its trend is filled in, so the recomputation is not limited to
    // the overdue ones.
    EXPECT_GT(value(QStringLiteral("SELECT CST_Avg_Ordering_Trend FROM CUSTOMERS WHERE CST_Sequence = 2")).toDouble(), 0.0);
    EXPECT_EQ(db().dialect().readDateTime(value(QStringLiteral("SELECT CST_Last_Action_Date FROM CUSTOMERS WHERE CST_Sequence = 4"))).date(),
              t.addDays(-3));
}

// A credit balance is written in brackets and in red: 0 - 5 gives "(5,00)". A number that fits no
// valid mask, such as "12ab", is shown as stored and in red.
TEST_P(CustomerListTest, RowsShowBalanceNumberAndDateAndSortByValue)
{
    customer(1, QStringLiteral("Borçlu"));
    customerTotals(1, 1234.5, 0);
    customer(2, QStringLiteral("Alacaklı"));
    customerTotals(2, 0, 5);
    customer(3, QStringLiteral("Az"));
    customerTotals(3, 9, 0);
    number(3, 0, QStringLiteral("12ab"));
    lastOrder(1, QDate(2026, 1, 5));
    lastOrder(2, QDate(2025, 12, 31));
    lastOrder(3, QDate(1999, 6, 1));
    C l = list();
    l.Load_Customer_List(C::Kind_All, QString());
    EXPECT_EQ(l.Rows[0].Balance_Text, QStringLiteral("1.234,50"));
    EXPECT_EQ(l.Rows[1].Balance_Text, QStringLiteral("(5,00)"));
    EXPECT_TRUE(l.Rows[1].Balance_Red);
    EXPECT_FALSE(l.Rows[0].Balance_Red);
    EXPECT_EQ(l.Rows[2].Phone, QStringLiteral("12ab"));
    EXPECT_TRUE(l.Rows[2].Phone_Red);
    // The stored date is 1 June 1999, not the 1900 one, and its text is empty too.
    EXPECT_EQ(l.Rows[2].Date_Text, QString());

    l.Item_Clicked(1); // the current item follows the sort
    l.Header_Clicked(C::Col_Balance);
    // Sorted by amount: -5, 9, 1234.5. Sorted as text, "1.234,50" would come before "9,00".
    EXPECT_EQ(listed(l), (std::vector<long>{2, 3, 1}));
    EXPECT_EQ(l.Rows[size_t(l.Current)].Sequence, 2);
    l.Header_Clicked(C::Col_Balance);
    EXPECT_EQ(listed(l), (std::vector<long>{1, 3, 2}));
    l.Header_Clicked(C::Col_Date); // another column keeps the direction
    // Still descending from the click before. The dates are compared as dates: as day-first text,
    // 31.12.2025 would rank above 05.01.2026.
    EXPECT_EQ(listed(l), (std::vector<long>{1, 2, 3}));
    l.Header_Clicked(C::Col_Date);
    EXPECT_EQ(listed(l), (std::vector<long>{3, 2, 1}));
}

// After a removal the item before becomes current, except that removing the first of three moves
// to the second. The expected value is a customer sequence, not a position.
TEST_P(CustomerListTest, RemovingMovesAsTheRuleSays)
{
    for (long s = 1; s <= 3; ++s)
        customer(s, QStringLiteral("K%1").arg(s));
    const struct {
        int count;
        int removed; // position from 0
        long current; // 0: none
    } cases[] = {
        {3, 0, 2}, // first of three: the second
        {3, 1, 1}, // middle: the first
        {3, 2, 2}, // last: the one before
        {2, 0, 0}, // first of two: none, as the rule has it
        {2, 1, 1},
        {1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.removed);
        C l = list();
        l.Load_Customer_List(C::Kind_All, QString());
        // Shortens the loaded rows to the size of the case, so the three stored customers serve
        // all cases.
        l.Rows.resize(size_t(c.count));
        l.Item_Clicked(c.removed);
        l.Remove_Customer_Row();
        EXPECT_EQ(l.Rows.size(), size_t(c.count - 1));
        // Writes "no current item", -1, as 0 to match the table, and avoids indexing with it. The
        // two checks below need the refresh and selected items to go along with the current one.
        EXPECT_EQ(l.Current < 0 ? 0 : l.Rows[size_t(l.Current)].Sequence, c.current);
        EXPECT_EQ(l.Refresh, l.Current);
        EXPECT_EQ(l.Selected, l.Current);
    }
}

// Current is the item shown and Refresh the one whose row is read again after a save. They differ
// while moving, because the save belongs to the customer just left.
TEST_P(CustomerListTest, NextPreviousClickAndAppendKeepTheRefreshItem)
{
    for (long s = 1; s <= 3; ++s)
        customer(s, QStringLiteral("K%1").arg(s));
    C l = list();
    l.Load_Customer_List(C::Kind_All, QString());
    EXPECT_EQ(l.Request_Next(), 2);
    EXPECT_EQ(l.Refresh, 0); // the row of the customer left
    EXPECT_EQ(l.Current, 1);
    EXPECT_EQ(l.Bill_Customer, 2);
    EXPECT_EQ(l.Request_Next(), 3);
    EXPECT_EQ(l.Request_Next(), 0); // at the end: stays
    EXPECT_EQ(l.Current, 2);
    // Going back from the third customer leaves the refresh item on row 2, so the save below
    // re-reads the row of customer 3 although customer 2 is current.
    EXPECT_EQ(l.Request_Previous(), 2);

    // A save re-reads the refresh item's row.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Yeni Ad' WHERE CST_Sequence = 3"));
    EXPECT_TRUE(l.Refresh_Customer_Row());
    EXPECT_EQ(l.Rows[2].Name, QStringLiteral("Yeni Ad"));

    // A click returns the customer and leaves the refresh item alone; Item_Loaded then moves it.
    EXPECT_EQ(l.Item_Clicked(0), 1);
    EXPECT_EQ(l.Refresh, 2); // until the card has loaded
    l.Item_Loaded(0);
    EXPECT_EQ(l.Refresh, 0);

    customer(4, QStringLiteral("Eklenen"), QStringLiteral(".077"));
    // The new row becomes the current and refresh item, while the selected one and the bill's
    // customer stay with customer 1. The region .077 has no row, and the customer is still added.
    EXPECT_TRUE(l.Append_Customer_Row(4));
    EXPECT_EQ(l.Rows.size(), 4u);
    EXPECT_EQ(l.Current, 3);
    EXPECT_EQ(l.Refresh, 3);
    EXPECT_EQ(l.Selected, 0);
    EXPECT_EQ(l.Bill_Customer, 1);
    // No such customer is stored, so there is no row to add.
    EXPECT_FALSE(l.Append_Customer_Row(99));
}

// Customers made after a request ran (by a call, for one) join the list when the request would
// have listed them; a listed customer changed elsewhere is re-read. The card's items stay.
TEST_P(CustomerListTest, CustomersMadeOrChangedElsewhereAreFollowed)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) VALUES ('.001.002', 2, '.001', 'Sahil')"));
    customer(1, QStringLiteral("Ali"), QStringLiteral(".001.002"));
    customer(2, QStringLiteral("Veli"), QStringLiteral(".001"));
    // Pairs a request with the customers it should take in later, out of 10, 11 and 12, which are
    // stored after it ran.
    struct Case {
        const char* what;
        std::function<long(C&)> request;
        std::vector<long> joined;
    };
    // Customer 12 gets record type 2, so region, search and all leave it out, while the list of
    // those who have not ordered has it. Customer 11 lies in the parent region and misses the
    // region's list. A request for one customer takes in nobody.
    const Case cases[] = {
        {"region", [](C& l) { return l.Load_Customer_List(C::Kind_Region, QStringLiteral(".001.002")); }, {10}},
        {"search", [](C& l) { return l.Load_Customer_List(C::Kind_Search, QStringLiteral("kaya")); }, {10, 11}},
        {"all", [](C& l) { return l.Load_Customer_List(C::Kind_All, QString()); }, {10, 11}},
        {"never ordered", [](C& l) { return l.Special_List(2); }, {10, 11, 12}},
        {"one customer", [](C& l) { return l.Load_Customer_List(C::Kind_One, QStringLiteral("1")); }, {}},
    };
    std::vector<C> lists;
    for (const Case& c : cases) {
        // The vector may move its elements as it grows, so the loop goes through back() and
        // references are taken after it is filled.
        lists.push_back(list());
        c.request(lists.back());
        lists.back().Item_Clicked(0);
    }
    customer(10, QStringLiteral("Deniz Kaya"), QStringLiteral(".001.002"));
    customer(11, QStringLiteral("Ayşe Kaya"), QStringLiteral(".001"));
    customer(12, QStringLiteral("Kasa Kaya"), QStringLiteral(".001.002"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 2 WHERE CST_Sequence = 12"));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        C& l = lists[k];
        const std::vector<long> before = listed(l);
        const int current = l.Current;
        const int selected = l.Selected;
        // The 0 names no changed customer, so this looks for new ones alone and Reread stays at
        // -1.
        const C::Followed followed = l.Follow_Customer(0);
        EXPECT_EQ(followed.Appended, int(cases[k].joined.size()));
        EXPECT_EQ(followed.Reread, -1);
        std::vector<long> expected = before;
        expected.insert(expected.end(), cases[k].joined.begin(), cases[k].joined.end());
        // New customers go to the end, after the rows already there, so positions held by the
        // current and selected items stay valid.
        EXPECT_EQ(listed(l), expected);
        EXPECT_EQ(l.Current, current);
        EXPECT_EQ(l.Selected, selected);
        EXPECT_EQ(l.Label_Text, QString::number(expected.size()) + QStringLiteral(" Kayıt Listelendi."));
        // Followed again: nothing new.
        EXPECT_EQ(l.Follow_Customer(0).Appended, 0);
    }

    // A listed customer changed elsewhere: its row is re-read, in place.
    C& region = lists[0];
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Ali Can', CST_Total_Debit = 12 WHERE CST_Sequence = 1"));
    const C::Followed changed = region.Follow_Customer(1);
    // Reread is the position of the row read again; 0 means the first row here, and -1 means none.
    EXPECT_EQ(changed.Reread, 0);
    EXPECT_EQ(changed.Appended, 0);
    EXPECT_EQ(region.Rows[0].Name, QStringLiteral("Ali Can"));
    EXPECT_EQ(region.Rows[0].Balance_Text, QStringLiteral("12,00"));
    // A customer outside the request is not taken in when named.
    EXPECT_EQ(region.Follow_Customer(2).Appended, 0);
    // The card's own new customer, followed in first, keeps its one row and becomes current.
    customer(13, QStringLiteral("Kart"), QStringLiteral(".001.002"));
    // Customer 13 is first added by following and then by the card. The second call must find the
    // existing row and make it current, leaving the rows 1, 10 and 13 without a repeat.
    EXPECT_EQ(region.Follow_Customer(13).Appended, 1);
    EXPECT_TRUE(region.Append_Customer_Row(13));
    EXPECT_EQ(listed(region), (std::vector<long>{1, 10, 13}));
    EXPECT_EQ(region.Current, 2);
    EXPECT_EQ(region.Refresh, 2);
    EXPECT_EQ(region.Selected, 0);
}

ORDOLIN_ENGINE_TESTS(CustomerListTest);

} // namespace

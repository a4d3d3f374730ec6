/*
 * Checks which orders OrderListLogic lists, in what order and with which texts, against rows
 * written directly to the database. A test stores its orders, builds a list from listEnv(), sets
 * the kind, term or criteria and then calls Prepare_Order_List(), which reads the tables with the
 * settings made so far. Results come back through rows(), the count label and the selected row.
 * The two broad search tests take their expectation from referenceSearch(), a plain SQL search
 * over the same joined source, in place of keys written out by hand.
 */
#include "EndBackend.h"
#include "OrderListFixture.h"

#include "TestDatabase.h"

#include <QSqlQuery>
#include <functional>

namespace {

using L = OrderListLogic;

class OrderListTest : public OrderListFixture
{
};

// ---- Time windows ----------------------------------------------------------------------------

TEST_P(OrderListTest, WindowsAcrossMidnightAskForBothDaysBracketedWhole)
{
    const QDate y = kDay.addDays(-1), t = kDay.addDays(1);
    // By order time around 00:30.
    stored({.sequence = 1, .action = y, .hour = 23, .minute = 29});
    // Both ends belong to the window. At 00:30 the last hour runs from 23:30 to 00:30, so orders 2
    // and 3 sit exactly on its ends and orders 1 and 4 one minute outside.
    stored({.sequence = 2, .action = y, .hour = 23, .minute = 30});
    stored({.sequence = 3, .action = kDay, .hour = 0, .minute = 30});
    stored({.sequence = 4, .action = kDay, .hour = 0, .minute = 31});
    // A row that is no order (key 0) on the second day stays out: the whole window is one
    // bracket after "ORH_Sequence > 0".
    stored({.sequence = 0, .action = kDay, .hour = 0, .minute = 10});
    // By target time around 23:10.
    stored({.sequence = 5, .target = kDay, .targetHour = 23, .targetMinute = 9});
    // By target time the window looks ahead: at 23:10 four hours reach to 03:10 tomorrow. Orders 6
    // and 7 sit on the ends, 5 and 8 one minute outside.
    stored({.sequence = 6, .target = kDay, .targetHour = 23, .targetMinute = 10});
    stored({.sequence = 7, .target = t, .targetHour = 3, .targetMinute = 10});
    stored({.sequence = 8, .target = t, .targetHour = 3, .targetMinute = 11});
    // Due at 01:00, inside the window, so only its key keeps it out. This is the counterpart of
    // order 0 for the target list.
    stored({.sequence = -1, .target = t, .targetHour = 1, .targetMinute = 0});
    // Orders 5 to 8 are taken at 12:00. Later today by order time, for the open-ended
    // 4-hour window.
    stored({.sequence = 9, .action = kDay, .hour = 10, .minute = 19});
    stored({.sequence = 10, .action = kDay, .hour = 10, .minute = 20});
    stored({.sequence = 11, .action = kDay, .hour = 22, .minute = 0});

    const auto& d = db().dialect();
    // Times are bound as minutes of the day: 23:30 is 23 * 60 + 30 = 1410 and 03:10 is 190. Across
    // midnight the first date goes with a lower bound and the second with an upper one. Within one
    // day the order-time window has a start only, 14:20 less four hours = 620, so order 11 at
    // 22:00 is listed although it lies after the clock. The target window has both ends, 720 and
    // 780, and the default target of 13:00 is exactly 780.
    struct Case {
        QTime clock;
        int type;
        int kind;
        QVariantList binds;
        std::vector<long> listed;
    } cases[] = {
        {QTime(0, 30), L::Last_Hour, L::kOrderTimeList, {d.bindDate(y), 1410, d.bindDate(kDay), 30}, {2, 3}},
        {QTime(23, 10), L::Last_4_Hours, L::kTargetTimeList, {d.bindDate(kDay), 1390, d.bindDate(t), 190}, {6, 7}},
        {QTime(14, 20), L::Last_4_Hours, L::kOrderTimeList, {d.bindDate(kDay), 620}, {5, 6, 7, 8, 10, 11}},
        {QTime(12, 0), L::Last_Hour, L::kTargetTimeList, {d.bindDate(kDay), 720, 780}, {1, 2, 3, 4, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock.toString().toStdString() + " type " + std::to_string(c.type));
        now = QDateTime(kDay, c.clock);
        // The condition is compared by itself as well as through the list, so a wrong bound can be
        // told from a wrong use of it. The expected dates go through bindDate() too, because the
        // form a date is bound in belongs to the dialect.
        const L::Condition cond = L::Window_Condition(c.type, c.kind, kDay, now, d);
        EXPECT_EQ(cond.binds, c.binds);
        L list(listEnv());
        list.Select_Order_List_Type(c.kind);
        list.Prepare_Order_List(c.type);
        EXPECT_EQ(sorted(orders(list)), c.listed);
    }
}

TEST_P(OrderListTest, DayListsCoverTheirWholeDays)
{
    // One order a day for 31 days: order 100 + back is taken that many days before kDay and due as
    // many days after it. Both kinds therefore expect the same keys, one looking back and the
    // other ahead. Order 130 lies just outside the longest list.
    for (int back = 0; back <= 30; ++back)
        stored({.sequence = 100 + back, .action = kDay.addDays(-back), .target = kDay.addDays(back)});
    struct Case {
        int type;
        int days; // orders listed: the last (or next) `days` days
    } cases[] = {{L::Today, 1}, {L::Last_2_Days, 2}, {L::Last_7_Days, 7}, {L::Last_30_Days, 30}};
    for (int kind : {L::kOrderTimeList, L::kTargetTimeList})
        for (const Case& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " type " + std::to_string(c.type));
            L list(listEnv());
            list.Select_Order_List_Type(kind);
            list.Prepare_Order_List(c.type);
            std::vector<long> expected;
            // Today counts as one of the days, so seven days give 106 down to 100 and leave 107
            // out.
            for (int k = c.days - 1; k >= 0; --k)
                expected.push_back(100 + k);
            EXPECT_EQ(orders(list), expected); // newest key first
        }
}

// A list that could not be read says so, in red, and logs why; it never says that there are no
// orders. After the server ended the connection the list is read on a new one.
TEST_P(OrderListTest, AListThatCannotBeReadSaysSoNotThatThereAreNoOrders)
{
    stored({.sequence = 100, .action = kDay, .target = kDay});
    L list(listEnv());
    list.Select_Order_List_Type(L::kOrderTimeList);
    // The server side is ended on Postgres only. The next request must still list order 100
    // without showing a failure, and exactly one reconnect is counted.
    if (GetParam() == Engine::Postgres) {
        End_Backend(db(), testDb());
        list.Prepare_Order_List(L::Today);
        EXPECT_EQ(orders(list), std::vector<long>{100});
        EXPECT_FALSE(list.Count_Label_Is_Failure());
        EXPECT_EQ(db().reconnects(), 1);
    }
    // A connection closed from this side is different from a lost one: the request is expected to
    // fail, not to open it again. The log is cleared first, so the single entry counted below
    // belongs to this request.
    db().close();
    logged.clear();
    list.Prepare_Order_List(L::Today);
    EXPECT_TRUE(list.rows().empty());
    EXPECT_TRUE(list.Count_Label_Is_Failure());
    EXPECT_EQ(list.Count_Label(), QStringLiteral("Liste okunamadı."));
    EXPECT_FALSE(list.Count_Label_Detail().isEmpty());
    EXPECT_FALSE(list.Count_Label().contains(QStringLiteral("listelenmedi")));
    EXPECT_FALSE(list.Count_Label_Is_Link());
    EXPECT_EQ(logged.size(), 1);
}

// ---- Text search -----------------------------------------------------------------------------

TEST_P(OrderListTest, TextSearchFindsExactlyTheMatchingOrders)
{
    // Several names differ only in what a loose search would blur: % and _ as plain characters or
    // as wildcards, and dotted against dotless i. Unescaped, "%50" would also find 22 and "_Çiz"
    // would also find 24.
    named(21, QStringLiteral("Yüzde %50 Pideci"));
    named(22, QStringLiteral("Yüzde 50 Pideci"));
    named(23, QStringLiteral("Alt_Çizgi Usta"));
    named(24, QStringLiteral("AltXÇizgi Usta"));
    named(25, QStringLiteral("O'Neil Büfe"));
    named(26, QStringLiteral("Işıl İnce"));
    named(27, QStringLiteral("IŞILTI Kafe"));
    named(28, QStringLiteral("İşil Ince"));
    named(29, QStringLiteral("Back\\slash"));
    // Order and customer share a key, so for 21 to 29 the expected numbers name the customer as
    // well.
    for (long k = 21; k <= 29; ++k)
        stored({.sequence = k, .customer = k});
    // Orders 40 to 43 serve the other columns in turn: the courier's name, the address, the
    // caller's number and the region.
    stored({.sequence = 40, .customer = 6, .courier = 3});
    stored({.sequence = 41, .customer = 6, .address = QStringLiteral("Gül Sokak No 7")});
    stored({.sequence = 42, .customer = 6});
    call(1, 42, QStringLiteral("5321234567"));
    stored({.sequence = 43, .customer = 5}); // region "Bölge R1"

    struct Case {
        const char* term;
        std::vector<long> found;
    } cases[] = {
        {"%50", {21}},
        {"_Çiz", {23}},
        {"o'neil", {25}},
        {"ışıl", {26, 27}},
        {"İNCE", {26}},
        {"işil", {28}},
        {"\\s", {29}},
        {"kurye 3", {40}},
        {"GÜL SOKAK", {41}},
        {"1234", {42}},
        {"bölge r1", {43}},
        {"%", {21}},
        {"_", {23}},
        {"'", {25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        L list(listEnv());
        list.Set_Search_Term(QString::fromUtf8(c.term));
        list.Prepare_Order_List(L::Text_Search);
        EXPECT_EQ(sorted(orders(list)), c.found);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

// The search as the list made it before the folded-text indexes: each searched column of the
// joined rows, upper-cased in SQL, compared with the pattern. The indexed search must find
// exactly these orders.
std::vector<long> referenceSearch(Database& db, const QString& term)
{
    // The term is folded here and the columns in SQL. The two foldings must agree on the Turkish
    // letters, or the reference itself would miss orders.
    const QString pattern = SqlDialect::likePattern(SqlDialect::turkishUpper(term), true, true);
    QStringList parts;
    QVariantList binds;
    for (const char* column : {"CUSTOMERS.CST_Name", "ORDERS_H.ORH_Delivery_Address", "ORDERS_H.ORH_Address_Description",
                               "EMPLOYEES.EMP_Name", "CALLS.CAL_Telekom_ID", "REGIONS.RGN_Description"}) {
        parts << SqlDialect::likeClause(SqlDialect::upperTr(QLatin1StringView(column)));
        // The same pattern is bound once for each clause, since every clause brings its own
        // placeholder.
        binds << pattern;
    }
    std::vector<long> out;
    // DISTINCT is needed because the source joins the calls, so an order with two calls comes back
    // twice. The brackets hold the ORs together: AND binds tighter, and without them the source's
    // own conditions would apply to the first column only. Keys come out ascending, while the list
    // puts the newest first.
    QSqlQuery q = db.query(QStringLiteral("SELECT DISTINCT ORH_Sequence ") + L::List_Source() + QStringLiteral(" AND (")
                               + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ORDER BY ORH_Sequence"),
                           binds);
    while (q.next())
        out.push_back(long(q.value(0).toLongLong()));
    return out;
}

// Runs the same terms twice, first on the orders as saved and then after updates, moves and
// deletes in the linked tables. An index entry left behind by one of those changes shows up as a
// difference from the reference.
TEST_P(OrderListTest, IndexedSearchFindsWhatTheColumnsHoldAlsoAfterLinkedRowsChange)
{
    // Texts with every Turkish letter in both cases and the characters LIKE and the index
    // quoting treat specially.
    const char* const texts[] = {
        "İstanbul Işık Sokak",   "ıSPARTA iğne",       "ŞEKER şube",          "Ğİ ğı Dağ",
        "Ümit ÜZÜM",             "Öykü öRDEK",         "Çiçek ÇARŞI",         "Kâğıt KÂĞIT",
        "Îmar İMAR",             "Ûmran ÛMRAN",        "Yüzde %50 _alt_",     "O'Neil \\ters\\",
        "\"tırnak\" içi",        "abc",                "ABC def",             "Aynı aynı AYNI",
    };
    const int n = int(std::size(texts));
    for (const char* code : {"T1", "T2"})
        region(QLatin1StringView(code), 0, 0, 0);
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (71, ?), (72, ?)"),
                 {QStringLiteral("Kurye Şükrü"), QStringLiteral("KURYE İLKER")});
    // Each order takes its address from text k, its customer's name from text k + 5 and its
    // description from text k + 9, counted round the 16 texts. Order 100 has "İstanbul Işık Sokak"
    // as address, "Öykü öRDEK" as customer and "Ûmran ÛMRAN" as description. Each text is thus
    // stored in three columns, for three different orders.
    for (int k = 0; k < n; ++k) {
        const long key = 100 + k;
        const QString text = QString::fromUtf8(texts[k]);
        named(key, QString::fromUtf8(texts[(k + 5) % n]), k % 2 ? QStringLiteral("T1") : QStringLiteral("T2"));
        // Every third order has a courier, 71 for even k and 72 for odd: k = 3 gives 72 and k = 6
        // gives 71. The others get 0, no courier.
        stored({.sequence = key, .customer = key, .courier = k % 3 ? 0 : 71 + k % 2, .address = text});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Address_Description = ? WHERE ORH_Sequence = ?"),
                     {QString::fromUtf8(texts[(k + 9) % n]), qlonglong(key)});
        // Gives calls 500, 504, 508 and 512 to orders 100, 104, 108 and 112. The first three are
        // changed by these keys further down, so the numbering has to stay in step.
        if (k % 4 == 0)
            call(500 + k, key, QStringLiteral("0532%1'_%").arg(k));
    }
    // Single letters, quotes, wildcards, a term that no text holds and a term of two blanks. No
    // counts are written down: whatever the reference finds is the expectation, even when that is
    // nothing.
    const char* const terms[] = {
        "i",     "I",      "ı",     "İ",    "ş",     "Ş",     "ğ",      "Ü",      "ö",     "ç",     "â",      "Î",
        "û",     "%",      "_",     "'",    "\\",    "\"",    "%5",     "_a",     "işık",  "IŞIK",  "ısparta", "İĞNE",
        "şeker", "dağ",    "üzüm",  "ÖRDEK", "çarşı", "kâğıt", "KAĞIT",  "îmar",   "ûmran", "%50",   "_alt_",  "o'neil",
        "\\ters\\", "\"tırnak\"", "abc", "ABC D", "aynı", "AYNI", "bölge t", "kurye", "şükrü", "ilker", "0532",
        "'_%",   "yok böyle", "  ",
    };
    auto checkAll = [&](const char* when) {
        for (const char* term : terms) {
            SCOPED_TRACE(std::string(when) + ": " + term);
            const QString t = QString::fromUtf8(term);
            // A new list for each term, so rows left from the previous search cannot pass for a
            // result.
            L list(listEnv());
            list.Set_Search_Term(t);
            list.Prepare_Order_List(L::Text_Search);
            EXPECT_EQ(sorted(orders(list)), referenceSearch(db(), t));
        }
    };
    checkAll("saved");

    // The rows the order links to change after it was saved.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ? WHERE CST_Sequence = 101"), {QStringLiteral("Yeni Şirin İsim")});
    // Customer 102 moves from T2 to T1, and the next statement renames T1. Its order must then be
    // found by the new description, although neither statement touches the order's own row.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = 'T1' WHERE CST_Sequence = 102"));
    db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Description = ? WHERE RGN_Code = 'T1'"), {QStringLiteral("Çarşı İçi")});
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Name = ? WHERE EMP_Sequence = 72"), {QStringLiteral("Öykü Kurye")});
    // Order 101 had no courier before. It joins 72 after the renaming, so through the courier it
    // may be found by "Öykü Kurye" and not by the former name.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = 72 WHERE ORH_Sequence = 101"));
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Delivery_Address = ? WHERE ORH_Sequence = 103"), {QStringLiteral("Işıl Sokak")});
    db().execute(QStringLiteral("UPDATE CALLS SET CAL_Telekom_ID = '05559998877' WHERE CAL_Sequence = 500"));
    // The call moves from order 104 to 105, so its number must stop finding the one and start
    // finding the other.
    db().execute(QStringLiteral("UPDATE CALLS SET CAL_Order_Sequence = 105 WHERE CAL_Sequence = 504"));
    call(600, 106, QStringLiteral("0544 İ_%"));
    db().execute(QStringLiteral("DELETE FROM CALLS WHERE CAL_Sequence = 508"));
    // Order 110 stays behind without its customer and loses both the name and the region that came
    // through it. The next statement is the reverse case: order 111 goes and its customer remains.
    db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence = 110"));
    db().execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = 111"));
    checkAll("changed");

    // The changed texts themselves.
    for (const char* term : {"şirin", "çarşı i", "öykü k", "ışıl", "0555999", "0544 i_%"}) {
        SCOPED_TRACE(term);
        L list(listEnv());
        list.Set_Search_Term(QString::fromUtf8(term));
        list.Prepare_Order_List(L::Text_Search);
        // Agreement with the reference would also hold if both found nothing, so each new text has
        // to list at least one order here.
        EXPECT_FALSE(list.rows().empty());
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

TEST_P(OrderListTest, SearchShowsTwoHundredOfManyAndListsAllOnRequest)
{
    {
        // The 757 inserts share one transaction and are committed before the list reads them.
        TransactionScope tx(db());
        for (long k = 1; k <= 523; ++k)
            stored({.sequence = k, .customer = 6, .address = QStringLiteral("Çamlık Yolu")});
        // 17 orders with a second call: 540 joined rows.
        for (long k = 1; k <= 17; ++k) {
            // Call keys 2k and 2k + 1 cannot collide: order 1 gets 2 and 3, order 17 gets 34 and
            // 35. These orders are the oldest matches, below the 523 to 324 shown at first, so
            // their doubled rows come into play when everything is listed: 523 orders, not 540
            // rows.
            call(2 * k, k, QStringLiteral("532000%1").arg(k, 4, 10, QLatin1Char('0')));
            call(2 * k + 1, k, QStringLiteral("533000%1").arg(k, 4, 10, QLatin1Char('0')));
        }
        for (long k = 1001; k <= 1200; ++k)
            stored({.sequence = k, .customer = 6, .address = QStringLiteral("Kavak Yolu")});
        tx.commit();
    }
    L list(listEnv());
    list.Set_Search_Term(QStringLiteral("çamlık"));
    auto prepared = list.Prepare_Order_List(L::Text_Search);
    ASSERT_EQ(list.rows().size(), 200u);
    EXPECT_EQ(list.rows().front().Order, 523);
    EXPECT_EQ(prepared.Selected, 0);
    // The search stops after the 201st order: more than shown, not counted.
    EXPECT_EQ(list.Count_Label(), QStringLiteral("200+ Kayıt Listelendi. Tümünü Listelemek için buraya tıklayın..."));
    EXPECT_TRUE(list.Count_Label_Is_Link());

    // Another term typed meanwhile does not change what "list all" repeats.
    list.Set_Search_Term(QStringLiteral("kavak"));
    // The row count tells the two terms apart: "çamlık" has 523 orders, "kavak" only 200.
    list.Prepare_Order_List(L::List_All);
    EXPECT_EQ(list.rows().size(), 523u);
    EXPECT_EQ(list.Count_Label(), QStringLiteral("523 Kayıt Listelendi."));
    EXPECT_FALSE(list.Count_Label_Is_Link());

    // Exactly as many as shown: all of them, no link.
    list.Prepare_Order_List(L::Text_Search);
    // A new search does take up the term set above. It finds 200 orders and no 201st, so the label
    // has neither the plus sign nor the link.
    EXPECT_EQ(list.rows().size(), 200u);
    EXPECT_EQ(list.Count_Label(), QStringLiteral("200 Kayıt Listelendi."));
    EXPECT_FALSE(list.Count_Label_Is_Link());
}

// Matches spread over every searched column, in most orders for some terms: the list shows
// exactly the newest of what the columns hold, in order, however the search reaches them.
TEST_P(OrderListTest, SearchShowsTheNewestMatchesOfEveryColumnInOrder)
{
    const char* const addresses[] = {"Şeker Sokak", "Işık Cadde", "İŞIK Yolu", "dağ yolu", "Ilgaz çıkmazı"};
    const char* const notes[] = {"ığdır kapısı", "", "şekerci yanı", "Dağ Evi", "", "ŞEKERLİ"};
    const char* const names[] = {"Şükrü Işıkçı", "İlker Dağ", "Ayşe Şekerci", "ığdırlı Gül", "Ali Veli"};
    region(QStringLiteral("T1"), 0, 0, 0);
    region(QStringLiteral("T2"), 0, 0, 0);
    db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Description = ? WHERE RGN_Code = 'T1'"), {QStringLiteral("Çarşı İçi")});
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (71, ?), (72, ?)"),
                 {QStringLiteral("Kurye DAĞLI"), QStringLiteral("Kurye Şekerci")});
    for (long c = 0; c < 5; ++c)
        named(300 + c, QString::fromUtf8(names[c]), c % 2 ? QStringLiteral("T1") : QStringLiteral("T2"));
    // Orders 0 to 620 in one statement (row by row they take long under the sanitiser): the
    // texts of order k chosen by k's remainders, the key appended to the address, a call on
    // every fourth. Order 0 is never listed.
    QVariantList binds;
    // Builds a CASE with one placeholder for each remainder and appends the texts to binds as it
    // goes. Binds are positional, so the calls must be made in the order in which their results
    // stand in the statement: 14 addresses, 6 notes, then the two dates.
    auto cycle = [&binds](int period, const std::function<const char*(int)>& text) {
        QString out = QStringLiteral("CASE n.k % %1").arg(period);
        for (int r = 0; r < period; ++r) {
            out += QStringLiteral(" WHEN %1 THEN ?").arg(r);
            binds << QString::fromUtf8(text(r));
        }
        return out + QStringLiteral(" END");
    };
    // Addresses repeat every 14 orders. Remainders 0 to 4 of 7 choose among the first three; 5 and
    // 6 choose one of the last two by whether r is odd. So r = 5 gives index 4, "Ilgaz çıkmazı",
    // and r = 12 gives index 3, "dağ yolu". "Ilgaz" falls on r = 5 and r = 13, 88 orders in all,
    // which keeps "ılgaz ç" below the limit.
    const QString address = cycle(14, [&](int r) { return addresses[r % 7 < 5 ? r % 7 % 3 : 3 + r % 2]; });
    const QString note = cycle(6, [&](int r) { return notes[r]; });
    binds << date(kDay) << date(kDay);
    // The recursion counts k from 0 to 620. Customers rotate through 300 to 304, and every
    // thirteenth order has a courier: k = 13 gives 72, k = 26 gives 71.
    db().execute(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 620) "
                                "INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Customer, ORH_Delivery_Address, "
                                "ORH_Address_Description, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, "
                                "ORH_Target_Hour, ORH_Target_Minute, ORH_Porter_Employee, ORH_Grand_Total, "
                                "ORH_Total_Collected, ORH_Total_Pieces, ORH_MDP_Group, ORH_Voucher_Sequence, ORH_Stock_Fiche) "
                                "SELECT n.k, 3, 0, 300 + n.k % 5, ")
                     + address + QStringLiteral(" || ' ' || CAST(n.k AS VARCHAR(10)), ") + note
                     + QStringLiteral(", ?, 12, 0, ?, 13, 0, CASE WHEN n.k % 13 = 0 THEN 71 + n.k % 2 ELSE 0 END, "
                                      "0, 0, 0, 0, 0, 0 FROM n"),
                 binds);
    // The call key is the order key plus one, so order 0 gets call 1 and not 0. The number ends in
    // the order key: "0532 4" finds order 4, orders 40, 44 and 48, and every fourth from 400 to
    // 496, 29 in all.
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Telekom_ID, CAL_Call_Type) "
                                "SELECT ORH_Sequence + 1, ORH_Sequence, '0532 ' || CAST(ORH_Sequence AS VARCHAR(10)), 1 "
                                "FROM ORDERS_H WHERE ORH_Sequence % 4 = 0"));
    // Which side of the limit a term falls on follows from the remainders. For "ığdır", 103 orders
    // have the note (k divisible by 6), 124 have the customer (k % 5 is 3) and 21 have both: 103 +
    // 124 - 21 = 206.
    struct Case {
        const char* term;
        bool many; // more than the list shows
    } cases[] = {
        {"şeker", true},    // addresses, notes, names and a courier
        {"IŞIK", true},     // "Işık" and "İŞIK" fold apart: dotless only
        {"işık", false},    // dotted only
        {"ığdır", true},    // notes and names: 206, just over the limit
        {"dağ", true},      // addresses, notes, names, a courier
        {"çarşı i", true},  // a region
        {"ğ", true},        // one letter, and two
        {"İ", true},
        {"ış", true},
        {"Ş", true},
        {"0532 4", false},  // callers
        {"ılgaz ç", false}, // a few addresses
        {"ilgaz", false},   // nothing: "Ilgaz" holds a dotless I
        {"lı ", false},
        {"yok böyle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const QString t = QString::fromUtf8(c.term);
        std::vector<long> all = referenceSearch(db(), t);
        // The reference is in ascending order, so it is turned round to match the list before the
        // newest are cut off.
        std::reverse(all.begin(), all.end());
        // Checks the test data, not the list. If a term marked many no longer passed kShownLimit,
        // the cut and the link would go untested without anyone noticing.
        ASSERT_EQ(all.size() > size_t(L::kShownLimit), c.many);
        const std::vector<long> newest(all.begin(), all.begin() + std::min(all.size(), size_t(L::kShownLimit)));
        L list(listEnv());
        list.Set_Search_Term(t);
        list.Prepare_Order_List(L::Text_Search);
        EXPECT_EQ(orders(list), newest);
        EXPECT_EQ(list.Count_Label_Is_Link(), c.many);
        // Repeating the request on the same list must bring back the orders cut off before, in the
        // same falling order and without doubles.
        list.Prepare_Order_List(L::List_All);
        EXPECT_EQ(orders(list), all);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

TEST_P(OrderListTest, AdvancedCriteriaAreBoundAndCombined)
{
    named(21, QStringLiteral("Ayşe"));
    stored({.sequence = 1, .customer = 21, .action = kDay.addDays(-2), .type = 0, .status = 8, .courier = 3});
    stored({.sequence = 2, .customer = 21, .action = kDay, .type = 3, .status = 0});
    stored({.sequence = 3, .customer = 6, .action = kDay, .target = kDay.addDays(3), .type = 4, .status = 8});
    call(1, 2, QStringLiteral("0'532"));
    call(2, 3, QStringLiteral("5329998877"));

    using C = L::Criteria;
    auto make = [&](std::initializer_list<C::Index> used) {
        // All the values are filled in, but only the marked criteria are in use. An unmarked value
        // must not narrow the result: Action_Date alone finds order 2, although its courier, type
        // and status all differ from the values set here.
        C c;
        for (C::Index i : used)
            c.Use[i] = true;
        // Both ends count. Orders of 9 and 10 May leave out order 1, taken on the 8th, and keep 2
        // and 3 from the last day. Targets of 12 to 14 May take in only order 3, due on the 13th.
        c.Action_From = kDay.addDays(-1);
        c.Action_To = kDay;
        c.Target_From = kDay.addDays(2);
        c.Target_To = kDay.addDays(4);
        c.Customer_Sequence = 21;
        c.Courier_Sequence = 3;
        // Written into the statement as text, the apostrophe would end the quoted string. As a
        // bound value it simply finds order 2.
        c.Caller_Id = QStringLiteral("0'532");
        c.Type = 4;
        c.Status = 8;
        return c;
    };
    // Criteria used together must all hold: status 8 alone gives orders 1 and 3, and customer 21
    // added to it leaves only order 1.
    struct Case {
        C criteria;
        std::vector<long> found;
    } cases[] = {
        {make({C::Action_Date}), {2, 3}},
        {make({C::Target_Date}), {3}},
        {make({C::Customer}), {1, 2}},
        {make({C::Courier}), {1}},
        {make({C::Caller_Number}), {2}},
        {make({C::Order_Type}), {3}},
        {make({C::Order_Status}), {1, 3}},
        {make({C::Customer, C::Order_Status}), {1}},
        {make({C::Action_Date, C::Order_Status, C::Order_Type}), {3}},
    };
    for (const Case& c : cases) {
        L list(listEnv());
        list.Set_Criteria(c.criteria);
        list.Prepare_Order_List(L::Advanced_Search);
        EXPECT_EQ(sorted(orders(list)), c.found);
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

// ---- Rows ------------------------------------------------------------------------------------

TEST_P(OrderListTest, RowsReadAsTheColumnsShowThem)
{
    // The group here and the customer name below are stored with trailing blanks, which must be
    // gone from the row texts.
    db().execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description) VALUES (4, 'Kuzey Hattı  ')"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Müşteri 5   ' WHERE CST_Sequence = 5"));
    stored({.sequence = 1, .customer = 5, .hour = 9, .minute = 5, .status = 3, .courier = 3, .total = "1234.5",
            .collected = "200", .pieces = 7});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_MDP_Group = 4 WHERE ORH_Sequence = 1"));
    call(1, 1, QStringLiteral("5321234567"));
    stored({.sequence = 2, .customer = 6, .action = QDate(2026, 5, 2), .hour = 23, .minute = 59, .type = 8,
            .courier = 0, .total = "10"});
    stored({.sequence = 3, .customer = 6, .type = 9, .total = "0", .collected = "1500.255"});
    call(2, 3, QStringLiteral("2125556677"));
    stored({.sequence = 4, .customer = 777, .status = 9});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = -3 WHERE ORH_Sequence = 4"));

    L list(listEnv());
    // A day passed with the request takes the place of the clock's day, and 20 April has no
    // orders. The next request passes none and goes by the clock again, so its 30 days reach order
    // 2 of 2 May.
    list.Prepare_Order_List(L::Today, kDay.addDays(-20));
    ASSERT_TRUE(list.rows().empty());
    list.Prepare_Order_List(L::Last_30_Days);
    ASSERT_EQ(orders(list), (std::vector<long>{4, 3, 2, 1}));
    using T = std::array<QString, L::kColumnCount>;
    // Rows run by falling key, so r[3] is order 1 and r[0] is order 4.
    const auto& r = list.rows();
    // The last column is the total less what was collected: 1234.50 - 200 = 1034.50. "Bugün"
    // stands in for the date because the order is of the clock's day; order 2 below shows its
    // date.
    EXPECT_EQ(r[3].Texts, (T{QStringLiteral("Bugün-   09:05"), QStringLiteral("1"), QStringLiteral("Yolda"),
                            QStringLiteral("532 123 45 67"), QStringLiteral("Müşteri 5"), QStringLiteral("Bölge R1"),
                            QStringLiteral("Kuzey Hattı"), QStringLiteral("Kurye 3"), QStringLiteral("1.234,50"),
                            QStringLiteral("1.034,50")}));
    EXPECT_EQ(r[3].Status, 3);
    EXPECT_EQ(r[2].Texts[0], QStringLiteral("02.05.2026   23:59"));
    // Order 2 has no call, and its type 8 supplies the text of the column. Order 3, of type 9,
    // keeps its caller's number and has "(ivr)" added.
    EXPECT_EQ(r[2].Texts[3], QStringLiteral("(WEB App.)"));
    EXPECT_EQ(r[2].Texts[7], QString());
    EXPECT_EQ(r[1].Texts[3], QStringLiteral("212 555 66 77 (ivr)"));
    EXPECT_EQ(r[1].Texts[8], QStringLiteral("0,00"));
    EXPECT_EQ(r[1].Texts[9], QStringLiteral("-1.500,26")); // half away from zero
    // A customer that no longer exists and a courier key below 1 leave their columns empty.
    EXPECT_EQ(r[0].Texts[4], QString());
    EXPECT_EQ(r[0].Texts[5], QString());
    EXPECT_EQ(r[0].Texts[7], QString());
    EXPECT_EQ(r[0].Texts[2], QStringLiteral("İptal"));

    // Scanning pieces: pieces, then the total; the target list shows the promised time.
    auto env = listEnv();
    // Set before the second list is built, on an environment of its own. Columns 8 and 9 then hold
    // the 7 pieces and the total, where the first list had the total and the balance.
    env.Scan_Pieces = true;
    L pieces(env);
    pieces.Select_Order_List_Type(L::kTargetTimeList);
    pieces.Prepare_Order_List(L::Today);
    ASSERT_EQ(pieces.Row_Of(1), 3);
    EXPECT_EQ(pieces.rows()[3].Texts[0], QStringLiteral("Bugün-   13:00"));
    EXPECT_EQ(pieces.rows()[3].Texts[8], QStringLiteral("7"));
    EXPECT_EQ(pieces.rows()[3].Texts[9], QStringLiteral("1.234,50"));
    EXPECT_EQ(L::Column_Headers(L::kTargetTimeList, true)[0], QStringLiteral("Hedef Teslim Zamanı"));
    EXPECT_EQ(L::Column_Headers(L::kOrderTimeList, true)[8], QStringLiteral("Adet"));
    EXPECT_EQ(L::Column_Headers(L::kOrderTimeList, false)[9], QStringLiteral("Bakiye"));
}

TEST_P(OrderListTest, AnOrderWithTwoCallsShowsOneRow)
{
    stored({.sequence = 1});
    stored({.sequence = 2});
    call(1, 1, QStringLiteral("5321234567"));
    call(2, 1, QStringLiteral("5327654321"));
    // The join with the calls yields three rows, two of them for order 1. Both the rows and the
    // count in the label must come to two.
    L list(listEnv());
    list.Prepare_Order_List(L::Today);
    EXPECT_EQ(orders(list), (std::vector<long>{2, 1}));
    EXPECT_EQ(list.Count_Label(), QStringLiteral("2 Kayıt Listelendi."));
}

TEST_P(OrderListTest, NothingListedClearsTheSelection)
{
    L list(listEnv());
    const auto p = list.Prepare_Order_List(L::Today);
    EXPECT_EQ(p.Selected, -1);
    EXPECT_EQ(list.Current_Row(), -1);
    EXPECT_EQ(list.Count_Label(), QStringLiteral(" Hiç bir kayıt listelenmedi."));
}

TEST_P(OrderListTest, FailingStatementIsLoggedAndListsNothing)
{
    stored({.sequence = 1});
    // The list's statement needs this table for the group column, so the database refuses it while
    // the connection itself is still up. That is a different failure from a closed connection,
    // with the same outcome for the user.
    db().execute(QStringLiteral("DROP TABLE MDGROUPS"));
    L list(listEnv());
    list.Prepare_Order_List(L::Today);
    EXPECT_TRUE(list.rows().empty());
    // Said as a failure, never as a list without orders.
    EXPECT_TRUE(list.Count_Label_Is_Failure());
    EXPECT_EQ(list.Count_Label(), QStringLiteral("Liste okunamadı."));
    EXPECT_FALSE(list.Count_Label_Detail().isEmpty());
    ASSERT_EQ(logged.size(), 1);
    // The separator comes from the log lambda in listEnv(), which joins the place and the text, so
    // a change there has to be followed here.
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Prepare_Order_List() : ")));
}

// ---- Locating ----------------------------------------------------------------------------------

TEST_P(OrderListTest, LocatingListsTheOrdersDayOrSelectsAListedRow)
{
    stored({.sequence = 1, .action = kDay.addDays(-3)});
    stored({.sequence = 2, .action = kDay.addDays(-3)});
    stored({.sequence = 3});
    stored({.sequence = 4});
    L list(listEnv());
    list.Select_Order_List_Type(L::kTargetTimeList);
    // The last argument is the order to find. It is not listed yet, so its whole day is read: 7
    // May holds orders 1 and 2, and order 1 lands in row 1. The day is the one the order was
    // taken, so the list also changes from target time to order time.
    auto p = list.Prepare_Order_List(L::Locate_Order, {}, {}, 1);
    EXPECT_TRUE(p.Reloaded);
    EXPECT_EQ(orders(list), (std::vector<long>{2, 1}));
    EXPECT_EQ(p.Selected, 1);
    EXPECT_EQ(list.List_Kind(), L::kOrderTimeList);

    // The kind is still order time, so today means orders 4 and 3. By target time all four would
    // be listed, since all are due on kDay.
    list.Prepare_Order_List(L::Today);
    // Already listed: the rows stay, the row is selected and the label counts the rows.
    p = list.Prepare_Order_List(L::Locate_Order, {}, {}, 3);
    EXPECT_FALSE(p.Reloaded);
    EXPECT_EQ(p.Selected, 1);
    EXPECT_EQ(list.Current_Row(), 1);
    EXPECT_EQ(list.Loaded_Row(), 1);
    EXPECT_EQ(list.Count_Label(), QStringLiteral("2 Kayıt Listelendi."));

    // An order that does not exist lists nothing.
    p = list.Prepare_Order_List(L::Locate_Order, {}, {}, 99);
    EXPECT_TRUE(list.rows().empty());
    EXPECT_EQ(p.Selected, -1);
}

TEST_P(OrderListTest, ChangingTheKindRunsTheLastRequestAgain)
{
    // For today each order fits just one kind: order 1 is taken today and due tomorrow, order 2
    // was taken yesterday and is due today.
    stored({.sequence = 1, .action = kDay, .target = kDay.addDays(1)});
    stored({.sequence = 2, .action = kDay.addDays(-1), .target = kDay});
    L list(listEnv());
    EXPECT_FALSE(list.Select_Order_List_Type(L::kOrderTimeList)); // nothing prepared yet
    list.Prepare_Order_List(L::Today);
    EXPECT_EQ(orders(list), std::vector<long>{1});
    // True tells the caller that there is a request to repeat. Rerun_Last_Request() then runs it
    // with the new kind, without being told again that it was for today.
    ASSERT_TRUE(list.Select_Order_List_Type(L::kTargetTimeList));
    list.Rerun_Last_Request();
    EXPECT_EQ(orders(list), std::vector<long>{2});
    EXPECT_EQ(L::List_Label(list.List_Kind()), QStringLiteral("Hedef Teslim Listesi"));
}

// ---- Keeping in step ---------------------------------------------------------------------------

TEST_P(OrderListTest, RemovingARowSelectsANeighbour)
{
    struct Case {
        int rows;
        int removed;
        int next;
    } cases[] = {
        {2, 0, 0}, // the first of two leaves the other selected
        {2, 1, 0},
        {3, 1, 1},
        {3, 2, 1},
        {1, 0, -1},
    };
    for (const Case& c : cases) {
        // Keys start again at 1 in each case, so the orders of the previous case have to go first.
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        for (int k = 1; k <= c.rows; ++k)
            stored({.sequence = k});
        L list(listEnv());
        list.Prepare_Order_List(L::Today);
        // Has to be read before the removal. Rows behind the removed one move up by one, so the
        // row that ends up at next was at next + 1, unless it stood in front. Of rows 3, 2, 1,
        // removing row 1 leaves order 1 at row 1, from old row 2; removing row 2 leaves order 2 at
        // row 1, where it already was.
        const long survivor = c.next >= 0 ? list.rows()[size_t(c.next < c.removed ? c.next : c.next + 1)].Order : -1;
        EXPECT_EQ(list.Remove_Order_Node(c.removed), c.next) << c.rows << " rows, removed " << c.removed;
        EXPECT_EQ(list.Current_Row(), c.next);
        if (c.next >= 0)
            EXPECT_EQ(list.rows()[size_t(c.next)].Order, survivor);
    }
}

TEST_P(OrderListTest, AddedAndRefreshedRowsFollowTheDatabase)
{
    stored({.sequence = 1, .customer = 6});
    stored({.sequence = 3, .customer = 5});
    L list(listEnv());
    list.Prepare_Order_List(L::Today);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 1"));
    // The result is the refreshed row: the orders stand as 3, 1, so order 1 is in row 1. A key
    // that is not listed gives -1.
    EXPECT_EQ(list.Update_Single_Order_Node_With_Sequence(1), 1);
    EXPECT_EQ(list.rows()[1].Texts[2], QStringLiteral("Teslim Edildi"));
    EXPECT_EQ(list.Update_Single_Order_Node_With_Sequence(77), -1);

    EXPECT_EQ(list.Count_Label(), QStringLiteral("2 Kayıt Listelendi."));
    stored({.sequence = 2, .customer = 5});
    EXPECT_EQ(list.Add_Order_Node(2), 2); // at the end without sorting
    // No such order exists, so nothing is added and the count below stays at 3.
    EXPECT_EQ(list.Add_Order_Node(99), -1);
    // A saved order joining the list is counted.
    EXPECT_EQ(list.Count_Label(), QStringLiteral("3 Kayıt Listelendi."));

    // Sorting by customer, then descending; an added row takes its sorted place.
    list.Set_Current_Row(0);
    // The rows stood as 3, 1, 2. Orders 3 and 2 share a customer and keep their order in both
    // directions, so the second sort moves order 1 to the front without turning the pair round.
    list.Sort_By_Column(4);
    EXPECT_EQ(orders(list), (std::vector<long>{3, 2, 1}));
    EXPECT_EQ(list.Current_Row(), 0); // order 3 stays current
    list.Sort_By_Column(4);
    EXPECT_EQ(orders(list), (std::vector<long>{1, 3, 2}));
    EXPECT_EQ(list.Current_Row(), 1);
    stored({.sequence = 4, .customer = 6});
    // Order 4 has the same customer as order 1 and goes in behind it, at row 1. That pushes the
    // current order 3 from row 1 to row 2: the selection follows the order, not the row number.
    EXPECT_EQ(list.Add_Order_Node(4), 1);
    EXPECT_EQ(list.Current_Row(), 2);
}

// GoogleTest runs TEST_P bodies only for parameters a suite is instantiated with, here the engines
// that GetParam() returns, so another suite added to these tests needs such a line too.
ORDOLIN_ENGINE_TESTS(OrderListTest);

} // namespace

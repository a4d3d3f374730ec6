/*
 * Tests what a handheld terminal gets for its requests, from single page builders up to whole
 * exchanges. The first tests call the key parsers, decoders and page builders directly with
 * hand-made lounges, items and units. The rest take the database engine as their parameter: a test
 * logs in through /CHECKLOGIN, passes the cookie with later requests and checks the page, the log
 * or the rows left behind. The server works on the fixture's own floor, item tree, units and
 * clock, so a test changes these between requests; tables have to be stored and loaded before a
 * page key can name them.
 */
#include "EndBackend.h"
#include "FileLockHolders.h"
#include "Gunzip.h"
#include "HandheldFixture.h"
#include "HandheldLogin.h"
#include "HandheldPages.h"
#include "ModuleTerminalServer.h"
#include "PasswordHash.h"
#include "Regional.h"
#include "SqlErrors.h"
#include "TerminalHttpServer.h"
#include "TerminalServerLog.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// A page key is a position written as exactly three digits, so a parser gives back an index into
// the loaded list, or -1. Signs, blanks, letters and other lengths are refused rather than read as
// a number.
TEST(HandheldKeys, DigitsInRangeOnly)
{
    // With three users the last valid position is 2: "002" gives 2 and "003", one past the end,
    // gives -1. "01" and "0001" fail on their length.
    EXPECT_EQ(HandheldPages::User_Key(QStringLiteral("002"), 3), 2);
    for (const char* bad : {"1a2", "003", "-01", "01", "0001", "", " 01"})
        EXPECT_EQ(HandheldPages::User_Key(QString::fromLatin1(bad), 3), -1) << bad;

    // Last_Table_Index is the last valid position, not a count: with 11, "001.011" is accepted and
    // "001.012" refused. Lounge 0 is left unset here, so "000.000" names no table.
    ModuleLounges::Lounges lounges;
    lounges[1].Code = QStringLiteral("002");
    lounges[1].Last_Table_Index = 11;
    EXPECT_EQ(HandheldPages::Table_Key(QStringLiteral("001.011"), lounges), std::make_pair(1, 11));
    for (const char* bad : {"001.012", "000.000", "009.000", "001,001", "1.1", "001.01x", "008.000"})
        EXPECT_EQ(HandheldPages::Table_Key(QString::fromLatin1(bad), lounges), std::make_pair(-1, -1)) << bad;

    // Category 1 has three items, so "001.002" is its last one. Category 0 exists but is empty,
    // which makes "000.000" invalid, and "002.000" is past the two categories.
    ModuleItemTree::Item_Tree tree;
    tree.Categories.resize(2);
    tree.Categories[1].Items.resize(3);
    EXPECT_EQ(HandheldPages::Item_Key(QStringLiteral("001.002"), tree), std::make_pair(1, 2));
    for (const char* bad : {"001.003", "000.000", "002.000", "001-001", "01.001", "001.0a1", ""})
        EXPECT_EQ(HandheldPages::Item_Key(QString::fromLatin1(bad), tree), std::make_pair(-1, -1)) << bad;
}

// Text set into a script string needs other escapes than text set into HTML; both are checked
// here.
TEST(HandheldPagesText, EscapesWhatItEmbeds)
{
    const QString reply = HandheldPages::Login_Reply(QStringLiteral("a'\"<b>ş"), 4, {});
    EXPECT_TRUE(reply.contains(QStringLiteral("setCookie('username','a\\u0027\\u0022\\u003cb\\u003e\\u015f','004');")))
        << reply.toStdString();
    // The ampersands that the escaping itself adds must not be escaped again: < becomes &lt; and
    // not &amp;lt;, while the & of the input becomes &amp;.
    EXPECT_EQ(HandheldPages::Html_Escape(QStringLiteral("<a href='x'>&\"")),
              QStringLiteral("&lt;a href=&#39;x&#39;&gt;&amp;&quot;"));
}

// Form values arrive percent-encoded in windows-1254, one byte a letter, not in UTF-8.
TEST(HandheldLoginValues, DecodedAsTheCodePage)
{
    struct Case {
        const char* raw;
        QString decoded;
    };
    // FE is ş and DD is İ in that code page. A plus stands for a blank, and %2B for a real plus. A
    // percent sign without two hex digits after it stays as typed, so "50%" and "%zz1" come back
    // unchanged.
    const Case cases[] = {
        {"Ay%FEe", QStringLiteral("Ayşe")},
        {"%DDpek+Kara", QStringLiteral("İpek Kara")},
        {"a%2Bb%26", QStringLiteral("a+b&")},
        {"50%", QStringLiteral("50%")},
        {"%zz1", QStringLiteral("%zz1")},
        {"", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandheldLogin::Decode_Form_Value(QString::fromLatin1(c.raw)), c.decoded) << c.raw;
}

// The reply is a list of lines, each ended by a carriage return: first one summary per lounge,
// then one line per table with its key, its open order and its total.
TEST(HandheldStatuses, LoungeSummaryPlainAndEncoded)
{
    ModuleLounges::Lounges lounges;
    lounges[0].Code = QStringLiteral("001");
    lounges[0].Last_Table_Index = 11;
    // -1 stands for a table without an open order. Tables 2, 5 and 11 get one below, so the lounge
    // counts 3 open and 9 free.
    for (int t = 0; t < 12; ++t)
        lounges[0].Tables[size_t(t)].Active_Order = -1;
    lounges[0].Tables[2].Active_Order = 41;
    lounges[0].Tables[2].Grand_Total = Money::fromString(QStringLiteral("12.50"));
    lounges[0].Tables[5].Active_Order = 42;
    lounges[0].Tables[11].Active_Order = 43;
    // Indexes 1 and 2 are left unset and get no line. This lounge still keeps its own index in the
    // table key, 003.000, and does not move up to 001.
    lounges[3].Code = QStringLiteral("004");
    lounges[3].Last_Table_Index = 0;
    const QStringList lines = HandheldPages::Table_Statuses(lounges).split(QLatin1Char('\r'));
    // Two summaries and 12 + 1 tables, then the empty string that the split leaves after the last
    // carriage return.
    ASSERT_EQ(lines.size(), 2 + 13 + 1);
    // The words are percent-encoded as UTF-8 here: ç is C3 A7, ı is C4 B1 and ş is C5 9F. A lounge
    // with no open order, as in the next line, shows just its number of tables.
    EXPECT_EQ(lines[0], QStringLiteral("001\tToplam 12 masa , 3 a%C3%A7%C4%B1k , 9 bo%C5%9F"));
    EXPECT_EQ(lines[1], QStringLiteral("004\tToplam 1 masa"));
    EXPECT_EQ(lines[2], QStringLiteral("000.000\t-1\t") + HandheldPages::Amount_Text(Money()));
    EXPECT_EQ(lines[4], QStringLiteral("000.002\t41\t") + HandheldPages::Amount_Text(Money::fromString(QStringLiteral("12.50"))));
    EXPECT_EQ(lines[14], QStringLiteral("003.000\t-1\t") + HandheldPages::Amount_Text(Money()));
}

// Two kinds of id are on the page: a lounge's summary is named by its code, X.003, and a table's
// tile by positions, T.002.004. The code 003 belongs to position 2.
TEST(HandheldTablesPage, SummaryTilesAndEscapes)
{
    ModuleLounges::Lounges lounges;
    lounges[2].Code = QStringLiteral("003");
    lounges[2].Description = QStringLiteral("Bahçe <üst>");
    lounges[2].Last_Table_Index = 11;
    for (int t = 0; t < 12; ++t)
        lounges[2].Tables[size_t(t)].Description = QStringLiteral("M%1").arg(t + 1);
    // Positions 0, 4 and 9 get orders 50, 54 and 59: 3 of the 12 tables are open and 9 free.
    for (int t : {0, 4, 9})
        lounges[2].Tables[size_t(t)].Active_Order = 50 + t;
    lounges[5].Code = QStringLiteral("006");
    lounges[5].Last_Table_Index = 1;
    const QString page = HandheldPages::Tables_Page(7, QStringLiteral("Ali & Veli"), QStringLiteral("10.0.0.9"),
                                                    lounges, QStringLiteral("<script src='s.js'></script>"));
    EXPECT_TRUE(page.contains(QStringLiteral("<div id='X.003'>Toplam 12 masa , 3 açık , 9 boş </div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div id='X.006'>Toplam 2 masa </div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Bahçe &lt;üst&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("Ali &amp; Veli")));
    // The user's index 7 is written as the key 007 in the links. An open table's tile is
    // highlighted, and its link carries PEEKORDER=1, which asks for the stored order to be loaded.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<a href='/ORDEREDIT?USER=007&TABLE=002.004&PEEKORDER=1'><div class='table hilight' id='T.002.004'>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div class='table' id='T.002.005'>")));
    // The last table is at position 11; a tile 012 would mean that the page ran past
    // Last_Table_Index.
    EXPECT_FALSE(page.contains(QStringLiteral("T.002.012")));
    EXPECT_EQ(page.count(QStringLiteral("class='table hilight'")), 3);
    EXPECT_TRUE(page.contains(QStringLiteral("/LOGOUTME?USER=007")));
}

// One item is shown with three kinds of unit, since the unit decides what the waiter can enter: a
// whole count, a weight or a portion button.
TEST(HandheldItemPage, QuantityPortionsAndOptions)
{
    ModuleItemTree::Tree_Item item;
    item.Sequence = 12;
    item.Description = QStringLiteral("Döner <büyük>");
    item.Prices[0] = Money::fromString(QStringLiteral("10"));
    item.Prices[1] = Money::fromString(QStringLiteral("15"));
    HandheldPages::Footer_Data footer;
    footer.Table_Description = QStringLiteral("M4");
    footer.User_Name = QStringLiteral("ali");

    // The three flags go to the unit below. mustHold and mustNotHold are pieces of the page that
    // tell the kinds of input apart.
    struct Case {
        const char* name;
        bool range, buttons, depending;
        bool withOptions;
        QString mustHold;
        QString mustNotHold;
    };
    // The plain unit takes a count from 1 to 10, the weight a field with three decimals, and the
    // portions a row of buttons with "Bir" chosen at first. The number in PB.1 is the button's
    // position, while data-v is its value.
    const Case cases[] = {
        {"plain", false, false, false, false, QStringLiteral("value='1' min='1' max='10'"), QStringLiteral("PB.")},
        {"weight", true, false, false, false, QStringLiteral("class='itemquantityfield2' value='1.000'"),
         QStringLiteral("SetQuantity")},
        {"portions", false, true, true, true, QStringLiteral("<div id='PB.1' class='portion selected'"
                                                             " onclick='SelectPortion(1);' data-v='1'>Bir</div>"),
         QStringLiteral("SEÇİLEBİLİR ÖZELLİK YOK")},
    };
    for (const Case& c : cases) {
        ModuleLocalization::Unit_Record unit;
        unit.DESC = QStringLiteral("Porsiyon");
        unit.Is_Range = c.range;
        unit.Has_Buttons = c.buttons;
        unit.Depending_Price = c.depending;
        unit.Buttons = {{QStringLiteral("Yarım"), 0.5}, {QStringLiteral("Bir"), 1}, {QStringLiteral("Bir buçuk"), 1.5},
                        {QStringLiteral("Duble"), 2}};
        // A unit not written as a range lists its portions.
        if (!c.range) {
            // Both bounds get the same -999, and the values 0.5, 1, 1.5 and 2 go to Range_Values.
            // The plain case gets them too, but with Has_Buttons false the page must draw no
            // portion button.
            unit.Range_Low = unit.Range_High = -999;
            for (size_t k = 0; k < unit.Buttons.size(); ++k)
                unit.Range_Values[k] = unit.Buttons[k].VALUE;
        }
        // The cases share one item, so the options of an earlier case are cleared first.
        item.Properties.clear();
        // Three options: one with an amount, one whose 0 must leave its span empty, and one that
        // is shown as a reduction, "(-) %10".
        if (c.withOptions)
            item.Properties = {{QStringLiteral("Acılı"), 1, 2.5f}, {QStringLiteral("Soğansız"), 0, 0},
                               {QStringLiteral("İndirim"), 4, 10}};
        // The three keys are those of the item, the user and the table. The way back to the items,
        // ReturnToItems, needs the last two, so they have to reach the page's script unchanged.
        const QString page = HandheldPages::Item_Page(QStringLiteral("003.002"), QStringLiteral("001"),
                                                      QStringLiteral("000.004"), item, unit, footer, {});
        EXPECT_TRUE(page.contains(c.mustHold)) << c.name;
        EXPECT_FALSE(page.contains(c.mustNotHold)) << c.name;
        EXPECT_TRUE(page.contains(QStringLiteral("Döner &lt;büyük&gt;"))) << c.name;
        EXPECT_TRUE(page.contains(QStringLiteral("<div id='ItemCodeBuffer' style='display:none;'>003.002</div>")));
        EXPECT_TRUE(page.contains(QStringLiteral("ReturnToItems(1,\"000.004\",\"001\");")));
        // The footer data has no order number, so the page says that no bill is open yet.
        EXPECT_TRUE(page.contains(QStringLiteral("--</div>")) && page.contains(QStringLiteral("Henüz Adisyon Açılmadı")));
        // With Depending_Price the second price, 15, is shown; in the other two cases it is the
        // first, 10.
        const QString price = HandheldPages::Amount_Text(item.Prices[c.depending ? 1 : 0]) + QStringLiteral(" / Porsiyon");
        EXPECT_TRUE(page.contains(price)) << c.name;
        // Its footers are those of the other order pages: pictures at the line's height.
        EXPECT_TRUE(page.contains(QStringLiteral(".footer1 img,.footer2 img{width:28px;height:28px;"))) << c.name;
        if (c.withOptions) {
            EXPECT_EQ(page.count(QStringLiteral("class='property'")), 3);
            EXPECT_TRUE(page.contains(QStringLiteral("Soğansız<span></span>")));
            EXPECT_TRUE(page.contains(QStringLiteral("<br/> (-) %10")));
            // The pattern has no closing quote, so the chosen button, whose class is 'portion
            // selected', counts among the four.
            EXPECT_EQ(page.count(QStringLiteral("class='portion")), 4);
            // The append carries the button's value, which the script reads from here.
            EXPECT_TRUE(page.contains(QStringLiteral("SelectPortion(2);' data-v='1.5'>Bir buçuk</div>")));
        }
    }
}

// Item 7 at 40, 55 with buttons.
ModuleItemTree::Tree_Item Soup(const QString& code, const QString& description)
{
    // Unit keeps its default. A test that wants the price of a portion unit sets Unit to 1 on its
    // copy.
    ModuleItemTree::Tree_Item soup;
    soup.Sequence = 7;
    soup.User_Code = code;
    soup.Description = description;
    soup.Prices[0] = Money::fromString(QStringLiteral("40"));
    soup.Prices[1] = Money::fromString(QStringLiteral("55"));
    return soup;
}

// The page's bytes as a client reads them off the wire: the parts in turn, decoded when gzip.
QByteArray Wire_Body(const TerminalHttpServer::Page_Reply& reply)
{
    // The parts are pieces of one body and, with gzip, of one stream: they are joined in order
    // before decoding, as a piece need not decode by itself. A body that fails to decode comes
    // back as "not gzip", which equals no expected page.
    QByteArray joined = reply.bytes;
    for (const QByteArray& part : reply.parts)
        joined += part;
    QByteArray decoded;
    if (reply.gzip && !Gunzip(joined, &decoded))
        return "not gzip";
    return reply.gzip ? decoded : joined;
}

// The unit decides which of its two prices an item's tile shows, so the same soup stands twice in
// the first category, once with each unit.
TEST(HandheldOrderEditPage, CategoriesFoldedWithTheirItems)
{
    ModuleItemTree::Item_Tree tree;
    tree.Categories.resize(2);
    tree.Categories[0].Description = QStringLiteral("Çorbalar");
    tree.Categories[1].Description = QStringLiteral("Izgara & Döner");
    const ModuleItemTree::Tree_Item soup = Soup(QStringLiteral("C1"), QStringLiteral("Mercimek"));
    tree.Categories[0].Items = {soup, soup};
    tree.Categories[0].Items[1].Unit = 1;
    // Unit 1 has its portions 0.5 and 1 listed, so its tile shows the second price, 55. Unit 0 has
    // buttons as well but is marked as a range below, and its tile shows the first price, 40.
    std::vector<ModuleLocalization::Unit_Record> units(2);
    units[0].DESC = QStringLiteral("Adet");
    units[1].DESC = QStringLiteral("Porsiyon");
    units[1].Has_Buttons = true;
    units[1].Range_Low = units[1].Range_High = -999;
    units[1].Range_Values[0] = 0.5;
    units[1].Range_Values[1] = 1;
    // Quick buttons of a unit written as a range are counts: its price is still the first.
    units[0].Is_Range = true;
    units[0].Has_Buttons = true;
    HandheldPages::Footer_Data footer;
    // The two flags become the two arguments of AlertBasketChanged: the basket has unsent changes,
    // so 1, and no message about added items is due, so 0.
    const QString page = HandheldPages::Order_Edit_Page(QStringLiteral("002"), QStringLiteral("001.003"), true, false,
                                                        tree, units, footer, {});
    EXPECT_TRUE(page.contains(QStringLiteral("AlertBasketChanged(1,0,\"Ürün(ler) adisyona eklendi...\");")));
    // With unsent changes the way out goes through a question. Its target carries CLRBASKET with
    // this table's key, by which the tables page knows whose basket to drop.
    EXPECT_TRUE(page.contains(QStringLiteral("ShowQueryExit(1,\"/TABLESELECT?USER=002&CLRBASKET=001.003\" );")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div id='X.000'>Toplam 2 ürün </div>")));
    // An empty category still gets its heading, with a count of 0.
    EXPECT_TRUE(page.contains(QStringLiteral("<div id='X.001'>Toplam 0 ürün </div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Izgara &amp; Döner")));
    // Both categories start folded, hence two hidden blocks.
    EXPECT_EQ(page.count(QStringLiteral("style='display:none;; width:100%;'")), 2);
    // The item's key comes first, then the user's and the table's. The item is 000.001, the second
    // soup of the first category.
    EXPECT_TRUE(page.contains(QStringLiteral("onclick='OpenItemPage(\"000.001\",\"002\",\"001.003\");'")));
    // The picture's name holds the item's sequence, 7, filled up to six digits.
    EXPECT_TRUE(page.contains(QStringLiteral("TvtRes-Item-000007.PNG")));
    // A portion unit shows the price of its second portion, as it is charged.
    EXPECT_TRUE(page.contains(HandheldPages::Amount_Text(soup.Prices[0]) + QStringLiteral("</strong> / Adet")));
    EXPECT_TRUE(page.contains(HandheldPages::Amount_Text(soup.Prices[1]) + QStringLiteral("</strong> / Porsiyon")));
}

// The customer is shown as code and name while the record type is 0. With type 1 the same code and
// name are still set, yet the footer says that no customer was chosen.
TEST(HandheldFooters, OrderAndCustomer)
{
    HandheldPages::Footer_Data f;
    f.Active_Order = 77;
    f.Customer_Record_Type = 0;
    f.Customer_Code = QStringLiteral("C1");
    f.Customer_Name = QStringLiteral("Ayşe");
    EXPECT_TRUE(HandheldPages::Order_Footers(f).contains(QStringLiteral("(77)")));
    EXPECT_TRUE(HandheldPages::Order_Footers(f).contains(QStringLiteral("C1-Ayşe")));
    f.Customer_Record_Type = 1;
    EXPECT_TRUE(HandheldPages::Order_Footers(f).contains(QStringLiteral("Müşteri Seçimi Yapılmadı")));
}

// Follows one session from login to logout. The user's own cookie opens the pages; a request
// without it, with another user's key or with a broken key leads to the login page.
TEST_P(HandheldLoginTest, EncodedTurkishNameLogsInAndGetsACookie)
{
    EXPECT_FALSE(server->Script_Tag().isEmpty());
    // The keys are taken from the server's list, since a page key is a position there and not the
    // employee's sequence.
    const QByteArray mine = key(1);
    const QByteArray other = key(2);
    // FE is ş and FC is ü in windows-1254, and the plus is the blank in the password "gül 1".
    const auto reply = get("/CHECKLOGIN?UNAME=Ay%FEe&UPASS=g%FCl+1");
    // The page's script gets the user's key as the last argument of setCookie. The session itself
    // hangs on the 64-character value that the reply carries beside the page.
    EXPECT_TRUE(reply.page.contains(QStringLiteral("'%1');").arg(QString::fromLatin1(mine))));
    EXPECT_EQ(reply.setCookie.size(), 64);
    // The whole log is compared, so the login leaves exactly this one line and nothing of the
    // password.
    EXPECT_EQ(log, QStringList{QStringLiteral("10.0.0.5 - Operatör \"Ayşe\" oturum açtı")});
    // The cookie opens the pages of its own user only.
    EXPECT_FALSE(isLogin(get("/GETTABLESTATUSES", reply.setCookie), false));
    // The mark is 0 on these pages: the terminal is asked to log in, which is not the same as a
    // login that was refused.
    EXPECT_TRUE(isLogin(get("/TABLESELECT?USER=" + mine), false));
    EXPECT_TRUE(isLogin(get("/TABLESELECT?USER=" + other, reply.setCookie), false));
    EXPECT_TRUE(isLogin(get("/TABLESELECT?USER=1a2", reply.setCookie), false));
    EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", "forged"), false));
    // Logging out ends the cookie.
    EXPECT_EQ(get("/LOGOUTME?USER=" + mine, reply.setCookie).setCookie, "-");
    // The old value is sent once more although the logout answered "-" in its place: the session
    // has to end on the server, not just in the browser.
    EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", reply.setCookie), false));
}

TEST_P(HandheldLoginTest, TwoUsersAlikeTheLaterWins)
{
    // Employees 2 and 3 have the same name and password, so the login fits both rows; the key in
    // the page must be that of employee 3.
    EXPECT_TRUE(get("/CHECKLOGIN?UNAME=ali&UPASS=x").page.contains(QStringLiteral("'%1');").arg(QString::fromLatin1(key(3)))));
}

// Wrong logins are held against the client's address. The clock stands still in this loop, so the
// five failures and the sixth login fall in the same instant and no waiting time has passed
// between them.
TEST_P(HandheldLoginTest, SixthWrongLoginIsRefusedEvenWithTheRightPassword)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(isLogin(get("/CHECKLOGIN?UNAME=ali&UPASS=y"), true));
    // This password is right, and the page still has the mark of a refused login, so the answer
    // looks the same as the one to a wrong password.
    EXPECT_TRUE(isLogin(get("/CHECKLOGIN?UNAME=ali&UPASS=x"), true));
    // Another address is not held back, and after the wait the right password works.
    EXPECT_FALSE(get("/CHECKLOGIN?UNAME=ali&UPASS=x", {}, QStringLiteral("10.0.0.6")).setCookie.isEmpty());
    // Two seconds on the test's clock are enough after these failures; nothing sleeps here.
    now = now.addSecs(2);
    EXPECT_FALSE(get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie.isEmpty());
    // The password is part of the request's query, so a log line that quoted the query would give
    // it away.
    for (const QString& line : std::as_const(log))
        EXPECT_FALSE(line.contains(QStringLiteral("UPASS"))) << line.toStdString();
}

// The back office changes a user: the handheld login reads the stored row at once, and the
// sessions made before the change end at their next request; other users' sessions go on.
TEST_P(HandheldLoginTest, BackOfficeChangesCountAtTheNextRequest)
{
    struct Case {
        const char* name;
        QString change; // a statement on employee 1
        QString newPassword; // empty: the user cannot log in at all afterwards
    };
    // Three ways in which the stored row stops fitting a session: another password hash, no longer
    // marked as a user, and no row at all. The dialect supplies the false value, since the engines
    // may write it differently.
    const Case cases[] = {
        {"password changed", QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ? WHERE EMP_Sequence = 1"),
         QStringLiteral("yeni 2")},
        {"no longer a user",
         QStringLiteral("UPDATE EMPLOYEES SET EMP_Is_User = ") + db().dialect().sqlFalse()
             + QStringLiteral(" WHERE EMP_Sequence = 1"),
         {}},
        {"removed", QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_Sequence = 1"), {}},
    };
    // Each round starts with a fresh row for employee 1, since the case before it changed or
    // removed the old one. The server is not restarted in between, so the login has to find the
    // new row by itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_Sequence = 1"));
        addUser(1, QStringLiteral("Ayşe"), QStringLiteral("gül 1"));
        const QByteArray mine = get("/CHECKLOGIN?UNAME=Ay%FEe&UPASS=g%FCl+1").setCookie;
        const QByteArray other = get("/CHECKLOGIN?UNAME=ali&UPASS=x", {}, QStringLiteral("10.0.0.7")).setCookie;
        ASSERT_FALSE(mine.isEmpty());
        ASSERT_FALSE(other.isEmpty());
        // Shows that the session worked before the change, so that the refusal below can be put
        // down to the change.
        ASSERT_FALSE(isLogin(get("/GETTABLESTATUSES", mine), false));

        // The password case has one placeholder, for the hash of the new password. The other two
        // statements take no values.
        if (c.newPassword.isEmpty())
            db().execute(c.change);
        else
            db().execute(c.change, {PasswordHash::hash(c.newPassword)});
        // Cleared so that the lines of the next request can be counted: the session that ends
        // leaves one.
        log.clear();
        EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", mine), false));
        EXPECT_EQ(log.size(), 1);
        // Ended, not only refused once.
        EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", mine), false));
        // The old password no longer logs in after any of the three changes, and the page has the
        // mark of a refused login.
        EXPECT_TRUE(isLogin(get("/CHECKLOGIN?UNAME=Ay%FEe&UPASS=g%FCl+1"), true));
        if (!c.newPassword.isEmpty()) {
            // "yeni+2" is "yeni 2" on the wire. The new session must also open a page under the
            // key that the user has now.
            const auto reply = get("/CHECKLOGIN?UNAME=Ay%FEe&UPASS=yeni+2");
            ASSERT_FALSE(reply.setCookie.isEmpty());
            EXPECT_FALSE(isLogin(get("/TABLESELECT?USER=" + key(1), reply.setCookie), false));
        }
        // Ali's session has nothing to do with the change to employee 1 and goes on from its own
        // address.
        EXPECT_FALSE(isLogin(get("/TABLESELECT?USER=" + key(3), other, QStringLiteral("10.0.0.7")), false));
    }
}

// The employee is stored after InitializeServer has run, so the login cannot rely on the users
// read at the start.
TEST_P(HandheldLoginTest, UserAddedAfterTheStartLogsIn)
{
    addUser(9, QStringLiteral("Zeynep"), QStringLiteral("z9"));
    const auto reply = get("/CHECKLOGIN?UNAME=Zeynep&UPASS=z9");
    ASSERT_FALSE(reply.setCookie.isEmpty());
    // key(9) is asked after the login, when the server's list holds the new user. If the list had
    // missed the user, key() would give "---" and the next request would end at the login page.
    EXPECT_TRUE(reply.page.contains(QStringLiteral("'%1');").arg(QString::fromLatin1(key(9)))));
    EXPECT_FALSE(isLogin(get("/TABLESELECT?USER=" + key(9), reply.setCookie), false));
}

TEST_P(HandheldLoginTest, SessionsEndAfterTheirIdleTime)
{
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // Each request starts the idle time again: 29 minutes apart twice is still in.
    for (int i = 0; i < 2; ++i) {
        // After the second step the session is 58 minutes old, well past 30 minutes, and lives
        // because the request in between started the time again. Then 30 minutes and one second
        // without a request end it.
        now = now.addSecs(29 * 60);
        EXPECT_FALSE(isLogin(get("/GETTABLESTATUSES", cookie), false)) << i;
    }
    now = now.addSecs(30 * 60 + 1);
    EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", cookie), false));

    // The setting shortens it; a clock set back ends the session as well.
    server->Set_Session_Idle_Minutes(5);
    // A login made after the change is measured by the 5 minutes. The limit itself still counts as
    // within: 300 seconds after the login the page comes, 301 seconds after that request the login
    // page.
    const QByteArray shorter = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    now = now.addSecs(5 * 60);
    EXPECT_FALSE(isLogin(get("/GETTABLESTATUSES", shorter), false));
    now = now.addSecs(5 * 60 + 1);
    EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", shorter), false));
    // One second back is enough to end the session. An idle time below zero would otherwise pass
    // as a fresh session for as long as the clock stayed behind.
    const QByteArray back = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    now = now.addSecs(-1);
    EXPECT_TRUE(isLogin(get("/GETTABLESTATUSES", back), false));
}

// A session belongs to the address of its login, so the cookie by itself opens nothing from
// elsewhere.
TEST_P(HandheldLoginTest, CookieFromAnotherAddressIsRefused)
{
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray second = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // Same user, same address and same instant, yet another value: the cookie cannot be worked out
    // from these alone.
    EXPECT_NE(cookie, second);
    EXPECT_EQ(second.size(), 64);
    // The second login from the same address replaced the first, and the first is told so.
    const QString replaced = get("/GETTABLESTATUSES", cookie).page;
    // This login page has checkCookie(2), the mark of a page with a notice, so isLogin() would
    // match it with neither value of its mark.
    EXPECT_TRUE(replaced.contains(QStringLiteral("action='/CHECKLOGIN'")));
    EXPECT_TRUE(replaced.contains(QStringLiteral("checkCookie(2)")));
    EXPECT_TRUE(replaced.contains(QStringLiteral("Bu kullanıcı başka bir el terminalinden giriş yaptı")));
    // The address has to match as it was given: the loopback address, the IPv6 form of the same
    // IPv4 address and an empty one are refused too.
    for (const char* elsewhere : {"10.0.0.6", "127.0.0.1", "::ffff:10.0.0.5", ""})
        EXPECT_TRUE(isLogin(get("/TABLESELECT?USER=" + key(3), second, QString::fromLatin1(elsewhere)), false))
            << elsewhere;
    // Still good where it was given.
    EXPECT_FALSE(isLogin(get("/TABLESELECT?USER=" + key(3), second), false));
}

// A terminal sent to the login page is told why when it did not end its session itself: another
// login of its user from its address, or the server started again since it logged in.
TEST_P(HandheldLoginTest, ATerminalSentToTheLoginPageIsToldWhy)
{
    // The two notices in full, as the waiter reads them, so that a change to the wording or a
    // mix-up of the two reasons shows.
    const QString replaced = QStringLiteral("Bu kullanıcı başka bir el terminalinden giriş yaptı; bu terminalin "
                                            "oturumu kapandı. Lütfen yeniden giriş yapın.");
    const QString restarted =
        QStringLiteral("El terminali sunucusu yeniden başlatıldı; oturum kapandı. Lütfen yeniden giriş yapın.");
    // Asks for the tables page with the given cookie, expects the login page and returns its
    // notice. A page with checkCookie(0) has none and gives an empty string.
    const auto notice = [this](const QByteArray& cookie) {
        const QString page = get("/TABLESELECT?USER=" + key(3), cookie).page;
        EXPECT_TRUE(page.contains(QStringLiteral("action='/CHECKLOGIN'")));
        if (page.contains(QStringLiteral("checkCookie(0)")))
            return QString();
        // 28 is the length of the opening tag searched for, so the text starts right behind it and
        // runs up to the next closing tag.
        const qsizetype from = page.indexOf(QStringLiteral("<div id='snackbar' class=''>")) + 28;
        return page.mid(from, page.indexOf(QStringLiteral("</div>"), from) - from);
    };
    // Both logins come from the default address, so the second takes the place of the first.
    const QByteArray first = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray second = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    EXPECT_EQ(notice(first), replaced);
    // The later login is in: the tables page.
    EXPECT_FALSE(get("/TABLESELECT?USER=" + key(3), second).page.contains(QStringLiteral("action='/CHECKLOGIN'")));

    // Logged out here, or made up: nothing to tell.
    EXPECT_EQ(get("/LOGOUTME?USER=" + key(3), second).setCookie, "-");
    // The session ended by the user's own logout, so a notice would tell the waiter nothing new.
    EXPECT_EQ(notice(second), QString());
    EXPECT_EQ(notice("forged"), QString());
    // The right length does not help: the value was not given out by the server, so there is no
    // session whose end could be explained.
    EXPECT_EQ(notice(QByteArray(64, 'z')), QString());

    // The server started again: a cookie of the last run.
    const QByteArray kept = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // The new server is built on the same database, floor and settings, and the old one is
    // destroyed once it exists. The cookie `kept` was neither logged out nor replaced, so the
    // restart is the one reason for its session to be gone.
    server = std::make_unique<ModuleTerminalServer>(
        db(), lounges, tree, profile, pos, icons.path() + QLatin1Char('/'), icons.filePath(QStringLiteral("logs")),
        [this](const QString& client, const QString& message) { log << client + QStringLiteral(" - ") + message; },
        [this] { return now; });
    server->InitializeServer();
    EXPECT_EQ(notice(kept), restarted);
}

// The start pages have to work before a login. A USER left in the address, as in "/TVT?USER=1",
// must not get in the way either.
TEST_P(HandheldLoginTest, OpenPagesNeedNoCookie)
{
    // The root address says in Turkish where to go, in the code page the page names.
    const QString root = get("/").page;
    // The page names the code page in which it is sent; with another name there, a browser would
    // show the Turkish letters wrong.
    EXPECT_TRUE(root.contains(QStringLiteral("charset=windows-1254"))) << root.toStdString();
    EXPECT_TRUE(root.contains(QStringLiteral("Adres eksik: el terminali için \"/TVT\", mutfak ekranı için \"/WSL\"")))
        << root.toStdString();
    EXPECT_FALSE(root.contains(QStringLiteral("REQUIRED")));
    // Laid out at the device's width: on a phone its text is not shrunk to a few pixels.
    const QString viewport = QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    EXPECT_TRUE(root.contains(viewport)) << root.toStdString();
    EXPECT_TRUE(get("/WSL").page.contains(QStringLiteral("name='viewport' content='width=device-width")));
    EXPECT_TRUE(get("/TVT?USER=1").page.contains(QStringLiteral("value='GİRİŞ'")));
    EXPECT_TRUE(isLogin(get("/TVT?USER=1"), false));
    // A logout without a cookie has no session to end and leads to the plain login page.
    EXPECT_TRUE(isLogin(get("/LOGOUTME"), false));
    // A plain s is not ş: "Ayse" with Ayşe's password is answered as a refused login, with mark 1.
    EXPECT_TRUE(isLogin(get("/CHECKLOGIN?UNAME=Ayse&UPASS=g%FCl+1"), true));
}

// The floor is loaded after the login, and the session still shows it: the pages work on the
// lounges that the server shares with the fixture, not on a copy from its start.
TEST_P(HandheldLoginTest, StatusesFollowTheDatabase)
{
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code) VALUES "
                                "(?, ?, 1, ''), (?, ?, 2, ?), (?, ?, 2, ?)"),
                 {QStringLiteral("001"), QStringLiteral("Bahçe"), QStringLiteral("101"), QStringLiteral("M1"),
                  QStringLiteral("001"), QStringLiteral("102"), QStringLiteral("M2"), QStringLiteral("001")});
    const QString cookie = QString::fromLatin1(get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie);
    ModuleLounges::Load_Lounges(db(), lounges, [](const QString&) {});
    const QString text = get("/GETTABLESTATUSES", cookie.toLatin1()).page;
    // The zero amount fills both places marked %1. The two tables are free, so the summary names
    // no open ones, and the text ends with a carriage return after the last table.
    EXPECT_EQ(text, QStringLiteral("001\tToplam 2 masa\r000.000\t-1\t%1\r000.001\t-1\t%1\r")
                        .arg(HandheldPages::Amount_Text(Money())));
}

// The server ends the handheld server's connection (an administrator, a restarted server): the
// next request gets the page it asked for, not the login page, and the next login works.
TEST_P(HandheldLoginTest, PagesAndLoginsGoOnAfterTheServerEndedTheConnection)
{
    // The embedded engine has no server process that could end a connection.
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the server ends a connection";
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    ASSERT_EQ(cookie.size(), 64);
    // The connection is ended between two requests, so the next one meets a dead connection and
    // has to get a new one before it can give its page.
    End_Backend(db(), testDb());
    const QString page = get("/TABLESELECT?USER=" + key(3), cookie).page;
    EXPECT_TRUE(page.contains(QStringLiteral("Salon ve Masalar"))) << page.left(300).toStdString();
    End_Backend(db(), testDb());
    const auto again = get("/CHECKLOGIN?UNAME=Ay%FEe&UPASS=g%FCl+1");
    EXPECT_EQ(again.setCookie.size(), 64);
    EXPECT_FALSE(isLogin(get("/GETTABLESTATUSES", again.setCookie), false));
    // The count is exact: one new connection for each of the two that were ended.
    EXPECT_EQ(db().reconnects(), 2);
}

// While the database cannot be read, a page that needs the session and a login are answered
// with the problem page (an empty page here), whose link tries again: not with the login page,
// which would say the user is logged out or typed a wrong password. The session is kept.
TEST_P(HandheldLoginTest, ADatabaseThatCannotBeReadGivesTheProblemPageNotTheLogin)
{
    // The login needs the database, so it comes before the connection is closed.
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    ASSERT_EQ(cookie.size(), 64);
    db().close();
    // Handle gives an empty page when the page could not be built. The problem page with its link
    // takes the place of the empty one when the reply is sent.
    EXPECT_TRUE(get("/TABLESELECT?USER=" + key(3), cookie).page.isEmpty());
    const auto login = get("/CHECKLOGIN?UNAME=ali&UPASS=x");
    EXPECT_TRUE(login.page.isEmpty());
    // A login that could not be checked must not open a session, so the reply carries no cookie
    // either.
    EXPECT_TRUE(login.setCookie.isEmpty());
    // Never counted as a wrong password.
    EXPECT_TRUE(log.filter(QStringLiteral("hatalı")).isEmpty());
}

TEST_P(HandheldLoginTest, TablesPageNeedsAWellFormedUser)
{
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // The cookie belongs to employee 3, so USER has to be that employee's key. The page also shows
    // the address the terminal asked from.
    const QString page = get("/TABLESELECT?USER=" + key(3), cookie).page;
    EXPECT_TRUE(page.contains(QStringLiteral("Salon ve Masalar")));
    EXPECT_TRUE(page.contains(QStringLiteral("10.0.0.5")));
    // A missing USER reads as "000", another user's index: back to the login.
    EXPECT_TRUE(isLogin(get("/TABLESELECT", cookie), false));
}

TEST_P(HandheldLoginTest, OrderPagesShowTheBasketOfTheTable)
{
    addTwoTables();
    // One category with one item makes 000.000 the single valid item key.
    tree.Categories.resize(1);
    tree.Categories[0].Description = QStringLiteral("Tatlılar");
    tree.Categories[0].Items.resize(1);
    tree.Categories[0].Items[0].Sequence = 7;
    tree.Categories[0].Items[0].Description = QStringLiteral("Künefe");
    // Rows of another table or of another waiter must not count; a deleted row keeps its zero
    // price. The user "ali" is employee 3.
    const auto addRow = [this](const QString& table, int sub, const char* price, int changed, int waiter = 3) {
        // Stores a row straight in the basket table. The rows name a table by its code, 101 or
        // 102, while the requests below name it by position, 000.000 or 000.001.
        db().execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Sub_Sequence, TBS_Total_Price, "
                                    "TBS_Record_Changed, TBS_Operator) VALUES (?, ?, ?, ?, ?)"),
                     {table, sub, Money::fromString(QString::fromLatin1(price)).toVariant(), changed, waiter});
    };
    // For ali, table 101 holds 12.50 + 0 = 12.50. The 7 of waiter 1 is marked as changed: if that
    // row counted, the total would be 19.50 and the page would report unsent changes.
    addRow(QStringLiteral("101"), 1, "12.50", 0);
    addRow(QStringLiteral("101"), 2, "0", 0);
    addRow(QStringLiteral("101"), 3, "7", 1, 1);
    addRow(QStringLiteral("102"), 1, "99", 1);
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray u = key(3);

    struct Case {
        QByteArray target;
        QString mustHold;
        QString mustNotHold;
    };
    const QString total101 = QStringLiteral("<div id='OrderTotal'>")
                             + HandheldPages::Amount_Text(Money::fromString(QStringLiteral("12.50")));
    // The first argument of AlertBasketChanged is 1 when the waiter has a changed row on the
    // table, as on 102 but not on 101. TOAST=1 in the request sets the second.
    const Case cases[] = {
        {"/ORDEREDIT?USER=" + u + "&TABLE=000.000", total101, QStringLiteral("AlertBasketChanged(1,")},
        {"/ORDEREDIT?USER=" + u + "&TABLE=000.000", QStringLiteral("Künefe"), QStringLiteral("Masa 2")},
        {"/ORDEREDIT?TOAST=1&USER=" + u + "&TABLE=000.001", QStringLiteral("AlertBasketChanged(1,1,"), total101},
        {"/OPENITEM?USER=" + u + "&TABLE=000.000&ITEM=000.000", QStringLiteral("Künefe"), QString()},
        {"/OPENITEM?USER=" + u + "&TABLE=000.000&ITEM=000.000", total101, QString()},
        // The program's Turkish formats give the total its decimal comma on every order page.
        {"/OPENITEM?USER=" + u + "&TABLE=000.000&ITEM=000.000", QStringLiteral("<div id='OrderTotal'>12,50</div>"),
         QStringLiteral("12.50")},
        {"/ORDEREDIT?USER=" + u + "&TABLE=000.000", QStringLiteral("<div id='OrderTotal'>12,50</div>"),
         QStringLiteral("12.50")},
    };
    // The default locale belongs to the whole process, so it is kept here and put back after the
    // loop. The loop checks with EXPECT, which goes on after a failure, so the restore is still
    // reached.
    const QLocale before;
    Regional::Use_Turkish_Formats();
    for (const Case& c : cases) {
        const QString page = get(c.target, cookie).page;
        EXPECT_TRUE(page.contains(c.mustHold)) << c.target.constData();
        // An empty string is contained in every text, so a case without a mustNotHold has to be
        // passed over.
        if (!c.mustNotHold.isEmpty()) {
            EXPECT_FALSE(page.contains(c.mustNotHold)) << c.target.constData();
        }
    }
    QLocale::setDefault(before);
    // Keys outside the model give no page (the server answers its problem page).
    for (const QByteArray& bad :
         {"/ORDEREDIT?USER=" + u + "&TABLE=000.002", "/OPENITEM?USER=" + u + "&TABLE=000.000&ITEM=000.001",
          "/OPENITEM?USER=" + u + "&TABLE=000.000&ITEM=0a0.000"})
        EXPECT_TRUE(get(bad, cookie).page.isEmpty()) << bad.constData();
    // Another user's index: the login page.
    EXPECT_TRUE(isLogin(get("/ORDEREDIT?USER=" + key(1) + "&TABLE=000.000", cookie), false));
}

TEST_P(HandheldLoginTest, BasketOperationsCountAndDeleteRows)
{
    addTwoTables();
    tree.Categories.resize(1);
    tree.Categories[0].Items.resize(1);
    ModuleItemTree::Tree_Item& item = tree.Categories[0].Items[0];
    item.Sequence = 7;
    item.Prices[0] = Money::fromString(QStringLiteral("10"));
    item.VAT_Included = true;
    item.VAT_Ratio = 8;
    // The basket rows store the item's sequence, 7; By_Sequence leads from it to category 0 and
    // position 0, where the item's price and tax values are.
    tree.By_Sequence.insert(7, {0, 0});
    // Row 1 has quantity 1 and total 10, row 2 quantity 2 and total 20: together 30 at a unit
    // price of 10. Both belong to employee 3 and start unchanged and not deleted.
    for (int sub : {1, 2})
        db().execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Sub_Sequence, TBS_Item_Sequence, "
                                    "TBS_Quantity_1, TBS_Quantity_2, TBS_Unit_Price, TBS_Price_In_Parameter, "
                                    "TBS_Total_Price, TBS_Property_Checks, TBS_Record_Changed, TBS_Operator, "
                                    "TBS_Record_Deleted) VALUES (?, ?, 7, 1, ?, 10, 10, ?, ?, 0, 3, ")
                         + db().dialect().sqlFalse() + QStringLiteral(")"),
                     {QStringLiteral("101"), sub, sub, sub * 10, QString(64, QLatin1Char('0'))});
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const auto amount = [](int value) { return HandheldPages::Amount_Text(Money::fromString(QString::number(value))); };

    // In order: each step sees the rows the earlier ones left.
    const struct {
        // A reply gives the row's number, its quantity, its total and the basket's total, parted
        // by tabs. An empty string is expected where the request is refused.
        QByteArray query;
        QString reply;
    } steps[] = {
        {"OP=INC&TABLE=000.000&NODE=001", "QTY-UPDATED\t001\t2\t" + amount(20) + "\t" + amount(40)},
        {"OP=DEC&TABLE=000.000&NODE=001", "QTY-UPDATED\t001\t1\t" + amount(10) + "\t" + amount(30)},
        {"OP=DEC&TABLE=000.000&NODE=001", "QTY-UPDATED\t001\t1\t" + amount(10) + "\t" + amount(30)},
        {"OP=DEL&TABLE=000.000&NODE=002", "NOD-DELETED\t002\t0\t0\t" + amount(10)},
        {"OP=INC&TABLE=000.000&NODE=003", QString()},
        {"OP=DEL&TABLE=000.000&NODE=003", QString()},
        {"OP=XYZ&TABLE=000.000&NODE=001", QString()},
        {"OP=INC&TABLE=000.000&NODE=0a1", QString()},
        {"OP=INC&TABLE=000.001&NODE=001", QString()},
    };
    // From 10 + 20 = 30, INC on row 1 gives 20 and 40, and DEC goes back to 10 and 30. A second
    // DEC changes nothing, as the quantity does not fall below 1. Deleting row 2 leaves 10. The
    // last five ask for a row that does not exist, for an unknown operation, with a broken number
    // and for a table without rows.
    for (const auto& step : steps)
        EXPECT_EQ(get("/BASKETOPERATION?" + step.query, cookie).page, step.reply) << step.query.constData();

    // A deleted row stays in the table: row 2 has its mark set and its quantity 2 untouched. Row 1
    // is back at quantity 1 but still counts as changed, since it was written on the way.
    QSqlQuery q = db().query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Record_Changed, TBS_Record_Deleted, "
                                            "TBS_Quantity_2 FROM TBLBASKET ORDER BY TBS_Sub_Sequence"));
    const struct {
        int sub, changed;
        bool deleted;
        double quantity;
    } rows[] = {{1, 1, false, 1}, {2, 1, true, 2}};
    for (const auto& row : rows) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), row.sub);
        EXPECT_EQ(q.value(1).toInt(), row.changed) << row.sub;
        EXPECT_EQ(q.value(2).toBool(), row.deleted) << row.sub;
        EXPECT_EQ(q.value(3).toDouble(), row.quantity) << row.sub;
    }
    EXPECT_FALSE(q.next());
    // Without the cookie nothing is counted.
    EXPECT_TRUE(isLogin(get("/BASKETOPERATION?OP=INC&TABLE=000.000&NODE=001"), false));
}

TEST_P(HandheldLoginTest, AppendedItemsMergePortionsAndOptions)
{
    addTwoTables();
    // A unit with the portions 1 and 1.5. The item's two prices belong to them in that order, so
    // portion 1 costs 10 and portion 1.5 costs 15.
    ModuleLocalization::Unit_Record portion;
    portion.Has_Buttons = true;
    portion.Range_Low = portion.Range_High = -999;
    portion.Buttons = {{QStringLiteral("Tam"), 1}, {QStringLiteral("Bir buçuk"), 1.5}};
    portion.Range_Values[0] = 1;
    portion.Range_Values[1] = 1.5;
    // Goes behind the profile's first unit, so that the kebab's Unit = 1 names it. The soup keeps
    // its default unit and is ordered by amount, not by portion.
    profile.Units.push_back(portion);
    tree.Categories.resize(1);
    // Resized before the references below are taken; a later resize could move the items and leave
    // the references dangling.
    tree.Categories[0].Items.resize(2);
    ModuleItemTree::Tree_Item& kebab = tree.Categories[0].Items[0];
    kebab.Sequence = 7;
    kebab.Unit = 1;
    kebab.Prices[0] = Money::fromString(QStringLiteral("10"));
    kebab.Prices[1] = Money::fromString(QStringLiteral("15"));
    ModuleItemTree::Tree_Item& soup = tree.Categories[0].Items[1];
    soup.Sequence = 8;
    soup.Prices[0] = Money::fromString(QStringLiteral("4"));
    soup.Properties.resize(2);
    soup.Properties[0].Description = QStringLiteral("Acılı");
    soup.Properties[1].Description = QStringLiteral("Soğansız");
    tree.By_Sequence.insert(7, {0, 0});
    tree.By_Sequence.insert(8, {0, 1});
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // CNT is the number of pieces, PRT the portion, QTY the amount of an item without portions,
    // and each character of PRP stands for one option, 1 when it is chosen.
    const QByteArray at = "/APPENDITEM?USER=" + key(3) + "&TABLE=000.000&";

    // A step ends in one of three ways: the order page with the message about added items, a page
    // with the text of the refusal, or an empty page.
    const struct {
        bool merge;
        QByteArray query;
        bool answered;
        const char* refusal = nullptr; // refused with the message page saying this
    } steps[] = {
        {false, "ITM=000.001&CNT=1&QTY=1&PRT=0&PRP=01", true},
        {false, "ITM=000.001&CNT=1&QTY=1&PRT=0&PRP=01", true}, // merge off: a second row
        {true, "ITM=000.000&CNT=2&QTY=1&PRT=1,5&PRP=", true},  // decimal comma
        {true, "ITM=000.000&CNT=1&QTY=1&PRT=1.5&PRP=", true},  // merged into row 3
        {true, "ITM=000.000&CNT=1&QTY=1&PRT=1&PRP=", true},    // another portion: row 4
        {true, "ITM=000.000&CNT=1&QTY=1&PRT=2&PRP=", false,    // no such button
         "Porsiyon kabul edilmedi: Değer izin verilen aralığın dışında."},
        {true, "ITM=000.002&CNT=1&QTY=1&PRT=0&PRP=", false},   // no such item
        {true, "ITM=000.001&CNT=1&QTY=2&PRT=0&PRP=1", true},   // other options and amount: row 5
    };
    for (const auto& step : steps) {
        // The server refers to the fixture's settings, so merging can be turned on or off between
        // two requests.
        pos.Merge_Order_Items = step.merge;
        const QString page = get(at + step.query, cookie).page;
        EXPECT_EQ(page.contains(QStringLiteral("AlertBasketChanged(1,1,")), step.answered) << step.query.constData();
        // A refused portion must say why on the page. Without such a text the page is empty
        // exactly when the step was not answered.
        if (step.refusal)
            EXPECT_TRUE(page.contains(QString::fromUtf8(step.refusal))) << step.query.constData();
        else
            EXPECT_EQ(page.isEmpty(), !step.answered) << step.query.constData();
    }
    // There are five rows by now: two equal soups made with merging off, the two portions of
    // kebab, and the soup with the other option and amount.
    const QString basket = get("/OPENBASKET?USER=" + key(3) + "&TABLE=000.000", cookie).page;
    EXPECT_TRUE(basket.contains(QStringLiteral("id='BN-005'")));
    EXPECT_TRUE(basket.contains(QStringLiteral("TvtRes-Basket-Changed.png")));
    // Leaving another table's order page, or with a bad key, keeps this basket.
    for (const QByteArray& other : {QByteArray("000.001"), QByteArray("000.009"), QByteArray("0x0.000")})
        EXPECT_FALSE(get("/TABLESELECT?USER=" + key(3) + "&CLRBASKET=" + other, cookie).page.isEmpty());
    {
        // The three requests had a CLRBASKET that named another table or none, so the five rows
        // have to be there still.
        QSqlQuery count = db().query(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET"));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 5);
    }
    // A deleted row is not merged into: the quantity starts again.
    EXPECT_TRUE(get("/BASKETOPERATION?OP=DEL&TABLE=000.000&NODE=005", cookie).page.startsWith(QStringLiteral("NOD")));
    get(at + "ITM=000.001&CNT=1&QTY=2&PRT=0&PRP=1", cookie);

    QSqlQuery q = db().query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Item_Sequence, TBS_Quantity_1, TBS_Quantity_2, "
                                            "TBS_Unit_Price, TBS_Property_Checks, TBS_Operator, TBS_Order_Sequence, "
                                            "TBS_Record_Changed FROM TBLBASKET ORDER BY TBS_Sub_Sequence"));
    // qty1 is the portion or the amount, and qty2 the number of pieces. Row 3 comes from two
    // appends, 2 + 1 pieces of portion 1.5 at 15. Row 5 is the deleted one and keeps its values.
    const struct {
        int sub, item;
        double qty1, qty2;
        const char* price;
        const char* checks;
    } rows[] = {{1, 8, 1, 1, "4", "01"}, {2, 8, 1, 1, "4", "01"},  {3, 7, 1.5, 3, "15", ""},
                {4, 7, 1, 1, "10", ""},  {5, 8, 2, 1, "4", "1"},   {6, 8, 2, 1, "4", "1"}};
    for (const auto& row : rows) {
        ASSERT_TRUE(q.next()) << row.sub;
        EXPECT_EQ(q.value(0).toInt(), row.sub);
        EXPECT_EQ(q.value(1).toInt(), row.item) << row.sub;
        EXPECT_EQ(q.value(2).toDouble(), row.qty1) << row.sub;
        EXPECT_EQ(q.value(3).toDouble(), row.qty2) << row.sub;
        EXPECT_EQ(Money::fromVariant(q.value(4)), Money::fromString(QString::fromLatin1(row.price))) << row.sub;
        // The options are stored at a fixed length of 64: "01" is followed by 62 zeros, and an
        // empty choice is 64 zeros.
        EXPECT_EQ(q.value(5).toString(), QString::fromLatin1(row.checks).leftJustified(64, QLatin1Char('0')))
            << row.sub;
        EXPECT_EQ(q.value(6).toInt(), 3) << row.sub;
        // The table has no bill yet that the rows could belong to, hence -1.
        EXPECT_EQ(q.value(7).toInt(), -1) << row.sub;
        EXPECT_EQ(q.value(8).toInt(), 1) << row.sub;
    }
    EXPECT_FALSE(q.next());

    // The basket page lists the rows not deleted, with their chosen options, and their sum.
    q = db().query(QStringLiteral("SELECT SUM(TBS_Total_Price) FROM TBLBASKET WHERE TBS_Table_Code = '101' AND "
                                  "TBS_Record_Deleted = ")
                   + db().dialect().sqlFalse());
    // The database adds up the rows that are not deleted, and the total in the page's footer is
    // held against that sum.
    ASSERT_TRUE(q.next());
    const QString page = get("/OPENBASKET?USER=" + key(3) + "&TABLE=000.000", cookie).page;
    for (const char* n : {"001", "002", "003", "004", "006"})
        EXPECT_TRUE(page.contains(QStringLiteral("id='BN-") + QLatin1String(n) + QLatin1Char('\''))) << n;
    EXPECT_FALSE(page.contains(QStringLiteral("id='BN-005'")));
    // Soğansız is the second option, chosen in rows 1 and 2. Acılı, the first, was chosen in rows
    // 5 and 6, and row 5 is deleted, so it shows once.
    EXPECT_EQ(page.count(QStringLiteral("<br/>Soğansız</span>")), 2);
    EXPECT_EQ(page.count(QStringLiteral("<br/>Acılı</span>")), 1);
    EXPECT_TRUE(page.contains(QStringLiteral("id='FooterTotal'>")
                              + HandheldPages::Amount_Text(Money::fromVariant(q.value(0)))));
    EXPECT_TRUE(page.contains(QStringLiteral("ExecuteOrder(\"") + QString::fromLatin1(key(3))
                              + QStringLiteral("\",\"000.000\");")));

    // Leaving the table's order page drops its basket, and only it.
    db().execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Sub_Sequence) VALUES ('102', 1)"));
    // CLRBASKET names table 101 this time. Its six rows go, the deleted one included, and the row
    // of table 102 stays.
    EXPECT_TRUE(get("/TABLESELECT?USER=" + key(3) + "&CLRBASKET=000.000", cookie).page.contains(QStringLiteral("Masa 1")));
    q = db().query(QStringLiteral("SELECT TBS_Table_Code FROM TBLBASKET"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("102"));
    EXPECT_FALSE(q.next());
}

TEST_P(HandheldLoginTest, OpeningATableLoadsItsOrderUnlessTheBasketChanged)
{
    addTwoTables();
    // The bill names employee 9, while ali, employee 3, opens the table; the basket rows below
    // must carry the 3.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Porter_Employee) VALUES (50, 2, 9)"));
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '101'"));
    // Two lines with counts 1 and 2, totals 10 and 20 and identifiers 701 and 702, so that the
    // copied rows can be told apart.
    for (int sub : {1, 2})
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                    "ORD_Item_Code, ORD_Unit_Price, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price, ORD_Total_VAT, "
                                    "ORD_Unique_Identifier) VALUES (50, ?, 7, 'K', 10, 1, ?, ?, 1, ?)"),
                     {sub, sub, sub * 10, 700 + sub});
    db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                "OPR_Property_Index) VALUES (50, 2, 1, 2)"));
    tree.Categories.resize(1);
    tree.Categories[0].Items.resize(1);
    tree.Categories[0].Items[0].Sequence = 7;
    tree.Categories[0].Items[0].Prices[0] = Money::fromString(QStringLiteral("10"));
    tree.By_Sequence.insert(7, {0, 0});
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // PEEKORDER=1 asks for the table's stored bill to be put into the basket.
    const QByteArray open = "/ORDEREDIT?USER=" + key(3) + "&TABLE=000.000&PEEKORDER=1";

    // Freshly loaded rows are the same as the bill, so the page reports no unsent change.
    EXPECT_TRUE(get(open, cookie).page.contains(QStringLiteral("AlertBasketChanged(0,0,")));
    EXPECT_TRUE(log.contains(QStringLiteral("10.0.0.5 - Adisyon düzenleniyor : \"Masa 1\" (50)")));
    // Gives one text per basket row of table 101: row, bill, employee, count, identifier, changed
    // mark and the first three option characters.
    const auto rows = [this] {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Order_Sequence, TBS_Operator, TBS_Quantity_2, "
                                                "TBS_Unique_Identifier, TBS_Record_Changed, TBS_Property_Checks "
                                                "FROM TBLBASKET WHERE TBS_Table_Code = '101' ORDER BY TBS_Sub_Sequence"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toDouble())
                       .arg(q.value(4).toInt())
                       .arg(q.value(5).toInt())
                       .arg(q.value(6).toString().left(3));
        return out;
    };
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1 50 3 1 701 0 000"), QStringLiteral("2 50 3 2 702 0 010")}));

    // An unsent change survives opening the table again.
    get("/BASKETOPERATION?OP=INC&TABLE=000.000&NODE=001", cookie);
    EXPECT_TRUE(get(open, cookie).page.contains(QStringLiteral("AlertBasketChanged(1,0,")));
    // Loading the bill again would have put back "1 50 3 1 701 0 000". The count 2 and the changed
    // mark show that the waiter's row was left alone.
    EXPECT_EQ(rows().value(0), QStringLiteral("1 50 3 2 701 1 000"));

    // A table without an order: an empty basket and still its page.
    const QString free = get("/ORDEREDIT?USER=" + key(3) + "&TABLE=000.001&PEEKORDER=1", cookie).page;
    // Table 102 has no bill to load, and PEEKORDER=1 must not turn that into a failure.
    EXPECT_TRUE(free.contains(QStringLiteral("Henüz Adisyon Açılmadı")));
}

// The statuses and tables pages are kept while the floor shows the same: a bill opened, its
// total changed or closed from another workstation shows at the next request all the same.
TEST_P(HandheldLoginTest, KeptFloorPagesFollowChangesFromAnotherConnection)
{
    addTwoTables();
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray tables = "/TABLESELECT?USER=" + key(3);
    const QString none = HandheldPages::Amount_Text(Money());
    // The lounge's summary after "masa", then table 101's order and total; 102 stays free.
    const auto statuses = [&](const QString& summary, const QString& order, const QString& total) {
        return QStringLiteral("001\tToplam 2 masa%1\r000.000\t%2\t%3\r000.001\t-1\t%4\r").arg(summary, order, total, none);
    };
    const QString freeFloor = statuses(QString(), QStringLiteral("-1"), none);
    // Both pages are asked for twice with nothing changed in between: the second answer may come
    // from the kept copy and has to equal the first.
    EXPECT_EQ(get("/GETTABLESTATUSES", cookie).page, freeFloor);
    const QString freeTables = get(tables, cookie).page;
    EXPECT_FALSE(freeTables.contains(QStringLiteral("table hilight")));
    EXPECT_EQ(get("/GETTABLESTATUSES", cookie).page, freeFloor);
    EXPECT_EQ(get(tables, cookie).page, freeTables);

    // This connection plays the other workstation. Its writes do not pass through the server's own
    // connection, so the server has to find them out from the database.
    const std::unique_ptr<Database> other = testDb().openAnother();
    other->execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Name) VALUES (60, 0, ?)"),
                   {QStringLiteral("Ayşe")});
    // The bill names its table, and the table is then pointed at the bill; both are stored before
    // the next page is asked for.
    other->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Table_Code, ORH_Customer, "
                                  "ORH_Grand_Total) VALUES (50, 2, '101', 60, ?)"),
                   {Money::fromString(QStringLiteral("12.50")).toVariant()});
    other->execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '101'"));
    const auto opened = [&](const char* total) {
        // One of the two tables is open now, so the lounge's summary gains its counts of open and
        // free tables, percent-encoded as UTF-8.
        return statuses(QStringLiteral(" , 1 a%C3%A7%C4%B1k , 1 bo%C5%9F"), QStringLiteral("50"),
                        HandheldPages::Amount_Text(Money::fromString(QString::fromLatin1(total))));
    };
    EXPECT_EQ(get("/GETTABLESTATUSES", cookie).page, opened("12.50"));
    const QString openTables = get(tables, cookie).page;
    EXPECT_TRUE(openTables.contains(QStringLiteral("<div class='table hilight' id='T.000.000'>")));
    EXPECT_TRUE(openTables.contains(HandheldPages::Amount_Text(Money::fromString(QStringLiteral("12.50")))));

    // Only the total changes.
    other->execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Grand_Total = ? WHERE ORH_Sequence = 50"),
                   {Money::fromString(QStringLiteral("30.75")).toVariant()});
    // The order and the number of open tables are the same as before, so a kept page that was
    // checked by these alone would still show 12.50.
    EXPECT_EQ(get("/GETTABLESTATUSES", cookie).page, opened("30.75"));
    const QString changedTables = get(tables, cookie).page;
    // What the server sends: the same pages as wire bytes, kept with them.
    const auto wire = [&](const QByteArray& target) {
        // Handle gives a page as text, Handle_Wire in the form in which it is sent. For these two
        // pages the bytes must be those that Page_Bytes makes of the text.
        return server->Handle_Wire(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", target),
                                   TerminalHttpServer::Client_Request{QStringLiteral("10.0.0.5"), cookie});
    };
    // Asked twice so that the second answer can come from the kept bytes.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(wire("/GETTABLESTATUSES").bytes, TerminalHttpServer::Page_Bytes(opened("30.75")));
        EXPECT_EQ(wire(tables).bytes, TerminalHttpServer::Page_Bytes(changedTables));
    }
    EXPECT_TRUE(changedTables.contains(HandheldPages::Amount_Text(Money::fromString(QStringLiteral("30.75")))));
    EXPECT_FALSE(changedTables.contains(HandheldPages::Amount_Text(Money::fromString(QStringLiteral("12.50")))));

    // Closed: both pages are as before the bill.
    other->execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 50"));
    // Just the bill's status was changed, and the table's row still names order 50. The table
    // shows as free all the same, so the status of the bill decides.
    EXPECT_EQ(get("/GETTABLESTATUSES", cookie).page, freeFloor);
    EXPECT_EQ(get(tables, cookie).page, freeTables);
    // The kept bytes have to follow the change as well as the kept text does.
    EXPECT_EQ(wire("/GETTABLESTATUSES").bytes, TerminalHttpServer::Page_Bytes(freeFloor));
    EXPECT_EQ(wire(tables).bytes, TerminalHttpServer::Page_Bytes(freeTables));
}

// The open bills are read again only when the database changed; the floor they are set on is the
// till's too, and what a till's screen did to it is set right at the next page.
TEST_P(HandheldLoginTest, TheFloorFollowsItsOwnConnectionTheTillsFloorAndATransactionRolledBack)
{
    addTwoTables();
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // Table 101's order and total in the statuses.
    const auto table101 = [&] {
        return get("/GETTABLESTATUSES", cookie)
            .page.split(QLatin1Char('\r'))
            .value(1)
            .section(QLatin1Char('\t'), 1, 2)
            .toStdString();
    };
    const std::string free = "-1\t" + HandheldPages::Amount_Text(Money()).toStdString();
    const std::string open = "50\t" + HandheldPages::Amount_Text(Money::fromString(QStringLiteral("12.50"))).toStdString();
    EXPECT_EQ(table101(), free);
    // Asked again with nothing changed, when the earlier reading of the bills can be used.
    EXPECT_EQ(table101(), free);
    // Written on the server's own connection.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Name) VALUES (60, 0, 'A')"));
    // A check that noticed just the writes of other connections would miss this bill, which comes
    // over the server's own.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Table_Code, ORH_Customer, "
                                "ORH_Grand_Total) VALUES (50, 2, '101', 60, ?)"),
                 {Money::fromString(QStringLiteral("12.50")).toVariant()});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '101'"));
    EXPECT_EQ(table101(), open);
    // A till's screen changed the shared floor; the database did not change.
    ModuleLounges::Table_Record& t = lounges[0].Tables[0];
    // The server works on this same lounges object, so these lines overwrite what it set for the
    // last page. The next page has to show order 50 again although nothing in the database has
    // changed.
    t.Active_Order = -1;
    t.Grand_Total = Money();
    EXPECT_EQ(table101(), open);
    ModuleLounges::Load_Lounges(db(), lounges, [](const QString&) {});
    // Loading the lounges anew replaces the floor too, and the open bill has to be set on it once
    // more.
    EXPECT_EQ(table101(), open);
    // Inside a transaction the page shows what it wrote; once rolled back, what is stored.
    EXPECT_THROW(db().runTransaction([&] {
        // The page is built on the connection that runs the transaction, so it sees the closed
        // bill before a commit. The exception then undoes the update, and the reading made inside
        // must not outlive it: the table is open again.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 50"));
        EXPECT_EQ(table101(), free);
        throw std::runtime_error("rolled back");
    }),
                 std::runtime_error);
    EXPECT_EQ(table101(), open);
}

// The requests the server builds in one go arrived before the first was built: they share one
// reading of the floor, unless one of them may write. Requests alone always read it.
TEST_P(HandheldLoginTest, OneBatchSharesTheFloorUntilARequestMayWrite)
{
    addTwoTables();
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // Sends a request with a batch number; 0 is a request by itself.
    const auto in = [&](quint64 batch, const QByteArray& target) {
        return server
            ->Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", target),
                     TerminalHttpServer::Client_Request{QStringLiteral("10.0.0.5"), cookie, batch})
            .page;
    };
    // Table 101's order in the statuses.
    const auto tableOrder = [](const QString& statuses) {
        return statuses.split(QLatin1Char('\r')).value(1).section(QLatin1Char('\t'), 1, 1);
    };
    const std::unique_ptr<Database> other = testDb().openAnother();
    other->execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Name) VALUES (60, 0, 'A')"));
    // This reading, with table 101 free, is the one that batch 5 goes on sharing while the bill is
    // stored below.
    EXPECT_EQ(tableOrder(in(5, "/GETTABLESTATUSES")), QStringLiteral("-1"));
    other->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Table_Code, ORH_Customer) "
                                  "VALUES (50, 2, '101', 60)"));
    other->execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '101'"));
    EXPECT_EQ(tableOrder(in(5, "/GETTABLESTATUSES")), QStringLiteral("-1")); // same batch
    EXPECT_EQ(tableOrder(in(0, "/GETTABLESTATUSES")), QStringLiteral("50"));  // alone
    EXPECT_EQ(tableOrder(in(6, "/GETTABLESTATUSES")), QStringLiteral("50"));  // the next batch

    other->execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 50"));
    // The bill is closed in the database by now, while batch 6 still shows what it read before
    // that.
    EXPECT_EQ(tableOrder(in(6, "/GETTABLESTATUSES")), QStringLiteral("50"));
    // A request that may write (leaving a table drops its basket) ends the sharing.
    EXPECT_TRUE(in(6, "/TABLESELECT?USER=" + key(3) + "&CLRBASKET=000.001").contains(QStringLiteral("Salon ve Masalar")));
    // The batch number is the same, yet the floor is read again: the request before this one may
    // have written, and a later page has to show what is stored after it.
    EXPECT_EQ(tableOrder(in(6, "/GETTABLESTATUSES")), QStringLiteral("-1"));
}

// The order page's item tiles are built once; the page is the one built whole, for any user
// and table, and follows another tree.
TEST_P(HandheldLoginTest, OrderPageFromKeptTilesIsThePageBuiltWhole)
{
    addTwoTables();
    tree.Categories.resize(2);
    tree.Categories[0].Description = QStringLiteral("Izgara & Döner");
    tree.Categories[1].Description = QStringLiteral("Boş");
    // The code and the name have characters that HTML needs escaped and letters outside ASCII, so
    // a tile that treated them otherwise than the whole page does would show.
    const ModuleItemTree::Tree_Item soup = Soup(QStringLiteral("Ç<1>"), QStringLiteral("Mercimek 'ğ'"));
    // Three tiles that differ in unit or sequence, so that one cannot pass for another. The second
    // category stays empty.
    tree.Categories[0].Items = {soup, soup, soup};
    tree.Categories[0].Items[1].Unit = 1;
    tree.Categories[0].Items[2].Sequence = 8;
    profile.Units.resize(2);
    profile.Units[0].DESC = QStringLiteral("Adet");
    profile.Units[1].DESC = QStringLiteral("Porsiyon");
    profile.Units[1].Has_Buttons = true;
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    // Builds the expected page in one go from the same tree, units and script tag, without the
    // server's kept tiles. The tree is read at the time of the call, so the expected page follows
    // a new tree.
    const auto whole = [&](const QString& table, int slot) {
        HandheldPages::Footer_Data footer;
        footer.Table_Description = lounges[0].Tables[size_t(slot)].Description;
        footer.User_Name = QStringLiteral("ali");
        return HandheldPages::Order_Edit_Page(QString::fromLatin1(key(3)), table, false, false, tree, profile.Units,
                                              footer, server->Script_Tag());
    };
    // Round 0 uses the three soups, round 1 the tree put in place at the end of round 0. Within a
    // round the second table can be served from the tiles made for the first, and must still carry
    // its own key and name.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [table, slot] : {std::pair{QStringLiteral("000.000"), 0}, std::pair{QStringLiteral("000.001"), 1}}) {
            const QString served = get("/ORDEREDIT?USER=" + key(3) + "&TABLE=" + table.toLatin1(), cookie).page;
            EXPECT_EQ(served, whole(table, slot)) << table.toStdString() << " round " << round;
            // What the server sends: the same page as wire bytes, plain or gzip.
            for (const bool gzip : {false, true}) {
                // The 0 is no batch, and the last field says whether the client takes gzip. The
                // body comes as wire bytes, so the text page is empty. The plain form is marked as
                // varying too, since one address has two forms.
                const TerminalHttpServer::Page_Reply wire = server->Handle_Wire(
                    HttpRequestRoute::Route_Request("GET", "HTTP/1.1", "/ORDEREDIT?USER=" + key(3) + "&TABLE=" + table.toLatin1()),
                    TerminalHttpServer::Client_Request{QStringLiteral("10.0.0.5"), cookie, 0, gzip});
                EXPECT_TRUE(wire.page.isEmpty());
                EXPECT_EQ(wire.gzip, gzip);
                EXPECT_TRUE(wire.varies);
                EXPECT_EQ(Wire_Body(wire), TerminalHttpServer::Page_Bytes(whole(table, slot))) << "gzip " << gzip;
            }
        }
        // Another tree (loaded anew): its items show.
        ModuleItemTree::Item_Tree next;
        // A changed copy is moved into `tree`, the object the server refers to. One item is left
        // of the three, under a new name.
        next.Categories = tree.Categories;
        next.Categories[0].Items.resize(1);
        next.Categories[0].Items[0].Description = QStringLiteral("Ezogelin");
        next.Item_Loaded_Count = 1;
        tree = std::move(next);
    }
    EXPECT_TRUE(get("/ORDEREDIT?USER=" + key(3) + "&TABLE=000.000", cookie).page.contains(QStringLiteral("Ezogelin")));
}

// A tree loaded anew in place of the kept one, with as many items in the same storage, still
// gives its own tiles; so do units loaded anew.
TEST_P(HandheldLoginTest, OrderPageFollowsATreeReplacedInPlace)
{
    addTwoTables();
    tree.Categories.resize(1);
    // One item and a loaded count of 1, the same as in the trees that follow, so the count cannot
    // tell them apart.
    tree.Categories[0].Items = {Soup(QStringLiteral("Ç1"), QStringLiteral("Mercimek"))};
    tree.Item_Loaded_Count = 1;
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray target = "/ORDEREDIT?USER=" + key(3) + "&TABLE=000.000";
    EXPECT_TRUE(get(target, cookie).page.contains(QStringLiteral("Mercimek")));
    for (const QString& item : {QStringLiteral("Ezogelin"), QStringLiteral("Tarhana")}) {
        ModuleItemTree::Item_Tree next;
        // The categories are moved, not copied, so the items can stay where they are in memory,
        // and just a name differs. Two names in turn show that a second replacement is noticed as
        // well as the first.
        next.Categories = std::move(tree.Categories);
        next.Categories[0].Items[0].Description = item;
        next.Item_Loaded_Count = 1;
        tree = std::move(next);
        EXPECT_TRUE(get(target, cookie).page.contains(item)) << item.toStdString();
    }
    for (const QString& unit : {QStringLiteral("Kase"), QStringLiteral("Tas")}) {
        ModuleLocalization::Localization next;
        // The units are replaced in the same way while the tree stays as it is: the tiles show the
        // unit's name, so they have to follow the units too.
        next.Units = std::move(profile.Units);
        next.Units[0].DESC = unit;
        profile = std::move(next);
        EXPECT_TRUE(get(target, cookie).page.contains(unit)) << unit.toStdString();
    }
}

// The gzip page's shared part follows a price loaded anew, and decodes to the plain page; a
// client that does not take gzip gets the plain page, which says it varies by encoding.
TEST_P(HandheldLoginTest, TheGzipOrderPageFollowsANewPrice)
{
    addTwoTables();
    tree.Categories.resize(1);
    // Two items, of which the second gets a new price in each round below while the first stays
    // the same.
    tree.Categories[0].Items = {Soup(QStringLiteral("Ç1"), QStringLiteral("Mercimek")),
                                Soup(QStringLiteral("Ç2"), QStringLiteral("Ezogelin"))};
    tree.Categories[0].Items[1].Sequence = 8;
    tree.Item_Loaded_Count = 2;
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray target = "/ORDEREDIT?USER=" + key(3) + "&TABLE=000.001";
    const auto wire = [&](bool gzip) {
        return server->Handle_Wire(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", target),
                                   TerminalHttpServer::Client_Request{QStringLiteral("10.0.0.5"), cookie, 0, gzip});
    };
    // 40 is the price the item has already, so the first round brings a new tree with the same
    // content; the next two change what the page shows.
    for (const char* price : {"40", "47.25", "1234.5"}) {
        ModuleItemTree::Item_Tree next;
        next.Categories = tree.Categories;
        next.Categories[0].Items[1].Prices[0] = Money::fromString(QString::fromLatin1(price));
        next.Item_Loaded_Count = 2;
        tree = std::move(next);
        // Both forms are asked for with the same tree in place, so they can be held against each
        // other and against the text page.
        const TerminalHttpServer::Page_Reply plain = wire(false);
        const TerminalHttpServer::Page_Reply gzip = wire(true);
        EXPECT_FALSE(plain.gzip);
        EXPECT_TRUE(plain.varies);
        ASSERT_TRUE(gzip.gzip);
        const QByteArray shown = Wire_Body(plain);
        // The new price has to be in the plain page first. The gzip form is then compared with
        // that page, so it cannot pass with an older price.
        EXPECT_TRUE(shown.contains(TerminalHttpServer::Page_Bytes(
            HandheldPages::Amount_Text(tree.Categories[0].Items[1].Prices[0]) + QStringLiteral("</strong> / "))))
            << price;
        EXPECT_EQ(Wire_Body(gzip), shown) << price;
        EXPECT_EQ(shown, TerminalHttpServer::Page_Bytes(get(target, cookie).page)) << price;
        qsizetype sent = 0;
        // The compressed parts together have to be shorter than the plain page, or sending them
        // would gain nothing.
        for (const QByteArray& part : gzip.parts)
            sent += part.size();
        EXPECT_LT(sent, shown.size()) << price;
    }
}

// Two more tests of this suite follow below. Googletest ties parameters to the suite when it
// starts, not at this place in the text, so they are run with the engines too.
ORDOLIN_ENGINE_TESTS(HandheldLoginTest);

} // namespace

// A write the database refuses until something outside changes says why on the waiter's page,
// in the database's own words, HTML-escaped and in the page's code page: a database that may
// only be read (both engines), and the embedded file replaced while another program still has
// the old one (a restore under running programs). The error log keeps its line.
TEST_P(HandheldLoginTest, ARefusedWriteSaysWhyOnTheFailurePage)
{
    addTwoTables();
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray target = "/TABLESELECT?USER=" + key(3) + "&CLRBASKET=000.000";
    const auto basket = [&] {
        // The row belongs to employee 3, whose cookie is used, and to table 101, which the target
        // names: the request has to find something to delete.
        db().execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Sub_Sequence, TBS_Total_Price, "
                                    "TBS_Record_Changed, TBS_Operator) VALUES ('101', 1, 5, 0, 3)"));
    };
    const auto refusedWith = [&](const char* text) {
        const QString words = QString::fromUtf8(text);
        // The page itself stays empty and the reason comes in `problem`, already escaped for HTML;
        // the failure page is built from it afterwards.
        const TerminalHttpServer::Page_Reply reply = get(target, cookie);
        EXPECT_TRUE(reply.page.trimmed().isEmpty());
        EXPECT_EQ(reply.problem, HandheldPages::Html_Escape(words));
        EXPECT_TRUE(server->Last_Error().contains(words)) << server->Last_Error().toStdString();
        // Builds the failure page as it would go out. The address and the port are sample values
        // and play no part in the checks.
        const QByteArray wire = TerminalHttpServer::Page_Bytes(
            TerminalHttpServer::Problem_Page(QStringLiteral("10.0.0.1"), 8080, QString::fromLatin1(target), reply.problem));
        EXPECT_TRUE(wire.contains("charset=windows-1254"));
        EXPECT_TRUE(wire.contains(TerminalHttpServer::Page_Bytes(words))) << wire.toStdString();
        EXPECT_FALSE(wire.contains("&#")) << "every letter of the words is in the code page";
        // The reason has to take the place of the general text, not stand beside it.
        EXPECT_FALSE(wire.contains(TerminalHttpServer::Page_Bytes(QStringLiteral("BİR PROBLEM OLUŞTU"))));
    };

    // Read-only: the server's sessions, the embedded file's connection.
    basket();
    // Set after the row is stored, as storing it is a write too. Both settings hold for this
    // connection, which the server uses as well, until they are turned back below.
    db().execute(GetParam() == Engine::Postgres ? QStringLiteral("SET default_transaction_read_only = on")
                                                : QStringLiteral("PRAGMA query_only = 1"));
    refusedWith(Sql::kReadOnlyText);
    db().execute(GetParam() == Engine::Postgres ? QStringLiteral("SET default_transaction_read_only = off")
                                                : QStringLiteral("PRAGMA query_only = 0"));
    // Written again: the general page is back for any other failure.
    EXPECT_FALSE(get(target, cookie).page.trimmed().isEmpty());
    // What follows replaces the database's file, which concerns just the embedded engine.
    if (GetParam() == Engine::Postgres)
        return;

    // A backup put over the file while another program still holds the old one.
    basket();
    const QString path = testDb().settings().embeddedPath;
    const QString copy = path + QStringLiteral(".copy");
    // VACUUM INTO writes a complete copy of the database to a new file, which then plays the
    // backup.
    db().execute(QStringLiteral("VACUUM INTO ?"), {copy});
    QProcess holder;
    // Another process has to hold the old file: flock takes a shared lock on it and keeps it while
    // sleep runs, for up to 600 seconds, longer than the waits of this test.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-s"), path, QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted()) << holder.errorString().toStdString();
    // waitForStarted says that the program runs, not that it has its lock yet, so the test waits
    // until the lock can be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileLockHolders::Path_Held_By_Others(path); }, 60000));
    // The rename puts the copy under the old name in one step, while the open connection and the
    // holder still have the old file.
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    refusedWith(Sql::kFileReplacedText);
    refusedWith(Sql::kFileReplacedText); // until the program is started again
    holder.kill();
    holder.waitForFinished();
}

// A write that fails because the disk is full says so on the failure page, instead of the
// general problem; the error line is kept, in the window log when the log file cannot take it.
TEST_P(HandheldLoginTest, AFullDiskIsSaidOnTheFailurePage)
{
    addTwoTables();
    const QByteArray cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
    const QByteArray target = "/TABLESELECT?USER=" + key(3) + "&CLRBASKET=000.000";
    // The test's own texts, written into the trigger's definition.
    const auto SqlText = [](const QString& text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; };
    struct Case {
        const char* name;
        QString failure;   // what the database says when the basket is emptied
        bool diskFull;
    };
    // The two engines word a full disk differently, and both texts are tried on both engines. The
    // third text shows that an ordinary failure is not taken for a full disk.
    const Case cases[] = {
        {"SQLite's full disk", QStringLiteral("database or disk is full"), true},
        {"the server's full disk", QStringLiteral("could not extend file \"base/1/2\": No space left on device"), true},
        {"another failure", QStringLiteral("kilitli kayıt"), false},
    };
    for (const Case& c : cases) {
        // Ali's own basket (employee 3): the table's basket is the waiter's.
        db().execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Sub_Sequence, TBS_Total_Price, "
                                    "TBS_Record_Changed, TBS_Operator) VALUES ('101', 1, 5, 0, 3)"));
        // No disk is filled: a trigger makes the delete fail with the wanted text. The text is an
        // argument to the '%' of the format, so a percent sign in it would not be read as another
        // place to fill in.
        if (GetParam() == Engine::Postgres) {
            db().execute(QStringLiteral("CREATE FUNCTION fail_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%' , ")
                         + SqlText(c.failure) + QStringLiteral("; END $$ LANGUAGE plpgsql"));
            db().execute(QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON TBLBASKET FOR EACH ROW "
                                        "EXECUTE FUNCTION fail_delete()"));
        } else {
            // RAISE(ABORT) ends the delete with this text as its error. The text is written into
            // the definition because a trigger's definition takes no bound values.
            db().execute(QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON TBLBASKET BEGIN SELECT RAISE(ABORT, ")
                         + SqlText(c.failure) + QStringLiteral("); END"));
        }
        const TerminalHttpServer::Page_Reply reply = get(target, cookie);
        EXPECT_TRUE(reply.page.trimmed().isEmpty()) << c.name;
        // The full disk has a text of its own. The other failure leaves `problem` empty, which
        // leads to the general page, and its words are kept in the last error.
        EXPECT_EQ(reply.problem, c.diskFull ? TerminalServerLog::Disk_Full_Text() : QString()) << c.name;
        EXPECT_TRUE(server->Last_Error().contains(c.failure)) << c.name << server->Last_Error().toStdString();
        // Postgres needs the table's name to drop a trigger, and the function can go only after
        // the trigger that uses it.
        db().execute(QStringLiteral("DROP TRIGGER fail_delete") +
                     (GetParam() == Engine::Postgres ? QStringLiteral(" ON TBLBASKET") : QString()));
        if (GetParam() == Engine::Postgres)
            db().execute(QStringLiteral("DROP FUNCTION fail_delete()"));
        // The failed delete left its row in place. It can go now that the trigger is gone, so the
        // next round starts with an empty table.
        db().execute(QStringLiteral("DELETE FROM TBLBASKET"));
    }
    // The page is built here from the text itself, to see that it replaces the general heading.
    const QString page = TerminalHttpServer::Problem_Page(QStringLiteral("10.0.0.1"), 8080, QString::fromLatin1(target),
                                                          TerminalServerLog::Disk_Full_Text());
    EXPECT_TRUE(page.contains(QStringLiteral("DİSKİ DOLU, İŞLEM KAYDEDİLEMEDİ"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("BİR PROBLEM OLUŞTU")));

    // The log file cannot be written (a file where its folder should be): the window log has it.
    QDir(icons.filePath(QStringLiteral("logs"))).removeRecursively();
    // A plain file under the folder's name keeps the log folder from being made again.
    QFile blocker(icons.filePath(QStringLiteral("logs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    db().execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Sub_Sequence, TBS_Total_Price, "
                                "TBS_Record_Changed) VALUES ('101', 1, 5, 0)"));
    // With no table under this name the basket cannot be emptied, which fails on both engines
    // without a trigger.
    db().execute(QStringLiteral("ALTER TABLE TBLBASKET RENAME TO GONE_TBLBASKET"));
    log.clear();
    EXPECT_TRUE(get(target, cookie).page.trimmed().isEmpty());
    // Renamed back before the assertions, so that one that stops the test leaves the table under
    // its own name.
    db().execute(QStringLiteral("ALTER TABLE GONE_TBLBASKET RENAME TO TBLBASKET"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("BuildTablesPage"))) << log.last().toStdString();
    // The fixture joins client and message with " - ", so a line that starts with it was reported
    // without a client address, and the message is the last error word for word.
    EXPECT_EQ(log.last(), QStringLiteral(" - ") + server->Last_Error());
}

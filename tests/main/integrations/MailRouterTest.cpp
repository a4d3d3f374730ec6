/*
 * Checks how MailRouterLogic turns call and order events into mails, against a database filled
 * afresh for each test. SetUp writes employees, regions, customers, calls and orders so that one
 * record leads to one outcome: a mail, or one particular E.1xx or E.2xx line. Most tests build a
 * router from environment() and make(), feed it Route_Message codes, then compare the mails caught
 * by the fake sender with the router's own sent and error lines. The start tests go through
 * AutoStart, Start_Router and Stop, where a test mail decides the state. The last two drop the
 * fake sender and talk to a TestSmtpPeer instead. Settings and peer ports must be in place before
 * make(), which copies them.
 */
#include "MailRouterLogic.h"
#include "MessagingFixture.h"
#include "TestDatabase.h"
#include "TestSmtpPeer.h"

#include <QJsonArray>

namespace {

// Shared by the settings and expectNoPassword, so the search looks for exactly the text the router
// was given.
const QString kPassword = QStringLiteral("s3cret!");

// One call of the fake sender, kept whether or not the send was accepted.
struct Sent_Mail {
    QString to, subject, html;
};

// The sequences in SetUp are referred to by number in the tests, so changing a row here changes
// the expected texts there. The sender and notice lambdas write into the fixture's members; the
// routers are locals of the test bodies and are gone before the fixture is.
class MailRouter : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base SetUp returns only from that function; without this check the
        // inserts below would still run.
        if (IsSkipped())
            return;
        Database& d = db();
        // An update, not an insert: the fresh database already has employee 0, who receives calls
        // from unknown numbers.
        d.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_EMail_Address = ? WHERE EMP_Sequence = 0"),
                  {QStringLiteral("yonetici@ornek.com.tr")});
        // Three kinds of recipient: 5 has a good address, 6 has one that fails the address check
        // (a space, and no dot in the domain), and 7 has a well-formed one that the SMTP peer
        // turns down.
        addEmployee(5, QStringLiteral("Ali Kurye"), QStringLiteral("kurye@ornek.com.tr"));
        addEmployee(6, QStringLiteral("Veli Adres"), QStringLiteral("veli adres@ornek"));
        addEmployee(7, QStringLiteral("Ret Kurye"), QStringLiteral("refuse@ornek.com.tr"));
        // Each region leads to a different end for its customer's call: owner 5 gets the mail,
        // owner 0 means none is set (E.106), owner 6 has a bad address (E.108), owner 77 has no
        // employee row (E.107), and owner 7 is refused by the peer (E.109).
        addRegion(QStringLiteral(".001.001"), 5, QStringLiteral("Merkez"));
        addRegion(QStringLiteral(".001.002"), 0, QStringLiteral("Sahil"));
        addRegion(QStringLiteral(".001.003"), 6, QStringLiteral("Yokuş"));
        addRegion(QStringLiteral(".001.004"), 77, QStringLiteral("Hayalet"));
        addRegion(QStringLiteral(".001.005"), 7, QStringLiteral("Ret"));
        // The markup in the name shows the difference between subject and body: the subject keeps
        // it as typed, the HTML body must escape it.
        Add_Customer(d, 1, QStringLiteral("M.0001"), QStringLiteral("Işıl <b>Öz</b>"), {}, QStringLiteral(".001.001"));
        Add_Customer(d, 2, QStringLiteral("M.0002"), QStringLiteral("Sahil Evi"), {}, QStringLiteral(".001.002"));
        Add_Customer(d, 3, QStringLiteral("M.0003"), QStringLiteral("Yokuş Evi"), {}, QStringLiteral(".001.003"));
        Add_Customer(d, 4, QStringLiteral("M.0004"), QStringLiteral("Hayalet Evi"), {}, QStringLiteral(".001.004"));
        // Region .009 has no row in REGIONS, which gives E.105 rather than the missing-owner
        // error.
        Add_Customer(d, 5, QStringLiteral("M.0005"), QStringLiteral("Bölgesiz"), {}, QStringLiteral(".009"));
        Add_Customer(d, 6, QStringLiteral("M.0006"), QStringLiteral("Ret Evi"), {}, QStringLiteral(".001.005"));
        // Customer 0 marks a caller who is not a known customer, so this call goes to the
        // administrator.
        addCall(100, 0, QStringLiteral("05321112233"), 0);
        // Call 100 + c belongs to customer c, with a number ending in c: call 103 is customer 3
        // from 02125550003. Order 0 means the call led to no order, which the subject then says.
        for (int c = 1; c <= 6; ++c)
            addCall(100 + c, c, QStringLiteral("0212555000") + QString::number(c), 0);
        // The one call tied to an order. It gives order 10 its caller number; order 14 has no such
        // call and shows an empty number.
        addCall(110, 1, QStringLiteral("02125551234"), 10);
        d.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description) VALUES (1, ?, ?), (2, ?, ?)"),
                  {QStringLiteral("P01"), QStringLiteral("Pizza <Büyük>"), QStringLiteral("K01"), QStringLiteral("Kola & Buz")});
        Add_Order(d, 10, 1, 5);
        // Sub-sequence 2 goes in before 1 on purpose, so a body that followed insertion order
        // would list the pizza first and fail.
        addLine(10, 2, 1, 1, 1200, 1200);
        addLine(10, 1, 2, 2, 12.5, 25);
        // The total is stored by hand to match the lines: 1200 + 2 x 12.5 = 1225.
        d.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Grand_Total = 1225 WHERE ORH_Sequence = 10"));
        // Courier 0 gives E.202, the missing employee 77 gives E.203 and the bad address of 6
        // gives E.204. Order 14 has a good courier but no lines and no call; order 15 goes to the
        // address the peer refuses.
        Add_Order(d, 11, 1, 0);
        Add_Order(d, 12, 1, 77);
        Add_Order(d, 13, 1, 6);
        Add_Order(d, 14, 2, 5);
        Add_Order(d, 15, 1, 7);
    }

    void addEmployee(int seq, const QString& name, const QString& mail)
    {
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_EMail_Address) VALUES (?, ?, ?)"),
                     {seq, name, mail});
    }
    void addRegion(const QString& code, int owner, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Owner_Employee, RGN_Description) VALUES (?, ?, ?)"),
                     {code, owner, description});
    }
    // The time is fixed at 8:07, which is where the 08:07 in the expected subjects comes from; the
    // router's clock says 10:00.
    void addCall(int seq, int customer, const QString& number, int order)
    {
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Caller_Customer, CAL_Telekom_ID, CAL_Hour, "
                                    "CAL_Minute, CAL_Order_Sequence) VALUES (?, ?, ?, 8, 7, ?)"),
                     {seq, customer, number, order});
    }
    // Leaves ORD_Item_Code unset; a test that needs a line to carry its own code updates the row
    // afterwards.
    void addLine(int order, int sub, int item, double qty, double unit, double total)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                    "ORD_Qty_2, ORD_Unit_Price, ORD_Total_Price) VALUES (?, ?, ?, ?, 1, ?, ?)"),
                     {order, sub, item, qty, unit, total});
    }

    // The preference rows a router is made with. The tests show the use of several: 209 receives
    // the test mail, 203 is the server, 205 the password, 217 the port, and 210 lets AutoStart
    // start the router. A test may change entries, but only before make().
    std::map<int, QString> settings{{209, QStringLiteral("siparis@ornek.com.tr")}, {203, QStringLiteral("127.0.0.1")},
                                    {204, QStringLiteral("kurye")},               {205, kPassword},
                                    {217, QStringLiteral("587")},                 {218, QStringLiteral("FALSE")},
                                    {210, QStringLiteral("TRUE")}};

    // With fake set, mails end in the list below. Without it, send stays unset and the router does
    // its own SMTP, as the peer tests need.
    MailRouterLogic::Environment environment(bool fake = true)
    {
        MailRouterLogic::Environment env;
        env.db = &db();
        // Indexed from zero by the order's pay method: Add_Order stores 1, so the body shows Kredi
        // Kartı.
        env.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
        // Spaces an 11-digit number for subjects and log lines: 05321112233 becomes 0532 111 22
        // 33. The order body shows the number unspaced.
        env.phoneDisplayMask = QStringLiteral("XXXX XXX XX XX");
        env.phoneValidMasks = {QStringLiteral("0XXXXXXXXXX")};
        env.smtp = {5000, 10000, QString()};
        env.now = [] { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); };
        if (fake) {
            // Reads accept at the time of the send, so a test can switch the answer without
            // building a new environment.
            env.send = [this](const Mail_Router_Settings&, const QString& to, const QString& subject, const QString& html) {
                // Recorded before the answer is chosen, so a refused mail counts too: the refused
                // start cases expect one mail.
                mails.append({to, subject, html});
                Mail_Result r;
                r.accepted = accept;
                if (!accept) {
                    r.number = 550;
                    r.description = QStringLiteral("RCPT failed: 550");
                }
                return r;
            };
        }
        env.notice = [this](quint8, quint8, const QString& caption, const QString& text) {
            // Caption and text are joined with a bar so that one comparison covers both; the two
            // numbers passed along are dropped.
            notices.append(caption + u'|' + text);
        };
        return env;
    }

    // Prefs_With builds a separate cache from the map, so later changes to settings do not reach a
    // router already made.
    std::unique_ptr<MailRouterLogic> make(MailRouterLogic::Environment env)
    {
        return std::make_unique<MailRouterLogic>(std::move(env), Prefs_With(settings));
    }

    // Nothing the router keeps or reports holds the password.
    void expectNoPassword(const MailRouterLogic& router)
    {
        for (const QString& line : router.Sent_Lines() + router.Error_Lines() + notices)
            EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
        EXPECT_FALSE(router.Last_Failure().contains(kPassword));
    }

    // These lists belong to the fixture, not to a router, so a loop that makes several routers
    // must clear them between cases.
    QList<Sent_Mail> mails;
    bool accept = true;
    QStringList notices;
};

} // namespace

// A plain TEST, as the check is static and needs neither database nor router.
TEST(MailAddress, Check)
{
    struct Case {
        const char* address;
        bool valid;
    };
    // The cases mark the edges of the rule. A numeric host may start with 239 but not 240, no part
    // may be 256, and four parts are needed. The last label of a name needs at least two letters
    // and no digit: museum passes, c and c0m do not. A line break after a good address also makes
    // it invalid.
    const Case cases[] = {
        {"kurye@ornek.com.tr", true},       {"kurye@ornek.info", true},     {"a.b-c_d@alt.ornek.co.uk", true},
        {"kurye@ornek.museum", true},       {"kurye@10.0.0.1", true},       {"kurye@239.255.255.255", true},
        {"kurye@240.0.0.1", false},         {"kurye@10.0.0.256", false},    {"kurye@ornek", false},
        {"kurye@ornek.c", false},           {"kurye@ornek.c0m", false},     {"kurye ali@ornek.com", false},
        {"kurye,ali@ornek.com", false},     {"@ornek.com", false},          {"kurye@@ornek.com", false},
        {"kurye@ornek@com.tr", false},      {"kuryeornek.com", false},      {"", false},
        {"   ", false},                     {"kurye@ornek.com.tr\r\n", false}, {"ku'rye@ornek.com", false},
        {"kurye@ornek.com.", false},        {"kurye@1.2.3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailRouterLogic::IsValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST_P(MailRouter, CodesThatSendNothing)
{
    auto router = make(environment());
    // Order 10 is one that does send a mail under code 3, so the silence here comes from the code
    // and not from a missing record.
    for (const int code : {0, 6, 9, 10, 11, 21})
        router->Route_Message(code, code == 21 ? 1 : 10);
    EXPECT_TRUE(mails.isEmpty());
    EXPECT_TRUE(router->Sent_Lines().isEmpty());
    EXPECT_TRUE(router->Error_Lines().isEmpty());
}

TEST_P(MailRouter, CallMails)
{
    struct Case {
        int call;
        QString to;       // empty: no mail
        QString subject;
        QString line;     // the sent or error line
    };
    // Calls 101 to 105 belong to customers 1 to 5, so the regions set up above decide each result.
    // In E.107 the name is empty because employee 77 has no row to take it from.
    const Case cases[] = {
        {100, QStringLiteral("yonetici@ornek.com.tr"),
         QStringLiteral("YENİ ÇAĞRI (100) - 08:07 : \"0532 111 22 33\"  - TANIMSIZ/BİLİNMEYEN NUMARA"),
         QStringLiteral("Çağrı yönlendirildi. \"0532 111 22 33\"(Tanımsız Müşteri) CAL_Seq=100 Alıcı=ADMINISTRATOR")},
        {101, QStringLiteral("kurye@ornek.com.tr"),
         QStringLiteral("YENİ ÇAĞRI (101) - 08:07 : \"0212 555 00 01\"  - \"Işıl <b>Öz</b>\" - SİPARİŞ OLUŞTURULMADI!"),
         QStringLiteral("Çağrı yönlendirildi. \"0212 555 00 01\"(Işıl <b>Öz</b>) CAL_Seq=101 Alıcı=Ali Kurye")},
        {102, {}, {}, QStringLiteral("E.106-Bölge sorumlusu tanımlı değil. BÖLGE:Sahil")},
        {103, {}, {}, QStringLiteral("E.108-Hedef alıcı (Veli Adres) E-Mail Adresi Hatalı. CAL_Seq=103")},
        {104, {}, {}, QStringLiteral("E.107-Hedef alıcı () tanımlı değil. CAL_Seq=104")},
        {105, {}, {}, QStringLiteral("E.105-Müşteri bölge bilgisi tanımlı değil : MÜŞTERİ:M.0005 - Bölgesiz")},
        {999, {}, {}, QStringLiteral("E.101-Hedef çağrı kaydı mevcut değil. CAL_Seq=999")},
    };
    for (const Case& c : cases) {
        mails.clear();
        // A new router per case starts with empty line lists, which lets the checks compare the
        // whole list with a single line.
        auto router = make(environment());
        router->Route_Message(1, c.call);
        if (c.to.isEmpty()) {
            EXPECT_TRUE(mails.isEmpty()) << c.call;
            EXPECT_EQ(router->Error_Lines(), QStringList{c.line}) << c.call;
            continue;
        }
        // An ASSERT, since indexing the empty list below would crash instead of reporting the
        // failed case.
        ASSERT_EQ(mails.size(), 1) << c.call;
        EXPECT_EQ(mails[0].to, c.to);
        EXPECT_EQ(mails[0].subject, c.subject);
        EXPECT_EQ(router->Sent_Lines(), QStringList{c.line});
    }
}

TEST_P(MailRouter, AdministratorWithoutAddressOrRow)
{
    // One router sees both states in turn: first an address that fails the check (E.103), then no
    // row at all (E.102). Its error lines must hold both, in that order. Codes 1 and 2 both take a
    // call from an unknown number to the administrator.
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_EMail_Address = ? WHERE EMP_Sequence = 0"), {QStringLiteral("yok")});
    auto router = make(environment());
    router->Route_Message(2, 100);
    db().execute(QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_Sequence = 0"));
    router->Route_Message(1, 100);
    EXPECT_TRUE(mails.isEmpty());
    EXPECT_EQ(router->Error_Lines(),
              (QStringList{QStringLiteral("E.103-Hedef alıcı (ADMINISTRATOR) E-Mail Adresi Hatalı. CAL_Seq=100"),
                           QStringLiteral("E.102-Hedef alıcı (ADMINISTRATOR) tanımlı değil. CAL_Seq=100")}));
}

TEST_P(MailRouter, OrderMails)
{
    struct Case {
        int order, code;
        QString subject; // empty: an error line instead
        QString line;
    };
    // Code 3 announces a new order, 4 a changed one and 5 a deleted one, all to the order's
    // courier. The 09:05 is the order time stored by Add_Order. An empty line beside a subject
    // means the sent line is not compared for that case.
    const Case cases[] = {
        {10, 3, QStringLiteral("YENİ SİPARİŞ (10) - 09:05 : \"0212 555 12 34\"  - \"Işıl <b>Öz</b>\""),
         QStringLiteral("Sipariş yönlendirildi. ALICI : (Ali Kurye) SIP.NO:(10) MUSTERI: (Işıl <b>Öz</b>)")},
        {10, 4, QStringLiteral("SİPARİŞ DEĞİŞTİRİLDİ (10) - 09:05 : \"0212 555 12 34\"  - \"Işıl <b>Öz</b>\""), {}},
        {14, 5, QStringLiteral("SİPARİŞ SİLİNDİ(14) - 09:05 : \"\"  - \"Sahil Evi\""), {}},
        {11, 3, {}, QStringLiteral("E.202-Şipariş kaydında Teslimatçı tanımlanmamış. SIP.NO:(11)")},
        {12, 3, {}, QStringLiteral("E.203-Hedef alıcı () tanımlı değil. SIP.NO:(12)")},
        {13, 4, {}, QStringLiteral("E.204-Hedef alıcı (Veli Adres) E-Mail Adresi Hatalı. SIP.NO:(13)")},
        {99, 5, {}, QStringLiteral("E.201-Hedef sipariş kaydı mevcut değil. SIP.NO: (99)")},
    };
    for (const Case& c : cases) {
        mails.clear();
        auto router = make(environment());
        router->Route_Message(c.code, c.order);
        if (c.subject.isEmpty()) {
            EXPECT_TRUE(mails.isEmpty()) << c.order;
            EXPECT_EQ(router->Error_Lines(), QStringList{c.line}) << c.order;
            continue;
        }
        ASSERT_EQ(mails.size(), 1) << c.order;
        EXPECT_EQ(mails[0].to, QStringLiteral("kurye@ornek.com.tr"));
        EXPECT_EQ(mails[0].subject, c.subject);
        if (!c.line.isEmpty()) {
            EXPECT_EQ(router->Sent_Lines(), QStringList{c.line});
        }
    }
}

TEST_P(MailRouter, OrderBodyIsEscapedWithLinesInOrderAndTotal)
{
    auto router = make(environment());
    router->Route_Message(3, 10);
    router->Route_Message(5, 14);
    ASSERT_EQ(mails.size(), 2);
    // Taken after both messages are routed, because another append to mails could move the element
    // it refers to.
    const QString& html = mails[0].html;
    EXPECT_TRUE(html.startsWith(QStringLiteral("<span style='font-face=verdana;font-size:9pt;'><strong>YENİ SİPARİŞ</strong>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF>MÜŞTERİ</td><td  bgcolor=FFFFFF>Işıl &lt;b&gt;Öz&lt;/b&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF>ARAYAN NUMARA</td><td  bgcolor=FFFFFF>02125551234</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Gül Sk. 3 &quot;B&quot; &lt;blok&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF>ÖDEME ŞEKLİ</td><td  bgcolor=FFFFFF>Kredi Kartı</td>")));
    // The template marks bold text with strong, so a plain b tag could only have come from the
    // customer's name.
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<blok>")));
    const qsizetype kola = html.indexOf(QStringLiteral("K01 - Kola &amp; Buz"));
    const qsizetype pizza = html.indexOf(QStringLiteral("P01 - Pizza &lt;Büyük&gt;"));
    // indexOf gives -1 for a missing text, and then the order check below could pass with no cola
    // line at all.
    ASSERT_GT(kola, 0);
    EXPECT_GT(pizza, kola); // by sub-sequence, not by insertion
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF align=right>12,50</td>")));
    // Amounts are written the Turkish way, with a dot for thousands and a comma for decimals: 1200
    // becomes 1.200,00.
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF align=right>1.200,00</td>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("<td  bgcolor=FFFFFF align=right><strong>1.225,00</strong></td></tr></table>")));
    // No lines and no call: no caller row, a total of zero.
    EXPECT_FALSE(mails[1].html.contains(QStringLiteral("ARAYAN NUMARA")));
    EXPECT_TRUE(mails[1].html.contains(QStringLiteral("<strong>SİPARİŞ SİLİNDİ</strong>")));
    EXPECT_TRUE(mails[1].html.endsWith(QStringLiteral("<strong>0,00</strong></td></tr></table>")));
}

// A platform line whose related item was deleted is stored with item 0 and the product's name
// as its code; the courier gets it like any other line, and the total that was stored.
TEST_P(MailRouter, OrderBodyListsEveryStoredLineAndTheStoredTotal)
{
    Add_Order(db(), 16, 1, 5);
    addLine(16, 1, 1, 1, 10, 10);
    addLine(16, 2, 0, 1, 50, 50);
    // Item 3 has no row in ITEMS, so the cell can show only the code stored with the line, A03,
    // without a description.
    addLine(16, 3, 3, 2, 7.5, 15); // an item deleted after the order was taken
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Item_Code = ? WHERE ORD_Sequence = 16 AND ORD_Sub_Sequence = 2"),
                 {QStringLiteral("Silinecek Ürün")});
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Item_Code = 'A03' WHERE ORD_Sequence = 16 AND ORD_Sub_Sequence = 3"));
    // A discount on the order: the total is the stored one, not the lines' sum.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Grand_Total = 70 WHERE ORH_Sequence = 16"));
    auto router = make(environment());
    router->Route_Message(3, 16);
    ASSERT_EQ(mails.size(), 1);
    const QString& html = mails[0].html;
    const qsizetype pizza = html.indexOf(QStringLiteral("P01 - Pizza &lt;Büyük&gt;"));
    const qsizetype gone = html.indexOf(QStringLiteral(">Silinecek Ürün</td>"));
    const qsizetype code = html.indexOf(QStringLiteral(">A03</td>"));
    EXPECT_GT(pizza, 0);
    EXPECT_GT(gone, pizza);
    EXPECT_GT(code, gone);
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF align=right>50,00</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td  bgcolor=FFFFFF align=right>15,00</td>")));
    // Cuts away everything before the last table, so that rows of the order's details with the
    // same cell markup are not counted as order lines.
    const QString lines = html.mid(html.lastIndexOf(QStringLiteral("<table")));
    EXPECT_EQ(lines.count(QStringLiteral("<tr><td  bgcolor=FFFFFF>")), 3) << html.toStdString();
    EXPECT_TRUE(html.endsWith(QStringLiteral("<td  bgcolor=FFFFFF align=right><strong>70,00</strong></td></tr></table>")));
}

TEST_P(MailRouter, StartDecidesByTheTestMail)
{
    struct Case {
        const char* name;
        bool accept;
        bool servicesMode;
        QString password;
        bool running;
        MailRouterLogic::State state;
        int mailsSent;
        int noticesRaised;
    };
    // A refused test mail leaves the router on and failing: the rows queued meanwhile go once
    // the server answers. Without a password it is not configured and never starts.
    using S = MailRouterLogic::State;
    // Connected() is true for a failing router as well, so the state is checked beside it. The
    // order-services mode changes only the notice: the refused start still fails and still sends
    // one test mail, but raises none.
    const Case cases[] = {
        {"accepted", true, false, kPassword, true, S::Running, 1, 0},
        {"refused", false, false, kPassword, true, S::Failing, 1, 1},
        {"refused in the order-services mode", false, true, kPassword, true, S::Failing, 1, 0},
        {"user name without password", true, false, QString(), false, S::Off, 0, 1},
    };
    for (const Case& c : cases) {
        mails.clear();
        notices.clear();
        accept = c.accept;
        // Set before make() in every case, including back to the real password where needed, as
        // the map keeps the value of the case before.
        settings[205] = c.password;
        MailRouterLogic::Environment env = environment();
        env.orderServicesMode = c.servicesMode;
        auto router = make(std::move(env));
        router->AutoStart();
        EXPECT_EQ(router->Connected(), c.running) << c.name;
        EXPECT_EQ(router->Router_State(), c.state) << c.name;
        ASSERT_EQ(mails.size(), c.mailsSent) << c.name;
        if (c.mailsSent) {
            EXPECT_EQ(mails[0].to, QStringLiteral("siparis@ornek.com.tr"));
            EXPECT_EQ(mails[0].subject, QStringLiteral("TEST"));
            EXPECT_EQ(mails[0].html, QStringLiteral("PRAVIK SİPARİŞ TAKİBİ MAIL ROUTER MODÜLÜ TEST MAILİ"));
        }
        ASSERT_EQ(notices.size(), c.noticesRaised) << c.name;
        if (c.noticesRaised) {
            // The prefix stops at the opening bracket because the number after it depends on the
            // cause: a refusal or the missing password.
            EXPECT_TRUE(notices[0].startsWith(QStringLiteral(
                "E-posta Yönlendirici|SMTP (Mail Gönderimi) Hatası : Lütfen SMTP sunucu ayarlarınızı kontrol edin. Sunucu Yanıtı : Hata (")))
                << notices[0].toStdString();
        }
        expectNoPassword(*router);
    }
}

TEST_P(MailRouter, StopAndStartSendsANewTestMail)
{
    // Turns off only the automatic start: AutoStart must do nothing and send nothing, while
    // Start_Router still works.
    settings[210] = QStringLiteral("FALSE");
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (218, ?, ?)"),
                 {QStringLiteral("SMTP USE SSL"), QStringLiteral("TRUE")});
    auto router = make(environment());
    router->AutoStart();
    EXPECT_FALSE(router->Connected());
    EXPECT_TRUE(mails.isEmpty());
    EXPECT_TRUE(router->Start_Router());
    router->Stop();
    EXPECT_FALSE(router->Connected());
    EXPECT_TRUE(router->Start_Router());
    // One test mail per successful start; neither the skipped AutoStart nor Stop adds one.
    EXPECT_EQ(mails.size(), 2);
    // The row was stored after the router read its settings: the starts leave it.
    ModulePreferences::Preferences stored;
    ModulePreferences::Load_Preferences(db(), stored);
    EXPECT_EQ(ModulePreferences::Get_Preference(stored, 218), QStringLiteral("TRUE"));
}

// The settings are shown read-only and nothing changes them here: a start writes none of
// them, so rows stored in another form than the router uses stay as stored, and rows another
// program saved after the router read them stay as saved.
TEST_P(MailRouter, StartWritesNoSetting)
{
    // Values in forms the router has to clean up for its own use: spaces around the text, a
    // lower-case true, and a port that is no number, for which it uses 587.
    Store_Preferences(db(), {{209, QStringLiteral(" siparis@ornek.com.tr ")}, {203, QStringLiteral("127.0.0.1   ")},
                             {204, QStringLiteral(" kurye")}, {205, kPassword}, {217, QStringLiteral("abc")},
                             {218, QStringLiteral("true")}, {210, QStringLiteral("TRUE")}});
    auto router = std::make_unique<MailRouterLogic>(environment(), Prefs_Read(db()));
    std::unique_ptr<Database> otherDb = testDb().openAnother();
    ModulePreferences::Set_Preference(otherDb.get(), 203, QStringLiteral("smtp.yeni.com"));
    ModulePreferences::Set_Preference(otherDb.get(), 218, QStringLiteral("TRUE"));
    // Taken after the other program's saves and before the first start, so any later difference
    // was written by the router.
    const std::map<int, QString> stored = Stored_Preferences(db());

    router->AutoStart();
    ASSERT_EQ(router->Router_State(), MailRouterLogic::State::Running);
    EXPECT_EQ(router->Settings().port, 587);
    EXPECT_EQ(router->Settings().server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Stored_Preferences(db()), stored);
    router->Stop();
    EXPECT_TRUE(router->Start_Router());
    EXPECT_EQ(mails.size(), 2);
    EXPECT_EQ(Stored_Preferences(db()), stored);
    // Makes sure the other connection's save really was in the snapshot; without it the
    // comparisons could pass with nothing to overwrite.
    EXPECT_EQ(stored.at(203), QStringLiteral("smtp.yeni.com"));
}

TEST_P(MailRouter, AgainstTheSmtpPeer)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    if (!peer.ready())
        FAIL() << peer.error().toStdString();
    // The port is known only once the peer runs, so it is set after the peer is ready and before
    // the router is made.
    settings[217] = QString::number(peer.port());
    // The administrator gets an address the peer refuses but the router's own check accepts, so
    // the error comes from the server (E.104) and not from the check (E.103).
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_EMail_Address = ? WHERE EMP_Sequence = 0"),
                 {QStringLiteral("refuse-admin@ornek.com.tr")});
    MailRouterLogic::Environment env = environment(false);
    env.smtp.caFile = peer.caFile();
    auto router = make(std::move(env));
    router->AutoStart();
    ASSERT_TRUE(router->Connected()) << router->Last_Failure().toStdString();

    router->Route_Message(3, 10);  // accepted
    router->Route_Message(3, 15);  // courier refused
    router->Route_Message(1, 100); // administrator refused
    // Call 106 is customer 6, whose region belongs to employee 7, the same refused address as the
    // courier of order 15.
    router->Route_Message(1, 106); // region owner refused

    const QList<QJsonObject> got = peer.mails();
    // The start's test mail and order 10. The three refused mails must not appear, and each leaves
    // one error line below, in routing order.
    ASSERT_EQ(got.size(), 2);
    // Connected() alone does not prove that the test mail got through, since a failing router is
    // connected too; its arrival at the peer does.
    EXPECT_EQ(got[0]["subject"].toString(), QStringLiteral("TEST"));
    EXPECT_TRUE(got[0]["authenticated"].toBool());
    EXPECT_TRUE(got[0]["tls"].toBool());
    EXPECT_EQ(got[1]["subject"].toString(),
              QStringLiteral("YENİ SİPARİŞ (10) - 09:05 : \"0212 555 12 34\"  - \"Işıl <b>Öz</b>\""));
    EXPECT_EQ(got[1]["to"].toArray().at(0).toString(), QStringLiteral("kurye@ornek.com.tr"));
    EXPECT_TRUE(got[1]["body"].toString().contains(QStringLiteral("Işıl &lt;b&gt;Öz&lt;/b&gt;")));

    const QStringList errors = router->Error_Lines();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("E.205-Mail Sunucu Hatası SIP.No:(15) HATA HESAJI: Hata (550) : ")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("E.104-Mail Sunucu Hatası : Hata (550) : "))) << errors[1].toStdString();
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("E.109-Mail Sunucu Hatası : Hata (550) : "))) << errors[2].toStdString();
    // Two mails arrived but one line is expected: the test mail of a start is not listed among the
    // sent lines.
    EXPECT_EQ(router->Sent_Lines().size(), 1);
    expectNoPassword(*router);
}

// A server that answers nothing fails the start: the notice says why, and the router stays
// on, failing, with the pause before its next try.
TEST_P(MailRouter, StalledServerFailsTheStart)
{
    TestSmtpPeer peer(QStringLiteral("stall"));
    if (!peer.ready())
        FAIL() << peer.error().toStdString();
    settings[217] = QString::number(peer.port());
    MailRouterLogic::Environment env = environment(false);
    // Replaces all three values at once, the CA file being the last; the port still comes from the
    // settings.
    env.smtp = {700, 700, peer.caFile()};
    auto router = make(std::move(env));
    router->AutoStart();
    EXPECT_EQ(router->Router_State(), MailRouterLogic::State::Failing);
    EXPECT_TRUE(router->Pausing());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("Hata (28)"))) << notices[0].toStdString();
    EXPECT_TRUE(router->Last_Failure().contains(QStringLiteral("Hata (28)")));
    expectNoPassword(*router);
}

// TEST_P bodies do not run until their suite is instantiated, and the name here must be that of
// the fixture class.
ORDOLIN_ENGINE_TESTS(MailRouter);

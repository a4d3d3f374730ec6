/*
 * Drives the SMS and e-mail router pages as live widgets and reads the outcome back from their
 * grids, tabs and buttons. The sender of both pages, and the clock of the SMS page, are lambdas,
 * so nothing leaves the test and time moves when a test moves it. Both tests share the seeded
 * customers and orders: order 10 can be delivered by either route, order 20 fails on both.
 */
#include "MessagingFixture.h"
#include "TestDatabase.h"
#include "UCRouterInfoMessages.h"
#include "UCRouterMAIL.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

class RouterPages : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it is checked here
        // before the database is touched.
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_EMail_Address) VALUES (5, ?, ?)"),
                     {QStringLiteral("Ali Kurye"), QStringLiteral("kurye@ornek.com.tr")});
        Add_Customer(db(), 1, QStringLiteral("M.0001"), QStringLiteral("AHMET YILMAZ"), {QStringLiteral("05321112233")});
        // A landline, so an SMS for this customer's order has no mobile number to go to.
        Add_Customer(db(), 2, QStringLiteral("M.0002"), QStringLiteral("AYŞE KAYA"), {QStringLiteral("02125551234")});
        Add_Order(db(), 10, 1, 5);
        // The last 0 means no courier, where order 10 has employee 5; the mail test gets its E.202
        // from this.
        Add_Order(db(), 20, 2, 0);
    }
    QTemporaryDir temp;
    QDateTime now{QDate(2026, 3, 14), QTime(10, 0, 0)};
};

} // namespace

TEST_P(RouterPages, SmsPageShowsQueueErrorsAndRemovesByHand)
{
    InfoMessagesLogic::Environment env;
    env.db = &db();
    env.tempFolder = temp.path() + u'/';
    env.phoneDisplayMask = QStringLiteral("XXXX XXX XX XX");
    // Reads the member on each call, so changing now moves the page's time.
    env.clock = [this] { return now; };
    // Reports 0 at once for whatever it is given; the failure of order 20 below therefore comes
    // from the page's own logic.
    env.send = [](const QString&, const QString&, std::function<void(qint16)> done) { done(0); };
    UCRouterInfoMessages page(env, Prefs_With({{201, QStringLiteral("firma")}, {202, QStringLiteral("gizli")},
                                               {900, QStringLiteral("TRUE")}, {903, QStringLiteral("1-Hazırlanıyor")}}));
    page.show();
    EXPECT_FALSE(page.queueGrid()->isVisible());
    page.AutoStart();
    EXPECT_TRUE(page.queueGrid()->isVisible());

    page.Operate_Message_Queue(11, 10, 0, 2);
    page.Operate_Message_Queue(11, 20, 0, 2);
    QTableWidget* grid = page.queueGrid();
    ASSERT_EQ(grid->rowCount(), 2);
    // Queued at 10:00:00 and shown as due one minute later.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("10:01:00"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("M.0001-AHMET YILMAZ"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("0532 111 22 33"));
    // Preference 903 holds "1-Hazırlanıyor"; the grid shows the text after the prefix.
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("Hazırlanıyor"));

    // The delete icon of a waiting entry.
    emit grid->cellClicked(0, 5);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("M.0002-AYŞE KAYA"));

    // 61 seconds bring the clock to 10:01:01, just past the due time of 10:01:00.
    now = now.addSecs(61);
    page.logic().Send_Due_Messages();
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral(" --hatalı--"));
    emit grid->cellClicked(0, 5); // failed entries carry no index
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(page.errorTab()->text(), QStringLiteral("Hata Listesi (1)"));
    ASSERT_EQ(page.errorGrid()->rowCount(), 1);
    EXPECT_EQ(page.errorGrid()->item(0, 1)->text(), QStringLiteral("20"));
    EXPECT_EQ(page.errorGrid()->item(0, 4)->text(),
              QStringLiteral("13 : Bilinmeyen gönderim numarası / KobiKom dışı gönderim operatörü"));
}

TEST_P(RouterPages, MailPageStartStopAndLists)
{
    // Captured by reference, so the test can switch the server from accepting to refusing while
    // the page is running.
    bool accept = true;
    MailRouterLogic::Environment env;
    env.db = &db();
    env.send = [&accept](const Mail_Router_Settings&, const QString&, const QString&, const QString&) {
        Mail_Result r;
        r.accepted = accept;
        r.number = 550;
        return r;
    };
    UCRouterMAIL page(env, Prefs_With({{209, QStringLiteral("siparis@ornek.com.tr")}, {203, QStringLiteral("127.0.0.1")}}));
    page.show();
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.stopButton()->isEnabled());
    EXPECT_FALSE(page.sentGrid()->isVisible());

    page.startButton()->click();
    EXPECT_TRUE(page.Connected());
    EXPECT_FALSE(page.startButton()->isEnabled());
    EXPECT_TRUE(page.stopButton()->isEnabled());
    EXPECT_TRUE(page.sentGrid()->isVisible());

    // Order 10 is taken once and refused once, then order 20 fails for want of a courier: one
    // sent, two errors.
    page.Route_Message(3, 10);
    accept = false;
    page.Route_Message(3, 10);
    page.Route_Message(4, 20);
    EXPECT_EQ(page.sentTab()->text(), QStringLiteral("Gönderim Listesi (1)"));
    EXPECT_EQ(page.errorTab()->text(), QStringLiteral("Hata Listesi (2)"));
    ASSERT_EQ(page.errorGrid()->rowCount(), 2);
    // Errors are appended, so the second row is the later one, order 20.
    EXPECT_EQ(page.errorGrid()->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(page.errorGrid()->item(1, 1)->text(),
              QStringLiteral("E.202-Şipariş kaydında Teslimatçı tanımlanmamış. SIP.NO:(20)"));

    page.stopButton()->click();
    EXPECT_FALSE(page.Connected());
    EXPECT_FALSE(page.sentGrid()->isVisible());
    EXPECT_TRUE(page.startButton()->isEnabled());
    page.startButton()->click(); // refused now: on, failing, trying again with its rows
    EXPECT_TRUE(page.Connected());
    EXPECT_EQ(page.logic().Router_State(), MailRouterLogic::State::Failing);
    EXPECT_TRUE(page.stopButton()->isEnabled());
}

ORDOLIN_ENGINE_TESTS(RouterPages);

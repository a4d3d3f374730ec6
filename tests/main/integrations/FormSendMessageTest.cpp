#include "FormSendMessage.h"
#include "MessagingFixture.h"
#include "PravikContext.h"
#include "TestDatabase.h"
#include "TestSmsGateway.h"
#include "TypeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers every request at once but the one numbered `hold` (from 0), which it keeps open
// until release().
class HoldingGateway : public TestSmsGateway
{
public:
    int hold = 1;
    QPointer<QTcpSocket> held;
    void release()
    {
        held->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                    + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        held->disconnectFromHost();
    }

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& request) override
    {
        stall = requests.size() == hold;
        if (stall)
            held = socket;
        TestSmsGateway::onRequest(socket, request);
    }
};

class BulkWizard : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        TransactionScope t(db());
        for (int i = 1; i <= 70; ++i) {
            Add_Customer(db(), i, QStringLiteral("M.%1").arg(i), QStringLiteral("Müşteri %1").arg(i, 2, 10, QLatin1Char('0')),
                         {QStringLiteral("0532%1").arg(i, 7, 10, QLatin1Char('0'))});
            db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_EMail_Address = ? WHERE CST_Sequence = ?"),
                         {i <= 4 ? (i == 2 ? QStringLiteral("refuse@ornek.com") : QStringLiteral("m%1@ornek.com").arg(i)) : QString(), i});
        }
        Add_Customer(db(), 71, QStringLiteral("M.71"), QStringLiteral("Sabit"), {QStringLiteral("02125551234")});
        t.commit();
    }

    FormSendMessage::Environment environment()
    {
        FormSendMessage::Environment env;
        env.db = &db();
        env.phoneDisplayMask = QStringLiteral("XXXX XXX XX XX");
        env.phoneValidMasks = {QStringLiteral("0XXXXXXXXXX")};
        env.sendSms = [this](const QString& user, const QString& password, const QString& recipients, const QString& originator,
                             const QString& text) {
            smsCalls << QStringList{user, password, recipients, originator, text};
            return qint16(smsCalls.size() == failAt ? 2 : 0);
        };
        env.sendMail = [this](const Smtp_Account& account, const QString& to, const QString& subject, const QString& html) {
            mailCalls << QStringList{account.server, to, subject, html};
            Mail_Result r;
            r.accepted = !to.startsWith(QLatin1String("refuse"));
            r.number = 550;
            r.description = QStringLiteral("RCPT failed: 550");
            return r;
        };
        env.chooseFile = [this](const QString&) { return chosen; };
        env.inform = [this](const QString& text) { informed << text; };
        if (gateway) {
            env.gateway = *gateway;
            env.sendSms = {};
        }
        return env;
    }

    std::unique_ptr<FormSendMessage> make()
    {
        auto form = std::make_unique<FormSendMessage>(environment(), Prefs_With({{201, QStringLiteral("firma")},
                                                                                 {202, QStringLiteral("gizli")},
                                                                                 {207, QStringLiteral("MARVANESOFT")},
                                                                                 {203, QStringLiteral("smtp.ornek.com")}}));
        form->show();
        return form;
    }

    // The wizard as the program opens it on this connection: the account rows read from the table.
    std::unique_ptr<FormSendMessage> open(Database& connection)
    {
        FormSendMessage::Environment env = environment();
        env.db = &connection;
        auto form = std::make_unique<FormSendMessage>(std::move(env), Prefs_Read(connection));
        form->show();
        return form;
    }
    void storeAccount()
    {
        Store_Preferences(db(), {{201, QStringLiteral("firma")}, {202, QStringLiteral("gizli")},
                                 {207, QStringLiteral("MARVANESOFT")}, {203, QStringLiteral("smtp.ornek.com")},
                                 {204, QStringLiteral("kullanici")}, {205, QStringLiteral("smtp-gizli")},
                                 {206, QStringLiteral("bilgi@ornek.com")}, {217, QStringLiteral("587")},
                                 {218, QStringLiteral("FALSE")}});
    }
    // To the account page, an e-mail run through the list of four.
    static void toAccountPage(FormSendMessage& form, bool mail = false)
    {
        if (mail)
            form.mailOption()->setChecked(true);
        for (int i = 0; i < 4; ++i)
            form.nextButton()->click();
        ASSERT_EQ(form.page(), 4);
    }

    // Set: the SMS go to this gateway instead of the stand-in.
    const ModuleKobiKom::Gateway* gateway = nullptr;
    QList<QStringList> smsCalls;
    QList<QStringList> mailCalls;
    int failAt = 0;
    QString chosen;
    QStringList informed;
};

} // namespace

TEST_P(BulkWizard, SeventyNumbersGoInThreeBatches)
{
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (207, ?, ?)"),
                 {QStringLiteral("SMS Orginator ID"), QStringLiteral("MARVANESOFT")});
    auto form = make();
    EXPECT_EQ(form->page(), 0);
    EXPECT_FALSE(form->backButton()->isEnabled());
    form->nextButton()->click();
    form->nextButton()->click();
    ASSERT_EQ(form->page(), 2);
    ASSERT_EQ(form->listGrid()->rowCount(), 70); // the landline is not listed
    EXPECT_EQ(form->listGrid()->item(0, 2)->text(), QStringLiteral("0532 000 00 01"));
    form->nextButton()->click();
    Type_Text(form->smsText(), QStringLiteral("Şölen çığ"));
    EXPECT_EQ(form->smsText()->toPlainText(), QStringLiteral("Solen cig"));
    EXPECT_EQ(form->counter()->text(), QStringLiteral("Kalan : 151"));
    form->nextButton()->click();
    ASSERT_EQ(form->page(), 4);
    form->originator()->clear();
    Type_Text(form->originator(), QStringLiteral("çiğköfteciğiz"));
    EXPECT_EQ(form->originator()->text(), QStringLiteral("CIGKOFTECIG"));
    form->finishButton()->click();

    ASSERT_EQ(smsCalls.size(), 3);
    QList<int> sizes;
    for (const QStringList& c : smsCalls)
        sizes << int(c[2].count(QStringLiteral("<gsm>")));
    EXPECT_EQ(sizes, (QList<int>{32, 32, 6}));
    EXPECT_EQ(smsCalls[0][0], QStringLiteral("firma"));
    EXPECT_EQ(smsCalls[0][3], QStringLiteral("CIGKOFTECIG"));
    EXPECT_EQ(smsCalls[0][4], QStringLiteral("Solen cig"));
    EXPECT_EQ(form->smsStatus()->text(), QStringLiteral("Gönderildi : 70/70"));
    EXPECT_EQ(form->finishButton()->text(), QStringLiteral("SON"));
    EXPECT_TRUE(form->finishButton()->isVisible());
    EXPECT_FALSE(form->nextButton()->isVisible());
    // The account was written back when sending started.
    ModulePreferences::Preferences stored;
    ModulePreferences::Load_Preferences(db(), stored);
    EXPECT_EQ(ModulePreferences::Get_Preference(stored, 207), QStringLiteral("CIGKOFTECIG"));
}

TEST_P(BulkWizard, FailureInTheSecondBatchStopsTheThird)
{
    failAt = 2;
    auto form = make();
    for (int i = 0; i < 4; ++i)
        form->nextButton()->click();
    form->finishButton()->click();
    EXPECT_EQ(smsCalls.size(), 2);
    EXPECT_EQ(form->smsStatus()->text(), QStringLiteral("Hata !"));
    EXPECT_TRUE(form->smsError()->text().endsWith(QStringLiteral("2 : Hesapta yeterli kredi yok")));
}

// The gateway holds the second batch's answer: the wizard takes input meanwhile, shows how far
// it got, and starts the third batch once the answer comes.
TEST_P(BulkWizard, AStalledGatewayHoldsNoInput)
{
    QTemporaryDir logs;
    HoldingGateway peer;
    peer.reply = TestSmsGateway::Reply_With({"0"});
    const ModuleKobiKom::Gateway g{peer.url(), 60000, logs.path()};
    gateway = &g;
    auto form = make();
    for (int i = 0; i < 4; ++i)
        form->nextButton()->click();
    form->finishButton()->click(); // returns before the gateway answers
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.held.isNull(); }, 60000)) << "the second batch";
    ASSERT_EQ(peer.requests.size(), 2);
    EXPECT_TRUE(peer.requests[0].xml().contains(QStringLiteral("<gsm>905320000001</gsm>")));
    EXPECT_TRUE(peer.requests[1].xml().contains(QStringLiteral("<gsm>905320000033</gsm>")));
    EXPECT_EQ(form->smsStatus()->text(), QStringLiteral("Gönderiliyor : 63/70"));
    EXPECT_FALSE(form->finishButton()->isVisible());
    // The first batch's exchange is logged as before.
    QFile log(logs.filePath(QLatin1String(ModuleKobiKom::kLogFileName)));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("MASS-SEND\t\"<gsm>905320000001</gsm>"));

    QLineEdit field;
    field.show();
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("7"); }, 60000)) << "the key";
    EXPECT_EQ(peer.requests.size(), 2) << "no answer, no next batch";

    peer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->finishButton()->isVisible(); }, 60000)) << "the end of the run";
    EXPECT_EQ(peer.requests.size(), 3);
    EXPECT_EQ(form->smsStatus()->text(), QStringLiteral("Gönderildi : 70/70"));
    EXPECT_TRUE(form->smsError()->text().isEmpty());
}

// "Vazgeç" while the gateway holds a batch closes the wizard: that batch is dropped and no
// later one goes.
TEST_P(BulkWizard, ClosingStopsTheRest)
{
    HoldingGateway peer;
    peer.reply = TestSmsGateway::Reply_With({"0"});
    const ModuleKobiKom::Gateway g{peer.url(), 60000, QString()};
    gateway = &g;
    auto form = make();
    for (int i = 0; i < 4; ++i)
        form->nextButton()->click();
    form->finishButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.held.isNull(); }, 60000)) << "the second batch";
    QPushButton* cancel = nullptr;
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Vazgeç"))
            cancel = b;
    ASSERT_TRUE(cancel && cancel->isVisible());
    cancel->click();
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.held || peer.held->state() == QAbstractSocket::UnconnectedState; }, 60000))
        << "the held request dropped";
    QTest::qWait(0);
    EXPECT_EQ(peer.requests.size(), 2);
    EXPECT_EQ(form->smsStatus()->text(), QStringLiteral("Gönderiliyor : 63/70"));
    EXPECT_FALSE(form->finishButton()->isVisible());
}

TEST_P(BulkWizard, MailRunSkipsPassiveRowsAndGoesOnAfterAFailure)
{
    auto form = make();
    form->mailOption()->setChecked(true);
    form->nextButton()->click();
    form->nextButton()->click();
    ASSERT_EQ(form->listGrid()->rowCount(), 4);
    // Listed by address: m1, m3, m4, refuse.
    form->Toggle_Row(1);
    EXPECT_FALSE(form->rows()[1].Active);
    form->nextButton()->click();
    form->subject()->setText(QStringLiteral("Kampanya"));
    form->mailBody()->setPlainText(QStringLiteral("<p>İndirim</p>"));
    form->nextButton()->click();
    form->finishButton()->click();
    ASSERT_EQ(mailCalls.size(), 3);
    EXPECT_EQ(mailCalls[0][0], QStringLiteral("smtp.ornek.com"));
    EXPECT_EQ(mailCalls[0][1], QStringLiteral("m1@ornek.com"));
    EXPECT_EQ(mailCalls[1][1], QStringLiteral("m4@ornek.com"));
    EXPECT_EQ(mailCalls[2][1], QStringLiteral("refuse@ornek.com"));
    EXPECT_EQ(mailCalls[0][2], QStringLiteral("Kampanya"));
    EXPECT_EQ(mailCalls[0][3], QStringLiteral("<HTML><BODY><p>İndirim</p></BODY></HTML>"));
    const QStringList log = form->mailLog()->toPlainText().split(u'\n');
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].contains(QStringLiteral(" - Mesaj Gönderilemedi refuse@ornek.com Hata: 550: ")));
    EXPECT_TRUE(log[1].endsWith(QStringLiteral(" - mesaj gönderildi -> m4@ornek.com")));
    EXPECT_TRUE(log[2].endsWith(QStringLiteral(" - mesaj gönderildi -> m1@ornek.com")));
}

TEST_P(BulkWizard, ListEditsAndTheCsvFile)
{
    QTemporaryDir dir;
    chosen = dir.filePath(QStringLiteral("liste.csv"));
    auto form = make();
    form->nextButton()->click();
    form->targetOption(3)->setChecked(true);
    EXPECT_TRUE(form->regionBox()->isEnabled());
    form->targetOption(0)->setChecked(true);
    form->nextButton()->click();
    const int before = form->listGrid()->rowCount();
    form->addButton()->click();
    ASSERT_EQ(form->listGrid()->rowCount(), before + 1);
    EXPECT_FALSE(form->rows().back().Active);
    form->listGrid()->item(before, 2)->setText(QStringLiteral("(0533) 444-55-66"));
    EXPECT_TRUE(form->rows().back().Active);
    EXPECT_EQ(form->listGrid()->item(before, 2)->text(), QStringLiteral("0533 444 55 66"));
    form->listGrid()->item(before, 3)->setText(QStringLiteral("=Elle \"Eklenen\""));
    form->nextButton()->click();
    form->csvButton()->click();
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.size(), before + 2); // every row and the last line end
    EXPECT_EQ(lines[before], QStringLiteral("\"'=Elle \"\"Eklenen\"\"\",\"05334445566\"\r").toUtf8());
    ASSERT_EQ(informed.size(), 1);
    EXPECT_EQ(informed[0], u'"' + chosen + QStringLiteral("\" başarı ile oluşturuldu"));
    EXPECT_FALSE(form->isVisible());
}

// Two programs' wizards on one database: each send writes only the account rows changed in
// its wizard, so neither undoes what the other saved; each sends with what it shows.
TEST_P(BulkWizard, TwoWizardsLeaveEachOthersAccountRows)
{
    storeAccount();
    std::unique_ptr<Database> otherDb = testDb().openAnother();
    auto mine = open(db());
    auto theirs = open(*otherDb);
    toAccountPage(*theirs);
    theirs->accountBox(201)->setText(QStringLiteral("baska-firma"));
    theirs->accountBox(203)->setText(QStringLiteral("smtp.baska.com"));
    theirs->finishButton()->click();
    ASSERT_EQ(smsCalls.size(), 3);
    EXPECT_EQ(smsCalls[0][0], QStringLiteral("baska-firma"));

    toAccountPage(*mine);
    mine->originator()->setText(QStringLiteral("YENIBASLIK"));
    mine->finishButton()->click();
    ASSERT_EQ(smsCalls.size(), 6);
    EXPECT_EQ(smsCalls[3][0], QStringLiteral("firma"));
    EXPECT_EQ(smsCalls[3][3], QStringLiteral("YENIBASLIK"));
    const std::map<int, QString> stored = Stored_Preferences(db());
    EXPECT_EQ(stored.at(201), QStringLiteral("baska-firma"));
    EXPECT_EQ(stored.at(203), QStringLiteral("smtp.baska.com"));
    EXPECT_EQ(stored.at(207), QStringLiteral("YENIBASLIK"));
    EXPECT_EQ(stored.at(202), QStringLiteral("gizli"));
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
}

// Rows stored in another form than the wizard shows (blanks, a lower-case originator or flag)
// are not written by a send that changed nothing, SMS or e-mail; a row missing from the table
// stays missing though its field was filled.
TEST_P(BulkWizard, AnUnchangedSendWritesNoRow)
{
    for (bool mail : {false, true}) {
        storeAccount();
        Store_Preferences(db(), {{201, QStringLiteral("firma  ")}, {207, QStringLiteral("marvane")},
                                 {217, QStringLiteral(" 587")}, {218, QStringLiteral("true")}});
        db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 206"));
        const std::map<int, QString> before = Stored_Preferences(db());
        auto form = open(db());
        toAccountPage(*form, mail);
        EXPECT_EQ(form->originator()->text(), QStringLiteral("marvane"));
        form->accountBox(206)->setText(QStringLiteral("yeni@ornek.com"));
        form->finishButton()->click();
        EXPECT_EQ(form->finishButton()->text(), QStringLiteral("SON")) << mail;
        EXPECT_EQ(Stored_Preferences(db()), before) << mail;
    }
    EXPECT_EQ(smsCalls.size(), 3);
    EXPECT_EQ(mailCalls.size(), 4);
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
}

// An account row the wizard changed that another program saved since the wizard read it
// refuses the send by the setting's name: nothing written, nothing sent, the wizard stays on
// its account page showing what is stored, and no password is told. The change made again is
// sent. The very value saved elsewhere is no clash.
TEST_P(BulkWizard, AClashIsRefusedByNameAndNothingIsSent)
{
    struct Case {
        const char* name;
        int row;
        const char* theirs;
        const char* mine;
        const char* refused; // nullptr: no clash
    };
    const Case cases[] = {
        {"SMS user", 201, "baska-firma", "benim-firmam", "SMS Servis Kullanıcı Adı"},
        {"SMS password", 202, "onların-şifresi", "benim-şifrem", "Şifre"},
        {"SMTP password", 205, "onların-smtp-şifresi", "benim-smtp-şifrem", "SMTP Şifre"},
        {"same value", 207, "ORTAK", "ORTAK", nullptr},
    };
    std::unique_ptr<Database> otherDb = testDb().openAnother();
    for (const Case& c : cases) {
        storeAccount();
        smsCalls.clear();
        informed.clear();
        auto mine = open(db());
        auto theirs = open(*otherDb);
        toAccountPage(*theirs);
        theirs->accountBox(c.row)->setText(QString::fromUtf8(c.theirs));
        theirs->finishButton()->click();
        ASSERT_EQ(smsCalls.size(), 3) << c.name;
        smsCalls.clear();

        toAccountPage(*mine);
        mine->accountBox(c.row)->setText(QString::fromUtf8(c.mine));
        mine->accountBox(206)->setText(QStringLiteral("yeni@ornek.com"));
        mine->finishButton()->click();
        if (!c.refused) {
            EXPECT_EQ(smsCalls.size(), 3) << c.name;
            EXPECT_TRUE(informed.isEmpty()) << c.name;
            EXPECT_EQ(Stored_Preferences(db()).at(206), QStringLiteral("yeni@ornek.com")) << c.name;
            continue;
        }
        ASSERT_EQ(informed.size(), 1) << c.name;
        EXPECT_TRUE(Refusal_Naming(informed[0], QString::fromUtf8(c.refused))) << informed[0].toStdString();
        for (const char* secret : {"gizli", "smtp-gizli", c.theirs, c.mine})
            if (c.row != 201)
                EXPECT_FALSE(informed[0].contains(QString::fromUtf8(secret))) << c.name;
        EXPECT_TRUE(smsCalls.isEmpty()) << c.name;
        EXPECT_EQ(mine->page(), 4) << c.name;
        EXPECT_EQ(mine->finishButton()->text(), QStringLiteral("Gönder")) << c.name;
        EXPECT_TRUE(mine->finishButton()->isVisible() && mine->backButton()->isVisible()) << c.name;
        std::map<int, QString> stored = Stored_Preferences(db());
        EXPECT_EQ(stored.at(c.row), QString::fromUtf8(c.theirs)) << c.name;
        EXPECT_EQ(stored.at(206), QStringLiteral("bilgi@ornek.com")) << c.name << ": nothing of the save";
        EXPECT_EQ(mine->accountBox(c.row)->text(), QString::fromUtf8(c.theirs)) << c.name;
        EXPECT_EQ(mine->accountBox(206)->text(), QStringLiteral("bilgi@ornek.com")) << c.name;

        mine->accountBox(c.row)->setText(QString::fromUtf8(c.mine));
        mine->finishButton()->click();
        EXPECT_EQ(smsCalls.size(), 3) << c.name;
        EXPECT_EQ(Stored_Preferences(db()).at(c.row), QString::fromUtf8(c.mine)) << c.name;
        EXPECT_EQ(informed.size(), 1) << c.name;
    }
}

// Opened from the main window: the program's connection, masks and gateway setting.
TEST_P(BulkWizard, EnvironmentOfTheRunningProgram)
{
    QTemporaryDir dir;
    PravikContext ctx;
    ctx.Settings = SettingsStore(dir.filePath(QStringLiteral("Ordolin.ini")));
    ctx.Registry_Branch = QStringLiteral("Vovuv Edozaz");
    ctx.Data_Folder = dir.path();
    ctx.DB_Connection = testDb().openAnother();
    ctx.Profile.Phone_Display_Mask = QStringLiteral("(XXX) XXX XX XX");
    ctx.Profile.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX"), QStringLiteral("XXXXXXX")};
    ASSERT_TRUE(ctx.Settings.setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QLatin1String(ModuleKobiKom::kGatewayUrlSetting),
                                      QStringLiteral(" http://127.0.0.1:8080/api/sendsms/xml/ ")));

    const FormSendMessage::Environment env = FormSendMessage::Environment_Of(ctx, QDate(2026, 3, 9));
    EXPECT_EQ(env.db, ctx.DB_Connection.get());
    EXPECT_EQ(env.phoneDisplayMask, QStringLiteral("(XXX) XXX XX XX"));
    EXPECT_EQ(env.phoneValidMasks, ctx.Profile.Phone_Valid_Masks);
    EXPECT_EQ(env.today, QDate(2026, 3, 9));
    EXPECT_EQ(env.gateway.url, QStringLiteral("http://127.0.0.1:8080/api/sendsms/xml/"));
    EXPECT_EQ(env.gateway.logFolder, dir.path());
    // The window sends through its own clients.
    EXPECT_FALSE(env.sendSms);
    EXPECT_FALSE(env.sendMail);

    // Another program's group holds no gateway for this one.
    ctx.Registry_Branch = QStringLiteral("Tavlo");
    EXPECT_TRUE(FormSendMessage::Environment_Of(ctx, QDate(2026, 3, 9)).gateway.url.isEmpty());
    ctx.DB_Connection.reset();
}

ORDOLIN_ENGINE_TESTS(BulkWizard);

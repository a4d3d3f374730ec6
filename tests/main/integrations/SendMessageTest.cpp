/*
 * Checks the bulk message logic from building the recipient list to reporting the send. The
 * fixture at the top seeds customers and orders for the list queries, which run once per database
 * engine; the other tests need no database and hand in rows they make themselves. Senders are
 * lambdas that record what they receive and return a chosen result, so batching, stopping and
 * logging can be read from the recorded calls.
 */
#include "MessagingFixture.h"
#include "SendMessageLogic.h"
#include "Spreadsheet.h"
#include "TestDatabase.h"

#include <QTemporaryDir>

namespace {

using Logic = SendMessageLogic;

// Builds n active rows whose numbers carry the row index in their last seven digits: row 32 is
// "0532 0000032", which a batch must send as 905320000032. A test can so tell which row a batch
// begins with.
std::vector<Recipient_Row> activeRows(int n)
{
    std::vector<Recipient_Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({true, QStringLiteral("0532 %1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("Kişi %1").arg(i)});
    return rows;
}

// Four customers, each there to fall in or out of a list for a different reason: two mobiles, a
// landline only, a recent order, and old orders only.
class RecipientList : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // Two mobile numbers, so an SMS list holds this customer twice. There is no order either,
        // which keeps both rows in the lists of customers who have not ordered lately.
        Add_Customer(db(), 1, QStringLiteral("M.1"), QStringLiteral("İki Cep"), {QStringLiteral("05321112233"), QStringLiteral("05559998877")},
                     QStringLiteral(".001.001"));
        Add_Customer(db(), 2, QStringLiteral("M.2"), QStringLiteral("Sabit Hat"), {QStringLiteral("02125551234")},
                     QStringLiteral(".001.002"));
        // This region code starts with ".001" but not with ".001.", which separates the two prefix
        // searches in Targets.
        Add_Customer(db(), 3, QStringLiteral("M.3"), QStringLiteral("Yeni Sipariş"), {QStringLiteral("05331112233")},
                     QStringLiteral(".0015"));
        Add_Customer(db(), 4, QStringLiteral("M.4"), QStringLiteral("Eski Sipariş"), {QStringLiteral("05341112233")},
                     QStringLiteral(".002"));
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_EMail_Address = ? WHERE CST_Sequence = ?"), {QStringLiteral("iki@ornek.com"), 1});
        // An address of blanks only must count as no address.
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_EMail_Address = ? WHERE CST_Sequence = ?"), {QStringLiteral("  "), 2});
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_EMail_Address = ? WHERE CST_Sequence = ?"), {QStringLiteral("eski@ornek.info"), 4});
        order(1, 3, today.addDays(-10));
        // The latest order of customer 4 is 45 days old: outside a 30-day window, inside a 60-day
        // one. The 90-day-old order below must not bring the customer into the 60-day list, since
        // the newer one decides.
        order(2, 4, today.addDays(-45));
        order(3, 4, today.addDays(-90));
    }
    void order(int seq, int customer, const QDate& day)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date) VALUES (?, ?, ?)"),
                     {seq, customer, db().dialect().bindDate(day)});
    }
    // Flattens the list to "name|address" strings, with "|pasif" added for an inactive row, so
    // that one comparison covers content, order and active state.
    QStringList names(Logic::Kind kind, Logic::Target target, const QString& region = {})
    {
        QStringList out;
        for (const Recipient_Row& r : Logic::Build_Recipient_List(db(), kind, target, region, today,
                                                                  QStringLiteral("XXXX XXX XX XX"), {QStringLiteral("0XXXXXXXXXX")}))
            out << r.Name + u'|' + r.Address + (r.Active ? QString() : QStringLiteral("|pasif"));
        return out;
    }
    // Handed to the list builder as the current day, so the order ages do not depend on the day
    // the tests run.
    QDate today{2026, 3, 14};
};

} // namespace

TEST(SendMessageTexts, TurkishFoldCounterAndOriginator)
{
    EXPECT_EQ(Logic::Fold_Turkish(QStringLiteral("şğüöçı ŞĞÜÖÇİ abc")), QStringLiteral("sguoci SGUOCI abc"));
    struct Case {
        QString text;
        QString counter;
        bool over;
    };
    // The limit is 160 characters. The figure and the flag measure different lengths: 150 letters
    // and 20 trailing blanks still show 10 left, yet count as over because the whole text is 170
    // long. Exactly 160 is not over. A negative figure takes the place of the blank after the
    // colon.
    const Case cases[] = {
        {QString(150, u'a'), QStringLiteral("Kalan : 10"), false},
        {QString(170, u'a'), QStringLiteral("Kalan :-10"), true},
        {QString(160, u'a'), QStringLiteral("Kalan : 0"), false},
        {QString(150, u'a') + QString(20, u' '), QStringLiteral("Kalan : 10"), true},
        {QString(), QStringLiteral("Kalan : 160"), false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if Counter_Text leaves
        // the flag unwritten.
        bool over = !c.over;
        EXPECT_EQ(Logic::Counter_Text(c.text, &over), c.counter) << c.text.size();
        EXPECT_EQ(over, c.over) << c.text.size();
    }
    // The originator is folded to plain capitals and cut to 11 characters: the 13 letters here
    // lose their last two.
    EXPECT_EQ(Logic::Fold_Originator(QStringLiteral("çiğköfteciğiz")), QStringLiteral("CIGKOFTECIG"));
    EXPECT_EQ(Logic::Fold_Originator(QStringLiteral("Işıl Büfe")), QStringLiteral("ISIL BUFE"));
}

TEST(SendMessageSms, SeventyRecipientsGoInBatchesOf32)
{
    // 72 rows less two passive ones leave 70 recipients, hence batches of 32, 32 and 6.
    std::vector<Recipient_Row> rows = activeRows(72);
    rows[3].Active = false;
    rows[40].Active = false;
    QList<int> batches;
    QString message;
    QStringList statuses;
    const auto run = Logic::Send_Bulk_SMS(
        rows, QString(170, u'x'),
        [&](const QString& recipients, const QString& text) {
            // Recipients arrive as one string with a tag around each number, so counting opening
            // tags counts recipients.
            batches << int(recipients.count(QStringLiteral("<gsm>")));
            message = text;
            return qint16(0);
        },
        [&](int, const QString& status) { statuses << status; });
    EXPECT_EQ(batches, (QList<int>{32, 32, 6}));
    // The text of 170 characters was cut to 160 before it reached the sender.
    EXPECT_EQ(message.size(), 160);
    EXPECT_EQ(run.Batches, 3);
    // Progress counts rows, not recipients: the total stays 72 although two rows were passed over.
    EXPECT_EQ(run.Status, QStringLiteral("Gönderildi : 72/72"));
    EXPECT_TRUE(run.Error.isEmpty());
    // The counter shows the zero-based row index; row 3 is passive, so its step is not reported,
    // while row 0 gives "0/72".
    EXPECT_FALSE(statuses.join(u';').contains(QStringLiteral("Gönderiliyor : 3/72")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Gönderiliyor : 0/72")));
}

TEST(SendMessageSms, FailureInTheSecondBatchStopsTheThird)
{
    QStringList sent;
    const auto run = Logic::Send_Bulk_SMS(activeRows(70), QStringLiteral("Kampanya"), [&](const QString& recipients, const QString&) {
        sent << recipients;
        // The size is read after the append, so the second call is the one that returns 2. A
        // result other than 0 ends the run, and the last six recipients are not sent to.
        return qint16(sent.size() == 2 ? 2 : 0);
    });
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("<gsm>905320000000</gsm><gsm>905320000001</gsm>")));
    // The second batch starts at row 32, right after rows 0 to 31 of the first.
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("<gsm>905320000032</gsm>")));
    EXPECT_EQ(run.Result, 2);
    EXPECT_EQ(run.Status, QStringLiteral("Hata !"));
    // The sender gave just the number 2; the explanation after it is looked up by the logic.
    EXPECT_EQ(run.Error, QStringLiteral("SMS servisi olumsuz yanıt verdi\n\nSunucu Mesajı : \n\n2 : Hesapta yeterli kredi yok"));
}

TEST(SendMessageMail, SkipsPassiveRowsAndGoesOnAfterAFailure)
{
    // The refused address stands between two good ones, so the last mail shows that the run went
    // on. The passive row must not reach the sender at all.
    std::vector<Recipient_Row> rows{{true, QStringLiteral("a@ornek.com"), QStringLiteral("A")},
                                    {false, QStringLiteral("pasif@ornek.com"), QStringLiteral("P")},
                                    {true, QStringLiteral("refuse@ornek.com"), QStringLiteral("R")},
                                    {true, QStringLiteral("c@ornek.com"), QStringLiteral("C")}};
    QStringList to;
    QStringList log;
    const QDateTime at(QDate(2026, 3, 14), QTime(9, 30, 5));
    const int accepted = Logic::Send_Bulk_Mail(
        rows,
        [&](const QString& address) {
            to << address;
            Mail_Result r;
            r.accepted = !address.startsWith(QLatin1String("refuse"));
            if (!r.accepted) {
                r.number = 550;
                r.description = QStringLiteral("RCPT failed: 550");
            }
            return r;
        },
        [&] { return at; }, log);
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(to, (QStringList{QStringLiteral("a@ornek.com"), QStringLiteral("refuse@ornek.com"), QStringLiteral("c@ornek.com")}));
    // The newest entry comes first, so the log reads in the reverse of the sending order.
    EXPECT_EQ(log, (QStringList{QStringLiteral("14.03.2026 09:30:05 - mesaj gönderildi -> c@ornek.com"),
                                QStringLiteral("14.03.2026 09:30:05 - Mesaj Gönderilemedi refuse@ornek.com Hata: 550: RCPT failed: 550"),
                                QStringLiteral("14.03.2026 09:30:05 - mesaj gönderildi -> a@ornek.com")}));
}

TEST(SendMessageMail, BodyWrap)
{
    // An empty body becomes a non-breaking space. A comment at the very start is dropped, as the
    // second case shows; one further on is kept.
    EXPECT_EQ(Logic::Wrap_Mail_Body(QString()), QStringLiteral("<HTML><BODY>&nbsp;</BODY></HTML>"));
    EXPECT_EQ(Logic::Wrap_Mail_Body(QStringLiteral("<!-- Generated by x --><p>Merhaba</p>")),
              QStringLiteral("<HTML><BODY><p>Merhaba</p></BODY></HTML>"));
    EXPECT_EQ(Logic::Wrap_Mail_Body(QStringLiteral("<p>a</p><!-- Generated -->")),
              QStringLiteral("<HTML><BODY><p>a</p><!-- Generated --></BODY></HTML>"));
}

TEST(SendMessageList, EditedAddresses)
{
    struct Case {
        Logic::Kind kind;
        QString typed;
        QString address;
        bool active;
    };
    // A number that fits the pattern is rewritten with the display mask, and an e-mail address is
    // trimmed. Input that does not fit is kept as typed for the user to correct, but the row goes
    // inactive.
    const Case cases[] = {
        {Logic::Sms, QStringLiteral("(0532) 111-22-33"), QStringLiteral("0532 111 22 33"), true},
        {Logic::Sms, QStringLiteral("532 111"), QStringLiteral("532 111"), false},
        {Logic::Email, QStringLiteral(" ayse@ornek.info "), QStringLiteral("ayse@ornek.info"), true},
        {Logic::Email, QStringLiteral("ayse ornek"), QStringLiteral("ayse ornek"), false},
    };
    for (const Case& c : cases) {
        // Starts inactive, so an active row at the end was switched on by the edit.
        Recipient_Row row{false, QString(), QStringLiteral("x")};
        Logic::Edit_Address(row, c.kind, c.typed, QStringLiteral("XXXX XXX XX XX"), {QStringLiteral("0XXXXXXXXXX")});
        EXPECT_EQ(row.Address, c.address) << c.typed.toStdString();
        EXPECT_EQ(row.Active, c.active) << c.typed.toStdString();
        EXPECT_EQ(row.Valid, c.active) << c.typed.toStdString();
    }
}

TEST(SendMessageList, CsvQuotesEveryRowAndGuardsFormulas)
{
    const std::vector<Recipient_Row> rows{{true, QStringLiteral("0532 111 22 33"), QStringLiteral("Ali \"Usta\"")},
                                          {false, QStringLiteral("0533 111 22 33"), QStringLiteral("=HYPERLINK(\"x\")")},
                                          {true, QStringLiteral("0534 111 22 33"), QStringLiteral("@SUM(A1)")}};
    // The name comes first, then the number without its blanks. Inner quotes are doubled, and a
    // name starting with = or @ gets an apostrophe in front, so that a spreadsheet shows it as
    // text instead of evaluating it. The passive row is exported too, and the last row also ends
    // in CR LF.
    EXPECT_EQ(Logic::List_Csv(rows),
              QStringLiteral("\"Ali \"\"Usta\"\"\",\"05321112233\"\r\n"
                             "\"'=HYPERLINK(\"\"x\"\")\",\"05331112233\"\r\n"
                             "\"'@SUM(A1)\",\"05341112233\"\r\n")
                  .toUtf8());
}

TEST(SendMessageList, WorkbookHoldsEveryRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    const std::vector<Recipient_Row> rows{{true, QStringLiteral("0532 111 22 33"), QStringLiteral("Çağla")},
                                          {false, QStringLiteral("0533 111 22 33"), QStringLiteral("=1+1")}};
    ASSERT_TRUE(Logic::Save_List_Xlsx(rows, path));
    const auto sheets = Spreadsheet::read(path);
    ASSERT_TRUE(sheets.has_value());
    const auto& r = sheets->at(0).rows;
    // A header row and the two recipients, the passive one included.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].value(2).toString(), QStringLiteral("Adres / GSM No"));
    EXPECT_EQ(r[1].value(3).toString(), QStringLiteral("Çağla"));
    EXPECT_EQ(r[2].value(1).toString(), QStringLiteral("Pasif"));
    EXPECT_EQ(r[2].value(3).toString(), QStringLiteral("=1+1")); // text, not a formula
}

TEST_P(RecipientList, Targets)
{
    const QString iki1 = QStringLiteral("İki Cep|0532 111 22 33"), iki2 = QStringLiteral("İki Cep|0555 999 88 77");
    const QString yeni = QStringLiteral("Yeni Sipariş|0533 111 22 33"), eski = QStringLiteral("Eski Sipariş|0534 111 22 33");
    // A customer's second number comes after the first numbers of the others, so İki Cep both
    // opens and closes the list. The landline customer is missing.
    EXPECT_EQ(names(Logic::Sms, Logic::All), (QStringList{iki1, yeni, eski, iki2}));
    EXPECT_EQ(names(Logic::Sms, Logic::Region, QStringLiteral(".001")), (QStringList{iki1, yeni, iki2}));
    EXPECT_EQ(names(Logic::Sms, Logic::Region, QStringLiteral(".001.")), (QStringList{iki1, iki2}));
    // The underscore is matched literally; as an SQL wildcard it would have found the seeded
    // regions.
    EXPECT_EQ(names(Logic::Sms, Logic::Region, QStringLiteral(".00_")), QStringList{});
    // An empty region does not filter and gives the same list as All.
    EXPECT_EQ(names(Logic::Sms, Logic::Region, QString()), (QStringList{iki1, yeni, eski, iki2}));
    // Only the customer who ordered 10 days ago drops out; one who has never ordered stays in.
    EXPECT_EQ(names(Logic::Sms, Logic::NoOrder30), (QStringList{iki1, eski, iki2}));
    EXPECT_EQ(names(Logic::Sms, Logic::NoOrder60), (QStringList{iki1, iki2}));
    // Two customers remain: the blank address is left out, and so is the customer who was given
    // none.
    EXPECT_EQ(names(Logic::Email, Logic::All),
              (QStringList{QStringLiteral("Eski Sipariş|eski@ornek.info"), QStringLiteral("İki Cep|iki@ornek.com")}));
}

ORDOLIN_ENGINE_TESTS(RecipientList);

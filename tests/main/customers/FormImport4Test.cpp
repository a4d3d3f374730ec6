/*
 * Checks the vCard import from raw bytes to stored customers. The first tests feed small cards to
 * the reader and its text helpers, with no database, and look at names, numbers, addresses and
 * encodings. The fixture tests hand the cards read to Import_Records and compare row counts in
 * CUSTOMERS and CLIDATA before and after, including a failure at each write. The last ones work
 * the window itself, where rows can be clicked out before the import.
 */
#include "CustomerCardFixture.h"
#include "FormImport4.h"
#include "FormImport4Logic.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QStringEncoder>

namespace {

using VCard = FormImport4Logic;

// The body must end its last line with CR LF, or END:VCARD would run on into that line and the
// card would stay open.
QByteArray vcard(const QByteArray& body)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

TEST(FormImport4, CardsAreReadByTheirLines)
{
    // Ten numbers for one card, of which the first eight are kept: index 7 is 05320000007, and
    // those ending in 8 and 9 are dropped.
    QByteArray tenNumbers;
    for (int i = 0; i < 10; ++i)
        tenNumbers += "TEL;TYPE=CELL:0532 000 00 0" + QByteArray::number(i) + "\r\n";
    // Five cards, each for its own rule. The first has three addresses of which two are kept, the
    // second a folded note, the third lower-case and grouped property names, the fourth an empty
    // name, the fifth a quoted-printable name with parameters.
    const QByteArray file =
        vcard("FN:Ayşe Yılmaz\r\n" + tenNumbers + "ADR;HOME:;;Çiçek Sok. 4;İzmir;;35000\r\nADR;WORK:;;Ofis\r\nADR:;;Üçüncü\r\n")
        + vcard("FN:Dr.: İpek Işık\r\nNOTE:ilk satır\r\n  devamı\r\nTEL;HOME:+90 (212) 555-12-34\r\n")
        + vcard("item1.tel:0216 111 22 33\r\nemail;type=INTERNET:a@b.com\r\nTEL:5051112233\r\n")
        + vcard("FN:\r\nTEL;CELL:05059998877\r\n")
        + vcard("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96zg=C3=BCr =\r\nKaya\r\n");
    const auto cards = VCard::Read_VCard(file);
    ASSERT_TRUE(cards);
    // Cards that will not be imported are still returned, marked by include, so positions in the
    // list match those in the file.
    ASSERT_EQ(cards->size(), 5);

    const VCard::Card& first = (*cards)[0];
    EXPECT_EQ(first.name, QStringLiteral("AYŞE YILMAZ"));
    ASSERT_EQ(first.numbers.size(), 8);
    EXPECT_EQ(first.numbers[7], QStringLiteral("05320000007"));
    // The postal code moves in front of the city, and capitals follow Turkish rules: i becomes İ.
    EXPECT_EQ(first.addresses, (QStringList{QStringLiteral("ÇİÇEK SOK. 4, 35000 İZMİR"), QStringLiteral("OFİS")}));
    EXPECT_TRUE(first.include);

    const VCard::Card& second = (*cards)[1];
    EXPECT_EQ(second.name, QStringLiteral("DR.: İPEK IŞIK")); // the title stays
    // Unfolding removes the line break and one blank; the second blank of the folded line is the
    // space between the words.
    EXPECT_EQ(second.note, QStringLiteral("ilk satır devamı"));  // the folded line joined
    // +90 gives way to a leading 0 and the punctuation goes: +90 (212) 555-12-34 is stored as
    // 02125551234.
    EXPECT_EQ(second.numbers, QStringList{QStringLiteral("02125551234")});

    // Lower-case and grouped names, numbers without parameters; no name nor address: left out.
    const VCard::Card& third = (*cards)[2];
    // A number without its leading 0 gets one: 5051112233 becomes 05051112233.
    EXPECT_EQ(third.numbers, (QStringList{QStringLiteral("02161112233"), QStringLiteral("05051112233")}));
    EXPECT_EQ(third.email, QStringLiteral("a@b.com"));
    EXPECT_FALSE(third.include);

    // An empty name line leaves the card out; FN with parameters names no one.
    EXPECT_FALSE((*cards)[3].include);
    EXPECT_EQ((*cards)[3].name, QString());
    EXPECT_FALSE((*cards)[4].include);
}

TEST(FormImport4, TextsAreUtf8OrTurkishWindows)
{
    const QString name = QStringLiteral("Şükrü Ğüneş");
    QStringEncoder windows("windows-1254");
    // In this code page Ş and ü are the bytes DE FC, a sequence that valid UTF-8 cannot contain,
    // so the two encodings can be told apart. The encoder's result is turned into bytes by the
    // assignment to QByteArray; auto would keep a proxy instead.
    const QByteArray legacy = windows(QStringLiteral("FN:") + name + QStringLiteral("\r\n"));
    const auto fromLegacy = VCard::Read_VCard(vcard(legacy));
    // The byte order mark stands right before BEGIN and must not hide the first line of the card.
    const auto fromUtf8 = VCard::Read_VCard("\xEF\xBB\xBF" + vcard(("FN:" + name + "\r\n").toUtf8()));
    ASSERT_TRUE(fromLegacy && fromUtf8);
    EXPECT_EQ((*fromLegacy)[0].name, QStringLiteral("ŞÜKRÜ ĞÜNEŞ"));
    EXPECT_EQ((*fromUtf8)[0].name, QStringLiteral("ŞÜKRÜ ĞÜNEŞ"));
}

TEST(FormImport4, FilesWithoutACompleteCardAreRefused)
{
    // Empty input, plain text, a card without its end, and a complete card followed by a cut one.
    // The last shows that a file broken off halfway is refused as a whole, not imported up to the
    // break.
    const QByteArray cases[] = {"", "düz metin\r\n", "BEGIN:VCARD\r\nFN:Yarım\r\n",
                                vcard("FN:Tam\r\n") + "BEGIN:VCARD\r\nFN:Kesik\r\n"};
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(VCard::Read_VCard(bytes)) << bytes.toStdString();
    // The property name up to the colon goes, then the semicolons and the outer blanks. A text
    // without a colon is returned as it is.
    EXPECT_EQ(VCard::Clean_VCard_Value(QStringLiteral("ADR;HOME:;;Sok; 4 ")), QStringLiteral("Sok 4"));
    EXPECT_EQ(VCard::Clean_VCard_Value(QStringLiteral("iki nokta yok")), QStringLiteral("iki nokta yok"));
}

// Parts come out in the order street, second part, first part, postal code with city, region,
// country. So PK 12;Daire 3;Bağdat Cad. No: 5 starts with the street and ends with PK 12. Empty
// parts leave no comma behind, runs of blanks shrink to one, and an escaped comma or semicolon is
// text and not a separator.
TEST(FormImport4, AddressPartsKeepTheirSeparators)
{
    const struct {
        const char* line;
        const char* address;
    } cases[] = {
        {"ADR;HOME:PK 12;Daire 3;Bağdat Cad. No: 5;Kadıköy;İstanbul;34710;Türkiye",
         "Bağdat Cad. No: 5, Daire 3, PK 12, 34710 Kadıköy, İstanbul, Türkiye"},
        {"ADR;WORK:;;Atatürk Bulvarı 10;Ankara;;;", "Atatürk Bulvarı 10, Ankara"},
        {"ADR;HOME:;;;;;35000;", "35000"},
        {"ADR;HOME:;;  Çiçek   Sok. ;;;;", "Çiçek Sok."},
        {"ADR;HOME:;;Kat 2\\, Daire 4\\; arka;İzmir", "Kat 2, Daire 4; arka, İzmir"},
        {"ADR;HOME:;;;;;;", ""},
        {"ADR;HOME:Yalnız sokak", "Yalnız sokak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VCard::Address_Text(QString::fromUtf8(c.line)), QString::fromUtf8(c.address)) << c.line;
}

// Adds nothing to the base; it gives the database tests a suite name of their own, since
// GoogleTest does not allow TEST and TEST_P to share one.
class FormImport4Test : public CustomerCardFixture
{
};

TEST_P(FormImport4Test, EveryImportAddsNewCustomers)
{
    // The first two numbers are the same line written in two ways; both become 05321112233, so
    // with the work number two remain.
    const auto cards = VCard::Read_VCard(vcard("FN:Ali Veli\r\nTEL;CELL:0532 111 22 33\r\nTEL;HOME:+905321112233\r\n"
                                              "TEL;WORK:0212 333 44 55\r\nADR;HOME:;;Ev\r\nADR;WORK:;;Tarif\r\nNOTE:Not\r\n"));
    ASSERT_TRUE(cards);
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    VCard logic(db());
    // The same cards twice through the same object: the second run must add a second customer and
    // not match the first one by name or number.
    for (int run = 1; run <= 2; ++run) {
        const VCard::Import_Result result = logic.Import_Records(*cards);
        ASSERT_TRUE(result.ok) << result.detail.toStdString();
        EXPECT_EQ(result.customers, 1) << run;
        EXPECT_EQ(result.numbers, 2); // the repeated number once
    }
    // One new customer for each of the two runs.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), before + 2);
    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Sequence, CST_Subscriber_Code, CST_Distinc_Address, CST_Path_Defination, "
                                            "CST_Notes FROM CUSTOMERS WHERE CST_Name = ? ORDER BY CST_Sequence"),
                             {QStringLiteral("ALİ VELİ")});
    QStringList codes;
    QVariantList keys;
    while (q.next()) {
        keys << q.value(0);
        codes << q.value(1).toString();
        // The first address goes to CST_Distinc_Address and the second to CST_Path_Defination,
        // both in capitals; the note keeps its case.
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("EV"));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("TARİF"));
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("Not"));
    }
    // Two numbers per customer with a highest sub-sequence of 1 means the numbering starts at 0
    // for each customer. The keys were collected first, so these queries run after q has been read
    // to its end.
    for (const QVariant& key : keys)
        EXPECT_EQ(count(QStringLiteral("SELECT MAX(CLI_Sub_Sequence) FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {key}), 1);
    // Must stop the test on a wrong size, as the next lines index the list.
    ASSERT_EQ(codes.size(), 2);
    EXPECT_NE(codes[0], codes[1]);
    EXPECT_TRUE(codes[0].startsWith(QStringLiteral("M.")));
}

TEST_P(FormImport4Test, AFailureAtAnyWriteLeavesTheDatabaseAsBefore)
{
    // Two cards with one number each make four writes: a customer row and a number row per card.
    const auto cards = VCard::Read_VCard(vcard("FN:Bir\r\nTEL;CELL:05321112233\r\n") + vcard("FN:İki\r\nTEL;CELL:05324445566\r\n"));
    ASSERT_TRUE(cards);
    const int customers = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    const int numbers = count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA"));
    // Breaks the import at each of the four writes in turn. Even at the fourth, with the whole
    // first card written, both tables must be back at their old counts.
    for (int failAt = 1; failAt <= 4; ++failAt) {
        int statement = 0;
        // The hook given to the constructor runs once per write. Its exception does not leave
        // Import_Records but comes back as ok = false with the text in detail.
        VCard logic(db(), [&] {
            if (++statement == failAt)
                throw DbError(QStringLiteral("kesildi"));
        });
        const VCard::Import_Result result = logic.Import_Records(*cards);
        EXPECT_FALSE(result.ok) << failAt;
        EXPECT_EQ(result.detail, QStringLiteral("kesildi"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), customers) << failAt;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")), numbers) << failAt;
    }
    // Counts the writes of an undisturbed import, which proves that the loop above reached the
    // last one. It stays at the end because it really adds the customers.
    int writes = 0;
    EXPECT_TRUE(VCard(db(), [&] { ++writes; }).Import_Records(*cards).ok);
    EXPECT_EQ(writes, 4);
}

// NULs are dropped from every value, as the spreadsheet import drops them; a card whose name is
// nothing once they are gone (or blank, or missing) is never written, even when handed over.
TEST_P(FormImport4Test, NulsAreDroppedAndNamelessCardsAreNotWritten)
{
    // The length is given because a plain literal would end at the NUL and yield an empty array.
    const QByteArray nul("\0", 1);
    // Two cards with a usable name enclose three without: one of NULs alone, one of blanks, one
    // with no name line at all.
    const QByteArray file =
        vcard("FN:Ad" + nul + "Soyad\r\nTEL;CELL:0532" + nul + " 111 22 33\r\nNOTE:i" + nul + "lk\r\nADR;HOME:;;Sok" + nul + "ak\r\n")
        + vcard("FN:" + nul + nul + nul + "\r\nTEL;CELL:05324445566\r\n")
        + vcard("FN:  \r\nADR;HOME:;;Yalnız adres\r\n")
        + vcard("ADR;HOME:;;Adsız\r\nTEL;CELL:05327778899\r\n")
        + vcard("FN:Ayşe\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:i=00kinci=0D=0As=C4=B1ra\r\n");
    const auto cards = VCard::Read_VCard(file);
    ASSERT_TRUE(cards);
    const struct {
        const char* name;
        bool include;
    } expected[] = {{"ADSOYAD", true}, {"", false}, {"", false}, {"", false}, {"AYŞE", true}};
    // The loop below indexes the cards by the table, so the sizes must agree first.
    ASSERT_EQ(cards->size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ((*cards)[qsizetype(i)].name, QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ((*cards)[qsizetype(i)].include, expected[i].include) << i;
    }
    EXPECT_EQ((*cards)[0].numbers, QStringList{QStringLiteral("05321112233")});
    EXPECT_EQ((*cards)[0].note, QStringLiteral("ilk"));
    EXPECT_EQ((*cards)[0].addresses, QStringList{QStringLiteral("SOKAK")});
    EXPECT_EQ((*cards)[4].note, QStringLiteral("ikinci\r\nsıra")); // a NUL that quoted-printable decodes to

    const int customers = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    const int numbers = count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA"));
    // Every card handed over, the nameless ones too: only the named ones are written.
    const VCard::Import_Result result = VCard(db()).Import_Records(*cards);
    ASSERT_TRUE(result.ok) << result.detail.toStdString();
    // Two of the five cards are named, and of those only the first has a number. The numbers of
    // the nameless cards must not be stored either.
    EXPECT_EQ(result.customers, 2);
    EXPECT_EQ(result.numbers, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), customers + 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")), numbers + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Name = ? AND CST_Notes = ? "
                                   "AND CST_Distinc_Address = ?"),
                    {QStringLiteral("ADSOYAD"), QStringLiteral("ilk"), QStringLiteral("SOKAK")}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Name = ?"), {QStringLiteral("AYŞE")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Phone_Number = ?"), {QStringLiteral("05321112233")}),
              1);
}

TEST_P(FormImport4Test, ClickedRowsAreLeftOutOfTheImport)
{
    const QString file = testDb().folder() + QStringLiteral("/rehber.vcf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One complete card, one without a name, and one with a name but no number.
    f.write(vcard("FN:Bir\r\nTEL;CELL:05321112233\r\n") + vcard("TEL;CELL:05324445566\r\n") + vcard("FN:Üç\r\n"));
    f.close();
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    QStringList errors;
    QStringList infos;
    FormImport4 w(db());
    w.Show_Error = [&errors](const QString& text) { errors << text; };
    w.Show_Info = [&infos](const QString& text) { infos << text; };
    w.show();
    // A path that does not exist keeps the window on the file page and gives the single error
    // counted below.
    w.pathBox()->setText(testDb().folder() + QStringLiteral("/yok.vcf"));
    w.Next_Step();
    EXPECT_EQ(w.step(), 0);
    w.pathBox()->setText(file);
    w.Next_Step();
    ASSERT_EQ(w.step(), 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(w.previewGrid()->rowCount(), 3);
    EXPECT_EQ(w.previewGrid()->item(0, 5)->text(), QStringLiteral("05321112233"));
    EXPECT_FALSE(w.included(1)); // no name, no address
    // Emits the signal in place of a mouse click, so the test does not depend on the layout of the
    // grid.
    emit w.previewGrid()->cellClicked(1, 3);
    EXPECT_FALSE(w.included(1)); // a card without a name is not taken in
    // The tooltip on the name cell tells the user why the row cannot be taken in.
    EXPECT_FALSE(w.previewGrid()->item(1, 1)->toolTip().isEmpty());
    EXPECT_FALSE(w.nextButton()->isEnabled());
    emit w.previewGrid()->cellClicked(2, 3);
    EXPECT_FALSE(w.included(2));
    w.importButton()->click();
    EXPECT_TRUE(errors.size() == 1);
    // Of three cards one is written; the nameless one and the one clicked out both count as not
    // transferred.
    EXPECT_EQ(infos, QStringList{QStringLiteral("Aktarım tamamlandı: 1 kayıt yazıldı, 2 kayıt aktarılmadı.\r\n"
                                                "Kaydedilen telefon numarası: 1.")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), before + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Name = ?"), {QStringLiteral("BİR")}), 1);
}

TEST_P(FormImport4Test, AFileWithoutCardsIsReported)
{
    const QString file = testDb().folder() + QStringLiteral("/kesik.vcf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The card is never ended, so the reader returns nothing and the window must stay on its first
    // page.
    f.write("BEGIN:VCARD\r\nFN:Yarım\r\n");
    f.close();
    QStringList errors;
    FormImport4 w(db());
    w.Show_Error = [&errors](const QString& text) { errors << text; };
    w.pathBox()->setText(file);
    w.Next_Step();
    EXPECT_EQ(w.step(), 0);
    ASSERT_EQ(errors.size(), 1);
    // Only the start of the message is fixed here; what follows it may change freely.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Dosya bir vCard dosyası olarak okunamadı")));
}

ORDOLIN_ENGINE_TESTS(FormImport4Test);

} // namespace

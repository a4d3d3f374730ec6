/*
 * Checks the import of customer accounts from an XML export, with the parsing tested alone and the
 * writing tested on a test database. An export passes through three steps: Read_Xml turns the
 * bytes into accounts or refuses them, Plan compares those accounts with the stored customers, and
 * Import_Records writes by that plan. Plan entries match accounts by position, so both calls must
 * get the same list. The plan is a snapshot, and one test changes the database between planning
 * and importing. Other tests break off the import at each write and expect the stored rows to be
 * as before.
 */
#include "CustomerCardFixture.h"
#include "DbError.h"
#include "FormImport2Logic.h"

#include <QDir>
#include <QFile>

namespace {

using XmlImp = FormImport2Logic;

// Builds one AR_AP element. A null type leaves ACCOUNT_TYPE out altogether, which differs from an
// empty one. The texts go in unescaped, so an argument with markup characters would change the XML
// itself. The fixed ADDRESS1 and empty ADDRESS2 are what the tests later expect as the address "A
// ///".
QByteArray account(const char* type, const char* code, const char* title, const char* phone1 = "", const char* phone2 = "")
{
    QByteArray a = "<AR_AP>";
    if (type)
        a += QByteArray("<ACCOUNT_TYPE>") + type + "</ACCOUNT_TYPE>";
    a += QByteArray("<CODE>") + code + "</CODE><TITLE>" + title + "</TITLE><ADDRESS1>A</ADDRESS1><ADDRESS2/>"
         + "<TELEPHONE1>" + phone1 + "</TELEPHONE1><TELEPHONE2>" + phone2 + "</TELEPHONE2><E_MAIL>x@y.tr</E_MAIL></AR_AP>";
    return a;
}

QByteArray exportOf(const QByteArray& accounts)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AR_APS>" + accounts + "</AR_APS>";
}

class FormImport2Test : public CustomerCardFixture
{
protected:
    int customers() { return count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")); }
    int numbers() { return count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")); }
    // Gives each number with its slot in front, such as "0:21234567", in slot order, so that one
    // comparison checks both the number and its place.
    QStringList storedNumbers(const QString& code)
    {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                                "INNER JOIN CUSTOMERS ON CST_Sequence = CLI_Customer_Sequence "
                                                "WHERE CST_Subscriber_Code = ? ORDER BY CLI_Sub_Sequence"),
                                 {code});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }
    // Plans and imports in one go. The result of Read_Xml is dereferenced unchecked, so the XML
    // passed here must be readable.
    XmlImp::Import_Result import(const QByteArray& xml)
    {
        XmlImp logic(db());
        const QList<XmlImp::Account> accounts = *XmlImp::Read_Xml(xml);
        return logic.Import_Records(accounts, logic.Plan(accounts));
    }
};

TEST(FormImport2, OnlyAccountsOfTypeThreeAreRead)
{
    // The type is compared as text: "03" is not taken for 3, and an account with no type is
    // dropped as well. The blanks around C3 and its title show that values are trimmed on reading.
    const auto accounts = XmlImp::Read_Xml(exportOf(account("1", "C1", "Bir") + account("2", "C2", "İki") + account("3", " C3 ", " Üç ")
                                                 + account(nullptr, "C4", "Tipsiz") + account("03", "C5", "Beş")));
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ((*accounts)[0].code, QStringLiteral("C3"));
    EXPECT_EQ((*accounts)[0].title, QStringLiteral("Üç"));
    EXPECT_EQ(XmlImp::Address((*accounts)[0]), QStringLiteral("A ///"));
}

TEST(FormImport2, UnreadableExportsAreRefused)
{
    // One input for each reason to refuse: nothing at all, no XML, an unclosed root, a wrong root
    // element, and nested entities. In the last, each level repeats the one before ten times, so
    // &e; stands for 10 x 10 x 10 x 10 = 10,000 copies of &a;.
    const char* const bad[] = {
        "",
        "bu bir XML değil",
        "<AR_APS><AR_AP><CODE>K1</CODE></AR_AP>",  // cut short
        "<ROOT><AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE></AR_AP></ROOT>",
        // Entities that expand beyond any real export.
        "<!DOCTYPE AR_APS [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><AR_APS><AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>&e;</TITLE>"
        "</AR_AP></AR_APS>",
    };
    for (const char* xml : bad)
        EXPECT_FALSE(XmlImp::Read_Xml(QByteArray(xml))) << xml;
    // An export without accounts is valid and gives an empty list, which callers must tell apart
    // from a refusal.
    EXPECT_TRUE(XmlImp::Read_Xml(exportOf(QByteArray())));

    // An external entity is never fetched: its reference reads as nothing.
    const QString secret = QStringLiteral("gizli içerik");
    // The file really exists with known content, so a parser that did fetch the entity would show
    // it in the title.
    const QString file = QDir::temp().filePath(QStringLiteral("dis-varlik.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(secret.toUtf8());
    }
    const auto accounts = XmlImp::Read_Xml("<!DOCTYPE AR_APS [<!ENTITY x SYSTEM \"file://" + file.toUtf8()
                                           + "\">]><AR_APS><AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><TITLE>&x;</TITLE></AR_AP></AR_APS>");
    QFile::remove(file);
    // Refusing the document passes too; only a title holding the file's content fails.
    if (accounts) {
        ASSERT_EQ(accounts->size(), 1);
        EXPECT_FALSE((*accounts)[0].title.contains(secret));
    }
}

TEST_P(FormImport2Test, ImportAddsAndUpdatesWithNormalisedNumbers)
{
    storeCustomer(1, QStringLiteral("Eski"));
    // The code makes the stored customer match account U1. The note is not part of the export, so
    // it must survive the update.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'U1', CST_Notes = 'kalsın' WHERE CST_Sequence = 1"));
    const int customersBefore = customers();
    // Five accounts for five outcomes: U1 updates, the first N1 is added, the second N1 repeats a
    // code, N2 has an overlong number, and N3 has a title of 256 characters.
    const QByteArray xml = exportOf(account("3", "U1", "Yeni Ad", "+90 (532) 111 22 33") + account("3", "N1", "Çağrı", "2123-4567", "2123-4567")
                                    + account("3", "N1", "Tekrar", "05320000000") + account("3", "N2", "Uzun", "777777777777777777777777777777")
                                    + account("3", "N3", QByteArray(256, 'x').constData()));
    XmlImp logic(db());
    const QList<XmlImp::Account> accounts = *XmlImp::Read_Xml(xml);
    const QList<XmlImp::Planned> plan = logic.Plan(accounts);
    ASSERT_EQ(plan.size(), 5);
    // The key is the CST_Sequence of the customer to update, and 0 means the account will be
    // added.
    EXPECT_EQ(plan[0].key, 1);
    EXPECT_EQ(plan[1].key, 0);
    EXPECT_FALSE(plan[1].duplicate);
    EXPECT_TRUE(plan[2].duplicate);
    // An overlong number does not leave the account out; it is cut when stored, as the N2 check
    // below shows.
    EXPECT_FALSE(plan[3].leftOut());
    // A name longer than its column leaves the account out.
    EXPECT_EQ(plan[4].tooLong, QStringLiteral("TITLE"));
    EXPECT_EQ(plan[4].limit, 255);
    EXPECT_TRUE(plan[4].leftOut());

    const XmlImp::Import_Result result = logic.Import_Records(accounts, plan);
    ASSERT_EQ(result.failure, XmlImp::Import_Failure::None) << result.detail.toStdString();
    // N1 and N2 are added. The repeated N1 and the too long N3 are not counted.
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(customers(), customersBefore + 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'N1'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'N3'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = 1")).toString(), QStringLiteral("Yeni Ad"));
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Notes FROM CUSTOMERS WHERE CST_Sequence = 1")).toString(), QStringLiteral("kalsın"));
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Distinc_Address FROM CUSTOMERS WHERE CST_Subscriber_Code = 'N1'")).toString(),
              QStringLiteral("A ///"));
    // The leading +90 becomes a single 0 and the punctuation goes. The slot is left open here, and
    // value(0) gives an empty string if nothing was stored, so the test fails instead of reading
    // past the list.
    EXPECT_TRUE(storedNumbers(QStringLiteral("U1")).value(0).endsWith(QStringLiteral(":05321112233")));
    // Both phone fields held the same number, so it takes one slot only.
    EXPECT_EQ(storedNumbers(QStringLiteral("N1")), QStringList{QStringLiteral("0:21234567")});
    EXPECT_EQ(storedNumbers(QStringLiteral("N2")), QStringList{QStringLiteral("0:") + QString(25, QLatin1Char('7'))});
}

TEST_P(FormImport2Test, ANinthNumberIsRefusedAndListed)
{
    // The first import only creates the customer; its empty phone fields leave the slots free for
    // the rows inserted below.
    ASSERT_EQ(import(exportOf(account("3", "S1", "Dolu"))).failure, XmlImp::Import_Failure::None);
    const QVariant key = value(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Subscriber_Code = 'S1'"));
    // Fills slots 0 to 6, which leaves slot 7 as the last of the eight.
    for (int sub = 0; sub < 7; ++sub)
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, CLI_Flag_IVR) "
                                    "VALUES (?, ?, ?, 0)"),
                     {key, sub, QStringLiteral("0212000000%1").arg(sub)});
    // Slot 7 takes the first new number; the second has none left. A known number is no new one.
    const XmlImp::Import_Result result = import(exportOf(account("3", "S1", "Dolu", "02129999999", "02128888888")
                                                      + account("3", "S1", "Dolu", "02120000003")));
    ASSERT_EQ(result.failure, XmlImp::Import_Failure::None) << result.detail.toStdString();
    EXPECT_EQ(result.refused, QStringList{QStringLiteral("S1: 02128888888")});
    const QStringList stored = storedNumbers(QStringLiteral("S1"));
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.last(), QStringLiteral("7:02129999999"));
}

TEST_P(FormImport2Test, AFailureAtAnyWriteLeavesTheDatabaseAsBefore)
{
    storeCustomer(1, QStringLiteral("Eski"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'U1' WHERE CST_Sequence = 1"));
    const QByteArray xml = exportOf(account("3", "U1", "Yeni", "05321111111") + account("3", "F1", "Bir", "05322222222", "05323333333"));
    const QList<XmlImp::Account> accounts = *XmlImp::Read_Xml(xml);
    const int customersBefore = customers();
    const int numbersBefore = numbers();
    // Matches two customer rows and three numbers: U1 with one number and F1 with two. Adding an
    // account or a number above changes this count.
    const int writes = 5;
    for (int failAt = 1; failAt <= writes; ++failAt) {
        int statement = 0;
        // The callback runs at each write of the import, and throwing from it stands in for a
        // database error at that statement.
        XmlImp logic(db(), [&] {
            if (++statement == failAt)
                throw DbError(QStringLiteral("kesildi"));
        });
        const XmlImp::Import_Result result = logic.Import_Records(accounts, logic.Plan(accounts));
        EXPECT_EQ(result.failure, XmlImp::Import_Failure::Database) << failAt;
        EXPECT_EQ(customers(), customersBefore) << failAt;
        EXPECT_EQ(numbers(), numbersBefore) << failAt;
        // The row counts cannot reveal an update that stayed behind, so the name of U1 is compared
        // as well.
        EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = 1")).toString(), QStringLiteral("Eski"));
    }
    int statement = 0;
    XmlImp logic(db(), [&] { ++statement; });
    ASSERT_EQ(logic.Import_Records(accounts, logic.Plan(accounts)).failure, XmlImp::Import_Failure::None);
    // Ties the loop to the real number of writes; with a higher count, the later ones would never
    // have been made to fail.
    EXPECT_EQ(statement, writes);
}

TEST_P(FormImport2Test, ACodeStoredByAnotherWorkstationAfterThePreviewStopsTheImport)
{
    const QList<XmlImp::Account> accounts = *XmlImp::Read_Xml(exportOf(account("3", "W1", "Bir") + account("3", "W2", "İki")));
    XmlImp here(db());
    // At this point neither code is stored, so the plan treats both accounts as new.
    const QList<XmlImp::Planned> plan = here.Plan(accounts);

    auto other = testDb().openAnother();
    XmlImp there(*other);
    ASSERT_EQ(there.Import_Records({accounts[1]}, there.Plan({accounts[1]})).failure, XmlImp::Import_Failure::None);

    const XmlImp::Import_Result ours = here.Import_Records(accounts, plan);
    EXPECT_EQ(ours.failure, XmlImp::Import_Failure::Code_Exists);
    EXPECT_EQ(ours.code, QStringLiteral("W2"));
    // W1 comes before W2 in the list, yet it is not kept: a code that has appeared since the plan
    // undoes the whole import.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'W1'")), 0);
}

// TEST_P cases run only when their suite is instantiated; the plain TEST cases above do not depend
// on this line.
ORDOLIN_ENGINE_TESTS(FormImport2Test);

} // namespace

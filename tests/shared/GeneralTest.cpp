/*
 * Checks the helpers of ModuleGeneral in three groups: plain text rules, functions that work
 * through the folders named in an AppContext, and functions that run SQL. Tests of the first two
 * groups use fixed inputs or temporary folders of their own. The database tests are parameterized
 * and share a fixture that supplies the database and inserts rows with chosen keys, so expected
 * counts and orderings can be written out. Where a rule has many edge cases, a table of inputs is
 * walked in a loop and the failing input is printed.
 */
#include "AppContext.h"
#include "ModuleGeneral.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>

using namespace ModuleGeneral;

// The moment is passed in, so the whole line can be compared. Day and month are padded to two
// digits, two blanks part date from time, and the line brings its own CRLF.
TEST(General, LogLine)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    const QString line = Log_Line(when, QStringLiteral("INIT_PROJECT()"), 0, QStringLiteral("PROGRAM STARTED"));
    // The short date in Turkish form, whatever the machine's locale.
    EXPECT_EQ(line, QStringLiteral("07.03.2026  14:05:09 : INIT_PROJECT() : 0 : PROGRAM STARTED\r\n"));
}

// The log's name is the executable name in capitals plus .LOG, inside the data folder. The second
// call must add to the file, not replace it. Each line begins with the time of writing, so only
// the endings are compared.
TEST(General, WriteLogAppendsToTheProgramsFile)
{
    QTemporaryDir dir;
    AppContext ctx;
    ctx.Data_Folder = dir.path();
    ctx.Executable_Name = QStringLiteral("Pravik");
    Write_Log(ctx, QStringLiteral("A()"), 1, QStringLiteral("bir"));
    Write_Log(ctx, QStringLiteral("B()"), -2147217900, QStringLiteral("iki"));
    QFile f(QDir(dir.path()).filePath(QStringLiteral("PRAVIK.LOG")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last line also ends in CRLF, which would leave an empty piece after the split. Skipping
    // empty parts makes two calls give two lines.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" : A() : 1 : bir")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" : B() : -2147217900 : iki")));
}

// The mask is filled from its right end: 1234 becomes "12 34", and of 905321234567 the last eleven
// digits fill it while the 9 is lost. Validity is judged on the number itself, so 905321234567
// looks well formed once formatted and is still refused.
TEST(General, PhoneFormatting)
{
    const QString display = QStringLiteral("0XXX XXX XX XX");
    // In a valid pattern X stands for one digit and any other character for itself. These two
    // accept ten digits, or eleven that start with 0.
    const QStringList valid{QStringLiteral("XXXXXXXXXX"), QStringLiteral("0XXXXXXXXXX")};
    struct Case {
        const char* in;
        const char* formatted;
        bool valid;
    } cases[] = {
        {"5321234567", "532 123 45 67", true},       // digits ran out before the mask's 0
        {"05321234567", "0532 123 45 67", true},     // eleven digits: the mask's 0 stands first
        {"  5321234567 ", "532 123 45 67", true},    // trimmed in place
        {"905321234567", "0532 123 45 67", false},   // digits beyond the mask are dropped
        {"1234", "12 34", false},
        {"", "", false},
        {"532123456a", "532 123 45 6a", false},
        {"FASTSALE", "FASTSALE", false}, // no number: not spread over the mask ("F AST SA LE")
    };
    for (const Case& c : cases) {
        // Must be a variable, because the function trims the number it is given; the last check of
        // the loop looks at that change.
        QString number = QString::fromLatin1(c.in);
        QString formatted;
        EXPECT_EQ(Format_Phone_Number(number, formatted, display, valid), c.valid) << c.in;
        EXPECT_EQ(formatted.toStdString(), c.formatted) << c.in;
        EXPECT_EQ(number, QString::fromLatin1(c.in).trimmed());
    }
    // Valid for the second of two masks of the same length.
    EXPECT_TRUE(Is_Valid_Phone_Number(QStringLiteral("0212123456"), {QStringLiteral("5XXXXXXXXX"), QStringLiteral("0XXXXXXXXX")}));
    // A leading plus survives, while brackets, blanks, dashes and dots go.
    EXPECT_EQ(Phone_Digits(QStringLiteral("+90 (532) 123-45.67")), QStringLiteral("+905321234567"));
}

// The results follow from an order of steps: keep digits only, drop a leading 9 when more than
// eight remain, put 0 before exactly ten, cut at 25. So 95321234567 loses its 9, has ten digits
// left and becomes 05321234567. Adding the zero before dropping the 9 would leave that number
// without it.
TEST(General, ImportedNumbers)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"+90 (532) 123 45 67", "05321234567"},   // country code, brackets, blanks
        {"5321234567", "05321234567"},            // ten digits get the leading zero
        {"0532 123 45 67", "05321234567"},
        {"2123-4567", "21234567"},                // eight digits stay as they are
        {"912345678", "12345678"},                // past eight digits a leading 9 goes
        {"91234567", "91234567"},
        {"", ""},
        {"tel: 0212.123/45 67", "02121234567"},   // letters, dots and slashes dropped
        {"1234567890123456789012345678", "1234567890123456789012345"},
        {"05321234567", "05321234567"},           // already in form
        {"95321234567", "05321234567"},           // the 9 goes, then ten digits get the 0: same length
        {"9053212345678", "053212345678"},
        {"12345678901234567890123456", "1234567890123456789012345"}, // only digits, cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(Normalize_Phone_Number(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// The form is two digits, a colon and two digits, so "9:30" and "12:3 " fail. Minutes stop at 59,
// but hour 24 is accepted even with minutes after it: 24:30 passes and 25:00 does not.
TEST(General, ClockTimes)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"24:30", true}, {"00:00", true}, {"23:59", true}, {"9:30", false}, {"12:60", false},
                 {"25:00", false}, {"12.30", false}, {"ab:cd", false}, {"12:3 ", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Is_Valid_Clock_Time(QString::fromLatin1(c.text)), c.valid) << c.text;
}

// Values are found by the word before the colon, and lines with other words do no harm. The
// compile number is read up to the first character that is no digit, so "1234 (beta)" gives 1234.
// With no leading digit, or no such line, it is -1.
TEST(General, UpdateInfo)
{
    const Update_Info info = Parse_Update_Info("VERSION:5.1.2\r\nCOMPILE:1234 (beta)\r\nDOWNLOAD:Pravik\r\nNOISE\r\n");
    EXPECT_EQ(info.version, QStringLiteral("5.1.2"));
    EXPECT_EQ(info.compile, 1234);
    EXPECT_EQ(Parse_Update_Info("COMPILE:x12").compile, -1);
    EXPECT_EQ(Parse_Update_Info("").compile, -1);
}

TEST(General, ReceivedFilesAreDeletedOthersKept)
{
    QTemporaryDir dir;
    QTemporaryDir programs;
    AppContext ctx;
    ctx.Program_Folder = programs.path();
    // Programs and data have separate folders here, so a folder made in the wrong place would
    // show.
    ctx.Data_Folder = dir.path();
    // The start makes no folder, beside the programs or in the data folder.
    Delete_Received_Files(ctx);
    EXPECT_TRUE(QDir(programs.path()).isEmpty());
    const QDir received(QDir(dir.path()).filePath(QStringLiteral("ReceivedXML")));
    EXPECT_FALSE(received.exists());
    ASSERT_TRUE(QDir().mkpath(received.path()));
    // Two names have both the DATA- start and the .XML ending; the other two have just one of them
    // and must stay.
    for (const char* name : {"DATA-1.XML", "DATA-ABC.XML", "OTHER.XML", "DATA-1.TXT"}) {
        QFile f(received.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Delete_Received_Files(ctx);
    EXPECT_EQ(received.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("DATA-1.TXT"), QStringLiteral("OTHER.XML")}));
}

TEST(General, MapPage)
{
    QTemporaryDir dir;
    AppContext ctx;
    ctx.Program_Folder = dir.path();
    QDir(dir.path()).mkdir(QStringLiteral("tmp"));
    // The closing slash matters: the page's path is made below by plain joining of folder and file
    // name.
    ctx.Temp_Folder = dir.filePath(QStringLiteral("tmp/"));
    // An empty key needs no template: the page then only carries a message that no key is defined.
    Prepare_Map_Page(ctx, QString());
    QFile out(ctx.Temp_Folder + QStringLiteral("single-location.html"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(out.readAll()).contains(QStringLiteral("API Anahtarı tanımlı değil.")));
    // The same QFile is opened again below, and opening one that is still open fails.
    out.close();
    // A key without the template is an error.
    EXPECT_THROW(Prepare_Map_Page(ctx, QStringLiteral("k")), DbError);
    QFile templ(QDir(dir.path()).filePath(QStringLiteral("single-location.html")));
    ASSERT_TRUE(templ.open(QIODevice::WriteOnly));
    templ.write("<script src=\"https://maps.googleapis.com/maps/api/js?key=&callback=x\"></script>\n<p>x</p>\n");
    templ.close();
    // The quote and angle brackets would end the src attribute and start a new tag if copied as
    // they are. They must arrive percent-encoded: the quote as %22, > as %3E and < as %3C.
    Prepare_Map_Page(ctx, QStringLiteral("AB\"><script>"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(out.readAll());
    EXPECT_TRUE(page.startsWith(QStringLiteral("\r\n<script")));
    EXPECT_TRUE(page.contains(QStringLiteral("js?key=AB%22%3E%3Cscript%3E&callback=x")));
}

// The viewer and the updater get their one argument as it is, never through a shell.
TEST(General, OtherProgramsGetTheirArgumentUnchanged)
{
    QTemporaryDir dir;
    AppContext ctx;
    ctx.Program_Folder = dir.path();
    ctx.Executable_Name = QStringLiteral("TavloConsole");
    for (const char* name : {"Raporix", "PRVUpdater"}) {
        QFile stub(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // The stub writes the number of its arguments and the first one to a file named after
        // itself with .args added. A name split at its blanks would show a count above 1.
        stub.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.args\"\n");
        stub.close();
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Blanks, a semicolon and $(id) all mean something to a shell, so a passage through one would
    // change the text.
    const QString report = dir.filePath(QStringLiteral("my report; rm -rf x $(id).TXT"));
    ASSERT_TRUE(Open_Report_Viewer(ctx, report));
    ASSERT_TRUE(Start_Updater(ctx));
    // The started programs may still be running, so this waits up to 100 times 50 ms for the file.
    // The extra pause is there because the shell creates the file before printf fills it. A file
    // that never comes gives an empty text, and the comparison fails instead of hanging.
    auto readArgs = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".args")));
        for (int i = 0; i < 100 && !f.exists(); ++i)
            QThread::msleep(50);
        QThread::msleep(50);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_EQ(readArgs("Raporix"), QStringLiteral("1|") + report);
    EXPECT_EQ(readArgs("PRVUpdater"), QStringLiteral("1|TavloConsole"));
    EXPECT_FALSE(Open_Report_Viewer(AppContext(), report)); // no viewer in an empty program folder
}

namespace {

// Rows get their keys from the test, not from a counter, so the tests can leave gaps and insert
// out of order on purpose.
class GeneralDbTest : public NewDatabaseTest
{
protected:
    void addOrder(int seq, const QDate& date)
    {
        // The date goes through the dialect, so one insert serves whichever engine the test runs
        // on.
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Action_Date) VALUES (?, ?)"),
                     {seq, db().dialect().bindDate(date)});
    }
    void addItem(int seq, const QString& code, const QString& desc)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Order_Default) "
                                    "VALUES (?, ?, ?, 0)"),
                     {seq, code, desc});
    }
};

// Each broken rule adds its own line to the message, and a good code leaves it empty. "AB 12"
// breaks two: it holds a blank, and a blank is also outside the allowed characters.
TEST_P(GeneralDbTest, UserCodeCheck)
{
    addItem(1, QStringLiteral("A.01"), QStringLiteral("Su"));
    struct Case {
        const char* code;
        // Key of the record being edited, which may keep its own code: A.01 belongs to row 1, so
        // it passes for key 1 and is refused for key 2.
        long ownKey;
        bool ok;
        const char* message;
    } cases[] = {
        {"A.02", 0, true, ""},
        {"A.01  ", 1, true, ""}, // its own code, trailing blanks trimmed
        {"A.01", 2, false, "Bu kod başka bir kayda ait. \r\n"},
        {"", 0, false, "Kod boş bırakılamaz \r\n"},
        {"AB 12", 0, false,
         "Kod içinde boşluk var \r\nKod içinde geçersiz karakter var (Kodda sadece A-Z, 0-9 ve nokta kullanılabilir.) \r\n"},
        {"ab12", 0, false, "Kod içinde geçersiz karakter var (Kodda sadece A-Z, 0-9 ve nokta kullanılabilir.) \r\n"},
        {"X'; DELETE FROM ITEMS; --", 0, false,
         "Kod içinde boşluk var \r\nKod içinde geçersiz karakter var (Kodda sadece A-Z, 0-9 ve nokta kullanılabilir.) \r\n"},
    };
    for (const Case& c : cases) {
        QString code = QString::fromUtf8(c.code);
        QString message;
        EXPECT_EQ(Validate_User_Code(db(), code, message, QStringLiteral("ITEMS"), QStringLiteral("ITM_User_Code"),
                                     QStringLiteral("ITM_Sequence"), c.ownKey),
                  c.ok)
            << c.code;
        EXPECT_EQ(message.toStdString(), c.message) << c.code;
    }
    // The one row added above is still there, so the code with DELETE in it was treated as text
    // only.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 1);
    QString code = QStringLiteral("A");
    QString message;
    // A table name cannot be bound as a parameter like a value. One that is not a plain name has
    // to end in an error, even though the code "A" itself is acceptable.
    EXPECT_THROW(Validate_User_Code(db(), code, message, QStringLiteral("ITEMS x"), QStringLiteral("ITM_User_Code"),
                                    QStringLiteral("ITM_Sequence"), 0),
                 DbError);
}

TEST_P(GeneralDbTest, CountersAndDailyOrderNumber)
{
    // A fixed day is handed to the functions, so the result does not depend on when the test runs.
    // Of the three orders, one lies on the day before: 3 in all, 2 today.
    const QDate today(2026, 12, 13);
    addOrder(10, today.addDays(-1));
    addOrder(11, today);
    addOrder(14, today);
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (5, 'Kurye')"));
    AppContext ctx;
    ctx.DB_Connection = testDb().openAnother();
    Refresh_Record_Counts(ctx, 0, today);
    EXPECT_EQ(Order_Count(db()), 3);
    EXPECT_EQ(Call_Count(db()), 0);
    EXPECT_EQ(ctx.Today_Order_Count, 2);
    EXPECT_EQ(ctx.Employee_Count, 1); // the built-in administrator does not count
    // The customers are counted where they are shown, once after each refresh.
    EXPECT_EQ(ctx.Customer_Count, -1);
    // -1 means not counted yet. This call counts and keeps the result, which is why the customer
    // added next stays unseen until a refresh clears it.
    EXPECT_EQ(Customer_Count_Of(ctx), 0);
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name) VALUES (1, 'Ayşe')"));
    EXPECT_EQ(Customer_Count_Of(ctx), 0);
    Refresh_Record_Counts(ctx, 2, today);
    EXPECT_EQ(Customer_Count_Of(ctx), 1);
    // The number is the distance from the day's first order plus one, not the position among the
    // orders: 14 - 11 + 1 = 4, though 14 is only the second. A day without orders starts at 1.
    EXPECT_EQ(Daily_Order_Number(db(), today, 11), 1);
    EXPECT_EQ(Daily_Order_Number(db(), today, 14), 4);
    EXPECT_EQ(Daily_Order_Number(db(), today.addDays(1), 99), 1);
}

// Entries are parted by tabs, each with its key padded to four digits, a bar and the text. The
// "none" entry always comes first; without items, or without a database, it stands alone and keeps
// its tab.
TEST_P(GeneralDbTest, ItemListSource)
{
    EXPECT_EQ(Item_List_Source(&db()), QStringLiteral("0000|Yok / Seçilmedi\t"));
    EXPECT_EQ(Item_List_Source(nullptr), QStringLiteral("0000|Yok / Seçilmedi\t"));
    // Inserted in reverse, so the expected list shows that neither insertion nor key order decides
    // alone: A comes first.
    addItem(12, QStringLiteral("B"), QStringLiteral("İkinci"));
    addItem(3, QStringLiteral("A"), QStringLiteral("Birinci"));
    EXPECT_EQ(Item_List_Source(&db()), QStringLiteral("0000|Yok / Seçilmedi\t0003|A - Birinci\t0012|B - İkinci"));
}

TEST_P(GeneralDbTest, DefaultItemFlags)
{
    EXPECT_FALSE(Has_Order_Default_Items(db()));
    EXPECT_FALSE(Has_Region_Default_Items(db()));
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Order_Default) VALUES (1, 1)"));
    // Changes the regions a new database already has; with none there, the flag would stay false.
    db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Default_Item = 1"));
    EXPECT_TRUE(Has_Order_Default_Items(db()));
    EXPECT_TRUE(Has_Region_Default_Items(db()));
}

// Own options come first, then external ones, each group in its former order, numbered from 1
// without gaps. Own-a moves from 2 to 1 while ext-a still holds 1, so old and new numbers overlap
// during the change.
TEST_P(GeneralDbTest, ItemOptionsAreRenumberedOwnFirst)
{
    auto add = [&](int sub, const char* desc, int external) {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_isExternal) VALUES (7, ?, ?, ?)"),
                     {sub, QString::fromLatin1(desc), external});
    };
    add(1, "ext-a", 1);
    add(2, "own-a", 0);
    add(5, "ext-b", 1);
    add(9, "own-b", 0);
    Reorder_Item_Properties(db(), 7);
    QStringList order;
    QSqlQuery q = db().query(QStringLiteral("SELECT IPR_Sub_Sequence, IPR_Description FROM IPROPERTIES WHERE "
                                            "IPR_Item_Sequence = 7 ORDER BY IPR_Sub_Sequence"));
    while (q.next())
        order << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    EXPECT_EQ(order, (QStringList{QStringLiteral("1:own-a"), QStringLiteral("2:own-b"), QStringLiteral("3:ext-a"),
                                  QStringLiteral("4:ext-b")}));
    Reorder_Item_Properties(db(), 99); // an item without options: nothing happens
}

TEST_P(GeneralDbTest, TableExportIsEscapedWindows1254)
{
    // The letters Ş and ş and the euro sign exist in Windows-1254; the last two characters do not
    // and must become decimal references. The emoji is two UTF-16 units in a QString but has to
    // give one reference, 128512.
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Description) VALUES ('.001.001', 2, ?)"),
                 {QStringLiteral("Şiş & <Izgara> €中😀")});
    const QString path = QDir(testDb().folder()).filePath(QStringLiteral("CATEGORIES.XML"));
    Export_Table_To_Xml(db(), path, QStringLiteral("CATEGORIES"), QStringLiteral("CATEGORY"), QStringLiteral("CAT_Code"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1254\" ?>\r\n<CATEGORIES>\r\n<CATEGORY>\r\n"));
    QStringDecoder decoder("windows-1254");
    const QString text = decoder(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("<CAT_Description>Şiş &amp; &lt;Izgara&gt; €&#20013;&#128512;</CAT_Description>")))
        << text.toStdString();
    // This test adds only .001.001, so the .001 row comes with the new database. It must stand
    // before its longer code, as the export is sorted by the column named in the call.
    EXPECT_TRUE(text.contains(QStringLiteral("<CAT_Code>.001</CAT_Code>")));
    EXPECT_LT(text.indexOf(QStringLiteral("<CAT_Code>.001</CAT_Code>")), text.indexOf(QStringLiteral("<CAT_Code>.001.001<")));
    // The sort column becomes part of the SQL text, so anything beyond a plain name is refused.
    EXPECT_THROW(Export_Table_To_Xml(db(), path, QStringLiteral("CATEGORIES"), QStringLiteral("CATEGORY"),
                                     QStringLiteral("CAT_Code; DROP TABLE ITEMS")),
                 DbError);
}

// TEST_P bodies run only when their suite is instantiated with parameters, so the database tests
// depend on this line.
ORDOLIN_ENGINE_TESTS(GeneralDbTest);

} // namespace

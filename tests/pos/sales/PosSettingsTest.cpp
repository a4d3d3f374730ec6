/*
 * Checks how numbered PREFERENCES rows become the settings of one sales terminal, and how missing
 * rows are seeded. The plain tests build the row cache in memory and hand it to Load_POS_Settings,
 * which parses the values and reports rejected ones through an optional log callback. The
 * PosSeedTest cases go through a database instead: they create the schema, write rows through
 * db(), then let Init_Preferences fill the context's cache over a second connection. Rows must
 * therefore be stored before Init_Preferences runs. One of those cases reads the operator's rights
 * from the employee table rather than from preferences.
 */
#include "AppContext.h"
#include "Database.h"
#include "SchemaBuilder.h"
#include "TavloPreferences.h"
#include "TestDatabase.h"

#include <QDir>

using ModulePreferences::Preference_Record;
using ModulePreferences::Preferences;
using TavloPreferences::Load_POS_Settings;

namespace {

// Puts the rows in order of PRF_Sequence, so a test may list them in any order. Numbers should be
// distinct, as std::sort promises no order between equal ones.
Preferences cache(std::vector<Preference_Record> rows)
{
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.PRF_Sequence < b.PRF_Sequence; });
    Preferences p;
    p.Preferences_Cache = std::move(rows);
    return p;
}

// A cache with a single row: every other setting then shows its value for a missing row.
Preferences one(int number, const QString& value)
{
    return cache({{number, QStringLiteral("x"), value}});
}

TEST(PosSettings, CallBehaviourAndFlags)
{
    // Each case checks both settings, so a value in row 102 must also leave the auto start of row
    // 104 alone, and the reverse. Row 102 ignores spaces on both sides, row 104 only trailing
    // ones, and both are case-sensitive. The explicit length 5 keeps the NUL in "USER\0"; without
    // it the string would end at the NUL and match USER.
    struct Case {
        int row;
        QString value;
        int behaviour;
        bool autoStart;
    } cases[] = {
        {102, QStringLiteral("USER"), 1, false},   {102, QStringLiteral("  AUTO  "), 2, false},
        {102, QStringLiteral("auto"), 0, false},   {102, QStringLiteral("NONE"), 0, false},
        {102, QStringLiteral("TRUE"), 0, false},   {102, QString::fromUtf8("USER\0", 5), 0, false},
        {104, QStringLiteral("TRUE"), 0, true},    {104, QStringLiteral("true"), 0, false},
        {104, QStringLiteral("TRUE   "), 0, true}, {104, QStringLiteral(" TRUE"), 0, false},
        {104, QStringLiteral("TRUE\x01"), 0, false},
    };
    for (const Case& c : cases) {
        const auto s = Load_POS_Settings(one(c.row, c.value), QStringLiteral("T"));
        EXPECT_EQ(s.Call_Definition_Behavior, c.behaviour) << c.row << " " << c.value.toStdString();
        EXPECT_EQ(s.Auto_Start_Order, c.autoStart) << c.row << " " << c.value.toStdString();
    }
    // With no rows at all the style index is 1, not 0 like the other numbers.
    const auto empty = Load_POS_Settings(cache({}), QStringLiteral("T"));
    EXPECT_EQ(empty.Call_Definition_Behavior, 0);
    EXPECT_EQ(empty.Work_Order_Printing_Style, 0);
    EXPECT_EQ(empty.Application_Style_Index, 1);
    // Unlike row 104, row 801 accepts a leading space.
    EXPECT_TRUE(Load_POS_Settings(one(801, QStringLiteral(" TRUE ")), QStringLiteral("T")).Delivery_Platform_Enabled);
}

TEST(PosSettings, PayTypesSplitAtTab)
{
    // Row 400 + i fills Pay_Type_List[i]; the text after the tab is the ledger account, without
    // its trailing spaces. The length 11 counts UTF-8 bytes: 5 for "Yemek", 1 for the NUL, 2 for
    // "Ç" and 3 for "eki". The NUL is dropped from the name instead of ending it.
    const auto s = Load_POS_Settings(cache({{400, QStringLiteral("Pay Type"), QStringLiteral("Nakit")},
                                            {401, QStringLiteral("Pay Type"), QStringLiteral("Kredi Kartı\t108.01  ")},
                                            {402, QStringLiteral("Pay Type"), QString::fromUtf8("Yemek\0Çeki", 11)}}),
                                     QStringLiteral("T"));
    EXPECT_EQ(s.Pay_Type_List[0].Name, QStringLiteral("Nakit"));
    EXPECT_EQ(s.Pay_Type_List[0].Ledger_Account, QString());
    EXPECT_EQ(s.Pay_Type_List[1].Name, QStringLiteral("Kredi Kartı"));
    EXPECT_EQ(s.Pay_Type_List[1].Ledger_Account, QStringLiteral("108.01"));
    EXPECT_EQ(s.Pay_Type_List[2].Name, QStringLiteral("YemekÇeki"));
    EXPECT_EQ(s.Pay_Type_List[8].Name, QString());
}

TEST(PosSettings, PrinterRowsOfThisTerminal)
{
    // Rows are picked by the terminal name in the description, trailing spaces ignored, and fill
    // the list without gaps: 714 goes to index 0 and 715 to index 1, whatever their numbers. Row
    // 711 belongs to another terminal, and 705 is left out for its number although its description
    // fits.
    const QString own = QStringLiteral("Printer For : KASA-1");
    const auto s = Load_POS_Settings(cache({{711, QStringLiteral("Printer For : KASA-2"), QStringLiteral("Other,1")},
                                            {714, own, QStringLiteral("Epson TM,2")},
                                            {715, own + QStringLiteral("   "), QStringLiteral("Mutfak")},
                                            {705, own, QStringLiteral("Too low,1")}}),
                                     QStringLiteral("KASA-1"));
    EXPECT_EQ(s.Order_Slip_Printers[0], QStringLiteral("Epson TM"));
    // Without a comma the whole value is the printer name.
    EXPECT_EQ(s.Order_Slip_Printers[1], QStringLiteral("Mutfak"));
    EXPECT_EQ(s.Order_Slip_Printers[2], QString());
}

TEST(PosSettings, PrintDocumentSettings)
{
    // The value is path;orientation;copies;paper. Missing parts fall back to Dikey, 1 and NS,
    // except that exactly three parts leave the paper empty. Copies of 0 and 255 are accepted,
    // while -1 and 300 become 1 and write a log line. In the last case control characters are
    // dropped from the path; its literal is split after \x01 because the F that follows would be
    // read as another hex digit.
    struct Case {
        QString value;
        QString path, orientation;
        int copies;
        QString paper;
        bool logged;
    } cases[] = {
        {QStringLiteral("/t/SIPARIS_FISI.PVF"), QStringLiteral("/t/SIPARIS_FISI.PVF"), QStringLiteral("Dikey"), 1,
         QStringLiteral("NS"), false},
        {QStringLiteral("/t/F.PVF;Yatay;2;A5"), QStringLiteral("/t/F.PVF"), QStringLiteral("Yatay"), 2, QStringLiteral("A5"), false},
        {QStringLiteral("/t/F.PVF;Dikey;1"), QStringLiteral("/t/F.PVF"), QStringLiteral("Dikey"), 1, QString(), false},
        {QStringLiteral("/t/F.PVF;Dikey"), QStringLiteral("/t/F.PVF"), QStringLiteral("Dikey"), 1, QStringLiteral("NS"), false},
        {QStringLiteral("/t/F.PVF;Dikey;300;A4"), QStringLiteral("/t/F.PVF"), QStringLiteral("Dikey"), 1, QStringLiteral("A4"), true},
        {QStringLiteral("/t/F.PVF;Dikey;-1;A4"), QStringLiteral("/t/F.PVF"), QStringLiteral("Dikey"), 1, QStringLiteral("A4"), true},
        {QStringLiteral("/t/F.PVF;Dikey;255;A4"), QStringLiteral("/t/F.PVF"), QStringLiteral("Dikey"), 255, QStringLiteral("A4"), false},
        {QString::fromUtf8("/t/\x01" "F.PVF\0;Dikey;0;A4", 21), QStringLiteral("/t/F.PVF"), QStringLiteral("Dikey"), 0,
         QStringLiteral("A4"), false},
    };
    for (const Case& c : cases) {
        QStringList log;
        const auto s = Load_POS_Settings(one(305, c.value), QStringLiteral("T"), [&](const QString& l) { log << l; });
        // Documents start at row 301, so row 305 is index 305 - 301 = 4.
        const auto& d = s.Print_Document_Settings[4];
        const std::string what = c.value.toStdString();
        EXPECT_EQ(d.Template_Path, c.path) << what;
        EXPECT_EQ(d.Orientation, c.orientation) << what;
        EXPECT_EQ(d.Copies, c.copies) << what;
        EXPECT_EQ(d.Paper, c.paper) << what;
        // The order fiche's template is the path of this same row, so the two must agree.
        EXPECT_EQ(s.Order_Fiche_Template, c.path) << what;
        EXPECT_EQ(log.size(), c.logged ? 1 : 0) << what;
    }
}

TEST(PosSettings, WorkOrderStyle)
{
    // Text that isn't a number gives 0, and so does 99999999999, which is beyond a 32-bit int
    // (2147483647). "1.4" gives 1 whether the fraction is rounded or cut off, so this case doesn't
    // settle which.
    struct Case {
        QString value;
        int style;
    } cases[] = {{QStringLiteral("2"), 2}, {QString(), 0}, {QStringLiteral("abc"), 0}, {QStringLiteral("1.4"), 1},
                 {QStringLiteral("99999999999"), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Load_POS_Settings(one(708, c.value), QStringLiteral("T")).Work_Order_Printing_Style, c.style)
            << c.value.toStdString();
}

// Every case calls createDatabase itself before it touches a table.
class PosSeedTest : public EngineTest
{
};

TEST_P(PosSeedTest, SeedsItsOwnRowsOnlyWithItsDifferences)
{
    SchemaBuilder::createDatabase(db());
    // Clears what createDatabase stored, so the numbers compared below come from Init_Preferences,
    // apart from row 1 and the row 103 inserted next.
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence <> 1"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (103, ?, ?)"),
                 {QStringLiteral("Use A-La-Carte Order Form"), QStringLiteral("TRUE")});
    AppContext ctx;
    // The context gets its own connection; db() stays with the test to look at the stored rows
    // independently.
    ctx.DB_Connection = testDb().openAnother();
    ctx.Terminal_ID = QStringLiteral("KASA");
    ctx.Program_Folder = QStringLiteral("/opt/ordolin");
    TavloPreferences::Init_Preferences(ctx);

    // `get` reads the cache in the context while `description` asks the database, so together they
    // show that seeded rows reach both.
    auto get = [&](int n) { return ModulePreferences::Get_Preference(ctx.Prefs, n); };
    auto description = [&](int n) {
        return db().scalar(QStringLiteral("SELECT PRF_Description FROM PREFERENCES WHERE PRF_Sequence = ?"), {n}).toString().trimmed();
    };
    std::vector<int> numbers;
    for (const auto& r : ctx.Prefs.Preferences_Cache)
        numbers.push_back(r.PRF_Sequence);
    // The pairs are closed ranges: {11, 13} stands for 11, 12 and 13. With row 1 they come to 83
    // rows. A newly seeded preference has to be added here, or the comparison fails.
    std::vector<int> expected = {1};
    for (auto [a, b] : std::vector<std::pair<int, int>>{{11, 13}, {101, 105}, {110, 115}, {150, 151}, {160, 163}, {201, 218},
                                                         {220, 225}, {301, 308}, {350, 353}, {400, 408}, {500, 502},
                                                         {600, 603}, {707, 708}, {711, 713}, {801, 805}})
        for (int n = a; n <= b; ++n)
            expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    // `numbers` is not sorted first, so this also checks that the cache is in ascending order.
    EXPECT_EQ(numbers, expected);

    EXPECT_EQ(get(101), QStringLiteral("Abone Takip"));
    EXPECT_EQ(get(102), QStringLiteral("USER"));
    // Descriptions are compared letter for letter with the stored text, unusual spelling included.
    EXPECT_EQ(description(102), QStringLiteral("Call Defination Behavior (NONE/USER/AUTO)"));
    EXPECT_EQ(get(103), QStringLiteral("TRUE"));
    EXPECT_EQ(get(150), QStringLiteral("POPUP"));
    EXPECT_EQ(description(201), QStringLiteral("SMS Servive UserName"));
    // Template files by name, read in the program folder.
    EXPECT_EQ(get(301), QStringLiteral("FATURA.PVF;Dikey;1"));
    EXPECT_EQ(get(305), QStringLiteral("SIPARIS_FISI.PVF;Dikey;1"));
    // The template name may be empty; the separators stay, so orientation and copies keep their
    // places.
    EXPECT_EQ(get(306), QStringLiteral(";Dikey;1"));
    EXPECT_EQ(get(308), QStringLiteral("IS_EMRI.PVF;Dikey;1"));
    // The rows keep bare file names, and the folder is put in front only on loading. The same rows
    // therefore still work when the program folder changes.
    const auto settings = Load_POS_Settings(ctx.Prefs, ctx.Terminal_ID, {}, ctx.Program_Folder);
    EXPECT_EQ(settings.Order_Fiche_Template, QStringLiteral("/opt/ordolin/SIPARIS_FISI.PVF"));
    EXPECT_EQ(settings.Work_Order_Template, QStringLiteral("/opt/ordolin/IS_EMRI.PVF"));
    EXPECT_EQ(get(403), QString());
    EXPECT_EQ(get(400), QStringLiteral("Nakit"));
    EXPECT_EQ(get(803), QString());
    EXPECT_EQ(description(711), QStringLiteral("Printer For : KASA"));
    // The two literals join to ",0": an empty printer name before the comma.
    EXPECT_EQ(get(711), QStringLiteral(","
                                      "0"));
}

TEST_P(PosSeedTest, ExistingRowsAreNeverOverwritten)
{
    SchemaBuilder::createDatabase(db());
    // The upsert makes the value FALSE whether or not createDatabase already stored row 104, so
    // the check doesn't depend on what the schema seeds.
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (104, ?, ?) "
                                "ON CONFLICT (PRF_Sequence) DO UPDATE SET PRF_Value = excluded.PRF_Value"),
                 {QStringLiteral("own"), QStringLiteral("FALSE")});
    AppContext ctx;
    ctx.DB_Connection = testDb().openAnother();
    ctx.Terminal_ID = QStringLiteral("KASA");
    TavloPreferences::Init_Preferences(ctx);
    EXPECT_EQ(ModulePreferences::Get_Preference(ctx.Prefs, 104), QStringLiteral("FALSE"));
}

TEST_P(PosSeedTest, OperatorRecordFromTheEmployee)
{
    SchemaBuilder::createDatabase(db());
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Can_Toll_Collect) VALUES "
                                "(?, ?, ?, ?)"),
                 {4, QStringLiteral("Ayşe Çınar"), 1, 0});
    // Employee 4 has a row, and its rights come from there: no collecting, and no price setting
    // even with userSetsPrice true. Number 0 is a user who may collect without any row inserted
    // here, and its price right follows userSetsPrice. Number 77 has no row, so it gets an empty
    // name and no rights, but the record still carries the number.
    struct Case {
        int employee;
        bool userSetsPrice;
        const char* name;
        bool isUser, collect, price;
    } cases[] = {
        {4, true, "Ayşe Çınar", true, false, false},
        {0, true, nullptr, true, true, true},
        {0, false, nullptr, true, true, false},
        {77, true, "", false, false, false},
    };
    for (const Case& c : cases) {
        const auto op = TavloPreferences::Operator_Logged_On(db(), c.employee, c.userSetsPrice);
        EXPECT_EQ(op.EMP_Sequence, c.employee);
        // A null name means "not checked". Without this test fromUtf8(nullptr) would give a null
        // string, which equals an empty one, and the case would demand an empty name.
        if (c.name) {
            EXPECT_EQ(op.Name, QString::fromUtf8(c.name));
        }
        EXPECT_EQ(op.Is_User, c.isUser) << c.employee;
        EXPECT_EQ(op.May_Collect, c.collect) << c.employee;
        EXPECT_EQ(op.May_Set_Price, c.price) << c.employee;
    }
}

TEST_P(PosSeedTest, StoredRowsToSettings)
{
    SchemaBuilder::createDatabase(db());
    // One row for each parsing rule, to show that the values survive storing and caching: 102 has
    // spaces around it, 104 is in lower case, 308 asks for too many copies and 401 contains a tab.
    const std::pair<int, QString> rows[] = {
        {102, QStringLiteral(" AUTO ")},
        {104, QStringLiteral("true")},
        {112, QStringLiteral("TRUE")},
        {305, QStringLiteral("/t/SIPARIS_FISI.PVF;Yatay;2;A5")},
        {308, QStringLiteral("/t/IS_EMRI.PVF;Dikey;999;A4")},
        {708, QStringLiteral("2")},
        {401, QString::fromUtf8("Kredi Kartı\t108")},
    };
    // Replaces the value if createDatabase already stored that number; a plain INSERT would fail
    // on the conflict.
    for (const auto& [number, value] : rows)
        db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?) "
                                    "ON CONFLICT (PRF_Sequence) DO UPDATE SET PRF_Value = excluded.PRF_Value"),
                     {number, QStringLiteral("test"), value});
    AppContext ctx;
    ctx.DB_Connection = testDb().openAnother();
    ctx.Terminal_ID = QStringLiteral("KASA");
    TavloPreferences::Init_Preferences(ctx);
    QStringList log;
    const auto s = Load_POS_Settings(ctx.Prefs, ctx.Terminal_ID, [&](const QString& l) { log << l; });
    EXPECT_EQ(s.Call_Definition_Behavior, 2);
    // "true" in lower case does not count as TRUE.
    EXPECT_FALSE(s.Auto_Start_Order);
    EXPECT_TRUE(s.Merge_Order_Items);
    EXPECT_EQ(s.Order_Fiche_Template, QStringLiteral("/t/SIPARIS_FISI.PVF"));
    EXPECT_EQ(s.Print_Document_Settings[4].Copies, 2);
    EXPECT_EQ(s.Print_Document_Settings[4].Orientation, QStringLiteral("Yatay"));
    EXPECT_EQ(s.Work_Order_Template, QStringLiteral("/t/IS_EMRI.PVF"));
    // Row 308 is index 7; its 999 copies exceed 255 and become 1.
    EXPECT_EQ(s.Print_Document_Settings[7].Copies, 1);
    // The one line comes from row 308, so none of the seeded rows may cause a log entry.
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(s.Work_Order_Printing_Style, 2);
    EXPECT_EQ(s.Pay_Type_List[1].Name, QStringLiteral("Kredi Kartı"));
    EXPECT_EQ(s.Pay_Type_List[1].Ledger_Account, QStringLiteral("108"));
    EXPECT_EQ(s.Order_Slip_Printers[0], QString()); // seeded from empty old rows: ",0"
}

// GoogleTest runs TEST_P cases only for a suite that has been instantiated with parameters.
ORDOLIN_ENGINE_TESTS(PosSeedTest);

} // namespace

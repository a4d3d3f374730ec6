#include "AppContext.h"
#include "ModuleGeneral.h"
#include "ModuleLocalization.h"
#include "ModulePreferences.h"
#include "PreferenceCatalogue.h"
#include "PrintTemplate.h"
#include "SchemaBuilder.h"
#include "SettingsStore.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <set>
#include <thread>

using namespace ModulePreferences;

namespace {

struct Row {
    QString description;
    QString value;
    bool operator==(const Row&) const = default;
};

std::map<int, Row> tableRows(Database& db)
{
    std::map<int, Row> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence, PRF_Description, PRF_Value FROM PREFERENCES"));
    while (q.next())
        out[q.value(0).toInt()] = {q.value(1).toString(), q.value(2).toString()};
    return out;
}

ModuleLocalization::Localization twoStyles()
{
    ModuleLocalization::Localization p;
    p.App_Styles[0].DESC = QStringLiteral("Paket Servis");
    p.App_Styles[1].DESC = QStringLiteral("Restoran");
    return p;
}

// A program context on its own connection to the test's database, as a workstation has.
class PreferencesTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        SchemaBuilder::createDatabase(db());
    }

    std::unique_ptr<AppContext> workstation(const QString& terminal, bool console = false)
    {
        auto ctx = std::make_unique<AppContext>();
        ctx->DB_Connection = testDb().openAnother();
        ctx->Terminal_ID = terminal;
        ctx->Is_Console_Mode = console;
        ctx->Program_Folder = QStringLiteral("/opt/ordolin");
        ctx->Data_Folder = m_logs.path();
        ctx->Executable_Name = QStringLiteral("Pravik");
        ctx->Profile = twoStyles();
        return ctx;
    }

    // This terminal's printer rows, by number.
    std::map<int, QString> printerRows(const QString& terminal)
    {
        std::map<int, QString> out;
        for (const auto& [n, row] : tableRows(db()))
            if (row.description == QLatin1String(kPrinterRowPrefix) + terminal)
                out[n] = row.value;
        return out;
    }

    QString logText()
    {
        QFile f(QDir(m_logs.path()).filePath(QStringLiteral("PRAVIK.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_logs;
};

TEST(PreferenceCatalogue, HoldsEveryRowOnce)
{
    const QDate day(2026, 3, 7);
    const auto rows = Preference_Catalogue(QStringLiteral("Paket"), day);
    ASSERT_EQ(rows.size(), 117u);
    std::set<int> numbers;
    for (const Catalogue_Entry& e : rows) {
        EXPECT_TRUE(numbers.insert(e.number).second) << e.number;
        EXPECT_FALSE(e.description.isEmpty()) << e.number;
        EXPECT_LE(e.description.size(), kMaxText);
        // No printer row and no row of another owner (schema version, first-run mark).
        EXPECT_TRUE((e.number >= 10 && e.number < 711) || e.number > 800) << e.number;
    }
    auto find = [&](int n) {
        return *std::find_if(rows.begin(), rows.end(), [&](const Catalogue_Entry& e) { return e.number == n; });
    };
    // The one fixed form of dates in preference rows, whatever the machine's locale.
    const QString date = QStringLiteral("2026-03-07 00:00:00");
    struct Expect {
        int number;
        const char* description;
        QString value;
    } expected[] = {
        {10, "Last Update Check Time", date},
        {11, "Last Backup Time", date},
        {101, "Application Style", QStringLiteral("Paket")},
        {102, "Call Defination Strategy", QStringLiteral("USER")},
        {111, "ADDITION  - Use Customer Selection", QStringLiteral("TRUE")},
        {150, "Order Recording Style", QStringLiteral("NORMAL")},
        {201, "SMS Service UserName", QStringLiteral("SMS Servis Kullanıcı Kodu")},
        {222, "FTP Password", QString()},
        {226, "Zestro: Interval,DelayTime", QStringLiteral("120,120")},
        {255, "Central GPS Position", QStringLiteral("39.965934273013225 , 32.81219939176283")},
        // Template files by name: found in the program folder wherever it is.
        {301, "Invoice Template", QStringLiteral("FATURA.PVF;Dikey;1;NS")},
        {302, "Waybill Template", QStringLiteral("IRSALIYE.PVF;Dikey;1;NS")},
        {303, "Pay Receipt Template", QStringLiteral("TAHSILAT_MAKBUZU.PVF;Dikey;1;NS")},
        {304, "Account Note Template", QStringLiteral("HESAP_PUSULASI.PVF;Dikey;1;NS")},
        {305, "Order Receipt Template", QStringLiteral("SIPARIS_FISI.PVF;Dikey;1;NS")},
        {306, "2. Order Receipt Template", QStringLiteral(";Dikey;1;NS")},
        {308, "Work Order Template", QStringLiteral("IS_EMRI.PVF;Dikey;1;NS")},
        {402, "Pay Type", QStringLiteral("Yemek Çeki")},
        {405, "Pay Type", QString()},
        {408, "Pay Type", QStringLiteral("Dip İskonto*")},
        {707, "Work Order Printer", QStringLiteral("Not Selected")},
        {905, "Information Messages (SMS)", QStringLiteral("0-")},
        {956, "Report Field Selections 1", QStringLiteral("111111111111111111111111111111")},
    };
    for (const Expect& x : expected) {
        EXPECT_EQ(find(x.number).description, QString::fromUtf8(x.description)) << x.number;
        EXPECT_EQ(find(x.number).value, x.value) << x.number;
    }
    // Passwords of outside services have no built-in value.
    for (int n : {202, 205, 215, 222, 803, 813})
        EXPECT_TRUE(find(n).value.isEmpty()) << n;
}

TEST_P(PreferencesTest, NewDatabaseGetsTheCatalogueAndPrinterRows)
{
    auto ctx = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*ctx);
    const auto catalogue = Preference_Catalogue(QStringLiteral("Paket Servis"), QDate::currentDate());
    const auto rows = tableRows(db());
    // Row 1 from the new database, 117 catalogue rows, three printer rows.
    EXPECT_EQ(rows.size(), 1u + 117u + 3u);
    for (const Catalogue_Entry& e : catalogue) {
        ASSERT_TRUE(rows.count(e.number)) << e.number;
        EXPECT_EQ(rows.at(e.number), (Row{e.description, e.value})) << e.number;
    }
    for (int n : {711, 712, 713})
        EXPECT_EQ(rows.at(n), (Row{QStringLiteral("Printer For : KASA-1"), QStringLiteral(",0")})) << n;
    // The cache was loaded again and holds every row.
    EXPECT_EQ(ctx->Prefs.Preferences_Cache.size(), rows.size());
    EXPECT_TRUE(ctx->Prefs.Preferences_Added);
    EXPECT_EQ(Get_Preference(ctx->Prefs, 101), QStringLiteral("Paket Servis"));

    // The next start finds everything and writes nothing.
    auto again = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*again);
    EXPECT_FALSE(again->Prefs.Preferences_Added);
    EXPECT_EQ(tableRows(db()), rows);
}

// The shipped template rows and the form type each file holds.
const std::pair<int, int> kShippedTemplates[] = {{301, 1}, {302, 2}, {303, 3}, {304, 5}, {305, 4}, {308, 6}};

TEST_P(PreferencesTest, NewDatabaseNamesTemplatesThatExistAndLoad)
{
    // The templates the build writes beside the programs (and this test).
    auto ctx = workstation(QStringLiteral("KASA-1"));
    ctx->Program_Folder = QCoreApplication::applicationDirPath();
    Init_Preferences(*ctx);
    const Decoded_Preferences d = Decode_Preferences(ctx->Prefs, ctx->Profile, false, ctx->Terminal_ID, ctx->Program_Folder);
    for (const auto& [number, type] : kShippedTemplates) {
        SCOPED_TRACE(number);
        // Stored by name, so a moved program folder still finds it.
        EXPECT_FALSE(Get_Preference(ctx->Prefs, number).section(QLatin1Char(';'), 0, 0).contains(QLatin1Char('/')));
        const QString path = d.Print_Document_Settings[size_t(number - 301)].Template_Path;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const PrintTemplate::Read_Result read = PrintTemplate::Read(file.readAll(), PrintTemplate::Template{});
        EXPECT_TRUE(read.status.touched()) << path.toStdString();
        EXPECT_EQ(read.templ.Form_Type, type) << path.toStdString();
    }
}

TEST_P(PreferencesTest, StartFillsEmptyTemplateRowsWhoseFileShips)
{
    // An older database: the work order row without a file, the invoice row emptied with its
    // own print options, a receipt row pointing into an old build folder.
    auto first = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*first);
    const std::pair<int, QString> old[] = {
        {301, QStringLiteral(";Yatay;2;A4")},
        {302, QString()},
        {303, QStringLiteral(";Dikey;1;NS")},
        {305, QStringLiteral("/eski/derleme/SIPARIS_FISI.PVF;Dikey;1;NS")},
        {306, QStringLiteral(";Dikey;1;NS")},
        {308, QStringLiteral(";Dikey;1;NS")},
    };
    for (const auto& [n, v] : old)
        Set_Preference(&db(), n, v);
    // The program folder holds the invoice, the waybill and the work order templates only.
    QTemporaryDir program;
    for (const char* name : {"FATURA.PVF", "IRSALIYE.PVF", "IS_EMRI.PVF"})
        ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name)),
                                QDir(program.path()).filePath(QLatin1String(name))));

    auto next = workstation(QStringLiteral("KASA-1"));
    next->Program_Folder = program.path();
    Init_Preferences(*next);
    EXPECT_TRUE(next->Prefs.Preferences_Added);
    const auto rows = tableRows(db());
    const std::pair<int, QString> expected[] = {
        {301, QStringLiteral("FATURA.PVF;Yatay;2;A4")},      // options kept
        {302, QStringLiteral("IRSALIYE.PVF;Dikey;1;NS")},    // an empty row gets the defaults
        {303, QStringLiteral(";Dikey;1;NS")},                // its file does not ship here
        {305, QStringLiteral("/eski/derleme/SIPARIS_FISI.PVF;Dikey;1;NS")}, // a named file is kept
        {306, QStringLiteral(";Dikey;1;NS")},                // no shipped file for this row
        {308, QStringLiteral("IS_EMRI.PVF;Dikey;1;NS")},
    };
    for (const auto& [n, v] : expected)
        EXPECT_EQ(rows.at(n).value.trimmed(), v) << n;
    EXPECT_EQ(Get_Preference(next->Prefs, 308), QStringLiteral("IS_EMRI.PVF;Dikey;1;NS"));
    EXPECT_EQ(Decode_Preferences(next->Prefs, next->Profile, false, next->Terminal_ID, program.path())
                  .Print_Document_Settings[7]
                  .Template_Path,
              QDir(program.path()).filePath(QStringLiteral("IS_EMRI.PVF")));

    // The next start finds nothing to fill and writes nothing.
    auto again = workstation(QStringLiteral("KASA-1"));
    again->Program_Folder = program.path();
    Init_Preferences(*again);
    EXPECT_FALSE(again->Prefs.Preferences_Added);
    EXPECT_EQ(tableRows(db()), rows);
}

TEST_P(PreferencesTest, StartNamesTheWebOnlinePayTypeWhereItIsEmpty)
{
    // An older database shipped pay type 4 empty; one that named it keeps its name.
    const struct {
        const char* name;
        QString stored;
        QString expected;
        bool filled;
    } cases[] = {
        {"empty", QString(), QStringLiteral("Web Online Ödeme"), true},
        {"blanks", QStringLiteral("   "), QStringLiteral("Web Online Ödeme"), true},
        {"named", QStringLiteral("Havale"), QStringLiteral("Havale"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = workstation(QStringLiteral("KASA-1"));
        Init_Preferences(*first);
        Set_Preference(&db(), 404, c.stored);
        Set_Preference(&db(), 405, QString());
        const auto before = tableRows(db());

        auto next = workstation(QStringLiteral("KASA-1"));
        Init_Preferences(*next);
        EXPECT_EQ(next->Prefs.Preferences_Added, c.filled);
        auto rows = tableRows(db());
        EXPECT_EQ(rows.at(404).value.trimmed(), c.expected);
        EXPECT_EQ(Decode_Preferences(next->Prefs, next->Profile, false, next->Terminal_ID).Pay_Type_List[4].Name,
                  c.expected);
        // Nothing else changes: the other empty pay type stays empty.
        rows[404] = before.at(404);
        EXPECT_EQ(rows, before);

        // The start after that finds the row filled and writes nothing.
        auto again = workstation(QStringLiteral("KASA-1"));
        Init_Preferences(*again);
        EXPECT_FALSE(again->Prefs.Preferences_Added);
        EXPECT_EQ(Decode_Preferences(again->Prefs, again->Profile, false, again->Terminal_ID).Pay_Type_List[4].Name,
                  c.expected);
    }
}

TEST_P(PreferencesTest, ConsoleModeSeedsStyleOne)
{
    auto ctx = workstation(QStringLiteral("KASA-1"), true);
    Init_Preferences(*ctx);
    EXPECT_EQ(Get_Preference(ctx->Prefs, 101), QStringLiteral("Restoran"));
}

TEST_P(PreferencesTest, UserValueSurvivesRestart)
{
    auto first = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*first);
    Set_Preference(first->DB_Connection.get(), 150, QStringLiteral("NONE   "));
    // The cache keeps the start-up value for the rest of the run.
    EXPECT_EQ(Get_Preference(first->Prefs, 150), QStringLiteral("NORMAL"));
    auto next = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*next);
    EXPECT_EQ(Get_Preference(next->Prefs, 150), QStringLiteral("NONE"));
    EXPECT_FALSE(Decode_Preferences(next->Prefs, next->Profile, false, next->Terminal_ID).Auto_Order_On_Call);
    // A row that does not exist is not created by a write.
    Set_Preference(first->DB_Connection.get(), 9999, QStringLiteral("x"));
    EXPECT_FALSE(db().exists(QStringLiteral("SELECT 1 FROM PREFERENCES WHERE PRF_Sequence = 9999")));
    Set_Preference(nullptr, 150, QStringLiteral("AUTO")); // no connection: nothing happens
}

TEST_P(PreferencesTest, TwoWorkstationsGetTheirOwnPrinterRows)
{
    auto a = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*a);
    auto b = workstation(QStringLiteral("KASA-2"));
    Init_Preferences(*b);
    EXPECT_EQ(printerRows(QStringLiteral("KASA-1")),
              (std::map<int, QString>{{711, QStringLiteral(",0")}, {712, QStringLiteral(",0")}, {713, QStringLiteral(",0")}}));
    EXPECT_EQ(printerRows(QStringLiteral("KASA-2")),
              (std::map<int, QString>{{714, QStringLiteral(",0")}, {715, QStringLiteral(",0")}, {716, QStringLiteral(",0")}}));
    // Each decodes its own rows once the editor named printers.
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = 'Mutfak,1' WHERE PRF_Sequence = 714"));
    auto b2 = workstation(QStringLiteral("KASA-2"));
    Init_Preferences(*b2);
    EXPECT_EQ(Decode_Preferences(b2->Prefs, b2->Profile, false, b2->Terminal_ID).Order_Slip_Printers,
              (std::array<QString, 3>{QStringLiteral("Mutfak"), QString(), QString()}));
    auto a2 = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*a2);
    EXPECT_EQ(Decode_Preferences(a2->Prefs, a2->Profile, false, a2->Terminal_ID).Order_Slip_Printers[0], QString());
}

TEST_P(PreferencesTest, PrinterRowsTakeTheOldPrinterRowsAndTheFirstFreeNumbers)
{
    // An older database: printers in 701 to 706, and a hole left by removed rows at 711 to 713.
    for (auto [n, v] : std::vector<std::pair<int, QString>>{{701, QStringLiteral("Epson  ")}, {702, QStringLiteral("2")},
                                                            {703, QStringLiteral("Zebra")}, {704, QStringLiteral("1.6 kopya")},
                                                            {705, QString()}, {706, QStringLiteral("x")}})
        db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (?, 'Old', ?)"), {n, v});
    db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (714, 'Printer For : ESKI', ',1')"));
    auto ctx = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*ctx);
    EXPECT_EQ(printerRows(QStringLiteral("KASA-1")),
              (std::map<int, QString>{{711, QStringLiteral("Epson,2")}, {712, QStringLiteral("Zebra,2")}, {713, QStringLiteral(",0")}}));
    // A hole of two rows is no room for a terminal.
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 713"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (717, 'Printer For : ESKI2', ',1')"));
    auto other = workstation(QStringLiteral("KASA-2"));
    Init_Preferences(*other);
    EXPECT_EQ(printerRows(QStringLiteral("KASA-2")).begin()->first, 718);
}

TEST_P(PreferencesTest, ThirtyFirstTerminalRunsWithoutPrinterRows)
{
    auto ctx = workstation(QStringLiteral("T00"));
    Init_Preferences(*ctx);
    for (int t = 1; t < 30; ++t)
        ASSERT_EQ(Allocate_Terminal_Printer_Rows(ctx->db(), QStringLiteral("T%1").arg(t, 2, 10, QLatin1Char('0')), {}),
                  711 + 3 * t);
    auto last = workstation(QStringLiteral("T30"));
    EXPECT_NO_THROW(Init_Preferences(*last));
    EXPECT_TRUE(printerRows(QStringLiteral("T30")).empty());
    EXPECT_TRUE(logText().contains(QStringLiteral("Add_Terminal_Printer_Preference()"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("T30")));
    const Decoded_Preferences d = Decode_Preferences(last->Prefs, last->Profile, false, last->Terminal_ID);
    EXPECT_EQ(d.Order_Slip_Printers[0], QStringLiteral("Not Selected"));
    // The catalogue's delivery-platform rows are untouched; the thirtieth terminal ends at 800.
    const auto rows = tableRows(db());
    EXPECT_EQ(rows.at(801).description, QStringLiteral("YemekSepeti Entegrasyonu"));
    EXPECT_EQ(rows.at(800).description, QStringLiteral("Printer For : T29"));
    // A second start of the same terminal tries again and fails the same quiet way.
    auto again = workstation(QStringLiteral("T30"));
    EXPECT_NO_THROW(Init_Preferences(*again));
}

TEST_P(PreferencesTest, CallDefinitionRowIsConverted)
{
    struct Case {
        const char* old;
        const char* now;
    } cases[] = {{"TRUE", "USER"}, {"TRUE   ", "USER"}, {"FALSE", "NONE"}, {"USER", "NONE"}, {"true", "NONE"}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 102"));
        db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (102, 'Use Call Defination Form  ', ?)"),
                     {QString::fromLatin1(c.old)});
        auto ctx = workstation(QStringLiteral("KASA-1"));
        Init_Preferences(*ctx);
        EXPECT_EQ(tableRows(db()).at(102),
                  (Row{QStringLiteral("Call Defination Behavior (NONE/USER/AUTO)"), QString::fromLatin1(c.now)}))
            << c.old;
        EXPECT_EQ(Get_Preference(ctx->Prefs, 102), QString::fromLatin1(c.now)) << c.old;
    }
    // A workstation whose cache still shows the old form does not convert the row twice.
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Description = 'Use Call Defination Form', PRF_Value = 'TRUE' "
                                "WHERE PRF_Sequence = 102"));
    auto slow = workstation(QStringLiteral("KASA-2"));
    Load_Preferences(slow->db(), slow->Prefs);
    auto fast = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*fast);
    Migrate_Call_Definition_Preference(slow->db(), slow->Prefs);
    EXPECT_EQ(tableRows(db()).at(102).value, QStringLiteral("USER"));
}

TEST_P(PreferencesTest, RowInsertedMeanwhileIsKept)
{
    auto ctx = workstation(QStringLiteral("KASA-1"));
    Load_Preferences(ctx->db(), ctx->Prefs); // the cache lacks row 150 ...
    db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (150, 'Order Recording Style', 'POPUP')"));
    Write_Default_Preferences(*ctx); // ... which another workstation has inserted since
    EXPECT_EQ(tableRows(db()).at(150).value, QStringLiteral("POPUP"));
    EXPECT_TRUE(ctx->Prefs.Preferences_Added);
}

TEST_P(PreferencesTest, TextsAreCutTo255)
{
    const QString longText = QString(300, QLatin1Char('x'));
    auto ctx = workstation(QString(64, QLatin1Char('T')));
    Init_Preferences(*ctx);
    Set_Preference(ctx->DB_Connection.get(), 12, longText + QStringLiteral("   "));
    EXPECT_EQ(tableRows(db()).at(12).value, longText.left(255));
    Add_Preference_If_Missing(db(), ctx->Prefs, 5000, longText, longText + QStringLiteral("y"));
    EXPECT_EQ(tableRows(db()).at(5000), (Row{longText.left(255), longText.left(255)}));
    if (GetParam() == Engine::Sqlite) {
        // The embedded file keeps what another writer stored; the cache holds 255 characters.
        db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = 13"), {longText});
    }
    Load_Preferences(db(), ctx->Prefs);
    for (const Preference_Record& r : ctx->Prefs.Preferences_Cache) {
        EXPECT_LE(r.PRF_Value.size(), 255);
        EXPECT_LE(r.PRF_Description.size(), 255);
    }
    EXPECT_EQ(Get_Preference(ctx->Prefs, 12), longText.left(255));
    // The longest terminal name fits its description.
    EXPECT_EQ(printerRows(QString(64, QLatin1Char('T'))).size(), 3u);
}

TEST_P(PreferencesTest, GetPreferenceTrimsTrailingBlanksOnly)
{
    db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (105, 'x', 'TRUE      ')"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES VALUES (165, 'x', ' TRUE')"));
    Preferences prefs;
    Load_Preferences(db(), prefs);
    EXPECT_EQ(Get_Preference(prefs, 105), QStringLiteral("TRUE"));
    EXPECT_EQ(Get_Preference(prefs, 165), QStringLiteral(" TRUE"));
    EXPECT_EQ(Get_Preference(prefs, 999), QString());
    EXPECT_EQ(prefs.Preferences_Cache.size(), 3u); // row 1 of the new database and the two above
}

// Rows a router read at its start and writes after a log-on: only what was typed there is
// written, never the start's values over a row another program saved since; a row typed here
// and saved elsewhere is refused whole; what was written is what the next save compares with.
TEST_P(PreferencesTest, KeptRowsWriteOnlyWhatWasTypedSinceTheyWereRead)
{
    auto relay = workstation(QStringLiteral("KASA-1"));
    Init_Preferences(*relay);
    Set_Preference(&db(), 220, QStringLiteral("uye"));
    Set_Preference(&db(), 221, QStringLiteral("ali"));
    Set_Preference(&db(), 222, QStringLiteral("eski"));
    Load_Preferences(relay->db(), relay->Prefs);
    const std::vector<int> rows{220, 221, 222};
    const QHash<int, QString> atStart{{220, QStringLiteral("uye")}, {221, QStringLiteral("ali")}, {222, QStringLiteral("eski")}};
    Kept_Preference_Rows kept(Preference_Rows(relay->Prefs, rows), atStart, rows);

    // Another program saves the password; the router logs on with what it read: nothing written.
    Set_Preference(&db(), 222, QStringLiteral("yeni"));
    EXPECT_TRUE(kept.Save(relay->db(), atStart).empty());
    EXPECT_EQ(tableRows(db()).at(222).value, QStringLiteral("yeni"));

    // The user name typed here is written; the password saved elsewhere stays.
    QHash<int, QString> typed = atStart;
    typed[221] = QStringLiteral("veli");
    EXPECT_TRUE(kept.Save(relay->db(), typed).empty());
    EXPECT_EQ(tableRows(db()).at(221).value, QStringLiteral("veli"));
    EXPECT_EQ(tableRows(db()).at(222).value, QStringLiteral("yeni"));

    // The same typed values again: what was written is the new base, so nothing is written.
    Set_Preference(&db(), 220, QStringLiteral("baska"));
    EXPECT_TRUE(kept.Save(relay->db(), typed).empty());
    EXPECT_EQ(tableRows(db()).at(220).value, QStringLiteral("baska"));

    // A password typed here over one saved elsewhere is refused, and nothing of the save is written.
    typed[221] = QStringLiteral("ayse");
    typed[222] = QStringLiteral("benim");
    EXPECT_EQ(kept.Save(relay->db(), typed), std::vector<int>{222});
    EXPECT_EQ(tableRows(db()).at(221).value, QStringLiteral("veli"));
    EXPECT_EQ(tableRows(db()).at(222).value, QStringLiteral("yeni"));
}

// Workstations that start together on a new database: every row once, a triple each.
TEST_P(PreferencesTest, SimultaneousFirstStarts)
{
    constexpr int kStarts = 6;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i) {
        threads.emplace_back([&, i] {
            try {
                // Two starts share one terminal name: the console and the front office of one computer.
                auto ctx = workstation(QStringLiteral("WS-%1").arg(i == kStarts - 1 ? 0 : i));
                ++ready;
                while (ready.load() < kStarts)
                    std::this_thread::yield();
                Init_Preferences(*ctx);
                if (Get_Preference(ctx->Prefs, 150) != QLatin1String("NORMAL"))
                    ++failures;
                ctx->DB_Connection.reset();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    const auto rows = tableRows(db());
    EXPECT_EQ(rows.size(), 1u + 117u + 3u * (kStarts - 1));
    std::set<int> numbers;
    for (int i = 0; i < kStarts - 1; ++i) {
        const auto own = printerRows(QStringLiteral("WS-%1").arg(i));
        ASSERT_EQ(own.size(), 3u) << i;
        EXPECT_EQ(own.rbegin()->first - own.begin()->first, 2) << i; // consecutive
        for (const auto& [n, v] : own)
            EXPECT_TRUE(numbers.insert(n).second);
    }
    EXPECT_EQ(*numbers.begin(), 711);
    EXPECT_EQ(*numbers.rbegin(), 711 + 3 * (kStarts - 1) - 1);
}

TEST_P(PreferencesTest, CouriersAndWarehouses)
{
    Start_Caches caches;
    Load_Porters(nullptr, caches); // no connection: nothing happens
    EXPECT_TRUE(caches.Porter_List_Source.isEmpty());

    Load_Porters(&db(), caches);
    EXPECT_EQ(caches.Porter_List_Source, QStringLiteral("000|Yok / Belirtilmiyor"));
    EXPECT_TRUE(caches.Porter_Only_List_Source.isEmpty());
    EXPECT_TRUE(caches.First_Porter_Code.isEmpty());
    EXPECT_EQ(Porter_Name(caches, 0), QString());

    const QString t = db().dialect().sqlTrue();
    const QString f = db().dialect().sqlFalse();
    for (auto [seq, name, porter] : std::vector<std::tuple<int, const char*, bool>>{
             {7, "Ali", true}, {3, "Veli", true}, {5, "Ayşe", false}, {12, "Can", true}})
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (?, ?, %1)")
                         .arg(porter ? t : f),
                     {seq, QString::fromUtf8(name)});
    Load_Porters(&db(), caches);
    EXPECT_EQ(caches.Porter_List_Source, QStringLiteral("000|Yok / Belirtilmiyor\t003|Veli\t007|Ali\t012|Can"));
    EXPECT_EQ(caches.Porter_Only_List_Source, QStringLiteral("003|Veli\t007|Ali\t012|Can"));
    EXPECT_EQ(caches.First_Porter_Code, QStringLiteral("003"));
    EXPECT_EQ(Porter_Name(caches, 7), QStringLiteral("Ali"));
    EXPECT_EQ(Porter_Name(caches, 5), QString());
    EXPECT_EQ(Porter_Name(caches, 13), QString());

    db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description, WRH_Associated_Employee, WRH_Fix) "
                                "VALUES (2, 'Şube Depo', 0, 0)"));
    Load_Warehouses(&db(), caches);
    EXPECT_EQ(caches.Warehouses_List_Source, QStringLiteral("001|ANA DEPO\t002|Şube Depo"));
    EXPECT_EQ(Warehouse_Name(caches, 1), QStringLiteral("Şube Depo"));
    EXPECT_EQ(Warehouse_Name(caches, 2), QString());
    EXPECT_EQ(Warehouse_Name(caches, -1), QString());
    Load_Warehouses(nullptr, caches);
    EXPECT_TRUE(caches.Warehouses_Cache.empty());
    EXPECT_TRUE(caches.Warehouses_List_Source.isEmpty());
}

TEST(PreferenceCaches, StockTypeNames)
{
    Start_Caches caches;
    Load_Stock_Type_Names(caches);
    EXPECT_EQ(caches.Stock_Type_Names[0], QStringLiteral("Satış Hareketi"));
    EXPECT_EQ(caches.Stock_Type_Names[1], QStringLiteral("Stok Çıkış fişi"));
    EXPECT_EQ(caches.Stock_Type_Names[8], QStringLiteral("Sayım Açılış Fişi"));
    for (int i : {5, 6, 7, 10, 15})
        EXPECT_TRUE(caches.Stock_Type_Names[i].isEmpty()) << i;
    EXPECT_EQ(caches.Stock_Type_List_Source,
              QStringLiteral("1|Stok Çıkış Fişi\t2|Stok Giriş Fişi\t3|İade (Depodan) Fişi\t4|İade (Depoya) Fişi\t"
                             "9|Depolar Arası Sevk\t8|Sayım Açılış Fişi"));
}

TEST(PreferenceCaches, HostAddressFromTheSettingsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Ordolin.ini"));
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    SettingsStore settings(file);

    // No group: the defaults, and nothing is written.
    Start_Caches caches;
    caches.Host_Port_Number = -1;
    Load_Host_Address(settings, group, caches);
    EXPECT_EQ(caches.Host_IP_Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(caches.Host_Port_Number, 1468);
    EXPECT_FALSE(QFile::exists(file));

    // The group exists without the values: they are written back once.
    settings.setValue(group, QStringLiteral("ORDOLIN Database"), QStringLiteral("/x"));
    Load_Host_Address(settings, group, caches);
    EXPECT_EQ(settings.value(group, QStringLiteral("Hostrel IP Adress")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings.value(group, QStringLiteral("Hostrel Port Number")), QStringLiteral("1468"));
    EXPECT_FALSE(settings.groupExists(QStringLiteral("Ordolin/Tavlo")));

    struct Case {
        QString address, port, wantAddress;
        int wantPort;
    } cases[] = {
        {QStringLiteral(" 192.0.2.7 "), QStringLiteral("9000"), QStringLiteral("192.0.2.7"), 9000},
        {QStringLiteral("10.1.1.1") + QChar(0) + QStringLiteral("junk"), QStringLiteral("15 00"), QStringLiteral("10.1.1.1"), 1500},
        {QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("host"), 0},
        {QStringLiteral("host"), QStringLiteral("99999999999"), QStringLiteral("host"), 0},
    };
    for (const Case& c : cases) {
        settings.setValue(group, QStringLiteral("Hostrel IP Adress"), c.address);
        settings.setValue(group, QStringLiteral("Hostrel Port Number"), c.port);
        Load_Host_Address(settings, group, caches);
        EXPECT_EQ(caches.Host_IP_Address, c.wantAddress) << c.address.toStdString();
        EXPECT_EQ(caches.Host_Port_Number, c.wantPort) << c.port.toStdString();
    }
}

ORDOLIN_ENGINE_TESTS(PreferencesTest);

} // namespace

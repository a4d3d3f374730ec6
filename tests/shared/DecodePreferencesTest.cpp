/*
 * Checks how Decode_Preferences turns numbered preference rows, held as text, into typed settings,
 * and how template file names and dates are written and read. cacheWith builds a cache from the
 * catalogue's defaults, this terminal's printer rows and a case's own rows, while styles supplies
 * the style names to match. The table test decodes one such cache per case and hands the result to
 * that case's check. The other tests cover untouched defaults, an empty cache,
 * Resolve_Template_File with its counterpart Stored_Template_File, and the two date helpers.
 */
#include "ModuleLocalization.h"
#include "ModulePreferences.h"
#include "PreferenceCatalogue.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace ModulePreferences;

namespace {

// The terminal all caches are decoded for; printer rows count only when their description names
// it.
const QString kTerminal = QStringLiteral("KASA-1");

// A cache as the start-up leaves it: every catalogue default, this terminal's printer rows,
// then the case's rows on top (a description of "" keeps the catalogue's).
Preferences cacheWith(const std::map<int, std::pair<QString, QString>>& rows)
{
    // Keyed by row number, so a later layer replaces an earlier one and the cache comes out in
    // ascending order, which the "first three printer rows" cases build on.
    std::map<int, Preference_Record> all;
    // The style name and the date are fixed, so the defaults do not change with the day the test
    // runs.
    for (const Catalogue_Entry& e : Preference_Catalogue(QStringLiteral("Paket Servis"), QDate(2026, 1, 2)))
        all[e.number] = {e.number, e.description, e.value};
    // The value ",0" has nothing before its comma, so these rows decode to three empty printer
    // names.
    for (int n : {711, 712, 713})
        all[n] = {n, QLatin1String(kPrinterRowPrefix) + kTerminal, QStringLiteral(",0")};
    for (const auto& [n, row] : rows) {
        // Creates the row when the number has none yet, so a case can add rows as well as change
        // them.
        Preference_Record& r = all[n];
        r.PRF_Sequence = n;
        if (!row.first.isEmpty())
            r.PRF_Description = row.first;
        // The value is replaced even by an empty one: v("") tests an empty value, not the default.
        r.PRF_Value = row.second;
    }
    Preferences prefs;
    for (const auto& [n, r] : all)
        prefs.Preferences_Cache.push_back(r);
    return prefs;
}

// Only the first four styles get a description. The next one, index 4, stays blank and is what an
// empty style text matches.
ModuleLocalization::Localization styles()
{
    ModuleLocalization::Localization p;
    const char* names[] = {"Paket Servis", "Restoran", "Teknik Servis", "Su Bayisi"};
    for (int i = 0; i < 4; ++i)
        p.App_Styles[i].DESC = QString::fromUtf8(names[i]);
    return p;
}

using Check = std::function<void(const Decoded_Preferences&)>;

// One row of the table test: the rows laid over the defaults and the check run on the decoded
// result.
struct Case {
    const char* name;
    std::map<int, std::pair<QString, QString>> rows;
    Check check;
    // Last and with a default, so that only the case for the console has to name it.
    bool console = false;
};

// A value alone; the empty description tells cacheWith to keep the one the row already has.
std::pair<QString, QString> v(const char* value)
{
    return {QString(), QString::fromUtf8(value)};
}

// A printer row for the given terminal. The terminal is part of the description, so this replaces
// the description as well as the value.
std::pair<QString, QString> printer(const char* terminal, const char* value)
{
    return {QLatin1String(kPrinterRowPrefix) + QString::fromUtf8(terminal), QString::fromUtf8(value)};
}

// Decodes the catalogue's rows with no change on top. A new default in the catalogue shows up here
// first.
TEST(DecodePreferences, Defaults)
{
    const Decoded_Preferences d =
        Decode_Preferences(cacheWith({}), styles(), false, kTerminal, QStringLiteral("/opt/ordolin"));
    // The catalogue was built with "Paket Servis", the first name in styles.
    EXPECT_EQ(d.Application_Style_Index, 0);
    EXPECT_EQ(d.Call_Definition_Behavior, QStringLiteral("USER"));
    EXPECT_TRUE(d.Auto_Order_On_Call);
    EXPECT_TRUE(d.Defined_Call_Popup);
    EXPECT_FALSE(d.AutoPrint_Order_Slip);
    // Entries are index|name, joined by tabs. Index 8 is missing here although it has a name, as
    // the next check shows.
    EXPECT_EQ(d.Pay_Type_List_Source,
              QStringLiteral("0|Nakit\t1|Kredi Kartı\t2|Yemek Çeki\t3|YS Online Ödeme\t4|Web Online Ödeme"));
    EXPECT_EQ(d.Pay_Type_List[8].Name, QStringLiteral("Dip İskonto*"));
    EXPECT_FALSE(d.Barcode_Support);
    EXPECT_EQ(d.Weighed_Item_Flag, QStringLiteral("29"));
    EXPECT_EQ(d.Counted_Item_Flag, QStringLiteral("28"));
    // Empty, not "Not Selected": the terminal has its three rows, they just name no printer.
    EXPECT_EQ(d.Order_Slip_Printers, (std::array<QString, 3>{}));
    EXPECT_EQ(d.Work_Order_Printer, QStringLiteral("Not Selected"));
    EXPECT_EQ(d.Work_Order_Printing_Style, 0);
    // The index is the row number less 301, so row 301 fills 0, row 305 fills 4 and row 308 fills
    // 7. The folder passed above is put before the stored name.
    EXPECT_EQ(d.Print_Document_Settings[0].Template_Path, QStringLiteral("/opt/ordolin/FATURA.PVF"));
    EXPECT_EQ(d.Print_Document_Settings[4].Template_Path, QStringLiteral("/opt/ordolin/SIPARIS_FISI.PVF"));
    // An empty template stays empty and does not turn into the bare program folder.
    EXPECT_EQ(d.Print_Document_Settings[5].Template_Path, QString());
    EXPECT_EQ(d.Print_Document_Settings[7].Template_Path, QStringLiteral("/opt/ordolin/IS_EMRI.PVF"));
    EXPECT_EQ(d.Print_Document_Settings[7].Orientation, QStringLiteral("Dikey"));
    EXPECT_EQ(d.Print_Document_Settings[7].Copies, 1);
    EXPECT_EQ(d.Print_Document_Settings[7].Paper, QStringLiteral("NS"));
    EXPECT_EQ(d.YS_User_Name, QStringLiteral("ysUserName"));
    EXPECT_TRUE(d.YS_Password.isEmpty());
    EXPECT_FALSE(d.Target_Time_Offset.Enabled);
    EXPECT_FALSE(d.MassDispatch_Mode);
    EXPECT_TRUE(d.Services_Terminal_ID.isEmpty());
    EXPECT_TRUE(d.Address_Completion);
    EXPECT_FALSE(d.Show_Calls_List);
    EXPECT_TRUE(d.Order_Detail_Module);
    EXPECT_TRUE(d.Collection_Detail_Module);
    EXPECT_FALSE(d.Scan_Pieces);
    EXPECT_FALSE(d.Autostart_Sonexa);
    EXPECT_FALSE(d.Run_Zestro_As_Service);
    EXPECT_FALSE(d.Autostart_Mail_Router);
    EXPECT_FALSE(d.SMS_Information_Enabled);
    EXPECT_EQ(d.Zestro_Interval, 120);
    EXPECT_EQ(d.Zestro_Delay_Time, 120);
    EXPECT_DOUBLE_EQ(d.Central_Latitude, 39.965934273013225);
    EXPECT_DOUBLE_EQ(d.Central_Longitude, 32.81219939176283);
}

// Each case changes a few rows and checks only the settings they feed. The comments between the
// cases give the rule of each row number.
TEST(DecodePreferences, Rules)
{
    const Case cases[] = {
        // 101: the style whose description equals the text; 10 when none; 1 in the console.
        {"style by name", {{101, v("Teknik Servis")}}, [](auto& d) { EXPECT_EQ(d.Application_Style_Index, 2); }},
        {"style unknown", {{101, v("Pastane")}}, [](auto& d) { EXPECT_EQ(d.Application_Style_Index, 10); }},
        {"style lower case", {{101, v("teknik servis")}}, [](auto& d) { EXPECT_EQ(d.Application_Style_Index, 10); }},
        {"style padded", {{101, v("Teknik Servis    ")}}, [](auto& d) { EXPECT_EQ(d.Application_Style_Index, 2); }},
        {"style console", {{101, v("Teknik Servis")}}, [](auto& d) { EXPECT_EQ(d.Application_Style_Index, 1); }, true},
        {"style empty matches an unnamed style", {{101, v("")}}, [](auto& d) { EXPECT_EQ(d.Application_Style_Index, 4); }},
        // 102 as it stands.
        {"call definition", {{102, v("AUTO")}}, [](auto& d) { EXPECT_EQ(d.Call_Definition_Behavior, QStringLiteral("AUTO")); }},
        // 150: NORMAL and POPUP on, NONE and anything else off.
        {"recording popup", {{150, v("POPUP")}}, [](auto& d) { EXPECT_TRUE(d.Auto_Order_On_Call); }},
        {"recording none", {{150, v("NONE")}}, [](auto& d) { EXPECT_FALSE(d.Auto_Order_On_Call); }},
        {"recording lower case", {{150, v("normal")}}, [](auto& d) { EXPECT_FALSE(d.Auto_Order_On_Call); }},
        {"recording missing", {{150, v("")}}, [](auto& d) { EXPECT_FALSE(d.Auto_Order_On_Call); }},
        // Exact "TRUE" rules: blank-padded counts, a leading blank and lower case do not.
        {"popup padded", {{105, v("TRUE    ")}}, [](auto& d) { EXPECT_TRUE(d.Defined_Call_Popup); }},
        {"popup leading blank", {{105, v(" TRUE")}}, [](auto& d) { EXPECT_FALSE(d.Defined_Call_Popup); }},
        {"popup lower case", {{105, v("true")}}, [](auto& d) { EXPECT_FALSE(d.Defined_Call_Popup); }},
        {"autoprint", {{353, v("TRUE")}}, [](auto& d) { EXPECT_TRUE(d.AutoPrint_Order_Slip); }},
        {"barcode and flags", {{500, v("TRUE")}, {501, v("21")}, {502, v(" 22")}},
         [](auto& d) {
             EXPECT_TRUE(d.Barcode_Support);
             EXPECT_EQ(d.Weighed_Item_Flag, QStringLiteral("21"));
             // The flags are kept as written, with the leading blank; only the comparison with
             // "TRUE" ignores trailing ones.
             EXPECT_EQ(d.Counted_Item_Flag, QStringLiteral(" 22"));
         }},
        {"sonexa router mail sms",
         {{223, v("TRUE")}, {227, v("TRUE")}, {210, v(" TRUE")}, {900, v("True")}},
         [](auto& d) {
             EXPECT_TRUE(d.Autostart_Sonexa);
             EXPECT_TRUE(d.Run_Zestro_As_Service);
             // Row 210 has a leading blank and row 900 has mixed case, so both stay off under the
             // exact rule.
             EXPECT_FALSE(d.Autostart_Mail_Router);
             EXPECT_FALSE(d.SMS_Information_Enabled);
         }},
        // Trimmed "TRUE" rules: a leading blank counts too.
        {"trimmed flags",
         {{165, v(" TRUE")}, {120, v("  TRUE ")}, {180, v("FALSE")}, {181, v("true")}, {182, v(" TRUE")}},
         [](auto& d) {
             EXPECT_TRUE(d.Address_Completion);
             EXPECT_TRUE(d.Show_Calls_List);
             EXPECT_FALSE(d.Order_Detail_Module);
             // Trimming does not change the case, so "true" in row 181 is still off.
             EXPECT_FALSE(d.Collection_Detail_Module);
             EXPECT_TRUE(d.Scan_Pieces);
         }},
        // Pay types: name TAB ledger account; blank names stay out of the list; 8 never enters it.
        {"pay types",
         {{400, v("  Nakit\t100.01  ")}, {401, v("   ")}, {404, v("Havale  \t102")}, {407, v("Son")}, {408, v("İskonto\t600")}},
         [](auto& d) {
             // Row 400 + n fills entry n. Blanks around both the name and the account are dropped.
             EXPECT_EQ(d.Pay_Type_List[0].Name, QStringLiteral("Nakit"));
             EXPECT_EQ(d.Pay_Type_List[0].Ledger_Account, QStringLiteral("100.01"));
             EXPECT_EQ(d.Pay_Type_List[4].Name, QStringLiteral("Havale"));
             EXPECT_EQ(d.Pay_Type_List[4].Ledger_Account, QStringLiteral("102"));
             // Without a tab the whole text is the name and the account stays empty.
             EXPECT_EQ(d.Pay_Type_List[7].Ledger_Account, QString());
             // Entry 8 is decoded like the others, account included; it is only kept out of the
             // list source.
             EXPECT_EQ(d.Pay_Type_List[8].Ledger_Account, QStringLiteral("600"));
             // Indexes keep their numbers when an entry drops out: with 401 blank the list goes
             // from 0 to 2. Row 402 and 403 still hold their defaults.
             EXPECT_EQ(d.Pay_Type_List_Source,
                       QStringLiteral("0|Nakit\t2|Yemek Çeki\t3|YS Online Ödeme\t4|Havale\t7|Son"));
         }},
        // Printer rows: this terminal's first three rows above 710, the text before the comma.
        {"printers named",
         {{711, printer("KASA-1", "Epson,1")}, {712, printer("KASA-1  ", "Zebra, 2")}, {713, printer("KASA-1", "Star")}},
         [](auto& d) {
             // Blanks after the terminal's name do not prevent a match, and a value without a
             // comma, like "Star", is taken whole.
             EXPECT_EQ(d.Order_Slip_Printers,
                       (std::array<QString, 3>{QStringLiteral("Epson"), QStringLiteral("Zebra"), QStringLiteral("Star")}));
         }},
        {"printers extra rows",
         {{711, printer("KASA-1", "A,1")}, {712, printer("KASA-2", "X,1")}, {713, printer("KASA-1", "B,1")},
          {714, printer("KASA-1", "C,1")}, {715, printer("KASA-1", "D,1")}},
         [](auto& d) {
             // Row 712 belongs to KASA-2 and uses up no place, so 711, 713 and 714 fill the three;
             // 715 is a fourth row and is left out.
             EXPECT_EQ(d.Order_Slip_Printers,
                       (std::array<QString, 3>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
         }},
        {"printers of another terminal or case",
         {{711, printer("kasa-1", "A,1")}, {712, printer("KASA-10", "B,1")}, {713, printer("KASA-2", "C,1")}},
         [](auto& d) { EXPECT_EQ(d.Order_Slip_Printers[0], QStringLiteral("Not Selected")); }},
        {"printers only above 710",
         {{706, printer("KASA-1", "Old,1")}, {711, printer("KASA-1", "New,1")}, {712, v("")}, {713, v("")}},
         [](auto& d) {
             // Row 706 names this terminal but lies below the range. Rows 712 and 713 keep their
             // descriptions, so they still take their places, with empty names.
             EXPECT_EQ(d.Order_Slip_Printers,
                       (std::array<QString, 3>{QStringLiteral("New"), QString(), QString()}));
         }},
        // 707, 708: a printing style that is no byte prints no work orders.
        {"work orders", {{707, v("Mutfak")}, {708, v("2")}},
         [](auto& d) {
             // The style is read as a number from 0 to 255: "2" gives 2, while 300 and "iki" in
             // the next cases fall back to 0.
             EXPECT_EQ(d.Work_Order_Printer, QStringLiteral("Mutfak"));
             EXPECT_EQ(d.Work_Order_Printing_Style, 2);
         }},
        {"work order style out of range", {{708, v("300")}}, [](auto& d) { EXPECT_EQ(d.Work_Order_Printing_Style, 0); }},
        {"work order style text", {{708, v("iki")}}, [](auto& d) { EXPECT_EQ(d.Work_Order_Printing_Style, 0); }},
        // Templates: four fields with two or more ";", else the path alone.
        {"template bare path", {{301, v("/t/FATURA.PVF")}},
         [](auto& d) {
             // With no separator the other three fields take their defaults.
             const auto& s = d.Print_Document_Settings[0];
             EXPECT_EQ(s.Template_Path, QStringLiteral("/t/FATURA.PVF"));
             EXPECT_EQ(s.Orientation, QStringLiteral("Dikey"));
             EXPECT_EQ(s.Copies, 1);
             EXPECT_EQ(s.Paper, QStringLiteral("NS"));
         }},
        {"template without paper", {{302, v("/t/IRS.PVF;Yatay;2")}},
         [](auto& d) {
             // Two separators are enough to split the value. The missing fourth field then gives
             // an empty paper, not the default "NS".
             const auto& s = d.Print_Document_Settings[1];
             EXPECT_EQ(s.Template_Path, QStringLiteral("/t/IRS.PVF"));
             EXPECT_EQ(s.Orientation, QStringLiteral("Yatay"));
             EXPECT_EQ(s.Copies, 2);
             EXPECT_EQ(s.Paper, QString());
         }},
        {"template one separator", {{303, v("/t/T.PVF;Yatay")}},
         [](auto& d) {
             // One separator is too few for a split: the path still ends at it, but "Yatay" is
             // ignored and the default orientation stands.
             EXPECT_EQ(d.Print_Document_Settings[2].Template_Path, QStringLiteral("/t/T.PVF"));
             EXPECT_EQ(d.Print_Document_Settings[2].Orientation, QStringLiteral("Dikey"));
         }},
        {"template all fields", {{308, v("/t/W.PVF;Yatay;3;A5;extra")}},
         [](auto& d) {
             // A fifth field is ignored and does not run into the paper.
             EXPECT_EQ(d.Print_Document_Settings[7].Copies, 3);
             EXPECT_EQ(d.Print_Document_Settings[7].Paper, QStringLiteral("A5"));
         }},
        {"template copies missing and out of range", {{304, v("p;Dikey;;A4")}, {305, v("p;Dikey;999;A4")}},
         [](auto& d) {
             // Two different fallbacks: an empty copy count gives 0, while 999, which is out of
             // range, gives 1.
             EXPECT_EQ(d.Print_Document_Settings[3].Copies, 0);
             EXPECT_EQ(d.Print_Document_Settings[4].Copies, 1);
         }},
        {"delivery platform", {{802, v("kullanici  ")}, {803, v("gizli  ")}},
         [](auto& d) {
             // Trailing blanks are cut from both, the password included, so a password cannot end
             // in a blank.
             EXPECT_EQ(d.YS_User_Name, QStringLiteral("kullanici"));
             EXPECT_EQ(d.YS_Password, QStringLiteral("gizli"));
         }},
        // 160 to 163: the offset in its order: enabled, minutes, hours, days.
        {"target time", {{160, v("TRUE")}, {161, v("1")}, {162, v("2.5")}, {163, v(" 45 dk")}},
         [](auto& d) {
             // Row 161 holds days, 162 hours and 163 minutes. Only the whole number at the start
             // counts: "2.5" gives 2 and " 45 dk" gives 45.
             EXPECT_TRUE(d.Target_Time_Offset.Enabled);
             EXPECT_EQ(d.Target_Time_Offset.Days, 1);
             EXPECT_EQ(d.Target_Time_Offset.Hours, 2);
             EXPECT_EQ(d.Target_Time_Offset.Minutes, 45);
         }},
        {"target time lower case", {{160, v("true")}, {163, v("x")}},
         [](auto& d) {
             // The flag needs upper case, and a text without a leading number counts as 0 minutes.
             EXPECT_FALSE(d.Target_Time_Offset.Enabled);
             EXPECT_EQ(d.Target_Time_Offset.Minutes, 0);
         }},
        // 151, 152: the integration counts only with manual dispatch.
        {"mass dispatch", {{151, v("MANUAL")}, {152, v("TRUE")}},
         [](auto& d) {
             // Both rows are needed for the integration; "MANUAL" alone decides the mode.
             EXPECT_TRUE(d.MassDispatch_Mode);
             EXPECT_TRUE(d.MassDispatch_Service_Integration);
         }},
        {"mass dispatch auto", {{151, v("AUTO")}, {152, v("TRUE")}},
         [](auto& d) {
             // Row 152 is still "TRUE" here, but without manual dispatch it has no effect.
             EXPECT_FALSE(d.MassDispatch_Mode);
             EXPECT_FALSE(d.MassDispatch_Service_Integration);
         }},
        {"mass dispatch lower case", {{151, v("manual")}}, [](auto& d) { EXPECT_FALSE(d.MassDispatch_Mode); }},
        {"services terminal", {{200, v("SUNUCU")}}, [](auto& d) { EXPECT_EQ(d.Services_Terminal_ID, QStringLiteral("SUNUCU")); }},
        // 226: interval before the first comma, delay from the (at most 10) characters after it.
        {"zestro", {{226, v("60,30")}},
         [](auto& d) {
             EXPECT_EQ(d.Zestro_Interval, 60);
             EXPECT_EQ(d.Zestro_Delay_Time, 30);
         }},
        {"zestro delay cut to ten", {{226, v("60,12345678901")}},
         [](auto& d) { EXPECT_EQ(d.Zestro_Delay_Time, 120); }}, // 1234567890 is no 16-bit number
        {"zestro without comma", {{226, v("45")}},
         [](auto& d) {
             // The missing delay falls back to 120 and does not copy the interval.
             EXPECT_EQ(d.Zestro_Interval, 45);
             EXPECT_EQ(d.Zestro_Delay_Time, 120);
         }},
        {"zestro out of range", {{226, v("40000,-5")}},
         [](auto& d) {
             // 40000 is above 32767, the largest signed 16-bit number, so the interval falls back
             // to 120. -5 fits and is kept: negative delays are not refused.
             EXPECT_EQ(d.Zestro_Interval, 120);
             EXPECT_EQ(d.Zestro_Delay_Time, -5);
         }},
        // 255: latitude before the first comma, longitude after it.
        {"position", {{255, v("  41.0 , 29.5  ")}},
         [](auto& d) {
             // Blanks on either side of each number are ignored.
             EXPECT_DOUBLE_EQ(d.Central_Latitude, 41.0);
             EXPECT_DOUBLE_EQ(d.Central_Longitude, 29.5);
         }},
        {"position without comma", {{255, v("41.2")}},
         [](auto& d) {
             // A missing longitude becomes 0, not the catalogue's default, so the two halves can
             // come from different places.
             EXPECT_DOUBLE_EQ(d.Central_Latitude, 41.2);
             EXPECT_DOUBLE_EQ(d.Central_Longitude, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No program folder is given. The template cases that check a path use absolute ones,
        // which are read as written.
        c.check(Decode_Preferences(cacheWith(c.rows), styles(), c.console, kTerminal));
    }
}

// Covers both directions: Resolve_Template_File from the stored text to a path,
// Stored_Template_File from a chosen path to the text to store. Names relative to the folder let
// an installation move without changing its rows.
TEST(TemplateFiles, ANameIsReadInTheProgramFolderAndAPathAsWritten)
{
    const QString folder = QStringLiteral("/opt/ordolin");
    // A relative name may contain a subfolder, and an empty one stays empty.
    struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"FATURA.PVF", "/opt/ordolin/FATURA.PVF"},
        {"sablon/IS_EMRI.PVF", "/opt/ordolin/sablon/IS_EMRI.PVF"},
        {"/eski/derleme/FATURA.PVF", "/eski/derleme/FATURA.PVF"}, // rows of older versions
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolve_Template_File(QString::fromUtf8(c.stored), folder), QString::fromUtf8(c.read)) << c.stored;
    // Without a program folder the text is kept.
    EXPECT_EQ(Resolve_Template_File(QStringLiteral("FATURA.PVF"), QString()), QStringLiteral("FATURA.PVF"));

    // A file chosen in the program folder is stored by name, any other by its path.
    EXPECT_EQ(Stored_Template_File(QStringLiteral("/opt/ordolin/KASA.PVF"), folder), QStringLiteral("KASA.PVF"));
    // Paths are compared in cleaned form: ".." is resolved and a slash at the end of the folder
    // makes no difference.
    EXPECT_EQ(Stored_Template_File(QStringLiteral("/opt/ordolin/../ordolin/KASA.PVF"), folder + QLatin1Char('/')),
              QStringLiteral("KASA.PVF"));
    // Only files directly in the folder are shortened. One in a subfolder keeps its full path,
    // although a relative name there could be read back.
    EXPECT_EQ(Stored_Template_File(QStringLiteral("/opt/ordolin/alt/KASA.PVF"), folder),
              QStringLiteral("/opt/ordolin/alt/KASA.PVF"));
    EXPECT_EQ(Stored_Template_File(QStringLiteral("/home/kasa/KASA.PVF"), folder), QStringLiteral("/home/kasa/KASA.PVF"));

    // Decoded settings name the file of the folder they were decoded for.
    const Decoded_Preferences moved =
        Decode_Preferences(cacheWith({{303, {QString(), QStringLiteral("TAHSILAT_MAKBUZU.PVF;Yatay;2;A5")}}}), styles(),
                           false, kTerminal, QStringLiteral("/yeni/yer"));
    // The stored bare name follows the new folder, and the separated fields after it are read as
    // usual.
    EXPECT_EQ(moved.Print_Document_Settings[2].Template_Path, QStringLiteral("/yeni/yer/TAHSILAT_MAKBUZU.PVF"));
    EXPECT_EQ(moved.Print_Document_Settings[2].Copies, 2);
}

// Shows what the decoder gives by itself, without the catalogue's rows. Compare with Defaults,
// where those rows supply the values.
TEST(DecodePreferences, EmptyCache)
{
    // Before any row exists: every flag off, no style matched, printers not selected.
    const Decoded_Preferences d = Decode_Preferences(Preferences{}, styles(), false, kTerminal);
    EXPECT_EQ(d.Application_Style_Index, 4); // the first style without a description
    EXPECT_FALSE(d.Auto_Order_On_Call);
    EXPECT_TRUE(d.Pay_Type_List_Source.isEmpty());
    // No row names the terminal at all, unlike in Defaults, where its rows exist with empty names.
    EXPECT_EQ(d.Order_Slip_Printers[2], QStringLiteral("Not Selected"));
    // The default position lives in the catalogue's row, so without that row the latitude is 0.
    EXPECT_EQ(d.Central_Latitude, 0);
}

// Preference_Date_Text writes one form; Preference_Date_Value reads it and several others, and
// answers with an invalid QDateTime for anything it cannot read.
TEST(PreferenceDates, WrittenInOneFormAndReadInTheOlderShortFormsToo)
{
    // Month, day, hour, minute and second are all below ten except the hour, so a form that
    // forgets the leading zeros fails.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(Preference_Date_Text(when), QStringLiteral("2024-03-05 14:07:09"));

    // A text without a time stands for the first moment of its day, so startOfDay is what the
    // date-only cases expect.
    const QDate day(2024, 3, 5);
    // Dots and slashes both mean day first: 05/03 is the fifth of March. The 31st of February is
    // refused and not carried over into March.
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-05 14:07:09", when},
        {"2024-03-05", day.startOfDay()},
        {"05.03.2024", day.startOfDay()},
        {"5.3.2024", day.startOfDay()},
        {"05/03/2024", day.startOfDay()},
        {"05.03.2024 14:07:09", when},
        {"  05.03.2024  ", day.startOfDay()},
        {"", QDateTime()},
        {"FALSE", QDateTime()},
        {"31.02.2024", QDateTime()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Preference_Date_Value(QString::fromUtf8(c.text)), c.expected) << c.text;
    // What is written must read back unchanged. The text holds whole seconds, so a time with
    // milliseconds would not pass this.
    EXPECT_EQ(Preference_Date_Value(Preference_Date_Text(when)), when);
}

} // namespace

/*
 * Checks the rules that stand between the preferences form and what is stored, then the load and
 * save themselves. The PreferencesRules tests call free functions with fixed input and compare the
 * result, mostly through tables of cases, and need no database; the host address test works on a
 * settings file in a temporary directory. The PreferencesSaveTest cases run against the database
 * of their fixture: they put rows into PREFERENCES, go through Load_Values and Save_Values as a
 * visit to the form would, and read the table back. A test that saves has to create its rows
 * first, because a save does not add missing ones.
 */
#include "PreferenceCatalogue.h"
#include "PreferencesLogic.h"
#include "PrintTemplate.h"
#include "SettingsStore.h"
#include "TestDatabase.h"

#include <QTemporaryDir>

using namespace PreferencesLogic;

namespace {

// Overflow is carried upwards, minutes first: 25 hours and 130 minutes give 2 hours 10 minutes,
// then 27 hours, so 1 day, 3 hours and 10 minutes. The order matters for 2 days, 23 hours, 60
// minutes, where the carried hour completes a day and the result is exactly 3 days. Empty or
// non-numeric text counts as 0, and a fraction is rounded, 1.6 to 2.
TEST(PreferencesRules, TargetTimeCarriesMinutesAndHours)
{
    struct Case {
        const char *d, *h, *m;
        qint64 days, hours, minutes;
    } cases[] = {
        {"0", "25", "130", 1, 3, 10},
        {"0", "0", "59", 0, 0, 59},
        {"2", "23", "60", 3, 0, 0},
        {"", "abc", "1.6", 0, 0, 2},
        {"1", "47", "0", 2, 23, 0},
    };
    for (const Case& c : cases) {
        const Target_Time t = Normalise_Target_Time(QString::fromUtf8(c.d), QString::fromUtf8(c.h), QString::fromUtf8(c.m));
        EXPECT_EQ(t.days, c.days) << c.d << " " << c.h << " " << c.m;
        EXPECT_EQ(t.hours, c.hours) << c.d << " " << c.h << " " << c.m;
        EXPECT_EQ(t.minutes, c.minutes) << c.d << " " << c.h << " " << c.m;
    }
}

// The end is judged against the start already normalised, so the start has to be worked out first.
// An end closer than two hours is moved to start plus two: 8 to 9 is saved as 08 to 10, and 22 to
// 22 as 22 to 24. Out of range input falls back, a start of 30 to 08 and an end of -1 to 24.
TEST(PreferencesRules, ReservationHours)
{
    struct Case {
        const char *start, *end, *savedStart, *savedEnd;
    } cases[] = {
        {"22", "22", "22", "24"}, {"30", "12", "08", "12"}, {"8", "9", "08", "10"},
        {"8", "10", "08", "10"},  {"0", "-1", "00", "24"},  {"7", "24", "07", "24"},
    };
    for (const Case& c : cases) {
        const QString start = Reservation_Start(QString::fromUtf8(c.start));
        EXPECT_EQ(start, QString::fromUtf8(c.savedStart)) << c.start;
        EXPECT_EQ(Reservation_End(QString::fromUtf8(c.end), start), QString::fromUtf8(c.savedEnd)) << c.start << "/" << c.end;
    }
    // Slots are stored as two digits, and an hour that is out of range, such as 25, is read back
    // as slot 0.
    EXPECT_EQ(Slot_Text(5), QStringLiteral("05"));
    EXPECT_EQ(Slot_Text(0), QStringLiteral("00"));
    EXPECT_EQ(Slot_Of(QStringLiteral("15")), 15);
    EXPECT_EQ(Slot_Of(QStringLiteral("25")), 0);
}

TEST(PreferencesRules, SmsHeaderAndServicesTerminal)
{
    // The header is turned into plain capitals without Turkish letters and cut to 11 characters,
    // which is why the last two letters of the first example are lost. Both the dotted and the
    // dotless i end up as I.
    EXPECT_EQ(Sms_Header(QStringLiteral("Şube İletişim")), QStringLiteral("SUBE ILETIS"));
    EXPECT_EQ(Sms_Header(QStringLiteral("çığ öğü")), QStringLiteral("CIG OGU"));
    EXPECT_EQ(Sms_Header(QStringLiteral("abc-12")), QStringLiteral("ABC-12"));
    // Ticking moves the services to this workstation; clearing never empties the row.
    EXPECT_EQ(Services_Terminal(QStringLiteral("KASA1"), QStringLiteral("KASA2"), true), QStringLiteral("KASA2"));
    EXPECT_EQ(Services_Terminal(QStringLiteral("KASA1"), QStringLiteral("KASA1"), false), QStringLiteral("KASA1"));
}

// The result is an index into the list, or -1 for no choice. Trailing blanks in the stored name
// are ignored when matching. "Nothing" gives -1 although the list holds it at index 2, so a plain
// index lookup would not do. With the last argument false and no name, the first style is chosen.
TEST(PreferencesRules, StyleChoice)
{
    const QStringList styles{QStringLiteral("Su"), QStringLiteral("Restoran"), QStringLiteral("Nothing")};
    EXPECT_EQ(Style_Of(styles, QStringLiteral("Restoran  "), true), 1);
    EXPECT_EQ(Style_Of(styles, QStringLiteral("Kuru Temizleme"), true), -1);
    EXPECT_EQ(Style_Of(styles, QString(), false), 0);
    EXPECT_EQ(Style_Of(styles, QStringLiteral("Nothing"), true), -1);
}

TEST(PreferencesRules, GridCells)
{
    // A tab separates name and account, and each part loses its surrounding blanks. Text without a
    // tab is all name, with an empty account.
    const Pay_Type_Cells p = Split_Pay_Type(QStringLiteral("Nakit  \t100.01"));
    EXPECT_EQ(p.name, QStringLiteral("Nakit"));
    EXPECT_EQ(p.account, QStringLiteral("100.01"));
    EXPECT_EQ(Split_Pay_Type(QStringLiteral("Kredi Kartı")).account, QString());
    EXPECT_EQ(Join_Pay_Type({QStringLiteral("Çek "), QStringLiteral("101 ")}), QStringLiteral("Çek\t101"));

    const Template_Cells t = Split_Template(QStringLiteral("/f/FATURA.PVF;Yatay;2;A4"));
    EXPECT_EQ(t.path, QStringLiteral("/f/FATURA.PVF"));
    EXPECT_EQ(t.orientation, QStringLiteral("Yatay"));
    EXPECT_EQ(t.copies, QStringLiteral("2"));
    EXPECT_EQ(t.paper, QStringLiteral("A4"));
    // With two of the four fields present the path is kept but the given Yatay is not: the
    // orientation comes back as Dikey. A partial row is therefore not read field by field.
    const Template_Cells bare = Split_Template(QStringLiteral("/f/FIS.PVF;Yatay"));
    EXPECT_EQ(bare.path, QStringLiteral("/f/FIS.PVF"));
    EXPECT_EQ(bare.orientation, QStringLiteral("Dikey"));
    EXPECT_EQ(Join_Template({QStringLiteral("/a.PVF "), QStringLiteral(" Dikey"), QStringLiteral("1"), QStringLiteral("NS")}),
              QStringLiteral("/a.PVF;Dikey;1;NS"));
    EXPECT_EQ(Next_Orientation(QStringLiteral("Yatay")), QStringLiteral("Dikey"));
    EXPECT_EQ(Next_Orientation(QStringLiteral("Dikey")), QStringLiteral("Yatay"));
    // The paper choice is a closed cycle, NS to A4 to A5 and back to NS, so stepping on from any
    // of the three stays within them.
    EXPECT_EQ(Next_Paper(QStringLiteral("NS")), QStringLiteral("A4"));
    EXPECT_EQ(Next_Paper(QStringLiteral("A4")), QStringLiteral("A5"));
    EXPECT_EQ(Next_Paper(QStringLiteral("A5")), QStringLiteral("NS"));

    // A message typed with a line break is saved without it.
    EXPECT_EQ(Join_Message({true, QStringLiteral("Siparişiniz\r\nyolda\t!")}), QStringLiteral("1-Siparişinizyolda!"));
    EXPECT_EQ(Join_Message({false, QStringLiteral("Hazır")}), QStringLiteral("0-Hazır"));
    // The digit before the dash is the on/off state, 1 for on and 0 for off, and the rest is the
    // text without trailing blanks.
    const Message_Cells m = Split_Message(QStringLiteral("1-Teslim edildi  "));
    EXPECT_TRUE(m.on);
    EXPECT_EQ(m.text, QStringLiteral("Teslim edildi"));
    EXPECT_FALSE(Split_Message(QStringLiteral("0-x")).on);
}

// The row decides which template type is accepted, and row and type numbers are not the same: row
// 5 and row 7 both take type 4, and row 6 takes type 7. An accepted template gives an empty
// refusal; otherwise the text names the kind the row wanted, not the kind it was given.
TEST(PreferencesRules, TemplateCheck)
{
    // Builds a real template file in memory from the default design of the type, so the check
    // reads the type out of the content. The path passed beside it serves for the message about an
    // unreadable file.
    const auto bytes = [](int type) { return PrintTemplate::Write(PrintTemplate::Default_Design(type)); };
    // Types: 1 invoice, 2 waybill, 3 receipt, 4 order slip, 5 account note, 6 work order, 7 label.
    struct Case {
        int row;
        int type;
        const char* refusal; // empty: accepted
    } cases[] = {
        {1, 1, ""},
        {1, 4, "seçilen şablon bir FATURA şablonu değil!"},
        {2, 2, ""},
        {2, 1, "seçilen şablon bir IRSALİYE şablonu değil!"},
        {5, 4, ""},
        {6, 7, ""},
        {7, 4, ""},
        {5, 1, "seçilen şablon bir SİPARİŞ FİŞİ şablonu değil!"},
        {8, 4, "seçilen şablon bir İŞ EMRİ şablonu değil!"},
    };
    for (const Case& c : cases) {
        const QString type = PrintTemplate::Form_Type_Text(c.type);
        // Rows 3, 4, 8 by the type's own name.
        EXPECT_EQ(Template_Refusal(c.row, bytes(c.type), QStringLiteral("/x.PVF")), QString::fromUtf8(c.refusal))
            << c.row << " " << type.toStdString();
    }
    for (int type = 1; type <= 7; ++type) {
        const QString name = PrintTemplate::Form_Type_Text(type);
        // Types with other names get row 0 and are skipped, as the table above has its own cases
        // for them.
        const int row = name == QLatin1String("PayReceipt")      ? 3
                        : name == QLatin1String("AccountNote")   ? 4
                        : name == QLatin1String("WorkShopOrder") ? 8
                                                                 : 0;
        if (row)
            EXPECT_EQ(Template_Refusal(row, bytes(type), QString()), QString()) << name.toStdString();
    }
    // Content that cannot be parsed is refused before any question of type, and here the message
    // starts with the file's path.
    EXPECT_EQ(Template_Refusal(1, QByteArray("not xml"), QStringLiteral("/t/BOZUK.PVF")),
              QStringLiteral("/t/BOZUK.PVF\r\n Geçerli bir şablon dosyası değil!"));
}

// The source string holds key|name entries separated by tabs. Installed printers are numbered from
// 001 in list order, so Kasa, second in the list, gets 002. Key 000 is the entry for everything
// else: a stored printer that is no longer installed keeps its name there, so opening the form
// does not lose it, while empty text and both "not selected" wordings show as Seçilmedi.
TEST(PreferencesRules, PrinterLists)
{
    const QStringList installed{QStringLiteral("Mutfak"), QStringLiteral("Kasa")};
    struct Case {
        const char *stored, *source, *key;
    } cases[] = {
        {"Kasa", "000|Seçilmedi\t001|Mutfak\t002|Kasa", "002"},
        {"Eski Yazıcı", "000|Eski Yazıcı\t001|Mutfak\t002|Kasa", "000"},
        {"Seçilmedi", "000|Seçilmedi\t001|Mutfak\t002|Kasa", "000"},
        {"Not Selected", "000|Seçilmedi\t001|Mutfak\t002|Kasa", "000"},
        {"", "000|Seçilmedi\t001|Mutfak\t002|Kasa", "000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Printer_List_Source(QString::fromUtf8(c.stored), installed), QString::fromUtf8(c.source)) << c.stored;
        EXPECT_EQ(Printer_Key(QString::fromUtf8(c.stored), installed), QString::fromUtf8(c.key)) << c.stored;
    }
}

TEST(PreferencesRules, HostAddressStartsFromWhatIsStored)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    // No group: defaults, and a save writes nothing.
    Host_Address h = Load_Host(settings, group);
    EXPECT_TRUE(h.local);
    Save_HostSettings(settings, group, {false, QStringLiteral("10.0.0.9"), QStringLiteral("1500")});
    EXPECT_FALSE(settings.groupExists(group));

    // Writing the keys directly creates the group, which the save above refused to do. From here
    // on, saves take effect.
    settings.setValue(group, QStringLiteral("Hostrel IP Adress"), QStringLiteral("192.168.1.20"));
    settings.setValue(group, QStringLiteral("Hostrel Port Number"), QStringLiteral("1470"));
    h = Load_Host(settings, group);
    EXPECT_FALSE(h.local);
    EXPECT_EQ(h.address, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(h.port, QStringLiteral("1470"));
    // Saving what was loaded keeps the remote address.
    Save_HostSettings(settings, group, h);
    EXPECT_EQ(settings.value(group, QStringLiteral("Hostrel IP Adress")), QStringLiteral("192.168.1.20"));
    // The first option writes 127.0.0.1 whatever the box shows; a port that is no number is 0.
    Save_HostSettings(settings, group, {true, QStringLiteral("192.168.1.20"), QStringLiteral("abc")});
    EXPECT_EQ(settings.value(group, QStringLiteral("Hostrel IP Adress")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings.value(group, QStringLiteral("Hostrel Port Number")), QStringLiteral("0"));
    // The local option is not stored separately; it is recognised by the loopback address just
    // written.
    EXPECT_TRUE(Load_Host(settings, group).local);
}

TEST(PreferencesRules, SaveOrderFollowsTheForm)
{
    const std::vector<int>& order = Save_Order();
    // A row that is not in the list gets the position one past the end, so a missing row on the
    // left of a comparison below makes it fail.
    const auto pos = [&](int row) { return std::find(order.begin(), order.end(), row) - order.begin(); };
    EXPECT_EQ(order.front(), 101);
    EXPECT_EQ(order.back(), 256);
    EXPECT_LT(pos(163), pos(104));
    EXPECT_LT(pos(408), pos(500));
    EXPECT_LT(pos(708), pos(301));
    EXPECT_LT(pos(900), pos(901));
    EXPECT_LT(pos(910), pos(201));
    // Each row once.
    std::vector<int> sorted = order;
    // Sorting brings equal rows next to each other, so adjacent_find reaches the end exactly when
    // there is no duplicate.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// Gives the save tests direct access to PREFERENCES, bypassing Load_Values and Save_Values, so
// that what those two do is checked against the table itself.
class PreferencesSaveTest : public NewDatabaseTest
{
protected:
    void row(int number, const QString& value, const QString& description = QStringLiteral("test"))
    {
        db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                     {number, description, value});
    }
    // Yields an invalid QVariant when the row does not exist, which is how a test tells a missing
    // row from an empty value.
    QVariant value(int number)
    {
        return db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {number});
    }
};

TEST_P(PreferencesSaveTest, SecondSaveStartsFromTheFirst)
{
    row(120, QStringLiteral("FALSE"));
    row(500, QStringLiteral("FALSE"));
    QHash<int, QString> values = Load_Values(db());
    // A stored FALSE wins over the true passed as second argument.
    EXPECT_FALSE(Flag(values.value(120), true));
    values[120] = Flag_Text(true);
    // The null last argument leaves the slip printers out of this save.
    Save_Values(db(), {{120, values[120]}, {500, QStringLiteral("FALSE")}}, QStringLiteral("T1"), nullptr);
    // The second visit reads the table, so it shows and keeps the first save's change.
    values = Load_Values(db());
    EXPECT_TRUE(Flag(values.value(120), true));
    Save_Values(db(), {{120, Flag_Text(Flag(values.value(120), true))}, {500, Flag_Text(true)}}, QStringLiteral("T1"),
                nullptr);
    EXPECT_EQ(value(120).toString(), QStringLiteral("TRUE"));
    EXPECT_EQ(value(500).toString(), QStringLiteral("TRUE"));
    // A row missing from the table is not created.
    Save_Values(db(), {{256, QStringLiteral("KEY")}}, QStringLiteral("T1"), nullptr);
    EXPECT_FALSE(value(256).isValid());
}

TEST_P(PreferencesSaveTest, SlipPrintersGoToThisTerminalsRows)
{
    // The apostrophe in the terminal name would break a statement that pasted the name into its
    // SQL text. The second terminal is there to show that its rows stay untouched.
    ModulePreferences::Allocate_Terminal_Printer_Rows(db(), QStringLiteral("KASA'1"),
                                                        {QStringLiteral("A,1"), QStringLiteral("B,1"), QStringLiteral("C,1")});
    ModulePreferences::Allocate_Terminal_Printer_Rows(db(), QStringLiteral("KASA2"),
                                                        {QStringLiteral("X,1"), QStringLiteral("Y,1"), QStringLiteral("Z,1")});
    const std::array<QString, 3> names{QStringLiteral("Mutfak"), QStringLiteral("Seçilmedi"), QStringLiteral("Bar")};
    // No ordinary values are saved here, just the three printers. They go to the terminal's three
    // rows in order, so A,1 becomes Mutfak,1, with the ",1" still behind the name.
    Save_Values(db(), {}, QStringLiteral("KASA'1"), &names);
    QSqlQuery q = db().query(QStringLiteral("SELECT PRF_Description, PRF_Value FROM PREFERENCES WHERE PRF_Sequence > 710 "
                                            "ORDER BY PRF_Sequence"));
    // Both columns are trimmed so that blanks padded on by a database do not affect the
    // comparison.
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString().trimmed() + QLatin1Char('=') + q.value(1).toString().trimmed();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Printer For : KASA'1=Mutfak,1"), QStringLiteral("Printer For : KASA'1=Seçilmedi,1"),
                                 QStringLiteral("Printer For : KASA'1=Bar,1"), QStringLiteral("Printer For : KASA2=X,1"),
                                 QStringLiteral("Printer For : KASA2=Y,1"), QStringLiteral("Printer For : KASA2=Z,1")}));
}

ORDOLIN_ENGINE_TESTS(PreferencesSaveTest);

} // namespace

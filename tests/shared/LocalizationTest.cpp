/*
 * Checks how a LOCAL.XML profile turns into a Localization, from raw bytes to the lists, names and
 * formulas read from it. Small profiles built in memory by profile() and units() go through
 * Parse_Localization, and its status is checked before the value is looked at. The shipped file is
 * parsed too, so a change to its content can fail here. Load_Localization runs against a temporary
 * program folder, where a failed load arrives as a ProgramEnd exception with a title and a text.
 * The number reader, the rounding and the quantity formula are called directly, without XML.
 */
#include "AppContext.h"
#include "ModuleLocalization.h"
#include "ProgramEnd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace ModuleLocalization;

namespace {

// A small valid profile; `body` goes inside LOCALIZATION after VERSION and CLI_RULES.
QByteArray profile(const QByteArray& body, const QByteArray& version = "<VERSION>1.2</VERSION>",
                   const QByteArray& rules = "<CLI_RULES><FORMAT>0XXX XXX XX XX</FORMAT></CLI_RULES>")
{
    // The version and the rules are whole elements, so a test can pass another version or an empty
    // string to leave the element out. The body is inserted unchecked: an unclosed tag in it makes
    // the whole document malformed, which the "cut short" case uses.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LOCALIZATION>" + version + rules + body + "</LOCALIZATION>";
}

// Builds a UNITS section with one unit for each range, named u0, u1 and so on. The ranges go in as
// they are, so a bad one reaches the range parser through the whole profile.
QByteArray units(const QList<QByteArray>& ranges)
{
    QByteArray out = "<UNITS>";
    int i = 0;
    for (const QByteArray& r : ranges)
        out += "<UNIT><DESC>u" + QByteArray::number(i++) + "</DESC><FORMAT>#0</FORMAT><RANGE>" + r + "</RANGE></UNIT>";
    return out + "</UNITS>";
}

QByteArray readShipped()
{
    QFile f(QStringLiteral(SHIPPED_LOCAL_XML));
    // A file that can't be opened gives empty bytes. The parser answers those with Not_Loaded, so
    // a wrong SHIPPED_LOCAL_XML path shows as a failed status check and not as a crash.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Localization, ShippedProfileFillsEveryField)
{
    const Load_Result r = Parse_Localization(readShipped());
    ASSERT_EQ(r.status, Load_Status::Ok);
    const Localization& p = r.value;
    EXPECT_EQ(p.Profile_Country, QStringLiteral("Türkiye"));
    EXPECT_EQ(p.Currency_Symbol, QStringLiteral("TL"));
    EXPECT_EQ(p.Currency_Symbol_2, QStringLiteral("Kr"));
    EXPECT_GT(p.Search_Timeout, 0);
    EXPECT_EQ(p.VAT_Index_On_Buy, 1);
    EXPECT_EQ(p.VAT_Index_On_Sale_Inner, 1);
    EXPECT_EQ(p.VAT_Index_On_Sale_Outer, 1);
    EXPECT_EQ(p.Phone_Display_Mask, QStringLiteral("0XXX XXX XX XX"));
    EXPECT_EQ(p.Phone_Valid_Masks.size(), 3);
    ASSERT_GE(p.Units.size(), 2u);
    for (const Unit_Record& u : p.Units) {
        EXPECT_FALSE(u.DESC.isEmpty());
        EXPECT_FALSE(u.FORMAT.isEmpty());
        EXPECT_FALSE(u.RANGE.isEmpty()) << u.DESC.toStdString();
        EXPECT_TRUE(u.Has_Buttons) << u.DESC.toStdString();
        // A unit needs a low-high range or a list whose first value is above 0. Slots that were
        // not filled hold -1, so a range text that set nothing fails here.
        EXPECT_TRUE(u.Is_Range || u.Range_Values[0] > 0) << u.DESC.toStdString();
    }
    EXPECT_EQ(p.Units[0].DESC, QStringLiteral("Adet"));
    // The last unit is readable like every other.
    const int last = int(p.Units.size()) - 1;
    // Reads the last index through the bounds-checked accessors: an upper bound one too low would
    // give the fallback text in place of the unit's own.
    EXPECT_EQ(Unit_Name(p, last), p.Units.back().DESC);
    EXPECT_EQ(Unit_Format(p, last), p.Units.back().FORMAT);
    // Styles 0 to 6 are offered by the first-run wizard; each has statuses, a caption and a formula.
    for (int i = 0; i < 7; ++i) {
        const App_Style_Record& s = p.App_Styles[i];
        EXPECT_FALSE(s.DESC.isEmpty()) << i;
        EXPECT_FALSE(s.OSTDESCS[0].isEmpty()) << i;
        EXPECT_FALSE(s.OSTDESCS[8].isEmpty()) << i;
        EXPECT_FALSE(s.OSTDESCS[9].isEmpty()) << i;
        EXPECT_GE(s.Caption_Count, 1) << i;
        // A formula that can't be computed gives no value, which value_or turns into 0, so it
        // fails the same check as a result of 0. The inputs 2, 3 and 1 are all above 0, so a plain
        // product passes.
        EXPECT_TRUE(Evaluate_Quantity_Formula(s.METHOD, 2, 3, 1).value_or(0) > 0) << i;
    }
    EXPECT_EQ(p.App_Styles[9].DESC, QStringLiteral("Nothing"));
    EXPECT_EQ(p.Label_Printer_Name, QStringLiteral("NONE"));
    EXPECT_EQ(p.Label_Printer_Port, QStringLiteral("NONE"));
    // The list sources join a two-digit index, a bar and the text, with a TAB between entries; the
    // legend uses plain indexes and a comma with a space after each entry.
    EXPECT_TRUE(p.Account_Types_List_Source.startsWith(QStringLiteral("00|STANDART HESAP KARTI\t01|")));
    EXPECT_TRUE(p.Units_List_Source.startsWith(QStringLiteral("00|Adet\t01|Porsiyon")));
    EXPECT_TRUE(p.Units_Legend.startsWith(QStringLiteral("0=Adet, 1=Porsiyon, ")));
}

TEST(Localization, CurrencySymbols)
{
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {
        {"TL,Kr", "TL", "Kr"},
        {"TL,Kuruşlar123456", "TL", "Kuruşlar12"}, // the second symbol is cut to 10
        {"TL", "TL", ""},
        {"A,B,C", "A", "B,C"},
        {"", "", ""},
    };
    // The text is split at the first comma alone, so "A,B,C" leaves "B,C" as the second symbol.
    // The cut to 10 counts characters, not UTF-8 bytes: "Kuruşlar" is 8 characters though ş takes
    // two bytes, which leaves room for "12".
    for (const Case& c : cases) {
        const Load_Result r = Parse_Localization(profile(QByteArray("<CURR_SYMBOLS>") + c.text + "</CURR_SYMBOLS>"));
        ASSERT_EQ(r.status, Load_Status::Ok) << c.text;
        EXPECT_EQ(r.value.Currency_Symbol, QString::fromUtf8(c.first)) << c.text;
        EXPECT_EQ(r.value.Currency_Symbol_2, QString::fromUtf8(c.second)) << c.text;
    }
}

TEST(Localization, ScalarsAndIndexes)
{
    // The VAT indexes stand out of order with an unknown element among them, so they must be
    // matched by name and not by position. The body also brings a second, empty CLI_RULES besides
    // the one profile() adds, and the profile still loads.
    const Load_Result r = Parse_Localization(profile(
        "<COUNTRY>TR</COUNTRY><SEARCH_TIMEOUT>2.5 saniye</SEARCH_TIMEOUT>"
        "<VAT_INDEXES><ON_SALE_OUTER>2</ON_SALE_OUTER><ON_BUY>3</ON_BUY><OTHER>9</OTHER><ON_SALE_INNER>300</ON_SALE_INNER>"
        "</VAT_INDEXES><CLI_RULES/>"));
    ASSERT_EQ(r.status, Load_Status::Ok);
    EXPECT_EQ(r.value.Profile_Country, QStringLiteral("TR"));
    EXPECT_EQ(r.value.Search_Timeout, 2); // 2.5 rounds to even
    EXPECT_EQ(r.value.VAT_Index_On_Buy, 3);
    EXPECT_EQ(r.value.VAT_Index_On_Sale_Outer, 2);
    EXPECT_EQ(r.value.VAT_Index_On_Sale_Inner, 1); // not a byte: the default stays
    EXPECT_EQ(r.value.Label_Printer_Name, QStringLiteral("NONE"));
}

// A dash makes a low-high range and a comma makes a list of values. The bounds tell the outcomes
// apart: a list sets both to -999, while a text without either separator leaves them at -1.
TEST(Localization, UnitRanges)
{
    struct Case {
        const char* range;
        bool isRange;
        double low, high;
        std::vector<double> values; // the first values; the rest stay -1
    } cases[] = {
        {"0.5-10", true, 0.5, 10, {}},
        {"1,2,5", false, -999, -999, {1, 2, 5}},
        {"", false, -1, -1, {}},
        {"7", false, -1, -1, {}},       // no separator: nothing is set
        {"1-2-3", true, 1, 2, {}},      // further parts are ignored
        {"-5", true, -1, 5, {}},        // an empty low part stays -1
        {"1,,3", false, -999, -999, {1, -1, 3}},
        {"1..2,3", false, -999, -999, {-1, 3}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", false, -999, -999,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, // at most 16 values, the rest dropped
    };
    for (const Case& c : cases) {
        Unit_Record u;
        u.RANGE = QString::fromLatin1(c.range);
        ASSERT_TRUE(Parse_Unit_Range(u)) << c.range;
        EXPECT_EQ(u.Is_Range, c.isRange) << c.range;
        EXPECT_EQ(u.Range_Low, c.low) << c.range;
        EXPECT_EQ(u.Range_High, c.high) << c.range;
        // Runs over all the slots of the unit and not just the expected values, so a value written
        // too far along is noticed. For "1,2,5" slots 0 to 2 must hold 1, 2 and 5, and the slots
        // from 3 on must still be -1.
        for (size_t i = 0; i < u.Range_Values.size(); ++i)
            EXPECT_EQ(u.Range_Values[i], i < c.values.size() ? c.values[i] : -1.0) << c.range << " value " << i;
    }
    // One foreign character refuses the range, and a space counts as foreign. These texts are read
    // as UTF-8 because ½ is not a single byte there.
    for (const char* bad : {"1-a", "1;2", "1 - 2", "½"}) {
        Unit_Record u;
        u.RANGE = QString::fromUtf8(bad);
        EXPECT_FALSE(Parse_Unit_Range(u)) << bad;
    }
}

TEST(Localization, UnitsListsAndBounds)
{
    const Load_Result r = Parse_Localization(profile(
        "<UNITS><UNIT><DESC>a</DESC><FORMAT>#0</FORMAT><DEPENDINGPRICE>true</DEPENDINGPRICE>"
        "<BUTTONS><B><CAPTION>Yarım</CAPTION><VALUE>0.5</VALUE></B><B><CAPTION>Tam</CAPTION><VALUE>1</VALUE></B></BUTTONS>"
        "</UNIT><UNIT><DESC>b</DESC><FORMAT>#0.0</FORMAT><BUTTONS/></UNIT>"
        "<UNIT><DESC>c</DESC><FORMAT>#0.00</FORMAT><DEPENDINGPRICE>EVET</DEPENDINGPRICE></UNIT></UNITS>"));
    ASSERT_EQ(r.status, Load_Status::Ok);
    const Localization& p = r.value;
    EXPECT_EQ(p.Units_List_Source, QStringLiteral("00|a\t01|b\t02|c"));
    EXPECT_EQ(p.Units_Legend, QStringLiteral("0=a, 1=b, 2=c, "));
    EXPECT_EQ(Unit_Name(p, 0), QStringLiteral("a"));
    EXPECT_EQ(Unit_Name(p, 2), QStringLiteral("c"));
    // An index on either side of the list gives a placeholder and not an error: "--" for the name
    // and "#0.000" for the format.
    EXPECT_EQ(Unit_Name(p, 3), QStringLiteral("--"));
    EXPECT_EQ(Unit_Name(p, -1), QStringLiteral("--"));
    EXPECT_EQ(Unit_Format(p, 2), QStringLiteral("#0.00"));
    EXPECT_EQ(Unit_Format(p, 3), QStringLiteral("#0.000"));
    EXPECT_TRUE(p.Units[0].Depending_Price); // any letter case
    EXPECT_FALSE(p.Units[2].Depending_Price);
    ASSERT_TRUE(p.Units[0].Has_Buttons);
    ASSERT_EQ(p.Units[0].Buttons.size(), 2u);
    EXPECT_EQ(p.Units[0].Buttons[0].CAPTION, QStringLiteral("Yarım"));
    EXPECT_EQ(p.Units[0].Buttons[0].VALUE, 0.5);
    EXPECT_FALSE(p.Units[1].Has_Buttons); // a BUTTONS element without children
    // An empty BUTTONS element still leaves one button with the value -1, so Has_Buttons, not the
    // size of Buttons, tells whether a unit has buttons to offer.
    ASSERT_EQ(p.Units[1].Buttons.size(), 1u);
    EXPECT_EQ(p.Units[1].Buttons[0].VALUE, -1);
}

TEST(Localization, CapsAndMissingSections)
{
    // 66 units and 17 styles: the reader keeps 65 and 16.
    QList<QByteArray> ranges;
    for (int i = 0; i < 66; ++i)
        ranges << "1-2";
    QByteArray styles = "<APPSTYLES>";
    for (int i = 0; i < 17; ++i)
        styles += "<S><DESC>s" + QByteArray::number(i) + "</DESC></S>";
    styles += "</APPSTYLES>";
    Load_Result r = Parse_Localization(profile(units(ranges) + styles));
    ASSERT_EQ(r.status, Load_Status::Ok);
    EXPECT_EQ(r.value.Units.size(), 65u);
    // 65 entries have 64 TABs between them, so the count also shows that no TAB follows the last
    // one.
    EXPECT_EQ(r.value.Units_List_Source.count(QLatin1Char('\t')), 64);
    EXPECT_EQ(r.value.App_Styles[15].DESC, QStringLiteral("s15"));

    // Without units, styles or account types: one empty unit, empty styles, empty lists.
    r = Parse_Localization(profile(""));
    ASSERT_EQ(r.status, Load_Status::Ok);
    // Units is not empty even when the profile has no UNITS section, yet the list source is: the
    // placeholder unit must not appear as a choice.
    ASSERT_EQ(r.value.Units.size(), 1u);
    EXPECT_TRUE(r.value.Units[0].DESC.isEmpty());
    EXPECT_TRUE(r.value.Units[0].RANGE.isEmpty());
    EXPECT_TRUE(r.value.Units_List_Source.isEmpty());
    EXPECT_TRUE(r.value.App_Styles[0].DESC.isEmpty());
    EXPECT_TRUE(r.value.Account_Types_List_Source.isEmpty());
    EXPECT_TRUE(r.value.Phone_Valid_Masks.isEmpty());
}

TEST(Localization, StylesAndStatusList)
{
    // In the first style, statuses 5 to 7 are empty or blank and drop out of the status list,
    // while 8 and 9 keep their numbers. The eleventh status, "fazla", must not displace status 9.
    // Its empty second caption keeps its position but is not counted, which gives a Caption_Count
    // of 2.
    const Load_Result r = Parse_Localization(profile(
        "<APPSTYLES><S><DESC>Paket</DESC>"
        "<OSTDESCS><a>Yeni</a><a>Anons</a><a>Mutfak</a><a>Hazır</a><a>Yolda</a><a/><a> </a><a/><a>Teslim</a><a>İptal</a>"
        "<a>fazla</a></OSTDESCS>"
        "<QTYDESCS><Q>Adet</Q><Q></Q><Q>Boş</Q><METHOD>Q=1*2</METHOD></QTYDESCS></S>"
        "<S><DESC>İkinci</DESC><OSTDESCS><a>Yeni</a><a>Bir</a></OSTDESCS>"
        "<QTYDESCS><METHOD>Q=1</METHOD><Q>kayık</Q><Q>İki</Q><Q>Üç</Q></QTYDESCS></S></APPSTYLES>"
        "<ACCOUNT_TYPES><T>STANDART</T><T>KURUMSAL</T></ACCOUNT_TYPES>"));
    ASSERT_EQ(r.status, Load_Status::Ok);
    const Localization& p = r.value;
    const App_Style_Record& s = p.App_Styles[0];
    EXPECT_EQ(s.DESC, QStringLiteral("Paket"));
    EXPECT_EQ(s.OSTDESCS[9], QStringLiteral("İptal"));
    EXPECT_EQ(s.QTYDESCS[0], QStringLiteral("Adet"));
    EXPECT_EQ(s.QTYDESCS[2], QStringLiteral("Boş"));
    EXPECT_EQ(s.Caption_Count, 2);
    EXPECT_EQ(s.METHOD, QStringLiteral("Q=1*2"));
    // Seven statuses with a text; status 9 ends the list without a TAB.
    EXPECT_EQ(Order_Status_List(p, 0),
              QStringLiteral("0|Yeni\t1|Anons\t2|Mutfak\t3|Hazır\t4|Yolda\t8|Teslim\t9|İptal"));
    // A METHOD child takes position 0, so the captions stand at positions 1 to 3.
    EXPECT_EQ(p.App_Styles[1].METHOD, QStringLiteral("Q=1"));
    EXPECT_EQ(p.App_Styles[1].QTYDESCS[0], QString());
    EXPECT_EQ(p.App_Styles[1].QTYDESCS[1], QStringLiteral("kayık"));
    // Three captions are given but two are counted: the METHOD child pushed the last one to
    // position 3, past the three caption positions 0 to 2.
    EXPECT_EQ(p.App_Styles[1].Caption_Count, 2);
    // The last status with a text is below 9: the list ends with a TAB.
    EXPECT_EQ(Order_Status_List(p, 1), QStringLiteral("0|Yeni\t1|Bir\t"));
    // Style 10 is a valid index that this profile didn't fill, and 16 is one past the last style;
    // both give an empty list.
    EXPECT_EQ(Order_Status_List(p, 10), QString());
    EXPECT_EQ(Order_Status_List(p, 16), QString());
    EXPECT_EQ(p.Account_Types_List_Source, QStringLiteral("00|STANDART\t01|KURUMSAL"));
}

TEST(Localization, FatalCases)
{
    // The order of the checks shows in the statuses: unreadable XML comes first, then root and
    // version, then CLI_RULES, and a bad range is Corrupt. One bad range condemns the profile even
    // when the unit before it is good. The nested entities would expand to just 8 x 8 x 10 = 640
    // characters, so the refusal does not depend on a huge result.
    struct Case {
        const char* name;
        QByteArray bytes;
        Load_Status status;
    } cases[] = {
        {"not XML", "this is no profile", Load_Status::Not_Loaded},
        {"cut short", profile("<UNITS><UNIT>"), Load_Status::Not_Loaded},
        {"empty", "", Load_Status::Not_Loaded},
        {"old version", profile("", "<VERSION>1.1</VERSION>"), Load_Status::Old_Version},
        {"no version", profile("", ""), Load_Status::Old_Version},
        {"other root", "<PROFILE><VERSION>1.2</VERSION><CLI_RULES/></PROFILE>", Load_Status::Old_Version},
        {"no rules", profile("", "<VERSION>1.2</VERSION>", ""), Load_Status::No_Cli_Rules},
        {"letter in a range", profile(units({"1-2", "0.5-1O"})), Load_Status::Corrupt},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE LOCALIZATION [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><LOCALIZATION><VERSION>1.2</VERSION><CLI_RULES/>"
         "<COUNTRY>&c;</COUNTRY></LOCALIZATION>",
         Load_Status::Not_Loaded},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE LOCALIZATION [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<LOCALIZATION><VERSION>1.2</VERSION><CLI_RULES/><COUNTRY>&x;</COUNTRY></LOCALIZATION>",
         Load_Status::Not_Loaded},
        {"external document type",
         "<?xml version=\"1.0\"?><!DOCTYPE LOCALIZATION SYSTEM \"file:///etc/passwd\">"
         "<LOCALIZATION><VERSION>1.2</VERSION><CLI_RULES/></LOCALIZATION>",
         Load_Status::Not_Loaded},
        {"undeclared entity", profile("<COUNTRY>&x;</COUNTRY>"), Load_Status::Not_Loaded},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse_Localization(c.bytes).status, c.status) << c.name;
    // Over the size limit: refused whole.
    EXPECT_EQ(Parse_Localization(profile(""), 10).status, Load_Status::Not_Loaded);
}

// The loader reads the program folder's file and ends the program with the profile's message.
TEST(Localization, LoaderEndsTheProgramWithItsMessage)
{
    QTemporaryDir dir;
    AppContext ctx;
    ctx.Program_Folder = dir.path();
    // Truncating replaces the earlier profile whole, so no tail of a longer one remains. The file
    // closes when the lambda returns, before the loader opens it. A failed ASSERT_TRUE leaves this
    // lambda but not the test around it.
    auto write = [&](const QByteArray& bytes) {
        QFile f(dir.filePath(QStringLiteral("LOCAL.XML")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Gives the title and text the program would end with, or two empty strings when the load
    // succeeds. The icon is checked with EXPECT because a fatal ASSERT can't be used in a function
    // that returns a value.
    auto failure = [&](qint64 limit = kMaxProfileBytes) -> std::pair<QString, QString> {
        try {
            Load_Localization(ctx, limit);
        } catch (const ProgramEnd& e) {
            EXPECT_EQ(e.icon(), ProgramEnd::Icon::Error);
            return {e.title(), e.text()};
        }
        return {};
    };
    // A missing file, a cut-off one and one over the size limit all end with this same message.
    const QString missing = QStringLiteral("Yerel Ayarlar Dosyası \"LOCAL.XML\" Bulunamadı.");
    EXPECT_EQ(failure(), std::make_pair(QStringLiteral("Ordolin"), missing));

    write("<LOCALIZATION><VERSION>1.2</VERSION>");
    EXPECT_EQ(failure(), std::make_pair(QStringLiteral("Ordolin"), missing));

    write(profile("", "<VERSION>1.1</VERSION>"));
    EXPECT_EQ(failure(), std::make_pair(QStringLiteral("PRV"),
                                        QStringLiteral("Dizinde eski versiyon bir LOCAL.XML dosyası mevcut.\r\n"
                                                       "Lütfen lokalizasyon dosyasını güncelleyin\r\n\r\n"
                                                       "Program Sonlandırılıyor")));

    write(profile("", "<VERSION>1.2</VERSION>", ""));
    EXPECT_EQ(failure(), std::make_pair(QStringLiteral("PRV"),
                                        QStringLiteral("Bu program versiyon 1.1 LOCAL.XML dosyası gerektirir.\r\n"
                                                       "Dosya içinde CLI kuralları (CLI_RULES) düğümü bulunamadı\r\n\r\n"
                                                       "Program Sonlandırılıyor")));

    write(profile(units({"1,x"})));
    EXPECT_EQ(failure(), std::make_pair(QStringLiteral("Ordolin"), QStringLiteral("Lokalizasyon Dosyası (LOCAL.XML) Bozulmuş.")));

    write(readShipped());
    // The same file is refused at 64 bytes and accepted at the default limit, so the size alone
    // makes the difference.
    EXPECT_EQ(failure(64), std::make_pair(QStringLiteral("Ordolin"), missing)); // over the limit: not read
    EXPECT_EQ(failure(), std::make_pair(QString(), QString()));
    EXPECT_EQ(ctx.Profile.Currency_Symbol, QStringLiteral("TL"));
}

TEST(Localization, NumericValue)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},         {"  12  ", 12},  {"1 2", 12},     {"12abc", 12},  {"abc", 0},
        {"", 0},            {"-3.5", -3.5},  {"+4", 4},       {".5", 0.5},    {"3.", 3},
        {"1,5", 1},         {"1.5.6", 1.5},  {"2e3", 2000},   {"2D2", 200},   {"2e", 2},
        {"1e999", 0},       {"-", 0},        {"\t7\n", 7},    {"0x10", 0},    {"39.965934273013225 ", 39.965934273013225},
    };
    // The longest numeric start counts and the rest is ignored: "1.5.6" gives 1.5 and "2e" gives
    // 2. Blanks are skipped even between digits, D works as an exponent letter, a comma ends the
    // number, and a value too large for a double gives 0.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Numeric_Value(QString::fromLatin1(c.text)), c.value) << c.text;
    // Ties go to the even neighbour, and the bounds are tested after rounding: -0.4 becomes 0 and
    // is accepted, while 255.6 becomes 256 and gives no value.
    EXPECT_EQ(Round_Whole(2.5, 0, 255), 2);
    EXPECT_EQ(Round_Whole(3.5, 0, 255), 4);
    EXPECT_EQ(Round_Whole(-0.4, 0, 255), 0);
    EXPECT_EQ(Round_Whole(255.6, 0, 255), std::nullopt);
    EXPECT_EQ(Round_Whole(NAN, 0, 255), std::nullopt);
}

TEST(QuantityFormula, OfAStyle)
{
    Localization profile;
    // Just style 1 gets a formula here. The fallback for the others matters because an empty
    // formula evaluates to 0, as the table below shows, not to the product.
    profile.App_Styles[1].METHOD = QStringLiteral("Q=1+3");
    EXPECT_EQ(Style_Quantity_Formula(profile, 1), QStringLiteral("Q=1+3"));
    // A style without a formula, and indexes outside the styles, take the plain product.
    for (int style : {0, -1, int(profile.App_Styles.size())})
        EXPECT_EQ(Style_Quantity_Formula(profile, style), QStringLiteral("Q=1*2")) << style;
}

TEST(QuantityFormula, Table)
{
    struct Case {
        const char* formula;
        float q1, q2, q3;
        // No value means the result can't be computed, which differs from a computed 0. The
        // product 3e38 x 10 is beyond the float range and so gives no value either.
        std::optional<float> result;
    } cases[] = {
        {"Q=1*2", 2, 3, 4, 6.0f},
        {"", 2, 3, 4, 0.0f},
        {"2+3-1", 2, 3, 4, 5.0f},
        {"1*2*3", 2, 3, 4, 24.0f},
        {"1", 2, 3, 4, 2.0f},
        {"12", 2, 3, 4, 3.0f},          // no operator: the last operand wins
        {"Q", 2, 3, 4, 0.0f},           // no digit
        {"3/2", 3, 4, 6, 1.5f},
        {"1-2*3", 5, 3, 4, 8.0f},       // left to right, no precedence
        {"1+2*", 1, 2, 3, 3.0f},        // a trailing operator does nothing
        {"q=1x*2", 2, 3, 4, 6.0f},      // every other character is skipped
        {"Q=1*2-3", 10, 12, 5, 115.0f},
        {"1/2", 4, 0, 0, std::nullopt}, // divides by zero: the caller keeps its line
        {"1/3", 0, 0, 0, std::nullopt},
        {"1*2", 3e38f, 10, 0, std::nullopt},
        {"0", 2, 3, 4, 0.0f},           // "0" is no quantity
    };
    // Digits 1 to 3 pick q1 to q3 and are not numbers themselves: "2+3-1" with 2, 3, 4 is 3 + 4 -
    // 2 = 5. Each step works on the result so far, so "1-2*3" with 5, 3, 4 is (5 - 3) x 4 = 8.
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate_Quantity_Formula(QString::fromLatin1(c.formula), c.q1, c.q2, c.q3), c.result) << c.formula;
    // With '?' the right operand replaces the left one, the same outcome as two digits without an
    // operator between them; '%' gives 0.
    EXPECT_EQ(Apply_Quantity_Operator(QLatin1Char('?'), 5, 7), 7.0f);
    EXPECT_EQ(Apply_Quantity_Operator(QLatin1Char('%'), 5, 7), 0.0f);
}

} // namespace

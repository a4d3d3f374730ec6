/*
 * Checks the arithmetic and text rules behind a report viewer: page measuring and totals, print
 * choices, ruler dragging, titles, page setup, number formats and save dialogs. Most tests call
 * static or free functions with fixed numbers and compare the results, so they need no window. The
 * page tests go further: a report is written to a temporary file, loaded into a ReportModel and
 * handed to a PageLayout, which then answers for page counts and sums. Pages and rows count from 1
 * while columns count from 0. Texts and amounts follow Turkish usage, with a comma before the
 * decimals, and several expectations depend on that.
 */
#include "ExportLogic.h"
#include "ModuleViewer.h"
#include "PageLayout.h"
#include "PageSetupLogic.h"
#include "PrintSelection.h"
#include "ReportModel.h"
#include "RulerLogic.h"
#include "ViewerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ModuleViewer;
using namespace ViewerTest;

namespace {

// Puts a report through the file format instead of filling the model by hand, so the layout tests
// see cells exactly as a loaded report delivers them. The temporary directory is a member, so the
// file stays in place for as long as the model can be asked for rows.
class Loaded
{
public:
    explicit Loaded(const ReportFile::Report& report)
    {
        const QString path = m_dir.filePath(QStringLiteral("RAPTEMP.TXT"));
        // The write comes first because the model takes its content from the path; ok then records
        // the outcome of the load.
        ReportFile::Write_Report_File(path, report);
        ok = model.Load_Report_File(path).ok();
    }
    ReportModel model;
    bool ok = false;

private:
    QTemporaryDir m_dir;
};

// Sets just the rows per page and leaves the other metrics at their defaults, so a pagination test
// can choose a page size without going through Measure_Page.
PageMetrics withRows(qint64 rows)
{
    PageMetrics m;
    m.Rows_Per_Page = rows;
    return m;
}

} // namespace

TEST(Layout, MeasuresThePageInTwips)
{
    // A4 portrait, 15 mm margins (810 twips at 54 per millimetre), two titles.
    const PageMetrics m = PageLayout::Measure_Page(Default_Settings(1), 276, 110, 2);
    EXPECT_EQ(m.Margin_Left, 810);
    EXPECT_EQ(m.Margin_Bottom, 810);
    // Both side margins come off the paper width: 11906 − 2 × 810 = 10286.
    EXPECT_EQ(m.Printable_Width, 10286);
    EXPECT_EQ(m.Printable_Height, 14968);
    // The 7 is made of five fixed rows plus the two titles. With twelve titles it becomes 17, and
    // 54.23 − 17 = 37.23 gives the 37 expected further down.
    EXPECT_EQ(m.Rows_Per_Page, 47);   // 14968 / 276 − 7 = 47.23
    // The quotient is rounded to the nearest whole number and not cut off, so 93.51 becomes 94.
    EXPECT_EQ(m.Chars_Per_Line, 94);  // 10286 / 110 = 93.5
    // Every title record counts, also those that are not drawn.
    EXPECT_EQ(PageLayout::Measure_Page(Default_Settings(1), 276, 110, 12).Rows_Per_Page, 37);
    // A font too large for a row still gives one row per page.
    EXPECT_EQ(PageLayout::Measure_Page(Default_Settings(1), 20000, 110, 0).Rows_Per_Page, 1);
    // A line height of 0 comes back as 1, which keeps a division by it defined.
    EXPECT_EQ(PageLayout::Measure_Page(Default_Settings(1), 0, 0, 0).Line_Height, 1);
}

TEST(Layout, PagesAndTotals)
{
    struct Case {
        int rows;
        qint64 perPage;
        qint64 pages;
    };
    // The page count rounds up, so a 31st row opens a fourth page of ten. A report without rows
    // still has one page.
    for (const Case c : {Case{0, 10, 1}, Case{1, 10, 1}, Case{30, 10, 3}, Case{31, 10, 4}, Case{5, 1, 5}}) {
        Loaded r(Numbered_Report(c.rows));
        ASSERT_TRUE(r.ok);
        PageLayout layout;
        layout.Paginate(r.model, withRows(c.perPage), QLocale());
        EXPECT_EQ(layout.Page_Count(), c.pages) << c.rows;
    }

    // Column 2 of row n holds the amount n, so the sums can be checked by hand: rows 1 to 10 give
    // 55, rows 11 to 20 give 155 and rows 21 to 25 give 115.
    Loaded r(Numbered_Report(25));
    PageLayout layout;
    layout.Paginate(r.model, withRows(10), QLocale());
    // Asked for the last page first: the sums of all pages are read once and kept.
    EXPECT_EQ(layout.Carried_Total(3, 2), Money::fromInt(325)); // 1 + … + 25, the grand total
    EXPECT_EQ(layout.Page_Total(1, 2), Money::fromInt(55));
    EXPECT_EQ(layout.Page_Total(2, 2), Money::fromInt(155));
    EXPECT_EQ(layout.Page_Total(3, 2), Money::fromInt(115));
    EXPECT_EQ(layout.Carried_Total(1, 2), layout.Page_Total(1, 2));
    // A carried total includes its own page: 55 + 155 = 210. On page 1 it therefore equals the
    // page total.
    EXPECT_EQ(layout.Carried_Total(2, 2), Money::fromInt(210));
    EXPECT_EQ(layout.Page_Total(1, 0), Money()); // not a summed column
    // Page 4 does not exist in a report of three pages; asking for it yields zero instead of
    // failing.
    EXPECT_EQ(layout.Page_Total(4, 2), Money());
    // Two full pages of ten rows come before page 3, so it starts at row 2 × 10 + 1 = 21.
    EXPECT_EQ(layout.First_Row(3), 21);

    // Page by page, as the user pages forward: each step reads only the new pages' rows.
    PageLayout stepwise;
    // This takes a second layout, because the first one already holds its sums and would not show
    // whether they build up correctly from page to page.
    stepwise.Paginate(r.model, withRows(10), QLocale());
    EXPECT_EQ(stepwise.Page_Total(1, 2), Money::fromInt(55));
    EXPECT_EQ(stepwise.Carried_Total(2, 2), Money::fromInt(210));
    EXPECT_EQ(stepwise.Page_Total(3, 2), Money::fromInt(115));
    EXPECT_EQ(stepwise.Carried_Total(3, 2), Money::fromInt(325));
}

TEST(Layout, NoPageOrColumnLimit)
{
    // 3500 pages of one row and 35 summed columns: past the old 3000 × 30 table.
    ReportFile::Report r;
    // Headers, totals and kinds are parallel lists with one entry per column. The mark \"++\"
    // makes a column summed, and the kind \"2\" gives it two decimals.
    for (int c = 0; c < 35; ++c) {
        r.headers << QStringLiteral("S%1").arg(c);
        r.totals << QStringLiteral("++");
        r.kinds << QStringLiteral("2");
    }
    // Each cell combines its row number with its column index as the decimals, so row 7 has
    // \"7,05\" in column 5. A sum taken from the wrong row or column would come out different.
    for (int n = 1; n <= 3500; ++n) {
        QStringList row;
        for (int c = 0; c < 35; ++c)
            row << QStringLiteral("%1,%2").arg(n).arg(c, 2, 10, QLatin1Char('0'));
        r.rows << row;
    }
    Loaded loaded(r);
    ASSERT_TRUE(loaded.ok);
    PageLayout layout;
    // The cells are written like \"3500,34\", so the expected 3500.34 relies on the default
    // QLocale() reading the comma as the decimal separator.
    layout.Paginate(loaded.model, withRows(1), QLocale());
    EXPECT_EQ(layout.Page_Count(), 3500);
    EXPECT_EQ(layout.Page_Total(3500, 34), Money::fromString(QStringLiteral("3500.34")));
    // Σ n for n = 1..3500 plus 3500 × 0.34.
    EXPECT_EQ(layout.Carried_Total(3500, 34), Money::fromString(QStringLiteral("6127940")));
}

TEST(Layout, ColumnVisibility)
{
    // What counts is where a column starts, not where it ends. The third one begins after about 30
    // characters and stays visible although its own 30 run past 40; the fourth begins beyond 60
    // and is dropped.
    EXPECT_EQ(PageLayout::Column_Visible({10, 20, 30, 5}, 40), (QList<bool>{true, true, true, false}));
    EXPECT_EQ(PageLayout::Column_Visible({39, 1}, 40), (QList<bool>{true, false})); // the second starts at 41
    EXPECT_EQ(PageLayout::Column_Visible({37, 1}, 40), (QList<bool>{true, true}));  // starts at 39, runs past
    EXPECT_TRUE(PageLayout::Column_Visible({}, 40).isEmpty());
}

// Hand_Off packs the user's choice into two numbers, and Pages_To_Print turns such a pair back
// into a list of pages. The two must agree on the negative codes, −1 for odd pages and −2 for even
// ones.
TEST(PrintChoice, HandOffAndPages)
{
    using PrintSelection::Choice;
    using H = PrintSelection::HandOff;
    // For the whole report the typed range 4 to 6 is ignored and replaced by 1 to the page count.
    EXPECT_EQ(PrintSelection::Hand_Off(Choice::All, 4, 6, 7), (H{1, 7}));
    EXPECT_EQ(PrintSelection::Hand_Off(Choice::Range, 1, 1, 7), (H{1, 1}));
    // A reversed range is handed on unchanged. It is Pages_To_Print that turns 5 to 3 into an
    // empty list.
    EXPECT_EQ(PrintSelection::Hand_Off(Choice::Range, 5, 3, 7), (H{5, 3}));
    EXPECT_EQ(PrintSelection::Hand_Off(Choice::Odd, 2, 3, 7), (H{-1, -1}));
    EXPECT_EQ(PrintSelection::Hand_Off(Choice::Even, 2, 3, 7), (H{-2, -2}));

    struct Case {
        qint64 from, to, count;
        QList<qint64> pages;
    };
    // The end is limited to the page count, so 6 to 9 of 7 pages prints 6 and 7. Even pages of a
    // one-page report give nothing to print.
    const Case cases[] = {
        {1, 7, 7, {1, 2, 3, 4, 5, 6, 7}}, {1, 1, 7, {1}}, {5, 3, 7, {}},      {3, 3, 7, {3}},
        {-1, -1, 7, {1, 3, 5, 7}},        {-2, -2, 7, {2, 4, 6}}, {-1, -1, 5, {1, 3, 5}}, {-2, -2, 5, {2, 4}},
        {-2, -2, 1, {}},                  {6, 9, 7, {6, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintSelection::Pages_To_Print(c.from, c.to, c.count), c.pages) << c.from << " " << c.to;
}

TEST(Ruler, DragArithmetic)
{
    // At 50 %, an edge moved by 5 characters of the zoomed page widens the column by 10.
    const int cw = 110;
    EXPECT_EQ(RulerLogic::Drag_Delta(1000 + 5 * cw, 1000, cw), 5);
    // The drag is measured on the zoomed page, so it is divided by the zoom before it is added: 12
    // + 5 / 0.5 = 22.
    EXPECT_EQ(RulerLogic::New_Width(12, 5, 0.5), 22);
    // At 75 % the steps are uneven: 1 gives 1, 2 gives 3.
    EXPECT_EQ(RulerLogic::New_Width(12, 1, 0.75), 13);
    // 2 / 0.75 = 2.67 rounds to 3, whereas 1 / 0.75 = 1.33 rounds to 1.
    EXPECT_EQ(RulerLogic::New_Width(12, 2, 0.75), 15);
    // No lower limit, and no move leaves the width as it was.
    EXPECT_EQ(RulerLogic::New_Width(3, -5, 1.0), -2);
    EXPECT_EQ(RulerLogic::Drag_Delta(1000, 1000, cw), 0);
    // The result is in whole characters: a move of −2.4 characters counts as −2.
    EXPECT_EQ(RulerLogic::Drag_Delta(1000 - 2.4 * cw, 1000, cw), -2);
}

TEST(Ruler, EdgesAndHits)
{
    // Margin 810, 100 twips per character, columns of 10 characters: edges at 1810 and 2810.
    const QList<int> widths{10, 10, 10};
    const QList<bool> visible{true, false, true};
    // A hidden column takes up no room and is marked with −1, so the third column's edge follows
    // directly on the first: 1810 + 1000 = 2810. The −1 keeps the list index equal to the column
    // index.
    EXPECT_EQ(RulerLogic::Marker_Edges(widths, visible, 810, 100, 1.0), (QList<double>{1810, -1, 2810}));
    // At 75 %, x starts at 607.5 rounded to the even 608.
    EXPECT_EQ(RulerLogic::Marker_Edges({10}, {true}, 810, 110, 0.75), QList<double>{608 + 825});

    auto hit = RulerLogic::Hit_Test(1800, widths, visible, 810, 100, 1.0);
    EXPECT_EQ(hit.column, 0);
    // The lines lie 30 twips left of the edges. Unlike Marker_Edges, this list leaves hidden
    // columns out, so its index is not a column number.
    EXPECT_EQ(hit.edgeLines, (QList<double>{1780, 2780}));
    EXPECT_EQ(RulerLogic::Hit_Test(1720, widths, visible, 810, 100, 1.0).column, -1); // strictly inside
    EXPECT_EQ(RulerLogic::Hit_Test(1819, widths, visible, 810, 100, 1.0).column, 0);
    // The hit names the column by its place among all widths, counting the hidden one: 2, not 1.
    EXPECT_EQ(RulerLogic::Hit_Test(2800, widths, visible, 810, 100, 1.0).column, 2);
    // Two narrow columns whose zones overlap: the later one wins.
    EXPECT_EQ(RulerLogic::Hit_Test(850, {1, 1}, {true, true}, 810, 50, 1.0).column, 1);
}

TEST(Titles, EmptyBoxesCloseUp)
{
    std::array<QString, 10> t{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                              QStringLiteral("E")};
    // The blank second box is dropped and the third moves up into its place, losing its trailing
    // blanks. The slot this frees is cleared, while titles from the fourth on are not touched.
    Apply_Titles(t, {QStringLiteral("A"), QStringLiteral("   "), QStringLiteral("  C  ")});
    EXPECT_EQ(t[0], QStringLiteral("A"));
    EXPECT_EQ(t[1], QStringLiteral("  C")); // leading blanks stay
    EXPECT_EQ(t[2], QString());
    EXPECT_EQ(t[3], QStringLiteral("D"));
    EXPECT_EQ(t[4], QStringLiteral("E"));
    Apply_Titles(t, {});
    EXPECT_TRUE(t[0].isEmpty() && t[1].isEmpty() && t[2].isEmpty());
}

TEST(PageSetup, WorkingCopyAndApply)
{
    const ViewerSettings current = Test_Settings();
    PageSetupLogic untouched(current);
    // Apply combines the working copy with the values on the form and returns the resulting
    // settings along with a changed flag. The form values here repeat the current ones, so nothing
    // counts as changed.
    auto r = untouched.Apply(true, true, true, current.FontName, QStringLiteral(" 10"));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.settings, current);

    r = untouched.Apply(true, false, true, current.FontName, QStringLiteral(" 10"));
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.settings.aTotals);

    PageSetupLogic turn(current);
    turn.Set_Landscape();
    // Turning the page exchanges width and height along with the orientation, and Set_Portrait has
    // to bring back the same pair.
    EXPECT_EQ(turn.working().PageSizeX, 16838);
    EXPECT_EQ(turn.working().PageSizeY, 11906);
    EXPECT_EQ(turn.working().PageOrient, 2);
    turn.Set_Portrait();
    EXPECT_EQ(turn.working().PageSizeX, 11906);
    EXPECT_EQ(turn.working().PageSizeY, 16838);

    PageSetupLogic typed(current);
    // Successive calls to Apply do not build on each other. After 11 and 12 have been applied, an
    // unreadable size falls back to the current 10, not to the last one typed.
    EXPECT_EQ(typed.Apply(true, true, true, current.FontName, QStringLiteral("11")).settings.FontSize, 11);
    EXPECT_EQ(typed.Apply(true, true, true, current.FontName, QStringLiteral(" 11.5")).settings.FontSize, 12);
    // No number, or a font that is not installed (nothing selected): the current ones stay.
    EXPECT_EQ(typed.Apply(true, true, true, current.FontName, QStringLiteral("büyük")).settings.FontSize, 10);
    const auto noFont = typed.Apply(true, true, true, QString(), QStringLiteral(" 10"));
    EXPECT_EQ(noFont.settings.FontName, current.FontName);
    EXPECT_FALSE(noFont.changed);

    // The list shows a stand-in for a font that is not installed: leaving it selected keeps
    // the stored name; choosing another font changes it.
    PageSetupLogic standIn(current, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(standIn.Apply(true, true, true, QStringLiteral("Liberation Serif"), QStringLiteral(" 10")).settings,
              current);
    EXPECT_EQ(standIn.Apply(true, true, true, QStringLiteral("Liberation Sans"), QStringLiteral(" 10")).settings.FontName,
              QStringLiteral("Liberation Sans"));

    // Margins go directly into the working copy. The next Apply therefore reports a change even
    // though the form values are the current ones.
    typed.Set_Margins(5, 30, 12, 15);
    EXPECT_EQ(typed.working().SpaceX2, 30);
    EXPECT_TRUE(typed.Apply(true, true, true, current.FontName, QStringLiteral(" 10")).changed);
}

TEST(PageSetup, TextsAndPreview)
{
    EXPECT_EQ(PageSetupLogic::Margin_Text(15, false), QStringLiteral("15"));
    EXPECT_EQ(PageSetupLogic::Margin_Text(15, true), QStringLiteral("15mm"));
    EXPECT_EQ(PageSetupLogic::Font_Sample_Caption(QStringLiteral("Arial"), 10), QStringLiteral("Arial  10.pnt"));
    // The sizes carry a leading blank when they have one digit, so code that compares them as text
    // has to include it.
    EXPECT_EQ(PageSetupLogic::Font_Sizes().first(), QStringLiteral(" 7"));
    EXPECT_EQ(PageSetupLogic::Font_Sizes().size(), 18);

    const auto portrait = PageSetupLogic::Preview_Geometry(Default_Settings(1));
    EXPECT_EQ(portrait.outlineFrom, QPoint(500, 100));
    EXPECT_EQ(portrait.outlineTo, QPoint(2800, 3600));
    // The preview uses 15 units per millimetre: 15 × 15 = 225, and 500 + 225 = 725. The margin
    // line runs 80 units past the outline at both ends, from 100 − 80 = 20 to 3600 + 80 = 3680.
    EXPECT_EQ(portrait.left, QLine(725, 20, 725, 3680)); // 15 mm: 225 twips in from the outline
    EXPECT_EQ(portrait.right.x1(), 2800 - 225);
    EXPECT_EQ(portrait.top, QLine(420, 325, 2880, 325));
    ViewerSettings wide = Default_Settings(2);
    // The orientation rule is applied before the preview is computed. The outline is then the
    // portrait one with x and y exchanged.
    Apply_Orientation_Rule(wide);
    const auto landscape = PageSetupLogic::Preview_Geometry(wide);
    EXPECT_EQ(landscape.outlineFrom, QPoint(100, 500));
    EXPECT_EQ(landscape.outlineTo, QPoint(3600, 2800));
}

TEST(Numbers, CellsAreReadAndFormattedByTheRegionalSettings)
{
    const QLocale tr = Turkish();
    struct Case {
        const char* text;
        const char* format;
        const char* shown;
    };
    // A negative number takes the part after the semicolon if the format has one, and a minus sign
    // otherwise. Text that is no number and empty cells come back as they are, so an empty cell
    // does not turn into a zero.
    const Case cases[] = {
        {"1234,5", "#,##0.00", "1.234,50"},
        {"1.234,5", "#,##0.00", "1.234,50"},
        {"-12,5", "#,##0.00;(#,##0.00)", "(12,50)"},
        {"(12,5)", "#,##0.00;(#,##0.00)", "(12,50)"},
        {"-12,5", "#,##0.00", "-12,50"},
        {"0,125", "#,##0.0", "0,1"},
        {"0,25", "#,##0.0", "0,3"},          // half away from zero, as number formats round
        {"2,5", "#,##0", "3"},
        {"1234567", "#,##0", "1.234.567"},
        {"0,0005", "#,##0.000", "0,001"},
        {" 42 ", "#,##0", "42"},
        {"abc", "#,##0", "abc"},              // no number: as written
        {"12 TL", "#,##0.00", "12 TL"},
        {"1,5", "@", "1,5"},
        {"42", "00000", "42"},                // zero masks keep the text
        {"42", "", "42"},
        {"", "#,##0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format_Field(QString::fromUtf8(c.text), QString::fromUtf8(c.format), tr), QString::fromUtf8(c.shown))
            << c.text << " " << c.format;

    EXPECT_EQ(To_Currency(u"1.234,56", tr), Money::fromString(QStringLiteral("1234.56")));
    // Parentheses mean a negative amount, as in the formats that write them. Text that cannot be
    // read gives zero, so it adds nothing to a sum.
    EXPECT_EQ(To_Currency(u"(5,00)", tr), Money::fromInt(-5));
    EXPECT_EQ(To_Currency(u"abc", tr), Money());
    // Amounts keep four decimals, and the fifth is rounded: 1.23456 becomes 1.2346.
    EXPECT_EQ(To_Currency(u"1,23456", tr), Money::fromString(QStringLiteral("1.2346")));
    EXPECT_EQ(To_Currency(u"99999999999999999999", tr), Money()); // beyond the money range
    EXPECT_EQ(To_Currency(u"--1", tr), Money());
    EXPECT_EQ(Parse_Number(u"1.234,5", tr), 1234.5);
    EXPECT_FALSE(Parse_Number(u",", tr));
    // Under English settings the separators swap roles.
    EXPECT_EQ(To_Currency(u"1,234.5", QLocale(QLocale::English, QLocale::UnitedStates)),
              Money::fromString(QStringLiteral("1234.5")));

    EXPECT_EQ(Format_Amount(Money::fromString(QStringLiteral("1323.25")), QStringLiteral("#,##0.00;(#,##0.00)"), tr),
              QStringLiteral("1.323,25"));
    EXPECT_EQ(Format_Amount(Money::fromInt(-7), QStringLiteral("#,##0.00;(#,##0.00)"), tr), QStringLiteral("(7,00)"));
    // A zero amount is printed as \"0\", whereas Format_Field leaves an empty cell empty.
    EXPECT_EQ(Format_Amount(Money(), QStringLiteral("#,##0"), tr), QStringLiteral("0"));
    EXPECT_EQ(Format_Amount(Money::fromString(QStringLiteral("2.5")), QStringLiteral("@"), tr), QStringLiteral("2,5"));
    EXPECT_TRUE(Is_Number_Format(QStringLiteral("#,##0")));
    EXPECT_FALSE(Is_Number_Format(QStringLiteral("00000")));

    // Reads a number from the start of the text after skipping blanks, and ignores what follows
    // it. No locale is passed in, and the point is the decimal separator; text without a leading
    // number gives no value.
    EXPECT_EQ(Leading_Number(u"  12.6abc"), 12.6);
    EXPECT_EQ(Leading_Number(u"-3"), -3.0);
    EXPECT_FALSE(Leading_Number(u"abc"));
    EXPECT_FALSE(Leading_Number(u""));
    // Ties go to the even neighbour here, unlike in Format_Field, which rounds them away from
    // zero. The two must not be swapped: 12.5 gives 12 here but would be shown as 13 there.
    EXPECT_EQ(Round_Half_Even(12.5), 12);
    EXPECT_EQ(Round_Half_Even(13.5), 14);
    EXPECT_EQ(Round_Half_Even(-2.5), -2);
}

TEST(SaveAs, DialogsPathsAndMessages)
{
    using ExportLogic::Kind;
    struct Case {
        Kind kind;
        const char* filter;
        const char* suffix;
        const char* saved;
    };
    // Comma-separated and tab-separated text share one filter, suffix and message, so the dialog's
    // result alone does not tell them apart; the kind has to be carried along.
    const Case cases[] = {
        {Kind::Csv, "CSV Dosyaları (*.csv)", "csv", "CSV dosyası"},
        {Kind::CommaText, "Txt Dosyaları (*.txt)", "txt", "Metin dosyası"},
        {Kind::TabText, "Txt Dosyaları (*.txt)", "txt", "Metin dosyası"},
        {Kind::Workbook, "Excel Çalışma Sayfası (*.xlsx)", "xlsx", "Çalışma sayfası"},
        {Kind::Pdf, "PDF Dosyaları (*.pdf)", "pdf", "PDF dosyası"},
    };
    for (const Case& c : cases) {
        const auto d = ExportLogic::Save_Dialog(c.kind, QStringLiteral("/home/kasa/Belgeler"));
        EXPECT_EQ(d.title, QStringLiteral("Farklı Kaydet"));
        EXPECT_EQ(d.folder, QStringLiteral("/home/kasa/Belgeler"));
        EXPECT_EQ(d.filter, QString::fromUtf8(c.filter));
        const QString named = QStringLiteral("/tmp/rapor.") + QString::fromUtf8(c.suffix);
        // The suffix is added only when the name has none. A different one typed by the user, such
        // as .dat, is kept.
        EXPECT_EQ(ExportLogic::Target_Path(d, QStringLiteral("/tmp/rapor")), named);
        EXPECT_EQ(ExportLogic::Target_Path(d, QStringLiteral("/tmp/rapor.dat")), QStringLiteral("/tmp/rapor.dat"));
        EXPECT_EQ(ExportLogic::Target_Path(d, QString()), QString()); // cancelled

        const QString what = QString::fromUtf8(c.saved);
        const auto saved = ExportLogic::Result_Message(c.kind, named, true, QString());
        EXPECT_FALSE(saved.error);
        EXPECT_EQ(saved.text, what + QStringLiteral(" kaydedildi:\n") + named);
        // The reason for the failure goes on a line of its own. When there is none, as in the last
        // check of this test, the message ends with the path and has no trailing line break.
        const auto failed = ExportLogic::Result_Message(c.kind, named, false, QStringLiteral("Erişim engellendi"));
        EXPECT_TRUE(failed.error);
        EXPECT_EQ(failed.text, what + QStringLiteral(" kaydedilemedi:\n") + named + QStringLiteral("\nErişim engellendi"));
        // A cancelled dialog says nothing.
        EXPECT_TRUE(ExportLogic::Result_Message(c.kind, QString(), false, QString()).text.isEmpty());
    }
    EXPECT_EQ(ExportLogic::Result_Message(Kind::Csv, QStringLiteral("/x.csv"), false, QString()).text,
              QStringLiteral("CSV dosyası kaydedilemedi:\n/x.csv"));
}

TEST(SaveAs, DialogsOpenInTheDocumentsFolder)
{
    // A home of its own for the test; the environment is put back afterwards.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // qgetenv returns an empty array both for an unset variable and for an empty one, so whether
    // it was set must be remembered separately to restore it exactly.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // On Linux, Qt looks for a configured documents folder in user-dirs.dirs below this directory.
    // Pointing it into the new home keeps the settings of the person running the test out of the
    // result.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // No documents folder yet: the home folder.
    EXPECT_EQ(ExportLogic::Documents_Folder(), home.path());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(ExportLogic::Documents_Folder(), home.filePath(QStringLiteral("Documents")));
    // Without a folder argument the dialog starts in Documents_Folder().
    EXPECT_EQ(ExportLogic::Save_Dialog(ExportLogic::Kind::Csv).folder, home.filePath(QStringLiteral("Documents")));
    qputenv("HOME", oldHome);
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

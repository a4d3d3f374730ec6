/*
 * Checks how query rows become a report grid, how that grid is sorted, and how amounts, patterned
 * numbers and stock code expressions are read or written as text. The filler cases run SQL on a
 * test database and compare the Table's captions, types, flags, roles and cell texts; one of them
 * fills the same grid through QSqlQuery and through NativeRow and compares the two. The sort cases
 * build their tables by hand, so they need no database, and one checks the result against a plain
 * std::stable_sort. Some tables go on through To_Report_Grid and Build_Report_File, where the
 * rows' marks decide what is exported.
 */
#include "ReportCentreLogic.h"
#include "ReportFiller.h"
#include "ReportGridModel.h"
#include "NativeRow.h"
#include "Regional.h"
#include "StockCodeExpression.h"
#include "TestDatabase.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

using ReportTable::Kind;
using ReportTable::RowRole;
using ReportTable::Table;

namespace {

// Restores the default locale after a case that changed it.
struct Locale_Guard {
    // A default-constructed QLocale copies the current default, so the guard has to be created
    // before the first setDefault call. The destructor also runs when an ASSERT leaves the test
    // early, which keeps a changed locale from reaching later cases.
    QLocale saved;
    ~Locale_Guard() { QLocale::setDefault(saved); }
};

} // namespace

class ReportFillerTest : public EngineTest
{
protected:
    // Runs the SQL through Qt and hands the open query to the filler with the engine's dialect.
    // The filler reads the rows itself, so the query must not be advanced before the call.
    Table fill(const QString& sql, const ReportFiller::Columns& columns)
    {
        Table t;
        QSqlQuery q = db().query(sql);
        ReportFiller::Fill_Report_Grid(t, q, db().dialect(), columns);
        return t;
    }
};

TEST_P(ReportFillerTest, FormatsByTheWorkersKindsOnEveryLocale)
{
    Locale_Guard guard;
    // Names and kinds go by query field, but the type override and the summed columns count grid
    // columns, where 0 is the row number. So {5, 'C'} and the 5 in the last list both mean "e",
    // the Money field, and types[5] becomes 'C' below.
    const ReportFiller::Columns columns{{"a", "b", "c", "d", "e", "f", "g"},
                                        {Kind::Double, Kind::Double, Kind::Double, Kind::Whole, Kind::Money, Kind::Text,
                                         Kind::Whole},
                                        {{5, QLatin1Char('C')}},
                                        {1, 4, 5, 7}};
    for (const QLocale& locale : {Regional::Turkish(), QLocale::c()}) {
        QLocale::setDefault(locale);
        // UNION ALL promises no row order, so ORDER BY 4 DESC puts the row with 7 before the one
        // with -3. The CAST gives the bare NULL a column type.
        const Table t = fill(QStringLiteral("SELECT 2.5, -2.5, 0.9996, 7, 12.5, 'x', CAST(NULL AS INTEGER) "
                                            "UNION ALL SELECT 1, -0.0001, 1234.5678, -3, 1234.5, 'y', 4 ORDER BY 4 DESC"),
                             columns);
        // Two data rows and the totals row. It is an ASSERT because the checks below index rows up
        // to 2.
        ASSERT_EQ(t.rows.size(), 3u) << locale.name().toStdString();
        // Seven fields give nine columns: the row number in front and an empty caption at the end.
        EXPECT_EQ(t.captions, (QStringList{"Sıra No", "a", "b", "c", "d", "e", "f", "g", ""}));
        EXPECT_EQ(t.types, QStringLiteral("TTTTTCTTT"));
        EXPECT_EQ(t.sumFlags[1], QStringLiteral("++"));
        EXPECT_EQ(t.sumFlags[2], QStringLiteral("??"));
        // Money with the thousands point in the cells as in the totals.
        // Doubles: three decimals and the decimal comma on every locale, never a point that a
        // Turkish reader takes for thousands; rounded first (0.9996 carries, -0.0001 loses its sign).
        EXPECT_EQ(ReportTable::Row_Texts(t, 0), (QStringList{"1", "2,500", "-2,500", "1,000", "7", "12,50", "x", "", ""}));
        EXPECT_EQ(ReportTable::Row_Texts(t, 1), (QStringList{"2", "1,000", "0,000", "1234,568", "-3", "1.234,50", "y", "4", ""}));
        // Totals: regional marks, Money sums, a Null counted as 0; only flagged columns shown.
        EXPECT_EQ(t.rows[2].role, RowRole::Totals);
        EXPECT_FALSE(t.rows[2].exported);
        // 2.5 + 1 = 3,500; 7 - 3 = 4; 12.5 + 1234.5 = 1.247,00; NULL + 4 = 4. Columns "b" and "c"
        // are numeric too but not in the sum list, so their cells stay empty.
        EXPECT_EQ(ReportTable::Row_Texts(t, 2), (QStringList{"", "3,500", "", "", "4", "1.247,00", "", "4", ""}));
        // The Double column answers 2 and the Text column answers 1.
        EXPECT_EQ(ReportTable::Cell_Align(t, 0, 1), 2);
        EXPECT_EQ(ReportTable::Cell_Align(t, 0, 6), 1);
    }
}

TEST_P(ReportFillerTest, AWholeFieldComputedInFloatingPointIsRounded)
{
    // Days less an average day count (report 301) come as a double; a count shows whole, rounded.
    const Table t = fill(QStringLiteral("SELECT CAST(10 - 2.4 AS DOUBLE PRECISION), CAST(3 - 5.5 AS DOUBLE PRECISION), 7"),
                         {{"a", "b", "c"}, {Kind::Whole, Kind::Whole, Kind::Whole}, {}, {}});
    // There is a totals row even though the sum list is empty; a grid of text columns alone, as in
    // the next test, gets none.
    ASSERT_EQ(t.rows.size(), 2u);
    // 10 - 2.4 = 7.6 shows 8, where cutting off would give 7. 3 - 5.5 = -2.5 shows -3, so a half
    // goes away from zero.
    EXPECT_EQ(ReportTable::Row_Texts(t, 0), (QStringList{"1", "8", "-3", "7", ""}));
}

TEST_P(ReportFillerTest, NoRowsGiveTheHeaderOnlyAndTextOnlyRowsNoTotals)
{
    // Column 1 is listed for summing, yet without data no totals row is added. The three columns
    // are the row number, "n" and the empty last one.
    Table empty = fill(QStringLiteral("SELECT 1 WHERE 1 = 0"), {{"n"}, {Kind::Whole}, {}, {1}});
    EXPECT_EQ(empty.columns(), 3);
    EXPECT_TRUE(empty.rows.empty());
    // With no rows there is nothing to order, and Sort_Rows says so by returning false.
    EXPECT_FALSE(ReportTable::Sort_Rows(empty, 1, false));
    const ReportGrid grid = ReportGridModel::To_Report_Grid(empty);
    EXPECT_EQ(grid.captions.size(), 3);
    EXPECT_TRUE(grid.rows.isEmpty());

    const Table text = fill(QStringLiteral("SELECT 'a'"), {{"t"}, {Kind::Text}, {}, {}});
    ASSERT_EQ(text.rows.size(), 1u);
    EXPECT_EQ(text.rows[0].role, RowRole::Data);
}

// The long listings read natively fill the same grid as through QSqlQuery: every kind, NULLs,
// Turkish texts, dates, whole fields computed in floating point, money of four decimals, no rows.
TEST_P(ReportFillerTest, NativeReadingFillsTheSameGrid)
{
    db().execute(QStringLiteral("CREATE TABLE RF_NATIVE (RF_Key INTEGER NOT NULL, RF_Text VARCHAR(40), RF_Day TIMESTAMP, "
                                "RF_Amount NUMERIC(19,4), RF_Count BIGINT, PRIMARY KEY (RF_Key))"));
    // An invalid QVariant is bound as SQL NULL.
    const QVariant null;
    // Each row carries its own edge: trailing blanks and Turkish letters, an empty text with a
    // count beyond 32 bits, NULL in every column but the key, and a text that reads as a number
    // beside an amount that rounds up to the next whole.
    const std::vector<QVariantList> rows = {
        {1, QStringLiteral("İğdır Şişli Çarşı  "), db().dialect().bindDate(QDate(2025, 2, 28)), 125.5, 7},
        {2, QString(""), db().dialect().bindDate(QDate(2024, 12, 31)), -3.1416, qlonglong(9000000000)},
        {3, null, null, null, null},
        {4, QStringLiteral("125"), db().dialect().bindDate(QDate(2024, 1, 1)), 12345678.9999, -7},
    };
    for (const QVariantList& r : rows)
        db().execute(QStringLiteral("INSERT INTO RF_NATIVE (RF_Key, RF_Text, RF_Day, RF_Amount, RF_Count) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     r);
    // The dialect's expression lets the query deliver the day as text. The case "dates in the
    // engine's own text" selects RF_Day without it, so both readers must also agree on the raw
    // column.
    const QString day = db().dialect().dateText(QStringLiteral("RF_Day"));
    struct Case {
        const char* name;
        QString sql;
        ReportFiller::Columns columns;
    };
    // Every query has one placeholder, bound to 0 below: "> ?" takes all four rows, "> ? + 10"
    // takes none. The first case selects RF_Text twice, once as Text and once as Double, to cover
    // a text read as a number. In the second, key 1 gives 1 - 2.5 = -1.5, a half that both readers
    // must round alike.
    const std::vector<Case> cases = {
        {"every kind",
         QStringLiteral("SELECT RF_Key, RF_Text, ") + day
             + QStringLiteral(", RF_Amount, RF_Count, RF_Amount * 2, RF_Text FROM RF_NATIVE WHERE RF_Key > ? ORDER BY RF_Key"),
         {{"a", "b", "c", "d", "e", "f", "g"},
          {Kind::Whole, Kind::Text, Kind::Date, Kind::Money, Kind::Whole, Kind::Double, Kind::Double},
          {{4, QLatin1Char('C')}},
          {1, 4, 5, 6, 7}}},
        {"whole fields from reals and amounts",
         QStringLiteral("SELECT CAST(RF_Key - 2.5 AS DOUBLE PRECISION), RF_Amount, RF_Count * 1.5 FROM RF_NATIVE "
                        "WHERE RF_Key > ? ORDER BY RF_Key"),
         {{"a", "b", "c"}, {Kind::Whole, Kind::Whole, Kind::Whole}, {}, {1, 2, 3}}},
        {"texts of numbers and amounts",
         QStringLiteral("SELECT RF_Count, RF_Amount, RF_Key FROM RF_NATIVE WHERE RF_Key > ? ORDER BY RF_Key"),
         {{"a", "b", "c"}, {Kind::Text, Kind::Money, Kind::Text}, {}, {2}}},
        {"dates in the engine's own text",
         QStringLiteral("SELECT RF_Day, RF_Key FROM RF_NATIVE WHERE RF_Key > ? ORDER BY RF_Key"),
         {{"a", "b"}, {Kind::Date, Kind::Whole}, {}, {}}},
        {"no rows", QStringLiteral("SELECT RF_Key FROM RF_NATIVE WHERE RF_Key > ? + 10"), {{"n"}, {Kind::Whole}, {}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table viaQt, native;
        QSqlQuery q = db().query(c.sql, {0});
        // The after-row step sees the row's fields in both.
        QStringList seenQt, seenNative;
        // The step gets the query standing on the row just filled, so value(0) is the first field
        // of the SQL and not the grid's row number. The parameter q hides the outer query of the
        // same name.
        ReportFiller::Fill_Report_Grid(viaQt, q, db().dialect(), c.columns, [&seenQt](const QSqlQuery& q, Table&, int row) {
            seenQt << QStringLiteral("%1:%2").arg(row).arg(q.value(0).toString());
        });
        ReportFiller::Fill_Native_Report_Grid(native, db(), c.sql, {0}, c.columns,
                                              [&seenNative](const NativeRow& r, Table&, int row) {
                                                  seenNative << QStringLiteral("%1:%2").arg(row).arg(r.string(0));
                                              });
        EXPECT_EQ(seenNative.size(), seenQt.size());
        EXPECT_EQ(native.captions, viaQt.captions);
        EXPECT_EQ(native.types, viaQt.types);
        EXPECT_EQ(native.sumFlags, viaQt.sumFlags);
        EXPECT_EQ(native.kinds, viaQt.kinds);
        // The loop below uses the native row count to index both tables, so a difference must stop
        // the test here.
        ASSERT_EQ(native.rows.size(), viaQt.rows.size());
        for (size_t r = 0; r < native.rows.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(native.rows[r].role, viaQt.rows[r].role);
            EXPECT_EQ(ReportTable::Row_Texts(native, int(r)), ReportTable::Row_Texts(viaQt, int(r)));
            // Equal texts can hide different values: -3.1416 and -3.14 both show as "-3,14". The
            // stored values are therefore compared as well.
            for (size_t k = 0; k < native.rows[r].cells.size(); ++k)
                EXPECT_EQ(native.rows[r].cells[k].value, viaQt.rows[r].cells[k].value) << k;
        }
    }
    // What the rows hold, so that both paths are not wrong alike.
    Table t;
    // The after-row step is optional and left out here. Four data rows and the totals row make
    // five.
    ReportFiller::Fill_Native_Report_Grid(t, db(), cases[0].sql, {0}, cases[0].columns);
    ASSERT_EQ(t.rows.size(), 5u);
    // The text keeps its two trailing blanks, 125.5 * 2 gives 251,000, and the same text read as
    // Double gives 0,000 because it is no number.
    EXPECT_EQ(ReportTable::Row_Texts(t, 0),
              (QStringList{"1", "1", "İğdır Şişli Çarşı  ", "28.02.2025", "125,50", "7", "251,000", "0,000", ""}));
    // NULL leaves a cell empty instead of showing a zero, whatever the column's kind; only the row
    // number and the key are filled.
    EXPECT_EQ(ReportTable::Row_Texts(t, 2), (QStringList{"3", "3", "", "", "", "", "", "", ""}));
    // 12345678.9999 rounds to 12.345.679,00 as Money. Its double, 24691357.9998, rounds to
    // 24691358,000 at three decimals and stays ungrouped. The text "125" read as Double becomes
    // 125,000.
    EXPECT_EQ(ReportTable::Row_Texts(t, 3), (QStringList{"4", "4", "125", "01.01.2024", "12.345.679,00", "-7",
                                                         "24691358,000", "125,000", ""}));
}

ORDOLIN_ENGINE_TESTS(ReportFillerTest);

namespace {

// A grid with a text row-number column, a numeric column with ties, a text column and a footer.
Table sortable()
{
    Table t;
    t.captions = QStringList{"Sıra No", "Adet", "Ad", ""};
    // The sort goes by these type codes and not by the kinds below: column 0 is Whole by kind but
    // 'T' by type, so its numbers are ordered as text.
    t.types = QStringLiteral("TNTT");
    t.sumFlags = QStringList{"??", "++", "??", "??"};
    t.kinds = {Kind::Whole, Kind::Whole, Kind::Text, Kind::Text};
    const std::vector<std::pair<int, const char*>> rows{{5, "b"}, {1, "c"}, {5, "a"}, {3, "d"}};
    qint64 n = 0;
    for (const auto& [count, name] : rows) {
        ReportTable::Row r;
        r.cells.resize(4);
        // The row numbers are 10, 2, 1 and 20 for b, c, a and d, out of order on purpose so that
        // text order and number order differ.
        r.cells[0].value = n == 0 ? qint64(10) : (n == 1 ? qint64(2) : (n == 2 ? qint64(1) : qint64(20)));
        ++n;
        r.cells[1].value = qint64(count);
        r.cells[2].value = QString::fromLatin1(name);
        t.rows.push_back(r);
    }
    ReportTable::Row footer;
    footer.role = RowRole::Totals;
    footer.exported = false;
    footer.cells.resize(4);
    t.rows.push_back(footer);
    // setText addresses a row by its index, so the footer has to be in the table first. 14 is the
    // sum 5 + 1 + 5 + 3.
    t.setText(4, 1, QStringLiteral("14"));
    return t;
}

QStringList column(const Table& t, int c)
{
    QStringList out;
    // Includes the footer, which is why the expected lists end with an empty string.
    for (int r = 0; r < int(t.rows.size()); ++r)
        out << ReportTable::Cell_Text(t, r, c);
    return out;
}

} // namespace

TEST(ReportSort, OrdersByTypeWithTiesToTheRightAndTheFooterLast)
{
    struct Case {
        int column;
        bool descending;
        QStringList names; // column 2 after the sort, footer included
    };
    const std::vector<Case> cases{
        {1, false, {"c", "d", "a", "b", ""}},  // 1, 3, 5 a, 5 b: the tie broken by the name
        {1, true, {"b", "a", "d", "c", ""}},   // ties go the same way
        {2, true, {"d", "c", "b", "a", ""}},
        {0, false, {"a", "b", "c", "d", ""}},  // "T": "1" < "10" < "2" < "20"
    };
    for (const Case& c : cases) {
        // Sort_Rows reorders the table in place, so each case starts from a fresh one.
        Table t = sortable();
        ASSERT_TRUE(ReportTable::Sort_Rows(t, c.column, c.descending)) << c.column;
        EXPECT_EQ(column(t, 2), c.names) << c.column << c.descending;
        EXPECT_EQ(t.rows.back().role, RowRole::Totals);
        // A text given through setText has to stay with its row; the footer's "14" is still found
        // at row 4.
        EXPECT_EQ(ReportTable::Cell_Text(t, 4, 1), QStringLiteral("14"));
    }
    Table t = sortable();
    ReportTable::Sort_Rows(t, 0, false);
    EXPECT_EQ(column(t, 0), (QStringList{"1", "10", "2", "20", ""}));
    // The footer is never exported; the data rows go out in the sorted order.
    const ReportGrid grid = ReportGridModel::To_Report_Grid(t);
    // The grid keeps the footer with mark 0, and Build_Report_File then drops it: five rows here,
    // four in the file.
    ASSERT_EQ(grid.rows.size(), 5);
    EXPECT_EQ(grid.rows[4].mark, 0);
    EXPECT_EQ(grid.rows[0].mark, ReportGrid::Data_Row_Mark);
    EXPECT_EQ(ReportHandOff::Build_Report_File(grid).rows.size(), 4);
    // A type code that does not sort leaves the rows alone.
    t.types[1] = QLatin1Char('Z');
    EXPECT_FALSE(ReportTable::Sort_Rows(t, 1, false));
}

// Many rows with ties on every column: the order is that of a plain stable sort comparing the
// columns one by one, numbers by value and texts by their UTF-16 code units.
TEST(ReportSort, ManyRowsWithTiesSortAsAPlainStableSort)
{
    // Picked so that code unit order differs from a dictionary's: "B" comes before "a", "Ürün 10"
    // before "Ürün 9", and the empty text before everything.
    const QStringList names{"b", "a", "Ç", "ç", "B", "", "ab", "Ürün 10", "Ürün 9", "ı", "i"};
    const std::vector<qint64> amounts{0, -1500, 2500, 100, 0, -1, 999999};
    Table t;
    t.captions = QStringList{"Sıra No", "Adet", "Ad", "Sabit", "Tutar", "Boş", "Geç", ""};
    t.types = QStringLiteral("TNTTCNTT");
    t.sumFlags = QStringList(8, QStringLiteral("??"));
    t.kinds = {Kind::Whole, Kind::Whole, Kind::Text, Kind::Text, Kind::Money, Kind::Double, Kind::Text, Kind::Text};
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        ReportTable::Row r;
        // Short rows: the last column holds no cell.
        r.cells.resize(7);
        r.cells[0].value = qint64(i + 1);
        // 7919 leaves 2 when divided by 13, so the values step through all 13 numbers from -6 to 6
        // and each occurs in more than 200 rows.
        r.cells[1].value = qint64((i * 7919) % 13) - 6;
        r.cells[2].value = names[(i * 31) % names.size()];
        // The same text in every row: a sort on this column is decided wholly by the columns to
        // its right.
        r.cells[3].value = QStringLiteral("aynı");
        r.cells[4].value = amounts[size_t((i * 17) % int(amounts.size()))] * 100;
        // -0 ties with 0; a missing value sorts as 0.
        if (i % 5 != 0)
            r.cells[5].value = i % 3 == 0 ? -0.0 : (i % 3 == 1 ? 0.0 : 0.5);
        // One text on most rows, a worker's texts beside the values near the end.
        r.cells[6].value = QStringLiteral("aynı");
        t.rows.push_back(std::move(r));
        // setText needs the row to be in the table, so it follows push_back. From row 2900 on, odd
        // rows get a text equal to the value and even rows get "son", which differs from it.
        if (i >= 2900)
            t.setText(i, 6, i % 2 ? QStringLiteral("aynı") : QStringLiteral("son"));
        // Gives every seventh row a text that need not match its value: row 7 holds "Ürün 9" but
        // is given "ab". The expected order below takes what Cell_Text returns.
        if (i % 7 == 0)
            t.setText(i, 2, names[(i * 37) % names.size()]);
    }
    ReportTable::Row footer;
    footer.role = RowRole::Totals;
    footer.cells.resize(8);
    t.rows.push_back(footer);
    t.setText(count, 4, QStringLiteral("TOPLAM"));

    // Reads a cell for the number columns only. Column 7 is of type 'T' and goes through
    // Cell_Text, so the missing eighth cell is not indexed here. An invalid QVariant converts to
    // 0, which makes an empty cell tie with 0.
    const auto number = [&t](int row, int c) {
        const QVariant& v = t.rows[size_t(row)].cells[size_t(c)].value;
        return c == 4 ? double(v.toLongLong()) : v.toDouble();
    };
    for (int column = 0; column < 7; ++column) {
        for (const bool descending : {false, true}) {
            std::vector<int> expected(count);
            for (int i = 0; i < count; ++i)
                expected[size_t(i)] = i;
            // Compares from the sorted column to the last one, and the first difference decides.
            // Descending turns each comparison round, ties included. Rows equal in all these
            // columns return false both ways, so stable_sort keeps them in their original order
            // even when descending.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                for (int c = column; c < 8; ++c) {
                    int r = 0;
                    if (t.types[c] == QLatin1Char('T')) {
                        r = ReportTable::Cell_Text(t, a, c).compare(ReportTable::Cell_Text(t, b, c), Qt::CaseSensitive);
                    } else {
                        const double x = number(a, c), y = number(b, c);
                        r = x < y ? -1 : (x > y ? 1 : 0);
                    }
                    if (r != 0)
                        return descending ? r > 0 : r < 0;
                }
                return false;
            });
            // Sorts a copy, because the comparator and the later rounds still need t in its
            // original order.
            Table sorted = t;
            ASSERT_TRUE(ReportTable::Sort_Rows(sorted, column, descending)) << column;
            std::vector<int> got;
            // Column 0 was filled with i + 1, so subtracting 1 gives back each row's original
            // index for comparison with the expected order.
            for (int i = 0; i < count; ++i)
                got.push_back(int(sorted.rows[size_t(i)].cells[0].value.toLongLong()) - 1);
            EXPECT_EQ(got, expected) << column << descending;
            EXPECT_EQ(sorted.rows.back().role, RowRole::Totals);
            EXPECT_EQ(ReportTable::Cell_Text(sorted, count, 4), QStringLiteral("TOPLAM"));
        }
    }
}

TEST(ReportFormats, MoneyAndDoubleTexts)
{
    struct Case {
        const char* money;
        const char* plain;
        const char* grouped;
    };
    // A half goes away from zero (-12.345 gives -12,35), 999.994 stays below 1000, and -0.004
    // loses its sign once it rounds to zero. Money_Text and Money_Grouped differ only in the
    // thousands point.
    for (const Case& c : std::vector<Case>{{"0", "0,00", "0,00"},
                                           {"-12.345", "-12,35", "-12,35"},
                                           {"1234567.891", "1234567,89", "1.234.567,89"},
                                           {"-1000", "-1000,00", "-1.000,00"},
                                           {"999.994", "999,99", "999,99"},
                                           {"100000", "100000,00", "100.000,00"},
                                           {"-123456.5", "-123456,50", "-123.456,50"},
                                           {"-0.004", "0,00", "0,00"}}) {
        const Money m = Money::fromString(QString::fromLatin1(c.money));
        EXPECT_EQ(ReportTable::Money_Text(m), QString::fromLatin1(c.plain));
        EXPECT_EQ(ReportTable::Money_Grouped(m), QString::fromLatin1(c.grouped));
    }
}

// A locale handed in with grouping already off gives the same texts as the default one.
TEST(ReportFormats, PatternNumbersWithAPlainLocale)
{
    QLocale plain = Regional::Turkish();
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // A 0 after the point forces a digit and a # allows one: 3 with "#0.0#" gives "3,0", and 0.004
    // with "#0.##" gives "0" with no comma left hanging. No pattern here groups thousands.
    for (const Case& c : std::vector<Case>{{1234567.891, "#", "1234568"},
                                           {1234567.891, "#0.000", "1234567,891"},
                                           {-2.5, "#0.##", "-2,5"},
                                           {0.004, "#0.##", "0"},
                                           {3, "#0.0#", "3,0"}}) {
        const QString format = QString::fromLatin1(c.format);
        EXPECT_EQ(Regional::Pattern_Number(c.value, format), QString::fromUtf8(c.text)) << c.format;
        EXPECT_EQ(Regional::Pattern_Number(c.value, format, plain), QString::fromUtf8(c.text)) << c.format;
    }
}

TEST(StockCodeExpression, ClassifiesAndSplitsMultiCodeExpressions)
{
    using StockCodeExpression::Parse_Multi;
    const QString invalid = QStringLiteral("Kodlama içinde geçersiz karakter");
    const QString complex = QStringLiteral("Karmaşık liste kullanılamaz. Sadece aralık veya liste");
    struct Case {
        const char* text;
        int type;
        QStringList nodes;
        QString message;
    };
    // Type 1 is a range, 2 a list, and 0 a single code or a rejected text, so only the error flag
    // tells those two apart. In a range or list the last node ends with a blank, as in "130 ". A
    // rejected text comes back whole as the one node. An empty text is no error.
    const std::vector<Case> cases{
        {"123", 0, {"123"}, {}},
        {"123-130", 1, {"123", "130 "}, {}},
        {"1,2,3", 2, {"1", "2", "3 "}, {}},
        {"1-2,3", 0, {"1-2,3"}, complex},
        {"123-125-130", 0, {"123-125-130"}, complex},
        {"123-124,130", 0, {"123-124,130"}, complex},
        {"1'2", 0, {"1'2"}, invalid},
        {"%", 0, {"%"}, invalid},
        {"12 3", 0, {"12 3"}, invalid},
        {"123;124", 0, {"123;124"}, invalid},
        {"Ş1", 0, {"Ş1"}, invalid},
        {"", 0, {""}, {}},
        {"A.1,b.2", 2, {"A.1", "b.2 "}, {}},
    };
    for (const Case& c : cases) {
        const auto r = Parse_Multi(QString::fromUtf8(c.text));
        EXPECT_EQ(r.type, c.type) << c.text;
        EXPECT_EQ(r.nodes, c.nodes) << c.text;
        EXPECT_EQ(r.error, !c.message.isEmpty()) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        // List_Bound is the last valid index, and Node answers "OUTOFRANGE" one past it: "1,2,3"
        // has bound 2, and Node 3 is out of range.
        EXPECT_EQ(StockCodeExpression::List_Bound(r), c.nodes.size() - 1) << c.text;
        EXPECT_EQ(StockCodeExpression::Node(r, int(c.nodes.size())), QStringLiteral("OUTOFRANGE")) << c.text;
    }
    const auto fresh = StockCodeExpression::Initial();
    // The starting state counts as an error until something has been parsed.
    EXPECT_TRUE(fresh.error);
    EXPECT_EQ(fresh.message, QStringLiteral("Stok aralığını kontrol ediniz."));
}

TEST(StockCodeExpression, SingleCodeLooksTheCodeUpUpToItsFirstDash)
{
    QStringList asked;
    // Stands in for the item lookup and records each code it is asked for; nullopt means the code
    // is unknown.
    const auto describe = [&](const QString& code) -> std::optional<QString> {
        asked << code;
        return code == QLatin1String("P1") ? std::optional<QString>(QStringLiteral("Pide")) : std::nullopt;
    };
    auto r = StockCodeExpression::Parse_Single(QStringLiteral("P1"), describe);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.boxText, QStringLiteral("P1-Pide"));
    EXPECT_EQ(r.nodes, QStringList{"P1"});
    EXPECT_EQ(r.message, QStringLiteral("Stok aralığını kontrol ediniz.")); // kept when found
    // Only "P1" is looked up; the text after the dash is not compared with the description, so
    // "Pidex" is no error. The earlier result is handed in as the state to go on from.
    r = StockCodeExpression::Parse_Single(QStringLiteral("P1-Pidex"), describe, r);
    EXPECT_FALSE(r.error);
    // The apostrophe reaches the lookup unchanged. The parse fails because the code is unknown,
    // not because of its characters as in Parse_Multi; the box then keeps only the part before the
    // dash, and the nodes shrink to one empty string.
    r = StockCodeExpression::Parse_Single(QStringLiteral("X'9-a"), describe, r);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.message, QStringLiteral("Tanımsız ürün kodu"));
    EXPECT_EQ(r.boxText, QStringLiteral("X'9"));
    EXPECT_EQ(r.nodes, QStringList{""});
    EXPECT_EQ(asked, (QStringList{"P1", "P1", "X'9"}));
}

#include "GridColumnFit.h"
#include "GridColumnFitter.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <numeric>

using GridColumnFit::Column;

TEST(GridColumnFit, ColumnsTakeTheirSharesAndWholeColumnsNeverLessThanTheirTexts)
{
    struct Case {
        const char* name;
        int available;
        std::vector<Column> columns;
        std::vector<int> widths;
    };
    const std::vector<Case> cases = {
        {"room for all", 1000, {{0.2, 50, true}, {0.5, 300, false}, {0.3, 90, true}}, {200, 500, 300}},
        // The date needs 150 of its 100: the text column gives the 50.
        {"a date wider than its share", 500, {{0.2, 150, true}, {0.5, 40, false}, {0.3, 90, true}}, {150, 200, 150}},
        // Two text columns give by what each can give (250 over the floor, 70 over its texts).
        {"two text columns give alike", 1000,
         {{0.1, 400, true}, {0.33, 500, false}, {0.13, 60, false}, {0.44, 20, true}},
         {400, 96, 64, 440}},
        // A text column gives down to its own texts when they are narrower than the floor.
        {"down to its texts", 260, {{0.5, 250, true}, {0.5, 30, false}}, {250, 30}},
        {"down to the floor", 300, {{0.5, 260, true}, {0.5, 400, false}}, {260, 80}},
        // A caption the text column must show whole holds it above the floor.
        {"down to its least", 300, {{0.5, 260, true}, {0.5, 400, false, 110}}, {260, 110}},
        // Nothing left to give: the grid scrolls, the amounts stay whole.
        {"wider than the grid", 200, {{0.5, 180, true}, {0.5, 170, true}}, {180, 170}},
        {"no width at all", 0, {{0.5, 40, true}, {0.5, 30, false}}, {40, 30}},
        // A short text column keeps its caption; an amount with room to spare gives instead.
        {"a short caption stays whole", 300, {{0.9, 50, true}, {0.1, 60, false}}, {240, 60}},
        // No shares: every column as wide as its texts.
        {"measured", 300, {{0, 120, false}, {0, 400, true}}, {120, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridColumnFit::Widths(c.available, c.columns), c.widths);
    }
}

TEST(GridColumnFit, TheTextColumnsGiveExactlyWhatIsMissing)
{
    // Whole columns wider than their shares, which do not divide evenly: the text columns make
    // room to the pixel, so the grid ends at its edge.
    const std::vector<Column> columns = {{0.15, 120, true}, {0.09, 70, true}, {0.25, 400, false},
                                         {0.13, 110, true}, {0.13, 110, true}, {0.25, 300, false}};
    for (int available : {640, 700, 733, 780}) {
        const std::vector<int> w = GridColumnFit::Widths(available, columns);
        EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0), available) << available;
        EXPECT_GE(w[0], 120);
        EXPECT_GE(w[1], 70);
        EXPECT_GE(w[3], 110);
        EXPECT_GE(w[4], 110);
    }
}

// A grid's date and amount columns keep their bold texts whole on one line at every width, and
// the widths follow each resize.
TEST(GridColumnFitter, WidthsFollowEveryResizeAndAmountsStayOnOneLine)
{
    QTableWidget grid(3, 3);
    grid.setHorizontalHeaderLabels({QStringLiteral("Tarih"), QStringLiteral("Açıklama"), QStringLiteral("Borçlu")});
    const QStringList dates{"16.12.2026", "16.12.2026", QString()};
    const QStringList amounts{"1.234,56", "0,00", "12.345.678,90"};
    for (int r = 0; r < 3; ++r) {
        grid.setItem(r, 0, new QTableWidgetItem(dates[r]));
        grid.setItem(r, 1, new QTableWidgetItem(QString(60, QLatin1Char('x'))));
        auto* amount = new QTableWidgetItem(amounts[r]);
        QFont bold = amount->font();
        bold.setBold(r == 2);
        amount->setFont(bold);
        grid.setItem(r, 2, amount);
    }
    GridColumnFitter* fitter = GridColumnFitter::Attach(&grid);
    EXPECT_EQ(GridColumnFitter::Attach(&grid), fitter);
    fitter->setColumns({{0.15, 0, true}, {0.7, 0, false}, {0.15, 0, true}});
    grid.show();
    fitter->Measure();
    EXPECT_FALSE(grid.wordWrap());
    int previousText = -1;
    for (int width : {1366, 1024, 600, 300}) {
        SCOPED_TRACE(width);
        grid.resize(width, 300);
        QApplication::processEvents();
        for (int r = 0; r < 3; ++r)
            for (int c : {0, 2})
                EXPECT_GE(grid.columnWidth(c), grid.sizeHintForIndex(grid.model()->index(r, c)).width()) << r << "," << c;
        for (int c : {0, 2})
            EXPECT_GE(grid.columnWidth(c), grid.horizontalHeader()->sectionSizeHint(c)) << c;
        // The statement gives way as the grid narrows.
        if (previousText >= 0)
            EXPECT_LT(grid.columnWidth(1), previousText);
        previousText = grid.columnWidth(1);
        if (width >= 600)
            EXPECT_LE(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), grid.viewport()->width());
    }
}

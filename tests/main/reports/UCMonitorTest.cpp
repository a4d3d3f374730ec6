/*
 * Drives the monitor window as a user would and checks what it shows and writes, then tests its
 * charts without a window. The fixture gives the window its own connection to the test database
 * and replaces the clock, the message box, the browser and the random source, so that a test can
 * read or steer them. Tests write their rows through db(), call open(), switch to a page and look
 * into its grid or chart. The chart tests build a Graph_Model from made-up entries and read the
 * axes, bars and pixels that MonitorCharts makes of it.
 */
#include "MonitorCharts.h"
#include "OrderRows.h"
#include "PravikContext.h"
#include "TestDatabase.h"
#include "UCListSelector.h"
#include "UCMonitor.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QValueAxis>
#include <QChart>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The fixture takes order dates and the window takes its clock from this one day, so the periods
// hold the same orders whenever the tests run.
const QDate kToday{2026, 6, 20};

class UCMonitorWindow : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // Adds warehouse 2 alone. The movement test also chooses 001, so the new database must
        // already hold warehouse 1.
        db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (2, 'Mutfak')"));
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                    "VALUES (11, 'S11', 'Şalgam', 0)"));
        // The window works on a second connection to the same database, so what a test writes
        // through db() reaches it by way of the database and not through shared state.
        ctx.DB_Connection = testDb().openAnother();
        ctx.Temp_Folder = temp.path() + QLatin1Char('/');
        ctx.Auto_Assigned_Account = 900;
        // Item 11 has unit 0, which needs an entry at index 0. Its format gives two decimals,
        // hence the 5,00 expected in the stock grid.
        ctx.Profile.Units.resize(1);
        ctx.Profile.Units[0].FORMAT = QStringLiteral("#0.00");
    }
    // The window goes first, as it was built on ctx and its connection, then the connection, and
    // the base class comes last. After a skipped SetUp both are empty and the resets do nothing.
    void TearDown() override
    {
        window.reset();
        ctx.DB_Connection.reset();
        NewDatabaseTest::TearDown();
    }
    // Builds and shows the window. Rows meant for its first page are written before this call.
    // Without an argument Open_Browser stays empty, so only a test that passes a browser may open
    // a map.
    void open(std::function<ModuleWindows::ChromeResult(const QString&)> browser = {})
    {
        UCMonitor::Services s;
        s.Today = [] { return kToday; };
        s.Show_Message = [this](const QString& text) { messages << text; };
        s.Open_Browser = std::move(browser);
        s.Random = [] { return 0.25; };
        window = std::make_unique<UCMonitor>(ctx, s);
        window->resize(1000, 700);
        window->show();
        window->BuildControls();
        // Lets the pending show and layout events run, so that sizes and positions are final
        // before a test reads them.
        QApplication::processEvents();
    }
    // Writes an order with one line of item 11. A courier of 0 means that none is chosen.
    void order(long sequence, int daysAgo, int status, long courier, int amount)
    {
        Order_Row o;
        o.sequence = sequence;
        o.day = kToday.addDays(-daysAgo);
        o.status = status;
        o.courier = courier;
        o.lines = {{11, Money::fromInt(amount), Money()}};
        Write_Order_Row(db(), o);
    }
    // Counts all fiche headers. SetUp writes none, so the number is what the window has stored.
    long fiches() { return long(db().scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")).toLongLong()); }

    QTemporaryDir temp;
    PravikContext ctx;
    // Declared after ctx, which it is built on, because members are destroyed in reverse order.
    std::unique_ptr<UCMonitor> window;
    QStringList messages;
};

TEST_P(UCMonitorWindow, TheLargestCountReachesThePlotTop)
{
    // The largest count and the largest amount lie on different days: two orders of 10 today, and
    // one of 90 two days before. The count scale must then end at 2, untouched by the 90.
    order(1, 0, 8, 0, 10);
    order(2, 0, 8, 0, 10);
    order(3, 2, 8, 0, 90);
    open();
    window->isButton1_Click(0);
    QApplication::processEvents();
    QChart* chart = window->dailyChart();
    const auto series = chart->series();
    ASSERT_FALSE(series.isEmpty());
    const Graph_Model& m = window->graph(0);
    EXPECT_EQ(m.c, 2);
    const QRectF plot = chart->plotArea();
    // In a chart not yet laid out, top and bottom would nearly meet and the two position checks
    // could pass for nothing.
    ASSERT_GT(plot.height(), 10);
    // Of the seven days numbered 0 to 6, today is 6. Its count equals the end of the scale, so the
    // point must lie on the upper edge of the plot, within half a pixel.
    EXPECT_NEAR(chart->mapToPosition(QPointF(6, double(m.c)), series.front()).y(), plot.top(), 0.5);
    EXPECT_NEAR(chart->mapToPosition(QPointF(0, 0), series.front()).y(), plot.bottom(), 0.5);
    EXPECT_EQ(window->orderPeriodButton(0)->text(), QStringLiteral("Son 7 gün"));
}

TEST_P(UCMonitorWindow, RefusedMovementShowsItsReasonAndWritesNothing)
{
    open();
    window->SwitchReport(2);
    QTableWidget* grid = window->stockGrid();
    // Finds the item by the key kept in the first cell's user data, not by its text. Rows without
    // a first cell are passed over, and a miss leaves -1, which the assertion below catches.
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->data(Qt::UserRole).toLongLong() == 11)
            row = r;
    ASSERT_GE(row, 1);
    window->Open_Movement(row);
    ASSERT_FALSE(window->movementPanel()->isHidden());
    struct Case { int type; const char* w1; const char* w2; const char* quantity; const char* message; };
    // Text that is no number, zero and a negative number get the same refusal, for an entry and
    // for an exit. The last case has a good quantity, but a transfer may not go from a warehouse
    // to itself.
    const Case cases[] = {{0, "001", "001", "abc", "Miktar sıfırdan büyük bir sayı olmalıdır."},
                          {0, "001", "001", "0", "Miktar sıfırdan büyük bir sayı olmalıdır."},
                          {1, "001", "001", "-3", "Miktar sıfırdan büyük bir sayı olmalıdır."},
                          {2, "002", "002", "5", "Giriş ve çıkış deposu aynı olamaz."}};
    for (const Case& c : cases) {
        // Cleared for each case, so that the comparison proves exactly one message per attempt.
        messages.clear();
        window->isButton3_Click(c.type);
        window->warehouse1()->setValue(QString::fromLatin1(c.w1));
        window->warehouse2()->setValue(QString::fromLatin1(c.w2));
        window->quantityBox()->setText(QString::fromUtf8(c.quantity));
        window->isButton4_Click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.quantity;
    }
    EXPECT_EQ(fiches(), 0);

    // The same panel, still open after the refusals, now takes a valid transfer. It closes only
    // when the movement has been stored.
    window->isButton3_Click(2);
    window->warehouse1()->setValue(QStringLiteral("001"));
    window->warehouse2()->setValue(QStringLiteral("002"));
    window->quantityBox()->setText(QStringLiteral("5"));
    window->isButton4_Click();
    // One fiche and not two: a transfer is a single header for both warehouses.
    EXPECT_EQ(fiches(), 1);
    EXPECT_TRUE(window->movementPanel()->isHidden());
    // The grid shows the transfer: warehouse 1 in 5, warehouse 2 out 5.
    EXPECT_EQ(grid->item(row, 2)->text(), QStringLiteral("5,00"));
    // Warehouse 2 had no stock, so 5 out leaves 0 - 5 = -5. A movement may take the stock below
    // zero.
    EXPECT_EQ(grid->item(row, 6)->text(), QStringLiteral("5,00"));
    EXPECT_EQ(grid->item(row, 7)->text(), QStringLiteral("-5,00"));
}

TEST_P(UCMonitorWindow, StockPageSkipsAnItemDeletedSinceTheListWasLoaded)
{
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                "VALUES (12, 'S12', 'Ayran', 0)"));
    open();
    // Switches to the stock page again on each call, so the count reflects the page as it is drawn
    // then, and returns how many rows carry the item.
    const auto rowsOf = [this](long item) {
        window->SwitchReport(2);
        int n = 0;
        for (int r = 0; r < window->stockGrid()->rowCount(); ++r)
            if (auto* c = window->stockGrid()->item(r, 0); c && c->data(Qt::UserRole).toLongLong() == item)
                ++n;
        return n;
    };
    // Shows that the item was listed to begin with; otherwise the 0 after the delete would prove
    // nothing.
    EXPECT_EQ(rowsOf(12), 1);
    db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = 12"));
    EXPECT_EQ(rowsOf(12), 0);
    EXPECT_EQ(rowsOf(11), 1);
}

TEST_P(UCMonitorWindow, MapLinkHandsTheEncodedNameToTheBrowser)
{
    // The name holds a blank, an ampersand and Turkish letters, all of which need encoding in a
    // link. The second courier's position of 0, 0 counts as unknown.
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Last_Location_Lat, "
                                "EMP_Last_Location_Lon) VALUES (5, 'Ali & Şükrü Öz', 1, 41.5, 29.25), "
                                "(6, 'Yersiz', 1, 0, 0)"));
    order(1, 0, 8, 5, 10);
    QStringList opened;
    auto result = ModuleWindows::ChromeResult::Closed;
    // The function refers to result, so changing that variable later changes the browser's answer.
    // It uses locals of this test while the window lives on until TearDown, so nothing may open a
    // map after the test body ends.
    open([&](const QString& url) {
        opened << url;
        return result;
    });
    window->SwitchReport(1);
    QTableWidget* grid = window->courierGrid();
    int courierRow = -1, placeless = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)) {
            const long e = long(grid->item(r, 1)->data(Qt::UserRole).toLongLong());
            // Keeps the first row found for each courier, should the key appear in several.
            if (e == 5 && courierRow < 0)
                courierRow = r;
            if (e == 6 && placeless < 0)
                placeless = r;
        }
    ASSERT_GE(courierRow, 0);
    window->Open_Map(placeless);
    EXPECT_TRUE(opened.isEmpty());
    window->Open_Map(courierRow);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(opened[0].contains(QLatin1Char(' ')));
    // An ampersand left as it is would end the parameter after "Ali ", so the full name comes back
    // only if it was encoded.
    EXPECT_EQ(QUrlQuery(QUrl(opened[0])).queryItemValue(QStringLiteral("capt"), QUrl::FullyDecoded),
              QStringLiteral("Ali & Şükrü Öz"));
    EXPECT_TRUE(messages.isEmpty());

    result = ModuleWindows::ChromeResult::NotInstalled;
    window->Open_Map(courierRow);
    EXPECT_EQ(messages, QStringList{ModuleWindows::Chrome_Error_Text(ModuleWindows::ChromeResult::NotInstalled)});
}

TEST_P(UCMonitorWindow, EveryCourierBarShowsItsCouriersName)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (5, 'Ali Veli', 1), "
                                "(6, 'Yersiz', 1)"));
    order(1, 0, 8, 5, 10); // Ali's bar is all green, Yersiz has none
    order(2, 0, 1, 0, 10);
    open();
    window->SwitchReport(1);
    QTableWidget* grid = window->courierGrid();
    QApplication::processEvents();
    const QImage shown = grid->viewport()->grab().toImage();
    // A cell shows its name when some of its pixels are dark: the bar's colours are all light.
    const auto darkIn = [&](const QRect& cell) {
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                    return true;
            }
        return false;
    };
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* cell = grid->item(r, 2);
        if (!cell || cell->text().trimmed().isEmpty())
            continue;
        names << cell->text().trimmed();
        // The cell's rectangle is cut to the picture, since pixels outside it cannot be read. A
        // row scrolled out of view gives an empty rectangle and fails here instead of passing
        // unseen.
        const QRect area = grid->visualRect(grid->model()->index(r, 2)).intersected(shown.rect());
        ASSERT_FALSE(area.isEmpty()) << r;
        EXPECT_TRUE(darkIn(area)) << cell->text().toStdString();
    }
    // Couriers come first, then the row for orders without a courier and the total. Yersiz is
    // listed although he has no order.
    EXPECT_EQ(names, (QStringList{"Ali Veli", "Yersiz", "Teslimatçı Seçilmedi", "TOPLAM"}));
}

ORDOLIN_ENGINE_TESTS(UCMonitorWindow);

// Makes n entries whose counts rise from 0 to n - 1 while the amounts fall from 100, so the two
// largest values stand at opposite ends and a mix-up of the scales shows. With a step of 1 and
// more than 14 entries the limit passed on is 14, else it is n.
Graph_Model model(int n, int step)
{
    std::vector<Graph_Entry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        entries[size_t(i)].label = QStringLiteral("G%1").arg(i);
        entries[size_t(i)].count = i;
        entries[size_t(i)].amount = Money::fromInt(100 - i);
    }
    return Graph_Model::From_Entries(std::move(entries), n > 14 && step == 1 ? 14 : n, step);
}

TEST(MonitorCharts, DailyDatesEveryKthDayAndBothScales)
{
    struct Case { int n; int k; int labels; };
    // Dates are thinned out by the step, 30 days at every second one giving 15 labels, while the
    // series below must still hold a point for each of the n days.
    for (const Case& c : {Case{7, 1, 7}, Case{30, 2, 15}, Case{60, 3, 20}}) {
        std::unique_ptr<QChart> chart(MonitorCharts::Daily_Chart(model(c.n, c.k)));
        const auto dates = chart->axes(Qt::Horizontal);
        ASSERT_EQ(dates.size(), 1);
        EXPECT_EQ(static_cast<QCategoryAxis*>(dates.front())->count(), c.labels) << c.n;
        const auto scales = chart->axes(Qt::Vertical);
        ASSERT_EQ(scales.size(), 2);
        EXPECT_EQ(static_cast<QValueAxis*>(scales[0])->max(), c.n - 1);
        EXPECT_EQ(static_cast<QValueAxis*>(scales[1])->max(), 100);
        for (QAbstractSeries* s : chart->series())
            EXPECT_EQ(static_cast<QXYSeries*>(s)->count(), c.n);
    }
}

TEST(MonitorCharts, PairGraphScalesEachSetToItsLargest)
{
    std::unique_ptr<QChart> chart(MonitorCharts::Pair_Chart(model(20, 1)));
    ASSERT_EQ(chart->series().size(), 1);
    const auto sets = static_cast<QBarSeries*>(chart->series().front())->barSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0]->count(), 14);
    // The largest count, 19, belongs to an entry beyond the 14 shown. Scaling to the shown ones
    // alone would make this bar 1.0 instead of 13/19.
    EXPECT_DOUBLE_EQ(sets[0]->at(13), 13.0 / 19.0); // counts over all 20
    EXPECT_DOUBLE_EQ(sets[1]->at(0), 1.0);
    const auto categories = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).front())->categories();
    // Three lines a column, whole: a cut label read "AYRAN 7..."; a name is no markup.
    EXPECT_EQ(categories.front(), QStringLiteral("G0<br>0<br>100"));
    EXPECT_FALSE(chart->axes(Qt::Horizontal).front()->truncateLabels());
    // The largest bars stand below the frame.
    EXPECT_GT(static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front())->max(), 1.0);
    std::vector<Graph_Entry> marked(1);
    // A label with markup characters must come out escaped, because the lines of a category are
    // joined with br tags and it would otherwise be read as markup itself.
    marked[0].label = QStringLiteral("<b>A&B");
    marked[0].count = 1;
    std::unique_ptr<QChart> escaped(MonitorCharts::Pair_Chart(Graph_Model::From_Entries(marked, 14, 1)));
    EXPECT_TRUE(static_cast<QBarCategoryAxis*>(escaped->axes(Qt::Horizontal).front())
                    ->categories()
                    .front()
                    .startsWith(QStringLiteral("&lt;b&gt;A&amp;B<br>1<br>")));
}

TEST(MonitorCharts, ACourierBarWithOrdersIsNeverBlank)
{
    // One order in 10000 scaled to 196 is about 0.02, which would round to nothing, yet some
    // colour must remain at the left end of the bar.
    for (long total : {1L, 10L, 10000L}) {
        const QImage picture =
            MonitorCharts::Courier_Bar_Picture(Courier_Bar::Scale(total, 0, 1, 0, 196), QSize(200, 24)).toImage();
        EXPECT_NE(picture.pixelColor(2, 12), QColor(Qt::white)) << total;
    }
    const QImage empty = MonitorCharts::Courier_Bar_Picture(Courier_Bar::Scale(10, 0, 0, 0, 196), QSize(200, 24)).toImage();
    // The counterpart: with no orders the same pixel is white, so the check above does not merely
    // see a frame or background.
    EXPECT_EQ(empty.pixelColor(2, 12), QColor(Qt::white));
}

} // namespace

// The count and amount axes are marked on whole numbers only, at most five steps, from 0.
TEST(MonitorCharts, TheAxesMarkWholeNumbersOnly)
{
    struct Case {
        long c;
        long step;
    };
    // Steps run 1, 2, 5, 10, 20 and so on, and the smallest that needs no more than five is taken.
    // For 10 that is 2, but 11 would need 5.5 steps of 2 and so moves on to 5; likewise 1001
    // passes 200 and takes 500.
    for (const Case& k : {Case{1, 1}, Case{3, 1}, Case{5, 1}, Case{6, 2}, Case{10, 2}, Case{11, 5}, Case{25, 5},
                          Case{26, 10}, Case{99, 20}, Case{1000, 200}, Case{1001, 500}}) {
        SCOPED_TRACE(k.c);
        Graph_Model m;
        m.c = k.c;
        EXPECT_EQ(m.Count_Step(), k.step);
    }
    // A largest count of 3: marks 0, 1, 2, 3, never "0 1 2 2 3".
    std::unique_ptr<QChart> chart(MonitorCharts::Daily_Chart(model(4, 1)));
    const auto scales = chart->axes(Qt::Vertical);
    ASSERT_EQ(scales.size(), 2);
    const auto* counts = static_cast<QValueAxis*>(scales[0]);
    EXPECT_EQ(counts->max(), 3);
    // Dynamic ticks are set from the anchor at a fixed interval. Dividing 0 to 3 evenly among five
    // marks would put them 0.75 apart, and rounding would then repeat a number.
    EXPECT_EQ(counts->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(counts->tickAnchor(), 0);
    EXPECT_EQ(counts->tickInterval(), 1);
    // Amounts up to 100: marks every 20, none written twice.
    const auto* amounts = static_cast<QValueAxis*>(scales[1]);
    EXPECT_EQ(amounts->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(amounts->tickInterval(), 20);
    // No orders at all: the unit scales are marked 0 and 1 only.
    Graph_Model none = Graph_Model::From_Entries({}, 7, 1);
    EXPECT_EQ(none.Count_Step(), 1);
    EXPECT_EQ(none.Amount_Step(), 1);
}

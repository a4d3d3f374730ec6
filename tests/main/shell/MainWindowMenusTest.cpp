/*
 * Checks that the main window's menus, panel headers and sub-menu buttons lead where they should,
 * from the plain button table up to real clicks that open windows. Most tests write rows through
 * db(), call login() and then open(), click, and read the result from the lists, the date ranges
 * or the windows that appeared. One long test compares a table of expected entries with what the
 * window holds, in the front office and in the console. The PdfViewer tests need no window: they
 * feed desktop entries to the parser and the search. Dates count from the fixture's fixed clock,
 * except where the code under test uses the real day.
 */
#include "FormBackup.h"
#include "FormMDispatchCreate.h"
#include "UCMassDispatchs.h"
#include "FormDesigner.h"
#include "FormImport1.h"
#include "FormImport2.h"
#include "FormImport3.h"
#include "FormImport4.h"
#include "FormInvoice.h"
#include "FormCIDMain.h"
#include "PdfViewer.h"
#include "FormPrintPreview.h"
#include "FormProduction.h"
#include "FormScheduler.h"
#include "FormSendMessage.h"
#include "FormSketch.h"
#include "FormSplash.h"
#include "JournalVoucher.h"
#include "MainWindowFixture.h"
#include "ReportCatalogue.h"
#include "ReportTree.h"
#include "ReportWorkers.h"
#include "ScreenFit.h"
#include "SettingsHost.h"
#include "StockListLogic.h"
#include "UCCaseEdit.h"
#include "UCCaseList.h"
#include "UCListSelector.h"
#include "UCCustomerList.h"
#include "UCDateRange.h"
#include "UCRegionDefinations.h"
#include "UCReports.h"
#include "UCRouter.h"
#include "UCSettings.h"
#include "UCEmployeeDefinations.h"
#include "UCOrderList.h"
#include "UCOrderEdit.h"
#include "UCStockList.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <map>
#include <memory>
#include <set>

using namespace MainWindowLogic;

namespace {

// Adds writers for customers, stock fiches and cash vouchers, and readers of what the open window
// lists. The readers go through window, so they need open() to have run.
class MainWindowMenus : public MainWindowDb
{
protected:
    // The code and name come from the sequence (101 gives M101 and Müşteri 101), and both totals
    // are zero, so the last order date is what sets these customers apart.
    void customerWithLastOrder(long sequence, const QDate& lastOrder)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Record_Type, CST_Last_Action_Date, CST_Total_Debit, CST_Total_Credit) "
                                    "VALUES (?, ?, ?, '.001', 0, ?, 0, 0)"),
                     {qlonglong(sequence), QStringLiteral("M%1").arg(sequence), QStringLiteral("Müşteri %1").arg(sequence),
                      db().dialect().bindDate(lastOrder)});
    }
    void stockFiche(long key, const QDate& day)
    {
        // The fiche is stamped at noon, well inside its day, so a range of whole days takes it in
        // by its date alone.
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                                    "STH_Inlet_WareHouse, STH_Outlet_WareHouse, STH_WayBill_Number, STH_Invoice_Number, "
                                    "STH_Grand_Total, STH_Source_Order, STH_Voucher_Sequence) "
                                    "VALUES (?, 1, 0, ?, 0, 1, '', '', 0, 0, 0)"),
                     {qlonglong(key), db().dialect().bindDateTime(QDateTime(day, QTime(12, 0)))});
    }
    // A one-line voucher of a cash box (0 the central box).
    void caseLine(long voucher, const QDate& day, long box, Money debit, Money credit, const char* statement)
    {
        JournalVoucher::Head head;
        head.Sequence = voucher;
        head.Date = db().dialect().bindDate(day);
        head.Voucher_Type = QStringLiteral("CASE_DEBIT");
        JournalVoucher::Line l;
        l.Account = QStringLiteral("100");
        l.Debit = debit;
        l.Credit = credit;
        l.Statement = QString::fromUtf8(statement);
        // The cash box is recorded as the line's relevant employee, so an employee's box carries
        // that employee's sequence and the central box carries 0.
        l.Relevant_Type = QStringLiteral("EMPLOYEE");
        l.Relevant_ID = box;
        JournalVoucher::Write(db(), head, {l});
    }
    std::set<long> customersListed() const
    {
        // A set drops the order of the rows, so the tests using it ask who is listed and not
        // where.
        std::set<long> out;
        for (const auto& r : window->customerList()->logic().Rows)
            out.insert(r.Sequence);
        return out;
    }
    std::vector<long> fichesListed() const
    {
        // Keeps the order of the rows, which callers compare too: the newest fiche is expected
        // first.
        std::vector<long> out;
        for (const auto& r : window->stockList()->logic().Rows())
            out.push_back(r.Key);
        return out;
    }
    // Closes the windows the entries opened, so that the next entry's window is its own.
    void closeOpenedWindows()
    {
        // Just the visible windows other than the main one are closed; topLevelWidgets() hands out
        // its own list, so closing does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible())
                w->close();
        // A window that deletes itself on close does so through a deferred delete, which waits for
        // an event loop. No loop runs here, so the events are sent by hand and the window is gone
        // before the next search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static inline const QDate kToday{2024, 3, 5}; // the window's clock (MainWindowDb::open)
};

// A window of this kind that the main window opened and shows.
template <class Window>
Window* shownWindowOf(const FormCIDMain& w)
{
    // The search goes through children at any depth, so a window is found only when the main
    // window is among its parents. Hidden ones are passed over, since a closed window may still
    // exist. With several shown, the first is returned.
    for (Window* f : w.findChildren<Window*>())
        if (f->isVisible())
            return f;
    return nullptr;
}

// The marker beside a sub-menu button: drawn pixels in its icon.
bool carriesMarker(const QPushButton* button)
{
    // A button without an icon gives an empty image of height 0, so the loops do not run and the
    // answer is false. A fully transparent icon counts as no marker as well.
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Some font of the system draws the character (else Qt draws an empty box for it).
bool someFontDraws(char32_t c)
{
    // The family list is read once and kept for later calls, because this is asked for single
    // characters in a loop.
    static const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (QFontMetrics(QFont(family)).inFontUcs4(c))
            return true;
    return false;
}

// Every menu entry by its path ("Veri/Veri aktarımı (İçeri)/..."), separators left out.
void collectMenuEntries(const QList<QAction*>& actions, const QString& prefix, std::map<QString, QAction*>& out)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        // The path grows by one caption per level: Veri, then Veri/Veri aktarımı (Dışarı), then
        // the entry below it. The captions are therefore part of the key, and a renamed entry
        // shows up as another path.
        const QString path = prefix.isEmpty() ? a->text() : prefix + QLatin1Char('/') + a->text();
        // A menu that holds others is not recorded itself, only the entries at the ends. Hidden
        // and greyed ones are taken too, since the caller judges their state.
        if (a->menu())
            collectMenuEntries(a->menu()->actions(), path, out);
        else
            out[path] = a;
    }
}

} // namespace

// ---- The sub-menus without a window ----

TEST(MainWindowSubMenuTable, ButtonsByPanelModeAndRights)
{
    // The table is asked directly here, with no window and no database. The same inputs are then
    // changed step by step, so later checks build on the mode and rights set before them.
    Panel_Inputs in;
    in.Rights = ModuleRights::Decode_Rights(QStringLiteral("1111111111111111"));
    auto captions = [&in](int panel) {
        QStringList out;
        // Each button becomes caption:index>target with its state behind it, so a greyed button 6
        // with target 6 ends in :6>6 greyed. Comparing these texts checks five properties at once.
        for (const Sub_Menu_Button& b : Sub_Menu(panel, in))
            out << QStringLiteral("%1:%2>%3%4%5").arg(b.caption.trimmed()).arg(b.index).arg(b.target)
                       .arg(b.shown ? QString() : QStringLiteral(" hidden"))
                       .arg(b.enabled ? QString() : QStringLiteral(" greyed"));
        return out;
    };
    // These two panels have no sub-menu buttons at all.
    EXPECT_TRUE(Sub_Menu(Calls, in).empty());
    EXPECT_TRUE(Sub_Menu(Reports, in).empty());
    // The index and the target are separate things. The waybill button has index 4 and target 0,
    // the invoice button index 5 and target 1, which are the wizard modes checked against the real
    // window further down.
    EXPECT_EQ(captions(Stock), (QStringList{QStringLiteral("Bugün:0>0"), QStringLiteral("Son 2 gün:1>1"),
                                            QStringLiteral("Son 7 gün:2>2"), QStringLiteral("Son 30 gün:3>3"),
                                            QStringLiteral("İrsaliye Dökümü:4>0"),
                                            QStringLiteral("Fatura Dökümü:5>1"),
                                            QStringLiteral("Üretim Fişi Oluştur:6>6")}));
    for (const Sub_Menu_Button& b : Sub_Menu(MassDispatch, in))
        EXPECT_TRUE(b.enabled) << b.index;
    for (const Sub_Menu_Button& b : Sub_Menu(Cash, in))
        EXPECT_TRUE(b.enabled) << b.index;
    // The settings buttons choose their pages; the mode shows the lounges or the dispatch groups.
    struct Case {
        bool console, massDispatch;
        QStringList buttons;
    };
    // Caption, button index and page number again differ: button 0 leads to page 5 and button 7 to
    // page 4. A hidden button keeps its place in the list, so the indexes of those after it do not
    // move.
    const Case cases[] = {
        {false, false,
         {"Ürün ve Hizmet Tanımları:0>5", "Çalışanlar ve Araçlar:1>0", "Ambar ve Depo Tanımları:2>6",
          "Salon ve Masa Tanımları:3>3 hidden", "Bölgeler ve Müşt.Kategorileri:4>1", "Ürün/Hizmet Departmanları:5>2",
          "Toplu Sevkiyat Grupları:6>7 hidden", "Ayarlar ve Tercihler:7>4"}},
        {true, true,
         {"Ürün ve Hizmet Tanımları:0>5", "Çalışanlar ve Araçlar:1>0", "Ambar ve Depo Tanımları:2>6",
          "Salon ve Masa Tanımları:3>3", "Bölgeler ve Müşt.Kategorileri:4>1", "Ürün/Hizmet Departmanları:5>2",
          "Toplu Sevkiyat Grupları:6>7", "Ayarlar ve Tercihler:7>4"}},
    };
    for (const Case& c : cases) {
        in.Console = c.console;
        in.MassDispatch_Mode = c.massDispatch;
        EXPECT_EQ(captions(Settings), c.buttons) << c.console;
    }
    // The accounts panel's two helpers follow their menu entries: rights and mode.
    in.Console = false;
    // One right alone is granted, the sixth digit. The account note and the bulk messages stay
    // usable with it, while the periodic orders need more and are greyed.
    in.Rights = ModuleRights::Decode_Rights(QStringLiteral("0000010000000000"));
    // mid(3) skips the three buttons for silent customers. The fourth in the list already has
    // index 4, because index 3 is not used in this panel.
    EXPECT_EQ(captions(Customers).mid(3), (QStringList{QStringLiteral("Hesap Pusulası:4>4"),
                                                       QStringLiteral("Toplu SMS ve E-Posta:5>5"),
                                                       QStringLiteral("Çizelgeli Siparişler:6>6 greyed")}));
    // The console hides the last button on top of the greying, so both words appear.
    in.Console = true;
    EXPECT_EQ(captions(Customers).last(), QStringLiteral("Çizelgeli Siparişler:6>6 hidden greyed"));

    // Period ranges end today and reach back 0, 1, 6 and 29 days.
    const QDate today(2024, 3, 1);
    EXPECT_EQ(Period_Range(0, today), (DateRangeLogic::Range{today, today}));
    // Six days back from 1 March 2024 crosses 29 February and lands on 24 February, so the range
    // holds seven days with today included.
    EXPECT_EQ(Period_Range(2, today), (DateRangeLogic::Range{QDate(2024, 2, 24), today}));
    EXPECT_EQ(Period_Range(3, today), (DateRangeLogic::Range{QDate(2024, 2, 1), today})); // 2024 is a leap year
    // An index past the four periods gives a range without valid dates.
    EXPECT_FALSE(Period_Range(4, today).min.isValid());

    // The first open panel before the settings is the start panel.
    Panel_Set dispatchOnly{};
    dispatchOnly[MassDispatch] = true;
    dispatchOnly[Settings] = true;
    // Settings is open too but does not win. Once Reports is opened it comes before the dispatch
    // panel, and with nothing open the answer falls back to Calls.
    EXPECT_EQ(Start_Panel(dispatchOnly), MassDispatch);
    dispatchOnly[Reports] = true;
    EXPECT_EQ(Start_Panel(dispatchOnly), Reports);
    EXPECT_EQ(Start_Panel(Panel_Set{}), Calls);
}

// ---- One test per panel ----

TEST_P(MainWindowMenus, OrdersPeriodsListTheirPeriodAndMarkTheButton)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    // Opened as if period 0 was clicked.
    EXPECT_TRUE(carriesMarker(w.subMenuButton(Orders, 0)));
    std::vector<int> periods;
    // The hook is replaced after the window opened, so the period chosen at opening is not in the
    // list and the recorded values are those of the six clicks.
    w.listHooks().Select_Period = [&](int p) { periods.push_back(p); };
    for (int p = 0; p < 6; ++p) {
        QPushButton* b = w.subMenuButton(Orders, p);
        ASSERT_NE(b, nullptr);
        b->click();
        // All six buttons are looked at after a click, which shows that the marker and the colour
        // leave the old button as well as reach the new one.
        for (int other = 0; other < 6; ++other) {
            QPushButton* o = w.subMenuButton(Orders, other);
            EXPECT_EQ(carriesMarker(o), other == p) << p << " " << other;
            EXPECT_TRUE(o->styleSheet().contains(other == p ? QLatin1String("#8080FF") : QLatin1String("#404040")));
        }
    }
    // The button index is passed on unchanged as the period number, once per click and in the
    // order of the clicks.
    EXPECT_EQ(periods, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// Five fiches at 0, 1, 6, 24 and 40 days back are matched against the four period buttons, then
// against the wizards and the range's own day button.
TEST_P(MainWindowMenus, StockPeriodsAndTheRangeListTheirFiches)
{
    stockFiche(1, kToday);
    stockFiche(2, kToday.addDays(-1));
    stockFiche(3, kToday.addDays(-6));
    stockFiche(4, kToday.addDays(-24));
    stockFiche(5, kToday.addDays(-40));
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_NE(w.stockList(), nullptr);
    // The first activation lists today's fiches, as the first button does.
    EXPECT_EQ(fichesListed(), std::vector<long>{1});
    EXPECT_TRUE(carriesMarker(w.subMenuButton(Stock, 0)));
    ASSERT_TRUE(w.Select_Panel(Stock));
    struct Case {
        int button;
        int daysBack;
        std::vector<long> fiches;
    };
    // Read as button, days back, fiches. Button 3 reaches 29 days back, so the fiche at 24 days is
    // listed and the one at 40 days is not. Button 0 comes last, which leaves the range on today
    // for the steps below.
    const Case cases[] = {{1, 1, {1, 2}}, {2, 6, {1, 2, 3}}, {3, 29, {1, 2, 3, 4}}, {0, 0, {1}}};
    UCDateRange* range = w.periodRange(Stock);
    ASSERT_NE(range, nullptr);
    for (const Case& c : cases) {
        w.subMenuButton(Stock, c.button)->click();
        EXPECT_EQ(range->Min(), kToday.addDays(-c.daysBack)) << c.button;
        EXPECT_EQ(range->Max(), kToday);
        EXPECT_EQ(fichesListed(), c.fiches) << c.button;
        EXPECT_TRUE(w.subMenuButton(Stock, c.button)->styleSheet().contains(QLatin1String("#8080FF")));
    }
    // The waybill and invoice entries open the wizard of their mode. The production window is offered.
    const char* captions[] = {"İrsaliye Dökümü", "Fatura Dökümü"};
    // Buttons 4 and 5 are the wizard's modes 0 and 1, hence b - 4 for both the caption and the
    // mode.
    for (int b : {4, 5}) {
        ASSERT_TRUE(w.subMenuButton(Stock, b)->isEnabled()) << b;
        w.subMenuButton(Stock, b)->click();
        const FormInvoice* wizard = shownWindowOf<FormInvoice>(w);
        ASSERT_NE(wizard, nullptr) << b;
        EXPECT_EQ(wizard->windowTitle(), QString::fromUtf8(captions[b - 4]));
        EXPECT_EQ(wizard->mode(), b - 4);
        // Deleted at once, or the search in the next round could find this wizard again instead of
        // the new one.
        delete wizard;
    }
    EXPECT_TRUE(w.subMenuButton(Stock, 6)->isEnabled());
    // The range's own buttons list their range; the marker leaves the periods.
    range->Click_Button(DateRangeLogic::Day_Back);
    EXPECT_EQ(range->Min(), kToday.addDays(-1));
    EXPECT_EQ(fichesListed(), std::vector<long>{2});
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE(carriesMarker(w.subMenuButton(Stock, b))) << b;
    // The production window's call with an index past the buttons does nothing.
    w.isbSelStock_Click(7);
    EXPECT_EQ(fichesListed(), std::vector<long>{2});
    EXPECT_EQ(range->Min(), kToday.addDays(-1));
}

// Fiches are written while the panel is out of sight, and the panel has to show them on its
// return, first with a period chosen and then with a range the user moved.
TEST_P(MainWindowMenus, TheStockPanelListsItsPeriodAgainWhenItOpens)
{
    stockFiche(1, kToday);
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_NE(w.stockList(), nullptr);
    ASSERT_TRUE(w.Select_Panel(Stock));
    ASSERT_EQ(fichesListed(), std::vector<long>{1});
    // A row is selected before leaving, so the panel is listed again with a selection standing.
    w.stockList()->logic().Select(0);

    // Written while another panel was shown (production, another workstation).
    ASSERT_TRUE(w.Select_Panel(Orders));
    // One fiche falls on today and one on yesterday. Since the period is still today, only fiche 2
    // may join the list.
    stockFiche(2, kToday);
    stockFiche(3, kToday.addDays(-1));
    ASSERT_TRUE(w.Select_Panel(Stock));
    EXPECT_EQ(fichesListed(), (std::vector<long>{2, 1})); // newest first
    EXPECT_TRUE(carriesMarker(w.subMenuButton(Stock, 0)));
    EXPECT_EQ(w.periodRange(Stock)->Min(), kToday);

    // A range of the user's own is listed again as it stands.
    w.periodRange(Stock)->Click_Button(DateRangeLogic::Day_Back);
    // The step back moves the range to yesterday, where fiche 3 has been waiting unlisted.
    ASSERT_EQ(fichesListed(), std::vector<long>{3});
    ASSERT_TRUE(w.Select_Panel(Orders));
    stockFiche(4, kToday.addDays(-1));
    ASSERT_TRUE(w.Select_Panel(Stock));
    // The range must not jump back to today when the panel opens again: it stays on yesterday, and
    // the new fiche 4 joins 3 there.
    EXPECT_EQ(w.periodRange(Stock)->Min(), kToday.addDays(-1));
    EXPECT_EQ(fichesListed(), (std::vector<long>{4, 3}));
}

// Opens the panel by clicking its header, the way a user does, instead of calling Select_Panel.
TEST_P(MainWindowMenus, DispatchPanelOpensWithItsButtons)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    QPushButton* header = w.panelHeader(MassDispatch);
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(header->isEnabled());
    header->click();
    EXPECT_EQ(w.currentPanel(), MassDispatch);
    ASSERT_NE(w.massDispatchs(), nullptr);
    EXPECT_EQ(w.detailPage(MassDispatch), w.massDispatchs());
    ASSERT_NE(w.periodRange(MassDispatch), nullptr);
    EXPECT_TRUE(w.periodRange(MassDispatch)->Enabled());
    for (int b = 0; b < 4; ++b) {
        ASSERT_NE(w.subMenuButton(MassDispatch, b), nullptr);
        EXPECT_TRUE(w.subMenuButton(MassDispatch, b)->isEnabled()) << b;
    }
    // Asking past the last button gives null, which marks the panel as having four buttons and no
    // more.
    EXPECT_EQ(w.subMenuButton(MassDispatch, 4), nullptr);
}

// Panel 6 to a new dispatch through both pages of its window, and back to its row in the list.
TEST_P(MainWindowMenus, ADispatchMadeFromPanelSixShowsInItsList)
{
    // An item, a dispatch group and an order in that group are the least the window needs to make
    // a dispatch. The order's line is written before its head, and sequence 70 ties the two
    // together.
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit, ITM_Price_Rank_1, "
                                "ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive) VALUES (1, 'S1', 'Su', 0, 5, 8, 1, 0)"));
    db().execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description, MDG_Routing_Day, MDG_Routing_Regions) "
                                "VALUES (1, 'Kuzey', 1, '')"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                "ORD_Total_VAT, ORD_Total_Price) VALUES (70, 1, 1, 2, 0.74, 10)"));
    // ORH_MDP_Group 1 puts the order into the group and ORH_MDP_Sequence 0 leaves it outside any
    // dispatch so far. It is dated on the window's own today, which is why its row later reads
    // Bugün.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date, ORH_Order_Hour, "
                                "ORH_Order_Minute, ORH_Status, ORH_Grand_Total, ORH_Porter_Employee, ORH_MDP_Group, "
                                "ORH_MDP_Sequence) VALUES (70, 0, ?, 11, 0, 0, 10, 0, 1, 0)"),
                 {db().dialect().bindDate(kToday)});
    login("1111111111111111");
    FormCIDMain& w = open();
    w.panelHeader(MassDispatch)->click();
    UCMassDispatchs* page = w.massDispatchs();
    ASSERT_NE(page, nullptr);
    // The list starts empty, so the one row found at the end must come from this run.
    EXPECT_EQ(page->dispatchList()->topLevelItemCount(), 0);
    page->commandButton(0)->click();
    FormMDispatchCreate* create = page->createWindow();
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isVisible());
    // Ticking the group is what fills the order list; the next check depends on it.
    create->groupList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(create->orderList()->topLevelItemCount(), 1);
    // The text is built from the order's date and its separate hour and minute, 11 and 0.
    EXPECT_EQ(create->orderList()->topLevelItem(0)->text(0), QStringLiteral("Bugün-   11:00"));
    create->stepButton(1)->click();
    EXPECT_TRUE(create->page(1)->isVisible());
    create->stepButton(2)->click();
    // The close button shows up once the dispatch is made. If it does not, the messages the window
    // gave are printed to tell why.
    ASSERT_TRUE(create->closeButton()->isVisible()) << messages.join(QLatin1Char('\n')).toStdString();
    create->closeButton()->click();
    // Closing the window must refresh the list behind it without another click.
    ASSERT_EQ(page->dispatchList()->topLevelItemCount(), 1);
    EXPECT_EQ(page->dispatchList()->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(page->dispatchList()->topLevelItem(0)->text(1), QStringLiteral("1"));
    EXPECT_EQ(page->dispatchList()->topLevelItem(0)->text(2), QStringLiteral("%0"));
    EXPECT_TRUE(page->detailCanvas()->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MDP_Status FROM MASSDISPATCHS")).toInt(), 0);
    // The period buttons list their range.
    w.subMenuButton(MassDispatch, 3)->click();
    // The dispatch lies within the 30 days that end today, so it is still listed after the range
    // has grown to 29 days back.
    EXPECT_EQ(w.periodRange(MassDispatch)->Min(), kToday.addDays(-29));
    EXPECT_EQ(page->dispatchList()->topLevelItemCount(), 1);
}

// Three movements are written: one in an employee's box and two in the central box, one of them 20
// days old. Choosing a box and choosing a period then each have to bring up the right ones.
TEST_P(MainWindowMenus, CashPanelListsTheChosenBoxAndItsPeriodsRelistTheCentralBox)
{
    const QDate today(2024, 3, 5);
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (7, 'Ali Kurye')"));
    // The movements differ in voucher, day, box and statement alone; each is a debit of 10.
    const auto line = [this](long voucher, const QDate& day, long box, const char* statement) {
        caseLine(voucher, day, box, Money::fromInt(10), Money(), statement);
    };
    line(1, today, 7, "Emanet");
    line(2, today.addDays(-20), 0, "Eski");
    line(3, today, 0, "Bugünkü");
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.panelHeader(Cash)->isEnabled());
    ASSERT_TRUE(w.Select_Panel(Cash));
    UCCaseList* list = w.caseList();
    ASSERT_NE(list, nullptr);
    auto statements = [list] {
        QStringList out;
        // Rows with an empty eighth column are left out, which drops the carried-over, total and
        // balance rows and keeps the movements.
        for (int r = 0; r < list->grid()->rowCount(); ++r)
            if (!list->grid()->item(r, 7)->text().isEmpty())
                out << list->grid()->item(r, 3)->text();
        return out;
    };
    // The panel opens on the central box and today, so neither the employee's movement nor the old
    // one is listed.
    EXPECT_EQ(statements(), QStringList{QStringLiteral("Bugünkü")});
    QTreeWidgetItem* employee = nullptr;
    // The tree is searched by the shown name, since the employee's place in it is not known
    // beforehand.
    for (QTreeWidgetItemIterator it(list->tree()); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Ali Kurye"))
            employee = *it;
    ASSERT_NE(employee, nullptr);
    // Calling the tree's signal has the effect of a mouse click on the entry for whoever is
    // connected to it.
    list->tree()->itemClicked(employee, 0);
    EXPECT_EQ(list->selectedBox(), 7);
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("Kasa Hareketleri - Ali Kurye"));
    EXPECT_EQ(statements(), QStringList{QStringLiteral("Emanet")});
    // A period button lists the central box, whatever the tree shows.
    w.subMenuButton(Cash, 3)->click();
    EXPECT_EQ(w.periodRange(Cash)->Min(), today.addDays(-29));
    // The range now reaches back 29 days, so the movement of 20 days ago appears, the older one
    // first. The employee's movement is gone, although his box was chosen a moment before.
    EXPECT_EQ(statements(), (QStringList{QStringLiteral("Eski"), QStringLiteral("Bugünkü")}));
    EXPECT_TRUE(carriesMarker(w.subMenuButton(Cash, 3)));
    // Clicking a line picks it; a summary row picks nothing.
    list->Click_Row(2);
    EXPECT_EQ(list->clickedLine().voucher, 2);
    list->Click_Row(0);
    EXPECT_EQ(list->clickedLine().voucher, 0);
}

// The cash book's dates, numbers and amounts are never cut and never wrapped, the bold totals
// included, at 1024 and 1366 pixels and back: the widths follow the grid on every resize.
TEST_P(MainWindowMenus, CashBookTotalsAndDatesStayWholeAtEveryWidth)
{
    const QDate today(2024, 3, 5);
    // The amounts go to the central box, the one the panel lists when it opens.
    const auto line = [this](long voucher, const QDate& day, Money debit, Money credit, const char* statement) {
        caseLine(voucher, day, 0, debit, credit, statement);
    };
    // The units are ten-thousandths: 12345678900 stands for 1.234.567,89. The first voucher is
    // three days old and is therefore carried over, so the balance is 98.765,43 + 1.234.567,89 -
    // 234,56 = 1.333.098,76.
    line(1, today.addDays(-3), Money::fromUnits(987654300), Money(), "Devreden tahsilat");
    line(12345, today, Money::fromUnits(12345678900), Money(),
         "Gün sonu tahsilatı, uzun bir açıklama ile kasaya yatırılan tutar");
    line(12346, today, Money(), Money::fromUnits(2345600), "Gider");
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(Cash));
    UCCaseList* list = w.caseList();
    QTableWidget* grid = list->grid();
    EXPECT_FALSE(grid->wordWrap());
    // Finds a row by the text in its statement column, or -1. The number of rows above a summary
    // row depends on the movements, so no fixed row is used.
    const auto row = [grid](const QString& caption) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 3) && grid->item(r, 3)->text() == caption)
                return r;
        return -1;
    };
    std::map<int, int> statementWidths;
    // 1024 comes twice to show that columns widened for 1366 shrink again.
    for (int width : {1024, 1366, 1024}) {
        SCOPED_TRACE(width);
        w.resize(width, 768);
        // The resize reaches the layout and the grid through events, so these have to run before
        // widths are measured.
        QApplication::processEvents();
        // Checked before the row is used, because a missing row gives -1 and the grid has no item
        // there.
        ASSERT_GT(row(QStringLiteral("BAKİYE")), 0);
        EXPECT_EQ(grid->item(row(QStringLiteral("GÜN TOPLAMI")), 4)->text(), QStringLiteral("1.234.567,89"));
        EXPECT_EQ(grid->item(row(QStringLiteral("BAKİYE")), 4)->text(), QStringLiteral("1.333.098,76"));
        // Bold text is wider than plain text, so the size hints below must be taken with this
        // font.
        EXPECT_TRUE(grid->item(row(QStringLiteral("BAKİYE")), 4)->font().bold());
        // The summary captions stay whole in the statement column too.
        for (const char* caption : {"DEVREDEN", "GÜN TOPLAMI", "BAKİYE"})
            EXPECT_GE(grid->columnWidth(3),
                      grid->sizeHintForIndex(grid->model()->index(row(QString::fromUtf8(caption)), 3)).width())
                << caption;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c : {1, 2, 4, 5})
                EXPECT_GE(grid->columnWidth(c), grid->sizeHintForIndex(grid->model()->index(r, c)).width())
                    << grid->item(r, c)->text().toStdString();
        // The dates and amounts leave the rest to the statement and the counterpart.
        int shown = 0;
        for (int c = 0; c < 7; ++c)
            shown += grid->columnWidth(c);
        // The first seven columns together must fit into the visible part of the grid, or the last
        // of them would need scrolling.
        EXPECT_LE(shown, grid->viewport()->width());
        statementWidths[width] = grid->columnWidth(3);
    }
    // The extra width of the larger window has to reach the statement. The entry for 1024 holds
    // the second measuring, made after the window shrank.
    EXPECT_GT(statementWidths[1366], statementWidths[1024]);
}

// Walks the editor through a dropped record, a saved one, a printed receipt and a refused
// deletion, in that order. The counts of rows in VOUCHERS rely on the steps before them.
TEST_P(MainWindowMenus, CashPanelEditorSavesAMovementOfAnEmployeesBoxAndListsIt)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (7, 'Ali Kurye')"));
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(Cash));
    UCCaseList* list = w.caseList();
    UCCaseEdit* editor = list->editor();
    ASSERT_NE(editor, nullptr);
    QStringList shown;
    // Messages go into a list and questions are answered with yes, so no dialog opens that would
    // wait for a user.
    editor->setShow([&shown](const QString& text) { shown << text; });
    editor->setAsk([](const QString&, bool) { return UCCaseEdit::kYes; });
    // The panel opens on the central box, where a new record cannot be started. Choosing the
    // employee's box enables the button.
    EXPECT_FALSE(editor->newButton()->isEnabled());
    for (QTreeWidgetItemIterator it(list->tree()); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Ali Kurye"))
            list->tree()->itemClicked(*it, 0);
    ASSERT_EQ(list->selectedBox(), 7);
    ASSERT_TRUE(editor->newButton()->isEnabled());
    std::vector<std::pair<long, int>> printed;
    // Takes the place of the printer and notes which voucher and line were asked for.
    editor->setPrintReceipt([&printed](long voucher, int line) {
        printed.emplace_back(voucher, line);
        return true;
    });
    // "Vazgeç" after "Yeni Kayıt" uses a number and writes nothing; a new record prints nothing.
    editor->newButton()->click();
    // The number is kept to compare it with the next record's, which must be higher: a dropped
    // number is not used again.
    const long dropped = editor->voucher();
    EXPECT_GT(dropped, 0);
    editor->printButton()->click();
    editor->cancelButton()->click();
    EXPECT_EQ(editor->editState(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toInt(), 0);
    editor->newButton()->click();
    EXPECT_GT(editor->voucher(), dropped);
    // The states seen here are 0 for nothing being edited, 1 for a new record and 2 once something
    // was typed. Saving is expected to lead back to 0.
    EXPECT_EQ(editor->editState(), 1);
    EXPECT_EQ(editor->operationSelector()->Value(), QStringLiteral("01"));
    editor->statementBox()->setPlainText(QStringLiteral("Kurye tahsilatı"));
    editor->amountBox()->setText(QStringLiteral("50"));
    EXPECT_EQ(editor->editState(), 2);
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    editor->saveButton()->click();
    // A message at this point would mean that the save was refused, so its text is printed.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(editor->editState(), 0);
    // The search keeps the last matching row and starts at -1, which the check after it turns into
    // a clear failure.
    int found = -1;
    for (int r = 0; r < list->grid()->rowCount(); ++r)
        if (list->grid()->item(r, 3)->text() == QStringLiteral("Kurye tahsilatı"))
            found = r;
    ASSERT_GE(found, 0);
    EXPECT_EQ(list->grid()->item(found, 4)->text(), QStringLiteral("50,00"));
    // The row loads into the editor; only the administrator deletes it.
    list->Click_Row(found);
    // The label holds the voucher and the line parted by a dot; the part after the dot is the line
    // in three digits, here 001.
    EXPECT_EQ(editor->numberLabel()->text().section(QLatin1Char('.'), 1), QStringLiteral("001"));
    EXPECT_TRUE(editor->deleteButton()->isEnabled());
    EXPECT_TRUE(editor->printButton()->isEnabled());
    editor->printButton()->click();
    EXPECT_EQ(printed, (std::vector<std::pair<long, int>>{{editor->voucher(), 1}}));
    editor->deleteButton()->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Kasa Kaydı Sadece Administartor kullanıcı tarafından silinebilir")});
    // The single saved movement occupies two rows of VOUCHERS, and both are still there after the
    // refused deletion.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toInt(), 2);
}

// The three buttons are checked by customers silent for 40 and 70 days, one who never ordered and
// one who ordered two days ago. The helpers are then opened, and a second login tests their
// rights.
TEST_P(MainWindowMenus, AccountsButtonsListTheSilentCustomersAndOpenTheHelpers)
{
    // Dated back from the real day, not from kToday, because the silence of a customer is expected
    // to be measured against the machine's date.
    customerWithLastOrder(101, QDate::currentDate().addDays(-40));
    customerWithLastOrder(102, QDate::currentDate().addDays(-70));
    // 1 January 1900 is the date of a customer without any order.
    customerWithLastOrder(103, QDate(1900, 1, 1));
    customerWithLastOrder(104, QDate::currentDate().addDays(-2));
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(Customers));
    struct Case {
        int button;
        std::set<long> listed, notListed;
    };
    // Button 0 takes in both the 40 and the 70 days, button 1 the 70 days alone, and button 2 just
    // the one without orders, whom the first two leave out.
    const Case cases[] = {{0, {101, 102}, {103, 104}}, {1, {102}, {101, 103, 104}}, {2, {103}, {101, 102, 104}}};
    for (const Case& c : cases) {
        w.subMenuButton(Customers, c.button)->click();
        const std::set<long> listed = customersListed();
        // Membership is asked instead of equality, so other customers in the list would not
        // matter.
        for (long s : c.listed)
            EXPECT_TRUE(listed.count(s)) << c.button << " " << s;
        for (long s : c.notListed)
            EXPECT_FALSE(listed.count(s)) << c.button << " " << s;
        // The accounts panel has no marker.
        EXPECT_FALSE(carriesMarker(w.subMenuButton(Customers, c.button)));
    }
    // Button 3 does not exist; button 4 shows the listed customer's account note.
    EXPECT_EQ(w.subMenuButton(Customers, 3), nullptr);
    w.subMenuButton(Customers, 4)->click();
    const FormPrintPreview* note = shownWindowOf<FormPrintPreview>(w);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), QStringLiteral("Hesap Pusulası"));
    w.subMenuButton(Customers, 5)->click();
    EXPECT_NE(shownWindowOf<FormSendMessage>(w), nullptr);
    w.subMenuButton(Customers, 6)->click();
    EXPECT_NE(shownWindowOf<FormScheduler>(w), nullptr);
    // The helper windows are closed and the main window destroyed before the second login, which
    // opens a window of its own.
    closeOpenedWindows();
    window.reset();

    // Without the orders right the periodic orders stay greyed, as in the menu.
    login("0000010000111111");
    FormCIDMain& other = open();
    EXPECT_FALSE(other.subMenuButton(Customers, 6)->isEnabled());
    EXPECT_TRUE(other.subMenuButton(Customers, 5)->isEnabled());
}

// Needs the program's own router, whose panel holds the pages, so the flag is set before open().
TEST_P(MainWindowMenus, ServicesButtonsOpenTheirRouterPages)
{
    realRouter = true;
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_NE(w.routerPanel(), nullptr);
    ASSERT_TRUE(w.Select_Panel(Services));
    // Clicked out of order, so a panel that simply moved on to its next page would not pass.
    for (int b : {3, 1, 2, 0}) {
        w.subMenuButton(Services, b)->click();
        EXPECT_EQ(w.routerPanel()->shownPage(), b);
        EXPECT_TRUE(carriesMarker(w.subMenuButton(Services, b)));
    }
}

// The router runs on every workstation, but its page shows only in the services panel: nothing
// of it lies over the window elsewhere (it left a sliver under the menu bar).
TEST_P(MainWindowMenus, TheRouterPageShowsOnlyInTheServicesPanel)
{
    struct Case {
        const char* name;
        bool console;
        const char* servicesTerminal;
        bool panel;
    };
    // The panel shows when the terminal is the services workstation and the mode is not the
    // console. The third case has the right terminal but is refused for its mode.
    const Case cases[] = {
        {"the services workstation", false, "KASA", true},
        {"another workstation", false, "MUTFAK", false},
        {"the console", true, "KASA", false},
    };
    for (const Case& c : cases) {
        realRouter = true;
        ctx.Decoded.Services_Terminal_ID = QString::fromLatin1(c.servicesTerminal);
        login("1111111111111111", c.console);
        FormCIDMain& w = open();
        // Pending layout and show events run first, so that a page which would appear late is seen
        // as well.
        QApplication::processEvents();
        ASSERT_NE(w.routerPanel(), nullptr) << c.name;
        // Only the direct children are looked at: the menu bar and the central widget may be
        // visible, and anything else would lie over the window.
        for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                EXPECT_TRUE(child == w.menuBar() || child == w.centralWidget()) << c.name << " "
                                                                                 << child->metaObject()->className();
        EXPECT_FALSE(w.routerPanel()->isVisible()) << c.name;
        // The result is not checked, because in two of the cases the panel is not there to open;
        // what counts is whether the page shows afterwards.
        w.Select_Panel(Services);
        EXPECT_EQ(w.routerPanel()->isVisible(), c.panel) << c.name;
        window.reset();
    }
}

// A courier made on the employees page is offered at once by the order editor, the order
// search, the cash book's editor, the regions page and the reports' filters, without a restart;
// the courier chosen on an order stays chosen.
TEST_P(MainWindowMenus, ANewCourierIsOfferedAtOnceWithoutARestart)
{
    login("1111111111111111", false);
    // Without dispatch groups the regions page offers the couriers as the regions' owners.
    ctx.Decoded.MassDispatch_Mode = false;
    FormCIDMain& w = open();
    ASSERT_NE(w.settingsPanel(), nullptr);
    ASSERT_NE(w.orderList(), nullptr);
    ASSERT_NE(w.caseEditor(), nullptr);
    // The report centre is opened before its filters are asked for, so that reports() has a
    // control to return.
    ASSERT_TRUE(w.Select_Panel(Reports));
    ASSERT_NE(w.reports(), nullptr);
    // A page control comes back as a general type, so the cast also confirms that this page is the
    // regions page.
    auto* regions = qobject_cast<UCRegionDefinations*>(w.settingsPanel()->pageControl(SettingsHost::Regions));
    ASSERT_NE(regions, nullptr);
    UCListSelector* const selectors[] = {w.orderList()->editor()->courierSelector(), w.orderList()->courierSelector(),
                                         w.caseEditor()->employeeSelector(), regions->ownerSelector(),
                                         w.reports()->courierFilter()};
    // The reports' cash box filter lists the employees who collect.
    const auto cashBoxOffered = [&] {
        UCListSelector* s = w.reports()->cashBoxFilter();
        const QString before = s->Value();
        s->setValue(QStringLiteral("77"));
        const bool found = s->Text() == QStringLiteral("Per.Kas. : Yeni Kurye");
        s->setValue(before);
        return found;
    };
    // Whether the list has the entry: chosen, it shows its name.
    const auto offered = [&](UCListSelector* s, const QString& key) {
        // The old value is put back after the trial, so asking does not change what the user had
        // chosen; the later checks on kept choices depend on that.
        const QString before = s->Value();
        s->setValue(key);
        const bool found = s->Text() == QStringLiteral("Yeni Kurye");
        s->setValue(before);
        return found;
    };
    // None may know the courier yet, or the checks after the insert would prove nothing.
    for (UCListSelector* s : selectors)
        EXPECT_FALSE(offered(s, QStringLiteral("077")));
    EXPECT_FALSE(cashBoxOffered());
    // A definite choice is made in two of the selectors, to see whether the reloading leaves it
    // alone.
    w.orderList()->editor()->courierSelector()->setValue(QStringLiteral("000"));
    w.reports()->courierFilter()->setValue(QStringLiteral("000"));

    // The truth value is spelled differently by the two engines, so it comes from the dialect. The
    // employee is both a porter and a collector, which serves the courier lists and the cash box
    // filter.
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Can_Toll_Collect) "
                                "VALUES (77, 'Yeni Kurye', ")
                 + db().dialect().sqlTrue() + QStringLiteral(", ") + db().dialect().sqlTrue() + QStringLiteral(")"));
    // The row was written straight into the database, so the page's signal is sent by hand to tell
    // the window about it.
    emit w.settingsPanel()->employees()->ParametersChanged();
    for (size_t i = 0; i < std::size(selectors); ++i)
        EXPECT_TRUE(offered(selectors[i], QStringLiteral("077"))) << i;
    EXPECT_TRUE(cashBoxOffered());
    // A filter chosen before the change stays chosen.
    EXPECT_EQ(w.reports()->courierFilter()->Value(), QStringLiteral("000"));
    // Read again, the chosen one stays.
    w.orderList()->editor()->courierSelector()->setValue(QStringLiteral("077"));
    emit w.settingsPanel()->employees()->ParametersChanged();
    // The list was read again with courier 77 chosen, and the selector must still show the name
    // and not fall back to an empty choice.
    EXPECT_EQ(w.orderList()->editor()->courierSelector()->Text(), QStringLiteral("Yeni Kurye"));
    window.reset();
}

// The settings panel's page selector reaches every page, the lounges in the console only.
TEST_P(MainWindowMenus, SettingsSelectorReachesEveryPage)
{
    struct Case {
        bool console;
        std::set<int> reached;
    };
    // Page 3, the lounges, is missing from the first set; the other seven are reached in both
    // modes.
    const Case cases[] = {{false, {0, 1, 2, 4, 5, 6, 7}}, {true, {0, 1, 2, 3, 4, 5, 6, 7}}};
    for (const Case& c : cases) {
        login("1111111111111111", c.console);
        FormCIDMain& w = open();
        UCSettings* settings = w.settingsPanel();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(w.Select_Panel(Settings));
        EXPECT_TRUE(settings->isVisible());
        // It opens on the item card under its own title, with the first button marked.
        EXPECT_EQ(settings->currentPage(), SettingsHost::Items);
        EXPECT_EQ(settings->title(), QStringLiteral("Ürün ve Hizmet Tanımları"));
        EXPECT_TRUE(carriesMarker(w.subMenuButton(Settings, 0)));
        // Collects the pages that the clicks really led to. As a set it ignores the order, which
        // differs from that of the buttons.
        std::set<int> reached;
        for (int b = 0; b < 8; ++b) {
            QPushButton* button = w.subMenuButton(Settings, b);
            ASSERT_NE(button, nullptr) << b;
            // isHidden() asks about the button's own state, whatever the panel around it shows.
            if (button->isHidden() || !button->isEnabled())
                continue;
            button->click();
            const int page = settings->currentPage();
            reached.insert(page);
            // The title must follow the page that was reached, so it is looked up by page number
            // and not by button index.
            EXPECT_EQ(settings->title(), SettingsHost::Page_Title(page)) << b;
            EXPECT_TRUE(settings->pageControl(page)->isVisible()) << b;
            // The save button belongs to the preferences page alone; the two sides are compared,
            // so it must also be hidden on the other pages.
            EXPECT_EQ(!settings->saveButton()->isHidden(), page == SettingsHost::Preferences) << b;
            EXPECT_TRUE(carriesMarker(button)) << b;
        }
        EXPECT_EQ(reached, c.reached) << c.console;
        // The lounges only in the console; the dispatch groups in the dispatch mode.
        EXPECT_EQ(w.subMenuButton(Settings, 3)->isHidden(), !c.console);
        // The fixture switches the dispatch mode on, so this button is there in both rounds.
        EXPECT_FALSE(w.subMenuButton(Settings, 6)->isHidden());
        // Visiting pages changes nothing: leaving asks no restart.
        ASSERT_TRUE(w.Select_Panel(Customers));
        // A question here would mean that merely looking at a page had marked the settings as
        // changed.
        EXPECT_TRUE(questions.isEmpty());
        window.reset();
    }
}

// Walks the whole report tree and looks each code up in the table of workers, so a report added to
// the tree without a worker fails here.
TEST_P(MainWindowMenus, EveryReportOfTheTreeHasItsWorker)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_NE(w.reportTree(), nullptr);
    ASSERT_NE(w.reports(), nullptr);
    int reports = 0, groups = 0;
    QTreeWidgetItem* distribution = nullptr;
    for (QTreeWidgetItemIterator it(w.reportTree()); *it; ++it) {
        // The code tells a report from a group; nodes without a report code are counted as groups.
        const int code = ReportTree::Node_Code(*it);
        if (ReportCatalogue::Is_Report_Code(code)) {
            ++reports;
            EXPECT_FALSE((*it)->isDisabled()) << code;
            EXPECT_EQ(ReportWorkers::Dispatch_Table().count(code), 1u) << code;
            // Report 106 is remembered during the walk to be clicked afterwards.
            if (code == 106)
                distribution = *it;
        } else {
            ++groups;
            EXPECT_FALSE((*it)->isDisabled());
        }
    }
    // Fixed counts guard against entries that vanish unnoticed; adding a report means raising this
    // number.
    EXPECT_EQ(reports, 22);
    EXPECT_EQ(groups, 8); // the root and its 7 groups

    // A click on a report opens its filter panel in the report centre.
    ASSERT_NE(distribution, nullptr);
    w.reportTree()->Node_Click(distribution);
    EXPECT_EQ(w.reports()->Report_Code(), 106);
    int filled = 0;
    // A slot without a control is an unused place, so the filters in use are counted by their
    // pointers; report 106 uses four.
    for (const auto& slot : w.reports()->Filter_Slots())
        filled += slot.control != nullptr;
    EXPECT_EQ(filled, 4);
    // Asked relative to the report centre, so the answer does not depend on whether the panel
    // itself is on the screen.
    EXPECT_TRUE(w.reports()->runButton()->isVisibleTo(w.reports()));
}

// ---- Every entry of the menus and the panels ----

// Each entry opens its window (or does its work) or is hidden in the mode; none is greyed.
// Nothing is left out, and only the help menu's question entry has no command.
TEST_P(MainWindowMenus, EveryEntryOpensItsWindowOrIsHiddenInTheMode)
{
    // Customer 101 serves the list of 30 days and more, 103 the list of those who never ordered.
    customerWithLastOrder(101, QDate::currentDate().addDays(-40));
    customerWithLastOrder(103, QDate(1900, 1, 1));
    // Empty files are enough: the window has to find them, and the opening is just noted. The
    // temporary object closes the file by itself.
    QFile(dir.filePath(QStringLiteral("KTD.PDF"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("HBK.PDF"))).open(QIODevice::WriteOnly);
    realRouter = true;
    // As in the program: every window opens whole within the free area of the screen.
    std::unique_ptr<ScreenFit> fit(ScreenFit::Install());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Gives a line with class, position and size for each visible window that reaches beyond its
    // screen's free area. Popups and tooltips are not counted. An empty text means that they all
    // fit.
    const auto outside = [] {
        QStringList out;
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other->isVisible() && !(other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip)
                && !other->screen()->availableGeometry().contains(other->geometry()))
                out << QStringLiteral("%1 %2,%3 %4x%5")
                           .arg(QString::fromLatin1(other->metaObject()->className()), QString::number(other->x()),
                                QString::number(other->y()), QString::number(other->width()),
                                QString::number(other->height()));
        return out.join(QStringLiteral("; ")).toStdString();
    };
    ASSERT_TRUE(area.isValid());
    // The same table is run through in the front office and in the console, each with a login and
    // a window of its own.
    for (bool console : {false, true}) {
        login("1111111111111111", console);
        FormCIDMain& w = open();
        // The hook below refers to this list, so the window must be gone before the round ends;
        // the reset at its end sees to that.
        std::vector<int> periods;
        w.listHooks().Select_Period = [&](int p) { periods.push_back(p); };
        // A file name of its own for each mode, or the file of the first round would satisfy the
        // check in the second.
        categoriesFile = dir.filePath(QStringLiteral("CATEGORIES-%1.XML").arg(console));
        auto isShown = [](auto* found) { return found != nullptr; };
        // The helpers from here on return a condition and do not test it at once. It is run after
        // the entry was triggered and then reads the window's state of that moment.
        auto panelOpen = [&w](int panel) {
            return [&w, panel] { return w.currentPanel() == panel && w.detailPage(panel)->isVisible(); };
        };
        // Looks at the latest period alone, since the clicks of earlier entries stay in the list.
        auto period = [&periods](int p) { return [&periods, p] { return !periods.empty() && periods.back() == p; }; };
        auto stockRange = [&w](int daysBack) {
            return [&w, daysBack] { return w.periodRange(Stock)->Min() == kToday.addDays(-daysBack); };
        };
        auto cashRange = [&w](int daysBack) {
            // The range alone would not do: the case list must also have been loaded.
            return [&w, daysBack] { return w.caseList()->loaded() && w.periodRange(Cash)->Min() == kToday.addDays(-daysBack); };
        };
        auto dispatchRange = [&w](int daysBack) {
            return [&w, daysBack] { return w.periodRange(MassDispatch)->Min() == kToday.addDays(-daysBack); };
        };
        auto listed = [this](long customer) { return [this, customer] { return customersListed().count(customer) > 0; }; };
        auto page = [&w](int p) { return [&w, p] { return w.settingsPanel()->currentPage() == p; }; };
        auto service = [&w](int p) { return [&w, p] { return w.routerPanel()->shownPage() == p; }; };
        auto scheduler = [&w, isShown] { return isShown(shownWindowOf<FormScheduler>(w)); };
        auto bulk = [&w, isShown] { return isShown(shownWindowOf<FormSendMessage>(w)); };
        // A shown wizard with the caption of its mode.
        auto wizard = [&w](const QString& caption) {
            // Both stock entries open the same class, so the caption has to tell the two modes
            // apart.
            return [&w, caption] {
                for (const FormInvoice* f : w.findChildren<FormInvoice*>())
                    if (f->isVisible() && f->windowTitle() == caption)
                        return true;
                return false;
            };
        };
        // The question entry of the help menu has no command: it opens nothing.
        auto nothingOpened = [&w] {
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != &w && other->isVisible())
                    return false;
            return true;
        };

        struct Entry_Case {
            QString path;
            const char* states; // front office, console: O opens, G greyed, H hidden
            std::function<bool()> opened;
        };
        // Shortens the table: it turns the UTF-8 path into a QString and moves the condition into
        // the case.
        const auto e = [](const char* path, const char* states, std::function<bool()> opened) {
            return Entry_Case{QString::fromUtf8(path), states, std::move(opened)};
        };
        // The rows run in this order and some depend on it. Customer 101, silent for 40 days, is
        // listed by the 30-day button and must then be gone after the 60-day one, and the entry
        // that closes the program has to stay at the end.
        const std::vector<Entry_Case> cases = {
            e("Araçlar/Çizelge (Periyodik Siparişler) Oluşturma", "OH", scheduler),
            e("Araçlar/Toplu SMS ve e-posta gönderimi", "OO", bulk),
            e("Araçlar/Basılı Malzeme Tasarımı", "OO", [&w, isShown] { return isShown(shownWindowOf<FormDesigner>(w)); }),
            e("Araçlar/Salon Krokileri (Tavlo)", "HO", [&w, isShown] { return isShown(shownWindowOf<FormSketch>(w)); }),
            e("Araçlar/Otomatik Program Güncelleme", "OO", [this] { return started.contains(QStringLiteral("updater")); }),
            e("Araçlar/Yedekleme", "OO", [&w, isShown] { return isShown(shownWindowOf<FormBackup>(w)); }),
            e("Veri/Veri aktarımı (İçeri)/Excel tablosundan kişi / müşteri bilgisi aktar", "OO",
              [&w, isShown] { return isShown(shownWindowOf<FormImport1>(w)); }),
            e("Veri/Veri aktarımı (İçeri)/Logo (Go/Tiger/Unity) XML deseninden kişi / müşteri bilgisi aktar", "OO",
              [&w, isShown] { return isShown(shownWindowOf<FormImport2>(w)); }),
            e("Veri/Veri aktarımı (İçeri)/vCard deseninden kişi / müşteri bilgisi aktar", "OO",
              [&w, isShown] { return isShown(shownWindowOf<FormImport4>(w)); }),
            e("Veri/Veri aktarımı (İçeri)/Excel tablosundan ürün bilgisi aktar", "OO",
              [&w, isShown] { return isShown(shownWindowOf<FormImport3>(w)); }),
            e("Veri/Veri aktarımı (Dışarı)/Sipariş kayıtlarını Logo'ya (Go/Tiger/Unity) aktar", "OO",
              [this] { return messages.contains(QStringLiteral("Modül yüklü değil")); }),
            e("Veri/Veri aktarımı (Dışarı)/Categories.XML oluştur", "OO", [this] { return QFile::exists(categoriesFile); }),
            e("Yardım/Kısa Tanıtım Dokümanı", "OO", [this] { return documents.contains(dir.filePath(QStringLiteral("KTD.PDF"))); }),
            e("Yardım/Hızlı Başlangıç Kılavuzu", "OO", [this] { return documents.contains(dir.filePath(QStringLiteral("HBK.PDF"))); }),
            e("Yardım/Soru / Görüş / Öneri Gönder", "OO", nothingOpened),
            e("Yardım/Program hakkında", "OO", [&w, isShown] { return isShown(shownWindowOf<FormSplash>(w)); }),
            // The panels and their sub-menus.
            e("Siparişler", "OO", panelOpen(Orders)),
            e("Siparişler/Son 1 Saat", "OO", period(0)),
            e("Siparişler/Son 4 Saat", "OO", period(1)),
            e("Siparişler/Bugün (Tüm gün)", "OO", period(2)),
            e("Siparişler/Son 2 Gün", "OO", period(3)),
            e("Siparişler/Son 7 Gün", "OO", period(4)),
            e("Siparişler/Son 30 Gün", "OO", period(5)),
            e("Stok", "OO", panelOpen(Stock)),
            e("Stok/Bugün", "OO", stockRange(0)),
            e("Stok/Son 2 gün", "OO", stockRange(1)),
            e("Stok/Son 7 gün", "OO", stockRange(6)),
            e("Stok/Son 30 gün", "OO", stockRange(29)),
            e("Stok/İrsaliye Dökümü", "OO", wizard(QStringLiteral("İrsaliye Dökümü"))),
            e("Stok/Fatura Dökümü", "OO", wizard(QStringLiteral("Fatura Dökümü"))),
            e("Stok/Üretim Fişi Oluştur", "OO", [&w, isShown] { return isShown(shownWindowOf<FormProduction>(w)); }),
            e("Kasa", "OO", panelOpen(Cash)),
            e("Kasa/Bugün", "OO", cashRange(0)),
            e("Kasa/Son 2 gün", "OO", cashRange(1)),
            e("Kasa/Son 7 gün", "OO", cashRange(6)),
            e("Kasa/Son 30 gün", "OO", cashRange(29)),
            e("Cari Hesaplar", "OO", panelOpen(Customers)),
            e("Cari Hesaplar/Son 30+ gündür", "OO", listed(101)),
            e("Cari Hesaplar/Son 60+ gündür", "OO", [this] { return !customersListed().count(101); }),
            e("Cari Hesaplar/Hiç Vermeyenler", "OO", listed(103)),
            e("Cari Hesaplar/Hesap Pusulası", "OO", [&w, isShown] { return isShown(shownWindowOf<FormPrintPreview>(w)); }),
            e("Cari Hesaplar/Toplu SMS ve E-Posta", "OO", bulk),
            e("Cari Hesaplar/Çizelgeli Siparişler", "OH", scheduler),
            e("Rapor ve Analizler", "OO", panelOpen(Reports)),
            e("Toplu Sevkiyat", "OO", panelOpen(MassDispatch)),
            e("Toplu Sevkiyat/Bugün", "OO", dispatchRange(0)),
            e("Toplu Sevkiyat/Son 2 gün", "OO", dispatchRange(1)),
            e("Toplu Sevkiyat/Son 7 gün", "OO", dispatchRange(6)),
            e("Toplu Sevkiyat/Son 30 gün", "OO", dispatchRange(29)),
            e("Otomasyon Servisleri", "OH", panelOpen(Services)),
            e("Otomasyon Servisleri/Zestro Entegrasyonu", "OH", service(UCRouter::WebPage)),
            e("Otomasyon Servisleri/E-Mail Sip.Yönlendirme", "OH", service(UCRouter::MailPage)),
            e("Otomasyon Servisleri/Web Sit.Entegrasyonu", "OH", service(UCRouter::FtpPage)),
            e("Otomasyon Servisleri/SMS Bilgi.Mesajları", "OH", service(UCRouter::SmsPage)),
            e("Tanımlar ve Ayarlar", "OO", panelOpen(Settings)),
            e("Tanımlar ve Ayarlar/Ürün ve Hizmet Tanımları", "OO", page(SettingsHost::Items)),
            e("Tanımlar ve Ayarlar/Çalışanlar ve Araçlar", "OO", page(SettingsHost::Employees)),
            e("Tanımlar ve Ayarlar/Ambar ve Depo Tanımları", "OO", page(SettingsHost::Warehouses)),
            e("Tanımlar ve Ayarlar/Salon ve Masa Tanımları", "HO", page(SettingsHost::Tables)),
            e("Tanımlar ve Ayarlar/Bölgeler ve Müşt.Kategorileri", "OO", page(SettingsHost::Regions)),
            e("Tanımlar ve Ayarlar/Ürün/Hizmet Departmanları", "OO", page(SettingsHost::Categories)),
            e("Tanımlar ve Ayarlar/Toplu Sevkiyat Grupları", "OO", page(SettingsHost::Dispatch_Groups)),
            e("Tanımlar ve Ayarlar/Ayarlar ve Tercihler", "OO", page(SettingsHost::Preferences)),
            // Last: it ends the run.
            e("Program/Programı kapat", "OO", [&w] { return !w.isVisible(); }),
        };

        // What the window holds: every menu entry, panel header and sub-menu button.
        struct Held {
            char state;
            std::function<void()> trigger;
        };
        // Ordered by path, so the list made from it below is already sorted.
        std::map<QString, Held> held;
        std::map<QString, QAction*> actions;
        collectMenuEntries(w.menuBar()->actions(), QString(), actions);
        for (const auto& [path, entry] : actions) {
            // Copied into a plain variable because, before C++20, a lambda cannot capture a
            // structured binding.
            QAction* a = entry;
            // Hidden is asked first, so an entry that is both hidden and greyed counts as hidden.
            held[path] = {!a->isVisible() ? 'H' : !a->isEnabled() ? 'G' : 'O', [a] { a->trigger(); }};
        }
        for (int panel = 0; panel < kPanels; ++panel) {
            QPushButton* header = w.panelHeader(panel);
            if (panel == Calls)
                continue; // never shown, and no caption of its own among the entries
            const char headerState = header->isHidden() ? 'H' : !header->isEnabled() ? 'G' : 'O';
            held[Panel_Caption(panel)] = {headerState, [header] { header->click(); }};
            // All eight possible indexes are tried, because a panel may leave one out: the
            // accounts panel has no button 3 but has a 4, 5 and 6.
            for (int i = 0; i < 8; ++i) {
                QPushButton* b = w.subMenuButton(panel, i);
                if (!b)
                    continue;
                // A button cannot be better off than its header. In the console the services
                // header is hidden, so its four buttons count as hidden too.
                const char state = headerState == 'H' || b->isHidden() ? 'H'
                                   : headerState == 'G' || !b->isEnabled() ? 'G'
                                                                           : 'O';
                // The header is clicked first, so the panel is open when its button is pressed, as
                // it would be for a user.
                held[Panel_Caption(panel) + QLatin1Char('/') + b->text().trimmed()] = {state, [header, b] {
                    header->click();
                    b->click();
                }};
            }
        }

        QStringList inTable, inWindow;
        for (const Entry_Case& c : cases)
            inTable << c.path;
        for (const auto& [path, h] : held)
            inWindow << path;
        inTable.sort();
        // Compared as one text, a line per path, so a failure shows the entries that are in the
        // window but not in the table, and the other way round.
        EXPECT_EQ(inWindow.join(QLatin1Char('\n')).toStdString(), inTable.join(QLatin1Char('\n')).toStdString())
            << "console " << console;

        // Goes through the table and not through the sorted map, so that the order of the rows is
        // kept.
        for (const Entry_Case& c : cases) {
            const auto it = held.find(c.path);
            // A path that the window does not hold was already reported by the comparison above.
            if (it == held.end())
                continue;
            const char expected = c.states[console ? 1 : 0];
            EXPECT_EQ(it->second.state, expected) << c.path.toStdString() << " console " << console;
            // Only an entry that is expected open and really is open gets triggered; the state was
            // judged just before.
            if (expected != 'O' || it->second.state != 'O')
                continue;
            it->second.trigger();
            EXPECT_TRUE(c.opened && c.opened()) << c.path.toStdString() << " console " << console;
            // Asked while the entry's window is still shown, and so before the windows are closed.
            EXPECT_EQ(outside(), "") << c.path.toStdString() << " console " << console;
            closeOpenedWindows();
        }
        window.reset();
        // The last entry closed the program, so the next mode begins with a connection of its own.
        ctx.DB_Connection = testDb().openAnother();
    }
}

// ---- The about box, the space under the menu bar and the stock panel's glyphs ----

TEST_P(MainWindowMenus, TheAboutBoxShowsTheTitleOverTheWindowAndAMissingDocumentIsReported)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    w.action(QStringLiteral("Program hakkında"))->trigger();
    auto* about = shownWindowOf<FormSplash>(w);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isWindow());
    EXPECT_EQ(about->size(), QSize(675, 255));
    // Both centres are rounded to whole pixels, so each direction may be off by one: together 2.
    EXPECT_LE((about->geometry().center() - w.geometry().center()).manhattanLength(), 2);
    // It closes itself ten seconds later.
    auto* timer = about->findChild<QTimer*>();
    // The timer's settings are read instead of waiting the ten seconds.
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10000);
    about->close();

    // A help document that is not there is reported, not passed over.
    w.action(QStringLiteral("Kısa Tanıtım Dokümanı"))->trigger();
    EXPECT_TRUE(documents.isEmpty());
    // The fixture's program folder is an empty temporary one, so the document is missing. The
    // message has to name the full path that was tried.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(dir.filePath(QStringLiteral("KTD.PDF"))));
}

// The help documents ship beside the programs: the help menu of a window started from the
// build's folder opens both and reports nothing.
TEST_P(MainWindowMenus, TheHelpMenuOpensTheDocumentsThatShipBesideThePrograms)
{
    const QDir programs(QCoreApplication::applicationDirPath());
    // Set before open(), and pointed at the folder of the running test program, where the
    // documents are expected.
    ctx.Program_Folder = programs.path();
    login("1111111111111111");
    FormCIDMain& w = open();
    w.action(QStringLiteral("Kısa Tanıtım Dokümanı"))->trigger();
    w.action(QStringLiteral("Hızlı Başlangıç Kılavuzu"))->trigger();
    EXPECT_EQ(messages, QStringList());
    // The opening is recorded and not carried out, so this shows the right paths but not yet the
    // content; the files themselves are read below.
    EXPECT_EQ(documents, (QStringList{programs.filePath(QStringLiteral("KTD.PDF")), programs.filePath(QStringLiteral("HBK.PDF"))}));
    // Each is a whole PDF file of one page or more, titled in Turkish (UTF-16 after its byte
    // order mark, as the writer stores a text that is not Latin-1).
    auto pdfText = [](const QString& text) {
        QByteArray out("\xFE\xFF");
        // Writes each character as high byte, then low byte: O (004F) becomes 00 4F and ı (0131)
        // becomes 01 31. The text found in the file must have the same bytes.
        for (QChar c : text)
            out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return out;
    };
    const std::pair<const char*, const char*> titles[] = {{"KTD.PDF", "Kısa Tanıtım Dokümanı"},
                                                          {"HBK.PDF", "Hızlı Başlangıç Kılavuzu"}};
    for (const auto& [name, title] : titles) {
        QFile file(programs.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << name;
        // Trimmed first, because a line break may follow the end mark.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF")) << name;
        // PDF writers space this key differently. The line break or blank behind the first two
        // spellings keeps /Type /Pages, the node above the pages, from matching them.
        EXPECT_TRUE(pdf.contains("/Type /Page\n") || pdf.contains("/Type /Page ") || pdf.contains("/Type/Page")) << name;
        // The title holds a dash and Turkish letters outside Latin-1, which is why the two-byte
        // form is searched for.
        EXPECT_TRUE(pdf.contains(pdfText(QStringLiteral("Ordolin – ") + QString::fromUtf8(title)))) << name;
    }
}

// Without a service of its own the window starts the desktop's PDF viewer, detached. When no
// program opens PDF files it says so and starts nothing: an entry that runs in a terminal (a
// text browser) is no viewer, nor, for root, a web browser.
TEST_P(MainWindowMenus, TheHelpEntriesStartTheDesktopsPdfViewer)
{
    // The programs and the desktop entries live in the test's own temporary folders, so the
    // desktop of the machine has no say in the result.
    const QDir bin(dir.filePath(QStringLiteral("bin")));
    const QDir apps(dir.filePath(QStringLiteral("share/applications")));
    ASSERT_TRUE(QDir().mkpath(bin.path()));
    ASSERT_TRUE(QDir().mkpath(apps.path()));
    // The stand-in viewer notes the file it was given and its parent.
    auto program = [&bin](const char* name) {
        QFile f(bin.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script finds its own folder and adds a line there with its first argument and its
        // parent's process number.
        f.write("#!/bin/sh\nhere=$(dirname \"$0\")\nprintf '%s %s\\n' \"$1\" \"$PPID\" >> \"$here/opened\"\n");
        f.close();
        // Without the right to execute, Find_Executable below would pass the program over.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    };
    auto entry = [&apps](const char* id, const QByteArray& body) {
        QFile f(apps.filePath(QLatin1String(id)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The common head makes the text an application entry; the body adds the command and the
        // types. The file is written out when f goes out of scope.
        f.write("[Desktop Entry]\nType=Application\nName=x\n" + body);
    };
    auto opened = [&bin] {
        QFile f(bin.filePath(QStringLiteral("opened")));
        // As long as no program was started there is no file, and the answer is an empty list.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    };
    program("metin");
    program("tarayici");
    program("okuyucu");
    // The documents must exist, or the window would report them missing and not look for a viewer.
    QFile(dir.filePath(QStringLiteral("KTD.PDF"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("HBK.PDF"))).open(QIODevice::WriteOnly);
    // Read by open(): the window then gets no Open_Document service and takes its own way through
    // the desktop.
    desktopOpener = true;
    desktop = [&] {
        PdfViewer::Environment env;
        env.Config_Dirs = {dir.filePath(QStringLiteral("config"))};
        env.Data_Dirs = {dir.filePath(QStringLiteral("share"))};
        env.Root = true;
        // Looks in the test's bin folder alone, whatever path the entry gives, so no program of
        // the machine can be found.
        env.Find_Executable = [&bin](const QString& name) {
            const QString path = bin.filePath(QFileInfo(name).fileName());
            return QFileInfo(path).isExecutable() ? path : QString();
        };
        return env;
    };
    login("1111111111111111");
    FormCIDMain& w = open();
    const QString none = QStringLiteral("Belge açılamadı:\n") + dir.filePath(QStringLiteral("KTD.PDF")) +
                         QStringLiteral("\n\nBu bilgisayarda PDF belgelerini açacak bir program bulunamadı.");

    // Nothing on the desktop opens PDF files.
    messages.clear();
    w.action(QStringLiteral("Kısa Tanıtım Dokümanı"))->trigger();
    // The documents exist, so this text speaks of the missing viewer and not of a missing file.
    EXPECT_EQ(messages, QStringList{none});

    // A text browser in a terminal and a web browser (run as root) are named for the type.
    entry("metin.desktop", "Exec=metin %u\nTerminal=true\nMimeType=application/pdf;\n");
    // It has no Terminal line; it is refused because it is a web browser and the environment says
    // root.
    entry("tarayici.desktop", "Exec=tarayici %U\nCategories=Network;WebBrowser;\nMimeType=application/pdf;\n");
    QFile cache(apps.filePath(QStringLiteral("mimeinfo.cache")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    // Both are registered for PDF files, so they are found and then turned down, which is a
    // different case from the empty desktop above.
    cache.write("[MIME Cache]\napplication/pdf=metin.desktop;tarayici.desktop;\n");
    cache.close();
    w.action(QStringLiteral("Kısa Tanıtım Dokümanı"))->trigger();
    // The second attempt adds the same message once more, so the list holds it twice.
    EXPECT_EQ(messages, (QStringList{none, none}));
    EXPECT_TRUE(opened().isEmpty()); // nothing was started

    // A viewer: started with the document, and no process of it is left to this program.
    entry("okuyucu.desktop", "Exec=okuyucu --tam-ekran %f\nMimeType=application/pdf;image/png;\n");
    w.action(QStringLiteral("Hızlı Başlangıç Kılavuzu"))->trigger();
    // The viewer runs apart from this program and gives no signal when it is done, so its note is
    // awaited; the minute is an upper limit, not a pause.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened().isEmpty(); }, 60000)) << "waiting for the stand-in viewer";
    // Still the two messages from before: a started viewer reports nothing.
    EXPECT_EQ(messages.size(), 2);
    ASSERT_EQ(opened().size(), 1);
    const QStringList line = opened().first().split(QLatin1Char(' '));
    // Two words: the first argument and the parent's number. The document itself is the second
    // argument, which the script does not write down.
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line[0], QStringLiteral("--tam-ekran")); // the entry's own arguments come first
    // The parent is another process than this one, which shows that the viewer was started
    // detached.
    EXPECT_NE(line[1].toLongLong(), qint64(QCoreApplication::applicationPid()));
    EXPECT_TRUE(qApp->findChildren<QProcess*>().isEmpty());
    // The fixture's recorder was not installed, so nothing may have gone through it.
    EXPECT_TRUE(documents.isEmpty());
}

// Splits the Exec line of a desktop entry into a program and its arguments, with the file put in
// where a code asks for it.
TEST(PdfViewer, ExecLinesBecomeArgumentLists)
{
    const QString file = QStringLiteral("/opt/ordolin/KTD.PDF");
    // The cases cover a file code alone and inside a word, codes that are dropped (%i and %c),
    // quoted words with blanks, escaped quotes, and %% for a plain percent sign. An unclosed quote
    // or an empty line gives an empty list. Without a file code the file is not added here; that
    // is left to Find.
    struct Case {
        const char* exec;
        QStringList args;
    } cases[] = {
        {"xpdf %f", {QStringLiteral("xpdf"), file}},
        {"evince --fullscreen %U", {QStringLiteral("evince"), QStringLiteral("--fullscreen"), file}},
        {"\"/opt/my viewer/bin\" %f %i %c", {QStringLiteral("/opt/my viewer/bin"), file}},
        {"okular --file=%f", {QStringLiteral("okular"), QStringLiteral("--file=") + file}},
        {"sh -c \"echo \\\"a b\\\"\" 100%%", {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"a b\""),
                                              QStringLiteral("100%")}},
        {"viewer \"unclosed %f", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfViewer::Exec_Arguments(QString::fromUtf8(c.exec), file), c.args) << c.exec;
}

// Reads entries from text and asks whether they would do as a viewer, once for an ordinary user
// and once for root.
TEST(PdfViewer, AnEntryIsTheViewerOnlyWhenItCanShowAWindowHere)
{
    PdfViewer::Environment env;
    env.Find_Executable = [](const QString& name) {
        // The name yok is the one program that cannot be found; the others get a path under
        // /usr/bin.
        return name == QLatin1String("yok") ? QString() : QStringLiteral("/usr/bin/") + name;
    };
    auto entry = [](const char* text) {
        return PdfViewer::Read_Entry(QByteArray("[Desktop Entry]\nType=Application\n") + text, QStringLiteral("x.desktop"));
    };
    // The two flags are the answers for a user and for root. They differ for the web browser
    // alone: a terminal program, a missing program, a failing TryExec and a hidden entry are
    // refused for both.
    struct Case {
        const char* text;
        bool user, root;
    } cases[] = {
        {"Exec=xpdf %f\n", true, true},
        {"Exec=w3m %U\nTerminal=true\n", false, false},
        {"Exec=chromium %U\nCategories=Network;WebBrowser;\n", true, false},
        {"Exec=yok %f\n", false, false},
        {"Exec=xpdf %f\nTryExec=yok\n", false, false},
        {"Exec=xpdf %f\nHidden=true\n", false, false},
    };
    for (const Case& c : cases) {
        const auto e = entry(c.text);
        // An unsuitable entry is still read; refusing it is the task of Usable. Only what is no
        // application entry with a command comes back empty, as the last three checks show.
        ASSERT_TRUE(e) << c.text;
        env.Root = false;
        EXPECT_EQ(PdfViewer::Usable(*e, env), c.user) << c.text;
        env.Root = true;
        EXPECT_EQ(PdfViewer::Usable(*e, env), c.root) << c.text;
    }
    // No application, or no command: no entry.
    EXPECT_FALSE(PdfViewer::Read_Entry("[Desktop Entry]\nType=Link\nExec=xpdf\n", QStringLiteral("x.desktop")));
    EXPECT_FALSE(PdfViewer::Read_Entry("[Desktop Entry]\nType=Application\n", QStringLiteral("x.desktop")));
    EXPECT_FALSE(PdfViewer::Read_Entry("[Other]\nType=Application\nExec=xpdf\n", QStringLiteral("x.desktop")));
}

// Two viewers are installed and the cache names the first. Find is asked before and after the
// user's own choice is written, and the answer must change.
TEST(PdfViewer, TheUsersDefaultComesBeforeTheCache)
{
    QTemporaryDir dir;
    const QDir apps(dir.filePath(QStringLiteral("share/applications")));
    ASSERT_TRUE(QDir().mkpath(apps.path()));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The names of the files and of the commands differ, so the program found tells which entry
    // was used. The second command has no file code.
    write(apps.filePath(QStringLiteral("a.desktop")), "[Desktop Entry]\nType=Application\nExec=birinci %f\n");
    write(apps.filePath(QStringLiteral("b.desktop")), "[Desktop Entry]\nType=Application\nExec=ikinci\n");
    write(apps.filePath(QStringLiteral("mimeinfo.cache")), "[MIME Cache]\napplication/pdf=a.desktop;\n");
    PdfViewer::Environment env;
    env.Config_Dirs = {dir.filePath(QStringLiteral("config"))};
    env.Data_Dirs = {dir.filePath(QStringLiteral("share"))};
    // Finds any program asked for, so the choice depends on the entries and not on what is
    // installed.
    env.Find_Executable = [](const QString& name) { return QStringLiteral("/usr/bin/") + name; };
    const QString file = QStringLiteral("/tmp/HBK.PDF");
    auto found = PdfViewer::Find(env, file);
    ASSERT_TRUE(found);
    // Nothing was chosen by the user yet, so the cache decides.
    EXPECT_EQ(found->Program, QStringLiteral("/usr/bin/birinci"));
    EXPECT_EQ(found->Arguments, QStringList{file});
    // The user's choice wins; a line without a file code takes the file last.
    write(dir.filePath(QStringLiteral("config/mimeapps.list")),
          "[Added Associations]\nimage/png=a.desktop;\n[Default Applications]\napplication/pdf=yok.desktop;b.desktop;\n");
    // The first default, yok.desktop, does not exist and has to be passed over for b.desktop. The
    // line above it is for another type and must not count.
    found = PdfViewer::Find(env, file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Program, QStringLiteral("/usr/bin/ikinci"));
    // The command ikinci has no place for the file, so Find adds it at the end.
    EXPECT_EQ(found->Arguments, QStringList{file});
}

// Measures the top edges of the widgets for both modes, with and without the calls strip, on three
// panels. A gap would show as a difference between two heights.
TEST_P(MainWindowMenus, NothingEmptyLiesUnderTheMenuBar)
{
    struct Case {
        bool console, calls;
    };
    for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        login("1111111111111111", c.console, c.calls);
        FormCIDMain& w = open();
        for (int panel : {Orders, Stock, Settings}) {
            ASSERT_TRUE(w.Select_Panel(panel));
            // The client area starts right under the menu bar, and its top row is taken: on the
            // right by the calls strip or the panel's page, on the left by the health panel or
            // the first panel header.
            const int top = w.centralWidget()->mapTo(&w, QPoint(0, 0)).y();
            // QRect::bottom() is the last row inside the bar: a bar of height 22 at the top ends
            // at 21 and the next widget starts at 22, so a difference of 1 means that they touch.
            EXPECT_LE(top - w.menuBar()->geometry().bottom(), 1);
            // The widgets lie at different depths, so their tops are turned into the window's
            // coordinates before they are compared.
            auto topOf = [&w](const QWidget* widget) { return widget->mapTo(&w, QPoint(0, 0)).y(); };
            // With the calls strip shown it takes the top of the right side; without it the
            // panel's page has to reach up there.
            const QWidget* right = c.calls ? static_cast<const QWidget*>(w.callsStrip()) : w.detailPage(panel);
            EXPECT_TRUE(right->isVisible());
            EXPECT_LE(topOf(right) - top, 1) << c.console << c.calls << " panel " << panel;
            // The console has no health panel at that place, so there the first panel header is
            // measured.
            const QWidget* left = c.console ? static_cast<const QWidget*>(w.panelHeader(Orders)) : w.healthPanel();
            EXPECT_TRUE(left->isVisible());
            // The left side may start a few pixels lower, so it has more room than the right.
            EXPECT_LE(topOf(left) - top, 5) << c.console << c.calls << " panel " << panel;
        }
        window.reset();
    }
}

// Collects the buttons of the stock page and of the panel's own column, then asks for each
// character whether a font of the machine can draw it.
TEST_P(MainWindowMenus, TheStockPanelDrawsEveryCharacterOfItsButtons)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(Stock));
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : w.stockList()->findChildren<QAbstractButton*>())
        buttons.push_back(b);
    for (QAbstractButton* b : w.panelBody(Stock)->findChildren<QAbstractButton*>())
        buttons.push_back(b);
    // Guards against a search that found next to nothing and would pass without testing anything.
    ASSERT_GT(buttons.size(), 10u);
    for (QAbstractButton* b : buttons)
        for (char32_t c : b->text().toUcs4())
            EXPECT_TRUE(c < 0x80 || someFontDraws(c)) << "U+" << std::hex << unsigned(c) << " on "
                                                       << b->text().toStdString();
    // The fiche editor's search button is an icon with its name as tooltip.
    QToolButton* search = nullptr;
    // Found by its tooltip, since the button has no text to go by.
    for (QToolButton* b : w.stockList()->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Arama"))
            search = b;
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->icon().isNull());
    EXPECT_TRUE(search->text().isEmpty());
}

// Runs the TEST_P cases above; the plain TEST cases need no engine and run without it.
ORDOLIN_ENGINE_TESTS(MainWindowMenus);

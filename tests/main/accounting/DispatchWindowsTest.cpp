/*
 * Drives the dispatch creation, deletion and list windows through their own widgets and compares
 * what they show with the database, the messages raised and the router calls. One fixture owns the
 * context, the fake router and the lists that the environment's callbacks write to, so a test acts
 * on a window and then reads those lists. The router replays its preset states only when the event
 * loop runs, which lets a test look at a window before and after a pass. The states therefore have
 * to be set before the click that restarts the router, and drain() called after it.
 */
#include "DispatchFixture.h"
#include "FormMDispatchCreate.h"
#include "FormMDispatchDelete.h"
#include "MessageRouter.h"
#include "PravikContext.h"
#include "ReportFile.h"
#include "UCDateRange.h"
#include "UCListSelector.h"
#include "UCMassDispatchs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A web router that notes what it is asked and, once restarted, reports the states it was
// given from zero-interval timers, as its operation timer would on the UI thread.
class Fake_Router : public Message_Router
{
public:
    struct Call {
        int code;
        long record;
        bool immediate;
        bool operator==(const Call&) const = default;
    };
    // The immediate flag goes into calls but not into the log text, so a test on the order of
    // events and a test on the flag read different lists.
    void Message_Routing(int code, long record, int, int, bool immediate) override
    {
        calls.push_back({code, record, immediate});
        log << QStringLiteral("route %1 %2").arg(code).arg(record);
    }
    void Start() override {}
    // Each question is counted, which lets a test prove that a window without the integration
    // never asked. The counter is mutable because the interface makes this method const.
    bool IsZestroConnected() const override
    {
        ++asked;
        return connected;
    }
    void Set_Order_Changed_Handler(std::function<void(long)>) override {}
    void Pause_Sonexa() override { log << QStringLiteral("pause"); }
    void Restart_Sonexa() override
    {
        log << QStringLiteral("restart");
        // Every state gets its own timer, so a window sees them one by one and only after this
        // method has returned. The list is read here; changing it later does not affect states
        // already scheduled.
        for (int state : states)
            QTimer::singleShot(0, [this, state] {
                // Tested when the timer fires, not when it is set: a window may have detached in
                // between, and calling an empty std::function throws.
                if (progress)
                    progress(state);
            });
    }
    void SetCallBack_Sonexa(std::function<void(int)> p) override
    {
        // An empty function means the window lets go of the router, so the log tells both uses of
        // this call apart.
        log << (p ? QStringLiteral("attach") : QStringLiteral("detach"));
        progress = std::move(p);
    }

    bool connected = true;
    mutable int asked = 0;
    std::vector<int> states;
    std::vector<Call> calls;
    // One list for all kinds of calls, because the tests compare their order across pause, route,
    // attach and restart.
    QStringList log;
    std::function<void(int)> progress;
};

// Runs the timers that are due now (zero-interval ones), without waiting for any.
void drain()
{
    // One pass is not enough when a handler posts further events, so the loop runs several times.
    // It ends after ten passes even if something keeps posting.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The windows hold pointers to ctx and router and callbacks that capture this fixture, so no
// window may be used after the fixture is gone.
class DispatchWindowsTest : public DispatchFixture
{
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the lines
        // below would still run and ask for a connection.
        if (IsSkipped())
            return;
        // The windows work through a connection opened separately, while the tests seed and read
        // back through db().
        ctx.DB_Connection = testDb().openAnother();
        // The trailing slash belongs to the value: file names are appended to it directly, as the
        // check on RAPTEMP.TXT does.
        ctx.Temp_Folder = dir.path() + QLatin1Char('/');
        ctx.Operator_Sequence = 8;
        ctx.Decoded.MassDispatch_Mode = true;
        // Entries are separated by tabs and each is a three-digit key, a bar and a name. The
        // selectors return that key as text, for example 003 for the last one, and the numeric
        // cache below has to list the same warehouses.
        ctx.Caches.Warehouses_List_Source = QStringLiteral("001|Merkez\t002|Yan Depo\t003|Araç 34");
        ctx.Caches.Warehouses_Cache = {{1, QStringLiteral("Merkez")}, {2, QStringLiteral("Yan Depo")}, {3, QStringLiteral("Araç 34")}};
        // The tests find courier 7 by this name in the selector, in the list row and in the
        // printed report.
        ctx.Caches.Porter_Names = {{7, QStringLiteral("Can Kurye")}};
    }
    void TearDown() override
    {
        // The page was built on a pointer to ctx, so it goes before the connection inside ctx is
        // released. In tests that made no page the pointer is null and the delete does nothing.
        delete page;
        ctx.DB_Connection.reset();
        DispatchFixture::TearDown();
    }
    // Each call builds a fresh environment. The account lookup is copied into it at that moment,
    // so a later change of accounts reaches only windows built afterwards, whereas answer is read
    // through the fixture each time a window asks.
    Mass_Dispatch_Environment env()
    {
        Mass_Dispatch_Environment e;
        e.Ctx = &ctx;
        e.Router = &router;
        // A fixed clock keeps day captions such as "Bugün" and the default dates independent of
        // the day the tests run.
        e.Now = [] { return QDateTime(kToday, QTime(10, 30)); };
        e.Service_Account = accounts;
        e.Open_Report_Viewer = [this](const QString& path) {
            reports << path;
            return true;
        };
        e.Open_Waybill = [this](long fiche) { waybills.push_back(fiche); };
        e.Error = [this](const QString& title, const QString& text) { messages << title + QLatin1Char(':') + text; };
        e.Ask = [this](const QString&, const QString&) { return answer; };
        // The page gets no ticks of its own; the refresh test calls Tick() and can count exactly.
        e.Run_Timer = false;
        return e;
    }
    // Item 1 is in both orders with 10 and 15, item 2 only in order 101 with 2.5. The totals grid
    // must therefore show two rows, with 25,00 for item 1.
    void seedOrders()
    {
        order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}}});
        order({102, 11, 1, kToday, 9, 0, {{1, 3, "15", "1.11"}}});
    }
    // The creation window through both pages, group 1 ticked and courier 7 chosen.
    FormMDispatchCreate* createThroughBothPages(FormMDispatchCreate* w)
    {
        // Ticking the group is what fills the order list. If the caller has ticked it already, the
        // state does not change and the list stays as it was.
        w->groupList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        // The checks here are EXPECT because ASSERT needs a function that returns void. The helper
        // also relies on exactly two orders being listed, so callers must seed accordingly.
        EXPECT_EQ(w->orderList()->topLevelItemCount(), 2);
        EXPECT_TRUE(w->stepButton(1)->isEnabled());
        w->stepButton(1)->click();
        // isVisibleTo asks whether the page would show if the window did, which separates the
        // page's own state from that of the window.
        EXPECT_FALSE(w->page(0)->isVisibleTo(w));
        EXPECT_TRUE(w->page(1)->isVisibleTo(w));
        // The operator picks courier 7.
        QTreeWidget* couriers = w->courierSelector()->tree();
        // The click signal is emitted by hand for the matching row. The search uses contains
        // because the caption grows to "Can Kurye (kurye-7)" when the courier has a service
        // account.
        for (int i = 0; i < couriers->topLevelItemCount(); ++i)
            if (couriers->topLevelItem(i)->text(0).contains(QStringLiteral("Can Kurye")))
                emit couriers->itemClicked(couriers->topLevelItem(i), 0);
        EXPECT_EQ(w->courierSelector()->Value(), QStringLiteral("007"));
        // Nothing above chooses the inlet warehouse, so 003 shows that the window has filled it in
        // by itself.
        EXPECT_EQ(w->inletSelector()->Value(), QStringLiteral("003"));
        // This click runs the creation. Its outcome is left to the caller, since one test expects
        // a refusal here.
        w->stepButton(2)->click();
        return w;
    }
    // A new dispatch carries 3 until it is confirmed on closing, and 0 afterwards; the tests read
    // the difference through this method.
    int status(long dispatch)
    {
        return scalar(QStringLiteral("SELECT MDP_Status FROM MASSDISPATCHS WHERE MDP_Sequence = ?"), {qlonglong(dispatch)})
            .toInt();
    }
    // The records of a report file: the type digit and the fields (a title's text as one).
    QList<QStringList> readReport(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QStringList> out;
        // Splitting at the line feed and then cutting a carriage return accepts both kinds of line
        // ending.
        for (const QByteArray& raw : f.readAll().split('\n')) {
            QByteArray line = raw;
            if (line.endsWith('\r'))
                line.chop(1);
            // Tested after the carriage return is cut, so a line holding nothing else is dropped
            // too and does not shift the record indexes.
            if (line.isEmpty())
                continue;
            const int type = ReportFile::Record_Type(line);
            // The first character is the type digit and is cut off in both branches. A title is
            // not split, so its text stays whole whatever characters it contains.
            QStringList fields = type == ReportFile::Title ? QStringList{QString::fromUtf8(line.mid(1))}
                                                           : ReportFile::Split_Fields(line.mid(1));
            // The type goes back in as field 0, so a title line made of 1 and a text becomes a
            // list of "1" and that text.
            fields.prepend(QString::number(type));
            out << fields;
        }
        return out;
    }

    QTemporaryDir dir;
    PravikContext ctx;
    Fake_Router router;
    // Empty unless a test fills it, which is the case of no employee having a service account.
    Service_Account_Lookup accounts;
    QStringList messages, reports;
    std::vector<long> waybills;
    bool answer = true;
    // Deleted in TearDown. A test that needs a second page has to delete the first one itself
    // before assigning.
    UCMassDispatchs* page = nullptr;
};

// Without the integration the whole creation happens inside the last click, so the bar is checked
// as full without running the event loop. Only the close button then takes the dispatch from 3 to
// 0.
TEST_P(DispatchWindowsTest, CreationWithoutIntegrationClosesAtOnce)
{
    seedOrders();
    long closedWith = -1;
    auto* w = new FormMDispatchCreate(env());
    w->Closed_With_Dispatch = [&](long d) { closedWith = d; };
    w->show();
    // No group ticked: nothing listed, "Siparişler" unticked and disabled, "İleri >" disabled.
    EXPECT_EQ(w->orderList()->topLevelItemCount(), 0);
    EXPECT_FALSE(w->allOrdersBox()->isChecked());
    EXPECT_FALSE(w->allOrdersBox()->isEnabled());
    EXPECT_FALSE(w->stepButton(1)->isEnabled());
    EXPECT_EQ(w->totalsGrid()->rowCount(), 0);

    w->groupList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ASSERT_EQ(w->orderList()->topLevelItemCount(), 2);
    EXPECT_EQ(w->orderList()->topLevelItem(0)->text(0), QStringLiteral("Bugün-   09:00"));
    // Order 102 was seeded second but is due at 09:00, before the 14:05 of order 101, so the list
    // goes by time and not by number.
    EXPECT_EQ(w->orderList()->topLevelItem(0)->text(1), QStringLiteral("102"));
    EXPECT_TRUE(w->allOrdersBox()->isChecked());
    ASSERT_EQ(w->totalsGrid()->rowCount(), 2);
    EXPECT_EQ(w->totalsGrid()->item(0, 0)->text(), QStringLiteral("S1"));
    EXPECT_EQ(w->totalsGrid()->item(0, 3)->text(), QStringLiteral("25,00"));
    // Unticking one order recounts.
    w->orderList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // Row 0 is order 102 with 15 of item 1; without it only the 10 of order 101 remains.
    EXPECT_EQ(w->totalsGrid()->item(0, 3)->text(), QStringLiteral("10,00"));
    // Ticked again so that both orders go into the dispatch created below.
    w->orderList()->topLevelItem(0)->setCheckState(0, Qt::Checked);

    createThroughBothPages(w);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w->closeButton()->isVisibleTo(w));
    EXPECT_EQ(w->dispatchNumber(), 1);
    EXPECT_EQ(status(1), 3);
    EXPECT_TRUE(router.calls.empty());
    EXPECT_TRUE(router.log.isEmpty());
    EXPECT_EQ(w->progressBar(2)->value(), w->progressBar(2)->maximum());
    w->closeButton()->click();
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(closedWith, 1);
}

TEST_P(DispatchWindowsTest, CreationFollowsTheRouterWithIntegration)
{
    // Set before the window is built, so that creation goes through the router instead of
    // finishing in the click.
    ctx.Decoded.MassDispatch_Service_Integration = true;
    struct Case {
        const char* name;
        std::vector<int> states;
        int bar;
        bool closeShown;
        int statusAfterClose;
    };
    // State 1 moves the bar by one, 2 leaves it, and 9 ends the pass and brings up the close
    // button. So 1, 2, 9 stops the bar at 1 of 2 and still offers the button, but the dispatch
    // stays at 3 because of the rejection.
    const Case cases[] = {
        {"two sent, pass ended", {1, 1, 9}, 2, true, 0},
        {"one rejected", {1, 2, 9}, 1, true, 3},
        {"pass not ended yet", {1}, 1, false, 3},
    };
    // The local number hides the fixture's order() method, hence the qualified calls below. It
    // runs on through the cases, giving 101 and 102, then 103 and 104; the earlier pairs already
    // belong to a dispatch and are not listed again.
    long order = 100;
    for (const Case& c : cases) {
        DispatchFixture::order({++order, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}}});
        DispatchFixture::order({++order, 11, 1, kToday, 9, 0, {{1, 3, "15", "1.11"}}});
        router.calls.clear();
        router.log.clear();
        router.states = c.states;
        auto* w = new FormMDispatchCreate(env());
        w->show();
        createThroughBothPages(w);
        // From here the variable order is the later number, which is due at 09:00 and is routed
        // first; order - 1 is due at 14:05.
        const long dispatch = w->dispatchNumber();
        // Held, routed after the commit (one code-4 event per order), handed over, restarted.
        EXPECT_EQ(router.log, (QStringList{QStringLiteral("pause"), QStringLiteral("route 4 %1").arg(order),
                                           QStringLiteral("route 4 %1").arg(order - 1), QStringLiteral("attach"),
                                           QStringLiteral("restart")}))
            << c.name;
        EXPECT_TRUE(router.calls.front().immediate);
        // No state has been delivered yet, so the window must still be waiting with an empty bar.
        EXPECT_FALSE(w->closeButton()->isVisibleTo(w)) << c.name;
        EXPECT_EQ(w->progressBar(2)->value(), 0) << c.name;
        drain();
        EXPECT_EQ(w->progressBar(2)->value(), c.bar) << c.name;
        EXPECT_EQ(w->closeButton()->isVisibleTo(w), c.closeShown) << c.name;
        // A rejection keeps the dispatch unconfirmed until "KAPAT".
        EXPECT_EQ(status(dispatch), 3) << c.name;
        // While the pass is running the button is hidden, so the window itself is closed. That
        // path must leave the dispatch unconfirmed.
        if (c.closeShown)
            w->closeButton()->click();
        else
            w->close();
        EXPECT_EQ(status(dispatch), c.statusAfterClose) << c.name;
        // Both ways of closing have to detach, otherwise a late state would call into a closed
        // window.
        EXPECT_EQ(router.log.last(), QStringLiteral("detach")) << c.name;
        EXPECT_FALSE(router.progress) << c.name;
    }
}

TEST_P(DispatchWindowsTest, UngroupedOrdersBlockTheSecondPage)
{
    seedOrders();
    // The third value is the group; 0 puts these two orders in no group, although they fall on the
    // same day as the others.
    order({103, 10, 0, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    order({104, 10, 0, kToday, 14, 5, {{1, 1, "5", "0.37"}}});
    auto* w = new FormMDispatchCreate(env());
    w->show();
    w->groupList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w->stepButton(1)->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("PRV:Tercih ettiğiniz tarih aralığı içinde")));
    // Both numbers come in a single message, although only group 1 was ticked.
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\n\n103, 104")));
    EXPECT_TRUE(w->page(0)->isVisibleTo(w));
    w->close();
}

TEST_P(DispatchWindowsTest, CreationRefusesOrdersTakenMeanwhile)
{
    seedOrders();
    auto* w = new FormMDispatchCreate(env());
    w->show();
    w->groupList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Another workstation dispatched 101 after this one listed it.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_MDP_Sequence = 40 WHERE ORH_Sequence = 101"));
    // Taken after the other workstation's update, so the later comparison covers only what the
    // refused creation might have written.
    const QString before = snapshot();
    // The group is already ticked, so the helper does not cause a new listing and the window goes
    // on with two orders, one of them taken in the meantime.
    createThroughBothPages(w);
    EXPECT_EQ(messages, QStringList{QStringLiteral("PRV:Seçilen siparişlerin bazıları başka bir sevkiyata atanmış; "
                                                   "listeyi yenileyin.")});
    EXPECT_EQ(snapshot(), before);
    // Back on the first page with the list refreshed.
    EXPECT_TRUE(w->page(0)->isVisibleTo(w));
    // Only order 102 is left, as 101 now belongs to dispatch 40.
    EXPECT_EQ(w->orderList()->topLevelItemCount(), 1);
    w->close();
}

TEST_P(DispatchWindowsTest, PageListsShowsAndGuards)
{
    seedOrders();
    ctx.Decoded.MassDispatch_Service_Integration = false;
    page = new UCMassDispatchs(env());
    page->show();
    page->Prepare_Dispatchs_List(kToday, kToday);
    EXPECT_EQ(page->dispatchList()->topLevelItemCount(), 0);
    EXPECT_FALSE(page->detailCanvas()->isVisibleTo(page));

    // "Yeni Toplu Sevkiyat" opens the window; through both pages and "KAPAT" to the list row.
    page->commandButton(0)->click();
    ASSERT_TRUE(page->createWindow());
    FormMDispatchCreate* w = page->createWindow();
    createThroughBothPages(w);
    w->closeButton()->click();
    // Without the integration the web service is neither asked nor told.
    EXPECT_EQ(router.asked, 0);
    EXPECT_TRUE(router.log.isEmpty());
    ASSERT_EQ(page->dispatchList()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = page->dispatchList()->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("1"));
    EXPECT_EQ(row->text(1), QStringLiteral("2"));
    EXPECT_EQ(row->text(2), QStringLiteral("%0"));
    EXPECT_EQ(row->text(3), QStringLiteral("10.03.2026"));
    EXPECT_EQ(row->text(4), QStringLiteral("Deniz"));
    EXPECT_EQ(row->text(6), QStringLiteral("Can Kurye"));
    EXPECT_EQ(row->text(7), QStringLiteral("Merkez"));
    EXPECT_EQ(row->text(8), QStringLiteral("Araç 34"));
    EXPECT_TRUE(page->detailCanvas()->isVisibleTo(page));
    // The caption shows 00:00 although the environment's clock stands at 10:30.
    EXPECT_EQ(page->dispatchLabel()->text(), QStringLiteral("#1  (10.03.2026 00:00)"));
    EXPECT_EQ(page->groupList()->count(), 1);
    EXPECT_TRUE(page->commandButton(1)->isEnabled());
    EXPECT_EQ(page->countText(0)->text(), QStringLiteral("2 (%100)"));

    // The refresh shows the detail again on the 30th tick only.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 101"));
    // Order 101 now has status 8 in the database, but for 29 ticks the page must go on showing the
    // old detail with deletion enabled.
    for (int i = 0; i < 29; ++i)
        page->Tick();
    EXPECT_TRUE(page->commandButton(1)->isEnabled());
    page->Tick();
    // A delivered order blocks deletion, and one of two orders gives the 50 percent in the next
    // check.
    EXPECT_FALSE(page->commandButton(1)->isEnabled());
    EXPECT_EQ(page->countText(1)->text(), QStringLiteral("1 (%50)"));

    // Status 3: red, error text, no documents; it can still be deleted (state 0).
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 0"));
    db().execute(QStringLiteral("UPDATE MASSDISPATCHS SET MDP_Status = 3"));
    page->Prepare_Dispatchs_List(kToday, kToday);
    // The row is fetched again because the list has just been prepared anew and the earlier
    // pointer may no longer be valid.
    row = page->dispatchList()->topLevelItem(0);
    EXPECT_EQ(row->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(status(1), 3);
    EXPECT_TRUE(page->errorText()->isVisibleTo(page));
    EXPECT_FALSE(page->statistics()->isVisibleTo(page));
    EXPECT_FALSE(page->documentButton(0)->isVisibleTo(page));
    EXPECT_TRUE(page->commandButton(1)->isEnabled());
    page->commandButton(1)->click();
    ASSERT_TRUE(page->deleteWindow());
    // Closed without pressing delete, so dispatch 1 is still there for the checks that follow.
    page->deleteWindow()->close();
    EXPECT_EQ(router.asked, 0);

    // The guards of the service integration.
    ctx.Decoded.MassDispatch_Service_Integration = true;
    delete page;
    page = new UCMassDispatchs(env());
    page->Prepare_Dispatchs_List(kToday, kToday);
    // Both commands must stop at the connection check, each with its own message and without
    // opening a window.
    router.connected = false;
    page->New_Dispatch();
    page->Delete_Dispatch();
    router.connected = true;
    page->New_Dispatch(); // no employee has a service account
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Ordolin:Yeni Toplu Sevkiyat oluşturabilmek için Zestro servisi bağlı ve "
                                                    "çalışıyor durumda olmalıdır"),
                                     QStringLiteral("Ordolin:Toplu Sevkiyat Kaydı silebilmek için Zestro servisi bağlı ve "
                                                    "çalışıyor durumda olmalıdır"),
                                     QStringLiteral("Ordolin:Zestro Sistemi için teslimatçılar oluşturulmamış veya PRV ile "
                                                    "eşleştirilmemiş.\n\nToplu Sevkiyat uygulanamaz")}));
    EXPECT_FALSE(page->createWindow());
    EXPECT_FALSE(page->deleteWindow());
    messages.clear();
    accounts = [](long e) -> std::optional<QString> {
        if (e == 7)
            return QStringLiteral("kurye-7");
        return std::nullopt;
    };
    // The page is rebuilt because env() copied the empty account lookup into the previous one.
    delete page;
    page = new UCMassDispatchs(env());
    page->New_Dispatch();
    ASSERT_TRUE(page->createWindow());
    EXPECT_TRUE(messages.isEmpty());
    QStringList couriers;
    for (int i = 0; i < page->createWindow()->courierSelector()->tree()->topLevelItemCount(); ++i)
        couriers << page->createWindow()->courierSelector()->tree()->topLevelItem(i)->text(0);
    EXPECT_TRUE(couriers.contains(QStringLiteral("Can Kurye (kurye-7)"))) << couriers.join(QLatin1Char(',')).toStdString();
    // An employee without a service account is still offered, under the plain name.
    EXPECT_TRUE(couriers.contains(QStringLiteral("Deniz")));
    page->createWindow()->close();
}

TEST_P(DispatchWindowsTest, DocumentsGoThroughTheReportFileAndThePreview)
{
    // The last value ties both orders to dispatch 1, which is inserted directly below, so no
    // creation window is needed.
    order({101, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}, {2, 1, "2.5", "0.02"}}, 0, 1});
    order({102, 11, 1, kToday, 14, 5, {{1, 3, "15", "1.11"}}, 0, 1});
    // Status 0 matters here, since the document buttons are hidden at status 3. The 55 is the
    // stock fiche that the third button must hand to the waybill callback.
    db().execute(QStringLiteral("INSERT INTO MASSDISPATCHS (MDP_Sequence, MDP_Status, MDP_Creation_Time, MDP_Creator_Operator, "
                                "MDP_Stock_Fiche, MDP_Target_Porter, MDP_Inlet_WareHouse, MDP_Outlet_WareHouse) "
                                "VALUES (1, 0, ?, 8, 55, 7, 3, 1)"),
                 {db().dialect().bindDate(kToday)});
    page = new UCMassDispatchs(env());
    page->Prepare_Dispatchs_List(kToday, kToday);

    page->documentButton(0)->click();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], ctx.Temp_Folder + QStringLiteral("RAPTEMP.TXT"));
    QList<QStringList> records = readReport(reports[0]);
    ASSERT_EQ(records.size(), 9);
    EXPECT_EQ(records[0], (QStringList{QStringLiteral("1"), QStringLiteral("TOPLU SEVK ICMALI")}));
    EXPECT_EQ(records[1], (QStringList{QStringLiteral("1"), QStringLiteral("ARAC : Can Kurye")}));
    EXPECT_EQ(records[2], (QStringList{QStringLiteral("1"), QStringLiteral("SEVK NO : #1  (10.03.2026 00:00)")}));
    EXPECT_EQ(records[4], (QStringList{QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("8"),
                                       QStringLiteral("70"), QStringLiteral("70"), QStringLiteral("40"), QStringLiteral("5")}));
    // Ekmek, then Su merged from two orders.
    EXPECT_EQ(records[7], (QStringList{QStringLiteral("9"), QStringLiteral(" 1"), QStringLiteral("E2"), QStringLiteral("Ekmek"),
                                       QString(), QStringLiteral("2,50"), QStringLiteral("1"), QStringLiteral("2,50")}));
    // Two pieces for 10 and three for 15 become one row of 5 pieces at 5,00, together 25,00.
    EXPECT_EQ(records[8], (QStringList{QStringLiteral("9"), QStringLiteral(" 2"), QStringLiteral("S1"),
                                       QStringLiteral("Su 19 L"), QString(), QStringLiteral("5,00"), QStringLiteral("5"),
                                       QStringLiteral("25,00")}));

    page->documentButton(1)->click();
    ASSERT_EQ(reports.size(), 2);
    records = readReport(reports[1]);
    EXPECT_EQ(records[0], (QStringList{QStringLiteral("1"), QStringLiteral("DETAYLI TOPLU SEVK LİSTESI")}));
    EXPECT_EQ(records[3][0], QStringLiteral("2"));
    EXPECT_EQ(records[3].mid(1), (QStringList{QStringLiteral("MÜŞTERİ"), QStringLiteral("TELEFON"), QStringLiteral("H.BKY."),
                                              QStringLiteral("ADRESİ / SİPARİŞ NOTU"), QStringLiteral("ÜRÜN"),
                                              QStringLiteral("MİKT.")}));
    // The first region comes without empty rows before it.
    EXPECT_EQ(records[7], (QStringList{QStringLiteral("9"), QStringLiteral("K Kadıköy"), QString(), QString(), QString(),
                                       QString(), QString()}));

    page->documentButton(2)->click();
    EXPECT_EQ(waybills, std::vector<long>{55});
}

TEST_P(DispatchWindowsTest, DeletionWithoutIntegrationRunsAtOnce)
{
    seedOrders();
    auto* w = new FormMDispatchCreate(env());
    w->show();
    createThroughBothPages(w);
    w->closeButton()->click();
    // Read now, because the dispatch row that holds this number is gone after the deletion.
    const QString fiche = scalar(QStringLiteral("SELECT MDP_Stock_Fiche FROM MASSDISPATCHS")).toString();

    int ended = 0;
    auto* d = new FormMDispatchDelete(env());
    d->Set_Dispatch_Number(1);
    d->Deletion_Ended = [&] { ++ended; };
    d->show();
    // A declined question must leave the dispatch in place and the window ready for a second
    // click.
    answer = false;
    d->deleteButton()->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MASSDISPATCHS")).toInt(), 1);
    answer = true;
    d->deleteButton()->click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(d->progressBar()->maximum(), 1);
    EXPECT_EQ(d->progressBar()->value(), 1);
    EXPECT_TRUE(d->closeButton()->isVisibleTo(d));
    EXPECT_FALSE(d->deleteButton()->isVisibleTo(d));
    EXPECT_TRUE(router.log.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MASSDISPATCHS")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D WHERE STD_Sequence = ?"), {fiche}).toInt(), 0);
    // The orders return to status 0 without a dispatch but keep group 1, so they can be dispatched
    // again.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Status = 0 AND ORH_MDP_Sequence = 0 "
                                    "AND ORH_MDP_Group = 1"))
                  .toInt(),
              2);
    d->close();
}

TEST_P(DispatchWindowsTest, DeletionWithIntegrationWaitsForThePassEnd)
{
    ctx.Decoded.MassDispatch_Service_Integration = true;
    struct Case {
        const char* name;
        const char* meanwhile; // after the withdrawal, before the pass ends
        bool deleted;
        const char* message;
    };
    // Each statement gets the order number in place of %1. In the last one the comparison with %1
    // is true for every row and only gives the number a place to go. A null message means that the
    // window must stay silent.
    const Case cases[] = {
        {"taken orders withdrawn", nullptr, true, nullptr},
        {"delivered meanwhile", "UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = %1", false,
         "Ordolin:Bu sevkiyatta teslim edilmiş veya iptal edilmiş siparişler var; silinemez."},
        {"gone meanwhile", "DELETE FROM MASSDISPATCHS WHERE MDP_Sequence > 0 AND %1 > 0", false, nullptr},
    };
    long order = 100;
    for (const Case& c : cases) {
        DispatchFixture::order({++order, 10, 1, kToday, 14, 5, {{1, 2, "10", "0.74"}}});
        DispatchFixture::order({++order, 11, 1, kToday, 9, 0, {{1, 3, "15", "1.11"}}});
        router.states = {9};
        auto* w = new FormMDispatchCreate(env());
        w->show();
        createThroughBothPages(w);
        // The close button of the creation window appears only once state 9 has been delivered.
        drain();
        w->closeButton()->click();
        // The refused case leaves its dispatch behind, so the newest one is found by the highest
        // number.
        const long dispatch = scalar(QStringLiteral("SELECT MAX(MDP_Sequence) FROM MASSDISPATCHS")).toLongLong();
        // The service took the second order.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 1, ORH_Live_Status = 1 WHERE ORH_Sequence = ?"),
                     {qlonglong(order)});
        // Cleared after creation, so that the log holds only what the deletion does.
        router.log.clear();
        router.calls.clear();
        router.states = {1, 9};
        messages.clear();
        int ended = 0;
        auto* d = new FormMDispatchDelete(env());
        d->Set_Dispatch_Number(dispatch);
        d->Deletion_Ended = [&] { ++ended; };
        d->show();
        d->deleteButton()->click();
        // Only the order taken by the service is withdrawn with code 5; the other one was never
        // taken and needs no call. The bar's maximum of 1 matches that.
        EXPECT_EQ(router.log, (QStringList{QStringLiteral("pause"), QStringLiteral("route 5 %1").arg(order),
                                           QStringLiteral("attach"), QStringLiteral("restart")}))
            << c.name;
        EXPECT_EQ(d->progressBar()->maximum(), 1) << c.name;
        EXPECT_EQ(d->progressBar()->value(), 0) << c.name;
        EXPECT_EQ(ended, 0) << c.name;
        const QString before = snapshot();
        if (c.meanwhile)
            db().execute(QString::fromLatin1(c.meanwhile).arg(order));
        // Holds the state after the interference. A refused deletion must leave exactly this, and
        // a successful one must differ from the earlier snapshot.
        const QString changed = snapshot();
        drain();
        EXPECT_EQ(ended, 1) << c.name;
        EXPECT_EQ(d->progressBar()->value(), 1) << c.name;
        EXPECT_TRUE(d->closeButton()->isVisibleTo(d)) << c.name;
        EXPECT_EQ(router.log.last(), QStringLiteral("detach")) << c.name;
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{}) << c.name;
        if (c.deleted) {
            EXPECT_NE(snapshot(), before) << c.name;
            // The lower bound limits the count to this case's two orders, which must be free again
            // in both status fields.
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Status = 0 AND ORH_MDP_Sequence = 0 "
                                            "AND ORH_Live_Status = 0 AND ORH_Sequence >= ?"),
                             {qlonglong(order - 1)})
                          .toInt(),
                      2)
                << c.name;
        } else {
            EXPECT_EQ(snapshot(), changed) << c.name;
        }
        d->close();
        // Moves all orders out of the way. Freed ones would otherwise appear in the next creation
        // window, where the helper expects exactly two.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 9"));
    }
}

ORDOLIN_ENGINE_TESTS(DispatchWindowsTest);

} // namespace

#include "FormDialog.h"
#include "FormDineOut.h"
#include "FormOrderManager.h"
#include "FormSearchOrder.h"
#include "LostCommitAnswer.h"
#include "ItemSelectorLayout.h"
#include "OrderWindowLayout.h"
#include "OrderWindowFixture.h"
#include "Regional.h"
#include "TavloShell.h"
#include "UCCategorySelector.h"
#include "TickByHand.h"
#include "TouchGlide.h"
#include "TouchMessageAnswer.h"
#include "UCButton.h"
#include "UCCloseOrder.h"
#include "UCItemSelector.h"
#include "UCOrderDetail.h"
#include "UCPropertySelector.h"
#include "UCWButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The order window reached as the operator reaches it: the dine-out bar's search, "Sip.Aç",
// a tap on the item grid, a quick-add button, "Kaydet" and "Hesap Kapat".
class OrderWindowWidgetTest : public OrderWindowTest
{
protected:
    void SetUp() override
    {
        OrderWindowTest::SetUp();
        if (IsSkipped())
            return;
        TouchGlide::Set_Interval_For_Tests(0);
        m_shell = std::make_unique<TavloShell>(*ctx);
        m_out = new FormDineOut(*m_shell);
        // No real tick of the bar beside the order windows: it would fold the bar or redraw its cards.
        Tick_By_Hand(m_out->showHideTimer());
        Tick_By_Hand(m_out->hostTimer());
        Tick_By_Hand(m_out->followTimer());
        m_out->show();
    }
    void TearDown() override
    {
        delete m_out.data();
        if (ctx)
            for (const auto& slot : ctx->Order_Slots)
                delete slot.window;
        m_shell.reset();
        TouchClock::Set_For_Tests({});
        TouchGlide::Set_Interval_For_Tests(-1);
        OrderWindowTest::TearDown();
    }

    // Searches the customer's name, taps the first row and presses "Sip.Aç".
    FormOrderManager* openFromSearch(const QString& name)
    {
        QTest::mouseClick(m_out->searchButton(), Qt::LeftButton);
        FormSearchOrder* s = m_out->searchWindow();
        if (!s)
            return nullptr;
        s->box(3)->setFocus(Qt::MouseFocusReason);
        for (QChar c : name)
            QTest::sendKeyEvent(QTest::Click, s->box(3), Qt::Key_unknown, QString(c), Qt::NoModifier);
        const QPoint at(40, 20);
        QTest::mousePress(s->listSurface(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(s->listSurface(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([s] { return !s->glideRunning(); }));
        QTest::mouseClick(s->openButton(), Qt::LeftButton);
        return qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    }

    std::unique_ptr<TavloShell> m_shell;
    QPointer<FormDineOut> m_out;
};

TEST_P(OrderWindowWidgetTest, SearchOpenTapQuickAddSaveThenCloseInCash)
{
    const qint32 order = newOrder(2, 7);
    FormOrderManager* w = openFromSearch(QStringLiteral("Ayş"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ctx->Order_Slots[0].Order_Sequence, order);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sipariş Detayı (Sip.No:%1)").arg(order));
    EXPECT_TRUE(w->logic().loaded());
    EXPECT_EQ(w->logic().source(), OrderWindowLogic::Source::Search);

    // The first item of the grid, then its quick-add button.
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([w] { return !w->items()->Is_Gliding(); }));
    QTest::mouseClick(w->items(), Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([w] { return w->quickButton(0)->isVisible(); }));
    QTest::mouseClick(w->quickButton(0), Qt::LeftButton);
    ASSERT_EQ(w->detail()->logic().Line_Count(), 1);
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([w] { return !w->detail()->isGliding(); }));
    const Money grand = w->detail()->GrandTotal();
    EXPECT_GT(grand, Money());

    // "Kaydet": written, the window hidden and its slot free.
    QTest::mouseClick(w->operationButton(1), Qt::LeftButton);
    EXPECT_EQ(status(order), 2);
    EXPECT_EQ(storedGrand(order), grand);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ctx->Order_Slots[0].Order_Sequence, -1);

    // Opened again, the same window object shows it; "Hesap Kapat" takes the bill in cash.
    FormOrderManager* again = openFromSearch(QString());
    ASSERT_EQ(again, w);
    EXPECT_EQ(w->detail()->logic().Line_Count(), 1);
    ASSERT_FALSE(w->operationButton(4)->isDisabledFlag());
    QTest::mouseClick(w->operationButton(4), Qt::LeftButton);
    ASSERT_TRUE(w->checkoutOpen());
    // A resize keeps the checkout with what was typed.
    w->resize(w->width() - 10, w->height());
    EXPECT_TRUE(w->checkoutOpen());
    QTest::mouseClick(w->checkout()->acceptButton(), Qt::LeftButton);
    EXPECT_EQ(status(order), 8);
    EXPECT_EQ(Money::fromVariant(db().scalar(
                  QStringLiteral("SELECT SUM(OPY_Payment) FROM OPAYMENTS WHERE OPY_Order_Sequence = ? AND OPY_PayType = 0"),
                  {order})),
              grand);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ctx->Order_Slots[0].Order_Sequence, -1);

    // The delivered order opens read-only.
    ASSERT_EQ(openFromSearch(QString()), w);
    EXPECT_TRUE(w->operationButton(1)->isDisabledFlag());
    EXPECT_TRUE(w->operationButton(4)->isDisabledFlag());
    EXPECT_TRUE(w->operationButton(5)->isDisabledFlag());
    EXPECT_FALSE(w->items()->isEnabled());
    QTest::mouseClick(w->operationButton(0), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(status(order), 8);
}

// The window is used again for the next order: the total drawn under the list is that order's,
// not the one the window showed before.
TEST_P(OrderWindowWidgetTest, ReopenedWindowDrawsTheTotalOfTheOrderItShows)
{
    newOrder(2, 7);
    FormOrderManager* w = openFromSearch(QStringLiteral("Ayş"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([w] { return !w->items()->Is_Gliding(); }));
    QTest::mouseClick(w->items(), Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([w] { return w->quickButton(0)->isVisible(); }));
    QTest::mouseClick(w->quickButton(0), Qt::LeftButton);
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([w] { return !w->detail()->isGliding(); }));
    ASSERT_GT(w->detail()->GrandTotal(), Money());
    QTest::mouseClick(w->operationButton(1), Qt::LeftButton);
    ASSERT_FALSE(w->isVisible());

    // An empty order opens in the same window.
    const qint32 empty = newOrder(2, 7);
    ASSERT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, empty, -1, false), 0);
    ASSERT_EQ(ctx->Order_Slots[0].window, w);
    ASSERT_EQ(ctx->Order_Slots[0].Order_Sequence, empty);
    EXPECT_EQ(w->detail()->GrandTotal(), Money());
    const QImage shown = w->detail()->grab().toImage();
    w->detail()->CalculateTotals();
    EXPECT_TRUE(w->detail()->grab().toImage() == shown) << "the total under the list is the previous order's";
}

// A weighed item's barcode adds the amount in kilograms; Esc empties the search box.
TEST_P(OrderWindowWidgetTest, BarcodeOfAWeighedItemAndEscape)
{
    newOrder(2, 7);
    FormOrderManager* w = openFromSearch(QStringLiteral("Ayş"));
    ASSERT_TRUE(w);
    emit w->items()->BarcodeScanned(cat(13), idx(13), 1, 1500);
    ASSERT_EQ(w->detail()->logic().Line_Count(), 1);
    EXPECT_FLOAT_EQ(w->detail()->logic().lines()[0].Qty_1, 1.5f);
    w->searchBox()->setText(QStringLiteral("piz"));
    QTest::keyClick(w->searchBox(), Qt::Key_Escape);
    EXPECT_EQ(w->searchBox()->text(), QString());
    // Closing with the unsaved line asks first; "Hayır" keeps the window open.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget()))
            QTest::mouseClick(box->button(1), Qt::LeftButton);
    });
    QTest::mouseClick(w->operationButton(0), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
}

// "Kaydet" while the options and quantity panel is open takes the panel's choice first; a
// quantity it cannot read refuses the save with a word; a new table bill with nothing on it is
// never saved, and closing the window frees its table.
TEST_P(OrderWindowWidgetTest, SavingWithTheOptionsPanelOpenKeepsTheItemBeingChosen)
{
    ctx->POS.Auto_Open_Properties = true;
    const auto openTableBill = [this] {
        const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = 'M3'"), {order});
        EXPECT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, order, -1, false), 0);
        return order;
    };
    const auto tableOrder = [this] {
        return db().scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = 'M3'")).toInt();
    };

    // The choice taken, then saved.
    qint32 order = openTableBill();
    auto* w = qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    ASSERT_TRUE(w);
    w->detail()->AddToOrderList(cat(10), idx(10), 1, 1);
    ASSERT_TRUE(w->optionsPanel()->isVisible());
    ASSERT_EQ(w->detail()->logic().Line_Count(), 0);
    w->options()->quantityBox()->setText(QStringLiteral("2"));
    QTest::mouseClick(w->operationButton(1), Qt::LeftButton);
    EXPECT_EQ(status(order), 2);
    EXPECT_EQ(storedItems(order), std::vector<int>{10});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}).toDouble(), 2.0);
    EXPECT_GT(storedGrand(order), Money());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(tableOrder(), order);
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = 'M3'"));

    // A quantity the panel cannot read: nothing saved, the panel stays open to be mended.
    order = openTableBill();
    ASSERT_EQ(ctx->Order_Slots[0].window, w);
    w->detail()->AddToOrderList(cat(10), idx(10), 1, 1);
    ASSERT_TRUE(w->optionsPanel()->isVisible());
    w->options()->quantityBox()->setText(QStringLiteral("iki"));
    QString shown = Answer_Touch_Message([&] { QTest::mouseClick(w->operationButton(1), Qt::LeftButton); });
    EXPECT_EQ(shown, QStringLiteral("Seçilen ürünün miktarı okunamadı; hiçbir şey kaydedilmedi.\n\nLütfen miktarı "
                                    "düzeltip \"Uygula\" ya da \"Vazgeç\" seçin."));
    EXPECT_TRUE(w->optionsPanel()->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(status(order), 0);

    // Given up: the bill has nothing on it, so "Kaydet" says so and writes nothing.
    w->options()->SetOperation(false);
    w->CloseItemProperties();
    ASSERT_EQ(w->detail()->logic().Line_Count(), 0);
    shown = Answer_Touch_Message([&] { QTest::mouseClick(w->operationButton(1), Qt::LeftButton); });
    EXPECT_EQ(shown, QStringLiteral("Adisyonda ürün yok; hiçbir şey kaydedilmedi.\n\nÜrün ekleyin ya da pencereyi "
                                    "kapatın."));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(status(order), 0);
    EXPECT_EQ(tableOrder(), order);

    // Closing the window (a question about dropped changes answered "Evet") removes the empty
    // bill and frees the table.
    QTimer yes;
    yes.setInterval(0);
    QObject::connect(&yes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget()))
            QTest::mouseClick(box->button(0), Qt::LeftButton);
    });
    yes.start();
    QTest::mouseClick(w->operationButton(0), Qt::LeftButton);
    yes.stop();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}).toInt(), 0);
    EXPECT_EQ(tableOrder(), 0);
}

// A hot sale left without saving leaves nothing, as one closed unchanged: stored at once with its
// default line, a line added, "Kapat" and "Evet" at the question remove the order, its lines and
// its call, and its card leaves the bar.
TEST_P(OrderWindowWidgetTest, AnAbandonedHotSaleLeavesNoOrder)
{
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Order_Default = ? WHERE ITM_Sequence = 12"),
                 {SqlDialect::bindBool(true)});
    ctx->Tree.Has_Default_Items = true;
    const qint32 order = newOrder(6);
    const qint32 call = ctx->Manual_Created_Call;
    ASSERT_GT(call, 0);
    ASSERT_EQ(storedItems(order), std::vector<int>{12});
    m_out->Flush_Call_List();
    ASSERT_GE(m_out->recentCalls().Find_Call_Index(call), 0);
    ASSERT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, order, call, false), 0);
    auto* w = qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    ASSERT_TRUE(w);
    w->detail()->AddToOrderList(cat(10), idx(10), 1, 1);
    ASSERT_EQ(w->detail()->logic().Line_Count(), 2);

    QString asked;
    QTimer yes;
    yes.setInterval(0);
    QObject::connect(&yes, &QTimer::timeout, [&asked] {
        if (auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget())) {
            asked = box->label()->text();
            QTest::mouseClick(box->button(0), Qt::LeftButton);
        }
    });
    yes.start();
    QTest::mouseClick(w->operationButton(0), Qt::LeftButton);
    yes.stop();
    EXPECT_EQ(asked, QStringLiteral("Sipariş kaydında yapmış olduğunuz değişiklikler henüz kaydedilmedi.\n\n"
                                    "Gerçekten çıkmak istiyor musunuz?"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}).toInt(), 0);
    EXPECT_TRUE(storedItems(order).empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CALLS WHERE CAL_Sequence = ?"), {call}).toInt(), 0);
    EXPECT_LT(m_out->recentCalls().Find_Call_Index(call), 0);
}

// A searched order that is gone by the time it opens: the touch message, and the slot is free.
TEST_P(OrderWindowWidgetTest, OrderWithoutRowFreesTheSlot)
{
    QTest::mouseClick(m_out->searchButton(), Qt::LeftButton);
    FormSearchOrder* s = m_out->searchWindow();
    ASSERT_TRUE(s);
    const QString shown =
        Answer_Touch_Message([&] {
            EXPECT_EQ(FormOrderManager::Open(*m_shell, s, OrderWindowLogic::Source::Search, 99999, -1, false), -1);
        });
    EXPECT_EQ(shown, QStringLiteral("Sipariş kaydı bulunamadı (Sip.No:99999)."));
    EXPECT_EQ(ctx->Order_Slots[0].Order_Sequence, -1);
    EXPECT_FALSE(ctx->Order_Slots[0].window && qobject_cast<QWidget*>(ctx->Order_Slots[0].window)->isVisible());
}

// The options and checkout panels slide in step by step on the interface timer: a timer posted
// while a panel slides has its turn before the slide ends, and the panel ends at its place.
TEST_P(OrderWindowWidgetTest, PanelsSlideInOnTheClockWhileTimersRun)
{
    using namespace OrderWindowLayout;
    const qint32 order = newOrder(2, 7);
    ASSERT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, order, -1, false), 0);
    auto* w = qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    ASSERT_TRUE(w);
    emit w->items()->BarcodeScanned(cat(13), idx(13), 1, 1500);
    qint64 now = 1000;
    TouchClock::Set_For_Tests([&now] { return now; });
    const QRect list = w->detail()->geometry();
    // The item grid starts below the whole category strip, whose tiles end with "(n Ürün)".
    EXPECT_EQ(w->categories()->height(), ItemSelectorLayout::kStripHeight);
    EXPECT_GT(w->items()->y(), w->categories()->geometry().bottom());

    struct Case {
        Panel panel;
        QWidget* widget;
        std::function<void()> open;
    };
    const Case cases[] = {
        {Panel::Options, w->optionsPanel(), [w] { w->OpenItemProperties(); }},
        {Panel::Checkout, w->checkoutPanel(), [w] { w->Operation(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.panel));
        c.open();
        EXPECT_TRUE(c.widget->isVisible());
        EXPECT_EQ(c.widget->geometry(), Slide_Rect(list, c.panel, 0));
        bool fired = false, firedWhileSliding = false;
        QTimer::singleShot(0, w, [&] {
            fired = true;
            firedWhileSliding = w->sliding();
        });
        // With the clock standing still the slide waits at its first step; the timer runs.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(fired);
        EXPECT_TRUE(firedWhileSliding);
        ASSERT_TRUE(w->sliding());
        EXPECT_EQ(c.widget->geometry(), Slide_Rect(list, c.panel, 1));

        // Then one step per interval of the clock, stepped here rather than by the timer.
        std::vector<int> widths{c.widget->width()};
        for (int turn = 0; turn < 100 && w->sliding(); ++turn) {
            now += kSlideStepMs;
            TouchGlide::Step_All_For_Tests();
            if (c.widget->width() != widths.back())
                widths.push_back(c.widget->width());
        }
        EXPECT_FALSE(w->sliding());
        EXPECT_EQ(c.widget->geometry(), Final_Rect(list, c.panel));
        // The options and their "Uygula"/"Vazgeç" end above the window's row of buttons.
        if (c.panel == Panel::Options) {
            for (int b = 0; b < 8; ++b)
                if (w->operationButton(b)->isVisible())
                    EXPECT_LT(c.widget->geometry().bottom(), w->operationButton(b)->mapTo(w, QPoint(0, 0)).y()) << b;
        }
        EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
        EXPECT_GE(widths.size(), 3u);
        EXPECT_LE(widths.size(), size_t(kSlideSteps));
    }
    EXPECT_TRUE(w->checkoutOpen());
    // Closing stops a slide on the spot; the panel is gone.
    w->OpenItemProperties();
    ASSERT_TRUE(w->sliding());
    w->CloseItemProperties();
    EXPECT_FALSE(w->sliding());
    EXPECT_FALSE(w->optionsPanel()->isVisible());
}

// The header strip is drawn pink for a call from a number of no customer, grey otherwise.
TEST_P(OrderWindowWidgetTest, HeaderStripColours)
{
    struct Case {
        int type;
        bool fastSaleCustomer;
        QColor fill, frameBorder;
    };
    const Case cases[] = {
        {0, true, QColor(255, 135, 159), QColor(255, 0, 0)},
        {0, false, QColor(144, 144, 144), QColor(9, 9, 9)},
        {2, true, QColor(144, 144, 144), QColor(9, 9, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ctx->Fast_Sale_Customer = c.fastSaleCustomer ? 7 : -5;
        const qint32 order = newOrder(c.type, 7);
        // Each order in a slot of its own, so that none is closed with a question.
        const int slot = FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, order, -1, false);
        ASSERT_GE(slot, 0);
        auto* w = qobject_cast<FormOrderManager*>(ctx->Order_Slots[size_t(slot)].window);
        ASSERT_TRUE(w);
        const QImage header = w->headerStrip()->pixmap().toImage();
        ASSERT_GE(header.width(), 300);
        EXPECT_EQ(QColor(header.pixel(60, 36)), c.fill);
        // The second frame's left border at x 123; the gap between the frames keeps the background.
        EXPECT_EQ(QColor(header.pixel(123, 20)), c.frameBorder);
        EXPECT_NE(QColor(header.pixel(121, 20)), c.fill);
        const QImage totals = w->totalsLabel()->pixmap().toImage();
        ASSERT_FALSE(totals.isNull());
        EXPECT_EQ(QColor(totals.pixel(200, 36)), QColor(144, 144, 144));
    }
}

// The total beneath the list has two decimals and follows the bill the window shows, also
// when a window closed on one bill is opened again on another (as after bills are merged).
TEST_P(OrderWindowWidgetTest, BottomTotalFollowsTheBillShown)
{
    const qint32 first = newOrder(2, 7);
    open(*main.window, first);
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    const qint32 second = newOrder(2, 7);
    open(*main.window, second);
    add(*main.lines, 10, 3);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, OrderWindowLogic::Outcome::Saved);
    ASSERT_NE(storedGrand(first), storedGrand(second));

    ASSERT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, first, -1, false), 0);
    auto* w = qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->detail()->bottomTotal(), Regional::Money_Text(storedGrand(first)));
    m_shell->Release_Order_Window(0);
    ASSERT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, second, -1, false), 0);
    ASSERT_EQ(ctx->Order_Slots[0].window, w); // the same window, on the other bill
    EXPECT_EQ(w->detail()->bottomTotal(), Regional::Money_Text(storedGrand(second)));
    EXPECT_EQ(w->detail()->GrandTotal(), storedGrand(second));
}

// "Kaydet" while the commit's answer is lost: the box says that the outcome is unknown and that
// the window shows the stored bill, under no "nothing saved" headline; the redo the box invites
// stores nothing twice.
TEST_P(OrderWindowWidgetTest, AnUnknownSaveSaysSoOverTheStoredBill)
{
    // The window's connection is the shell's, made directly; on the server the logic's own tests
    // lose the answer through a proxy.
    if (testDb().engine() != Engine::Sqlite)
        GTEST_SKIP() << "the commit's own failure on the embedded engine";
    LostCommitAnswer lost(testDb().settings());
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    ASSERT_EQ(FormOrderManager::Open(*m_shell, m_out, OrderWindowLogic::Source::Dine_Out, order, -1, false), 0);
    auto* w = qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    ASSERT_TRUE(w);
    w->detail()->AddToOrderList(cat(10), idx(10), 3, 1);
    ASSERT_EQ(w->detail()->logic().Line_Count(), 1);
    lost.arm(*ctx->DB_Connection, LostCommitAnswer::How::Cut);
    const QString shown = Answer_Touch_Message([&] { QTest::mouseClick(w->operationButton(1), Qt::LeftButton); });
    EXPECT_EQ(lost.lost(), 1);
    EXPECT_EQ(shown, QString::fromUtf8(Sql::kWriteUnknownText) + QStringLiteral("\n\n")
                         + QString::fromUtf8(FormOrderManager::kUnknownShownText));
    EXPECT_FALSE(shown.contains(QStringLiteral("hiçbir şey kaydedilmedi")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(storedItems(order), std::vector<int>{10});
    EXPECT_EQ(w->detail()->logic().Line_Count(), 1);
    EXPECT_EQ(w->detail()->GrandTotal(), storedGrand(order));

    QTest::mouseClick(w->operationButton(1), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(storedItems(order), std::vector<int>{10});
    EXPECT_EQ(linesGrand(order), storedGrand(order));
    EXPECT_EQ(linesGrand(order), Money::fromInt(30));
}

ORDOLIN_ENGINE_TESTS(OrderWindowWidgetTest);

// The box of an unknown outcome: the database's text, what the window shows, and what the server
// told of the commit, when it told anything.
TEST(OrderWindowUnknownText, SaysWhatTheServerToldOfTheCommit)
{
    using Known = OrderWindowLogic::Commit_Known;
    using F = FormOrderManager;
    struct Case {
        Known commit;
        bool kitchenSent, kitchenOwed, shown;
        const char* told; // null: nothing more
    };
    const Case cases[] = {
        {Known::Not_Known, false, false, true, nullptr},
        {Known::Not_Known, false, true, false, F::kKitchenOwedText},
        {Known::Stored, true, false, true, F::kCommitStoredKitchenText},
        {Known::Stored, false, false, true, F::kCommitStoredText},
        {Known::Not_Stored, false, false, true, F::kCommitNotStoredText},
    };
    for (const Case& c : cases) {
        OrderWindowLogic::Result r{OrderWindowLogic::Outcome::Unknown, QString::fromUtf8(Sql::kWriteUnknownText),
                                   c.shown};
        r.Commit = c.commit;
        r.Kitchen_Sent = c.kitchenSent;
        r.Kitchen_Owed = c.kitchenOwed;
        QString expected = QString::fromUtf8(Sql::kWriteUnknownText) + QStringLiteral("\n\n")
            + QString::fromUtf8(c.shown ? F::kUnknownShownText : F::kUnknownUnreadText);
        if (c.told)
            expected += QStringLiteral("\n\n") + QString::fromUtf8(c.told);
        EXPECT_EQ(F::Unknown_Text(r), expected) << int(c.commit);
        EXPECT_FALSE(F::Unknown_Text(r).contains(QStringLiteral("hiçbir şey kaydedilmedi")));
    }
}

} // namespace

#include "FormDineOut.h"
#include "FormSearchOrder.h"
#include "ModuleTavloRecords.h"
#include "SalesFixture.h"
#include "TavloShell.h"
#include "TickByHand.h"
#include "TouchGlide.h"
#include "UCButton.h"
#include "UCWButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dine-out stand-in with someone logged on, and orders of today to find.
class OrderSearchWidgetTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        TouchGlide::Set_Interval_For_Tests(0);
        const QDateTime now(QDate::currentDate(), QTime(12, 0));
        for (auto [sequence, name] : {std::pair{1, "AHMET"}, {2, "AYŞE"}})
            db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name) VALUES (?, ?)"),
                         {sequence, QString::fromUtf8(name)});
        m_ahmet = ModuleTavlo::Create_Manual_Order(*ctx, 2, 1, QString(), now).Order;
        m_ayse1 = ModuleTavlo::Create_Manual_Order(*ctx, 2, 2, QString(), now).Order;
        m_ayse2 = ModuleTavlo::Create_Manual_Order(*ctx, 2, 2, QString(), now).Order;
        m_shell = std::make_unique<TavloShell>(*ctx);
        m_out = new FormDineOut(*m_shell);
        // No real tick of the bar while the test waits for the search window's activation.
        Tick_By_Hand(m_out->showHideTimer());
        Tick_By_Hand(m_out->hostTimer());
        Tick_By_Hand(m_out->followTimer());
        m_out->show();
    }
    void TearDown() override
    {
        delete m_out.data();
        for (const auto& slot : ctx ? ctx->Order_Slots : WindowSlots::Order_Windows{})
            delete slot.window;
        m_shell.reset();
        TouchGlide::Set_Interval_For_Tests(-1);
        SalesTest::TearDown();
    }

    FormSearchOrder* openSearch()
    {
        QTest::mouseClick(m_out->searchButton(), Qt::LeftButton);
        FormSearchOrder* s = m_out->searchWindow();
        EXPECT_TRUE(s && s->isVisible());
        if (s) {
            QApplication::setActiveWindow(s);
            EXPECT_TRUE(QTest::qWaitForWindowActive(s, 60000)) << "the window system activating the search window";
        }
        return s;
    }
    static std::vector<qint32> listed(const FormSearchOrder* s)
    {
        std::vector<qint32> out;
        for (const auto& r : s->logic().rows())
            out.push_back(r.Order_Sequence);
        return out;
    }
    // Keys typed one by one, Turkish letters too.
    static void type(QLineEdit* box, const QString& text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // A tap on row `row` of the list.
    static void tap(FormSearchOrder* s, int row)
    {
        const QPoint at(40, 68 * row + 20);
        QTest::mousePress(s->listSurface(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(s->listSurface(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([s] { return !s->glideRunning(); }));
    }

    std::unique_ptr<TavloShell> m_shell;
    QPointer<FormDineOut> m_out;
    qint32 m_ahmet = 0, m_ayse1 = 0, m_ayse2 = 0;
};

TEST_P(OrderSearchWidgetTest, TypingSearchesAndSipAcOpensTheTappedOrder)
{
    FormSearchOrder* s = openSearch();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Arama"));
    // Shown with the number box focused and nothing searched yet.
    EXPECT_EQ(s->activeField(), 0);
    EXPECT_EQ(s->logic().Row_Count(), -1);
    EXPECT_TRUE(s->openButton()->isDisabledFlag());
    EXPECT_EQ(s->openButton()->caption(), QStringLiteral("Sip.Aç"));

    // Each key searches the name box.
    QPointer<QWidget> made;
    s->Set_Order_Window_Maker([&] { return made = new QWidget; });
    s->box(3)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(s->activeField(), 3);
    EXPECT_EQ(listed(s), (std::vector<qint32>{m_ayse2, m_ayse1, m_ahmet}));
    type(s->box(3), QStringLiteral("ay"));
    EXPECT_EQ(listed(s), (std::vector<qint32>{m_ayse2, m_ayse1}));
    type(s->box(3), QStringLiteral("şx"));
    EXPECT_EQ(s->logic().Row_Count(), -1);
    QTest::keyClick(s->box(3), Qt::Key_Backspace);
    EXPECT_EQ(listed(s), (std::vector<qint32>{m_ayse2, m_ayse1}));

    // A tap selects; "Sip.Aç" opens that order's window in the first slot, from this window.
    tap(s, 1);
    EXPECT_EQ(s->logic().Selected_Order(), m_ayse1);
    EXPECT_FALSE(s->openButton()->isDisabledFlag());
    QTest::mouseClick(s->openButton(), Qt::LeftButton);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(ctx->Order_Slots[0].Order_Sequence, m_ayse1);
    EXPECT_EQ(ctx->Order_Slots[0].Call_Sequence, -1);
    EXPECT_EQ(ctx->Order_Slots[0].Source_Window, s);
    // The same order again: its window comes to the front, no second one.
    QPointer<QWidget> first = made;
    QTest::mouseDClick(s->listSurface(), Qt::LeftButton, {}, QPoint(40, 68 + 20));
    EXPECT_EQ(made, first);
    EXPECT_EQ(ctx->Order_Slots[1].Order_Sequence, -1);

    // Another key: a new search, and nothing is selected any more.
    type(s->box(3), QStringLiteral("e"));
    EXPECT_EQ(listed(s), (std::vector<qint32>{m_ayse2, m_ayse1}));
    EXPECT_EQ(s->logic().Selected_Order(), -1);
    EXPECT_TRUE(s->openButton()->isDisabledFlag());
    // A tap below the last row selects nothing.
    tap(s, 3);
    EXPECT_EQ(s->logic().Selected_Order(), -1);
    EXPECT_TRUE(s->openButton()->isDisabledFlag());
}

TEST_P(OrderSearchWidgetTest, FocusingTheOrderDateListsTodaysOrders)
{
    FormSearchOrder* s = openSearch();
    ASSERT_TRUE(s);
    s->box(1)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(s->box(1)->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(s->box(1)->selectedText(), s->box(1)->text());
    EXPECT_EQ(listed(s), (std::vector<qint32>{m_ayse2, m_ayse1, m_ahmet}));
    // Text that is no date keeps the list.
    type(s->box(1), QStringLiteral("x"));
    EXPECT_EQ(s->logic().Row_Count(), 3);
    // The number box: from the typed number up.
    s->box(0)->setFocus(Qt::TabFocusReason);
    type(s->box(0), QString::number(m_ayse1));
    EXPECT_EQ(listed(s), (std::vector<qint32>{m_ayse1, m_ayse2}));
    // Left boxes keep their text for the next visit.
    s->box(1)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(s->box(1)->text(), QStringLiteral("x"));
    EXPECT_EQ(s->logic().Stored_Text(0), QString::number(m_ayse1));
}

TEST_P(OrderSearchWidgetTest, WithoutAnOrderWindowNothingOpensAndAClosedSearchStartsAfresh)
{
    FormSearchOrder* s = openSearch();
    ASSERT_TRUE(s);
    s->box(4)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(s->logic().Row_Count(), -1);
    s->box(0)->setFocus(Qt::TabFocusReason);
    type(s->box(0), QStringLiteral("0"));
    tap(s, 0);
    ASSERT_EQ(s->logic().Selected_Order(), m_ahmet);
    s->Set_Order_Window_Maker([] { return nullptr; });
    QTest::mouseClick(s->openButton(), Qt::LeftButton);
    for (const auto& slot : ctx->Order_Slots)
        EXPECT_EQ(slot.Order_Sequence, -1);

    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(s->isVisible());
    FormSearchOrder* again = openSearch();
    ASSERT_EQ(again, s);
    EXPECT_EQ(again->logic().Row_Count(), -1);
    EXPECT_EQ(again->logic().Selected_Order(), -1);
    EXPECT_EQ(again->box(0)->text(), QString());
    EXPECT_EQ(again->activeField(), 0);
}

TEST_P(OrderSearchWidgetTest, ASwipeGlidesOnTheTimerAndStopsAtTheLastRow)
{
    FormSearchOrder* s = openSearch();
    ASSERT_TRUE(s);
    TouchClock::Set_For_Tests([] { return qint64(5000); });
    type(s->box(0), QStringLiteral("0"));
    ASSERT_EQ(s->logic().Row_Count(), 3);
    QWidget* list = s->listSurface();
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(40, 150));
    QTest::mouseMove(list, QPoint(40, 100));
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_EQ(s->logic().Offset(), -50);
    // Gliding: the list takes no touch until it stops.
    ASSERT_TRUE(s->glideRunning());
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_FALSE(s->logic().Dragging());
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([s] { return !s->glideRunning(); }));
    TouchClock::Set_For_Tests({});
    // Speed 150 / 30 = 5, one step of 4 past 90 - 68 x 2: held at the last row.
    EXPECT_EQ(s->logic().Offset(), 90 - 68 * 2);
    EXPECT_EQ(s->logic().Direction(), 0);
}

ORDOLIN_ENGINE_TESTS(OrderSearchWidgetTest);

} // namespace

#include "OrderListFixture.h"
#include "PanelCloser.h"
#include "UCCustomerSelector.h"
#include "UCOrderList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>
#include <memory>

namespace {

// The order list's advanced search panel closes on its button and on Escape.
class AdvancedSearchPanelTest : public OrderListFixture
{
protected:
    void SetUp() override
    {
        OrderListFixture::SetUp();
        if (IsSkipped())
            return;
        UCOrderList::Setup s;
        s.List = listEnv();
        s.Edit.Db = &db();
        s.Edit.Books = env;
        s.Edit.Now = [this] { return now; };
        s.Sources.Status_List = QStringLiteral("0|Yeni\t8|Teslim Edildi");
        s.Sources.Phone_Display_Mask = profile.Phone_Display_Mask;
        s.Sources.Phone_Valid_Masks = profile.Phone_Valid_Masks;
        orders = std::make_unique<UCOrderList>(db(), s);
        orders->resize(1200, 900);
        orders->show();
        QApplication::setActiveWindow(orders.get());
        panel = orders->advancedPanel();
        // The order list makes the panel's closer; Attach gives back the one it has.
        closer = PanelCloser::Attach(panel);
    }
    void TearDown() override
    {
        orders.reset();
        OrderListFixture::TearDown();
    }

    // Opened as the editor's advanced-search button opens it.
    void openPanel()
    {
        emit orders->editor()->SearchTermChange(OrderListLogic::kAdvancedSearchRequest);
        ASSERT_TRUE(panel->isVisible());
    }
    void escapeToWindow() { QTest::keyClick(orders->windowHandle(), Qt::Key_Escape); }

    std::unique_ptr<UCOrderList> orders;
    QFrame* panel = nullptr;
    PanelCloser* closer = nullptr;
};

TEST_P(AdvancedSearchPanelTest, TheCloseButtonAndEscapeCloseThePanel)
{
    EXPECT_EQ(PanelCloser::Attach(panel), closer); // one closer per panel
    openPanel();
    QToolButton* button = closer->closeButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Kapat"));
    // In the panel's top right corner, clear of the criteria below.
    EXPECT_EQ(button->geometry().right(), panel->width() - 1 - 6);
    EXPECT_LT(button->geometry().bottom(), orders->criterionBox(0)->geometry().top());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());

    // Escape at once: opening gives the panel the focus.
    openPanel();
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()) || panel->hasFocus());
    escapeToWindow();
    EXPECT_FALSE(panel->isVisible());

    // Escape from a field of the panel.
    openPanel();
    QCheckBox* status = orders->criterionBox(OrderListLogic::Criteria::Order_Status);
    status->setFocus();
    escapeToWindow();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(status->isChecked());
}

TEST_P(AdvancedSearchPanelTest, EscapeClosesTheCustomerListBeforeThePanel)
{
    openPanel();
    orders->criterionBox(OrderListLogic::Criteria::Customer)->setChecked(true);
    UCCustomerSelector* picker = orders->customerSelector();
    picker->hint()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(picker->box()->hasFocus());
    QCoreApplication::processEvents(); // the box selects its text once it has the focus
    QTest::keyClick(orders->windowHandle(), 'x');
    picker->searchNow();
    ASSERT_TRUE(picker->isOpened());
    escapeToWindow();
    EXPECT_FALSE(picker->isOpened());
    EXPECT_TRUE(panel->isVisible());
    escapeToWindow();
    EXPECT_FALSE(panel->isVisible());
}

ORDOLIN_ENGINE_TESTS(AdvancedSearchPanelTest);

} // namespace

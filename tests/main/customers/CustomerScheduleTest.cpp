/*
 * Drives the customer card's schedule page through its real widgets, from database row to grid to
 * edit box and back to the database. One customer with one schedule row is stored, the card loads
 * it, and clicks and typing change the quantity. After both saves the tables are read back with
 * SQL. The steps build on each other: the second save starts from the card the first one left, and
 * the clearing at the end needs a loaded grid.
 */
#include "CustomerCardFixture.h"
#include "UCCustomerEdit.h"
#include "UCScheduleDefs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

using S = ScheduleDefsLogic;

// The card's "Çizelge" page: loaded with the customer, marking the card changed, saved with it.
class CustomerScheduleTest : public CustomerCardFixture
{
};

TEST_P(CustomerScheduleTest, ThePageIsLoadedMarkedAndSavedWithTheCard)
{
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                "VALUES (21, 'SU', 'Su', 0)"));
    storeCustomer(5, QStringLiteral("Çizelgeli"));
    const SqlDialect& d = db().dialect();
    db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, SCH_Period, "
                                "SCH_Timing, SCH_Last_Order, SCH_Last_Action, SCH_Suspend, SCH_Suspend_Due) "
                                "VALUES (5, 1, 21, 3, 5, 0, 0, ?, 0, ?)"),
                 {d.bindDate(QDate(1900, 1, 1)), d.bindDate(QDate(1900, 1, 1))});
    ModuleDBTreeSelector::Code_Tree_Caches caches;
    ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
    UCCustomerEdit card(db(), environment(), &caches);
    card.BuildControls(0, false, QString());
    card.resize(900, 600);
    card.show();
    QApplication::setActiveWindow(&card);

    card.Load_Customer(5);
    UCScheduleDefs* editor = card.scheduleEditor();
    ASSERT_NE(editor, nullptr);
    QTableWidget* grid = editor->grid();
    // One stored schedule row plus the empty entry row below it.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, S::Col_Period)->text(), QStringLiteral(" Her Siparişte / Varsayılan"));
    // Loading fills the same widgets the user edits, and that must not count as a change.
    EXPECT_FALSE(card.saveButton(0)->isEnabled());

    // The page button is found by its caption, and its page must be shown first: a child widget is
    // not visible while its parent is hidden.
    QToolButton* page = nullptr;
    for (QToolButton* b : card.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("Çizelge"))
            page = b;
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::LeftButton);
    ASSERT_TRUE(editor->isVisible());

    // A changed quantity marks the card; its save button keeps the typed value.
    grid->setCurrentCell(0, S::Col_Quantity);
    ASSERT_TRUE(editor->editBox()->isVisible());
    Type_Text(editor->editBox(), QStringLiteral("4"));
    // Clicking a cell of the entry row leaves the edit box, so the typed 4 reaches the grid and
    // marks the card before the save.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, S::Col_Unit)).center());
    EXPECT_TRUE(card.saveButton(0)->isEnabled());
    QTest::mouseClick(card.saveButton(0), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SCH_Quantity FROM SCHEDULES WHERE SCH_Customer = 5")).toDouble(), 4);
    // The period was not edited, so the save must write back the 5 it was loaded with.
    EXPECT_EQ(value(QStringLiteral("SELECT SCH_Period FROM SCHEDULES WHERE SCH_Customer = 5")).toInt(), 5);

    // With the card changed elsewhere, a value still in the edit box goes with the save.
    qobject_cast<QLineEdit*>(card.box(CustomerCardLogic::Box_Name))->setText(QStringLiteral("Çizelgeli Ev"));
    ASSERT_TRUE(card.saveButton(0)->isEnabled());
    // No other cell is clicked this time: the 6 is still in the edit box when save is pressed, and
    // the name change has already enabled the button.
    grid->setCurrentCell(0, S::Col_Quantity);
    ASSERT_TRUE(editor->editBox()->isVisible());
    Type_Text(editor->editBox(), QStringLiteral("6"));
    QTest::mouseClick(card.saveButton(0), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SCH_Quantity FROM SCHEDULES WHERE SCH_Customer = 5")).toDouble(), 6);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = 5")).toString(),
              QStringLiteral("Çizelgeli Ev"));

    // Clearing the card empties the grid; a new card starts with the entry row only.
    card.Init_FormFields(false);
    EXPECT_EQ(grid->rowCount(), 0);
    QTest::mouseClick(card.recordButton(0), Qt::LeftButton); // "Yeni Hesap"
    EXPECT_EQ(grid->rowCount(), 1);
}

ORDOLIN_ENGINE_TESTS(CustomerScheduleTest);

} // namespace

#include "OrderEditFixture.h"
#include "Regional.h"
#include "UCCustomerSelector.h"
#include "UCItemSelector.h"
#include "UCOrderEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

class UCOrderEditTest : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        // Customer cards of the picker's kind.
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0"));
    }

    static UCOrderEdit::Sources sources()
    {
        UCOrderEdit::Sources s;
        s.Status_List = QStringLiteral("0|Yeni Sipariş\t8|Teslim Edildi");
        s.Porter_List = QStringLiteral("000|\t003|Kurye 3");
        s.Pay_Type_List = QStringLiteral("0|Nakit");
        s.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        s.Phone_Valid_Masks = {QStringLiteral("XXXXXXXXXX")};
        s.Pay_Type_Names[0] = QStringLiteral("Nakit");
        return s;
    }

    // Commits a cell as the grid's editor does when the operator leaves it.
    static void commitCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        ASSERT_LT(row, grid->rowCount());
        ASSERT_TRUE(grid->item(row, column)->flags() & Qt::ItemIsEditable);
        grid->item(row, column)->setText(text);
    }
};

// A new order typed in through the window: a customer from the picker, three lines (two typed
// codes and one taken from the item picker), a note, then "Kaydet".
TEST_P(UCOrderEditTest, NewOrderThroughTheWindowIsSaved)
{
    UCOrderEdit w(*editor, db(), sources());
    QStringList messages;
    w.setMessageHandler([&](const QString& m) { messages << m; });
    w.resize(1000, 900);
    w.show();
    QApplication::setActiveWindow(&w);
    QSignalSpy added(&w, &UCOrderEdit::NewRecordAdded);

    EXPECT_EQ(editor->Edit_State(), 0);
    EXPECT_FALSE(w.commandButton(0)->isEnabled());
    QTest::mouseClick(w.newButton(), Qt::LeftButton);
    EXPECT_EQ(editor->Edit_State(), 1);
    EXPECT_TRUE(editor->New_Order_In_Progress());

    UCCustomerSelector* picker = w.customerPicker();
    QTest::mouseClick(picker->hint(), Qt::LeftButton);
    Type_Text(picker->box(), QStringLiteral("Çiçek Sokak 5"));
    picker->searchNow();
    ASSERT_TRUE(picker->isOpened());
    ASSERT_EQ(picker->list()->topLevelItemCount(), 1);
    picker->list()->setCurrentItem(picker->list()->topLevelItem(0));
    QTest::keyClick(picker->box(), Qt::Key_Return);
    ASSERT_EQ(picker->Value(), 5);
    EXPECT_EQ(w.field(UCOrderEdit::Address)->text(), QStringLiteral("Çiçek Sokak 5"));
    EXPECT_EQ(w.field(UCOrderEdit::AddressDescription)->text(), QStringLiteral("Köşedeki bina"));
    EXPECT_EQ(editor->Lines.Price_Rank(), 2);

    QTableWidget* grid = w.linesGrid();
    ASSERT_EQ(grid->rowCount(), 1); // only the empty entry row
    commitCell(grid, 0, UCOrderEdit::ColItem, QStringLiteral("S11"));
    commitCell(grid, 0, UCOrderEdit::ColQuantity, QStringLiteral("2"));
    commitCell(grid, 1, UCOrderEdit::ColItem, QStringLiteral("S12"));
    emit w.itemPicker()->ItemSelected(2, QStringLiteral("IS11"), QString());
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColItem)->text(), QStringLiteral("S11"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColQuantity)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(1, UCOrderEdit::ColItem)->text(), QStringLiteral("S12"));
    EXPECT_EQ(grid->item(2, UCOrderEdit::ColItem)->text(), QStringLiteral("S11"));
    EXPECT_EQ(grid->item(3, UCOrderEdit::ColItem)->text(), QString());
    // The rank-3 prices of the customer's region.
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColUnitPrice)->text(), QStringLiteral("14,00"));
    EXPECT_EQ(grid->item(1, UCOrderEdit::ColUnitPrice)->text(), QStringLiteral("30,00"));
    EXPECT_EQ(w.totalLabel()->text(), Regional::Turkish().toString(editor->Lines.Total().toDouble(), 'f', 2));
    EXPECT_GT(editor->Lines.Total().toDouble(), 0.0);

    w.field(UCOrderEdit::Note)->setFocus();
    Type_Text(w.field(UCOrderEdit::Note), QStringLiteral("Kapıya bırakın"));
    EXPECT_EQ(editor->Edit_State(), 2);
    ASSERT_TRUE(w.commandButton(0)->isEnabled());
    QTest::mouseClick(w.commandButton(0), Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    const long order = editor->Current_Order();
    ASSERT_GT(order, 0);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0][0].toLongLong(), order);
    EXPECT_EQ(editor->Edit_State(), 1);
    EXPECT_EQ(rows("ORDERS_H"), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)})
                  .toLongLong(),
              5);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Note FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}).toString(),
              QStringLiteral("Kapıya bırakın"));
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Delivery_Address FROM ORDERS_H WHERE ORH_Sequence = ?"),
                    {qlonglong(order)})
                  .toString(),
              QStringLiteral("Çiçek Sokak 5"));
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Total_Price FROM ORDERS_D "
                                            "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                             {qlonglong(order)});
    std::vector<std::pair<long, double>> stored;
    Money sum;
    while (q.next()) {
        stored.emplace_back(long(q.value(0).toLongLong()), q.value(1).toDouble());
        sum = sum + Money::fromVariant(q.value(2));
    }
    const std::vector<std::pair<long, double>> expected = {{11, 2.0}, {12, 1.0}, {11, 1.0}};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(sum, editor->Lines.Total());
}

// "Sil" from the window: refused for an employee other than the administrator, done for the
// administrator; the window is empty afterwards.
TEST_P(UCOrderEditTest, OnlyTheAdministratorDeletesFromTheWindow)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();

    auto clerk = makeEditor(3);
    UCOrderEdit clerkWindow(*clerk, db(), sources());
    QStringList messages;
    clerkWindow.setMessageHandler([&](const QString& m) { messages << m; });
    ASSERT_TRUE(clerkWindow.Load_Order(order));
    EXPECT_EQ(clerkWindow.field(UCOrderEdit::Note)->text(), QStringLiteral("Zile basmayın"));
    EXPECT_EQ(clerkWindow.linesGrid()->rowCount(), 3);
    ASSERT_TRUE(clerkWindow.deleteButton()->isEnabled());
    QTest::mouseClick(clerkWindow.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{OrderEditLogic::kAdminOnlyText});
    EXPECT_EQ(rows("ORDERS_H"), 1);

    UCOrderEdit adminWindow(*editor, db(), sources());
    QSignalSpy deleted(&adminWindow, &UCOrderEdit::RecordDeleted);
    ASSERT_TRUE(adminWindow.Load_Order(order));
    QTest::mouseClick(adminWindow.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].toLongLong(), order);
    EXPECT_EQ(rows("ORDERS_H"), 0);
    EXPECT_EQ(rows("ORDERS_D"), 0);
    EXPECT_EQ(editor->Edit_State(), 0);
    EXPECT_FALSE(adminWindow.deleteButton()->isEnabled());
    EXPECT_EQ(adminWindow.linesGrid()->rowCount(), 1);
}

ORDOLIN_ENGINE_TESTS(UCOrderEditTest);

} // namespace

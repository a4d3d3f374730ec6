/*
 * Drives the stock list window and the warehouses page as a user would, with clicks and typed
 * text, and checks both the widgets and the database rows behind them. The fixture fills one
 * shared context with a connection, caches and counts, and the windows read it by reference, so it
 * must be ready before a window is built. In the fiche test a save in the editor travels by signal
 * to the list, whose new row, count label and heading must agree with the stored record. Message
 * and question handlers stand in for dialogs, so a test can collect texts and answer at once.
 */
#include "PravikContext.h"
#include "StockFixture.h"
#include "UCCustomerSelector.h"
#include "UCStockDetail.h"
#include "UCStockEdit.h"
#include "UCStockList.h"
#include "UCWareHouseDefinations.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

// Owns the context that the windows under test refer to. Each window is a local of its test body,
// so it is gone before TearDown drops the connection.
class UCStockListTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0"));
        // The context gets a connection of its own, apart from the one the test uses for its
        // direct queries. The warehouse load below needs it, so it is opened first.
        ctx.DB_Connection = testDb().openAnother();
        ModulePreferences::Load_Stock_Type_Names(ctx.Caches);
        ModulePreferences::Load_Warehouses(ctx.DB_Connection.get(), ctx.Caches);
        ctx.Customer_Count = 3;
        ctx.Item_Count = 3;
        ctx.Auto_Assigned_Account = kAutoAccount;
        ctx.Profile.Currency_Symbol = QStringLiteral("TL");
    }
    void TearDown() override
    {
        // Closed before the base class takes down the database it is connected to.
        ctx.DB_Connection.reset();
        StockFixture::TearDown();
    }

    // Chooses the entry whose data is the given value, not the one at that position.
    // setCurrentIndex does not emit activated, which Qt keeps for user choices, so the signal is
    // sent by hand. A missing value gives index -1 and a failure, but the assertion leaves only
    // this helper and the test goes on.
    static void pick(QComboBox* list, int value)
    {
        const int index = list->findData(value);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    PravikContext ctx;
};

// A new fiche through the window: type, account from the picker, an item code and a quantity,
// then "Kaydet": the list gains its row.
TEST_P(UCStockListTest, ANewFicheSavedThroughTheWindowIsListed)
{
    UCStockList w(ctx);
    w.resize(1200, 900);
    w.show();
    QApplication::setActiveWindow(&w);
    w.BuildControls();
    w.Prepare_Stock_List(StockListLogic::kDateRange);
    EXPECT_EQ(w.list()->topLevelItemCount(), 0);
    EXPECT_EQ(w.countLabel()->text(), QStringLiteral(" Hiç bir kayıt listelenmedi."));
    QSignalSpy added(&w, &UCStockList::NewStockAdded);

    UCStockEdit* editor = w.editor();
    QStringList messages;
    // Collected so that the save can be shown to have raised no message at all.
    editor->setMessageHandler([&](const QString&, const QString& m) { messages << m; });
    ASSERT_TRUE(editor->newButton()->isEnabled());
    QTest::mouseClick(editor->newButton(), Qt::LeftButton);
    EXPECT_EQ(editor->logic().Edit_State(), 1);
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    pick(editor->typeList(), 2);
    EXPECT_EQ(editor->logic().Lines.Vat_Index(), 1);

    UCCustomerSelector* picker = editor->accountPicker();
    QTest::mouseClick(picker->hint(), Qt::LeftButton);
    Type_Text(picker->box(), QStringLiteral("Müşteri 5"));
    picker->searchNow();
    ASSERT_TRUE(picker->isOpened());
    ASSERT_GE(picker->list()->topLevelItemCount(), 1);
    picker->list()->setCurrentItem(picker->list()->topLevelItem(0));
    QTest::keyClick(picker->box(), Qt::Key_Return);
    ASSERT_EQ(picker->Value(), 5);

    QTableWidget* grid = editor->linesGrid()->grid();
    ASSERT_EQ(grid->rowCount(), 1);
    grid->item(0, UCStockDetail::ColItem)->setText(QStringLiteral("S13"));
    // Entering an item code in the last row appends a fresh empty row, so the grid grows from 1 to
    // 2.
    ASSERT_EQ(grid->rowCount(), 2);
    grid->item(0, UCStockDetail::ColQuantity)->setText(QStringLiteral("3"));
    // The price comes from the item: 35,40 for 3 pieces is 11,80 each. With a single line, the
    // fiche total below is the same amount.
    EXPECT_EQ(grid->item(0, UCStockDetail::ColTotal)->text(), QStringLiteral("35,40"));
    EXPECT_EQ(editor->totalLabel()->text(), QStringLiteral("35,40-TL"));
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(added.size(), 1);
    // The signal carries the new fiche's number; the list row, the heading and the database query
    // below are all checked against it.
    const long key = added[0][0].toLongLong();
    ASSERT_EQ(w.list()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = w.list()->topLevelItem(0);
    EXPECT_EQ(row->text(StockListLogic::FicheNo), QString::number(key));
    EXPECT_EQ(row->text(StockListLogic::Type), QStringLiteral("Stok Giriş Fişi"));
    EXPECT_EQ(row->text(StockListLogic::Warehouse), QStringLiteral("ANA DEPO <<<"));
    EXPECT_EQ(row->text(StockListLogic::Account), QStringLiteral("Müşteri 5"));
    EXPECT_EQ(row->text(StockListLogic::Amount), QStringLiteral("35,40"));
    EXPECT_EQ(w.countLabel()->text(), QStringLiteral("1 Kayıt Listelendi."));
    EXPECT_EQ(editor->headingButton()->text(), QStringLiteral("Stok Fişi : #%1").arg(key));
    EXPECT_EQ(value(QStringLiteral("SELECT STH_Account FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(key)}).toLongLong(), 5);
    EXPECT_DOUBLE_EQ(stock(13, 1), 3);
    EXPECT_GT(value(QStringLiteral("SELECT STH_Voucher_Sequence FROM STOCKS_H")).toLongLong(), 0);
}

// The warehouses page: a new warehouse is listed under the next number; the main one stays.
TEST_P(UCStockListTest, WarehousesPage)
{
    UCWareHouseDefinations w(ctx);
    QStringList shown;
    w.setMessageHandler([&](const QString&, const QString& m) { shown << m; });
    // Answers yes to every question, so when the main warehouse stays it is not because the
    // deletion was declined.
    w.setQuestionHandler([](const QString&, const QString&) { return true; });
    QSignalSpy changed(&w, &UCWareHouseDefinations::WarehousesChanged);
    ASSERT_EQ(w.list()->topLevelItemCount(), 3);
    QTest::mouseClick(w.button(0), Qt::LeftButton);
    EXPECT_TRUE(w.descriptionBox()->isEnabled());
    EXPECT_FALSE(w.list()->isEnabled());
    w.descriptionBox()->setText(QStringLiteral("Depo Dört"));
    QTest::mouseClick(w.button(3), Qt::LeftButton);
    ASSERT_EQ(w.list()->topLevelItemCount(), 4);
    EXPECT_EQ(w.list()->topLevelItem(3)->text(0), QStringLiteral("4"));
    EXPECT_EQ(w.list()->topLevelItem(3)->text(1), QStringLiteral("Depo Dört"));
    EXPECT_EQ(changed.size(), 1);

    w.list()->setCurrentItem(w.list()->topLevelItem(0));
    // setCurrentItem does not emit itemClicked, so the click is sent separately.
    emit w.list()->itemClicked(w.list()->topLevelItem(0), 0);
    QTest::mouseClick(w.button(2), Qt::LeftButton);
    // Comparing the whole list also shows that adding the warehouse earlier raised no message.
    EXPECT_EQ(shown, QStringList{QStringLiteral("'Ana Depo'  silinemez")});
    EXPECT_EQ(w.list()->topLevelItemCount(), 4);
}

ORDOLIN_ENGINE_TESTS(UCStockListTest);

} // namespace

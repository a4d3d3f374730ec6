/*
 * Tests the item browser as a whole: the department tree, the item list and the item card that
 * follow each other. The setup stores five items in two departments, and the tests then click
 * nodes and rows or raise the card's signals. After each step they compare the list's current row,
 * the row the card belongs to, the highlighted row and the key loaded in the card, since these
 * four can differ. The later tests check what reaches the database when New, Save and changes of
 * department follow one another.
 */
#include "ItemListModel.h"
#include "ItemsFixture.h"
#include "ItemHistoryModel.h"
#include "UCItemEdit.h"
#include "UCItemHistory.h"
#include "UCItemRecipe.h"
#include "UCItemList.h"
#include "UCDBTreeSelector.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

class UCItemListTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                    "VALUES ('.001.002', 2, '.001', '', 'İçecekler')"));
        // Keys 1 to 5 follow the order of the codes, so with the full list shown, row n holds key
        // n + 1. Only A1 and E1 belong to the drinks department.
        const char* const rows[][3] = {{"A1", "Ayran", ".001.002"}, {"B1", "Börek", ".001"}, {"C1", "Cacık", ".001"},
                                       {"D1", "Dondurma", ".001"}, {"E1", "Elma Suyu", ".001.002"}};
        long s = 0;
        for (const auto& r : rows) {
            ++s;
            db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code) "
                                        "VALUES (?, ?, ?, ?)"),
                         {qlonglong(s), QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
        }
        // Loaded after the category above is stored, otherwise its node would be missing from the
        // tree the browser builds.
        ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
        browser = std::make_unique<UCItemList>(db(), environment(), &caches, QStringLiteral("01|Adet"), false);
        browser->resize(1000, 800);
        browser->show();
        browser->BuildControls();
    }
    void TearDown() override
    {
        // The browser works on the fixture's database, so it is destroyed before the base class
        // takes that down. After a skipped setup the pointer is empty and reset does nothing.
        browser.reset();
        ItemsFixture::TearDown();
    }
    QStringList codes() const
    {
        QStringList out;
        for (int r = 0; r < browser->model()->rowCount(); ++r)
            out << browser->model()->Cell(r, 0);
        return out;
    }
    // Asks the view's selection and not the browser, so a test can tell a highlighted row from the
    // current one. Gives -1 when no row is selected.
    int selectedRow() const
    {
        const auto rows = browser->list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    void clickRow(int row)
    {
        const QModelIndex i = browser->model()->index(row, 1);
        // visualRect gives viewport coordinates, so the click has to go to the viewport as well.
        // The row must be in view, which the window size set above provides for these few items.
        QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {}, browser->list()->visualRect(i).center());
    }
    void clickNode(const QString& text)
    {
        QTreeWidgetItem* node = browser->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        // A failed assertion leaves only this helper; the test that called it goes on with the
        // list as it was.
        ASSERT_NE(node, nullptr) << text.toStdString();
        emit browser->tree()->itemClicked(node, 0);
    }
    // The card's delete as it ends: the row gone, the card cleared, the event raised.
    void cardDeletes()
    {
        // Calls the logic directly in place of the Delete button and then raises the signal by
        // hand, because it is the signal that makes the browser drop the row.
        const long key = browser->card()->logic().Delete_Item();
        ASSERT_NE(key, 0);
        emit browser->card()->RecordDeleted(key);
    }
    // Gives 0 when no stored item is loaded, as after New, after a delete or on an empty list.
    long cardKey() { return browser->card()->logic().Current_Sequence; }

    // Declared before the browser that is given its address: members are destroyed in reverse
    // order, so the browser goes first.
    ModuleDBTreeSelector::Code_Tree_Caches caches;
    std::unique_ptr<UCItemList> browser;
};

// Starts from the state right after building, then goes through a department, a click on a row and
// a sort. The row numbers after the department click refer to the shorter list.
TEST_P(UCItemListTest, BuildListsAllItemsAndLoadsTheFirst)
{
    EXPECT_EQ(codes(), (QStringList{"A1", "B1", "C1", "D1", "E1"}));
    EXPECT_EQ(browser->currentRow(), 0);
    EXPECT_EQ(browser->cardRow(), 0);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(cardKey(), 1);
    EXPECT_EQ(browser->card()->codeBox()->text(), QStringLiteral("A1"));
    ASSERT_EQ(browser->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(browser->tree()->topLevelItem(0)->text(0), QStringLiteral("Ürün ve Hizmet Departmanları"));
    EXPECT_TRUE(browser->tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(browser->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Fiyatı (Kd.1)"));

    QSignalSpy groups(browser.get(), &UCItemList::GroupNodeClicked);
    QSignalSpy clicked(browser.get(), &UCItemList::ItemClicked);
    clickNode(QStringLiteral("İçecekler"));
    EXPECT_EQ(codes(), (QStringList{"A1", "E1"}));
    ASSERT_EQ(groups.count(), 1);
    EXPECT_EQ(groups.at(0).at(0).toString(), QStringLiteral(".001.002"));
    // The clicked department is also remembered in the card's logic, where a new item takes its
    // category from.
    EXPECT_EQ(browser->card()->logic().SetPreferedRegion, QStringLiteral(".001.002"));
    clickRow(1);
    ASSERT_EQ(clicked.count(), 1);
    // Row 1 of the filtered list is E1, so the signal must carry key 5 and not a number worked out
    // from the row.
    EXPECT_EQ(clicked.at(0).at(0).value<long>(), 5);
    EXPECT_EQ(cardKey(), 5);
    EXPECT_EQ(browser->currentRow(), 1);
    EXPECT_EQ(browser->cardRow(), 1);

    // Sorting compares texts; the same column again turns the direction.
    emit browser->list()->horizontalHeader()->sectionClicked(1);
    // The rows were already in the order Ayran, Elma Suyu, so the first sort changes nothing to be
    // seen. Only the second one, descending, moves E1 from row 1 to row 0.
    EXPECT_EQ(codes(), (QStringList{"A1", "E1"}));
    emit browser->list()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(codes(), (QStringList{"E1", "A1"}));
    EXPECT_EQ(browser->currentRow(), 0); // the references follow their rows
}

TEST_P(UCItemListTest, ArrowsMoveAndStopAtTheEnds)
{
    // Begins with a step back from the first row and later steps forward from the last; both leave
    // row and key as they are.
    struct Step {
        bool next;
        int row;
        long key;
    } steps[] = {{false, 0, 1}, {true, 1, 2}, {true, 2, 3}, {true, 3, 4}, {true, 4, 5}, {true, 4, 5},
                 {false, 3, 4}};
    for (const Step& s : steps) {
        if (s.next)
            emit browser->card()->RequestNext();
        else
            emit browser->card()->RequestPrevious();
        EXPECT_EQ(browser->currentRow(), s.row);
        EXPECT_EQ(browser->cardRow(), s.row);
        EXPECT_EQ(selectedRow(), s.row);
        EXPECT_EQ(cardKey(), s.key);
    }
    // The last row is re-read even where the arrow changes nothing.
    emit browser->card()->RequestNext();
    // Written past the browser, so the new name can reach the list only if the row is read again
    // from the database.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Description = 'Şalgam' WHERE ITM_Sequence = 5"));
    emit browser->card()->RequestNext();
    EXPECT_EQ(browser->model()->Cell(4, 1), QStringLiteral("Şalgam"));
    EXPECT_EQ(browser->currentRow(), 4);
}

TEST_P(UCItemListTest, DeleteChoosesTheNeighbourAsTheListDid)
{
    // The second-to-last of five: the row before it.
    clickRow(3);
    // D1, row 3 of five, is deleted. C1 at row 2 becomes current, and not E1, which has moved up
    // into row 3.
    cardDeletes();
    EXPECT_EQ(codes(), (QStringList{"A1", "B1", "C1", "E1"}));
    EXPECT_EQ(browser->currentRow(), 2);
    EXPECT_EQ(browser->cardRow(), 2);
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(cardKey(), 0); // the card is not loaded with it
    // A middle row: the one after it.
    clickRow(1);
    cardDeletes();
    EXPECT_EQ(codes(), (QStringList{"A1", "C1", "E1"}));
    // The index stays the same, but after the removal it points to C1, the row that came after B1.
    EXPECT_EQ(browser->currentRow(), 1);
    EXPECT_EQ(browser->model()->Cell(browser->currentRow(), 0), QStringLiteral("C1"));
    // The first of two: nothing current, nothing selected.
    clickNode(QStringLiteral("İçecekler"));
    ASSERT_EQ(codes(), (QStringList{"A1", "E1"}));
    clickRow(0);
    cardDeletes();
    EXPECT_EQ(codes(), (QStringList{"E1"}));
    // The same rule as for the second-to-last of five: the choice falls on the row before, and
    // before row 0 there is none, hence -1.
    EXPECT_EQ(browser->currentRow(), -1);
    EXPECT_EQ(browser->cardRow(), -1);
    EXPECT_EQ(selectedRow(), -1);
    // Without a current row the arrows do nothing.
    emit browser->card()->RequestNext();
    EXPECT_EQ(browser->currentRow(), -1);
}

TEST_P(UCItemListTest, SearchListsMatchesAndANewItemJoinsAtTheEnd)
{
    emit browser->card()->SearchTermChange(QStringLiteral("ı"));
    // Only "Cacık" holds a dotless i, and its item is loaded into the card at once.
    EXPECT_EQ(codes(), (QStringList{"C1"}));
    EXPECT_EQ(cardKey(), 3);
    // A new item of another category joins the result at the end and becomes both references.
    browser->card()->button(UCItemEdit::Btn_New)->click();
    browser->card()->codeBox()->setText(QStringLiteral("Z9"));
    browser->card()->descriptionBox()->setText(QStringLiteral("Zeytin"));
    // Called directly and not through the button, so it does not matter that setText leaves Save
    // disabled. Save_Item returns the key given to the item, which must lie above the five stored
    // ones.
    const long key = browser->card()->Save_Item(browser->card()->logic().Current_Sequence);
    ASSERT_GT(key, 5);
    // Z9 does not match the search term, yet it is listed: a saved new item is added to whatever
    // is shown.
    EXPECT_EQ(codes(), (QStringList{"C1", "Z9"}));
    EXPECT_EQ(browser->currentRow(), 1);
    EXPECT_EQ(browser->cardRow(), 1);
    EXPECT_EQ(selectedRow(), 1); // the highlight goes with the card to the new row
    // Column 2 shows the name of the category. No department was clicked in this test, so the item
    // falls under the general one.
    EXPECT_EQ(browser->model()->Cell(1, 2), QStringLiteral("Tüm Ürün ve Hizmetler"));
    // No match: the list and the card are empty.
    emit browser->card()->SearchTermChange(QStringLiteral("%yok%"));
    EXPECT_TRUE(codes().isEmpty());
    EXPECT_EQ(browser->currentRow(), -1);
    // The card must not keep the item it showed before, or a later save would go to a row that is
    // no longer listed.
    EXPECT_EQ(browser->card()->logic().Edit_State, 0);
    EXPECT_FALSE(browser->card()->logic().Row_Found);
    EXPECT_TRUE(browser->card()->codeBox()->text().isEmpty());
}

TEST_P(UCItemListTest, SaveRefreshesTheCardRowAndReportsTheChange)
{
    QSignalSpy updated(browser.get(), &UCItemList::ItemsUpdated);
    clickRow(2);
    browser->card()->descriptionBox()->setFocus();
    // Selects the old name first, so the typed text replaces it and is not added to it.
    browser->card()->descriptionBox()->selectAll();
    Type_Text(browser->card()->descriptionBox(), QStringLiteral("Cacık Özel"));
    ASSERT_TRUE(browser->card()->button(UCItemEdit::Btn_Save)->isEnabled());
    browser->card()->button(UCItemEdit::Btn_Save)->click();
    // The row is updated in place; neither the department nor the search is run again.
    EXPECT_EQ(browser->model()->Cell(2, 1), QStringLiteral("Cacık Özel"));
    EXPECT_EQ(updated.count(), 1);
}

TEST_P(UCItemListTest, CardKeepsTheMethodOnAnUntouchedRecipeAndShowsTheHistoryPage)
{
    // The item has a method but no recipe lines, so a save that worked the method out from the
    // lines could lose it.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_ProdMethod = 2 WHERE ITM_Sequence = 3"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (40, 8)"));
    // One order line for item 3 gives the history page something to show.
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                "ORD_Unit_Price, ORD_VAT_Included, ORD_VAT_Ratio) VALUES (40, 1, 3, 1, 10, 1, 8)"));
    clickRow(2);
    ASSERT_EQ(cardKey(), 3);
    EXPECT_TRUE(browser->card()->recipe()->methodButton(2)->isChecked());
    Type_Text(browser->card()->descriptionBox(), QStringLiteral("!"));
    browser->card()->button(UCItemEdit::Btn_Save)->click();
    // Only the description was edited. The method read on loading has to be written back as 2.
    EXPECT_EQ(count(QStringLiteral("SELECT ITM_ProdMethod FROM ITEMS WHERE ITM_Sequence = 3")), 2);

    browser->card()->Show_Page(5);
    // The pointer is kept for the check after the item changes, so the history page must empty
    // this same model and not put another in its place.
    const ItemHistoryModel* orders = browser->card()->history()->orderModel();
    ASSERT_EQ(orders->rowCount(), 3); // the line, the separator, the totals
    EXPECT_EQ(orders->data(orders->index(0, 3)).toString(), QStringLiteral("SİP.(40):  "));
    EXPECT_EQ(orders->data(orders->index(0, 10)).toString(), QStringLiteral("9,99"));
    // Another item: the lists go back to their headings until the page is used again.
    clickRow(0);
    EXPECT_EQ(orders->rowCount(), 0);
}

// "Ürün ve Hizmet Tanımları": an item shown, then a department without items, then "Yeni Ürün":
// the item shown before stays as it was, and the new item takes that department.
TEST_P(UCItemListTest, ANewItemAfterAnEmptyDepartmentOverwritesNothingAndTakesThatDepartment)
{
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                "VALUES ('.001.003', 2, '.001', '', 'Tatlılar')"));
    // Gives item 1 a price, so that overwriting it with a blank card would show in the price as
    // well as in the texts.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Price_Rank_1 = 12 WHERE ITM_Sequence = 1"));
    ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
    // Building the controls a second time brings the new department into the tree; the browser
    // must bear being built twice.
    browser->BuildControls();
    clickRow(0);
    ASSERT_EQ(cardKey(), 1);
    ASSERT_EQ(browser->card()->codeBox()->text(), QStringLiteral("A1"));

    clickNode(QStringLiteral("Tatlılar"));
    EXPECT_TRUE(codes().isEmpty());
    EXPECT_TRUE(browser->card()->codeBox()->text().isEmpty());
    // This is the condition that protects item 1: with key 1 still in the card, New could save the
    // emptied fields over it.
    EXPECT_EQ(cardKey(), 0);
    browser->card()->button(UCItemEdit::Btn_New)->click();
    // Joins the watched columns of item 1 into one text. An empty text means that the row is gone,
    // which no expectation below accepts.
    const auto first = [this] {
        QSqlQuery q = db().query(QStringLiteral("SELECT ITM_User_Code, ITM_Description, ITM_Category_Code, ITM_Price_Rank_1 "
                                                "FROM ITEMS WHERE ITM_Sequence = 1"));
        return q.next() ? QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                           Money::fromVariant(q.value(3)).toString())
                        : QString();
    };
    EXPECT_EQ(first(), QStringLiteral("A1|Ayran|.001.002|12.0000"));
    // New by itself stores nothing; the row is inserted only by the save.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), 5);
    EXPECT_EQ(browser->card()->categorySelector()->Value(), QStringLiteral(".001.003"));

    browser->card()->codeBox()->setText(QStringLiteral("T1"));
    browser->card()->descriptionBox()->setText(QStringLiteral("Sütlaç"));
    // The key is 0 here, and saving with it inserts a new item instead of updating one.
    const long key = browser->card()->Save_Item(cardKey());
    ASSERT_GT(key, 5);
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Category_Code FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(key)}).toString(),
              QStringLiteral(".001.003"));
    EXPECT_EQ(first(), QStringLiteral("A1|Ayran|.001.002|12.0000"));
    // The department was empty before, so the new item is the only row.
    EXPECT_EQ(codes(), (QStringList{"T1"}));
}

// An imported price of four decimals is shown as it is kept; "Yeni Ürün" on the untouched card,
// a panel switch and another card (a restart) write nothing and change nothing.
TEST_P(UCItemListTest, FourDecimalsSurviveNewItemAPanelSwitchAndARestart)
{
    // The status 7 serves as a marker: an ordinary save sets it to 0, so it tells whether the item
    // was written even when the price comes out the same.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Price_Rank_1 = ?, ITM_Live_Status = 7 WHERE ITM_Sequence = 1"),
                 {Money::fromString(QStringLiteral("12.3456")).toVariant()});
    const auto stored = [this] {
        QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Price_Rank_1, ITM_Live_Status FROM ITEMS WHERE ITM_Sequence = 1"));
        return q.next() ? Money::fromVariant(q.value(0)).toString() + u'|' + q.value(1).toString() : QString();
    };
    UCItemEdit* card = browser->card();
    clickRow(0);
    ASSERT_EQ(cardKey(), 1);
    // All four decimals are shown. A box rounded to 12,35 would put that value into the database
    // with the next save of any field.
    EXPECT_EQ(card->priceBox(0)->text(), QStringLiteral("12,3456"));
    // The price box entered and left: reformatted as it was.
    card->priceBox(0)->setFocus();
    card->descriptionBox()->setFocus();
    EXPECT_EQ(card->priceBox(0)->text(), QStringLiteral("12,3456"));
    // Passing through the price box must not count as an edit, or New would save a card nobody has
    // changed.
    EXPECT_FALSE(card->button(UCItemEdit::Btn_Save)->isEnabled());

    card->button(UCItemEdit::Btn_New)->click();
    EXPECT_EQ(stored(), QStringLiteral("12.3456|7")); // not written at all
    EXPECT_EQ(cardKey(), 0);

    // Another field changed and saved: the price stays as stored.
    clickRow(0);
    // The row is clicked again because New has emptied the card.
    card->descriptionBox()->setFocus();
    Type_Text(card->descriptionBox(), QStringLiteral(" Büyük"));
    card->button(UCItemEdit::Btn_Save)->click();
    // The status is now 0, which proves that the save took place, and the price still has its four
    // decimals.
    EXPECT_EQ(stored(), QStringLiteral("12.3456|0"));

    // A panel switch clears the card without a question.
    QString asked;
    // Set up only as a guard: if a question did appear, it would be answered and its text would
    // fail the check below, instead of stopping the test.
    Answer_Next_Box(QMessageBox::Yes, &asked);
    EXPECT_TRUE(card->Init_FormFields());
    QApplication::processEvents();
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    EXPECT_EQ(stored(), QStringLiteral("12.3456|0"));

    // A restart: a new browser shows and keeps it.
    browser.reset();
    // The old browser is gone before the new one is made. The local pointer card went with it, so
    // from here on the card is reached through the browser.
    browser = std::make_unique<UCItemList>(db(), environment(), &caches, QStringLiteral("01|Adet"), false);
    browser->resize(1000, 800);
    browser->show();
    browser->BuildControls();
    clickRow(0);
    ASSERT_EQ(cardKey(), 1);
    EXPECT_EQ(browser->card()->priceBox(0)->text(), QStringLiteral("12,3456"));
    browser->card()->button(UCItemEdit::Btn_New)->click();
    EXPECT_EQ(stored(), QStringLiteral("12.3456|0"));
}

// An empty department, "Yeni Ürün", the same department, "Yeni Ürün": the code test's box comes
// once when the user leaves a changed code box, never when another window takes the focus, and
// after it the typed card is saved.
TEST_P(UCItemListTest, TheCardSavesAfterTheCodeTestsBox)
{
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                "VALUES ('.001.003', 2, '.001', '', 'Tatlılar')"));
    ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
    browser->BuildControls();
    // Typing and moving between the boxes needs keyboard focus, which Qt gives only within the
    // active window.
    QApplication::setActiveWindow(browser.get());
    UCItemEdit* card = browser->card();
    QStringList boxes;
    // Sends the code box a focus-out event with the wanted reason while the real focus stays where
    // it is, so reasons such as a popup or another window can be tried without opening one. The
    // text of a box that appears is added to the list.
    const auto leaveCode = [&](Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(card->codeBox(), &out);
        QString told;
        // The answer is prepared after the event was sent, so the box may not open inside the
        // event handler itself; it has to come later from the event loop.
        Answer_Next_Box(QMessageBox::Ok, &told);
        // Two rounds, so that events queued while the first one runs are handled as well.
        QApplication::processEvents();
        QApplication::processEvents();
        if (!told.isEmpty())
            boxes << told;
    };

    clickNode(QStringLiteral("Tatlılar"));
    card->button(UCItemEdit::Btn_New)->click();
    leaveCode(Qt::MouseFocusReason); // the empty code of a new card as it was: no box
    clickNode(QStringLiteral("Tatlılar"));
    card->button(UCItemEdit::Btn_New)->click();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    card->codeBox()->setFocus();
    // The blank in the middle is what the code test objects to.
    Type_Text(card->codeBox(), QStringLiteral("t 1"));
    leaveCode(Qt::ActiveWindowFocusReason); // another window came forward
    leaveCode(Qt::PopupFocusReason);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    leaveCode(Qt::TabFocusReason);
    // The two earlier exits did not use up the check: the code still counts as changed when the
    // user really leaves the box.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Kod içinde boşluk var")));
    leaveCode(Qt::MouseFocusReason); // unchanged since: not again
    EXPECT_EQ(boxes.size(), 1);

    card->codeBox()->setFocus();
    card->codeBox()->selectAll();
    // Replaces the refused code, so the next exit tests a changed text again and finds nothing
    // wrong with it.
    Type_Text(card->codeBox(), QStringLiteral("T1"));
    card->descriptionBox()->setFocus();
    Type_Text(card->descriptionBox(), QStringLiteral("Sütlaç"));
    card->priceBox(0)->setFocus();
    card->priceBox(0)->selectAll();
    // Typed with a decimal comma; the stored amount is compared as 45.5.
    Type_Text(card->priceBox(0), QStringLiteral("45,5"));
    EXPECT_EQ(boxes.size(), 1); // a passing code shows nothing
    ASSERT_TRUE(card->button(UCItemEdit::Btn_Save)->isEnabled());
    // "Yeni Ürün" saves the typed new card rather than dropping it.
    card->button(UCItemEdit::Btn_New)->click();
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Description, ITM_Category_Code, ITM_Price_Rank_1 FROM ITEMS "
                                            "WHERE ITM_User_Code = 'T1'"));
    // The row is looked up by its code, because New does not hand back the key of the item it
    // saved.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Sütlaç"));
    // The department comes from the node clicked before New; nothing was chosen on the card
    // itself.
    EXPECT_EQ(q.value(1).toString(), QStringLiteral(".001.003"));
    EXPECT_EQ(Money::fromVariant(q.value(2)), Money::fromString(QStringLiteral("45.5")));
    // After saving, New still does its own work and leaves an empty card with no key.
    EXPECT_EQ(cardKey(), 0);
    EXPECT_TRUE(card->codeBox()->text().isEmpty());
}

ORDOLIN_ENGINE_TESTS(UCItemListTest);

} // namespace

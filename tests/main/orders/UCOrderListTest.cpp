/*
 * Drives a shown order list window with synthetic mouse clicks, key presses and emitted editor
 * signals, then checks that the list, the editor, the labels and the stored rows agree. A test
 * stores its orders first, builds the window through makeList, and then fills the list by kind, by
 * search or by locating one order. Filling the list also loads an order into the editor, and later
 * steps build on that loaded order. Questions, delete confirmation, export dialogs and slip
 * printing are replaced by handlers inside the tests, so nothing waits for a person.
 */
#include "OrderListFixture.h"
#include "Spreadsheet.h"
#include "UCCustomerSelector.h"
#include "UCListSelector.h"
#include "UCOrderList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <memory>

namespace {

// The fixture is its own print receiver: makeList hands the window a pointer to it. The window
// must therefore not outlive the fixture, which holds because each test keeps it in a local
// unique_ptr.
class UCOrderListTest : public OrderListFixture, public Order_Print_Handoff
{
protected:
    void Order_Fiche_Selector(long order, int templateIndex) override { printed.push_back({order, templateIndex}); }

    // The caller owns the returned window. It is already shown, because the tests check visibility
    // and send mouse events to positions inside it, but its list is not filled until the test asks
    // for one.
    std::unique_ptr<UCOrderList> makeList(bool autoPrint = false)
    {
        UCOrderList::Setup s;
        s.List = listEnv();
        s.Edit.Db = &db();
        s.Edit.Books = env;
        s.Edit.Terminal_ID = QStringLiteral("KASA-1");
        s.Edit.Auto_Assigned_Account = kAutoAccount;
        // The clock is a callback that reads the fixture's member at each call, so the window
        // works with the test's time and not the machine's.
        s.Edit.Now = [this] { return now; };
        // Entries are id and text joined by a bar and separated by tabs. Id 8 is the one the
        // search test selects and the column test expects to read as "Teslim Edildi".
        s.Sources.Status_List = QStringLiteral("0|Yeni\t8|Teslim Edildi");
        s.Sources.Porter_List = QStringLiteral("000|\t003|Kurye 3");
        s.Sources.Pay_Type_List = QStringLiteral("0|Nakit");
        s.Sources.Phone_Display_Mask = profile.Phone_Display_Mask;
        s.Sources.Phone_Valid_Masks = profile.Phone_Valid_Masks;
        s.Porter_Only_List = QStringLiteral("003|Kurye 3");
        s.AutoPrint_Order_Slip = autoPrint;
        s.Print = this;
        auto w = std::make_unique<UCOrderList>(db(), s);
        // Answers yes at once, so a click on the delete button runs through to the deletion inside
        // the mouseClick call.
        w->editorLogic().Ask.Confirm_Delete = [](const QString&) { return true; };
        w->resize(1200, 900);
        w->show();
        return w;
    }

    // Reads the order number back from the text of column 1. The row must exist, since
    // topLevelItem returns null outside the range.
    static long rowOrder(UCOrderList& w, int row)
    {
        return w.list()->topLevelItem(row)->text(1).toLong();
    }
    // The click goes to the viewport, because visualItemRect gives viewport coordinates and item
    // views take their mouse events there. The row must already be in view; nothing here scrolls
    // to it.
    static void clickRow(UCOrderList& w, int row)
    {
        QTreeWidget* list = w.list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }

    std::vector<std::pair<long, int>> printed;
};

// Deleting, saving and adding in the editor keep the rows in step and raise the order events.
TEST_P(UCOrderListTest, EditorChangesUpdateTheList)
{
    stored({.sequence = 1, .customer = 5});
    stored({.sequence = 2, .customer = 6});
    auto w = makeList(true);
    QSignalSpy updated(w.get(), &UCOrderList::OrderUpdated);
    QSignalSpy added(w.get(), &UCOrderList::NewOrderAdded);
    QSignalSpy deleted(w.get(), &UCOrderList::OrderDeleted);
    QSignalSpy statuses(w.get(), &UCOrderList::OrderStatusChanged);

    w->Prepare_Order_List(OrderListLogic::Today);
    ASSERT_EQ(w->list()->topLevelItemCount(), 2);
    // The higher number stands on top, so row 0 is order 2 and row 1 is order 1. The deletion
    // below therefore removes the loaded order, and order 1 moves up to row 0.
    EXPECT_EQ(rowOrder(*w, 0), 2);
    EXPECT_EQ(w->editorLogic().Current_Order(), 2); // the first row is loaded
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("2 Kayıt Listelendi."));

    // The first of two rows deleted: the other one is selected.
    QTest::mouseClick(w->editor()->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].toLongLong(), 2);
    ASSERT_EQ(w->list()->topLevelItemCount(), 1);
    EXPECT_EQ(rowOrder(*w, 0), 1);
    EXPECT_EQ(w->list()->currentItem(), w->list()->topLevelItem(0));
    EXPECT_EQ(w->logic().Current_Row(), 0);
    EXPECT_EQ(rows("ORDERS_H", "ORH_Sequence = 2"), 0);

    // A click loads the row; a save rereads it.
    clickRow(*w, 0);
    EXPECT_EQ(w->editorLogic().Current_Order(), 1);
    // The name is changed directly in the database, behind the window's back. The list can show
    // "Yeni Ad" after the save only if the row is read again and not patched from what the editor
    // holds.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Yeni Ad' WHERE CST_Sequence = 5"));
    w->editor()->field(UCOrderEdit::Note)->setText(QStringLiteral("Zili çalın"));
    ASSERT_TRUE(w->editor()->Save_Order());
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated[0][0].toLongLong(), 1);
    EXPECT_EQ(w->list()->topLevelItem(0)->text(4), QStringLiteral("Yeni Ad"));
    // The automatic slip of a saved order, with the first template.
    EXPECT_EQ(printed, (std::vector<std::pair<long, int>>{{1, 0}}));

    // A new order gets a row at the end, unselected, and its status event.
    w->editor()->Start_New_Order();
    w->editor()->customerPicker()->setValue(6);
    ASSERT_TRUE(w->editor()->Save_Order());
    // The number is known only after the save, so it is taken from the editor and then compared
    // with the event and the new row.
    const long fresh = w->editorLogic().Current_Order();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0][0].toLongLong(), fresh);
    ASSERT_EQ(w->list()->topLevelItemCount(), 2);
    EXPECT_EQ(rowOrder(*w, 1), fresh);
    EXPECT_EQ(w->list()->currentItem(), w->list()->topLevelItem(0));
    // The number of status events is left open, since earlier steps may raise some too; only the
    // last one is examined.
    ASSERT_GE(statuses.size(), 1);
    EXPECT_EQ(statuses.back()[0].toLongLong(), fresh);
    EXPECT_EQ(statuses.back()[2].toInt(), -1);
    EXPECT_EQ(printed.size(), 1u); // a new order prints no slip
}

TEST_P(UCOrderListTest, NextAndPreviousWalkTheRows)
{
    for (long k = 1; k <= 3; ++k)
        stored({.sequence = k});
    auto w = makeList();
    w->Prepare_Order_List(OrderListLogic::Today);
    // The signals are emitted directly, in place of the editor's own controls. The rows hold 3, 2,
    // 1 and order 3 is loaded, so the first step shows 2, the second shows 1 and the third stays
    // on 1.
    emit w->editor()->RequestNext();
    EXPECT_EQ(w->editorLogic().Current_Order(), 2);
    emit w->editor()->RequestNext();
    emit w->editor()->RequestNext(); // no row after the last
    EXPECT_EQ(w->editorLogic().Current_Order(), 1);
    emit w->editor()->RequestPrevious();
    EXPECT_EQ(w->editorLogic().Current_Order(), 2);
    EXPECT_EQ(w->list()->currentItem(), w->list()->topLevelItem(1));
}

// While the database does not answer, a click on a row and a new list leave the window
// working: the label says the list could not be read; nothing ends the program.
TEST_P(UCOrderListTest, ADatabaseThatDoesNotAnswerIsSaidAndStopsNothing)
{
    for (long k = 1; k <= 2; ++k)
        stored({.sequence = k});
    auto w = makeList();
    w->Prepare_Order_List(OrderListLogic::Today);
    ASSERT_EQ(w->list()->topLevelItemCount(), 2);
    // Closed only after the list is filled, so there are rows to click. Row 1 is not the loaded
    // one, so the click has to read from the database and fails there; both rows must survive
    // that.
    db().close();
    clickRow(*w, 1);
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("Liste okunamadı."));
    EXPECT_FALSE(w->countLabel()->toolTip().isEmpty()) << "why it failed";
    EXPECT_EQ(w->list()->topLevelItemCount(), 2);
    for (int kind : {OrderListLogic::Today, OrderListLogic::Last_2_Days}) {
        w->Prepare_Order_List(kind);
        EXPECT_EQ(w->countLabel()->text(), QStringLiteral("Liste okunamadı."));
        EXPECT_FALSE(w->countLabel()->toolTip().isEmpty()) << "why it failed";
        EXPECT_TRUE(w->list()->isVisible());
    }
    // An override cursor applies to the whole application and stays until it is restored. Null
    // here shows that the failing paths restored any they had set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Down, Up and End move the highlight and the editor follows it as it follows a click, after the
// same question about unsaved changes; a cancelled question puts the highlight back.
TEST_P(UCOrderListTest, TheEditorFollowsKeyboardMovesInTheList)
{
    for (long k = 1; k <= 3; ++k)
        stored({.sequence = k});
    auto w = makeList();
    // Keyboard focus takes effect only in the active window, so the window is activated before the
    // list is given focus.
    QApplication::setActiveWindow(w.get());
    w->Prepare_Order_List(OrderListLogic::Today);
    ASSERT_EQ(w->list()->topLevelItemCount(), 3);
    int asked = 0;
    int answer = 2; // the answers as the editor counts them: 6 yes, 7 no, 2 cancel
    // The handler captures the answer by reference, so the later assignments to it change what the
    // next question returns.
    w->editor()->setChoiceHandler([&](const QString&, const QString&) {
        ++asked;
        return answer;
    });
    const auto shown = [&] { return w->editorLogic().Current_Order(); };
    const auto highlighted = [&] { return w->list()->indexOfTopLevelItem(w->list()->currentItem()); };
    w->list()->setFocus();

    // Starting from row 0, every key in the table really moves the highlight: 1, 2, 1, 0, 1. The
    // walk ends on row 1, which is order 2, the one edited next.
    struct Move {
        Qt::Key key;
        int row;
    } const moves[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 2}, {Qt::Key_Up, 1}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}};
    for (const Move& m : moves) {
        QTest::keyClick(w->list(), m.key);
        ASSERT_EQ(highlighted(), m.row) << m.key;
        EXPECT_EQ(shown(), rowOrder(*w, m.row)) << m.key;
        EXPECT_EQ(w->logic().Current_Row(), m.row) << m.key;
    }
    EXPECT_EQ(asked, 0);

    // A change, then Down: cancelled, the highlight returns to the order being edited.
    const long edited = rowOrder(*w, 1);
    w->editor()->field(UCOrderEdit::Note)->setFocus();
    QTest::keyClicks(w->editor()->field(UCOrderEdit::Note), QStringLiteral("acele"));
    // Without a pending change the Down key below would ask nothing, so the edit state is made
    // certain first.
    ASSERT_TRUE(w->OnEditMode());
    QTest::keyClick(w->list(), Qt::Key_Down);
    // Lets events posted during the key press run, so that a highlight put back later is also seen
    // by the checks.
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown(), edited);
    EXPECT_EQ(highlighted(), 1);
    // Only the order being edited is selected, not the row the key moved to.
    const QList<QTreeWidgetItem*> selected = w->list()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(w->list()->indexOfTopLevelItem(selected.front()), 1);
    EXPECT_EQ(w->logic().Current_Row(), 1);
    EXPECT_EQ(w->editor()->field(UCOrderEdit::Note)->text(), QStringLiteral("acele"));

    // Saved on "Evet", then the next row is shown.
    answer = 6;
    QTest::keyClick(w->list(), Qt::Key_Down);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(highlighted(), 2);
    EXPECT_EQ(shown(), rowOrder(*w, 2));
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Note FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(edited)}).toString(),
              QStringLiteral("acele"));

    // Dropped on "Hayır".
    answer = 7;
    w->editor()->field(UCOrderEdit::Note)->setFocus();
    QTest::keyClicks(w->editor()->field(UCOrderEdit::Note), QStringLiteral("yok"));
    QTest::keyClick(w->list(), Qt::Key_Up);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(shown(), edited);
    // The editor was on row 2 when "yok" was typed, so that order's note must be unchanged.
    // Comparing with an empty string accepts both NULL and empty text.
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Note FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(rowOrder(*w, 2))})
                  .toString(),
              QString());

    // A click still loads the row once, and the editor's arrows walk from where the keys left.
    clickRow(*w, 0);
    EXPECT_EQ(shown(), rowOrder(*w, 0));
    emit w->editor()->RequestNext();
    EXPECT_EQ(shown(), rowOrder(*w, 1));
    EXPECT_EQ(highlighted(), 1);
    EXPECT_EQ(asked, 3);
}

TEST_P(UCOrderListTest, SearchesFromTheEditorAndTheCountLink)
{
    {
        // One transaction around the 320 inserts spares the database a commit for each of them.
        TransactionScope tx(db());
        // Odd numbers get status 8 and even ones 0, which gives 160 of each. The address is the
        // same for all, so the text search matches all 320 while the status search matches half.
        for (long k = 1; k <= 320; ++k)
            stored({.sequence = k, .customer = 6, .status = k % 2 ? 8 : 0, .address = QStringLiteral("Çamlık Yolu")});
        tx.commit();
    }
    auto w = makeList();
    emit w->editor()->SearchTermChange(QStringLiteral("ÇAMLIK"));
    EXPECT_EQ(w->list()->topLevelItemCount(), 200);
    EXPECT_EQ(w->countLabel()->text(),
              QStringLiteral("200+ Kayıt Listelendi. Tümünü Listelemek için buraya tıklayın..."));
    QTest::mouseClick(w->countLabel(), Qt::LeftButton);
    EXPECT_EQ(w->list()->topLevelItemCount(), 320);
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("320 Kayıt Listelendi."));
    QTest::mouseClick(w->countLabel(), Qt::LeftButton); // no longer a link
    EXPECT_EQ(w->list()->topLevelItemCount(), 320);

    // The advanced search: a criterion ticked enables the query.
    emit w->editor()->SearchTermChange(OrderListLogic::kAdvancedSearchRequest);
    ASSERT_TRUE(w->advancedPanel()->isVisible());
    EXPECT_FALSE(w->queryButton()->isEnabled());
    EXPECT_FALSE(w->statusSelector()->isVisible());
    w->criterionBox(OrderListLogic::Criteria::Order_Status)->setChecked(true);
    EXPECT_TRUE(w->queryButton()->isEnabled());
    EXPECT_TRUE(w->statusSelector()->isVisible());
    w->statusSelector()->setValue(QStringLiteral("8"));
    QTest::mouseClick(w->queryButton(), Qt::LeftButton);
    EXPECT_FALSE(w->advancedPanel()->isVisible());
    // 160 is below the 200 at which the first search stopped, so the label gives a plain count
    // without a link.
    EXPECT_EQ(w->list()->topLevelItemCount(), 160);
    EXPECT_EQ(w->countLabel()->text(), QStringLiteral("160 Kayıt Listelendi."));
}

TEST_P(UCOrderListTest, KindsLocatingAndThePendingQuestion)
{
    stored({.sequence = 1, .action = kDay.addDays(-5)});
    stored({.sequence = 2});
    auto w = makeList();
    EXPECT_EQ(w->listLabel()->text(), QStringLiteral("Sipariş Listesi"));
    w->Select_Order_List_Type(OrderListLogic::kTargetTimeList);
    EXPECT_EQ(w->list()->headerItem()->text(0), QStringLiteral("Hedef Teslim Zamanı"));
    EXPECT_EQ(w->listLabel()->text(), QStringLiteral("Hedef Teslim Listesi"));

    // Order 1 lies five days back and two orders are stored, yet locating it leaves a single row
    // and loads it into the editor.
    w->LocateOrder(1);
    ASSERT_EQ(w->list()->topLevelItemCount(), 1);
    EXPECT_EQ(w->editorLogic().Current_Order(), 1);

    int asked = 0;
    int answer = 2;
    w->setQuestionHandler([&](const QString&) {
        ++asked;
        return answer;
    });
    // With nothing pending the result is -1 and the handler is not called. Cancel (2) leaves the
    // change pending, so the second call asks again, and 6 stores the note before returning.
    EXPECT_EQ(w->QuerySaveChanges(), -1);
    EXPECT_EQ(asked, 0);
    w->editor()->field(UCOrderEdit::Note)->setFocus();
    QTest::keyClicks(w->editor()->field(UCOrderEdit::Note), QStringLiteral("acele"));
    ASSERT_TRUE(w->OnEditMode());
    EXPECT_EQ(w->QuerySaveChanges(), 2);
    answer = 6;
    EXPECT_EQ(w->QuerySaveChanges(), 6);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Note FROM ORDERS_H WHERE ORH_Sequence = 1")).toString(),
              QStringLiteral("acele"));
}

TEST_P(UCOrderListTest, TheListIsExportedAsShown)
{
    stored({.sequence = 1, .customer = 5, .total = "12.5"});
    auto w = makeList();
    w->Prepare_Order_List(OrderListLogic::Today);
    const QString path = testDb().folder() + QStringLiteral("/siparişler.xlsx");
    QStringList failures;
    ModuleGeneral::Grid_Export_Dialogs dialogs;
    // These handlers stand in for the file and message dialogs; a failure would be collected as
    // text and shown by the check below.
    dialogs.Ask_Path = [&](QWidget*) { return path; };
    dialogs.Show_Failure = [&](QWidget*, const QString& text) { failures << text; };
    ASSERT_TRUE(w->Export_List(dialogs));
    EXPECT_TRUE(failures.isEmpty());
    const auto sheets = Spreadsheet::read(path);
    ASSERT_TRUE(sheets.has_value());
    const auto& rows = sheets->at(0).rows;
    // One header row and one order. The cells carry the text as the list shows it: the stored
    // total 12.5 comes out as "12,50".
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Sipariş Zamanı"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("1"));
    EXPECT_EQ(rows[1][8].toString(), QStringLiteral("12,50"));
}

// At 1024 pixels every column but the customer's is as wide as its header and texts, so that the
// time, number, status and telephone of a row show whole; the name takes the width they leave.
TEST_P(UCOrderListTest, ColumnsFitTheirTextsAndTheNameTakesTheRest)
{
    named(20, QStringLiteral("AHMET DEMİR"));
    // This order is from the day before, which is why the two-day list is used; the later one
    // sorts above it.
    stored({.sequence = 48213, .customer = 20, .action = kDay.addDays(-1), .hour = 9, .minute = 5, .status = 8,
            .total = "1234.5"});
    stored({.sequence = 48214, .customer = 20, .hour = 23, .minute = 59, .status = 8, .total = "201"});
    call(1, 48213, QStringLiteral("5551234567"));
    call(2, 48214, QStringLiteral("2129876543"));
    auto w = makeList();
    w->resize(1024, 768);
    w->Prepare_Order_List(OrderListLogic::Last_2_Days);
    QApplication::processEvents(); // the header lays its sections out later
    QTreeWidget* list = w->list();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Bugün-   23:59"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("Teslim Edildi"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("555 123 45 67"));

    const QFontMetrics cells = list->fontMetrics();
    const QFontMetrics heads = list->header()->fontMetrics();
    // Qt's item views leave the focus frame margin plus one pixel on both sides of a cell's text.
    // With a margin of 2, for example, that makes 2 * (2 + 1) = 6 pixels.
    const int cellMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const int headMargins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header());
    int others = 0;
    for (int c = 0; c < OrderListLogic::kColumnCount; ++c) {
        // A hidden column has width 0, so it would fail the width checks although it shows
        // nothing.
        if (list->isColumnHidden(c))
            continue;
        const int width = list->columnWidth(c);
        EXPECT_GE(width, heads.horizontalAdvance(list->headerItem()->text(c)) + headMargins) << c;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = list->topLevelItem(r);
            const int iconSide = list->style()->pixelMetric(QStyle::PM_SmallIconSize);
            // An icon may be smaller than the size asked for, so its actual width is counted, plus
            // a gap beside the text.
            const int icon = item->icon(c).isNull() ? 0 : item->icon(c).actualSize({iconSide, iconSide}).width() + cellMargins;
            EXPECT_GE(width, cells.horizontalAdvance(item->text(c)) + cellMargins + icon) << c << " " << r;
        }
        if (c != OrderListLogic::kCustomerColumn)
            others += width;
    }
    EXPECT_TRUE(list->isColumnHidden(6)); // no dispatch groups
    // The visible columns must add up to exactly the viewport width, with neither a gap on the
    // right nor a need to scroll sideways.
    EXPECT_EQ(list->columnWidth(OrderListLogic::kCustomerColumn), list->viewport()->width() - others);
    EXPECT_GT(list->columnWidth(OrderListLogic::kCustomerColumn), list->columnWidth(OrderListLogic::kCustomerColumn + 1));
}

// The main window's word that a customer card was saved reaches the editor.
TEST_P(UCOrderListTest, CustomerCardChangesReachTheEditor)
{
    stored({.sequence = 1, .customer = 5});
    auto w = makeList();
    w->Prepare_Order_List(OrderListLogic::Today);
    ASSERT_EQ(w->editorLogic().Current_Order(), 1);
    w->CustomerEdited(5);
    // Looks at the panel's own hidden flag, which does not depend on whether its parent widgets
    // are visible. The customer passed is the one on the loaded order.
    EXPECT_FALSE(w->editor()->alertPanel()->isHidden());
}

ORDOLIN_ENGINE_TESTS(UCOrderListTest);

} // namespace

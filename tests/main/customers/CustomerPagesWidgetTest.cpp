/*
 * Drives the customer list page, its embedded card and the region editor as a user would, with
 * mouse clicks, typed text and signals. SetUp seeds five customers and a region, then gives the
 * context a connection of its own and loads the code trees. Each list test adds its further rows,
 * calls open() to build the page, and checks the widgets, the page's logic and the database. The
 * region editor is built by its own tests and shares the context alone. TearDown lets go of the
 * page before the connection it uses.
 */
#include "CustomerPagesFixture.h"
#include "CustomerReportPages.h"
#include "FormPrintPreview.h"
#include "PdfPrinters.h"
#include "PravikContext.h"
#include "UCCustomerEdit.h"
#include "UCCustomerList.h"
#include "UCPrintFormViewer.h"
#include "UCRegionDefinations.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

using L = CustomerCardLogic;

// Answers the next modal message box with `button`.
void answerNextBox(QMessageBox::StandardButton button)
{
    // Must be called before the click that opens the box: a modal box runs its own event loop
    // inside that click, and the timer fires within it. It ticks every 10 ms until a message box
    // is the active modal widget.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before the click, so the timer answers one box and no more. deleteLater is
            // used because the timer is still delivering this very signal. The box must offer the
            // requested button, as the lookup gives null otherwise.
            timer->stop();
            timer->deleteLater();
            box->button(button)->click();
        }
    });
    timer->start(10);
}

class CustomerPagesWidgetTest : public CustomerPagesFixture
{
protected:
    void SetUp() override
    {
        CustomerPagesFixture::SetUp();
        // A skip in the base SetUp does not end this function, so it has to return by itself
        // before it touches the database.
        if (IsSkipped())
            return;
        // Sahil is a child of region .001, which the region editor test finds in the table besides
        // it.
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description, RGN_Fix) "
                                    "VALUES ('.001.002', 2, '.001', 'Sahil', 0)"));
        // Customer s gets the number 0532000000s, and customers 4 and 5 live in Sahil. A click on
        // that region must therefore list two of the five.
        for (long s = 1; s <= 5; ++s) {
            storeCustomer(s, QStringLiteral("Müşteri %1").arg(s), {QStringLiteral("0532000000%1").arg(s)});
            if (s >= 4)
                db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = '.001.002' WHERE CST_Sequence = ?"), {qlonglong(s)});
        }
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0, CST_Total_Debit = 0, CST_Total_Credit = 0"));
        // The pages work on a second connection, while the tests seed and check through db(). A
        // page thus sees what has reached the database, not the state of the test's own
        // connection.
        ctx.DB_Connection = testDb().openAnother();
        // With this mask the stored 05320000001 shows as "0532 000 00 01".
        ctx.Profile.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        ctx.Profile.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX")};
        ctx.Operator_Sequence = 0;
        // Loaded after the insert above, as otherwise Sahil would be missing from the trees.
        ModuleDBTreeSelector::Load_Code_Trees(ctx.Code_Trees, ctx.DB_Connection.get());
    }
    // The page goes first because it was built on ctx, then the connection, then the base fixture.
    // After a skipped SetUp both pointers are null, and resetting them does nothing.
    void TearDown() override
    {
        page.reset();
        ctx.DB_Connection.reset();
        CustomerPagesFixture::TearDown();
    }
    // Builds the page from what is in the database at this moment, so a test inserts the rows it
    // wants listed before this call. The fixture owns the page; the reference is valid until the
    // next open() or TearDown.
    UCCustomerList& open()
    {
        page = std::make_unique<UCCustomerList>(ctx);
        page->resize(1100, 800);
        page->BuildControls();
        page->show();
        // Qt gives keyboard focus to widgets of the active window, and the tests type into the
        // card after setFocus().
        QApplication::setActiveWindow(page.get());
        return *page;
    }
    // Sends a real click to the middle of the row's cell in column 1. The position is relative to
    // the viewport, and the row has to be laid out and visible for visualRect to give a usable
    // rectangle.
    void clickRow(int row)
    {
        QTreeView* view = page->listView();
        const QRect r = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Reads the display text, so the result is the formatted value and not the stored one.
    QString cell(int row, int column) { return page->listView()->model()->index(row, column).data().toString(); }

    // Declared before the page, so that the page, destroyed first, never outlives the context it
    // refers to.
    PravikContext ctx;
    std::unique_ptr<UCCustomerList> page;
};

TEST_P(CustomerPagesWidgetTest, ARegionClickListsAndARowClickLoadsTheCard)
{
    UCCustomerList& list = open();
    EXPECT_EQ(list.listView()->model()->rowCount(), 5);
    EXPECT_EQ(list.recordCountLabel()->text(), QStringLiteral("5 Kayıt Listelendi."));
    // Opening the page already loads the first row into the card, without a click.
    EXPECT_EQ(list.card()->logic().Current_Sequence, 1);
    EXPECT_EQ(cell(0, 2), QStringLiteral("0532 000 00 01"));

    QSignalSpy nodes(&list, &UCCustomerList::CategoryNodeClicked);
    // Sahil sits below another region, so the search has to be recursive. value(0) gives null
    // instead of failing when nothing is found, which the assertion catches.
    QTreeWidgetItem* sahil = list.regionTree()->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(sahil, nullptr);
    // The tree's signal is emitted directly, so the item need not be expanded or scrolled into
    // view.
    emit list.regionTree()->itemClicked(sahil, 0);
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes.at(0).at(0).toString(), QStringLiteral(".001.002"));
    ASSERT_EQ(list.listView()->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Müşteri 4"));
    EXPECT_EQ(cell(0, 6), QStringLiteral("Sahil"));
    // The clicked region also reaches the card as its preferred region.
    EXPECT_EQ(list.card()->logic().SetPreferedRegion, QStringLiteral(".001.002"));

    QSignalSpy clicked(&list, &UCCustomerList::ListItemClicked);
    // Row 1 of the filtered list is customer 5; in the full list it would be customer 2. The card
    // and the bill customer must both follow the click.
    clickRow(1);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("5"));
    EXPECT_EQ(list.card()->logic().Current_Sequence, 5);
    EXPECT_EQ(list.billCustomer(), 5);
}

TEST_P(CustomerPagesWidgetTest, ARegionAddedMeanwhileIsInTheTreeWhenTheListIsShownAgain)
{
    UCCustomerList& list = open();
    auto found = [&] { return list.regionTree()->findItems(QStringLiteral("Moda"), Qt::MatchExactly | Qt::MatchRecursive).size(); };
    list.hide();
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description, RGN_Fix) "
                                "VALUES ('.001.003', 2, '.001', 'Moda', 0)"));
    // Reloads the region tree in the shared context while the list is hidden. The widget still
    // lacks Moda after this and picks it up on the next show.
    ModuleDBTreeSelector::Load_Code_Tree(ctx.Code_Trees, ctx.DB_Connection.get(), ModuleDBTreeSelector::Regions);
    EXPECT_EQ(found(), 0);
    list.show();
    EXPECT_EQ(found(), 1);
    // The other regions stay, once each.
    EXPECT_EQ(list.regionTree()->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

TEST_P(CustomerPagesWidgetTest, ASaveRefreshesTheRowAndANewCustomerIsAppended)
{
    UCCustomerList& list = open();
    QSignalSpy changed(&list, &UCCustomerList::RecordChanged);
    // Row 2 is customer 3, as rows count from 0 and the five customers from 1.
    clickRow(2);
    auto* name = qobject_cast<QLineEdit*>(list.card()->box(L::Box_Name));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Without the selection the typed name would be added to the old one.
    name->selectAll();
    Type_Text(name, QStringLiteral("Çağla"));
    QTest::mouseClick(list.card()->saveButton(0), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<long>(), 3);
    EXPECT_EQ(cell(2, 1), QStringLiteral("Çağla"));

    QTest::mouseClick(list.card()->recordButton(0), Qt::LeftButton); // "Yeni Hesap"
    // No selectAll here: the card for a new customer starts with an empty name.
    name->setFocus();
    Type_Text(name, QStringLiteral("Yeni Gelen"));
    QTest::mouseClick(list.card()->saveButton(0), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 2);
    ASSERT_EQ(list.listView()->model()->rowCount(), 6);
    EXPECT_EQ(cell(5, 1), QStringLiteral("Yeni Gelen"));
    // Current follows the appended row, index 5 of six, while Selected keeps the row that was
    // clicked.
    EXPECT_EQ(list.logic().Current, 5);
    EXPECT_EQ(list.logic().Selected, 2); // the selection stays
}

TEST_P(CustomerPagesWidgetTest, TheEmptyCardSaysNoCustomerWasFoundOnlyUnderAnEmptyList)
{
    UCCustomerList& list = open();
    // A new card given up under a list of five: the card is empty, the customers are not.
    QTest::mouseClick(list.card()->recordButton(0), Qt::LeftButton); // "Yeni Hesap"
    auto* name = qobject_cast<QLineEdit*>(list.card()->box(L::Box_Name));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // The typed name gives the card something to lose, so that giving it up asks for confirmation.
    Type_Text(name, QStringLiteral("Deneme"));
    // Set up ahead of the click below, which does not return until the question is answered.
    answerNextBox(QMessageBox::Yes);
    QTest::mouseClick(list.card()->saveButton(2), Qt::LeftButton); // "Vazgeç"
    // Page -1 is the empty card, the state in which the message is shown.
    ASSERT_EQ(list.card()->currentPage(), -1);
    EXPECT_EQ(list.card()->emptyMessage()->text(),
              QStringLiteral("Yeni müşteri eklemek için 'Yeni Hesap' butonuna tıklayın."));

    // A region nobody lives in lists nothing: then no customer was found.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = '.001'"));
    QTreeWidgetItem* sahil = list.regionTree()->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(sahil, nullptr);
    // The list is filtered anew by this signal. The customers were moved to .001 just before, so
    // Sahil has none left.
    emit list.regionTree()->itemClicked(sahil, 0);
    ASSERT_EQ(list.listView()->model()->rowCount(), 0);
    ASSERT_EQ(list.card()->currentPage(), -1);
    EXPECT_TRUE(list.card()->emptyMessage()->text().startsWith(QStringLiteral("Hiçbir müşteri kaydı bulunamadı...")));
}

TEST_P(CustomerPagesWidgetTest, ADeleteMovesOnToTheNextItem)
{
    UCCustomerList& list = open();
    // Row 1 is customer 2, the one the count below must no longer find.
    clickRow(1);
    answerNextBox(QMessageBox::Yes);
    QTest::mouseClick(list.card()->recordButton(1), Qt::LeftButton); // "Sil"
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Sequence = 2")), 0);
    ASSERT_EQ(list.listView()->model()->rowCount(), 4);
    // The index stays 1 while the record behind it changes: once customer 2 is gone, customer 3
    // moves up into its place. Size and index are asserted because Rows[1] is read next.
    ASSERT_EQ(list.logic().Current, 1);
    EXPECT_EQ(list.logic().Rows[1].Sequence, 3);
    EXPECT_EQ(list.listView()->currentIndex().row(), 1);
}

TEST_P(CustomerPagesWidgetTest, TheCardShowsDepositsAndHistoryAndLocatesOrders)
{
    // One deposit item with 5 carried, and an order line with the quantities 12 and 10. These are
    // the figures behind the sums below.
    item(10, QStringLiteral("DAM"), QStringLiteral("Damacana"), true);
    deposit(1, 10, 5, 0);
    order(70, 1, 8, today, 25);
    line(70, 0, 10, 12, 10);
    UCCustomerList& list = open();
    UCCustomerEdit* card = list.card();
    card->showPage(1);
    QTableWidget* grid = card->depositGrid();
    ASSERT_EQ(grid->rowCount(), 1);
    // 5 carried plus 12 from the order line gives 17, shown with three decimals because the item's
    // unit has no entry in the profile.
    EXPECT_EQ(grid->item(0, CarriedDepositsLogic::Col_Sent)->text(), QStringLiteral("17,000"));
    // Editing the cell must recalculate the row at once: 6 + 12 - 10 = 8. It must also enable the
    // save button, which is checked before the click.
    grid->item(0, CarriedDepositsLogic::Col_Carried)->setText(QStringLiteral("6"));
    EXPECT_EQ(grid->item(0, CarriedDepositsLogic::Col_Balance)->text(), QStringLiteral("8,000"));
    ASSERT_TRUE(card->saveButton(0)->isEnabled());
    QTest::mouseClick(card->saveButton(0), Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("SELECT IDP_Carried_Deposit FROM IDEPOSITS WHERE IDP_Customer_Sequence = 1")).toDouble(), 6.0);

    QSignalSpy located(&list, &UCCustomerList::LocateTheOrder);
    card->showPage(3);
    card->reportsPage()->Show_Tab(1);
    QTableWidget* orders = card->reportsPage()->grid(1);
    // The order is expected in the third row, so fewer rows would make the item lookup below
    // return null.
    ASSERT_GE(orders->rowCount(), 3);
    EXPECT_EQ(orders->item(2, 3)->text(), QStringLiteral("70"));
    // Column 3 holds the order's sequence and acts as the link; the signal hands on that number.
    emit orders->cellClicked(2, 3);
    ASSERT_EQ(located.count(), 1);
    EXPECT_EQ(located.at(0).at(0).value<long>(), 70);
    emit orders->cellClicked(2, 4); // not a link column
    EXPECT_EQ(located.count(), 1);

    card->showPage(4);
    EXPECT_EQ(card->analysisPage()->figures()->rowCount(), 11);
}

TEST_P(CustomerPagesWidgetTest, TheRegionEditorAddsSavesAndRefusesDeletes)
{
    UCRegionDefinations editor(ctx);
    QStringList shown;
    // Replaces the editor's message box by a function that records the text and answers Yes. No
    // modal box opens, so answerNextBox is not needed here, and shown tells how often the user was
    // asked or told something.
    editor.Ask = [&shown](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
        shown << text;
        return int(QMessageBox::Yes);
    };
    QSignalSpy changed(&editor, &UCRegionDefinations::ParametersChanged);
    editor.resize(900, 500);
    editor.Init_Controls();
    editor.Load_Region_List();
    editor.show();
    // Until a region is chosen the fields are locked and nothing can be added, since a new region
    // needs a parent.
    EXPECT_TRUE(editor.panelLocked());
    EXPECT_FALSE(editor.button(0)->isEnabled());
    QTreeWidgetItem* root = editor.tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Bölge Tanımları"));
    QTreeWidgetItem* sahil = editor.tree()->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(sahil, nullptr);

    // The selected region becomes the parent of the one added next.
    emit editor.tree()->itemClicked(sahil, 0);
    ASSERT_TRUE(editor.button(0)->isEnabled());
    QTest::mouseClick(editor.button(0), Qt::LeftButton); // "Yeni Bölge"
    EXPECT_FALSE(editor.panelLocked());
    EXPECT_EQ(editor.field(1)->text(), QStringLiteral("Yeni Bölge"));
    editor.field(0)->setText(QStringLiteral("L1"));
    editor.field(1)->setText(QStringLiteral("Liman"));
    // Not a number on purpose: the save goes through and stores a minimal order of 0.
    editor.field(2)->setText(QStringLiteral("abc"));
    QTest::mouseClick(editor.button(3), Qt::LeftButton); // "Kaydet"
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(editor.panelLocked());
    // The new code is the parent's code with a first child number added: .001.002 becomes
    // .001.002.001.
    EXPECT_EQ(value(QStringLiteral("SELECT RGN_Description FROM REGIONS WHERE RGN_Code = '.001.002.001'")).toString(),
              QStringLiteral("Liman"));
    EXPECT_EQ(value(QStringLiteral("SELECT RGN_Minimal_Order FROM REGIONS WHERE RGN_Code = '.001.002.001'")).toDouble(), 0.0);
    // A region with a short code of its own is shown as that code, a dot and the description.
    // Sahil, stored without one, shows its description alone.
    EXPECT_TRUE(editor.tree()->findItems(QStringLiteral("L1.Liman"), Qt::MatchExactly | Qt::MatchRecursive).value(0));

    // Sahil has customers and now a sub-region: refused, nothing deleted.
    sahil = editor.tree()->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    // The item was looked up again after the save, as a tree that is filled anew would leave the
    // earlier pointer dangling.
    emit editor.tree()->itemClicked(sahil, 0);
    QTest::mouseClick(editor.button(2), Qt::LeftButton); // "Sil"
    // One text in total: the save asked nothing, and the refusal comes without a question before
    // it.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Bölge kaydının alt bölgeleri mevcut.")));
    // The three are .001, .001.002 and the new .001.002.001.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM REGIONS")), 3);

    QTreeWidgetItem* liman = editor.tree()->findItems(QStringLiteral("L1.Liman"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    emit editor.tree()->itemClicked(liman, 0);
    QTest::mouseClick(editor.button(2), Qt::LeftButton);
    // Liman has neither customers nor sub-regions, so this time the text is the confirmation, and
    // the Yes from Ask lets the delete go ahead.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("\"L1.Liman\"\r\nBölge kaydı silinecektir. Onaylıyor musunuz"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM REGIONS")), 2);
    // One signal for the save and one for the delete; the refused delete sent none.
    EXPECT_EQ(changed.count(), 2);
}

// The tree's three buttons stand whole inside the list panel and show their whole captions, at
// the page's width on a 1366 and on a 1024 pixel screen; where there is room they
// keep their places from the panel's right edge.
TEST_P(CustomerPagesWidgetTest, TheRegionTreeButtonsFitTheListPanel)
{
    UCRegionDefinations editor(ctx);
    editor.Init_Controls();
    editor.show();
    // The same editor is resized from wide to narrow, so the buttons must be placed anew on each
    // resize.
    for (const int width : {1000, 682}) {
        SCOPED_TRACE(width);
        editor.resize(width, 500);
        const QWidget* panel = editor.button(0)->parentWidget();
        ASSERT_EQ(panel, editor.button(2)->parentWidget());
        for (int i = 0; i < 3; ++i) {
            const QPushButton* b = editor.button(i);
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_TRUE(panel->rect().contains(b->geometry()));
            // The least width that shows the caption whole: the text in the button's own font plus
            // the style's margin on both sides.
            const int caption = b->fontMetrics().horizontalAdvance(b->text())
                                + 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            EXPECT_GE(b->width(), caption);
            // The left neighbour must end before this button goes on; the first button has none to
            // compare with.
            if (i > 0)
                EXPECT_LE(editor.button(i - 1)->geometry().right(), b->x());
        }
        if (width == 1000) {
            // Both edges together fix the width: right() is x + width - 1, so from -66 to -7 the
            // button is 60 pixels wide and leaves 6 free at the panel's edge.
            EXPECT_EQ(editor.button(2)->x(), panel->width() - 66);
            EXPECT_EQ(editor.button(2)->geometry().right(), panel->width() - 7);
        }
    }
}

TEST_P(CustomerPagesWidgetTest, TheAccountNotePrintsTheSelectedCustomer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HESAP_PUSULASI.PVF"));
    // The form design is written into the temporary directory and entered in the print settings
    // before the page is opened, so the test brings its own template.
    ASSERT_TRUE(Write_Default_Design(path, 5));
    ctx.Decoded.Print_Document_Settings[3].Template_Path = path;
    // A debit of 42.5 for customer 2, inserted directly because voucher() sets no voucher type and
    // has a fixed statement.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Voucher_Type, "
                                "VCH_Statement, VCH_Debit, VCH_Credit, VCH_Relevant_Type, VCH_Relevant_ID) "
                                "VALUES (1, 1, ?, 'PAY_TO_CUSTOMER', 'Para iadesi', 42.5, 0, 'CUSTOMER', 2)"),
                 {db().dialect().bindDate(QDate(2026, 3, 9))});
    UCCustomerList& list = open();
    QStringList files;
    // The page calls this factory when it needs printers. Each call adds a path to files, so its
    // size tells how often printing was started.
    list.setPrinters([&] {
        auto printers = std::make_unique<Pdf_Printers>(dir.path());
        files << dir.filePath(QStringLiteral("0-dialog.pdf"));
        return printers;
    });
    QStringList told;
    list.Inform = [&told](const QString& text) { told << text; };
    // Opening the list has already chosen a customer, so the choice is cleared to reach the case
    // with nobody selected.
    list.logic().Bill_Customer = 0;
    list.DumpBillInfo();
    EXPECT_EQ(list.findChild<FormPrintPreview*>(), nullptr); // nobody selected
    EXPECT_EQ(told, QStringList{QStringLiteral("Hesap pusulası için önce listeden bir müşteri seçin.")});

    // Row 1 is customer 2, the one with the voucher.
    clickRow(1);
    list.DumpBillInfo();
    auto* preview = list.findChild<FormPrintPreview*>();
    ASSERT_NE(preview, nullptr);
    // Still the one message from before: the second call opened the preview without telling the
    // user anything.
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Hesap Pusulası"));
    EXPECT_TRUE(preview->viewer()->problemText().isEmpty()) << preview->viewer()->problemText().toStdString();
    // A QPointer turns null when its object is deleted, whereas the raw pointer would dangle and
    // could not be tested.
    QPointer<FormPrintPreview> alive(preview);
    QTest::mouseClick(preview->viewer()->printButton(), Qt::LeftButton);
    EXPECT_FALSE(preview->isVisible());
    // deleteLater acts when control returns to the event loop, which the test never enters, so the
    // pending deletes are delivered by hand. preview must not be used after this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // closed and gone
    ASSERT_EQ(files.size(), 1);
    QStringList words;
    for (const Pdf_Word& w : pdfWords(files[0]))
        words << w.text;
    EXPECT_TRUE(words.contains(QStringLiteral("Müşteri"))) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("iadesi")));
    // With a single debit and no credit the running and the final balance equal the debit, so the
    // amount appears three times, with a decimal comma.
    EXPECT_EQ(words.count(QStringLiteral("42,50")), 3); // debit, running and final balance
}

ORDOLIN_ENGINE_TESTS(CustomerPagesWidgetTest);

} // namespace

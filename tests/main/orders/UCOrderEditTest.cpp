#include "CountedOrders.h"
#include "LostCommitAnswer.h"
#include "OrderEditFixture.h"
#include "Regional.h"
#include "UCCustomerSelector.h"
#include "UCItemSelector.h"
#include "UCListSelector.h"
#include "OrderSlipPreview.h"
#include "FormPrintPreview.h"
#include "PdfPrinters.h"
#include "SearchStrip.h"
#include "UCOrderEdit.h"
#include "ModuleLocalization.h"
#include "PortionLines.h"
#include "UCPrintFormViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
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

    // The window showing a stored order; every question is kept as "title|text" and answered
    // with `answer`.
    std::unique_ptr<UCOrderEdit> loadedWindow(long order, std::vector<QString>& asked, const bool& answer)
    {
        auto w = std::make_unique<UCOrderEdit>(*editor, db(), sources());
        w->setQuestionHandler([&asked, &answer](const QString& title, const QString& text) {
            asked.push_back(title + QLatin1Char('|') + text);
            return answer;
        });
        w->resize(1000, 900);
        w->show();
        EXPECT_TRUE(w->Load_Order(order));
        return w;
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

// Replaces the whole text of a field key by key, as an operator retyping it.
void Retype(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    Type_Text(field, text);
}

QColor Ink(QLineEdit* field)
{
    return field->palette().color(QPalette::Text);
}

// A search wait the test ends by hand.
class Manual_Settle final : public Settle_Timer
{
public:
    void Start() override
    {
        running = true;
        ++starts;
    }
    void Stop() override { running = false; }
    void Elapse()
    {
        if (running) {
            running = false;
            Due();
        }
    }
    bool running = false;
    int starts = 0;
};

struct Print_Calls final : Order_Print_Handoff {
    void Order_Fiche_Selector(long order, int templateIndex) override { calls.emplace_back(order, templateIndex); }
    std::vector<std::pair<long, int>> calls;
};

// Red dates and times block the save buttons until they are right; hour 24 and a four-letter
// time are refused; an empty editor ignores typing.
TEST_P(UCOrderEditTest, DateAndTimeChecksBlockSaving)
{
    UCOrderEdit w(*editor, db(), sources());
    w.show();
    QApplication::setActiveWindow(&w);

    Type_Text(w.field(UCOrderEdit::Note), QStringLiteral("boş"));
    EXPECT_EQ(editor->Edit_State(), 0);
    EXPECT_FALSE(w.commandButton(0)->isEnabled());

    QTest::mouseClick(w.newButton(), Qt::LeftButton);
    struct Case {
        UCOrderEdit::Field field;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {UCOrderEdit::OrderTime, "24:30", false},  {UCOrderEdit::OrderTime, "7:30", false},
        {UCOrderEdit::OrderTime, "07:60", false},  {UCOrderEdit::OrderTime, "07:30", true},
        {UCOrderEdit::OrderTime, "23:59", true},   {UCOrderEdit::ActionDate, "31.02.2026", false},
        {UCOrderEdit::ActionDate, "01.13.2026", false}, {UCOrderEdit::ActionDate, "01.05.2026", true},
        {UCOrderEdit::TargetDate, "bugün", false}, {UCOrderEdit::TargetDate, "02.05.2026", true},
    };
    for (const Case& c : cases) {
        QLineEdit* field = w.field(c.field);
        const QString before = field->text();
        Retype(field, QString::fromUtf8(c.text));
        EXPECT_EQ(Ink(field), c.valid ? QColor(Qt::blue) : QColor(Qt::red)) << c.text;
        EXPECT_EQ(w.commandButton(0)->isEnabled(), c.valid) << c.text;
        EXPECT_EQ(w.commandButton(1)->isEnabled(), c.valid) << c.text;
        Retype(field, before);
        EXPECT_TRUE(w.commandButton(0)->isEnabled()) << c.text;
    }
    // The target window is not checked.
    Retype(w.field(UCOrderEdit::TargetWindow), QStringLiteral("öğlen"));
    EXPECT_TRUE(w.commandButton(0)->isEnabled());
}

// With the automatic target time on, a new order time that no longer matches the target shows
// the target red with the recalculate button; the button proposes it again.
TEST_P(UCOrderEditTest, RecalculateButtonProposesTheTargetAgain)
{
    auto timed = makeEditor(0, [](OrderEditLogic::Environment& e) {
        e.Target_Time_Offset.Enabled = true;
        e.Target_Time_Offset.Hours = 1;
    });
    UCOrderEdit w(*timed, db(), sources());
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::mouseClick(w.newButton(), Qt::LeftButton);
    EXPECT_EQ(w.field(UCOrderEdit::TargetDate)->text(), QStringLiteral("01.05.2026")); // 23:50 + 1 h
    EXPECT_EQ(w.field(UCOrderEdit::TargetWindow)->text(), QStringLiteral("00-01"));
    EXPECT_TRUE(w.recalcButton()->isHidden());

    Retype(w.field(UCOrderEdit::OrderTime), QStringLiteral("10:00"));
    EXPECT_FALSE(w.recalcButton()->isHidden());
    EXPECT_EQ(Ink(w.field(UCOrderEdit::TargetDate)), QColor(Qt::red));
    EXPECT_EQ(Ink(w.field(UCOrderEdit::TargetWindow)), QColor(Qt::red));
    EXPECT_TRUE(w.commandButton(0)->isEnabled()); // a stale target does not block the save

    QTest::mouseClick(w.recalcButton(), Qt::LeftButton);
    EXPECT_EQ(w.field(UCOrderEdit::TargetDate)->text(), QStringLiteral("30.04.2026"));
    EXPECT_EQ(w.field(UCOrderEdit::TargetWindow)->text(), QStringLiteral("11-12"));
    EXPECT_EQ(Ink(w.field(UCOrderEdit::TargetDate)), QColor(Qt::blue));
    EXPECT_TRUE(w.recalcButton()->isHidden());
    EXPECT_EQ(timed->Edit_State(), 2);

    // Without the automatic target time nothing is stale.
    UCOrderEdit plain(*editor, db(), sources());
    plain.show();
    QTest::mouseClick(plain.newButton(), Qt::LeftButton);
    Retype(plain.field(UCOrderEdit::OrderTime), QStringLiteral("10:00"));
    EXPECT_TRUE(plain.recalcButton()->isHidden());
}

// The order list and the main window ask before leaving a changed order: Yes saves, No drops,
// Cancel stays; with nothing pending nobody is asked.
TEST_P(UCOrderEditTest, QuerySaveChangesAnswers)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    struct Case {
        int answer;
        int state;
        const char* stored;
    };
    const Case cases[] = {{6, 0, "Zile basmayın ek"}, {7, 0, "Zile basmayın"}, {2, 2, "Zile basmayın"}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Note = ? WHERE ORH_Sequence = ?"),
                     {QStringLiteral("Zile basmayın"), qlonglong(order)});
        auto shown = makeEditor();
        UCOrderEdit w(*shown, db(), sources());
        QStringList asked;
        w.setChoiceHandler([&](const QString&, const QString& text) {
            asked << text;
            return c.answer;
        });
        w.show();
        ASSERT_TRUE(w.Load_Order(order));
        EXPECT_EQ(w.QuerySaveChanges(), -1);
        EXPECT_TRUE(asked.isEmpty());
        w.field(UCOrderEdit::Note)->setFocus();
        w.field(UCOrderEdit::Note)->end(false);
        Type_Text(w.field(UCOrderEdit::Note), QStringLiteral(" ek"));
        ASSERT_EQ(shown->Edit_State(), 2);
        EXPECT_EQ(w.QuerySaveChanges(), c.answer);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Sipariş kaydı değiştirildi ancak henüz saklanmadı\n"
                                                    "Değişiklikleri şimdi kaydetmek istiyor musunuz?")});
        EXPECT_EQ(shown->Edit_State(), c.state) << c.answer;
        EXPECT_EQ(value(QStringLiteral("SELECT ORH_Note FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)})
                      .toString()
                      .trimmed(),
                  QString::fromUtf8(c.stored))
            << c.answer;
        // Cancel keeps the changed order when another is asked for.
        if (c.answer == 2) {
            EXPECT_FALSE(w.Load_Order(order + 1));
            EXPECT_EQ(shown->Current_Order(), order);
            EXPECT_EQ(shown->Edit_State(), 2);
        }
    }
}

// A customer card saved elsewhere while its order is shown: "Hayır" keeps the order's address,
// "Evet" takes the card's current one.
TEST_P(UCOrderEditTest, CustomerChangedNotice)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    UCOrderEdit w(*editor, db(), sources());
    w.show();
    ASSERT_TRUE(w.Load_Order(order));
    w.CustomerEdited(6);
    EXPECT_TRUE(w.alertPanel()->isHidden());

    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Distinc_Address = ? WHERE CST_Sequence = 5"),
                 {QStringLiteral("Gül Sokak 9")});
    w.CustomerEdited(5);
    ASSERT_FALSE(w.alertPanel()->isHidden());
    QTest::mouseClick(w.alertButton(false), Qt::LeftButton);
    EXPECT_TRUE(w.alertPanel()->isHidden());
    EXPECT_EQ(w.field(UCOrderEdit::Address)->text(), QStringLiteral("Çiçek Sokak 5"));
    EXPECT_EQ(editor->Edit_State(), 1);

    w.CustomerEdited(5);
    QTest::mouseClick(w.alertButton(true), Qt::LeftButton);
    EXPECT_TRUE(w.alertPanel()->isHidden());
    EXPECT_EQ(w.field(UCOrderEdit::Address)->text(), QStringLiteral("Gül Sokak 9"));
    EXPECT_EQ(editor->Edit_State(), 2);

    // A command hides the notice.
    w.CustomerEdited(5);
    QTest::mouseClick(w.commandButton(4), Qt::LeftButton);
    EXPECT_TRUE(w.alertPanel()->isHidden());
}

// A delivered order saved without collection is owed by its customer: the balance beside the
// customer is the customer's debit less credit at once after the save, and again after the
// customer's card changed elsewhere.
TEST_P(UCOrderEditTest, CustomerBalanceFollowsTheSave)
{
    UCOrderEdit w(*editor, db(), sources());
    QStringList messages;
    w.setMessageHandler([&](const QString& m) { messages << m; });
    w.resize(1000, 900);
    w.show();
    QTest::mouseClick(w.newButton(), Qt::LeftButton);
    UCCustomerSelector* picker = w.customerPicker();
    picker->setValue(5);
    EXPECT_EQ(picker->balanceLabel()->text(), QStringLiteral("0,00B"));
    commitCell(w.linesGrid(), 0, UCOrderEdit::ColItem, QStringLiteral("S11"));
    commitCell(w.linesGrid(), 0, UCOrderEdit::ColQuantity, QStringLiteral("2"));
    w.statusSelector()->setValue(QStringLiteral("8"));
    ASSERT_FALSE(w.collectedTick()->isChecked());
    ASSERT_TRUE(w.Save_Order());
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    const auto owed = [this] {
        QSqlQuery q = db().query(QStringLiteral("SELECT CST_Total_Debit, CST_Total_Credit FROM CUSTOMERS "
                                                "WHERE CST_Sequence = 5"));
        EXPECT_TRUE(q.next());
        return Money::fromVariant(q.value(0)) - Money::fromVariant(q.value(1));
    };
    // The books charged the customer the order's total.
    EXPECT_EQ(owed(), Money::fromVariant(value(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                               {qlonglong(editor->Current_Order())})));
    ASSERT_GT(owed(), Money());
    EXPECT_EQ(picker->balanceLabel()->text(), Regional::Plain_Amount(owed()) + QStringLiteral("B"));
    EXPECT_EQ(editor->Edit_State(), 1); // showing the balance changes nothing

    // A payment booked on the card elsewhere; the card's save reaches the editor.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Credit = CST_Total_Debit + 1 WHERE CST_Sequence = 5"));
    w.CustomerEdited(5);
    EXPECT_EQ(picker->balanceLabel()->text(), QStringLiteral("1,00A"));
    EXPECT_EQ(editor->Edit_State(), 1);
}

// Pieces never counted (-1, what every save stores with scanning off) show an empty "Adet", and
// saving the empty field keeps -1, scanning or not; a count typed while scanning is stored.
TEST_P(UCOrderEditTest, UncountedPiecesShowEmpty)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    const auto storedPieces = [&] {
        return value(QStringLiteral("SELECT ORH_Total_Pieces FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)})
            .toInt();
    };
    ASSERT_EQ(storedPieces(), -1);
    for (const bool scanning : {false, true}) {
        auto logic = makeEditor(0, [&](OrderEditLogic::Environment& e) { e.Scan_Pieces = scanning; });
        UCOrderEdit::Sources s = sources();
        s.Scan_Pieces = scanning;
        UCOrderEdit w(*logic, db(), s);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(w.Load_Order(order));
        QLineEdit* pieces = w.field(UCOrderEdit::Pieces);
        EXPECT_TRUE(pieces->isVisible()) << scanning;
        EXPECT_EQ(pieces->text(), QString()) << scanning;
        Retype(w.field(UCOrderEdit::Note), QStringLiteral("İki kat"));
        ASSERT_TRUE(w.Save_Order()) << scanning;
        EXPECT_EQ(storedPieces(), -1) << scanning;
        ASSERT_TRUE(w.Load_Order(order));
        EXPECT_EQ(pieces->text(), QString()) << scanning;
        if (scanning) {
            Retype(pieces, QStringLiteral("3"));
            ASSERT_TRUE(w.Save_Order());
            EXPECT_EQ(storedPieces(), 3);
            ASSERT_TRUE(w.Load_Order(order));
            EXPECT_EQ(pieces->text(), QStringLiteral("3"));
        }
    }
}

// The point-of-sale console's editor loads its first order before it shows, or into its empty
// page: the customer's whole name shows in the picker's box and the hint beside it is gone.
TEST_P(UCOrderEditTest, ConsoleShowsTheWholeCustomerName)
{
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ?, CST_Subscriber_Code = '' WHERE CST_Sequence = 5"),
                 {QStringLiteral("AHMET DEMİR")});
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    for (const bool loadedBeforeShown : {true, false}) {
        auto console = makeEditor(0, [](OrderEditLogic::Environment& e) { e.Lines.Console_Mode = true; });
        UCOrderEdit w(*console, db(), sources());
        w.resize(758, 560);
        if (loadedBeforeShown)
            ASSERT_TRUE(w.Load_Order(order));
        w.show();
        if (!loadedBeforeShown)
            ASSERT_TRUE(w.Load_Order(order));
        QApplication::processEvents();
        UCCustomerSelector* picker = w.customerPicker();
        QLineEdit* box = picker->box();
        ASSERT_TRUE(box->isVisible()) << loadedBeforeShown;
        EXPECT_EQ(box->text().trimmed(), QStringLiteral("AHMET DEMİR"));
        EXPECT_TRUE(picker->hint()->isHidden()) << loadedBeforeShown;
        const QMargins frame = box->textMargins() + QMargins(4, 0, 4, 0);
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()) + frame.left() + frame.right())
            << loadedBeforeShown;
        EXPECT_FALSE(box->geometry().intersects(picker->balanceLabel()->geometry())) << loadedBeforeShown;
    }
}

// Typing and waiting one second raises one search; leaving the box first raises none; the
// advanced-search button raises its own request.
TEST_P(UCOrderEditTest, SearchBoxAndAdvancedSearch)
{
    UCOrderEdit w(*editor, db(), sources());
    auto timer = std::make_unique<Manual_Settle>();
    Manual_Settle* wait = timer.get();
    w.searchBox()->setSettleTimer(std::move(timer));
    w.show();
    QApplication::setActiveWindow(&w);
    QSignalSpy terms(&w, &UCOrderEdit::SearchTermChange);

    QTest::mouseClick(w.searchButton(), Qt::LeftButton);
    ASSERT_TRUE(w.searchBox()->isVisible());
    EXPECT_EQ(w.searchBox()->geometry(), QRect(9, 9, 333, 20));
    EXPECT_FALSE(wait->running);
    Type_Text(w.searchBox(), QStringLiteral("Ayşe"));
    EXPECT_EQ(wait->starts, 4); // every key starts the wait again
    wait->Elapse();
    wait->Elapse();
    ASSERT_EQ(terms.size(), 1);
    EXPECT_EQ(terms[0][0].toString(), QStringLiteral("Ayşe"));

    QTest::mouseClick(w.searchButton(), Qt::LeftButton);
    Type_Text(w.searchBox(), QStringLiteral("Ali"));
    w.linesGrid()->setFocus(); // leaves the box
    EXPECT_TRUE(w.searchBox()->isHidden());
    wait->Elapse();
    EXPECT_EQ(terms.size(), 1);

    // An emptied box raises nothing.
    QTest::mouseClick(w.searchButton(), Qt::LeftButton);
    Type_Text(w.searchBox(), QStringLiteral("x"));
    QTest::keyClick(w.searchBox(), Qt::Key_Backspace);
    wait->Elapse();
    EXPECT_EQ(terms.size(), 1);

    QTest::mouseClick(w.advancedSearchButton(), Qt::LeftButton);
    ASSERT_EQ(terms.size(), 2);
    EXPECT_EQ(terms[1][0].toString(), QStringLiteral("**** START ADVANCED SERACH ****"));
}

// The splitter gives the header 0.7 of the height with the lines module, and a drag stops at
// 0.4 and 0.8; without the module the header takes it all and the splitter does nothing.
TEST_P(UCOrderEditTest, SplitterShareAndHeaderScroll)
{
    UCOrderEdit w(*editor, db(), sources());
    w.resize(1000, 900);
    w.show();
    EXPECT_DOUBLE_EQ(w.headerShare(), 0.7);
    EXPECT_EQ(w.headerArea()->geometry(), QRect(6, 60, 988, int(822 * 0.7)));
    EXPECT_FALSE(w.linesGrid()->isHidden());

    QWidget* slider = w.splitter();
    const QPoint middle = slider->rect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, middle);
    auto moveTo = [&](int editorY) {
        const QPoint at = slider->mapFrom(&w, QPoint(100, editorY));
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    };
    moveTo(0);
    EXPECT_DOUBLE_EQ(w.headerShare(), 0.4);
    EXPECT_EQ(w.headerArea()->height(), int(822 * 0.4));
    moveTo(900);
    EXPECT_DOUBLE_EQ(w.headerShare(), 0.8);
    moveTo(450);
    EXPECT_DOUBLE_EQ(w.headerShare(), (450 * 15 + 500) / (900 * 15.0));
    EXPECT_EQ(w.linesGrid()->geometry().top(), w.splitter()->geometry().bottom() + 1);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, middle);
    moveTo(0);
    EXPECT_DOUBLE_EQ(w.headerShare(), (450 * 15 + 500) / (900 * 15.0)); // released: no drag

    // The header page scrolls by what the area cannot show.
    QTest::mouseClick(w.newButton(), Qt::LeftButton);
    QScrollBar* bar = w.headerPage()->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), w.headerPage()->widget()->height() - w.headerPage()->viewport()->height());
    EXPECT_GT(bar->maximum(), 0);

    UCOrderEdit::Sources noLines = sources();
    noLines.Order_Detail_Module = false;
    UCOrderEdit alone(*editor, db(), noLines);
    alone.resize(1000, 900);
    alone.show();
    EXPECT_DOUBLE_EQ(alone.headerShare(), 1.0);
    EXPECT_TRUE(alone.linesGrid()->isHidden());
    QTest::mousePress(alone.splitter(), Qt::LeftButton, {}, alone.splitter()->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPoint(5, -400), QPoint(5, -400), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(alone.splitter(), &move);
    EXPECT_DOUBLE_EQ(alone.headerShare(), 1.0);
}

// The hint on the empty header names what must be defined first; the new-order button waits
// for customers and items.
TEST_P(UCOrderEditTest, HintsAndTheNewOrderButton)
{
    std::array<long, 3> counts = {0, 3, 0};
    UCOrderEdit::Sources s = sources();
    s.Record_Counts = [&] { return counts; };
    UCOrderEdit w(*editor, db(), s);
    w.show();
    EXPECT_EQ(w.hint()->text(), QStringLiteral("Sipariş kaydedebilmek için öncelikle,\n\nmüşterilerinizi / "
                                               "çalışanlarınızı tanımlayın..."));
    EXPECT_FALSE(w.hint()->isHidden());
    EXPECT_TRUE(w.headerPage()->isHidden());
    EXPECT_FALSE(w.newButton()->isEnabled());
    EXPECT_FALSE(w.pageButton()->isEnabled());

    counts = {2, 3, 1};
    w.SwitchToMe();
    EXPECT_EQ(w.hint()->text(), QStringLiteral("Elden sipariş eklemek için 'Yeni Sipariş' butonuna tıklayın."));
    ASSERT_TRUE(w.newButton()->isEnabled());
    QTest::mouseClick(w.newButton(), Qt::LeftButton);
    EXPECT_TRUE(w.hint()->isHidden());
    EXPECT_FALSE(w.headerPage()->isHidden());
    EXPECT_TRUE(w.pageButton()->isEnabled());
    EXPECT_EQ(w.pageButton()->text(), QStringLiteral("Sipariş Fişi"));
}

// The print button: off without a template, prints at once with the one template set
// (whichever it is), opens the panel with several; unsaved changes are saved first; a new
// order can be printed as soon as it is saved; clearing turns it off.
// A bill merged into another shows where it went as its stage, not a cancellation; the next
// order shown gets the list as it was.
TEST_P(UCOrderEditTest, AMergedBillsStageIsItsMergeReason)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long merged = editor->Current_Order();
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long other = editor->Current_Order();
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 9, ORH_Cancel_Reason = ? WHERE ORH_Sequence = ?"),
                 {CountedOrders::Merge_Reason(QStringLiteral("MASA 1")), qlonglong(merged)});
    UCOrderEdit::Sources s = sources();
    s.Status_List += QStringLiteral("\t9|İptal Edildi");
    auto shown = makeEditor();
    UCOrderEdit w(*shown, db(), s);
    w.show();
    ASSERT_TRUE(w.Load_Order(merged));
    EXPECT_EQ(w.statusSelector()->Value(), QStringLiteral("9"));
    EXPECT_EQ(w.statusSelector()->Text(), QStringLiteral("MASA 1 adisyonuna birleştirildi"));
    EXPECT_EQ(shown->Edit_State(), 1);
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 9, ORH_Cancel_Reason = 'vazgeçti' WHERE ORH_Sequence = ?"),
                 {qlonglong(other)});
    ASSERT_TRUE(w.Load_Order(other));
    EXPECT_EQ(w.statusSelector()->Text(), QStringLiteral("İptal Edildi"));
}

TEST_P(UCOrderEditTest, PrintButtonsAndPanel)
{
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("MUTFAK.PVF"));
    const QString third = dir.filePath(QStringLiteral("KASA.PVF"));
    for (const QString& path : {second, third}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    Print_Calls preview;

    auto other = makeEditor();
    UCOrderEdit none(*other, db(), sources());
    none.setPrintHandoff(&preview);
    ASSERT_TRUE(none.Load_Order(order));
    EXPECT_FALSE(none.commandButton(5)->isEnabled());

    UCOrderEdit::Sources one = sources();
    one.Slip_Templates = {QString(), second, QString()};
    UCOrderEdit w1(*editor, db(), one);
    w1.setPrintHandoff(&preview);
    w1.show();
    ASSERT_TRUE(w1.Load_Order(order));
    ASSERT_TRUE(w1.commandButton(5)->isEnabled());
    // A change not yet saved is saved before the slip is prepared.
    w1.field(UCOrderEdit::Note)->setFocus();
    Type_Text(w1.field(UCOrderEdit::Note), QStringLiteral("Acil"));
    QSignalSpy changed(&w1, &UCOrderEdit::LastRecordChanged);
    QTest::mouseClick(w1.commandButton(5), Qt::LeftButton);
    EXPECT_EQ(preview.calls, (std::vector<std::pair<long, int>>{{order, 1}}));
    EXPECT_TRUE(w1.printPanel()->isHidden());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Note FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)})
                  .toString()
                  .contains(QStringLiteral("Acil")),
              true);

    UCOrderEdit::Sources two = sources();
    two.Slip_Templates = {dir.filePath(QStringLiteral("YOK.PVF")), QString(), third};
    auto listing = makeEditor();
    UCOrderEdit w2(*listing, db(), two);
    w2.setPrintHandoff(&preview);
    w2.show();
    ASSERT_TRUE(w2.Load_Order(order));
    QTest::mouseClick(w2.commandButton(5), Qt::LeftButton);
    ASSERT_TRUE(w2.printPanel()->isVisible());
    EXPECT_EQ(preview.calls.size(), 1u);
    EXPECT_FALSE(w2.printPanelButton(0)->isHidden());
    EXPECT_TRUE(w2.printPanelButton(1)->isHidden());
    EXPECT_FALSE(w2.printPanelButton(2)->isHidden());
    EXPECT_EQ(w2.printPanelButton(0)->text(), QStringLiteral("       ")); // the file is missing
    EXPECT_EQ(w2.printPanelButton(2)->text(), QStringLiteral("KASA.PVF       "));
    QTest::mouseClick(w2.printPanelButton(2), Qt::LeftButton);
    EXPECT_TRUE(w2.printPanel()->isHidden());
    EXPECT_EQ(preview.calls.back(), std::make_pair(order, 2));

    // A new order prints as soon as it is saved; clearing the editor turns printing off.
    QTest::mouseClick(w1.newButton(), Qt::LeftButton);
    EXPECT_FALSE(w1.commandButton(5)->isEnabled());
    w1.field(UCOrderEdit::Note)->setFocus();
    Type_Text(w1.field(UCOrderEdit::Note), QStringLiteral("Yeni"));
    QTest::mouseClick(w1.commandButton(0), Qt::LeftButton);
    ASSERT_GT(editor->Current_Order(), order);
    EXPECT_TRUE(w1.commandButton(5)->isEnabled());
    w1.Init_FormFields();
    EXPECT_FALSE(w1.commandButton(5)->isEnabled());
}

// The slip opens in the print preview with the template and options of its setting, filled
// with the order's values, and prints from there to the workstation's slip printer.
TEST_P(UCOrderEditTest, SlipOpensInThePreviewAndPrints)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SIPARIS_FISI.PVF"));
    ASSERT_TRUE(Write_Default_Design(path, 4));
    std::array<ModulePreferences::Print_Document_Setting, 8> settings;
    settings[5].Template_Path = path;
    settings[5].Copies = 2;
    settings[5].Orientation = QStringLiteral("Yatay");
    Pdf_Printers* printers = nullptr;
    std::vector<long> prepared;
    OrderSlipPreview slips(
        settings, {QStringLiteral("Mutfak"), QString(), QString()}, nullptr,
        [&] {
            auto p = std::make_unique<Pdf_Printers>(dir.path(), QStringList{QStringLiteral("Mutfak")});
            printers = p.get();
            return p;
        },
        [&](UCPrintFormViewer& viewer, long order) {
            prepared.push_back(order);
            Fill_Order_Document(viewer, db(), PrintForms::Preparation_Context{}, order);
        });

    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    UCOrderEdit::Sources s = sources();
    s.Slip_Templates = {QString(), path, QString()};
    UCOrderEdit w(*editor, db(), s);
    w.setPrintHandoff(&slips);
    ASSERT_TRUE(w.Load_Order(order));
    QTest::mouseClick(w.commandButton(5), Qt::LeftButton);

    UCPrintFormViewer* viewer = slips.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->TemplateType(), 4);
    EXPECT_EQ(viewer->logic().CopyCount(), 2);
    EXPECT_EQ(viewer->logic().Orientation(), 2);
    EXPECT_EQ(prepared, std::vector<long>{order});
    QString firstLine;
    bool numbered = false;
    for (const PrintForms::Field_Value& v : viewer->logic().Values()) {
        numbered |= v.Code == 413 && v.Value == QString::number(order);
        if (v.Code == 407 && v.Row == 1)
            firstLine = v.Value;
    }
    EXPECT_TRUE(numbered);
    ASSERT_FALSE(firstLine.isEmpty());
    const PrintForms::Print_Outcome out = viewer->Print();
    EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
    EXPECT_EQ(out.printed, 1);
    ASSERT_NE(printers, nullptr);
    EXPECT_EQ(printers->opened, QStringList{QStringLiteral("Mutfak")});
    ASSERT_EQ(printers->files.size(), 1);
    EXPECT_TRUE(QFileInfo(printers->files[0]).size() > 0);
    EXPECT_TRUE(findWord(pdfWords(printers->files[0]), firstLine.section(QLatin1Char(' '), 0, 0)));

    // An index outside 0 to 3 opens nothing.
    slips.Order_Fiche_Selector(order, 4);
    EXPECT_EQ(slips.viewer(), viewer);
    delete viewer;
}

// The style's quantity captions head the quantity columns; one without a caption is hidden. A
// stored line written by the point of sale (portion 1, count 2) shows quantities whose product
// is what it was charged for, and a second quantity typed in is the line's.
TEST_P(UCOrderEditTest, TheStylesQuantitiesHaveTheirColumns)
{
    editor = makeEditor(0, [](OrderEditLogic::Environment& e) {
        e.Lines.Quantity_Formula = QStringLiteral("Q=1*2");
        e.Lines.Quantity_Captions = {QStringLiteral("Miktar"), QStringLiteral("Porsiyon"), QString()};
    });
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_1 = 1, ORD_Qty_2 = 2, ORD_Qty_6 = 2 "
                                "WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = 1"),
                 {qlonglong(order)});
    UCOrderEdit w(*editor, db(), sources());
    w.resize(1000, 900);
    w.show();
    ASSERT_TRUE(w.Load_Order(order));
    QTableWidget* grid = w.linesGrid();
    EXPECT_EQ(grid->horizontalHeaderItem(UCOrderEdit::ColQuantity)->text(), QStringLiteral("Miktar"));
    EXPECT_EQ(grid->horizontalHeaderItem(UCOrderEdit::ColQuantity2)->text(), QStringLiteral("Porsiyon"));
    EXPECT_FALSE(grid->isColumnHidden(UCOrderEdit::ColQuantity2));
    EXPECT_TRUE(grid->isColumnHidden(UCOrderEdit::ColQuantity3));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColQuantity)->text(), QStringLiteral("1"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColQuantity2)->text(), QStringLiteral("2"));
    const Money stored = editor->Lines.Line(0).Total;
    commitCell(grid, 0, UCOrderEdit::ColQuantity2, QStringLiteral("3"));
    EXPECT_FLOAT_EQ(editor->Lines.Line(0).Quantities[1], 3);
    EXPECT_NE(editor->Lines.Line(0).Total, stored);
}

// A till's lines in the window: a portion shows apart from its count, a count typed under
// "Miktar" goes back into the count; a line goes by the Delete key, by the menu's "Sil" and by
// emptying its code, each after its question, and "Kaydet" stores no line without an item.
TEST_P(UCOrderEditTest, TillLinesShowTheirCountAndLinesAreDeletedByKeyMenuAndEmptyCode)
{
    QFile file(QStringLiteral(SHIPPED_LOCAL_XML));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ModuleLocalization::Load_Result profile = ModuleLocalization::Parse_Localization(file.readAll());
    ASSERT_EQ(profile.status, ModuleLocalization::Load_Status::Ok);
    editor = makeEditor(0, [&](OrderEditLogic::Environment& e) {
        e.Lines.Quantity_Formula = QStringLiteral("Q=1");
        e.Lines.Profile = &profile.value;
    });
    rankedItem(51, "KOFTE", {"100.00", "150.00", "200.00", "250.00", "0", "0"}, 8, true);
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 1 WHERE ITM_Sequence = 51"));
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    // Line 1 as a till stores "Yarım" ×3, line 2 as it stores S12 ×5.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Item_Sequence = 51, ORD_Item_Code = 'KOFTE', ORD_Qty_1 = 0.5, "
                                "ORD_Qty_2 = 3, ORD_Qty_6 = 3, ORD_Unit_Price = 100, ORD_Total_Price = 300, "
                                "ORD_Total_Discount = 0, ORD_VAT_Included = 1 WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = 1"),
                 {qlonglong(order)});
    db().execute(QStringLiteral("DELETE FROM OPROPERTIES"));
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_1 = 1, ORD_Qty_2 = 5, ORD_Qty_6 = 5, ORD_Unit_Price = 20, "
                                "ORD_Total_Price = 100, ORD_Total_Discount = 0 WHERE ORD_Sequence = ? "
                                "AND ORD_Sub_Sequence = 2"),
                 {qlonglong(order)});
    std::vector<QString> asked;
    const bool yes = true;
    const std::unique_ptr<UCOrderEdit> window = loadedWindow(order, asked, yes);
    UCOrderEdit& w = *window;
    ASSERT_EQ(editor->Current_Order(), order);
    QTableWidget* grid = w.linesGrid();
    EXPECT_FALSE(grid->isColumnHidden(UCOrderEdit::ColPortion));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColPortion)->text(), QStringLiteral("Yarım"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColQuantity)->text(), QStringLiteral("3"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColTotal)->text(), QStringLiteral("300,00"));
    EXPECT_EQ(grid->item(1, UCOrderEdit::ColQuantity)->text(), QStringLiteral("5"));
    // A line of pieces keeps its whole amount under the quantity; its measure still takes a value.
    EXPECT_EQ(grid->item(1, UCOrderEdit::ColPortion)->text(), QString());
    EXPECT_TRUE(grid->item(1, UCOrderEdit::ColPortion)->flags() & Qt::ItemIsEditable);
    commitCell(grid, 1, UCOrderEdit::ColQuantity, QStringLiteral("7"));
    EXPECT_EQ(grid->item(1, UCOrderEdit::ColQuantity)->text(), QStringLiteral("7"));
    EXPECT_EQ(grid->item(1, UCOrderEdit::ColTotal)->text(), QStringLiteral("140,00"));
    commitCell(grid, 0, UCOrderEdit::ColPortion, QStringLiteral("Tam"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColPortion)->text(), QStringLiteral("Tam"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColQuantity)->text(), QStringLiteral("3"));
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColTotal)->text(), QStringLiteral("450,00"));

    // The Delete key on a third line.
    commitCell(grid, 2, UCOrderEdit::ColItem, QStringLiteral("S11"));
    ASSERT_EQ(editor->Lines.Count(), 3);
    grid->setCurrentCell(2, UCOrderEdit::ColDescription);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(asked.size(), 1u) << asked.back().toStdString();
    EXPECT_EQ(asked[0], QStringLiteral("Ordolin|Bu satırı silmek istiyor musunuz?"));
    ASSERT_EQ(editor->Lines.Count(), 2);
    EXPECT_EQ(grid->rowCount(), 3);

    // The menu's "Sil" on both lines left.
    grid->clearSelection();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    emit grid->customContextMenuRequested(QPoint(5, 5));
    QMenu* menu = w.linesMenu();
    QAction* remove = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Sil"))
            remove = a;
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());
    menu->hide();
    remove->trigger();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], QStringLiteral("Toplu Satır Silme|Seçilen satırlar silinecektir. Onaylıyor musunuz?"));
    EXPECT_EQ(editor->Lines.Count(), 0);

    // A new line whose code is emptied again is gone; "Kaydet" stores none without an item.
    commitCell(grid, 0, UCOrderEdit::ColItem, QStringLiteral("S11"));
    commitCell(grid, 1, UCOrderEdit::ColItem, QStringLiteral("S12"));
    commitCell(grid, 0, UCOrderEdit::ColItem, QString());
    ASSERT_EQ(editor->Lines.Count(), 1);
    EXPECT_EQ(grid->item(0, UCOrderEdit::ColItem)->text(), QStringLiteral("S12"));
    ASSERT_TRUE(w.Save_Order());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Item_Sequence < 1")), 0);
}

// The line menu's last command, "Müşteri varsayılanı ata": open on an item line of an order
// with a customer, not on the entry row; it asks with the line's text and, on "Evet", stores
// the line's item as the customer's default item, leaving the order as it was.
TEST_P(UCOrderEditTest, TheLineMenuMakesALinesItemTheCustomersDefault)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    std::vector<QString> asked;
    bool answer = false;
    const std::unique_ptr<UCOrderEdit> window = loadedWindow(order, asked, answer);
    UCOrderEdit& w = *window;
    ASSERT_EQ(editor->Current_Order(), order);
    QTableWidget* grid = w.linesGrid();
    QMenu* menu = w.linesMenu();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Kopyala"), QStringLiteral("Yapıştır"), QStringLiteral("-"),
                                  QStringLiteral("Sil"), QStringLiteral("-"), QStringLiteral("Müşteri varsayılanı ata")}));
    QAction* command = menu->actions().back();
    const auto openOn = [&](int row) {
        grid->setCurrentCell(row, UCOrderEdit::ColDescription);
        emit grid->customContextMenuRequested(QPoint(5, 5));
        const bool enabled = command->isEnabled();
        menu->hide();
        return enabled;
    };
    EXPECT_FALSE(openOn(2)); // the entry row
    ASSERT_TRUE(openOn(1));
    const QString stored = snapshot();
    const QString question = QStringLiteral("PRV|\"%1\"\nÜrünün müşteriye varsayılan ürün olarak atanmasını istiyor "
                                            "musunuz ?")
                                 .arg(editor->Lines.Line(1).Caption());
    command->trigger(); // "Hayır"
    ASSERT_EQ(asked, std::vector<QString>{question});
    EXPECT_EQ(snapshot(), stored);
    answer = true;
    command->trigger();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Default_Item FROM CUSTOMERS WHERE CST_Sequence = 5")).toInt(), 12);
    EXPECT_FALSE(w.OnEditMode());
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Default_Item = 0 WHERE CST_Sequence = 5"));
    EXPECT_EQ(snapshot(), stored);

    // A new order without a customer: closed.
    w.Start_New_Order();
    commitCell(grid, 0, UCOrderEdit::ColItem, QStringLiteral("S11"));
    ASSERT_EQ(editor->Lines.Count(), 1);
    EXPECT_FALSE(openOn(0));
}

// "Kaydet" while the commit's answer is lost: the window says that the outcome is unknown and
// shows the stored order, and the list hears of it as of a save.
TEST_P(UCOrderEditTest, AnUnknownSaveShowsTheStoredOrderAndSaysSo)
{
    // The window's connection is the test's own; on the server the logic's tests lose the
    // answer through a proxy.
    if (testDb().engine() != Engine::Sqlite)
        GTEST_SKIP() << "the commit's own failure on the embedded engine";
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    std::vector<QString> asked;
    const bool yes = true;
    auto w = loadedWindow(order, asked, yes);
    QStringList messages;
    w->setMessageHandler([&](const QString& m) { messages << m; });
    QSignalSpy changed(w.get(), &UCOrderEdit::LastRecordChanged);
    w->field(UCOrderEdit::Address)->clear();
    Type_Text(w->field(UCOrderEdit::Address), QStringLiteral("Lale Sokak 12"));
    LostCommitAnswer lost(testDb().settings());
    lost.arm(db(), LostCommitAnswer::How::Cut);
    QTest::mouseClick(w->commandButton(0), Qt::LeftButton);
    EXPECT_EQ(lost.lost(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8(Sql::kWriteUnknownText) + QStringLiteral("\n\n")
                               + QString::fromUtf8(UCOrderEdit::kUnknownShownText));
    EXPECT_FALSE(messages[0].contains(QStringLiteral("hiçbir şey kaydedilmedi")));
    const QString stored =
        value(QStringLiteral("SELECT ORH_Delivery_Address FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}).toString();
    EXPECT_EQ(stored, QStringLiteral("Lale Sokak 12"));
    EXPECT_EQ(w->field(UCOrderEdit::Address)->text(), stored);
    EXPECT_EQ(editor->Edit_State(), 1);
    EXPECT_EQ(changed.count(), 1) << "the list rereads the order";
}

ORDOLIN_ENGINE_TESTS(UCOrderEditTest);

} // namespace

/*
 * Drives the relation window with a test database and a SOAP peer whose answers the tests choose,
 * then checks what the window shows and what reaches CROSSREFS. The fixture seeds one item, two
 * products, one option and one payment type. form() builds the window, shows it, starts the
 * connection and waits for connecting() to turn false, so a special peer answer has to be set
 * before it is called. The two stall tests build the window themselves because they must act
 * during that wait. Messages to the user collect in told and asked, and a question is answered
 * with the current value of answer.
 */
#include "Database.h"
#include "FormYSRelations.h"
#include "PlatformPeerService.h"
#include "SoapPeer.h"
#include "TestDatabase.h"
#include "UCDBTreeSelector.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace ModuleYemekSepeti;

class FormYSRelationsTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this check keeps the rest
        // from touching a database that was not set up.
        if (IsSkipped())
            return;
        client = std::make_unique<Client>(Peer_Service(peer));
        ModuleDBTreeSelector::Load_Code_Trees(trees, &db());
        // The one item that can be related by hand: its code L1 is what the tests type, and its
        // being in .K is what makes that department refuse a bulk import.
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1) VALUES (9001, '.K', 'L1', 'Lahmacun', 0)"));
        // P1 gets an option below and P2 none, so moving between the two rows must show and hide
        // the option grid.
        peer.products = {{"P1", "Lahmacun", "B", "10", ""}, {"P2", "Ayran", "A", "3", ""}};
        peer.options = {{"O1", "P1", "Peynirli", "1.5", ""}};
        peer.paymentTypes = {{"7", "Sodexo", "S", "Kart"}};
    }

    std::unique_ptr<FormYSRelations> form()
    {
        FormYSRelations::Environment env;
        env.tell = [this](const QString& title, const QString& text) { told << title + u'|' + text; };
        env.ask = [this](const QString&, const QString& text) {
            asked << text;
            // Read when the question comes, so a test can refuse first and agree later with the
            // same window.
            return answer;
        };
        auto f = std::make_unique<FormYSRelations>(db(), *client, QStringList{"Nakit", "Kredi Kartı"}, &trees, env);
        f->show();
        f->ConnectToYS();
        // ASSERT_ macros return without a value and cannot be used in a function that returns one.
        // After a timeout the failure is recorded and the test still gets its window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->connecting(); }, 60000)) << "the platform's answer";
        return f;
    }

    // Members are destroyed in reverse order, so the peer, declared first, outlives the client
    // that was built on it.
    SoapPeer peer;
    std::unique_ptr<Client> client;
    // Windows receive the address of this member. They are locals of the test bodies and so are
    // gone before the fixture is.
    ModuleDBTreeSelector::Code_Tree_Caches trees;
    QStringList told, asked;
    bool answer = false;
};

TEST_P(FormYSRelationsTest, AFailedConnectionLeavesOnlyTheStatus)
{
    // Has to come before form(), which already waits for the answer to this request.
    peer.answers[QStringLiteral("GetMenu")] = SoapPeer::Answer::Fault500;
    auto f = form();
    EXPECT_TRUE(f->statusLabel()->isVisible());
    EXPECT_TRUE(f->statusLabel()->text().startsWith(QStringLiteral("platform.test bağlantı problemi.")));
    EXPECT_FALSE(f->saveButton()->isVisible());
    EXPECT_FALSE(f->productGrid()->isVisible());
}

TEST_P(FormYSRelationsTest, TypingACodeRelatesAndASecondUseWarns)
{
    auto f = form();
    EXPECT_FALSE(f->statusLabel()->isVisible());
    QTableWidget* grid = f->productGrid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_FALSE(f->saveButton()->isEnabled());

    // Column 5 holds the relation; making its cell current opens the item editor over it.
    grid->setCurrentCell(0, 5); // P1, with its option shown
    ASSERT_TRUE(f->itemEditor()->isVisible());
    EXPECT_TRUE(f->optionGrid()->isVisible());
    // The peer's "1.5" is shown with a decimal comma and two places.
    EXPECT_EQ(f->optionGrid()->item(0, 2)->text(), QStringLiteral("1,50"));
    // The keys go in one by one, and once the code matches an item the editor completes it with
    // the description.
    QTest::keyClicks(f->itemEditor(), QStringLiteral("L1"));
    EXPECT_EQ(f->itemEditor()->text(), QStringLiteral("L1 Lahmacun"));
    // Leaving the row writes the editor's text into the cell of row 0, and the editor then belongs
    // to row 1.
    QTest::keyClick(f->itemEditor(), Qt::Key_Down); // to P2, whose menu has no option
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("L1 Lahmacun"));
    EXPECT_TRUE(f->saveButton()->isEnabled());
    EXPECT_FALSE(f->optionGrid()->isVisible());
    EXPECT_EQ(grid->currentRow(), 1);

    QTest::keyClicks(f->itemEditor(), QStringLiteral("L1"));
    // Moving to another column closes the editor. The same item is now related to both P1 and P2,
    // which brings up the warning and turns this cell red.
    grid->setCurrentCell(1, 1);
    EXPECT_FALSE(f->itemEditor()->isVisible());
    EXPECT_TRUE(f->duplicateWarning()->isVisible());
    EXPECT_EQ(f->duplicateWarning()->text(), QStringLiteral("\n\n\"L1 Lahmacun\"\r\nBu ürün farklı bir ürünle daha "
                                                            "ilişkilendirilmiş.\r\nLütfen eşleştirmeleri kontrol edin"));
    EXPECT_EQ(grid->item(1, 5)->foreground().color(), QColor(0xFF, 0, 0));

    // Closing unsaved asks; No keeps the window, Yes closes it without saving.
    f->reject();
    // answer is still false here, so the first reject() asks once and the window stays.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(f->isVisible());
    answer = true;
    f->reject();
    EXPECT_FALSE(f->isVisible());
    // Two relations had been entered, so a single row here would mean that closing had saved them.
    EXPECT_FALSE(db().exists(QStringLiteral("SELECT 1 FROM CROSSREFS")));
}

// Relating the only changed row offers "Kaydet" at once, while its cell is still open; the save
// takes the open cell with it.
TEST_P(FormYSRelationsTest, RelatingTheOnlyChangedRowOffersSaveAtOnce)
{
    auto f = form();
    QTableWidget* grid = f->productGrid();
    ASSERT_EQ(grid->rowCount(), 2);
    grid->setCurrentCell(0, 5);
    ASSERT_TRUE(f->itemEditor()->isVisible());
    QTest::keyClicks(f->itemEditor(), QStringLiteral("X9"));
    EXPECT_FALSE(f->saveButton()->isEnabled()) << "no item of that code: nothing changes";
    // Without this the next keys would be added to X9 and give X9L1, which is no item's code
    // either.
    f->itemEditor()->clear();
    QTest::keyClicks(f->itemEditor(), QStringLiteral("L1"));
    EXPECT_EQ(f->itemEditor()->text(), QStringLiteral("L1 Lahmacun"));
    EXPECT_TRUE(f->itemEditor()->isVisible());
    EXPECT_TRUE(f->saveButton()->isEnabled());
    f->saveButton()->click();
    EXPECT_FALSE(f->isVisible());
    // A message to the user during the save would be in told, and its text becomes the failure
    // output.
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(db().exists(QStringLiteral("SELECT 1 FROM CROSSREFS")));
}

TEST_P(FormYSRelationsTest, PayTypeCellAndSaveClose)
{
    auto f = form();
    f->showPage(1);
    QTableWidget* grid = f->paymentGrid();
    ASSERT_EQ(grid->rowCount(), 1);
    // The narrow number column still shows its whole heading.
    EXPECT_GE(grid->columnWidth(0), grid->horizontalHeader()->sectionSizeHint(0));
    EXPECT_EQ(grid->item(0, 4)->text(), QString()); // 7: nothing suggested
    // Sections count from 0, so this takes the second line of the list. The number before a pay
    // type is its place in the list given to the window, counted from 1.
    EXPECT_EQ(f->payTypeList()->text().section(QStringLiteral("\r\n"), 1, 1), QStringLiteral("2 . Kredi Kartı"));
    grid->setCurrentCell(0, 4);
    ASSERT_TRUE(f->payTypeEditor()->isVisible());
    // The number alone is enough: on leaving the cell it is looked up and the name added, so 2
    // becomes "2 Kredi Kartı".
    f->payTypeEditor()->setText(QStringLiteral("2"));
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("2 Kredi Kartı"));
    EXPECT_TRUE(f->saveButton()->isEnabled());
    grid->setCurrentCell(0, 4);
    // Only two pay types exist, so 9 matches none. The cell ends up empty and does not fall back
    // to the earlier 2.
    f->payTypeEditor()->setText(QStringLiteral("9"));
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(grid->item(0, 4)->text(), QString());

    f->saveButton()->click();
    // Unlike reject() with changes pending, saving closes the window without a question.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The emptied relation is still stored: payment type 7 gets a row whose internal sequence is
    // -1.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CRF_Internal_Sequence FROM CROSSREFS WHERE CRF_Token_Type = 3 AND "
                                         "CRF_External_Code = '7'"))
                  .toInt(),
              -1);
}

TEST_P(FormYSRelationsTest, BulkImportRefusesWithoutAnEmptyDepartment)
{
    auto f = form();
    f->showPage(2);
    // No department at all and a department that already holds L1 are both refused, each with its
    // own text, and told must have them in this order.
    f->departmentPicker()->setValue(QString());
    f->importButton()->click();
    f->departmentPicker()->setValue(QStringLiteral(".K"));
    f->importButton()->click();
    EXPECT_EQ(told, (QStringList{"Tavlo|Lütfen boş bir departman seçin.",
                                 "Tavlo|Lütfen boş bir departman seçin. Bu departmanda bazı ürün kayıtları bulundu."}));
    told.clear();
    f->departmentPicker()->setValue(QStringLiteral(".YENI"));
    f->importButton()->click();
    EXPECT_EQ(told, QStringList{"Tavlo|Ürün aktarımı tamamlandı."});
    // A finished import leads back to the product page, where the new relations show.
    EXPECT_EQ(f->currentPage(), 0);
    // The list has Ayran first although the peer gives Lahmacun first. The grid keeps P1 in row 0,
    // and it is P1 that receives number 01 under the department's code without its leading dot.
    EXPECT_TRUE(f->importList()->text().startsWith(QStringLiteral("Ayran (P2)\r\nLahmacun (P1)\r\n")));
    EXPECT_EQ(f->productGrid()->item(0, 5)->text(), QStringLiteral("YENI.01 Lahmacun"));
    told.clear();
    // All products are related by now, so a second import finds nothing to transfer.
    f->importButton()->click();
    EXPECT_EQ(told, QStringList{"Tavlo|Transfer edilebilecek herhangi bir kayıt bulunamadı. Tüm ürünleriniz ilişkilendirilmiş "
                                "durumda"});
}

// The window opens while the platform is asked, says so, takes input meanwhile, and "İptal"
// gives the wait up: nothing to edit, nothing stored.
TEST_P(FormYSRelationsTest, TheWindowTakesInputWhileThePlatformStallsAndCanBeCancelled)
{
    peer.answers[QStringLiteral("GetMenu")] = SoapPeer::Answer::Stall;
    bool held = false;
    // Set once the peer holds the request, so the checks below run during the wait and not before
    // it.
    peer.stalled = [&] { held = true; };
    FormYSRelations::Environment env;
    env.tell = [this](const QString& title, const QString& text) { told << title + u'|' + text; };
    FormYSRelations f(db(), *client, QStringList{"Nakit"}, &trees, env);
    f.show();
    f.ConnectToYS(); // returns while the platform holds its answer
    ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 60000)) << "the stalled request";
    EXPECT_TRUE(f.connecting());
    EXPECT_EQ(f.statusLabel()->text(), QStringLiteral("platform.test bağlantısı sınanıyor.."));
    ASSERT_TRUE(f.stopButton()->isVisible());
    EXPECT_EQ(f.stopButton()->text(), QStringLiteral("İptal"));
    EXPECT_FALSE(f.productGrid()->isVisible());

    // A key typed into another window meanwhile is handled.
    QLineEdit field;
    field.show();
    // Posted and not delivered directly, so the key arrives only if the event loop keeps running
    // during the wait. The queue takes ownership of the event, which therefore has to be on the
    // heap.
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("7"); }, 60000)) << "the key";
    EXPECT_TRUE(f.connecting()) << "the platform still holds its answer";

    // A click on "İptal" through the event queue, as a person's would come.
    QPushButton* stop = f.stopButton();
    const QPointF at = QRectF(stop->rect()).center();
    // A click needs both events on the button. The last button argument is what is still held
    // down, so it is empty for the release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(stop, new QMouseEvent(type, at, stop->mapToGlobal(at), Qt::LeftButton,
                                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                          Qt::NoModifier));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.connecting(); }, 60000)) << "the click on İptal";
    EXPECT_EQ(f.statusLabel()->text(), QStringLiteral("platform.test bağlantısı iptal edildi."));
    EXPECT_FALSE(f.stopButton()->isVisible());
    EXPECT_FALSE(f.saveButton()->isVisible());
    EXPECT_FALSE(f.productGrid()->isVisible());
    EXPECT_TRUE(f.logic().productRows().isEmpty());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(peer.requests.size(), 1) << "the payment types were not asked";
    // The callback refers to the local held, while the peer lives on in the fixture after this
    // body returns.
    peer.stalled = {};
}

// Closed while the platform is asked: the wait ends with the window, nothing called after.
TEST_P(FormYSRelationsTest, ClosingWhileThePlatformStallsEndsTheWait)
{
    peer.answers[QStringLiteral("GetMenu")] = SoapPeer::Answer::Stall;
    bool held = false;
    peer.stalled = [&] { held = true; };
    {
        // The inner block destroys the window before the client is asked whether it still waits.
        FormYSRelations f(db(), *client, QStringList{"Nakit"}, &trees, {});
        f.show();
        f.ConnectToYS();
        ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 60000)) << "the stalled request";
        f.reject();
        EXPECT_FALSE(f.connecting());
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_FALSE(client->Waiting());
    peer.stalled = {};
}

ORDOLIN_ENGINE_TESTS(FormYSRelationsTest);

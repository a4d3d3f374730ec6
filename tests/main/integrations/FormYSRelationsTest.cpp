#include "Database.h"
#include "FormYSRelations.h"
#include "PlatformPeerService.h"
#include "SoapPeer.h"
#include "TestDatabase.h"
#include "UCDBTreeSelector.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace ModuleYemekSepeti;

class FormYSRelationsTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        client = std::make_unique<Client>(Peer_Service(peer));
        ModuleDBTreeSelector::Load_Code_Trees(trees, &db());
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1) VALUES (9001, '.K', 'L1', 'Lahmacun', 0)"));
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
            return answer;
        };
        auto f = std::make_unique<FormYSRelations>(db(), *client, QStringList{"Nakit", "Kredi Kartı"}, &trees, env);
        f->show();
        f->ConnectToYS();
        return f;
    }

    SoapPeer peer;
    std::unique_ptr<Client> client;
    ModuleDBTreeSelector::Code_Tree_Caches trees;
    QStringList told, asked;
    bool answer = false;
};

TEST_P(FormYSRelationsTest, AFailedConnectionLeavesOnlyTheStatus)
{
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

    grid->setCurrentCell(0, 5); // P1, with its option shown
    ASSERT_TRUE(f->itemEditor()->isVisible());
    EXPECT_TRUE(f->optionGrid()->isVisible());
    EXPECT_EQ(f->optionGrid()->item(0, 2)->text(), QStringLiteral("1,50"));
    QTest::keyClicks(f->itemEditor(), QStringLiteral("L1"));
    EXPECT_EQ(f->itemEditor()->text(), QStringLiteral("L1 Lahmacun"));
    QTest::keyClick(f->itemEditor(), Qt::Key_Down); // to P2, whose menu has no option
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("L1 Lahmacun"));
    EXPECT_TRUE(f->saveButton()->isEnabled());
    EXPECT_FALSE(f->optionGrid()->isVisible());
    EXPECT_EQ(grid->currentRow(), 1);

    QTest::keyClicks(f->itemEditor(), QStringLiteral("L1"));
    grid->setCurrentCell(1, 1);
    EXPECT_FALSE(f->itemEditor()->isVisible());
    EXPECT_TRUE(f->duplicateWarning()->isVisible());
    EXPECT_EQ(f->duplicateWarning()->text(), QStringLiteral("\n\n\"L1 Lahmacun\"\r\nBu ürün farklı bir ürünle daha "
                                                            "ilişkilendirilmiş.\r\nLütfen eşleştirmeleri kontrol edin"));
    EXPECT_EQ(grid->item(1, 5)->foreground().color(), QColor(0xFF, 0, 0));

    // Closing unsaved asks; No keeps the window, Yes closes it without saving.
    f->reject();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(f->isVisible());
    answer = true;
    f->reject();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(db().exists(QStringLiteral("SELECT 1 FROM CROSSREFS")));
}

TEST_P(FormYSRelationsTest, PayTypeCellAndSaveClose)
{
    auto f = form();
    f->showPage(1);
    QTableWidget* grid = f->paymentGrid();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 4)->text(), QString()); // 7: nothing suggested
    EXPECT_EQ(f->payTypeList()->text().section(QStringLiteral("\r\n"), 1, 1), QStringLiteral("2 . Kredi Kartı"));
    grid->setCurrentCell(0, 4);
    ASSERT_TRUE(f->payTypeEditor()->isVisible());
    f->payTypeEditor()->setText(QStringLiteral("2"));
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("2 Kredi Kartı"));
    EXPECT_TRUE(f->saveButton()->isEnabled());
    grid->setCurrentCell(0, 4);
    f->payTypeEditor()->setText(QStringLiteral("9"));
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(grid->item(0, 4)->text(), QString());

    f->saveButton()->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CRF_Internal_Sequence FROM CROSSREFS WHERE CRF_Token_Type = 3 AND "
                                         "CRF_External_Code = '7'"))
                  .toInt(),
              -1);
}

TEST_P(FormYSRelationsTest, BulkImportRefusesWithoutAnEmptyDepartment)
{
    auto f = form();
    f->showPage(2);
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
    EXPECT_EQ(f->currentPage(), 0);
    EXPECT_TRUE(f->importList()->text().startsWith(QStringLiteral("Ayran (P2)\r\nLahmacun (P1)\r\n")));
    EXPECT_EQ(f->productGrid()->item(0, 5)->text(), QStringLiteral("YENI.01 Lahmacun"));
    told.clear();
    f->importButton()->click();
    EXPECT_EQ(told, QStringList{"Tavlo|Transfer edilebilecek herhangi bir kayıt bulunamadı. Tüm ürünleriniz ilişkilendirilmiş "
                                "durumda"});
}

ORDOLIN_ENGINE_TESTS(FormYSRelationsTest);

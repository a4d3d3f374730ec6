#include "CustomerCardFixture.h"
#include "UCCustomerEdit.h"
#include "UCDBTreeSelector.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <memory>

#include "TypeText.h"

namespace {

using L = CustomerCardLogic;

class UCCustomerEditTest : public CustomerCardFixture
{
protected:
    void TearDown() override
    {
        shown.reset();
        CustomerCardFixture::TearDown();
    }
    static void type(QWidget* widget, const QString& text) { Type_Text(widget, text); }
    // A card on the screen, with the region "Sahil" under the seeded one.
    UCCustomerEdit& showCard()
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) "
                                    "VALUES ('.001.002', 2, '.001', 'Sahil')"));
        ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
        shown = std::make_unique<UCCustomerEdit>(db(), environment(), &caches);
        shown->BuildControls(0, false, QString());
        shown->resize(900, 600);
        shown->show();
        QApplication::setActiveWindow(shown.get());
        return *shown;
    }

    ModuleDBTreeSelector::Code_Tree_Caches caches;
    std::unique_ptr<UCCustomerEdit> shown;
};

TEST_P(UCCustomerEditTest, TypedValuesAreSaved)
{
    UCCustomerEdit& card = showCard();
    EXPECT_EQ(card.currentPage(), -1); // cleared: the empty-card message
    QSignalSpy changed(&card, &UCCustomerEdit::LastRecordChanged);
    QSignalSpy added(&card, &UCCustomerEdit::NewRecordAdded);

    QTest::mouseClick(card.recordButton(0), Qt::LeftButton); // "Yeni Hesap"
    EXPECT_EQ(card.currentPage(), 0);
    auto* code = qobject_cast<QLineEdit*>(card.box(L::Box_Code));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("M.0001"));
    EXPECT_FALSE(card.saveButton(0)->isEnabled());

    auto* name = qobject_cast<QLineEdit*>(card.box(L::Box_Name));
    auto* phone = qobject_cast<QLineEdit*>(card.box(L::Box_Phone_First));
    name->setFocus();
    type(name, QStringLiteral("Ayşe Çınar"));
    phone->setFocus();
    type(phone, QStringLiteral("(0532) 123-45-67"));
    name->setFocus(); // leaving the number box formats it
    EXPECT_EQ(phone->text(), QStringLiteral("0532 123 45 67"));
    QTreeWidgetItem* sahil =
        card.regionSelector()->tree()->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(sahil, nullptr);
    emit card.regionSelector()->tree()->itemClicked(sahil, 0);
    EXPECT_EQ(card.regionSelector()->caption(), QStringLiteral("Tüm Bölgeler  /  Sahil"));
    ASSERT_TRUE(card.saveButton(0)->isEnabled());

    QTest::mouseClick(card.saveButton(0), Qt::LeftButton); // "Kaydet"
    ASSERT_EQ(changed.count(), 1);
    ASSERT_EQ(added.count(), 1);
    const long s = changed.at(0).at(0).value<long>();
    EXPECT_EQ(added.at(0).at(0).value<long>(), s);
    EXPECT_FALSE(card.saveButton(0)->isEnabled());
    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Name, CST_Region_Code, CST_Subscriber_Code FROM CUSTOMERS WHERE CST_Sequence = ?"),
                             {qlonglong(s)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Ayşe Çınar"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral(".001.002"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("M.0001"));
    EXPECT_EQ(value(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("05321234567"));

    // Saved again after an edit: one more change event, no new row.
    name->setFocus();
    type(name, QStringLiteral(" Ltd"));
    QTest::mouseClick(card.saveButton(0), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1);
}

// The region drop-down opens over the name and the numbers; a pick, Escape and a click outside
// close it again.
TEST_P(UCCustomerEditTest, TheRegionDropDownClosesAfterAPick)
{
    UCCustomerEdit& card = showCard();
    QTest::mouseClick(card.recordButton(0), Qt::LeftButton); // "Yeni Hesap"
    UCDBTreeSelector* region = card.regionSelector();
    QTreeWidget* tree = region->tree();
    QSignalSpy picked(region, &UCDBTreeSelector::ItemSelected);

    region->toggle();
    ASSERT_TRUE(region->isOpened());
    const QRect open = tree->window()->geometry();
    QWidget* name = card.box(L::Box_Name);
    EXPECT_TRUE(open.intersects(QRect(name->mapToGlobal(QPoint(0, 0)), name->size())));
    tree->expandAll();
    QTreeWidgetItem* sahil = tree->findItems(QStringLiteral("Sahil"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(sahil, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sahil).center());
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(region->Value(), QStringLiteral(".001.002"));
    EXPECT_FALSE(region->isOpened());

    region->toggle();
    ASSERT_TRUE(region->isOpened());
    QTest::keyClick(card.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(region->isOpened());

    region->toggle();
    ASSERT_TRUE(region->isOpened());
    // Outside: the card's top left corner, above the drop-down.
    const QPoint corner(5, 5);
    ASSERT_FALSE(open.contains(card.mapToGlobal(corner)));
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, corner);
    EXPECT_FALSE(region->isOpened());
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(region->Value(), QStringLiteral(".001.002"));

    // Return picks the highlighted node as a click does.
    region->toggle();
    ASSERT_TRUE(region->isOpened());
    QTreeWidgetItem* top = tree->topLevelItem(0)->child(0);
    ASSERT_NE(top, nullptr);
    tree->setCurrentItem(top);
    QTest::keyClick(card.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(picked.count(), 2);
    EXPECT_EQ(region->Value(), QStringLiteral(".001"));
    EXPECT_FALSE(region->isOpened());
}

ORDOLIN_ENGINE_TESTS(UCCustomerEditTest);

} // namespace

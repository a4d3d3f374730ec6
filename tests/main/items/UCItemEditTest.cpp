#include "ItemsFixture.h"
#include "UCDBTreeSelector.h"
#include "UCItemEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

class UCItemEditTest : public ItemsFixture
{
protected:
    static void type(QWidget* widget, const QString& text) { Type_Text(widget, text); }
};

TEST_P(UCItemEditTest, NewItemTypedAndSavedShowsItsCategory)
{
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                "VALUES ('.001.002', 2, '.001', '', 'İçecekler')"));
    ModuleDBTreeSelector::Code_Tree_Caches caches;
    ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
    UCItemEdit card(db(), environment(), &caches, QStringLiteral("01|Adet\t02|Porsiyon"), false);
    card.BuildControls();
    card.resize(900, 700);
    card.show();
    QApplication::setActiveWindow(&card);
    QSignalSpy saved(&card, &UCItemEdit::LastRecordChanged);
    QSignalSpy added(&card, &UCItemEdit::NewRecordAdded);
    QSignalSpy records(&card, &UCItemEdit::RecordsChanged);

    QTest::mouseClick(card.button(UCItemEdit::Btn_New), Qt::LeftButton);
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(card.currentPage(), 0);
    EXPECT_FALSE(card.button(UCItemEdit::Btn_Save)->isEnabled());
    card.codeBox()->setFocus();
    type(card.codeBox(), QStringLiteral("CAY.1"));
    card.descriptionBox()->setFocus();
    type(card.descriptionBox(), QStringLiteral("Çay'lı İçecek"));
    QTreeWidgetItem* drinks = card.categorySelector()->tree()->findItems(QStringLiteral("İçecekler"),
                                                                        Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(drinks, nullptr);
    emit card.categorySelector()->tree()->itemClicked(drinks, 0);
    ASSERT_TRUE(card.button(UCItemEdit::Btn_Save)->isEnabled());

    QTest::mouseClick(card.button(UCItemEdit::Btn_Save), Qt::LeftButton);
    ASSERT_EQ(saved.count(), 1);
    ASSERT_EQ(added.count(), 1);
    const long s = saved.at(0).at(0).value<long>();
    EXPECT_FALSE(card.button(UCItemEdit::Btn_Save)->isEnabled());
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_User_Code, ITM_Description, ITM_Category_Code, ITM_Unit "
                                            "FROM ITEMS WHERE ITM_Sequence = ?"),
                             {qlonglong(s)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("CAY.1"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Çay'lı İçecek"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral(".001.002"));
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_TRUE(card.categorySelector()->caption().endsWith(QStringLiteral("İçecekler")));

    // Shown again by another card.
    UCItemEdit other(db(), environment(), &caches, QStringLiteral("01|Adet"), false);
    other.BuildControls();
    other.Load_Item(s);
    EXPECT_EQ(other.codeBox()->text(), QStringLiteral("CAY.1"));
    EXPECT_EQ(other.categorySelector()->Value(), QStringLiteral(".001.002"));
    EXPECT_TRUE(other.categorySelector()->caption().endsWith(QStringLiteral("İçecekler")));
    EXPECT_TRUE(other.button(UCItemEdit::Btn_Delete)->isEnabled());
}

ORDOLIN_ENGINE_TESTS(UCItemEditTest);

} // namespace

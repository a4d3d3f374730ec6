#include "CustomerCardFixture.h"
#include "UCCustomerEdit.h"
#include "UCDBTreeSelector.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

using L = CustomerCardLogic;

class UCCustomerEditTest : public CustomerCardFixture
{
protected:
    static void type(QWidget* widget, const QString& text) { Type_Text(widget, text); }
};

TEST_P(UCCustomerEditTest, TypedValuesAreSaved)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) "
                                "VALUES ('.001.002', 2, '.001', 'Sahil')"));
    ModuleDBTreeSelector::Code_Tree_Caches caches;
    ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
    UCCustomerEdit card(db(), environment(), &caches);
    card.BuildControls(0, false, QString());
    card.resize(900, 600);
    card.show();
    QApplication::setActiveWindow(&card);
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

ORDOLIN_ENGINE_TESTS(UCCustomerEditTest);

} // namespace

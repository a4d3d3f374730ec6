/*
 * Drives the item import window from file page to check page with small semicolon-separated files,
 * on a real test database. The fixture writes the file, builds the window and collects its
 * messages in lists instead of dialogs. Each widget test then chooses a mode, steps to the mapping
 * page, ties sheet columns to fields through the popup and steps on to the check page. There the
 * run ends either in a refused row or in a finished import read back from the ITEMS table.
 */
#include "CustomerCardFixture.h"
#include "FormImport3.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <memory>

namespace {

class FormImport3WidgetTest : public CustomerCardFixture
{
protected:
    void TearDown() override
    {
        // The window was built on db(), so it has to go before the base fixture tears down.
        form.reset();
        CustomerCardFixture::TearDown();
    }
    // Leaves the window on its file page with the path filled in; the mode can still be changed
    // before Next_Step. The reference holds until the next open or TearDown.
    FormImport3& open(const QByteArray& csv)
    {
        const QString file = testDb().folder() + QStringLiteral("/ürünler.csv");
        QFile f(file);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        form = std::make_unique<FormImport3>(db(), QStringLiteral("0=Adet, 1=Kg, "), 2);
        form->Show_Error = [this](const QString& text) { errors << text; };
        form->Show_Info = [this](const QString& text) { infos << text; };
        form->show();
        form->pathBox()->setText(file);
        return *form;
    }
    // Columns count from 1 for sheet column A, while mapping() counts from 0. Flips the field's
    // tick, so a second call on the same pair would undo the first.
    void toggle(int column, int field)
    {
        form->sheetGrid()->setCurrentCell(1, column);
        ASSERT_TRUE(form->fieldPopup()->isVisible());
        QListWidgetItem* item = form->fieldList()->item(field);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        EXPECT_FALSE(form->fieldPopup()->isVisible());
        // Parks the current cell elsewhere: QTableWidget reports a current cell only when it
        // changes, so toggling the same column again would otherwise go unnoticed.
        form->sheetGrid()->setCurrentCell(0, 0);
    }

    QStringList infos;
    QStringList errors;
    std::unique_ptr<FormImport3> form;
};

TEST_P(FormImport3WidgetTest, TheModeChoosesTheFieldsAndAddedItemsAreChecked)
{
    // Both rows carry the code K1, which the check page must report.
    FormImport3& w = open(QByteArray("K1;x;Çiğ börek;12,5\nK1;y;Ayran;3\n"));
    EXPECT_EQ(w.mode(), FormImport3Logic::Mode::Add);
    EXPECT_EQ(w.fieldList()->count(), FormImport3Logic::kAddFields);
    EXPECT_EQ(w.fieldList()->item(FormImport3Logic::Field_Unit)->text(), QStringLiteral("Birimi (0=Adet, 1=Kg, )"));
    w.modeButton(FormImport3Logic::Mode::Update)->click();
    EXPECT_EQ(w.fieldList()->count(), FormImport3Logic::kUpdateFields);
    w.modeButton(FormImport3Logic::Mode::Add)->click();
    EXPECT_EQ(w.fieldList()->count(), FormImport3Logic::kAddFields);

    w.Next_Step();
    ASSERT_EQ(w.step(), 1) << errors.join(QLatin1Char('|')).toStdString();
    toggle(1, FormImport3Logic::Field_Code);
    w.Next_Step();
    // A mapped code alone does not let the step pass, and the refusal shows exactly one message.
    ASSERT_EQ(errors, QStringList{QStringLiteral("'Ürün Tanımı' bilgisi anahtar alandır ve mutlaka eşleştirilmelidir.")});
    // The description mapped to B, then moved to C.
    toggle(2, FormImport3Logic::Field_Description);
    toggle(3, FormImport3Logic::Field_Description);
    EXPECT_EQ(w.mapping()[FormImport3Logic::Field_Description], 2);
    toggle(4, FormImport3Logic::Field_Price_1);
    w.Next_Step();
    ASSERT_EQ(w.step(), 2);
    // The other mode is locked by now, and the duplicate code keeps the import closed.
    EXPECT_FALSE(w.modeButton(FormImport3Logic::Mode::Update)->isEnabled());
    EXPECT_FALSE(w.importButton()->isEnabled());
    EXPECT_EQ(w.checkGrid()->item(0, 2)->text(), QStringLiteral("Çiğ börek"));
    EXPECT_EQ(w.checkGrid()->item(1, 4)->text(), QStringLiteral("Mükerrer Kod. Bu Hesap Kodu farklı satırlarda da kullanılmış."));
}

TEST_P(FormImport3WidgetTest, ACleanUpdateCheckOpensTheImport)
{
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Total_Inlet, ITM_Total_Outlet, "
                                "ITM_Price_Rank_1) VALUES (901, 'U1', 'Eski', 0, 0, 5)"));
    // Counted after the insert, so an equal count at the end proves the update added no item.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM ITEMS"));
    FormImport3& w = open(QByteArray("U1;Yeni şiş;12,50\n"));
    w.modeButton(FormImport3Logic::Mode::Update)->click();
    w.Next_Step();
    ASSERT_EQ(w.step(), 1);
    toggle(1, FormImport3Logic::Field_Code);
    toggle(2, FormImport3Logic::Field_Description);
    toggle(3, FormImport3Logic::Field_Price_1);
    w.Next_Step();
    ASSERT_EQ(w.step(), 2);
    ASSERT_TRUE(w.importButton()->isEnabled());
    w.importButton()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(infos, QStringList{QStringLiteral("Aktarım tamamlandı: 1 kayıt yazıldı, 0 kayıt aktarılmadı.\r\n"
                                                "Eklenen ürün: 0, güncellenen ürün: 1.")});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_Sequence = 901")).toString(), QStringLiteral("Yeni şiş"));
    // The decimal comma of 12,50 is read as 12.5 and replaces the stored 5.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ITM_Price_Rank_1 FROM ITEMS WHERE ITM_Sequence = 901")).toDouble(), 12.5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), before);
}

TEST(FormImport3Notes, APriceBeyondTheMoneyColumnsNamesItsField)
{
    // Price fields are numbered from 1 in the text: Field_Price_1 + 2 is 'Fiyat #3'.
    EXPECT_EQ(FormImport3::Row_Note({FormImport3Logic::Row_Problem::Price_Out_Of_Range, FormImport3Logic::Field_Price_1 + 2, 0}),
              QStringLiteral("'Fiyat #3' bilgisi geçerli bir fiyat değil."));
}

ORDOLIN_ENGINE_TESTS(FormImport3WidgetTest);

} // namespace

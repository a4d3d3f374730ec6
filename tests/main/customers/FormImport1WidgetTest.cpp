/*
 * Walks the import window through its three steps as a user would: pick a file, map columns to
 * fields, look at the check and import. Tests write a small file, open a window on it and move on
 * with Next_Step, while toggle sets the mapping through the field pop-up. Messages go into the
 * errors and infos lists through replaced handlers, so no dialog waits for a click. Step 0 holds
 * the path, step 1 the sheet grid and step 2 the check grid with the import button.
 */
#include "CustomerCardFixture.h"
#include "FormImport1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

namespace {

class FormImport1WidgetTest : public CustomerCardFixture
{
protected:
    void TearDown() override
    {
        // The window was built on the fixture's database, so it has to go before the fixture is
        // torn down.
        form.reset();
        CustomerCardFixture::TearDown();
    }
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString file = testDb().folder() + QLatin1Char('/') + name;
        // The file object closes when the function returns, so the content is on disk before the
        // window reads it. An older file of the same name is overwritten.
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return file;
    }
    // A new window with the file in its path box; error boxes are collected.
    FormImport1& open(const QString& file)
    {
        // Replaces the window of an earlier call, so a reference returned before this is no longer
        // valid.
        form = std::make_unique<FormImport1>(db());
        form->Show_Error = [this](const QString& text) { errors << text; };
        form->Show_Info = [this](const QString& text) { infos << text; };
        form->show();
        form->pathBox()->setText(file);
        return *form;
    }
    FormImport1& open(const QByteArray& csv) { return open(writeFile(QStringLiteral("müşteriler.csv"), csv)); }
    // The user enters a cell of the column and ticks or clears the field in the pop-up.
    void toggle(int column, int field)
    {
        // Grid row 0 holds the column letters and row 1 the first sheet row. Sheet column A is
        // grid column 1.
        form->sheetGrid()->setCurrentCell(1, column);
        ASSERT_TRUE(form->fieldPopup()->isVisible());
        QListWidgetItem* item = form->fieldList()->item(field);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // One tick closes the pop-up, so a second field for the same column needs a new call.
        EXPECT_FALSE(form->fieldPopup()->isVisible());
        // Moves away again, because setting the current cell to where it already is raises no
        // change and would not open the pop-up next time.
        form->sheetGrid()->setCurrentCell(0, 0);
    }

    QStringList infos;
    QStringList errors;
    std::unique_ptr<FormImport1> form;
};

TEST_P(FormImport1WidgetTest, MappedColumnsAreCheckedBeforeTheImportOpens)
{
    FormImport1& w = open(QByteArray("K1;Çiğdem Şahin;x;Ömer Işık;0532 111 22 33\nK1;İkinci;y;Ümit;5321112233\n"));
    w.Next_Step();
    ASSERT_EQ(w.step(), 1) << errors.join(QLatin1Char('|')).toStdString();
    // Letters start at grid column 1, so D stands in column 4.
    EXPECT_EQ(w.sheetGrid()->item(0, 4)->text(), QStringLiteral("D"));
    EXPECT_EQ(w.sheetGrid()->item(1, 2)->text(), QStringLiteral("Çiğdem Şahin"));
    EXPECT_FALSE(w.fieldPopup()->isVisible());

    // Nothing mapped, then the name missing: the step stays.
    w.Next_Step();
    toggle(1, FormImport1Logic::Field_Code);
    w.Next_Step();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Hiç bir eşleştirme yapılmadı\r\n")));
    EXPECT_EQ(errors[1], QStringLiteral("'Adı Soyadı / Ünvanı' bilgisi anahtar alandır ve mutlaka eşleştirilmelidir."));
    EXPECT_EQ(w.step(), 1);

    // The name mapped to B, then moved to D.
    toggle(2, FormImport1Logic::Field_Name);
    toggle(4, FormImport1Logic::Field_Name);
    // The mapping counts sheet columns from 0, so D is 3 here although it is column 4 in the grid.
    // Ticking the name there also took it away from B.
    EXPECT_EQ(w.mapping()[FormImport1Logic::Field_Name], 3);
    // B is black again after losing its field, and D is red as a mapped column.
    EXPECT_EQ(w.sheetGrid()->item(0, 2)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(w.sheetGrid()->item(0, 4)->foreground().color(), QColor(0xFF, 0, 0));
    toggle(5, FormImport1Logic::Field_Phone_1);

    // The repeated code stops the import.
    w.Next_Step();
    // A failed check still opens the last step, so that the user sees the marks; the import and
    // next buttons stay disabled.
    ASSERT_EQ(w.step(), 2);
    EXPECT_FALSE(w.importButton()->isEnabled());
    EXPECT_FALSE(w.nextButton()->isEnabled());
    // The check grid's columns are the mapped fields in field order, headed by field number and
    // caption, with the note after them: column 4 here, with three fields mapped.
    EXPECT_EQ(w.checkGrid()->horizontalHeaderItem(1)->text(), QStringLiteral("0.Hesap Kodu"));
    EXPECT_EQ(w.checkGrid()->horizontalHeaderItem(2)->text(), QStringLiteral("1.Adı Soyadı / Ünvanı"));
    EXPECT_EQ(w.checkGrid()->item(0, 2)->text(), QStringLiteral("Ömer Işık"));
    // The first of the two K1 rows has no note; the repeat below it carries the mark.
    EXPECT_EQ(w.checkGrid()->item(0, 4)->text(), QString());
    EXPECT_EQ(w.checkGrid()->item(1, 4)->text(), QStringLiteral("Mükerrer Kod. Bu Hesap Kodu farklı satırlarda da kullanılmış."));
}

TEST_P(FormImport1WidgetTest, ACleanCheckOpensTheImport)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    // Starts with a UTF-8 byte order mark and uses commas where the other sheets use semicolons.
    // The mark must not become part of the first code.
    FormImport1& w = open(QByteArray("\xEF\xBB\xBFK1,Çiğdem,+90 (532) 111 22 33\nK2,Ümit,5321112233\n"));
    w.Next_Step();
    ASSERT_EQ(w.step(), 1);
    toggle(1, FormImport1Logic::Field_Code);
    toggle(2, FormImport1Logic::Field_Name);
    toggle(3, FormImport1Logic::Field_Phone_1);
    w.Next_Step();
    ASSERT_EQ(w.step(), 2);
    ASSERT_TRUE(w.importButton()->isEnabled());
    // The grid shows the number as it will be stored, not as it stands in the file.
    EXPECT_EQ(w.checkGrid()->item(0, 3)->text(), QStringLiteral("05321112233"));
    w.importButton()->click();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(infos, QStringList{QStringLiteral("Aktarım tamamlandı: 2 kayıt yazıldı, 0 kayıt aktarılmadı.\r\n"
                                                "Kaydedilen telefon numarası: 2.")});
    // A finished import closes the window by itself.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), before + 2);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Subscriber_Code = 'K1'")).toString(), QStringLiteral("Çiğdem"));
}

// A row of NUL bytes: its code and its name are empty once the NULs are dropped, and the row is
// refused as a row with an empty code; no customer of it is written.
TEST_P(FormImport1WidgetTest, ARowOfNulBytesIsRefused)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    const struct {
        QByteArray row;
        const char* note;
    } cases[] = {
        {QByteArray("\0\0\0;\0\0\0"), "Hesap Kodu bilgisi tanımsız."},
        {QByteArray("K3;\0\0"), "Ünvan (İsim) bilgisi tanımsız."},
        {QByteArray("\0\0;Ay\0şe"), "Hesap Kodu bilgisi tanımsız."},
        {QByteArray(";Ayşe"), "Hesap Kodu bilgisi tanımsız."},
    };
    for (const auto& c : cases) {
        errors.clear();
        // The row under test stands between two good ones, so its note is expected at index 1 and
        // the other rows give no reason to refuse.
        FormImport1& w = open(QByteArray("K1;Ali\n") + c.row + "\nK2;Veli\n");
        w.Next_Step();
        ASSERT_EQ(w.step(), 1) << c.note;
        toggle(1, FormImport1Logic::Field_Code);
        toggle(2, FormImport1Logic::Field_Name);
        w.Next_Step();
        ASSERT_EQ(w.step(), 2) << c.note;
        EXPECT_FALSE(w.importButton()->isEnabled()) << c.note;
        ASSERT_EQ(w.checkGrid()->rowCount(), 3) << c.note;
        EXPECT_EQ(w.checkGrid()->item(1, 3)->text(), QString::fromUtf8(c.note));
        EXPECT_FALSE(w.checkGrid()->item(1, 2)->text().contains(QChar(0)));
        // Called directly, past the disabled button: the import itself must also write nothing.
        w.Import_Records();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), before) << c.note;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// A sheet whose first row holds the columns' titles: the check page leaves it out when told.
TEST_P(FormImport1WidgetTest, TheFirstRowMayBeMarkedAsTitles)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    FormImport1& w = open(QByteArray("Hesap Kodu;Adı\nK1;Ali\nK2;Veli\n"));
    w.Next_Step();
    toggle(1, FormImport1Logic::Field_Code);
    toggle(2, FormImport1Logic::Field_Name);
    w.Next_Step();
    ASSERT_EQ(w.step(), 2);
    // Off at first: the window does not decide by itself that a row holds titles.
    EXPECT_FALSE(w.titlesBox()->isChecked());
    ASSERT_EQ(w.checkGrid()->rowCount(), 3);
    EXPECT_EQ(w.checkGrid()->item(0, 2)->text(), QStringLiteral("Adı")); // the titles checked as a customer
    // Ticking the box rebuilds the check grid at once, without another Next_Step, and K1 moves up
    // to the first row.
    w.titlesBox()->setChecked(true);
    ASSERT_EQ(w.checkGrid()->rowCount(), 2);
    EXPECT_EQ(w.checkGrid()->item(0, 1)->text(), QStringLiteral("K1"));
    ASSERT_TRUE(w.importButton()->isEnabled());
    w.importButton()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), before + 2);
    // The titles row must be missing from the import too, not just from the grid.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Name = 'Adı'")), 0);
}

TEST_P(FormImport1WidgetTest, UnreadableFilesKeepTheFirstStep)
{
    struct Case {
        QByteArray content;
        const char* name;
        const char* message;
    } cases[] = {
        {QByteArray("düz metin"), "metin.xlsx", "Seçilen dosya bir Excel tablosu (.xlsx, .xls) ya da CSV dosyası değil."},
        {QByteArray("a;\"açık tırnak\n"), "tırnak.csv", "Dosya okunamadı; dosya bozuk ya da eksik olabilir."},
        {QByteArray("K;Ad\n").repeated(40000), "büyük.csv",
         "Dosya aktarılamayacak kadar büyük: en fazla 128 MB büyüklüğünde ve 32767 kayıt (satır) içeren dosyalar "
         "okunabilir.\r\nLütfen dosyayı bölerek aktarın."},
        // Two rows of 1 MB: the cell's size is the reason, not the file's.
        {"K1;" + QByteArray(1 << 20, 'a') + "\nK2;Veli\n", "uzun.csv",
         "Dosyada bir hücre çok uzun: bir hücre en fazla 32767 karakter içerebilir.\r\nLütfen bu hücreyi kısaltarak "
         "yeniden deneyin."},
    };
    // The 40000 short rows come to about 200 KB, far below 128 MB, so it is the row count over
    // 32767 that refuses that file.
    for (const Case& c : cases) {
        errors.clear();
        open(writeFile(QString::fromUtf8(c.name), c.content)).Next_Step();
        // After a refused file the window stays on the first step, with one message and no part of
        // the sheet in the grid.
        EXPECT_EQ(form->step(), 0) << c.name;
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(form->sheetGrid()->rowCount(), 0) << c.name;
    }
    errors.clear();
    // Uses the window left by the last case, now with a path where no file was written.
    form->pathBox()->setText(testDb().folder() + QStringLiteral("/yok.xlsx"));
    form->Next_Step();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Dosya bulunamadı.\r\nLütfen dosya adını kontrol edin.")});
}

ORDOLIN_ENGINE_TESTS(FormImport1WidgetTest);

} // namespace

/*
 * Drives the import form as a user would, from the file path through the preview to the finished
 * import. The fixture writes the XML to a file, points the form at it and collects its messages in
 * lists. Next_Step reads the file and moves to the preview, where clicks choose the rows that the
 * import button then writes.
 */
#include "CustomerCardFixture.h"
#include "FormImport2.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

namespace {

class FormImport2WidgetTest : public CustomerCardFixture
{
protected:
    void TearDown() override
    {
        // The form was built on the fixture's connection, so it goes before the base class tears
        // down.
        form.reset();
        CustomerCardFixture::TearDown();
    }
    // The reference belongs to the form member, so a second call makes the earlier one invalid.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    FormImport2& open(const QByteArray& xml)
    {
        const QString file = testDb().folder() + QStringLiteral("/cari.xml");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        // Closing flushes the data, so the form reads a complete file.
        f.close();
        form = std::make_unique<FormImport2>(db());
        form->Show_Error = [this](const QString& text) { errors << text; };
        form->Show_Info = [this](const QString& text) { infos << text; };
        form->show();
        form->pathBox()->setText(file);
        return *form;
    }

    QStringList errors;
    QStringList infos;
    std::unique_ptr<FormImport2> form;
};

TEST_P(FormImport2WidgetTest, PreviewRowsAreLeftOutByAClick)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS"));
    // The type 1 account never reaches the preview, which leaves row 0 for X1, row 1 for X2 and
    // row 2 for the repeated X1.
    FormImport2& w = open(QByteArray("<AR_APS>"
                                     "<AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><CODE>X1</CODE><TITLE>Şirin Pide</TITLE></AR_AP>"
                                     "<AR_AP><ACCOUNT_TYPE>1</ACCOUNT_TYPE><CODE>X9</CODE><TITLE>Satıcı</TITLE></AR_AP>"
                                     "<AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><CODE>X2</CODE><TITLE>Öz Kebap</TITLE></AR_AP>"
                                     "<AR_AP><ACCOUNT_TYPE>3</ACCOUNT_TYPE><CODE>X1</CODE><TITLE>Tekrar</TITLE></AR_AP>"
                                     "</AR_APS>"));
    w.Next_Step();
    ASSERT_EQ(w.step(), 1) << errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w.previewGrid()->rowCount(), 3);
    EXPECT_EQ(w.previewGrid()->horizontalHeaderItem(2)->text(), QStringLiteral("CODE"));
    EXPECT_EQ(w.previewGrid()->item(0, 1)->text(), QStringLiteral("Kayıt Eklenecektir"));
    EXPECT_EQ(w.previewGrid()->item(1, 3)->text(), QStringLiteral("Öz Kebap"));
    EXPECT_FALSE(w.included(2));
    // click() does nothing on a disabled button, so this is checked first.
    EXPECT_TRUE(w.importButton()->isEnabled());

    // The repeated code stays out; the second row is left out by a click, the first clicked twice.
    const struct {
        int row;
        bool included;
    } clicks[] = {{2, false}, {1, false}, {0, false}, {0, true}};
    for (const auto& c : clicks) {
        emit w.previewGrid()->cellClicked(c.row, 3);
        EXPECT_EQ(w.included(c.row), c.included) << c.row;
    }
    w.importButton()->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    // Only row 0 is written. The two not transferred are rows 1 and 2; the type 1 account is not
    // counted.
    EXPECT_EQ(infos, QStringList{QStringLiteral("Aktarım tamamlandı: 1 kayıt yazıldı, 2 kayıt aktarılmadı.\r\n"
                                                "Eklenen müşteri: 1, güncellenen müşteri: 0.")});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), before + 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Subscriber_Code = 'X1'")).toString(), QStringLiteral("Şirin Pide"));
}

TEST_P(FormImport2WidgetTest, AnUnreadableFileKeepsTheFirstStep)
{
    FormImport2& w = open(QByteArray("<AR_APS><AR_AP>"));
    w.Next_Step();
    EXPECT_EQ(w.step(), 0);
    ASSERT_EQ(errors.size(), 1);
    // Only the start of the message is compared, so any detail after it may vary.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Dosya bir Logo XML deseni olarak okunamadı")));
}

ORDOLIN_ENGINE_TESTS(FormImport2WidgetTest);

} // namespace

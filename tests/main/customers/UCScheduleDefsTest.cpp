#include "ScheduleDefsFixture.h"
#include "UCScheduleDefs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

using Defs = ScheduleDefsLogic;

class UCScheduleDefsTest : public ScheduleDefsFixture
{
protected:
    static void clickCell(UCScheduleDefs& editor, int row, int column)
    {
        QTableWidget* grid = editor.grid();
        const QRect r = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    static QString cell(UCScheduleDefs& editor, int row, int column)
    {
        const QTableWidgetItem* item = editor.grid()->item(row, column);
        return item ? item->text() : QString();
    }
    // An editor on the screen with customer 7 loaded.
    std::unique_ptr<UCScheduleDefs> shownEditor()
    {
        auto editor = std::make_unique<UCScheduleDefs>(db(), environment());
        editor->resize(900, 400);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        editor->Load_Schedule_Data(7);
        return editor;
    }
    static void choose(QListWidget* list, const QString& caption)
    {
        QListWidgetItem* item = list->findItems(caption, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
};

TEST_P(UCScheduleDefsTest, OperatorAddsChecksDeletesAndSavesLines)
{
    store(7, {1, 11, 2, 0, 0});
    const std::unique_ptr<UCScheduleDefs> shown = shownEditor();
    UCScheduleDefs& editor = *shown;
    QSignalSpy changed(&editor, &UCScheduleDefs::ScheduleChanged);
    ASSERT_EQ(editor.grid()->rowCount(), 2);
    EXPECT_EQ(cell(editor, 0, Defs::Col_Item), QStringLiteral("SU19 Damacana Su 19 lt"));
    EXPECT_EQ(cell(editor, 0, Defs::Col_Description), QStringLiteral("Her gün"));
    EXPECT_EQ(changed.count(), 0);

    // The item: typing its code fills the box and the unit.
    clickCell(editor, 1, Defs::Col_Item);
    ASSERT_TRUE(editor.editBox()->isVisible());
    Type_Text(editor.editBox(), QStringLiteral("PEY"));
    EXPECT_EQ(editor.editBox()->text(), QStringLiteral("PEY Beyaz Peynir"));
    EXPECT_EQ(cell(editor, 1, Defs::Col_Unit), QStringLiteral("Kg"));
    QTest::keyClick(editor.editBox(), Qt::Key_Return);
    EXPECT_FALSE(editor.editBox()->isVisible());
    EXPECT_EQ(cell(editor, 1, Defs::Col_Item), QStringLiteral("PEY Beyaz Peynir"));
    EXPECT_EQ(editor.grid()->rowCount(), 3); // a new entry row
    EXPECT_EQ(changed.count(), 1);

    // Quantity, then Enter opens the period list.
    clickCell(editor, 1, Defs::Col_Quantity);
    ASSERT_TRUE(editor.editBox()->isVisible());
    Type_Text(editor.editBox(), QStringLiteral("2"));
    QTest::keyClick(editor.editBox(), Qt::Key_Return);
    EXPECT_EQ(cell(editor, 1, Defs::Col_Quantity), QStringLiteral("2"));
    ASSERT_TRUE(editor.periodList()->isVisible());
    choose(editor.periodList(), QStringLiteral(" Her ayın bir günü"));
    EXPECT_FALSE(editor.periodList()->isVisible());
    EXPECT_EQ(cell(editor, 1, Defs::Col_Period), QStringLiteral(" Her ayın bir günü"));

    // The day: a bad one shows " ??" and, once the cursor leaves the row, the mark.
    ASSERT_TRUE(editor.editBox()->isVisible());
    Type_Text(editor.editBox(), QStringLiteral("45"));
    QTest::keyClick(editor.editBox(), Qt::Key_Return);
    EXPECT_EQ(cell(editor, 1, Defs::Col_Timing), QStringLiteral(" ??"));
    clickCell(editor, 0, Defs::Col_Unit);
    EXPECT_EQ(cell(editor, 1, Defs::Col_Description), QStringLiteral("Hatalı Bilgi !"));
    EXPECT_EQ(editor.grid()->item(1, Defs::Col_Description)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(editor.grid()->item(1, Defs::Col_Item)->foreground().color(), QColor(Qt::red));

    clickCell(editor, 1, Defs::Col_Timing);
    ASSERT_TRUE(editor.editBox()->isVisible());
    Type_Text(editor.editBox(), QStringLiteral("15"));
    QTest::keyClick(editor.editBox(), Qt::Key_Return);
    clickCell(editor, 0, Defs::Col_Unit);
    EXPECT_EQ(cell(editor, 1, Defs::Col_Timing), QStringLiteral(" 15"));
    EXPECT_EQ(cell(editor, 1, Defs::Col_Description), QStringLiteral("Her ayın 15. günü"));
    EXPECT_EQ(editor.grid()->item(1, Defs::Col_Item)->foreground().color(), QColor(Qt::black));

    // Deleting asks first.
    QStringList asked;
    bool answer = false;
    editor.Confirm = [&](const QString& text) {
        asked << text;
        return answer;
    };
    clickCell(editor, 0, Defs::Col_Delete);
    EXPECT_EQ(editor.grid()->rowCount(), 3);
    clickCell(editor, 1, Defs::Col_Unit);
    answer = true;
    const int before = int(changed.count());
    clickCell(editor, 0, Defs::Col_Delete);
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("Satır silinecektir.\nOnaylıyor musunuz?")));
    ASSERT_EQ(editor.grid()->rowCount(), 2);
    EXPECT_EQ(cell(editor, 0, Defs::Col_Item), QStringLiteral("PEY Beyaz Peynir"));
    EXPECT_EQ(changed.count(), before + 1);

    // The suspension.
    EXPECT_FALSE(editor.suspendDate()->isEnabled());
    QTest::mouseClick(editor.suspendBox(), Qt::LeftButton);
    EXPECT_TRUE(editor.suspendDate()->isEnabled());
    EXPECT_EQ(changed.count(), before + 2);

    editor.Save_Schedule_Data(7);
    const std::vector<Row> rows = stored(7);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].item, 12);
    EXPECT_DOUBLE_EQ(rows[0].quantity, 2);
    EXPECT_EQ(rows[0].period, 3);
    EXPECT_EQ(rows[0].timing, 15);
    EXPECT_TRUE(rows[0].suspend);
    EXPECT_EQ(rows[0].suspendDue, today);

    editor.Discard_Schedule_Data();
    EXPECT_EQ(editor.grid()->rowCount(), 0);
}

TEST_P(UCScheduleDefsTest, AWeekdayFromTheList)
{
    store(7, {1, 11, 1, 1, 0});
    const std::unique_ptr<UCScheduleDefs> shown = shownEditor();
    UCScheduleDefs& editor = *shown;
    EXPECT_EQ(cell(editor, 0, Defs::Col_Timing), QStringLiteral(" Pazartesi"));
    clickCell(editor, 0, Defs::Col_Timing);
    ASSERT_TRUE(editor.dayList()->isVisible());
    EXPECT_EQ(editor.dayList()->item(0)->background().color(), QColor(0xC0, 0xC0, 0x00));
    EXPECT_EQ(editor.dayList()->item(1)->background().color(), QColor(0xFF, 0xFF, 0x80));
    choose(editor.dayList(), QStringLiteral(" Cuma"));
    EXPECT_FALSE(editor.dayList()->isVisible());
    EXPECT_EQ(editor.grid()->currentColumn(), int(Defs::Col_Description));
    EXPECT_EQ(cell(editor, 0, Defs::Col_Timing), QStringLiteral(" Cuma"));
    EXPECT_EQ(cell(editor, 0, Defs::Col_Description), QStringLiteral("Her Hafta Cuma günleri"));
}

ORDOLIN_ENGINE_TESTS(UCScheduleDefsTest);

} // namespace

/*
 * Checks the first-run wizard at three levels: the logic that writes preferences and sample items,
 * the window that walks through the pages, and the program start that turns the wizard's end into
 * an exit code. The window only drives the logic, so its tests look for the same database rows as
 * the logic tests. Preference 101 holds the caption of the chosen style, and preference 2 is the
 * mark that the setup is finished. Modal windows block their caller, so the tests queue a zero
 * timer first and let it act from inside the modal event loop.
 */
#include "FirstTimeSetupLogic.h"
#include "Money.h"
#include "FormFirstTimeSetup.h"
#include "FormImport1.h"
#include "FormImport3.h"
#include "ModulePRVMain.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest/QTest>

namespace {

using FirstTimeSetupTest = NewDatabaseTest;

// Comparing the result cannot tell NULL from an empty text, because a null QString equals an empty
// one. Where the difference matters, a test has to check isNull() itself.
QString pref(Database& db, int n)
{
    return db.scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {n}).toString();
}

// The style word selects style 3 when it stands alone; with "/Q" behind it the result is the
// default 0. The "/Q" check is case-sensitive. Style 3 brings seven samples, the other styles from
// 0 to 6 bring three.
TEST(FirstTimeSetup, CommandLineWords)
{
    EXPECT_EQ(FirstTimeSetupLogic::Initial_Style(QStringLiteral("/SETUPHY")), 3);
    EXPECT_EQ(FirstTimeSetupLogic::Initial_Style(QStringLiteral("/SETUPHY /Q")), 0);
    EXPECT_EQ(FirstTimeSetupLogic::Initial_Style(QString()), 0);
    EXPECT_TRUE(FirstTimeSetupLogic::Shows_Style_Page(QStringLiteral("/Q")));
    EXPECT_FALSE(FirstTimeSetupLogic::Shows_Style_Page(QStringLiteral("/q")));
    for (int style = 0; style <= 6; ++style)
        EXPECT_EQ(FirstTimeSetupLogic::Sample_Items(style).size(), style == 3 ? 7 : 3) << style;
}

TEST_P(FirstTimeSetupTest, FinishWritesStyleMarkAndSampleItems)
{
    // The counter for ITEMS starts at 0, so the seven samples get the numbers 1 to 7 and must
    // leave it at 7. Otherwise the next item would be given a number already in use.
    db().execute(QStringLiteral("INSERT INTO SEQUENCER (SEQ_Table_Name, SEQ_Seq_Field, SEQ_Sequence, SEQ_Immediate_Lock) "
                                "VALUES ('ITEMS', 'ITM_Sequence', 0, 0)"));
    FirstTimeSetupLogic logic(db(), {QStringLiteral("Su"), QStringLiteral("Lokanta"), QStringLiteral("Teknik Servis"),
                                     QStringLiteral("Halı Yıkama")});
    // 3 is an index into the captions counted from 0, so it picks the fourth one.
    logic.Finish(3);
    EXPECT_EQ(pref(db(), 101), QStringLiteral("Halı Yıkama"));
    // The trailing space is part of the expected value; the comparison is exact.
    EXPECT_EQ(pref(db(), 103), QStringLiteral("FALSE "));
    EXPECT_EQ(pref(db(), 2), QStringLiteral("TRUE"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 7);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Table_Name = 'ITEMS'")).toInt(), 7);
    // Item 1 is the first sample and item 4 a later one. The ORDER BY matters, since the rows are
    // told apart only by their position.
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Description, ITM_Unit, ITM_Order_Default, ITM_Price_Rank_1, "
                                            "ITM_Barcode FROM ITEMS WHERE ITM_Sequence IN (1, 4) ORDER BY ITM_Sequence"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A TÜRÜ HALI YIKAMA (m2)"));
    EXPECT_EQ(q.value(1).toInt(), 6);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(Money::fromVariant(q.value(3)).toString(2), QStringLiteral("11.00"));
    EXPECT_FALSE(q.value(4).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(2).toInt(), 0); // only the first sample is an order default
    // Every sample is filed in one new department under the root that the point of sale lists.
    QSqlQuery c = db().query(QStringLiteral("SELECT DISTINCT CAT_Code, CAT_Owner_Code, CAT_Level, CAT_Description, "
                                            "CAT_IsConsoleElement, CAT_IsPassive, CAT_Fix FROM ITEMS "
                                            "INNER JOIN CATEGORIES ON ITM_Category_Code = CAT_Code"));
    // DISTINCT folds the samples into one row per department, so the failing next() at the end
    // proves that they share a single one. Its code is the owner's code with one more part: .001
    // becomes .001.001, on level 2.
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toString(), QStringLiteral(".001.001"));
    EXPECT_EQ(c.value(1).toString(), QStringLiteral(".001"));
    EXPECT_EQ(c.value(2).toInt(), 2);
    EXPECT_EQ(c.value(3).toString(), FirstTimeSetupLogic::Sales_Department_Name());
    EXPECT_EQ(c.value(4).toInt(), 1);
    EXPECT_EQ(c.value(5).toInt(), 0);
    EXPECT_EQ(c.value(6).toInt(), 0);
    EXPECT_FALSE(c.next());
}

TEST_P(FirstTimeSetupTest, KeepsItemsAndAnExistingMark)
{
    // A single item is enough to keep the samples out, so the count has to stay at 1. The mark is
    // preset to FALSE to show that an existing row is not overwritten.
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description) VALUES (40, 'X', 'Imported')"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (2, 'x', 'FALSE')"));
    // -1 stands for no chosen style, so there is no caption to store.
    FirstTimeSetupLogic(db()).Finish(-1);
    EXPECT_EQ(pref(db(), 101), QString(""));
    // A style without a caption is written as an empty text, not as NULL.
    EXPECT_FALSE(FirstTimeSetupLogic(db(), {QString()}).Style_Caption(0).isNull());
    EXPECT_EQ(pref(db(), 2), QStringLiteral("FALSE"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 1);
    // No samples, no department for them.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES WHERE CAT_Owner_Code = '.001'")).toInt(), 0);
}

TEST_P(FirstTimeSetupTest, WindowWalksThePagesAndFinishes)
{
    // One caption for each style from 0 to 6, numbered so that the stored text reveals which index
    // was used.
    QStringList captions;
    for (int i = 0; i < 7; ++i)
        captions << QStringLiteral("Tür %1").arg(i);
    FirstTimeSetupLogic logic(db(), captions);
    FormFirstTimeSetup form(logic, QStringLiteral("/SETUPHY"));
    form.show();
    auto* next = form.findChild<QPushButton*>(QStringLiteral("next"));
    auto* finish = form.findChild<QPushButton*>(QStringLiteral("finish"));
    EXPECT_FALSE(finish->isEnabled());
    EXPECT_TRUE(form.findChild<QListWidget*>(QStringLiteral("steps"))->item(1)->isHidden()); // no "/Q"
    QTest::mouseClick(next, Qt::LeftButton); // customers: the style page is skipped
    EXPECT_TRUE(finish->isEnabled());
    // Two more pages follow the customers page; on the last one there is no next page to go to.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(finish, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The style page was never shown, so style 3 can only come from the command line word.
    EXPECT_EQ(pref(db(), 101), QStringLiteral("Tür 3"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 7);
}

// Clicks a button of the wizard and tells whether a modal window of type Form came up. The click
// does not return while that window is open, so the check and the cancel run from a timer inside
// the window's own event loop.
template <typename Form>
bool opensModally(FormFirstTimeSetup& wizard, const char* button)
{
    bool opened = false;
    // Queued before the click, because code after the click would run only once the window is
    // closed.
    QTimer::singleShot(0, [&opened] {
        auto* import = qobject_cast<Form*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only the lambda; opened then stays false and the caller's
        // expectation fails too.
        ASSERT_NE(import, nullptr);
        opened = true;
        import->cancelButton()->click();
    });
    wizard.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    return opened;
}

TEST_P(FirstTimeSetupTest, TheImportButtonsOpenTheImportsModally)
{
    FirstTimeSetupLogic logic(db(), {}, QStringLiteral("0=Adet, 1=Kg, "), 2);
    FormFirstTimeSetup form(logic, QString());
    form.show();
    EXPECT_TRUE(opensModally<FormImport1>(form, "importCustomers"));
    EXPECT_TRUE(opensModally<FormImport3>(form, "importItems"));
}

// The program's exit code tells a starter whether to start it again for the login.
TEST_P(FirstTimeSetupTest, ExitCodeTellsWhetherTheWizardFinished)
{
    // Both passes share one database, so the cancelled run has to come first: the finished run
    // sets the mark, which would spoil the check that cancelling leaves it unset.
    for (const bool finishing : {false, true}) {
        QTimer::singleShot(0, [finishing] {
            auto* wizard = qobject_cast<FormFirstTimeSetup*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            if (!finishing) {
                wizard->reject();
                return;
            }
            // Finish is disabled on the first page, so one step forward is needed before it can be
            // clicked.
            QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("next")), Qt::LeftButton);
            QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("finish")), Qt::LeftButton);
        });
        const int code = ModulePRVMain::First_Run(db(), {QStringLiteral("Su")}, QString());
        EXPECT_EQ(code, finishing ? ModulePRVMain::kExitAfterFirstRun : 0) << finishing;
        EXPECT_EQ(pref(db(), 2) == QStringLiteral("TRUE"), finishing) << finishing;
    }
}

ORDOLIN_ENGINE_TESTS(FirstTimeSetupTest);

} // namespace

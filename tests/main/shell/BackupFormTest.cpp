/*
 * Tests the backup form from opening to the finished archive, with real folders and a real
 * database. The fixture seeds rows and creates the temporary, program and target folders; open()
 * stores the last backup date and the folder as preferences before it builds the form. Messages
 * are captured instead of shown, so each test can compare icon, title and text. The outcome is
 * then checked on the form, in the target folder and in the stored preferences.
 */
#include "AppContext.h"
#include "BackupRows.h"
#include "FormBackup.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One captured message box, in the order of the arguments of Show_Message.
struct Shown {
    QMessageBox::Icon icon;
    QString title, text;
};

// The form uses a connection of its own, while the tests read and write preferences through db().
class BackupForm : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Seed_Backup_Rows(db());
        ctx.DB_Connection = testDb().openAnother();
        ctx.Temp_Folder = dir.filePath(QStringLiteral("temp")) + QLatin1Char('/');
        ctx.Program_Folder = dir.filePath(QStringLiteral("program"));
        // The folders are created up front because a missing temporary folder makes the backup
        // fail, as one test below uses on purpose.
        QDir().mkpath(ctx.Temp_Folder);
        QDir().mkpath(ctx.Program_Folder);
        target = dir.filePath(QStringLiteral("hedef"));
        QDir().mkpath(target);
        QFile f(ctx.Program_Folder + QStringLiteral("/LOCAL.XML"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<CLI_RULES/>");
    }
    void TearDown() override
    {
        // The second connection is dropped before the base class takes down its database.
        ctx.DB_Connection.reset();
        NewDatabaseTest::TearDown();
    }

    std::unique_ptr<FormBackup> open(const QString& lastBackup, const QString& folder)
    {
        // Preference 11 holds the last backup and 12 the folder. Both must be stored and loaded
        // into the context before the form is built from it.
        ModulePreferences::Set_Preference(&db(), 11, lastBackup);
        ModulePreferences::Set_Preference(&db(), 12, folder);
        ModulePreferences::Load_Preferences(db(), ctx.Prefs);
        auto form = std::make_unique<FormBackup>(ctx);
        // Replaces the message display so that no box waits for a click. The lambda refers to the
        // fixture, which outlives the form held by the test.
        form->Show_Message = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            shown.push_back({icon, title, text});
        };
        form->show();
        return form;
    }
    QString label(FormBackup& form, const char* name)
    {
        return form.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    QString pref(int number)
    {
        // Reads the table and not the preferences loaded in the context, so it shows what was
        // really stored.
        return db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {number}).toString();
    }

    AppContext ctx;
    QTemporaryDir dir;
    QString target;
    std::vector<Shown> shown;
};

TEST_P(BackupForm, OpensWithTheLastBackupLocationAndName)
{
    auto form = open(QStringLiteral("2024-03-05 18:30:12"), target);
    // The stored time of day is dropped and the date turned round: 2024-03-05 18:30:12 shows as
    // 05.03.2024.
    EXPECT_EQ(label(*form, "lastBackup"), QStringLiteral("05.03.2024"));
    EXPECT_EQ(label(*form, "location"), target);
    // The digits depend on when the test runs, so only the shape of the name is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PRV-\\d{4}-\\d\\d-\\d\\d-\\d{4}\\.ARCH$"))
                    .match(label(*form, "archiveName"))
                    .hasMatch());
    EXPECT_EQ(form->Archive_Name(), label(*form, "archiveName"));
}

TEST_P(BackupForm, NoLocationShowsThePromptAndWritesNothing)
{
    auto form = open(QStringLiteral("2024-03-05"), QString());
    EXPECT_EQ(label(*form, "location"), QStringLiteral("Lütfen bir yedekleme konumu seçin"));
    // The date a new database is seeded with is no backup.
    EXPECT_EQ(label(*form, "lastBackup"), QStringLiteral("Henüz yapılmadı"));
    // The spy is set up before the click; signals sent earlier would not be counted.
    QSignalSpy done(form.get(), &FormBackup::Backup_Completed);
    form->findChild<QPushButton*>(QStringLiteral("start"))->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].title, QStringLiteral("Ordolin"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Lütfen bir yedekleme konumu seçin"));
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(form->isVisible());
    // An attempt that is refused must leave the last backup date alone.
    EXPECT_EQ(pref(11), QStringLiteral("2024-03-05"));
}

TEST_P(BackupForm, DeletedFolderAndCancelledBrowser)
{
    const QString gone = dir.filePath(QStringLiteral("silinecek"));
    QDir().mkpath(gone);
    auto form = open(QStringLiteral("2024-03-05"), gone);
    // The folder goes away after the form has opened, so the check has to happen when the backup
    // starts.
    QDir(gone).removeRecursively();
    form->Start_Backup();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("\"") + gone +
                                 QStringLiteral("\"\nGeçersiz bir konum\nLütfen farklı bir yedekleme konumu seçin"));
    // A blank answer counts as a cancelled choice and brings back the prompt instead of the
    // earlier path.
    form->Browse_Folder = [] { return QStringLiteral("   "); };
    form->Choose_Location();
    EXPECT_EQ(label(*form, "location"), QStringLiteral("Lütfen bir yedekleme konumu seçin"));
    form->Browse_Folder = [this] { return target; };
    form->Choose_Location();
    EXPECT_EQ(form->Location(), target);
    // Choosing a location only remembers it; no archive is written yet.
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
}

TEST_P(BackupForm, SuccessClosesAndReportsTheCompletedBackup)
{
    auto form = open(QStringLiteral("2024-03-05"), target);
    QSignalSpy done(form.get(), &FormBackup::Backup_Completed);
    form->Start_Backup();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(shown[0].title, QString());
    EXPECT_EQ(shown[0].text, QStringLiteral("Program verileri başarı ile yedeklendi..."));
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(form->isVisible());
    // Exactly one file, named as the form announced, so no partial or working file is left beside
    // the archive.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{form->Archive_Name()});
    EXPECT_EQ(pref(12), target);
    // The new value depends on the clock, so the test only asks that it has changed.
    EXPECT_NE(pref(11), QStringLiteral("2024-03-05"));
}

TEST_P(BackupForm, FailureKeepsTheFormOpenAndTheReminder)
{
    auto form = open(QStringLiteral("2024-03-05"), target);
    // Removing the working folder after the form has opened forces a failure while the target
    // itself stays valid.
    QDir(ctx.Temp_Folder).removeRecursively();
    QSignalSpy done(form.get(), &FormBackup::Backup_Completed);
    form->Start_Backup();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].title, QStringLiteral("Ordolin"));
    // Only the fixed start is compared, since the error text after it depends on the cause.
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Yedekleme başarısız oldu\n\nHata : ")));
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(form->isVisible());
    // The form must accept input again so that the user can retry.
    EXPECT_TRUE(form->isEnabled());
    // The old date stays, so the failed attempt does not pass for a backup.
    EXPECT_EQ(pref(11), QStringLiteral("2024-03-05"));
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
}

ORDOLIN_ENGINE_TESTS(BackupForm);

} // namespace

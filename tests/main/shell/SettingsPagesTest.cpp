/*
 * Drives the settings panel and its pages through their controls and public calls, then checks the
 * database, the context's caches and the messages the pages gave. Pages work on the context's own
 * connection while the tests seed and read through another, so a check sees what was really
 * stored. Messages are collected in one list instead of dialogs. Preference tests build a page,
 * call InitControls, edit, save and then read the rows. The tests near the end keep two pages open
 * on one database to show that a save writes what changed on its own page and refuses a clash.
 */
#include "FormSketch.h"
#include "ModulePreferences.h"
#include "PasswordHash.h"
#include "PravikContext.h"
#include "PreferencesLogic.h"
#include "PrintTemplate.h"
#include "TestCallerIdHost.h"
#include "TestDatabase.h"
#include "HostConnectionTest.h"
#include "UCEmployeeDefinations.h"
#include "UCICategoryDefinations.h"
#include "ItemListModel.h"
#include "UCItemEdit.h"
#include "UCItemList.h"
#include "UCListSelector.h"
#include "UCMassDispatchGroups.h"
#include "UCSettings.h"
#include "UCRegionDefinations.h"
#include "UCWareHouseDefinations.h"
#include "UCTableDefinations.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "TypeText.h"

namespace {

// The folder is declared before the context, so the context is destroyed first, while the folder
// that holds its settings file still exists. Tests that start a second program build it on the
// same database and folder.
class SettingsPagesTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base set-up returns from that function alone, so this one must
        // leave by itself before it opens a second connection to a database that may not be there.
        if (IsSkipped())
            return;
        ctx.DB_Connection = testDb().openAnother();
        ctx.Settings = SettingsStore(dir.filePath(QStringLiteral("settings.ini")));
        ctx.Registry_Branch = QStringLiteral("Vovuv Edozaz");
        ctx.Terminal_ID = QStringLiteral("KASA1");
        ctx.Temp_Folder = dir.path() + QLatin1Char('/');
        const char* const styles[] = {"Su", "Restoran", "Nothing", "Nothing", "Nothing",
                                      "Nothing", "Nothing", "Nothing", "Nothing", "Nothing"};
        for (int i = 0; i < 10; ++i)
            ctx.Profile.App_Styles[size_t(i)].DESC = QString::fromUtf8(styles[i]);
        ctx.Profile.App_Styles[0].OSTDESCS[0] = QStringLiteral("Alındı");
        ctx.Profile.App_Styles[0].OSTDESCS[8] = QStringLiteral("Teslim Edildi");
        // Seeding from the page's own save order means that a row added to that order gets a
        // record here too. Rows 120 and 500 start as "FALSE" and the others without a value; tests
        // that need something else overwrite the row with an UPDATE.
        for (int row : PreferencesLogic::Save_Order())
            db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, 'test', ?)"),
                         {row, row == 120 || row == 500 ? QStringLiteral("FALSE") : QString()});
    }
    void TearDown() override
    {
        // The context's connection is dropped first, so that the base class tears down without
        // this second connection still open.
        ctx.DB_Connection.reset();
        NewDatabaseTest::TearDown();
    }
    // A plain picture as the bytes of a PNG file.
    static QByteArray pngBytes(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed encoding gives an empty array, which the callers rule out with an assertion
        // before they hand the bytes to a form.
        return image.save(&buffer, "PNG") ? png : QByteArray();
    }
    // Every row as stored, untrimmed.
    QHash<int, QString> storedRows()
    {
        // Two snapshots compare equal only if the same rows exist with the same values, whatever
        // order the query returned them in. That makes a comparison before and after a save a
        // proof that it wrote nothing different.
        QHash<int, QString> rows;
        QSqlQuery q = db().query(QStringLiteral("SELECT PRF_Sequence, PRF_Value FROM PREFERENCES"));
        while (q.next())
            rows.insert(q.value(0).toInt(), q.value(1).toString());
        return rows;
    }
    void store(int row, const QString& value)
    {
        // This is an update alone: a row that was not seeded stays missing and no error is raised
        // here, so the set-up or seedPrinterRows() must have made it first.
        db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"), {value, row});
    }
    // This terminal's three slip-printer rows and the work-order printer as a new database seeds them.
    void seedPrinterRows()
    {
        // The description ties the rows to a terminal by ending in its ID. consoleProgram() copies
        // the same ID, so both programs work on the same three printer rows.
        for (int row : {711, 712, 713})
            db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ',0')"),
                         {row, QStringLiteral("Printer For : ") + ctx.Terminal_ID});
        store(707, QStringLiteral("Not Selected"));
    }
    // A second program on the same database: the point of sale's management console on this
    // workstation, with a connection of its own.
    std::unique_ptr<PravikContext> consoleProgram()
    {
        // The settings file and registry branch differ from the fixture's, while the terminal ID,
        // temporary folder and profile are the same. Tests declare the returned context before the
        // page built on it, so the page is destroyed first.
        auto c = std::make_unique<PravikContext>();
        c->DB_Connection = testDb().openAnother();
        c->Settings = SettingsStore(dir.filePath(QStringLiteral("console.ini")));
        c->Registry_Branch = QStringLiteral("Tavlo");
        c->Is_Console_Mode = true;
        c->Terminal_ID = ctx.Terminal_ID;
        c->Temp_Folder = ctx.Temp_Folder;
        c->Profile = ctx.Profile;
        return c;
    }
    UCPreferences::Environment pageEnvironment()
    {
        // A fixed printer list keeps the results independent of the printers on the machine that
        // runs the tests. The message callback holds the fixture's pointer and drops the title;
        // told receives the text alone.
        UCPreferences::Environment env;
        env.installedPrinters = [] { return QStringList{QStringLiteral("Mutfak")}; };
        env.tell = [this](const QString&, const QString& text) { told << text; };
        return env;
    }
    QString preference(int row)
    {
        // Trimming hides padding and makes a missing value and a blank one look alike. Tests that
        // care about exact blanks use storedRows() or read the column directly.
        return db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {row}).toString().trimmed();
    }

    QTemporaryDir dir;
    PravikContext ctx;
    QStringList told;
};

TEST_P(SettingsPagesTest, PanelOpensOnTheItemListWithoutSaveButton)
{
    UCSettings settings(ctx, UCPreferences::Environment{});
    // The flag is raised beforehand so that the check below proves BuildControls() lowers it, and
    // not merely that it starts low.
    settings.setParametersChanged(true);
    settings.BuildControls();
    EXPECT_FALSE(settings.ParametersChanged());
    EXPECT_EQ(settings.currentPage(), 5);
    EXPECT_EQ(settings.title(), QStringLiteral("Ürün ve Hizmet Tanımları"));
    EXPECT_TRUE(settings.saveButton()->isHidden());
    struct Case {
        int page;
        const char* title;
        bool save;
    } cases[] = {{4, "Ayarlar ve Tercihler", true},
                 {0, "Araçlar, Çalışanlar, Teslimatçılar ve Program Kullanıcıları", false},
                 {3, "Salon ve Masa Tanımları", false},
                 {6, "Ambar ve Depo Tanımları", false},
                 {2, "Ürün ve Hizmet Departmanları", false}};
    // Of the pages listed, page 4 alone shows the panel's save button. The check after the loop
    // adds that just visiting pages must not ask for a restart.
    for (const Case& c : cases) {
        settings.Switch_Menu(c.page);
        EXPECT_EQ(settings.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(!settings.saveButton()->isHidden(), c.save) << c.page;
    }
    EXPECT_FALSE(settings.ParametersChanged());
    // Warehouses are cached at start-up too: their change asks for the restart as well.
    auto* warehouses = qobject_cast<UCWareHouseDefinations*>(settings.pageControl(6));
    // The cast gives null when the page is of another class, so this also ties the page number 6
    // to the warehouse editor.
    ASSERT_NE(warehouses, nullptr);
    EXPECT_GE(warehouses->list()->topLevelItemCount(), 1); // listed when the page opened
    // The signal is raised by hand, which tests the panel's reaction without a real warehouse
    // edit.
    emit warehouses->WarehousesChanged();
    EXPECT_TRUE(settings.ParametersChanged());
    // The regions page is the region editor; its changes ask for the restart too.
    settings.setParametersChanged(false);
    settings.Switch_Menu(1);
    auto* regions = qobject_cast<UCRegionDefinations*>(settings.pageControl(1));
    ASSERT_NE(regions, nullptr);
    // The flag was lowered above, so the expectation that follows rests on this signal and not on
    // the warehouse one.
    emit regions->ParametersChanged();
    EXPECT_TRUE(settings.ParametersChanged());
}

TEST_P(SettingsPagesTest, ARegionOrDepartmentChangeReloadsTheTreesTheDropDownsShow)
{
    UCSettings settings(ctx, UCPreferences::Environment{});
    settings.BuildControls();
    auto* regions = qobject_cast<UCRegionDefinations*>(settings.pageControl(1));
    auto* categories = qobject_cast<UCICategoryDefinations*>(settings.pageControl(2));
    ASSERT_NE(regions, nullptr);
    ASSERT_NE(categories, nullptr);
    // Searches a cached tree for an exact code. The cache is passed by reference on every call, so
    // the lambda sees the content after a reload.
    auto has = [](const std::vector<ModuleDBTreeSelector::Code_Tree_Record>& cache, const char* code) {
        return std::any_of(cache.begin(), cache.end(), [&](const auto& r) { return r.code == QLatin1String(code); });
    };

    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) "
                                "VALUES ('.001.050', 2, '.001', 'Yeni Mahalle')"));
    // The row went in through the test's own connection, behind the panel's back. The cache must
    // still lack it here, or the check after the signal would pass without any reload.
    ASSERT_FALSE(has(ctx.Code_Trees.Region_Tree_Cache, ".001.050"));
    emit regions->ParametersChanged();
    EXPECT_TRUE(has(ctx.Code_Trees.Region_Tree_Cache, ".001.050"));

    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_Description) "
                                "VALUES ('.001.050', 2, '.001', 'Tatlılar')"));
    ASSERT_FALSE(has(ctx.Code_Trees.Category_Tree_Cache, ".001.050"));
    emit categories->CategoriesChanged();
    EXPECT_TRUE(has(ctx.Code_Trees.Category_Tree_Cache, ".001.050"));
    // The restart is still offered for the other caches.
    EXPECT_TRUE(settings.ParametersChanged());
}

TEST_P(SettingsPagesTest, DispatchGroupPageSavesTickedRegionsAndShowsTheGroupAgain)
{
    // Code 901001 is a child of 901 through its owner code. The pair lets the test tell a saved
    // child from a saved parent: the group must end up with "901001" and nothing of "901" on its
    // own.
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description) "
                                "VALUES ('901', 1, '', 'K', 'Kadıköy'), ('901001', 2, '901', '', 'Moda')"));
    UCSettings settings(ctx, UCPreferences::Environment{});
    settings.resize(1100, 800);
    settings.show();
    settings.Switch_Menu(7);
    auto* page = qobject_cast<UCMassDispatchGroups*>(settings.pageControl(7));
    ASSERT_NE(page, nullptr);
    // The list is captioned with what it holds, not the employees page's title.
    EXPECT_EQ(page->groupListTitle()->text(), QStringLiteral("Toplu Sevkiyat Grupları"));
    EXPECT_EQ(page->groupList()->topLevelItemCount(), 0);
    EXPECT_FALSE(page->descriptionBox()->isEnabled());

    // Before this click the description box is disabled, as checked above; starting a new group is
    // what opens the fields for input.
    page->listButton(0)->click(); // "Yeni Grup"
    ASSERT_TRUE(page->descriptionBox()->isEnabled());
    page->descriptionBox()->setText(QStringLiteral("Sahil"));
    page->weekdaySelector()->setValue(QStringLiteral("5"));
    // Only the child is ticked: its parent's code stays out.
    const auto child = page->regionTree()->findItems(QStringLiteral("Moda"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(child.size(), 1);
    child[0]->setCheckState(0, Qt::Checked);
    // The colour is set by the page in answer to the tick, so it shows that the page noticed a
    // check state changed from code.
    EXPECT_EQ(child[0]->foreground(0).color(), QColor(Qt::blue));
    page->editButton(0)->click(); // "Kaydet"
    EXPECT_TRUE(settings.ParametersChanged());
    ASSERT_EQ(page->groupList()->topLevelItemCount(), 1);
    EXPECT_EQ(page->groupList()->topLevelItem(0)->text(1), QStringLiteral("Sahil"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MDG_Routing_Regions FROM MDGROUPS WHERE MDG_Sequence = 1")).toString(),
              QStringLiteral("901001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MDG_Routing_Day FROM MDGROUPS WHERE MDG_Sequence = 1")).toInt(), 5);

    // Choosing the group shows it again after the fields were cleared.
    page->listButton(0)->click();
    page->editButton(1)->click(); // "Vazgeç"
    // The item found before the save is used again here and below, so the page must keep its tree
    // items through save, new and cancel; rebuilding the tree would leave this pointer dangling.
    EXPECT_EQ(child[0]->checkState(0), Qt::Unchecked);
    QTreeWidgetItem* entry = page->groupList()->topLevelItem(0);
    page->groupList()->setCurrentItem(entry);
    // setCurrentItem() does not emit itemClicked, so the signal for a click is sent by hand.
    emit page->groupList()->itemClicked(entry, 0);
    EXPECT_EQ(page->descriptionBox()->text(), QStringLiteral("Sahil"));
    EXPECT_EQ(page->weekdaySelector()->Value(), QStringLiteral("5"));
    EXPECT_EQ(child[0]->checkState(0), Qt::Checked);
    EXPECT_TRUE(page->listButton(2)->isEnabled());
}

// A region made on the regions page is offered on the dispatch groups page the next time it
// is shown, without a restart, and the ticks of the group being edited stay.
TEST_P(SettingsPagesTest, ARegionMadeDuringTheSessionIsOfferedOnTheDispatchGroupsPage)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description) "
                                "VALUES ('901', 1, '', 'K', 'Kadıköy')"));
    UCSettings settings(ctx, UCPreferences::Environment{});
    settings.resize(1100, 800);
    settings.show();
    settings.Switch_Menu(SettingsHost::Dispatch_Groups);
    auto* page = qobject_cast<UCMassDispatchGroups*>(settings.pageControl(SettingsHost::Dispatch_Groups));
    ASSERT_NE(page, nullptr);
    page->listButton(0)->click(); // "Yeni Grup"
    const auto kadikoy = page->regionTree()->findItems(QStringLiteral("Kadıköy"), Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(kadikoy.size(), 1);
    kadikoy[0]->setCheckState(0, Qt::Checked);
    // The name must be absent before the region is made; otherwise finding it later would not show
    // that the tree was refreshed.
    EXPECT_TRUE(page->regionTree()->findItems(QStringLiteral("Sahil"), Qt::MatchContains | Qt::MatchRecursive).isEmpty());

    settings.Switch_Menu(SettingsHost::Regions);
    auto* regions = qobject_cast<UCRegionDefinations*>(settings.pageControl(SettingsHost::Regions));
    ASSERT_NE(regions, nullptr);
    // The region editor's questions are answered with Yes through its replaceable callback, so no
    // message box can stop the run while it waits for a user.
    regions->Ask = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return int(QMessageBox::Yes); };
    QTreeWidgetItem* top = regions->tree()->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    regions->tree()->setCurrentItem(top);
    emit regions->tree()->itemClicked(top, 0);
    regions->button(0)->click(); // new region under the top node
    regions->field(1)->setText(QStringLiteral("Sahil"));
    regions->button(3)->click(); // save
    // The row must exist before the page is shown again: without it a missing tree entry could be
    // the fault of either page.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM REGIONS WHERE RGN_Description = 'Sahil'")).toInt(), 1);

    settings.Switch_Menu(SettingsHost::Dispatch_Groups);
    // The page is the same object as before, only shown again. Both entries are searched for anew
    // instead of reusing the earlier pointers, because a refresh may have replaced the tree's
    // items.
    const auto sahil = page->regionTree()->findItems(QStringLiteral("Sahil"), Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(sahil.size(), 1);
    EXPECT_EQ(sahil[0]->checkState(0), Qt::Unchecked);
    const auto kept = page->regionTree()->findItems(QStringLiteral("Kadıköy"), Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(kept.size(), 1);
    // The tick was never saved, so the refresh has to carry it over from the tree itself; reading
    // the groups table again could not bring it back.
    EXPECT_EQ(kept[0]->checkState(0), Qt::Checked);
}

TEST_P(SettingsPagesTest, ItemPageBrowsesACategoryAndASaveRefreshesItsRow)
{
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                "VALUES ('.001.001', 2, '.001', 'I', 'İçecekler')"));
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code) "
                                "VALUES (1, 'AYR', 'Ayran', '.001.001'), (2, 'BRK', 'Börek', '.001'), (3, 'KOLA', 'Kola', '.001.001')"));
    // The category was inserted by plain SQL, so the tree cache is loaded before the panel is
    // built; the search for the new category further down depends on it.
    ModuleDBTreeSelector::Load_Code_Trees(ctx.Code_Trees, &ctx.db());
    UCSettings settings(ctx, UCPreferences::Environment{});
    settings.resize(1100, 800);
    settings.show();
    settings.BuildControls();
    auto* items = qobject_cast<UCItemList*>(settings.pageControl(5));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->model()->rowCount(), 3);
    EXPECT_EQ(items->card()->codeBox()->text(), QStringLiteral("AYR"));

    // An entry is labelled with the user code, a dot and the description, so 'I' and 'İçecekler'
    // give "I.İçecekler". value(0) returns null when nothing was found, where an index would read
    // past the end of the list.
    QTreeWidgetItem* drinks = items->tree()->findItems(QStringLiteral("I.İçecekler"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(drinks, nullptr);
    emit items->tree()->itemClicked(drinks, 0);
    // Ayran and Kola carry code .001.001 and Börek carries .001, so two of the three items remain
    // and Kola moves from the third place to row 1.
    ASSERT_EQ(items->model()->rowCount(), 2);
    const QModelIndex kola = items->model()->index(1, 1);
    // The click goes to the viewport because visualRect() gives viewport coordinates and the mouse
    // events of a scroll area arrive there. This is why the panel is given a size and shown at the
    // start.
    QTest::mouseClick(items->list()->viewport(), Qt::LeftButton, {}, items->list()->visualRect(kola).center());
    EXPECT_EQ(items->card()->codeBox()->text(), QStringLiteral("KOLA"));
    items->card()->descriptionBox()->selectAll();
    Type_Text(items->card()->descriptionBox(), QStringLiteral("Kola Şişe"));
    // Typing on the card must not ask for a restart yet; the flag is expected after the save.
    EXPECT_FALSE(settings.ParametersChanged());
    QTest::mouseClick(items->card()->button(UCItemEdit::Btn_Save), Qt::LeftButton);
    // The list row is checked right after the save with no reload by the test, so the card's save
    // must have reached the model. The category column must keep its description and not fall back
    // to the code.
    EXPECT_EQ(items->model()->Cell(1, 1), QStringLiteral("Kola Şişe"));
    EXPECT_EQ(items->model()->Cell(1, 2), QStringLiteral("İçecekler"));
    EXPECT_TRUE(settings.ParametersChanged());

    // A new item saved from the card is added to the list and highlighted there.
    QTest::mouseClick(items->card()->button(UCItemEdit::Btn_New), Qt::LeftButton);
    Type_Text(items->card()->codeBox(), QStringLiteral("SU"));
    Type_Text(items->card()->descriptionBox(), QStringLiteral("Su"));
    QTest::mouseClick(items->card()->button(UCItemEdit::Btn_Save), Qt::LeftButton);
    // The list still browses the drinks category with its two rows. The saved item makes a third
    // at index 2, so it was added to the list on show.
    ASSERT_EQ(items->model()->rowCount(), 3);
    EXPECT_EQ(items->list()->currentIndex().row(), 2);
    EXPECT_TRUE(items->list()->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(items->model()->Cell(2, 1), QStringLiteral("Su"));
}

TEST_P(SettingsPagesTest, PreferencesSaveAFlagAndSetParametersChanged)
{
    UCPreferences::Environment env;
    env.installedPrinters = [] { return QStringList{QStringLiteral("Mutfak")}; };
    env.tell = [this](const QString&, const QString& text) { told << text; };
    UCSettings settings(ctx, env);
    settings.BuildControls();
    settings.Switch_Menu(4);
    UCPreferences* p = settings.preferences();
    ASSERT_FALSE(p->flagBox(120)->isChecked());
    // Cash and the document discount keep their names; their accounts can be edited.
    for (int row : {0, 8}) {
        EXPECT_FALSE(p->payTypeGrid()->item(row, 1)->flags() & Qt::ItemIsEditable) << row;
        EXPECT_TRUE(p->payTypeGrid()->item(row, 2)->flags() & Qt::ItemIsEditable) << row;
    }
    EXPECT_TRUE(p->payTypeGrid()->item(3, 1)->flags() & Qt::ItemIsEditable);
    // The name ends in a blank on purpose. Grid row 3 is stored as preference 403, with the blank
    // gone and a tab between name and account: "Yemek Kartı", tab, "108.01".
    p->payTypeGrid()->item(3, 1)->setText(QStringLiteral("Yemek Kartı "));
    p->payTypeGrid()->item(3, 2)->setText(QStringLiteral("108.01"));
    p->flagBox(120)->setChecked(true);
    p->flagBox(160)->setChecked(true);
    p->targetBox(1)->setText(QStringLiteral("25"));
    p->targetBox(2)->setText(QStringLiteral("130"));
    p->textBox(207)->setText(QStringLiteral("ab"));
    // The line break is removed and not replaced by a blank, and "0-" is put in front, so the
    // stored text becomes "0-Siparişalındı".
    p->messageGrid()->item(0, 2)->setText(QStringLiteral("Sipariş\nalındı"));
    settings.saveButton()->click();
    EXPECT_TRUE(settings.ParametersChanged());
    EXPECT_EQ(preference(120), QStringLiteral("TRUE"));
    // The typed figures are not stored as they are. With 25 in box 1, 130 in box 2 and box 0 left
    // alone, rows 161 to 163 end as 1, 3 and 10, and box 0 then shows the 1 that was stored.
    EXPECT_EQ(preference(161), QStringLiteral("1"));
    EXPECT_EQ(preference(162), QStringLiteral("3"));
    EXPECT_EQ(preference(163), QStringLiteral("10"));
    EXPECT_EQ(p->targetBox(0)->text(), QStringLiteral("1"));
    // The text was typed as "ab"; this row is stored in capitals.
    EXPECT_EQ(preference(207), QStringLiteral("AB"));
    EXPECT_EQ(preference(901), QStringLiteral("0-Siparişalındı"));
    // Rows nobody changed keep what they held, though the page shows them in another form
    // ("0-", "00", "02", "Seçilmedi").
    for (int row : {909, 600, 601, 707})
        EXPECT_EQ(preference(row), QString()) << row;
    // The stored style matches no description: no button is chosen and the row stays.
    EXPECT_EQ(preference(101), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 403")).toString(),
              QStringLiteral("Yemek Kartı\t108.01"));
    EXPECT_TRUE(told.isEmpty());

    // The next visit starts from the table: a second save keeps the first one's change.
    settings.Switch_Menu(0);
    // Leaving for page 0 and coming back makes the page read the table again. The second save
    // changes 500 alone, and 120 must still be TRUE afterwards.
    settings.Switch_Menu(4);
    EXPECT_TRUE(p->flagBox(120)->isChecked());
    p->flagBox(500)->setChecked(true);
    p->Save_Preferences();
    EXPECT_EQ(preference(120), QStringLiteral("TRUE"));
    EXPECT_EQ(preference(500), QStringLiteral("TRUE"));
}

TEST_P(SettingsPagesTest, PreferencesRunModeAndHostPage)
{
    // The platform is on: its mapping button is offered in both run modes.
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = 'TRUE' WHERE PRF_Sequence = 801"));
    ctx.Settings.setValue(ctx.settingsGroup(), QStringLiteral("Hostrel IP Adress"), QStringLiteral("10.1.1.5"));
    ctx.Settings.setValue(ctx.settingsGroup(), QStringLiteral("Hostrel Port Number"), QStringLiteral("1468"));
    // Both passes use the same settings file, so the address must survive the first pass's save
    // for the second pass to find it.
    for (bool console : {false, true}) {
        ctx.Is_Console_Mode = console;
        UCPreferences p(ctx, {});
        p.InitControls();
        for (int tab : {1, 4, 6})
            EXPECT_EQ(p.tab(tab)->isHidden(), console) << tab;
        for (int tab : {5, 11})
            EXPECT_EQ(p.tab(tab)->isHidden(), !console) << tab;
        // The stored remote address is shown and kept by a save.
        EXPECT_TRUE(p.hostRemoteOption()->isChecked());
        EXPECT_EQ(p.hostAddressBox()->text(), QStringLiteral("10.1.1.5"));
        EXPECT_TRUE(p.mappingButton()->isEnabled());
        p.Save_Preferences();
        EXPECT_EQ(ctx.Settings.value(ctx.settingsGroup(), QStringLiteral("Hostrel IP Adress")), QStringLiteral("10.1.1.5"));
    }
    UCPreferences p(ctx, {});
    p.InitControls();
    p.hostLocalOption()->setChecked(true);
    p.Save_HostSettings();
    EXPECT_EQ(ctx.Settings.value(ctx.settingsGroup(), QStringLiteral("Hostrel IP Adress")), QStringLiteral("127.0.0.1"));
}

// The caller-ID host's test runs without holding the page: a key typed meanwhile is handled,
// the button says "İptal" and gives the test up; an answering host is reported as before.
// "Port No" takes a TCP port only: a key that would leave 1 to 65535 is not taken.
TEST_P(SettingsPagesTest, TheHostPortTakesOnlyAPort)
{
    UCPreferences p(ctx, {});
    p.InitControls();
    // A refused key leaves the text as it was and the following keys go on from there. In "194687"
    // the first five digits give 19468 and the 7 would exceed 65535; "70000" stops at 7000 for the
    // same reason. A lone 0 is refused, and so are the minus in "-5" and the letter in "8a0",
    // which gives 80.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"194687", "19468"}, {"65535", "65535"}, {"65536", "6553"}, {"70000", "7000"},
        {"0", ""},           {"1", "1"},         {"1468", "1468"},  {"-5", "5"},      {"8a0", "80"},
    };
    for (const auto& c : cases) {
        p.hostPortBox()->clear();
        // Keys are sent one by one because setText() on a line edit is not checked the way typing
        // is.
        QTest::keyClicks(p.hostPortBox(), QString::fromLatin1(c.typed));
        EXPECT_EQ(p.hostPortBox()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_P(SettingsPagesTest, TheHostTestTakesInputWhileTheHostIsSilentAndCanBeCancelled)
{
    TestCallerIdHost host;
    // The host takes the HALO request but holds back its reply, which keeps the check running for
    // as long as the test needs.
    host.silentFor << QStringLiteral("HALO");
    UCPreferences::Environment env;
    env.tell = [this](const QString&, const QString& text) { told << text; };
    UCPreferences p(ctx, env);
    p.InitControls();
    p.hostRemoteOption()->setChecked(true);
    p.hostAddressBox()->setText(QStringLiteral("127.0.0.1"));
    p.hostPortBox()->setText(QString::number(host.port()));

    p.testHost(); // returns while the host keeps silent
    ASSERT_NE(p.hostCheck(), nullptr);
    EXPECT_TRUE(p.hostCheck()->running());
    EXPECT_EQ(p.hostTestButton()->text(), QStringLiteral("İptal"));
    // Waiting for the request to arrive shows that the check has got past connecting and is now
    // waiting for the answer, the state in which the key and the cancel are tried.
    ASSERT_TRUE(waitUntil([&] { return host.requests.contains(QStringLiteral("HALO")); }, 60000)) << "the request";
    QLineEdit field;
    field.show();
    // A posted event is handled only when the event loop runs, so the 7 can reach the field only
    // if the host check does not block that loop. Qt takes ownership of a posted event and deletes
    // it, so it has to be created with new.
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
    ASSERT_TRUE(waitUntil([&] { return field.text() == QStringLiteral("7"); }, 60000)) << "the key";
    EXPECT_TRUE(p.hostCheck()->running()) << "the host still keeps silent";

    p.hostTestButton()->click();
    EXPECT_FALSE(p.hostCheck()->running());
    EXPECT_EQ(p.hostTestButton()->text(), QStringLiteral("Bağlantıyı Test Et"));
    // A test given up by the user reports nothing, neither success nor failure.
    EXPECT_TRUE(told.isEmpty());

    // The same page now runs a second test against a host that answers, which also shows that a
    // cancelled check leaves the button and the page usable.
    host.silentFor.clear();
    p.testHost();
    // hostCheck() is asked again on each turn instead of keeping the earlier pointer, since a new
    // test may have made a new object.
    ASSERT_TRUE(waitUntil([&] { return !p.hostCheck()->running(); }, 60000)) << "the answer";
    EXPECT_EQ(told, QStringList{QStringLiteral("Soket başarı ile bağlandı.")});
    EXPECT_EQ(p.hostTestButton()->text(), QStringLiteral("Bağlantıyı Test Et"));
}

// The mapping window talks with the stored credentials: its button is off while the platform's
// boxes differ from them, and on again once they are saved or typed back.
TEST_P(SettingsPagesTest, MappingButtonFollowsTheStoredCredentials)
{
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"), {QStringLiteral("ys-kul"), 802});
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"), {QStringLiteral("ys-şifre"), 803});
    UCPreferences::Environment env;
    QList<ModuleYemekSepeti::Service> opened;
    env.openMapping = [&](const ModuleYemekSepeti::Service& s) { opened << s; };
    UCPreferences p(ctx, env);
    p.InitControls();
    // The fixture seeds row 801 without a value, so the platform has to be ticked here before the
    // credentials alone decide about the button.
    p.flagBox(801)->setChecked(true);
    ASSERT_TRUE(p.mappingButton()->isEnabled());
    QLineEdit* password = p.textBox(803);
    QTest::keyClicks(password, QStringLiteral("x"));
    EXPECT_FALSE(p.mappingButton()->isEnabled());
    // Removing the typed character brings the box back to the stored password. The button compares
    // the contents and does not merely remember that the box was edited.
    QTest::keyClick(password, Qt::Key_Backspace);
    EXPECT_TRUE(p.mappingButton()->isEnabled());
    p.mappingButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].userName, QStringLiteral("ys-kul"));
    EXPECT_EQ(opened[0].password, QStringLiteral("ys-şifre"));

    // The 2 is typed after the stored password, so until the save the box and the table differ.
    // The save makes the new text the stored one, and the next opening must receive "ys-şifre2".
    QTest::keyClicks(password, QStringLiteral("2"));
    EXPECT_FALSE(p.mappingButton()->isEnabled());
    p.Save_Preferences();
    EXPECT_TRUE(p.mappingButton()->isEnabled());
    p.mappingButton()->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].password, QStringLiteral("ys-şifre2"));
}

// The mapping window connects to the platform: its button stays off, with the reason in its tip,
// while the platform's integration is off, stored or unticked, and comes on with the tick.
TEST_P(SettingsPagesTest, MappingButtonIsOffWhileThePlatformIsOff)
{
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"), {QStringLiteral("ys-kul"), 802});
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"), {QStringLiteral("ys-şifre"), 803});
    struct Case {
        const char* name;
        QString stored; // preference 801
        bool on;
    };
    const Case cases[] = {
        {"stored off", QStringLiteral("FALSE"), false},
        {"stored empty", QStringLiteral(""), false},
        {"stored on", QStringLiteral("TRUE"), true},
    };
    // The stored value is read when a page is initialised, so the row is written first and each
    // case gets its own page and its own counter of openings.
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = 801"), {c.stored});
        UCPreferences::Environment env;
        int opened = 0;
        env.openMapping = [&](const ModuleYemekSepeti::Service&) { ++opened; };
        UCPreferences p(ctx, env);
        p.InitControls();
        ASSERT_EQ(p.flagBox(801)->isChecked(), c.on) << c.name;
        EXPECT_EQ(p.mappingButton()->isEnabled(), c.on) << c.name;
        EXPECT_EQ(p.mappingButton()->toolTip().contains(QStringLiteral("aktive edin")), !c.on) << c.name;
        // Reached some other way while off, the window is not opened either.
        p.openMapping();
        // This call does not go through the button, so a disabled button cannot be what stops it:
        // openMapping() must check the state itself.
        EXPECT_EQ(opened, c.on ? 1 : 0) << c.name;

        p.flagBox(801)->setChecked(!c.on);
        EXPECT_EQ(p.mappingButton()->isEnabled(), !c.on) << c.name;
        EXPECT_EQ(p.mappingButton()->toolTip().isEmpty(), !c.on) << c.name;
        p.mappingButton()->click();
        // One opening is right in both directions. Stored off: the direct call opened nothing, the
        // tick enabled the button and this click makes the count 1. Stored on: the direct call
        // already made it 1, the tick is now removed and the click on the disabled button adds
        // nothing.
        EXPECT_EQ(opened, 1) << c.name;
        p.flagBox(801)->setChecked(c.on);
        EXPECT_EQ(p.mappingButton()->isEnabled(), c.on) << c.name;
    }
    // On, but with a typed password that is not stored: off, saying why.
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = 'TRUE' WHERE PRF_Sequence = 801"));
    UCPreferences p(ctx, {});
    p.InitControls();
    QTest::keyClicks(p.textBox(803), QStringLiteral("x"));
    EXPECT_FALSE(p.mappingButton()->isEnabled());
    // The tip follows the reason: here it asks for the boxes to be saved, while a switched-off
    // platform gets the one that asks for activation.
    EXPECT_TRUE(p.mappingButton()->toolTip().contains(QStringLiteral("kaydedin")));
}

TEST_P(SettingsPagesTest, TemplateGridRefusesAWrongKind)
{
    const QString slip = dir.filePath(QStringLiteral("FIS.PVF"));
    QFile f(slip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PrintTemplate::Write(PrintTemplate::Default_Design(4)));
    // Closing flushes the file, so the page finds the whole template when it reads it.
    f.close();
    UCPreferences::Environment env;
    env.tell = [this](const QString&, const QString& text) { told << text; };
    // The chooser returns the same file each time without a dialog, so the outcome depends on the
    // grid row alone: a design made for kind 4 is refused in row 0, which wants a FATURA, and
    // taken in row 4.
    env.chooseTemplate = [slip] { return slip; };
    UCPreferences p(ctx, env);
    p.InitControls();
    p.templateCellActivated(0, 1);
    EXPECT_EQ(told, QStringList{QStringLiteral("seçilen şablon bir FATURA şablonu değil!")});
    EXPECT_TRUE(p.templateGrid()->item(0, 1)->text().isEmpty());
    p.templateCellActivated(4, 1);
    EXPECT_EQ(p.templateGrid()->item(4, 1)->text(), slip);
    p.templateCellActivated(4, 2);
    p.templateCellActivated(4, 4);
    p.Save_Preferences();
    // Grid row 4 is stored as preference 305. The path and the further settings are joined by
    // semicolons in one value.
    EXPECT_EQ(preference(305), slip + QStringLiteral(";Yatay;1;A4"));
}

TEST_P(SettingsPagesTest, EmployeesPageStoresTickedRightsAndHashedPasswords)
{
    UCEmployeeDefinations page(*ctx.DB_Connection, {}, {});
    page.setTell([this](const QString& text) { told << text; });
    page.newButton()->click();
    page.nameBox()->setText(QStringLiteral("Kurye Ali"));
    page.userBox()->setChecked(true);
    page.passwordBox()->setText(QStringLiteral("p1"));
    page.repeatBox()->setText(QStringLiteral("p2"));
    page.rightBox(1)->setChecked(true);
    page.saveButton()->click();
    // The passwords differ, so the first save stops with a message. After the correction the count
    // must still be one, meaning that the second save had nothing to complain about.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Lütfen şifreleri kontrol edin.")));
    page.repeatBox()->setText(QStringLiteral("p1"));
    page.saveButton()->click();
    EXPECT_EQ(told.size(), 1);
    // The two entries are the employee that was there from the start, number 0, and the new one,
    // which gets number 1.
    ASSERT_EQ(page.list()->topLevelItemCount(), 2);
    const QString stored =
        db().scalar(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = 1")).toString();
    // The stored text is a hash, so it is checked with verify() and not compared with "p1".
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("p1"), stored));
    // Only box 1 was ticked, which sets the character at position 1. The ones at positions 10 to
    // 15 come from the page without a tick.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT EMP_Module_Rights FROM EMPLOYEES WHERE EMP_Sequence = 1")).toString(),
              QStringLiteral("0100000000111111"));
    // Loading shows no password; employee 0 has no rights panel and is not deleted.
    page.clickItem(page.list()->topLevelItem(1));
    EXPECT_TRUE(page.passwordBox()->text().isEmpty());
    EXPECT_FALSE(page.rightsPanel()->isHidden());
    page.clickItem(page.list()->topLevelItem(0));
    EXPECT_TRUE(page.rightsPanel()->isHidden());
    page.deleteButton()->click();
    EXPECT_EQ(told.last(), QStringLiteral("'Administrator' en yetkili ve standard program kullanıcısıdır, silinemez"));
    EXPECT_EQ(page.list()->topLevelItemCount(), 2);
}

TEST_P(SettingsPagesTest, TablesPageAddsAndRefusesToDeleteAnOpenTable)
{
    UCTableDefinations page(*ctx.DB_Connection, false);
    page.setTell([this](const QString& text) { told << text; });
    // Questions are answered with yes, so a table that survives the delete below was kept by the
    // page's own refusal and not by a declined question.
    page.setAsk([](const QString&) { return true; });
    page.Init_Controls();
    ASSERT_EQ(page.tree()->topLevelItemCount(), 1);
    page.clickNode(page.tree()->topLevelItem(0));
    page.newButton()->click();
    EXPECT_EQ(page.descriptionBox()->text(), QStringLiteral("Yeni Salon"));
    page.codeBox()->setText(QStringLiteral("B"));
    page.descriptionBox()->setText(QStringLiteral("Bahçe"));
    page.saveButton()->click();
    // The first lounge gets the code 001, and a table under it extends that code, as in 001.001.
    ASSERT_NE(page.nodeOf(QStringLiteral("001")), nullptr);
    EXPECT_EQ(page.nodeOf(QStringLiteral("001"))->text(0), QStringLiteral("B.Bahçe"));
    page.clickNode(page.nodeOf(QStringLiteral("001")));
    EXPECT_EQ(page.newButton()->text(), QStringLiteral("Yeni Masa"));
    // The new table is cancelled and not saved, yet the steps below count on 001.001 being in both
    // the database and the tree afterwards.
    page.newButton()->click();
    page.cancelButton()->click();
    // A non-zero active order marks the table as open. It is written behind the page's back and
    // before the click, so the page has to take it from the database.
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 9 WHERE TBL_Code = '001.001'"));
    page.clickNode(page.nodeOf(QStringLiteral("001.001")));
    // Nothing can be added below a table, so choosing one turns the button off.
    EXPECT_FALSE(page.newButton()->isEnabled());
    page.deleteButton()->click();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(db().exists(QStringLiteral("SELECT TBL_Code FROM TABLEDEFS WHERE TBL_Code = '001.001'")));
}

TEST_P(SettingsPagesTest, SketchIsDecodedInMemoryAndSavedWhole)
{
    // Code 001 is the lounge at level 1 and 001.001 its table at level 2. The four edges at -1
    // mean that the table has no place on the sketch yet.
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_User_Code, TBL_Description, "
                                "TBL_Unique_Identifier, TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                "TBL_Table_Bottom) VALUES ('001', 1, '', '', 'Bahçe', 1, 0, -1, -1, -1, -1), "
                                "('001.001', 2, '001', '', 'Masa 1', 1001, 0, -1, -1, -1, -1)"));
    FormSketch form(*ctx.DB_Connection);
    // The three callbacks are the question, the message and one left empty, which these steps do
    // not need.
    form.setDialogs({[](const QString&, const QString&) { return true; }, [this](const QString& text) { told << text; }, {}});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 60000)) << "the window system exposing the form";
    EXPECT_EQ(form.newMenu()->actions().size(), 1);
    EXPECT_FALSE(form.editMenu()->isEnabled());
    // A hundred bytes of 'x' are no picture. The form must refuse them with one message and stay
    // without an open lounge instead of showing an empty sketch.
    EXPECT_FALSE(form.Set_Parameters(QStringLiteral("001"), QStringLiteral("Bahçe"), QByteArray(100, 'x')));
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(form.isLoungeOpen());

    const QByteArray png = pngBytes(1200, 800);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_TRUE(form.Set_Parameters(QStringLiteral("001"), QStringLiteral("Bahçe"), png));
    // The zoom depends on the size the window really got, so the test reads it and works out the
    // expected edges with it. Fixed numbers would hold on some screens only.
    const int zoom = form.fit().zoom;
    ASSERT_GT(zoom, 0);
    EXPECT_EQ(form.zoomLine()->text(), QString::number(zoom) + QLatin1Char('%'));
    // A tiny drag opens nothing; a large one opens the panel and Uygula places the table.
    form.pressAt(QPoint(10, 10));
    form.releaseAt(QPoint(12, 12));
    EXPECT_TRUE(form.assignmentPanel()->isHidden());
    form.pressAt(QPoint(100, 50));
    form.moveTo(QPoint(150, 100));
    form.releaseAt(QPoint(200, 150));
    EXPECT_FALSE(form.assignmentPanel()->isHidden());
    form.apply();
    EXPECT_TRUE(form.assignmentPanel()->isHidden());
    // The rectangle is copied because saveSketch() closes the lounge, and a reference into its
    // tables might not outlive that. The edges are in picture units: left comes from screen x 100
    // and bottom from screen y 150.
    const SketchLogic::Rect placed = form.tables()[0].rect;
    EXPECT_EQ(placed.left, SketchLogic::To_Picture(100, zoom));
    EXPECT_EQ(placed.bottom, SketchLogic::To_Picture(150, zoom));
    form.saveSketch();
    EXPECT_FALSE(form.isLoungeOpen());
    // The column must hold the very bytes that were handed in, so the picture is stored without
    // being encoded again.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TBL_Sketch_Image FROM TABLEDEFS WHERE TBL_Code = '001'")).toByteArray(), png);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TBL_Table_Left FROM TABLEDEFS WHERE TBL_Code = '001.001'")).toInt(), placed.left);
    // The edit menu was disabled while no lounge had a sketch; the save gives it its first entry.
    EXPECT_EQ(form.editMenu()->actions().size(), 1);
    form.editSketch(QStringLiteral("001"));
    EXPECT_TRUE(form.isLoungeOpen());
    // The lounge was closed and opened again from the database, so this edge has made the full way
    // through the table and back.
    EXPECT_EQ(form.tables()[0].rect.right, placed.right);
    form.close();
}

TEST_P(SettingsPagesTest, DeletingAnEmployeeStillNamedElsewhereWarnsFirst)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Is_User, EMP_Program_Password, "
                                "EMP_Module_Rights) VALUES (4, 'Kurye Veli', 1, 0, '', '0000000000111111')"));
    // One order names employee 4 as its porter. This is the "1 siparişte" that the question must
    // mention.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Porter_Employee) VALUES (70, 4)"));
    UCEmployeeDefinations page(*ctx.DB_Connection, {}, {});
    QStringList asked;
    bool answer = false;
    // The callback reads answer by reference, so the loop can change the reply without setting a
    // new callback.
    page.setAsk([&](const QString& text) {
        asked << text;
        return answer;
    });
    ASSERT_EQ(page.list()->topLevelItemCount(), 2);
    // The list shows a number one higher than the stored sequence: employee 4 appears as 5.
    EXPECT_EQ(page.list()->topLevelItem(1)->text(0), QStringLiteral("5"));
    // No comes first: that pass must leave the employee in place, or the second would have nothing
    // to delete. The question has to appear in both.
    for (bool yes : {false, true}) {
        answer = yes;
        page.clickItem(page.list()->topLevelItem(1));
        page.deleteButton()->click();
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(asked.last().startsWith(QStringLiteral("\"Kurye Veli\"\n")));
        EXPECT_TRUE(asked.last().contains(QStringLiteral("1 siparişte"))) << asked.last().toStdString();
        EXPECT_EQ(page.list()->topLevelItemCount(), yes ? 1 : 2);
    }
    EXPECT_FALSE(db().exists(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES WHERE EMP_Sequence = 4")));
}

TEST_P(SettingsPagesTest, SketchAsksBeforeMovingAPlacedTable)
{
    // Masa 1 already has a place, with left and top at 5 and right and bottom at 60. Lounge 002
    // has no tables and serves the last part of the test.
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_User_Code, TBL_Description, "
                                "TBL_Unique_Identifier, TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                "TBL_Table_Bottom) VALUES ('001', 1, '', '', 'Bahçe', 1, 0, -1, -1, -1, -1), "
                                "('001.001', 2, '001', '', 'Masa 1', 1001, 0, 5, 60, 5, 60), "
                                "('002', 1, '', '', 'Teras', 2, 0, -1, -1, -1, -1)"));
    FormSketch form(*ctx.DB_Connection);
    QStringList asked;
    bool answer = false;
    form.setDialogs({[&](const QString&, const QString& text) {
                         asked << text;
                         return answer;
                     },
                     [this](const QString& text) { told << text; }, {}});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 60000)) << "the window system exposing the form";
    const QByteArray png = pngBytes(400, 300);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_TRUE(form.Set_Parameters(QStringLiteral("001"), QStringLiteral("Bahçe"), png));
    for (bool yes : {false, true}) {
        answer = yes;
        form.pressAt(QPoint(100, 100));
        form.releaseAt(QPoint(200, 200));
        form.apply();
        EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Bu masa için konum zaten belirlenmiş.")));
        // The left edge must still be 5 after a no and must differ after a yes, so the comparison
        // has to be the opposite of the answer.
        EXPECT_EQ(form.tables()[0].rect.left == 5, !yes);
    }
    // A lounge without tables: Uygula assigns nothing.
    answer = true;
    // Another lounge is opened in the same form without saving the first, and the form must then
    // hold that lounge's empty table list.
    ASSERT_TRUE(form.Set_Parameters(QStringLiteral("002"), QStringLiteral("Teras"), png));
    EXPECT_TRUE(form.tables().empty());
    form.pressAt(QPoint(10, 10));
    form.releaseAt(QPoint(200, 200));
    EXPECT_FALSE(form.assignmentPanel()->isHidden());
    form.apply();
    EXPECT_TRUE(form.assignmentPanel()->isHidden());
    // Having no table to assign is not reported as an error; the panel just closes.
    EXPECT_TRUE(told.isEmpty());
}

// Pravik and the console edit the settings of one database: each save writes only the rows
// changed on its page, so neither undoes what the other saved, and each program's cache and
// page then show what is stored.
TEST_P(SettingsPagesTest, TwoProgramsSavesLeaveTheRowsTheOtherSaved)
{
    seedPrinterRows();
    store(220, QStringLiteral("SonexaMemberId"));
    store(223, QStringLiteral("FALSE"));
    store(801, QStringLiteral("FALSE"));
    auto console = consoleProgram();
    UCPreferences tavlo(*console, pageEnvironment()); // started first
    tavlo.InitControls();
    // Both pages have read the table before either saves, so each holds outdated values for the
    // rows the other is about to change. Writing back a whole page would restore those old values.
    UCPreferences pravik(ctx, pageEnvironment());
    pravik.InitControls();

    pravik.flagBox(223)->setChecked(true);
    const std::pair<int, const char*> web[] = {{220, "UYE-77"}, {221, "merkez"}, {222, "gizli"}, {225, "http://127.0.0.1:9/ws"}};
    for (auto [row, text] : web)
        pravik.textBox(row)->setText(QString::fromUtf8(text));
    pravik.flagBox(165)->setChecked(true);
    pravik.flagBox(166)->setChecked(true);
    // Pravik saves first. The console page still shows the old rows 220 to 225, 165 and 166 when
    // it saves next.
    ASSERT_TRUE(pravik.Save_Preferences());

    // The console never touched those rows: its save of the platform, row 115 and its first
    // slip printer leaves them.
    tavlo.flagBox(801)->setChecked(true);
    tavlo.textBox(802)->setText(QStringLiteral("ys-kul"));
    tavlo.textBox(803)->setText(QStringLiteral("ys-şifre"));
    tavlo.flagBox(115)->setChecked(true);
    // The value "001" selects the first installed printer, Mutfak, and the row is stored as
    // "Mutfak,1". The second printer row is not touched and must keep its ",0".
    tavlo.slipPrinterList(0)->setValue(QStringLiteral("001"));
    ASSERT_TRUE(tavlo.Save_Preferences());
    for (auto [row, text] : web)
        EXPECT_EQ(preference(row), QString::fromUtf8(text)) << row;
    for (int row : {223, 165, 166, 801, 115})
        EXPECT_EQ(preference(row), QStringLiteral("TRUE")) << row;
    EXPECT_EQ(preference(802), QStringLiteral("ys-kul"));
    EXPECT_EQ(preference(803), QStringLiteral("ys-şifre"));
    EXPECT_EQ(preference(711), QStringLiteral("Mutfak,1"));
    EXPECT_EQ(preference(712), QStringLiteral(",0"));
    EXPECT_EQ(preference(707), QStringLiteral("Not Selected"));

    // And back: Pravik's save with nothing changed writes nothing.
    const QHash<int, QString> before = storedRows();
    // Pravik's page was filled before the console's save and has no change of its own, so it must
    // not put its older view of 801 to 803, 115 or 711 back.
    ASSERT_TRUE(pravik.Save_Preferences());
    EXPECT_EQ(storedRows(), before);

    // The saving program's cache reads what is stored, and so does its page.
    EXPECT_EQ(ModulePreferences::Get_Preference(console->Prefs, 220), QStringLiteral("UYE-77"));
    EXPECT_EQ(tavlo.textBox(220)->text(), QStringLiteral("UYE-77"));
    // Pravik's last save wrote nothing, yet its cache and page now show the console's rows. A save
    // without changes still has to read the table again.
    EXPECT_EQ(ModulePreferences::Get_Preference(ctx.Prefs, 801), QStringLiteral("TRUE"));
    EXPECT_EQ(pravik.textBox(802)->text(), QStringLiteral("ys-kul"));
    EXPECT_EQ(pravik.slipPrinterList(0)->Text(), QStringLiteral("Mutfak"));
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
}

// Rows that the page shows in another form than stored (a printer "Not Selected" shown as
// "Seçilmedi", a slip row ",0", hidden target times, blanks, an unknown style, a lower-case
// SMS header) are not written by a save that changed nothing, in either program.
TEST_P(SettingsPagesTest, AnUnchangedSaveWritesNoRow)
{
    seedPrinterRows();
    // These values differ from what the page would write for them. For example "ab" in row 207
    // would come back in capitals, " TRUE" would lose its blank, and the time in row 161 belongs
    // to a flag, 160, that is off. Comparing the shown form with the stored text would wrongly
    // report them as changed.
    const std::pair<int, const char*> stored[] = {
        {101, "Bilinmez"}, {102, ""},       {160, "FALSE"},   {161, "5"},    {162, "x"},   {151, ""},
        {165, " TRUE"},    {115, "TRUE  "}, {207, "ab"},      {402, "Çek  "}, {600, ""},    {601, "99"},
        {602, "7"},        {603, ""},       {200, "BAŞKASI"}, {255, " 41.0 , 29.0 "}, {305, "FIS.PVF"},
        {708, "9"},        {901, "1"},      {909, "0-metin\t"}};
    for (auto [row, text] : stored)
        store(row, QString::fromUtf8(text));
    // The snapshot is taken once, before both passes, so a row written in the first pass would
    // also fail the second.
    const QHash<int, QString> before = storedRows();
    for (bool consoleMode : {false, true}) {
        auto console = consoleProgram();
        PravikContext& program = consoleMode ? *console : ctx;
        UCPreferences p(program, pageEnvironment());
        // A save without changes succeeds but must not send PreferencesSaved, since nothing was
        // saved that others would have to read again.
        int saved = 0;
        QObject::connect(&p, &UCPreferences::PreferencesSaved, [&] { ++saved; });
        p.InitControls();
        EXPECT_TRUE(p.Save_Preferences()) << consoleMode;
        EXPECT_EQ(storedRows(), before) << consoleMode;
        EXPECT_EQ(saved, 0) << consoleMode;
    }
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
}

// A row this page changed that another program saved since the page read it refuses the whole
// save by the setting's name; the page then shows what is stored, and the change made again
// is saved. A row saved elsewhere with the very value this page writes is no clash.
TEST_P(SettingsPagesTest, AClashIsRefusedByNameAndNothingIsWritten)
{
    // The edit is run on both pages, with mine false for the other program and true for the page
    // under test, so one entry describes both sides of a possible clash.
    struct Case {
        const char* name;
        std::function<void(UCPreferences&, bool mine)> edit;
        int row;
        const char* refusedName; // nullptr: no clash
    };
    // The returned function copies the row and the two pointers; these point to string literals,
    // so they stay valid after this call ends.
    const auto text = [](int row, const char* elsewhere, const char* mine) {
        return [=](UCPreferences& p, bool isMine) { p.textBox(row)->setText(QString::fromUtf8(isMine ? mine : elsewhere)); };
    };
    const Case cases[] = {
        {"text", text(221, "kasa", "merkez"), 221, "Zestro Servis Ayarları / Ana Kullanıcı Adı"},
        {"choice", [](UCPreferences& p, bool mine) { p.choiceButton(102, mine ? 2 : 0)->setChecked(true); }, 102,
         "Çağrı İşleme Kuralları"},
        {"same flag", [](UCPreferences& p, bool) { p.flagBox(165)->setChecked(true); }, 165, nullptr},
        {"pay type", [](UCPreferences& p, bool mine) {
             p.payTypeGrid()->item(3, 1)->setText(mine ? QStringLiteral("Yemek Kartı") : QStringLiteral("Çek"));
         }, 403, "Ödeme Türleri / 4. satır"},
        {"same text", text(225, "http://127.0.0.1:9/ws", "http://127.0.0.1:9/ws"), 225, nullptr},
    };
    for (const Case& c : cases) {
        told.clear();
        // The rows are put back for each case because the saves of the previous one are still in
        // the database. Row 102 needs a valid choice to start from, 115 and 165 start off and the
        // rest are empty.
        for (int row : {102, 115, 165, 221, 225, 403})
            store(row, row == 102 ? QStringLiteral("USER") : row == 115 || row == 165 ? QStringLiteral("FALSE") : QString());
        auto console = consoleProgram();
        UCPreferences mine(ctx, pageEnvironment());
        // This page must read the table before the other program saves. In the reverse order it
        // would already know the new value and there would be no clash.
        mine.InitControls();
        UCPreferences elsewhere(*console, pageEnvironment());
        elsewhere.InitControls();
        c.edit(elsewhere, false);
        ASSERT_TRUE(elsewhere.Save_Preferences()) << c.name;
        // The stored text is taken after the other program's save, in its stored form, so the
        // later checks can show that the refused save left it alone.
        const QString theirs = preference(c.row);

        c.edit(mine, true);
        // Row 115 is a second change that clashes with nothing. It must be saved when there is no
        // clash and held back when there is one, which shows that a save goes through as a whole
        // or not at all.
        mine.flagBox(115)->setChecked(true);
        if (!c.refusedName) {
            // Both pages set the same value, so the stored row already equals what this page wants
            // and the save goes on.
            EXPECT_TRUE(mine.Save_Preferences()) << c.name;
            EXPECT_TRUE(told.isEmpty()) << c.name;
            EXPECT_EQ(preference(115), QStringLiteral("TRUE")) << c.name;
            continue;
        }
        EXPECT_FALSE(mine.Save_Preferences()) << c.name;
        ASSERT_EQ(told.size(), 1) << c.name;
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("\"") + QString::fromUtf8(c.refusedName)
                                       + QStringLiteral("\" ayarı, sayfa açıldıktan sonra başka bir yerde değiştirildi.")))
            << c.name << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("Hiçbir şey kaydedilmedi"))) << c.name;
        EXPECT_EQ(preference(c.row), theirs) << c.name;
        EXPECT_EQ(preference(115), QStringLiteral("FALSE")) << c.name << ": nothing of the save";
        // The page shows what is stored; the change made again is saved.
        EXPECT_FALSE(mine.flagBox(115)->isChecked()) << c.name;
        // The refusal made the page show the stored values, so the change to 115 has to be made
        // again. The clashing setting is not edited a second time, and the save must leave the
        // other program's value in that row.
        mine.flagBox(115)->setChecked(true);
        EXPECT_TRUE(mine.Save_Preferences()) << c.name;
        EXPECT_EQ(preference(115), QStringLiteral("TRUE")) << c.name;
        EXPECT_EQ(preference(c.row), theirs) << c.name;
    }
}

// Tests written with TEST_P run only once their suite is instantiated with parameters, so this
// line has to stay with the class.
ORDOLIN_ENGINE_TESTS(SettingsPagesTest);

} // namespace

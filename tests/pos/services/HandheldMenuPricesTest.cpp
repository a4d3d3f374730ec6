// The prices the handheld's pages show for the menu a new database gets from the first-run
// wizard and the shipped localisation profile, against what one of each item is charged, on
// both engines.
#include "FirstTimeSetupLogic.h"
#include "HandheldPages.h"
#include "MoneyText.h"
#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleOrderHandler.h"
#include "TerminalOrderLogic.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using HandheldMenuPricesTest = NewDatabaseTest;

ModuleLocalization::Localization Shipped_Profile()
{
    QFile f(QStringLiteral(SHIPPED_LOCAL_XML));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const ModuleLocalization::Load_Result loaded = ModuleLocalization::Parse_Localization(f.readAll());
    EXPECT_EQ(loaded.status, ModuleLocalization::Load_Status::Ok);
    return loaded.value;
}

// Style 1 sells in "Adet", a range unit with quick buttons; styles 5 and 6 have an item in
// "Porsiyon", a list unit with buttons, whose portions are priced by their place in the list.
TEST_P(HandheldMenuPricesTest, TilesAndItemPagesShowWhatOneOfTheItemIsCharged)
{
    const ModuleLocalization::Localization profile = Shipped_Profile();
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    for (const int style : {1, 5}) {
        SCOPED_TRACE(style);
        db().execute(QStringLiteral("DELETE FROM TBLBASKET"));
        db().execute(QStringLiteral("DELETE FROM ITEMS"));
        db().execute(QStringLiteral("DELETE FROM CATEGORIES WHERE CAT_Code <> '.001'"));
        // The wizard files its items in a department the till and the handhelds sell.
        FirstTimeSetupLogic(db()).Finish(style);
        ModuleItemTree::Load_Settings settings;
        settings.Icon_Folder = icons.path() + QLatin1Char('/');
        settings.Profile = &profile;
        const ModuleItemTree::Item_Tree tree = ModuleItemTree::Load_Item_Tree(db(), settings);
        ASSERT_EQ(tree.Categories.size(), 1u);
        const std::vector<ModuleItemTree::Tree_Item>& items = tree.Categories[0].Items;
        ASSERT_EQ(items.size(), 3u);
        const QString page = HandheldPages::Order_Edit_Page(QStringLiteral("001"), QStringLiteral("101"), false, false,
                                                            tree, profile.Units, {}, {});
        TavloPreferences::POS_Settings pos;
        TerminalOrderLogic logic(db(), tree, profile, pos);
        bool portionSeen = false;
        for (const ModuleItemTree::Tree_Item& item : items) {
            SCOPED_TRACE(item.Description.toStdString());
            ASSERT_LT(size_t(item.Unit), profile.Units.size());
            const ModuleLocalization::Unit_Record& unit = profile.Units[size_t(item.Unit)];
            const bool portions = ModuleOrderHandler::Is_Portion_Unit(profile, item.Unit);
            portionSeen = portionSeen || portions;
            // One of the item as its page adds it: the preselected second portion, or one piece.
            TerminalOrderLogic::Item_Entry entry;
            entry.Table_Code = QStringLiteral("101");
            entry.Operator = 3;
            entry.Item = item;
            entry.Count = QStringLiteral("1");
            entry.Portion = portions ? QString::number(unit.Buttons[1].VALUE) : QStringLiteral("1");
            entry.Quantity = QStringLiteral("1");
            ASSERT_EQ(logic.Add_Item(entry).Status, TerminalOrderLogic::Add_Outcome::Added);
            const Money charged = Money::fromVariant(db().scalar(
                QStringLiteral("SELECT TBS_Unit_Price FROM TBLBASKET WHERE TBS_Item_Sequence = ?"), {item.Sequence}));
            // The till prices that line alike.
            EXPECT_EQ(charged, ModuleOrderHandler::Portion_Price(item, portions ? float(unit.Buttons[1].VALUE) : 1.0f,
                                                                 profile));
            const QString shown = HandheldPages::Amount_Text(charged) + QStringLiteral(" / ") + unit.DESC;
            EXPECT_TRUE(page.contains(QStringLiteral("<strong>") + MoneyText::Text(charged, MoneyText::Handheld())
                                      + QStringLiteral("</strong> / ") + unit.DESC))
                << charged.toString(2).toStdString();
            const QString itemPage = HandheldPages::Item_Page(QStringLiteral("000.000"), QStringLiteral("001"),
                                                              QStringLiteral("101"), item, unit, {}, {});
            EXPECT_TRUE(itemPage.contains(shown)) << charged.toString(2).toStdString();
        }
        // Only the first sample is sold in pieces at its first price on every style.
        EXPECT_EQ(Money::fromVariant(db().scalar(
                      QStringLiteral("SELECT TBS_Unit_Price FROM TBLBASKET WHERE TBS_Item_Sequence = 1"))),
                  Money::fromString(QStringLiteral("11")));
        EXPECT_EQ(portionSeen, style == 5);
    }
}

ORDOLIN_ENGINE_TESTS(HandheldMenuPricesTest);

} // namespace

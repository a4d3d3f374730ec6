// The prices the handheld's pages and the till's tiles show for the menu a new database gets
// from the first-run wizard and the shipped localisation profile, against what one of each item
// is charged, on both engines.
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

// The till's tiles of every style's samples: the price line says what a tap adds to the order
// (one portion, one piece of any other unit), whatever place the profile gives the unit.
TEST_P(HandheldMenuPricesTest, TheTillsTilesShowWhatATapCharges)
{
    const ModuleLocalization::Localization profile = Shipped_Profile();
    bool portionSeen = false;
    for (int style = 0; style <= 6; ++style) {
        SCOPED_TRACE(style);
        db().execute(QStringLiteral("DELETE FROM ITEMS"));
        db().execute(QStringLiteral("DELETE FROM CATEGORIES WHERE CAT_Code <> '.001'"));
        FirstTimeSetupLogic(db()).Finish(style);
        const ModuleItemTree::Item_Tree tree = ModuleItemTree::Load_Item_Tree(db(), ModuleItemTree::Load_Settings{});
        ASSERT_EQ(tree.Categories.size(), 1u);
        const QList<FirstTimeSetupLogic::Sample_Item> samples = FirstTimeSetupLogic::Sample_Items(style);
        ASSERT_EQ(tree.Categories[0].Items.size(), size_t(samples.size()));
        for (const ModuleItemTree::Tree_Item& item : tree.Categories[0].Items) {
            SCOPED_TRACE(item.Description.toStdString());
            const bool portions = ModuleOrderHandler::Is_Portion_Unit(profile, item.Unit);
            portionSeen = portionSeen || portions;
            const ModuleOrderHandler::Order_Line tapped =
                ModuleOrderHandler::New_Line(item, ModuleOrderHandler::New_Line_Request{}, QDateTime(), profile);
            // The wizard prices its samples at rank 1 only: a tap on one sold in pieces charges
            // that price (one whole portion is the second rank).
            if (!portions) {
                EXPECT_EQ(tapped.Unit_Price, item.Prices[0]);
                EXPECT_GT(tapped.Unit_Price, Money());
            }
            EXPECT_EQ(ModuleItemTree::Tile_Price_Text(item, &profile),
                      MoneyText::Text(tapped.Unit_Price, MoneyText::Grouped()) + QLatin1Char(' ') +
                          profile.Currency_Symbol + QStringLiteral(" / ") +
                          ModuleLocalization::Unit_Name(profile, item.Unit));
        }
        if (style == 1) // the restaurant's pide, in the shipped profile's fifth unit
            EXPECT_EQ(ModuleItemTree::Tile_Price_Text(tree.Categories[0].Items[1], &profile),
                      QStringLiteral("12,00 TL / Koli"));
    }
    EXPECT_TRUE(portionSeen);

    // A portion unit's tile shows the price of one portion, its place in the unit's list.
    ModuleItemTree::Tree_Item portioned;
    portioned.Unit = 1; // "Porsiyon": 0.5, 1, 1.5, ...
    portioned.Prices = {Money::fromString(QStringLiteral("6")), Money::fromString(QStringLiteral("10")),
                        Money::fromString(QStringLiteral("14")), Money(), Money(), Money()};
    ASSERT_TRUE(ModuleOrderHandler::Is_Portion_Unit(profile, portioned.Unit));
    EXPECT_EQ(ModuleItemTree::Tile_Price_Text(portioned, &profile), QStringLiteral("10,00 TL / Porsiyon"));
    EXPECT_EQ(ModuleOrderHandler::New_Line(portioned, ModuleOrderHandler::New_Line_Request{}, QDateTime(), profile)
                  .Unit_Price,
              Money::fromString(QStringLiteral("10")));
    EXPECT_EQ(ModuleItemTree::Tile_Price_Text(portioned, nullptr), QStringLiteral("6,00"));
}

ORDOLIN_ENGINE_TESTS(HandheldMenuPricesTest);

} // namespace

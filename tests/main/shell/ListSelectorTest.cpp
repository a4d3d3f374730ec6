/*
 * Checks the list selector in two layers: ListSelection parses a tab-separated source and keeps
 * the value and the chosen entry, and UCListSelector shows them in a drop-down. Value and
 * selection are separate state, so a value can stand without a matching entry. Setting a value
 * from code is silent, while a pick by the user is signalled.
 */
#include "ListSelection.h"
#include "UCListSelector.h"

#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Joins key and text into one string, so that a malformed entry, whose key and text are both
// empty, shows up as a bare "=".
QStringList flatten(const std::vector<ListSelection::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.key + QLatin1Char('=') + e.text;
    return out;
}

// A tab separates entries, and an entry needs exactly one "|". Anything else becomes an empty
// entry instead of being dropped, so later entries keep their index: in the third row "001|a|b" is
// blanked and 002 stays at index 2. An empty source still gives one empty entry.
TEST(ListSelection, ParsesTheTabSource)
{
    struct Case {
        QString source;
        QStringList entries;
    } cases[] = {
        {u"000|Yok / Belirtilmiyor\t001|Kurye Ali"_s, {u"000=Yok / Belirtilmiyor"_s, u"001=Kurye Ali"_s}},
        {u"000|Yok\t001|Çağrı\t"_s, {u"000=Yok"_s, u"001=Çağrı"_s, u"="_s}},
        {u"000|Yok\t001|a|b\t002|Üç"_s, {u"000=Yok"_s, u"="_s, u"002=Üç"_s}},
        {u"000|Yok\tbare\t002|"_s, {u"000=Yok"_s, u"="_s, u"002="_s}},
        {QString(), {u"="_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flatten(ListSelection::Parse_Source(c.source)), c.entries) << c.source.toStdString();
}

TEST(ListSelection, ValueIsExactAndTheLastMatchWins)
{
    ListSelection s;
    // The key 001 stands at index 0 and 2, and the later one is chosen. Keys are compared as text:
    // no trimming, no case folding, no numeric reading.
    s.setSource(u"001|Bir\t002|İki\t001|Yine bir\tA|Büyük"_s);
    struct Case {
        QString key;
        int selected;
        QString text;
    } cases[] = {
        {u"001"_s, 2, u"Yine bir"_s}, {u"002"_s, 1, u"İki"_s}, {u"a"_s, -1, QString()},
        {u"A"_s, 3, u"Büyük"_s},      {u"01"_s, -1, QString()}, {u"002 "_s, -1, QString()},
    };
    for (const Case& c : cases) {
        s.setValue(u"002"_s); // a previous choice must not leak into an unknown key's Text
        s.setValue(c.key);
        EXPECT_EQ(s.Value(), c.key);
        EXPECT_EQ(s.selected(), c.selected) << c.key.toStdString();
        EXPECT_EQ(s.Text(), c.text) << c.key.toStdString();
    }
}

TEST(ListSelection, ANewSourceKeepsValueButSelectsNothing)
{
    ListSelection s;
    s.setSource(u"001|Bir"_s);
    s.setValue(u"001"_s);
    s.setSource(u"001|Bir\t002|İki"_s);
    // The kept value 001 is also in the new source, yet it is not looked up again; only setValue
    // or pick selects an entry.
    EXPECT_EQ(s.selected(), -1);
    EXPECT_EQ(s.Value(), u"001"_s);
    // Two entries allow the indexes 0 and 1, so 2 is refused.
    EXPECT_FALSE(s.pick(2));
    EXPECT_TRUE(s.pick(1));
    EXPECT_EQ(s.Value(), u"002"_s);
    EXPECT_EQ(s.Text(), u"İki"_s);
}

TEST(UCListSelector, OnlyAPickRaisesValueChanged)
{
    UCListSelector box;
    box.resize(200, 24);
    box.setSource(u"000|Yok / Belirtilmiyor\t001|Kurye Ali"_s);
    QSignalSpy changed(&box, &UCListSelector::ValueChanged);

    box.setValue(u"001"_s);
    EXPECT_EQ(box.caption(), u"Kurye Ali"_s);
    EXPECT_EQ(box.Text(), u"Kurye Ali"_s);
    box.setValue(u"009"_s);
    EXPECT_EQ(box.caption(), QString());
    EXPECT_EQ(box.Text(), QString());
    EXPECT_EQ(changed.count(), 0);

    // The second round picks the value that is already set and must still raise the signal.
    for (int round = 1; round <= 2; ++round) {
        box.toggle();
        ASSERT_TRUE(box.isOpen());
        QTreeWidgetItem* item = box.tree()->topLevelItem(1);
        // Emitting the tree's own signal stands for the click and spares the test the item's
        // position on the screen.
        emit box.tree()->itemClicked(item, 0);
        EXPECT_EQ(changed.count(), round);
        EXPECT_EQ(box.Value(), u"001"_s);
        EXPECT_EQ(box.caption(), u"Kurye Ali"_s);
        EXPECT_FALSE(box.isOpen());
    }
}

TEST(UCListSelector, ADisabledControlDoesNotOpen)
{
    UCListSelector box;
    box.setSource(u"000|Yok"_s);
    box.setEnabled(false);
    box.toggle();
    EXPECT_FALSE(box.isOpen());
    // Enabling the same control shows that only the disabled state held it back.
    box.setEnabled(true);
    box.toggle();
    EXPECT_TRUE(box.isOpen());
}

} // namespace

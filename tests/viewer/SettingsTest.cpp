/*
 * Checks how the viewer's settings travel between the ini store and a ViewerSettings value. The
 * fixture gives a test its own temporary folder, so Load_Settings finds no stored group until the
 * test saves one. Tests of single values first save a full set of defaults, then overwrite or
 * remove keys behind the loader's back and load again.
 */
#include "ModuleViewer.h"
#include "SettingsStore.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ModuleViewer;

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    SettingsStore store{dir.filePath(QStringLiteral("Marvane Software/Ordolin.ini"))};
    const QString group = QStringLiteral("Raporix");

    void put(const char* name, const QString& value) { store.setValue(group, QLatin1String(name), value); }
};

} // namespace

TEST_F(SettingsTest, FirstStartWritesTheDefaults)
{
    const ViewerSettings s = Load_Settings(store, 1);
    EXPECT_EQ(s, Default_Settings(1));
    const std::pair<const char*, const char*> stored[] = {
        {"PageSizeX", "11906"}, {"PageSizeY", "16838"}, {"PageOrient", "1"}, {"SpaceX1", "15"},
        {"SpaceX2", "15"},      {"SpaceY1", "15"},      {"SpaceY2", "15"},   {"FontName", "Times New Roman"},
        {"FontSize", "10"},     {"pTotals", "True"},    {"aTotals", "True"}, {"pNumbers", "True"},
    };
    for (const auto& [name, text] : stored)
        EXPECT_EQ(store.value(group, QLatin1String(name)), QLatin1String(text)) << name;
    // The file stays private to its owner.
    EXPECT_EQ(QFile::permissions(store.filePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(SettingsTest, ALandscapePrinterMakesALandscapeDefault)
{
    const ViewerSettings s = Load_Settings(store, 2);
    EXPECT_EQ(store.value(group, QStringLiteral("PageOrient")), QStringLiteral("2"));
    EXPECT_EQ(s.PageOrient, 2);
    EXPECT_EQ(s.PageSizeX, 16838);
    EXPECT_EQ(s.PageSizeY, 11906);
}

TEST_F(SettingsTest, StoredValuesAreReadAsTheirTypesSay)
{
    Save_Settings(store, Default_Settings(1));
    put("PageOrient", QStringLiteral("2"));
    put("SpaceX1", QStringLiteral("12.6"));
    put("SpaceX2", QStringLiteral("12.5"));
    // The leading number counts and the unit behind it is dropped, so "20mm" gives 20.
    put("SpaceY1", QStringLiteral("20mm"));
    put("pTotals", QStringLiteral("true"));
    put("aTotals", QStringLiteral("1"));
    put("FontName", QStringLiteral("DejaVu Sans"));
    put("FontSize", QStringLiteral("11"));
    const ViewerSettings s = Load_Settings(store, 1);
    EXPECT_EQ(s.PageSizeX, 16838); // landscape: the sizes are exchanged
    EXPECT_EQ(s.PageSizeY, 11906);
    EXPECT_EQ(s.SpaceX1, 13);
    EXPECT_EQ(s.SpaceX2, 12); // a half goes to the even neighbour
    EXPECT_EQ(s.SpaceY1, 20);
    EXPECT_FALSE(s.pTotals); // only "True" is true
    EXPECT_FALSE(s.aTotals);
    EXPECT_TRUE(s.pNumbers);
    EXPECT_EQ(s.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(s.FontSize, 11);
}

TEST_F(SettingsTest, MissingOrUnusableValuesFallBackToTheirDefaults)
{
    Save_Settings(store, Default_Settings(1));
    // A second QSettings on the same file, since put() can change a value but not remove one.
    // sync() writes the removal to disk before the store is used again. The group itself stays,
    // with its other ten values, so the load takes the fallback for single values and not the path
    // of a first start, which would write the defaults.
    QSettings ini(store.filePath(), QSettings::IniFormat);
    ini.remove(QStringLiteral("Raporix/SpaceY2"));
    ini.remove(QStringLiteral("Raporix/pNumbers"));
    ini.sync();
    put("SpaceX1", QStringLiteral("abc"));
    put("FontSize", QStringLiteral("0"));
    put("FontName", QStringLiteral("   "));
    put("PageSizeX", QStringLiteral("-5"));
    const ViewerSettings s = Load_Settings(store, 1);
    EXPECT_EQ(s.SpaceY2, 15);
    EXPECT_TRUE(s.pNumbers);
    EXPECT_EQ(s.SpaceX1, 15);
    EXPECT_EQ(s.FontSize, 10);
    EXPECT_EQ(s.FontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(s.PageSizeX, 11906);
    // The file is not completed by the load.
    EXPECT_FALSE(store.contains(group, QStringLiteral("SpaceY2")));
}

TEST_F(SettingsTest, SavingWritesAllTwelveValues)
{
    ViewerSettings s = Default_Settings(1);
    s.SpaceX1 = 22;
    s.FontName = QStringLiteral("DejaVu Serif");
    s.aTotals = false;
    ASSERT_TRUE(Save_Settings(store, s));
    EXPECT_EQ(store.value(group, QStringLiteral("aTotals")), QStringLiteral("False"));
    // Loading with 2 would make landscape defaults, but the stored PageOrient of 1 wins, so the
    // portrait settings come back unchanged.
    EXPECT_EQ(Load_Settings(store, 2), s);
}

/*
 * Checks how an executable name selects the run mode with its registry branch and title, and how a
 * string of rights characters becomes sixteen flags. The first two tests call the context and the
 * decoder directly, without a database. The last one runs on an engine database and reads the
 * flags from employee rows, so its steps depend on order: rows inserted or deleted earlier decide
 * what the later loads return.
 */
#include "ModuleRights.h"
#include "PravikContext.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"

TEST(RunMode, ChosenByTheExactExecutableName)
{
    struct Case {
        const char* name;
        PravikContext::RunMode mode;
        const char* branch;
        const char* title;
    } cases[] = {
        {"Pravik", PravikContext::RunMode::FrontOffice, "Vovuv Edozaz", "PRV Profesyonel"},
        {"TavloConsole", PravikContext::RunMode::Console, "Tavlo", "Tavlo Yönetim"},
        {"tavloconsole", PravikContext::RunMode::FrontOffice, "Vovuv Edozaz", "PRV Profesyonel"},
        {"Relayon", PravikContext::RunMode::OrderServices, "Vovuv Edozaz", "Order Services"},
        {"RelayonWD", PravikContext::RunMode::FrontOffice, "Vovuv Edozaz", "PRV Profesyonel"},
    };
    for (const Case& c : cases) {
        PravikContext ctx;
        // The match is case-sensitive and takes the whole name: "tavloconsole" and "RelayonWD"
        // both fall back to the front office.
        ctx.setRunMode(QString::fromLatin1(c.name));
        EXPECT_EQ(ctx.Run_Mode, c.mode) << c.name;
        EXPECT_EQ(ctx.Registry_Branch.toStdString(), c.branch) << c.name;
        EXPECT_EQ(ctx.Product_Title.toStdString(), c.title) << c.name;
        EXPECT_EQ(ctx.Is_Console_Mode, c.mode == PravikContext::RunMode::Console);
        EXPECT_EQ(ctx.Is_Order_Services_Mode(), c.mode == PravikContext::RunMode::OrderServices);
    }
}

TEST(Rights, DecodedCharacterByCharacter)
{
    // The 'x' at index 4 must count as no right, and entries 6 to 15, past the end of the six
    // characters, must be false; the array initialiser below zero-fills the same entries.
    const ModuleRights::Rights r = ModuleRights::Decode_Rights(QStringLiteral("1010x1"));
    const bool expected[16] = {true, false, true, false, false, true};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r[i], expected[i]) << i;
    EXPECT_EQ(ModuleRights::Decode_Rights(QString())[0], false);
}

namespace {

using RightsTest = EngineTest;

TEST_P(RightsTest, LoadedFromTheEmployeeRow)
{
    SchemaBuilder::createDatabase(db());
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Module_Rights) VALUES (3, 'Ali', ?)"),
                 {QStringLiteral("0111000000111111")});
    ModuleRights::Rights r = ModuleRights::Load_Employee_Rights(db(), 3, false);
    EXPECT_FALSE(r[0]);
    EXPECT_TRUE(r[1]);
    EXPECT_FALSE(r[4]);
    EXPECT_TRUE(r[15]);
    // Entry 0 follows preference 120 whatever the string says.
    EXPECT_TRUE(ModuleRights::Load_Employee_Rights(db(), 3, true)[0]);
    // The administrator row of a new database has every right.
    r = ModuleRights::Load_Employee_Rights(db(), 0, false);
    EXPECT_FALSE(r[0]);
    for (int i = 1; i < 16; ++i)
        EXPECT_TRUE(r[i]) << i;
    // Without a row: the built-in administrator keeps every right, anyone else gets none.
    db().execute(QStringLiteral("DELETE FROM EMPLOYEES"));
    r = ModuleRights::Load_Employee_Rights(db(), 0, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(r[i]) << i;
    // Employee 7 has no row, yet entry 0 is on because the third argument is true.
    r = ModuleRights::Load_Employee_Rights(db(), 7, true);
    EXPECT_TRUE(r[0]);
    for (int i = 1; i < 16; ++i)
        EXPECT_FALSE(r[i]) << i;
}

ORDOLIN_ENGINE_TESTS(RightsTest);

} // namespace
